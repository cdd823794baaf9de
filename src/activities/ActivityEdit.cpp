#include "activities/ActivityEdit.h"

#include "activities/ActivityAccess.h"
#include "activities/ActivityQuery.h"
#include "activities/Alarms.h"
#include "activities/Recurrence.h"
#include "foundation/AppMsgBox.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/FieldFormat.h"
#include "foundation/RecSet.h"
#include "foundation/RowHolds.h"
#include "foundation/Session.h"
#include "foundation/UserFilter.h"
#include "foundation/Vocabulary.h"
#include "shell/ChangeCheck.h"
#include "foundation/ChangeStamps.h"

namespace tavrell::activities {

namespace {

QTime timeOfDay(const QDateTime& value)
{
    return value.isValid() ? QTime(value.time().hour(), value.time().minute()) : QTime();
}

/// The overlap rules: an equal start; a start inside the other; and with an
/// end of its own, a span that covers the other's start or overlaps its span.
/// Activities that only touch do not conflict.
bool overlaps(QTime s, QTime e, QTime otherStart, QTime otherEnd)
{
    if (!otherStart.isValid())
        return false;
    if (otherStart == s)
        return true;
    if (otherEnd.isValid() && s > otherStart && s < otherEnd)
        return true;
    if (e.isValid()) {
        if (otherEnd.isValid() && otherStart < e && otherEnd > s)
            return true;
        if (otherStart < e && otherStart > s)
            return true;
    }
    return false;
}

void alarmsAfterSave(const ActivityContext& ctx, const ReminderRec& rec)
{
    if (ctx.alarms && rec.userid == ctx.session.userId())
        ctx.alarms->UpdateAlarms(rec.id, rec.Alarm);
}

// The editor's alarms are those it loaded: a "Turn Alarm Off" while it was
// open cleared a column the save then kept cleared, and arming from the
// editor's value would ring that alarm again in this run.
ReminderRec storedAlarms(const ActivityContext& ctx, const ReminderRec& saved)
{
    ReminderRec stored = saved;
    if (!ctx.alarms)
        return stored;
    auto rs = ctx.db.OpenRecordset(QStringLiteral("SELECT * FROM reminder WHERE id = ?"), {saved.id});
    if (!rs->eof())
        ReadReminderRec(stored, *rs);
    return stored;
}

// "Turn Alarm Off" on this activity while its editor was open stamped the
// row with this user's edit: the snapshot takes those stamps, so the save
// asks only about what another workstation changed. The cleared alarm
// column needs nothing: the check passes over an emptied value, and the
// save keeps it cleared unless the user chose another alarm.
void takeOwnAlarmWrites(const ActivityContext& ctx, shell::RecordSnapshot& snapshot, const RecSet& items,
                        quint64& since)
{
    if (!ctx.alarms)
        return;
    const std::optional<AlarmWrite> written = ctx.alarms->writtenSince(items.Cols(QStringLiteral("id")).toInt(), since);
    since = ctx.alarms->writeCount();
    if (!written)
        return;
    const QList<FieldInfo> fields = items.fields();
    for (int i = 0; i < fields.size() && i < snapshot.size(); ++i) {
        if (fields[i].name.compare(AuditColumns::LastEdit, Qt::CaseInsensitive) == 0)
            snapshot[i] = written->lastEdit;
        else if (fields[i].name.compare(AuditColumns::LastModBy, Qt::CaseInsensitive) == 0)
            snapshot[i] = written->lastModBy;
    }
}

enum class LinkGone { None, Contact, Project, List };

/// Whether the new activity's contact, project or marketing list was
/// deleted (at another workstation) since the editor's OK found it there:
/// read in the write's transaction, and on a server held until it ends, so
/// that a delete under way ends first and one that comes later waits for
/// the write and takes the activity with it. Written for nobody, it would
/// stand on no contact's list and no project's plan; for a list gone, in a
/// plan that no list shows and whose delete has passed.
LinkGone linkGone(DBase& db, const ReminderRec& rec)
{
    if (rec.client_id != 0 && !HoldRowNow(db, "clients", rec.client_id))
        return LinkGone::Contact;
    if (rec.accid != 0 && !HoldRowNow(db, "files", rec.accid))
        return LinkGone::Project;
    if (rec.listid != 0 && !HoldRowNow(db, "lists", rec.listid))
        return LinkGone::List;
    return LinkGone::None;
}

/// The marketing list or project an activity was moved to, found deleted
/// in the write.
struct PlanGone {
    LinkGone what;
};

/// Says that the activity's link `gone` was deleted meanwhile and leaves it
/// out: the editor comes back without it, for another or none.
void dropGoneLink(ReminderRec& rec, LinkGone gone)
{
    switch (gone) {
    case LinkGone::None: return;
    case LinkGone::Contact:
        AppMsgBox(contactGoneText(), vbOKOnly | vbExclamation);
        rec.client_id = 0;
        return;
    case LinkGone::List:
        AppMsgBox(QStringLiteral("The list no longer exists."), vbOKOnly | vbExclamation);
        // Its phases went with it.
        rec.listid = 0;
        rec.listpar = 0;
        return;
    case LinkGone::Project:
        AppMsgBox(QStringLiteral("Either this ") + QLatin1String(Vocabulary::ProjectTerm)
                      + QStringLiteral(" has been deleted or you do not have access to the information."),
                  vbOKOnly | vbExclamation);
        rec.accid = 0;
        rec.projpar = 0;
        return;
    }
}

} // namespace

std::optional<ReminderRec> AddActivity(const ActivityContext& ctx, ActivityEditor& editor, const NewActivity& request)
{
    ReminderRec rec;
    rec.client_id = request.contactId;
    rec.StartD = DateOrNull(request.day).toDateTime().date();
    rec.StartT = TimeOrNull(request.start).toDateTime();
    rec.EndT = TimeOrNull(request.end).toDateTime();
    rec.Type = request.type < 0 ? ctx.defaultType : request.type;
    rec.Priority = 3;
    rec.userid = request.userId == 0 ? ctx.session.userId() : request.userId;
    rec.accid = request.projectId;
    rec.listid = request.listId;
    rec.theText = request.text;

    const int me = ctx.session.userId();
    for (;;) {
        if (!editor.editActivity(rec, request.whereFrom, false))
            return std::nullopt;
        const ActivityPermission permission = CheckActivityAccess(ctx.session, rec);
        if (!permission.allowed()) {
            ShowActivityRefusal(ctx.session, permission);
            continue;
        }
        LinkGone gone = LinkGone::None;
        try {
            DBase::Transaction tx(ctx.db);
            gone = linkGone(ctx.db, rec);
            if (gone == LinkGone::None) {
                auto rs = ctx.db.OpenRecordset(QStringLiteral("SELECT * FROM reminder WHERE id = ?"), {-1});
                rs->AddNew();
                WriteReminderRec(*rs, rec);
                rs->Update();
                const int id = int(rs->newKey());
                if (rec.userid != me)
                    ctx.stamps.SetScheduleChanged(rec.userid);
                tx.commit();
                rec.id = id;
            }
        } catch (const DbError& e) {
            AppMsgBox(e.text());
            continue;
        }
        if (gone != LinkGone::None) {
            dropGoneLink(rec, gone);
            continue;
        }
        ctx.stamps.SetDataChanged(ChangeKind::Schedule);
        alarmsAfterSave(ctx, rec);
        return rec;
    }
}

EditOutcome EditActivity(const ActivityContext& ctx, ActivityEditor& editor, RecSet& items, WhereFrom whereFrom)
{
    ReminderRec rec;
    ReadReminderRec(rec, items);
    const int formerOwner = rec.userid;
    const int formerContact = rec.client_id;
    const int formerList = rec.listid;
    const int formerProject = rec.accid;
    const ActivityPermission permission = CheckActivityAccess(ctx.session, rec);
    if (!permission.ownerVisible) {
        ShowActivityRefusal(ctx.session, permission);
        return EditOutcome::Unchanged;
    }
    const bool readOnly = !permission.allowed();
    shell::RecordSnapshot snapshot;
    shell::SnapshotRecord(snapshot, items);
    quint64 alarmWrites = ctx.alarms ? ctx.alarms->writeCount() : 0;
    for (;;) {
        if (!editor.editActivity(rec, whereFrom, readOnly) || readOnly)
            return EditOutcome::Unchanged;
        takeOwnAlarmWrites(ctx, snapshot, items, alarmWrites);
        const ActivityPermission after = CheckActivityAccess(ctx.session, rec);
        if (!after.allowed()) {
            ShowActivityRefusal(ctx.session, after);
            continue;
        }
        try {
            const shell::CheckedSave saved = shell::SaveWithChangeCheck(ctx.db, snapshot, items, [&](RecSet& rs) {
                // A contact chosen for it and deleted since the editor's OK
                // found it: the activity would stand on no one's list.
                if (rec.client_id != formerContact)
                    requireContactNow(ctx.db, rec.client_id);
                // Likewise a list: its plan would be gone with it.
                if (rec.listid != formerList && rec.listid != 0 && !HoldRowNow(ctx.db, "lists", rec.listid))
                    throw PlanGone{LinkGone::List};
                // And a project: its plan went with it.
                if (rec.accid != formerProject && rec.accid != 0 && !HoldRowNow(ctx.db, "files", rec.accid))
                    throw PlanGone{LinkGone::Project};
                rs.Edit();
                WriteReminderRec(rs, rec);
                rs.Update();
                ctx.stamps.SetScheduleChanged(rec.userid);
                // The former owner's schedules must let the activity go too.
                if (formerOwner != rec.userid)
                    ctx.stamps.SetScheduleChanged(formerOwner);
            });
            if (saved == shell::CheckedSave::Refused)
                return EditOutcome::Reload;
        } catch (const ContactGone&) {
            if (items.editPending())
                items.CancelUpdate();
            dropGoneLink(rec, LinkGone::Contact);
            continue;
        } catch (const PlanGone& gone) {
            if (items.editPending())
                items.CancelUpdate();
            dropGoneLink(rec, gone.what);
            continue;
        } catch (const DbError& e) {
            if (items.editPending())
                items.CancelUpdate();
            AppMsgBox(e.text());
            continue;
        }
        ctx.stamps.SetDataChanged(ChangeKind::Schedule);
        // Given away, its alarms are the new owner's; given to one of the
        // user's workgroups (or to no one) they still ring for him.
        if (ctx.alarms && formerOwner == ctx.session.userId() && !AlarmsRingFor(ctx.session, rec.userid))
            ctx.alarms->UpdateAlarms(rec.id, {});
        alarmsAfterSave(ctx, storedAlarms(ctx, rec));
        return EditOutcome::Saved;
    }
}

std::optional<ReminderRec> FindScheduleConflict(const ActivityContext& ctx, const ReminderRec& rec,
                                                const QList<int>& movingWith)
{
    if (rec.userid == 0 || !rec.StartT.isValid() || !rec.StartD.isValid())
        return std::nullopt;
    const QTime s = timeOfDay(rec.StartT);
    const QTime e = timeOfDay(rec.EndT);
    const SqlDialect& dialect = ctx.db.dialect();
    const QVariant day = QDateTime(rec.StartD, QTime(0, 0));
    const QVariant nextDay = AfterDaysBound(rec.StartD);

    // The single activities of the day and every series that may have an
    // occurrence on it; the times are compared here, as times of day.
    const ReminderCondition owners = ScheduleOwnerCondition(ctx.session, rec.userid, false);
    QString sql = QStringLiteral("SELECT * FROM reminder WHERE ") + owners.where
                  + QStringLiteral(" AND StartT IS NOT NULL AND id <> ? AND id <> ? AND ("
                                   "(IsRecurring = ? AND StartD >= ? AND StartD < ?) OR "
                                   "(IsRecurring = ? AND StartD < ? AND (RHasEnd = ? OR REndDate >= ?))) ORDER BY id");
    QVariantList params = owners.params;
    params << rec.id << (rec.SeriesID != 0 ? rec.SeriesID : rec.id) << dialect.bindable(false) << dialect.bindable(day)
           << dialect.bindable(nextDay) << dialect.bindable(true) << dialect.bindable(nextDay)
           << dialect.bindable(false) << dialect.bindable(day);
    auto rs = ctx.db.OpenRecordset(sql, params);
    ExpandRequest request;
    request.from = rec.StartD;
    request.to = rec.StartD;
    request.today = ctx.currentDay();
    for (; !rs->eof(); rs->MoveNext()) {
        ReminderRec other;
        ReadReminderRec(other, *rs);
        if (movingWith.contains(other.id))
            continue;
        if (!overlaps(s, e, timeOfDay(other.StartT), timeOfDay(other.EndT)))
            continue;
        if (other.IsRecurring) {
            const QList<ReminderRec> onDay = ExpandRecurrence(other, request);
            if (onDay.isEmpty())
                continue;
            return onDay.first();
        }
        return other;
    }
    return std::nullopt;
}

bool CheckScheduleConflict(const ActivityContext& ctx, const ReminderRec& rec, const QList<int>& movingWith)
{
    const std::optional<ReminderRec> found = FindScheduleConflict(ctx, rec, movingWith);
    if (!found)
        return false;
    QString text = GetEmployeeName(ctx.session, rec.userid) + QStringLiteral(" already has an activity... ")
                   + QStringLiteral("\n\n\"") + found->theText + QStringLiteral("\"\n\n")
                   + QStringLiteral(" scheduled for ") + FormatFieldValue(found->StartT, FieldType::Time);
    if (found->EndT.isValid())
        text += QStringLiteral(" through ") + FormatFieldValue(found->EndT, FieldType::Time);
    text += QStringLiteral(".  Would like to schedule this activity anyway?");
    return AppMsgBox(text, vbYesNo | vbExclamation, QStringLiteral("Scheduling Conflict")) == vbNo;
}

} // namespace tavrell::activities
