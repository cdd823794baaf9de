#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <optional>

namespace tavrell {
class DBase;
class RecSet;
}
namespace tavrell::shell {

class RecordAccess;

/// 1 when a's calendar day is later than b's, -1 when earlier, 0 on the same
/// day; the time of day never counts. An a that is no date gives -1, else a
/// b that is no date gives 1.
int CompareDates(const QVariant& a, const QVariant& b);

/// A row's values as they were loaded, by field position of its cursor.
using RecordSnapshot = QVariantList;

/// Takes the current row's values (read as `RecSet::Cols` reads them).
/// Take it before the cursor's Edit: `Cols` reads an edit's pending values,
/// and Edit itself stamps lastedit and lastmodby, which the stored row only
/// holds once saved; such a snapshot would see a change in every row last
/// saved in an earlier second or by another user.
void SnapshotRecord(RecordSnapshot& snapshot, const RecSet& rs);

/// The guard against two users overwriting each other's edits of one row:
/// nothing is locked while a user edits, and the save compares the row as
/// the database holds it now (read again by its key, not from the cursor)
/// with the snapshot. Long binary columns are not compared, a Null on either
/// side is no difference, and texts compare with regard to case.
///
/// Returns true when the caller must not save: another user changed the
/// row and the user answered No to "Changes Detected" (the caller reloads),
/// or the row is gone. Returns false when nothing changed or the user chose
/// to overwrite.
bool RecordChangedByOther(DBase& db, const RecordSnapshot& snapshot, const RecSet& rs);

/// The row as the database holds it now, by the cursor's field positions;
/// columns of other tables keep the cursor's values, long binaries are Null.
/// False when the row is gone.
bool CurrentRowValues(DBase& db, const RecSet& rs, QVariantList& values, bool lockRow = false);

/// The first field position at which `now` differs from `snapshot`; -1 for none.
int FirstDifference(const RecordSnapshot& snapshot, const QVariantList& now, const RecSet& rs);

/// How a save the user agreed to ("Changes Detected", Yes) treats the other
/// user's changes.
enum class OthersChanges {
    /// Their changes to fields this user did not change stay in the row;
    /// where both changed a field, this user's value is written.
    KeepUntouched,
    /// The whole row as this user has it is written (a row whose fields are
    /// worked out together, such as a trade with its cash, a bill or a payment).
    Overwrite,
};

/// `SavedKeepingOthers`: saved, with another user's changes kept in the row,
/// so the row on screen is no longer what is stored: the caller shows it again.
enum class CheckedSave { Saved, Refused, SavedKeepingOthers };

/// A whole save with the change check, so that the user is never asked while
/// a write lock is held: the row is compared and the user asked first; then,
/// inside one transaction that locks the row, it is compared again silently
/// with what the user agreed to and, when still the same, `write` edits and
/// updates the cursor and the transaction commits. Should yet another change
/// have come in between, the transaction is dropped and the user asked again.
/// After a save the snapshot holds the written row. Database errors from
/// `write` roll the transaction back and reach the caller; a busy refusal
/// (a deadlock, a lock not had in time) runs the transaction again from the
/// comparison (`runRetryingBusy`, the cursor put back as it was), and when
/// still refused reaches the caller as DbError with the words to show.
///
/// `lockFirst`, when given, runs in the transaction before the row is
/// locked: it locks the records the row belongs to (a trade's account), so
/// that this save takes its locks in the order every other writer takes
/// them (docs/ARCHITECTURE.md, "One lock order").
///
/// With `OthersChanges::KeepUntouched` (the default) the save then puts back,
/// in the same transaction, the other user's values of the fields this
/// user's write left as loaded, and answers `SavedKeepingOthers`.
CheckedSave SaveWithChangeCheck(DBase& db, RecordSnapshot& snapshot, RecSet& rs,
                                const std::function<void(RecSet&)>& write,
                                const std::function<void()>& lockFirst = {},
                                OthersChanges others = OthersChanges::KeepUntouched);

/// While one lives (the innermost on the thread), a change check that finds
/// its row deleted does not say so itself but marks it here: a record view's
/// save then says it once, together with what the view did about it, instead
/// of a second message of its own when it cannot read the record again.
class RowGoneNotice {
public:
    RowGoneNotice();
    ~RowGoneNotice();
    RowGoneNotice(const RowGoneNotice&) = delete;
    RowGoneNotice& operator=(const RowGoneNotice&) = delete;

    /// Whether a change check found its row deleted while this one lived.
    bool found() const { return m_found; }
    /// What a change check does on finding its row deleted: marks it for the
    /// innermost notice, or, with none, says it.
    static void report();
    /// Says what the change check says without a notice.
    static void tell();
    /// "The record you are trying to save has been deleted by another user."
    static QString text();
    static QString title();

private:
    bool m_found = false;
    RowGoneNotice* m_outer = nullptr;
};

/// "Changed by Ann Berg: Name, City.": who changed the row last (its
/// lastmodby) and the fields that differ from the snapshot, by their captions.
QString ChangedByOtherText(DBase& db, const RecordSnapshot& snapshot, const QVariantList& now, const RecSet& rs);

/// The caption the user knows a column by ("Company" for clients.field1);
/// `recordKind` is the row's `intype` for table files, else -1. Empty when
/// the column has none: its own name is shown then.
using FieldCaptionLookup = std::function<QString(const QString& table, const QString& column, int recordKind)>;
/// Set by the program from its field catalogue; empty: column names are shown.
void setFieldCaptionLookup(FieldCaptionLookup lookup);

QString changesDetectedTitle();
/// The question when Yes writes the whole row over the other user's.
QString changesDetectedPrompt();
/// The question when Yes keeps the other user's changes to fields this user did not change.
QString changesDetectedKeepingPrompt();

/// The seven rows of the properties dialog for one row of a cursor.
struct RecordProperties {
    QString created, createdBy, lastModified, lastModifiedBy;
    QString internalId;        ///< empty: the row is hidden
    bool showInternalId = true;
    QString dataTypeCaption = QStringLiteral("Data Type:");
    QString dataType;
    bool showDataType = true;
    QString owner;
    bool showOwner = true;
};

/// Reads the audit columns of the cursor's current row (a column the
/// cursor lacks reads as Null) and names the users through `access`.
RecordProperties ReadRecordProperties(const RecSet& rs, const QString& dataType, const RecordAccess& access);
/// The same for the row as the database holds it now: a view's cursor keeps
/// the row as it was loaded, and another workstation may have changed or
/// deleted it since. None when the row is gone; a cursor without a base
/// table or key is read as it stands.
std::optional<RecordProperties> ReadStoredRecordProperties(DBase& db, const RecSet& rs, const QString& dataType,
                                                           const RecordAccess& access);

} // namespace tavrell::shell
