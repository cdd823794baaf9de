/*
 * Loads the rows of the value-change report kinds into a container. LoadValueChangeData sets up
 * one positions engine from the request, runs the selector that belongs to the kind, and hands its
 * run to the matching assign call together with the container and the result's two dates. The
 * notice of that run becomes the message for the user.
 */
#include "reports/render/ValueChangeLoaders.h"

#include "catalog/RptContainer.h"
#include "performance/MarketValueChange.h"
#include "performance/SignificantFlows.h"
#include "positions/GetPortData.h"
#include "reports/render/EngineRecordColumns.h"

#include <memory>

namespace tavrell::reports {

namespace {

constexpr int PointToPointKind = 100;
constexpr int ExternalFlowsKind = 103;
constexpr int SignificantFlowsKind = 104;

} // namespace

bool isValueChangeKind(int kind)
{
    return kind == PointToPointKind || kind == ExternalFlowsKind || kind == SignificantFlowsKind;
}

// The request's db and maps must be set, since both are dereferenced; only choices may be null.
ValueChangeResult LoadValueChangeData(int kind, catalog::RptContainer& rc, const ValueChangeRequest& request)
{
    ValueChangeResult result;
    auto engine = request.choices ? std::make_unique<positions::GetPortData>(*request.db, *request.choices)
                                  : std::make_unique<positions::GetPortData>(*request.db);
    positions::SetupRequest setup;
    setup.accounts = request.accounts;
    setup.start = request.start;
    setup.end = request.end;
    setup.userId = 0;
    setup.visibility = request.visibility;
    // Without accounts or an end the selectors have nothing to read: no rows.
    if (engine->GetPortDataQVH(setup) != positions::SetupResult::SetUp)
        return result;

    EngineRecordColumns records(*request.db, *engine, *request.maps);
    // Any kind other than 104 takes the second branch, so test it with isValueChangeKind before
    // the call.
    if (kind == SignificantFlowsKind) {
        const performance::SignificantFlowRun run = performance::nFirstSignificantFlow(*engine, *request.db, 0);
        performance::AssignSignificantFlowData(rc, run, *engine, records, result.start, result.end);
        result.message = run.notice.text;
        result.critical = run.notice.critical;
    } else {
        const performance::ChangeMktValueRun run = performance::nFirstChangeMktValue(*engine, *request.db, 0);
        // The dates are null before this call, so datesWritten can be worked out only after it.
        // For kind 104 it stays false.
        performance::AssignChangeMktValueData(rc, run, *engine, records, result.start, result.end);
        result.message = run.notice.text;
        result.critical = run.notice.critical;
        // The report prints the month ends it actually used.
        result.datesWritten = result.start.isValid() && result.end.isValid();
    }
    return result;
}

} // namespace tavrell::reports
