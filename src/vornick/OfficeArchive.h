#pragma once

#include "vornick/OfficeFile.h"

#include <QString>
#include <functional>

namespace tavrell::vornick {

/// How far an operation has come, 0 to 100. Returns false to stop it (the
/// window is closing); the operation then ends with an OfficeFileError and
/// leaves nothing behind.
using ArchiveProgress = std::function<bool(int percent)>;

/// What the restore found in an archive before it swapped anything.
struct RestoredOffice {
    QString archivedName;  ///< the file's name in the archive
    QString schemaVersion; ///< `sysinfo.dbversion` of the restored office
};

/// Backup and restore of an office database file (SQLite) in a zip archive
/// holding that one file, deflated.
///
/// A backup holds the whole office, password hashes included: the archive
/// and every file made on the way are readable by their owner only, and the
/// temporary files lie in a private folder beside their target. Both work
/// in a thread of their own (they hold no Qt object and open no connection
/// of the session); neither keeps the office open when it returns.
///
/// Both throw OfficeFileError and leave the office and an existing archive as
/// they were when anything fails.
class OfficeArchive {
public:
    /// Writes the office at `officePath` into the zip archive `archivePath`,
    /// replacing an archive there (the caller asked). The office is copied
    /// as one consistent snapshot through SQLite's online backup, so that
    /// workstations may go on working meanwhile and what they still hold in
    /// the write-ahead log is in the copy; the snapshot is then streamed
    /// into the archive. The archive replaces the old one only once it is
    /// complete.
    static void backup(const QString& officePath, const QString& archivePath, const ArchiveProgress& progress = {});

    /// Why `archivePath` cannot take a backup of `officePath`: it names the
    /// office itself or one of its journals (by any spelling or link). Empty
    /// when it can.
    static QString archivePathProblem(const QString& officePath, const QString& archivePath);
    /// Why the office file `officePath` cannot be backed up: it does not
    /// exist, or it is an empty file. Empty when it can.
    static QString officeFileProblem(const QString& officePath);

    /// Puts the office archived in `archivePath` in place of `officePath`.
    /// The archive must hold exactly one file under a plain name (no folder,
    /// no ".."); it is extracted to a private temporary file beside the
    /// office and checked (an SQLite database with `sysinfo` and a known
    /// schema version) before anything is swapped. The current office is
    /// then locked (refused when another program has it open), set aside as
    /// "<name>.before-restore" until the restored file is in place, and
    /// removed after. The restored office holds no session rows: those the
    /// backup caught belong to logons that ended before the lock was taken.
    /// A backup of the same member of a replica set takes over the replaced
    /// office's generation and key counters where they are ahead.
    static RestoredOffice restore(const QString& archivePath, const QString& officePath,
                                  const ArchiveProgress& progress = {});

    /// Copies the office at `officePath` into the new owner-only file
    /// `snapshotPath` as one consistent state, through SQLite's online
    /// backup (progress 0 to 100). Throws OfficeFileError.
    static void snapshot(const QString& officePath, const QString& snapshotPath, const ArchiveProgress& progress = {});

    /// The number of open sessions (`rts` rows) of the office at
    /// `officePath`; 0 when there is no office there. Throws OfficeFileError
    /// when the file is there but cannot be read as an office.
    static int openSessions(const QString& officePath);

};

} // namespace tavrell::vornick
