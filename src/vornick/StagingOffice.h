#pragma once

#include "foundation/DBase.h"
#include "foundation/OfficeSwap.h"
#include "foundation/Schema.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>


namespace tavrell::vornick {

class OldOfficeReader;

/// What a long copy tells while it runs: a line for the progress window and
/// the share done (`done` of `total`; total 0 when it is not known). It
/// answers false when the user has asked the work to stop.
using UpgradeProgress = std::function<bool(const QString& text, qint64 done, qint64 total)>;

/// Tells `progress` (when there is one) where the work is. Throws
/// OfficeFileError when it answers that the work is to stop.
void tellProgress(const UpgradeProgress& progress, const QString& text, qint64 done = 0, qint64 total = 0);

/// The working copy an old office is converted in: an SQLite database in a
/// private folder of the temporary folder (mode 0700, the file 0600), made
/// from the old file's tables as they are and removed with the folder when
/// the object goes. The old file is only read.
///
/// Its tables keep the old names and columns; each column is declared with
/// the type it has in the old schema (`columnType`), so that the copy says
/// at any moment which tables and columns it has and of which type, without
/// a description kept beside it: the conversions find out what is already
/// done by looking. Names are matched without regard to case.
///
/// The database is reached through `db()`, whose schema is the copy's own
/// (`refresh` after a change of tables or columns). Not for several threads.
class StagingOffice {
public:
    /// A new, empty working copy. Throws OfficeFileError when the temporary
    /// folder cannot be written.
    StagingOffice();
    /// Opens an existing working copy at `path` as it is (the tests' and
    /// benchmarks' generated old offices). Throws OfficeFileError.
    explicit StagingOffice(const QString& path);
    ~StagingOffice();
    StagingOffice(const StagingOffice&) = delete;
    StagingOffice& operator=(const StagingOffice&) = delete;

    /// Copies every table of `reader` with its rows, through the bulk insert,
    /// one transaction per table; `progress` is told each table and its rows
    /// as they arrive. Throws OfficeFileError (the reader) or DbError.
    void copyFrom(OldOfficeReader& reader, const UpgradeProgress& progress = {});

    QString path() const { return m_path; }
    DBase& db() { return m_db; }
    /// The tables and columns of the copy as it is now.
    const Schema& schema() const { return *m_schema; }
    /// Reads the tables and columns again from the database.
    void refresh();

    /// The table named `name` (without regard to case); nullptr when none.
    const TableDef* table(const QString& name) const { return m_schema->table(name); }
    bool hasTable(const QString& name) const { return table(name) != nullptr; }
    bool hasColumn(const QString& table, const QString& column) const;
    qint64 rowCount(const QString& table);

    /// Creates `table` with `columns` (no key unless one is of type AutoId).
    void createTable(const QString& table, const QList<ColumnDef>& columns);
    /// Adds a column to an existing table; its value is Null in every row.
    void addColumn(const QString& table, const ColumnDef& column);
    /// Makes `table` anew with `columns` (a column of the old table keeps its
    /// values under its own name; one named in `columns` only is added; one
    /// left out is dropped), keeping its rows in their order and its indexes
    /// on columns still there. An AutoId column numbers the rows 1, 2, ...
    /// in that order. Values are copied as they are: nothing is cut.
    void rebuildTable(const QString& table, const QList<ColumnDef>& columns);

    /// A name of the copy in SQL, quoted whatever it holds and keeping its
    /// letter case (old names may be keywords, "transaction", or hold blanks).
    static QString quoted(const QString& name);
    /// The declared type of a column of the copy: how a column of `type`
    /// and `size` is written in CREATE TABLE, and read back by `columnType`.
    static QString declaredType(ColumnType type, int size);
    /// The column type and size a declared type of the copy stands for.
    static ColumnDef columnType(const QString& name, const QString& declared);

    /// A stored value a conversion could not read and kept as it was, to be
    /// listed when the upgrade ends.
    struct UnreadValue {
        QString table;
        QString rowId;
        QString column;
        QString value;
    };
    /// Notes `value`; a value noted before (same table, row and column) is
    /// noted once.
    void noteUnreadValue(const UnreadValue& value);
    const QList<UnreadValue>& unreadValues() const { return m_unread; }

private:
    void open(const QString& path);
    qint64 schemaVersion();
    void setTables(const QList<TableDef>& tables);
    /// After a change of `table` alone (its creation, a column added).
    void refreshTable(const QString& table, qint64 versionBefore);

    std::unique_ptr<WorkFolder> m_folder;
    QString m_path;
    DBase m_db;
    std::unique_ptr<Schema> m_schema;
    qint64 m_schemaVersion = -1;
    QList<UnreadValue> m_unread;
};

/// The schema version an office's `dbversion` holds, as a decimal in its
/// shortest form ("4" for 4.0, "6.5"): a number is taken by the digits it
/// was written with, never through single precision; a text with a comma
/// for the decimal point reads as well. nullopt for no value or no number.
std::optional<QString> decimalVersion(const QVariant& stored);

} // namespace tavrell::vornick
