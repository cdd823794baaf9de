/*
 * Shows a day's activities as a grid of time slots and carries out the commands on them, either
 * alone or as one column of a weekly view. ReFill loads the records into m_loaded,
 * BuildDaySchedule turns them into rows, and layOut gives these to the model and restores the
 * selection. Commands take their target from the current or selected rows, run through userAction,
 * and refill when something has changed. A weekly column does not load for itself: it emits
 * RefillWeekly, and its records come in through RefillForWeekly. The event filter turns keys,
 * clicks and drops on the grid into these same commands.
 */
#include "activities/ui/Schedule.h"

#include "activities/ActivityActions.h"
#include "activities/ui/ActivityCharges.h"
#include "activities/ui/ActivityDrops.h"
#include "activities/ui/ActivityGrid.h"
#include "activities/ActivityCompletion.h"
#include "activities/DaySchedule.h"
#include "activities/ScheduleMoves.h"
#include "activities/ui/ScheduleModel.h"
#include "activities/ui/frmReminder.h"
#include "foundation/AppMsgBox.h"
#include "foundation/ChangeStamps.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/RecSet.h"
#include "foundation/Session.h"
#include "foundation/Visibility.h"
#include "shell/Reported.h"
#include "foundation/Rights.h"
#include "shell/ui/frmProperties.h"

#include <QApplication>
#include <QDropEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace tavrell::activities {

namespace {

/// Column widths in pixels (the classic twips over 15), daily and weekly.
constexpr int ScheduleTimeWidth = 47;
constexpr int ScheduleTypeWidth = 30;
constexpr int WeeklyTimeWidth = 27;
constexpr int WeeklyTypeWidth = 27;
constexpr int ScheduleHeaderHeight = 17;

/// Rows are as high as the slots they cover, never as their text: a row
/// lower than two lines shows its text on one line, cut with "...", since
/// wrapped, the top of its second line showed under the first.
class SlotRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // With a line spacing of 15 pixels, a row of 20 loses its wrapping and a row of 30 keeps
        // it.
        if (option->rect.height() < 2 * option->fontMetrics.lineSpacing())
            option->features &= ~QStyleOptionViewItem::WrapText;
    }
};

} // namespace

Schedule::Schedule(ScheduleServices services, QWidget* parent) : QWidget(parent), m_services(std::move(services))
{
    m_model = new ScheduleModel(this);
    gridTasks = makeActivityGrid(this, m_model,
                                 {.rowHeight = SlotHeight, .headerHeight = ScheduleHeaderHeight, .headerPadding = 1,
                                  .wordWrap = true});
    gridTasks->setItemDelegate(new SlotRowDelegate(gridTasks));
    QHeaderView* header = gridTasks->horizontalHeader();
    header->resizeSection(int(ScheduleColumn::Time), timeColumnWidth(gridTasks->font(), false));
    header->resizeSection(int(ScheduleColumn::Type), ScheduleTypeWidth);
    // Drags are started here, with the activities' ids as text; drops are
    // taken by the event filter, so the model never moves rows itself.
    gridTasks->setDragEnabled(false);
    gridTasks->setAcceptDrops(true);
    gridTasks->viewport()->setAcceptDrops(true);
    gridTasks->setMouseTracking(true);
    // A view gets a new selection model with each setModel, so this connection holds for as long
    // as the grid keeps m_model.
    connect(gridTasks->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &Schedule::rowChanged);
    connect(gridTasks, &QTableView::doubleClicked, this, &Schedule::doubleClicked);
    // Both objects are watched, because keys and focus changes arrive at the grid, while mouse and
    // drag events arrive at its viewport.
    gridTasks->installEventFilter(this);
    gridTasks->viewport()->installEventFilter(this);
    // rowChanged updates this menu without a test for null, so it must exist before the first fill
    // or selection.
    m_menu = new ActivityItemMenu(*this, m_services.menu, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(gridTasks);
    // Focus that a host gives to this widget lands in the grid, where the keys are handled.
    setFocusProxy(gridTasks);
    AddCaptions();
}

Schedule::~Schedule() = default;

// Two conditions: the planner right, and a shown user who is among those the session may see. For
// user 0 the right is enough. The commands ask this again each time, as the user shown can change
// between them.
bool Schedule::HasAccess() const
{
    const Session& session = m_services.session;
    if (!session.Rights(Right::PlannerAndScheduling))
        return false;
    if (m_userId == 0)
        return true;
    return std::any_of(session.VisibleUsers.cbegin(), session.VisibleUsers.cend(),
                       [this](const VisibleUser& u) { return u.ID == m_userId; });
}

void Schedule::setUserID(int id)
{
    // Notes the user and no more: the rows stay those of the user before until ReFill(true), since
    // ReFill(false) lays out the records already held.
    m_userId = id;
}

// The time column shows the user's own short time, in bold in the daily
// view and smaller in a weekly column: at least the classic width, wider
// where the locale's text needs it ("12:45 PM"), so that no slot reads
// "08:..." or "0...".
int Schedule::timeColumnWidth(QFont font, bool weekly)
{
    font.setBold(!weekly);
    // A font sized in pixels reports a point size of -1 and keeps its size here.
    if (weekly && font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * 0.85);
    const QFontMetrics metrics(font);
    int widest = 0;
    // Samples from both halves of the day with one and two digit hours stand in for measuring each
    // slot's text.
    for (const QTime& t : {QTime(0, 0), QTime(10, 45), QTime(12, 45), QTime(23, 45)})
        widest = std::max(widest, metrics.horizontalAdvance(ScheduleTimeText(t)));
    constexpr int Margins = 8;  // the cell's padding on both sides and the grid line
    // In the daily view a widest text of 52 gives 60 pixels, while one of 30 gives 38 and the
    // column stays at the classic 47.
    return std::max(weekly ? WeeklyTimeWidth : ScheduleTimeWidth, widest + Margins);
}

void Schedule::setPartofWeekly(bool weekly)
{
    // Works one way: passing false changes nothing and does not turn a weekly column back into a
    // daily grid.
    if (!weekly)
        return;
    m_weekly = true;
    m_model->setWeekly(true);
    QHeaderView* header = gridTasks->horizontalHeader();
    header->resizeSection(int(ScheduleColumn::Time), timeColumnWidth(gridTasks->font(), true));
    header->resizeSection(int(ScheduleColumn::Type), WeeklyTypeWidth);
    header->hide();
    // Both bars stay off until the grid gets the focus; eventFilter switches them on then and off
    // again when the focus leaves.
    gridTasks->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    gridTasks->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void Schedule::AddCaptions()
{
    m_model->setHeaders(!m_weekly);
    // The day's icons' column is at least as wide as its caption in the
    // face shown: the classic 30 pixels cut "Type" at both edges.
    if (!m_weekly) {
        const int type = int(ScheduleColumn::Type);
        QHeaderView* header = gridTasks->horizontalHeader();
        const int width = std::max(ScheduleTypeWidth, header->sectionSizeHint(type));
        // The section is widened when too narrow and otherwise left alone, so a column the user
        // has drawn wider keeps its width although layOut calls this after each fill.
        if (header->sectionSize(type) < width)
            header->resizeSection(type, width);
    }
}

// ---- filling -------------------------------------------------------------------------------------

void Schedule::ReFill(bool requery, bool)
{
    // A weekly column just announces that it wants new rows; they are laid out when
    // RefillForWeekly is called.
    if (m_weekly) {
        emit RefillWeekly();
        return;
    }
    // An empty list counts as not loaded, so a day without activities is read again even when no
    // requery is asked for.
    if (requery || m_loaded.isEmpty()) {
        // Read before the rows are built, so changed slot settings show with this very fill;
        // without the function the settings held so far stay in use.
        if (m_services.readSettings)
            m_services.settings = m_services.readSettings();
        m_loaded = LoadDaySchedule(m_services.db, m_services.session, m_day, m_userId, today(), m_services.alarms);
    }
    // After a fresh read the grid also scrolls to the first activity; laying out the held records
    // again does not do that.
    layOut(BuildDaySchedule(m_loaded, m_day, m_services.settings, false, m_services.projectTerm), requery);
}

void Schedule::RefillForWeekly(const QList<ReminderRec>& weekRows)
{
    if (m_services.readSettings)
        m_services.settings = m_services.readSettings();
    m_loaded = WeekDayRecords(weekRows, m_day, today());
    // Built as a weekly column, the first flag, and without the jump to the first activity that a
    // fresh daily read makes, the second.
    layOut(BuildDaySchedule(m_loaded, m_day, m_services.settings, true, m_services.projectTerm), false);
}

void Schedule::layOut(QList<ScheduleRow> rows, bool toFirstActivity)
{
    // Taken before the rows are replaced, and by id, since an activity's row number can shift from
    // one fill to the next. With nothing selected the id remembered earlier stays, so an activity
    // missing from one fill is selected again when a later one brings it back.
    const int current = selectedId();
    if (current != 0)
        m_rememberedId = current;
    // Replacing the rows can change the current row; the flag keeps rowChanged from updating the
    // menu and the host halfway through. It is lowered before the selection is restored, so that
    // they hear of the row finally chosen.
    m_filling = true;
    gridTasks->setUpdatesEnabled(false);
    m_model->setRows(std::move(rows));
    // The state these rows are held to show: CheckStatus compares the stamp with it to see whether
    // another read is due.
    m_loadStamp = m_services.stamps.GetDataChanged(ChangeKind::Schedule);
    sizeRows();
    AddCaptions();
    emit Valid(false, 0, 0, false);
    m_filling = false;
    const int row = m_model->rowOfId(m_rememberedId);
    if (row >= 0)
        selectRow(row);
    else
        ClearSelected();
    if (toFirstActivity) {
        // A negative result, no activity, falls back to the top row.
        const int first = m_model->firstActivityRow();
        gridTasks->scrollTo(m_model->index(std::max(first, 0), 0), QAbstractItemView::PositionAtTop);
    }
    gridTasks->setUpdatesEnabled(true);
    rowChanged();
}

// Gives a row one SlotHeight for each slot it covers, so an activity over three slots is three
// times as high as an empty one. It has to follow setRows, as it goes by the model's new rows.
void Schedule::sizeRows()
{
    QHeaderView* rows = gridTasks->verticalHeader();
    for (int row = 0; row < m_model->rowCount(); ++row)
        rows->resizeSection(row, SlotHeight * m_model->scheduleRow(row).slotCount);
}

void Schedule::CheckStatus()
{
    // Reads again if the schedule's stamp has moved since the last fill. rowChanged follows in
    // either case, so the menu and the host are brought up to date even when nothing was read.
    if (m_services.stamps.GetDataChanged(ChangeKind::Schedule) != m_loadStamp)
        ReFill(true);
    rowChanged();
}

void Schedule::Clear()
{
    m_model->clear();
    // Emptied along with the model, so that the next ReFill reads the day even without requery.
    m_loaded.clear();
    emit Valid(false, 0, 0, false);
}

void Schedule::ClearSelected()
{
    gridTasks->selectionModel()->clear();
    gridTasks->setCurrentIndex({});
    // Called outright, because clearing sends no signal when there was no current row, and the
    // host should still get its Valid.
    rowChanged();
}

// ---- selection -----------------------------------------------------------------------------------

int Schedule::selectedId() const
{
    // 0 stands for no row; layOut relies on that to keep the id it remembered.
    const QModelIndex current = gridTasks->currentIndex();
    return current.isValid() ? m_model->data(current, ScheduleModel::IdRole).toInt() : 0;
}

void Schedule::selectRow(int row)
{
    // A row outside the grid is passed over, so callers need no test of their own: End in an empty
    // grid asks for row -1.
    if (row < 0 || row >= m_model->rowCount())
        return;
    const QModelIndex index = m_model->index(row, int(ScheduleColumn::WhoWhat));
    gridTasks->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect
                                                            | QItemSelectionModel::Rows);
    gridTasks->scrollTo(index);
}

void Schedule::selectId(int id, int fallbackRow)
{
    // Has to come first: with no rows the upper bound of the clamp below would be -1, under its
    // lower bound, which std::clamp does not allow.
    if (m_model->rowCount() == 0)
        return;
    const int row = m_model->rowOfId(id);
    // If the id is no longer shown, the fallback row is selected, held within the rows: a fallback
    // of 12 in a grid of 10 rows gives row 9.
    selectRow(row >= 0 ? row : std::clamp(fallbackRow, 0, m_model->rowCount() - 1));
}

QList<int> Schedule::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex& index : gridTasks->selectionModel()->selectedRows())
        rows << index.row();
    const QModelIndex current = gridTasks->currentIndex();
    // A current row without a selection counts as selected, so commands work right after moving by
    // keyboard.
    if (rows.isEmpty() && current.isValid())
        rows << current.row();
    // Qt promises no order for the selected rows, and addOverSelection takes the first as the top
    // and the last as the bottom.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The current row if it holds an activity, else null, as on an empty slot. The pointer must not be
// used after a refill, which replaces the rows; commands that need the id later copy it first.
const ScheduleRow* Schedule::currentRow() const
{
    const QModelIndex current = gridTasks->currentIndex();
    if (!current.isValid() || !m_model->isActivityRow(current.row()))
        return nullptr;
    return &m_model->scheduleRow(current.row());
}

void Schedule::rowChanged()
{
    // layOut calls this itself once the new rows and the selection are in place.
    if (m_filling)
        return;
    const ScheduleRow* row = currentRow();
    if (row && HasAccess()) {
        const ReminderRec& rec = row->rec;
        m_menu->update({.activityRow = true,
                        .contactId = rec.client_id,
                        .projectId = rec.accid,
                        .attachment = !rec.attachment.isEmpty()});
        emit Valid(true, rec.client_id, rec.accid, !rec.attachment.isEmpty());
    } else {
        // The host gets the same Valid for an empty slot as for missing access; the menu is told
        // which of the two it is.
        m_menu->update({.activityRow = false, .access = HasAccess()});
        emit Valid(false, 0, 0, false);
    }
}

// ---- commands ------------------------------------------------------------------------------------

std::unique_ptr<ActivityEditor> Schedule::makeEditor(const ActivityContext& ctx)
{
    return m_services.makeEditor ? m_services.makeEditor(ctx, this) : std::make_unique<frmReminder>(ctx, this);
}

// Callers set their result variables inside the action, so one that breaks off with an exception
// leaves them at their starting values: an empty optional in Add, Unchanged in Edit. They read
// that as nothing to refill for.
void Schedule::userAction(const std::function<void()>& action)
{
    shell::RunReported(action, vbOKOnly);
}

// The closing steps of a change: read the rows again, tell the host, then select the activity. An
// id of 0 leaves the selection as layOut restored it.
void Schedule::afterChange(int id)
{
    userAction([this] { ReFill(true); });
    emit Changed();
    // In a weekly column the activity may now belong to another day, and the fallback would select
    // row 0 here in its place.
    if (id != 0 && !m_weekly)
        selectId(id, 0);
}

void Schedule::Add()
{
    if (!HasAccess())
        return;
    const QList<int> rows = selectedRows();
    // Several selected rows go on to addOverSelection even if some hold activities: a stretch of
    // rows means a span of time.
    if (rows.isEmpty() || (rows.size() == 1 && m_model->isActivityRow(rows.first()))) {
        // Before any slot is chosen, or on an activity: a new activity of the
        // day, without times.
        NewActivity request;
        // Midnight is mere filler here: the day is what counts, and start and end stay unset.
        request.day = QDateTime(m_day, QTime(0, 0));
        request.userId = m_userId;
        const ActivityContext ctx = context();
        std::optional<ReminderRec> saved;
        userAction([&] { saved = AddActivity(ctx, *makeEditor(ctx), request); });
        if (saved)
            afterChange(saved->id);
        return;
    }
    addOverSelection();
}

// Makes a span of time from the selected rows. It begins at the top row's time and ends where the
// row below the last one begins: with half-hour slots, the rows 9:00, 9:30 and 10:00 give 9:00 to
// 10:30.
void Schedule::addOverSelection()
{
    const QList<int> rows = selectedRows();
    if (rows.isEmpty())
        return;
    const int top = rows.first();
    const int bottom = rows.last();
    const QTime start = m_model->scheduleRow(top).time;
    NewActivity request;
    request.day = QDateTime(m_day, QTime(0, 0));
    request.userId = m_userId;
    // When the top row has no time, the request goes out with its day alone.
    if (start.isValid()) {
        QTime end;
        constexpr qint64 minutesOfDay = 24 * 60;
        if (rows.size() == 1) {
            // In minutes and 64 bits: the seconds of a slot length past
            // 35,791,394 minutes wrapped an int, and a slot of a day or more
            // came back round the clock to a time of the same day.
            const qint64 endMinute = start.msecsSinceStartOfDay() / 60000 + qint64(m_services.settings.slotLength());
            // From 23:45, minute 1425, a slot of 30 minutes would end at minute 1455, past 1440:
            // end stays invalid and becomes 23:59 below.
            if (endMinute < minutesOfDay)
                end = QTime(int(endMinute / 60), int(endMinute % 60));
        } else if (bottom + 1 < m_model->rowCount())
            end = m_model->scheduleRow(bottom + 1).time;
        else
            end = m_model->scheduleRow(bottom).time;
        // A slot that would run past midnight ends at the last minute of the day.
        if (!end.isValid() || end < start)
            end = QTime(23, 59);
        // 30 December 1899 is day zero of OLE Automation dates, so a value on it stands for a time
        // alone; the real day is in request.day.
        request.start = QDateTime(QDate(1899, 12, 30), start);
        request.end = QDateTime(QDate(1899, 12, 30), end);
    }
    const ActivityContext ctx = context();
    std::optional<ReminderRec> saved;
    userAction([&] { saved = AddActivity(ctx, *makeEditor(ctx), request); });
    if (saved)
        afterChange(saved->id);
}

void Schedule::Edit()
{
    if (!HasAccess())
        return;
    const QList<int> rows = selectedRows();
    if (rows.isEmpty())
        return;
    // Empty slots and several rows name no single activity to edit, so a new one is made over
    // their time instead.
    if (rows.size() != 1 || !m_model->isActivityRow(rows.first())) {
        addOverSelection();
        return;
    }
    const int id = m_model->scheduleRow(rows.first()).rec.displayKey();
    EditOutcome outcome = EditOutcome::Unchanged;
    bool gone = false;
    userAction([&] {
        // The stored row (for an occurrence its series), read afresh for the change check.
        std::unique_ptr<RecSet> row =
            m_services.db.OpenRecordset(QStringLiteral("SELECT * FROM reminder WHERE id = ?"), {id});
        if (row->eof()) {
            // Just noted here; the message and the refill follow once the action has ended.
            gone = true;
            return;
        }
        const ActivityContext ctx = context();
        outcome = EditActivity(ctx, *makeEditor(ctx), *row, WhereFrom::Ordinary);
    });
    if (gone) {
        // Deleted at another workstation or window: said, and its row goes.
        AppMsgBox(CompletionText::DeletedMeanwhile, vbExclamation);
        afterChange(0);
        return;
    }
    if (outcome == EditOutcome::Unchanged)
        return;
    if (outcome == EditOutcome::Saved) {
        afterChange(id);
        return;
    }
    // Neither saved nor unchanged: the rows are read again and the activity is selected, but
    // Changed is not emitted to the host.
    userAction([this] { ReFill(true); });
    selectId(id, 0);
}

void Schedule::Delete()
{
    if (!HasAccess())
        return;
    QList<int> ids;
    bool occurrence = false;
    for (int row : selectedRows()) {
        if (!m_model->isActivityRow(row))
            continue;
        const ReminderRec& rec = m_model->scheduleRow(row).rec;
        // Rows can share a key, as occurrences of one series do, and the key goes into the list
        // once.
        if (!ids.contains(rec.displayKey()))
            ids << rec.displayKey();
        // One row of a series among those selected is enough for the question to be put with that
        // flag.
        occurrence = occurrence || rec.SeriesID != 0;
    }
    if (ids.isEmpty())
        return;
    if (!ConfirmDeleteActivities(occurrence)) {
        shell::FocusActiveView();
        return;
    }
    HourglassOn();
    userAction([&] { DeleteActivities(context(), ids, WhereFrom::Ordinary); });
    afterChange(0);
    shell::FocusActiveView();
    HourglassOff();
}

void Schedule::Completed()
{
    if (!HasAccess())
        return;
    const ScheduleRow* row = currentRow();
    if (!row)
        return;
    // The occurrence's day is the row's own value.
    const CompletionRequest request{.id = row->rec.displayKey(),
                                    .occurrenceDay = row->rec.StartD,
                                    .offerHistory = m_services.offerHistory && row->rec.client_id != 0,
                                    .shownFinished = row->rec.status >= 100};
    // The request holds copies of the row's values, so the refill below may replace the row while
    // request.id stays usable.
    CompletionOutcome outcome;
    userAction([&] { outcome = CompleteActivity(context(), request); });
    // A stale outcome needs the refill as much as a saved one, since the row shown no longer
    // matches what is stored.
    if (!outcome.saved && !outcome.stale)
        return;
    userAction([this] { ReFill(true); });
    // Completing redraws the row and announces no change of the list, but
    // the host's calendars mark open activities: a day whose last one was
    // completed here stayed bold in the planner.
    emit CompletionChanged();
    if (!m_weekly)
        selectId(request.id, 0);
}

void Schedule::ChangeToCorrespondence()
{
    if (!HasAccess())
        return;
    const ScheduleRow* row = currentRow();
    // A row without a contact is passed over: contact 0 has no history to write to.
    if (!row || row->rec.client_id == 0)
        return;
    const int id = row->rec.displayKey();
    // An occurrence is named by its series' key and its own day; a single activity needs no day
    // and passes an invalid date.
    const QDate day = row->rec.SeriesID != 0 ? row->rec.StartD : QDate();
    ActivityOutcome outcome;
    userAction([&] { outcome = ActivityToHistory(context(), id, true, day); });
    // Gone meanwhile, the row goes with the refill too.
    if (outcome.saved || outcome.stale)
        afterChange(0);
}

void Schedule::Cycle(const CycleStep& step)
{
    if (!HasAccess())
        return;
    const ScheduleRow* row = currentRow();
    if (!row)
        return;
    const int id = row->rec.displayKey();
    ActivityOutcome outcome;
    userAction([&] { outcome = CycleActivity(context(), id, step.unit, step.count); });
    // With 0 afterChange selects nothing by itself. If the activity has left this day, its id
    // would no longer be found and row 0 would be selected instead.
    if (outcome.saved || outcome.stale)
        afterChange(0);
}

void Schedule::tbBusinessCard()
{
    // currentRow is null on an empty slot, so this command and the ones like it below do nothing
    // there.
    if (const ScheduleRow* row = currentRow(); row && HasAccess())
        userAction([&] { ItemCommand::BusinessCard(m_services.db, row->rec.client_id, this); });
}

void Schedule::Bill()
{
    if (const ScheduleRow* row = currentRow(); row && HasAccess()) {
        const int id = row->rec.displayKey();
        ActivityOutcome outcome;
        userAction([&] {
            outcome = BillActivityTime(m_services.db, Visibility::of(m_services.session), id, this, row->rec.StartD);
        });
        // Billing alone leaves the rows as they are; a refill is due when the activity turned out
        // to be stale.
        if (outcome.stale)
            afterChange(0);
    }
}

void Schedule::tbGoToContact()
{
    if (const ScheduleRow* row = currentRow(); row && HasAccess())
        ItemCommand::GoToContact(row->rec.client_id);
}

void Schedule::tbGoToproject()
{
    if (const ScheduleRow* row = currentRow(); row && HasAccess())
        ItemCommand::GoToProject(row->rec.accid);
}

void Schedule::Attachment()
{
    if (const ScheduleRow* row = currentRow(); row && HasAccess())
        userAction([&] { ItemCommand::OpenAttachment(m_services.db, row->rec.displayKey()); });
}

void Schedule::EmailText()
{
    if (const ScheduleRow* row = currentRow(); row && HasAccess())
        userAction([&] { ItemCommand::Email(m_services.db, row->rec.displayKey(), false); });
}

void Schedule::EmailAttachment()
{
    const ScheduleRow* row = currentRow();
    // Unlike EmailText, this one also needs the mail program of the menu settings.
    if (!row || !HasAccess() || !m_services.menu.mailProgram)
        return;
    userAction([&] { ItemCommand::Email(m_services.db, row->rec.displayKey(), true); });
}

void Schedule::ShowProperties()
{
    if (const ScheduleRow* row = currentRow(); row && HasAccess())
        userAction([&] { ItemCommand::ShowProperties(m_services.db, row->rec.displayKey(), this); });
}

void Schedule::ShowMenu()
{
    // The menu's entries are set for the current row before it opens, at the grid's top right
    // corner.
    rowChanged();
    m_menu->popup(gridTasks->mapToGlobal(QPoint(gridTasks->width(), 0)));
}

void Schedule::doubleClicked()
{
    // Return and Enter come here as well, through eventFilter, so the keyboard opens the editor in
    // the same way.
    if (!HasAccess() || m_model->rowCount() == 0)
        return;
    // Greyed while its editor is up; a focused widget that is disabled
    // passes the keyboard to the next one, and a host (the planner) would
    // send its commands to that grid from then on.
    gridTasks->clearFocus();
    gridTasks->setEnabled(false);
    Edit();
    // Enabled first, since Qt gives no focus to a disabled widget.
    gridTasks->setEnabled(true);
    gridTasks->setFocus();
}

// ---- dragging and dropping -----------------------------------------------------------------------

QString Schedule::dragText(int leadRow) const
{
    // The pressed row's id leads, then the other selected activities follow in row order, none
    // twice: pressing row 5 with rows 3 and 5 selected gives the ids of 5 and 3. dropActivities
    // selects the first id, so the activity under the pointer ends up selected.
    QList<int> ids;
    if (m_model->isActivityRow(leadRow))
        ids << m_model->scheduleRow(leadRow).rec.displayKey();
    for (int row : selectedRows())
        if (m_model->isActivityRow(row) && !ids.contains(m_model->scheduleRow(row).rec.displayKey()))
            ids << m_model->scheduleRow(row).rec.displayKey();
    return ActivityDragText(ids);
}

bool Schedule::dropActivities(const QString& text, int row)
{
    if (!HasAccess() || row < 0 || row >= m_model->rowCount() || !m_day.isValid())
        return false;
    const std::optional<QList<int>> ids = ParseActivityDragText(text);
    if (!ids)
        return false;
    // A reference into the model's rows: its time is copied into the request before the refill
    // replaces them.
    const ScheduleRow& target = m_model->scheduleRow(row);
    MoveRequest request{.ids = *ids, .day = m_day};
    // An untimed row gives no time: the activities change their day only.
    if (!target.isUntimed())
        request.time = target.time;
    MoveOutcome outcome;
    userAction([&] { outcome = MoveActivities(context(), request); });
    // If nothing moved, the grid is left alone, and false lets eventFilter answer the drop as not
    // taken.
    if (outcome.moved == 0)
        return false;
    afterChange(ids->first());
    // The moved activity is the one selected here: the commands and keys come
    // to this grid, not to the one the drag started from, whose refill has
    // put its selection on an activity the user never chose.
    gridTasks->setFocus(Qt::OtherFocusReason);
    return true;
}

bool Schedule::acceptsDrag(QEvent* event) const
{
    // QDropEvent is the base of Qt's drag-enter and drag-move events, so this one test serves
    // both.
    auto* drag = static_cast<QDropEvent*>(event);
    const QModelIndex at = gridTasks->indexAt(drag->position().toPoint());
    return at.isValid() && drag->mimeData()->hasText() && ParseActivityDragText(drag->mimeData()->text())
           && HasAccess();
}

bool Schedule::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == gridTasks->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
            return AnswerActivityDrop(*static_cast<QDragMoveEvent*>(event), acceptsDrag(event));
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const QModelIndex at = gridTasks->indexAt(drop->position().toPoint());
            // The move is an argument of the answer, so it has been carried out by the time the
            // drag's source hears whether the drop was taken.
            return AnswerActivityDrop(*drop, at.isValid() && dropActivities(DroppedText(*drop), at.row()));
        }
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const QModelIndex at = gridTasks->indexAt(mouse->position().toPoint());
            if (mouse->button() == Qt::RightButton) {
                // A single row follows the pointer; a selection of several stays.
                if (at.isValid() && selectedRows().size() <= 1)
                    selectRow(at.row());
                gridTasks->setFocus();
                // Used up, so that the view does not change a selection of several rows; the menu
                // opens when the button is released.
                return true;
            }
            // Notes a possible drag and lets the press go on to the view, which selects the row.
            // -1 means that no drag can start: another button, an empty slot or no row.
            m_pressRow = mouse->button() == Qt::LeftButton && at.isValid() && m_model->isActivityRow(at.row())
                             ? at.row() : -1;
            m_pressPos = mouse->position().toPoint();
            break;
        }
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            m_pressRow = -1;
            if (mouse->button() == Qt::RightButton) {
                rowChanged();
                m_menu->popup(gridTasks->viewport()->mapToGlobal(mouse->position().toPoint()));
                return true;
            }
            break;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // The distance is the sum of both directions: 6 pixels across and 5 down make 11,
            // enough for a start distance of 10. Smaller movements remain a click.
            if (m_pressRow >= 0 && (mouse->buttons() & Qt::LeftButton)
                && (mouse->position().toPoint() - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
                const QString text = dragText(m_pressRow);
                // Forgotten before the drag begins, because the drag can take the button's release
                // for itself and a later move would then start another.
                m_pressRow = -1;
                if (text.isEmpty() || !HasAccess())
                    return true;
                DragActivities(gridTasks, text);
                // A move used for a drag must not reach the view, which would stretch the
                // selection along with the pointer.
                return true;
            }
            break;
        }
        default: break;
        }
    }
    if (watched == gridTasks) {
        if (IsKeyboardMenuRequest(*event)) {
            // As with the mouse, the menu is set for the current row before it opens.
            rowChanged();
            m_menu->popupBesideRow(*gridTasks, int(ScheduleColumn::WhoWhat));
            return true;
        }
        // In a weekly view the column with the focus shows scroll bars where it needs them, and
        // the others go without.
        if (event->type() == QEvent::FocusIn && m_weekly) {
            gridTasks->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
            gridTasks->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        } else if (event->type() == QEvent::FocusOut && m_weekly) {
            gridTasks->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            gridTasks->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            // Without its scroll bar a column scrolled sideways (by the user,
            // or by a drag out of it) could not be turned back, its times cut
            // to their last digit: it shows from its left edge again.
            gridTasks->horizontalScrollBar()->setValue(0);
        } else if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            switch (key->key()) {
            case Qt::Key_Delete:
                Delete();
                return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                doubleClicked();
                return true;
            // A table view moves along the row with Home and End; used up here, they go to the
            // first and last row of the day instead.
            case Qt::Key_Home:
                selectRow(0);
                return true;
            case Qt::Key_End:
                selectRow(m_model->rowCount() - 1);
                return true;
            default: break;
            }
        }
    }
    // What was not used up above, presses and focus changes among it, goes on to the grid's own
    // handling.
    return QWidget::eventFilter(watched, event);
}

} // namespace tavrell::activities
