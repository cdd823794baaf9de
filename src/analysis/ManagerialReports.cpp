/*
 * Gathers the rows of the managerial reports. Each gatherer takes the light engine from the
 * gathering, runs one selection on it and then has the result written into `g.data` through
 * `EngineRecordColumns`, so the selection has to come before the writing. Answering false ends the
 * report because its criteria were cancelled; true lets it go on, even when there is no engine or
 * no row. `addManagerialGatherers` ties each gatherer to its report kind, along with the ask it
 * needs.
 */
#include "analysis/ManagerialReports.h"

#include "analysis/CrossReference.h"
#include "analysis/ExpirationAlerts.h"
#include "analysis/MasterTransactions.h"
#include "foundation/AppMsgBox.h"
#include "foundation/TypedEntries.h"
#include "positions/GetPortData.h"
#include "reports/model/ReportDef.h"
#include "reports/render/EngineRecordColumns.h"
#include "reports/render/ReportGatherers.h"
#include "shell/ReportParameters.h"

namespace tavrell::analysis {

bool gatherBlockTrading(reports::ReportGathering& g, const BlockTradeAsk& ask)
{
    positions::GetPortData* engine = g.lightEngine();
    // The report is dated by its end alone.
    g.parameters.StartDate = QDateTime();
    if (!engine)
        return true;
    const BlockTradeRun run = nFirstBlockTrade(*engine, g.db, ask);
    if (run.result < 0)
        return false;
    // Tested before the zero result, so that a product that is gone explains itself instead of
    // leaving an empty report without a reason.
    if (run.productGone) {
        g.noRows(QStringLiteral("The product chosen for the trade no longer exists; the report shows no rows."));
        return true;
    }
    if (run.result == 0)
        return true;
    const QHash<qint32, Currency> cash = cashAtEnd(*engine, g.db, g.visibility);
    reports::EngineRecordColumns records(g.db, *engine, g.maps);
    try {
        AssignBlockTradingData(run, *engine, cash, g.data, records);
    } catch (const AmountOutOfRange&) {
        // A target share far past the account's value: said in words that
        // name the figure, and no row of a trade worked out in part.
        g.data.Clear();
        // The box does not stop the report: the function still answers true, with `g.data`
        // emptied.
        AppMsgBox(amountTooLargeText(QStringLiteral("Cash Needed")), vbOKOnly);
    }
    return true;
}

bool gatherCrossReference(reports::ReportGathering& g, const CrossReferenceAsk& ask)
{
    positions::GetPortData* engine = g.lightEngine();
    if (!engine)
        return true;
    // An ask that is not set counts as cancelled; calling an empty `std::function` would throw.
    const std::optional<performance::CrossReferenceCriteria> criteria = ask ? ask() : std::nullopt;
    // A cancelled screening ends the report: it never shows an earlier one's rows.
    if (!criteria)
        return false;
    CrossReferenceScreening screening = nFirstCrossReference(*engine, g.db, CrossReferenceRequest::fromCriteria(*criteria));
    if (!screening.message.isEmpty())
        AppMsgBox(screening.message, vbOKOnly);
    if (screening.noProducts)
        g.noRows(QStringLiteral("No product meets the criteria of the screening; the report shows no rows."));
    reports::EngineRecordColumns records(g.db, *engine, g.maps);
    AssignCrossRefData(screening, *engine, g.data, records,
                       g.definition.PortfolioDisplay == reports::PortfolioDisplayKind::AggregatesByProduct);
    return true;
}

bool gatherHoldingsAcquired(reports::ReportGathering& g, const HoldingsCriteriaAsk& ask)
{
    positions::GetPortData* engine = g.lightEngine();
    // The report shows the cut-off in its rows, not a period start.
    g.parameters.StartDate = QDateTime();
    if (!engine)
        return true;
    const HoldingsAcquiredRun run = nFirstSecuritiesHeld(*engine, ask);
    // A cancelled ask ends here, while 0 selected lots go on to the writing below.
    if (run.selected < 0)
        return false;
    reports::EngineRecordColumns records(g.db, *engine, g.maps);
    // When the accounts traded no product, the criteria were never asked and `cutOff` is still
    // unset, so `acquiredBefore` is then an invalid date.
    engine->AssignTaxLotData(g.data, records,
                             {.reportType = positions::TaxLotReport::HoldingsAcquired,
                              .includeCash = false,
                              .aggregate = false,
                              .acquiredBefore = run.cutOff.date()});
    return true;
}

bool gatherMasterTransactions(reports::ReportGathering& g)
{
    positions::GetPortData* engine = g.lightEngine();
    if (engine) {
        const MasterTransactionRun run = nFirstMasterTransaction(*engine, g.db);
        if (!run.message.isEmpty())
            AppMsgBox(run.message, vbOKOnly);
        reports::EngineRecordColumns records(g.db, *engine, g.maps);
        g.data.Clear();
        engine->AssignTaxLotData(g.data, records, {.reportType = 0, .includeCash = false, .aggregate = false});
    }
    // Outside the engine test, so the start is cleared without an engine too.
    g.parameters.StartDate = QDateTime();
    return true;
}

bool gatherExpirationAlerts(reports::ReportGathering& g, int kind)
{
    positions::GetPortData* engine = g.lightEngine();
    if (!engine)
        return true;
    // The cast takes any int unchecked; the registration in `addManagerialGatherers` is what keeps
    // `kind` to 109 and 110. The same number then picks the row layout as `reportType`.
    const ExpirationAlertRun run = nFirstExpirationAlert(*engine, g.db, ExpirationAlertKind(kind));
    if (!run.message.isEmpty())
        AppMsgBox(run.message, vbOKOnly);
    reports::EngineRecordColumns records(g.db, *engine, g.maps);
    engine->AssignTaxLotData(g.data, records, {.reportType = kind, .includeCash = false, .aggregate = true});
    return true;
}

void addManagerialGatherers(reports::ReportGatherers& gatherers, ManagerialAsks asks)
{
    // The lambdas hold copies of the asks, because `asks` is gone once this function returns and
    // the gatherers are called later.
    gatherers.add(BlockTradingKind, [ask = asks.blockTrade](reports::ReportGathering& g) {
        return gatherBlockTrading(g, ask);
    });
    gatherers.add(MasterTransactionKind, [](reports::ReportGathering& g) { return gatherMasterTransactions(g); });
    for (const ExpirationAlertKind kind : {ExpirationAlertKind::PutCallDates, ExpirationAlertKind::Expirations})
        gatherers.add(int(kind), [kind](reports::ReportGathering& g) { return gatherExpirationAlerts(g, int(kind)); });
    gatherers.add(CrossReferenceKind, [ask = asks.crossReference](reports::ReportGathering& g) {
        return gatherCrossReference(g, ask);
    });
    gatherers.add(HoldingsAcquiredKind, [ask = asks.holdings](reports::ReportGathering& g) {
        return gatherHoldingsAcquired(g, ask);
    });
}

} // namespace tavrell::analysis
