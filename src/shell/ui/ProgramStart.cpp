#include "shell/ui/ProgramStart.h"

#include "foundation/AppMsgBox.h"
#include "foundation/Logon.h"
#include "foundation/PasswordHash.h"

namespace tavrell::shell {

ProgramStart::ProgramStart(int& argc, char** argv, const QString& version) : m_application(argc, argv)
{
    // One name for every program of the office: one data folder, one settings file.
    QApplication::setApplicationName(QStringLiteral("Tavrell"));
    QApplication::setApplicationVersion(version);
    m_commandLine = QApplication::arguments().mid(1);
    // Read: from now on other users of the computer see no password in the
    // process list.
    HidePasswordArgument(argc, argv);
    setMessagePresenter(&m_presenter);
    // The dialogs of the start close while no other window is shown yet:
    // only the program's own window ends it.
    QApplication::setQuitOnLastWindowClosed(false);
}

ProgramStart::~ProgramStart()
{
    setMessagePresenter(nullptr);
}

int ProgramStart::run(bool started)
{
    for (QString& argument : m_commandLine)
        PasswordHash::wipe(argument);
    if (!started)
        return 1;
    QApplication::setQuitOnLastWindowClosed(true);
    return QApplication::exec();
}

} // namespace tavrell::shell
