/*
 * Collects product ids from the trades one slice of accounts at a time, pools them in a set and
 * returns them sorted.
 */
#include "analysis/EngineSlices.h"

#include "foundation/DBase.h"
#include "performance/IdSlices.h"
#include "positions/GetPortData.h"

#include <QSet>
#include <QSqlQuery>
#include <algorithm>

namespace tavrell::analysis {

QList<qint32> productsTradedBy(const positions::GetPortData& engine, DBase& db, const QString& condition,
                              const QVariantList& params)
{
    QList<qint32> accounts;
    for (const positions::Account& a : engine.accounts())
        accounts << a.id;
    // DISTINCT covers one statement only; the set drops a product traded in two slices.
    QSet<qint32> found;
    performance::forIdSlices(accounts, [&](qsizetype count, const QVariantList& ids) {
        // Account ids are bound before params because their marks come first: two accounts give IN
        // (?,?), then the condition's marks.
        db.readRows(QStringLiteral("SELECT DISTINCT prod_id FROM trans WHERE acc_id IN (%1)%2")
                                       .arg(QStringList(count, QStringLiteral("?")).join(u','), condition),
                                   QVariantList() << ids << params, [&](QSqlQuery& q) {
                                       while (q.next())
                                           found.insert(q.value(0).toInt());
                                   });
    });
    QList<qint32> ids(found.begin(), found.end());
    // QSet iterates in no fixed order.
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace tavrell::analysis
