/*
 * Lists products lacking a price on a given day by letting a GetPortData engine price them. A
 * query on the transactions, narrowed by the user's visibility and the scope, collects product
 * ids; the engine then opens those products and loads their prices, and each one left without a
 * price date becomes a line.
 */
#include "positions/MissingPriceCheck.h"

#include "foundation/DBase.h"
#include "foundation/Visibility.h"
#include "positions/GetPortData.h"

#include <QSqlQuery>

namespace tavrell::positions {

MissingPriceList missingPricesOn(DBase& db, const Visibility& visibility, const QDate& day)
{
    return missingPricesOn(db, visibility, day, MissingPriceScope{});
}

MissingPriceList missingPricesOn(DBase& db, const Visibility& visibility, const QDate& day,
                                 const MissingPriceScope& scope)
{
    GetPortData engine(db);
    // The period must be set first: the today test and the price loading both depend on it.
    engine.ResetPeriod(day, day);
    if (engine.endIsToday() || !day.isValid())
        return {};

    QString sql = QStringLiteral("SELECT DISTINCT trans.prod_id FROM trans WHERE trans.transdate < ?");
    // Comparing with the next midnight takes in trades at any hour of the day. Values are bound by
    // position, so each one is appended in step with its placeholder.
    QVariantList params{QDateTime(day.addDays(1), QTime(0, 0))};
    Visibility::restrict(sql, params, visibility.fileCondition(u"trans.acc_id"));
    if (scope.account != 0 || scope.openOnly) {
        QString accounts = QStringLiteral("SELECT id FROM files WHERE intype = 2");
        if (scope.account != 0) {
            accounts += QStringLiteral(" AND id = ?");
            params << scope.account;
        }
        if (scope.openOnly) {
            accounts += QStringLiteral(" AND (DateOpen IS NULL OR DateOpen < ?)");
            params << QDateTime(day.addDays(1), QTime(0, 0));
        }
        if (scope.untilClosed) {
            accounts += QStringLiteral(" AND (DateClose IS NULL OR DateClose >= ?)");
            // An account closed on the day itself still counts.
            params << QDateTime(day, QTime(0, 0));
        }
        sql += QStringLiteral(" AND trans.acc_id IN (%1)").arg(accounts);
    }
    QList<qint32> ids;
    db.readRows(sql, params, [&](QSqlQuery& q) {
        while (q.next())
            ids << q.value(0).toInt();
    });
    engine.OpenProducts(ids);
    engine.LoadPricesForDate();
    // Read only after the loading, since an invalid price date is what marks a missing price.
    for (const Product& p : engine.products())
        if (!isPseudoProduct(p.symbol) && !p.price_date.isValid())
            engine.missingPrices().AddMissingPrice(p.id, p.symbol, day);
    return engine.missingPrices();
}

} // namespace tavrell::positions
