#include "activities/ActivityCompletion.h"

#include "activities/ActivityActions.h"
#include "activities/Alarms.h"
#include "activities/CompletedOccurrences.h"
#include "foundation/AppMsgBox.h"
#include "foundation/ChangeStamps.h"
#include "foundation/DBase.h"
#include "foundation/RecSet.h"
#include "foundation/Session.h"

#include <QDateTime>

namespace tavrell::activities {

namespace {

enum class CompletionChange { CompleteWhole, CompleteOccurrence, ReopenWhole, ReopenOccurrence };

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

/// After an occurrence was completed, the entries of the alarms that fall on
/// its day go; the others stay as they were (armed or not).
void disarmOccurrenceAlarms(Alarms& alarms, const ReminderRec& rec, const QDate& day)
{
    std::array<QDateTime, AlarmSlots> keep;
    bool changed = false;
    for (int slot = 0; slot < AlarmSlots; ++slot) {
        const int at = alarms.FindAlarm(rec.id, slot);
        if (at < 0)
            continue;
        const AlarmEntry& entry = alarms.entries().at(at);
        if (entry.storedTime.toLocalTime().date() == day)
            changed = true;
        else if (!entry.fired)
            keep[size_t(slot)] = entry.storedTime; // the same stored time keeps its snooze
        // A slot given no time is disarmed; one fired already stays so.
    }
    if (changed)
        alarms.UpdateAlarms(rec.id, keep);
}

} // namespace

CompletionOutcome CompleteActivity(const ActivityContext& ctx, const CompletionRequest& request)
{
    CompletionOutcome outcome;
    ReminderRec rec;
    auto rs = OpenChangeableActivity(ctx, request.id, rec);
    if (!rs)
        return outcome;
    const QDate day = rec.IsRecurring && request.occurrenceDay.isValid() ? request.occurrenceDay : rec.StartD;
    const bool open = rec.status < 100 && !(rec.IsRecurring && rec.RCompleted.contains(day));

    CompletionChange change;
    bool makeHistory = false;
    if (open) {
        int answer = vbYes;
        if (rec.IsRecurring)
            answer = AppMsgBox(CompletionText::CompletePrompt, vbYesNoCancel | vbQuestion | vbDefaultButton2,
                               CompletionText::CompleteTitle);
        if (answer == vbCancel)
            return outcome;
        if (answer == vbYes) {
            if (request.offerHistory && rec.client_id != 0) {
                const int history = AppMsgBox(CompletionText::HistoryPrompt, vbYesNoCancel, CompletionText::HistoryTitle);
                if (history == vbCancel)
                    return outcome;
                makeHistory = history == vbYes;
            }
            change = CompletionChange::CompleteWhole;
        } else {
            change = CompletionChange::CompleteOccurrence;
        }
    } else {
        int answer = vbYes;
        if (rec.IsRecurring && rec.status != 100)
            answer = AppMsgBox(CompletionText::ReopenPrompt, vbYesNoCancel | vbQuestion | vbDefaultButton2,
                               CompletionText::ReopenTitle);
        if (answer == vbCancel)
            return outcome;
        change = answer == vbYes ? CompletionChange::ReopenWhole : CompletionChange::ReopenOccurrence;
    }

    {
        DBase::Transaction tx(ctx.db);
        if (makeHistory)
            WriteActivityHistory(ctx.db, rec, day);
        switch (change) {
        case CompletionChange::CompleteWhole: writeWhole(*rs, rec, true, ctx.session.userId()); break;
        case CompletionChange::ReopenWhole: writeWhole(*rs, rec, false, ctx.session.userId()); break;
        case CompletionChange::CompleteOccurrence: MarkOccurrenceComplete(ctx.db, rec.id, day); break;
        case CompletionChange::ReopenOccurrence: UnmarkOccurrenceComplete(ctx.db, rec.id, day); break;
        }
        tx.commit();
    }
    outcome.saved = true;
    outcome.finished = change == CompletionChange::CompleteWhole || change == CompletionChange::CompleteOccurrence;
    outcome.historyMade = makeHistory;

    if (ctx.alarms) {
        if (change == CompletionChange::CompleteWhole)
            ctx.alarms->UpdateAlarms(rec.id, {});
        else if (change == CompletionChange::CompleteOccurrence)
            disarmOccurrenceAlarms(*ctx.alarms, rec, day);
    }
    ctx.stamps.SetDataChanged(ChangeKind::Schedule);
    ctx.stamps.SetScheduleChanged(rec.userid);
    if (makeHistory)
        ctx.stamps.SetDataChanged(ChangeKind::ContactHistory);
    return outcome;
}

} // namespace tavrell::activities
