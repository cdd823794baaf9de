#pragma once

#include "controls/ui/GridEditors.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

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
class ProgramContext {
public:
    ProgramContext(DBase& db, frmMain& mainWindow);
    ~ProgramContext();
    ProgramContext(const ProgramContext&) = delete;
    ProgramContext& operator=(const ProgramContext&) = delete;

    DBase& db() const { return m_db; }
    frmMain& mainWindow() const { return m_mainWindow; }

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
    DBase& m_db;
    frmMain& m_mainWindow;
    std::unique_ptr<AlarmChecker> m_alarmChecker;
    QStringList m_officeContent;
};

} // namespace tavrell::shell
