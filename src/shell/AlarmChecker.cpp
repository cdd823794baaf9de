/*
 * Keeps one unowned pointer to the alarm checker, null until setAlarmChecker stores one.
 */
#include "shell/AlarmChecker.h"

namespace tavrell::shell {

namespace {
AlarmChecker* installed = nullptr;
} // namespace

void setAlarmChecker(AlarmChecker* checker)
{
    installed = checker;
}

AlarmChecker* alarmChecker()
{
    return installed;
}

} // namespace tavrell
