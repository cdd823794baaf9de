/*
 * Connects the projects view and the document library window to the running program. At start-up
 * `installProjects` registers the help page, a factory for the view, and the hooks that open the
 * library window or fetch a copy of a document. The other functions fill service structs with
 * closures over the one database and the session's globals, so options and most rights are read
 * when a closure runs. A view gets its own services when it is made, while the library window
 * exists once and is reused. The database is captured by reference throughout and must outlive
 * whatever is registered here.
 */
#include "projects/ui/ProjectsInstall.h"
#include "projects/ui/ProjectsWindowsHelp.h"

#include "activities/Alarms.h"
#include "activities/ui/ActivitiesInstall.h"
#include "activities/ui/Tasks.h"
#include "activities/ui/frmReminder.h"
#include "foundation/Vocabulary.h"
#include "catalog/ListQuery.h"
#include "catalog/SessionDictionary.h"
#include "contacts/ui/ContactsInstall.h"
#include "contacts/ui/frmContactHistory.h"
#include "controls/ui/LookupBoxes.h"
#include "records/RecordListMembers.h"
#include "recordview/ui/RecordCommandServices.h"
#include "shell/DocumentLink.h"
#include "shell/HistoryItems.h"
#include "foundation/Rights.h"
#include "shell/ui/frmSetFlag.h"
#include "controls/GridServices.h"
#include "foundation/AppMsgBox.h"
#include "foundation/DbError.h"
#include "foundation/RecSet.h"
#include "controls/UDFMaster.h"
#include "foundation/ChangeStamps.h"
#include "foundation/CodeLists.h"
#include "foundation/DBase.h"
#include "foundation/EmailItem.h"
#include "foundation/Options.h"
#include "foundation/Session.h"
#include "projects/ui/Projects.h"
#include "projects/ui/frmRefLib.h"
#include "foundation/DocumentOpener.h"
#include "foundation/ui/FileDialogs.h"
#include "shell/ShellServices.h"
#include "shell/ToolsCommands.h"
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QPointer>
#include "shell/HelpTopics.h"
#include "shell/RecentLists.h"
#include "shell/RecordAccess.h"
#include "shell/ViewKind.h"
#include "shell/ui/ProgramContext.h"
#include "shell/ui/ViewRegistry.h"
#include "shell/ui/WindowDispatcher.h"
#include "shell/ui/frmBusinessCard.h"
#include "shell/ui/frmChoices.h"
#include "shell/ui/frmFindFile.h"
#include "shell/ui/frmMain.h"
#include "shell/ui/frmProperties.h"

namespace tavrell::projects {

namespace {

LibraryServices sessionLibraryServices(DBase& db);
QString mailCopiesFolder();

ProjectsServices sessionProjectsServices(DBase& db)
{
    // The braces fill the inherited record view part. Members not assigned below keep their
    // defaults, so `today` stays the system date.
    ProjectsServices services{shell::sessionRecordViewServices(db, QString::fromLatin1(Vocabulary::ProjectTerm))};
    services.makePlan = [&db](QWidget* parent) {
        return new activities::Tasks(activities::sessionTaskServices(db, activities::sessionAlarms()), parent);
    };
    services.pickProject = [](int& id, bool showNew, QWidget* owner) {
        QList<int> ids;
        QStringList names;
        int count = 0;
        const int result =
            shell::PickRecord({.kind = RecordKind::Project, .showNew = showNew, .owner = owner}, ids, names, count);
        if (result == 1 && !ids.isEmpty())
            id = ids.first();
        // A result of 1 promises the caller that `id` is set, so a choice without ids becomes a
        // cancel. Result 1 with ids 42 and 57 sets `id` to 42 and returns 1; result 1 with no ids
        // returns -1 and leaves `id` alone; 0 passes through.
        return result == 1 && ids.isEmpty() ? -1 : result;
    };
    services.editChoices = [&db](const QString& caption, const QString& tag, QWidget* owner) {
        shell::frmChoices editor(db, sessionChoices(), owner);
        editor.ShowForm(caption, tag);
    };
    services.userFieldsChanged = [] {
        catalog::sessionDictionary().rebuildUserFieldMap(QStringLiteral("projudf"));
        shell::UDFRefresh(QStringLiteral("projudf"));
    };
    services.canMailAttachment = [] { return attachmentMailAvailable(); };
    services.mailAttachment = [](const QString& text, const QString& path) { return EmailItem(text, true, path); };
    services.option = [](const PlanOptionKey& key) {
        // The key brings its own default, used when nothing is stored.
        return GetOption(key.value, QString::fromLatin1(key.section), key.defaultValue).toInt();
    };
    services.setOption = [](const PlanOptionKey& key, int value) {
        SaveOption(key.value, QString::fromLatin1(key.section), value);
    };
    const shell::RecordAccess& access = services.access;
    services.commands = recordview::sessionRecordCommandHooks(catalog::ltProjects, [&db, &access](const recordview::ListToLoad& list) {
        // The visibility is asked for at each loading of a list, not when the services are made.
        return records::LoadFileListMembers(db, list.id, int(RecordKind::Project), access.visibility());
    });
    services.scheduleCommitment = [&db](const activities::NewActivity& activity, QWidget* owner) {
        // The right is checked before the editor opens. A refusal returns false, which a script
        // sees just as it sees an activity that was not saved.
        if (!currentSession().Rights(Right::PlannerAndScheduling)) {
            ShowNoAccess(Right::PlannerAndScheduling);
            return false;
        }
        const activities::ActivityContext ctx{.db = db,
                                              .session = currentSession(),
                                              .stamps = sessionChangeStamps(),
                                              .alarms = &activities::sessionAlarms(),
                                              .defaultType = GetOption(11, QStringLiteral("Defaults"), 1).toInt()};
        return activities::ScheduleCommitment(ctx, activity, owner).has_value();
    };
    services.addRelatedItem = [&db](int projectId, const QString& text, shell::HistoryRowKind kind, QWidget*) {
        contacts::ContactHistoryEditor editor(contacts::sessionHistoryContext);
        return shell::AddHistoryItem(db, editor, int(RecordKind::Project), projectId, 0, text, kind);
    };
    // Decided once per view, when its services are made. Without the right `library` stays unset,
    // `tabContent` has nothing to build for that tab, and the two hooks that serve it are not
    // needed.
    if (shell::recordAccess().hasRight(Right::Library)) {
        // Only the store is kept from the temporary struct; the shared pointer keeps it alive
        // after the struct is gone.
        services.library = sessionLibraryServices(db).store;
        services.askSaveFileName = [](const QString& proposed, QWidget* owner) { return AskSaveFileName(proposed, owner); };
        services.mailFolder = [] { return mailCopiesFolder(); };
    }
    return services;
}

LibraryServices sessionLibraryServices(DBase& db)
{
    // Read once for each store, so a changed option reaches only the stores made afterwards.
    const int defaultBits =
        GetOption(DefaultPermissionsOption, QString::fromLatin1(LibraryOptionSection), DocPermission::Default).toInt();
    LibraryServices services;
    services.store = std::make_shared<LibraryStore>(db, shell::recordAccess(), defaultBits);
    services.askSaveFileName = [](const QString& proposed, QWidget* owner) { return AskSaveFileName(proposed, owner); };
    services.browseForFile = [](QWidget* owner) {
        // Read at each browse; the user's documents folder is the start until another one is
        // stored.
        const QString start = GetOption(4, QString::fromLatin1(LibraryOptionSection), GetDocumentsFolder()).toString();
        return BrowseForFile(start, QStringLiteral("All Files|*.*"), true, owner);
    };
    services.copyOpens = [] { return GetOption(CopyOpensOption, QString::fromLatin1(LibraryOptionSection), 2).toInt(); };
    services.openDocument = [](const QString& path) { OpenDocument(path); };
    services.splitterPlace = [] { return GetOption(13, QStringLiteral("System"), 0).toInt(); };
    services.saveSplitterPlace = [](int place) { SaveOption(13, QStringLiteral("System"), place); };
    services.properties = [](RecSet& row, QWidget* owner) {
        shell::ShowRecordProperties(row, QStringLiteral("RefDocuments"), owner);
    };
    // The window is modeless: the view beside it stays active and is never
    // activated again, so it is told to look at the stamps now.
    const auto stamp = [](ChangeKind kind) {
        // The stamp is set before the view is told to look; the other way round it would find
        // nothing changed and keep its old rows. With no main window the stamp is still set.
        SetDataChanged(kind);
        if (shell::frmMain* main = shell::frmMain::current())
            main->updateActiveView();
    };
    services.projectsChanged = [stamp] { stamp(ChangeKind::Projects); };
    services.listsChanged = [stamp] { stamp(ChangeKind::Lists); };
    return services;
}

/// The private folder of the session's mailed library copies: readable by
/// this user only, removed with everything in it when the program ends (the
/// mail program reads an attachment after it was started).
QString mailCopiesFolder()
{
    // Made on the first call, so a session that mails no library document creates no folder. Later
    // calls return the same path.
    static QTemporaryDir folder;
    // An empty path tells the caller that no folder could be made.
    if (!folder.isValid())
        return {};
    // The execute bit is what lets the owner enter a folder on Unix systems; reading and writing
    // alone would not open the files in it.
    QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The copies written here are the library's, attached without a question.
    addDocumentFolder(folder.path());
    return folder.path();
}

/// The one library window, opened modeless over the main window; opened
/// again it is brought forward as it stands.
void openLibrary(DBase& db, QWidget* mainWindow)
{
    // The pointer turns null by itself when the window is destroyed, and the next opening then
    // makes a new one.
    static QPointer<frmRefLib> window;
    // Checked at every opening, also when the window already exists.
    if (!shell::recordAccess().hasRight(Right::Library)) {
        ShowNoAccess(Right::Library);
        return;
    }
    if (!window) {
        window = new frmRefLib(sessionLibraryServices(db), mainWindow);
        // Its pane writes back only on leaving: the program's exit leaves it too.
        if (shell::frmMain* main = shell::frmMain::current())
            main->askAtExit(window, [library = QPointer<frmRefLib>(window)] {
                return library && library->holdsUnsavedEdits();
            });
        if (mainWindow) {
            const QRect main = mainWindow->geometry();
            // Places a new window over the lower half of the main one. For a main window at 100,
            // 50 of 1200 by 800 this gives left 157, top 430, width 1137 and height 400; a small
            // main window still gives at least 400 by 300. Reopening keeps the place the user gave
            // it.
            window->setGeometry(main.left() + 57, main.top() + main.height() / 2 - 20, std::max(400, main.width() - 63),
                                std::max(300, main.height() / 2));
        }
    }
    // Showing does nothing for a window already visible, so it is also raised and given the focus.
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

void installProjects(shell::ProgramContext& program)
{
    addProjectsWindowsHelp();
    shell::HelpTopics::instance().add({QString::fromLatin1(Vocabulary::ProjectTermPlural),
                                       QUrl(QStringLiteral("qrc:/help/projects.html")),
                                       {shell::viewKindInfo(ViewKind::Projects).helpContext}});
    DBase& db = program.db();
    program.views().add(ViewKind::Projects, [&db](QWidget* parent) -> shell::ChildView* {
        return new Projects(sessionProjectsServices(db), parent);
    });
    program.toolsCommands().add(QStringLiteral("RefLib"), [&db](QObject* mainWindow) {
        // An object that is not a widget gives null here, and the window then opens without a
        // computed place.
        openLibrary(db, qobject_cast<QWidget*>(mainWindow));
    });
    shell::shellServices().openDocuments = [&db] { openLibrary(db, QApplication::activeWindow()); };
    // The library tab's Get Copy, and any other grid of library documents.
    controls::gridServices().getDocCopy = [&db](int docId, const QString& title) {
        // Built anew for each copy, so the present options apply; the local struct lives until
        // `GetDocCopy` returns.
        const LibraryServices services = sessionLibraryServices(db);
        try {
            // The grid knows the document's id, but `GetDocCopy` wants the id of the library
            // entry, hence the lookup first.
            if (const std::optional<LibraryEntry> entry = services.store->entryOfDocument(docId))
                GetDocCopy(services, entry->id, title, QApplication::activeWindow());
            else
                // Deleted at another workstation since the grid was filled.
                AppMsgBox(QStringLiteral("This library entry no longer exists."), vbExclamation);
        } catch (const DbError& e) {
            // A failed database read ends as a message here instead of passing through the grid
            // that called.
            AppMsgBox(e.text(), vbExclamation);
        }
    };
}

} // namespace tavrell::projects
