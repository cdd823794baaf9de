#pragma once

#include "reports/render/ScheduleLoaders.h"

class QWidget;

namespace tavrell::reports {

/// The daily schedule's "Schedule Printing Options", asked in the middle of
/// gathering (also for print-only runs) with `frmSelect` in its schedule
/// mode: the period preset from the planner, overdue items cleared, empty
/// slots ticked. OK needs two days in order; closing the window cancels
/// the print.
SchedulePrintChoice SchedulePrintOptionsDialog(QWidget* parent);

} // namespace tavrell::reports
