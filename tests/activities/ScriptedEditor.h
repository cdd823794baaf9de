#pragma once

#include "activities/ActivityEdit.h"

#include <QList>
#include <functional>

namespace tavrell::test {

/// An activity editor that answers from a script and keeps what it was shown.
class ScriptedEditor : public activities::ActivityEditor {
public:
    bool editActivity(activities::ReminderRec& rec, activities::WhereFrom, bool readOnly) override
    {
        shown.append(rec);
        readOnlyShown.append(readOnly);
        if (steps.isEmpty())
            return false;
        auto step = steps.takeFirst();
        return step(rec);
    }
    QList<std::function<bool(activities::ReminderRec&)>> steps;
    QList<activities::ReminderRec> shown;
    QList<bool> readOnlyShown;
};

/// Hands a grid the test's editor, which the test keeps (the grids own the editor they are given).
class ForwardingEditor : public activities::ActivityEditor {
public:
    explicit ForwardingEditor(activities::ActivityEditor& target) : m_target(target) {}
    bool editActivity(activities::ReminderRec& rec, activities::WhereFrom whereFrom, bool readOnly) override
    {
        return m_target.editActivity(rec, whereFrom, readOnly);
    }

private:
    activities::ActivityEditor& m_target;
};

} // namespace tavrell::test
