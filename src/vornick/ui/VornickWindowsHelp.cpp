/*
 * Ties three windows of the utility to sections of one help page, through each window's Qt
 * meta-object and a help context id, so that help asked for from a window can open at the part
 * about it.
 */
#include "vornick/ui/VornickWindowsHelp.h"

#include "shell/HelpTopics.h"
#include "vornick/ui/frmConvert.h"
#include "vornick/ui/frmSQLStatement.h"
#include "vornick/ui/frmVornick.h"

#include <QUrl>

namespace tavrell::vornick {

namespace {

// Help context ids of the windows that name none on themselves.
constexpr int DatabaseManagementHelpContext = 1191;
constexpr int ProgressHelpContext = 1192;
constexpr int SqlStatementHelpContext = 1193;

} // namespace

void addVornickWindowsHelp()
{
    shell::HelpTopics& help = shell::HelpTopics::instance();
    // The meta-object stands for the window's class, so the page holds for whatever instance is
    // open and no window has to exist yet.
    help.addWindowPage(frmVornick::staticMetaObject,
                       {QStringLiteral("The Database Management window"),
                        QUrl(QStringLiteral("qrc:/help/database-management.html#window")),
                        {DatabaseManagementHelpContext}});
    help.addWindowPage(frmConvert::staticMetaObject,
                       {QStringLiteral("The progress window"),
                        QUrl(QStringLiteral("qrc:/help/database-management.html#progress")), {ProgressHelpContext}});
    help.addWindowPage(frmSQLStatement::staticMetaObject,
                       {QStringLiteral("Execute SQL Statement"),
                        QUrl(QStringLiteral("qrc:/help/database-management.html#sql-statement")),
                        {SqlStatementHelpContext}});
}

} // namespace tavrell::vornick
