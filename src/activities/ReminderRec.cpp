/*
 * Carries activities between rows of the reminder table and ReminderRec values. ReadReminderRec
 * takes the current row of a cursor and ReadReminderRows a whole query; both pass a column getter
 * to fillReminderRec, so the mapping from columns to fields is kept in one place. WriteReminderRec
 * is the reverse, but only sets columns: opening the edit and saving it are left to the caller.
 * The StartD column serves two purposes, the day of a single activity and the first day of a
 * series, and reading and writing must agree on that. CopyReminderRec makes the dated copies that
 * a series is shown by.
 */
#include "activities/ReminderRec.h"

#include "activities/CompletedOccurrences.h"
#include "foundation/DBase.h"
#include "foundation/DateText.h"
#include "foundation/DbError.h"
#include "foundation/RecSet.h"
#include "foundation/Schema.h"
#include "foundation/SqlDialect.h"

#include <QHash>
#include <QSqlQuery>
#include <QSqlRecord>
#include <unordered_map>

namespace tavrell::activities {

using namespace Qt::StringLiterals;

namespace {

// Brings the forms a date or time can arrive in down to one. A bare date gets midnight and a bare
// time gets ZeroDate as its day; Null, unreadable text and other types give an invalid QDateTime,
// which the callers treat as no value.
QDateTime dateTimeOf(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDateTime: return value.toDateTime();
    case QMetaType::QDate: return QDateTime(value.toDate(), QTime(0, 0));
    case QMetaType::QTime: return value.toTime().isValid() ? QDateTime(ZeroDate(), value.toTime()) : QDateTime();
    case QMetaType::QString: return ReadDateTimeText(value.toString()).value_or(QDateTime());
    default: return {};
    }
}

QDate dayOf(const QVariant& value)
{
    const QDateTime dt = dateTimeOf(value);
    return dt.isValid() ? dt.date() : QDate();
}

// Keeps hour and minute only, on the common ZeroDate, so that two times compare equal whatever day
// or seconds they were stored with: 14:30:45 becomes 14:30. A bare date counts as midnight, not as
// a missing time.
QDateTime timeOf(const QVariant& value)
{
    const QDateTime dt = dateTimeOf(value);
    if (!dt.isValid())
        return {};
    return QDateTime(ZeroDate(), QTime(dt.time().hour(), dt.time().minute()));
}

// An invalid value must reach the column as Null. A day is stored as a QDateTime at midnight, the
// same form DateOrNull gives.
QVariant orNull(const QDateTime& value) { return value.isValid() ? QVariant(value) : QVariant(); }
QVariant orNull(const QDate& value) { return value.isValid() ? QVariant(QDateTime(value, QTime(0, 0))) : QVariant(); }

} // namespace

QString alarmColumn(int slot)
{
    switch (slot) {
    case 0: return QStringLiteral("AlarmT");
    case 1: return QStringLiteral("AlarmT2");
    case 2: return QStringLiteral("AlarmT3");
    case 3: return QStringLiteral("AlarmT4");
    default: return {};
    }
}

// Strips the time of day: 5 March 14:30 becomes 5 March 00:00. What cannot be read as a date
// becomes Null rather than an error.
QVariant DateOrNull(const QVariant& value)
{
    const QDate day = dayOf(value);
    return day.isValid() ? QVariant(QDateTime(day, QTime(0, 0))) : QVariant();
}

QVariant TimeOrNull(const QVariant& value)
{
    return orNull(timeOf(value));
}

namespace {

// Fills `rec` from one row; `get` gives a column's typed value by name, Null
// for Null. Shared by the cursor and the forward-only list read.
template <typename Get>
void fillReminderRec(ReminderRec& rec, const Get& get, bool withNames)
{
    // Null reads as 0, so a missing link such as client_id and a stored 0 look the same
    // afterwards.
    auto integer = [&](QLatin1StringView column) { return get(column).toInt(); };
    rec.client_id = integer("client_id"_L1);
    rec.userid = integer("userid"_L1);
    rec.id = integer("id"_L1);
    rec.accid = integer("accid"_L1);
    rec.listid = integer("listid"_L1);
    rec.StartD = dayOf(get("StartD"_L1));
    rec.StartT = dateTimeOf(get("StartT"_L1));
    rec.EndT = timeOf(get("EndT"_L1));
    rec.Type = integer("Type"_L1);
    rec.Priority = integer("Priority"_L1);
    rec.status = integer("status"_L1);
    static const QLatin1StringView alarms[AlarmSlots] = {"AlarmT"_L1, "AlarmT2"_L1, "AlarmT3"_L1, "AlarmT4"_L1};
    for (int slot = 0; slot < AlarmSlots; ++slot)
        rec.Alarm[slot] = dateTimeOf(get(alarms[slot]));
    rec.IsTask = get("IsTask"_L1).toBool();
    rec.theText = get("theText"_L1).toString();
    rec.isphase = integer("isphase"_L1);
    rec.projpar = integer("projpar"_L1);
    rec.listpar = integer("listpar"_L1);
    rec.duration = integer("duration"_L1);
    rec.attachment = get("attachment"_L1).toString();
    // The three names are not columns of the reminder table, so a query must supply them itself
    // before `withNames` may be set.
    if (withNames) {
        rec.ClientName = get("clientname"_L1).toString();
        rec.ProjectName = get("projectname"_L1).toString();
        rec.ListName = get("listname"_L1).toString();
    }
    // For a single activity the read ends here and the pattern fields keep what `rec` held before;
    // rely on them only when IsRecurring is set.
    rec.IsRecurring = get("IsRecurring"_L1).toBool();
    if (!rec.IsRecurring)
        return;
    rec.RecurrenceType = integer("RecurrenceType"_L1);
    rec.Interval = integer("Interval"_L1);
    rec.Instance = integer("Instance"_L1);
    rec.DayOfMonth = integer("DayOfMonth"_L1);
    rec.MonthOfYear = integer("MonthOfYear"_L1);
    rec.DayOfWeekMask = integer("DayOfWeekMask"_L1);
    rec.RHasEnd = get("RHasEnd"_L1).toBool();
    // The end date counts only with its flag, so an old date left in the column is not taken up.
    if (rec.RHasEnd)
        rec.REndDate = dayOf(get("REndDate"_L1));
    // The series keeps its first day apart from StartD, because an occurrence made from it gets a
    // StartD of its own. WriteReminderRec stores a series from SeriesStart.
    rec.SeriesStart = rec.StartD;
    rec.RCompleted = ReadCompletedDays(get("RCompleted"_L1));
}

} // namespace

void ReadReminderRec(ReminderRec& rec, const RecSet& items, const RecSet* names)
{
    // The names come from their own cursor, which may be another one.
    fillReminderRec(
        rec,
        [&](QLatin1StringView column) {
            // Only the three name columns go to the second cursor. When `names` is null they are
            // not asked for at all, because the last argument below is then false.
            const QString name(column);
            if (names && (column == "clientname"_L1 || column == "projectname"_L1 || column == "listname"_L1))
                return names->ColsWithNull(name);
            return items.ColsWithNull(name);
        },
        names != nullptr);
}

// Must hold each reminder column that fillReminderRec asks for: ReadReminderRows throws on one
// that the query does not select. A field added there needs its column added here.
const QStringList& ReminderListColumns()
{
    static const QStringList columns = {
        QStringLiteral("client_id"),  QStringLiteral("userid"),         QStringLiteral("id"),
        QStringLiteral("accid"),      QStringLiteral("listid"),         QStringLiteral("StartD"),
        QStringLiteral("StartT"),     QStringLiteral("EndT"),           QStringLiteral("Type"),
        QStringLiteral("Priority"),   QStringLiteral("status"),         QStringLiteral("AlarmT"),
        QStringLiteral("AlarmT2"),    QStringLiteral("AlarmT3"),        QStringLiteral("AlarmT4"),
        QStringLiteral("IsTask"),     QStringLiteral("theText"),        QStringLiteral("isphase"),
        QStringLiteral("projpar"),    QStringLiteral("listpar"),        QStringLiteral("duration"),
        QStringLiteral("attachment"), QStringLiteral("IsRecurring"),    QStringLiteral("RecurrenceType"),
        QStringLiteral("Interval"),   QStringLiteral("Instance"),       QStringLiteral("DayOfMonth"),
        QStringLiteral("MonthOfYear"), QStringLiteral("DayOfWeekMask"), QStringLiteral("RHasEnd"),
        QStringLiteral("REndDate"),   QStringLiteral("RCompleted")};
    return columns;
}

// Consumes the query from its current position to the end and returns the rows in query order; a
// query without rows gives an empty list.
QList<ReminderRec> ReadReminderRows(QSqlQuery& query, bool withNames)
{
    // Where each column sits and how it is stored is looked up once for the
    // query, not once a row.
    struct Slot {
        int index = -1;
        ColumnType type = ColumnType::Text;
        bool typed = false;
    };
    const QSqlRecord record = query.record();
    const TableDef* reminder = Schema::office().table(QStringLiteral("reminder"));
    QHash<QString, Slot> places;
    for (int i = 0; i < record.count(); ++i) {
        // Lower case on both sides makes the match independent of how an engine reports column
        // names.
        const QString name = record.fieldName(i).toLower();
        Slot slot{.index = i};
        // The type is found by name alone. A column that the reminder table does not have, such as
        // clientname, stays untyped and is passed on as the driver returned it.
        if (const ColumnDef* column = reminder ? reminder->column(name) : nullptr) {
            slot.type = column->type;
            slot.typed = true;
        }
        // Should a join return the same name twice, the later column replaces the earlier one.
        places.insert(name, slot);
    }
    // Each column is asked for by the same literal on every row, so after
    // the first row its place is found by the literal's address.
    std::unordered_map<const char*, Slot> byLiteral;
    auto place = [&](QLatin1StringView column) -> const Slot& {
        if (const auto known = byLiteral.find(column.data()); known != byLiteral.end())
            return known->second;
        const auto it = places.constFind(QString(column).toLower());
        // A column left out of the query stops the read, as a silent default would look like real
        // data. Pattern columns are asked for only once a series row turns up.
        if (it == places.constEnd())
            throw DbError(DbError::Kind::MissingObject,
                          QStringLiteral("The column '%1' is not in this cursor.").arg(column), query.lastQuery());
        // References to entries of an unordered_map survive later insertions, so the Slot can be
        // handed out by reference.
        return byLiteral.emplace(column.data(), *it).first->second;
    };
    QList<ReminderRec> rows;
    while (query.next()) {
        ReminderRec rec;
        fillReminderRec(
            rec,
            [&](QLatin1StringView column) -> QVariant {
                const Slot& slot = place(column);
                const QVariant stored = query.value(slot.index);
                // Typed columns are converted from the engine's stored form, so that a flag or a
                // date reads alike on each engine.
                return slot.typed ? SqlDialect::fromStorage(stored, slot.type) : (stored.isNull() ? QVariant() : stored);
            },
            withNames);
        rows.append(std::move(rec));
    }
    return rows;
}

// On PostgreSQL the row is locked before it is read, so the cursor is not filled from a row that
// another transaction is about to change. Such a lock lasts until the transaction ends, so the
// caller needs one open around both this call and the update. Returns null when no row has the id.
std::unique_ptr<RecSet> LockedReminderRow(DBase& db, int id)
{
    if (db.engine() == Engine::PostgreSQL)
        db.scalar(QStringLiteral("SELECT id FROM reminder WHERE id = ? FOR UPDATE"), {id});
    auto rs = db.OpenRecordset(QStringLiteral("SELECT * FROM reminder WHERE id = ?"), {id});
    if (rs->eof())
        return nullptr;
    return rs;
}

// The id is not written; the cursor's row decides which activity is changed.
void WriteReminderRec(RecSet& items, const ReminderRec& rec)
{
    try {
        if (rec.ClearPalmId)
            items.setCols(QStringLiteral("palmid"), QVariant());
        items.setCols(QStringLiteral("client_id"), rec.client_id);
        items.setCols(QStringLiteral("userid"), rec.userid);
        items.setCols(QStringLiteral("accid"), rec.accid);
        items.setCols(QStringLiteral("listid"), rec.listid);
        items.setCols(QStringLiteral("StartT"), orNull(rec.StartT));
        items.setCols(QStringLiteral("EndT"), orNull(rec.EndT));
        items.setCols(QStringLiteral("Type"), rec.Type);
        items.setCols(QStringLiteral("Priority"), rec.Priority);
        items.setCols(QStringLiteral("status"), rec.status);
        for (int slot = 0; slot < AlarmSlots; ++slot)
            items.setCols(alarmColumn(slot), orNull(rec.Alarm[slot]));
        items.setCols(QStringLiteral("IsTask"), rec.IsTask);
        items.setCols(QStringLiteral("theText"), rec.theText);
        items.setCols(QStringLiteral("isphase"), rec.isphase);
        items.setCols(QStringLiteral("projpar"), rec.projpar);
        items.setCols(QStringLiteral("listpar"), rec.listpar);
        items.setCols(QStringLiteral("duration"), rec.duration);
        items.setText(QStringLiteral("attachment"), rec.attachment);
        items.setCols(QStringLiteral("IsRecurring"), rec.IsRecurring);
        // A series writes its whole pattern, and its StartD column comes from SeriesStart; the
        // record's own StartD is ignored.
        if (rec.IsRecurring) {
            items.setCols(QStringLiteral("RecurrenceType"), rec.RecurrenceType);
            items.setCols(QStringLiteral("Interval"), rec.Interval);
            items.setCols(QStringLiteral("Instance"), rec.Instance);
            items.setCols(QStringLiteral("DayOfMonth"), rec.DayOfMonth);
            items.setCols(QStringLiteral("MonthOfYear"), rec.MonthOfYear);
            items.setCols(QStringLiteral("DayOfWeekMask"), rec.DayOfWeekMask);
            items.setCols(QStringLiteral("RHasEnd"), rec.RHasEnd);
            // Without an end the old date may stay in the column, since fillReminderRec reads it
            // only when RHasEnd is set.
            if (rec.RHasEnd)
                items.setCols(QStringLiteral("REndDate"), orNull(rec.REndDate));
            items.setCols(QStringLiteral("StartD"), orNull(rec.SeriesStart));
            items.setCols(QStringLiteral("RCompleted"), CompletedDaysText(rec.RCompleted));
        } else {
            // A single activity gets zeros and a false RHasEnd rather than Nulls, which clears the
            // pattern of a row that was a series before. RCompleted and REndDate are left alone,
            // as reading a single activity skips them.
            for (const char* column : {"RecurrenceType", "Interval", "Instance", "DayOfMonth", "MonthOfYear",
                                       "DayOfWeekMask"})
                items.setCols(QString::fromLatin1(column), 0);
            items.setCols(QStringLiteral("RHasEnd"), false);
            items.setCols(QStringLiteral("StartD"), orNull(rec.StartD));
        }
    } catch (const DbError&) {
        // The caller must not be able to save what was written so far.
        if (items.editPending())
            items.CancelUpdate();
        throw;
    }
}

// Copies all of `src` and then puts back what `dst` must keep. As an occurrence it keeps its own
// id, day, end date and series start, is no longer recurring, and points to the series through
// SeriesID: a copy of series 12 into a new record has SeriesID 12 and that record's own id.
void CopyReminderRec(const ReminderRec& src, ReminderRec& dst, bool asOccurrence)
{
    const int id = dst.id;
    const QDate startD = dst.StartD;
    const QDate endDate = dst.REndDate;
    const QDate seriesStart = dst.SeriesStart;
    // The completed days of `dst` survive in both modes, so those of `src` are never handed over;
    // a caller that wants them has to copy them itself. Moving the list out and back avoids a
    // copy.
    QList<QDate> completed = std::move(dst.RCompleted);
    dst = src;
    dst.RCompleted = std::move(completed);
    if (!asOccurrence)
        return;
    dst.id = id;
    dst.StartD = startD;
    dst.REndDate = endDate;
    dst.SeriesStart = seriesStart;
    dst.IsRecurring = false;
    dst.SeriesID = src.id;
}

// Counts series rows only; occurrences do not count, as CopyReminderRec clears their flag.
int CountRecurring(const QList<ReminderRec>& items)
{
    int count = 0;
    for (const ReminderRec& rec : items)
        count += rec.IsRecurring ? 1 : 0;
    return count;
}

} // namespace tavrell::activities
