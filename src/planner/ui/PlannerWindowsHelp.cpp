/*
 * Registers one help page for the automation list and another for the automation editor, each tied
 * to its window's class and a help context id.
 */
#include "planner/ui/PlannerWindowsHelp.h"

#include "planner/ui/frmAuto.h"
#include "planner/ui/frmEditAuto.h"
#include "shell/HelpTopics.h"

#include <QUrl>

namespace tavrell::planner {

namespace {

// Help context ids of the windows that name none on themselves.
constexpr int AutomationScriptsHelpContext = 1161;
constexpr int AutomationEditorHelpContext = 1162;

} // namespace

void addPlannerWindowsHelp()
{
    shell::HelpTopics& help = shell::HelpTopics::instance();
    // The class's meta object identifies the window, so no window has to exist when the pages are
    // registered.
    help.addWindowPage(frmAuto::staticMetaObject,
                       {QStringLiteral("Automation Scripts"),
                        QUrl(QStringLiteral("qrc:/help/automation.html#automation-scripts")),
                        {AutomationScriptsHelpContext}});
    help.addWindowPage(frmEditAuto::staticMetaObject,
                       {QStringLiteral("The automation editor"),
                        QUrl(QStringLiteral("qrc:/help/automation.html#automation-editor")),
                        {AutomationEditorHelpContext}});
}

} // namespace tavrell::planner
