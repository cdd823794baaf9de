/*
 * Puts the activity list in front of a tab page's own content and ties it to the record shown.
 * When makePlan is unset there is no list: bind answers false and content() is null.
 */
#include "projects/ui/PlanTab.h"

#include "activities/ui/Tasks.h"

#include <QVBoxLayout>

namespace tavrell::projects {

void PlanTab::make(QWidget* page)
{
    if (!m_setUp.makePlan)
        return;
    m_plan = m_setUp.makePlan(page);
    if (m_setUp.made)
        m_setUp.made(*m_plan);
    static_cast<QVBoxLayout*>(page->layout())->insertWidget(0, m_plan, 1);
    m_plan->show();
}

bool PlanTab::bind(int id)
{
    if (!m_plan)
        return false;
    // Record 0 would list every record's activities: one not saved yet asks
    // for one no activity has.
    m_plan->setProject(id == 0 ? -1 : id);
    m_plan->ReFill(true);
    return true;
}

void PlanTab::recheck()
{
    if (m_plan)
        m_plan->CheckStatus();
}

void PlanTab::command(recordview::TabButton button)
{
    // runRowCommand sees the button first; one it takes never reaches the Extra test.
    if (!m_plan || recordview::runRowCommand(*m_plan, button))
        return;
    if (button == recordview::TabButton::Extra)
        m_plan->tbProgress();
}

QWidget* PlanTab::content() const
{
    return m_plan;
}

} // namespace tavrell::projects
