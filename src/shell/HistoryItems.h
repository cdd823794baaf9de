#pragma once

#include <QSet>
#include <QString>
#include <QVariant>

namespace tavrell {
class DBase;
class RecSet;
class Session;
}
namespace tavrell::shell {


/// The kinds of row `AddHistoryItem` prepares.
enum class HistoryRowKind : int { History = 0, RelatedDocument = 1, RelatedPerson = 2 };

/// The history editor of the contacts area, as `AddHistoryItem` uses it: it
/// shows the prepared new row of `rs` (kept type and text, present day and
/// time) and, when the user presses OK, writes it with `rs.Update()`.
class HistoryEditor {
public:
    virtual ~HistoryEditor() = default;
    /// `nTheInType`: 0 contact, 1 project, 2 investment account. Returns
    /// false when the user cancelled (nothing written).
    virtual bool ShowForm(int nTheInType, RecSet& rs, HistoryRowKind rowKind) = 0;
};

/// Prepares a new history row (client_id and Type set), related document or
/// related person (AccId set) with `text`, and lets the user complete it in
/// `editor`. True when the editor saved the row; a cancel adds no row.
bool AddHistoryItem(DBase& db, HistoryEditor& editor, int nTheInType, int ownerId, int activityType,
                    const QString& text, HistoryRowKind rowKind);

/// Writes a history row for a mailed document ("Mail"), an e-mail
/// ("E-Mail"), an invoice ("Invoice") or a charge ("Charge") through the
/// caller's cursor on `history`, by the session's user; day and time 0,
/// Null or empty mean now. Returns the new row's id.
int LogCorrespondence(RecSet& history, const Session& session, int contactId, const QString& kind,
                      const QString& text, const QString& attachment, int chargeType, const QVariant& day,
                      const QVariant& time);

/// The text of a contact's history row of an e-mail: "E-Mail message: "
/// and what was sent ("Sent to ann@example.org.", "From list "Spring".").
inline QString emailHistoryText(const QString& sent)
{
    return QStringLiteral("E-Mail message: ") + sent;
}

/// The index of an activity type by its exact name; 0 when none has it.
int GetActivityTypeIndex(const QString& name);
/// The user kind of a visible user (the last entry with the id); 0 when none.
int GetUserType(const Session& session, int userId);

/// A flag asking `userId` to print a document (or with `withDocument`
/// false, only an envelope or label) for a contact later.
struct PrintFlag {
    int userId = 0;
    int contactId = 0;
    bool withDocument = true;
    QString document;
    QString instructions;
};

/// Why a flag cannot be set (no document chosen for one; no employee, as
/// "[None]" and "All" are, to print it); empty when it can.
QString CheckPrintFlag(const PrintFlag& flag);
/// Writes the flag to `flags` (nothing printed yet); returns its id. An
/// envelope-or-label flag stores no document even when one was typed.
/// Writes nothing and returns 0 when the flag's employee is no longer in
/// `users` (deleted since the box was filled); throws `ContactGone`,
/// writing nothing, when its contact has been deleted.
int SavePrintFlag(DBase& db, const PrintFlag& flag);
/// The users `users` holds now (one query): an employee box is filled from
/// the users seen at logon, and keeps at its opening only these (its
/// employees, and the workgroups and equipment a schedule box lists).
/// Throws DbError.
QSet<int> EmployeesNow(DBase& db);

} // namespace tavrell::shell
