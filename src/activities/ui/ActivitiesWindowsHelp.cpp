/*
 * Registers help for three activity windows with the shared `HelpTopics` instance, keyed by each
 * window class's meta-object, so a window needs no help code of its own.
 */
#include "activities/ui/ActivitiesWindowsHelp.h"

#include "activities/ui/frmAlarm.h"
#include "activities/ui/frmReminder.h"
#include "activities/ui/frmTimer.h"
#include "shell/HelpTopics.h"

#include <QUrl>

namespace tavrell::activities {

namespace {

// Help context ids of the windows that name none on themselves.
constexpr int AlarmHelpContext = 1031;
constexpr int TimerHelpContext = 1032;

} // namespace

void addActivitiesWindowsHelp()
{
    shell::HelpTopics& help = shell::HelpTopics::instance();
    help.addWindow(frmReminder::staticMetaObject, {ActivityEditorHelpContext});
    // This window and the timer share one bundled page and differ only in the anchor after `#`, so
    // renaming an anchor in activity-windows.html means changing it here too.
    help.addWindowPage(frmAlarm::staticMetaObject,
                       {QStringLiteral("An alarm"),
                        QUrl(QStringLiteral("qrc:/help/activity-windows.html#alarm")), {AlarmHelpContext}});
    help.addWindowPage(frmTimer::staticMetaObject,
                       {QStringLiteral("The session timer"),
                        QUrl(QStringLiteral("qrc:/help/activity-windows.html#timer")), {TimerHelpContext}});
}

} // namespace tavrell::activities
