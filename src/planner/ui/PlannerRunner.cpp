#include "planner/ui/PlannerRunner.h"

#include "contacts/ui/frmWalk.h"
#include "foundation/AppMsgBox.h"
#include "foundation/DateMath.h"
#include "foundation/ui/WidgetHelpers.h"

#include <QApplication>

namespace tavrell::planner {

using shell::AutoStepCode;

PlannerRunner::PlannerRunner(QWidget* view, Hooks hooks)
    : m_view(view)
    , m_hooks(std::move(hooks))
{
}

PlannerRunner::~PlannerRunner()
{
    StopAuto();
}

QDate PlannerRunner::commitmentDay(const QDate& baseDate, const shell::AutoStep& step)
{
    const QDateTime base(baseDate, QTime(0, 0));
    const QDateTime day = step.intfld[4] != 0
        ? AlignToWeekday(base, step.intfld[4], step.intfld[0])
        : AddDateInterval(base, int(DateUnit::Days), step.intfld[0], step.intfld[2] == 1, step.intfld[3] == 1);
    return day.date();
}

void PlannerRunner::RunAuto(int nIndex, bool bReset)
{
    if (bReset) {
        std::optional<shell::AutoScript> script = m_hooks.script ? m_hooks.script(nIndex) : std::nullopt;
        if (!script)
            return;
        // A run still open gives way to the new one.
        StopAuto();
        m_script = std::move(*script);
        m_nextStep = 0;
        auto* walk = new contacts::frmWalk(m_view->window());
        walk->nIndex = nIndex;
        walk->setScript(m_script);
        walk->runAuto = [this](int id, bool reset) { RunAuto(id, reset); };
        walk->repeatAuto = [this](int id, bool reset) { RepeatAuto(id, reset); };
        walk->stopAuto = [this] { StopAuto(); };
        m_walk = walk;
        PlaceBottomRight(walk);
        walk->show();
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
    m_autoScript = nIndex;
    for (;;) {
        const int step = m_nextStep;
        if (step >= m_script.steps.size()) {
            m_nextStep = 0;
            m_walk->msg(-1, QStringLiteral("Repeat"), QStringLiteral("Finished"));
            if (m_active)
                m_walk->show();
            return;
        }
        m_nextStep = step + 1;
        if (!runStep(step))
            return;
    }
}

bool PlannerRunner::runStep(int step)
{
    const shell::AutoStep& s = m_script.steps[step];
    switch (AutoStepCode(s.activity)) {
    case AutoStepCode::ScheduleCommitment: {
        m_walk->msg(step, {}, {});
        if (m_active)
            m_walk->show();
        QApplication::processEvents();
        if (m_hooks.scheduleCommitment)
            m_hooks.scheduleCommitment(commitmentDay(m_script.baseDate, s), s.intfld[1], s.strfld[0]);
        // The step window may have been closed meanwhile.
        return bool(m_walk);
    }
    case AutoStepCode::ChangeFolder:
    case AutoStepCode::Message:
        m_walk->msg(step, QStringLiteral("Next"), QStringLiteral("Cancel"));
        if (m_active)
            m_walk->show();
        if (AutoStepCode(s.activity) == AutoStepCode::ChangeFolder && m_hooks.showTab)
            m_hooks.showTab(s.intfld[1]);
        return false;
    default:
        AppMsgBox(QStringLiteral("Unknown automation command."), vbOKOnly);
        StopAuto();
        return false;
    }
}

void PlannerRunner::StopAuto()
{
    m_autoScript = -1;
    if (!m_walk)
        return;
    contacts::frmWalk* walk = m_walk.data();
    m_walk = nullptr;
    walk->runAuto = {};
    walk->repeatAuto = {};
    walk->stopAuto = {};
    walk->hide();
    // The step window may be the one whose button asked for this.
    walk->deleteLater();
}

void PlannerRunner::RepeatAuto(int nIndex, bool bReset)
{
    StopAuto();
    RunAuto(nIndex, bReset);
}

void PlannerRunner::setActive(bool active)
{
    m_active = active;
    if (m_walk)
        m_walk->setVisible(active);
}

} // namespace tavrell::planner
