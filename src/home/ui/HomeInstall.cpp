/*
 * Connects the home page to the rest of the program. installHome adds the help topics, creates the
 * shared network manager, registers the web browser and then a factory for ViewKind::Home. The
 * page itself is built when that factory runs: it fills a HomeServices with functions for windows,
 * messages, record picking, history, reports and news, and moves it into a new Home. Most of these
 * functions ask for the session, the options or the window dispatcher at the moment they are
 * called, not when the page is built.
 */
#include "home/ui/HomeInstall.h"
#include "home/ui/HomeWindowsHelp.h"

#include "activities/Alarms.h"
#include "activities/ui/ActivitiesInstall.h"
#include "contacts/ui/ContactsInstall.h"
#include "contacts/ui/frmContactHistory.h"
#include "controls/RecordLookups.h"
#include "shell/HistoryItems.h"
#include "shell/ui/frmBusinessCard.h"
#include "foundation/CodeLists.h"
#include "foundation/DBase.h"
#include "foundation/Options.h"
#include "foundation/Session.h"
#include "home/NewsFeedStore.h"
#include "home/RSSNewsSource.h"
#include "home/ui/Home.h"
#include "home/ui/WebBrowser.h"
#include "home/ui/frmNewsFeeds.h"
#include "reports/model/ReportKinds.h"
#include "reports/model/ui/ReportRuns.h"
#include "shell/ui/ReportSelection.h"
#include "shell/HelpTopics.h"
#include "shell/RecordAccess.h"
#include "shell/ViewKind.h"
#include "shell/ui/ProgramContext.h"
#include "shell/ui/ViewRegistry.h"
#include "shell/ui/WindowDispatcher.h"
#include "shell/ui/frmFindFile.h"
#include "shell/ui/frmMessage.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QUrl>

namespace tavrell::home {

void installHome(shell::ProgramContext& program)
{
    addHomeWindowsHelp();
    shell::HelpTopics::instance().add({QStringLiteral("Home"), QUrl(QStringLiteral("qrc:/help/home.html")),
                                       {shell::viewKindInfo(ViewKind::Home).helpContext}});
    DBase& db = program.db();
    // One network manager for the news and the web browser, for the program's life.
    QNetworkAccessManager& network = *new QNetworkAccessManager(QCoreApplication::instance());
    installWebBrowser(program, network);
    // The factory keeps references to db and network, so both must live as long as a home page can
    // still be opened or is open.
    program.views().add(ViewKind::Home, [&db, &network](QWidget* parent) -> shell::ChildView* {
        HomeServices services{activities::sessionTaskServices(db, activities::sessionAlarms()), sessionOptions()};
        services.newsDelay = currentSession().NewsDelay;
        services.busDev = &sessionBusDevSettings();
        // Without a window dispatcher there is no active view, so the page counts as not active.
        services.homeActive = [] {
            const shell::WindowDispatcher* dispatcher = shell::windowDispatcher();
            return dispatcher && dispatcher->GetActiveViewType() == ViewKind::Home;
        };
        services.openWindow = [](const shell::OpenRequest& request) {
            if (shell::WindowDispatcher* dispatcher = shell::windowDispatcher())
                dispatcher->OpenWindow(request);
        };
        services.canOpen = [](ViewKind kind) {
            const shell::WindowDispatcher* dispatcher = shell::windowDispatcher();
            return dispatcher && dispatcher->canOpen(kind);
        };
        services.showMessage = [&db](const shell::ReceivedMessage& message, QWidget* owner) {
            shell::MessageServices messageServices;
            // The name is looked up under the record visibility in force when the dialog asks for
            // it.
            messageServices.contactName = [&db](int id) {
                return controls::GetContactName(db, shell::recordAccess().visibility(), id);
            };
            messageServices.goToContact = [](int contactId) {
                if (shell::WindowDispatcher* dispatcher = shell::windowDispatcher())
                    dispatcher->OpenWindow({.kind = ViewKind::Contacts, .goToId = contactId});
            };
            shell::frmMessage dialog(db, currentSession(), sessionOptions(), std::move(messageServices), owner);
            return dialog.ShowReceivedMessage(message);
        };
        services.pickRecord = [](RecordKind kind, QWidget* owner) {
            QList<int> ids;
            QStringList names;
            int count = 0;
            // Gives 0 when the pick did not end with 1 or brought no id, so a caller must treat 0
            // as "no record". Of several ids the first is used.
            if (shell::PickRecord({.kind = kind, .owner = owner}, ids, names, count) != 1 || ids.isEmpty())
                return 0;
            return ids.first();
        };
        services.businessCard = [&db](int contactId, QWidget* owner) { shell::ShowBusinessCard(db, contactId, false, owner); };
        services.addHistory = [&db](int contactId, const QString& text, QWidget*) {
            // The editor lives for this one call, which ends before the lambda returns.
            contacts::ContactHistoryEditor editor(contacts::sessionHistoryContext);
            return shell::AddHistoryItem(db, editor, 0, contactId, GetOption(12, QStringLiteral("Defaults"), 1).toInt(), text,
                                         shell::HistoryRowKind::History);
        };
        services.fillReportsMenu = [](shell::ReportMenus& menus) {
            reports::ReportRuns().FillReportsMenu(menus, reports::ReportGroupKind::Other, 0, false);
        };
        services.runReport = [](qint32 reportId, const QStringList& names, const QList<int>& ids) {
            reports::ReportRuns().RunReportForItems(reports::ReportGroupKind::Other, names, ids, reportId);
        };
        services.selectReports = [](const QStringList& names, const QList<int>& ids, QWidget* owner) {
            shell::SelectReportsFor(int(reports::ReportGroupKind::Other), owner, names, ids);
        };
        // Home takes its services in the constructor, so the news source has to exist first and
        // starts without a parent.
        auto* news = new RSSNewsSource(db, network, NewsSettings::read());
        services.news = news;
        services.configureNews = [&db, &network](QWidget* owner) {
            // The store is made for the user of the session at the time the dialog opens.
            frmNewsFeeds dialog(NewsFeedStore(db, currentSession().userId()), network, owner);
            dialog.ShowForm();
        };
        auto* home = new Home(std::move(services), parent);
        // From here the page owns the news source and it is deleted with the page; without this
        // line each opened page would leave one behind.
        news->setParent(home);
        return home;
    });
}

} // namespace tavrell::home
