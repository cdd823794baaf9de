/*
 * Plugs billing into the program: one call registers its help topics, office content, account
 * view, tools commands and charge entry as handlers that run later. The handlers share the
 * program's database by reference and look up the record access when they run, not when they are
 * registered. Opening an account view gathers its services first: picker, record commands, code
 * list editor, arrangement editor and, where reports are available, printing. The arrangement
 * editor comes from outside through a setter and is held in one static slot. A database error in
 * the list, payment and timed charge handlers ends in a message box.
 */
#include "billing/ui/BillingInstall.h"
#include "billing/ui/BillingWindowsHelp.h"
#include "billing/FactoryContent.h"

#include "activities/ui/ActivityCharges.h"
#include "billing/BillingLists.h"
#include "catalog/ListQuery.h"
#include "controls/ui/LookupBoxes.h"
#include "recordview/ui/RecordCommandServices.h"
#include "shell/ui/frmSetFlag.h"
#include "billing/ui/Billing.h"
#include "billing/ui/frmBillList.h"
#include "billing/ui/frmEditCost.h"
#include "controls/ui/GridEditors.h"
#include "foundation/Options.h"
#include "billing/ui/frmPayment.h"
#include "foundation/ChangeStamps.h"
#include "foundation/CodeLists.h"
#include "foundation/RecSet.h"
#include "foundation/Session.h"
#include "foundation/AppMsgBox.h"
#include "foundation/DbError.h"
#include "shell/HelpTopics.h"
#include "shell/RecordAccess.h"
#include "shell/ToolsCommands.h"
#include "shell/RecentLists.h"
#include "reports/model/ReportKinds.h"
#include "reports/model/ui/ReportRuns.h"
#include "shell/ui/ProgramContext.h"
#include "shell/ui/ReportSelection.h"
#include "shell/ui/ViewRegistry.h"
#include "shell/ui/WindowDispatcher.h"
#include "shell/ui/frmBusinessCard.h"
#include "shell/ui/frmChoices.h"
#include "shell/ui/frmFindFile.h"
#include "shell/ui/frmProperties.h"

#include <QWidget>

namespace tavrell::billing {

namespace {

// The one slot for the editor, created empty on first use, so it can be set before or after
// billing is installed.
ArrangementEditor& arrangementEditor()
{
    static ArrangementEditor editor;
    return editor;
}

// `request` is a plain function pointer, so callers can pass only lambdas without captures; the
// user id reaches it as an argument, read when the list opens. The try also covers building the
// window and the request, not just showing it.
void openList(DBase& db, QObject* mainWindow, BillListRequest (*request)(int userId))
{
    try {
        const shell::RecordAccess& access = shell::recordAccess();
        frmBillList list(db, access, qobject_cast<QWidget*>(mainWindow));
        list.ShowForm(request(access.userId()));
    } catch (const DbError& e) {
        AppMsgBox(e.text(), vbOKOnly);
    }
}

// Built anew on each call, so a charge works with the access and change stamps of the moment it is
// entered.
ChargeEditorContext userChargeContext(DBase& db)
{
    return billing::sessionChargeContext(db, shell::recordAccess(), &sessionChangeStamps());
}

// False also stands for a database error, which the user has already been told about here; callers
// need not report it again.
bool newTimedCharge(DBase& db, const activities::TimedCharge& charge, QWidget* owner)
{
    try {
        return NewCharge(userChargeContext(db),
                         {.accountId = charge.accountId,
                          .minutes = charge.minutes,
                          .startTime = charge.startTime,
                          .endTime = charge.endTime,
                          .date = charge.date,
                          .description = charge.description},
                         owner);
    } catch (const DbError& e) {
        AppMsgBox(e.text(), vbOKOnly);
        return false;
    }
}

/// The reports of one bill or receipt: its group's default reports, or the
/// report selection on it when asked for or when the group has none.
void runItemReports(int group, const QString& name, int id, bool select, bool printOnly)
{
    const auto kind = reports::ReportGroupKind(group);
    // `select` is tested first, so asking for the selection prints nothing beforehand. A count of
    // 0 from the default reports falls through to the selection, where `printOnly` no longer plays
    // a part.
    if (!select && reports::ReportRuns().PrintDefaultReports(kind, {name}, {id}, printOnly) > 0)
        return;
    shell::SelectReportsFor(group, nullptr, {name}, {id});
}

BillingServices sessionBillingServices(DBase& db)
{
    BillingServices services{shell::sessionRecordViewServices(db, QStringLiteral("Billing Account"))};
    services.pickAccount = [](int& id, bool showNew, QWidget* owner) {
        QList<int> ids;
        QStringList names;
        int count = 0;
        const int result = shell::PickRecord({.kind = RecordKind::BillingAccount, .showNew = showNew, .owner = owner},
                                             ids, names, count);
        // `id` is written only for a real choice; on New or cancel the caller's value stays. A
        // result of 1 with an empty id list is turned into -1, so the view never takes it for a
        // chosen account.
        if (result == 1 && !ids.isEmpty())
            id = ids.first();
        return result == 1 && ids.isEmpty() ? -1 : result;
    };
    const shell::RecordAccess& access = services.access;
    services.commands = recordview::sessionRecordCommandHooks(catalog::ltBillingAccounts, [&db, &access](const recordview::ListToLoad& list) {
        return LoadBillingListMembers(db, list.id, access.visibility());
    });
    services.editChoices = [&db](const QString& caption, const QString& tag, QWidget* owner) {
        shell::frmChoices editor(db, sessionChoices(), owner);
        editor.ShowForm(caption, tag);
    };
    // Copied as the view is made: an editor set later reaches only views opened after that, and an
    // empty slot leaves this service empty too.
    services.editArrangement = arrangementEditor();
    // Bills and receipts are printed through their reports where the program
    // has the report window and the report selection.
    if (shell::ReportsAvailable()) {
        services.bills = runItemReports;
        services.receipts = [](int fundsId, bool select) {
            // The group goes in as a number and is turned back into a kind there. Deposit 57 is
            // named "Retainer Deposit 57".
            runItemReports(int(reports::ReportGroupKind::RetainerReceipt),
                           QStringLiteral("Retainer Deposit %1").arg(fundsId), fundsId, select, false);
        };
    }
    return services;
}

} // namespace

// Replaces the editor set before; passing an empty function clears the slot, and
// `hasArrangementEditor` then returns false.
void setArrangementEditor(ArrangementEditor editor)
{
    arrangementEditor() = std::move(editor);
}

bool hasArrangementEditor()
{
    return bool(arrangementEditor());
}

void installBilling(shell::ProgramContext& program)
{
    addBillingWindowsHelp();
    program.addOfficeContent(QStringLiteral("billing"), &writeFactoryContent);
    shell::HelpTopics& help = shell::HelpTopics::instance();
    help.add({QStringLiteral("Billing codes"), QUrl(QStringLiteral("qrc:/help/billing-codes.html")),
              {BillingCodesHelpContext}});
    help.add({QStringLiteral("Billing accounts"), QUrl(QStringLiteral("qrc:/help/billing-accounts.html")),
              {BillingAccountHelpContext}});
    help.add({QStringLiteral("Budgets"), QUrl(QStringLiteral("qrc:/help/budgets.html")), {BudgetsHelpContext}});
    help.add({QStringLiteral("Payments and adjustments"), QUrl(QStringLiteral("qrc:/help/payments.html")),
              {PaymentHelpContext, RetainerHelpContext}});

    // Each database handler below captures this reference, so the database must outlive the
    // registrations.
    DBase& db = program.db();
    program.views().add(ViewKind::Billing, [&db](QWidget* parent) -> shell::ChildView* {
        return new Billing(sessionBillingServices(db), parent);
    });
    program.toolsCommands().add(QStringLiteral("BillingCodes"), [&db](QObject* mainWindow) {
        openList(db, mainWindow, [](int userId) {
            return BillListRequest::codes(BillListRequest::Codes::Employee, userId);
        });
    });
    program.toolsCommands().add(QStringLiteral("Payment"), [&db](QObject* mainWindow) {
        try {
            // `qobject_cast` gives null when the main window is not a widget, and the dialog then
            // gets no owner.
            NewPayment(db, shell::recordAccess(), &sessionChangeStamps(), qobject_cast<QWidget*>(mainWindow));
        } catch (const DbError& e) {
            AppMsgBox(e.text(), vbOKOnly);
        }
    });
    program.toolsCommands().add(QStringLiteral("NewCharge"), [&db](QObject* mainWindow) {
        // The empty charge leaves each field at its default; the result is dropped, as nothing
        // here depends on whether a charge was made.
        newTimedCharge(db, {}, qobject_cast<QWidget*>(mainWindow));
    });
    // The pending charges of the billing-account view, and the activities'
    // Bill Time and the session timer's Charge.
    program.addGridEditor(QStringLiteral("charges"), [&db]() -> std::unique_ptr<controls::GridRowEditor> {
        // Two steps: the outer function makes a new editor per request, and the inner one lets
        // that editor fetch a current charge context itself instead of keeping one from its
        // creation.
        return std::make_unique<ChargeGridEditor>([&db] { return userChargeContext(db); });
    });
    // Lets the activities code enter charges through this function without calling the billing
    // windows directly; the result goes back to it.
    activities::setChargeEntry([&db](const activities::TimedCharge& charge, QWidget* owner) {
        return newTimedCharge(db, charge, owner);
    });
    program.toolsCommands().add(QStringLiteral("Budgets"), [&db](QObject* mainWindow) {
        openList(db, mainWindow, [](int userId) {
            return BillListRequest::budgets(BudgetFilter::Show::EmployeeBudgets, userId);
        });
    });
}

} // namespace tavrell::billing
