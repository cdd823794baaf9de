#include "shell/ui/frmMain.h"
#include "shell/ui/MenuKeys.h"

#include "foundation/AppMsgBox.h"
#include "foundation/Branding.h"
#include "foundation/DBase.h"
#include "foundation/CodeLists.h"
#include "foundation/DbError.h"
#include "foundation/DateText.h"
#include "foundation/Options.h"
#include "foundation/Session.h"
#include "foundation/ChangeStamps.h"
#include "shell/AlarmChecker.h"
#include "shell/RecentLists.h"
#include "shell/Reported.h"
#include "shell/SessionDefaults.h"
#include "shell/SessionEnd.h"
#include "shell/SessionStartSteps.h"
#include "foundation/Rights.h"
#include "shell/ShellServices.h"
#include "shell/ShellSession.h"
#include "shell/ToolsCommands.h"
#include "shell/ViewKind.h"
#include "shell/HelpTopics.h"
#include "shell/ui/HelpWindow.h"
#include "shell/ui/frmAbout.h"
#include "foundation/ui/MenuText.h"
#include "foundation/ui/WidgetHelpers.h"
#include "shell/ui/WindowDispatcher.h"
#include "shell/ui/frmChild.h"

#include <QApplication>
#include <algorithm>
#include <QCloseEvent>
#include <QDialog>
#include <QLabel>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTime>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QScopeGuard>

namespace tavrell::shell {

namespace {
/// The pictures of the left toolbar's area buttons.
constexpr QSize AreaIconSize(32, 32);

QIcon standardIcon(QStyle::StandardPixmap pixmap)
{
    return QApplication::style()->standardIcon(pixmap);
}

QIcon toolsIcon(const QString& key)
{
    static const QHash<QString, QStyle::StandardPixmap> icons = {
        {QStringLiteral("auto"), QStyle::SP_MediaPlay},
        {QStringLiteral("timer"), QStyle::SP_BrowserReload},
        {QStringLiteral("reminder"), QStyle::SP_FileDialogDetailedView},
        {QStringLiteral("post"), QStyle::SP_ArrowRight},
        {QStringLiteral("sessiontimer"), QStyle::SP_DialogSaveButton},
        {QStringLiteral("dial"), QStyle::SP_DriveNetIcon},
        {QStringLiteral("message"), QStyle::SP_MessageBoxInformation},
        {QStringLiteral("reflib"), QStyle::SP_DirIcon},
        {QStringLiteral("calc"), QStyle::SP_ComputerIcon},
    };
    return standardIcon(icons.value(key, QStyle::SP_FileIcon));
}

frmMain* currentMain = nullptr;
} // namespace

frmMain* frmMain::current()
{
    return currentMain;
}

std::optional<ShownRecord> frmMain::activeRecord() const
{
    if (!m_activeChild || m_activeChild->isClosing())
        return std::nullopt;
    const auto* source = dynamic_cast<const CurrentRecordSource*>(m_activeChild->u);
    return source ? source->currentRecord() : std::nullopt;
}

std::optional<ShownRecord> activeRecord(const QObject* mainWindow)
{
    const auto* main = qobject_cast<const frmMain*>(mainWindow);
    return main ? main->activeRecord() : std::nullopt;
}

frmMain::frmMain(DBase& db, OptionsStore& options, QWidget* parent)
    : QMainWindow(parent), m_db(db), m_options(options), m_dispatcher(std::make_unique<WindowDispatcher>(*this))
{
    currentMain = this;
    setObjectName(QStringLiteral("frmMain"));
    LoadBrandNames();
    setProductName(QStringLiteral("Tavrell"));
    SetProductTitle();
    setWindowTitle(productTitle().trimmed());
    setAppTitle(productName());
    m_bNewRun = true;
    setHelpContext(this, shell::HelpContext::MainWindow);
    shell::addShellHelpPages();
    // F1 is served from here on, the logon dialog included.
    shell::installHelpKey();
    buildLayout();
    // Ctrl+E "Save" and the other menu keys also while typing in a text box.
    installMenuKeys(this);
    // Before anything can stamp: every view loaded later starts from these.
    sessionChangeStamps().InitChangeStamps();
    addShellToolsCommands();
}

frmMain::~frmMain()
{
    if (currentMain == this)
        currentMain = nullptr;
    m_db.setConnectionLostHandler({});
    // The child windows go first, while the dispatcher they report to still exists.
    if (m_mdi) {
        disconnect(m_mdi, nullptr, this, nullptr);
        showViewMenus(nullptr);
        for (QMdiSubWindow* window : m_mdi->subWindowList())
            delete window;
    }
}

QIcon frmMain::areaIcon(ViewKind kind) const
{
    static const QHash<int, QStyle::StandardPixmap> icons = {
        {0, QStyle::SP_DirHomeIcon},          {1, QStyle::SP_FileDialogContentsView},
        {2, QStyle::SP_FileDialogDetailedView}, {3, QStyle::SP_DriveHDIcon},
        {4, QStyle::SP_DialogSaveButton},     {5, QStyle::SP_DirIcon},
        {6, QStyle::SP_FileIcon},             {7, QStyle::SP_FileDialogListView},
        {8, QStyle::SP_DriveCDIcon},          {9, QStyle::SP_FileDialogInfoView},
        {10, QStyle::SP_DriveNetIcon},
    };
    QIcon icon = standardIcon(icons.value(int(kind), QStyle::SP_FileIcon));
    // A picture the desktop has only small (without an icon theme the disk
    // comes at 16 pixels) is drawn up to the left toolbar's size, so that
    // every area's button shows its picture alike.
    if (const QSize largest = icon.actualSize(AreaIconSize); !largest.isEmpty() && largest.width() < AreaIconSize.width())
        icon.addPixmap(icon.pixmap(largest).scaled(AreaIconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    return icon;
}

void frmMain::buildLayout()
{
    m_mdi = new QMdiArea(this);
    m_mdi->setObjectName(QStringLiteral("mdiArea"));
    setCentralWidget(m_mdi);
    connect(m_mdi, &QMdiArea::subWindowActivated, this, &frmMain::subWindowActivated);
    m_mdi->viewport()->installEventFilter(this);

    // Top: the home button, the active view's actions, and the tools at the right edge.
    m_topToolBar = addToolBar(QStringLiteral("picTopToolBar"));
    m_topToolBar->setObjectName(QStringLiteral("picTopToolBar"));
    m_topToolBar->setMovable(false);
    m_imgHome = new QToolButton(m_topToolBar);
    m_imgHome->setObjectName(QStringLiteral("imgHome"));
    m_imgHome->setIcon(areaIcon(ViewKind::Home));
    m_imgHome->setText(QStringLiteral("Home"));
    m_imgHome->setToolTip(QStringLiteral("Home"));
    m_imgHome->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(m_imgHome, &QToolButton::clicked, this, [this] { m_dispatcher->OpenWindow({.kind = ViewKind::Home}); });
    m_topToolBar->addWidget(m_imgHome)->setVisible(false);
    m_tbActions = new QToolBar(QStringLiteral("tbActions"), m_topToolBar);
    m_tbActions->setObjectName(QStringLiteral("tbActions"));
    m_topToolBar->addWidget(m_tbActions);
    auto* spacer = new QWidget(m_topToolBar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_topToolBar->addWidget(spacer);
    m_tbTools = new QToolBar(QStringLiteral("tbTools"), m_topToolBar);
    m_tbTools->setObjectName(QStringLiteral("tbTools"));
    m_topToolBar->addWidget(m_tbTools);
    // A button's click (a drop-down button's too) reaches the view as its key;
    // the items of a button's drop-down go to the view's tbButtonMenuClick
    // (the dispatcher wires them), not here as well.
    connect(m_tbActions, &QToolBar::actionTriggered, this, [this](QAction* action) {
        if (m_activeChild && action && m_tbActions->actions().contains(action))
            m_activeChild->tbClick(action->data().toString());
    });

    // Left: one button per area the user may open; enabled at the first activation.
    m_leftToolBar = new QToolBar(QStringLiteral("picMainToolBar"), this);
    m_leftToolBar->setObjectName(QStringLiteral("picMainToolBar"));
    m_leftToolBar->setMovable(false);
    m_leftToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_leftToolBar->setIconSize(AreaIconSize);
    m_leftToolBar->setEnabled(false);
    addToolBar(Qt::LeftToolBarArea, m_leftToolBar);

    // Bottom: the window-mode tabs, the help hint and the time.
    m_tabWindow = new QTabBar(this);
    m_tabWindow->setObjectName(QStringLiteral("tabWindow"));
    m_tabWindow->addTab(QStringLiteral("Single Window View Mode"));
    m_tabWindow->addTab(QStringLiteral("Multiple Window View Mode"));
    connect(m_tabWindow, &QTabBar::currentChanged, this, &frmMain::changeWindowMode);
    statusBar()->addWidget(m_tabWindow);
    statusBar()->addWidget(new QLabel(QStringLiteral("Press \"F1\" for Help"), this), 1);
    m_statusTime = new QLabel(this);
    m_statusTime->setObjectName(QStringLiteral("StatusTime"));
    statusBar()->addPermanentWidget(m_statusTime);
    // Shown while the connection to the database server is lost.
    m_reconnect = new QToolButton(this);
    m_reconnect->setObjectName(QStringLiteral("cmdReconnect"));
    m_reconnect->setText(QStringLiteral("Connection to the server lost: Reconnect..."));
    m_reconnect->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_reconnect->setIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
    connect(m_reconnect, &QToolButton::clicked, this, &frmMain::offerReconnect);
    statusBar()->addPermanentWidget(m_reconnect);
    m_reconnect->setVisible(false);

    m_mnFile = menuBar()->addMenu(QStringLiteral("&File"));
    m_mnFile->setObjectName(QStringLiteral("mnFile"));
    m_mnTools = menuBar()->addMenu(QStringLiteral("&Tools"));
    m_mnTools->setObjectName(QStringLiteral("mnTools"));
    m_mnToolsNew = new QMenu(QStringLiteral("&New"), this);
    m_mnToolsNew->setObjectName(QStringLiteral("mnToolsNew"));
    m_mnToolsSetup = new QMenu(QStringLiteral("&Setup && Options"), this);
    m_mnToolsSetup->setObjectName(QStringLiteral("mnToolsSetup"));
    m_mnWindow = menuBar()->addMenu(QStringLiteral("&Window"));
    m_mnWindow->setObjectName(QStringLiteral("mnWindow"));
    buildWindowMenu();
    m_mnHelp = menuBar()->addMenu(QStringLiteral("&Help"));
    m_mnHelp->setObjectName(QStringLiteral("mnHelp"));
    buildHelpMenu();

    m_tmrAlarms = new QTimer(this);
    m_tmrAlarms->setObjectName(QStringLiteral("tmrAlarms"));
    m_tmrAlarms->setInterval(AlarmTicker::IntervalMs);
    connect(m_tmrAlarms, &QTimer::timeout, this, &frmMain::tickAlarms);
    m_messageTimer = new QTimer(this);
    m_messageTimer->setObjectName(QStringLiteral("MessageTimer"));
    m_messageTimer->setInterval(30000);
    connect(m_messageTimer, &QTimer::timeout, this, &frmMain::pollMessages);
}

void frmMain::buildWindowMenu()
{
    const QStringList captions = {QStringLiteral("&Tile Horizontally"), QStringLiteral("Tile &Vertically"),
                                  QStringLiteral("&Cascade"), QString(), QStringLiteral("-"),
                                  QStringLiteral("Close Active &Window"), QStringLiteral("Close &All Windows")};
    for (int i = 0; i < captions.size(); ++i) {
        if (captions[i].isEmpty()) {
            m_windowItems << nullptr; // the menu has no item 3
            continue;
        }
        QAction* item = captions[i] == QLatin1String("-") ? m_mnWindow->addSeparator() : m_mnWindow->addAction(captions[i]);
        if (!item->isSeparator())
            connect(item, &QAction::triggered, this, [this, i] { runWindowCommand(i); });
        m_windowItems << item;
    }
    // The list of open windows follows the fixed items.
    auto* listStart = m_mnWindow->addSeparator();
    connect(m_mnWindow, &QMenu::aboutToShow, this, [this, listStart] {
        const QList<QAction*> all = m_mnWindow->actions();
        for (int i = int(all.indexOf(listStart)) + 1; i < all.size(); ++i)
            m_mnWindow->removeAction(all[i]), all[i]->deleteLater();
        int n = 0;
        for (QMdiSubWindow* window : m_mdi->subWindowList()) {
            // A title's own ampersands ("Smith & Jones") read as such, not as a mnemonic.
            const QString title = MenuText(window->windowTitle());
            // A digit chooses one of the first nine; "&10" would give the
            // first window's "1" to a second item, and the key would only
            // move between them.
            ++n;
            const QString number = n <= 9 ? QStringLiteral("&%1").arg(n) : QString::number(n);
            QAction* item = m_mnWindow->addAction(number + u' ' + title);
            item->setCheckable(true);
            item->setChecked(window == m_mdi->currentSubWindow());
            connect(item, &QAction::triggered, this, [this, w = QPointer<QMdiSubWindow>(window)] {
                if (!w)
                    return;
                // Chosen by name, a minimised window comes back as a window of the mode.
                if (w->isMinimized()) {
                    if (m_windowMode == WindowMode::Single)
                        w->showMaximized();
                    else
                        w->showNormal();
                }
                m_mdi->setActiveSubWindow(w);
            });
        }
        listStart->setVisible(n > 0);
    });
}

void frmMain::buildHelpMenu()
{
    // Indexes as the child windows pass them on: 0 the help, 1 its topics, 3 About, 4 the support panel.
    // Each item keeps its index ("mnHelp<index>"), the number runHelpCommand takes.
    const QList<std::pair<int, QString>> items = {{0, QStringLiteral("&Help and Tutorial\tF1")},
                                                  {1, QStringLiteral("Help &Topics")},
                                                  {4, QStringLiteral("&Getting Support...")},
                                                  {2, QStringLiteral("-")},
                                                  {3, QStringLiteral("&About")}};
    for (const auto& [i, caption] : items) {
        if (caption == QLatin1String("-")) {
            m_mnHelp->addSeparator();
            continue;
        }
        QAction* item = m_mnHelp->addAction(caption);
        item->setObjectName(QStringLiteral("mnHelp%1").arg(i));
        connect(item, &QAction::triggered, this, [this, i] { runHelpCommand(i); });
    }
}

void frmMain::runHelpCommand(int index)
{
    switch (index) {
    case 0:
        shell::HelpWindow::showHelp(shell::HelpContext::Start);
        break;
    case 1:
        shell::HelpWindow::showContents();
        break;
    case 3:
    case 4: {
        shell::frmAbout about(m_db, m_session ? m_session->userId() : 0, this);
        about.bIsAbout = index == 3;
        about.exec();
        break;
    }
    default:
        break;
    }
}

void frmMain::MainStartSession(ShellSession& session)
{
    m_session = &session;
    m_polling = false;
    // Told from inside the failing statement: the offer waits until that
    // action has said its own message and returned.
    m_db.setConnectionLostHandler([this] {
        QMetaObject::invokeMethod(this, &frmMain::connectionLost, Qt::QueuedConnection);
    });
    m_options.LoadOptions(session.userId());
    sessionDefaults().LoadDefaults(m_options);
    try {
        sessionDefaults().followPersonTypes(sessionChoices());
    } catch (const DbError&) {
        // The list unread, the built-in default keeps its factory name; the
        // views that read the list say why it failed.
    }
    SetTBs();
    m_windowMode = MainWindowSettings::loadWindowMode(m_options);
    {
        const QSignalBlocker block(m_tabWindow);
        m_tabWindow->setCurrentIndex(int(m_windowMode));
    }
    buildFileMenu();
    buildToolsMenu();
    SetTBs();
    LTBackground();
    // With its menus and bars built, the window knows the least size that shows them.
    applyPlacement();

    // The subsystems' steps, with the shell's own at their fixed ranks.
    const SessionStartSteps& steps = sessionStartSteps();
    steps.run(SessionStartRank::First, SessionStartRank::Messages);
    if (AlarmChecker* alarms = alarmChecker())
        alarms->checkAlarms();
    HandleMessaging();
    steps.run(SessionStartRank::Messages, SessionStartRank::RecentLists);
    sessionRecentLists().LoadRecentLists(m_options);
    steps.run(SessionStartRank::RecentLists, SessionStartRank::Timers);
    showTime();
    m_tmrAlarms->start();
    steps.run(SessionStartRank::Timers, SessionStartRank::Last);
}

void frmMain::buildFileMenu()
{
    m_mnFile->clear();
    m_leftToolBar->clear();
    m_fileItems.clear();
    m_areaButtons.clear();
    const auto items = BuildFileMenu(*m_session, [this](ViewKind kind) { return m_dispatcher->canOpen(kind); });
    for (const FileMenuItem& item : items) {
        QAction* action = item.kind == ViewKind::Separator ? m_mnFile->addSeparator() : m_mnFile->addAction(item.caption);
        action->setVisible(item.visible);
        action->setData(int(item.kind));
        if (!action->isSeparator())
            connect(action, &QAction::triggered, this, [this, kind = item.kind] { openArea(kind); });
        m_fileItems.insert(int(item.kind), action);

        if (!isAreaKind(item.kind) || item.buttonText.isEmpty())
            continue;
        QAction* button = m_leftToolBar->addAction(areaIcon(item.kind), item.buttonText);
        button->setObjectName(QStringLiteral("imgButton%1").arg(int(item.kind)));
        button->setToolTip(item.buttonText);
        button->setData(int(item.kind));
        button->setVisible(item.button);
        connect(button, &QAction::triggered, this, [this, kind = item.kind] { openArea(kind); });
        m_areaButtons.insert(int(item.kind), button);
    }
    // The home button stands apart from the list of areas.
    const bool home = m_fileItems.value(int(ViewKind::Home)) && m_fileItems.value(int(ViewKind::Home))->isVisible();
    for (QAction* action : m_topToolBar->actions())
        if (m_topToolBar->widgetForAction(action) == m_imgHome)
            action->setVisible(home);
}

void frmMain::buildToolsMenu()
{
    m_mnTools->clear();
    m_mnToolsNew->clear();
    m_mnToolsSetup->clear();
    m_tbTools->clear();

    const auto items = BuildToolsMenu(*m_session, [](const QString& key) { return ToolsCommands::instance().has(key); });
    auto menuOf = [this](ToolsMenu menu) {
        return menu == ToolsMenu::New ? m_mnToolsNew : menu == ToolsMenu::Setup ? m_mnToolsSetup : m_mnTools;
    };
    auto run = [this](const QString& key) {
        QWidget* modalBefore = QApplication::activeModalWidget();
        RunToolsCommand(key, this);
        // A command's dialog (a trade posted, a month saved) may have changed
        // what the active view shows; being modal, it never deactivated the
        // view, so the view looks at the change stamps now as on activation.
        updateActiveView();
        // A modal dialog the command left open (the trade blotter) changes
        // trades after the command returned: the view looks again when it
        // closes.
        if (auto* left = qobject_cast<QDialog*>(QApplication::activeModalWidget()); left && left != modalBefore)
            connect(left, &QDialog::finished, this, &frmMain::updateActiveView, Qt::SingleShotConnection);
    };
    bool anyNew = false;
    bool anySetup = false;
    bool anyGeneral = false;
    for (const ToolsMenuItem& item : items) {
        QMenu* menu = menuOf(item.menu);
        QAction* action = item.isSeparator() ? menu->addSeparator() : menu->addAction(item.caption);
        action->setData(item.key);
        action->setVisible(item.visible);
        if (!item.isSeparator()) {
            connect(action, &QAction::triggered, this, [run, key = item.key] { run(key); });
            if (item.visible) {
                anyNew |= item.menu == ToolsMenu::New;
                anySetup |= item.menu == ToolsMenu::Setup;
                anyGeneral |= item.menu == ToolsMenu::General;
            }
        }
        if (item.hasButton()) {
            QAction* button = m_tbTools->addAction(toolsIcon(item.imageKey), QString());
            button->setToolTip(item.tooltip);
            button->setData(item.key);
            button->setObjectName(item.key);
            connect(button, &QAction::triggered, this, [run, key = item.key] { run(key); });
        }
    }
    m_mnTools->addSeparator();
    m_mnTools->addMenu(m_mnToolsNew)->setVisible(anyNew);
    m_mnTools->addSeparator();
    m_mnTools->addMenu(m_mnToolsSetup)->setVisible(anySetup);
    m_mnTools->menuAction()->setVisible(anyGeneral || anyNew || anySetup);
    m_tbTools->setVisible(!m_tbTools->actions().isEmpty());
}

namespace {

/// The stored bounds, kept where a screen shows the window's top: a window
/// last closed on a screen no longer attached, or bounds no screen could
/// hold, opened where nobody could see or move it. Such a window comes to
/// `fallback`'s corner, and no wider or taller than the screens together.
/// Nor smaller than `least`: a stored size of a few twips opened a window of
/// one pixel, with no menu or bar to be seen.
QRect onScreens(QRect bounds, const QSize& most, const QSize& least, const QRect& fallback)
{
    bounds.setSize(bounds.size().boundedTo(most).expandedTo(least.boundedTo(most)).expandedTo(QSize(1, 1)));
    const QRect top(bounds.topLeft(), QSize(bounds.width(), std::min(bounds.height(), 30)));
    const QList<QScreen*> screens = QGuiApplication::screens();
    const bool shown = std::any_of(screens.cbegin(), screens.cend(),
                                   [&top](const QScreen* s) { return s->availableGeometry().intersects(top); });
    if (!shown)
        bounds = QRect(fallback.topLeft(), bounds.size().boundedTo(fallback.size()));
    return bounds;
}

} // namespace

void frmMain::applyPlacement()
{
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const WindowPlacement p =
        MainWindowSettings::loadPlacement(m_options, twipsFromPixels(available.width()), twipsFromPixels(available.height()));
    if (p.fullScreen()) {
        setWindowState(Qt::WindowMaximized);
        return;
    }
    setWindowState(Qt::WindowNoState);
    setGeometry(onScreens(QRect(pixelsFromTwips(p.left), pixelsFromTwips(p.top), pixelsFromTwips(p.width),
                                pixelsFromTwips(p.height)),
                          screen ? screen->availableVirtualGeometry().size() : available.size(),
                          minimumSizeHint().expandedTo(minimumSize()), available));
}

void frmMain::storePlacement()
{
    WindowPlacement p;
    p.state = isMinimized() ? 1 : isMaximized() ? 2 : 0;
    const QRect bounds = p.state == 0 ? geometry() : normalGeometry();
    p.top = twipsFromPixels(bounds.top());
    p.left = twipsFromPixels(bounds.left());
    p.width = twipsFromPixels(bounds.width());
    p.height = twipsFromPixels(bounds.height());
    MainWindowSettings::savePlacement(m_options, p);
}

bool frmMain::event(QEvent* event)
{
    const bool result = QMainWindow::event(event);
    if (event->type() == QEvent::WindowActivate && m_session && !m_sessionEnded)
        openStartViewOnce();
    // A window that is shown but never activated (focus-stealing prevention,
    // a desktop without a window manager) would otherwise keep its left
    // toolbar disabled and never open the start view.
    if (event->type() == QEvent::Show && m_bNewRun)
        QMetaObject::invokeMethod(this, [this] {
            if (m_session && !m_sessionEnded)
                openStartViewOnce();
        }, Qt::QueuedConnection);
    return result;
}

void frmMain::openStartViewOnce()
{
    if (m_bNewRun) {
        m_bNewRun = false;
        const AlarmChecker* alarms = alarmChecker();
        const bool fromAlarm = alarms && alarms->contactOpenedFromAlarm() != 0;
        if (!fromAlarm) {
            const int view = MainWindowSettings::startView(m_options, m_session->hasRight(Right::Contacts));
            if (view >= 0 && m_dispatcher->canOpen(ViewKind(view)))
                m_dispatcher->OpenWindow({.kind = ViewKind(view)});
        }
        m_leftToolBar->setEnabled(true);
    }
    HourglassOff();
}

void frmMain::closeEvent(QCloseEvent* event)
{
    if (!m_session || m_sessionEnded) {
        event->accept();
        return;
    }
    // A server that went away since the last statement is noticed now,
    // before any view is asked to save into it.
    if (m_db.engine() == Engine::PostgreSQL && !m_db.connectionLost()) {
        try {
            m_db.scalar(QStringLiteral("SELECT 1"));
        } catch (const DbError&) {
        }
    }
    if (m_db.connectionLost()) {
        HourglassOn();
        QString error;
        const bool back = m_db.reconnect(&error);
        HourglassOff();
        if (back) {
            m_reconnect->setVisible(false);
            m_session->resumeAfterReconnect(m_db);
        } else {
            if (closeWithoutServer())
                event->accept();
            else
                event->ignore();
            return;
        }
    }
    // The windows beside the workspace that write their edits on leaving are
    // asked first: one that refuses keeps the program as it stands.
    const QList<AskedAtExit> asked = m_askedAtExit;
    for (const AskedAtExit& each : asked) {
        const QPointer<QWidget>& window = each.window;
        if (!window || !window->isVisible())
            continue;
        if (!window->close()) {
            window->raise();
            window->activateWindow();
            event->ignore();
            return;
        }
    }
    // Every view is asked, the active one first; one refusal keeps the program running.
    QList<QMdiSubWindow*> windows = m_mdi->subWindowList(QMdiArea::ActivationHistoryOrder);
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
        auto* child = qobject_cast<frmChild*>(*it);
        if (child && !child->isClosing() && !child->close()) {
            event->ignore();
            return;
        }
    }

    HourglassOn();
    m_messageTimer->stop();
    m_tmrAlarms->stop();
    // What cannot be stored is reported; the session still ends properly.
    RunReported([this] {
        storePlacement();
        sessionRecentLists().SaveRecentLists(m_options, false);
    });
    HourglassOn();
    EndSession(m_db, m_options, m_session->userId(), m_session->logonTime());
    m_sessionEnded = true;
    HourglassOff();
    event->accept();
}

QStringList frmMain::unsavedWindows() const
{
    QStringList titles;
    for (QMdiSubWindow* window : m_mdi->subWindowList()) {
        auto* child = qobject_cast<frmChild*>(window);
        if (child && !child->isClosing() && child->u && child->u->hasUnsavedChanges())
            titles << child->windowTitle();
    }
    // A window beside the workspace writes its edits only on leaving them,
    // which without the server it cannot.
    for (const AskedAtExit& asked : m_askedAtExit)
        if (asked.window && asked.window->isVisible() && asked.holdsEdits && asked.holdsEdits())
            titles << asked.window->windowTitle();
    return titles;
}

QStringList frmMain::rereadViews()
{
    QStringList unsaved;
    for (QMdiSubWindow* window : m_mdi->subWindowList()) {
        auto* child = qobject_cast<frmChild*>(window);
        if (!child || child->isClosing() || !child->u)
            continue;
        if (child->u->hasUnsavedChanges())
            unsaved << child->windowTitle();
        else
            RunReported([&] { child->u->refreshRecord(); });
    }
    return unsaved;
}

void frmMain::connectionLost()
{
    if (m_sessionEnded || !m_db.connectionLost())
        return;
    m_reconnect->setVisible(true);
    // The failing action's own message (or dialog) is answered first.
    if (QApplication::activeModalWidget()) {
        QTimer::singleShot(250, this, &frmMain::connectionLost);
        return;
    }
    offerReconnect();
}

void frmMain::offerReconnect()
{
    if (m_offeringReconnect || m_sessionEnded || !m_db.connectionLost())
        return;
    m_offeringReconnect = true;
    const auto done = qScopeGuard([this] { m_offeringReconnect = false; });
    const QString server = m_db.settings().host;
    QString text = QStringLiteral("The connection to the database server %1 was lost: the server was stopped or "
                                  "restarted, or the network failed.\n\nEdits that could not be saved stay in their "
                                  "windows.\n\nConnect again now?")
                       .arg(server);
    for (;;) {
        if (AppMsgBox(text, vbRetryCancel | vbExclamation, QStringLiteral("Connection Lost")) != vbRetry)
            return;
        QString error;
        HourglassOn();
        const bool back = m_db.reconnect(&error);
        HourglassOff();
        if (back)
            break;
        text = QStringLiteral("The database server %1 cannot be reached yet.\n\n%2\n\nTry again?").arg(server, error);
    }
    m_reconnect->setVisible(false);
    if (!m_session->resumeAfterReconnect(m_db)) {
        AppMsgBox(sessionTerminatedMessage());
        return;
    }
    // What other workstations changed meanwhile is read again; windows with
    // edits keep them, to be saved again.
    const QStringList unsaved = rereadViews();
    QString back = QStringLiteral("The connection to the database server %1 is back.").arg(server);
    if (!unsaved.isEmpty())
        back += QStringLiteral("\n\nThese windows hold changes that are not saved yet: %1.\n\nSave them again now.")
                    .arg(unsaved.join(QStringLiteral(", ")));
    AppMsgBox(back, vbOKOnly | vbInformation, QStringLiteral("Connection Restored"));
}

bool frmMain::closeWithoutServer()
{
    const QStringList unsaved = unsavedWindows();
    QString text = QStringLiteral("The database server %1 cannot be reached, so nothing can be saved and the logon "
                                  "cannot be ended on the server now.")
                       .arg(m_db.settings().host);
    if (!unsaved.isEmpty())
        text += QStringLiteral("\n\nThese windows hold changes that are not saved and will be lost: %1.")
                    .arg(unsaved.join(QStringLiteral(", ")));
    text += QStringLiteral("\n\nExit anyway? Your next logon on this computer takes the session over.");
    if (AppMsgBox(text, vbYesNo | vbDefaultButton2 | vbExclamation, QStringLiteral("Connection Lost")) != vbYes)
        return false;
    for (QMdiSubWindow* window : m_mdi->subWindowList()) {
        if (auto* child = qobject_cast<frmChild*>(window); child && !child->isClosing())
            child->discard();
    }
    // The windows beside the workspace go too, without writing what they
    // hold: left shown, they kept the program running after its exit and
    // tried to write to the server that is gone.
    for (const AskedAtExit& asked : std::as_const(m_askedAtExit))
        if (asked.window)
            asked.window->hide();
    m_messageTimer->stop();
    m_tmrAlarms->stop();
    // The window's place and the recent lists live in the database: they wait for the next session.
    EndSession(m_db, m_options, m_session->userId(), m_session->logonTime());
    m_sessionEnded = true;
    return true;
}

void frmMain::subWindowActivated(QMdiSubWindow* window)
{
    auto* child = qobject_cast<frmChild*>(window);
    if (!child) {
        // The workspace also reports no active window when the program loses
        // the focus; the active child stays what it was then.
        if (m_activeChild && !m_activeChild->isClosing() && m_mdi->subWindowList().contains(m_activeChild))
            return;
        m_activeChild = nullptr;
        showViewMenus(nullptr);
        return;
    }
    if (child == m_activeChild)
        return;
    if (m_activeChild && !m_activeChild->isClosing())
        m_activeChild->deactivate();
    m_activeChild = child;
    showViewMenus(child);
    child->activate();
    keyboardIntoView(child);
}

namespace {

// A widget Tab stops at, as Qt's own focus chain walk counts one.
bool isTabStop(const QWidget* widget, const QWidget* window)
{
    return (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && widget->isEnabled()
        && widget->isVisibleTo(window) && !widget->focusProxy();
}

} // namespace

void frmMain::keyboardIntoView(frmChild* child)
{
    // The workspace gives an activated window the keyboard where it was
    // last. A field hidden since, while the keyboard was outside the main
    // window (a dialog was up), stays the view's focus, and the workspace
    // then gives the keyboard to the window's frame, where typing goes
    // nowhere: it goes to the view's first field instead.
    QWidget* view = child->widget();
    if (QApplication::focusWidget() != child || !view)
        return;
    // The view's own fields follow it in the focus chain, in its Tab order.
    for (QWidget* w = view->nextInFocusChain(); w && w != view; w = w->nextInFocusChain()) {
        if (view->isAncestorOf(w) && isTabStop(w, this)) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

bool frmMain::focusNextPrevChild(bool next)
{
    // Tab from the main window's bars walks the whole window, the views
    // behind the shown one included; the workspace would bring such a view
    // forward in the shown one's place. (Within the shown view Tab stays in
    // its window and never comes here.)
    QMdiSubWindow* shown = m_windowMode == WindowMode::Single ? m_mdi->activeSubWindow() : nullptr;
    if (!shown)
        return QMainWindow::focusNextPrevChild(next);
    const auto behind = [this, shown](const QWidget* w) {
        for (; w && w != this; w = w->parentWidget())
            if (const auto* sub = qobject_cast<const QMdiSubWindow*>(w))
                return sub != shown;
        return false;
    };
    QWidget* from = QApplication::focusWidget();
    if (!from || from->window() != this)
        from = this;
    for (QWidget* w = next ? from->nextInFocusChain() : from->previousInFocusChain(); w && w != from;
         w = next ? w->nextInFocusChain() : w->previousInFocusChain()) {
        if (w->window() == this && isTabStop(w, this) && !behind(w)) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return false;
}

void frmMain::askAtExit(QWidget* window, std::function<bool()> holdsEdits)
{
    m_askedAtExit.removeIf([window](const AskedAtExit& asked) { return !asked.window || asked.window == window; });
    if (window)
        m_askedAtExit << AskedAtExit{window, std::move(holdsEdits)};
}

void frmMain::childClosing(frmChild* child)
{
    if (m_activeChild == child) {
        m_activeChild = nullptr;
        showViewMenus(nullptr);
    }
}

void frmMain::showViewMenus(frmChild* child)
{
    for (const QPointer<QMenu>& menu : std::as_const(m_shownViewMenus))
        if (menu)
            menuBar()->removeAction(menu->menuAction());
    m_shownViewMenus.clear();
    if (!child)
        return;
    for (QMenu* menu : child->viewMenus()) {
        menuBar()->insertAction(m_mnTools->menuAction(), menu->menuAction());
        m_shownViewMenus << menu;
    }
}

void frmMain::SetTBs()
{
    const auto bars = MainWindowSettings::loadBars(m_options);
    m_topToolBar->setVisible(bars.top);
    // An empty panel is no use: without an area to open it stays away.
    const auto buttons = m_areaButtons.values();
    m_leftToolBar->setVisible(bars.left && std::any_of(buttons.cbegin(), buttons.cend(),
                                                       [](const QAction* b) { return b->isVisible(); }));
    statusBar()->setVisible(bars.status);
}

void frmMain::LTBackground()
{
    const int look = MainWindowSettings::loadLeftToolbarLook(m_options);
    QString panel;
    QString labels = QStringLiteral("black");
    int width = 800;
    switch (look) {
    case 0:
        panel = QStringLiteral("background: white; border: 1px solid gray;");
        break;
    case 1:
        panel = QStringLiteral("background: palette(button); border: none;");
        width = 700;
        break;
    case 2:
        panel = QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #3a5a78, stop:1 #0e2236);"
                               " border: 1px solid gray;");
        labels = QStringLiteral("white");
        break;
    case 3:
        panel = QStringLiteral("background: rgb(128, 128, 128); border: 1px solid gray;");
        labels = QStringLiteral("white");
        break;
    default:
        return;
    }
    m_leftToolBar->setProperty("look", look);
    m_leftToolBar->setMinimumWidth(pixelsFromTwips(width));
    // A button under the pointer or pressed is lit as light as a white
    // caption: there its caption is drawn dark.
    m_leftToolBar->setStyleSheet(QStringLiteral("QToolBar#picMainToolBar { %1 } QToolBar#picMainToolBar QToolButton { color: %2; }"
                                                " QToolBar#picMainToolBar QToolButton:hover,"
                                                " QToolBar#picMainToolBar QToolButton:pressed { color: black; }")
                                     .arg(panel, labels));
}

void frmMain::HandleMessaging()
{
    const auto polling = MainWindowSettings::loadMessagePolling(m_options);
    if (!polling.on) {
        m_messageTimer->stop();
        return;
    }
    m_messageTimer->setInterval(polling.intervalMs);
    m_messageTimer->start();
    CheckMessages();
}

void frmMain::CheckMessages()
{
    // A poll that falls due while an earlier one still shows a message is
    // skipped, so no message is shown twice at the same time.
    if (m_polling || !m_session || !shellServices().showUnreadMessages)
        return;
    m_polling = true;
    bool shown = false;
    RunReported([&] { shown = shellServices().showUnreadMessages(m_session->userId()); });
    m_polling = false;
    if (shown)
        updateActiveView();
}

void frmMain::pollMessages()
{
    CheckMessages();
}

void frmMain::tickAlarms()
{
    showTime();
    AlarmChecker* alarms = alarmChecker();
    if (m_alarmTicker.tick() && alarms)
        alarms->checkAlarms();
}

void frmMain::showTime()
{
    // The minute only: the clock is set on the alarm timer's ticks, so
    // seconds would be up to a tick old.
    m_statusTime->setText(FormatShortTime(QTime::currentTime()));
}

void frmMain::EnableToolBar(const QString& sWhich, bool bEnable)
{
    for (QAction* action : m_tbActions->actions())
        if (action->data().toString() == sWhich)
            action->setEnabled(bEnable);
}

void frmMain::updateActiveView()
{
    if (m_activeChild)
        m_activeChild->Update();
}

void frmMain::Update()
{
    if (m_activeChild && m_activeChild->kind() == ViewKind::Contacts)
        m_activeChild->Update();
}

void frmMain::openArea(ViewKind kind)
{
    m_dispatcher->OpenWindow({.kind = kind});
}

void frmMain::runWindowCommand(int index)
{
    switch (index) {
    case 0:
        tileWindows(true);
        break;
    case 1:
        tileWindows(false);
        break;
    case 2:
        cascadeWindows();
        break;
    case 5:
        if (QMdiSubWindow* active = m_mdi->currentSubWindow())
            active->close();
        break;
    case 6:
        m_dispatcher->CloseAllWindows();
        break;
    default:
        break;
    }
}

namespace {

/// What a child window needs to show its view whole, within the workspace.
QSize neededSize(const QMdiSubWindow* window, const QSize& room)
{
    if (const auto* child = qobject_cast<const frmChild*>(window))
        return child->neededSize();
    return window->minimumSizeHint().boundedTo(room);
}

/// `window` at `size` (bounded by the workspace `area`), moved as little as
/// it takes to lie within the workspace.
void placeWithin(QMdiSubWindow* window, QSize size, const QRect& area)
{
    QRect placed = window->geometry();
    placed.setSize(size.boundedTo(area.size()));
    placed.moveLeft(std::max(0, std::min(placed.left(), area.width() - placed.width())));
    placed.moveTop(std::max(0, std::min(placed.top(), area.height() - placed.height())));
    window->setGeometry(placed);
}

struct Span {
    int start = 0;
    int length = 0;
};

/// Lays windows side by side along a line of `room` pixels, each at least
/// its `needs`: equal shares where they suffice, a window needing more
/// takes its need and the others share the rest. When even the needs do
/// not fit, every window keeps its need and they overlap, each beginning
/// after the one before: side by side drawn together until the last ends at
/// the end, so that each keeps a strip in sight as long as its share of the
/// needs; where that would push a window past the end or leave a strip
/// narrower than `strip` (a title bar), at one even step after another, as
/// long as lets none run past it.
QList<Span> tileSpans(int room, const QList<int>& needs, int strip)
{
    const int n = int(needs.size());
    QList<Span> spans(n);
    qint64 total = 0;
    for (int need : needs)
        total += need;
    if (total >= room) {
        const qint64 before = total - needs.back();
        bool fits = true;
        qint64 start = 0;
        for (int i = 0; i < n; ++i) {
            spans[i] = {before > 0 ? int(start * (room - needs.back()) / before) : 0, needs[i]};
            fits = fits && spans[i].start + needs[i] <= room
                   && (i == 0 || spans[i].start - spans[i - 1].start >= std::max(1, strip));
            start += needs[i];
        }
        if (fits)
            return spans;
        int step = room;
        for (int i = 1; i < n; ++i)
            step = std::min(step, std::max(0, room - needs[i]) / i);
        // A window needing less than a step reaches the next one: no gap
        // of bare workspace between them.
        for (int i = 0; i < n; ++i)
            spans[i] = {i * step, i + 1 < n ? std::max(needs[i], step) : needs[i]};
        return spans;
    }
    QList<bool> byNeed(n, false);
    int rest = room, sharing = n;
    for (bool changed = true; changed && sharing > 0;) {
        changed = false;
        const int share = rest / sharing;
        for (int i = 0; i < n; ++i) {
            if (!byNeed[i] && needs[i] > share) {
                byNeed[i] = true;
                rest -= needs[i];
                --sharing;
                changed = true;
            }
        }
    }
    int start = 0, shared = 0;
    for (int i = 0; i < n; ++i) {
        if (byNeed[i]) {
            spans[i].length = needs[i];
        } else {
            // The last sharer takes what the division left over.
            ++shared;
            spans[i].length = shared == sharing ? rest - rest / sharing * (sharing - 1) : rest / sharing;
        }
        spans[i].start = start;
        start += spans[i].length;
    }
    return spans;
}

} // namespace

QList<QMdiSubWindow*> frmMain::arrangeableWindows() const
{
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* window : m_mdi->subWindowList())
        if (window->isVisible() && !window->isMinimized())
            windows << window;
    return windows;
}

void frmMain::tileWindows(bool horizontally)
{
    QList<QMdiSubWindow*> windows = arrangeableWindows();
    if (windows.isEmpty())
        return;
    QRect area = m_mdi->viewport()->rect();
    // Minimised windows lie along the foot of the workspace: the tiles stop
    // above them, so that they neither hide those nor lie under them.
    int minimisedTop = area.bottom() + 1;
    for (QMdiSubWindow* window : m_mdi->subWindowList())
        if (window->isVisible() && window->isMinimized())
            minimisedTop = std::min(minimisedTop, window->geometry().top());
    if (minimisedTop > area.top())
        area.setBottom(minimisedTop - 1);
    const int room = horizontally ? area.height() : area.width();
    QList<int> needs;
    qint64 total = 0;
    for (QMdiSubWindow* window : windows) {
        window->showNormal();
        const QSize need = neededSize(window, area.size());
        needs << (horizontally ? need.height() : need.width());
        total += needs.back();
    }
    // Overlapping windows lie each over the one before, so that every
    // title stays in sight; the active one comes last, whole and on top.
    const bool overlapping = total >= room;
    if (const qsizetype active = windows.indexOf(m_mdi->activeSubWindow()); overlapping && active >= 0) {
        windows.move(active, windows.size() - 1);
        needs.move(active, needs.size() - 1);
    }
    const int titleBar = windows.front()->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, windows.front());
    const QList<Span> spans = tileSpans(room, needs, titleBar);
    for (int i = 0; i < windows.size(); ++i) {
        if (horizontally)
            windows[i]->setGeometry(0, spans[i].start, area.width(), spans[i].length);
        else
            windows[i]->setGeometry(spans[i].start, 0, spans[i].length, area.height());
        if (overlapping)
            windows[i]->raise();
    }
}

void frmMain::cascadeWindows()
{
    m_mdi->cascadeSubWindows();
    // The workspace's cascade gives each window its view's preferred size,
    // which a view laid out by hand does not tell (its window shrank to a
    // title bar) and which may be less than the view needs: each takes the
    // size it opens at, within the workspace.
    const QRect area = m_mdi->viewport()->rect();
    for (QMdiSubWindow* window : arrangeableWindows()) {
        if (const auto* child = qobject_cast<const frmChild*>(window))
            placeWithin(window, child->openingSize(), area);
        else
            placeWithin(window, window->size().boundedTo(area.size()).expandedTo(neededSize(window, area.size())), area);
    }
}

void frmMain::growWindowsToTheirNeed()
{
    // A window opened while the main window was small was cut to the
    // workspace, its view's fields and snapshot windows cramped, and stayed
    // so after the main window grew. It grows back to its need only: a
    // window keeps the size it has otherwise, whatever the workspace does.
    if (m_windowMode != WindowMode::Multiple)
        return;
    const QRect area = m_mdi->viewport()->rect();
    for (QMdiSubWindow* window : arrangeableWindows()) {
        if (window->isMaximized())
            continue;
        const QSize grown = window->size().expandedTo(neededSize(window, area.size()));
        if (grown != window->size())
            placeWithin(window, grown, area);
    }
}

bool frmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (m_mdi && watched == m_mdi->viewport() && event->type() == QEvent::Resize)
        growWindowsToTheirNeed();
    return QMainWindow::eventFilter(watched, event);
}

void frmMain::changeWindowMode(int index)
{
    m_windowMode = index == 1 ? WindowMode::Multiple : WindowMode::Single;
    MainWindowSettings::saveWindowMode(m_options, m_windowMode);
    if (QMdiSubWindow* active = m_mdi->currentSubWindow()) {
        if (m_windowMode == WindowMode::Multiple) {
            active->showNormal();
            // A window made in single-window mode was never placed as a
            // window of its own: it came back as a bare title bar, or past
            // the workspace's edge. It keeps a size the user gave it.
            const QRect area = m_mdi->viewport()->rect();
            placeWithin(active, active->size().expandedTo(neededSize(active, area.size())), area);
        } else {
            active->showMaximized();
        }
    }
}

} // namespace tavrell::shell
