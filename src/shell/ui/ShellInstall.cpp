/*
 * Connects the shell's dialogs and windows to the hooks of the controls library, and registers
 * office content, window help and intra-office messages. It only stores callbacks; most look up
 * the dispatcher or the record access when they run, so they follow the session of that moment.
 * The context must have a database, since `program.db()` throws without one.
 */
#include "shell/ui/ShellInstall.h"
#include "shell/FactoryContent.h"
#include "shell/HistoryItems.h"

#include "controls/GridServices.h"
#include "controls/RecordPicker.h"
#include "controls/RecordResolver.h"
#include "controls/RecordLookups.h"
#include "controls/ui/LookupBoxes.h"
#include "foundation/AppMsgBox.h"
#include "foundation/DbError.h"
#include "foundation/ui/WidgetHelpers.h"
#include "shell/RecordAccess.h"
#include "shell/ui/ProgramContext.h"
#include "shell/ui/WindowDispatcher.h"
#include "shell/ui/WindowHelp.h"
#include "shell/ui/frmBusinessCard.h"
#include "shell/ui/frmFindFile.h"
#include "shell/ui/frmMessage.h"
#include "shell/ui/frmProperties.h"
#include "shell/ui/frmQuickEntry.h"

#include <QApplication>

namespace tavrell::shell {

namespace {

// The Find dialog and quick entry of the logged-on session.
class SessionRecordPicker : public controls::RecordPicker {
public:
    // A database error ends here as a message and the result -1, so the lookup that asked never
    // sees the exception. The count the dialog reports is not passed on.
    int PickRecord(const controls::PickRequest& request, QList<int>& ids, QStringList& names) override
    {
        int count = 0;
        try {
            return tavrell::shell::PickRecord(request, ids, names, count);
        } catch (const DbError& e) {
            AppMsgBox(QString::fromUtf8(e.what()), vbExclamation);
            return -1;
        }
    }
    int QuickEntry(RecordKind recordKind, const QString& defaultName, QString& nameEntered) override
    {
        // As with picking, a database error becomes a message, but the result is 0.
        try {
            return tavrell::shell::QuickEntry(sessionFindContext(), recordKind, defaultName, nameEntered,
                                       QApplication::activeWindow());
        } catch (const DbError& e) {
            AppMsgBox(QString::fromUtf8(e.what()), vbExclamation);
            return 0;
        }
    }
};

} // namespace

void installShell(ProgramContext& program)
{
    program.addOfficeContent(QStringLiteral("shell"), &writeFactoryContent);
    addShellWindowsHelp();
    addCommonWindowsHelp();
    // Static because only its address is handed over: the picker has to outlive this function.
    static SessionRecordPicker picker;
    controls::setRecordPicker(&picker);
    controls::setUsersNowSource(&EmployeesNow);

    controls::GridServices& grid = controls::gridServices();
    grid.openWindow = [](ViewKind viewKind, int id) {
        // Without a dispatcher the request to open a record is silently dropped.
        if (WindowDispatcher* dispatcher = windowDispatcher())
            dispatcher->OpenWindow({.kind = viewKind, .goToId = id});
    };
    // A grid's rows are as it last filled: the properties of the row as the
    // database holds it now.
    grid.showRecordProperties = [&db = program.db()](RecSet& rs, const QString& dataType) {
        ShowStoredRecordProperties(db, rs, dataType, recordAccess(), QApplication::activeWindow());
    };
    grid.showBusinessCard = [](int contactId) { ShowBusinessCard(contactId, false, QApplication::activeWindow()); };
    setActiveViewFocus(FocusActiveView);

    DBase& db = program.db();
    // The name lookup reads the visibility at each call and not now, so it applies to whoever is
    // logged on when a message needs a contact's name. It too keeps a reference to the database.
    installIntraOfficeMessages(
        {controls::luTextLookupBoxes(db), [&db](int id) { return controls::GetContactName(db, recordAccess().visibility(), id); }, {}});
}

} // namespace tavrell::shell
