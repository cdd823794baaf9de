/*
 * Keeps an ordered list of shared field descriptions and finds them by lower-case key, by position
 * counted from 1, by name or by caption. Fields enter through append, with a key that must be
 * unique or without one. Lookups by name go through GetField, which returns null on a miss, or
 * through require, which turns that null into an exception. AddFieldsFromMap walks the list to
 * build SQL select items and to register columns with a report container.
 */
#include "catalog/FieldMap.h"

#include "catalog/CatalogError.h"
#include "catalog/RptContainer.h"

#include <cmath>

namespace tavrell::catalog {

namespace {

// Never returns, so callers can use the position or pointer they have just checked without an else
// branch.
[[noreturn]] void mapOutOfRange(const QString& what)
{
    throw CatalogError(CatalogError::Kind::OutOfRange, QStringLiteral("Subscript out of range: ") + what);
}

// Rounds to the nearest whole number, halves away from zero: 2.5 gives 3, and 0.4 gives 0, which
// the callers' range checks reject. position is left untouched when the value is not numeric.
bool isNumber(const QVariant& v, int* position)
{
    double d = 0;
    if (!variantIsNumeric(v, &d))
        return false;
    *position = static_cast<int>(std::lround(d));
    return true;
}

bool sameText(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

// Returns a zero-based index or -1. Stored keys are already lower case, so only the argument is
// lowered. Entries without a key are skipped, so an empty argument cannot match them.
int FieldMap::keyPosition(const QString& key) const
{
    const QString lower = key.toLower();
    for (size_t i = 0; i < m_fields.size(); ++i) {
        if (!m_fields[i].key.isEmpty() && m_fields[i].key == lower)
            return static_cast<int>(i);
    }
    return -1;
}

// The duplicate check comes before the insertion, so a refused field leaves the map unchanged.
// With a key, field must not be null.
void FieldMap::append(std::shared_ptr<DataField> field, bool withKey)
{
    if (withKey && keyPosition(field->FieldName) >= 0)
        throw CatalogError(CatalogError::Kind::DuplicateKey,
                           QStringLiteral("The field %1 is already in the map of %2").arg(field->FieldName, TableName));
    // Taken before the pointer is moved into the entry. The key is a copy, so a later change of
    // FieldName does not alter it.
    const QString key = withKey ? field->FieldName.toLower() : QString();
    m_fields.push_back(Entry{std::move(field), key});
}

std::shared_ptr<DataField> FieldMap::AddField(const QString& name, const QString& description, int type,
                                              const FieldOptions& options)
{
    if (!options.useDefaultIndex && keyPosition(name) >= 0)
        throw CatalogError(CatalogError::Kind::DuplicateKey,
                           QStringLiteral("The field %1 is already in the map of %2").arg(name, TableName));
    auto field = std::make_shared<DataField>();
    field->FieldName = name;
    field->FieldDesc = description;
    field->TableName = options.table.isEmpty() ? TableAlias() : options.table;
    field->setDataType(type);
    field->Hidden = options.hidden;
    field->CustomSort = options.customSort;
    field->IsUDF = options.isUDF;
    field->IsMemo = options.isMemo;
    field->SQLExpression = options.sqlExpression;
    field->NumberDecimals = options.numberDecimals;
    field->ListType = options.listType;
    // -1 stands for "not given" and takes the map's own subtype.
    field->SubType = options.subType == -1 ? SubType : options.subType;
    // The entry shares the object with the local pointer, so the flags set below still reach the
    // stored field.
    append(field, !options.useDefaultIndex);
    if (options.isDefault) {
        field->IsDefault = true;
        DefaultField = field;
    }
    field->IsLink = options.isLink;
    return field;
}

// Stores the caller's object itself, with its own table name and subtype, so changes made through
// this map show wherever the field is shared.
void FieldMap::AddFieldReference(std::shared_ptr<DataField> field, bool byIndex)
{
    append(std::move(field), !byIndex);
}

std::shared_ptr<DataField> FieldMap::GetField(const QVariant& fieldName) const
{
    if (!fieldName.isValid() || fieldName.isNull())
        return nullptr;
    // Only a value that is not a string can be a position; the string "3" is looked up as a name.
    // A number outside 1 to ItemCount() falls through and is compared as text with the field
    // names.
    if (fieldName.typeId() != QMetaType::QString) {
        int position = 0;
        if (isNumber(fieldName, &position) && position >= 1 && position <= ItemCount())
            return m_fields[static_cast<size_t>(position - 1)].field;
    } else {
        const int at = keyPosition(fieldName.toString());
        if (at >= 0)
            return m_fields[static_cast<size_t>(at)].field;
    }
    // Fields added without a key are found by their names.
    const QString name = fieldName.toString();
    for (const Entry& e : m_fields) {
        if (sameText(e.field->FieldName, name))
            return e.field;
    }
    return nullptr;
}

// The reference stays valid after the local pointer is gone because the map's entry still owns the
// field; do not keep it past the field's removal.
DataField& FieldMap::require(const QVariant& fieldName) const
{
    const auto field = GetField(fieldName);
    if (!field)
        mapOutOfRange(QStringLiteral("no field %1 in the map of %2").arg(fieldName.toString(), TableName));
    return *field;
}

// A bad position throws, but an unknown caption gives an empty string. If captions repeat, the
// first in map order wins.
QString FieldMap::FieldName(const QVariant& descOrPosition) const
{
    int position = 0;
    if (isNumber(descOrPosition, &position)) {
        if (position < 1 || position > ItemCount())
            mapOutOfRange(QStringLiteral("field %1 of the map of %2").arg(position).arg(TableName));
        return m_fields[static_cast<size_t>(position - 1)].field->FieldName;
    }
    const QString desc = descOrPosition.toString();
    for (const Entry& e : m_fields) {
        if (sameText(e.field->FieldDesc, desc))
            return e.field->FieldName;
    }
    return {};
}

QString FieldMap::GetTableName(const QString& fieldName) const
{
    return require(fieldName).TableName;
}

// An unknown caption gives -1, while a position out of range throws.
int FieldMap::GetSubType(const QVariant& descOrPosition) const
{
    int position = 0;
    if (isNumber(descOrPosition, &position)) {
        if (position < 1 || position > ItemCount())
            mapOutOfRange(QStringLiteral("field %1 of the map of %2").arg(position).arg(TableName));
        return m_fields[static_cast<size_t>(position - 1)].field->SubType;
    }
    const QString desc = descOrPosition.toString();
    for (const Entry& e : m_fields) {
        if (sameText(e.field->FieldDesc, desc))
            return e.field->SubType;
    }
    return -1;
}

int FieldMap::FieldType(const QVariant& fieldName) const
{
    return require(fieldName).DataType();
}

void FieldMap::SetFieldType(int position, int type)
{
    if (position < 1 || position > ItemCount())
        mapOutOfRange(QStringLiteral("field %1 of the map of %2").arg(position).arg(TableName));
    m_fields[static_cast<size_t>(position - 1)].field->setDataType(type);
}

int FieldMap::NumberDecimals(const QVariant& fieldName) const
{
    return require(fieldName).NumberDecimals;
}

void FieldMap::Clear()
{
    while (!m_fields.empty())
        m_fields.pop_back();
}

// Uses GetField rather than require, so an unknown field gives an empty caption instead of an
// exception.
QString FieldMap::FieldDesc(const QVariant& fieldName) const
{
    const auto field = GetField(fieldName);
    return field ? field->FieldDesc : QString();
}

void FieldMap::AddMapImages(const QString& name, std::shared_ptr<const ImageList> images)
{
    require(name).SetImages(std::move(images));
}

std::shared_ptr<const ImageList> FieldMap::GetMapImages(const QString& name) const
{
    return require(name).GetImages();
}

void FieldMap::AddMapValues(const QString& name, const QStringList& texts, int count, const QList<qint32>& ids)
{
    // SetValues takes the ids before the count, the reverse of this method's own order.
    require(name).SetValues(texts, ids, count);
}

ValueList FieldMap::GetMapValues(const QString& name) const
{
    return require(name).GetValues();
}

// Without seek, the field is found by key and its caption compared, and table is ignored. With
// seek, name is ignored and any field with that caption and table will do.
bool FieldMap::FieldInMap(const QString& desc, const QString& name, const QString& table, bool seek) const
{
    if (!seek) {
        const int at = keyPosition(name);
        return at >= 0 && sameText(m_fields[static_cast<size_t>(at)].field->FieldDesc, desc);
    }
    for (const Entry& e : m_fields) {
        if (sameText(e.field->FieldDesc, desc) && sameText(e.field->TableName, table))
            return true;
    }
    return false;
}

QString FieldMap::AddFieldsFromMap(RptContainer& rc, bool addFields, bool truncateMemos) const
{
    const QString alias = TableAlias();
    QStringList items;
    for (const Entry& e : m_fields) {
        const DataField& f = *e.field;
        const QString& name = f.FieldName;
        if (addFields)
            rc.AddField(alias + u'.' + name, false, true);
        // Hidden and user-defined fields stay out of the select list, though they are still
        // registered above when addFields is set.
        if (!f.Hidden && !f.IsUDF) {
            // An expression takes precedence over shortening, so a memo with an expression is not
            // cut, and its output name lacks the alias prefix.
            if (!f.SQLExpression.isEmpty())
                items.append(u'(' + f.SQLExpression + f.SQLParamExp + QStringLiteral(") as ") + name);
            else if (truncateMemos && f.IsMemo)
                // substr, not Left: LEFT is a keyword of SQLite, substr runs on both engines.
                items.append(QStringLiteral("substr(") + alias + u'.' + name + QStringLiteral(",1,255) AS ") + alias + name);
            else
                items.append(alias + u'.' + name + QStringLiteral(" AS ") + alias + name);
        }
        // Runs for hidden fields too and whatever addFields says, so the columns a field depends
        // on are registered in any case.
        QStringList dependencies;
        if (f.GetDependencyFields(dependencies) > 0) {
            for (const QString& d : dependencies)
                rc.AddField(alias + u'.' + d, false, true);
        }
    }
    // With alias accounts, accnum and the shortened memo Notes give "accounts.accnum AS
    // accountsaccnum,substr(accounts.Notes,1,255) AS accountsNotes".
    return items.join(u',');
}

void FieldMap::AddFieldDependency(const QString& name, const QString& field)
{
    require(name).AddDependencyField(field);
}

int FieldMap::GetFieldDependencies(const QString& name, QStringList& fields) const
{
    return require(name).GetDependencyFields(fields);
}

void FieldMap::RemoveField(const QVariant& index)
{
    int at = -1;
    int position = 0;
    // Text is matched by key alone, so a field added without a key can be removed only by
    // position. Position 0 becomes -1 and is refused below. After a removal, the later fields move
    // down one position.
    if (index.typeId() != QMetaType::QString && isNumber(index, &position))
        at = position - 1;
    else
        at = keyPosition(index.toString());
    if (at < 0 || at >= ItemCount())
        mapOutOfRange(QStringLiteral("no field %1 in the map of %2").arg(index.toString(), TableName));
    m_fields.erase(m_fields.begin() + at);
}

void FieldMap::AddFieldOperators(const QString& name, const QString& description, const QString& symbol)
{
    require(name).AddFieldOperators(description, symbol);
}

// An unknown name throws in require before either list is passed on.
int FieldMap::GetFieldOperators(const QString& name, QStringList& descriptions, QStringList& symbols) const
{
    return require(name).GetFieldOperators(descriptions, symbols);
}

} // namespace tavrell::catalog
