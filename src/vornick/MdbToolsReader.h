#pragma once

#include "vornick/OldOfficeReader.h"

#include <QByteArray>
#include <QString>
#include <chrono>

namespace tavrell::vornick {

/// Where the mdbtools programs are and how long they may take.
struct MdbToolsOptions {
    /// The folder of mdb-ver, mdb-schema and mdb-export; empty: found on PATH.
    QString folder;
    /// The longest a running program may go without writing anything.
    std::chrono::milliseconds quiet = std::chrono::seconds(60);
    /// The longest the file check and the listing of the tables may take.
    std::chrono::milliseconds listing = std::chrono::minutes(2);
    /// The longest the read of one table may take.
    std::chrono::milliseconds table = std::chrono::hours(2);
    /// The most bytes one row may take as mdb-export writes it.
    qsizetype rowBytes = qsizetype(512) << 20;
};

/// Reads an old office database through the programs of mdbtools 1.0
/// (Debian's mdbtools package): the file's first page must be a Jet 4
/// database's and mdb-ver must agree, mdb-schema lists its tables and
/// columns, mdb-export writes a table's rows, which are split and typed as
/// they arrive (decodeOldValue).
///
/// Each program is a child process of its own, started with an argument list
/// (never through a shell) under the C locale, the file given by its absolute
/// path after "--"; it is waited for with the time limits of MdbToolsOptions
/// and killed after them. A damaged file can make these programs crash or
/// write rows of rubbish: a program that crashes, fails or says anything on
/// its error output fails the read, so a read either gives what the file
/// holds or says that it cannot.
///
/// What mdbtools 1.0 cannot deliver, and so this reader cannot either: an
/// empty text reads as Null (the tools write both alike); a text longer than
/// mdb-export's buffer (199,999 bytes of UTF-8) is refused rather than given
/// cut; Single and Double arrive with the digits the tools print.
///
/// A reader and its row streams belong to the thread that made them.
class MdbToolsReader final : public OldOfficeReader {
public:
    /// Checks the file at `path` and reads its tables and columns. Throws
    /// OfficeFileError naming the file and what failed: a missing or
    /// unreadable file, one that is no Jet 4 database, one cut short, one the
    /// tools cannot read, tools that are missing or that overran their time.
    explicit MdbToolsReader(const QString& path, MdbToolsOptions options = {});

    QString path() const override { return m_path; }
    const QList<OldTable>& tables() const override { return m_tables; }
    /// Starts mdb-export for the table. The stream throws OfficeFileError
    /// when the program fails, overruns its time or writes what is no value
    /// of a column's type.
    std::unique_ptr<OldRowStream> rows(const QString& name) override;

    /// The tables of mdb-schema's output for the "access" back end (names in
    /// brackets, the old engine's type names); false, with the reason in
    /// `error`, for output of another form.
    static bool parseSchema(const QByteArray& ddl, QList<OldTable>* tables, QString* error);

private:
    QString m_path;
    MdbToolsOptions m_options;
    QList<OldTable> m_tables;
};

} // namespace tavrell::vornick
