#include "analysis/ExpirationAlerts.h"

#include "analysis/CrossReference.h"
#include "analysis/EngineSlices.h"
#include "foundation/CodeLists.h"
#include "foundation/DBase.h"
#include "positions/GetPortData.h"
#include "trading/PortfolioCodes.h"

#include <QSet>
#include <QSqlQuery>
#include <new>

namespace tavrell::analysis {

namespace {

/// The products of `kind`, by id: those with the dates that count.
QSet<qint32> productsOfKind(DBase& db, const ChoiceCache& choices, ExpirationAlertKind kind)
{
    QString where = QStringLiteral("expiration_date IS NOT NULL");
    QVariantList params;
    if (kind == ExpirationAlertKind::PutCallDates) {
        using S = trading::SecurityType;
        const QList<qint32> called = {qint32(S::PreferredStock), qint32(S::MuniBond), qint32(S::CorporateBond),
                                      qint32(S::Treasury), qint32(S::CD)};
        const ChoiceList& types = choices.productTypes();
        QStringList marks;
        for (int i = 0; i < types.count(); ++i)
            if (called.contains(types.maps.value(i))) {
                marks << QStringLiteral("?");
                params << types.codes.value(i);
            }
        if (marks.isEmpty())
            return {};
        where = QStringLiteral("prod_cat_sectype IN (%1) AND (expiration_date IS NOT NULL OR bnd_call_date IS NOT NULL)")
                    .arg(marks.join(u','));
    }
    QSet<qint32> ids;
    db.readRows(QStringLiteral("SELECT id FROM products WHERE ") + where, params, [&](QSqlQuery& q) {
        while (q.next())
            ids.insert(q.value(0).toInt());
    });
    return ids;
}

} // namespace

ExpirationAlertRun nFirstExpirationAlert(positions::GetPortData& engine, DBase& db, ExpirationAlertKind kind)
{
    ExpirationAlertRun run;
    engine.BeginSelection();
    try {
        const QSet<qint32> ofKind = productsOfKind(db, engine.choices(), kind);
        CrossReferenceRequest request;
        // Traded at any time: the holdings at the end decide.
        for (qint32 id : productsTradedBy(engine, db, {}, {}))
            if (ofKind.contains(id))
                request.products << id;
        if (request.products.isEmpty()) {
            engine.CloseProducts();
            return run;
        }
        request.howHeld = performance::HowHeld::CurrentlyHolds;
        // Each open lot selected as it is: the rows fold them into one per
        // position. A summary of the screening's own, folded again, kept
        // only its first lot's quantity on hand and priced the position's
        // whole cost over that.
        request.aggregate = false;
        request.endDatePrices = false;
        const CrossReferenceScreening screening = nFirstCrossReference(engine, db, request);
        if (!screening.message.isEmpty())
            throw std::runtime_error(screening.message.toStdString());
        // Only the selected lots become rows.
        const QSet<qint32> selected(engine.reportRows().cbegin(), engine.reportRows().cend());
        for (qint32 i = 0; i < engine.lotCount(); ++i) {
            if (!selected.contains(engine.compactLot(i).lPurchaseID))
                continue;
            trading::Transaction& lot = engine.fullLot(i);
            const positions::Product& p = engine.products().at(size_t(lot.nProdIndex));
            const QDate day = kind == ExpirationAlertKind::PutCallDates && p.bnd_call_date.isValid() ? p.bnd_call_date
                                                                                                   : p.expiration_date;
            lot.dtExpirationDate = day.isValid() ? QDateTime(day, QTime(0, 0)) : trading::transZeroDate();
        }
    } catch (const std::bad_alloc&) {
        engine.BeginSelection();
        throw;
    } catch (const std::exception& e) {
        // No partial selection reaches the rows.
        engine.BeginSelection();
        run.message = QStringLiteral("An error has occurred in nFirstExpirationAlert.\n(%1)").arg(QString::fromUtf8(e.what()));
    }
    return run;
}

} // namespace tavrell::analysis
