#include "activities/ui/ActivitiesInstall.h"
#include "activities/ui/ActivitiesWindowsHelp.h"

#include "activities/Alarms.h"
#include "activities/ui/ActivityCharges.h"
#include "activities/ui/frmAlarm.h"
#include "activities/ui/ContactTasks.h"
#include "activities/ui/Schedule.h"
#include "activities/ui/Tasks.h"
#include "foundation/DateMath.h"
#include "activities/ui/frmReminder.h"
#include "activities/ui/frmTimer.h"
#include "contacts/ContactRights.h"
#include "controls/RecordPicker.h"
#include "foundation/DBase.h"
#include "foundation/RecSet.h"
#include "shell/ui/frmFindFile.h"
#include "contacts/ui/ContactsInstall.h"
#include "contacts/ui/frmContactHistory.h"
#include "foundation/Vocabulary.h"
#include "foundation/ChangeStamps.h"
#include "foundation/Options.h"
#include "foundation/Session.h"
#include "foundation/Rights.h"
#include "shell/ToolsCommands.h"
#include "foundation/AppMsgBox.h"
#include "foundation/DbError.h"
#include "shell/AlarmChecker.h"
#include "shell/SessionStartSteps.h"
#include "shell/ui/ProgramContext.h"
#include "shell/ui/frmMain.h"
#include "shell/ViewKind.h"
#include "shell/ui/WindowDispatcher.h"
#include "shell/HelpTopics.h"

#include <QApplication>
#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

namespace tavrell::activities {

namespace {

bool contactsCanOpen(const QPointer<QWidget>& mainWindow)
{
    shell::WindowDispatcher* dispatcher = shell::windowDispatcher();
    if (!dispatcher || !dispatcher->isAvailable(ViewKind::Contacts))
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


/// Opens the history dialog on a new entry of the timed span, added through
/// an empty cursor, after checking the user's history right for the contact.
bool createTimedHistory(DBase& db, const TimedHistory& entry, QWidget* owner)
{
    const Session& session = currentSession();
    const QString persType =
        db.scalar(QStringLiteral("SELECT PersType FROM clients WHERE id = ?"), {entry.contactId}).toString();
    const Right right = contacts::contactRight(contacts::ContactRight::History, persType);
    if (!session.Rights(right)) {
        session.rights.ShowNoAccess(right);
        return false;
    }
    auto rs = db.OpenRecordset(QStringLiteral("SELECT * FROM history WHERE id = ?"), {-1});
    rs->AddNew();
    rs->setCols(QStringLiteral("client_id"), entry.contactId);
    contacts::frmContactHistory dialog(contacts::sessionHistoryContext(), owner);
    contacts::HistoryDialogRequest request;
    request.rs = rs.get();
    request.bNew = true;
    request.mode = shell::HistoryRowKind::History;
    request.nNumMinutes = entry.minutes;
    request.StartTime = entry.startTime;
    request.vDate = entry.day;
    const bool saved = dialog.ShowForm(request);
    if (saved)
        sessionChangeStamps().SetDataChanged(ChangeKind::ContactHistory);
    return saved;
}

/// The activity commands' context of the logged-on session; nothing, the
/// user told, without the planner right.
std::optional<ActivityContext> plannerContext(DBase& db, Alarms& alarms)
{
    const ActivityContext ctx{.db = db,
                              .session = currentSession(),
                              .stamps = sessionChangeStamps(),
                              .alarms = &alarms,
                              .defaultType = GetOption(11, QStringLiteral("Defaults"), 1).toInt()};
    if (!ctx.session.Rights(Right::PlannerAndScheduling)) {
        ctx.session.rights.ShowNoAccess(Right::PlannerAndScheduling);
        return std::nullopt;
    }
    return ctx;
}

} // namespace

int pickTimerContact(QWidget* owner)
{
    controls::RecordPicker* picker = controls::recordPicker();
    if (!picker)
        return 0;
    QList<int> ids;
    QStringList names;
    // The entry is written for the contact handed back, with no view to
    // refuse one deleted or hidden at another workstation since the
    // dialog's search: the dialog refuses it and stays for another choice.
    const controls::PickRequest request{.kind = RecordKind::Contact, .owner = owner, .refuseUnavailable = true};
    if (picker->PickRecord(request, ids, names) != 1 || ids.isEmpty())
        return 0;
    return ids.first();
}

TasksServices sessionTaskServices(DBase& db, Alarms& alarms)
{
    TasksServices services{db, currentSession(), sessionChangeStamps()};
    services.alarms = &alarms;
    services.options = ActivityOptions::read(sessionOptions());
    services.readOptions = [] { return ActivityOptions::read(sessionOptions()); };
    services.defaultType = GetOption(11, QStringLiteral("Defaults"), 1).toInt();
    services.projectTerm = QString::fromLatin1(Vocabulary::ProjectTerm);
    services.offerHistory = GetOption(5, QStringLiteral("Options2"), 0).toInt() != 0;
    services.menu.projectTerm = services.projectTerm;
    services.menu.mailProgram = GetOption(21, QStringLiteral("Options"), 1).toInt() != 0;
    const shell::WindowDispatcher* dispatcher = shell::windowDispatcher();
    services.menu.contactsArea = dispatcher && dispatcher->isAvailable(ViewKind::Contacts);
    services.menu.projectsArea = dispatcher && dispatcher->isAvailable(ViewKind::Projects);
    services.menu.billTime = hasChargeEntry() && services.session.Rights(Right::ModifyChargesWIP);
    return services;
}

ScheduleServices sessionScheduleServices(DBase& db, Alarms& alarms)
{
    // The same as the task list's, with the schedule's day.
    ScheduleServices services{sessionTaskServices(db, alarms)};
    // The slot length the session holds (the options dialog sets it).
    services.readSettings = [] {
        ScheduleSettings settings = ScheduleSettings::read(sessionOptions());
        settings.slotMinutes = SlotMinutes();
        return settings;
    };
    services.settings = services.readSettings();
    return services;
}

void installActivities(shell::ProgramContext& program)
{
    addActivitiesWindowsHelp();
    shell::HelpTopics::instance().add({QStringLiteral("Activity"), QUrl(QStringLiteral("qrc:/help/activity-editor.html")), {ActivityEditorHelpContext}});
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

    DBase& db = program.db();
    contacts::setContactCommitmentsMaker([&db, &alarms](QWidget* parent) -> std::unique_ptr<contacts::ContactCommitments> {
        return makeContactTasks(sessionTaskServices(db, alarms), parent);
    });
    program.toolsCommands().add(QStringLiteral("Reminder"), [&db, &alarms](QObject* mainWindow) {
        // The menu offers the command only with the planner right; the
        // command asks again, whoever calls it.
        const std::optional<ActivityContext> ctx = plannerContext(db, alarms);
        if (!ctx)
            return;
        // Opened over a contact, the editor starts with that contact.
        ScheduleCommitmentFrom(*ctx, shell::activeRecord(mainWindow), qobject_cast<QWidget*>(mainWindow));
    });
    // One session timer, modeless over the main window; a second call shows it again.
    program.toolsCommands().add(QStringLiteral("SessionTimer"), [&db](QObject* mainWindow) {
        static QPointer<frmTimer> timer;
        auto* owner = qobject_cast<QWidget*>(mainWindow);
        if (!timer) {
            TimerServices services;
            services.pickContact = pickTimerContact;
            services.createHistory = [&db](const TimedHistory& entry, QWidget* parent) {
                try {
                    return createTimedHistory(db, entry, parent);
                } catch (const DbError& e) {
                    AppMsgBox(e.text(), vbOKOnly);
                    return false;
                }
            };
            // The charge editor, when the program has one and the user may
            // enter charges.
            if (hasChargeEntry() && currentSession().Rights(Right::ModifyChargesWIP))
                services.createCharge = [](const TimedCharge& charge, QWidget* parent) {
                    return EnterCharge(charge, parent);
                };
            timer = new frmTimer(std::move(services), owner);
            timer->placeNear(owner);
        }
        timer->show();
        timer->raise();
    });
    // A contact's history entry asks for an activity of its type and text.
    contacts::setHistoryReminder([&db, &alarms](const contacts::HistoryReminder& reminder, QWidget* owner) {
        const std::optional<ActivityContext> ctx = plannerContext(db, alarms);
        if (!ctx)
            return false;
        NewActivity request;
        request.contactId = reminder.contactId;
        request.type = reminder.type;
        request.text = reminder.text;
        if (reminder.day.isValid())
            request.day = QDateTime(reminder.day, QTime(0, 0));
        return ScheduleCommitment(*ctx, request, owner).has_value();
    });
}

} // namespace tavrell::activities
