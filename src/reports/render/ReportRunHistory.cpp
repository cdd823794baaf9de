#include "reports/render/ReportRun.h"

#include "catalog/RptContainer.h"
#include "foundation/AppMsgBox.h"
#include "performance/AssetsUnderManagement.h"
#include "performance/MarketValueChange.h"
#include "performance/SignificantFlows.h"
#include "performance/SourcesAndUses.h"
#include "positions/GetPortData.h"
#include "reports/render/EngineRecordColumns.h"

namespace tavrell::reports {

namespace {

void showSelectorMessages(const QList<performance::SelectorMessage>& messages)
{
    if (messages.isEmpty())
        return;
    HourglassOff();
    for (const performance::SelectorMessage& m : messages)
        AppMsgBox(m.text, vbOKOnly | (m.critical ? vbCritical : 0));
    HourglassOn();
}

QDateTime reportDay(const QDate& day)
{
    return day.isValid() ? QDateTime(day, QTime(0, 0)) : QDateTime();
}

} // namespace

bool ReportRun::isAccountHistoryKind(int kind)
{
    return kind == ManagedAssetsKind || kind == SourcesAndUsesKind || kind == ValueChangesKind
        || kind == ExternalFlowsKind || kind == SignificantFlowsKind;
}

bool ReportRun::accountHistory(int kind, const QList<int>& ids)
{
    dropSharedEngineOfAnotherPeriod(engineRequest(ids));
    if (!m_portDataLoaded || !m_engine) {
        // These reports read the saved history: the accounts and the
        // period are all they ask of the engine.
        m_engine = newEngine();
        if (m_engine->GetPortDataQVH(engineRequest(ids)) != positions::SetupResult::SetUp) {
            m_engine.reset();
            if (kind == ManagedAssetsKind)
                m_parameters.StartDate = QDateTime();
            noRows(QStringLiteral("No investment account of this report could be found; the report shows no rows."));
            return true;
        }
        m_portDataLoaded = true;
    }
    catalog::RptContainer& rc = *m_data;
    if (kind == SourcesAndUsesKind) {
        const performance::SourcesAndUsesRun run = performance::nFirstSrcAndUsesOfCash(*m_engine, *m_services.db);
        showSelectorMessages(run.messages);
        EngineRecordColumns records(*m_services.db, *m_engine, *m_services.maps);
        QDate start;
        QDate end;
        performance::AssignSrcAndUseData(run, rc, records, start, end);
        m_parameters.StartDate = reportDay(start);
        m_parameters.EndDate = reportDay(end);
        return true;
    }
    if (kind == ValueChangesKind || kind == ExternalFlowsKind) {
        const performance::ChangeMktValueRun run = performance::nFirstChangeMktValue(*m_engine, *m_services.db, 0);
        showSelectorMessages(run.messages);
        EngineRecordColumns records(*m_services.db, *m_engine, *m_services.maps);
        QDate start;
        QDate end;
        performance::AssignChangeMktValueData(rc, run, *m_engine, records, start, end);
        // The report prints the month ends it measured between.
        m_parameters.StartDate = reportDay(start);
        m_parameters.EndDate = reportDay(end);
        return true;
    }
    if (kind == SignificantFlowsKind) {
        const performance::SignificantFlowRun run = performance::nFirstSignificantFlow(*m_engine, *m_services.db, 0);
        showSelectorMessages(run.messages);
        EngineRecordColumns records(*m_services.db, *m_engine, *m_services.maps);
        QDate start;
        QDate end;
        // This report keeps the dates it was asked for.
        performance::AssignSignificantFlowData(rc, run, *m_engine, records, start, end);
        return true;
    }
    const performance::ManagedAssetsRun run =
        performance::nFirstManagedAssets(*m_engine, *m_services.db, m_services.visibility);
    showSelectorMessages(run.messages);
    // Holdings without a price of a day that is no month end count 0: the
    // list says which, instead of a report of zeros without a word.
    showMissingPrices(run.missingPrices);
    EngineRecordColumns records(*m_services.db, *m_engine, *m_services.maps);
    performance::AssignManagedAssetsData(run, rc, records);
    // The report shows its end date alone: the day valued.
    m_parameters.StartDate = QDateTime();
    if (run.day.isValid())
        m_parameters.EndDate = reportDay(run.day);
    return true;
}

} // namespace tavrell::reports
