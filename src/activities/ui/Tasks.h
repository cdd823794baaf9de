#pragma once

#include "activities/ActivityEdit.h"
#include "activities/ActivityQuery.h"
#include "activities/TaskList.h"
#include "activities/ui/ActivityItemMenu.h"
#include "activities/ui/ActivityViewServices.h"
#include "controls/ui/DetailGrid.h"

#include <QPoint>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>

class QTableView;

namespace tavrell::activities {

class TaskListModel;
struct CycleStep;

/// What a task list works with, so tests can hand it their own.
struct TasksServices : ActivityViewServices {
    ActivityOptions options;       ///< whether completed activities are listed
    /// `options` as the user's options hold them now, read again at each
    /// query, so that an open list follows a change of the options; unset:
    /// `options` as given.
    std::function<ActivityOptions()> readOptions;
};

/// The task list: a list of activities (one row per activity or occurrence
/// of a series) with the type picture coloured by priority, the day, the
/// assigned employee and a description naming the contact, project and
/// marketing list. Past-due items are red, today's bold, finished ones
/// struck through.
///
/// A host sets the filters (`settings()`, `setPerson` and the like), then
/// calls `ReFill(true)`; the filters take effect at the next fill. One query
/// reads the whole list (series expanded in memory); long lists are shown in
/// batches of `BatchSize` rows as the user scrolls, while `NumItems` and the
/// progress totals count every loaded activity from the first batch on.
/// A click on a column header shows every row and sorts by that column (not
/// in a phase tree nor condensed). `CheckStatus` refills when the schedule
/// stamp moved, so changes from other workstations show.
///
/// The item menu (`ActivityItemMenu`) pops up when the right mouse button
/// is released over the grid, on the row under the pointer; hosts call the
/// same commands from their toolbars.
///
/// Every command checks `HasAccess` itself, whether it came from a key, a
/// double-click or the host; the activity routines check the user's rights
/// again on the activity. Failures of a host's call (`ReFill`, `CheckStatus`)
/// throw DbError; those of the user's own actions are told.
class Tasks : public QWidget, public controls::DetailGrid, public ActivityItemCommands {
    Q_OBJECT
public:
    explicit Tasks(TasksServices services, QWidget* parent = nullptr);
    ~Tasks() override;

    /// The public data and filters; they take effect at the next fill.
    TaskListSettings& settings() { return m_settings; }
    const TaskListSettings& settings() const { return m_settings; }
    int Person() const { return m_settings.person; }
    void setPerson(int id);
    int Project() const { return m_settings.project; }
    void setProject(int id);
    int List() const { return m_settings.list; }
    void setList(int id);
    int ListType() const { return m_settings.listType; }
    void setListType(int type);
    /// The current day from now on (past-due and today's marks, new activities); invalid: the
    /// system's date. A host that stays open across days moves it when the day turns; the next fill shows it.
    void setToday(const QDate& day) { m_services.today = day; }
    void setShowDate(bool show);
    bool FullView() const { return m_settings.fullView; }
    void setFullView(bool full);
    int BatchSize() const { return m_batchSize; }
    void setBatchSize(int rows) { m_batchSize = rows; }
    /// Loaded activities that are not phases, shown or not.
    int NumItems() const;
    const TaskProgress& progress() const;
    void setHasAccess(bool access);

    // DetailGrid and the item commands
    void Add() override { Add(QVariant()); }
    void Edit() override;
    void Delete() override;
    void CheckStatus() override;
    void Clear() override;
    void ClearSelected() override;
    /// A new fill: with `requery` the query runs anew, else the loaded
    /// activities are shown again; `getAll` shows every row at once.
    void ReFill(bool requery, bool getAll = false) override;
    void AddCaptions() override;
    bool Enabled() const override { return isEnabled(); }
    void setEnabled(bool enabled) override { QWidget::setEnabled(enabled); }
    bool HasAccess() const override { return m_hasAccess; }
    int HelpContextIDKelv() const override { return m_helpContext; }
    void setHelpContextIDKelv(int id) override { m_helpContext = id; }
    bool Condensed() const override { return m_settings.condensed; }
    void setCondensed(bool condensed) override;

    /// Adds an activity on `day` (Null: `startday`, else today) and selects it.
    void Add(const QVariant& day);
    /// Opens the editor on a new activity with the defaults of `request` (a
    /// script's commitment); once saved, the list refills and selects it.
    /// False when the user cancelled.
    bool addActivity(const NewActivity& request);

    /// Completes the selected activity or occurrence, or reopens it
    /// (`CompleteActivity`); the list is read again and the row reselected.
    void Completed() override;
    /// Turns the selected activity into a contact-history entry; with
    /// `remove` (the menu's way) the activity, or the occurrence, leaves the
    /// schedule. Raises `Changed` and `ChangedHistory`.
    void ChangeToCorrespondence(bool remove);
    void ChangeToCorrespondence() override { ChangeToCorrespondence(true); }
    /// Bill Time: the charge editor on the selected activity's time.
    void Bill() override;
    /// Moves the selected activity forward by `step` and reselects it.
    void Cycle(const CycleStep& step) override;
    void tbBusinessCard() override;
    void tbGoToContact() override;
    void tbGoToproject() override;
    void Attachment() override;
    void EmailText() override;
    void EmailAttachment() override;
    void ShowProperties() override;
    /// The drag text of the selected activities, the one in row `leadRow`
    /// first (ids joined by ","; an occurrence gives its series).
    QString dragText(int leadRow) const;
    /// Pops the item menu up at the grid's top right, for a host's button.
    void ShowMenu();
    ActivityItemMenu* itemMenu() const { return m_menu; }
    /// Shows the progress summary modally.
    void tbProgress();

    QTableView* GetGrid() const { return gridTasks; }
    TaskListModel* model() const { return m_model; }
    /// The display key of the current activity row; 0 for none.
    int selectedId() const;

    QTableView* gridTasks = nullptr;

signals:
    /// After an activity was added, edited or deleted here.
    void Changed();
    /// After a command wrote a contact-history entry.
    void ChangedHistory();
    /// The current row changed: the access flag, whether an activity is
    /// selected (never without access), its contact and project, and whether
    /// it has an attachment.
    void Valid(bool nAccess, bool bSelected, int lPerson, int lProject, bool bAttached);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    ActivityContext context() const { return m_services.context(); }
    TaskRowContext rowContext() const;
    QDate today() const { return m_services.currentDay(); }
    void applyColumns();
    void fitColumns();
    void sizeRows();
    int paddingRows() const;
    void selectRow(int row);
    void selectId(int id, int fallbackRow);
    /// The row of the activity `id` on `day` (an occurrence), else of `id`, else `fallbackRow`.
    void selectOccurrence(int id, const QDate& day, int fallbackRow);
    /// The activity row under the cursor; null on a padding row or none.
    const TaskRow* currentTask() const;
    void rowChanged();
    void headerClicked(int section);
    void scrolled();
    void doubleClicked();
    /// Runs a user's action; a database failure is told, not thrown.
    void userAction(const std::function<void()>& action);
    QList<int> selectedIds(bool* occurrence) const;

    TasksServices m_services;
    TaskListSettings m_settings;
    TaskListModel* m_model = nullptr;
    ActivityItemMenu* m_menu = nullptr;
    QList<ReminderRec> m_loaded;   ///< the activities of the last query, series expanded
    bool m_queried = false;
    int m_batchSize = 0;
    bool m_hasAccess = true;
    int m_helpContext = 0;
    bool m_filling = false;
    int m_sortColumn = int(TaskColumn::When);
    bool m_sortDirection = false;
    int m_selectedId = -1;
    int m_rowBeforeBatch = -1;  ///< the current row while a batch goes in ahead of it; -1 for none
    bool m_sizesAfterFetch = false; ///< a fetch of this control's own, which sizes every row after it
    QVariant m_loadStamp;
    int m_dragRow = -1;
    QPoint m_dragFrom;
};

} // namespace tavrell::activities
