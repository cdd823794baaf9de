#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <array>
#include <optional>

namespace tavrell::shell {

/// What a step of an automation script asks the view to do (`activity` of
/// `autostep`).
enum class AutoStepCode : int {
    Lookup = 100,
    New = 101,
    ScheduleCommitment = 102,
    AddHistory = 103,
    AddCharge = 104,
    CreateBill = 105,
    ChangeFolder = 106,
    AddRelatedDocument = 107,
    AddRelatedPerson = 108,
    PostTrade = 109,
    Message = 110,
    RecordTransaction = 111,
};

/// One step of a script (one `autostep` row): its instructions (rich
/// text), its code and the values the code reads.
///
/// What the fields mean by code:
/// - 102 Schedule Commitment: `strfld1` the commitment's text; `intfld2` its
///   `ActivityType`; `intfld5` 0 for day mode, 1 (Sunday) .. 7 (Saturday)
///   for week mode and the commitment's weekday; `intfld1` the offset from
///   the base date in days (day mode) or weeks (week mode), negative before
///   it; day mode only: `intfld3` 1 when weekend days count in the offset
///   (otherwise only Monday to Friday do), `intfld4` 1 when a Saturday or
///   Sunday moves on to the Monday.
/// - 103 Add History: `strfld1` the entry's text, `intfld2` its `ActivityType`.
/// - 106 Change Folder: `intfld2` the folder, the view's tab index:
///   Contacts 0 accounts/projects/notes, 1 History, 2 Commitments,
///   3 Personal, 4 Financial; Planner 0 daily, 1 weekly, 2 monthly,
///   3 to-do; Accounts 0 Account Info, 1 Related Contacts, 2 Audit Trail,
///   3 Balance History, 4 Target Fields; Billing 0 Pending Charges,
///   1 Billing & Transactions, 2 Retainer Ledger, 3 Setup & Notes;
///   Projects 0 plan, 1 Related Documents, 2 Related Contacts, 3 Details,
///   4 Notes; Lists 0 Marketing Plan, 1 Members, 2 Details; Products
///   0 Product, 1 Type Specific, 2 Target Fields, 3 Price History, 4 Split
///   History.
/// - 107 Add Related Document, 108 Add Related Person: `strfld1` the entry's
///   text.
/// - every other code reads only `InStruc`.
/// `strfld2` is always stored empty; `strfld3` .. `strfld5` are never stored.
struct AutoStep {
    QString InStruc;
    int activity = 0;
    std::array<QString, 5> strfld{};  ///< strfld1 to strfld5
    std::array<qint32, 5> intfld{};   ///< intfld1 to intfld5
};

/// A step the user may not see (a Schedule Commitment step of a Contacts
/// script, for a user without the planner's right), held back by the loader
/// so that a save writes it again where it stood: after the first `after`
/// of the steps the user sees.
struct HeldAutoStep {
    int after = 0;
    AutoStep step;
};

/// A script (one `auto` row with its `autostep` rows).
struct AutoScript {
    int id = 0;                ///< 0 while not stored
    QString Title;
    int UserID = 0;            ///< the owner: 0 all users, else a user or workgroup id
    QList<AutoStep> steps;     ///< the steps the user sees, in order
    QList<HeldAutoStep> heldSteps;  ///< the steps he may not see, kept for the save
    bool StepsLoaded = false;  ///< the steps were read (or made here) and are not read again
    int startwith = 0;         ///< the start area, a `ViewKind`
    QString Describe;
    QDate baseDate;            ///< the base date of the current run

    int StepCount() const { return int(steps.size()); }
};

/// Where the views find the loaded scripts, by the script's id (a script's
/// place in the list of loaded scripts moves when another is deleted). The
/// automation subsystem provides it; without one no script can run and the
/// views offer none.
class AutoScriptSource {
public:
    virtual ~AutoScriptSource() = default;
    /// The script `id` with its steps and the base date of the run; nothing
    /// when it is no longer loaded (deleted meanwhile).
    virtual std::optional<AutoScript> script(int id) const = 0;
};

/// What a view says when the script it runs was deleted meanwhile (its
/// run ends there).
QString deletedScriptText(const QString& title);

/// The program's script source; null while the program has none.
AutoScriptSource* autoScriptSource();
void setAutoScriptSource(AutoScriptSource* source);

} // namespace tavrell::shell
