#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>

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

enum class CheckedSave { Saved, Refused };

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
CheckedSave SaveWithChangeCheck(DBase& db, RecordSnapshot& snapshot, RecSet& rs,
                                const std::function<void(RecSet&)>& write,
                                const std::function<void()>& lockFirst = {});

/// "Changed by Ann Berg: Name, City.": who changed the row last (its
/// lastmodby) and the fields that differ from the snapshot.
QString ChangedByOtherText(DBase& db, const RecordSnapshot& snapshot, const QVariantList& now, const RecSet& rs);

QString changesDetectedTitle();
QString changesDetectedPrompt();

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

} // namespace tavrell::shell
