#pragma once

#include "foundation/Schema.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariantList>

namespace tavrell {

class SqlDialect;

/// Where the values of an action statement go: for each `?`, in order, the
/// column of a schema table it is written into, where the statement says so
/// plainly (`INSERT INTO t (a, b) VALUES (?, ?)`, `UPDATE t SET a = ?`), or
/// none (a value inside an expression, a condition, a statement of another
/// kind). Made once per statement text by `plan`.
struct BoundColumns {
    QString table;                   ///< the schema table written, empty when not known
    QList<const ColumnDef*> columns; ///< per placeholder; nullptr where not known
    bool besidePrices = false;       ///< the statement names a price column of the schema

    static BoundColumns plan(const Schema& schema, const QString& sql);
};

/// The values of `params` as they may be bound into their columns: money into
/// a price column becomes that price exactly, a double into a price column
/// the price of that number (rounded to eight places); a whole number is the
/// stored form already (ten-thousandths of money, hundred-millionths of a
/// price: what cursor writes bind) and passes; a value whose kind its column cannot hold (text,
/// a date or a price into money, text or any other kind into a price, money
/// or a price into a column that is neither) is refused, and so is money
/// bound where its column is not known beside price columns (it would be
/// taken as hundred-millionths). Other values pass unchanged. Throws DbError
/// (TypeMismatch) naming the column.
QVariantList bindByColumn(const BoundColumns& plan, const QVariantList& params, const QString& sql);

/// The plans of the statements a connection has run, by their text.
class BoundColumnPlans {
public:
    const BoundColumns& of(const Schema& schema, const QString& sql);

private:
    QHash<QString, BoundColumns> m_plans;
};

} // namespace tavrell
