#pragma once

#include "foundation/DBase.h"
#include "vornick/OfficeFile.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace tavrell::vornick {

/// What a copy tells as it goes: the line for the progress window, and the
/// rows copied so far of all the source's rows. Returns false to stop it
/// (Cancel); the copy then rolls back and throws OfficeCopyCancelled.
using CopyProgress = std::function<bool(const QString& text, qint64 rowsDone, qint64 rowsTotal)>;

/// Thrown when the user stopped a copy; nothing of it is left in the target.
class OfficeCopyCancelled : public OfficeFileError {
public:
    OfficeCopyCancelled();
};

/// What a copy's target database holds before the copy.
struct CopyTarget {
    enum class Holds {
        Nothing,      ///< no table: ready for a copy
        Office,       ///< an office of the current schema version: replaced only when the user agrees
        OtherVersion, ///< an office of another schema version: never replaced
        OtherTables,  ///< tables that are no office's: never written into
    };
    Holds holds = Holds::Nothing;
    QString version;     ///< `sysinfo.dbversion` of the office it holds; empty when none reads
    QStringList tables;  ///< the tables it holds
};

/// What a finished copy did.
struct CopiedOffice {
    int tables = 0;        ///< tables created in the target
    qint64 rows = 0;       ///< rows copied, all tables together
    qint64 documents = 0;  ///< large binary values moved in pieces
    QStringList missing;   ///< tables the source lacks, created empty in the target
};

/// Copies a whole office from one database into another, on either engine:
/// an office file onto a PostgreSQL server that then serves the office's
/// workstations, or a server office into a new office file (its backup).
///
/// The target is made from `Schema`, never from the source's own column
/// definitions: the tables with their keys and types, the indexes with the
/// search indexes, the text compared without regard to case, the same
/// schema version (the source's system row, which must be of the current
/// version). Every table of the schema is copied, its rows read forward by
/// key and written through the data layer's bulk insert (COPY on
/// PostgreSQL) a batch at a time; large documents travel in pieces through
/// a private temporary file rather than whole in memory. Each table is
/// indexed after its rows are in. Afterwards each key generator is moved
/// past its table's highest key (and past the source's own counter, so a
/// key the source once handed out is not handed out again), and the rows
/// of every table are counted on both sides.
///
/// All of it runs in one transaction of the target: the target holds the
/// whole office or nothing, whether a table's count differs, a value is
/// refused, the connection is lost, or the user cancels. The source is read
/// as one consistent state: an office file under its write lock (its
/// workstations' saves wait meanwhile, so that none is missing from the
/// copy), a server office in one read-only snapshot (its workstations work on).
class OfficeCopy {
public:
    /// What `target` holds. Throws DbError.
    static CopyTarget inspect(DBase& target);

    /// Copies the office `source` has open into `target`, which must hold
    /// nothing, or an office of the current version when `replace` is set
    /// (the user agreed: its tables are dropped in the copy's transaction).
    /// The line "Opening database..." comes first, then "Creating '<table>'
    /// Table..." for each table, and "Finishing..." last. On PostgreSQL the
    /// copied tables are analysed once the copy has committed, so the
    /// server plans its first queries by the office's real sizes. Throws
    /// OfficeFileError (a target that holds what it may not, a source of
    /// another version, a count that differs: named), OfficeCopyCancelled,
    /// DbError; the target is then as it was.
    static CopiedOffice copy(DBase& source, DBase& target, bool replace, const CopyProgress& progress = {});

    /// Copies the office `source` names into a new office file at `path`,
    /// made readable by its owner only; refused when a file is there. A copy
    /// that fails leaves no file. Throws as `copy` does.
    static CopiedOffice copyToNewFile(const ConnectionSettings& source, const QString& path,
                                      const CopyProgress& progress = {});

    /// Opens both offices on the calling thread and copies `source` into
    /// `target` as `copy` does; the source is opened as an office (brought
    /// up to the schema), the target as it is. Throws as `copy` does, and
    /// OfficeFileError with the reason when either cannot be opened.
    static CopiedOffice copyBetween(const ConnectionSettings& source, const ConnectionSettings& target, bool replace,
                                    const CopyProgress& progress = {});
};

} // namespace tavrell::vornick
