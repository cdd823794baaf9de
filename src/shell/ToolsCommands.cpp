/*
 * Keeps one program-wide table of commands by key and runs them on request. Subsystems add their
 * commands to the shared instance, and RunToolsCommand looks a key up there and calls what it
 * finds. The shell's own calculator command is added the same way, but only when a calculator
 * program is found.
 */
#include "shell/ToolsCommands.h"

#include "foundation/AppMsgBox.h"
#include "shell/Reported.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace tavrell::shell {

ToolsCommands& ToolsCommands::instance()
{
    static ToolsCommands commands;
    return commands;
}

void ToolsCommands::add(const QString& key, Command command)
{
    // A second add under the same key replaces the earlier command.
    m_commands.insert(key, std::move(command));
}

void ToolsCommands::remove(const QString& key)
{
    m_commands.remove(key);
}

bool ToolsCommands::has(const QString& key) const
{
    return m_commands.contains(key);
}

bool ToolsCommands::run(const QString& key, QObject* mainWindow) const
{
    const auto it = m_commands.constFind(key);
    // An entry holding an empty function is treated like an unknown key, since calling it would
    // throw.
    if (it == m_commands.constEnd() || !*it)
        return false;
    RunReported([&] { (*it)(mainWindow); });
    return true;
}

void RunToolsCommand(const QString& key, QObject* mainWindow)
{
    ToolsCommands::instance().run(key, mainWindow);
}

QString systemCalculator()
{
    static const QStringList candidates = {
        QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"),  QStringLiteral("mate-calc"),
        QStringLiteral("galculator"),       QStringLiteral("qalculate-gtk"), QStringLiteral("xcalc"),
    };
    // The order of the list is the preference: with both kcalc and xcalc installed, kcalc is
    // returned.
    for (const QString& name : candidates) {
        const QString path = QStandardPaths::findExecutable(name);
        if (!path.isEmpty())
            return path;
    }
    return {};
}

void addShellToolsCommands()
{
    ToolsCommands& commands = ToolsCommands::instance();
    // The check for an existing entry keeps a calculator command added earlier, which add would
    // otherwise overwrite.
    if (!commands.has(QStringLiteral("Calculator")) && !systemCalculator().isEmpty()) {
        commands.add(QStringLiteral("Calculator"), [](QObject*) {
            // Searched for again at each run, so a program removed or installed since registration
            // is taken into account.
            const QString program = systemCalculator();
            if (program.isEmpty() || !QProcess::startDetached(program, {}))
                AppMsgBox(QStringLiteral("The calculator could not be started."), vbExclamation);
        });
    }
}

} // namespace tavrell
