#pragma once

#include "activities/ActivityCharge.h"
#include "activities/ActivityCompletion.h"

#include <functional>

class QWidget;

namespace tavrell {
class DBase;
class Visibility;
} // namespace tavrell

namespace tavrell::activities {

/// Opens the charge editor on a new charge of timed work; true when a charge
/// was saved. The billing subsystem installs it; the program may have none.
using ChargeEntry = std::function<bool(const TimedCharge& charge, QWidget* owner)>;

/// Installs the charge editor the activities open (empty: none). Bill Time
/// and the session timer's Charge are offered only while one is installed.
void setChargeEntry(ChargeEntry entry);
/// Whether a charge editor is installed.
bool hasChargeEntry();
/// Opens the installed charge editor; false when there is none.
bool EnterCharge(const TimedCharge& charge, QWidget* owner);

/// Bill Time: opens the charge editor on the activity's time (see
/// ReadActivityCharge, an occurrence's on its day); saved when a charge was.
/// An activity deleted meanwhile is told ("The commitment was deleted by
/// another user."), nothing opened: stale, the list drops the row. Throws
/// DbError when a read fails.
ActivityOutcome BillActivityTime(DBase& db, const Visibility& visibility, int activityId, QWidget* owner,
                      const QDate& occurrenceDay = {});

} // namespace tavrell::activities
