/*
 * Runs one operation at a time in its own thread and brings its progress and outcome back to this
 * object's thread. A set m_thread means busy, and m_stop carries a stop request to the work
 * through the answer of its progress function.
 */
#include "vornick/ui/BackgroundWork.h"

#include "foundation/AppMsgBox.h"

#include <QThread>
#include <memory>

namespace tavrell::vornick {

BackgroundWork::BackgroundWork(QObject* parent) : QObject(parent) {}

BackgroundWork::~BackgroundWork()
{
    stop();
}

void BackgroundWork::start(Work work, Done done, std::function<void(int percent)> progress)
{
    if (m_thread)
        return;
    m_stop = false;
    // Shared by the thread, which fills it, and the finished handler, which reads it once the
    // thread has ended.
    auto error = std::make_shared<QString>();
    m_thread = QThread::create([this, work = std::move(work), progress = std::move(progress), error] {
        const ArchiveProgress report = [this, progress](int percent) {
            if (progress)
                QMetaObject::invokeMethod(this, [progress, percent] { progress(percent); }, Qt::QueuedConnection);
            return !m_stop.load();
        };
        try {
            work(report);
        } catch (const OfficeFileError& e) {
            *error = e.text();
        } catch (const std::exception& e) {
            *error = QString::fromLocal8Bit(e.what());
        }
    });
    connect(m_thread, &QThread::finished, this, [this, error, done = std::move(done)] {
        m_thread->deleteLater();
        // Cleared before done runs, so that done may start the next operation.
        m_thread = nullptr;
        HourglassOff();
        done(*error);
        emit finished();
    });
    HourglassOn();
    m_thread->start();
}

void BackgroundWork::stop()
{
    if (!m_thread)
        return;
    // Disconnected before the wait, so the ending it brings about does not call done.
    m_thread->disconnect(this);
    m_stop = true;
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    HourglassOff();
}

} // namespace tavrell::vornick
