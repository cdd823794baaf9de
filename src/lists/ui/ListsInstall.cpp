/*
 * Makes the lists view available to the program by registering a factory that builds it on demand.
 * Each view gets the database, session services, printing and window opening through one services
 * object. Outreach is a single object shared by the views, which gathers its links anew for each
 * question or run. The install must therefore come before any view is made, and both the database
 * and the outreach object must outlive the views.
 */
#include "lists/ui/ListsInstall.h"
#include "lists/ui/ListsWindowsHelp.h"

#include "activities/Alarms.h"
#include "activities/ui/ActivitiesInstall.h"
#include "catalog/SessionDictionary.h"
#include "controls/UDFMaster.h"
#include "foundation/ChangeStamps.h"
#include "foundation/Options.h"
#include "foundation/Session.h"
#include "lists/ui/ListOutreachCommands.h"
#include "lists/ui/Lists.h"
#include "reports/render/ui/ReportOutput.h"
#include "shell/DocumentLink.h"
#include "shell/MailLink.h"
#include "shell/ViewKind.h"
#include "shell/ui/ProgramContext.h"
#include "shell/ui/ViewRegistry.h"
#include "shell/ui/WindowDispatcher.h"

#include <memory>

namespace tavrell::lists {

namespace {

// The dispatcher is looked up at each request; while there is none, the request is dropped
// quietly.
void openWindow(const shell::OpenRequest& request)
{
    if (shell::WindowDispatcher* dispatcher = shell::windowDispatcher())
        dispatcher->OpenWindow(request);
}

/// The session's outreach: the merges and e-mail through the links the
/// communication subsystem fills, asked at each use, so that a command is
/// offered only while its link is there.
class ProgramOutreach : public ListOutreach {
public:
    explicit ProgramOutreach(DBase& db) : m_db(db) {}

    bool offers(const QString& key) const override { return commands().offers(key); }
    void run(const QString& key, const ListEntry& list, int statusMask, QWidget* owner) override
    {
        commands().run(key, list, statusMask, owner);
    }

private:
    // The commands are built as a temporary that lives until the calling expression ends, so it
    // lasts for the whole of a run.
    ListOutreachCommands commands() const
    {
        ListOutreachServices services{m_db, currentSession(), sessionChangeStamps()};
        services.runWPCommand = shell::documentLink().runWPCommand;
        services.sendListEmail = shell::mailLink().sendListEmail;
        services.openWindow = openWindow;
        return ListOutreachCommands(std::move(services));
    }

    DBase& m_db;
};

} // namespace

void installLists(shell::ProgramContext& program)
{
    addListsWindowsHelp();
    DBase& db = program.db();
    // One per program context; its views are made after the install.
    static std::unique_ptr<ProgramOutreach> outreach;
    // A second install destroys the earlier object, so views from the first must no longer be in
    // use by then.
    outreach = std::make_unique<ProgramOutreach>(db);
    // The factory keeps a reference to the database, not a copy.
    program.views().add(ViewKind::Lists, [&db](QWidget* parent) -> shell::ChildView* {
        // Holdings conditions are screened by the program's holdings
        // screen (catalog::ListStore::setHoldingsScreen).
        ListsServices services{db,
                               currentSession(),
                               sessionChangeStamps(),
                               catalog::sessionDictionary().dictionary(),
                               controls::UDFMaster1(),
                               sessionOptions(),
                               activities::sessionTaskServices(db, activities::sessionAlarms())};
        services.openWindow = openWindow;
        // The pointer is only lent; the view must not delete it.
        services.outreach = outreach.get();
        services.printGrid = [](const QAbstractItemModel& rows, const QList<qint32>& widths, QWidget* owner) {
            reports::PrintGrid(rows, widths, reports::ReportOutputServices::program(owner));
        };
        return new Lists(std::move(services), parent);
    });
}

} // namespace tavrell::lists
