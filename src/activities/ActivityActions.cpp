/*
 * Moves activities to a later day, copies them to a contact's history and deletes them, alone or
 * with everything under a phase. Cycling and filing to history start from OpenChangeableActivity,
 * which checks the row and the user's permission; DeleteActivities checks the rows of a whole
 * selection itself. The commands write inside a transaction and touch the alarms only after its
 * commit, so a write that fails leaves the alarms matching the stored rows. Id lists go through
 * forChunks, which keeps each statement's bound values within a fixed number.
 */
#include "activities/ActivityActions.h"

#include "activities/ActivityAccess.h"
#include "activities/ActivityCompletion.h"
#include "activities/Alarms.h"
#include "activities/CompletedOccurrences.h"
#include "controls/FieldEntry.h"
#include "foundation/AppMsgBox.h"
#include "foundation/DBase.h"
#include "foundation/DateText.h"
#include "foundation/RecSet.h"
#include "foundation/RowHolds.h"
#include "foundation/Session.h"
#include "foundation/ChangeStamps.h"

#include <QSet>
#include <QSqlQuery>
#include <QStringList>

namespace tavrell::activities {

namespace {

// Well below the bound-value limits of both engines.
constexpr int IdChunk = 500;

// Placeholders for an IN list: 3 gives "?,?,?". A count of 0 would give an empty list, but
// forChunks never passes one.
QString marks(qsizetype count)
{
    QStringList m;
    m.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        m << QStringLiteral("?");
    return m.join(u',');
}

/// Runs `sql` with "%1" replaced by a list of marks for each chunk of `ids`.
template <typename Fn>
void forChunks(const QList<int>& ids, Fn&& fn)
{
    // 1,200 ids make three calls, with 500, 500 and 200 values. An empty list makes no call, so
    // callers need no check of their own.
    for (qsizetype at = 0; at < ids.size(); at += IdChunk) {
        const QList<int> part = ids.mid(at, IdChunk);
        QVariantList params;
        params.reserve(part.size());
        for (int id : part)
            params << id;
        fn(marks(part.size()), params);
    }
}

std::unique_ptr<RecSet> openActivity(DBase& db, int id)
{
    return db.OpenRecordset(QStringLiteral("SELECT * FROM reminder WHERE id = ?"), {id});
}

// Gives each id an empty set of alarms. Callers do this after their commit: done earlier, a delete
// that rolled back would leave rows whose alarms are gone.
void disarm(const ActivityContext& ctx, const QList<int>& ids)
{
    if (!ctx.alarms)
        return;
    for (int id : ids)
        ctx.alarms->UpdateAlarms(id, {});
}

} // namespace

// A null result means that the user has already been told why, so callers return without a message
// of their own. `gone` tells the two reasons apart: true for a row that no longer exists, false
// for a refused permission. `rec` is filled in before the permission check, so it holds the row
// even after a refusal.
std::unique_ptr<RecSet> OpenChangeableActivity(const ActivityContext& ctx, int id, ReminderRec& rec, bool* gone)
{
    auto rs = openActivity(ctx.db, id);
    if (gone)
        *gone = rs->eof();
    if (rs->eof()) {
        // Its contact deleted at another workstation, say: the list showed it still.
        AppMsgBox(CompletionText::DeletedMeanwhile, vbExclamation);
        return nullptr;
    }
    ReadReminderRec(rec, *rs);
    const ActivityPermission permission = CheckActivityAccess(ctx.session, rec);
    if (!permission.allowed()) {
        ShowActivityRefusal(ctx.session, permission);
        return nullptr;
    }
    return rs;
}

// Works in two passes: the first read serves the checks and questions, the second, under a lock,
// serves the write. An outcome with neither `saved` nor `stale` means that nothing was changed and
// the list is still right.
ActivityOutcome CycleActivity(const ActivityContext& ctx, int id, DateUnit unit, int count)
{
    ReminderRec rec;
    bool gone = false;
    auto rs = OpenChangeableActivity(ctx, id, rec, &gone);
    if (!rs)
        return {.stale = gone};
    if (rec.IsRecurring) {
        AppMsgBox(QStringLiteral("A recurring activity cannot be moved this way.  Open it to change its pattern."));
        return {};
    }
    // Without a start day there is nothing to count from, so the command ends silently.
    if (!rec.StartD.isValid())
        return {};
    const QDate moved = AddDateInterval(QDateTime(rec.StartD, QTime(0, 0)), int(unit), count, true, false).date();
    if (!moved.isValid())
        return {};
    // A later day than a date field stores would read back as no day at all.
    if (moved > controls::LastFieldDay()) {
        AppMsgBox(QStringLiteral("The activity cannot be moved past %1.").arg(FormatShortDate(controls::LastFieldDay())),
                  vbExclamation);
        return {};
    }
    // The alarms move by this many days, not by the unit, and so keep their distance to the
    // activity. One month on from 10 March is 10 April, 31 days; an alarm on 9 March goes to 9
    // April.
    const qint64 days = rec.StartD.daysTo(moved);
    // Set before the conflict check, which has to look at the new day and not the stored one.
    rec.StartD = moved;
    if (CheckScheduleConflict(ctx, rec))
        return {};
    // The first cursor has served its purpose; the write goes through the row read again below.
    rs.reset();
    {
        // Read again and held for the write: while the question was up,
        // another workstation may have completed, reworded or deleted it,
        // and the cycle writes only the day and the alarms it moves.
        DBase::Transaction tx(ctx.db);
        auto now = LockedReminderRow(ctx.db, id);
        if (!now) {
            AppMsgBox(CompletionText::DeletedMeanwhile, vbExclamation);
            return {.stale = true};
        }
        // This overwrites the whole record, the new day included, so StartD has to be set once
        // more.
        ReadReminderRec(rec, *now);
        rec.StartD = moved;
        for (size_t slot = 0; slot < rec.Alarm.size(); ++slot)
            if (rec.Alarm[slot].isValid())
                rec.Alarm[slot] = rec.Alarm[slot].addDays(days);
        now->Edit();
        now->setCols(QStringLiteral("StartD"), QDateTime(moved, QTime(0, 0)));
        // Every slot is written, and one without a valid alarm becomes null.
        for (int slot = 0; slot < AlarmSlots; ++slot)
            now->setCols(alarmColumn(slot), rec.Alarm[size_t(slot)].isValid() ? QVariant(rec.Alarm[size_t(slot)])
                                                                                : QVariant());
        now->Update();
        // The other windows and workstations showing the owner's schedule
        // look at these stamps to know that the activity moved.
        ctx.stamps.SetScheduleChanged(rec.userid);
        tx.commit();
    }
    ctx.stamps.SetDataChanged(ChangeKind::Schedule);
    // Only the logged-on user's own activities are armed here; `rec` holds the owner and the
    // alarms as just saved.
    if (ctx.alarms && rec.userid == ctx.session.userId())
        ctx.alarms->UpdateAlarms(rec.id, rec.Alarm);
    return {.saved = true};
}

// Adds one history entry and opens no transaction; ActivityToHistory calls it within its own, so
// that the entry and the removal stand or fall together. `day` is passed apart from `rec` because
// an occurrence's day differs from the StartD of its series.
void WriteActivityHistory(DBase& db, const ReminderRec& rec, const QDate& day)
{
    // The list showed the contact; deleted since, at another workstation or
    // in another window, the entry would be on no one's history.
    requireContactNow(db, rec.client_id);
    // An empty cursor to add through: nothing of the table is read.
    auto history = db.OpenRecordset(QStringLiteral("SELECT * FROM history WHERE id = ?"), {-1});
    history->AddNew();
    history->setCols(QStringLiteral("client_id"), rec.client_id);
    history->setCols(QStringLiteral("theDay"), day.isValid() ? QVariant(QDateTime(day, QTime(0, 0))) : QVariant());
    history->setCols(QStringLiteral("theTime"), rec.StartT.isValid() ? QVariant(rec.StartT) : QVariant());
    history->setCols(QStringLiteral("Type"), rec.Type);
    history->setCols(QStringLiteral("theText"), rec.theText);
    history->setCols(QStringLiteral("userid"), rec.userid);
    history->setText(QStringLiteral("attach"), {});
    history->setText(QStringLiteral("pertains"), {});
    history->Update();
}

// Copies the activity to its contact's history and, with `remove`, takes it off the schedule. For
// one occurrence of a series that means marking the day complete; otherwise the row is deleted.
ActivityOutcome ActivityToHistory(const ActivityContext& ctx, int id, bool remove, const QDate& occurrenceDay)
{
    ReminderRec rec;
    bool gone = false;
    auto rs = OpenChangeableActivity(ctx, id, rec, &gone);
    if (!rs)
        return {.stale = gone};
    // A day given for an activity that does not recur is ignored. A recurring one without a valid
    // day is treated as a whole: filed under its StartD and, with `remove`, deleted with its
    // series.
    const bool oneOccurrence = rec.IsRecurring && occurrenceDay.isValid();
    const QDate day = oneOccurrence ? occurrenceDay : rec.StartD;
    bool deleted = false;
    try {
        DBase::Transaction tx(ctx.db);
        WriteActivityHistory(ctx.db, rec, day);
        if (remove && oneOccurrence) {
            // The series keeps its row, so `deleted` stays false and its alarms are not cleared
            // below.
            MarkOccurrenceComplete(ctx.db, id, occurrenceDay);
        } else if (remove) {
            ctx.db.Execute(QStringLiteral("DELETE FROM reminder WHERE id = ?"), {id});
            deleted = true;
        }
        if (remove)
            ctx.stamps.SetScheduleChanged(rec.userid);
        tx.commit();
    } catch (const ContactGone&) {
        // The activity stays as it was; the list reads again and shows it
        // about nobody.
        AppMsgBox(contactGoneText(), vbOKOnly | vbExclamation);
        return {.stale = true};
    }
    if (deleted)
        disarm(ctx, {id});
    // Without `remove` the schedule is as it was, and only the history has changed.
    if (remove)
        ctx.stamps.SetDataChanged(ChangeKind::Schedule);
    ctx.stamps.SetDataChanged(ChangeKind::ContactHistory);
    return {.saved = true};
}

// The table is static, so the returned span stays valid after the call. CycleStepOfKey finds a
// step by the first text of an entry.
std::span<const CycleEntry> CycleEntries()
{
    static constexpr CycleEntry commands[] = {
        {"CycleOneDay", "Cycle Forward One Day", "One &Day", {DateUnit::Days, 1}},
        {"CycleOneWeek", "Cycle Forward One Week", "One &Week", {DateUnit::Weeks, 1}},
        {"CycleTwoWeeks", "Cycle Forward Two Weeks", "&Two Weeks", {DateUnit::Weeks, 2}},
        {"CycleOneMonth", "Cycle Forward One Month", "One &Month", {DateUnit::Months, 1}},
        {"CycleSixMonths", "Cycle Forward Six Months", "&Six Months", {DateUnit::Months, 6}},
        {"CycleOneYear", "Cycle Forward One Year", "One &Year", {DateUnit::Years, 1}},
    };
    return commands;
}

// The match is exact, case included; a key that is not in the table gives an empty result.
std::optional<CycleStep> CycleStepOfKey(const QString& key)
{
    for (const CycleEntry& c : CycleEntries())
        if (key == QLatin1String(c.key))
            return c.step;
    return std::nullopt;
}

// Collects everything below the given phases, level by level, without the phases themselves.
// `whereFrom` picks the parent column, since a row's place in a list's tree and in a project's
// tree are stored apart.
QList<int> PhaseDescendants(DBase& db, const QList<int>& phaseIds, WhereFrom whereFrom)
{
    const QString parent = whereFrom == WhereFrom::MarketingList ? QStringLiteral("listpar") : QStringLiteral("projpar");
    QSet<int> seen(phaseIds.cbegin(), phaseIds.cend());
    QList<int> found;
    QList<int> level = phaseIds;
    // One query per level of the tree, never per row.
    while (!level.isEmpty()) {
        QList<int> next;
        forChunks(level, [&](const QString& m, const QVariantList& params) {
            QSqlQuery q = db.run(QStringLiteral("SELECT id, isphase FROM reminder WHERE %1 IN (%2)").arg(parent, m),
                                 params, true);
            while (q.next()) {
                const int id = q.value(0).toInt();
                // Guards against loops in the stored parents: if phase 1 holds phase 2 and phase 2
                // holds phase 1, the second level finds 1 already seen and the search ends.
                if (seen.contains(id))
                    continue;
                seen.insert(id);
                found << id;
                // Only phases are searched further; other rows are collected but not looked under.
                if (q.value(1).toInt() > 0)
                    next << id;
            }
        });
        level = next;
    }
    return found;
}

// Empties a phase but leaves the phase itself. The children are looked up inside the transaction
// that deletes them, and their ids are returned.
QList<int> DeletePhaseChildren(const ActivityContext& ctx, int phaseId, WhereFrom whereFrom)
{
    DBase::Transaction tx(ctx.db);
    const QList<int> children = PhaseDescendants(ctx.db, {phaseId}, whereFrom);
    forChunks(children, [&](const QString& m, const QVariantList& params) {
        ctx.db.Execute(QStringLiteral("DELETE FROM reminder WHERE id IN (%1)").arg(m), params);
    });
    tx.commit();
    disarm(ctx, children);
    return children;
}

// Only asks; the deleting is left to the caller. The second question comes up only after a Yes to
// the first, and both need a Yes.
bool ConfirmDeleteActivities(bool occurrence)
{
    if (AppMsgBox(QStringLiteral("Are you sure you wish to delete the selected commitment(s)?"), vbYesNo,
                  QStringLiteral("Delete Commitment(s)?"))
        != vbYes)
        return false;
    // An occurrence has no row of its own: its series goes with it.
    return !occurrence
           || AppMsgBox(QStringLiteral("The selection includes an occurrence of a recurring commitment. Deleting it "
                                       "deletes the whole series with all of its occurrences. Continue?"),
                        vbYesNo, QStringLiteral("Delete Recurring Commitment?"))
                  == vbYes;
}

// Deletes what the user may delete of a selection. The result does not tell whether anything was
// deleted: it is true only when a phase was, and false after deleting plain activities.
bool DeleteActivities(const ActivityContext& ctx, const QList<int>& ids, WhereFrom whereFrom)
{
    QList<int> wanted;
    QSet<int> seen;
    // Drops zeros and repeats but keeps the order: 7, 0, 7, 3 becomes 7, 3. A repeated phase would
    // otherwise be asked about twice.
    for (int id : ids)
        if (id != 0 && !seen.contains(id)) {
            seen.insert(id);
            wanted << id;
        }
    // The selected rows, read at once.
    QHash<int, ReminderRec> rows;
    // Fills only the fields that CheckActivityAccess reads, and isphase. A rule added there that
    // looks at another field needs its column here too.
    forChunks(wanted, [&](const QString& m, const QVariantList& params) {
        QSqlQuery q = ctx.db.run(
            QStringLiteral("SELECT id, userid, accid, listid, isphase FROM reminder WHERE id IN (%1)").arg(m), params, true);
        while (q.next()) {
            ReminderRec rec;
            rec.id = q.value(0).toInt();
            rec.userid = q.value(1).toInt();
            rec.accid = q.value(2).toInt();
            rec.listid = q.value(3).toInt();
            rec.isphase = q.value(4).toInt();
            rows.insert(rec.id, rec);
        }
    });

    QList<int> doomed;
    QList<int> phases;
    std::optional<ActivityPermission> refused;
    for (int id : std::as_const(wanted)) {
        // A row that has vanished since the list was drawn is passed over without a message.
        const auto it = rows.constFind(id);
        if (it == rows.cend())
            continue;
        const ActivityPermission permission = CheckActivityAccess(ctx.session, *it);
        // One refused row does not stop the others. The first refusal is kept, so the user gets
        // one message however many rows were refused.
        if (!permission.allowed()) {
            if (!refused)
                refused = permission;
            continue;
        }
        if (it->isphase != 0) {
            // The wait cursor is off while the question is up. A No spares this phase, and the
            // loop goes on with the next row.
            HourglassOff();
            const int answer = AppMsgBox(
                QStringLiteral("The item you selected to delete is a phase.  If you delete it all commitments or sub "
                               "phases that belong to it will also be deleted.  Continue?"),
                vbYesNo, QStringLiteral("Delete Phase?"));
            HourglassOn();
            if (answer != vbYes)
                continue;
            phases << id;
        }
        doomed << id;
    }
    if (refused)
        ShowActivityRefusal(ctx.session, *refused);
    if (doomed.isEmpty())
        return false;

    QList<int> all;
    {
        DBase::Transaction tx(ctx.db);
        all = doomed;
        if (!phases.isEmpty()) {
            // A selected row can also lie under a selected phase. With phase 5 and its child 8
            // selected, and 9 also under 5, the descendants are 8 and 9; 8 is skipped, and `all`
            // becomes 5, 8, 9.
            const QSet<int> chosen(doomed.cbegin(), doomed.cend());
            for (int child : PhaseDescendants(ctx.db, phases, whereFrom))
                if (!chosen.contains(child))
                    all << child;
        }
        // The owners' other workstations must let the rows go too; the items
        // under a phase go whoever owns them.
        QSet<int> owners;
        // Has to run before the delete, after which the rows can no longer name their owners. The
        // set joins owners found in several chunks.
        forChunks(all, [&](const QString& m, const QVariantList& params) {
            QSqlQuery q = ctx.db.run(
                QStringLiteral("SELECT DISTINCT userid FROM reminder WHERE id IN (%1)").arg(m), params, true);
            while (q.next())
                owners.insert(q.value(0).toInt());
        });
        forChunks(all, [&](const QString& m, const QVariantList& params) {
            ctx.db.Execute(QStringLiteral("DELETE FROM reminder WHERE id IN (%1)").arg(m), params);
        });
        // Owner 0 marks an unassigned activity, so there is no user whose schedule to stamp.
        for (int owner : std::as_const(owners))
            if (owner != 0)
                ctx.stamps.SetScheduleChanged(owner);
        tx.commit();
    }
    disarm(ctx, all);
    ctx.stamps.SetDataChanged(ChangeKind::Schedule);
    return !phases.isEmpty();
}

} // namespace tavrell::activities
