/*
 * Selects the trades of a period for the master transaction summary. One date condition serves
 * twice, first to find the products traded and then to load the lots, so both reads cover the same
 * trades. Each lot then gets its quantity and net amount in place and becomes a report row.
 */
#include "analysis/MasterTransactions.h"

#include "analysis/EngineSlices.h"
#include "foundation/DbError.h"
#include "positions/GetPortData.h"
#include "trading/PortfolioLookups.h"
#include "trading/TransAmounts.h"

#include <new>

namespace tavrell::analysis {

MasterTransactionRun nFirstMasterTransaction(positions::GetPortData& engine, DBase& db)
{
    MasterTransactionRun run;
    engine.BeginSelection();
    try {
        // The period on the trade date: from the start when there is one.
        QString period = QStringLiteral(" AND transdate < ?");
        // The day after the end at midnight, exclusive, takes in trades at any time of the last
        // day.
        QVariantList params{QDateTime(engine.end().addDays(1), QTime(0, 0))};
        if (engine.start().isValid()) {
            // Text and value are both put in front, so the placeholders keep matching their
            // parameters.
            period.prepend(QStringLiteral(" AND transdate >= ?"));
            params.prepend(QDateTime(engine.start(), QTime(0, 0)));
        }
        engine.CloseProducts();
        const QList<qint32> products = productsTradedBy(engine, db, period, params);
        if (products.isEmpty())
            return run;
        engine.OpenProducts(products);
        if (!engine.LoadChosenLots(period, params, positions::ChosenLotOrder::ByDate))
            throw DbError(DbError::Kind::Other, engine.messages().isEmpty() ? QString() : engine.messages().first().text);
        for (qint32 i = 0; i < engine.lotCount(); ++i) {
            trading::Transaction& lot = engine.fullLot(i);
            lot.fDispQuant = lot.fBuySellQuant;
            lot.fBasisCost = trading::netValueOf(lot, trading::AmountOptions::listing(),
                                                 trading::GetBaseSecyType(lot.nSecyType, engine.choices()));
            run.selected = engine.AddReportRow(lot.lPurchaseID);
        }
    } catch (const std::bad_alloc&) {
        // Caught before `std::exception`, its base class, so that running out of memory reaches
        // the caller instead of becoming a message.
        engine.BeginSelection();
        throw;
    } catch (const std::exception& e) {
        // No partial summary reaches the rows.
        engine.BeginSelection();
        run.selected = 0;
        run.message = QStringLiteral("An error has occurred in nFirstMasterTransaction.\n(%1)").arg(QString::fromUtf8(e.what()));
    }
    return run;
}

} // namespace tavrell::analysis
