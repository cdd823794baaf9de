#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <limits>

namespace tavrell::shell {

/// The steps that subsystems add to the start of a session. The main window
/// runs them once the user is logged on and its menus are built, in order of
/// `rank` (steps of equal rank in the order they were added). The shell's
/// own steps keep fixed places among them (`SessionStartRank`), so a
/// subsystem picks its rank by what must have happened before its step.
///
/// A step that throws stops the start, as any other failure of it does.
class SessionStartSteps {
public:
    using Step = std::function<void()>;

    /// Adds a step, or replaces the step of the same name.
    void add(const QString& name, int rank, Step step);
    void remove(const QString& name);
    void clear();
    bool has(const QString& name) const;
    /// The names in the order the steps run.
    QStringList names() const;

    /// Runs, in order, the steps whose rank is at least `fromRank` and below `toRank`.
    void run(int fromRank, int toRank) const;

private:
    struct Entry {
        QString name;
        int rank = 0;
        Step step;
    };
    QList<Entry> m_steps;
};

/// Where the shell's own steps stand among the registered ones.
namespace SessionStartRank {
constexpr int First = std::numeric_limits<int>::min();
/// Intra-office message polling starts (and polls once).
constexpr int Messages = 200;
/// The recent lists of the Find dialog load.
constexpr int RecentLists = 400;
/// The clock in the status bar shows, and the alarm timer starts.
constexpr int Timers = 600;
constexpr int Last = std::numeric_limits<int>::max();
} // namespace SessionStartRank

/// The program's steps.
SessionStartSteps& sessionStartSteps();

} // namespace tavrell::shell
