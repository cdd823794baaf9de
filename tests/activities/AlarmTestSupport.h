#pragma once

#include "activities/Alarms.h"

#include <QList>
#include <functional>

namespace tavrell::activities::test {

/// Answers alarms from a script (Turn Alarm Off when it runs out) and keeps
/// every notice shown. `during` runs while a notice is shown, as the timer
/// and the user's other windows would.
class ScriptedAlarms : public AlarmPresenter {
public:
    AlarmAnswer presentAlarm(const AlarmNotice& notice) override
    {
        shown.append(notice);
        if (during)
            during(notice);
        return answers.isEmpty() ? AlarmAnswer{} : answers.takeFirst();
    }
    QList<AlarmNotice> shown;
    QList<AlarmAnswer> answers;
    std::function<void(const AlarmNotice&)> during;
};

} // namespace tavrell::activities::test
