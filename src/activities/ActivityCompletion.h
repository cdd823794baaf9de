#pragma once

#include <optional>

#include "activities/ActivityEdit.h"

#include <QDate>
#include <QString>

namespace tavrell::activities {

/// What the user asked to complete or reopen: the row of an activity grid.
struct CompletionRequest {
    int id = 0;               ///< the `reminder` row: the activity, or the series of an occurrence
    QDate occurrenceDay;      ///< the occurrence's day as the grid holds it (not read back from its text)
    /// Offer a history entry on completion: the "Options2" 5 setting is on
    /// and the grid would let the user turn the row into history (it has a
    /// contact, and the user has access to the list).
    bool offerHistory = false;
    /// Whether the grid shows the row done (struck through); unset when the
    /// caller does not know. A row stored otherwise was completed or reopened
    /// meanwhile (another workstation, another window): the command is
    /// then not turned around into its opposite.
    std::optional<bool> shownFinished;
};

/// What a command on one activity of a list (Complete, Cycle, Change to
/// History, Bill Time) did, as the list must show it.
struct ActivityOutcome {
    bool saved = false; ///< false: cancelled, refused, or the row is gone
    /// Nothing written: the row is gone (deleted meanwhile) or already reads
    /// as asked (told); the list must refill, which drops a row gone.
    bool stale = false;
};

/// What `CompleteActivity` did.
struct CompletionOutcome : ActivityOutcome {
    bool finished = false;    ///< the occurrence or activity reads done now (struck through)
    bool historyMade = false; ///< a contact-history row was written
};

/// The questions of completing, as the user sees them.
namespace CompletionText {
inline const QString CompleteTitle = QStringLiteral("Complete Recurring series?");
inline const QString CompletePrompt = QStringLiteral(
    "This is a recurring reminder, would you like to complete the entire series?\n"
    "Click \"Yes\" to complete the entire series, click \"No\" to complete only this occurrence.");
inline const QString ReopenTitle = QStringLiteral("Uncomplete Recurring series?");
inline const QString ReopenPrompt = QStringLiteral(
    "This is a recurring reminder, would you like to uncomplete the entire series?\n"
    "Click \"Yes\" to uncomplete the entire series, click \"No\" to uncomplete only this occurrence.");
inline const QString HistoryTitle = QStringLiteral("Create History?");
inline const QString HistoryPrompt = QStringLiteral("Would you like to save a History Item for this commitment?");
inline const QString DeletedMeanwhile = QStringLiteral("The commitment was deleted by another user.");
inline const QString CompletedMeanwhile = QStringLiteral("This commitment has been completed meanwhile.");
inline const QString ReopenedMeanwhile = QStringLiteral("This commitment has been reopened meanwhile.");
} // namespace CompletionText

/// What one completion or reopening will write, as the user answered its
/// questions; made by `PlanCompletion`, written by `WriteCompletion`.
struct CompletionPlan {
    enum class Change { CompleteWhole, CompleteOccurrence, ReopenWhole, ReopenOccurrence };
    ReminderRec rec;          ///< the stored row, as read when asked
    QDate day;                ///< the occurrence's day (the activity's own day when not a series)
    Change change = Change::CompleteWhole;
    bool makeHistory = false; ///< "Create History?" answered Yes

    bool finished() const { return change == Change::CompleteWhole || change == Change::CompleteOccurrence; }
    bool whole() const { return change == Change::CompleteWhole || change == Change::ReopenWhole; }
};

/// What `PlanCompletion` found.
struct CompletionAnswer {
    std::optional<CompletionPlan> plan;  ///< nothing: cancelled, refused (told) or the row is gone
    bool cancelled = false;              ///< the user chose Cancel at a question
    bool stale = false;                  ///< the row already reads as the user asked (told): refill
};

/// The questions of `CompleteActivity` without the writing: reads the row,
/// checks the user's right to change it (told when refused) and asks the
/// series and history questions. Opens no transaction, so a host can ask
/// for several rows first and write them all in one. Throws DbError.
CompletionAnswer PlanCompletion(const ActivityContext& ctx, const CompletionRequest& request);
/// Writes `plan` (the history row, the completion columns or the
/// occurrence's mark) inside the caller's transaction. Throws DbError, also
/// when the history entry's contact is no longer there.
void WriteCompletion(const ActivityContext& ctx, const CompletionPlan& plan);
/// After the caller's transaction committed: the alarms follow what was
/// stored and the schedule (and contact history) stamps are set.
void AfterCompletion(const ActivityContext& ctx, const CompletionPlan& plan);

/// Completes an open activity or occurrence, or reopens a done one, as the
/// activity grids' "Complete/Uncomplete" does:
///
/// - an open single activity is completed (status 100, alarms cleared,
///   CompletedOn and CompletedBy set); a done one reopened (status 0,
///   completion columns Null) without a question;
/// - an open occurrence of a series asks "Complete Recurring series?": Yes
///   completes the series as a whole, No marks only the occurrence's day;
/// - a marked occurrence of an open series asks "Uncomplete Recurring
///   series?": Yes clears every marked day, No unmarks only this one; a
///   series done as a whole is reopened without a question.
///
/// A row deleted meanwhile (its contact deleted at another workstation, say)
/// is told with "The commitment was deleted by another user." and the grid
/// refills, as for a row completed meanwhile.
///
/// A row the grid showed open but stored done (or the other way round) is
/// left as stored, with "This commitment has been completed meanwhile."
/// (or "reopened"): a second workstation's Complete on a stale list must
/// not undo the first one's.
///
/// Completing as a whole with `offerHistory` asks "Create History?" first;
/// Yes writes the history row (dated on the occurrence's day) and the
/// completion in one transaction. Cancel at any question changes nothing.
/// A contact deleted since the list was read writes neither (told, stale).
/// The user's right to change the activity is checked here (the editor's
/// rule), whoever calls. The in-memory alarms follow what was stored: a
/// completion as a whole disarms the activity; an occurrence disarms only
/// the alarms that fall on its day. Stamps the schedule (and the owner's
/// ScheduleChanged), and contact history when an entry was made.
/// Throws DbError when a read or write fails; nothing is written then.
CompletionOutcome CompleteActivity(const ActivityContext& ctx, const CompletionRequest& request);

} // namespace tavrell::activities
