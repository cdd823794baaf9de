/*
 * Generates a whole portfolio office from a seed and a shape, and opens it for benchmarks. fill()
 * writes users, contacts, products, month-end prices and splits, then builds the trades of one
 * account after another in AccountTrades, which tracks open lots so that closes refer to real
 * purchases. Rows reach the database through RowSink, in one transaction. One random generator
 * feeds all of it, so adding, removing or reordering a draw changes everything generated after it.
 * The SQLite office is built once and kept in a cache folder; writable offices are copies of it or
 * are filled afresh.
 */
#include "PortfolioOffice.h"

#include "OfficeData.h"

#include "foundation/Currency.h"
#include "trading/CashOfTrade.h"
#include "trading/LotReplay.h"
#include "trading/PortfolioCodes.h"
#include "trading/TransactionRows.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <algorithm>
#include <map>
#include <vector>

namespace tavrell::bench {

namespace {

using trading::SecurityType;
using trading::SplitRow;
using trading::Transaction;
using trading::TransType;

/// Rows go to the database this many at a time.
constexpr int PortfolioBatch = 50000;

// The order must match the values in storedRow() one for one, 24 in both; bulk inserts pair
// columns and values by position.
const QStringList TransColumns{
    QStringLiteral("id"), QStringLiteral("acc_id"), QStringLiteral("prod_id"), QStringLiteral("typeoftrans"),
    QStringLiteral("sectype"), QStringLiteral("transsubcat"), QStringLiteral("buyid"), QStringLiteral("transdate"),
    QStringLiteral("dateentered"), QStringLiteral("carrydate"), QStringLiteral("bsquant"), QStringLiteral("qonhand"), QStringLiteral("qathome"),
    QStringLiteral("unitprice"), QStringLiteral("carryprice"), QStringLiteral("UnitPriceAdj"),
    QStringLiteral("CarryPriceAdj"), QStringLiteral("AllFeesPerShareAdj"), QStringLiteral("otherexp"),
    QStringLiteral("miscfees"), QStringLiteral("secfees"), QStringLiteral("origmortfactor"),
    QStringLiteral("currmortfactor"), QStringLiteral("flags")};

struct GeneratedProduct {
    qint32 id = 0;
    SecurityType type = SecurityType::CommonStock;
    // Index 0 is the month in which the period starts; fill() finds the index for a day with
    // monthOf.
    std::vector<Price> monthEnd; ///< one per month of the period
};

/// A cursor of bulk inserts that flushes itself.
class RowSink {
public:
    // Rows left in the buffer are not written on destruction, so each sink needs a final flush().
    RowSink(DBase& db, QString table, QStringList columns) : m_db(db), m_table(std::move(table)), m_columns(std::move(columns)) {}
    void add(QVariantList row)
    {
        m_rows.append(std::move(row));
        if (m_rows.size() >= PortfolioBatch)
            flush();
    }
    // Returns the total written since the sink was made, not the size of this batch, so the last
    // call gives the count for the whole table. With nothing buffered it just returns that total.
    qint64 flush()
    {
        if (!m_rows.isEmpty())
            m_written += m_db.bulkInsert(m_table, m_columns, m_rows);
        m_rows.clear();
        return m_written;
    }

private:
    DBase& m_db;
    QString m_table;
    QStringList m_columns;
    QList<QVariantList> m_rows;
    qint64 m_written = 0;
};

// Turns whole cents into a price without floating point: 150 becomes 1.50. This relies on
// Price::Scale being a multiple of 100.
Price cents(qint64 value) { return Price::fromRaw(value * (Price::Scale / 100)); }

/// One account's trades, generated in date order with its open lots.
class AccountTrades {
public:
    // nextId is shared by reference between accounts, which keeps transaction ids unique over the
    // whole table. splits covers all products, must be sorted by date and must outlive this
    // object.
    AccountTrades(QRandomGenerator& rng, qint32& nextId, qint32 account, qint32 fund, const std::vector<SplitRow>& splits)
        : m_rng(rng), m_nextId(nextId), m_account(account), m_fund(fund), m_splits(splits)
    {
    }

    std::vector<Transaction> rows;
    Currency cash;     ///< the cash of the trades: the free cash of an account without a fund
    QDateTime lastTrade;

    // Appends one row and, for an opening kind, records it as an open lot. The returned reference
    // holds until the next add(), because the vector may then move its rows. Calls must come in
    // date order, since FIFO and LIFO take the order of adding as the order of age.
    Transaction& add(qint32 prod, SecurityType type, TransType kind, double quantity, Price unit, const QDate& day)
    {
        Transaction t;
        t.lPurchaseID = m_nextId++;
        t.lAcctID = m_account;
        t.lProdID = prod;
        t.nSecyType = int(type);
        t.nTypeOfTrans = int(kind);
        t.fBuySellQuant = quantity;
        t.fUnitPrice = t.fCarryPrice = t.fAdjUnitPrice = t.fAdjCarryPrice = unit;
        t.fOrigMortFactor = t.fCurrMortFactor = 1.0;
        t.TransDate = day.startOfDay();
        t.DateEntered = day.addDays(1).startOfDay();
        t.sCarryDate = t.TransDate;
        // A first value for an opening row; settleLots() replaces it once the closes are known.
        t.fQuanOnHand = trading::IsOpeningTrans(kind) ? quantity : 0;
        rows.push_back(t);
        // The lot keeps an index into rows and not a pointer, because growth of the vector would
        // leave a pointer dangling.
        if (trading::IsOpeningTrans(kind))
            m_open[prod].push_back({rows.size() - 1, quantity});
        return rows.back();
    }

    /// The splits up to `day` applied to what the open lots still hold.
    void splitThrough(const QDate& day)
    {
        // The position moves forward only, so each split is applied once and days must not go
        // backwards. Called before the trades of a day, it multiplies lots from earlier trades:
        // 100 left with a factor of 3 becomes 300, and a lot bought later that day stays as
        // bought. The stored rows are not changed here.
        for (; m_nextSplit < m_splits.size() && m_splits[m_nextSplit].splitDate.date() <= day; ++m_nextSplit) {
            const SplitRow& s = m_splits[m_nextSplit];
            const auto open = m_open.find(s.prodId);
            if (open != m_open.end())
                for (OpenLot& lot : open->second)
                    lot.left *= s.quantFactor;
        }
    }

    bool holds(qint32 prod) const
    {
        const auto open = m_open.find(prod);
        // The second test is needed because take() removes used-up lots but leaves the product's
        // empty list in the map.
        return open != m_open.end() && !open->second.empty();
    }
    double available(qint32 prod) const
    {
        double total = 0;
        // at() throws for a product that was never opened, so callers ask holds() first.
        for (const OpenLot& lot : m_open.at(prod))
            total += lot.left;
        return total;
    }

    /// A close of `quantity` (at most what is open): against one named lot,
    /// or FIFO / LIFO as one close row per lot relieved.
    void close(qint32 prod, SecurityType type, TransType kind, double quantity, Price unit, const QDate& day,
               int method /* 0 named, 1 FIFO, 2 LIFO */, Currency commission)
    {
        // A named close needs at least one open lot to pick from. The reference stays good while
        // rows are added, since closing kinds add no lot to the list.
        std::vector<OpenLot>& open = m_open[prod];
        if (method == 0) {
            const size_t pick = m_rng.bounded(quint32(open.size()));
            // The close is cut to the one lot picked: 300 asked of a lot with 120 left gives a
            // single row of 120.
            quantity = std::min(quantity, open[pick].left);
            Transaction& c = add(prod, type, kind, quantity, unit, day);
            c.lBuyID = rows[open[pick].row].lPurchaseID;
            c.fCommissions = commission;
            take(open, pick, quantity);
            return;
        }
        double left = quantity;
        // With lots of 100 and 50 and a quantity of 120, FIFO writes rows of 100 and 20, while
        // LIFO writes 50 and 70; 30 stays open either way. If the lots run out first, the loop
        // ends and the rows cover just what was open. The commission goes on named closes alone.
        while (left > 0 && !open.empty()) {
            const size_t pick = method == 1 ? 0 : open.size() - 1;
            const double taken = std::min(open[pick].left, left);
            Transaction& c = add(prod, type, kind, taken, unit, day);
            c.lBuyID = rows[open[pick].row].lPurchaseID;
            c.nSubTypeOfTrans = method == 1 ? int(trading::CloseMethod::Fifo) : int(trading::CloseMethod::Lifo);
            left -= taken;
            take(open, pick, taken);
        }
    }

    /// The cash of the trade last added: into free cash, or as a trade of the fund.
    void moveCash(size_t firstRow, const QDate& day)
    {
        // This runs before the fund row is added below, so cash counts the trade itself and not
        // its counter-entry in the fund.
        for (size_t i = firstRow; i < rows.size(); ++i)
            cash += trading::CalcCashChange(rows[i], /*reverse*/ false);
        if (m_fund == 0)
            return;
        // The fund trade carries the cash of the whole trade, as posting makes it.
        Transaction whole = rows[firstRow];
        // A FIFO or LIFO close may have written several rows, so their quantities are added up:
        // rows of 100 and 20 count as one trade of 120. Price and fees come from the first row. It
        // is a copy because the add() or close() below may move the rows.
        whole.fBuySellQuant = 0;
        for (size_t i = firstRow; i < rows.size(); ++i)
            whole.fBuySellQuant += rows[i].fBuySellQuant;
        const Currency amount = trading::cashAmountOf(whole);
        const int sign = trading::GetCashSign(TransType(whole.nTypeOfTrans));
        if (amount.isZero() || sign == 0)
            return;
        // Fund shares cost exactly 1, so the number of shares equals the amount: 1250.40 of cash
        // is 1250.4 shares.
        const Price one = Price::fromRaw(Price::Scale);
        // Cash coming in buys fund shares and cash going out sells them, oldest lot first.
        if (sign > 0)
            add(m_fund, SecurityType::MoneyMarket, TransType::Purchase, amount.toDouble(), one, day);
        else
            close(m_fund, SecurityType::MoneyMarket, TransType::Sale, amount.toDouble(), one, day, 1, {});
    }

    /// Stored qonhand and adjusted figures: each lot replayed through its closes and splits.
    void settleLots(const QDateTime& asOf, const std::map<qint32, std::vector<SplitRow>>& splitsOf)
    {
        std::map<qint32, std::vector<Transaction>> closesOf;
        // An lBuyID of 0 means the row closes no lot; fill() starts the ids at 1, so no real lot
        // has that number.
        for (const Transaction& t : rows)
            if (t.lBuyID != 0)
                closesOf[t.lBuyID].push_back(t);
        // Shared empty lists, passed by reference for lots without closes or without splits.
        static const std::vector<Transaction> noCloses;
        static const std::vector<SplitRow> noSplits;
        for (Transaction& t : rows) {
            if (!trading::IsOpeningTrans(TransType(t.nTypeOfTrans)))
                continue;
            // RecalcLots works on a list, so each lot is replayed alone in a copy and the five
            // results are copied back. The loop changes opening rows only; the closes it replays
            // are copies made above.
            std::vector<Transaction> one{t};
            const auto closes = closesOf.find(t.lPurchaseID);
            const auto splits = splitsOf.find(t.lProdID);
            trading::RecalcLots(one, closes == closesOf.end() ? noCloses : closes->second, asOf, /*reset*/ true,
                                splits == splitsOf.end() ? noSplits : splits->second);
            t.fQuanOnHand = one.front().fQuanOnHand;
            t.fHeldAtHome = one.front().fHeldAtHome;
            t.fAdjUnitPrice = one.front().fAdjUnitPrice;
            t.fAdjCarryPrice = one.front().fAdjCarryPrice;
            t.fAdjPerShareFees = one.front().fAdjPerShareFees;
        }
    }

private:
    struct OpenLot {
        size_t row;
        double left;
    };
    static void take(std::vector<OpenLot>& open, size_t pick, double quantity)
    {
        // A lot is dropped at zero or below, so the lots that stay in the list have something left
        // to close.
        open[pick].left -= quantity;
        if (open[pick].left <= 0)
            open.erase(open.begin() + qsizetype(pick));
    }

    QRandomGenerator& m_rng;
    qint32& m_nextId;
    qint32 m_account;
    qint32 m_fund;
    const std::vector<SplitRow>& m_splits;
    size_t m_nextSplit = 0;
    std::map<qint32, std::vector<OpenLot>> m_open;
};

// Values in the order of TransColumns. Prices and amounts are types of their own and so are
// wrapped with QVariant::fromValue. The last flag argument depends on fHeldAtHome, which
// settleLots() fills in.
QVariantList storedRow(const Transaction& t)
{
    return {t.lPurchaseID, t.lAcctID, t.lProdID, t.nTypeOfTrans, t.nSecyType, t.nSubTypeOfTrans, t.lBuyID, t.TransDate,
            t.DateEntered, t.sCarryDate, t.fBuySellQuant, t.fQuanOnHand, t.fHeldAtHome, QVariant::fromValue(t.fUnitPrice),
            QVariant::fromValue(t.fCarryPrice), QVariant::fromValue(t.fAdjUnitPrice), QVariant::fromValue(t.fAdjCarryPrice),
            QVariant::fromValue(t.fAdjPerShareFees), QVariant::fromValue(t.fCommissions), QVariant::fromValue(t.fMiscFees),
            QVariant::fromValue(t.fSecFees), t.fOrigMortFactor, t.fCurrMortFactor,
            trading::transFlagsOf(t, /*withWhatIf*/ false, t.fHeldAtHome > 0)};
}

// Product 1 is the one mortgage; from there on the last digit decides. Digits 0 to 3 give common
// stock, so 11 is a stock, 14 a corporate bond and 17 an option. fill() overrides the type for the
// three special products at the end.
SecurityType typeOfProduct(int i)
{
    if (i == 1)
        return SecurityType::Mortgage;
    static const SecurityType spread[] = {SecurityType::CommonStock, SecurityType::CommonStock, SecurityType::CommonStock,
                                          SecurityType::CommonStock, SecurityType::CorporateBond, SecurityType::MuniBond,
                                          SecurityType::MutualFund, SecurityType::Option, SecurityType::PreferredStock,
                                          SecurityType::Treasury};
    return spread[i % 10];
}

} // namespace

PortfolioCounts PortfolioOfficeData::fill(DBase& db, const PortfolioShape& shape) const
{
    QRandomGenerator rng(static_cast<quint32>(m_seed));
    PortfolioCounts counts;
    // A last day of 2025-12-31 and 3 years give 2023-01-01 as first day and 36 months.
    const QDate first = shape.lastDay.addYears(-shape.years).addDays(1);
    const int months = shape.years * 12;
    const auto monthOf = [&](const QDate& d) {
        // The index counts months from the first day's month: 2024-02-10 in a period from
        // 2023-01-01 gives 12 + 2 - 1 = 13. When the period starts in mid-month its last days
        // would land one past the end, which the clamp prevents.
        return std::clamp((d.year() - first.year()) * 12 + d.month() - first.month(), 0, months - 1);
    };
    DBase::Transaction tx(db);

    // Employees and their contacts, one investment account each.
    // A new office has its first user already; the employees come after.
    const int firstEmployee = db.scalar(QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM users")).toInt() + 1;
    // Hands out employees in turn, wrapping around, so there must be at least one.
    const auto employeeOf = [&](int n) { return firstEmployee + n % shape.employees; };
    RowSink users(db, QStringLiteral("users"), {QStringLiteral("id"), QStringLiteral("Name"), QStringLiteral("Logon")});
    for (int u = 0; u < shape.employees; ++u)
        users.add({firstEmployee + u, QStringLiteral("Employee %1").arg(u + 1), QStringLiteral("emp%1").arg(u + 1)});
    users.flush();
    RowSink contacts(db, QStringLiteral("clients"),
                     {QStringLiteral("id"), QStringLiteral("Name"), QStringLiteral("Surname"), QStringLiteral("userid")});
    for (int c = 1; c <= shape.accounts; ++c)
        contacts.add({c, QStringLiteral("Client %1").arg(c), QStringLiteral("Client%1").arg(c), employeeOf(c)});
    counts.contacts = contacts.flush();

    // Products: the spread of security types, then the fund and the pseudo products.
    std::vector<GeneratedProduct> products;
    RowSink productRows(db, QStringLiteral("products"),
                        {QStringLiteral("id"), QStringLiteral("symbol"), QStringLiteral("secname"),
                         QStringLiteral("prod_cat_sectype"), QStringLiteral("expiration_date"),
                         QStringLiteral("bnd_call_date"), QStringLiteral("factor"), QStringLiteral("opt_shares_per_contract")});
    // Ids run from 1 without gaps, so the product with id n sits at products[n - 1]; the trades
    // below rely on that. The three extra ones are the fund, cash and debt.
    for (int i = 1; i <= shape.products + 3; ++i) {
        GeneratedProduct p;
        p.id = i;
        QString symbol = QStringLiteral("P%1").arg(i, 5, 10, QLatin1Char('0'));
        p.type = typeOfProduct(i);
        if (i == shape.products + 1) {
            p.type = SecurityType::MoneyMarket;
            symbol = QStringLiteral("MMF");
        } else if (i == shape.products + 2) {
            p.type = SecurityType::Other;
            symbol = QStringLiteral("***CASH***");
        } else if (i == shape.products + 3) {
            p.type = SecurityType::Other;
            symbol = QStringLiteral("***DEBT***");
        }
        const bool bond = p.type == SecurityType::CorporateBond || p.type == SecurityType::MuniBond
                          || p.type == SecurityType::Treasury || p.type == SecurityType::Mortgage;
        // Drawn for each product, bond or not, so the sequence of random numbers does not depend
        // on the type here. A draw of 4 means maturity 5 years after the last day, and a call date
        // 3 years after it for the bonds that have one.
        const QDate maturity = shape.lastDay.addYears(1 + int(rng.bounded(25)));
        QVariant expiration;
        if (bond)
            expiration = maturity.startOfDay();
        else if (p.type == SecurityType::Option)
            expiration = shape.lastDay.addMonths(1 + int(rng.bounded(12))).startOfDay();
        const QVariant call = p.type == SecurityType::CorporateBond || p.type == SecurityType::MuniBond
                                  ? QVariant(maturity.addYears(-2).startOfDay())
                                  : QVariant();
        productRows.add({i, symbol, QStringLiteral("Product %1").arg(symbol), int(p.type), expiration, call,
                         p.type == SecurityType::Mortgage ? 0.5 : 1.0,
                         p.type == SecurityType::Option ? 100 : 0});
        // Month-end prices: a random walk in cents from a start that suits the type.
        qint64 price = p.type == SecurityType::MoneyMarket || symbol.startsWith(u'*') ? 100
                       : bond                                                    ? 9000 + rng.bounded(2000)
                       : p.type == SecurityType::Option                          ? 100 + rng.bounded(1900)
                                                                                 : 1000 + rng.bounded(19000);
        for (int m = 0; m < months; ++m) {
            p.monthEnd.push_back(cents(price));
            // A step of -5 to +5 percent in whole cents: 9000 with a draw of 8 moves by 3 percent
            // to 9270. The division drops the fraction, so a price under 20 cents no longer moves.
            if (p.type != SecurityType::MoneyMarket && !symbol.startsWith(u'*'))
                price = std::max<qint64>(5, price + price * (qint64(rng.bounded(11)) - 5) / 100);
        }
        products.push_back(std::move(p));
    }
    counts.products = productRows.flush();
    const qint32 fund = shape.products + 1;
    const qint32 cashProduct = shape.products + 2;

    RowSink prices(db, QStringLiteral("price"),
                   {QStringLiteral("prod_id"), QStringLiteral("price_date"), QStringLiteral("price"), QStringLiteral("factor")});
    for (const GeneratedProduct& p : products)
        for (int m = 0; m < months; ++m) {
            // From a first day of 2023-01-01, month 0 goes to 2023-02-01 and back one day, to
            // 2023-01-31.
            const QDate monthEnd = first.addMonths(m + 1).addDays(-first.day());
            // The mortgage factor falls evenly from 1.0 towards the 0.5 stored with the product:
            // month 18 of 36 has 0.75.
            const double factor = p.type == SecurityType::Mortgage ? 1.0 - 0.5 * m / months : 1.0;
            prices.add({p.id, monthEnd.startOfDay(), QVariant::fromValue(p.monthEnd[size_t(m)]), factor});
        }
    counts.prices = prices.flush();

    // Splits of stocks, two or three for one.
    std::vector<SplitRow> splits;
    std::map<qint32, std::vector<SplitRow>> splitsOf;
    RowSink splitRows(db, QStringLiteral("split"),
                      {QStringLiteral("id"), QStringLiteral("prod_id"), QStringLiteral("split_date"),
                       QStringLiteral("quantfactor"), QStringLiteral("basisfactor"), QStringLiteral("rounding"),
                       QStringLiteral("decimals"), QStringLiteral("isnlk"), QStringLiteral("wasnlk")});
    for (int s = 1; s <= shape.splits; ++s) {
        SplitRow row;
        row.id = s;
        row.prodId = 1 + 10 * int(rng.bounded(quint32(std::max(1, shape.products / 10)))); // a common stock
        // At least 30 days into the period and before its last day, so the period must be longer
        // than 30 days.
        row.splitDate = first.addDays(30 + int(rng.bounded(quint32(first.daysTo(shape.lastDay) - 30)))).startOfDay();
        row.quantFactor = 2 + int(rng.bounded(2));
        row.basisFactor = 1;
        splits.push_back(row);
        splitRows.add({row.id, row.prodId, row.splitDate, row.quantFactor, row.basisFactor, false, 0, false, true});
    }
    counts.splits = splitRows.flush();
    // Posting a split flags its product, and the valuations load the splits
    // of flagged products alone: unflagged, every lot would be valued as if
    // the product had never split.
    db.Execute(QStringLiteral("UPDATE products SET beensplit = ? WHERE id IN (SELECT prod_id FROM split)"), {true});
    // splitThrough() walks this list once from the front and needs it in date order. The id breaks
    // ties, which keeps the order the same from run to run. The lists per product are filled
    // afterwards and so are sorted as well.
    std::sort(splits.begin(), splits.end(), [](const SplitRow& a, const SplitRow& b) {
        return a.splitDate != b.splitDate ? a.splitDate < b.splitDate : a.id < b.id;
    });
    for (const SplitRow& s : splits)
        splitsOf[s.prodId].push_back(s);

    // The trades, account by account in date order.
    RowSink trans(db, QStringLiteral("trans"), TransColumns);
    RowSink accounts(db, QStringLiteral("files"),
                     {QStringLiteral("id"), QStringLiteral("intype"), QStringLiteral("accnum"), QStringLiteral("title"),
                      QStringLiteral("ownerid"), QStringLiteral("userid"), QStringLiteral("Performance"),
                      QStringLiteral("closedcash"), QStringLiteral("cash_fund"), QStringLiteral("cashbal"),
                      QStringLiteral("last_trade"), QStringLiteral("DateOpen")});
    // The last second of the last day, so that trades of that day count.
    const QDateTime asOf = shape.lastDay.addDays(1).startOfDay().addSecs(-1);
    const qint32 tradable = shape.products; // products 1..tradable; the fund and pseudo products come after
    qint32 nextId = 1;
    // Both ends are included, so an event can fall on the last day itself.
    const int days = int(first.daysTo(shape.lastDay)) + 1;
    for (int a = 1; a <= shape.accounts; ++a) {
        const qint32 account = a;
        const bool inFund = a % 10 == 0;
        AccountTrades book(rng, nextId, account, inFund ? fund : 0, splits);
        // The remainder goes to the first accounts: 1003 trades over 200 accounts give 6 events to
        // accounts 1 to 3 and 5 to the others. The number of rows can be higher, as a close may
        // take several lots and a fund account adds fund rows.
        const int events = shape.trades / shape.accounts + (a <= shape.trades % shape.accounts ? 1 : 0);
        std::vector<int> eventDays;
        for (int e = 0; e < events; ++e)
            eventDays.push_back(int(rng.bounded(quint32(days))));
        // AccountTrades needs its trades in date order.
        std::sort(eventDays.begin(), eventDays.end());
        std::vector<qint32> held; // the account's products
        // The same product can be drawn twice, so an account may trade in fewer than twelve.
        for (int k = 0; k < 12; ++k)
            held.push_back(1 + qint32(rng.bounded(quint32(tradable))));

        for (int e = 0; e < events; ++e) {
            const QDate day = first.addDays(eventDays[size_t(e)]);
            book.splitThrough(day);
            // Remembers where this event's rows begin, so moveCash() can treat them as one trade.
            const size_t firstRow = book.rows.size();
            if (e == 0 && inFund) {
                // A fund account starts with its cash in the fund.
                book.add(cashProduct, SecurityType::Other, TransType::FundsIn, 50000000, Price::fromRaw(Price::Scale), day);
                book.moveCash(firstRow, day);
                continue;
            }
            const qint32 prod = held[rng.bounded(quint32(held.size()))];
            const GeneratedProduct& info = products[size_t(prod - 1)];
            const Price unit = info.monthEnd[size_t(monthOf(day))];
            // Options trade in hundreds, from 100 to 2000; other types in lots of 10 to 500.
            const double lotSize = info.type == SecurityType::Option ? 100.0 * (1 + rng.bounded(20)) : 10 + rng.bounded(491);
            const Currency commission = Currency::fromUnits(rng.bounded(26));
            const int r = int(rng.bounded(100));
            const bool canClose = book.holds(prod);
            bool market = false;
            // With an open lot, draws give 30% purchases, 22% sales, 3% deliveries in, 2%
            // deliveries out and 43% cash flows. Without one, the closing draws open a lot
            // instead: 52% purchases and 5% deliveries in. The later branches below 57 can
            // therefore rely on an open lot.
            if (r < 30 || (r < 57 && !canClose)) {
                const bool reinvest = rng.bounded(50) == 0;
                Transaction& t = book.add(prod, info.type, r >= 52 ? TransType::DeliverIn : TransType::Purchase, lotSize, unit, day);
                t.fCommissions = r >= 52 ? Currency() : commission;
                t.bReinvestFlag = reinvest && r < 52;
                market = r < 52;
            } else if (r < 52) {
                const int method = int(rng.bounded(3));
                // With 250 open, a draw of 0 to 249 gives a quantity of 1 to 250.
                const double quantity = 1 + rng.bounded(quint32(std::max(1.0, book.available(prod))));
                book.close(prod, info.type, TransType::Sale, std::min(quantity, book.available(prod)), unit, day, method,
                           method == 0 ? commission : Currency());
                market = true;
            } else if (r < 55) {
                book.add(prod, info.type, TransType::DeliverIn, lotSize, unit, day);
            } else if (r < 57) {
                book.close(prod, info.type, TransType::DeliverOut, 1 + rng.bounded(quint32(std::max(1.0, book.available(prod)))),
                           unit, day, 0, {});
            } else {
                // Repeated entries act as weights: 30% dividends, 20% interest, 10% for each of
                // the two fees, 20% funds in and 10% funds out.
                static const TransType flows[] = {TransType::DividendIncome, TransType::DividendIncome,
                                                  TransType::DividendIncome, TransType::InterestIncome,
                                                  TransType::InterestIncome, TransType::FeeAdvisory,
                                                  TransType::FeeManagerial, TransType::FundsIn,
                                                  TransType::FundsIn, TransType::FundsOut};
                const TransType kind = flows[rng.bounded(10)];
                const bool income = kind == TransType::DividendIncome || kind == TransType::InterestIncome;
                // Income is booked on the product that pays it, the other flows on the cash
                // product. The price is 1, so the quantity is the amount.
                book.add(income ? prod : cashProduct, income ? info.type : SecurityType::Other, kind,
                         double(1 + rng.bounded(5000)), Price::fromRaw(Price::Scale), day);
            }
            // Purchases and sales move the last trade date; deliveries and cash flows leave it as
            // it is.
            if (market)
                book.lastTrade = day.startOfDay();
            book.moveCash(firstRow, day);
        }
        book.settleLots(asOf, splitsOf);
        for (const Transaction& t : book.rows)
            trans.add(storedRow(t));
        // The account's number is also its owner's contact id. A fund account stores a zero
        // balance, because its cash is held as fund shares.
        accounts.add({account, 2, QStringLiteral("ACC-%1").arg(a, 5, 10, QLatin1Char('0')),
                      QStringLiteral("Account of Client %1").arg(a), a, employeeOf(a), true, true,
                      inFund ? fund : 0, QVariant::fromValue(inFund ? Currency() : book.cash),
                      book.lastTrade.isValid() ? QVariant(book.lastTrade) : QVariant(), first.startOfDay()});
    }
    counts.trades = trans.flush();
    counts.accounts = accounts.flush();
    // These tables were filled with explicit ids, so their key generators have to catch up before
    // new rows are added. The price rows are written without an id, so that table is not listed.
    for (const char* table : {"users", "clients", "products", "split", "trans", "files"})
        db.syncKeyGenerator(QString::fromLatin1(table));
    tx.commit();
    // Statistics, as an office in use has them: without them SQLite reads a
    // shared money-market fund through its product index, every account's
    // fund rows, where the account's own rows are wanted.
    db.Execute(QStringLiteral("ANALYZE"));
    return counts;
}

QString PortfolioOfficeData::openCachedOffice(DBase& db) const
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
                           + QStringLiteral("/tavrell-bench");
    QDir().mkpath(folder);
    // Generation and seed are part of the file name, and an existing file is used as it is. A
    // change to fill() therefore shows up only under a new Generation or seed, or once the file is
    // deleted.
    const QString path = QStringLiteral("%1/portfolio-g%2-s%3.db").arg(folder).arg(Generation).arg(m_seed);
    if (!QFile::exists(path)) {
        // Built under another name and renamed when complete, so an interrupted build is not taken
        // for a finished office. Its remains, with SQLite's side files, are removed before the
        // next attempt.
        const QString building = path + QStringLiteral(".building");
        for (const QString& f : {building, building + QStringLiteral("-wal"), building + QStringLiteral("-shm")})
            QFile::remove(f);
        {
            // The inner block ends the connection before the file is renamed.
            DBase maker;
            maker.createDatabase(ConnectionSettings::sqlite(building));
            fill(maker);
            maker.CloseDB();
        }
        QFile::rename(building, path);
    }
    if (!db.DBInit(path))
        throw DbError(DbError::Kind::Other, QStringLiteral("The benchmark office %1 could not be opened.").arg(path));
    return path;
}

bool PortfolioOfficeData::openWritableOffice(DBase& db, Engine engine, const QString& folder,
                                             const PortfolioShape& shape) const
{
    const PortfolioShape full;
    // Compares the two counts that shapeFromEnvironment() changes; the cached office serves when
    // both have their default values.
    const bool cachedShape = shape.accounts == full.accounts && shape.trades == full.trades;
    if (engine == Engine::SQLite) {
        const QString copy = folder + QStringLiteral("/portfolio.db");
        if (!cachedShape) {
            OfficeData::createOffice(db, copy);
            fill(db, shape);
            return true;
        }
        DBase cached;
        const QString path = openCachedOffice(cached);
        // Closed before copying, so the file is complete on disk. Work then goes on in the copy
        // and leaves the cache unchanged. QFile::copy does not overwrite, so the result is false
        // if the folder already holds a portfolio.db.
        cached.CloseDB();
        return QFile::copy(path, copy) && db.DBInit(copy);
    }
    // The folder plays no part for other engines. False means no office could be created, and
    // nothing is filled in.
    if (!OfficeData::createOffice(db, engine, {}))
        return false;
    fill(db, shape);
    return true;
}

PortfolioShape PortfolioOfficeData::shapeFromEnvironment()
{
    PortfolioShape shape;
    // Gives 0 when the variable is unset or not a number, which keeps the default shape.
    const int accounts = qEnvironmentVariableIntValue("TAVRELL_BENCH_PORTFOLIO_ACCOUNTS");
    if (accounts > 0 && accounts != shape.accounts) {
        // Keeps the trades per account about the same: from 1000 accounts and 40000 trades, a
        // value of 250 gives 10000 trades. It must run before shape.accounts is replaced, and the
        // product is formed in 64 bits so that it cannot overflow an int.
        shape.trades = int(qint64(shape.trades) * accounts / shape.accounts);
        shape.accounts = accounts;
    }
    return shape;
}

} // namespace tavrell::bench
