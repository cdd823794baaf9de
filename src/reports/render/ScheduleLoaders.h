#pragma once

#include "activities/ActivityQuery.h"
#include "activities/DaySchedule.h"
#include "reports/render/RecordLoaders.h"

#include <QDate>
#include <QStringList>
#include <functional>
#include <optional>

namespace tavrell {
class Session;
}

namespace tavrell::reports {

/// The report kinds the schedule loader fills.
inline constexpr int ToDoListKind = 32;
inline constexpr int DailyScheduleKind = 33;

/// The fourteen texts a schedule report receives as its item names (the
/// planner's print command writes them), read as values. A text that is
/// missing or does not read keeps the initial value (0, false, no day).
struct ScheduleReportParams {
    int whereFrom = 0;      ///< 0: a list; above 0 a plan (order by id too, completed kept)
    bool oldTodos = false;  ///< carry overdue untimed items
    bool oldTimed = false;  ///< carry overdue timed items
    int listType = 0;       ///< 0 all, 1 untimed only, 2 timed only
    int type = -1;          ///< activity type, -1 all
    int dayView = 0;        ///< non-zero: hidden completed to-dos are shown
    int priority = -1;      ///< -1 all
    QDate first;
    QDate last;
    int contactId = 0;
    int userId = 0;
    int projectId = 0;
    int listId = 0;
    int tagFilter = -1;

    static ScheduleReportParams fromItems(const QStringList& names);
    /// The texts as the planner passes them; days as ISO dates.
    QStringList toItems() const;
};

/// What the daily schedule asks before it prints.
struct SchedulePrintOptions {
    QDate start;
    QDate end;
    bool overdue = false;   ///< "Include Applicable Overdue Items"
    bool emptySlots = true; ///< "Include Empty Time Slots"
};

/// Asks the options with the preset given; nothing when the user cancels.
using SchedulePrintChoice = std::function<std::optional<SchedulePrintOptions>(const SchedulePrintOptions& preset)>;

/// What the schedule reports read with beside the record frame.
struct ScheduleRunServices {
    /// The logged-on user: whose schedules may be listed; null: none.
    const Session* session = nullptr;
    activities::ActivityOptions options;
    activities::ScheduleSettings settings;
    /// The day overdue items are measured from; invalid: the current day.
    QDate today;
    /// The daily schedule's "Schedule Printing Options"; null: the preset
    /// is printed as it stands.
    SchedulePrintChoice printOptions;
};

/// The days a schedule report was filled for: for a daily schedule those
/// its options chose. None for rows read again from a kept cursor.
struct SchedulePeriod {
    QDate first;
    QDate last;
};

/// "To-Do List" (`reportType` 32) or "Daily Schedule" (33): one row per
/// stored activity of the period, one per occurrence of a recurring one
/// that the completion rules keep, and for the daily schedule one per empty
/// time slot of each day; rows in that order (stored in query order, the
/// slots day by day, the occurrences by series and date). A container that
/// keeps the "schedule" cursor is filled from it without a period. Answers
/// whether rows were written; `cancelled` (when given) tells a daily
/// schedule whose options were cancelled, which writes nothing; `period`
/// (when given) the days the rows were read for.
/// DbError and CatalogError reach the caller.
bool LoadScheduleData(catalog::RptContainer& rc, const ScheduleReportParams& params, int reportType,
                      const RecordLoaderContext& records, const ScheduleRunServices& context,
                      bool* cancelled = nullptr, SchedulePeriod* period = nullptr);

/// Project plans (`mode` 1, ids of projects) or marketing-list plans (2,
/// ids of lists): one row per plan item with its phase's columns, one row
/// per phase without items, and the phases' tree order stored as the custom
/// order of phases.ID. Answers whether rows were written.
bool LoadPhasesData(catalog::RptContainer& rc, const QList<qint32>& ids, int mode, const RecordLoaderContext& context);

} // namespace tavrell::reports
