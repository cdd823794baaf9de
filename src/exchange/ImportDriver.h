#pragma once

#include "exchange/FieldMap.h"
#include "exchange/ImportFile.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace tavrell {
class DBase;
}

namespace tavrell::exchange {

/// The importer of one import mode: turns records into rows and writes them
/// (set-wise, through the data layer's bulk insert). The driver calls it
/// inside its transaction, first with a batch of records, and, when the
/// database refuses the batch, with each record of it alone in a savepoint.
class ImportRecordWriter {
public:
    virtual ~ImportRecordWriter() = default;
    /// Writes `records` and returns the status line of each, in order
    /// ("<number>.  <what was done>", see RecordWarnings::statusLine; rows
    /// added for the record follow on lines indented by five blanks).
    /// Throws DbError when the database refuses a row; the driver then
    /// undoes everything this call wrote.
    virtual QStringList write(DBase& db, const QList<ImportRecord>& records, const FieldMap& map) = 0;
    /// The tables that take about a row per record: while a run at least
    /// doubles one of them, the driver sets its plain indexes aside and
    /// builds them again before the commit (see DeferredIndexes).
    virtual QStringList loadedTables() const { return {}; }
};

/// The status lines of records an importer refuses whole, in capitals as
/// every refusal: "<number>.  UNABLE TO IMPORT/UPDATE RECORD.  <reason>".
QStringList refusedRecords(const QList<ImportRecord>& records, const QString& reason);

/// What the driver tells its caller while it runs.
struct ImportObserver {
    /// One line for the status box.
    std::function<void(const QString& line)> status;
    /// After each batch: records done and in all; false cancels the run,
    /// which then rolls everything back.
    std::function<bool(int done, int total)> progress;
};

/// The outcome of one run.
struct ImportResult {
    int imported = 0;
    QList<ImportProblem> refused;   ///< records the database refused, left out alone
    bool cancelled = false;
};

/// The import driver: writes the good records of a file, in one
/// transaction, in batches. A batch the database refuses is written again
/// record by record, each in a savepoint, so only the failing record is left
/// out and reported ("Unable to import/update record.  ..."). Cancel rolls
/// the whole run back: nothing of it stays. A table of the writer's
/// `loadedTables` that the run at least doubles (by its count of records)
/// has its indexes that refuse nothing set aside for the run and built
/// again, each by one sort, before the commit; a rollback keeps them as
/// they were.
class ImportDriver {
public:
    /// A thousand records a batch: on PostgreSQL every batch is a copy of
    /// its own into each table, and the server's work per copy (beside that
    /// per row) is felt at a few hundred rows. A batch's records and rows
    /// take a few megabytes, whatever the length of the file.
    static constexpr int defaultBatchSize = 1000;

    /// Where the driver takes its records: the next ones, at most `count`;
    /// none at the end. A file is read through its `ImportFileStream`, so an
    /// import holds one batch in memory whatever the file's length.
    using RecordSource = std::function<QList<ImportRecord>(int count)>;

    /// Runs the import of the records `source` gives (`total` of them, for
    /// the progress). Throws DbError when the transaction itself fails
    /// (nothing is written then).
    static ImportResult ImportRecords(DBase& db, const RecordSource& source, int total, const FieldMap& map,
                                      ImportRecordWriter& writer, const ImportObserver& observer,
                                      int batchSize = defaultBatchSize);
    /// The same for records read already.
    static ImportResult ImportRecords(DBase& db, const QList<ImportRecord>& records, const FieldMap& map,
                                      ImportRecordWriter& writer, const ImportObserver& observer,
                                      int batchSize = defaultBatchSize);
};

} // namespace tavrell::exchange
