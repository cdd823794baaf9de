#pragma once

#include "foundation/Visibility.h"

#include <QList>
#include <QString>

namespace tavrell {
class ChangeStamps;
class DBase;
} // namespace tavrell

namespace tavrell::communication {

/// One flagged mailing: a document, an envelope or a label to be printed
/// for a contact by an employee, with free instructions.
struct FlagRow {
    qint32 id = 0;
    qint32 contactId = 0;
    QString contactName;
    QString document;
    QString instructions;
    bool printedDoc = false;
    bool printedEnv = false;
    bool printedLabel = false;
};

/// What a flag is printed as.
enum class FlagPrint { Document, Envelope, Label };

/// The "Printed" text of a flag: "Doc", "Env", "Lbl" as printed, joined by ", ".
QString BuildPrinted(const FlagRow& flag);

/// Reads the flags addressed to `userId`, in their stored order, with their
/// contacts' names, in one query. Flags whose contact no longer exists are
/// deleted; flags of a contact the user may not see are left out. Throws DbError.
QList<FlagRow> ReadFlags(DBase& db, const Visibility& visibility, int userId);

/// Whether the contact of any of `flags` still exists, in one read. Throws DbError.
bool AnyFlagContactExists(DBase& db, const QList<FlagRow>& flags);

/// Deletes flag `id` of `userId`. Throws DbError.
void DeleteFlag(DBase& db, qint32 id, int userId);

/// Takes `flags` for printing as `what` before their merge runs, so that
/// two workstations printing one employee's flags do not both send them:
/// a flag read as not printed yet is taken only while it still is (one
/// statement, which only one workstation wins), one read as printed (the
/// employee prints it again) while it still exists. Returns the flags
/// taken, as they were read. Throws DbError (nothing taken).
QList<FlagRow> ClaimFlags(DBase& db, const QList<FlagRow>& flags, FlagPrint what);

/// Gives back what ClaimFlags took when the merge wrote nothing: the flags
/// read as not printed are so again. Throws DbError.
void ReleaseFlags(DBase& db, const QList<FlagRow>& claimed, FlagPrint what);

/// After a merge wrote the history rows `historyIds` for the contacts of
/// `flags`: marks each flag whose contact has a row printed as `what`, and
/// appends ", Instructions: " and the flag's instructions to its contact's
/// row: flags of one contact take that contact's rows in turn, and share
/// the last one when the merge made fewer. All in one transaction; the
/// contact history is stamped. A flag whose contact the merge did not reach
/// stays unmarked. Returns the flags as now stored. Throws DbError
/// (nothing written).
QList<FlagRow> RecordFlagsPrinted(DBase& db, ChangeStamps& stamps, const QList<FlagRow>& flags, FlagPrint what,
                                  const QList<int>& historyIds);

/// The text of the printed instructions: for each flag an empty line, the
/// contact's name, ": " and the document, an empty line, the instructions
/// and an empty line, lines ending in CR LF.
QString FlagInstructionsText(const QList<FlagRow>& flags);

/// The ids of a merge's answer ("12,13"); nothing for an empty or bad answer.
QList<int> parseHistoryIds(const QString& answer);

} // namespace tavrell::communication
