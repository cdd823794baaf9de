#include "activities/ui/ActivitiesInstall.h"

#include "activities/Alarms.h"
#include "activities/ui/frmAlarm.h"
#include "foundation/AppMsgBox.h"
#include "foundation/DbError.h"
#include "shell/ShellServices.h"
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
    WindowDispatcher* dispatcher = windowDispatcher();
    if (!dispatcher || !dispatcher->isAvailable(static_cast<int>(ViewKind::Contacts)))
        return false;
    // A dialog in front of the main window keeps its user where they are.
    if (QApplication::activeModalWidget())
        return false;
    QWidget* active = QApplication::activeWindow();
    return !active || active == mainWindow.data();
}

} // namespace

// The shell still reaches the subsystems through its ShellServices entries;
// everything the activities hand it is set up here and nowhere else.
void installActivities(QWidget& mainWindow)
{
    Alarms& alarms = sessionAlarms();
    const QPointer<QWidget> main(&mainWindow);
    AlarmWindowPresenter::Services services;
    services.goToContact = [](int contactId) {
        if (WindowDispatcher* dispatcher = windowDispatcher())
            dispatcher->OpenWindow(static_cast<int>(ViewKind::Contacts), contactId);
    };
    services.goToAllowed = [main] { return contactsCanOpen(main); };
    static std::unique_ptr<AlarmWindowPresenter> presenter;
    presenter = std::make_unique<AlarmWindowPresenter>(alarms, std::move(services), &mainWindow);
    alarms.setPresenter(presenter.get());

    // A failing check is told once, not every half minute while the database is away.
    auto reported = std::make_shared<bool>(false);
    ShellServices& shell = shellServices();
    shell.loadAlarms = [&alarms] { alarms.LoadAlarms(); };
    shell.checkAlarms = [&alarms, reported] {
        try {
            alarms.CheckAlarms();
            *reported = false;
        } catch (const DbError& e) {
            if (!*reported) {
                *reported = true;
                AppMsgBox(e.text(), vbOKOnly);
            }
        }
    };
    shell.contactOpenedFromAlarm = [&alarms] { return alarms.contactOpenedFromAlarm(); };
}

} // namespace tavrell::activities
