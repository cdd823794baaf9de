#pragma once

#include "contacts/ui/frmWalk.h"
#include "shell/AutoScripts.h"

#include <QPointer>
#include <functional>
#include <optional>

class QWidget;

namespace tavrell::planner {

/// The planner's run of an automation script: Schedule Commitment (done at
/// once, the run goes on), Change Folder and Message (shown until Next); any
/// other step ends the run with "Unknown automation command.".
class PlannerRunner {
public:
    struct Hooks {
        /// A loaded script by its id; nothing once it was deleted.
        std::function<std::optional<shell::AutoScript>(int id)> script;
        /// Opens the activity editor on a new commitment of `day`; true once saved.
        std::function<bool(const QDate& day, int type, const QString& text)> scheduleCommitment;
        /// Shows tab `tab` of the planner.
        std::function<void(int tab)> showTab;
    };

    PlannerRunner(QWidget* view, Hooks hooks);
    ~PlannerRunner();

    bool hasAutomation() const { return bool(m_hooks.script); }
    void RunAuto(int nIndex, bool bReset);
    void StopAuto();
    void RepeatAuto(int nIndex, bool bReset);
    /// The view went to the back or came to the front: the step window follows it.
    void setActive(bool active);

    contacts::frmWalk* stepWindow() const { return m_walk.data(); }
    /// The id of the script running; -1 when none runs.
    int autoIndex() const { return m_autoScript; }

    /// The day a commitment step asks for: weeks and a weekday (`intfld5`
    /// 1..7), or days from the base date with the step's two day rules.
    static QDate commitmentDay(const QDate& baseDate, const shell::AutoStep& step);

private:
    /// Carries out step `step`; true when the run goes on at once.
    bool runStep(int step);

    QWidget* m_view;
    Hooks m_hooks;
    shell::AutoScript m_script;
    int m_autoScript = -1;
    int m_nextStep = 0;
    bool m_active = true;
    QPointer<contacts::frmWalk> m_walk;
};

} // namespace tavrell::planner
