#pragma once

#include <QList>
#include <QString>

namespace tavrell {
class ChoiceCache;
class DBase;
} // namespace tavrell

namespace tavrell::shell {
class RecordAccess;
}

namespace tavrell::contacts {

/// What an entry of a contact's related-files list is. The values of the
/// files are their `intype`; a related contact is 0.
enum class RelatedKind : int { Contact = 0, Project = 1, Account = 2, BillingAccount = 3 };

/// One line of the related-files list: a group heading or an entry under it.
struct RelatedFileRow {
    bool heading = false;
    RelatedKind kind = RelatedKind::Contact;
    /// The `files` id of a file, the `relpple` id of a related contact; 0 for a heading.
    int id = 0;
    QString name;      ///< the heading text, a file's `accnum`, a related contact's name
    QString relation;  ///< "Client", the relation's description or "Unspecified"
    QString title;     ///< a file's `title`; the first 30 characters of a relation's note

    friend bool operator==(const RelatedFileRow&, const RelatedFileRow&) = default;
};

/// The heading of a group: "Bill. Acct(s)", "Account(s)", the project term
/// and "(s)", "Contacts".
QString relatedGroupHeading(RelatedKind kind, const QString& projectTerm = QStringLiteral("Project"));

/// The projects, investment accounts and billing accounts that contact
/// `contactId` owns or is related to, billing accounts first, then accounts,
/// then projects, each by account number and under its group heading; then
/// under "Contacts" the contacts it is related to, by surname and first name.
///
/// Only what the user may see is listed: the kinds of files the user has the
/// right to (rights 1 accounts, 2 billing accounts, 3 projects), files whose
/// contact's owner is visible, related contacts whose owner is visible. A
/// file owned by the contact, and every billing account, reads "Client" as
/// its relation; another file the relation code of the contact's first
/// relation row to it (by id). Throws DbError when a read fails.
QList<RelatedFileRow> LoadRelatedFiles(DBase& db, const shell::RecordAccess& access, ChoiceCache& choices,
                                       int contactId, const QString& projectTerm = QStringLiteral("Project"));

/// What the selection of the list allows.
struct RelatedSelection {
    /// Selected entries; a selected heading counts as 2, so it never allows Go To.
    int count = 0;
    /// The one kind of every selected entry; -1 nothing selected, -2 mixed or a heading.
    int kind = -1;

    /// Go To opens exactly one entry.
    bool canGoTo() const { return count == 1; }
    /// The report buttons take entries of one kind.
    bool canReport() const { return kind >= 0; }
};

/// Sums up the selected rows of the list.
RelatedSelection relatedSelection(const QList<RelatedFileRow>& selected);

/// The contact a contact-relation row `relationId` points to, when the user
/// may see it; 0 when the row is gone, has no contact, or the contact is
/// another owner's. Throws DbError when the read fails.
int RelatedContactId(DBase& db, const shell::RecordAccess& access, int relationId);

} // namespace tavrell::contacts
