#pragma once

#include "catalog/DataField.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

namespace tavrell::catalog {

class RptContainer;

/// How `FieldMap::AddField` makes a field beyond its name, caption and type.
/// Designated initialisers name only what differs:
/// `map.AddField("Name", "Contact's Full Name", FieldType::Text, {.isDefault = true, .isLink = true})`.
struct FieldOptions {
    QString table;             ///< empty: the map's TableAlias
    int subType = -1;          ///< -1: the map's SubType
    bool hidden = false;
    bool isUDF = false;
    bool customSort = false;
    bool isDefault = false;    ///< the field becomes the map's DefaultField
    bool isMemo = false;
    QString sqlExpression;
    int numberDecimals = 2;
    bool useDefaultIndex = false; ///< added without a key: found by position or by the name scan
    int listType = -1;
    bool isLink = false;
};

/// The catalogue of the queryable fields of one table: an ordered set of
/// `DataField`s keyed by field name, with the table's name, alias,
/// description, record kind and sub-kind and the condition that picks its
/// rows out of a shared table.
///
/// Positions count from 1 in adding order; names, descriptions and table
/// names compare without regard to case. Operations that need a field
/// throw CatalogError when it is not in the map, and change nothing.
class FieldMap {
public:
    QString TableName;
    QString TableDesc;
    std::shared_ptr<DataField> DefaultField;
    QString JoinField;
    bool IsUDF = false;
    QString Filter;
    int SubType = -1;
    int RecordType = 0;

    /// The alias when one is set, else TableName.
    QString TableAlias() const { return m_alias.isEmpty() ? TableName : m_alias; }
    void setTableAlias(const QString& alias) { m_alias = alias; }

    int ItemCount() const { return static_cast<int>(m_fields.size()); }

    /// Creates a field, adds it at the end under its name and returns it.
    /// CatalogError (duplicate key) when the name is a key already.
    std::shared_ptr<DataField> AddField(const QString& name, const QString& description, int type,
                                        const FieldOptions& options = {});
    /// Adds an existing field (the same object) under its name, or without a key.
    void AddFieldReference(std::shared_ptr<DataField> field, bool byIndex = false);

    /// A number gives the name at that position (CatalogError outside the
    /// map); a text gives the name of the first field with that description, or "".
    QString FieldName(const QVariant& descOrPosition) const;
    QString GetTableName(const QString& fieldName) const;
    /// A number gives the sub-kind at that position; a text that of the first
    /// field with that description, or -1.
    int GetSubType(const QVariant& descOrPosition) const;
    int FieldType(const QVariant& fieldName) const;
    void SetFieldType(int position, int type);
    int NumberDecimals(const QVariant& fieldName) const;
    /// Removes every field; the map's own data stays.
    void Clear();
    /// The field's description; "" when the field is not in the map.
    QString FieldDesc(const QVariant& fieldName) const;

    void AddMapImages(const QString& name, std::shared_ptr<const ImageList> images);
    std::shared_ptr<const ImageList> GetMapImages(const QString& name) const;
    void AddMapValues(const QString& name, const QStringList& texts, int count, const QList<qint32>& ids);
    void AddMapValues(const QString& name, const ValueList& values) { AddMapValues(name, values.texts, values.count(), values.ids); }
    ValueList GetMapValues(const QString& name) const;

    /// Without `seek`: the key `name` exists and its description is `desc`.
    /// With `seek`: some field has description `desc` and table `table`.
    bool FieldInMap(const QString& desc, const QString& name, const QString& table, bool seek = false) const;

    /// By 1-based position or key, then by a scan of the names; nullptr when absent.
    std::shared_ptr<DataField> GetField(const QVariant& fieldName) const;

    /// The SELECT column list of the map ("alias.Name AS aliasName,..."),
    /// registering the map's columns (with `addFields`) and always the
    /// columns its fields depend on in `rc`.
    QString AddFieldsFromMap(RptContainer& rc, bool addFields = false, bool truncateMemos = false) const;

    void AddFieldDependency(const QString& name, const QString& field);
    int GetFieldDependencies(const QString& name, QStringList& fields) const;
    /// Removes the field with that key or at that 1-based position; CatalogError when absent.
    void RemoveField(const QVariant& index);
    void AddFieldOperators(const QString& name, const QString& description, const QString& symbol);
    int GetFieldOperators(const QString& name, QStringList& descriptions, QStringList& symbols) const;

private:
    struct Entry {
        std::shared_ptr<DataField> field;
        QString key; ///< lower case; empty for a field added without a key
    };
    void append(std::shared_ptr<DataField> field, bool withKey);
    DataField& require(const QVariant& fieldName) const;
    int keyPosition(const QString& key) const;

    QString m_alias;
    std::vector<Entry> m_fields;
};

} // namespace tavrell::catalog
