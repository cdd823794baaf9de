/*
 * Turns loaded activities into the ordered rows, texts and totals of a task list. LoadTaskFill
 * queries with the filter made from the settings; BuildTaskFill counts progress, drops the series
 * rows and orders the rest by date or by phase. The rows leave it without texts, which WordTaskRow
 * makes later from the settings and context kept in the fill. A sort on AssignedTo or Description
 * compares those texts, so the rows must be worded before it.
 */
#include "activities/TaskList.h"

#include "foundation/DateText.h"

#include <QDateTime>
#include <QRegularExpression>
#include <algorithm>

namespace tavrell::activities {

namespace {

/// -1, 0 or 1.
template <typename T>
int sign(const T& a, const T& b)
{
    // Needs only operator<, so it serves days, times and numbers alike; two values neither of
    // which is less count as equal.
    return a < b ? -1 : (b < a ? 1 : 0);
}

/// Days first, a record without a day after every dated one.
int compareDays(const QDate& a, const QDate& b)
{
    if (a.isValid() != b.isValid())
        return a.isValid() ? -1 : 1;
    return sign(a, b);
}

/// Within a day an untimed record comes before the timed ones.
int compareTimes(const QDateTime& a, const QDateTime& b)
{
    if (a.isValid() != b.isValid())
        return a.isValid() ? 1 : -1;
    if (!a.isValid())
        return 0;
    // Only the time of day counts here, whatever date StartT carries; the day was already compared
    // through StartD.
    return sign(a.time(), b.time());
}

int compareIds(const ReminderRec& a, const ReminderRec& b)
{
    // The last tie-break of both the date order and the header sort, so rows with the same day or
    // text keep a fixed order.
    if (const int c = sign(a.displayKey(), b.displayKey()))
        return c;
    return sign(a.id, b.id);
}

int compareWhen(const ReminderRec& a, const ReminderRec& b)
{
    if (const int c = compareDays(a.StartD, b.StartD))
        return c;
    return compareTimes(a.StartT, b.StartT);
}

/// The first line of a text, with " (more...)" when it had more.
QString firstLineMore(const QString& text)
{
    QString trimmed = text;
    // Trailing line breaks go first, so that "Call\r\n" reads as a single line and gets no
    // "(more...)".
    while (trimmed.endsWith(u'\n') || trimmed.endsWith(u'\r'))
        trimmed.chop(1);
    const qsizetype end = trimmed.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    if (end < 0)
        return trimmed;
    return trimmed.left(end) + QStringLiteral(" (more...)");
}

QString dateMarker(const QDate& day, const QDate& today)
{
    // In the current year 7 March reads "(3/7) "; other years take the full short date.
    if (day.isValid() && day.year() == today.year())
        return QStringLiteral("(%1/%2) ").arg(day.month()).arg(day.day());
    return u'(' + FormatShortDate(day) + QStringLiteral(") ");
}

} // namespace

ActivityFilter TaskListSettings::filter() const
{
    ActivityFilter f;
    f.mode = phaseTree() ? ListMode::Plan : ListMode::Plain;
    f.oldTasks = displayOldTasks;
    f.oldTimed = displayOldTimed;
    f.taskKind = listType == 1 ? TaskKind::TodosOnly : listType == 2 ? TaskKind::TimedOnly : TaskKind::Both;
    f.type = typeFilter;
    f.showCompleted = showCompleted != 0;
    f.priority = priorityFilter;
    f.from = startday;
    f.to = endday;
    f.contactId = person;
    f.userId = userId;
    f.fileId = project;
    f.listId = list;
    // The setting is a plain number, so it is range-checked before the cast; the default -1 and
    // any other code outside 1 to 6 mean no tag filter.
    f.tagFilter = (tagFilter >= 1 && tagFilter <= 6) ? TagFilter(tagFilter) : TagFilter::Any;
    f.carryOverdue = isTodo;
    f.dayOnly = false;
    return f;
}

TaskProgress CountTaskProgress(const QList<ReminderRec>& items)
{
    TaskProgress p;
    for (const ReminderRec& rec : items) {
        if (rec.IsRecurring || rec.isphase != 0)
            continue;
        ++p.numItems;
        if (rec.status == 100) {
            ++p.completed;
            p.completedMinutes += rec.duration;
        } else if (rec.status != 0) {
            ++p.partial;
            // Hundredths of a minute, rounded to the nearest minute with halves to even.
            const qint64 hundredths = p.partialMinutes * 100 + qint64(rec.status) * rec.duration;
            qint64 whole = hundredths / 100;
            qint64 rest = hundredths % 100;
            // Division truncates toward zero, so a negative sum is shifted to a remainder of 0 to
            // 99 before the half test: -250 gives -2 and -50, becomes -3 and 50, and rounds to -2.
            if (rest < 0) {
                rest += 100;
                --whole;
            }
            if (rest > 50 || (rest == 50 && whole % 2 != 0))
                ++whole;
            p.partialMinutes = whole;
        }
        // Added whatever the status, as incompleteMinutes() subtracts the completed and partial
        // minutes from this total.
        p.totalMinutes += rec.duration;
    }
    return p;
}

QString MinutestoHours(qint64 minutes)
{
    qint64 hours = minutes / 60;
    // Rounds down where division would round toward zero, which keeps the minutes left between 0
    // and 59: -90 gives -2 hours and 30 minutes.
    if (minutes % 60 != 0 && minutes < 0)
        --hours;
    const qint64 rest = minutes - hours * 60;
    return QString::number(hours) + QStringLiteral(" Hr(s)  ") + QString::number(rest) + QStringLiteral(" Min(s)");
}

int GetPri(const QString& name)
{
    if (name == QLatin1String("High"))
        return 1;
    if (name == QLatin1String("Normal"))
        return 2;
    if (name == QLatin1String("Low"))
        return 3;
    return 0;
}

bool TaskDateLess(const ReminderRec& a, const ReminderRec& b)
{
    if (a.IsRecurring != b.IsRecurring)
        return a.IsRecurring;
    if (const int c = compareWhen(a, b))
        return c < 0;
    return compareIds(a, b) < 0;
}

void OrderTasksByDate(QList<ReminderRec>& items)
{
    // Stable, so records that tie even on id stay in the order they were loaded.
    std::stable_sort(items.begin(), items.end(), TaskDateLess);
}

TaskRow MakeTaskRow(const ReminderRec& rec, int level, const TaskListSettings& settings, const TaskRowContext& context)
{
    TaskRow row;
    row.rec = rec;
    row.level = level;
    WordTaskRow(row, settings, context);
    return row;
}

void WordTaskRow(TaskRow& row, const TaskListSettings& settings, const TaskRowContext& context)
{
    // A worded row is left as it is, even when called with other settings; new settings show only
    // in rows that are not worded yet.
    if (row.worded)
        return;
    row.worded = true;
    const ReminderRec& rec = row.rec;
    const int level = row.level;
    row.phase = rec.isphase != 0;
    row.finished = rec.status == 100;

    QString prefix;
    QString marker;
    // A completed activity gets no percentage, date marker, past-due or due-today mark.
    if (rec.status < 100) {
        if (rec.status > 0)
            prefix = QString::number(rec.status) + QStringLiteral("% Complete ");
        // Compares days only, so an item due earlier today is not past due. An open item without a
        // day counts as past due; a phase never does.
        row.pastDue = !row.phase && (!rec.StartD.isValid() || rec.StartD < context.today);
        // The marker stands in for the date only where the When column does not show it.
        if (row.pastDue && !settings.dateShown() && settings.displayOldTasks)
            marker = dateMarker(rec.StartD, context.today);
        row.dueToday = !row.pastDue && rec.StartD == context.today && settings.dateShown() && !row.phase
                       && !settings.phaseTree();
    }

    if (rec.StartD.isValid()) {
        row.when = FormatShortDate(rec.StartD);
        // The time is left out in project and list views and in condensed rows; a contact's list
        // still shows it.
        if (settings.project == 0 && settings.list == 0 && !settings.condensed && rec.StartT.isValid())
            row.when += QStringLiteral("  ") + FormatMediumTime(rec.StartT.time());
    }

    if (settings.tagged()) {
        // The employeeName callback is optional and is tested first, because calling an empty
        // std::function throws.
        row.assignedTo = row.phase ? QStringLiteral("[Phase]")
                                   : (context.employeeName ? context.employeeName(rec.userid) : QString());
        if (settings.phaseTree())
            row.assignedTo = IndentText(row.assignedTo, level);
    }

    QString tags = prefix;
    // Contact, project and list are each named only when the list is not already limited to one of
    // them, where the name would repeat on every row.
    if (settings.person == 0 && rec.client_id != 0)
        tags += rec.ClientName + u' ';
    if (settings.project == 0 && rec.accid != 0)
        tags += u'(' + context.projectTerm.left(1) + QStringLiteral(") ") + rec.ProjectName + u' ';
    if (settings.list == 0 && rec.listid != 0)
        tags += QStringLiteral("(L) ") + rec.ListName + u' ';
    // The dash separates the tags from the text and is left out without tags; a date marker alone
    // does not bring it in. A half-done item can read "(3/7) 50% Complete - Call back".
    QString text = tags.isEmpty() ? marker + rec.theText : marker + tags + QStringLiteral("- ") + rec.theText;
    if (settings.phaseTree() || settings.condensed)
        text = firstLineMore(text);
    // Indented after the cut to one line, so the indent applies to the text finally shown.
    if (settings.phaseTree())
        text = IndentText(text, level);
    row.description = text;
}

void TaskFill::word(qsizetype from, qsizetype to)
{
    // The range is clamped to the rows present, so a caller may ask past either end; an empty or
    // reversed range does nothing.
    for (qsizetype i = std::max<qsizetype>(0, from); i < std::min(to, rows.size()); ++i)
        WordTaskRow(rows[i], settings, context);
}

int CompareTaskRows(const TaskRow& a, const TaskRow& b, TaskColumn column, bool direction)
{
    int c = 0;
    bool byDate = false;
    switch (column) {
    case TaskColumn::Type:
        c = sign(a.rec.Type, b.rec.Type);
        byDate = true;
        break;
    case TaskColumn::When:
        c = compareWhen(a.rec, b.rec);
        byDate = true;
        break;
    case TaskColumn::AssignedTo:
        c = QString::compare(a.assignedTo, b.assignedTo, Qt::CaseInsensitive);
        break;
    case TaskColumn::Description:
        c = QString::compare(a.description, b.description, Qt::CaseInsensitive);
        break;
    }
    // QString::compare promises only the sign of its result, so it is reduced to -1, 0 or 1 like
    // the other comparisons.
    c = c < 0 ? -1 : (c > 0 ? 1 : 0);
    // True: text rising, dates and types falling; false the other way round.
    const bool rising = byDate ? !direction : direction;
    if (c != 0)
        return rising ? c : -c;
    const int ids = compareIds(a.rec, b.rec);
    // Follows direction itself and not rising, so on a text column the ties run opposite to the
    // text.
    return direction ? -ids : ids;
}

TaskFill BuildTaskFill(QList<ReminderRec> items, const TaskListSettings& settings, const TaskRowContext& context)
{
    TaskFill fill;
    fill.settings = settings;
    fill.context = context;
    // Counted before the records are moved out of items into the rows below.
    fill.progress = CountTaskProgress(items);
    items.removeIf([](const ReminderRec& rec) { return rec.IsRecurring; });
    if (settings.phaseTree()) {
        PhaseOrdering plan = OrderByPhase(settings.whereFrom, items);
        fill.rows.reserve(plan.items.size());
        // levels runs parallel to items, so each record takes the depth at its own index; in a
        // plain list the level stays 0.
        for (qsizetype i = 0; i < plan.items.size(); ++i)
            fill.rows.append(TaskRow{.rec = std::move(plan.items[i]), .level = plan.levels[i]});
    } else {
        OrderTasksByDate(items);
        fill.rows.reserve(items.size());
        for (ReminderRec& rec : items)
            fill.rows.append(TaskRow{.rec = std::move(rec)});
    }
    return fill;
}

TaskFill LoadTaskFill(DBase& db, const Session& session, const TaskListSettings& settings,
                      const ActivityOptions& options, const TaskRowContext& context, Alarms* alarms)
{
    // The query and the row marks use the same context.today, so a fill made around midnight does
    // not mix two days.
    return BuildTaskFill(LoadActivities(db, session, settings.filter(), options, context.today, alarms), settings,
                         context);
}

} // namespace tavrell::activities
