#pragma once

#include "controls/ui/GridEditors.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QWidget;

namespace tavrell {
class DBase;
}
namespace tavrell::shell {

class AlarmChecker;
class SessionStartSteps;
class ToolsCommands;
class ViewRegistry;
class frmMain;

/// What a subsystem is given to wire itself into the program. Each subsystem
/// offers one `void installX(ProgramContext& program)` that registers its
/// views, the editing dialogs of its grid rows, its Tools commands, its steps
/// of the session start, its factory content of an office and, for the alarms, the checker the main window's
/// timer calls; the program's main() calls one install per subsystem, after
/// the main window exists and before the logon.
///
/// The program owns the context for its whole run; what is handed to it
/// (the alarm checker) lives as long.
///
/// The main program is made over its main window `frmMain`. A program of the
/// office without one (the administration utility, the database management
/// utility) is made over its own top-level form: `window()` is then that
/// form and `hasMainWindow()` is false. The database management utility
/// holds no office open while it runs (each operation opens the database it
/// names and closes it again): its context is made without a database, and
/// `hasDatabase()` is false.
class ProgramContext {
public:
    ProgramContext(DBase& db, frmMain& mainWindow);
    /// A program whose top-level form is `window`, not a main window.
    ProgramContext(DBase& db, QWidget& window);
    /// A program without a session's database, whose top-level form is `window`.
    explicit ProgramContext(QWidget& window);
    ~ProgramContext();
    ProgramContext(const ProgramContext&) = delete;
    ProgramContext& operator=(const ProgramContext&) = delete;

    /// Whether the program has a session's database.
    bool hasDatabase() const { return m_db != nullptr; }
    /// The session's database. Only for a program that has one: throws
    /// std::logic_error in a program made without.
    DBase& db() const;
    /// Whether the program runs in a main window `frmMain`.
    bool hasMainWindow() const { return m_mainWindow != nullptr; }
    /// The main window. Only for a program that has one: throws
    /// std::logic_error in a program made over another form.
    frmMain& mainWindow() const;
    /// The program's top-level form: the main window, or the form the
    /// program was made with. Dialogs of the program's subsystems are owned by it.
    QWidget& window() const { return m_window; }

    /// The views of the areas, by ViewKind.
    ViewRegistry& views() const;
    /// The editing dialog of a table's grid rows.
    void addGridEditor(const QString& table, controls::GridEditorFactory factory);
    /// The commands of the Tools menu and toolbar, by key.
    ToolsCommands& toolsCommands() const;
    /// The named, ranked steps of the session start (see SessionStartRank).
    SessionStartSteps& sessionStart() const;
    /// The subsystem's factory content of an office (code lists, the cash
    /// product, numbering ...): written into a new office in the transaction
    /// that creates it, and added at logon to an office that lacks it. The
    /// step stays registered as long as the context.
    void addOfficeContent(const QString& name, std::function<void(DBase&)> step);
    /// The checker the alarm timer calls; replaces any earlier one.
    void setAlarmChecker(std::unique_ptr<AlarmChecker> checker);

private:
    DBase* m_db = nullptr;
    frmMain* m_mainWindow = nullptr;
    QWidget& m_window;
    std::unique_ptr<AlarmChecker> m_alarmChecker;
    QStringList m_officeContent;
};

} // namespace tavrell::shell
