#pragma once

#include "foundation/Currency.h"
#include "foundation/RecSet.h"

#include <QList>
#include <QDate>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

namespace tavrell {
class RecSet;
}
namespace tavrell::catalog {
class DataField;
class FieldMap;
class RptContainer;
}
namespace tavrell::positions {
struct Product;
}

namespace tavrell::reports {

/// The values a position engine holds as of the report date, which replace
/// the stored ones: an account's market value, a product's unit price and
/// mortgage factor. Each look-up gives nothing for an id it does not hold,
/// and the stored value is written then.
struct RecordObjects {
    std::function<std::optional<Currency>(qint32 accountId)> marketValue;
    std::function<const positions::Product*(qint32 productId)> product;
    /// The look-ups a loader makes (a name or number for a stored id): the
    /// shown value of `field` for the row's stored `value`, or nothing when
    /// the loader does not make that field, which is then refused.
    std::function<std::optional<QVariant>(const catalog::DataField& field, const QVariant& value)> lookup;
    /// The actual sum of a budget field ("00" to "32": the charge status,
    /// then the kind) of code 42 (by billing account) or 43 (by employee),
    /// for the row's parent and date window (an invalid day: no bound);
    /// nothing for a field name that is no such pair.
    std::function<std::optional<Currency>(int code, const QString& field, qint32 parentId, const QDate& from,
                                          const QDate& to)>
        budgetSum;
    /// Where a column that cannot be made goes (its container column and
    /// why): the cell keeps its value and the copy goes on. Null: the copy
    /// throws.
    std::function<void(const QString& column, const QString& message)> failed;
};

/// Copies the current row of `rs` into the current row of `rc`: every column
/// named by `alias` (the map's TableAlias when empty), a dot and a field of
/// `map` receives that field's value, converted by its type: combined
/// address lines (37, 38), the texts of transaction flags (32), billable
/// texts (24), price times factor (20), "- No Charge" descriptions (67),
/// rates and quantities of charges (12, 64), the net amount of a trade (19,
/// from the trans columns under their own names), amounts signed by their
/// funds or invoice type (41, 46; a type outside the table leaves the cell),
/// the remaining balance (51) and adjusted total (52) of billing rows, and
/// with `objects` the engine's market value (57), unit price (55) and
/// mortgage factor (56), exact. Coded values, numbers and dates are written
/// as read: the report turns codes into texts when it shows them. User-field
/// blocks are skipped; other columns of the row keep their values. Fields
/// whose value is a look-up in other tables (names, numbers, budget sums,
/// the account list) are the reader's to make (`RecordObjects::lookup`), for
/// all rows at once; one it does not make is refused with a ReportError
/// rather than shown as a stored id, through `RecordObjects::failed` when
/// given. Throws CatalogError from the container.
void AssignRecordToContainer(const catalog::FieldMap& map, catalog::RptContainer& rc, const RecSet& rs,
                             const RecordObjects* objects = nullptr, const QString& alias = {});

/// `AssignRecordToContainer` made once for many rows: which columns of the
/// container the map fills, found when the plan is made (the container's
/// columns must not change meanwhile).
class RecordCopyPlan {
public:
    RecordCopyPlan(const catalog::FieldMap& map, const catalog::RptContainer& rc, const QString& alias = {});
    void copy(catalog::RptContainer& rc, const RecSet& rs, const RecordObjects* objects = nullptr) const;
    const QString& alias() const { return m_alias; }

private:
    struct Column {
        int column;
        std::shared_ptr<catalog::DataField> field;
    };
    QString m_alias;
    QList<Column> m_columns;
    mutable QList<FieldInfo> m_cursorFields;
    mutable QStringList m_valueNames; ///< the cursor's column of each of m_columns
};

/// The value of `field` in the cursor's current row as the copy reads it:
/// under alias and field run together, then alias, dot and field, then the
/// bare field (`controls::GetFieldValue`'s forms), Null as an empty text,
/// a column the cursor lacks as an invalid value; found through an index
/// of the cursor's columns rather than a scan.
QVariant RecordFieldValue(const RecSet& rs, const QString& field, const QString& alias = {});
/// The cursor's name of the column `RecordFieldValue` reads (empty when it
/// has none), for a reader of many rows that looks each name up once.
QString RecordFieldName(const RecSet& rs, const QString& field, const QString& alias = {});

/// Tells a cursor whose columns `map.AddFieldsFromMap` named (alias and
/// field run together) the stored types of the map's table columns, so that
/// amounts, prices, dates and flags read as values and not as their storage.
void DeclareMapColumnTypes(RecSet& rs, const catalog::FieldMap& map);

} // namespace tavrell::reports
