/*
 * Sums how an account's cash moved between two month ends and writes the sums as report rows. The
 * selector settles the period, reads the saved cash of both month ends, then runs through the
 * transactions between them and adds their money to one of six buckets per account. bucketOf
 * decides the bucket, and it also supplies the type list of the query, so it is the one place
 * where a type's treatment is changed. The finished run is handed to AssignSrcAndUseData, which
 * must see the same account order as the selector, because rows refer to accounts by position.
 */
#include "performance/SourcesAndUses.h"

#include "catalog/RptContainer.h"
#include "foundation/DBase.h"
#include "foundation/DateText.h"
#include "foundation/SqlDialect.h"
#include "performance/AcctHistValues.h"
#include "performance/BalanceHistoryPeriod.h"
#include "positions/GetPortData.h"
#include "trading/HalfAway.h"
#include "trading/PortfolioLookups.h"
#include "trading/TransAmounts.h"

#include <QHash>
#include <QSqlQuery>
#include <cmath>

namespace tavrell::performance {

namespace {

using trading::TransType;

/// Where a counted transaction's money goes.
enum class CashBucket { None, Deposits, Income, Sales, Withdrawals, Expenses, Purchases };

// The expense group is tested before the switch, so a type that amountGroupOf places there is an
// expense whatever the cases below say. A type that matches neither gets None, which keeps it out
// of the query altogether.
CashBucket bucketOf(qint32 type)
{
    // Expenses and the fee types, as the posting's amounts group them.
    if (trading::amountGroupOf(TransType(type)) == trading::AmountGroup::Expense)
        return CashBucket::Expenses;
    switch (TransType(type)) {
    case TransType::FundsIn:
        return CashBucket::Deposits;
    case TransType::CapitalReturn:
    case TransType::CapGainsDist:
    case TransType::DividendIncome:
    case TransType::InterestIncome:
        return CashBucket::Income;
    case TransType::ShortSale:
    case TransType::OptionWrite:
    case TransType::Sale:
        return CashBucket::Sales;
    case TransType::FundsOut:
    case TransType::TaxForeign:
    case TransType::TaxFederal:
    case TransType::TaxState:
    case TransType::TaxLocal:
        return CashBucket::Withdrawals;
    case TransType::DividendShort:
    case TransType::InterestShort:
    case TransType::MarginInterestPaid:
        return CashBucket::Expenses;
    case TransType::Purchase:
    case TransType::ShortCover:
    case TransType::OptionCover:
        return CashBucket::Purchases;
    default:
        // Deliveries, option exercises, assignments and expiries, and the
        // program's own types (reinvestments, splits, loans) move no cash
        // in or out of the account.
        return CashBucket::None;
    }
}

/// The SQL list of the counted types, made from the classification so the
/// two can never disagree. Codes, not values: they are part of the text.
QString countedTypes()
{
    QStringList types;
    // Probes the codes from 0 up to TransTypeCount - 1; a type with a code outside that range
    // would not be read, even if bucketOf knew it.
    for (int t = 0; t < trading::TransTypeCount; ++t)
        if (bucketOf(t) != CashBucket::None)
            types << QString::number(t);
    return types.join(u',');
}

Currency cashFlowMoney(const QVariant& stored)
{
    return SqlDialect::fromStorage(stored, ColumnType::Currency).value<Currency>();
}

/// |quantity x unit price|, rounded once to money.
Currency cashFlowAmount(double quantity, const Price& unitPrice)
{
    // Both signs are dropped, because the bucket tells the direction of the money: -100 at 2.50
    // gives 250.00, just as 100 does. The whole product is taken in long double, so the division
    // by the price scale cuts nothing off before the rounding.
    const long double value = std::fabs(static_cast<long double>(quantity)) * std::llabs(unitPrice.raw())
                              * Currency::Scale / Price::Scale;
    return Currency::fromRaw(trading::roundHalfAway(value));
}

// Midnight at the beginning of the day, the form in which the transaction query takes its two
// bounds.
QDateTime cashFlowDay(const QDate& day)
{
    return QDateTime(day, QTime(0, 0));
}

QString selectorError(const QString& reason)
{
    return QStringLiteral("An error has occurred in nFirstSrcAndUsesOfCash.\n(%1)").arg(reason);
}

// The flag is true on the messages about absent records and false on the one made from a caught
// exception.
SelectorMessage noHistoryFor(const QDate& monthEnd)
{
    return {QStringLiteral("There are no Account History records for '%1'.").arg(FormatShortDate(monthEnd)), true};
}

} // namespace

SourcesAndUsesRun nFirstSrcAndUsesOfCash(positions::GetPortData& engine, DBase& db)
{
    SourcesAndUsesRun run;
    // The engine's own dates stand in until the period is prepared, so a run without accounts or
    // one that fails early still hands back dates.
    run.startMonthEnd = engine.start();
    run.endMonthEnd = engine.end();
    const std::vector<positions::Account>& accounts = engine.accounts();
    // No account: the report simply has no rows.
    if (accounts.empty())
        return run;
    try {
        const BalanceHistoryPeriod period = PrepareBalanceHistoryPeriod(engine);
        const QList<qint32>& ids = period.accounts;
        run.startMonthEnd = period.start;
        run.endMonthEnd = period.end;

        // Both month ends in one read: the first row of an account on a day counts.
        QHash<qint32, Currency> beginning;
        QHash<qint32, Currency> ending;
        readBalanceRows(db, ids, {run.startMonthEnd, run.endMonthEnd}, qint32(BalType::Cash),
                        [&](const BalanceRow& row) {
                            // 1,000.00 of cash balance with 250.00 of market value counts as
                            // 1,250.00 of cash.
                            const Currency cash = row.cashBalance + row.marketValue;
                            if (row.endDate == run.startMonthEnd && !beginning.contains(row.account))
                                beginning.insert(row.account, cash);
                            // A test of its own, not an else: when both month ends are the same
                            // day, one row has to fill both tables.
                            if (row.endDate == run.endMonthEnd && !ending.contains(row.account))
                                ending.insert(row.account, cash);
                        });
        // Stops when no account at all has a row for the day. If some have one, the run goes on
        // and the others are flagged further down. The summaries are not sized yet, so the answer
        // here has no accounts and a result of 0.
        if (beginning.isEmpty()) {
            run.messages << noHistoryFor(run.startMonthEnd);
            return run;
        }
        if (ending.isEmpty()) {
            run.messages << noHistoryFor(run.endMonthEnd);
            return run;
        }

        // Leads from an account id in a transaction row to its summary. Summary i belongs to
        // engine account i, and the vector is not resized while rows are being added.
        QHash<qint32, qint32> indexOf;
        run.accounts.resize(accounts.size());
        for (qint32 i = 0; i < qint32(accounts.size()); ++i) {
            CashFlowSummary& s = run.accounts[size_t(i)];
            s.accountIndex = i;
            s.accountId = accounts[size_t(i)].id;
            s.accountMarketValue = accounts[size_t(i)].market_val;
            indexOf.insert(s.accountId, i);
        }

        // The counted transactions of the period, both month ends included,
        // with their products' class and type for the cash-like test.
        QHash<qint32, bool> cashLikeType;
        qint64 counted = 0;
        const QString types = countedTypes();
        forAccountSlices(ids, [&](const QString& marks, QVariantList params) {
            // The slice's account ids are already in params, and the dates follow them in the
            // order of the placeholders. The upper bound is the day after the end and is itself
            // excluded: for 31 March it is 1 April 0:00, so a transaction at 15:00 on 31 March
            // still counts.
            params << cashFlowDay(run.startMonthEnd) << cashFlowDay(run.endMonthEnd.addDays(1));
            db.readRows(
                QStringLiteral("SELECT t.acc_id, t.typeoftrans, t.bsquant, t.unitprice, t.miscfees, t.otherexp, "
                               "t.secfees, p.prod_cat_asset, p.prod_cat_sectype, p.id FROM trans t "
                               "LEFT JOIN products p ON p.id = t.prod_id WHERE t.acc_id IN (%1) "
                               "AND t.typeoftrans IN (%2) AND t.transdate >= ? AND t.transdate < ? "
                               "ORDER BY t.acc_id, t.transdate, t.id")
                    .arg(marks, types),
                params, [&](QSqlQuery& q) {
                    while (q.next()) {
                        const auto at = indexOf.constFind(q.value(0).toInt());
                        if (at == indexOf.cend())
                            continue;
                        // Counted before the cash-like test. A period with nothing but money
                        // market trades therefore gives rows with zero flows, not the message that
                        // there are no transactions.
                        ++counted;
                        CashFlowSummary& s = run.accounts[size_t(*at)];
                        const CashBucket bucket = bucketOf(q.value(1).toInt());
                        // Applies to sales and purchases alone: a dividend on a money market
                        // holding is still income. A transaction without a product has a null id
                        // from the left join and skips the test.
                        if ((bucket == CashBucket::Sales || bucket == CashBucket::Purchases) && !q.value(9).isNull()) {
                            // Buying or selling what is as good as cash is no
                            // source or use of it.
                            if (q.value(7).toInt() == int(trading::AssetClass::Cash))
                                continue;
                            const qint32 sectype = q.value(8).toInt();
                            // The base type is looked up once per security type and kept for the
                            // remaining rows, across account slices too, as the table lives
                            // outside the callback.
                            auto known = cashLikeType.constFind(sectype);
                            if (known == cashLikeType.cend())
                                known = cashLikeType.insert(sectype, trading::GetBaseSecyType(sectype, engine.choices())
                                                                         == trading::SecurityType::MoneyMarket);
                            if (*known)
                                continue;
                        }
                        const Currency amount = cashFlowAmount(
                            q.value(2).toDouble(), SqlDialect::fromStorage(q.value(3), ColumnType::Price).value<Price>());
                        const Currency fees = cashFlowMoney(q.value(4)) + cashFlowMoney(q.value(5)) + cashFlowMoney(q.value(6));
                        // Fees reduce what comes in and increase what goes out. With 15.00 of
                        // fees, 100 units at 10.00 add 985.00 to sales, or 1,015.00 to purchases.
                        switch (bucket) {
                        case CashBucket::Deposits: s.deposits += amount - fees; break;
                        case CashBucket::Income: s.income += amount - fees; break;
                        case CashBucket::Sales: s.sales += amount - fees; break;
                        case CashBucket::Withdrawals: s.withdrawals += amount + fees; break;
                        case CashBucket::Expenses: s.expenses += amount + fees; break;
                        case CashBucket::Purchases: s.purchases += amount + fees; break;
                        case CashBucket::None: break;
                        }
                    }
                });
        });
        if (counted == 0) {
            run.accounts.clear();
            run.messages << SelectorMessage{QStringLiteral("There are no transaction records."), true};
            return run;
        }

        for (CashFlowSummary& s : run.accounts) {
            const auto begin = beginning.constFind(s.accountId);
            // A missing row leaves the amount at 0, so the flag is what tells it apart from a
            // saved balance of zero.
            s.beginningMissing = begin == beginning.cend();
            if (!s.beginningMissing)
                s.beginningCash = *begin;
            const auto end = ending.constFind(s.accountId);
            s.endingMissing = end == ending.cend();
            if (!s.endingMissing)
                s.endingCash = *end;
        }
        run.result = qint32(run.accounts.size());
    } catch (const std::exception& e) {
        // The sums may be half done when an exception arrives, so they are dropped rather than
        // reported.
        run.accounts.clear();
        run.messages << SelectorMessage{selectorError(QString::fromUtf8(e.what())), false};
        run.result = 0;
    }
    return run;
}

void AssignSrcAndUseData(const SourcesAndUsesRun& run, catalog::RptContainer& rc,
                         positions::ReportRecordColumns& records, QDate& start, QDate& end)
{
    // Set before the loop, so the caller gets the period even when there are no rows to write.
    start = run.startMonthEnd;
    end = run.endMonthEnd;
    for (const CashFlowSummary& s : run.accounts) {
        // Adds the row first, since the account columns, the values and the note below are all
        // written through the same container.
        rc.AddNew();
        records.writeAccount(rc, s.accountIndex, s.accountMarketValue);
        writeHistoryValues(rc, {{"start_value", s.beginningCash},
                                {"deposits", s.deposits},
                                {"income", s.income},
                                {"sales", s.sales},
                                {"withdrawals", s.withdrawals},
                                {"expenses", s.expenses},
                                {"purchases", s.purchases},
                                {"end_value", s.endingCash}});
        // The balances are compared when both ends were found. Beginning cash 1,000.00, deposits
        // 500.00 and purchases 300.00 lead to 1,200.00; a saved ending of 1,250.00 gets the
        // unequal note, and 1,200.00 leaves the note empty.
        QString note;
        if (s.beginningMissing)
            note = QStringLiteral(" ** NO Beginning Balance in History **");
        else if (s.endingMissing)
            note = QStringLiteral(" ** NO Ending Balance in History **");
        else if (s.endingCash != s.computedEndingCash())
            note = QStringLiteral(" ** Unequal Ending Balance Values **");
        appendTitleNote(rc, note);
    }
}

} // namespace tavrell::performance
