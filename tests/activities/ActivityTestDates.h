#pragma once

#include <QDate>
#include <QDateTime>

namespace tavrell::test {

/// The day the activity tests live on: a Monday.
inline const QDate Today(2026, 3, 16);
/// The day a stored time of day sits on.
inline const QDate Zero(1899, 12, 30);
/// A time of day as stored.
inline QDateTime at(int hour, int minute = 0) { return QDateTime(Zero, QTime(hour, minute)); }

} // namespace tavrell::test
