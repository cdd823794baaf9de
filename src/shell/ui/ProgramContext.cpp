/*
 * Hands what a subsystem registers to the program-wide registries. Office content names and the
 * alarm checker are also remembered here, so that the destructor can withdraw them; the other
 * registrations pass straight through. Database and main window are pointers that stay null when
 * the constructor got none, which the throwing accessors test.
 */
#include "shell/ui/ProgramContext.h"

#include "foundation/OfficeContent.h"

#include "shell/AlarmChecker.h"
#include "shell/SessionStartSteps.h"
#include "shell/ToolsCommands.h"
#include "shell/ui/ViewRegistry.h"
#include "shell/ui/frmMain.h"

#include <stdexcept>

namespace tavrell::shell {

ProgramContext::ProgramContext(DBase& db, frmMain& mainWindow) : m_db(&db), m_mainWindow(&mainWindow), m_window(mainWindow)
{
}

ProgramContext::ProgramContext(DBase& db, QWidget& window) : m_db(&db), m_window(window) {}

ProgramContext::ProgramContext(QWidget& window) : m_window(window) {}

DBase& ProgramContext::db() const
{
    if (!m_db)
        throw std::logic_error("this program holds no session database");
    return *m_db;
}

frmMain& ProgramContext::mainWindow() const
{
    if (!m_mainWindow)
        throw std::logic_error("this program has no main window");
    return *m_mainWindow;
}

ProgramContext::~ProgramContext()
{
    // Runs before the member frees the checker, and clears the global pointer only while it still
    // names this one.
    if (m_alarmChecker && alarmChecker() == m_alarmChecker.get())
        tavrell::shell::setAlarmChecker(nullptr);
    for (const QString& name : m_officeContent)
        OfficeContent::instance().remove(name);
}

ViewRegistry& ProgramContext::views() const
{
    return ViewRegistry::instance();
}

void ProgramContext::addGridEditor(const QString& table, controls::GridEditorFactory factory)
{
    controls::registerGridEditor(table, std::move(factory));
}

ToolsCommands& ProgramContext::toolsCommands() const
{
    return ToolsCommands::instance();
}

SessionStartSteps& ProgramContext::sessionStart() const
{
    return sessionStartSteps();
}

void ProgramContext::addOfficeContent(const QString& name, std::function<void(DBase&)> step)
{
    OfficeContent::instance().add(name, std::move(step));
    // A name added twice is listed once, so the destructor removes it once.
    if (!m_officeContent.contains(name))
        m_officeContent << name;
}

void ProgramContext::setAlarmChecker(std::unique_ptr<AlarmChecker> checker)
{
    // The global pointer switches first, because the assignment below destroys the earlier
    // checker.
    tavrell::shell::setAlarmChecker(checker.get());
    m_alarmChecker = std::move(checker);
}

} // namespace tavrell::shell
