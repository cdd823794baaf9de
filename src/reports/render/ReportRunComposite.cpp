#include "reports/render/ReportRun.h"

#include "catalog/RptContainer.h"
#include "foundation/AppMsgBox.h"
#include "performance/GroupComposite.h"
#include "positions/GetPortData.h"

namespace tavrell::reports {

bool ReportRun::groupComposite(const QList<int>& ids)
{
    // The composite needs the accounts and the period alone.
    if (!lightEngine(ids))
        return true;
    const performance::CompositeCriteriaAsk ask =
        m_services.compositeCriteria ? m_services.compositeCriteria
                                     : [] { return std::optional<performance::CompositeCriteria>(); };
    const performance::CompositeRun run = performance::nFirstGroupCompositePerformance(*m_engine, *m_services.db,
                                                                                       true, ask);
    // A cancelled screening stops the report, as a cancelled objective does:
    // the window drops it rather than showing an empty tab.
    if (run.result < 0)
        return false;
    if (!run.message.isEmpty())
        AppMsgBox(run.message, run.warning ? vbExclamation : vbOKOnly);
    QDate start;
    QDate end;
    const QString error = performance::AssignCompositePerfData(run, *m_engine, *m_data, start, end);
    if (!error.isEmpty())
        AppMsgBox(error);
    m_parameters.StartDate = start.isValid() ? start.startOfDay() : QDateTime();
    m_parameters.EndDate = end.startOfDay();
    return true;
}

positions::GetPortData* ReportRun::lightEngine(const QList<int>& ids)
{
    // A light set-up is never handed to another report of the window (it
    // has no products), but a reload of this one keeps it.
    dropSharedEngineOfAnotherPeriod(engineRequest(ids));
    if (!m_engine) {
        std::shared_ptr<positions::GetPortData> engine = newEngine();
        if (engine->GetPortDataQVH(engineRequest(ids)) != positions::SetupResult::SetUp) {
            noRows(QStringLiteral("No investment account of this report could be found for its period; the report "
                                  "shows no rows."));
            return nullptr;
        }
        m_engine = std::move(engine);
    }
    return m_engine.get();
}

} // namespace tavrell::reports
