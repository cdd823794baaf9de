#pragma once

#include "recordview/ui/AutoRun.h"

#include <QDate>

namespace tavrell::planner {

/// How the planner shows a step of a script: Schedule Commitment without
/// buttons (it is done at once), Change Folder and Message with Next and
/// Cancel; other codes are not the planner's.
recordview::AutoStepShow plannerStepShow(const shell::AutoStep& step);

/// The day a commitment step asks for: weeks and a weekday (`intfld5`
/// 1..7), or days from the base date with the step's two day rules.
QDate commitmentDay(const QDate& baseDate, const shell::AutoStep& step);

} // namespace tavrell::planner
