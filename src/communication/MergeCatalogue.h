#pragma once

#include "catalog/DataDictionary.h"
#include "foundation/Kinds.h"
#include "foundation/RightCheck.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace tavrell::communication {

/// The field catalogues a user may merge from, in the order of the
/// catalogue files: contacts and their two user-field tables (Contacts
/// right), projects and project user fields (Projects right), billing
/// accounts (Billing Accounts right), investment accounts and account user
/// fields (Accounts right).
QList<catalog::FieldMap*> MergeCatalogues(catalog::DataDictionary& dictionary, const RightCheck& hasRight);

/// A catalogue of "Merge Fields" and the merges that fill its fields.
struct MergeFieldGroup {
    const catalog::FieldMap* map = nullptr;
    QString filledBy;  ///< "every merge", "account merges" and the like
};
/// The catalogues of `MergeCatalogues`, each with the merges that fill it:
/// the contacts' every merge (a record's contact is merged with it), the
/// others only the merges of their own records.
QList<MergeFieldGroup> MergeFieldGroups(catalog::DataDictionary& dictionary, const RightCheck& hasRight);

/// Whether records of `kind` are merged: contacts, projects, investment
/// accounts and billing accounts (a product or a library document has no
/// contact to write to).
bool IsMergeableKind(RecordKind kind);
/// What a merge of records of another kind says.
QString UnmergeableKindText();

/// The catalogues a merge of records of `kind` reads: the kind's own, then
/// the contact's. Empty for a kind the user may not merge.
QList<catalog::FieldMap*> CataloguesOfKind(catalog::DataDictionary& dictionary, const RightCheck& hasRight,
                                           RecordKind kind);

/// One column of the merged rows.
struct MergeColumn {
    QString requested;                       ///< as the template or request named it
    std::shared_ptr<catalog::DataField> field;
    const catalog::FieldMap* map = nullptr;
    /// table.column in the merge's join, from the catalogue, never from the request.
    QString sql() const;
};

/// Finds a field of the catalogues by its name, its description or as
/// table.name (case does not matter), in catalogue order; nothing when none has it.
std::optional<MergeColumn> FindMergeField(const QList<catalog::FieldMap*>& catalogues, const QString& name);

/// A value as a merge shows it: the text of a coded value, else
/// `FormatFieldValue` with zero shown, an amount with its field's decimals,
/// a number that names a record whole (as a report shows it).
QString MergeValueText(const MergeColumn& column, const QVariant& value);

} // namespace tavrell::communication
