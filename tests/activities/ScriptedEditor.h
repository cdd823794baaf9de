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

} // namespace tavrell::test
