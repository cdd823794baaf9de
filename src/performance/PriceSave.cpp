/*
 * Copies the current price and factor of the products into table `price` for one day. It works in
 * three stages: read the products, read the day's existing rows, then sort each product into an
 * add, a rewrite or a removal list. Nothing is written until those lists are complete, and one
 * transaction then carries all three. The progress callbacks run during the sorting, so they
 * report queued rows, not stored ones.
 */
#include "performance/PriceSave.h"

#include "foundation/Currency.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/Schema.h"
#include "foundation/SqlDialect.h"
#include "performance/RowRewrites.h"

#include <QHash>
#include <QSqlQuery>

namespace tavrell::performance {

namespace {

struct ProductPrice {
    qint32 id = 0;
    QString symbol;
    QVariant price;  ///< Price
    QVariant factor; ///< the stored double, copied as it is
};

} // namespace

PriceSaveResult DoPriceSave(DBase& db, const QDate& day, const PriceSaveProgress& progress)
{
    PriceSaveResult result;
    try {
        std::vector<ProductPrice> products;
        db.readRows(QStringLiteral("SELECT id, symbol, price, factor FROM products ORDER BY id"), {}, [&](QSqlQuery& q) {
            while (q.next()) {
                const QVariant price = SqlDialect::fromStorage(q.value(2), ColumnType::Price);
                // A Null price becomes a zero `Price` and a Null factor 0.0, so the history row
                // never receives a Null for either.
                products.push_back({q.value(0).toInt(), q.value(1).toString(),
                                    price.isNull() ? QVariant::fromValue(Price()) : price,
                                    q.value(3).isNull() ? QVariant(0.0) : QVariant(q.value(3).toDouble())});
            }
        });
        if (products.empty()) {
            result.status = PriceSaveStatus::NoProduct;
            result.message = QStringLiteral("No products were accessible.");
            return result;
        }
        if (progress.productsFound)
            progress.productsFound(qint32(products.size()));

        // The rows of the day by product; the valuations read the highest id.
        const QDateTime midnight(day, QTime(0, 0));
        // The ascending read leaves the highest id of a product in `rowOf` and moves the ones
        // before it to `earlierRowsOf`. Ids 5, 9 and 12 for one product end as row 12 with 5 and 9
        // earlier.
        QHash<qint32, qint32> rowOf;
        QHash<qint32, QList<qint32>> earlierRowsOf;
        // The half-open range also finds rows stored with a time of day.
        db.readRows(QStringLiteral("SELECT id, prod_id FROM price WHERE price_date >= ? AND price_date < ? ORDER BY id"),
                    {midnight, midnight.addDays(1)}, [&](QSqlQuery& q) {
                        while (q.next()) {
                            const qint32 product = q.value(1).toInt();
                            // 0 stands for "no row yet", here and in the lookup of the sorting
                            // loop.
                            if (const qint32 earlier = rowOf.value(product, 0))
                                earlierRowsOf[product] << earlier;
                            rowOf.insert(product, q.value(0).toInt());
                        }
                    });

        const QDateTime today(QDate::currentDate(), QTime(0, 0));
        const QVariant user = db.currentUserId() != 0 ? QVariant(db.currentUserId()) : QVariant();
        QList<QVariantList> added;
        QList<QVariantList> replaced;
        QList<qint32> removed;
        for (const ProductPrice& p : products) {
            // Leaves only the loop: the products queued so far still go through the writes and the
            // commit below.
            if (progress.cancelRequested && progress.cancelRequested()) {
                result.status = PriceSaveStatus::Cancelled;
                break;
            }
            if (const qint32 row = rowOf.value(p.id, 0)) {
                // The id comes first, then the values in the column order passed to
                // `rewriteRowsById`.
                replaced << QVariantList{row, p.id, midnight, p.price, p.factor};
                removed << earlierRowsOf.value(p.id);
            } else {
                // The order must match the column list given to `bulkInsert`.
                added << QVariantList{p.id, midnight, p.price, p.factor, QDateTime::currentDateTime(), user, today,
                                      user};
            }
            if (progress.productSaved)
                progress.productSaved(p.symbol);
        }
        DBase::Transaction tx(db);
        db.bulkInsert(QStringLiteral("price"),
                      {QStringLiteral("prod_id"), QStringLiteral("price_date"), QStringLiteral("price"),
                       QStringLiteral("factor"), AuditColumns::AddedOn, AuditColumns::AddedBy, AuditColumns::LastEdit,
                       AuditColumns::LastModBy},
                      added);
        rewriteRowsById(db, QStringLiteral("price"),
                        {QStringLiteral("prod_id"), QStringLiteral("price_date"), QStringLiteral("price"),
                         QStringLiteral("factor")},
                        replaced, today);
        deleteRowsById(db, QStringLiteral("price"), removed);
        tx.commit();
        result.rowsAdded = qint32(added.size());
        result.rowsReplaced = qint32(replaced.size());
        result.rowsRemoved = qint32(removed.size());
    } catch (const DbError& e) {
        // Starting afresh drops a Cancelled status set before the writes failed.
        result = PriceSaveResult{};
        result.status = PriceSaveStatus::Failed;
        result.message = QStringLiteral("Error while trying to save Price History. \n(%1)").arg(e.text());
    }
    return result;
}

} // namespace tavrell::performance
