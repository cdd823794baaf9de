#pragma once

#include "activities/ActivityEdit.h"
#include "activities/ui/ActivityItemMenu.h"

#include <QDate>
#include <QString>
#include <functional>
#include <memory>

class QWidget;

namespace tavrell {
class ChangeStamps;
class DBase;
class Session;
} // namespace tavrell

namespace tavrell::activities {

class Alarms;

/// What every activity grid (the task list, the day schedule) works with;
/// each grid's own services add what only it needs. Hosts fill the first
/// three in order (`TasksServices services{db, session, stamps}`) and set the
/// rest by name.
struct ActivityViewServices {
    DBase& db;
    const Session& session;
    ChangeStamps& stamps;
    Alarms* alarms = nullptr;      ///< the user's alarms, rebuilt by each query; null: none kept
    int defaultType = 1;           ///< the type of new activities
    QString projectTerm = QStringLiteral("Project");
    QDate today;                   ///< invalid: the system's date
    /// "Options2" 5: completing an activity with a contact offers a history entry.
    bool offerHistory = false;
    ItemMenuSettings menu;         ///< how the item menu is made
    /// Makes the activity editor; unset: the program's editor window.
    std::function<std::unique_ptr<ActivityEditor>(const ActivityContext& ctx, QWidget* parent)> makeEditor;

    /// The current day: `today`, or the system's date when it is not set.
    QDate currentDay() const { return today.isValid() ? today : QDate::currentDate(); }
    /// What the activity commands work with, from these services.
    ActivityContext context() const { return ActivityContextOf(*this); }
};

} // namespace tavrell::activities
