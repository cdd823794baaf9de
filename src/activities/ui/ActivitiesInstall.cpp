#include "activities/ui/ActivitiesInstall.h"

#include "activities/Alarms.h"
#include "activities/ui/frmAlarm.h"
#include "foundation/AppMsgBox.h"
#include "foundation/DbError.h"
#include "shell/AlarmChecker.h"
#include "shell/SessionStartSteps.h"
#include "shell/ui/ProgramContext.h"
#include "shell/ui/frmMain.h"
#include "shell/ViewKind.h"
#include "shell/ui/WindowDispatcher.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <memory>

namespace tavrell::activities {

namespace {

bool contactsCanOpen(const QPointer<QWidget>& mainWindow)
{
    shell::WindowDispatcher* dispatcher = shell::windowDispatcher();
    if (!dispatcher || !dispatcher->isAvailable(static_cast<int>(ViewKind::Contacts)))
        return false;
    // A dialog in front of the main window keeps its user where they are.
    if (QApplication::activeModalWidget())
        return false;
    QWidget* active = QApplication::activeWindow();
    return !active || active == mainWindow.data();
}

/// The main window's alarm timer reaches the session's alarms through this.
class ActivityAlarmChecker final : public shell::AlarmChecker {
public:
    explicit ActivityAlarmChecker(Alarms& alarms) : m_alarms(alarms) {}

    void checkAlarms() override
    {
        // A failing check is told once, not every half minute while the
        // database is away.
        try {
            m_alarms.CheckAlarms();
            m_reported = false;
        } catch (const DbError& e) {
            if (!m_reported) {
                m_reported = true;
                AppMsgBox(e.text(), vbOKOnly);
            }
        }
    }

    int contactOpenedFromAlarm() const override { return m_alarms.contactOpenedFromAlarm(); }

private:
    Alarms& m_alarms;
    bool m_reported = false;
};

} // namespace

void installActivities(shell::ProgramContext& program)
{
    Alarms& alarms = sessionAlarms();
    QWidget& mainWindow = program.mainWindow();
    const QPointer<QWidget> main(&mainWindow);
    AlarmWindowPresenter::Services services;
    services.goToContact = [](int contactId) {
        if (shell::WindowDispatcher* dispatcher = shell::windowDispatcher())
            dispatcher->OpenWindow({.kind = ViewKind::Contacts, .goToId = contactId});
    };
    services.goToAllowed = [main] { return contactsCanOpen(main); };
    static std::unique_ptr<AlarmWindowPresenter> presenter;
    presenter = std::make_unique<AlarmWindowPresenter>(alarms, std::move(services), &mainWindow);
    alarms.setPresenter(presenter.get());

    // Before the messages and the timers, so the first check at the start
    // already sees the stored alarms.
    program.sessionStart().add(QStringLiteral("alarms"), 100, [&alarms] { alarms.LoadAlarms(); });
    program.setAlarmChecker(std::make_unique<ActivityAlarmChecker>(alarms));
}

} // namespace tavrell::activities
