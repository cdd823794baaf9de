#include "positions/GetPortData.h"

#include "foundation/AppMsgBox.h"
#include "foundation/CodeLists.h"
#include "foundation/DbError.h"
#include "foundation/Options.h"
#include "foundation/DBase.h"
#include "foundation/Schema.h"
#include "foundation/SqlDialect.h"
#include "positions/LotValuation.h"
#include "trading/PortfolioLookups.h"

#include <QSqlQuery>
#include <algorithm>

namespace tavrell::positions {

namespace {

/// Ids reach SQL as bound values, this many to a statement: well inside
/// both engines' limits on bound values, few statements for an office's
/// products.
constexpr qsizetype IdsPerStatement = 500;

/// Runs `sql`, whose "%1" stands for a list of bound ids, for `ids` in
/// slices, with `leading` bound before the ids of each slice and `trailing` after them.
void readByIds(DBase& db, const QString& sql, const QList<qint32>& ids, const QVariantList& leading,
               const std::function<void(QSqlQuery&)>& read, const QVariantList& trailing = {})
{
    for (qsizetype from = 0; from < ids.size(); from += IdsPerStatement) {
        const QList<qint32> slice = ids.mid(from, IdsPerStatement);
        QVariantList params = leading;
        for (qint32 id : slice)
            params << id;
        params << trailing;
        db.readRows(sql.arg(QStringList(slice.size(), QStringLiteral("?")).join(u',')), params, read);
    }
}

/// A stored date as a day; a blank date and the historical zero date
/// (30 December 1899) are null.
QDate storedDay(const QVariant& value)
{
    const QDate day = SqlDialect::dateFromStorage(value).date();
    return day == QDate(1899, 12, 30) ? QDate() : day;
}

Price storedPrice(const QVariant& value)
{
    return SqlDialect::fromStorage(value, ColumnType::Price).value<Price>();
}

/// A mortgage factor as stored: a row that keeps none is not factored (1).
Price storedFactor(const QVariant& value)
{
    return value.isNull() ? Price::fromRaw(Price::Scale) : Price::fromDouble(value.toDouble());
}

/// The products columns a Product holds, in the order productOf reads them.
const QString ProductColumns = QStringLiteral(
    "id, symbol, price, factor, price_date, beensplit, secname, prod_cat_sectype, prod_cat_asset, suitability, "
    "dividend, div_date, div_freq, expiration_date, bnd_call_date, tax_status_fed, tax_status_state, "
    "tax_free_local, risk_cat, bnd_prerefunded, bnd_par_call_date, bnd_call_price");

Product productOf(const QSqlQuery& q)
{
    Product p;
    p.id = q.value(0).toInt();
    p.symbol = q.value(1).toString();
    p.price = storedPrice(q.value(2));
    p.factor = storedFactor(q.value(3));
    p.price_date = storedDay(q.value(4));
    p.beensplit = q.value(5).toBool();
    p.secname = q.value(6).toString();
    p.prod_cat_sectype = q.value(7).toInt();
    p.prod_cat_asset = q.value(8).toInt();
    p.suitability = q.value(9).toInt();
    if (!q.value(10).isNull())
        p.dividend = SqlDialect::fromStorage(q.value(10), ColumnType::Currency).value<Currency>();
    p.div_date = storedDay(q.value(11));
    if (!q.value(12).isNull())
        p.div_freq = q.value(12).toInt();
    p.expiration_date = storedDay(q.value(13));
    p.bnd_call_date = storedDay(q.value(14));
    p.tax_status_fed = q.value(15).toBool();
    p.tax_status_state = q.value(16).toBool();
    p.tax_free_local = q.value(17).toBool();
    p.risk_cat = q.value(18).toInt();
    p.bnd_prerefunded = q.value(19).toBool();
    p.bnd_par_call_date = storedDay(q.value(20));
    if (!q.value(21).isNull())
        p.bnd_call_price = SqlDialect::fromStorage(q.value(21), ColumnType::Currency).value<Currency>();
    return p;
}

QDateTime midnight(const QDate& day)
{
    return QDateTime(day, QTime(0, 0));
}

} // namespace

GetPortData::GetPortData(DBase& db, const ChoiceCache& choices)
    : m_db(db)
    , m_choices(choices)
{
}

GetPortData::GetPortData(DBase& db)
    : GetPortData(db, sessionChoices())
{
}

void GetPortData::ResetPeriod(const QDate& start, const QDate& end)
{
    m_endIsToday = false;
    m_accountsLoaded = false;
    m_splitsLoaded = false;
    m_splits.clear();
    m_priceState = PriceState::Own;
    m_givenStart = start;
    m_start = start.isValid() ? QDate(start.year(), start.month(), 1) : QDate();
    m_end = end;
    m_endIsToday = end.isValid() && end == QDate::currentDate();
    m_missingPrices = MissingPriceList();
    m_cashUnsavedAccounts = 0;
    m_aggregatedCurrent = false;
    m_cashTotal = Currency();
    m_debtTotal = Currency();
    m_assetTargets = {};
    m_whatIfLots.clear();
    m_whatIfCompact.clear();
    m_nextWhatIfId = FirstWhatIfId;
    clearLots();
    m_holdings.clear();
}

SetupResult GetPortData::SetUp(const SetupRequest& request)
{
    SetupResult result = SetupResult::Error;
    try {
        result = runSetUp(request);
    } catch (const DbError& e) {
        AppMsgBox(QStringLiteral("An error has occurred while preparing to create the report.\n(%1)").arg(e.text()),
                  vbOKOnly);
    } catch (const RateSettingError& e) {
        AppMsgBox(QStringLiteral("An error has occurred while preparing to create the report.\n(%1)").arg(e.text()),
                  vbOKOnly);
    }
    SaveCashDebtPositions();
    return result;
}

SetupResult GetPortData::runSetUp(const SetupRequest& request)
{
    if (!request.end.isValid())
        return SetupResult::BlankDate;
    ResetPeriod(request.start, request.end);
    if (!LoadAccounts(request))
        return SetupResult::NoAccount;
    m_accountsLoaded = true;
    if (!LoadProducts(false))
        return SetupResult::NoProduct;
    if (request.options) {
        // Another workstation may have stored other rates since this session
        // read the shared row: it is read again here, once for the whole
        // calculation however many accounts it holds.
        request.options->reloadRow(globalSetupSection(), true);
        LoadRates(*request.options);
    } else {
        m_rates = IncomeRates();
    }
    LoadPricesForDate();
    const Account& first = m_accounts.front();
    for (size_t i = 0; i < m_assetTargets.size(); ++i)
        m_assetTargets[i] = qint32(first.asset_class_target[i]);
    SetCashDebtPositions();

    Currency cash;
    Currency debt;
    const QHash<qint32, Currency> monthEnd = m_endIsToday ? QHash<qint32, Currency>() : monthEndCash();
    m_cashUnsavedAccounts = 0;
    for (Account& a : m_accounts) {
        if (m_endIsToday) {
            cash += a.cashbal;
            debt += a.debtbal;
            a.market_val = a.cashbal - a.debtbal;
        } else {
            a.market_val = monthEnd.value(a.id);
            cash += a.market_val;
            if (!monthEnd.contains(a.id))
                ++m_cashUnsavedAccounts;
        }
    }
    SetCashDebtTotals(cash, debt);
    ProjectCashDebtIncome();
    return SetupResult::SetUp;
}

SetupResult GetPortData::GetPortData2(const SetupRequest& request, bool readCash)
{
    try {
        return runHistorySetUp(request, readCash);
    } catch (const DbError& e) {
        AppMsgBox(QStringLiteral("An error has occurred while preparing to create the report.\n(%1)").arg(e.text()),
                  vbOKOnly);
        return SetupResult::Error;
    }
}

static_assert(int(trading::TransType::CapitalReturn) == 17, "CapitalReturnCondition names the capital returns' code");

namespace {

/// A close before the period, of a lot open at its start, counts only for
/// what it took of the lot (its day, type, product, quantity and price, and
/// its flags): those columns, the others as an empty row holds them, all
/// in the index of closes (ix_trans_closes), which serves the read alone.
const QString EarlierCloseColumns = QStringLiteral(
    "id, acc_id, prod_id, typeoftrans, 0, 0, buyid, transdate, NULL, bsquant, 0, 0, unitprice, 0, 0, 0, 0, 0, 0, 0, "
    "NULL, NULL, NULL, 0, 0, 0, 0, flags");

} // namespace

QString GetPortData::historyLotsSql(bool ordered) const
{
    const QString plus = m_db.engine() == Engine::SQLite ? QStringLiteral("+") : QString();
    // PostgreSQL joins a list of ids from a subquery by hashing every close
    // of the accounts; the same ids handed over as an array are looked up in
    // the index of closes one by one, which reads a third as many rows.
    const QString liveIds = m_db.engine() == Engine::PostgreSQL ? QStringLiteral("= ANY(ARRAY(SELECT id FROM live))")
                                                                 : QStringLiteral("IN (SELECT id FROM live)");
    return QStringLiteral(
               "WITH live AS MATERIALIZED (SELECT id FROM trans WHERE acc_id IN (%1) AND %3 AND transdate < ? "
               "AND typeoftrans BETWEEN ? AND ? UNION SELECT buyid FROM trans WHERE acc_id IN (%1) "
               "AND transdate >= ? AND buyid <> 0) "
               "SELECT %2 FROM trans WHERE acc_id IN (%1) AND transdate >= ? AND transdate < ? "
               "UNION ALL SELECT %2 FROM trans WHERE acc_id IN (%1) AND transdate < ? AND %6 "
               "UNION ALL SELECT %2 FROM trans WHERE acc_id IN (%1) AND %3 AND transdate < ? "
               "AND typeoftrans BETWEEN ? AND ? "
               "UNION ALL SELECT %2 FROM trans WHERE id IN (SELECT buyid FROM trans WHERE acc_id IN (%1) "
               "AND transdate >= ? AND buyid <> 0) AND %4acc_id IN (%1) AND %4transdate < ? "
               "AND typeoftrans BETWEEN ? AND ? AND NOT COALESCE(%3, FALSE) "
               "UNION ALL SELECT %7 FROM trans WHERE %8 AND buyid %9 AND %4acc_id IN (%1) "
               "AND %4transdate < ? AND typeoftrans BETWEEN ? AND ? AND id NOT IN (SELECT id FROM live)%5")
        .arg(QStringLiteral("%1"), lotColumns(), QString::fromLatin1(OpenLotCondition), plus,
             ordered ? QStringLiteral(" ORDER BY acc_id, prod_id, transdate, typeoftrans, id") : QString(),
             QString::fromLatin1(CapitalReturnCondition), EarlierCloseColumns, QString::fromLatin1(CloseCondition),
             liveIds);
}

QVariantList GetPortData::historyLotsParams(const QVariantList& ids) const
{
    const QVariant start = midnight(m_start);
    const QVariant firstLot = int(trading::TransType::Purchase);
    const QVariant lastLot = int(trading::TransType::OptionExpire);
    return QVariantList() << ids << start << firstLot << lastLot << ids << start // live
                          << ids << start << midnight(m_end.addDays(1))              // the period
                          << ids << start                                             // capital returns
                          << ids << start << firstLot << lastLot                      // lots open now
                          << ids << start << ids << start << firstLot << lastLot      // lots closed since
                          << ids << start << firstLot << lastLot;                     // earlier closes
}

SetupResult GetPortData::runHistorySetUp(const SetupRequest& request, bool readCash)
{
    if (!request.start.isValid() || !request.end.isValid())
        return SetupResult::BlankDate;
    ResetPeriod(request.start, request.end);
    if (!LoadAccounts(request))
        return SetupResult::NoAccount;
    m_accountsLoaded = true;
    const SetupResult result = LoadProducts(false) ? SetupResult::SetUp : SetupResult::NoProduct;
    const qint32 account = m_accounts.front().id;
    m_openingCash = Currency();
    m_openingCashKnown = readCash;
    if (!readCash) {
        const QDate monthEnd = m_start.addDays(-1);
        m_db.readRows(QStringLiteral("SELECT cash_balance FROM balance WHERE accid = ? AND bal_type = 0 "
                                     "AND end_date >= ? AND end_date < ? ORDER BY id"),
                      {account, midnight(monthEnd), midnight(monthEnd.addDays(1))}, [&](QSqlQuery& q) {
                          if (q.next()) {
                              m_openingCash = SqlDialect::fromStorage(q.value(0), ColumnType::Currency).value<Currency>();
                              m_openingCashKnown = true;
                          }
                      });
    }
    // Only the set-up's account: the others of the request are not this history's.
    // The set-ups show their own messages, so this one's lot loading does too.
    m_messages.clear();
    bool loaded = false;
    if (m_openingCashKnown) {
        // With the cash known, what lies before the period matters only for
        // the capital returns and the lots still holding something at its
        // start: those holding something now (the open-lot index finds them
        // without visiting the account's other rows) and those a trade from
        // the start on closes, with the closes naming them. A lot whose
        // quantity on hand is nil and that nothing from the start closes was
        // closed before, worth nothing and moving no flow of the period; its
        // rows stay unread, and with them most of a long history. The four
        // parts of the read have no row in common.
        const QString sql = historyLotsSql();
        const auto paramsOf = [&](const QVariantList& ids) { return historyLotsParams(ids); };
        loaded = SetTransactionValues(sql, paramsOf, {account});
    } else {
        loaded = loadAccountLots(account, QStringLiteral(" AND transdate < ?"), {midnight(m_end.addDays(1))});
    }
    if (!loaded)
        showEngineMessages(takeMessages());
    LoadSplits();
    return result;
}

void GetPortData::TearDown()
{
    // Its readers read for the accounts held now.
    m_lotReader.reset();
    m_lotReaderSlice = 0;
    m_accountsLoaded = false;
    m_accounts.clear();
    m_accountIndex.clear();
    CloseProducts();
    m_splitsLoaded = false;
    m_splits.clear();
    m_whatIfLots.clear();
    m_whatIfCompact.clear();
    clearLots();
    // Its rows name accounts and products by position.
    m_holdings.clear();
    m_missingPrices = MissingPriceList();
}

SetupResult GetPortData::GetPortDataQVH(const SetupRequest& request)
{
    if (!request.end.isValid())
        return SetupResult::LightSetupFailed;
    ResetPeriod(request.start, request.end);
    if (!LoadAccounts(request))
        return SetupResult::LightSetupFailed;
    m_accountsLoaded = true;
    return SetupResult::SetUp;
}

bool GetPortData::LoadAccounts(const SetupRequest& request)
{
    std::vector<Account> loaded;
    try {
        QString sql = QStringLiteral(
            "SELECT accounts.id, accounts.market_val, accounts.cashbal, accounts.debtbal, "
            "accounts.asset_class_target1, accounts.asset_class_target2, accounts.asset_class_target3, "
            "accounts.asset_class_target4, accounts.DateOpen, accounts.risk1, accounts.risk2, accounts.risk3, "
            "accounts.risk4, accounts.risk5, accounts.risk6, accounts.risk7, accounts.risk8 "
            "FROM files accounts INNER JOIN clients ON clients.id = accounts.ownerid WHERE accounts.intype = 2");
        QVariantList params;
        if (request.userId != 0) {
            sql += QStringLiteral(" AND clients.userid = ?");
            params << request.userId;
        }
        Visibility::restrict(sql, params, request.visibility.condition(u"clients.userid"));
        const auto read = [&](QSqlQuery& q) {
            while (q.next()) {
                Account a;
                a.id = q.value(0).toInt();
                a.market_val = SqlDialect::fromStorage(q.value(1), ColumnType::Currency).value<Currency>();
                a.cashbal = SqlDialect::fromStorage(q.value(2), ColumnType::Currency).value<Currency>();
                a.debtbal = SqlDialect::fromStorage(q.value(3), ColumnType::Currency).value<Currency>();
                for (int i = 0; i < 4; ++i)
                    a.asset_class_target[size_t(i)] = q.value(4 + i).toDouble();
                a.DateOpen = storedDay(q.value(8));
                for (int i = 0; i < 8; ++i)
                    a.risk[size_t(i)] = q.value(9 + i).toDouble();
                loaded.push_back(a);
            }
        };
        if (request.accounts.isEmpty()) {
            m_db.readRows(sql + QStringLiteral(" ORDER BY accounts.id"), params, read);
        } else {
            QList<qint32> ids = request.accounts;
            std::sort(ids.begin(), ids.end());
            ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
            readByIds(m_db, sql + QStringLiteral(" AND accounts.id IN (%1) ORDER BY accounts.id"), ids, params, read);
        }
    } catch (const DbError& e) {
        AppMsgBox(QStringLiteral("An error has occurred while accessing the account information\n(%1)").arg(e.text()),
                  vbOKOnly);
        return false;
    }
    for (Account& a : loaded) {
        if (m_accountIndex.contains(a.id))
            continue; // set up again on the same engine: the account is held already
        m_accountIndex.insert(a.id, qint32(m_accounts.size()));
        m_accounts.push_back(a);
    }
    return !m_accounts.empty();
}

const Account* GetPortData::account(qint32 id) const
{
    const qint32 at = accountIndex(id);
    return at < 0 ? nullptr : &m_accounts[size_t(at)];
}

QList<qint32> GetPortData::accountIds() const
{
    QList<qint32> ids;
    ids.reserve(qsizetype(m_accounts.size()));
    for (const Account& a : m_accounts)
        ids << a.id;
    return ids;
}

QList<qint32> GetPortData::tradedProducts()
{
    // The account and product pairs come from the index on both alone; a
    // plain distinct product lets SQLite walk every trade in product order
    // and fetch each one's account from the table.
    QString sql = QStringLiteral("SELECT DISTINCT k.prod_id FROM (SELECT DISTINCT acc_id, prod_id FROM trans"
                                 " WHERE acc_id IN (%1)) k");
    QVariantList trailing;
    if (!m_endIsToday) {
        // The carry date is in no index: each pair is looked up in the table
        // only until a row carried before the end turns up, mostly its first.
        sql += QStringLiteral(" WHERE EXISTS (SELECT 1 FROM trans t"
                              " WHERE t.acc_id = k.acc_id AND t.prod_id = k.prod_id AND t.carrydate < ?)");
        trailing << midnight(m_end.addDays(1));
    }
    QSet<qint32> seen;
    QList<qint32> ids;
    readByIds(m_db, sql, accountIds(), {}, [&](QSqlQuery& q) {
        while (q.next()) {
            const qint32 id = q.value(0).toInt();
            if (!seen.contains(id)) {
                seen.insert(id);
                ids << id;
            }
        }
    }, trailing);
    return ids;
}

QHash<qint32, Currency> GetPortData::monthEndCash()
{
    QHash<qint32, Currency> cash;
    readByIds(m_db,
              QStringLiteral("SELECT accid, cash_balance FROM balance WHERE end_date >= ? AND end_date < ? "
                             "AND bal_type = 0 AND accid IN (%1) ORDER BY accid, id"),
              accountIds(), {midnight(m_end), midnight(m_end.addDays(1))}, [&](QSqlQuery& q) {
                  while (q.next()) {
                      const qint32 id = q.value(0).toInt();
                      if (!cash.contains(id)) // the first row of an account counts
                          cash.insert(id, SqlDialect::fromStorage(q.value(1), ColumnType::Currency).value<Currency>());
                  }
              });
    return cash;
}

bool GetPortData::LoadProducts(bool reload, const QList<qint32>& extraProductIds)
{
    QList<qint32> ids;
    if (reload) {
        for (const Product& p : m_products)
            ids << p.id;
        ids += extraProductIds;
        CloseProducts();
        m_priceState = PriceState::Own;
    }
    if (!productsLoaded())
        OpenProducts(reload ? ids : tradedProducts());
    if (reload) {
        LoadPricesForDate();
        LoadSplits();
    }
    return productsLoaded();
}

int GetPortData::OpenProducts(const QList<qint32>& ids)
{
    QList<qint32> wanted;
    for (qint32 id : ids)
        if (!m_productIndex.contains(id))
            wanted << id;
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    int loaded = 0;
    readByIds(m_db, QStringLiteral("SELECT %1 FROM products WHERE id IN (%2) ORDER BY id").arg(ProductColumns, u"%1"),
              wanted, {}, [&](QSqlQuery& q) {
                  while (q.next()) {
                      Product p = productOf(q);
                      m_productIndex.insert(p.id, qint32(m_products.size()));
                      m_products.push_back(std::move(p));
                      ++loaded;
                  }
              });
    return loaded;
}

int GetPortData::OpenEveryProduct()
{
    int loaded = 0;
    m_db.readRows(QStringLiteral("SELECT %1 FROM products ORDER BY id").arg(ProductColumns), {}, [&](QSqlQuery& q) {
        while (q.next()) {
            Product p = productOf(q);
            if (m_productIndex.contains(p.id))
                continue;
            m_productIndex.insert(p.id, qint32(m_products.size()));
            m_products.push_back(std::move(p));
            ++loaded;
        }
    });
    return loaded;
}

void GetPortData::CloseProducts()
{
    m_products.clear();
    m_productIndex.clear();
}

const Product* GetPortData::product(qint32 id) const
{
    const qint32 at = productIndex(id);
    return at < 0 ? nullptr : &m_products[size_t(at)];
}

void GetPortData::LoadPricesForDate(const QDate& date)
{
    if (m_endIsToday || m_products.empty())
        return;
    if (!date.isValid() && m_priceState == PriceState::EndDate)
        return;
    if (date.isValid() && m_priceState == PriceState::OtherDate)
        return;

    bool anyPriced = false;
    for (Product& p : m_products) {
        if (isPseudoProduct(p.symbol))
            continue;
        p.price = Price();
        p.factor = Price::fromRaw(Price::Scale);
        p.price_date = QDate();
        anyPriced = true;
    }
    if (!anyPriced)
        return;
    const QDate day = date.isValid() ? date : m_end;
    m_priceState = date.isValid() ? PriceState::OtherDate : PriceState::EndDate;

    // Every price row of the day, matched to the loaded products in memory.
    // Rows of one product come by id, so the highest id counts whatever
    // order the engine reads in.
    const auto read = [&](QSqlQuery& q) {
        while (q.next()) {
            const qint32 at = productIndex(q.value(0).toInt());
            if (at < 0)
                continue;
            Product& p = m_products[size_t(at)];
            if (isPseudoProduct(p.symbol))
                continue;
            p.price = storedPrice(q.value(1));
            p.factor = storedFactor(q.value(2));
            p.price_date = storedDay(q.value(3));
        }
    };
    const QVariantList dayBounds{midnight(day), midnight(day.addDays(1))};
    if (m_products.size() <= size_t(IdsPerStatement)) {
        // The few products of an account, month after month: one seek per
        // product rather than every row of the day.
        QList<qint32> ids;
        for (const Product& p : m_products)
            ids << p.id;
        readByIds(m_db,
                  QStringLiteral("SELECT prod_id, price, factor, price_date FROM price "
                                 "WHERE price_date >= ? AND price_date < ? AND prod_id IN (%1) ORDER BY prod_id, id"),
                  ids, dayBounds, read);
        return;
    }
    // Many products: one query however many are loaded.
    m_db.readRows(QStringLiteral("SELECT prod_id, price, factor, price_date FROM price "
                                 "WHERE price_date >= ? AND price_date < ? ORDER BY prod_id, id"),
                  dayBounds, read);
}

void GetPortData::LoadCurrentPrices()
{
    QList<qint32> ids;
    for (const Product& p : m_products)
        if (!isPseudoProduct(p.symbol))
            ids << p.id;
    readByIds(m_db, QStringLiteral("SELECT id, price, price_date, factor FROM products WHERE id IN (%1)"), ids, {},
              [&](QSqlQuery& q) {
                  while (q.next()) {
                      const qint32 at = productIndex(q.value(0).toInt());
                      if (at < 0)
                          continue;
                      Product& p = m_products[size_t(at)];
                      p.price = storedPrice(q.value(1));
                      p.price_date = storedDay(q.value(2));
                      p.factor = storedFactor(q.value(3));
                  }
              });
}

void GetPortData::LoadSplits()
{
    QList<qint32> ids;
    for (const Product& p : m_products)
        if (p.beensplit && !isPseudoProduct(p.symbol))
            ids << p.id;
    if (ids.isEmpty()) {
        m_splitsLoaded = false;
        lotsChanged();
        return;
    }
    // Through the end date: a split dated on it counts in the positions of
    // that day, as the day's price and the sales of that day are in the new
    // shares. Left out, the end date valued the old quantity at the new
    // price (half the holding of a 2 for 1 split, and so in the month-end
    // history saved for that day).
    std::vector<trading::SplitRow> splits;
    readByIds(m_db,
              QStringLiteral("SELECT %1 FROM split WHERE split_date < ? AND prod_id IN (%2)")
                  .arg(trading::splitRowColumns(), QStringLiteral("%1")),
              ids, {midnight(m_end.addDays(1))}, [&](QSqlQuery& q) {
                  while (q.next())
                      splits.push_back(trading::splitRowOf(q));
              });
    std::sort(splits.begin(), splits.end(), [](const trading::SplitRow& a, const trading::SplitRow& b) {
        return std::tie(a.prodId, a.splitDate, a.id) < std::tie(b.prodId, b.splitDate, b.id);
    });
    m_splits = std::move(splits);
    m_splitsLoaded = !m_splits.empty();
    lotsChanged();
}

std::span<const trading::SplitRow> GetPortData::splitsOf(qint32 prodId) const
{
    const auto first = std::lower_bound(m_splits.begin(), m_splits.end(), prodId,
                                        [](const trading::SplitRow& s, qint32 id) { return s.prodId < id; });
    auto last = first;
    while (last != m_splits.end() && last->prodId == prodId)
        ++last;
    return {first, last};
}

qint32 GetPortData::AddReportRow(qint32 purchaseId)
{
    m_aggregatedCurrent = false;
    m_reportRows.append(purchaseId);
    return reportRowCount();
}

trading::SecurityType GetPortData::baseTypeOf(const trading::Transaction& lot) const
{
    return trading::GetBaseSecyType(lot.nSecyType, m_choices);
}

trading::SecurityType GetPortData::baseTypeOf(const LoadedLot& lot) const
{
    return trading::GetBaseSecyType(lot.nSecyType, m_choices);
}

void GetPortData::ValueLot(trading::Transaction& lot) const
{
    positions::ValueLot(lot, product(lot.lProdID), baseTypeOf(lot), m_end);
}

void GetPortData::CalcFixedIncomeYTM(trading::Transaction& lot) const
{
    if (const Product* p = product(lot.lProdID))
        positions::CalcFixedIncomeYTM(lot, *p, baseTypeOf(lot), m_end);
    else
        lot.fFixedCurrYTM = 0;
}

void GetPortData::ProjectMonthlyIncome(trading::Transaction& lot) const
{
    if (const Product* p = product(lot.lProdID))
        positions::ProjectMonthlyIncome(lot, *p, m_end);
}

void GetPortData::LoadRates(const OptionsStore& options)
{
    IncomeRates rates;
    LoadMarginTiers(options, rates);
    LoadIncomeRates(options, rates);
    m_rates = rates;
}

void GetPortData::SetCashDebtPositions()
{
    const QString symbols[2] = {QStringLiteral("***CASH***"), QStringLiteral("***DEBT***")};
    std::array<std::optional<Product>, 2> rows;
    m_db.readRows(QStringLiteral("SELECT %1 FROM products WHERE symbol = ? OR symbol = ? ORDER BY id").arg(ProductColumns),
                  {symbols[0], symbols[1]}, [&](QSqlQuery& q) {
                      while (q.next()) {
                          Product p = productOf(q);
                          // Exact: the engine's comparison of pseudo symbols is case-sensitive.
                          for (size_t i = 0; i < 2; ++i)
                              if (p.symbol == symbols[i] && !rows[i])
                                  rows[i] = p;
                      }
                  });
    const QDateTime endDay(m_end, QTime(0, 0));
    std::array<trading::Transaction, 2> built;
    for (size_t i = 0; i < 2; ++i) {
        Product p;
        if (rows[i]) {
            p.id = rows[i]->id;
            p.price = rows[i]->price;
            p.factor = rows[i]->factor;
            p.prod_cat_sectype = rows[i]->prod_cat_sectype;
            p.suitability = rows[i]->suitability;
        } else {
            p.id = qint32(2000000000 + i);
            p.price = Price::fromRaw(Price::Scale);
            p.factor = Price::fromRaw(Price::Scale);
            p.prod_cat_sectype = int(trading::SecurityType::Other);
        }
        p.prod_cat_asset = int(trading::AssetClass::Cash);
        p.symbol = i == 0 ? QStringLiteral("Cash") : QStringLiteral("Debt");
        p.secname = i == 0 ? QStringLiteral("Cash Balance") : QStringLiteral("Debt Balance");
        m_cashDebtProducts[i] = p;

        trading::Transaction& t = built[i];
        t.lProdID = p.id;
        t.nProdIndex = qint32(i); // into the cash and debt products, not the loaded ones
        t.nAcctIndex = 0;
        t.nTypeOfTrans = int(trading::TransType::FundsIn);
        t.TransDate = t.DateEntered = t.sCarryDate = t.sOrigFactorDate = t.sCurrFactorDate = endDay;
        t.fUnitPrice = t.fCurrPrice = p.price;
        t.fCarryPrice = Price::fromRaw(Price::Scale);
        t.fOrigMortFactor = t.fCurrMortFactor = 1;
        t.nSecyType = p.prod_cat_sectype;
        t.nAssetClass = int(trading::AssetClass::Cash);
        t.fAssetTarget = m_assetTargets[2];
        t.nRiskCat = 0;
        positions::ValueLot(t, nullptr, baseTypeOf(t), m_end);
        t.fQuanOnHand = t.fCurrPrice.isZero() ? t.fMarketVal.toDouble()
                                              : t.fMarketVal.toDouble() / t.fCurrPrice.toDouble();
    }
    m_cashDebt = built;
}

void GetPortData::SetCashDebtTotals(Currency cash, Currency debt)
{
    m_cashTotal = cash;
    m_debtTotal = debt;
    if (m_cashDebt)
        setCashDebtValues(*m_cashDebt, cash, debt);
}

void GetPortData::setCashDebtValues(std::array<trading::Transaction, 2>& positions, Currency cash, Currency debt)
{
    const Currency values[2] = {cash, -debt};
    for (size_t i = 0; i < 2; ++i) {
        trading::Transaction& t = positions[i];
        t.fMarketVal = values[i];
        t.fDispQuant = t.fCurrPrice.isZero() ? values[i].toDouble() : values[i].toDouble() / t.fCurrPrice.toDouble();
        // Units of a holding priced 1 are its amount: the Quantity column reads this one.
        t.fQuanOnHand = t.fDispQuant;
        t.fBasisCost = values[i];
    }
}

void GetPortData::ProjectCashDebtIncome()
{
    if (m_cashDebt)
        projectCashDebtIncome(*m_cashDebt);
}

void GetPortData::projectCashDebtIncome(std::array<trading::Transaction, 2>& positions) const
{
    const Currency monthly[2] = {positions[0].fMarketVal.times(m_rates.moneyFundRate / 1200),
                                 CalcMarginInterest(positions[1].fMarketVal)};
    for (size_t i = 0; i < 2; ++i) {
        trading::Transaction& t = positions[i];
        for (int m = 0; m < 12; ++m)
            SetMonthIncome(t, m, monthly[i]);
        SetMonthIncome(t, 12, monthly[i] * 12);
    }
}

std::array<trading::Transaction, 2> GetPortData::accountCashDebt(qint32 accountIndex) const
{
    const Account& account = m_accounts.at(size_t(accountIndex));
    // The set-up keeps an account's cash of the end less its debt as its
    // value; a past end knows no debt.
    Currency cash = m_endIsToday ? account.cashbal : account.market_val;
    const Currency debt = m_endIsToday ? account.debtbal : Currency();
    // The set-up's pair carries what every account's pair has alike.
    std::array<trading::Transaction, 2> positions = m_savedCashDebt ? *m_savedCashDebt : *m_cashDebt;
    bool fundsMoved = false;
    for (const trading::Transaction& entry : m_whatIfLots) {
        if (entry.nAcctIndex != accountIndex)
            continue;
        cash += whatIfCashChange(entry);
        const auto type = trading::TransType(entry.nTypeOfTrans);
        fundsMoved = fundsMoved || type == trading::TransType::FundsIn || type == trading::TransType::FundsOut;
    }
    setCashDebtValues(positions, cash, debt);
    for (trading::Transaction& t : positions) {
        t.nAcctIndex = accountIndex;
        t.fAssetTarget = account.asset_class_target[size_t(trading::AssetClass::Cash)];
    }
    positions[0].bWhatIfFlag = fundsMoved;
    projectCashDebtIncome(positions);
    return positions;
}

void GetPortData::SaveCashDebtPositions()
{
    if (m_cashDebt)
        m_savedCashDebt = m_cashDebt;
}

} // namespace tavrell::positions
