#include "activities/ui/Tasks.h"

#include "activities/ActivityActions.h"
#include "activities/ui/ActivityCharges.h"
#include "activities/ui/ActivityDrops.h"
#include "activities/ui/ActivityGrid.h"
#include "activities/ActivityCompletion.h"
#include "activities/ScheduleMoves.h"
#include "activities/ui/TaskListModel.h"
#include "activities/ui/frmReminder.h"
#include "foundation/AppMsgBox.h"
#include "foundation/ChangeStamps.h"
#include "foundation/DBase.h"
#include "foundation/DateText.h"
#include "foundation/DbError.h"
#include "foundation/RecSet.h"
#include "foundation/Session.h"
#include "foundation/UserFilter.h"
#include "foundation/Visibility.h"
#include "shell/Reported.h"
#include "shell/ui/frmProperties.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace tavrell::activities {

namespace {

/// Column widths in pixels (the classic twips over 15).
constexpr int TypeWidth = 30;
constexpr int DateWidth = 65;
constexpr int DateTimeWidth = 123;
constexpr int AssignedWidth = 113;
constexpr int AssignedPlanWidth = 127;
constexpr int RowHeight = 20;
constexpr int CellMargin = 12;

} // namespace

Tasks::Tasks(TasksServices services, QWidget* parent) : QWidget(parent), m_services(std::move(services))
{
    m_model = new TaskListModel(this);
    gridTasks = makeActivityGrid(this, m_model,
                                 {.rowHeight = RowHeight, .headerHeight = RowHeight - 3, .headerPadding = 2,
                                  .headerClicks = true});
    QHeaderView* header = gridTasks->horizontalHeader();
    connect(header, &QHeaderView::sectionClicked, this, &Tasks::headerClicked);
    connect(gridTasks->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &Tasks::rowChanged);
    connect(gridTasks, &QTableView::doubleClicked, this, &Tasks::doubleClicked);
    connect(gridTasks->verticalScrollBar(), &QScrollBar::valueChanged, this, &Tasks::scrolled);
    // A condensed list has no scroll bar to bring its first columns back:
    // bringing a clicked text into sight must not slide the days out on the left.
    connect(gridTasks->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (m_settings.condensed && value != 0)
            gridTasks->horizontalScrollBar()->setValue(0);
    });
    // A batch takes the place of the blank rows (whoever fetched it: this
    // control or the view at the bottom of its scroll range): the current row
    // keeps its place in the grid, so a blank row the user stood on (End) is
    // then one of the activities the batch brought, not the blank row pushed
    // on past them.
    connect(m_model, &QAbstractItemModel::rowsAboutToBeInserted, this, [this](const QModelIndex&, int first, int) {
        const int current = gridTasks->currentIndex().row();
        m_rowBeforeBatch = current >= first ? current : -1;
    });
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
        // The view fetches batches itself too (End, the scroll bar dragged
        // to the bottom): a multiple-line list sizes the rows it brought,
        // else their text beyond the first line is cut off.
        if (m_settings.fullView && !m_sizesAfterFetch)
            for (int inserted = first; inserted <= last; ++inserted)
                gridTasks->resizeRowToContents(inserted);
        const int row = std::exchange(m_rowBeforeBatch, -1);
        if (row >= 0 && gridTasks->currentIndex().row() != row)
            gridTasks->selectionModel()->setCurrentIndex(m_model->index(row, int(TaskColumn::Description)),
                                                         QItemSelectionModel::ClearAndSelect
                                                             | QItemSelectionModel::Rows);
    });
    gridTasks->installEventFilter(this);
    gridTasks->viewport()->installEventFilter(this);
    m_menu = new ActivityItemMenu(*this, m_services.menu, this);
    gridTasks->setMouseTracking(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(gridTasks);
    setFocusProxy(gridTasks);
    applyColumns();
    AddCaptions();
}

Tasks::~Tasks() = default;

TaskRowContext Tasks::rowContext() const
{
    TaskRowContext c;
    c.today = today();
    c.projectTerm = m_services.projectTerm;
    const Session& session = m_services.session;
    c.employeeName = [&session](int userId) { return GetEmployeeName(session, userId); };
    return c;
}

int Tasks::NumItems() const
{
    return m_model->progress().numItems;
}

const TaskProgress& Tasks::progress() const
{
    return m_model->progress();
}

// ---- properties ----------------------------------------------------------------------------------

void Tasks::setPerson(int id)
{
    m_settings.person = id;
    m_menu->hideContactItems(id != 0);
    applyColumns();
    AddCaptions();
}

void Tasks::setProject(int id)
{
    m_settings.project = id;
    m_menu->hideProjectItem(id != 0);
    applyColumns();
}

void Tasks::setList(int id)
{
    m_settings.list = id;
    applyColumns();
}

void Tasks::setListType(int type)
{
    m_settings.listType = type;
    applyColumns();
}

void Tasks::setShowDate(bool show)
{
    m_settings.showDate = show;
    applyColumns();
}

void Tasks::setFullView(bool full)
{
    m_settings.fullView = full;
    sizeRows();
}

void Tasks::setHasAccess(bool access)
{
    m_hasAccess = access;
    rowChanged();
}

void Tasks::setCondensed(bool condensed)
{
    m_settings.condensed = condensed;
    m_settings.fullView = !condensed;
    gridTasks->setHorizontalScrollBarPolicy(condensed ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    if (condensed)
        gridTasks->horizontalScrollBar()->setValue(0);
    applyColumns();
    if (NumItems() > 0)
        ReFill(false);
}

void Tasks::applyColumns()
{
    QHeaderView* header = gridTasks->horizontalHeader();
    header->setVisible(!m_settings.condensed);
    // The icons' column is at least as wide as its caption in the face
    // shown: the classic 30 pixels cut "Type" at both edges.
    const int type = int(TaskColumn::Type);
    header->resizeSection(type, m_settings.condensed ? TypeWidth : std::max(TypeWidth, header->sectionSizeHint(type)));
    // The When column is as wide as the texts it shows in this locale: the
    // day alone in a project's or list's list and condensed, else with the time.
    const bool dateOnly = m_settings.project != 0 || m_settings.list != 0 || m_settings.condensed;
    const QFontMetrics metrics(gridTasks->font());
    QString widest = FormatShortDate(QDate(2000, 12, 28));
    if (!dateOnly)
        widest += QStringLiteral("  ") + FormatMediumTime(QTime(12, 59));
    gridTasks->setColumnHidden(int(TaskColumn::When), !m_settings.dateShown());
    header->resizeSection(int(TaskColumn::When), std::max(dateOnly ? DateWidth : DateTimeWidth,
                                                          metrics.horizontalAdvance(widest) + CellMargin));
    gridTasks->setColumnHidden(int(TaskColumn::AssignedTo), !m_settings.tagged());
    m_model->setSingleLine(!m_settings.fullView);
    fitColumns();
}

void Tasks::fitColumns()
{
    // The names are kept no wider than the names shown need (up to the
    // column's own width), so that what stretches after them, the activity's
    // text, keeps the room: in a narrow condensed list, which has no scroll
    // bar, the fixed widths cut the text to its first letters.
    const int assigned = int(TaskColumn::AssignedTo);
    const int description = int(TaskColumn::Description);
    QHeaderView* header = gridTasks->horizontalHeader();
    const int cap = m_settings.phaseTree() ? AssignedPlanWidth : AssignedWidth;
    if (gridTasks->isColumnHidden(assigned) || m_model->rowsLoaded() == 0) {
        header->resizeSection(assigned, cap);
        return;
    }
    const auto* view = static_cast<const QAbstractItemView*>(gridTasks);
    int need = view->sizeHintForColumn(assigned);
    if (!m_settings.condensed)
        need = std::max(need, header->sectionSizeHint(assigned));
    int width = std::min(cap, std::max(TypeWidth, need));
    if (m_settings.condensed) {
        // Without a scroll bar the text's room is what the columns before it
        // leave: the names give way to it, down to a fifth of the list.
        int before = header->sectionSize(int(TaskColumn::Type));
        if (!gridTasks->isColumnHidden(int(TaskColumn::When)))
            before += header->sectionSize(int(TaskColumn::When));
        const int room = gridTasks->viewport()->width() - before - view->sizeHintForColumn(description);
        width = std::min(width, std::max(room, gridTasks->viewport()->width() / 5));
    }
    if (header->sectionSize(assigned) != width)
        header->resizeSection(assigned, width);
}

void Tasks::AddCaptions()
{
    m_model->setHeaders(m_settings.person != 0);
}

void Tasks::sizeRows()
{
    m_model->setSingleLine(!m_settings.fullView);
    gridTasks->setWordWrap(m_settings.fullView);
    if (m_settings.fullView) {
        gridTasks->resizeRowsToContents();
        return;
    }
    QHeaderView* rows = gridTasks->verticalHeader();
    for (int row = 0; row < m_model->rowCount(); ++row)
        if (rows->sectionSize(row) != RowHeight)
            rows->resizeSection(row, RowHeight);
}

int Tasks::paddingRows() const
{
    // Enough blank rows to fill the grid's height, plus five.
    return std::max(0, gridTasks->viewport()->height() / RowHeight - m_model->rowsLoaded()) + 5;
}

void Tasks::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_model->rowCount() > 0)
        m_model->setPadding(paddingRows());
    if (m_settings.fullView)
        sizeRows();
}

// ---- filling -------------------------------------------------------------------------------------

void Tasks::ReFill(bool requery, bool getAll)
{
    const int current = selectedId();
    if (current != 0)
        m_selectedId = current;
    WaitCursor wait;
    m_filling = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{m_filling};
    if (requery || !m_queried) {
        if (m_services.readOptions)
            m_services.options = m_services.readOptions();
        m_loaded = LoadActivities(m_services.db, m_services.session, m_settings.filter(), m_services.options,
                                  today(), m_services.alarms);
        m_queried = true;
    }
    TaskFill fill = BuildTaskFill(m_loaded, m_settings, rowContext());
    const int shownFirst = m_batchSize > 0 && !getAll ? std::min(m_batchSize, int(fill.rows.size()))
                                                      : int(fill.rows.size());
    const int padding = std::max(0, gridTasks->viewport()->height() / RowHeight - shownFirst) + 5;
    m_model->setFill(std::move(fill), getAll ? 0 : m_batchSize, padding);
    m_loadStamp = m_services.stamps.GetDataChanged(ChangeKind::Schedule);
    AddCaptions();
    sizeRows();
    fitColumns();
    emit Valid(m_hasAccess, false, 0, 0, false);
    gridTasks->scrollToTop();
    // A list without activities (a contact without commitments) chooses no
    // row: its first empty row shown chosen read as an activity.
    const int row = m_model->rowOfId(m_selectedId);
    if (row >= 0 || m_model->isActivityRow(0))
        selectRow(std::max(row, 0));
    else {
        gridTasks->selectionModel()->clear();
        gridTasks->setCurrentIndex({});
    }
    m_filling = false;
    rowChanged();
}

void Tasks::CheckStatus()
{
    if (m_services.stamps.GetDataChanged(ChangeKind::Schedule) != m_loadStamp)
        ReFill(true);
    rowChanged();
}

void Tasks::Clear()
{
    m_model->clear();
    m_loaded.clear();
    m_queried = false;
    emit Valid(m_hasAccess, false, 0, 0, false);
}

void Tasks::ClearSelected()
{
    gridTasks->selectionModel()->clear();
    gridTasks->setCurrentIndex({});
    rowChanged();
}

// ---- selection -----------------------------------------------------------------------------------

int Tasks::selectedId() const
{
    const QModelIndex current = gridTasks->currentIndex();
    if (!current.isValid() || !m_model->isActivityRow(current.row()))
        return 0;
    return m_model->data(current, TaskListModel::IdRole).toInt();
}

void Tasks::selectRow(int row)
{
    const int rows = m_model->rowCount();
    if (rows == 0)
        return;
    row = std::clamp(row, 0, rows - 1);
    const QModelIndex index = m_model->index(row, int(TaskColumn::Description));
    gridTasks->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect
                                                            | QItemSelectionModel::Rows);
    gridTasks->scrollTo(index);
}

void Tasks::selectId(int id, int fallbackRow)
{
    const int row = m_model->rowOfId(id);
    selectRow(row >= 0 ? row : fallbackRow);
}

void Tasks::rowChanged()
{
    if (m_filling)
        return;
    const QModelIndex current = gridTasks->currentIndex();
    if (current.isValid() && m_model->isActivityRow(current.row())) {
        const TaskRow& row = m_model->taskRow(current.row());
        m_selectedId = row.rec.displayKey();
        m_menu->update({.activityRow = true,
                        .access = m_hasAccess,
                        .contactId = row.rec.client_id,
                        .projectId = row.rec.accid,
                        .attachment = !row.rec.attachment.isEmpty()});
        emit Valid(m_hasAccess, m_hasAccess, row.rec.client_id, row.rec.accid, !row.rec.attachment.isEmpty());
    } else {
        m_menu->update({.activityRow = false, .access = m_hasAccess});
        emit Valid(m_hasAccess, false, 0, 0, false);
    }
}

void Tasks::selectOccurrence(int id, const QDate& day, int fallbackRow)
{
    for (int row = 0; row < m_model->rowsLoaded(); ++row) {
        const ReminderRec& rec = m_model->taskRow(row).rec;
        if (rec.displayKey() == id && rec.StartD == day) {
            selectRow(row);
            return;
        }
    }
    selectId(id, fallbackRow);
}

const TaskRow* Tasks::currentTask() const
{
    const QModelIndex current = gridTasks->currentIndex();
    if (!current.isValid() || !m_model->isActivityRow(current.row()))
        return nullptr;
    return &m_model->taskRow(current.row());
}

QList<int> Tasks::selectedIds(bool* occurrence) const
{
    QList<int> rows;
    for (const QModelIndex& index : gridTasks->selectionModel()->selectedRows())
        rows << index.row();
    if (rows.isEmpty() && gridTasks->currentIndex().isValid())
        rows << gridTasks->currentIndex().row();
    std::sort(rows.begin(), rows.end());
    QList<int> ids;
    *occurrence = false;
    for (int row : std::as_const(rows)) {
        if (!m_model->isActivityRow(row))
            continue;
        const TaskRow& task = m_model->taskRow(row);
        if (!ids.contains(task.rec.displayKey()))
            ids << task.rec.displayKey();
        *occurrence = *occurrence || task.rec.SeriesID != 0;
    }
    return ids;
}

// ---- commands ------------------------------------------------------------------------------------

void Tasks::Add(const QVariant& day)
{
    if (!m_hasAccess)
        return;
    NewActivity request;
    request.whereFrom = m_settings.whereFrom;
    if (day.isValid() && !day.isNull())
        request.day = day;
    else if (m_settings.startday.isValid())
        request.day = QDateTime(m_settings.startday, QTime(0, 0));
    else
        request.day = QDateTime(today(), QTime(0, 0));
    request.contactId = m_settings.person;
    request.userId = m_settings.userId;
    request.projectId = m_settings.project;
    request.listId = m_settings.list;
    addActivity(request);
}

bool Tasks::addActivity(const NewActivity& request)
{
    const ActivityContext ctx = context();
    std::unique_ptr<ActivityEditor> editor = m_services.makeEditor ? m_services.makeEditor(ctx, this)
                                                                   : std::make_unique<frmReminder>(ctx, this);
    const std::optional<ReminderRec> saved = AddActivity(ctx, *editor, request);
    if (!saved)
        return false;
    ReFill(true);
    emit Changed();
    selectId(saved->id, 0);
    return true;
}

void Tasks::Edit()
{
    if (!m_hasAccess)
        return;
    const QModelIndex current = gridTasks->currentIndex();
    if (!current.isValid())
        return;
    const int rememberedRow = current.row();
    if (!m_model->isActivityRow(rememberedRow)) {
        Add(QVariant());
        return;
    }
    const int id = m_model->taskRow(rememberedRow).rec.displayKey();
    const QDate day = m_model->taskRow(rememberedRow).rec.StartD;
    // The stored row (for an occurrence its series), read afresh for the change check.
    std::unique_ptr<RecSet> row = m_services.db.OpenRecordset(QStringLiteral("SELECT * FROM reminder WHERE id = ?"), {id});
    if (row->eof()) {
        // Deleted at another workstation or window: said, and its row goes.
        AppMsgBox(CompletionText::DeletedMeanwhile, vbExclamation);
        ReFill(true);
        selectRow(rememberedRow);
        return;
    }
    const ActivityContext ctx = context();
    std::unique_ptr<ActivityEditor> editor = m_services.makeEditor ? m_services.makeEditor(ctx, this)
                                                                   : std::make_unique<frmReminder>(ctx, this);
    const EditOutcome outcome = EditActivity(ctx, *editor, *row, m_settings.whereFrom);
    if (outcome == EditOutcome::Unchanged)
        return;
    ReFill(true);
    if (outcome == EditOutcome::Saved)
        emit Changed();
    // An occurrence edited stays chosen, not its series' first one in the list.
    selectOccurrence(id, day, rememberedRow - 1);
}

void Tasks::Delete()
{
    if (!m_hasAccess)
        return;
    bool occurrence = false;
    const QList<int> ids = selectedIds(&occurrence);
    if (ids.isEmpty())
        return;
    if (!ConfirmDeleteActivities(occurrence)) {
        shell::FocusActiveView();
        return;
    }
    const int rememberedRow = gridTasks->currentIndex().row();
    WaitCursor wait;
    DeleteActivities(context(), ids, m_settings.whereFrom);
    // Whatever was deleted, the rows shown must go: always read the list again.
    ReFill(true);
    emit Changed();
    shell::FocusActiveView();
    selectRow(rememberedRow);
}

void Tasks::Completed()
{
    if (!m_hasAccess)
        return;
    const TaskRow* task = currentTask();
    if (!task)
        return;
    WaitCursor wait;
    const int rememberedRow = gridTasks->currentIndex().row();
    // The occurrence's day is the row's own value, never read back from the When text.
    const CompletionRequest request{.id = task->rec.displayKey(),
                                    .occurrenceDay = task->rec.StartD,
                                    .offerHistory = m_services.offerHistory && task->rec.client_id != 0,
                                    .shownFinished = task->rec.status >= 100};
    CompletionOutcome outcome;
    userAction([&] { outcome = CompleteActivity(context(), request); });
    if (outcome.stale) {
        userAction([this] { ReFill(true); });
        selectOccurrence(request.id, request.occurrenceDay, rememberedRow);
        return;
    }
    if (!outcome.saved)
        return;
    userAction([this] { ReFill(true); });
    emit Changed();
    selectOccurrence(request.id, request.occurrenceDay, rememberedRow);
    if (outcome.historyMade)
        emit ChangedHistory();
}

void Tasks::ChangeToCorrespondence(bool remove)
{
    if (!m_hasAccess)
        return;
    const TaskRow* task = currentTask();
    if (!task || task->rec.client_id == 0)
        return;
    const int id = task->rec.displayKey();
    const QDate day = task->rec.SeriesID != 0 ? task->rec.StartD : QDate();
    ActivityOutcome outcome;
    userAction([&] { outcome = ActivityToHistory(context(), id, remove, day); });
    if (!outcome.saved && !outcome.stale)
        return;
    // Gone meanwhile: the list reads again and lets the row go.
    userAction([this] { ReFill(true); });
    if (!outcome.saved)
        return;
    emit Changed();
    emit ChangedHistory();
}

void Tasks::Cycle(const CycleStep& step)
{
    if (!m_hasAccess)
        return;
    const TaskRow* task = currentTask();
    if (!task)
        return;
    const int id = task->rec.displayKey();
    const int rememberedRow = gridTasks->currentIndex().row();
    ActivityOutcome outcome;
    userAction([&] { outcome = CycleActivity(context(), id, step.unit, step.count); });
    if (!outcome.saved && !outcome.stale)
        return;
    userAction([this] { ReFill(true); });
    if (!outcome.saved) {
        selectRow(rememberedRow);
        return;
    }
    emit Changed();
    selectId(id, 0);
}

void Tasks::tbBusinessCard()
{
    if (const TaskRow* task = currentTask())
        userAction([&] { ItemCommand::BusinessCard(m_services.db, task->rec.client_id, this); });
}

void Tasks::Bill()
{
    const TaskRow* task = currentTask();
    if (!task)
        return;
    const int rememberedRow = gridTasks->currentIndex().row();
    ActivityOutcome outcome;
    userAction([&] {
        outcome = BillActivityTime(m_services.db, Visibility::of(m_services.session), task->rec.displayKey(), this,
                                   task->rec.StartD);
    });
    if (!outcome.stale)
        return;
    userAction([this] { ReFill(true); });
    selectRow(rememberedRow);
}

void Tasks::tbGoToContact()
{
    if (const TaskRow* task = currentTask())
        ItemCommand::GoToContact(task->rec.client_id);
}

void Tasks::tbGoToproject()
{
    if (const TaskRow* task = currentTask())
        ItemCommand::GoToProject(task->rec.accid);
}

void Tasks::Attachment()
{
    if (const TaskRow* task = currentTask())
        userAction([&] { ItemCommand::OpenAttachment(m_services.db, task->rec.displayKey()); });
}

void Tasks::EmailText()
{
    if (const TaskRow* task = currentTask())
        userAction([&] { ItemCommand::Email(m_services.db, task->rec.displayKey(), false); });
}

void Tasks::EmailAttachment()
{
    const TaskRow* task = currentTask();
    if (!task || !m_services.menu.mailProgram)
        return;
    userAction([&] { ItemCommand::Email(m_services.db, task->rec.displayKey(), true); });
}

void Tasks::ShowProperties()
{
    if (const TaskRow* task = currentTask())
        userAction([&] { ItemCommand::ShowProperties(m_services.db, task->rec.displayKey(), this); });
}

void Tasks::ShowMenu()
{
    rowChanged();
    m_menu->popup(gridTasks->mapToGlobal(QPoint(gridTasks->width(), 0)));
}

void Tasks::tbProgress()
{
    shell::frmProperties form(this);
    form.showProgress();
    const TaskProgress& p = progress();
    const int counts[] = {p.numItems, p.partial, p.completed, p.incomplete()};
    const qint64 minutes[] = {p.totalMinutes, p.partialMinutes, p.completedMinutes, p.incompleteMinutes()};
    for (size_t i = 0; i < 4; ++i) {
        form.lblCommitments[i]->setText(QString::number(counts[i]));
        form.lblTime[i]->setText(MinutestoHours(minutes[i]));
    }
    form.exec();
}

// ---- the user's actions --------------------------------------------------------------------------

void Tasks::userAction(const std::function<void()>& action)
{
    shell::RunReported(action, vbOKOnly);
}

void Tasks::headerClicked(int section)
{
    if (m_settings.phaseTree() || m_settings.condensed)
        return;
    userAction([&] {
        const int keep = m_selectedId;
        // Every row takes part: the rest of the list is shown first.
        {
            const QScopedValueRollback sizedAfter(m_sizesAfterFetch, true);
            m_model->fetchAll();
        }
        m_sortColumn = section;
        m_sortDirection = !m_sortDirection;
        m_model->sortRows(TaskColumn(section), m_sortDirection);
        const bool byDate = section == int(TaskColumn::When) || section == int(TaskColumn::Type);
        const bool rising = byDate ? !m_sortDirection : m_sortDirection;
        gridTasks->horizontalHeader()->setSortIndicatorShown(true);
        gridTasks->horizontalHeader()->setSortIndicator(section, rising ? Qt::AscendingOrder : Qt::DescendingOrder);
        m_model->setPadding(paddingRows());
        sizeRows();
        selectId(keep, 0);
    });
}

void Tasks::scrolled()
{
    if (m_filling || m_model->batchSize() <= 0 || !m_model->canFetchMore({}))
        return;
    // The next batch comes once the top row lies within one batch of the end of the loaded rows.
    const int top = gridTasks->rowAt(0);
    if (top >= m_model->rowsLoaded() - m_model->batchSize()) {
        {
            const QScopedValueRollback sizedAfter(m_sizesAfterFetch, true);
            m_model->fetchMore({});
        }
        sizeRows();
        fitColumns();
    }
}

void Tasks::doubleClicked()
{
    if (!m_hasAccess || m_model->rowCount() == 0)
        return;
    // Greyed while its editor is up; a focused widget that is disabled
    // passes the keyboard to the next one, and a host (the planner) would
    // send its commands to that grid from then on.
    gridTasks->clearFocus();
    gridTasks->setEnabled(false);
    userAction([this] { Edit(); });
    gridTasks->setEnabled(true);
    gridTasks->setFocus();
}

QString Tasks::dragText(int leadRow) const
{
    QList<int> ids;
    if (m_model->isActivityRow(leadRow))
        ids << m_model->taskRow(leadRow).rec.displayKey();
    bool occurrence = false;
    for (int id : selectedIds(&occurrence))
        if (!ids.contains(id))
            ids << id;
    return ActivityDragText(ids);
}

bool Tasks::eventFilter(QObject* watched, QEvent* event)
{
    // The columns are fitted to the grid's new width once it has it: the
    // control's own resize comes before its layout resizes the grid.
    if (watched == gridTasks->viewport() && event->type() == QEvent::Resize)
        fitColumns();
    // A left-button drag from an activity row carries the activities' ids
    // as text, for the day schedule and the planner's calendar.
    if (watched == gridTasks->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QModelIndex at = gridTasks->indexAt(mouse->position().toPoint());
        m_dragRow = mouse->button() == Qt::LeftButton && at.isValid() && m_model->isActivityRow(at.row()) ? at.row() : -1;
        m_dragFrom = mouse->position().toPoint();
    } else if (watched == gridTasks->viewport() && event->type() == QEvent::MouseMove && m_dragRow >= 0) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if ((mouse->buttons() & Qt::LeftButton)
            && (mouse->position().toPoint() - m_dragFrom).manhattanLength() >= QApplication::startDragDistance()) {
            const QString text = m_hasAccess ? dragText(m_dragRow) : QString();
            m_dragRow = -1;
            if (!text.isEmpty()) {
                DragActivities(gridTasks, text);
            }
            return true;
        }
    }
    // The right button selects the row under the pointer; its release pops the item menu up.
    if (watched == gridTasks->viewport()
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::RightButton)
            return QWidget::eventFilter(watched, event);
        if (event->type() == QEvent::MouseButtonPress) {
            const QModelIndex at = gridTasks->indexAt(mouse->position().toPoint());
            if (at.isValid())
                selectRow(at.row());
        } else {
            rowChanged();
            m_menu->popup(gridTasks->viewport()->mapToGlobal(mouse->position().toPoint()));
        }
        return true;
    }
    if (watched == gridTasks && IsKeyboardMenuRequest(*event)) {
        rowChanged();
        m_menu->popupBesideRow(*gridTasks, int(TaskColumn::Description));
        return true;
    }
    if (watched == gridTasks && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Delete:
            userAction([this] { Delete(); });
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            doubleClicked();
            return true;
        case Qt::Key_Home:
            if (m_model->rowCount() > 0) {
                selectRow(0);
                gridTasks->scrollToTop();
            }
            return true;
        case Qt::Key_End:
            if (m_model->rowCount() > 0) {
                selectRow(m_model->rowCount() - 1);
                gridTasks->scrollToBottom();
                // A batch the jump brought may have put the current row above the bottom.
                gridTasks->scrollTo(gridTasks->currentIndex());
            }
            return true;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tavrell::activities
