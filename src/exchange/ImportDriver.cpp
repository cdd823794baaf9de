/*
 * Runs an import inside one outer transaction, with a nested one for each batch. The writer gets
 * the records batch by batch; when a batch fails with a DbError, its records are written again one
 * at a time, so that only those failing alone are refused. Index work is deferred before the first
 * row and made good before the final commit. A cancelled run is rolled back as a whole.
 */
#include "exchange/ImportDriver.h"

#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/DeferredIndexes.h"
#include "foundation/LargeCommit.h"

namespace tavrell::exchange {

namespace {

void say(const ImportObserver& observer, const QStringList& lines)
{
    if (observer.status)
        for (const QString& l : lines)
            observer.status(l);
}

} // namespace

QStringList refusedRecords(const QList<ImportRecord>& records, const QString& reason)
{
    QStringList lines;
    for (const ImportRecord& r : records)
        lines.append((QString::number(r.number) + QStringLiteral(".  Unable to import/update record.  ") + reason).toUpper());
    return lines;
}

ImportResult ImportDriver::ImportRecords(DBase& db, const QList<ImportRecord>& records, const FieldMap& map,
                                         ImportRecordWriter& writer, const ImportObserver& observer, int batchSize)
{
    qsizetype next = 0;
    // Each call moves `next` on: 250 records in batches of 100 come as 100, 100 and 50, then an
    // empty part ends the loop.
    const RecordSource source = [&](int count) {
        const QList<ImportRecord> part = records.mid(next, count);
        next += part.size();
        return part;
    };
    return ImportRecords(db, source, int(records.size()), map, writer, observer, batchSize);
}

ImportResult ImportDriver::ImportRecords(DBase& db, const RecordSource& source, int total, const FieldMap& map,
                                         ImportRecordWriter& writer, const ImportObserver& observer, int batchSize)
{
    ImportResult result;
    // A size of 0 would make the first batch empty and end the run with nothing imported.
    batchSize = qMax(1, batchSize);
    DBase::Transaction run(db);
    DeferredIndexes indexes(db);
    for (const QString& table : writer.loadedTables())
        indexes.deferForLoad(table, total);
    int done = 0;
    for (;;) {
        // A batch's records are let go before the next are read, their
        // blocks free for them while still in the cache.
        const QList<ImportRecord> batch = source(batchSize);
        if (batch.isEmpty())
            break;
        try {
            DBase::Transaction attempt(db);
            const QStringList lines = writer.write(db, batch, map);
            attempt.commit();
            // Told only after the commit, so no status line speaks of rows that the retry below
            // first undoes.
            say(observer, lines);
            result.imported += int(batch.size());
        } catch (const DbError&) {
            // `attempt` is already destroyed here and its rows undone, so writing the records
            // again does not double them.
            for (const ImportRecord& record : batch) {
                try {
                    DBase::Transaction single(db);
                    const QStringList lines = writer.write(db, {record}, map);
                    single.commit();
                    say(observer, lines);
                    ++result.imported;
                } catch (const DbError& e) {
                    const QString line = refusedRecords({record}, e.text()).first();
                    result.refused.append({record.number, line});
                    say(observer, {line});
                }
            }
        }
        // Refused records count as done too.
        done += int(batch.size());
        if (observer.progress && !observer.progress(qMin(total, done), total)) {
            result.cancelled = true;
            result.imported = 0;
            return result;   // `run` rolls everything back
        }
    }
    indexes.rebuild();
    // The run's pages reach the database file off the user's wait.
    LargeCommit commit(db);
    commit.commit(run);
    return result;
}

} // namespace tavrell::exchange
