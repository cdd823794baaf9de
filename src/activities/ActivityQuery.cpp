/*
 * Turns a list's filter into SQL, reads the matching activities and expands their series into
 * occurrences. LoadActivities runs the whole path: ReadActivityRows takes its condition from
 * BuildReminderWhere, which puts the owners from ScheduleOwnerCondition in front, and
 * ExpandActivities then works on the rows in memory. Reading and expanding must get the same
 * filter, options and day, because the query admits a series only roughly and the expansion
 * settles which of its days are listed. Text and bound values travel together in
 * ReminderCondition, and their order must match throughout.
 */
#include "activities/ActivityQuery.h"

#include "activities/Alarms.h"
#include "activities/Recurrence.h"
#include "controls/FieldEntry.h"
#include "foundation/DBase.h"
#include "foundation/Options.h"
#include "foundation/RecSet.h"
#include "foundation/Session.h"
#include "foundation/SqlDialect.h"

#include <QSqlQuery>

namespace tavrell::activities {

namespace {

// Midnight is the form both day bounds use, so a stored day with a time of day still compares as
// on or after its own day. An invalid day gives an empty value instead of a made-up date.
QVariant dayValue(const QDate& day)
{
    return day.isValid() ? QVariant(QDateTime(day, QTime(0, 0))) : QVariant();
}

/// Builds a condition piece by piece, values beside the text.
class ConditionText {
public:
    ConditionText(const SqlDialect& dialect, const QString& alias) : m_dialect(dialect), m_alias(alias) {}

    // With alias "r", "StartD" becomes "r.StartD"; with an empty alias the bare name is used.
    QString col(const char* name) const
    {
        const QString c = QString::fromLatin1(name);
        return m_alias.isEmpty() ? c : m_alias + u'.' + c;
    }
    ConditionText& operator<<(const QString& text)
    {
        m_text += text;
        return *this;
    }
    /// Appends "?" and binds the value.
    ConditionText& bind(const QVariant& value)
    {
        // The mark and its value are added in one step, which keeps the n-th "?" matched to the
        // n-th value. A "?" appended as plain text would shift every value after it.
        m_text += u'?';
        m_params << m_dialect.bindable(value);
        return *this;
    }
    ConditionText& bindBool(bool value) { return bind(QVariant(value)); }
    QString& text() { return m_text; }
    QVariantList& params() { return m_params; }

private:
    const SqlDialect& m_dialect;
    QString m_alias;
    QString m_text;
    QVariantList m_params;
};

} // namespace

ActivityOptions ActivityOptions::read(const OptionsStore& options)
{
    ActivityOptions o;
    // A store that is not loaded leaves the member defaults, which agree with the fallbacks 1 and
    // 0 below: completed items hidden in both kinds of list.
    if (!options.isLoaded())
        return o;
    o.hideCompletedTodos = options.GetOption(3, QStringLiteral("Options"), 1).toInt() == 1;
    o.showCompletedOfContact = options.GetOption(1, QStringLiteral("Options2"), 0).toInt() == 1;
    return o;
}

ReminderCondition ScheduleOwnerCondition(const Session& session, int ownerId, bool acrossVisible, const QString& column)
{
    ReminderCondition c;
    // Adds to c.params as it builds the text, so calls must come in the order their marks appear
    // in the condition. For {0, 5} it returns "userid IN (?,?)" and appends 0 and 5. Callers pass
    // at least one id, so the brackets are not left empty.
    auto idList = [&](const QList<int>& ids) {
        QStringList marks;
        for (int id : ids) {
            marks << QStringLiteral("?");
            c.params << id;
        }
        return column + QStringLiteral(" IN (") + marks.join(u',') + u')';
    };
    const int me = session.userId();
    // An owner who is not among the visible users keeps this default and is handled as an
    // employee.
    int kind = int(UserKind::Employee);
    for (const VisibleUser& u : session.VisibleUsers)
        if (u.ID == ownerId)
            kind = u.UserType;

    if (!acrossVisible && kind == int(UserKind::Equipment)) {
        c.where = idList({ownerId});
    } else if (!acrossVisible && kind == int(UserKind::Workgroup)) {
        c.where = idList({0, ownerId});
    } else if (acrossVisible || ownerId == me) {
        // Example: user 4 belongs to workgroup 12 and sees employee 9. His own schedule reads
        // owners 0, 4 and 12; with acrossVisible, employee 9 is added. Equipment and workgroups he
        // is no member of stay out in both cases.
        QList<int> ids{0, me};
        for (const VisibleUser& u : session.VisibleUsers) {
            // The user's own id is already in the list and would otherwise be bound twice.
            if (u.ID == me)
                continue;
            if ((acrossVisible && u.UserType == int(UserKind::Employee))
                || (u.UserType == int(UserKind::Workgroup) && u.IsMember))
                ids << u.ID;
        }
        c.where = idList(ids);
    } else {
        // The outer brackets hold the OR together, since the caller joins further conditions with
        // AND. For owner 7 the values are 0, 7 and 7: two for the id list and the last for the
        // subquery.
        c.where = u'(' + idList({0, ownerId}) + QStringLiteral(" OR ") + column
                  + QStringLiteral(" IN (SELECT xu.id FROM users xu WHERE xu.type IN (1, 2) AND xu.id IN "
                                   "(SELECT xe.userid FROM extaccess xe WHERE xe.extid = ?)))");
        c.params << ownerId;
    }
    return c;
}

QVariant AfterDaysBound(const QDate& lastDay)
{
    // The empty bound is compared as NULL, which is true for no row, so a window without a last
    // day finds nothing.
    if (!lastDay.isValid())
        return {};
    if (lastDay >= controls::LastFieldDay())
        return QDateTime(lastDay, QTime(23, 59, 59));
    // A last day of 3 May gives 4 May 00:00, so with "<" an activity stored at 3 May 17:00 is
    // still included.
    return dayValue(lastDay.addDays(1));
}

// The text has the shape ((window, kind, completion) OR (past due)) AND phase, type, priority and
// tag. What follows the OR group therefore narrows past-due rows too, while the window and the
// first completion test do not touch them.
ReminderCondition BuildReminderWhere(const Session& session, const SqlDialect& dialect, const ActivityFilter& filter,
                                     const ActivityOptions& options, const QDate& today, const QString& alias)
{
    ConditionText t(dialect, alias);
    const bool plain = filter.mode == ListMode::Plain;
    const bool anyOld = filter.oldTasks || filter.oldTimed;
    const QString startD = t.col("StartD");
    const QString isTask = t.col("IsTask");
    const QString status = t.col("status");

    // The second bracket is opened only for a past-due part; it is closed before the OR, and the
    // first one after that part.
    t << (anyOld ? QStringLiteral("((") : QStringLiteral("("));
    if (filter.from.isValid()) {
        // Whole days: a stored day that carries a time of day still falls on its day.
        const QDate lastDay = filter.to;
        const QVariant afterLast = AfterDaysBound(lastDay);
        // A single activity must start inside the window. A series needs only to start before the
        // window's end and not end before its first day: one begun in January without an end is
        // read for a week in May, and the expansion decides whether a day falls there.
        t << QStringLiteral("((") << t.col("IsRecurring") << QStringLiteral(" = ");
        t.bindBool(false) << QStringLiteral(" AND ") << startD << QStringLiteral(" >= ");
        t.bind(dayValue(filter.from)) << QStringLiteral(" AND ") << startD << QStringLiteral(" < ");
        t.bind(afterLast) << QStringLiteral(") OR (") << t.col("IsRecurring") << QStringLiteral(" = ");
        t.bindBool(true) << QStringLiteral(" AND ") << startD << QStringLiteral(" < ");
        t.bind(afterLast) << QStringLiteral(" AND (") << t.col("RHasEnd") << QStringLiteral(" = ");
        t.bindBool(false) << QStringLiteral(" OR ") << t.col("REndDate") << QStringLiteral(" >= ");
        t.bind(dayValue(filter.from)) << QStringLiteral(")))");
    } else {
        // Without a window this floor still supplies a first condition, as the parts below begin
        // with AND. It also leaves out rows that have no start day.
        t << startD << QStringLiteral(" >= ");
        t.bind(dayValue(QDate(1900, 1, 1)));
    }
    // A timed activity whose start time is missing has no place among the
    // times: it is listed with the untimed items.
    if (filter.taskKind == TaskKind::TimedOnly) {
        t << QStringLiteral(" AND ") << isTask << QStringLiteral(" = ");
        t.bindBool(false) << QStringLiteral(" AND ") << t.col("StartT") << QStringLiteral(" IS NOT NULL");
    } else if (filter.taskKind == TaskKind::TodosOnly) {
        t << QStringLiteral(" AND (") << isTask << QStringLiteral(" = ");
        t.bindBool(true) << QStringLiteral(" OR ") << t.col("StartT") << QStringLiteral(" IS NULL)");
    }
    // The two rules never apply together. A contact's list goes by showCompletedOfContact alone,
    // whatever the mode or showCompleted say; a project's or marketing list's plain list without a
    // contact falls under the first rule.
    if ((options.hideCompletedTodos && filter.contactId == 0 && !filter.showCompleted && plain)
        || (!options.showCompletedOfContact && filter.contactId > 0))
        t << QStringLiteral(" AND ") << status << QStringLiteral(" < 100");

    // The past-due part. The carry-over form only chooses the shape of the
    // part the past-due flags ask for; without a flag there is no such part.
    if (anyOld) {
        t << QStringLiteral(") OR (");
        bool hideDone = true;
        int todo = -1; // -1 either kind, 0 timed, 1 untimed
        if (filter.carryOverdue) {
            // Here the kind comes from taskKind, not from which past-due flag is set.
            todo = filter.taskKind == TaskKind::TimedOnly ? 0 : filter.taskKind == TaskKind::TodosOnly ? 1 : -1;
            hideDone = options.hideCompletedTodos && plain;
        } else if (!(filter.oldTasks && filter.oldTimed)) {
            todo = filter.oldTasks ? 1 : 0;
        }
        if (todo >= 0) {
            t << isTask << QStringLiteral(" = ");
            t.bindBool(todo == 1) << QStringLiteral(" AND ");
        }
        t << startD << QStringLiteral(" < ");
        t.bind(dayValue(today));
        if (hideDone)
            t << QStringLiteral(" AND ") << status << QStringLiteral(" < 100");
        t << QStringLiteral("))");
    } else {
        t << QStringLiteral(")");
    }

    if (plain)
        t << QStringLiteral(" AND ") << t.col("isphase") << QStringLiteral(" = 0");
    // For type and priority 0 is a real value to filter by, so "all" is negative; for the ids
    // below 0 means no restriction.
    if (filter.type >= 0) {
        t << QStringLiteral(" AND ") << t.col("Type") << QStringLiteral(" = ");
        t.bind(filter.type);
    }
    if (filter.priority >= 0) {
        t << QStringLiteral(" AND ") << t.col("Priority") << QStringLiteral(" = ");
        t.bind(filter.priority);
    }
    // Only the first id set is tested, in the order project, contact, list. The tag filter counts
    // only when all three are 0.
    if (filter.fileId != 0) {
        t << QStringLiteral(" AND ") << t.col("accid") << QStringLiteral(" = ");
        t.bind(filter.fileId);
    } else if (filter.contactId != 0) {
        t << QStringLiteral(" AND ") << t.col("client_id") << QStringLiteral(" = ");
        t.bind(filter.contactId);
    } else if (filter.listId != 0) {
        t << QStringLiteral(" AND ") << t.col("listid") << QStringLiteral(" = ");
        t.bind(filter.listId);
    } else {
        switch (filter.tagFilter) {
        case TagFilter::HasContact: t << QStringLiteral(" AND ") << t.col("client_id") << QStringLiteral(" <> 0"); break;
        case TagFilter::HasProject: t << QStringLiteral(" AND ") << t.col("accid") << QStringLiteral(" <> 0"); break;
        case TagFilter::HasList: t << QStringLiteral(" AND ") << t.col("listid") << QStringLiteral(" <> 0"); break;
        case TagFilter::NoContact: t << QStringLiteral(" AND ") << t.col("client_id") << QStringLiteral(" = 0"); break;
        case TagFilter::NoProject: t << QStringLiteral(" AND ") << t.col("accid") << QStringLiteral(" = 0"); break;
        case TagFilter::NoList: t << QStringLiteral(" AND ") << t.col("listid") << QStringLiteral(" = 0"); break;
        case TagFilter::Any: break;
        }
    }

    // The owners come first, as their own conjunct.
    const ReminderCondition owners = ScheduleOwnerCondition(session, filter.userId, filter.tagged(), t.col("userid"));
    ReminderCondition result;
    // Values are matched to marks by position, so the owners' values must precede the others just
    // as their text does. The brackets keep an OR inside the text from escaping the owner
    // restriction.
    result.where = owners.where + QStringLiteral(" AND (") + t.text() + u')';
    result.params = owners.params + t.params();
    // Entry order among equal days and times, and the untimed first as
    // SQLite puts them: a server hands equal rows back in any order and its
    // NULLs last, so a list shuffled at each refresh.
    const QString byTime = QStringLiteral(" ORDER BY ") + startD + QStringLiteral(", ") + t.col("StartT")
                           + dialect.sortDirection(false) + QStringLiteral(", ") + t.col("id");
    if (filter.mode == ListMode::Plan || filter.order == ActivityOrder::DayAndTime)
        result.orderBy = byTime;
    return result;
}

QList<ReminderRec> ReadActivityRows(DBase& db, const Session& session, const ActivityFilter& filter,
                                    const ActivityOptions& options, const QDate& today)
{
    // The alias must match "reminder r" in the FROM clause; the joined tables have an id column as
    // well, so bare names would be ambiguous.
    const ReminderCondition c = BuildReminderWhere(session, db.dialect(), filter, options, today, QStringLiteral("r"));
    // One query brings the names along, so each row has its own names; only
    // the columns a list shows are read, forward-only, as a list may run to
    // tens of thousands of activities.
    // Deleting a contact leaves its activities: one of a contact deleted
    // since is read as about nobody, with no name and no contact commands.
    QString columns;
    for (const QString& column : ReminderListColumns())
        columns += column == QLatin1String("client_id") ? QStringLiteral("COALESCE(rc.id, 0) AS client_id, ")
                                                          : QStringLiteral("r.") + column + QStringLiteral(", ");
    // Left joins keep activities that have no contact, project or list; their names come back as
    // NULL.
    const QString sql = QStringLiteral("SELECT ") + columns
                        + QStringLiteral("rc.Name AS clientname, rf.accnum AS projectname, "
                                         "rl.ListName AS listname FROM reminder r "
                                         "LEFT JOIN clients rc ON rc.id = r.client_id "
                                         "LEFT JOIN files rf ON rf.id = r.accid "
                                         "LEFT JOIN lists rl ON rl.id = r.listid WHERE ")
                        + c.where + c.orderBy;
    QList<ReminderRec> rows;
    db.readRows(sql, c.params, [&](QSqlQuery& query) { rows = ReadReminderRows(query, true); });
    return rows;
}

QList<ReminderRec> ExpandActivities(const QList<ReminderRec>& rows, const ActivityFilter& filter,
                                    const ActivityOptions& options, const QDate& today)
{
    const bool plain = filter.mode == ListMode::Plain;
    // Governs occurrences only. Completed stored rows were already dealt with by the query, but
    // the status of a single occurrence is known only after expansion.
    const bool keepDone = filter.mode == ListMode::Plan
                          || (!options.hideCompletedTodos && plain && filter.contactId == 0)
                          || (options.showCompletedOfContact && filter.contactId > 0);
    ExpandRequest request;
    request.from = filter.from;
    // Without a first day there is no window, so a leftover last day is not passed on.
    request.to = filter.from.isValid() ? filter.to : QDate();
    request.today = today;
    request.oldTimed = filter.oldTimed;
    request.oldTasks = filter.oldTasks;
    // Joining the bits gives a number above 0 as soon as one id is set: 0, 12 and 0 give 12.
    request.tagged = (filter.fileId | filter.listId | filter.contactId) > 0;
    request.tasksOnly = filter.taskKind == TaskKind::TodosOnly;

    QList<ReminderRec> items;
    items.reserve(rows.size());
    for (const ReminderRec& row : rows) {
        // Drops, among others, the past-due rows the query let in. A series passes, since its
        // StartD is its first day and says nothing about the day asked for.
        if (filter.dayOnly && !row.IsRecurring && row.StartD != filter.from)
            continue;
        items.append(row);
        if (!row.IsRecurring)
            continue;
        for (ReminderRec& occurrence : ExpandRecurrence(row, request))
            if (occurrence.status != 100 || keepDone)
                items.append(std::move(occurrence));
    }
    return items;
}

QList<ReminderRec> LoadActivities(DBase& db, const Session& session, const ActivityFilter& filter,
                                  const ActivityOptions& options, const QDate& today, Alarms* alarms)
{
    QList<ReminderRec> items = ExpandActivities(ReadActivityRows(db, session, filter, options, today), filter,
                                                options, today);
    // Reached only when the read succeeded, so a failed one leaves the alarms as they were.
    // LoadAlarms runs its own query and ignores this filter; while an alarm is being shown it
    // queues the rebuild, which then happens after this returns.
    if (alarms)
        alarms->LoadAlarms();
    return items;
}

} // namespace tavrell::activities
