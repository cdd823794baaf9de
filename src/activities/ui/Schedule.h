#pragma once

#include "activities/ActivityEdit.h"
#include "activities/DaySchedule.h"
#include "activities/ui/ActivityItemMenu.h"
#include "activities/ui/ActivityViewServices.h"
#include "controls/ui/DetailGrid.h"

#include <QDate>
#include <QFont>
#include <QPoint>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>

class QTableView;

namespace tavrell::activities {

class ScheduleModel;
struct CycleStep;

/// What a day schedule works with, so tests can hand it their own.
struct ScheduleServices : ActivityViewServices {
    ScheduleSettings settings;     ///< the working day and the slot length
    /// The working day and slot length as the user's options hold them now,
    /// read again at each query, so that an open schedule follows a change
    /// of the options; unset: `settings` as given.
    std::function<ScheduleSettings()> readSettings;
};

/// The day schedule: one user's activities of one day as an appointment
/// book, a row per time slot of the working day with the activities at
/// their times (each as high as the slots it covers), overlapping ones with
/// their time in red, finished ones struck through.
///
/// Daily: the host sets `setUserID` and `setDay`, then calls `ReFill(true)`,
/// and `CheckStatus` when the grid gets the focus (a changed schedule stamp,
/// from this or another workstation, refills). Weekly (a column of the
/// planner's week, `setPartofWeekly(true)` right after creation): `ReFill`
/// raises `RefillWeekly` instead of querying, and the host hands each
/// column the week's rows through `RefillForWeekly`.
///
/// Activities are moved by dragging them to another row, of this schedule
/// or another day's; the drag text is their ids joined by ",". Every
/// command checks `HasAccess` (the planner right and the schedule's owner
/// visible to the user) itself, whoever calls it; the activity routines
/// check the user's right on each activity again.
class Schedule : public QWidget, public controls::DetailGrid, public ActivityItemCommands {
    Q_OBJECT
public:
    explicit Schedule(ScheduleServices services, QWidget* parent = nullptr);
    ~Schedule() override;

    int UserID() const { return m_userId; }
    void setUserID(int id);
    /// The day shown; setting it stores it only, the host calls `ReFill`.
    QDate Day() const { return m_day; }
    void setDay(const QDate& day) { m_day = day; }
    /// The current day from now on (past-due marks, new activities); invalid: the system's date.
    /// A host that stays open across days moves it when the day turns; the next fill shows it.
    void setToday(const QDate& day) { m_services.today = day; }
    bool PartofWeekly() const { return m_weekly; }
    void setPartofWeekly(bool weekly);
    /// The time column's width for a grid in `font`, daily or in a weekly
    /// column: its times whole.
    static int timeColumnWidth(QFont font, bool weekly);

    // DetailGrid and the item commands
    void Add() override;
    void Edit() override;
    void Delete() override;
    void CheckStatus() override;
    void Clear() override;
    /// No row current: Add and Edit do nothing until a row is chosen.
    void ClearSelected() override;
    /// A new fill: with `requery` the day is read anew, else the loaded
    /// activities are laid out again. Weekly: raises `RefillWeekly` only.
    void ReFill(bool requery, bool getAll = false) override;
    /// The fill of a weekly column from the week's stored rows
    /// (`WeekScheduleFilter`), read once by the host for all columns.
    void RefillForWeekly(const QList<ReminderRec>& weekRows);
    void AddCaptions() override;
    bool Enabled() const override { return isEnabled(); }
    void setEnabled(bool enabled) override { QWidget::setEnabled(enabled); }
    bool HasAccess() const override;
    int HelpContextIDKelv() const override { return m_helpContext; }
    void setHelpContextIDKelv(int id) override { m_helpContext = id; }
    void ShowMenu() override;

    /// Completes or reopens the selected activity or occurrence; redraws
    /// the schedule without raising `Changed`.
    void Completed() override;
    void ChangeToCorrespondence() override;
    void Bill() override;
    void Cycle(const CycleStep& step) override;
    void tbBusinessCard() override;
    void tbGoToContact() override;
    void tbGoToproject() override;
    void Attachment() override;
    void EmailText() override;
    void EmailAttachment() override;
    void ShowProperties() override;

    /// The drag text of the selected activities, the one in row `leadRow` first.
    QString dragText(int leadRow) const;
    /// Drops `text` on row `row`: the activities move to this schedule's
    /// day at that row's time (an untimed row: the day only). False when
    /// the text is not a list of activity ids or nothing moved.
    bool dropActivities(const QString& text, int row);

    QTableView* GetGrid() const { return gridTasks; }
    ScheduleModel* model() const { return m_model; }
    ActivityItemMenu* itemMenu() const { return m_menu; }
    /// The display key of the current activity row; 0 for none.
    int selectedId() const;
    /// The row height of one slot, in pixels.
    static constexpr int SlotHeight = 20;

    QTableView* gridTasks = nullptr;

signals:
    /// After the schedule itself changed activities (add, edit, delete, a drop, cycle, history).
    void Changed();
    /// The current row changed: whether an activity is selected, its
    /// contact and project, and whether it has an attachment.
    void Valid(bool bSelected, int lPerson, int lProject, bool bAttached);
    /// Weekly mode: the host refills every column of the week.
    void RefillWeekly();
    /// After Complete wrote (which raises no `Changed`): the host marks its
    /// busy days again.
    void CompletionChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ActivityContext context() const { return m_services.context(); }
    QDate today() const { return m_services.currentDay(); }
    void layOut(QList<ScheduleRow> rows, bool toFirstActivity);
    void sizeRows();
    void selectRow(int row);
    void selectId(int id, int fallbackRow);
    QList<int> selectedRows() const;
    const ScheduleRow* currentRow() const;
    void rowChanged();
    void doubleClicked();
    void addOverSelection();
    std::unique_ptr<ActivityEditor> makeEditor(const ActivityContext& ctx);
    void userAction(const std::function<void()>& action);
    void afterChange(int selectId);
    bool acceptsDrag(QEvent* event) const;

    ScheduleServices m_services;
    ScheduleModel* m_model = nullptr;
    ActivityItemMenu* m_menu = nullptr;
    QList<ReminderRec> m_loaded;
    int m_userId = 0;
    QDate m_day;
    bool m_weekly = false;
    bool m_filling = false;
    int m_helpContext = 0;
    int m_rememberedId = 0;
    QVariant m_loadStamp;
    QPoint m_pressPos;
    int m_pressRow = -1;
};

} // namespace tavrell::activities
