#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

namespace tavrell {
class DBase;
class Visibility;
} // namespace tavrell

namespace tavrell::activities {

/// A new charge of timed work, as the activities hand it to the charge
/// editor: an activity's Bill Time or the session timer's Charge.
struct TimedCharge {
    int accountId = 0;        ///< the billing account; 0: the user chooses it
    int minutes = 0;
    QDateTime startTime;      ///< invalid when none
    QDateTime endTime;        ///< invalid when none
    QDate date;               ///< invalid: today
    QString description;
};

/// The charge of an activity's time: its duration in minutes, its start and
/// end time, its day and its text, on the billing account of the activity's
/// project, else on its contact's billing account when the contact has
/// exactly one. Only billing accounts the user may see are taken. For a
/// series, `occurrenceDay` (when given) is the day of the occurrence billed,
/// which the charge takes for its date. nullopt when the activity does not
/// exist. Throws DbError when a read fails.
std::optional<TimedCharge> ReadActivityCharge(DBase& db, const Visibility& visibility, int activityId,
                                              const QDate& occurrenceDay = {});

} // namespace tavrell::activities
