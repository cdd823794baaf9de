#pragma once

#include "activities/ui/Tasks.h"
#include "home/NewsTicker.h"
#include "home/TodayList.h"
#include "shell/IntraOfficeMessages.h"
#include "shell/ui/ChildView.h"
#include "shell/ui/WindowDispatcher.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QFrame;
class QToolButton;
class QLabel;
class QMenu;
class QTableView;
class QTimer;
class QToolBar;

namespace tavrell {
class DayClock;
class OptionsStore;
struct BusDevSettings;
} // namespace tavrell

namespace tavrell::home {

class AddressBookPanel;
class TodayModel;

/// What the home view works with, so tests can hand it their own.
struct HomeServices {
    /// The activity commands' services: database, session, stamps, alarms,
    /// options, default type, project term, history offer, item settings,
    /// the editor and today's date (invalid: the system's).
    activities::TasksServices tasks;
    const OptionsStore& options;
    /// The news refresh period in minutes ("NewsDelay" of `sysinfo`).
    int newsDelay = 5;
    /// The news feeds; null until a news reader is installed (no news rows).
    NewsSource* news = nullptr;
    /// Whether the home window is the active child window: the news is read only then.
    std::function<bool()> homeActive;
    /// Opens an area; unset: nothing opens.
    std::function<void(const shell::OpenRequest&)> openWindow;
    /// Whether an area can be opened in this program.
    std::function<bool(ViewKind)> canOpen;
    /// Shows one received message and says what the user did; unset: nothing is shown.
    std::function<shell::MessageOutcome(const shell::ReceivedMessage&, QWidget* owner)> showMessage;
    /// Asks the Find dialog for one record of `kind`; 0 when none was chosen.
    std::function<int(RecordKind kind, QWidget* owner)> pickRecord;
    /// Shows a contact's business card; unset: none is shown.
    std::function<void(int contactId, QWidget* owner)> businessCard;
    /// Lists the reports of group "Other" in the Reports menu; unset: the menu stays hidden.
    std::function<void(shell::ReportMenus& menus)> fillReportsMenu;
    /// Runs report `reportId` of group "Other" for the items.
    std::function<void(qint32 reportId, const QStringList& names, const QList<int>& ids)> runReport;
    /// Opens the report selection on group "Other" with the items.
    std::function<void(const QStringList& names, const QList<int>& ids, QWidget* owner)> selectReports;
    /// Lets the user write a history entry for `contactId` with `text`; true when saved.
    std::function<bool(int contactId, const QString& text, QWidget* owner)> addHistory;
    /// The session's business-development settings; null: no alerts and no wizard.
    BusDevSettings* busDev = nullptr;
    /// The moment the business-development checks count back from, and whose
    /// day the list shows when `tasks` names no day (the view's `DayClock`
    /// reads it); unset: now.
    std::function<QDateTime()> now;
    /// Shows the user's news-feed subscriptions until closed; unset: not offered.
    std::function<void(QWidget* owner)> configureNews;
};

/// The home page, the start view of the main program (area `ViewKind::Home`):
/// on the left a notebook headed by today's date with the today list
/// (`gridToday`: the user's messages, today's appointments, what is due and
/// past due, the news headlines), on the right the " Files" panel.
///
/// Every activation rebuilds the list; the commands of the toolbar and the
/// menus act on its selected rows and are enabled by the kind of the
/// current row. A minute timer refreshes the news section in place every
/// `NewsDelay` minutes. A rebuild that fails leaves the list drawn with the
/// rows read before the failure and tells the error once.
class Home : public QWidget, public shell::ChildView {
    Q_OBJECT
public:
    explicit Home(HomeServices services, QWidget* parent = nullptr);
    ~Home() override;

    // ChildView
    QWidget* widget() override { return this; }
    /// Wide enough to show the date heading whole, in its font.
    QSize minimumSizeHint() const override;
    void tbLoad(int lGoToid, const QVariant& Param, const QVariant& Param1) override;
    void GoMenu(shell::ActionMenus& menus) override;
    void GoReportsMenu(shell::ReportMenus& menus) override;
    void GoTB(QToolBar* tb) override;
    /// Rebuilds the whole list, every time.
    void tbActivate() override;
    void tbDeActivate() override {}
    void tbClick(const QString& sKey) override;
    void tbButtonMenuClick(int nIndex, const QString& sKey, const QString& sTag) override;
    /// The home page finds nothing.
    void Find(int, bool, std::optional<bool>, bool, int) override {}
    /// Releases the kept menus; the home page never refuses to close.
    int StopUnload() override;
    /// Reads the page again after the office changed under it (an exchange
    /// with the master, a reconnect): today's items and the address book.
    void refreshRecord() override;
    /// Runs a report of group "Other" (the Reports menu's tag; empty: the
    /// report selection) for the logged-on user.
    void tbReport(const QString& sMenuTag) override;
    /// The items of the last report asked for: the logged-on user.
    int GetReportIDs(QStringList& asNames, QList<int>& alIDs) override;

    /// Rebuilds the list; a failure is told and leaves the list drawn.
    void DoToday();
    /// Opens the business-development wizard, then rebuilds the list.
    void ConfigureBusDev();
    /// Opens the news-feed subscriptions and rebuilds the list when they close.
    void ConfigureNewsFeed();
    /// Runs one minute of the news timer (the timer's tick).
    void newsTick();
    const NewsTicker& ticker() const { return m_ticker; }
    bool isLoading() const { return m_loading; }

    // The commands on the selected rows.
    void tbAdd();
    void tbEdit();
    void tbDelete();
    void Completed();
    void Cycle(const activities::CycleStep& step);
    void Bill();
    void tbAttachment();
    void ChangeToHistory();
    /// Hides row `row` (-1: the current row) in place until the next rebuild.
    void ClearRow(int row);
    /// The kind of the current row (column 7 as a number; 0 when none).
    int GetRowItemType() const;
    /// The current row of the list; null when none.
    const TodayRow* currentRow() const;

    /// The commands the current row offers, as last applied.
    const TodayCommands& commands() const { return m_commands; }
    const TodayList& todayList() const { return m_list; }
    TodayModel* model() const { return m_model; }
    /// The heading's text.
    QString heading() const;

    QFrame* picDate = nullptr;
    QLabel* imgNotebook = nullptr;
    QLabel* lblDate = nullptr;
    QFrame* Line1 = nullptr;
    QLabel* lblBackGround = nullptr;
    QTableView* gridToday = nullptr;
    QLabel* lblFiles = nullptr;
    QToolButton* imgLookup = nullptr;
    /// The " Files" panel's address book.
    AddressBookPanel* addressBook = nullptr;
    QTimer* Timer1 = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    activities::ActivityContext context() const;
    /// The day the page shows: its `DayClock`'s.
    QDate today() const;
    /// The day turned while the page is open: the heading and the items follow.
    void dayTurned(const QDate& today);
    bool planner() const;
    TodaySettings settings() const;
    void rowChanged();
    void applyCommands();
    void applyRows();
    /// Shows the items of a feed that arrived after the rebuild.
    void newsArrived(int first, int count);
    void layoutView();
    /// Sets the heading in the largest size up to its designed one that shows it whole.
    void fitHeading();
    void selectRow(int row);
    /// Selects the row of item `key` (a message with `message`), else the first item.
    void selectKey(const QString& key, bool message = false);
    /// The selected rows, lowest first.
    QList<int> selectedRows() const;
    /// True when the selected rows hold a commitment (what Delete acts on).
    bool selectionHoldsCommitment() const;
    void openNews(const QString& link);
    void goTo(ViewKind kind, int id);
    void lookup(RecordKind recordKind, ViewKind viewKind);
    void showActionMenu(const QPoint& globalPos);
    /// Runs a user's command; a failure is told, never thrown.
    void userAction(const std::function<void()>& action);
    void keyReleased(int key, Qt::KeyboardModifiers modifiers);
    /// The wizard's item at the end of the first action menu.
    void addBusDevItem(shell::ActionMenus& menus);
    void changeToHistoryOfMessage(const TodayRow& row, int index);
    /// Whether message `id` is still stored: one completed at another
    /// workstation since the list was read rebuilds the list. False, told,
    /// when it cannot be read.
    bool messageStillStored(int id);
    /// The activity or series `id` as the last rebuild read it; null when not listed.
    const activities::ReminderRec* item(int id) const;
    bool rebuildIfGone(const QList<int>& ids);
    /// Held by a command for its whole run, its questions and dialogs included.
    class RunningCommand;
    /// A rebuild asked for from outside the page's commands (an activation,
    /// the day's turn): at once, or when the command running ends.
    void rebuildWhenFree();

    /// A command's enabling: the key of a toolbar button or menu item and
    /// what the row must offer.
    enum class Needs { Edit, Complete, Item, Delete, Attach, EmailAttach, Project, Contact };
    void track(QAction* action, Needs needs);
    /// What the command of `key` needs; none for New and the view's other commands.
    static std::optional<Needs> needsOf(const QString& key);
    /// Tracks `action` by its command key (its data).
    void trackByKey(QAction* action);

    HomeServices m_services;
    /// The page's one today (made before the list and the commands read it).
    DayClock* m_clock = nullptr;
    bool m_loaded = false;
    TodayList m_list;
    TodayModel* m_model = nullptr;
    NewsTicker m_ticker;
    TodayCommands m_commands;
    bool m_loading = false;
    bool m_failureTold = false;
    /// The commands running (one inside another counts twice).
    int m_commandsRunning = 0;
    /// A rebuild was asked for while a command ran.
    bool m_rebuildDue = false;
    QList<std::pair<QPointer<QAction>, Needs>> m_tracked;
    QPointer<QMenu> m_actionMenu;
    QPointer<QMenu> m_lookupMenu;
    QStringList m_reportNames;
    QList<int> m_reportIds;
    QMenu* m_cycleMenu = nullptr;
};

} // namespace tavrell::home
