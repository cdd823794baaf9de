#pragma once

#include <QHash>
#include <QString>
#include <functional>

namespace tavrell {

/// Failed logons slowed down, so that passwords cannot be tried quickly one
/// after another: after `FreeFailures` failures of one logon (without regard
/// to case) in this program, each further try has to wait, one second after
/// the first of them and twice as long after each further failure, at most
/// `MaxWaitSeconds`. A logon that succeeds starts afresh. The program's own
/// (`shared()`) serves its logon dialog and command line alike; the main
/// program and the administration program each keep theirs.
class LogonThrottle {
public:
    static constexpr int FreeFailures = 3;
    static constexpr int MaxWaitSeconds = 60;
    /// Milliseconds on a clock that only runs forward.
    using Clock = std::function<qint64()>;

    static LogonThrottle& shared();
    /// On the steady clock unless given another (the tests' own).
    explicit LogonThrottle(Clock clock = {});
    void setClock(Clock clock);

    /// How long a logon that has failed `failures` times in a row waits
    /// before its next try, in seconds: 0 for the first few.
    static int waitAfter(int failures);
    /// Whole seconds (rounded up) `logon` still has to wait; 0 when it may try.
    int secondsToWait(const QString& logon) const;
    void failed(const QString& logon);
    void succeeded(const QString& logon);
    /// Forgets every failure.
    void clear();

    /// What a try during the wait is told.
    static QString waitText(int seconds);

private:
    struct Failures {
        int count = 0;
        qint64 lastAt = 0;
    };
    static QString key(const QString& logon);

    Clock m_clock;
    QHash<QString, Failures> m_failures;
};

} // namespace tavrell
