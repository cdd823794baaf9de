#pragma once

#include <QDate>
#include <QString>

namespace tavrell::recordview {

/// The day of a new commitment: `days` days after the run's base date,
/// working days (Monday to Friday) unless `countWeekend` is 1; with
/// `toMonday` 1 a Saturday or Sunday moves on to the Monday.
QDate commitmentDay(const QDate& baseDate, int days, int countWeekend, int toMonday);

/// The text the step window shows after the last step.
QString finishedText(const QString& title);

} // namespace tavrell::recordview
