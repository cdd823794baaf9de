#include "activities/ScheduleMoves.h"

#include "activities/ActivityAccess.h"
#include "activities/ActivityEditorRules.h"
#include "activities/Alarms.h"
#include "foundation/AppMsgBox.h"
#include "foundation/ChangeStamps.h"
#include "foundation/DBase.h"
#include "foundation/DateText.h"
#include "foundation/IdSets.h"
#include "foundation/RecSet.h"
#include "foundation/Session.h"
#include "foundation/SqlDialect.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QStringList>
#include <algorithm>
#include <limits>

namespace tavrell::activities {

namespace {

constexpr int LastMinuteOfDay = 24 * 60 - 1;

int minuteOfDay(const QDateTime& value)
{
    return value.time().hour() * 60 + value.time().minute();
}

QDateTime timeValue(int minutes)
{
    minutes = std::clamp(minutes, 0, LastMinuteOfDay);
    return QDateTime(ZeroDate(), QTime(minutes / 60, minutes % 60));
}

/// Where an activity stands in full, on the calendar and the clock: its day
/// with its start (midnight when untimed), as a wall-clock reading that no
/// change to or from summer time moves.
QDateTime startMoment(const ReminderRec& rec)
{
    const QTime t = !rec.IsTask && rec.StartT.isValid() ? QTime(rec.StartT.time().hour(), rec.StartT.time().minute())
                                                         : QTime(0, 0);
    return QDateTime(rec.StartD, t, Qt::UTC);
}

/// `alarm` moved by `shift` seconds of wall-clock time: the same calendar
/// days and clock distance as its activity, whatever the clocks do between
/// (on a clock time the change skips, as far past it).
QDateTime shiftedAlarm(const QDateTime& alarm, qint64 shift)
{
    const QDateTime wall = QDateTime(alarm.date(), alarm.time(), Qt::UTC).addSecs(shift);
    return AlarmMoment(wall.date(), wall.time());
}

bool withinTheDay(int minutes)
{
    return minutes >= 0 && minutes <= LastMinuteOfDay;
}

/// `rec` as it stands after the move; none when its start or its end would
/// leave the target day (a block moved so far that a member crosses
/// midnight, an activity whose end would run into the next day): a time of
/// day cannot hold that, and cutting it at midnight would change the
/// activity's times unasked.
std::optional<ReminderRec> movedRecord(const ReminderRec& rec, const MoveRequest& request, const BlockMove& block)
{
    ReminderRec moved = rec;
    moved.StartD = request.day;
    if (request.time) {
        const bool wasTimed = !rec.IsTask && rec.StartT.isValid();
        const int start = block.block && wasTimed ? minuteOfDay(rec.StartT) - block.deltaMinutes
                                                  : request.time->hour() * 60 + request.time->minute();
        if (!withinTheDay(start))
            return std::nullopt;
        moved.StartT = timeValue(start);
        moved.IsTask = false;
        // The end keeps its distance from the start; an item that had no
        // start takes its duration, when it has one and it fits the day.
        if (wasTimed && rec.EndT.isValid()) {
            const int end = start + minuteOfDay(rec.EndT) - minuteOfDay(rec.StartT);
            if (!withinTheDay(end))
                return std::nullopt;
            moved.EndT = timeValue(end);
        } else if (!wasTimed && rec.duration > 0 && withinTheDay(start + qint64(rec.duration))) {
            moved.EndT = timeValue(start + rec.duration);
        }
    }
    const qint64 shift = startMoment(rec).secsTo(startMoment(moved));
    for (QDateTime& alarm : moved.Alarm)
        if (alarm.isValid())
            alarm = shiftedAlarm(alarm, shift);
    return moved;
}

using Alarms4 = std::array<QDateTime, AlarmSlots>;

/// The alarms of the activities being moved as stored now, their rows held
/// for the move's transaction: the double-booking question may have been up
/// while another workstation turned one off or set another. One read.
QHash<int, Alarms4> heldAlarms(DBase& db, const QList<int>& ids)
{
    QHash<int, Alarms4> found;
    if (ids.isEmpty())
        return found;
    QStringList columns{QStringLiteral("id")};
    for (int slot = 0; slot < AlarmSlots; ++slot)
        columns << alarmColumn(slot);
    QString sql = QStringLiteral("SELECT %1 FROM reminder WHERE %2 ORDER BY id")
                      .arg(columns.join(QStringLiteral(", ")), idAmong(db, QStringLiteral("id")));
    if (db.engine() == Engine::PostgreSQL)
        sql += QStringLiteral(" FOR UPDATE");
    db.readRows(sql, {boundIdSet(db, ids)}, [&](QSqlQuery& q) {
        while (q.next()) {
            Alarms4& alarms = found[q.value(0).toInt()];
            for (int slot = 0; slot < AlarmSlots; ++slot)
                alarms[size_t(slot)] = SqlDialect::fromStorage(q.value(slot + 1), ColumnType::Date).toDateTime();
        }
    });
    return found;
}

/// `moved`'s alarms as the move leaves them: an alarm stored as it was read
/// moves with the activity; one turned off since stays off, one set since
/// moves as far as the activity does.
void keepAlarmsWrittenMeanwhile(ReminderRec& moved, const ReminderRec& read, const Alarms4& now)
{
    const qint64 shift = startMoment(read).secsTo(startMoment(moved));
    for (size_t slot = 0; slot < now.size(); ++slot) {
        const bool unchanged = now[slot].isValid() == read.Alarm[slot].isValid()
                               && (!now[slot].isValid()
                                   || (now[slot].date() == read.Alarm[slot].date()
                                       && now[slot].time() == read.Alarm[slot].time()));
        if (unchanged)
            continue;
        moved.Alarm[slot] = now[slot].isValid() ? shiftedAlarm(now[slot], shift) : QDateTime();
    }
}

} // namespace

QString ActivityDragText(const QList<int>& ids)
{
    QStringList parts;
    parts.reserve(ids.size());
    for (int id : ids)
        parts << QString::number(id);
    return parts.join(u',');
}

std::optional<QList<int>> ParseActivityDragText(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    QList<int> ids;
    for (const QString& part : text.split(u',')) {
        if (part.isEmpty() || part.size() > 10
            || !std::all_of(part.cbegin(), part.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            return std::nullopt;
        const qint64 value = part.toLongLong();
        if (value <= 0 || value > std::numeric_limits<qint32>::max())
            return std::nullopt;
        if (!ids.contains(int(value)))
            ids << int(value);
    }
    return ids;
}

BlockMove MoveAsBlock(const QList<ReminderRec>& rows, int leadId, const QTime& target)
{
    BlockMove result;
    const auto lead = std::find_if(rows.cbegin(), rows.cend(), [leadId](const ReminderRec& r) { return r.id == leadId; });
    if (rows.isEmpty() || lead == rows.cend() || lead->IsTask || !lead->StartT.isValid() || !target.isValid())
        return result;
    // The lead's own day: a series listed first must not decide it.
    result.leadDay = lead->StartD;
    for (const ReminderRec& r : rows) {
        if (r.IsTask || (!r.IsRecurring && !r.StartT.isValid()))
            return result;
        if (!r.IsRecurring && r.StartD != result.leadDay)
            return result;
    }
    result.block = true;
    result.deltaMinutes = minuteOfDay(lead->StartT) - (target.hour() * 60 + target.minute());
    return result;
}

MoveOutcome MoveActivities(const ActivityContext& ctx, const MoveRequest& request)
{
    MoveOutcome outcome;
    if (request.ids.isEmpty() || !request.day.isValid())
        return outcome;
    QStringList marks;
    QVariantList params;
    for (int id : request.ids) {
        marks << QStringLiteral("?");
        params << id;
    }
    auto rs = ctx.db.OpenRecordset(QStringLiteral("SELECT * FROM reminder WHERE id IN (") + marks.join(u',')
                                       + QStringLiteral(") ORDER BY id"),
                                   params);
    QList<ReminderRec> rows;
    for (; !rs->eof(); rs->MoveNext()) {
        ReminderRec rec;
        ReadReminderRec(rec, *rs);
        rows << rec;
    }
    if (rows.isEmpty())
        return outcome;

    // The lead is the first dragged activity that can move: a series stays
    // where it is, so it cannot set the distances of the others.
    int leadId = 0;
    for (int id : request.ids) {
        const auto row = std::find_if(rows.cbegin(), rows.cend(), [id](const ReminderRec& r) { return r.id == id; });
        if (row != rows.cend() && !row->IsRecurring) {
            leadId = id;
            break;
        }
    }
    const BlockMove block = request.time && leadId != 0 ? MoveAsBlock(rows, leadId, *request.time) : BlockMove{};
    QList<ReminderRec> moving;
    QList<int> movingIds;
    for (const ReminderRec& rec : std::as_const(rows)) {
        if (rec.IsRecurring) {
            outcome.recurringSkipped = true;
            continue;
        }
        const std::optional<ReminderRec> fitted = movedRecord(rec, request, block);
        if (!fitted) {
            outcome.pastMidnight = true;
            continue;
        }
        const ReminderRec& moved = *fitted;
        const bool unchanged = moved.StartD == rec.StartD && moved.StartT == rec.StartT && moved.IsTask == rec.IsTask;
        if (unchanged)
            continue;
        moving << moved;
        movingIds << moved.id;
    }
    if (outcome.recurringSkipped)
        AppMsgBox(request.time
                      ? QStringLiteral("Recurring reminders cannot be moved to a different day or time via drag and drop.")
                      : QStringLiteral("Recurring reminders cannot be moved to a different day via drag and drop."),
                  vbOKOnly);
    if (outcome.pastMidnight) {
        AppMsgBox(QStringLiteral("An activity cannot be moved past midnight."), vbOKOnly);
        return outcome;
    }
    if (moving.isEmpty())
        return outcome;

    for (const ReminderRec& moved : std::as_const(moving)) {
        const ActivityPermission permission = CheckActivityAccess(ctx.session, moved);
        if (!permission.allowed()) {
            ShowActivityRefusal(ctx.session, permission);
            outcome.refused = true;
            return outcome;
        }
    }
    for (const ReminderRec& moved : std::as_const(moving)) {
        if (!moved.IsTask && moved.StartT.isValid() && CheckScheduleConflict(ctx, moved, movingIds)) {
            outcome.declined = true;
            return outcome;
        }
    }

    QSet<int> owners;
    {
        DBase::Transaction tx(ctx.db);
        const QHash<int, Alarms4> alarmsNow = heldAlarms(ctx.db, movingIds);
        for (rs->MoveFirst(); !rs->eof(); rs->MoveNext()) {
            const int id = rs->Cols(QStringLiteral("id")).toInt();
            const auto moved = std::find_if(moving.begin(), moving.end(), [id](const ReminderRec& r) { return r.id == id; });
            if (moved == moving.end())
                continue;
            const auto now = alarmsNow.constFind(id);
            if (now != alarmsNow.cend()) {
                const auto before = std::find_if(rows.cbegin(), rows.cend(), [id](const ReminderRec& r) { return r.id == id; });
                keepAlarmsWrittenMeanwhile(*moved, *before, *now);
            }
            rs->Edit();
            rs->setCols(QStringLiteral("StartD"), QDateTime(moved->StartD, QTime(0, 0)));
            rs->setCols(QStringLiteral("StartT"), moved->StartT.isValid() ? QVariant(moved->StartT) : QVariant());
            rs->setCols(QStringLiteral("EndT"), moved->EndT.isValid() ? QVariant(moved->EndT) : QVariant());
            rs->setCols(QStringLiteral("IsTask"), moved->IsTask);
            for (int slot = 0; slot < AlarmSlots; ++slot)
                rs->setCols(alarmColumn(slot), moved->Alarm[size_t(slot)].isValid()
                                                   ? QVariant(moved->Alarm[size_t(slot)]) : QVariant());
            // Each row is written without a wait of its own: the moves go
            // out in the cursor's order and their outcome comes with the
            // commit, a row gone meanwhile failing the whole move.
            rs->updateQueued();
            owners.insert(moved->userid);
            ++outcome.moved;
        }
        for (int owner : std::as_const(owners))
            if (owner != 0)
                ctx.stamps.SetScheduleChanged(owner);
        tx.commit();
    }
    ctx.stamps.SetDataChanged(ChangeKind::Schedule);
    if (ctx.alarms)
        for (const ReminderRec& moved : std::as_const(moving))
            if (moved.userid == ctx.session.userId())
                ctx.alarms->UpdateAlarms(moved.id, moved.Alarm);
    return outcome;
}

} // namespace tavrell::activities
