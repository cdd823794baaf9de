#include "planner/ui/AutoInstall.h"

#include "foundation/AppMsgBox.h"
#include "foundation/Session.h"
#include "planner/AutoStore.h"
#include "foundation/Options.h"
#include "planner/ui/frmAuto.h"
#include "planner/ui/frmEditAuto.h"
#include "shell/ToolsCommands.h"
#include "shell/ViewKind.h"
#include "shell/ui/ProgramContext.h"
#include "shell/ui/WindowDispatcher.h"

#include <QWidget>

namespace tavrell::planner {

namespace {

// The views that carry out script steps; a script of another area is kept
// and edited, but its run is refused in words rather than opening a view
// that would do nothing.
bool areaRunsScripts(ViewKind area)
{
    switch (area) {
    case ViewKind::Contacts:
    case ViewKind::Accounts:
    case ViewKind::Billing:
    case ViewKind::Products:
    case ViewKind::Projects:
    case ViewKind::Planner:
        return true;
    default:
        return false;
    }
}

void startRun(const shell::AutoScript& script)
{
    const ViewKind area = ViewKind(script.startwith);
    if (!areaRunsScripts(area)) {
        QString name = shell::viewKindInfo(area).caption;
        name.remove(u'&');
        AppMsgBox(QStringLiteral("Automations that start in the %1 view cannot be run yet.").arg(name),
                  vbOKOnly | vbExclamation);
        return;
    }
    if (shell::WindowDispatcher* dispatcher = shell::windowDispatcher())
        dispatcher->OpenWindow({.kind = area, .script = script.id});
}

} // namespace

void installAutomation(shell::ProgramContext& program)
{
    // The views look for the source as they are made, after every install.
    shell::setAutoScriptSource(&sessionAutoScripts());
    program.toolsCommands().add(QStringLiteral("Automation"), [](QObject* mainWindow) {
        AutoListServices services{sessionAutoScripts(), currentSession()};
        services.run = startRun;
        services.edit = [](AutoScriptTable& scripts, int index, QWidget* owner) {
            return editAutoScript(scripts, currentSession(), sessionOptions(), index, owner);
        };
        showAutomationList(std::move(services), qobject_cast<QWidget*>(mainWindow));
    });
}

} // namespace tavrell::planner
