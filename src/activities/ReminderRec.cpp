#include "activities/ReminderRec.h"

#include "activities/CompletedOccurrences.h"
#include "foundation/DateText.h"
#include "foundation/DbError.h"
#include "foundation/RecSet.h"

namespace tavrell::activities {

namespace {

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

QDateTime timeOf(const QVariant& value)
{
    const QDateTime dt = dateTimeOf(value);
    if (!dt.isValid())
        return {};
    return QDateTime(ZeroDate(), QTime(dt.time().hour(), dt.time().minute()));
}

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

QVariant DateOrNull(const QVariant& value)
{
    const QDate day = dayOf(value);
    return day.isValid() ? QVariant(QDateTime(day, QTime(0, 0))) : QVariant();
}

QVariant TimeOrNull(const QVariant& value)
{
    return orNull(timeOf(value));
}

void ReadReminderRec(ReminderRec& rec, const RecSet& items, const RecSet* names)
{
    auto integer = [&](const char* column) { return items.Cols(QString::fromLatin1(column)).toInt(); };
    rec.client_id = integer("client_id");
    rec.userid = integer("userid");
    rec.id = integer("id");
    rec.accid = integer("accid");
    rec.listid = integer("listid");
    rec.StartD = dayOf(items.ColsWithNull(QStringLiteral("StartD")));
    rec.StartT = dateTimeOf(items.ColsWithNull(QStringLiteral("StartT")));
    rec.EndT = timeOf(items.ColsWithNull(QStringLiteral("EndT")));
    rec.Type = integer("Type");
    rec.Priority = integer("Priority");
    rec.status = integer("status");
    for (int slot = 0; slot < AlarmSlots; ++slot)
        rec.Alarm[slot] = dateTimeOf(items.ColsWithNull(alarmColumn(slot)));
    rec.IsTask = items.Cols(QStringLiteral("IsTask")).toBool();
    rec.theText = items.Cols(QStringLiteral("theText")).toString();
    rec.isphase = integer("isphase");
    rec.projpar = integer("projpar");
    rec.listpar = integer("listpar");
    rec.duration = integer("duration");
    rec.attachment = items.Cols(QStringLiteral("attachment")).toString();
    if (names) {
        rec.ClientName = names->Cols(QStringLiteral("clientname")).toString();
        rec.ProjectName = names->Cols(QStringLiteral("projectname")).toString();
        rec.ListName = names->Cols(QStringLiteral("listname")).toString();
    }
    rec.IsRecurring = items.Cols(QStringLiteral("IsRecurring")).toBool();
    if (!rec.IsRecurring)
        return;
    rec.RecurrenceType = integer("RecurrenceType");
    rec.Interval = integer("Interval");
    rec.Instance = integer("Instance");
    rec.DayOfMonth = integer("DayOfMonth");
    rec.MonthOfYear = integer("MonthOfYear");
    rec.DayOfWeekMask = integer("DayOfWeekMask");
    rec.RHasEnd = items.Cols(QStringLiteral("RHasEnd")).toBool();
    if (rec.RHasEnd)
        rec.REndDate = dayOf(items.ColsWithNull(QStringLiteral("REndDate")));
    rec.SeriesStart = rec.StartD;
    rec.RCompleted = ReadCompletedDays(items.ColsWithNull(QStringLiteral("RCompleted")));
}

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
        items.setCols(QStringLiteral("attachment"), rec.attachment);
        items.setCols(QStringLiteral("IsRecurring"), rec.IsRecurring);
        if (rec.IsRecurring) {
            items.setCols(QStringLiteral("RecurrenceType"), rec.RecurrenceType);
            items.setCols(QStringLiteral("Interval"), rec.Interval);
            items.setCols(QStringLiteral("Instance"), rec.Instance);
            items.setCols(QStringLiteral("DayOfMonth"), rec.DayOfMonth);
            items.setCols(QStringLiteral("MonthOfYear"), rec.MonthOfYear);
            items.setCols(QStringLiteral("DayOfWeekMask"), rec.DayOfWeekMask);
            items.setCols(QStringLiteral("RHasEnd"), rec.RHasEnd);
            if (rec.RHasEnd)
                items.setCols(QStringLiteral("REndDate"), orNull(rec.REndDate));
            items.setCols(QStringLiteral("StartD"), orNull(rec.SeriesStart));
            items.setCols(QStringLiteral("RCompleted"), CompletedDaysText(rec.RCompleted));
        } else {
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

void CopyReminderRec(const ReminderRec& src, ReminderRec& dst, bool asOccurrence)
{
    const int id = dst.id;
    const QDate startD = dst.StartD;
    const QDate endDate = dst.REndDate;
    const QDate seriesStart = dst.SeriesStart;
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

int CountRecurring(const QList<ReminderRec>& items)
{
    int count = 0;
    for (const ReminderRec& rec : items)
        count += rec.IsRecurring ? 1 : 0;
    return count;
}

} // namespace tavrell::activities
