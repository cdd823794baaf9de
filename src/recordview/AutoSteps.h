#pragma once

#include <QDate>
#include <QString>

namespace tavrell::recordview {

/// The day of a new commitment: `days` days after the run's base date,
/// working days (Monday to Friday) unless `countWeekend` is 1; with
/// `toMonday` 1 a Saturday or Sunday moves on to the Monday.
/// Kept within the days a date box holds.
QDate commitmentDay(const QDate& baseDate, int days, int countWeekend, int toMonday);
/// `day` moved onto the first or last day a date box holds when past it.
QDate heldCommitmentDay(const QDate& day);

/// The text the step window shows after the last step.
QString finishedText(const QString& title);

} // namespace tavrell::recordview
