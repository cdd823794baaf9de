#pragma once

#include "recordview/ui/frmWalk.h"
#include "shell/AutoScripts.h"
#include "shell/ui/ChildView.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace tavrell::recordview {

/// How the step window shows a step: its Next and Cancel captions (empty:
/// no such button). A code the view does not carry out is not `known`.
struct AutoStepShow {
    bool known = false;
    QString next;
    QString cancel;
};

/// How a view that carries out Schedule Commitment at once shows its steps:
/// that step without buttons, Change Folder and Message with Next and
/// Cancel; every other code is not its own.
AutoStepShow commitmentViewStepShow(const shell::AutoStep& step);

/// The loaded script `id` of the program's script source
/// (`shell::autoScriptSource`, asked at each call, so that the order of the
/// installs does not matter); nothing without a source or once deleted.
std::optional<shell::AutoScript> sourcedScript(int id);

/// How a view's own step ended.
enum class StepOutcome {
    Next,         ///< the run goes on with the next step
    Wait,         ///< the run waits for Next
    WaitForSave,  ///< the run waits until the view saves its record (`recordSaved`)
    Stopped,      ///< the run ends
};

/// One view's run of automation scripts, the protocol every view that runs
/// scripts follows: `RunAuto` with reset starts a run with a new step window
/// (placed at the bottom right of the screen), each step is shown there and
/// carried out by the view; a step that waits ends the call, Next (or the
/// view's save) calls `RunAuto` again; after the last step the window asks
/// Repeat or Finished. A code the view does not carry out ends the run with
/// "Unknown automation command.", a script deleted meanwhile with its own
/// message. The step window hides while the view is in the back.
class AutoRun {
public:
    struct Hooks {
        /// A loaded script by its id; nothing once deleted. Unset: no scripts.
        std::function<std::optional<shell::AutoScript>(int id)> script;
        /// The view's own work before a run starts (save the record, leave
        /// list mode); false: no run starts.
        std::function<bool()> prepare;
        std::function<AutoStepShow(const shell::AutoStep& step)> show;
        /// Carries out a step after the step window shows it.
        std::function<StepOutcome(const shell::AutoStep& step)> runStep;
        /// The step window of a new run was placed and shown.
        std::function<void(frmWalk* walk)> started;
        /// The run goes on (at its start, after Next or a save).
        std::function<void(frmWalk* walk)> resuming;
        /// Whether pending window events run between showing a step and
        /// carrying it out (the contact view gives the focus to its new
        /// contact's name at once, before the step window is drawn).
        bool eventsBeforeStep = true;
        /// The finish question's two captions.
        QString repeatCaption = QStringLiteral("Repeat");
        QString finishedCaption = QStringLiteral("Finished");
    };

    AutoRun(QWidget* view, Hooks hooks);
    ~AutoRun();
    AutoRun(const AutoRun&) = delete;
    AutoRun& operator=(const AutoRun&) = delete;

    bool hasScripts() const { return bool(m_hooks.script); }
    void RunAuto(int nIndex, bool bReset);
    void StopAuto();
    void RepeatAuto(int nIndex, bool bReset);
    /// The view came to the front (true) or went to the back.
    void setActive(bool active);
    /// The view saved its record: a run waiting for it goes on.
    void recordSaved();

    frmWalk* stepWindow() const { return m_walk.data(); }
    /// The id of the script running; -1 when none runs.
    int autoIndex() const { return m_autoIndex; }
    const shell::AutoScript& script() const { return m_script; }

private:
    /// Runs step `step`; false when the run stopped or waits.
    bool runStep(int step);

    QWidget* m_view;
    Hooks m_hooks;
    shell::AutoScript m_script;
    int m_autoIndex = -1;
    int m_nextStep = 0;
    bool m_active = true;
    QPointer<frmWalk> m_walk;
};

/// The script members of a child view that runs automation scripts without
/// a record of its own (the marketing lists, the planner): scripts come from
/// `shell::autoScriptSource()`, the runner is made at the first run from the
/// view's `scriptHooks`, and its step window hides while the view is in the
/// back (`setScriptsActive`).
class ScriptedView : public shell::ChildView {
public:
    bool hasAutomation() const override;
    void RunAuto(int nIndex, bool bReset) override { runner().RunAuto(nIndex, bReset); }
    void StopAuto() override;
    void RepeatAuto(int nIndex, bool bReset) override { runner().RepeatAuto(nIndex, bReset); }

    /// The runner of the view's scripts, made at its first use.
    AutoRun& runner();
    /// The step window of the running script; nullptr when none runs.
    frmWalk* stepWindow() const { return m_runner ? m_runner->stepWindow() : nullptr; }

protected:
    /// The view came to the front (true) or went to the back.
    void setScriptsActive(bool active);
    /// How the runner shows the view's steps and carries them out.
    virtual AutoRun::Hooks scriptHooks() = 0;

private:
    std::unique_ptr<AutoRun> m_runner;
};

} // namespace tavrell::recordview
