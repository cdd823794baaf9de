#include "lists/ui/ListsInstall.h"

#include "activities/Alarms.h"
#include "activities/ui/ActivitiesInstall.h"
#include "catalog/SessionDictionary.h"
#include "controls/UDFMaster.h"
#include "foundation/ChangeStamps.h"
#include "foundation/Options.h"
#include "foundation/Session.h"
#include "lists/ui/Lists.h"
#include "reports/render/ui/ReportOutput.h"
#include "shell/ViewKind.h"
#include "shell/ui/ProgramContext.h"
#include "shell/ui/ViewRegistry.h"
#include "shell/ui/WindowDispatcher.h"

namespace tavrell::lists {

void installLists(shell::ProgramContext& program)
{
    DBase& db = program.db();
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
        services.openWindow = [](const shell::OpenRequest& request) {
            if (shell::WindowDispatcher* dispatcher = shell::windowDispatcher())
                dispatcher->OpenWindow(request);
        };
        services.printGrid = [](const QAbstractItemModel& rows, const QList<qint32>& widths, QWidget* owner) {
            reports::PrintGrid(rows, widths, reports::ReportOutputServices::program(owner));
        };
        return new Lists(std::move(services), parent);
    });
}

} // namespace tavrell::lists
