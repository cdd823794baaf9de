#pragma once

#include "foundation/FieldFormat.h"

#include <QDate>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

namespace tavrell::catalog {

/// One picture per coded value of a field, shared by every field that shows
/// the same codes (the activity types of the planner and history maps).
using ImageList = QList<QImage>;

/// The value list of a coded field: display texts and 32-bit ids in the same
/// order, both from index 0. A coded field's stored value is the id.
struct ValueList {
    QStringList texts;
    QList<qint32> ids;
    int count() const { return static_cast<int>(ids.size()); }
};

/// One catalogued field: a column (or an SQL expression) of one table with
/// its description, type code, the comparison operators a list condition may
/// apply to it, the value list and pictures of a coded field, a custom sort
/// order and the other columns it needs.
///
/// Field maps own their fields through shared pointers; one field may belong
/// to several maps and conditions. Operator look-ups compare exactly, with
/// regard to case.
class DataField {
public:
    int NumberDependencyFields = 0;
    int NumberOperators = 0;
    int ReturnType = 0;
    int SubType = 0;
    bool CustomSort = false;
    QString FieldName;
    QString FieldDesc;
    bool Hidden = false;
    QString TableName;
    bool IsUDF = false;
    bool IsMemo = false;
    QString SQLExpression;
    QString SQLParamExp;
    int NumberDecimals = 0;
    int ListType = 0;
    bool IsDefault = false;
    bool IsLink = false;

    int DataType() const { return m_dataType; }
    /// Stores the code and rebuilds the standard operator table for it.
    void setDataType(int code);

    /// Keeps copies of the first `count` texts and ids. Throws CatalogError
    /// when either array is shorter than `count`.
    void SetValues(const QStringList& texts, const QList<qint32>& ids, int count);
    void SetValues(const ValueList& values) { SetValues(values.texts, values.ids, values.count()); }
    ValueList GetValues() const { return m_values; }
    /// The text of the value id; "" when the id is not in the value list.
    QString GetValueByID(qint32 id) const;

    void SetImages(std::shared_ptr<const ImageList> images) { m_images = std::move(images); }
    std::shared_ptr<const ImageList> GetImages() const { return m_images; }

    /// Stores the first `count` ids as the custom sort order. A count of 0 or
    /// less is recorded and leaves the earlier ids untouched.
    void SetSortOrder(const QList<qint32>& ids, int count);
    /// The stored count; the ids are copied into `ids` only when it is above 0.
    int GetSortOrder(QList<qint32>& ids) const;

    void AddDependencyField(const QString& field);
    /// The number of dependency names; the names are copied when there are any.
    int GetDependencyFields(QStringList& fields) const;
    bool HasDependencies() const { return NumberDependencyFields > 0; }

    /// Adds a custom operator; once there is one, custom operators replace the standard table.
    void AddFieldOperators(const QString& description, const QString& symbol);
    bool HasOperators() const { return NumberOperators > 0; }
    /// The operators offered for this field; returns their count. Throws
    /// CatalogError when the type was never assigned.
    int GetFieldOperators(QStringList& descriptions, QStringList& symbols) const;
    /// A numeric index gives the symbol at that position (CatalogError
    /// outside the table); a text is taken as a description and gives the
    /// symbol of the first entry with exactly that description, or an
    /// invalid QVariant when none has it.
    QVariant GetOperatorSymbol(const QVariant& index) const;
    /// The mirror of GetOperatorSymbol: a text is matched against the symbols.
    QVariant GetOperatorDescription(const QVariant& index) const;
    /// False only for "FULL" and "NONE" on fields other than choice fields:
    /// "is empty" and "is not empty" take no value.
    bool UsesValue(const QString& symbol) const;

private:
    const QStringList& tableDescriptions() const;
    const QStringList& tableSymbols() const;
    QVariant lookUp(const QVariant& index, bool wantSymbol) const;

    int m_dataType = 0;
    bool m_typeAssigned = false;
    ValueList m_values;
    std::shared_ptr<const ImageList> m_images;
    QStringList m_dependencies;
    QStringList m_standardDescriptions;
    QStringList m_standardSymbols;
    QStringList m_customDescriptions;
    QStringList m_customSymbols;
    QList<qint32> m_sortOrder;
    int m_sortOrderCount = 0;
};

/// One condition of a list query: a field, an operator, a value and the word
/// ("And" or "Or") that joins it to the condition before it.
struct SearchCriteria {
    QString Operator;
    QString Binding;
    QVariant Value;
    qint32 ValueID = 0;
    QDate StartDate;
    QDate EndDate;
    /// The catalogued field the condition tests; shared, not copied.
    std::shared_ptr<::tavrell::catalog::DataField> DataField;
};

/// True when `value` is a number, or a text that reads as one; `number` receives it.
bool variantIsNumeric(const QVariant& value, double* number = nullptr);

} // namespace tavrell::catalog
