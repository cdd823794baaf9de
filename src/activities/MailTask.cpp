/*
 * Writes a mailing reminder into the reminder table and works out which days of a calendar window
 * hold open activities. MonthViewWindow::of turns a month into a first and last day that can be
 * handed to BusyDays. BusyDays collects into one set from two queries: single activities give
 * their stored day directly, while a series row holds only a start day and a pattern, so it is
 * expanded in memory by ExpandRecurrence. SQL drops phases and completed rows; the done days of a
 * series can only be dropped after expansion.
 */
#include "activities/MailTask.h"

#include "activities/ActivityQuery.h"
#include "activities/CompletedOccurrences.h"
#include "activities/Recurrence.h"
#include "activities/ReminderRec.h"
#include "controls/FieldEntry.h"
#include "foundation/DBase.h"
#include "foundation/RecSet.h"
#include "foundation/Session.h"
#include "foundation/SqlDialect.h"
#include "shell/HistoryItems.h"

#include <QSqlQuery>
#include <algorithm>

namespace tavrell::activities {

namespace {

// A stored date is converted by column type first, since engines hold dates differently; a value
// that yields no date ends as an invalid QDate.
QDate storedDay(const QVariant& value)
{
    return SqlDialect::fromStorage(value, ColumnType::Date).toDateTime().date();
}

} // namespace

int AddMailTask(DBase& db, const Session& session, int contactId, const QString& text, const QDate& day)
{
    // An empty cursor to add through: nothing of the table is read.
    auto rs = db.OpenRecordset(QStringLiteral("SELECT * FROM reminder WHERE id = ?"), {-1});
    rs->AddNew();
    rs->setCols(QStringLiteral("client_id"), contactId);
    rs->setCols(QStringLiteral("userid"), session.userId());
    // Without a valid day the column is set to Null, and BusyDays then passes the row over,
    // because Null meets neither of its StartD bounds.
    rs->setCols(QStringLiteral("StartD"), day.isValid() ? QVariant(QDateTime(day, QTime(0, 0))) : QVariant());
    rs->setCols(QStringLiteral("IsTask"), true);
    // No recurrence, stated: the lists of a window of days and the busy days
    // take a single activity by IsRecurring false, and a column left empty
    // is neither.
    rs->setCols(QStringLiteral("IsRecurring"), false);
    rs->setCols(QStringLiteral("RHasEnd"), false);
    rs->setCols(QStringLiteral("status"), 0);
    rs->setCols(QStringLiteral("Priority"), 3);
    rs->setCols(QStringLiteral("Type"), shell::GetActivityTypeIndex(QStringLiteral("Mail")));
    rs->setCols(QStringLiteral("theText"), text);
    for (const char* column : {"isphase", "projpar", "listpar", "listid"})
        rs->setCols(QLatin1String(column), 0);
    for (int slot = 0; slot < AlarmSlots; ++slot)
        rs->setCols(alarmColumn(slot), QVariant());
    rs->Update();
    return int(rs->newKey());
}

MonthViewWindow MonthViewWindow::of(int year, int month, Qt::DayOfWeek firstDayOfWeek)
{
    const QDate firstOfMonth(year, month, 1);
    // Adding 7 keeps the remainder from going negative. A 1st on a Wednesday (3) in weeks that
    // open on Sunday (7) gives (3 - 7 + 7) % 7 = 3, so the window opens three days before it.
    int column = (firstOfMonth.dayOfWeek() - int(firstDayOfWeek) + 7) % 7;
    // A month that begins a week shows the whole week before it.
    if (column == 0)
        column = 7;
    MonthViewWindow window;
    window.first = firstOfMonth.addDays(-column);
    window.last = window.first.addDays(Days - 1);
    return window;
}

QSet<QDate> BusyDays(DBase& db, const Session& session, int employeeId, const QDate& first, const QDate& last)
{
    QSet<QDate> busy;
    if (!first.isValid() || !last.isValid() || last < first)
        return busy;
    const ReminderCondition owners = ScheduleOwnerCondition(session, employeeId, false, QStringLiteral("userid"));
    const SqlDialect& dialect = db.dialect();
    const QVariant from = dialect.bindable(QDateTime(first, QTime(0, 0)));
    // A calendar's window may reach past the last day a date field stores;
    // such a day sorts before the stored ones on SQLite, as text.
    const QVariant to = dialect.bindable(QDateTime(std::min(last, controls::LastFieldDay()), QTime(0, 0)));
    const QVariant no = dialect.bindable(false);
    const QVariant yes = dialect.bindable(true);

    // Values bind by position: the owner condition opens both WHERE clauses, so its parameters
    // must lead both lists.
    QVariantList params = owners.params;
    params << from << to << no;
    db.readRows(QStringLiteral("SELECT DISTINCT StartD FROM reminder WHERE ") + owners.where
                    + QStringLiteral(" AND StartD >= ? AND StartD <= ? AND status < 100 AND IsRecurring = ? "
                                     "AND isphase = 0"),
                params, [&](QSqlQuery& q) {
                    while (q.next())
                        busy.insert(storedDay(q.value(0)));
                });

    params = owners.params;
    params << to << no << yes << from << yes;
    // StartD is the first day of the series here, so it has only an upper bound: a series begun
    // years ago may still fall in the window. One whose end lies before `first` is not read.
    db.readRows(QStringLiteral("SELECT ") + SeriesPatternColumns() + QStringLiteral(" FROM reminder WHERE ")
                    + owners.where
                    + QStringLiteral(" AND StartD <= ? AND (RHasEnd = ? OR (RHasEnd = ? AND REndDate >= ?)) "
                                     "AND status < 100 AND IsRecurring = ? AND isphase = 0"),
                params, [&](QSqlQuery& q) {
                    // `today` must be valid or ExpandRecurrence returns nothing. With both bounds
                    // set and no past option on, it has no other effect on the result.
                    const ExpandRequest window{.from = first, .to = last, .today = first};
                    while (q.next()) {
                        const ReminderRec series = ReadSeriesPattern(q, 0);
                        // The expansion also returns days already done, so those are sifted out
                        // here.
                        for (const ReminderRec& occurrence : ExpandRecurrence(series, window))
                            if (occurrence.StartD >= first && occurrence.StartD <= last
                                && IsOccurrenceCompleted(occurrence, occurrence.StartD) != 100)
                                busy.insert(occurrence.StartD);
                    }
                });
    return busy;
}

} // namespace tavrell::activities
