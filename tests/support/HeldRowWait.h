#pragma once

// A write of one workstation that meets rows another workstation holds: it
// runs on a connection of its own, in a thread of its own, and the holder
// lets go only once the write waits for it.
#include "foundation/DBase.h"

#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <functional>
#include <thread>

namespace tavrell::test {

/// Runs `write` on a new connection of `settings` (waiting up to 20 seconds
/// for a lock) while another connection holds what it needs; once it waits
/// (PostgreSQL: the server says so, read through `observer`; SQLite: a
/// moment later) `release` lets go, and the call returns when `write` has
/// ended. False when the connection could not be opened.
inline bool runAgainstHolder(ConnectionSettings settings, DBase& observer, const std::function<void(DBase&)>& write,
                             const std::function<void()>& release)
{
    const bool pg = settings.engine == Engine::PostgreSQL;
    settings.busyTimeoutMs = 20000;
    std::atomic<qint64> pid{0};
    std::atomic<bool> started{false};
    std::atomic<bool> opened{false};
    std::thread writer([&] {
        DBase conn;
        opened = conn.DBInit(settings);
        if (opened && pg)
            pid = conn.scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
        started = true;
        if (opened)
            write(conn);
    });
    while (!started)
        QThread::msleep(5);
    QElapsedTimer waited;
    waited.start();
    if (pid != 0) {
        while (observer.scalar(QStringLiteral("SELECT wait_event_type FROM pg_stat_activity WHERE pid = ?"), {pid.load()})
                       .toString()
                   != u"Lock"
               && waited.elapsed() < 15000)
            QThread::msleep(10);
    } else {
        QThread::msleep(200);
    }
    release();
    writer.join();
    return opened;
}

} // namespace tavrell::test
