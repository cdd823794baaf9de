#include "performance/AssetsUnderManagement.h"

#include "catalog/RptContainer.h"
#include "foundation/DBase.h"
#include "foundation/DateText.h"
#include "performance/AcctHistValues.h"
#include "performance/NonEndsBalance.h"
#include "positions/GetPortData.h"
#include "trading/Transaction.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <stdexcept>

namespace tavrell::performance {

namespace {

QString managedAssetsError(const QString& reason)
{
    return QStringLiteral("An error has occurred in nFirstManagedAssets.\n(%1)").arg(reason);
}

/// Puts one saved row into its series; a later row of a series replaces the earlier one.
void takeHistoryRow(ManagedAssetsSummary& s, const BalanceRow& row)
{
    switch (BalType(row.balType)) {
    case BalType::Equity: s.equity = row.marketValue; break;
    case BalType::Fixed: s.fixed = row.marketValue; break;
    case BalType::Direct: s.direct = row.marketValue; break;
    case BalType::Other: s.other = row.marketValue; break;
    // Only the Cash series holds the account's cash; a cash balance
    // elsewhere is the whole account's and counted here already.
    case BalType::Cash: s.cash = row.cashBalance + row.marketValue; break;
    default: break;
    }
}

void readManagedHistory(ManagedAssetsRun& run, DBase& db, const QList<qint32>& ids)
{
    QHash<qint32, qint32> indexOf;
    for (qint32 i = 0; i < qint32(run.accounts.size()); ++i)
        indexOf.insert(run.accounts[size_t(i)].accountId, i);
    QSet<qint32> withRows;
    readBalanceRows(db, ids, {run.day}, -1, [&](const BalanceRow& row) {
        const auto at = indexOf.constFind(row.account);
        if (at == indexOf.cend())
            return;
        withRows.insert(row.account);
        takeHistoryRow(run.accounts[size_t(*at)], row);
    });
    for (ManagedAssetsSummary& s : run.accounts)
        s.noHistory = !withRows.contains(s.accountId);
}

/// Values every account on a day that is no month end, then sets the engine
/// up again as the report had it.
void computeManagedAssets(ManagedAssetsRun& run, positions::GetPortData& engine, const QList<qint32>& ids,
                          const Visibility& visibility)
{
    positions::SetupRequest setup;
    setup.accounts = ids;
    setup.start = engine.start();
    // The report's own end, also when the day valued is today instead.
    setup.end = engine.end();
    setup.userId = 0;
    setup.visibility = visibility;
    try {
        for (ManagedAssetsSummary& s : run.accounts) {
            trading::Transaction values;
            const QString failed = DoNonEndsBalance(engine, s.accountId, run.day, values, visibility, &run.missingPrices);
            if (!failed.isEmpty()) {
                // What was filled before a failure is no value of the account.
                s.notComputed = true;
                run.messages << SelectorMessage{failed, false};
                continue;
            }
            s.equity = values.afIncome[0];
            s.fixed = values.afIncome[1];
            s.cash = values.afIncome[2];
            s.direct = values.afIncome[3];
            s.other = values.afIncome[4];
        }
    } catch (...) {
        // Each valuation takes the engine over: it goes back to the report's accounts whatever happened.
        engine.GetPortDataQVH(setup);
        throw;
    }
    engine.GetPortDataQVH(setup);
    // The rows name accounts by their place among those loaded now.
    for (ManagedAssetsSummary& s : run.accounts) {
        s.accountIndex = engine.accountIndex(s.accountId);
        if (const positions::Account* a = engine.account(s.accountId))
            s.accountMarketValue = a->market_val;
    }
}

} // namespace

ManagedAssetsRun nFirstManagedAssets(positions::GetPortData& engine, DBase& db, const Visibility& visibility)
{
    ManagedAssetsRun run;
    run.day = engine.end();
    const std::vector<positions::Account>& accounts = engine.accounts();
    // No account: the report simply has no rows.
    if (accounts.empty())
        return run;
    try {
        if (!run.day.isValid())
            throw std::runtime_error("The report has no end date.");
        // A day still to come has no prices: its holdings would all read as
        // worth nothing. The assets are valued as of today, and the user is told.
        const QDate today = QDate::currentDate();
        if (run.day > today) {
            run.messages << SelectorMessage{
                QStringLiteral("The report period ends on %1, after today. The assets are valued as of today, %2.")
                    .arg(FormatShortDate(run.day), FormatShortDate(today)),
                false};
            run.day = today;
        }
        QList<qint32> ids;
        run.accounts.resize(accounts.size());
        for (qint32 i = 0; i < qint32(accounts.size()); ++i) {
            ManagedAssetsSummary& s = run.accounts[size_t(i)];
            s.accountIndex = i;
            s.accountId = accounts[size_t(i)].id;
            s.accountMarketValue = accounts[size_t(i)].market_val;
            ids << s.accountId;
        }
        run.fromHistory = run.day == lastDayOfMonthOf(run.day);
        if (run.fromHistory) {
            readManagedHistory(run, db, ids);
            if (std::all_of(run.accounts.begin(), run.accounts.end(),
                            [](const ManagedAssetsSummary& s) { return s.noHistory; })) {
                run.accounts.clear();
                run.messages << SelectorMessage{QStringLiteral("There are no Account History records."), true};
                return run;
            }
        } else {
            computeManagedAssets(run, engine, ids, visibility);
        }
        run.result = qint32(run.accounts.size());
    } catch (const std::exception& e) {
        run.accounts.clear();
        run.messages << SelectorMessage{managedAssetsError(QString::fromUtf8(e.what())), false};
        run.result = 0;
    }
    return run;
}

void AssignManagedAssetsData(const ManagedAssetsRun& run, catalog::RptContainer& rc,
                             positions::ReportRecordColumns& records)
{
    for (const ManagedAssetsSummary& s : run.accounts) {
        rc.AddNew();
        records.writeAccount(rc, s.accountIndex, s.accountMarketValue);
        writeHistoryValues(rc, {{"equity", s.equity},
                                {"fixed", s.fixed},
                                {"cash", s.cash},
                                {"direct", s.direct},
                                {"other", s.other},
                                {"total", s.total()}});
        if (s.noHistory)
            appendTitleNote(rc, QStringLiteral(" ** NO Account Balance History **"));
        else if (s.notComputed)
            appendTitleNote(rc, QStringLiteral(" ** values could not be computed **"));
    }
}

} // namespace tavrell::performance
