#pragma once

#include "recordview/ui/RecordTabs.h"

#include <functional>

namespace tavrell::activities {
class Tasks;
}
namespace tavrell::projects {

/// How the projects view wants its plan tab.
struct PlanTabSetUp {
    /// Makes the task list (the session's activity services); unset: the
    /// program has none and the tab stays empty.
    std::function<activities::Tasks*(QWidget* parent)> makePlan;
    /// The view's settings of the list made (filters, access, help) and its
    /// connections to it.
    std::function<void(activities::Tasks& plan)> made;
};

/// The plan tab: the activities tied to the record shown (`Tasks`), in front
/// of what the page already holds. New, Edit and Delete are the list's,
/// Extra its "Progress Summary".
class PlanTab : public recordview::TabPage {
public:
    explicit PlanTab(PlanTabSetUp setUp) : m_setUp(std::move(setUp)) {}

    activities::Tasks* plan() const { return m_plan; }

    void make(QWidget* page) override;
    bool bind(int id) override;
    void recheck() override;
    void command(recordview::TabButton button) override;
    QWidget* content() const override;

private:
    PlanTabSetUp m_setUp;
    activities::Tasks* m_plan = nullptr;
};

} // namespace tavrell::projects
