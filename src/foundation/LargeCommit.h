#pragma once

#include "foundation/DBase.h"

#include <QByteArray>

typedef struct sqlite3 sqlite3;

namespace tavrell {

/// The commit of a transaction that wrote many pages (a large import) on an
/// SQLite office. An office runs with a write-ahead log: a commit appends its
/// pages to the log, and a commit that leaves the log longer than the
/// connection's checkpoint length then copies them into the database file
/// (the checkpoint), for a large transaction about as long again as writing
/// them. Where that checkpoint would run, the log is brought to disk at the
/// commit, as the checkpoint did first, so the work is stored when the caller
/// says so; the copy into the database file is made on a connection of its
/// own on a thread of its own, a passive one that waits for nobody and that
/// nobody waits for. What it cannot copy (a reader still on older pages) the
/// next commit of any connection copies, as ever: the log does not grow
/// beyond what it did.
///
/// On PostgreSQL, on a database without a write-ahead log or without a file
/// (in memory), `commit` commits the transaction and nothing else.
class LargeCommit {
public:
    /// From here on the connection of `db` runs no checkpoint of its own
    /// after a commit, until this object goes, which gives the connection
    /// its checkpoints back as it had them.
    explicit LargeCommit(DBase& db);
    ~LargeCommit();
    LargeCommit(const LargeCommit&) = delete;
    LargeCommit& operator=(const LargeCommit&) = delete;

    /// Commits `transaction`; when that is the outermost one and leaves the
    /// log long enough for a checkpoint, brings the log to disk and starts
    /// the copy into the database file. Throws DbError as
    /// `Transaction::commit` does.
    void commit(DBase::Transaction& transaction);

    /// Waits for the copies under way. A connection being closed waits for
    /// them first: none is still at the file when it is moved or replaced.
    static void waitForCheckpoints();

private:
    DBase& m_db;
    sqlite3* m_handle = nullptr;   // the connection whose checkpoints are set aside
    int m_checkpointPages = 0;     // the log's length that sets them off
    int m_logPages = 0;            // the log's length after the last commit
    QByteArray m_file;
};

} // namespace tavrell
