#include "reports/render/PerformanceReports.h"

#include "foundation/AppMsgBox.h"
#include "performance/PerformanceFromTransactions.h"
#include "performance/PerformanceRows.h"
#include "performance/PerformanceSelector.h"
#include "performance/SecurityPerformance.h"
#include "positions/GetPortData.h"
#include "reports/render/EngineRecordColumns.h"
#include "reports/render/ReportRun.h"

namespace tavrell::reports {

namespace perf = tavrell::performance;

std::optional<PerformanceKind> performanceKind(int kind)
{
    switch (kind) {
    case 6: return PerformanceKind{.netOfFees = false, .withAssets = false, .summary = false};
    case 58: return PerformanceKind{.netOfFees = true, .withAssets = false, .summary = true};
    case 59: return PerformanceKind{.netOfFees = false, .withAssets = false, .summary = true};
    case 71: return PerformanceKind{.netOfFees = true, .withAssets = true, .summary = true};
    case 72: return PerformanceKind{.netOfFees = false, .withAssets = true, .summary = true};
    default: return std::nullopt;
    }
}

bool isSecurityPerformanceKind(int kind)
{
    return kind == perf::AssetReconciliationKind || kind == perf::SecurityPerformanceKind;
}

void ReportRun::showMissingPrices(bool runCompleted)
{
    // The list is shown only for a run that went through; an error ended
    // the valuation part way, and its list would be incomplete.
    if (runCompleted)
        showMissingPrices(m_engine->missingPrices());
}

void ReportRun::showMissingPrices(const positions::MissingPriceList& list)
{
    if (!list.isEmpty() && m_services.showMissingPrices) {
        HourglassOff();
        m_services.showMissingPrices(list);
        HourglassOn();
    }
}

bool ReportRun::accountPerformance(const PerformanceKind& kind, const QList<int>& ids)
{
    // Accounts that had traded nothing by the end (a period before their
    // first trade) were worth nothing in it: their statement is one of
    // zeros, not a report without rows that speaks of positions.
    if (!setUpEngine(ids, true))
        return true;
    perf::PerformanceRun run =
        perf::nFirstPerformance(*m_engine, *m_services.db, {.netOfFees = kind.netOfFees, .withAssets = kind.withAssets},
                                perf::FillPerformanceFromTransactions);
    for (const QString& message : run.messages)
        AppMsgBox(message, vbOKOnly);
    showMissingPrices(run.result == 1);
    EngineRecordColumns records(*m_services.db, *m_engine, *m_services.maps);
    const perf::PerformancePeriod period =
        perf::AssignPerformanceData(*m_data, run, *m_engine, *m_services.db, kind.summary, &records);
    m_parameters.StartDate = period.start.isValid() ? QDateTime(period.start, QTime(0, 0)) : QDateTime();
    m_parameters.EndDate = QDateTime(period.end, QTime(0, 0));
    if (run.result != 1)
        noRows(QStringLiteral("The performance of the accounts could not be computed; the report shows no rows."));
    return true;
}

bool ReportRun::securityPerformance(int kind, const QList<int>& ids)
{
    if (!setUpEngine(ids))
        return true;
    // Both kinds are gross of fees; the reconciliation adds the asset classes.
    perf::SecurityPerformanceRun run = perf::nFirstPerformanceBySecy(
        *m_engine, *m_services.db, {.netOfFees = false, .withAssets = kind == perf::AssetReconciliationKind});
    for (const QString& message : run.messages)
        AppMsgBox(message, vbOKOnly);
    showMissingPrices(run.result == 1);
    EngineRecordColumns records(*m_services.db, *m_engine, *m_services.maps);
    const perf::PerformancePeriod period = perf::AssignPerformanceSecurity(*m_data, run, *m_engine, kind, &records);
    m_parameters.StartDate = period.start.isValid() ? QDateTime(period.start, QTime(0, 0)) : QDateTime();
    m_parameters.EndDate = QDateTime(period.end, QTime(0, 0));
    if (run.result != 1)
        noRows(QStringLiteral("The performance of the securities could not be computed; the report shows no rows."));
    return true;
}

} // namespace tavrell::reports
