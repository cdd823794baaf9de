/*
 * Sets up what the administration program shares across its windows: the title of its messages,
 * its help topics and the help key. Each topic ties a title and a page from the program's
 * resources to the help contexts that open it.
 */
#include "admin/ui/AdministrationInstall.h"
#include "admin/ui/AdministrationWindowsHelp.h"

#include "admin/ui/frmEmployee.h"
#include "foundation/AppMsgBox.h"
#include "shell/HelpTopics.h"
#include "shell/ui/HelpWindow.h"
#include "shell/ui/ProgramContext.h"
#include "shell/ui/WindowHelp.h"

#include <QUrl>

namespace tavrell::admin {

void installAdministration(shell::ProgramContext& program)
{
    addAdministrationWindowsHelp();
    // Messages without a title of their own carry the program's.
    setAppTitle(QStringLiteral("Administration"));
    // The one instance of the process, so topics added here outlast this call.
    shell::HelpTopics& topics = shell::HelpTopics::instance();
    topics.add({QStringLiteral("Administration"), QUrl(QStringLiteral("qrc:/help/administration.html")),
                {AdministrationHelpContext}});
    // All three kinds of row share one page, though each kind supplies a context through
    // employeeHelpContext.
    topics.add({QStringLiteral("Employees, workgroups and equipment"), QUrl(QStringLiteral("qrc:/help/users-row.html")),
                {employeeHelpContext(UserKind::Employee), employeeHelpContext(UserKind::Workgroup),
                 employeeHelpContext(UserKind::Equipment)}});
    topics.add({QStringLiteral("The office database and the logon"), QUrl(QStringLiteral("qrc:/help/office.html")),
                {shell::HelpContext::Logon, shell::HelpContext::NewOffice}});
    // The logon, About and the user fields' dialogs are the shell's.
    shell::addCommonWindowsHelp();
    shell::installHelpKey();
}

} // namespace tavrell::admin
