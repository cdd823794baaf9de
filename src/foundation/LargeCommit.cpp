#include "foundation/LargeCommit.h"

#include "foundation/SqliteRows.h"

#include <sqlite3.h>

#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace tavrell {

namespace {

// The one value a pragma of the connection reads; empty when it reads none.
QByteArray pragmaValue(sqlite3* handle, const char* sql)
{
    QByteArray value;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(handle, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
        value = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    return value;
}

// The copies under way, each on a thread of its own; joined before another
// starts and before a connection closes (so at the program's end, when the
// session's database closes).
class Checkpoints {
public:
    void start(const QByteArray& file)
    {
        wait();
        std::lock_guard lock(m_lock);
        m_running.emplace_back([file] {
            // An office that has gone in the meantime is not made again.
            sqlite3* handle = nullptr;
            // A connection finds the log at its first read; before it the
            // engine takes the database for one without a log.
            if (sqlite3_open_v2(file.constData(), &handle, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
                && sqlite3_exec(handle, "PRAGMA schema_version", nullptr, nullptr, nullptr) == SQLITE_OK)
                sqlite3_wal_checkpoint_v2(handle, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
            sqlite3_close(handle);
        });
    }

    void wait()
    {
        std::vector<std::thread> running;
        {
            std::lock_guard lock(m_lock);
            running.swap(m_running);
        }
        for (std::thread& t : running)
            t.join();
    }

private:
    std::mutex m_lock;
    std::vector<std::thread> m_running;
};

// In place of the connection's checkpoint after a commit: the log's length
// (in pages) for the commit to judge by.
int noteLogLength(void* length, sqlite3*, const char*, int pages)
{
    *static_cast<int*>(length) = pages;
    return SQLITE_OK;
}

Checkpoints& checkpoints()
{
    // Never destroyed: the session's database, itself a static, closes (and
    // waits here) as the program ends, whichever goes first.
    static Checkpoints* const running = new Checkpoints;
    return *running;
}

} // namespace

LargeCommit::LargeCommit(DBase& db)
    : m_db(db)
{
    sqlite3* handle = db.engine() == Engine::SQLite ? sqliteConnection(db.connection()) : nullptr;
    if (!handle)
        return;
    const char* file = sqlite3_db_filename(handle, "main");
    if (!file || !*file || pragmaValue(handle, "PRAGMA journal_mode").toLower() != "wal")
        return;
    m_file = file;
    m_checkpointPages = pragmaValue(handle, "PRAGMA wal_autocheckpoint").toInt();
    sqlite3_wal_hook(handle, noteLogLength, &m_logPages);
    m_handle = handle;
}

LargeCommit::~LargeCommit()
{
    // Only to the connection that had them: the database may have been
    // closed or opened again meanwhile.
    if (m_handle && sqliteConnection(m_db.connection()) == m_handle)
        sqlite3_wal_autocheckpoint(m_handle, m_checkpointPages);
}

void LargeCommit::commit(DBase::Transaction& transaction)
{
    m_logPages = 0;
    transaction.commit();
    // Only where the connection would have copied the log at this commit.
    if (!m_handle || sqliteConnection(m_db.connection()) != m_handle || m_checkpointPages <= 0
        || m_logPages < m_checkpointPages)
        return;
    // The checkpoint's first step: the log on disk (the file handle the
    // engine reports for the journal is the log's in this mode).
    sqlite3_file* log = nullptr;
    if (sqlite3_file_control(m_handle, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log) == SQLITE_OK && log && log->pMethods)
        log->pMethods->xSync(log, SQLITE_SYNC_NORMAL);
    try {
        checkpoints().start(m_file);
    } catch (const std::system_error&) {
        // No thread to be had: the copy the connection would have made, here.
        sqlite3_wal_checkpoint_v2(m_handle, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }
}

void LargeCommit::waitForCheckpoints()
{
    checkpoints().wait();
}

} // namespace tavrell
