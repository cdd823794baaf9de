#pragma once

#include "vornick/OfficeArchive.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <functional>

class QThread;

namespace tavrell::vornick {

/// One long operation of the database management utility, run in a thread
/// of its own so that the windows repaint and answer meanwhile (no nested
/// event loop). The work gets its own connections in that thread and
/// reports progress through the function it is given; what it says reaches
/// this object's thread queued.
class BackgroundWork : public QObject {
    Q_OBJECT
public:
    using Work = std::function<void(const ArchiveProgress& progress)>;
    /// Told the error's text, empty when the work succeeded.
    using Done = std::function<void(const QString& error)>;

    explicit BackgroundWork(QObject* parent = nullptr);
    /// Stops the work under way.
    ~BackgroundWork() override;

    bool running() const { return m_thread != nullptr; }
    /// Runs `work` with the wait cursor on; `progress` receives its
    /// percentages and `done` its outcome, both on this object's thread.
    /// Nothing when work is already running.
    void start(Work work, Done done, std::function<void(int percent)> progress = {});
    /// Asks the work under way to stop (its progress answers false) and
    /// waits for it; its `done` is not called.
    void stop();
    /// Asks the work under way to stop, without waiting: its progress
    /// answers false from now on, and its `done` is told how it ended.
    void cancel() { m_stop = true; }
    /// Whether the work under way was asked to stop; for its own thread.
    bool stopRequested() const { return m_stop.load(); }

signals:
    /// The work ended and its `done` ran.
    void finished();

private:
    QThread* m_thread = nullptr;
    std::atomic_bool m_stop{false};
};

} // namespace tavrell::vornick
