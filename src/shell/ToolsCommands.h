#pragma once

#include <QHash>
#include <QString>
#include <functional>

class QObject;

namespace tavrell::shell {

/// The commands of the Tools menus and the tools toolbar, by key. A subsystem
/// adds its commands when it is built; a key nobody added has no menu item,
/// so nothing is offered that cannot run.
class ToolsCommands {
public:
    /// Runs a command; `mainWindow` owns what the command leaves open.
    using Command = std::function<void(QObject* mainWindow)>;

    static ToolsCommands& instance();

    void add(const QString& key, Command command);
    void remove(const QString& key);
    bool has(const QString& key) const;
    /// Runs the command of `key` (compared exactly); an unknown key, and the
    /// separators' "-", do nothing. Returns whether a command ran.
    bool run(const QString& key, QObject* mainWindow) const;

private:
    QHash<QString, Command> m_commands;
};

/// Turns a Tools item's key into its action.
void RunToolsCommand(const QString& key, QObject* mainWindow);

/// Adds the commands the shell runs itself: "Calculator", when the desktop
/// has a calculator program.
void addShellToolsCommands();

/// The desktop's calculator program, or empty when none is installed.
QString systemCalculator();

} // namespace tavrell::shell
