#include "admin/ui/AdministrationWindowsHelp.h"

#include "admin/ui/frmAdmin.h"
#include "admin/ui/frmDeleteEmployee.h"
#include "admin/ui/frmEmployee.h"
#include "shell/HelpTopics.h"

#include <QUrl>

namespace tavrell::admin {

namespace {

// Help context ids of the windows that name none on themselves.
constexpr int DeleteEmployeeHelpContext = 1181;

} // namespace

void addAdministrationWindowsHelp()
{
    shell::HelpTopics& help = shell::HelpTopics::instance();
    help.addWindow(frmAdmin::staticMetaObject, {AdministrationHelpContext});
    help.addWindow(frmEmployee::staticMetaObject,
                   {employeeHelpContext(UserKind::Employee), employeeHelpContext(UserKind::Workgroup),
                    employeeHelpContext(UserKind::Equipment)});
    help.addWindowPage(frmDeleteEmployee::staticMetaObject,
                       {QStringLiteral("Deleting an employee"),
                        QUrl(QStringLiteral("qrc:/help/delete-employee.html")), {DeleteEmployeeHelpContext}});
}

} // namespace tavrell::admin
