#include "home/ui/Home.h"

#include "activities/ActivityActions.h"
#include "activities/ActivityCompletion.h"
#include "activities/ui/ActivityCharges.h"
#include "activities/ui/ActivityToolbar.h"
#include "activities/ui/frmReminder.h"
#include "foundation/AppMsgBox.h"
#include "foundation/BusyRetry.h"
#include "foundation/DBase.h"
#include "foundation/DateText.h"
#include "foundation/DayClock.h"
#include "foundation/DbError.h"
#include "foundation/DocumentOpener.h"
#include "foundation/Options.h"
#include "foundation/RecSet.h"
#include "foundation/RowHolds.h"
#include "foundation/Session.h"
#include "foundation/Twips.h"
#include "foundation/Visibility.h"
#include "foundation/ui/SharedImages.h"
#include "foundation/ui/WidgetHelpers.h"
#include "home/ui/AddressBookPanel.h"
#include "home/ui/HomeListKeys.h"
#include "home/ui/WebBrowser.h"
#include "home/TodayModel.h"
#include "shell/Reported.h"
#include "foundation/Rights.h"
#include "shell/ViewKind.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFrame>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include <utility>

namespace tavrell::home {

using activities::ActivityContext;
namespace ActivityKeys = activities::ActivityKeys;

namespace {

constexpr int NewsMinuteMs = 60000;

/// The date heading's size as designed; a narrow page sets it smaller.
constexpr double HeadingPoints = 11.25;
/// The least size the heading is set in to show whole.
constexpr double LeastHeadingPoints = 6.0;

/// The date heading's and the panel heading's typeface, as designed.
QFont headingFont(double points)
{
    QFont font(QStringLiteral("Garamond"));
    font.setStyleHint(QFont::Serif);
    font.setPointSizeF(points);
    font.setBold(true);
    return font;
}

/// The rings down the notebook's left edge.
QPixmap notebookStrip(int width, int height)
{
    QPixmap strip(std::max(width, 1), std::max(height, 1));
    strip.fill(SharedImages::accentColour());
    QPainter painter(&strip);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(225, 225, 225), 2));
    painter.setBrush(QColor(60, 70, 80));
    const int ring = std::max(width / 2, 4);
    for (int y = ring; y + ring < height; y += ring * 3)
        painter.drawEllipse(QRect((width - ring) / 2, y, ring, ring));
    return strip;
}

QIcon todayPicture(const TodayRow& row)
{
    switch (row.picture) {
    case TodayPicture::Message: return QIcon::fromTheme(QStringLiteral("mail-message"), SharedImages::activityTypeIcon(3));
    case TodayPicture::BusDev:
        // Without an icon theme the style's information picture stands in.
        return QIcon::fromTheme(QStringLiteral("dialog-information"),
                                QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation));
    case TodayPicture::ActivityType: return SharedImages::activityTypeIcon(row.itemType());
    case TodayPicture::None: break;
    }
    return {};
}

/// Restores the list after a rebuild on every path out of it.
class LoadingGuard {
public:
    LoadingGuard(bool& loading, QWidget& grid) : m_loading(loading), m_grid(grid)
    {
        m_loading = true;
        m_grid.setUpdatesEnabled(false);
    }
    ~LoadingGuard()
    {
        m_grid.setUpdatesEnabled(true);
        m_loading = false;
    }
    LoadingGuard(const LoadingGuard&) = delete;
    LoadingGuard& operator=(const LoadingGuard&) = delete;

private:
    bool& m_loading;
    QWidget& m_grid;
};

} // namespace

namespace {

/// The page's clock: the services' when set, else one held at the day the
/// activity services name, else the system's.
DayClock::Clock dayClockOf(const HomeServices& services)
{
    if (services.now || !services.tasks.today.isValid())
        return services.now;
    return [day = services.tasks.today] { return QDateTime(day, QTime(12, 0)); };
}

} // namespace

/// A command acts on the rows it read by their places in the list, across
/// its questions and dialogs. A rebuild asked for meanwhile from outside it
/// (the message poll refreshing the active window while a message is shown
/// over the command's dialog, the day's turn, a feed's reply) would move
/// those rows: it waits for the command to end.
class Home::RunningCommand {
public:
    explicit RunningCommand(Home& home) : m_home(&home) { ++home.m_commandsRunning; }
    ~RunningCommand()
    {
        // A command that closed the page's window leaves nothing to rebuild.
        if (!m_home)
            return;
        if (--m_home->m_commandsRunning == 0 && std::exchange(m_home->m_rebuildDue, false))
            m_home->DoToday();
    }
    RunningCommand(const RunningCommand&) = delete;
    RunningCommand& operator=(const RunningCommand&) = delete;

private:
    QPointer<Home> m_home;
};

Home::Home(HomeServices services, QWidget* parent)
    : QWidget(parent),
      m_services(std::move(services)),
      m_clock(new DayClock(dayClockOf(m_services), this)),
      m_list({.db = m_services.tasks.db,
              .session = m_services.tasks.session,
              .alarms = m_services.tasks.alarms,
              .news = m_services.news,
              .projectTerm = m_services.tasks.projectTerm,
              .busDev = m_services.busDev,
              .now = m_services.now}),
      m_ticker(m_services.newsDelay)
{
    setObjectName(QStringLiteral("Home"));
    // The activity commands date what they make by the page's today.
    m_services.tasks.today = m_clock->today();
    connect(m_clock, &DayClock::dayTurned, this, [this](const QDate&, const QDate& day) { dayTurned(day); });
    m_list.setNewsArrived([this](int first, int count) { newsArrived(first, count); });

    lblBackGround = new QLabel(this);
    lblBackGround->setObjectName(QStringLiteral("lblBackGround"));
    lblBackGround->setAutoFillBackground(true);
    lblBackGround->setStyleSheet(QStringLiteral("background-color: #808080;"));

    picDate = new QFrame(this);
    picDate->setObjectName(QStringLiteral("picDate"));
    picDate->setAutoFillBackground(true);
    picDate->setBackgroundRole(QPalette::Base);
    imgNotebook = new QLabel(picDate);
    imgNotebook->setObjectName(QStringLiteral("imgNotebook"));
    imgNotebook->setScaledContents(true);
    lblDate = new QLabel(picDate);
    lblDate->setObjectName(QStringLiteral("lblDate"));
    lblDate->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblDate->setFont(headingFont(HeadingPoints));
    lblDate->setStyleSheet(QStringLiteral("color: #404040;"));
    Line1 = new QFrame(picDate);
    Line1->setObjectName(QStringLiteral("Line1"));
    Line1->setFrameShape(QFrame::HLine);
    Line1->setFrameShadow(QFrame::Plain);

    m_model = new TodayModel(this);
    m_model->setPictures(&todayPicture);
    gridToday = new QTableView(picDate);
    gridToday->setObjectName(QStringLiteral("gridToday"));
    gridToday->setModel(m_model);
    gridToday->horizontalHeader()->hide();
    gridToday->verticalHeader()->hide();
    gridToday->verticalHeader()->setMinimumSectionSize(0);
    gridToday->setShowGrid(false);
    gridToday->setWordWrap(false);
    gridToday->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridToday->setSelectionMode(QAbstractItemView::ContiguousSelection);
    gridToday->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridToday->setTextElideMode(Qt::ElideRight);
    gridToday->setFrameShape(QFrame::NoFrame);
    // Tab goes on to the next control; the rows are walked with the arrows.
    gridToday->setTabKeyNavigation(false);
    for (int column : {TodayModel::Item, TodayModel::Person, TodayModel::Project, TodayModel::Date,
                       TodayModel::Attachment, TodayModel::Kind})
        gridToday->setColumnHidden(column, true);
    gridToday->setColumnWidth(TodayModel::Picture, pixelsFromTwips(450));
    gridToday->horizontalHeader()->setStretchLastSection(false);
    gridToday->horizontalHeader()->setSectionResizeMode(TodayModel::Text, QHeaderView::Stretch);
    gridToday->setMouseTracking(true);
    gridToday->installEventFilter(this);
    gridToday->viewport()->installEventFilter(this);
    setHelpContext(gridToday, HomeHelpContext);
    connect(gridToday->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { rowChanged(); });
    // A selection widened past the current row (Shift+Home, a shift-click)
    // changes what Delete takes.
    connect(gridToday->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { rowChanged(); });
    connect(gridToday, &QTableView::doubleClicked, this, [this] { tbEdit(); });

    lblFiles = new QLabel(QStringLiteral(" Files"), this);
    lblFiles->setObjectName(QStringLiteral("lblFiles"));
    lblFiles->setFont(headingFont(14.25));
    lblFiles->setStyleSheet(QStringLiteral("background-color: #808080; color: white;"));
    imgLookup = new QToolButton(this);
    imgLookup->setObjectName(QStringLiteral("imgLookup"));
    imgLookup->setText(QStringLiteral("Lookup"));
    imgLookup->setToolTip(QStringLiteral("Look up or create a record"));
    imgLookup->setAutoRaise(true);
    imgLookup->setCursor(Qt::PointingHandCursor);
    imgLookup->setStyleSheet(QStringLiteral("QToolButton { color: white; font-weight: bold; } "
                                            "QToolButton:disabled { color: #b4b4b4; }"));
    connect(imgLookup, &QToolButton::clicked, this, [this] {
        if (m_lookupMenu)
            m_lookupMenu->popup(imgLookup->mapToGlobal(QPoint(0, imgLookup->height())));
    });
    addressBook = new AddressBookPanel({.db = m_services.tasks.db,
                                        .session = m_services.tasks.session,
                                        .projectTerm = m_services.tasks.projectTerm,
                                        .canOpen = m_services.canOpen,
                                        .open = [this](ViewKind kind, int id) { goTo(kind, id); },
                                        .businessCard = m_services.businessCard,
                                        .rebuildToday = [this] { DoToday(); },
                                        .stamps = &m_services.tasks.stamps},
                                       this);

    m_cycleMenu = activities::makeCycleMenu(this);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(NewsMinuteMs);
    connect(Timer1, &QTimer::timeout, this, &Home::newsTick);
    Timer1->start();
}

Home::~Home() = default;

QDate Home::today() const
{
    return m_clock->today();
}

void Home::dayTurned(const QDate& today)
{
    m_services.tasks.today = today;
    // Not yet loaded, the first activation builds the page for the new day.
    if (m_loaded)
        rebuildWhenFree();
}

void Home::rebuildWhenFree()
{
    if (m_commandsRunning > 0)
        m_rebuildDue = true;
    else
        DoToday();
}

bool Home::planner() const
{
    return m_services.tasks.session.Rights(Right::PlannerAndScheduling);
}

ActivityContext Home::context() const
{
    return activities::ActivityContextOf(m_services.tasks);
}

QString Home::heading() const
{
    const QString date = FormatLongDate(today());
    return planner() ? QStringLiteral("Activities for ") + date : date;
}

void Home::userAction(const std::function<void()>& action)
{
    shell::RunReported(action, vbOKOnly);
}

// ---- life cycle ----------------------------------------------------------------------------------

void Home::tbLoad(int, const QVariant&, const QVariant&)
{
    m_loading = true;
    lblDate->setText(heading());
    updateGeometry();
    m_loading = false;
    m_loaded = true;
    addressBook->load(m_services.options.GetOption(14, QStringLiteral("Options"), 1).toInt() == 1);
    layoutView();
    if (QWidget* host = parentWidget())
        host->setWindowTitle(QStringLiteral("Home"));
}

void Home::tbActivate()
{
    // The clock read first, so a page woken after midnight is rebuilt once,
    // for the new day (the turn rebuilds it).
    const QDate shown = today();
    m_clock->check();
    if (today() == shown || !m_loaded)
        rebuildWhenFree();
    // A record added, renamed or deleted in its own view shows here at once.
    addressBook->refreshIfChanged();
    HourglassOff();
}

void Home::refreshRecord()
{
    rebuildWhenFree();
    addressBook->rereadAddressBook();
}

int Home::StopUnload()
{
    m_actionMenu.clear();
    m_lookupMenu.clear();
    return 0;
}

// ---- the list ------------------------------------------------------------------------------------

TodaySettings Home::settings() const
{
    TodaySettings s = TodaySettings::read(m_services.options, today());
    s.showNews = s.showNews && (!m_services.homeActive || m_services.homeActive());
    return s;
}

void Home::DoToday()
{
    // A rebuild asked for while one runs (a timer, a dialog's event loop) waits for the next one.
    if (m_loading)
        return;
    // A page left open over midnight lists the new day's items under the new day.
    if (const QString shown = heading(); lblDate->text() != shown) {
        lblDate->setText(shown);
        fitHeading();
        updateGeometry();
    }
    m_rebuildDue = false;
    const TodayRow* before = currentRow();
    const QString keep = before && before->hasItem() ? before->key : QString();
    const bool keepMessage = before && before->isMessage();
    QString failure;
    {
        LoadingGuard guard(m_loading, *gridToday);
        try {
            m_list.DoToday(settings());
        } catch (const DbError& e) {
            failure = e.text();
        } catch (const std::exception& e) {
            failure = QString::fromLocal8Bit(e.what());
        }
        m_model->setRows(m_list.rows());
        applyRows();
    }
    selectKey(keep, keepMessage);
    rowChanged();
    if (failure.isEmpty()) {
        m_failureTold = false;
        return;
    }
    // Told once; a timer or the next activation failing the same way stays quiet.
    if (!m_failureTold) {
        m_failureTold = true;
        HourglassOff();
        AppMsgBox(failure, vbOKOnly);
    }
}

void Home::newsTick()
{
    // A refresh due while a dialog or a message box is up waits for it to
    // close: a feed that cannot be reached tells so in a box at each read,
    // and a page left open stacked a box over the last one every delay.
    if (QApplication::activeModalWidget() || m_commandsRunning > 0)
        return;
    if (!m_ticker.tick(m_list.newsRow() != 0, m_loading))
        return;
    const TodaySettings s = settings();
    if (!s.showNews || !m_services.news)
        return;
    QString failure;
    {
        LoadingGuard guard(m_loading, *gridToday);
        try {
            m_list.RefreshNews(s);
        } catch (const DbError& e) {
            failure = e.text();
        } catch (const std::exception& e) {
            failure = QString::fromLocal8Bit(e.what());
        }
        const int first = m_list.newsRow();
        m_model->replaceFrom(first, m_list.rows().mid(first));
        applyRows();
    }
    rowChanged();
    if (failure.isEmpty()) {
        m_failureTold = false;
    } else if (!m_failureTold) {
        m_failureTold = true;
        AppMsgBox(failure, vbOKOnly);
    }
}

void Home::newsArrived(int first, int count)
{
    // Inside a rebuild the whole list is shown when it ends.
    if (m_loading)
        return;
    // Inserted now, the rows would move under a command still running: the
    // list, news and all, is read again when it ends.
    if (m_commandsRunning > 0) {
        m_rebuildDue = true;
        return;
    }
    const QList<TodayRow>& rows = m_list.rows();
    if (first > 0 && first - 1 < m_model->rowCount() && first - 1 < rows.size())
        m_model->updateRow(first - 1, rows[first - 1]);
    m_model->insertRowsAt(first, rows.mid(first, count));
    applyRows();
    const TodayRow* current = currentRow();
    if (!current || !current->hasItem())
        selectKey(QString());
    rowChanged();
}

void Home::ConfigureNewsFeed()
{
    if (!m_services.configureNews)
        return;
    m_services.configureNews(this);
    DoToday();
}

void Home::applyRows()
{
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const int height = m_model->index(row, 0).data(TodayModel::HeightRole).toInt();
        gridToday->setRowHidden(row, height == 0);
        if (height > 0)
            gridToday->setRowHeight(row, height);
    }
}

const TodayRow* Home::currentRow() const
{
    const QModelIndex current = gridToday->currentIndex();
    return current.isValid() ? m_model->rowAt(current.row()) : nullptr;
}

int Home::GetRowItemType() const
{
    const TodayRow* row = currentRow();
    return row ? row->itemType() : 0;
}

void Home::selectRow(int row)
{
    if (row < 0 || row >= m_model->rowCount()) {
        gridToday->selectionModel()->clearCurrentIndex();
        gridToday->clearSelection();
        return;
    }
    const QModelIndex index = m_model->index(row, TodayModel::Text);
    gridToday->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    gridToday->scrollTo(index);
}

void Home::selectKey(const QString& key, bool message)
{
    int row = key.isEmpty() ? -1 : m_model->rowOfKey(key, message);
    if (row < 0)
        for (int r = 0; r < m_model->rowCount(); ++r)
            if (m_model->rowAt(r)->hasItem()) {
                row = r;
                break;
            }
    selectRow(row);
}

QList<int> Home::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex& index : gridToday->selectionModel()->selectedRows())
        if (!m_model->rowAt(index.row())->hidden)
            rows << index.row();
    if (rows.isEmpty() && gridToday->currentIndex().isValid())
        rows << gridToday->currentIndex().row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

bool Home::selectionHoldsCommitment() const
{
    const QList<int> rows = selectedRows();
    return std::any_of(rows.cbegin(), rows.cend(), [this](int r) {
        const TodayRow* row = m_model->rowAt(r);
        return row && row->isCommitment();
    });
}

void Home::ClearRow(int row)
{
    const bool wasLoading = m_loading;
    m_loading = true;
    const int current = gridToday->currentIndex().isValid() ? gridToday->currentIndex().row() : -1;
    if (row < 0)
        row = current;
    m_model->hideRow(row);
    applyRows();
    // The selection moves off a hidden row: to the next item, else the one before.
    if (row == current && row >= 0) {
        int next = -1;
        for (int r = row + 1; r < m_model->rowCount() && next < 0; ++r)
            if (m_model->rowAt(r)->hasItem() && !m_model->rowAt(r)->hidden)
                next = r;
        for (int r = row - 1; r >= 0 && next < 0; --r)
            if (m_model->rowAt(r)->hasItem() && !m_model->rowAt(r)->hidden)
                next = r;
        selectRow(next);
    }
    m_loading = wasLoading;
    rowChanged();
}

// ---- enabling ------------------------------------------------------------------------------------

void Home::rowChanged()
{
    if (!planner() || m_loading)
        return;
    const bool mailProgram = m_services.options.GetOption(21, QStringLiteral("Options"), 1).toInt() != 0;
    m_commands = TodayCommands::forRow(currentRow(), mailProgram);
    applyCommands();
}

void Home::track(QAction* action, Needs needs)
{
    if (action)
        m_tracked.append({action, needs});
}

std::optional<Home::Needs> Home::needsOf(const QString& key)
{
    if (key == ActivityKeys::Edit)
        return Needs::Edit;
    if (key == ActivityKeys::Completed)
        return Needs::Complete;
    if (key == ActivityKeys::Delete)
        return Needs::Delete;
    if (key == ActivityKeys::BillTime || key == QLatin1String("emailtext")
        || activities::CycleStepOfKey(key))
        return Needs::Item;
    if (key == ActivityKeys::ChangeToHistory || key == ActivityKeys::BusinessCard || key == ActivityKeys::GoToContact)
        return Needs::Contact;
    if (key == ActivityKeys::GoToProject)
        return Needs::Project;
    if (key == ActivityKeys::Attachment)
        return Needs::Attach;
    if (key == QLatin1String("emailattach"))
        return Needs::EmailAttach;
    return std::nullopt;
}

void Home::trackByKey(QAction* action)
{
    if (action)
        if (const std::optional<Needs> needs = needsOf(action->data().toString()))
            track(action, *needs);
}

void Home::applyCommands()
{
    for (const auto& [action, needs] : std::as_const(m_tracked)) {
        if (!action)
            continue;
        bool on = false;
        switch (needs) {
        case Needs::Edit: on = m_commands.edit; break;
        case Needs::Complete: on = m_commands.complete; break;
        case Needs::Item: on = m_commands.item; break;
        // Delete takes the selected commitments, whichever row of the
        // selection is current: a selection widened up onto a message keeps it.
        case Needs::Delete: on = m_commands.item || selectionHoldsCommitment(); break;
        case Needs::Attach: on = m_commands.attach; break;
        case Needs::EmailAttach: on = m_commands.emailAttach; break;
        case Needs::Project: on = m_commands.project; break;
        case Needs::Contact: on = m_commands.contact; break;
        }
        action->setEnabled(on);
    }
}

// ---- menus and toolbar ---------------------------------------------------------------------------

void Home::GoMenu(shell::ActionMenus& menus)
{
    m_actionMenu = menus.mnActions1;
    const QString term = m_services.tasks.projectTerm;
    if (menus.mnActions1) {
        menus.mnActions1->setTitle(planner() ? QStringLiteral("Today's &Activities") : QStringLiteral("&Business Development"));
        // Without the planner right the menu holds only the news feeds' configuration.
        menus.mnActions1->menuAction()->setVisible(planner() || m_services.configureNews);
    }
    const auto set = [](const QList<QAction*>& items, int index, const QString& caption, const QString& key) {
        shell::SetMenuItem(items, index, caption, key);
        return index < items.size() ? items[index] : nullptr;
    };
    if (planner()) {
        const bool billTime = activities::hasChargeEntry() && m_services.tasks.session.Rights(Right::ModifyChargesWIP);
        const activities::ActivityMenuItems items = activities::setActivityMenuItems(menus, term, billTime);
        QAction* emailText = set(menus.mnMenu, 12, QStringLiteral("E&Mail Text"), QStringLiteral("emailtext"));
        QAction* emailAttach = set(menus.mnMenu, 13, QStringLiteral("EMa&il Attachment"), QStringLiteral("emailattach"));
        for (QAction* item : {items.edit, items.complete, items.remove, items.changeToHistory, items.billTime, items.card,
                              items.attachment, emailText, emailAttach, items.goToContact, items.goToProject})
            trackByKey(item);
        // The Cycle item opens the periods: it needs an item as they do.
        track(items.cycle, Needs::Item);
    }
    if (m_services.configureNews)
        set(menus.mnMenu, 14, planner() ? QStringLiteral("&Configure News Feed...") : QStringLiteral("Configure News Feed..."),
            QStringLiteral("NewsFeed"));

    m_lookupMenu = menus.mnActions2;
    if (menus.mnActions2)
        menus.mnActions2->setTitle(QStringLiteral("&Lookup"));
    const Session& session = m_services.tasks.session;
    struct LookupItem {
        int index;
        const char* caption;
        const char* key;
        Right right;
    };
    const QString projectLookup = QStringLiteral("A &") + term + QStringLiteral("...");
    const QString projectNew = QStringLiteral("Create Ne&w ") + term;
    const LookupItem lookups[] = {{0, "A &Contact...", "LookupContact", Right::Contacts},
                                  {1, "An &Account...", "LookupAccount", Right::Accounts},
                                  {2, nullptr, "LookupProject", Right::Projects},
                                  {3, "A &Billing Account...", "LookupBilling", Right::BillingAccounts},
                                  {4, "A Pro&duct...", "LookupProduct", Right::Products},
                                  {6, "Create &New Contact", "NewContact", Right::Contacts},
                                  {7, "Create N&ew Account", "NewAccount", Right::Accounts},
                                  {8, nullptr, "NewProject", Right::Projects},
                                  {11, "Create New B&illing Account", "NewBilling", Right::BillingAccounts},
                                  {12, "Create New Prod&uct", "NewProduct", Right::Products}};
    const auto areaOf = [](Right right) {
        switch (right) {
        case Right::Contacts: return ViewKind::Contacts;
        case Right::Accounts: return ViewKind::Accounts;
        case Right::Projects: return ViewKind::Projects;
        case Right::BillingAccounts: return ViewKind::Billing;
        default: return ViewKind::Products;
        }
    };
    bool anyOffered = false;
    for (const LookupItem& item : lookups) {
        QString caption = item.caption ? QString::fromLatin1(item.caption) : item.index == 2 ? projectLookup : projectNew;
        // Only areas the user may open and the program has are offered.
        const bool offered = session.Rights(item.right) && (!m_services.canOpen || m_services.canOpen(areaOf(item.right)));
        anyOffered = anyOffered || offered;
        set(menus.mnMenu2, item.index, offered ? caption : QString(), QString::fromLatin1(item.key));
    }
    set(menus.mnMenu2, 5, QStringLiteral("-"), QString());
    // A level granting none of the kinds would open an empty menu: nothing
    // to offer, the menu is not shown, as the action menu is not.
    if (menus.mnActions2)
        menus.mnActions2->menuAction()->setVisible(anyOffered);
    imgLookup->setEnabled(anyOffered && menus.mnActions2 != nullptr);
    imgLookup->setCursor(imgLookup->isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    addBusDevItem(menus);
}

void Home::GoReportsMenu(shell::ReportMenus& menus)
{
    // The reports of group "Other", run for the logged-on user.
    if (m_services.fillReportsMenu)
        m_services.fillReportsMenu(menus);
    else if (menus.mnReports)
        menus.mnReports->menuAction()->setVisible(false);
}

void Home::tbReport(const QString& sMenuTag)
{
    const Session& session = m_services.tasks.session;
    m_reportNames = {session.VisibleUsers.isEmpty() ? QString() : session.VisibleUsers.first().Name};
    m_reportIds = {session.userId()};
    if (sMenuTag.isEmpty()) {
        if (m_services.selectReports)
            m_services.selectReports(m_reportNames, m_reportIds, this);
        return;
    }
    bool ok = false;
    const qint32 reportId = sMenuTag.toInt(&ok);
    if (ok && m_services.runReport)
        m_services.runReport(reportId, m_reportNames, m_reportIds);
}

int Home::GetReportIDs(QStringList& asNames, QList<int>& alIDs)
{
    asNames = m_reportNames;
    alIDs = m_reportIds;
    return int(alIDs.size());
}

void Home::GoTB(QToolBar* tb)
{
    // Menu items stay tracked; the buttons of the last activation are gone.
    m_tracked.erase(std::remove_if(m_tracked.begin(), m_tracked.end(),
                                   [](const auto& entry) { return !entry.first || entry.first->parent() == nullptr
                                                                 || qobject_cast<QToolBar*>(entry.first->parent()); }),
                    m_tracked.end());
    if (!tb || !planner())
        return;
    const activities::ActivityButtons b = activities::addActivityButtons(
        *tb, {.newTip = QStringLiteral("New Activity..."),
              .projectTerm = m_services.tasks.projectTerm,
              .billTime = activities::hasChargeEntry() && m_services.tasks.session.Rights(Right::ModifyChargesWIP),
              .cycleMenu = m_cycleMenu});
    // The start page keeps a wider gap before the contact's commands.
    tb->insertSeparator(b.card);
    for (QAction* button : {b.edit, b.complete, b.remove, b.billTime, b.cycle, b.card, b.contact, b.project})
        trackByKey(button);
    applyCommands();
}

void Home::tbButtonMenuClick(int, const QString&, const QString& sTag)
{
    tbClick(sTag);
}

void Home::tbClick(const QString& sKey)
{
    const RunningCommand running(*this);
    const TodayRow* row = currentRow();
    if (sKey == ActivityKeys::New) {
        tbAdd();
    } else if (sKey == ActivityKeys::Edit) {
        tbEdit();
    } else if (sKey == ActivityKeys::Completed) {
        Completed();
    } else if (sKey == ActivityKeys::BillTime) {
        Bill();
    } else if (sKey == ActivityKeys::Delete) {
        tbDelete();
    } else if (sKey == ActivityKeys::Attachment) {
        tbAttachment();
    } else if (sKey == QLatin1String("emailtext") || sKey == QLatin1String("emailattach")) {
        if (row && row->isCommitment()) {
            const int id = row->key.toInt();
            userAction([&] { activities::ItemCommand::Email(m_services.tasks.db, id, sKey == QLatin1String("emailattach")); });
            rebuildIfGone({id});
        }
    } else if (sKey == ActivityKeys::GoToContact) {
        if (row)
            goTo(ViewKind::Contacts, row->personId());
    } else if (sKey == ActivityKeys::GoToProject) {
        if (row)
            goTo(ViewKind::Projects, row->projectId());
    } else if (sKey == ActivityKeys::BusinessCard) {
        if (row && row->personId() != 0 && m_services.businessCard)
            m_services.businessCard(row->personId(), this);
    } else if (sKey == ActivityKeys::ChangeToHistory) {
        ChangeToHistory();
    } else if (sKey == QLatin1String("NewsFeed")) {
        ConfigureNewsFeed();
    } else if (const std::optional<activities::CycleStep> step = activities::CycleStepOfKey(sKey)) {
        Cycle(*step);
    } else if (sKey == QLatin1String("BusDev")) {
        ConfigureBusDev();
    } else if (sKey == QLatin1String("LookupContact")) {
        lookup(RecordKind::Contact, ViewKind::Contacts);
    } else if (sKey == QLatin1String("LookupProject")) {
        lookup(RecordKind::Project, ViewKind::Projects);
    } else if (sKey == QLatin1String("LookupAccount")) {
        lookup(RecordKind::Account, ViewKind::Accounts);
    } else if (sKey == QLatin1String("LookupBilling")) {
        lookup(RecordKind::BillingAccount, ViewKind::Billing);
    } else if (sKey == QLatin1String("LookupProduct")) {
        lookup(RecordKind::Product, ViewKind::Products);
    } else if (m_services.openWindow) {
        const std::pair<const char*, ViewKind> news[] = {{"NewContact", ViewKind::Contacts},
                                                         {"NewAccount", ViewKind::Accounts},
                                                         {"NewProject", ViewKind::Projects},
                                                         {"NewBilling", ViewKind::Billing},
                                                         {"NewProduct", ViewKind::Products}};
        for (const auto& [key, kind] : news)
            if (sKey == QLatin1String(key))
                m_services.openWindow({.kind = kind, .forceNew = true});
    }
}

void Home::goTo(ViewKind kind, int id)
{
    if (id != 0 && m_services.openWindow)
        m_services.openWindow({.kind = kind, .goToId = id});
}

void Home::lookup(RecordKind recordKind, ViewKind viewKind)
{
    if (!m_services.pickRecord)
        return;
    const int id = m_services.pickRecord(recordKind, this);
    goTo(viewKind, id);
}

// ---- commands ------------------------------------------------------------------------------------

void Home::tbAdd()
{
    const RunningCommand running(*this);
    if (!planner())
        return;
    const ActivityContext ctx = context();
    std::unique_ptr<activities::ActivityEditor> editor =
        m_services.tasks.makeEditor ? m_services.tasks.makeEditor(ctx, this) : std::make_unique<activities::frmReminder>(ctx, this);
    std::optional<activities::ReminderRec> saved;
    userAction([&] {
        saved = activities::AddActivity(ctx, *editor, {.day = QDateTime(today(), QTime(0, 0)), .type = -1});
    });
    if (!saved)
        return;
    DoToday();
    selectKey(QString::number(saved->id));
}

void Home::tbEdit()
{
    const RunningCommand running(*this);
    const TodayRow* row = currentRow();
    if (!row || !row->hasItem())
        return;
    const QString key = row->key;
    const int currentIndex = gridToday->currentIndex().row();
    if (row->isMessage()) {
        const TodayMessage* message = m_list.message(key.toInt());
        if (!message || !m_services.showMessage)
            return;
        // Shown and then marked or deleted, it would be one nobody has any more.
        if (!messageStillStored(message->message.id))
            return;
        const shell::ReceivedMessage shown = message->message;
        const shell::MessageOutcome outcome = m_services.showMessage(shown, this);
        shell::IntraOfficeMessages messages(m_services.tasks.db, m_services.tasks.session);
        userAction([&] {
            if (outcome == shell::MessageOutcome::Completed) {
                messages.CompleteMessage(shown.id, m_services.tasks.stamps);
                ClearRow(currentIndex);
            } else if (outcome == shell::MessageOutcome::Read) {
                messages.MarkViewed(shown.id);
            }
        });
        return;
    }
    if (row->itemType() == TodayType::News) {
        openNews(key);
        return;
    }
    if (!row->isCommitment() || !planner())
        return;
    std::unique_ptr<RecSet> stored;
    userAction([&] {
        stored = m_services.tasks.db.OpenRecordset(QStringLiteral("SELECT * FROM reminder WHERE id = ?"), {key.toInt()});
    });
    if (!stored)
        return;
    if (stored->eof()) {
        // Deleted meanwhile at another workstation: the list shows what is left.
        DoToday();
        return;
    }
    const ActivityContext ctx = context();
    std::unique_ptr<activities::ActivityEditor> editor =
        m_services.tasks.makeEditor ? m_services.tasks.makeEditor(ctx, this) : std::make_unique<activities::frmReminder>(ctx, this);
    activities::EditOutcome outcome = activities::EditOutcome::Unchanged;
    userAction([&] { outcome = activities::EditActivity(ctx, *editor, *stored, activities::WhereFrom::Ordinary); });
    stored.reset();
    if (outcome == activities::EditOutcome::Unchanged)
        return;
    DoToday();
    selectKey(key);
}

void Home::openNews(const QString& link)
{
    const QUrl url = WebFetch::fromUserInput(link);
    if (!url.isValid() || url.isEmpty())
        return;
    // Only a web page opens from a feed, never a file or a command: refused
    // before a browser window is made for it, which would stay empty.
    if (!WebFetch::isWebAddress(url)) {
        refuseLink(url);
        return;
    }
    const bool systemBrowser = m_services.options.GetOption(10, QStringLiteral("Options2"), 0).toInt() != 0;
    const bool ownBrowser = m_services.openWindow && m_services.canOpen && m_services.canOpen(ViewKind::WebBrowser);
    if (!systemBrowser && ownBrowser) {
        m_services.openWindow({.kind = ViewKind::WebBrowser, .goToId = 1, .param = url.toString()});
        return;
    }
    OpenDocument(url.toString());
}

void Home::tbDelete()
{
    const RunningCommand running(*this);
    if (!planner())
        return;
    QList<int> ids;
    const QList<int> rows = selectedRows();
    for (int r : rows) {
        const TodayRow* row = m_model->rowAt(r);
        if (row && row->isCommitment() && !ids.contains(row->key.toInt()))
            ids << row->key.toInt();
    }
    if (ids.isEmpty())
        return;
    if (!activities::ConfirmDeleteActivities(false)) {
        gridToday->setFocus();
        return;
    }
    HourglassOn();
    bool deleted = false;
    userAction([&] {
        activities::DeleteActivities(context(), ids, activities::WhereFrom::Ordinary);
        deleted = true;
    });
    HourglassOff();
    // A refused delete (a row locked at another workstation) deleted nothing: the list stays as it was.
    if (!deleted)
        return;
    if (rows.size() > 1) {
        DoToday();
        return;
    }
    // One row: it is hidden in place once its activity is gone.
    bool gone = false;
    userAction([&] {
        gone = m_services.tasks.db.scalar(QStringLiteral("SELECT COUNT(*) FROM reminder WHERE id = ?"), {ids.first()}).toInt() == 0;
    });
    if (!gone)
        return;
    const QString key = QString::number(ids.first());
    for (int r = 0; r < m_model->rowCount(); ++r)
        if (m_model->rowAt(r)->key == key && m_model->rowAt(r)->isCommitment())
            ClearRow(r);
    rowChanged();
}

void Home::Completed()
{
    const RunningCommand running(*this);
    // Every question first, then the whole selection in one transaction:
    // all of it lands or none (a row locked at another workstation leaves
    // the list as it was).
    struct Step {
        int row = -1;
        int messageId = 0;
        std::optional<activities::CompletionPlan> plan;
    };
    QList<Step> steps;
    bool stale = false;
    QList<int> unanswered;
    const ActivityContext ctx = context();
    for (int r : selectedRows()) {
        const TodayRow* row = m_model->rowAt(r);
        if (!row || !row->hasItem())
            continue;
        if (row->isMessage()) {
            if (m_list.message(row->key.toInt()))
                steps.append({.row = r, .messageId = row->key.toInt()});
            continue;
        }
        if (!row->isCommitment() || !planner())
            continue;
        activities::CompletionAnswer answer;
        bool failed = true;
        userAction([&] {
            answer = activities::PlanCompletion(
                ctx, {.id = row->key.toInt(), .occurrenceDay = row->date,
                      .offerHistory = m_services.tasks.offerHistory && row->personId() != 0,
                      .shownFinished = row->struck});
            failed = false;
        });
        if (failed)
            return;
        // Cancel ends the command: what was answered before it is still done.
        if (answer.cancelled)
            break;
        if (answer.plan)
            steps.append({.row = r, .plan = answer.plan});
        else if (!answer.stale)
            unanswered << row->key.toInt();
        // Completed or reopened meanwhile elsewhere: the list shows it anew.
        stale = stale || answer.stale;
    }
    if (steps.isEmpty()) {
        if (stale)
            DoToday();
        else
            rebuildIfGone(unanswered);
        return;
    }
    HourglassOn();
    bool written = false;
    userAction([&] {
        runRetryingBusy(m_services.tasks.db, [&] {
            DBase::Transaction tx(m_services.tasks.db);
            shell::IntraOfficeMessages messages(m_services.tasks.db, m_services.tasks.session);
            for (const Step& step : std::as_const(steps)) {
                if (step.plan)
                    activities::WriteCompletion(ctx, *step.plan);
                else
                    messages.CompleteMessage(step.messageId, m_services.tasks.stamps);
            }
            tx.commit();
        });
        written = true;
    });
    HourglassOff();
    if (!written) {
        // An activity deleted at another workstation while its questions
        // were up refused the write: its row goes with the list read again.
        QList<int> asked;
        for (const Step& step : std::as_const(steps))
            if (step.plan)
                asked << step.plan->rec.id;
        rebuildIfGone(asked);
        rowChanged();
        return;
    }
    bool rebuild = stale;
    for (const Step& step : std::as_const(steps)) {
        if (!step.plan) {
            ClearRow(step.row);
            continue;
        }
        activities::AfterCompletion(ctx, *step.plan);
        // A series completed or reopened as a whole changes every shown
        // occurrence: the list is rebuilt; one occurrence or one item is
        // restyled in place.
        if (step.plan->rec.IsRecurring && step.plan->whole())
            rebuild = true;
        else
            m_model->restyleRow(step.row, step.plan->finished());
    }
    if (!rebuildIfGone(unanswered) && rebuild)
        DoToday();
    rowChanged();
}

void Home::Cycle(const activities::CycleStep& step)
{
    const RunningCommand running(*this);
    const TodayRow* row = currentRow();
    if (!row || !row->isCommitment() || !planner())
        return;
    const QString key = row->key;
    userAction([&] { activities::CycleActivity(context(), key.toInt(), step.unit, step.count); });
    DoToday();
    selectKey(key);
}

void Home::Bill()
{
    const RunningCommand running(*this);
    const TodayRow* row = currentRow();
    if (!row || !row->isCommitment())
        return;
    activities::ActivityOutcome outcome;
    userAction([&] {
        outcome = activities::BillActivityTime(m_services.tasks.db, Visibility::of(m_services.tasks.session),
                                               row->key.toInt(), this, row->date);
    });
    if (!outcome.stale)
        return;
    ClearRow(gridToday->currentIndex().row());
    rowChanged();
}

bool Home::rebuildIfGone(const QList<int>& ids)
{
    // A command that found its activity deleted meanwhile at another
    // workstation did nothing: the list shows what is left, as Edit does,
    // rather than keep offering a row no command can act on.
    if (ids.isEmpty())
        return false;
    QStringList marks;
    QVariantList values;
    for (int id : ids)
        if (!values.contains(id)) {
            marks << QStringLiteral("?");
            values << id;
        }
    int found = int(values.size());
    userAction([&] {
        found = m_services.tasks.db
                    .scalar(QStringLiteral("SELECT COUNT(*) FROM reminder WHERE id IN (%1)").arg(marks.join(u',')), values)
                    .toInt();
    });
    if (found >= values.size())
        return false;
    DoToday();
    return true;
}

const activities::ReminderRec* Home::item(int id) const
{
    for (const activities::ReminderRec& rec : m_list.items())
        if (rec.id == id)
            return &rec;
    return nullptr;
}

void Home::tbAttachment()
{
    const RunningCommand running(*this);
    const TodayRow* row = currentRow();
    if (!row || !row->isCommitment())
        return;
    // The activity's own attachment: what is due is listed without it.
    const activities::ReminderRec* rec = item(row->key.toInt());
    if (!rec)
        return;
    if (rec->attachment.trimmed().isEmpty()) {
        AppMsgBox(QStringLiteral("There is nothing attached to this commitment"), vbOKOnly);
        return;
    }
    OpenStoredDocument(rec->attachment);
}

bool Home::messageStillStored(int id)
{
    bool stored = false;
    if (!shell::RunReported(
            [&] {
                stored = m_services.tasks.db.scalar(QStringLiteral("SELECT COUNT(*) FROM message WHERE id = ?"), {id})
                             .toInt()
                    > 0;
            },
            vbOKOnly))
        return false;
    if (!stored)
        DoToday(); // the page shows what is stored
    return stored;
}

void Home::changeToHistoryOfMessage(const TodayRow& row, int index)
{
    const TodayMessage* message = m_list.message(row.key.toInt());
    if (!message || message->message.clientId == 0 || !m_services.addHistory)
        return;
    // Completed at another workstation (or changed to history there): an
    // entry made of it now would stand in the contact's history twice.
    if (!messageStillStored(message->message.id))
        return;
    // The contact may have been deleted at another workstation since the list
    // was read: an entry saved for it would belong to no contact.
    bool exists = false;
    if (!shell::RunReported(
            [&] {
                exists = m_services.tasks.db.scalar(QStringLiteral("SELECT COUNT(*) FROM clients WHERE id = ?"),
                                                    {message->message.clientId})
                             .toInt()
                    > 0;
            },
            vbOKOnly))
        return;
    if (!exists) {
        AppMsgBox(contactGoneText(), vbOKOnly | vbExclamation, QStringLiteral("Can't Load Contact"));
        DoToday();
        return;
    }
    if (!m_services.addHistory(message->message.clientId, message->message.text, this))
        return;
    // The entry is made: the message is done with.
    const int id = message->message.id;
    userAction([&] {
        shell::IntraOfficeMessages(m_services.tasks.db, m_services.tasks.session).CompleteMessage(id, m_services.tasks.stamps);
        ClearRow(index);
    });
}

void Home::ChangeToHistory()
{
    const RunningCommand running(*this);
    const TodayRow* row = currentRow();
    if (row && row->isMessage()) {
        changeToHistoryOfMessage(*row, gridToday->currentIndex().row());
        return;
    }
    if (!row || !row->isCommitment() || row->personId() == 0 || !planner())
        return;
    const int id = row->key.toInt();
    const int index = gridToday->currentIndex().row();
    const activities::ReminderRec* listed = item(id);
    const bool series = listed && listed->IsRecurring;
    activities::ActivityOutcome outcome;
    userAction([&] { outcome = activities::ActivityToHistory(context(), id, true, series ? row->date : QDate()); });
    if (outcome.saved)
        ClearRow(index);
    else if (outcome.stale)
        DoToday(); // gone, or its contact gone: the page shows what is stored
    else
        rebuildIfGone({id});
    rowChanged();
}

// ---- keys and pointer ----------------------------------------------------------------------------

void Home::keyReleased(int key, Qt::KeyboardModifiers modifiers)
{
    switch (key) {
    case Qt::Key_Delete:
        // Messages are never deleted here; the commitments selected with them are.
        if (GetRowItemType() != TodayType::Message || selectionHoldsCommitment())
            tbDelete();
        break;
    case Qt::Key_F5: DoToday(); break;
    case Qt::Key_Home:
    case Qt::Key_End: {
        // The first or the last row that carries an item.
        int found = -1;
        const int count = m_model->rowCount();
        for (int i = 0; i < count; ++i) {
            const int r = key == Qt::Key_Home ? i : count - 1 - i;
            const TodayRow* row = m_model->rowAt(r);
            if (row->hasItem() && !row->hidden) {
                found = r;
                break;
            }
        }
        const QModelIndex from = gridToday->currentIndex();
        if (found >= 0 && modifiers.testFlag(Qt::ShiftModifier) && from.isValid()) {
            // With Shift the selection runs from the current row to that
            // item, as in any list, for Delete or Complete to take at once;
            // the key alone dropped the range for that one row.
            const QModelIndex to = m_model->index(found, TodayModel::Text);
            const int top = std::min(from.row(), found);
            const int bottom = std::max(from.row(), found);
            gridToday->selectionModel()->select(
                QItemSelection(m_model->index(top, 0), m_model->index(bottom, m_model->columnCount() - 1)),
                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            gridToday->selectionModel()->setCurrentIndex(to, QItemSelectionModel::NoUpdate);
            gridToday->scrollTo(to);
        } else if (found >= 0) {
            selectRow(found);
            // Only headings stand above the first item: the list shows from its top, heading and all.
            if (key == Qt::Key_Home)
                gridToday->scrollToTop();
            else
                gridToday->scrollTo(m_model->index(found, TodayModel::Text), QAbstractItemView::PositionAtTop);
        }
        break;
    }
    default: break;
    }
}

void Home::showActionMenu(const QPoint& globalPos)
{
    if (m_actionMenu && planner())
        m_actionMenu->popup(globalPos);
}

bool Home::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == gridToday) {
        if (homeListKeyEvent(
                event, [this] { tbEdit(); }, [this] { DoToday(); },
                [this](int key, Qt::KeyboardModifiers modifiers) { keyReleased(key, modifiers); }))
            return true;
        // The menu key opens the action menu beside the selected
        // row, as the right button does, so the keyboard alone reaches it.
        if (event->type() == QEvent::ContextMenu
            && static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) {
            const QModelIndex current = gridToday->currentIndex();
            const QRect cell = current.isValid() ? gridToday->visualRect(m_model->index(current.row(), TodayModel::Text)) : QRect();
            const QPoint at = cell.intersects(gridToday->viewport()->rect()) ? cell.bottomLeft() : QPoint(0, 0);
            showActionMenu(gridToday->viewport()->mapToGlobal(at));
            return true;
        }
    } else if (watched == gridToday->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::RightButton) {
                const int row = gridToday->rowAt(mouse->position().toPoint().y());
                if (row >= 0)
                    selectRow(row);
                return true;
            }
            break;
        }
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::RightButton) {
                showActionMenu(mouse->globalPosition().toPoint());
                return true;
            }
            break;
        }
        case QEvent::ContextMenu: return true;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- layout --------------------------------------------------------------------------------------

void Home::mousePressEvent(QMouseEvent* event)
{
    // The right button beside the list selects the list's row at that height.
    if (event->button() == Qt::RightButton) {
        const int row = gridToday->rowAt(gridToday->viewport()->mapFrom(this, event->position().toPoint()).y());
        if (row >= 0)
            selectRow(row);
    }
    QWidget::mousePressEvent(event);
}

void Home::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutView();
}

QSize Home::minimumSizeHint() const
{
    // The heading's panel takes four sevenths of the width (three without the
    // planner) and the heading that panel less its margins (see layoutView).
    // The heading counts in its designed size, whatever a narrow page set.
    const QMargins margins = lblDate->contentsMargins();
    const int heading = QFontMetrics(headingFont(HeadingPoints))
                            .boundingRect(QRect(0, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX), int(lblDate->alignment()), lblDate->text())
                            .width()
                        + margins.left() + margins.right() + 2 * lblDate->margin();
    const int panel = heading + pixelsFromTwips(570) + pixelsFromTwips(240);
    const int sevenths = planner() ? 4 : 3;
    return QSize((panel * 7 + sevenths - 1) / sevenths, 0);
}

void Home::fitHeading()
{
    // A page narrower than the heading's need (a small main window, tiled
    // windows) sets the heading smaller rather than cut it: right-aligned, it
    // lost its beginning ("ties for Monday, ...").
    const QString text = lblDate->text();
    const int room = lblDate->contentsRect().width();
    double points = HeadingPoints;
    QFont font = headingFont(points);
    while (points > LeastHeadingPoints && QFontMetrics(font).horizontalAdvance(text) > room) {
        points -= 0.25;
        font = headingFont(points);
    }
    if (lblDate->font() != font)
        lblDate->setFont(font);
}

void Home::layoutView()
{
    const int w = width();
    const int h = height();
    const int panelWidth = std::max(w * (planner() ? 4 : 3) / 7, 1);
    const int panelHeight = std::max(h - pixelsFromTwips(240), 1);
    picDate->setGeometry(0, 0, panelWidth, panelHeight);
    imgNotebook->setGeometry(0, 0, pixelsFromTwips(350), panelHeight);
    imgNotebook->setPixmap(notebookStrip(pixelsFromTwips(350), panelHeight));
    lblBackGround->setGeometry(pixelsFromTwips(210), pixelsFromTwips(90), std::max(panelWidth - pixelsFromTwips(120), 1),
                               panelHeight);
    lblBackGround->lower();
    const int dateWidth = std::max(panelWidth - pixelsFromTwips(570) - pixelsFromTwips(240), 1);
    lblDate->setGeometry(panelWidth - dateWidth - pixelsFromTwips(240), pixelsFromTwips(90), dateWidth, pixelsFromTwips(285));
    fitHeading();
    const int lineLeft = pixelsFromTwips(480);
    Line1->setGeometry(lineLeft, pixelsFromTwips(360), std::max(lblDate->geometry().right() - lineLeft, 1), 2);
    const int gridLeft = pixelsFromTwips(450);
    const int gridTop = pixelsFromTwips(480);
    gridToday->setGeometry(gridLeft, gridTop, std::max(panelWidth - gridLeft - pixelsFromTwips(240), 1),
                           std::max(panelHeight - gridTop - pixelsFromTwips(120), 1));
    const int filesLeft = panelWidth + pixelsFromTwips(200);
    const int filesWidth = std::max(w - filesLeft - pixelsFromTwips(170), 1);
    lblFiles->setGeometry(filesLeft, 0, filesWidth, pixelsFromTwips(315));
    const QSize lookupSize = imgLookup->sizeHint();
    imgLookup->setGeometry(filesLeft + filesWidth - lookupSize.width() - 4, (pixelsFromTwips(315) - lookupSize.height()) / 2,
                           lookupSize.width(), std::min(lookupSize.height(), pixelsFromTwips(315)));
    imgLookup->raise();
    // The address book from the Go To bar's top, 2 pixels above its kinds box.
    const int addressTop = pixelsFromTwips(390) - 2;
    addressBook->setGeometry(filesLeft, addressTop, std::max(w - filesLeft, 1), std::max(h - addressTop, 1));
}

} // namespace tavrell::home
