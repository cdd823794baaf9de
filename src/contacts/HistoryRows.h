#pragma once

#include <QVariant>

namespace tavrell::contacts {

/// The day of a history row as stored: the date part of `value` at
/// midnight, reduced by date arithmetic (never through a regional text);
/// Null when `value` holds no date.
QVariant historyDay(const QVariant& value);

/// The time of a history row as stored: the time of day of `value` on the
/// zero day (1899-12-30); Null when `value` holds no time.
QVariant historyTime(const QVariant& value);

/// A duration typed in minutes (grouped as the field shows it, "1,500"):
/// whole minutes from 0 up to the largest 32-bit number; 0 for a text that
/// is no number or is negative.
int durationMinutes(const QVariant& value);

} // namespace tavrell::contacts
