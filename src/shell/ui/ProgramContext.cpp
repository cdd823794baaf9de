#include "shell/ui/ProgramContext.h"

#include "shell/AlarmChecker.h"
#include "shell/SessionStartSteps.h"
#include "shell/ToolsCommands.h"
#include "shell/ui/ViewRegistry.h"

namespace tavrell::shell {

ProgramContext::ProgramContext(DBase& db, frmMain& mainWindow) : m_db(db), m_mainWindow(mainWindow) {}

ProgramContext::~ProgramContext()
{
    if (m_alarmChecker && alarmChecker() == m_alarmChecker.get())
        tavrell::shell::setAlarmChecker(nullptr);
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

void ProgramContext::setAlarmChecker(std::unique_ptr<AlarmChecker> checker)
{
    tavrell::shell::setAlarmChecker(checker.get());
    m_alarmChecker = std::move(checker);
}

} // namespace tavrell
