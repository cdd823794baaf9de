/*
 * Decides what the report selection offers and when it may run, from values handed in by the
 * caller. Rights determine the groups shown, the item kind determines the nouns, captions and
 * record kinds, and the selection's state determines the View and Print commands. `itemNoun` feeds
 * the texts, and `ReportItemRecordKind` decides which kinds can come from a list. Only
 * `ReportItemsOfList` reads the database; the other functions compute their result from their
 * arguments alone.
 */
#include "reports/window/SelectReportsRules.h"

#include "catalog/ListMembers.h"
#include "foundation/DBase.h"
#include "foundation/RecSet.h"
#include "foundation/Rights.h"
#include "foundation/Visibility.h"

namespace tavrell::reports {

namespace {

/// The singular noun of an item kind as the captions show it, "Contact(s)".
QString itemNoun(ReportItemKind kind, const QString& projectTerm)
{
    // Unlike `frmSelectItem::itemWord`, this has a noun for the retainer book as well.
    switch (kind) {
    case ReportItemKind::Contacts: return QStringLiteral("Contact");
    case ReportItemKind::Projects: return projectTerm;
    case ReportItemKind::InvestmentAccounts: return QStringLiteral("Account");
    case ReportItemKind::BillingAccounts: return QStringLiteral("Billing Account");
    case ReportItemKind::Products: return QStringLiteral("Product");
    case ReportItemKind::Employees: return QStringLiteral("Employee");
    case ReportItemKind::MarketingLists: return QStringLiteral("List");
    case ReportItemKind::RetainerBook: return QStringLiteral("Retainer Book");
    }
    return {};
}

} // namespace

bool CanViewReportGroup(ReportGroupKind group, const ReportRights& rights)
{
    switch (group) {
    case ReportGroupKind::Contact: return rights.has(Right::Contacts);
    case ReportGroupKind::Project: return rights.has(Right::Projects);
    case ReportGroupKind::Billing:
    case ReportGroupKind::Invoice:
    case ReportGroupKind::Estimate:
    case ReportGroupKind::TimeSheet:
    case ReportGroupKind::Receipt:
    case ReportGroupKind::RetainerReceipt: return rights.has(Right::BillingAccounts);
    case ReportGroupKind::Other: return true;
    case ReportGroupKind::Account:
    case ReportGroupKind::Portfolio:
    case ReportGroupKind::Managerial: return rights.has(Right::Accounts);
    case ReportGroupKind::Product: return rights.has(Right::Products);
    case ReportGroupKind::ToDo:
    case ReportGroupKind::Daily: return rights.has(Right::PlannerAndScheduling);
    // Both rights are needed here; holding one of them is not enough.
    case ReportGroupKind::TradeBlotter: return rights.has(Right::Products) && rights.has(Right::Accounts);
    case ReportGroupKind::Internal: return false;
    }
    // A number that matches no enumerator ends here and counts as not visible, so the search in
    // `VisibleReportGroup` passes over it.
    return false;
}

std::optional<ReportGroupKind> VisibleReportGroup(ReportGroupKind group, const ReportRights& rights)
{
    if (CanViewReportGroup(group, rights))
        return group;
    // The search stays in the half the asked group belongs to. If group 10 is refused, 9 to 14 are
    // tried in rising order, and the result is nullopt even when a group of 1 to 8 would be
    // visible.
    const bool low = code(group) < 9;
    const int first = low ? 1 : 9;
    const int last = low ? 8 : 14;
    for (int g = first; g <= last; ++g)
        if (CanViewReportGroup(ReportGroupKind{g}, rights))
            return ReportGroupKind{g};
    return std::nullopt;
}

ReportMaintenanceRights ReportMaintenanceRights::of(const RightsTable& rights)
{
    // The flags are a copy taken now; a later change in the rights table does not reach them.
    return {.personal = rights.Rights(Right::CreateDeletePersonalReports),
            .global = rights.Rights(Right::CreateDeleteGlobalReports)};
}

QString ReportItemCaption(ReportItemKind kind, const QString& projectTerm)
{
    // These two kinds have captions without "(s)", so they are handled before the general pattern,
    // which gives for example "Se&lect Billing Account(s) for Reporting".
    if (kind == ReportItemKind::Employees)
        return QStringLiteral("Se&lect Employee for Reporting");
    if (kind == ReportItemKind::RetainerBook)
        return QStringLiteral("Select Retainer &Book for Reporting");
    return QStringLiteral("Se&lect ") + itemNoun(kind, projectTerm) + QStringLiteral("(s) for Reporting");
}

// The plural is the noun plus "s", whatever the project term is. `AggregateQuestion` relies on
// exactly one letter being added.
QString ReportItemPlural(ReportItemKind kind, const QString& projectTerm)
{
    return itemNoun(kind, projectTerm) + u's';
}

std::optional<RecordKind> ReportItemRecordKind(ReportItemKind kind)
{
    const int k = code(kind);
    // The range test needs the list kinds to be numbered without a gap from Contacts to Products,
    // and the cast keeps the number, so both enums must number these kinds alike.
    if (k >= code(ReportItemKind::Contacts) && k <= code(ReportItemKind::Products))
        return RecordKind(k);
    return std::nullopt;
}

bool ReportItemsFromList(ReportItemKind kind)
{
    // Asking `ReportItemRecordKind` keeps the two answers in step: a kind added to its range is
    // offered From List at once.
    return ReportItemRecordKind(kind).has_value();
}

QString AggregateQuestion(ReportItemKind kind, const QString& projectTerm)
{
    const QString plural = ReportItemPlural(kind, projectTerm);
    // Dropping the added "s" gives the singular back: "Billing Accounts" becomes "Billing
    // Account". The text promises that Yes aggregates and No prints separately, so the caller must
    // map the buttons that way.
    const QString single = plural.chopped(1);
    const QChar cr = u'\r';
    const QChar quote = u'"';
    return QStringLiteral("You have selected multiple ") + plural
           + QStringLiteral(" for report printing.  Would you like to aggregate these ") + cr + plural
           + QStringLiteral(" into one report or print a separate report for each ") + single + u'?' + cr + cr
           + QStringLiteral("Click ") + quote + QStringLiteral("Yes") + quote + QStringLiteral(" to aggregate, ")
           + quote + QStringLiteral("No") + quote + QStringLiteral(" to print one per ") + single;
}

QString NoReportItemsMessage(ReportItemKind kind, const QString& projectTerm)
{
    return QStringLiteral("Please add the ") + ReportItemPlural(kind, projectTerm)
           + QStringLiteral(" to report on, or choose an employee.");
}

PeriodProblem CheckUserPeriod(const QDate& start, const QDate& end)
{
    // The runs read up to the day after a period's end: past 9999 no stored
    // date compares with it, and a report of 31 December 9999 shows nothing.
    const auto usable = [](const QDate& day) { return day.isValid() && day.addDays(1).year() <= 9999; };
    // The first problem found is the one returned, so two bad dates give BadStart. `usable` tests
    // `isValid` itself because the year of an invalid date is 0 and would pass the limit. 30
    // December 9999 is still accepted, as its next day is in 9999.
    if (!usable(start))
        return PeriodProblem::BadStart;
    if (!usable(end))
        return PeriodProblem::BadEnd;
    // Both dates are known to be usable by now. Equal dates pass, giving a period of one day.
    if (start > end)
        return PeriodProblem::StartAfterEnd;
    return PeriodProblem::None;
}

QString PeriodProblemMessage(PeriodProblem problem)
{
    switch (problem) {
    case PeriodProblem::BadStart: return QStringLiteral("Beginning Date must be a valid date");
    case PeriodProblem::BadEnd: return QStringLiteral("End Date must be a valid date");
    case PeriodProblem::StartAfterEnd: return QStringLiteral("Begin Date cannot be later than End Date");
    case PeriodProblem::None: break;
    }
    return {};
}

QList<qint32> DefaultReportsToMark(const QList<qint32>& defaults, const QList<qint32>& listed)
{
    QList<qint32> marked;
    // Walking `defaults` rather than `listed` keeps the order of the defaults, and a repeated id
    // is marked once: defaults 7, 3, 7, 5 with 3 and 7 listed give 7, 3.
    for (qint32 id : defaults)
        if (listed.contains(id) && !marked.contains(id))
            marked << id;
    return marked;
}

RunCommandState RunCommandsState(const RunCommandInputs& in)
{
    // The order of the tests matters. With no report listed, only a shown retainer-book list
    // enables the commands.
    if (in.listEmpty)
        return in.retainerShown ? RunCommandState::Enabled : RunCommandState::Disabled;
    // This comes before the retainer test below, so with reports listed even a shown retainer-book
    // list does not help while the current report is unselected.
    if (!in.currentSelected)
        return RunCommandState::Disabled;
    // Managerial runs, like the Standard groups, for the chosen accounts or
    // for an employee; with neither it has nothing to run over.
    if (code(in.group) < 8 || in.group == ReportGroupKind::Managerial) {
        if (in.retainerShown)
            return RunCommandState::Enabled;
        // The specific-items option takes precedence: with it set and `itemCount` 0 the commands
        // are disabled, even if `employeeChosen` is also true.
        if (in.specificItems)
            return in.itemCount > 0 ? RunCommandState::Enabled : RunCommandState::Disabled;
        return in.employeeChosen ? RunCommandState::Enabled : RunCommandState::Disabled;
    }
    // The remaining groups, 8 and above except Managerial, look at the item count alone and ignore
    // the employee option.
    if (in.itemCount > 0)
        return RunCommandState::Enabled;
    // Unchanged tells the caller to leave the commands as they are, so the result then depends on
    // what was set before.
    return in.advancedSet ? RunCommandState::Hidden : RunCommandState::Unchanged;
}

int ReportItemsOfList(DBase& db, qint32 listId, int listType, ReportItemKind kind, const Visibility& visibility,
                      QStringList& names, QList<int>& ids)
{
    // Cleared before any query, so the earlier contents are gone even when a query throws or the
    // kind has no list.
    names.clear();
    ids.clear();
    std::unique_ptr<RecSet> rows;
    QString nameColumn;
    if (kind == ReportItemKind::Contacts) {
        rows = catalog::LoadListContacts(db, listId, listType, 0, visibility);
        nameColumn = QStringLiteral("Name");
    } else if (kind == ReportItemKind::Products) {
        rows = db.OpenRecordset(QStringLiteral("SELECT products.id, products.symbol FROM products WHERE products.id IN "
                                               "(SELECT LstMemID FROM listmmbr WHERE ListID = ?) ORDER BY products.symbol"),
                                {listId});
        nameColumn = QStringLiteral("symbol");
    } else if (ReportItemRecordKind(kind)) {
        // Projects and both kinds of account share the files table and are named by their number.
        QString sql = QStringLiteral("SELECT files.id, files.accnum FROM files WHERE files.id IN "
                                     "(SELECT LstMemID FROM listmmbr WHERE ListID = ?)");
        QVariantList params{listId};
        // The condition has to join the WHERE clause, so ORDER BY is added only afterwards.
        // `listId` is already the first parameter, matching the first placeholder.
        Visibility::restrict(sql, params, visibility.fileCondition(u"files.id"));
        sql += QStringLiteral(" ORDER BY files.accnum");
        rows = db.OpenRecordset(sql, params);
        nameColumn = QStringLiteral("accnum");
    }
    // No branch above opens rows for employees, marketing lists or the retainer book; they return
    // 0 with both lists empty.
    if (!rows)
        return 0;
    for (; !rows->eof(); rows->MoveNext()) {
        // Each row adds to both lists, so `ids[i]` and `names[i]` belong together. Every query
        // used here must therefore supply a column "id" next to its name column.
        ids << rows->Cols(QStringLiteral("id")).toInt();
        names << rows->Cols(nameColumn).toString();
    }
    rows->CloseRS();
    return int(ids.size());
}

} // namespace tavrell::reports
