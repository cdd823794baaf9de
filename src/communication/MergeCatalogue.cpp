/*
 * Decides which field catalogues a user's rights open to a merge, resolves a field name to a
 * column in them and turns a column's value into merged text. The catalogues of a record kind are
 * the search list for `FindMergeField`; the `MergeColumn` it returns then serves twice, through
 * `sql()` in the SELECT and through `MergeValueText` on the values read. Lists and columns hold
 * plain pointers to the dictionary's maps and own none of them, so the maps must outlive them.
 */
#include "communication/MergeCatalogue.h"

#include "catalog/FieldMap.h"
#include "foundation/Vocabulary.h"
#include "reports/render/ReportFieldSource.h"

namespace tavrell::communication {


// The order is part of the result: `WriteFieldMapFiles` numbers its files by position in this
// list. A user with the Projects right but not Contacts gets the project map at position 0, not a
// gap where the contacts would be.
QList<catalog::FieldMap*> MergeCatalogues(catalog::DataDictionary& dictionary, const RightCheck& hasRight)
{
    QList<catalog::FieldMap*> out;
    if (hasRight(Right::Contacts))
        out << &dictionary.ContactFieldMap() << &dictionary.ContactUdfFieldMap() << &dictionary.FinancialUdfFieldMap();
    if (hasRight(Right::Projects))
        out << &dictionary.ProjectFieldMap() << &dictionary.ProjectUdfFieldMap();
    if (hasRight(Right::BillingAccounts))
        out << &dictionary.BillingFieldMap();
    if (hasRight(Right::Accounts))
        out << &dictionary.AccountFieldMap() << &dictionary.AccountUdfFieldMap();
    return out;
}

// Looks at the kind alone; whether the user may merge it is settled by `CataloguesOfKind`.
bool IsMergeableKind(RecordKind kind)
{
    return kind == RecordKind::Contact || kind == RecordKind::Project || kind == RecordKind::Account
           || kind == RecordKind::BillingAccount;
}

QString UnmergeableKindText()
{
    return QStringLiteral("Records of this kind cannot be merged.");
}

// The kind's own maps come before the contact's, and `FindMergeField` takes the first match, so a
// plain name that both a project and its contact have means the project's field.
QList<catalog::FieldMap*> CataloguesOfKind(catalog::DataDictionary& dictionary, const RightCheck& hasRight,
                                           RecordKind kind)
{
    QList<catalog::FieldMap*> out;
    // Each merge also reads the contact, so without the Contacts right no kind has catalogues,
    // whatever other rights the user holds.
    if (!hasRight(Right::Contacts))
        return out;
    switch (kind) {
    case RecordKind::Contact:
        break;
    case RecordKind::Project:
        // A missing right empties the whole answer; a `break` here would leave the contact's maps
        // and let the merge go ahead.
        if (!hasRight(Right::Projects))
            return {};
        out << &dictionary.ProjectFieldMap() << &dictionary.ProjectUdfFieldMap();
        break;
    case RecordKind::Account:
        if (!hasRight(Right::Accounts))
            return {};
        out << &dictionary.AccountFieldMap() << &dictionary.AccountUdfFieldMap();
        break;
    case RecordKind::BillingAccount:
        if (!hasRight(Right::BillingAccounts))
            return {};
        out << &dictionary.BillingFieldMap();
        break;
    default:
        return {};
    }
    out << &dictionary.ContactFieldMap() << &dictionary.ContactUdfFieldMap() << &dictionary.FinancialUdfFieldMap();
    return out;
}

QList<MergeFieldGroup> MergeFieldGroups(catalog::DataDictionary& dictionary, const RightCheck& hasRight)
{
    // Contact has to stay first: its maps belong to the other kinds too, and the first kind that
    // has a map names it. The project map is not among the contact's, so it falls to the second
    // entry.
    const std::pair<RecordKind, QString> kinds[] = {
        {RecordKind::Contact, QStringLiteral("every merge")},
        {RecordKind::Project, QString::fromLatin1(Vocabulary::ProjectTerm).toLower() + QStringLiteral(" merges")},
        {RecordKind::BillingAccount, QStringLiteral("billing account merges")},
        {RecordKind::Account, QStringLiteral("account merges")},
    };
    QList<MergeFieldGroup> out;
    // With Projects but without Contacts, the project maps are still listed, but
    // `CataloguesOfKind` is empty for all four kinds and `filledBy` stays empty.
    for (catalog::FieldMap* map : MergeCatalogues(dictionary, hasRight)) {
        MergeFieldGroup group{map, {}};
        // The first kind whose merge reads the catalogue: the contacts' are read by all.
        for (const auto& [kind, merges] : kinds)
            if (group.filledBy.isEmpty() && CataloguesOfKind(dictionary, hasRight, kind).contains(map))
                group.filledBy = merges;
        out << group;
    }
    return out;
}

QString MergeColumn::sql() const
{
    return map->TableName + u'.' + field->FieldName;
}

// Searches in three passes: qualified name, field name, description. A field name in the last
// catalogue therefore wins over a description in the first. A qualified text that finds nothing
// goes on to the later passes as a whole, dot included, so a caller that insists on the table must
// compare `sql()` with its request.
std::optional<MergeColumn> FindMergeField(const QList<catalog::FieldMap*>& catalogues, const QString& name)
{
    const QString wanted = name.trimmed();
    if (wanted.isEmpty())
        return std::nullopt;
    auto usable = [](const std::shared_ptr<catalog::DataField>& f) {
        // A merge reads columns: fields made of an expression are not merged.
        return f && !f->Hidden && f->SQLExpression.isEmpty();
    };
    // table.name first: the qualifier says which catalogue.
    if (const qsizetype dot = wanted.indexOf(u'.'); dot > 0) {
        const QString table = wanted.left(dot);
        const QString field = wanted.mid(dot + 1);
        for (catalog::FieldMap* map : catalogues) {
            // Either the alias or the table name may qualify a field; `sql()` writes the table
            // name in both cases.
            if (map->TableAlias().compare(table, Qt::CaseInsensitive) != 0
                && map->TableName.compare(table, Qt::CaseInsensitive) != 0)
                continue;
            // Map items are counted from 1, up to and including `ItemCount()`.
            for (int i = 1; i <= map->ItemCount(); ++i) {
                const auto f = map->GetField(i);
                if (usable(f) && f->FieldName.compare(field, Qt::CaseInsensitive) == 0)
                    return MergeColumn{name, f, map};
            }
        }
    }
    for (catalog::FieldMap* map : catalogues)
        for (int i = 1; i <= map->ItemCount(); ++i) {
            const auto f = map->GetField(i);
            if (usable(f) && f->FieldName.compare(wanted, Qt::CaseInsensitive) == 0)
                return MergeColumn{name, f, map};
        }
    for (catalog::FieldMap* map : catalogues)
        for (int i = 1; i <= map->ItemCount(); ++i) {
            const auto f = map->GetField(i);
            if (usable(f) && f->FieldDesc.compare(wanted, Qt::CaseInsensitive) == 0)
                return MergeColumn{name, f, map};
        }
    return std::nullopt;
}

QString MergeValueText(const MergeColumn& column, const QVariant& value)
{
    if (value.isNull())
        return {};
    if (column.map && column.map->GetMapValues(column.field->FieldName).count() > 0)
        return catalog::GetMapValueText(*column.map, value, column.field->FieldName);
    // An amount shows the decimals its field was given (an amount user
    // field's own, as its cell and a list's grid show it); the rest keep
    // the regional two, but for a number that names a record, whole as a
    // report shows it.
    const auto type = FieldTypeCode(column.field->DataType());
    // A currency field with 4 decimals passes 4; a currency field with 0, or a field of another
    // type, passes -1, which means no count of its own.
    const int decimals = type == FieldType::Currency && column.field->NumberDecimals > 0 ? column.field->NumberDecimals : -1;
    const reports::ReportFieldInfo info{.type = type, .decimals = decimals,
                                        .isIdentifier = reports::namesARecord(type, column.field->FieldName)};
    return reports::shownFieldText(value, info, true);
}

} // namespace tavrell::communication
