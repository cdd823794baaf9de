#include "positions/MissingPriceCheck.h"

#include "foundation/DBase.h"
#include "foundation/Visibility.h"
#include "positions/GetPortData.h"

#include <QSqlQuery>

namespace tavrell::positions {

MissingPriceList missingPricesOn(DBase& db, const Visibility& visibility, const QDate& day)
{
    GetPortData engine(db);
    engine.ResetPeriod(day, day);
    if (engine.endIsToday() || !day.isValid())
        return {};

    QString sql = QStringLiteral("SELECT DISTINCT trans.prod_id FROM trans WHERE trans.transdate < ?");
    QVariantList params{QDateTime(day.addDays(1), QTime(0, 0))};
    Visibility::restrict(sql, params, visibility.fileCondition(u"trans.acc_id"));
    QList<qint32> ids;
    db.readRows(sql, params, [&](QSqlQuery& q) {
        while (q.next())
            ids << q.value(0).toInt();
    });
    engine.OpenProducts(ids);
    engine.LoadPricesForDate();
    for (const Product& p : engine.products())
        if (!isPseudoProduct(p.symbol) && !p.price_date.isValid())
            engine.missingPrices().AddMissingPrice(p.id, p.symbol, day);
    return engine.missingPrices();
}

} // namespace tavrell::positions
