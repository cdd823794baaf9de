#pragma once

#include "exchange/ImportExportMode.h"
#include "foundation/FieldFormat.h"

#include <QList>
#include <QString>

#include <functional>

namespace tavrell::exchange {

/// Where an import target's value goes.
enum class ImportTargetTable : qint16 {
    Contact = 0,            ///< clients
    Project = 1,            ///< files, intype 1
    BillingAccount = 3,     ///< files, intype 3
    ContactUserFields = 100,
    ContactUserFields2 = 101,
    ProjectUserFields = 102,
    Commitment = 103,       ///< reminder
};

/// One field a file field can be imported into.
struct ImportTarget {
    QString label;          ///< shown in the menus; automatic mapping compares header names with it
    QString column;
    ImportTargetTable table = ImportTargetTable::Contact;
    FieldTypeCode kind = FieldType::Text;
};

/// One list of targets with the caption of its map menu.
struct ImportTargetList {
    QString caption;
    ImportTargetTable table = ImportTargetTable::Contact;
    QList<ImportTarget> targets;
};

/// A user field as the import offers it: its column, description and type.
struct ImportUserField {
    QString column;
    QString description;
    FieldTypeCode type = FieldType::Text;
};

/// The user fields a user has on a value table, in the user's order.
using UserFieldSource = std::function<QList<ImportUserField>(const QString& valueTable)>;

/// The import targets, built once when the wizard opens: the seven lists of
/// contacts, the two sets of contact user fields, projects, project user
/// fields, billing accounts and commitments. Each import mode maps to its own
/// lists only, so a label another mode uses (such as "Date") never captures a
/// field the chosen import would then ignore.
class ImportTargets {
public:
    /// Builds the fixed lists and the user-field lists `userFields` gives.
    explicit ImportTargets(const UserFieldSource& userFields = {});

    const QList<ImportTargetList>& lists() const { return m_lists; }
    /// The list of a target table; nullptr when there is none.
    const ImportTargetList* list(ImportTargetTable table) const;
    /// The lists a mode maps to, in the order of automatic mapping (a later
    /// match replaces an earlier one).
    QList<const ImportTargetList*> listsForMode(ImportExportMode mode) const;

    /// The fixed contact targets, which the contacts export writes as its columns too.
    static QList<ImportTarget> contactTargets();

    /// A target's label as a file's header names it: without the menu's
    /// accelerator mark ("&SSN/Tax ID" is "SSN/Tax ID"; "&&" is one "&").
    static QString headerName(const QString& label);

private:
    QList<ImportTargetList> m_lists;
};

/// The user fields of the session's user from the program's field master.
UserFieldSource sessionUserFields();

} // namespace tavrell::exchange
