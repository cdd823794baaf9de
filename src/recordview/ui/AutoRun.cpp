/*
 * Takes a view through an automation script, with a step window whose buttons call back into the
 * run. RunAuto with reset takes the script and opens the window, then loops over the steps until
 * one waits or stops, or the script ends; a later call without reset picks up at m_nextStep. The
 * held window pointer marks an open run: StopAuto clears it, so a run can end in the middle of a
 * step.
 */
#include "recordview/ui/AutoRun.h"

#include "foundation/AppMsgBox.h"
#include "foundation/ui/WidgetHelpers.h"

#include <QApplication>

namespace tavrell::recordview {

AutoRun::AutoRun(QWidget* view, Hooks hooks) : m_view(view), m_hooks(std::move(hooks)) {}

AutoRun::~AutoRun()
{
    StopAuto();
}

void AutoRun::RunAuto(int nIndex, bool bReset)
{
    if (bReset) {
        std::optional<shell::AutoScript> script = m_hooks.script ? m_hooks.script(nIndex) : std::nullopt;
        // Returning here, before StopAuto, leaves a run still open in place when the script is
        // missing or the view refuses.
        if (!script || (m_hooks.prepare && !m_hooks.prepare()))
            return;
        // A run still open gives way to the new one.
        StopAuto();
        // The steps run from this copy; later calls only ask whether the script still exists, so
        // edits to it show at the next reset.
        m_script = std::move(*script);
        m_nextStep = 0;
        auto* walk = new frmWalk(m_view->window());
        walk->nIndex = nIndex;
        walk->setScript(m_script);
        walk->runAuto = [this](int id, bool reset) { RunAuto(id, reset); };
        walk->repeatAuto = [this](int id, bool reset) { RepeatAuto(id, reset); };
        walk->stopAuto = [this] { StopAuto(); };
        m_walk = walk;
        PlaceBottomRight(walk);
        walk->show();
        if (m_hooks.started)
            m_hooks.started(walk);
    }
    if (!m_walk)
        return;
    // A script deleted while it runs ends its run rather than go on with steps nobody keeps.
    if (!bReset && !(m_hooks.script && m_hooks.script(nIndex))) {
        const QString title = m_script.Title;
        StopAuto();
        AppMsgBox(shell::deletedScriptText(title), vbOKOnly | vbExclamation);
        return;
    }
    m_autoIndex = nIndex;
    if (m_hooks.resuming)
        m_hooks.resuming(m_walk);
    for (;;) {
        const int step = m_nextStep;
        if (step >= m_script.steps.size()) {
            m_nextStep = 0;
            m_walk->msg(-1, m_hooks.repeatCaption, m_hooks.finishedCaption);
            if (m_active)
                m_walk->show();
            return;
        }
        // Moved on before the step runs, so that the next RunAuto continues after it: a wait in
        // step 0 leaves 1 here, and Next then runs step 1.
        m_nextStep = step + 1;
        if (!runStep(step))
            return;
    }
}

bool AutoRun::runStep(int step)
{
    const shell::AutoStep& s = m_script.steps[step];
    const AutoStepShow shown = m_hooks.show ? m_hooks.show(s) : AutoStepShow{};
    if (!shown.known || !m_hooks.runStep) {
        AppMsgBox(QStringLiteral("Unknown automation command."), vbOKOnly);
        StopAuto();
        return false;
    }
    m_walk->msg(step, shown.next, shown.cancel);
    if (m_active)
        m_walk->show();
    if (m_hooks.eventsBeforeStep)
        QApplication::processEvents();
    // The step window's Cancel may have ended the run meanwhile.
    if (!m_walk)
        return false;
    switch (m_hooks.runStep(s)) {
    case StepOutcome::Next:
        // The step itself may have stopped the run, and the loop in RunAuto needs the window for
        // the next one.
        return bool(m_walk);
    case StepOutcome::Wait:
        return false;
    case StepOutcome::WaitForSave:
        if (m_walk)
            m_walk->WaitForOutsideResponse();
        return false;
    case StepOutcome::Stopped:
        StopAuto();
        return false;
    }
    return false;
}

void AutoRun::recordSaved()
{
    if (m_walk)
        m_walk->continueAfterSave();
}

void AutoRun::StopAuto()
{
    m_autoIndex = -1;
    if (!m_walk)
        return;
    frmWalk* walk = m_walk.data();
    m_walk = nullptr;
    // The window lives on until the event loop deletes it, perhaps longer than this runner, so its
    // callbacks must no longer reach here.
    walk->runAuto = {};
    walk->repeatAuto = {};
    walk->stopAuto = {};
    walk->hide();
    // The step window may be the one whose button asked for this.
    walk->deleteLater();
}

// Needs bReset true to start again: without it RunAuto finds no window after the stop and returns.
void AutoRun::RepeatAuto(int nIndex, bool bReset)
{
    StopAuto();
    RunAuto(nIndex, bReset);
}

void AutoRun::setActive(bool active)
{
    // Kept for steps reached while the view is in the back: they update the window without showing
    // it.
    m_active = active;
    if (m_walk)
        m_walk->setVisible(active);
}

AutoStepShow commitmentViewStepShow(const shell::AutoStep& step)
{
    switch (shell::AutoStepCode(step.activity)) {
    case shell::AutoStepCode::ScheduleCommitment:
        return {true, {}, {}};
    case shell::AutoStepCode::ChangeFolder:
    case shell::AutoStepCode::Message:
        return {true, QStringLiteral("Next"), QStringLiteral("Cancel")};
    default:
        return {};
    }
}

std::optional<shell::AutoScript> sourcedScript(int id)
{
    const shell::AutoScriptSource* source = shell::autoScriptSource();
    return source ? source->script(id) : std::nullopt;
}

bool ScriptedView::hasAutomation() const
{
    return shell::autoScriptSource() != nullptr;
}

void ScriptedView::StopAuto()
{
    if (m_runner)
        m_runner->StopAuto();
}

AutoRun& ScriptedView::runner()
{
    if (!m_runner)
        m_runner = std::make_unique<AutoRun>(widget(), scriptHooks());
    return *m_runner;
}

void ScriptedView::setScriptsActive(bool active)
{
    if (m_runner)
        m_runner->setActive(active);
}

} // namespace tavrell::recordview
