#include "analysis/HoldingsAcquired.h"

#include "foundation/DbError.h"
#include "positions/GetPortData.h"
#include "positions/LotBook.h"
#include "trading/PortfolioCodes.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace tavrell::analysis {

HoldingsAcquiredRun nFirstSecuritiesHeld(positions::GetPortData& engine, const HoldingsCriteriaAsk& ask)
{
    using trading::TransType;
    HoldingsAcquiredRun run;
    engine.BeginSelection();
    // The products the accounts traded, at their own prices.
    engine.CloseProducts();
    if (!engine.LoadProducts(false))
        return run;
    const std::optional<performance::HoldingsCriteria> criteria = ask ? ask() : std::nullopt;
    if (!criteria) {
        run.selected = -1;
        return run;
    }
    run.cutOff = criteria->acquiredBefore;
    if (!run.cutOff.isValid())
        throw std::invalid_argument("The date the holdings were acquired before is not a valid date.");

    // Lots bought strictly before the cut-off; whatever closed them up to the
    // end. A cut-off after the end (held longer than a month, asked for a
    // past year's end) takes no lot bought after the end: it was not held
    // then, and its product may not even be among those traded by the end.
    const QDateTime afterEnd(engine.end().addDays(1), QTime(0, 0));
    const QString condition = QStringLiteral(" AND ((typeoftrans BETWEEN ? AND ? AND carrydate < ?)"
                                             " OR (typeoftrans BETWEEN ? AND ? AND carrydate < ?))");
    const QVariantList params{int(TransType::Purchase), int(TransType::OptionWrite), std::min(run.cutOff, afterEnd),
                              int(TransType::DeliverInToStreet), int(TransType::CapitalReturn), afterEnd};
    if (!engine.LoadChosenLots(condition, params)) {
        const positions::EngineMessages told = engine.takeMessages();
        throw DbError(DbError::Kind::Other, told.isEmpty() ? QString() : told.first().text);
    }
    engine.LoadSplits();
    for (qint32 i = 0; i < engine.lotCount(); ++i) {
        if (!trading::IsOpeningTrans(TransType(engine.compactLot(i).nTypeOfTrans)))
            continue;
        if (const trading::Transaction* lot = engine.positionHeldLot(i, engine.end()))
            run.selected = engine.AddReportRow(lot->lPurchaseID);
    }
    return run;
}

} // namespace tavrell::analysis
