#include "activities/ActivityCompletion.h"

#include "activities/ActivityActions.h"
#include "activities/Alarms.h"
#include "activities/CompletedOccurrences.h"
#include "foundation/AppMsgBox.h"
#include "foundation/ChangeStamps.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/RecSet.h"
#include "foundation/RowHolds.h"
#include "foundation/Session.h"

#include <QDateTime>

namespace tavrell::activities {

namespace {

using CompletionChange = CompletionPlan::Change;

void writeWhole(RecSet& rs, const ReminderRec& rec, bool done, int userId)
{
    rs.Edit();
    rs.setCols(QStringLiteral("status"), done ? 100 : 0);
    if (done) {
        for (int slot = 0; slot < AlarmSlots; ++slot)
            rs.setCols(alarmColumn(slot), QVariant());
        rs.setCols(QStringLiteral("CompletedOn"), QDateTime::currentDateTime());
        rs.setCols(QStringLiteral("CompletedBy"), userId);
    } else {
        rs.setCols(QStringLiteral("CompletedOn"), QVariant());
        rs.setCols(QStringLiteral("CompletedBy"), QVariant());
        // Every marked occurrence opens again with the series.
        if (rec.IsRecurring)
            rs.setCols(QStringLiteral("RCompleted"), QVariant());
    }
    rs.Update();
}

/// After an occurrence was completed, the entries of the alarms for it go
/// (those on its day, and those before it since the occurrence before); the
/// others stay as they were (armed or not).
void disarmOccurrenceAlarms(Alarms& alarms, const ReminderRec& rec, const QDate& day)
{
    std::array<QDateTime, AlarmSlots> keep;
    bool changed = false;
    for (int slot = 0; slot < AlarmSlots; ++slot) {
        const int at = alarms.FindAlarm(rec.id, slot);
        if (at < 0)
            continue;
        const AlarmEntry& entry = alarms.entries().at(at);
        if (AlarmIsForOccurrence(rec, entry.storedTime.toLocalTime().date(), day))
            changed = true;
        else if (!entry.fired)
            keep[size_t(slot)] = entry.storedTime; // the same stored time keeps its snooze
        // A slot given no time is disarmed; one fired already stays so.
    }
    if (changed)
        alarms.UpdateAlarms(rec.id, keep);
}

} // namespace

CompletionAnswer PlanCompletion(const ActivityContext& ctx, const CompletionRequest& request)
{
    CompletionAnswer answer;
    ReminderRec rec;
    bool gone = false;
    auto rs = OpenChangeableActivity(ctx, request.id, rec, &gone);
    if (gone) {
        answer.stale = true;
        return answer;
    }
    if (!rs)
        return answer;
    rs.reset();
    const QDate day = rec.IsRecurring && request.occurrenceDay.isValid() ? request.occurrenceDay : rec.StartD;
    const bool open = rec.status < 100 && !(rec.IsRecurring && rec.RCompleted.contains(day));
    if (request.shownFinished && *request.shownFinished == open) {
        AppMsgBox(open ? CompletionText::ReopenedMeanwhile : CompletionText::CompletedMeanwhile, vbInformation);
        answer.stale = true;
        return answer;
    }

    CompletionChange change;
    bool makeHistory = false;
    if (open) {
        int reply = vbYes;
        if (rec.IsRecurring)
            reply = AppMsgBox(CompletionText::CompletePrompt, vbYesNoCancel | vbQuestion | vbDefaultButton2,
                              CompletionText::CompleteTitle);
        if (reply == vbCancel) {
            answer.cancelled = true;
            return answer;
        }
        if (reply == vbYes) {
            if (request.offerHistory && rec.client_id != 0) {
                const int history = AppMsgBox(CompletionText::HistoryPrompt, vbYesNoCancel, CompletionText::HistoryTitle);
                if (history == vbCancel) {
                    answer.cancelled = true;
                    return answer;
                }
                makeHistory = history == vbYes;
            }
            change = CompletionChange::CompleteWhole;
        } else {
            change = CompletionChange::CompleteOccurrence;
        }
    } else {
        int reply = vbYes;
        if (rec.IsRecurring && rec.status != 100)
            reply = AppMsgBox(CompletionText::ReopenPrompt, vbYesNoCancel | vbQuestion | vbDefaultButton2,
                              CompletionText::ReopenTitle);
        if (reply == vbCancel) {
            answer.cancelled = true;
            return answer;
        }
        change = reply == vbYes ? CompletionChange::ReopenWhole : CompletionChange::ReopenOccurrence;
    }
    answer.plan = CompletionPlan{.rec = rec, .day = day, .change = change, .makeHistory = makeHistory};
    return answer;
}

namespace {

/// The activity, or the series of the occurrence, was deleted at another
/// workstation after its questions were answered.
struct ActivityGone {};

void writeCompletion(const ActivityContext& ctx, const CompletionPlan& plan)
{
    DBase::Transaction tx(ctx.db);
    if (plan.makeHistory)
        WriteActivityHistory(ctx.db, plan.rec, plan.day);
    switch (plan.change) {
    case CompletionChange::CompleteWhole:
    case CompletionChange::ReopenWhole: {
        auto rs = ctx.db.OpenRecordset(QStringLiteral("SELECT * FROM reminder WHERE id = ?"), {plan.rec.id});
        if (rs->eof())
            throw ActivityGone{};
        writeWhole(*rs, plan.rec, plan.change == CompletionChange::CompleteWhole, ctx.session.userId());
        break;
    }
    case CompletionChange::CompleteOccurrence:
        if (!MarkOccurrenceComplete(ctx.db, plan.rec.id, plan.day))
            throw ActivityGone{};
        break;
    case CompletionChange::ReopenOccurrence:
        if (!UnmarkOccurrenceComplete(ctx.db, plan.rec.id, plan.day))
            throw ActivityGone{};
        break;
    }
    tx.commit();
}

} // namespace

void WriteCompletion(const ActivityContext& ctx, const CompletionPlan& plan)
{
    try {
        writeCompletion(ctx, plan);
    } catch (const ContactGone&) {
        // A host writing several rows in one transaction reports it as any
        // refused write: nothing of it is kept.
        throw DbError(DbError::Kind::NoCurrentRow, contactGoneText());
    } catch (const ActivityGone&) {
        throw DbError(DbError::Kind::NoCurrentRow, CompletionText::DeletedMeanwhile);
    }
}

void AfterCompletion(const ActivityContext& ctx, const CompletionPlan& plan)
{
    if (ctx.alarms) {
        if (plan.change == CompletionChange::CompleteWhole)
            ctx.alarms->UpdateAlarms(plan.rec.id, {});
        else if (plan.change == CompletionChange::CompleteOccurrence)
            disarmOccurrenceAlarms(*ctx.alarms, plan.rec, plan.day);
    }
    ctx.stamps.SetDataChanged(ChangeKind::Schedule);
    ctx.stamps.SetScheduleChanged(plan.rec.userid);
    if (plan.makeHistory)
        ctx.stamps.SetDataChanged(ChangeKind::ContactHistory);
}

CompletionOutcome CompleteActivity(const ActivityContext& ctx, const CompletionRequest& request)
{
    CompletionOutcome outcome;
    const CompletionAnswer answer = PlanCompletion(ctx, request);
    outcome.stale = answer.stale;
    if (!answer.plan)
        return outcome;
    try {
        writeCompletion(ctx, *answer.plan);
    } catch (const ContactGone&) {
        // Its contact deleted since the list was read: the history entry
        // asked for would be on no one's history, so nothing is written,
        // and the list reads again, showing the activity about nobody.
        AppMsgBox(contactGoneText(), vbOKOnly | vbExclamation);
        outcome.stale = true;
        return outcome;
    } catch (const ActivityGone&) {
        // Nothing of it is written (its history entry neither); the list
        // reads again and lets the row go.
        AppMsgBox(CompletionText::DeletedMeanwhile, vbExclamation);
        outcome.stale = true;
        return outcome;
    }
    outcome.saved = true;
    outcome.finished = answer.plan->finished();
    outcome.historyMade = answer.plan->makeHistory;
    AfterCompletion(ctx, *answer.plan);
    return outcome;
}

} // namespace tavrell::activities
