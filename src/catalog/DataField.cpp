/*
 * Implements one catalogued field: its operators, value list, sort order and dependencies.
 * Assigning the type selects one of two standard operator tables, and GetFieldOperators offers a
 * leading part of it that depends on the type. Look-ups translate between description and symbol
 * by position over the whole table, so paired lists must keep the same order. Once a custom
 * operator is added, the custom lists take the place of the standard ones in both paths.
 */
#include "catalog/DataField.h"

#include "catalog/CatalogError.h"

#include <cmath>

namespace tavrell::catalog {

namespace {

// The standard operator tables. The offered lists are prefixes of these, so a
// position in an offered list is also a position in the full table.
const QStringList& generalDescriptions()
{
    // Entry k belongs to entry k of generalSymbols. The order also decides what is offered: six
    // comparisons first, then the two tests for emptiness, and last the partial match that only
    // text fields get.
    static const QStringList t = {
        QStringLiteral("equal to"), QStringLiteral("less than"), QStringLiteral("less than or equal to"),
        QStringLiteral("greater than"), QStringLiteral("greater than or equal to"), QStringLiteral("not equal to"),
        QStringLiteral("is empty"), QStringLiteral("is not empty"), QStringLiteral("equal to - match any part"),
    };
    return t;
}

// In this table "NONE" means "is empty" and "FULL" means "is not empty". The choice table uses the
// same words for "equal to none of" and "equal to all of", so a symbol can be read only together
// with the field's type.
const QStringList& generalSymbols()
{
    static const QStringList t = {
        QStringLiteral("LIKE"), QStringLiteral("<"), QStringLiteral("<="), QStringLiteral(">"),
        QStringLiteral(">="), QStringLiteral("NOT LIKE"), QStringLiteral("NONE"), QStringLiteral("FULL"),
        QStringLiteral("ANY"),
    };
    return t;
}

const QStringList& choiceDescriptions()
{
    static const QStringList t = {
        QStringLiteral("equal to any of"), QStringLiteral("equal to all of"), QStringLiteral("equal to none of"),
        QStringLiteral("equal to"), QStringLiteral("not equal to"),
    };
    return t;
}

// Pairs by position with choiceDescriptions; "LIKE" is at position 3 here but at 0 in the general
// table, so positions do not carry over between types.
const QStringList& choiceSymbols()
{
    static const QStringList t = {
        QStringLiteral("ANY"), QStringLiteral("FULL"), QStringLiteral("NONE"), QStringLiteral("LIKE"),
        QStringLiteral("NOT LIKE"),
    };
    return t;
}

bool isChoice(int code)
{
    return code == FieldType::SingleChoice || code == FieldType::MultipleChoice;
}

[[noreturn]] void fieldOutOfRange(const QString& what)
{
    throw CatalogError(CatalogError::Kind::OutOfRange, QStringLiteral("Subscript out of range: ") + what);
}

} // namespace

// Numeric strings count as numbers after trimming, so " 12.5 " gives 12.5, while a bool or a type
// not listed here does not. `number` is left untouched when the result is false.
bool variantIsNumeric(const QVariant& value, double* number)
{
    if (!value.isValid() || value.isNull())
        return false;
    switch (value.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Long: case QMetaType::ULong: case QMetaType::Char: case QMetaType::SChar:
    case QMetaType::UChar:
        if (number)
            *number = value.toDouble();
        return true;
    case QMetaType::QString: {
        bool ok = false;
        const double d = value.toString().trimmed().toDouble(&ok);
        if (ok && number)
            *number = d;
        return ok;
    }
    default:
        return false;
    }
}

void DataField::setDataType(int code)
{
    m_dataType = code;
    // A separate flag is needed because 0 is itself a type code and also the initial value of
    // m_dataType.
    m_typeAssigned = true;
    if (isChoice(code)) {
        m_standardDescriptions = choiceDescriptions();
        m_standardSymbols = choiceSymbols();
    } else {
        m_standardDescriptions = generalDescriptions();
        m_standardSymbols = generalSymbols();
    }
}

void DataField::SetValues(const QStringList& texts, const QList<qint32>& ids, int count)
{
    // Checked before either list is replaced, so a failed call keeps the earlier values. Cutting
    // both to the same count upholds the equal lengths that GetValueByID relies on; a count of 0
    // empties the list.
    if (count < 0 || count > texts.size() || count > ids.size())
        fieldOutOfRange(QStringLiteral("value list of %1 holds fewer than %2 entries").arg(FieldName).arg(count));
    m_values.texts = texts.mid(0, count);
    m_values.ids = ids.mid(0, count);
}

// When an id occurs twice, the text of its first entry is returned.
QString DataField::GetValueByID(qint32 id) const
{
    const qsizetype at = m_values.ids.indexOf(id);
    return at < 0 ? QString() : m_values.texts.at(at);
}

void DataField::SetSortOrder(const QList<qint32>& ids, int count)
{
    m_sortOrderCount = count;
    if (count <= 0)
        return;
    if (count > ids.size())
        fieldOutOfRange(QStringLiteral("sort order of %1 holds fewer than %2 ids").arg(FieldName).arg(count));
    m_sortOrder = ids.mid(0, count);
}

// The caller's list keeps its old content when the count is 0 or less, so test the returned count
// and not the list.
int DataField::GetSortOrder(QList<qint32>& ids) const
{
    if (m_sortOrderCount > 0)
        ids = m_sortOrder;
    return m_sortOrderCount;
}

// The public counter has to move with the list, since GetDependencyFields and HasDependencies
// decide by the counter. A name added twice is kept twice.
void DataField::AddDependencyField(const QString& field)
{
    m_dependencies.append(field);
    ++NumberDependencyFields;
}

int DataField::GetDependencyFields(QStringList& fields) const
{
    if (NumberDependencyFields > 0)
        fields = m_dependencies;
    return NumberDependencyFields;
}

// The first call hides the whole standard table, so a field that should keep some standard
// operators must have them added here as well.
void DataField::AddFieldOperators(const QString& description, const QString& symbol)
{
    m_customDescriptions.append(description);
    m_customSymbols.append(symbol);
    ++NumberOperators;
}

int DataField::GetFieldOperators(QStringList& descriptions, QStringList& symbols) const
{
    if (HasOperators()) {
        descriptions = m_customDescriptions;
        symbols = m_customSymbols;
        return NumberOperators;
    }
    if (!m_typeAssigned)
        fieldOutOfRange(QStringLiteral("field %1 has no operator table").arg(FieldName));
    // The count cuts the table from the end. Eight drops only "equal to - match any part", six
    // also drops both tests for emptiness, and five is the whole choice table.
    int offered = 8;
    if (m_dataType == FieldType::Text)
        offered = 9;
    else if (isChoice(m_dataType))
        offered = 5;
    else if (m_dataType == FieldType::ListCode || m_dataType == FieldType::FixedListCode || m_dataType == FieldType::IconCode)
        offered = 6;
    descriptions = m_standardDescriptions.mid(0, offered);
    symbols = m_standardSymbols.mid(0, offered);
    return offered;
}

const QStringList& DataField::tableDescriptions() const
{
    return HasOperators() ? m_customDescriptions : m_standardDescriptions;
}

const QStringList& DataField::tableSymbols() const
{
    return HasOperators() ? m_customSymbols : m_standardSymbols;
}

// Searches the full table, not just the offered part, so position 8 still finds "ANY" on a number
// field that is offered eight operators. Asking for a symbol with 1 or with "less than" gives "<"
// on a general field.
QVariant DataField::lookUp(const QVariant& index, bool wantSymbol) const
{
    const QStringList& wanted = wantSymbol ? tableSymbols() : tableDescriptions();
    const QStringList& keys = wantSymbol ? tableDescriptions() : tableSymbols();
    double position = 0;
    // A text that reads as a number is taken as a position, so "3" is never compared with the
    // keys.
    if (variantIsNumeric(index, &position)) {
        // Rounds to the nearest position, halves away from zero: 2.5 becomes 3 and -0.4 becomes 0.
        // In the general table of nine entries, 8.5 becomes 9 and throws.
        const double whole = std::round(position);
        if (whole < 0 || whole >= wanted.size())
            fieldOutOfRange(QStringLiteral("operator %1 of field %2").arg(position).arg(FieldName));
        return wanted.at(static_cast<qsizetype>(whole));
    }
    const QString key = index.toString();
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (keys.at(i) == key)
            return wanted.at(i);
    }
    return {};
}

QVariant DataField::GetOperatorSymbol(const QVariant& index) const
{
    return lookUp(index, true);
}

QVariant DataField::GetOperatorDescription(const QVariant& index) const
{
    return lookUp(index, false);
}

bool DataField::UsesValue(const QString& symbol) const
{
    // Choice fields are answered first because their "FULL" and "NONE" compare against chosen
    // values and so do need one.
    if (isChoice(m_dataType))
        return true;
    return symbol != QLatin1String("FULL") && symbol != QLatin1String("NONE");
}

} // namespace tavrell::catalog
