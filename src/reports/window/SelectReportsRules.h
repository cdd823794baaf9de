#pragma once

#include "foundation/Kinds.h"
#include "reports/model/ReportKindRules.h"
#include "reports/model/ReportKinds.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace tavrell {
class DBase;
class RightsTable;
class Visibility;
} // namespace tavrell

namespace tavrell::reports {

/// The rules of the report selection that do not need its window: which
/// groups a user may see, who may maintain which reports, what the item
/// controls offer for each item kind, when a run may start and what it
/// asks. `frmReportSelect` wires its widgets to these.

/// Whether the user may see the reports of a group: Contact needs right 0,
/// the project group right 3, Billing and the billing forms right 2, Account,
/// Portfolio and Managerial right 1, Product right 6, To-Do and Daily right
/// 4, the trade blotter rights 6 and 1; Other is open to everybody;
/// Internal to nobody.
bool CanViewReportGroup(ReportGroupKind group, const ReportRights& rights);

/// The group the selection shows for `group`: the group itself when the user
/// may see it, else the first group he may see of 1-8 (for a group below 9)
/// or of 9-14; nullopt when there is none.
std::optional<ReportGroupKind> VisibleReportGroup(ReportGroupKind group, const ReportRights& rights);

/// The rights to maintain stored reports: personal reports (an owner other
/// than 0) and the office's global reports (owner 0).
struct ReportMaintenanceRights {
    bool personal = false;
    bool global = false;

    static ReportMaintenanceRights of(const RightsTable& rights);
    /// New reports need either right.
    bool canCreate() const { return personal || global; }
    /// Changing or deleting a report needs the right of its owner's kind:
    /// a user allowed only personal reports never changes a global one.
    bool canChange(int ownerId) const { return ownerId != 0 ? personal : global; }
    /// Restoring factory reports makes global reports.
    bool canRestore() const { return global; }
    /// The right a change of a report of this owner needs.
    static Right rightFor(int ownerId)
    {
        return ownerId != 0 ? Right::CreateDeletePersonalReports : Right::CreateDeleteGlobalReports;
    }
};

/// The caption of the specific-items option for an item kind, e.g.
/// "Se&lect Contact(s) for Reporting"; for the retainer book the caption of
/// its label. `projectTerm` is the project noun.
QString ReportItemCaption(ReportItemKind kind, const QString& projectTerm = QStringLiteral("Project"));
/// The plural noun of an item kind, e.g. "Contacts", "Billing Accounts".
QString ReportItemPlural(ReportItemKind kind, const QString& projectTerm = QStringLiteral("Project"));
/// The record kind the Find dialog offers for items of kinds 0-4; nullopt for the others.
std::optional<RecordKind> ReportItemRecordKind(ReportItemKind kind);
/// Whether From List is offered for a kind: contacts, projects, accounts,
/// billing accounts and products.
bool ReportItemsFromList(ReportItemKind kind);

/// The question of Print when several items are chosen, titled "Aggregate Reports?".
QString AggregateQuestion(ReportItemKind kind, const QString& projectTerm = QStringLiteral("Project"));
inline const QString AggregateQuestionTitle = QStringLiteral("Aggregate Reports?");

/// Why a run for specific items cannot start: the item list is empty.
QString NoReportItemsMessage(ReportItemKind kind, const QString& projectTerm = QStringLiteral("Project"));

/// More reports than one View may open at once.
inline constexpr int MaxReportsPerRun = 10;
inline const QString TooManyReportsMessage =
    QStringLiteral("No more than 10 portfolio can be selected for viewing at once.  Please limit your selection");

/// A user-defined period as typed: what is wrong with it, if anything.
enum class PeriodProblem {
    None,
    BadStart,       ///< "Beginning Date must be a valid date"
    BadEnd,         ///< "End Date must be a valid date"
    StartAfterEnd,  ///< "Begin Date cannot be later than End Date"
};
/// Checks a user-defined period; an invalid date stands for an empty or
/// unreadable field. 31 December 9999 is no usable day: the runs read up to
/// the day after the period.
PeriodProblem CheckUserPeriod(const QDate& start, const QDate& end);
/// The message of a problem; empty for None.
QString PeriodProblemMessage(PeriodProblem problem);

/// The ids of `defaults` that the list shows, in the order of `defaults`.
/// A default that is no longer listed (a report deleted meanwhile, or one of
/// a type the user may no longer use) is skipped, so the later defaults are
/// still marked.
QList<qint32> DefaultReportsToMark(const QList<qint32>& defaults, const QList<qint32>& listed);

/// What View and Print may do in the current state of the selection.
enum class RunCommandState { Enabled, Disabled, Hidden, Unchanged };

/// The state of the selection that decides View and Print.
struct RunCommandInputs {
    ReportGroupKind group = ReportGroupKind::Contact;
    bool advancedSet = false;      ///< the Advanced tabs are shown
    bool listEmpty = false;        ///< the current tab lists no report
    bool currentSelected = false;  ///< the current report is among the selected
    bool retainerShown = false;    ///< the retainer-book list is visible and enabled
    bool specificItems = true;     ///< the specific-items option is chosen
    bool employeeChosen = false;   ///< the employee option is chosen
    int itemCount = 0;
};
RunCommandState RunCommandsState(const RunCommandInputs& in);

/// The items of a marketing list as report items of `kind` (kinds 0-4):
/// for contacts the contacts of the list (the owners of its projects or
/// accounts), otherwise the list's records with their number or symbol,
/// only those the user may see. Fills both lists in member order (contacts
/// by surname and name) and returns their number. Throws DbError.
int ReportItemsOfList(DBase& db, qint32 listId, int listType, ReportItemKind kind, const Visibility& visibility,
                      QStringList& names, QList<int>& ids);

} // namespace tavrell::reports
