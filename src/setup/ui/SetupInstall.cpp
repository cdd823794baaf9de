/*
 * Connects set-up to the running program: installSetup registers commands, help pages, a
 * session-start step and callbacks, and the local functions before it do the work when those are
 * called. The commands receive their owner as a QObject and open a dialog over it, with services
 * gathered from the session. Options stored by the dialog come back through applyOptions, which
 * brings slot length, toolbars and schedules in line. The replica mark read at session start
 * decides whether openRemoteSync does anything. Several callbacks hold a reference to the
 * program's database, which has to outlive them.
 */
#include "setup/ui/SetupInstall.h"
#include "setup/ui/SetupWindowsHelp.h"

#include "billing/BillSetup.h"
#include "billing/ui/BillingInstall.h"
#include "catalog/SessionDictionary.h"
#include "foundation/AppMsgBox.h"
#include "foundation/ChangeStamps.h"
#include "foundation/CodeLists.h"
#include "foundation/DateMath.h"
#include "foundation/DbError.h"
#include "foundation/Options.h"
#include "foundation/RecSet.h"
#include "foundation/Session.h"
#include "foundation/ui/FileDialogs.h"
#include "foundation/ui/WidgetHelpers.h"
#include "reports/render/ui/ObjectiveChoice.h"
#include "setup/ChangeTracking.h"
#include "setup/CodeListCatalogue.h"
#include "setup/RemoteSync.h"
#include "setup/ui/ObjectivePicker.h"
#include "setup/ui/SampleOfficeChoice.h"
#include "setup/UserOptions.h"
#include "setup/ui/frmOptions.h"
#include "setup/ui/frmSelectDB.h"
#include "setup/ui/frmSetup.h"
#include "shell/CodeListEdits.h"
#include "shell/HelpTopics.h"
#include "shell/RecordAccess.h"
#include "shell/SessionStartSteps.h"
#include "shell/SessionDefaults.h"
#include "foundation/Rights.h"
#include "shell/ToolsCommands.h"
#include "shell/ui/frmMain.h"
#include "shell/ui/ChildView.h"
#include "shell/ui/ProgramContext.h"
#include "shell/ui/frmChild.h"
#include "shell/ui/frmChoices.h"
#include "shell/ui/frmMain.h"

#include <QMdiArea>
#include <QTabBar>
#include <QUrl>

namespace tavrell::setup {

namespace {

SetupServices sessionSetupServices(DBase& db)
{
    return {db, sessionOptions(), sessionChoices(), shell::recordAccess(), currentSession().companyInfo};
}

// The record set stays the caller's: the dialog works on the one passed in, where openSetup opens
// the default row itself.
void editArrangement(DBase& db, RecSet& arrangement, QWidget* owner)
{
    frmSetup dialog(sessionSetupServices(db), owner);
    dialog.ShowForm(arrangement);
}

void openSetup(DBase& db, QWidget* owner)
{
    if (!shell::recordAccess().hasRight(Right::ModifySetupConfiguration)) {
        ShowNoAccess(Right::ModifySetupConfiguration);
        return;
    }
    HourglassOn();
    // Declared outside the try block, so that its cursor still exists when the dialog works on it
    // below.
    billing::BillSetupRow row;
    try {
        row = billing::OpenBillSetup(db, 0, billing::BillSetupOf::Default);
    } catch (const DbError& e) {
        HourglassOff();
        AppMsgBox(e.text(), vbOKOnly);
        return;
    }
    frmSetup dialog(sessionSetupServices(db), owner);
    dialog.ShowForm(*row.cursor);
}

/// What the running program takes at once from the options just stored.
void applyOptions(const UserOptions& stored, bool windowModeChanged, bool scheduleChanged)
{
    // toInt takes whole numbers only: "45" sets the slots to 45 minutes, while a text such as
    // "45.5" would leave them as they are. frmOptions::SaveMe therefore passes the minutes already
    // cut to a whole number.
    bool ok = false;
    const int interval = stored.interval.trimmed().toInt(&ok);
    if (ok)
        SetSlotMinutes(interval);
    shell::frmMain* main = shell::frmMain::current();
    if (main) {
        // The tab strip's own handler stores the mode and arranges the windows.
        if (windowModeChanged)
            main->tabWindow()->setCurrentIndex(stored.windowMode);
        main->HandleMessaging();
        main->SetTBs();
        main->LTBackground();
    }
    if (!scheduleChanged)
        return;
    // Marked before the test for a main window, so the change is recorded even when there is no
    // view to reload.
    SetDataChanged(ChangeKind::Schedule);
    if (!main)
        return;
    // Only the current sub-window reloads here. With none open, or one that is no frmChild, the
    // cast gives null and nothing is called.
    try {
        if (auto* child = qobject_cast<shell::frmChild*>(main->mdiArea()->currentSubWindow()); child && child->u)
            child->u->tbActivate();
    } catch (...) {
        // A view that cannot reload now does when it is next activated.
    }
}

void openOptions(QWidget* owner, frmOptions::Tab firstTab = frmOptions::GeneralTab)
{
    shell::frmMain* main = shell::frmMain::current();
    OptionsServices services{sessionOptions(), sessionChoices(), shell::sessionDefaults()};
    services.plannerRight = shell::recordAccess().hasRight(Right::PlannerAndScheduling);
    // Taken from the running main window, not from the stored option; without a main window the
    // mode counts as single.
    services.windowMode = main && main->windowMode() == shell::WindowMode::Multiple ? 1 : 0;
    services.defaultFolder = GetDocumentsFolder();
    services.pickFolder = [](QWidget* parent, const QString& title) { return PickFolder(parent, title); };
    services.apply = applyOptions;
    std::unique_ptr<frmOptions> dialog;
    {
        // The inner block ends the wait cursor before exec hands the dialog to the user; the
        // constructor already reads the stored options.
        WaitCursor wait;
        dialog = std::make_unique<frmOptions>(std::move(services), owner);
    }
    dialog->tabOptions->setCurrentIndex(firstTab);
    dialog->exec();
    ReturnFocusToActiveView();
}

/// The session learns whether its office is a replica (which offers the
/// synchronisation with the master in the Tools menu), and a member of a
/// replica set is told when its range of new record numbers runs short.
void readReplicaMark(DBase& db)
{
    Session& session = currentSession();
    // Sets the session's IsReplicaDatabase, which the menu refresh below and openRemoteSync depend
    // on. A failure here is not caught and goes to the caller, unlike one from the key range
    // check.
    LoadReplicaMark(db, session);
    if (session.IsReplicaDatabase)
        if (shell::frmMain* main = shell::frmMain::current(); main && main->session())
            main->refreshToolsMenu();
    try {
        if (const QString warning = ChangeTracking::keyRangeWarning(db); !warning.isEmpty())
            AppMsgBox(warning);
    } catch (const DbError&) {
        // Only a warning: the next session start looks again.
    }
}

void openRemoteSync(DBase& db, QWidget* owner)
{
    if (!currentSession().IsReplicaDatabase)
        return;
    frmSelectDB dialog(db, owner);
    dialog.setCodeLists(&sessionChoices());
    // The windows under the dialog show what the exchange brought.
    if (auto* main = qobject_cast<shell::frmMain*>(owner))
        dialog.setAfterSync([main] { return main->rereadViews(); });
    // exec returns once the dialog is closed, so the main window captured for the refresh is used
    // only during this call.
    dialog.exec();
    ReturnFocusToActiveView();
}

} // namespace

void installSetup(shell::ProgramContext& program)
{
    addSetupWindowsHelp();
    registerCodeListEntryRules();
    registerSampleOffice();
    // Runs after an edit in the code-list editor: the dictionary takes the list again first, then
    // the defaults for new records follow. A DbError from followCodeListEdit passes through to
    // whoever called the handler.
    shell::setCodeListChangedHandler([](const QString& tag) {
        catalog::sessionDictionary().refreshCodeList(tag);
        followCodeListEdit(tag, sessionOptions(), sessionChoices(), shell::sessionDefaults());
    });
    DBase& db = program.db();
    reports::setInvestmentObjectivePicker([&db](ChoiceCache& choices, int defaultCode, QWidget* parent) {
        return SelectInvestmentObjective(db, choices, defaultCode, parent);
    });
    shell::HelpTopics& help = shell::HelpTopics::instance();
    help.add({QStringLiteral("Code lists"), QUrl(QStringLiteral("qrc:/help/code-lists.html")),
              {shell::CodeListsHelpContext}});
    help.add({QStringLiteral("System set-up"), QUrl(QStringLiteral("qrc:/help/setup.html")), {SetupHelpContext}});
    help.add({QStringLiteral("Options"), QUrl(QStringLiteral("qrc:/help/options.html")), {OptionsHelpContext}});

    // The cast gives null for an object that is no widget; the dialog then simply has no parent.
    program.toolsCommands().add(QStringLiteral("Setup"), [&db](QObject* mainWindow) {
        openSetup(db, qobject_cast<QWidget*>(mainWindow));
    });
    program.toolsCommands().add(QStringLiteral("RemoteSync"), [&db](QObject* mainWindow) {
        openRemoteSync(db, qobject_cast<QWidget*>(mainWindow));
    });
    program.sessionStart().add(QStringLiteral("replica mark"), ReplicaMarkRank, [&db] { readReplicaMark(db); });
    program.toolsCommands().add(QStringLiteral("Options"),
                                [](QObject* mainWindow) { openOptions(qobject_cast<QWidget*>(mainWindow)); });
    // The dialler's Options button: the same window, on its own tab. Not an
    // entry of the Tools menu.
    program.toolsCommands().add(QStringLiteral("OptionsAutoDial"), [](QObject* owner) {
        openOptions(qobject_cast<QWidget*>(owner), frmOptions::AutoDialTab);
    });
    billing::setArrangementEditor(
        [&db](RecSet& arrangement, QWidget* owner) { editArrangement(db, arrangement, owner); });
}

} // namespace tavrell::setup
