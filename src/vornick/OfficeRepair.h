#pragma once

#include "vornick/OfficeMaintenance.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tavrell::vornick {

/// What the repair could read of one table of a damaged office.
struct TableRecovery {
    QString table;
    qint64 recovered = 0;   ///< rows carried into the repaired office
    QStringList gaps;       ///< the stretches of rows that could not be read, in words
    qint64 refused = 0;     ///< rows read but refused by the new office (a value its column cannot hold)
    bool unreadable = false; ///< nothing of the table could be read: the new office's own rows are kept
    bool missing = false;   ///< the damaged file has no such table
    bool lostSomething() const { return !gaps.isEmpty() || refused > 0 || unreadable; }
};

/// The outcome of a repair: the repaired office beside the damaged one.
struct RepairOutcome {
    QString repairedFile;       ///< "<office>.repaired", owner-only
    QList<TableRecovery> tables;
    QStringList problems;       ///< what the damage check found
    /// The lots recomputed from the recovered trades and splits when some of
    /// those were lost; -1 when none were (or the recomputation failed).
    qint32 lotsRecomputed = -1;
    QString lotsError;          ///< why the lots could not be recomputed, in words for the user
    qint64 recovered() const;
    /// What was recovered and what was lost, in words for the user.
    QString report() const;
};

/// The repair of a damaged office file (SQLite): every row that can still be
/// read is copied, table by table, into a new office made from the schema,
/// in one transaction; rows on damaged parts of the file are stepped over
/// (their stretch said by their ids). A member of a replica set is made
/// the same member again, its tracking and identities carried over. The
/// damaged office is not changed.
class OfficeRepair {
public:
    /// Repairs the office at `officePath`, which another program may not
    /// hold open (as for a compaction, sessions refuse it), into
    /// "<office>.repaired" (a file there is replaced). Throws
    /// OfficeFileError when nothing can be read or written.
    static RepairOutcome repair(const QString& officePath, const StageText& stage = {});

    /// Puts the repaired office `repairedFile` in place of the damaged
    /// office at `officePath` (through the swap that always leaves a whole
    /// office at the path); the damaged file is kept beside it as
    /// "<office>.damaged". Returns that path. Throws OfficeFileError.
    static QString useRepaired(const QString& officePath, const QString& repairedFile);
};

} // namespace tavrell::vornick
