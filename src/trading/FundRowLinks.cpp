/*
 * Pairs older cash-fund rows with the trades whose cash they hold, and words a message about the
 * rows that stay open. The pass first claims a mark in sysinfo, then reads the unlinked
 * transactions of accounts that have their own cash fund and sorts them into groups of fund rows
 * and trades. Each group is matched in memory, by entry time and then by amount, and the links are
 * written in batches. Mark and links share one transaction, so the mark has to be taken before
 * anything is read for matching.
 */
#include "trading/FundRowLinks.h"

#include "foundation/DBase.h"
#include "foundation/DateText.h"
#include "foundation/RecSet.h"
#include "foundation/Schema.h"
#include "trading/PortfolioCodes.h"
#include "trading/TransactionRows.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>

#include <map>
#include <tuple>
#include <vector>

namespace tavrell::trading {

namespace {

/// Trades that never make a fund row when they are in the fund itself.
bool isMarketType(int type)
{
    switch (TransType(type)) {
    case TransType::Purchase: case TransType::ShortSale: case TransType::OptionWrite: case TransType::Sale:
    case TransType::ShortCover: case TransType::OptionCover: case TransType::Reinvestment:
        return true;
    default:
        return false;
    }
}

// The fund is a product id: a transaction counts as being in the fund when its own product id
// equals it.
struct FundAccount {
    QString accNum;
    qint32 fund = 0;
};

// Fund rows and trades share this shape so that their amounts compare directly; once done is set,
// the later steps pass the entry over.
struct Candidate {
    qint32 id = 0;
    QDateTime entered;
    Currency amount; ///< a trade's cash amount, a fund row's units as money
    bool done = false;
};

/// The rows and trades of one account, day and fund type.
struct DayGroup {
    std::vector<Candidate> rows;
    std::vector<Candidate> trades;
};
using GroupKey = std::tuple<qint32, QDate, int>;

/// Links what can be told apart within one group: `links` receives (row, trade).
void matchGroup(DayGroup& g, QList<std::pair<qint32, qint32>>& links)
{
    // By the time entered: the fund rows of a trade copy it.
    QHash<QDateTime, int> tradesEntered;
    for (const Candidate& t : g.trades)
        ++tradesEntered[t.entered];
    for (Candidate& t : g.trades) {
        // Two trades entered at the same moment cannot be told apart by time, so both wait for the
        // amount pass.
        if (tradesEntered.value(t.entered) != 1)
            continue;
        Currency sum;
        QList<Candidate*> rows;
        for (Candidate& r : g.rows)
            if (!r.done && r.entered == t.entered) {
                sum += r.amount;
                rows << &r;
            }
        // The sum must match exactly. A trade of 1,000.00 whose fund sale was split into 600.00
        // and 400.00 gets both rows; if they came to 999.99, neither would be linked here and all
        // would stay open for the amount pass.
        if (rows.isEmpty() || sum != t.amount)
            continue;
        for (Candidate* r : rows) {
            r->done = true;
            links.append({r->id, t.id});
        }
        t.done = true;
    }
    // By an amount one trade and one row alone have.
    QHash<qint64, int> tradeAmounts;
    QHash<qint64, int> rowAmounts;
    // Counted only now, over what the time pass left open: of two trades of 500.00, one already
    // linked by time no longer keeps the other from being unique.
    for (const Candidate& t : g.trades)
        if (!t.done)
            ++tradeAmounts[t.amount.raw()];
    for (const Candidate& r : g.rows)
        if (!r.done)
            ++rowAmounts[r.amount.raw()];
    for (Candidate& t : g.trades) {
        // The counts need no update inside this loop, because an amount that passes the test
        // belongs to one open trade and one open row, and so is used once.
        if (t.done || tradeAmounts.value(t.amount.raw()) != 1 || rowAmounts.value(t.amount.raw()) != 1)
            continue;
        for (Candidate& r : g.rows)
            if (!r.done && r.amount == t.amount) {
                r.done = t.done = true;
                links.append({r.id, t.id});
                break;
            }
    }
}

/// Writes the links set-wise, a slice of rows a statement.
void writeLinks(DBase& db, const QList<std::pair<qint32, qint32>>& links)
{
    // Each row binds three parameters, two in the CASE and one in the IN list, so a full slice
    // binds 600.
    constexpr qsizetype Slice = 200;
    for (qsizetype first = 0; first < links.size(); first += Slice) {
        const qsizetype n = std::min(Slice, links.size() - first);
        QString cases;
        QStringList marks;
        QVariantList params;
        for (qsizetype i = first; i < first + n; ++i) {
            cases += QStringLiteral(" WHEN ? THEN CAST(? AS INTEGER)");
            params << links[i].first << links[i].second;
        }
        // The ids are bound in a second loop because the placeholders of the IN list follow all
        // those of the CASE. That list must name the same rows as the CASE: without an ELSE, any
        // other row updated would have its cashofid set to NULL.
        for (qsizetype i = first; i < first + n; ++i) {
            marks << QStringLiteral("?");
            params << links[i].first;
        }
        db.Execute(QStringLiteral("UPDATE trans SET cashofid = CASE id%1 END WHERE id IN (%2)")
                       .arg(cases, marks.join(QStringLiteral(", "))),
                   params);
    }
}

} // namespace

FundRowLinking linkFundRows(DBase& db, const CashDebtIds& ids)
{
    FundRowLinking outcome;
    // Most logons find the pass done: a read, without taking the write lock.
    if (!db.scalar(QStringLiteral("SELECT COUNT(*) FROM sysinfo WHERE fundrowslinked IS NULL")).toInt())
        return outcome;
    DBase::Transaction tx(db);
    // Taking the mark first makes a second workstation wait here and then find nothing to do.
    if (db.Execute(QStringLiteral("UPDATE sysinfo SET fundrowslinked = ? WHERE fundrowslinked IS NULL"),
                   {QDateTime::currentDateTime()})
        == 0)
        return outcome;
    outcome.ran = true;

    // Leaves out accounts whose cash fund is 0, NULL or the cash product itself. The text serves
    // as a subquery further down, and its one placeholder is bound there again.
    const QString fundAccounts = QStringLiteral("SELECT id FROM files WHERE cash_fund <> 0 AND cash_fund <> ?");
    QHash<qint32, FundAccount> accounts;
    db.readRows(QStringLiteral("SELECT id, accnum, cash_fund FROM files WHERE cash_fund <> 0 AND cash_fund <> ?"),
                {ids.cashProductId}, [&accounts](QSqlQuery& q) {
                    while (q.next())
                        accounts.insert(q.value(0).toInt(), {q.value(1).toString(), q.value(2).toInt()});
                });
    if (accounts.isEmpty()) {
        // Committing keeps the mark even though there was nothing to link, so the next call
        // returns at the first check.
        tx.commit();
        return outcome;
    }
    // Trades that some fund row already points to. They are kept out of the matching, since their
    // cash is accounted for and they would only make other amounts ambiguous.
    QSet<qint32> linkedTrades;
    db.readRows(QStringLiteral("SELECT DISTINCT cashofid FROM trans WHERE %1").arg(QString::fromLatin1(FundRowCondition)),
                {}, [&linkedTrades](QSqlQuery& q) {
                    while (q.next())
                        linkedTrades.insert(q.value(0).toInt());
                });

    // The ordered map yields the groups by account, then day, and the query's order by id holds
    // within a group; the list of ambiguous rows takes its order from both.
    std::map<GroupKey, DayGroup> groups;
    QHash<qint32, Transaction> fundRows;
    auto rs = db.OpenRecordset(QStringLiteral("SELECT * FROM trans WHERE acc_id IN (%1)"
                                              " AND (cashofid IS NULL OR cashofid = 0) ORDER BY acc_id, transdate, id")
                                   .arg(fundAccounts),
                               {ids.cashProductId});
    for (; !rs->eof(); rs->MoveNext()) {
        Transaction t;
        XferTransRecordToTransaction(*rs, t);
        const FundAccount account = accounts.value(t.lAcctID);
        const bool inFund = t.lProdID == account.fund;
        const int type = t.nTypeOfTrans;
        if (inFund && (type == int(TransType::Purchase) || type == int(TransType::Sale))) {
            // A fund unit is taken as one unit of money, so 250.5 units match a trade whose cash
            // is 250.50.
            const Currency units = Currency::fromDouble(t.fBuySellQuant);
            groups[{t.lAcctID, t.TransDate.date(), type}].rows.push_back({t.lPurchaseID, t.DateEntered, units});
            fundRows.insert(t.lPurchaseID, t);
            continue;
        }
        // Purchases and sales in the fund were taken as fund rows above, so the first test drops
        // the remaining market types there, such as a reinvestment. Other types booked on the fund
        // can still be trades with a fund row of their own.
        if ((inFund && isMarketType(type)) || linkedTrades.contains(t.lPurchaseID))
            continue;
        const int sign = GetCashSign(TransType(type));
        const Currency amount = cashAmountOf(t);
        // A trade that moves no cash has no fund row to look for, and leaving it in would get its
        // group's open rows reported as ambiguous.
        if (sign == 0 || amount.isZero())
            continue;
        // The group key takes the type of the fund row, not of the trade: cash going out is looked
        // for among the fund's sales, cash coming in among its purchases.
        const int fundType = sign < 0 ? int(TransType::Sale) : int(TransType::Purchase);
        groups[{t.lAcctID, t.TransDate.date(), fundType}].trades.push_back({t.lPurchaseID, t.DateEntered, amount});
    }
    rs.reset();

    QList<std::pair<qint32, qint32>> links;
    for (auto& [key, group] : groups) {
        if (group.rows.empty() || group.trades.empty())
            continue;
        matchGroup(group, links);
        // When every trade of the group has its rows, what remains belongs to none of them and is
        // not reported. While one trade is still open, every open row of the group is listed, as
        // it might be that trade's.
        const bool tradesLeft = std::any_of(group.trades.begin(), group.trades.end(), [](const Candidate& c) { return !c.done; });
        if (!tradesLeft)
            continue;
        for (const Candidate& r : group.rows) {
            if (r.done)
                continue;
            const Transaction& row = fundRows[r.id];
            outcome.ambiguous.append({r.id, accounts.value(row.lAcctID).accNum, row.TransDate, row.fBuySellQuant,
                                      TransType(row.nTypeOfTrans)});
        }
    }
    // Written before the commit that also makes the mark permanent, so an office is not marked as
    // done without its links.
    writeLinks(db, links);
    tx.commit();
    outcome.linked = int(links.size());
    return outcome;
}

QString unlinkedFundRowsMessage(const QList<UnlinkedFundRow>& rows)
{
    if (rows.isEmpty())
        return {};
    // Keeps the message to a readable length: 23 rows give 20 lines and "... and 3 more.", while
    // exactly 20 give no closing line.
    constexpr int Shown = 20;
    QStringList lines;
    for (const UnlinkedFundRow& r : rows.mid(0, Shown))
        lines << QStringLiteral("%1  %2  %3 of %4 units")
                     .arg(r.accNum, FormatShortDate(r.date.date()), transTypeName(r.type),
                          QString::number(r.units, 'f', 4));
    if (rows.size() > Shown)
        lines << QStringLiteral("... and %1 more.").arg(rows.size() - Shown);
    return QStringLiteral("These cash-fund transactions could not be matched to a single trade. Each is removed "
                          "with the first trade of its account, day and amount that is deleted or changed:\n\n%1")
        .arg(lines.join(u'\n'));
}

} // namespace tavrell::trading
