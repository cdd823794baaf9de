#include "shell/ui/HelpWindow.h"

#include "foundation/Branding.h"
#include "foundation/DocumentOpener.h"
#include "foundation/ui/WidgetHelpers.h"
#include "shell/HelpTopics.h"
#include "shell/ui/frmMain.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QStyle>
#include <QShortcut>
#include <QToolBar>
#include <QVBoxLayout>

namespace tavrell::shell {

namespace {

QPointer<HelpWindow> shownWindow;

bool isHelpPage(const QUrl& url)
{
    return url.scheme() == QLatin1String("qrc") || url == HelpTopics::contentsPage();
}

/// Catches F1 before any control sees it: dialogs and views need nothing of their own.
class HelpKey : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier || !watched->isWidgetType())
            return false;
        HelpWindow::showHelp(activeHelpContext(static_cast<QWidget*>(watched)));
        return true;
    }
};

} // namespace

HelpBrowser::HelpBrowser(QWidget* parent) : QTextBrowser(parent)
{
    setOpenLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        if (url.isRelative() || isHelpPage(url))
            setSource(source().resolved(url));
        else
            OpenDocument(url.toString()); // web and mail links, whitelisted
    });
}

QVariant HelpBrowser::loadResource(int type, const QUrl& name)
{
    if (name == HelpTopics::contentsPage())
        return HelpTopics::instance().contentsHtml();
    return QTextBrowser::loadResource(type, name);
}

HelpWindow::HelpWindow(QWidget* owner) : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("frmHelp"));
    setAttribute(Qt::WA_DeleteOnClose);
    txtHelp = new HelpBrowser(this);
    txtHelp->setObjectName(QStringLiteral("txtHelp"));
    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QStyle* style = QApplication::style();
    cmdBack = bar->addAction(style->standardIcon(QStyle::SP_ArrowBack), QStringLiteral("&Back"), txtHelp,
                             &QTextBrowser::backward);
    cmdForward = bar->addAction(style->standardIcon(QStyle::SP_ArrowForward), QStringLiteral("&Forward"), txtHelp,
                                &QTextBrowser::forward);
    cmdStart = bar->addAction(style->standardIcon(QStyle::SP_DirHomeIcon), QStringLiteral("&Getting Started"), this,
                              [this] { showPage(HelpTopics::startPage()); });
    cmdContents = bar->addAction(style->standardIcon(QStyle::SP_FileDialogListView), QStringLiteral("Help &Topics"),
                                 this, [this] { showPage(HelpTopics::contentsPage()); });
    cmdBack->setEnabled(false);
    cmdForward->setEnabled(false);
    connect(txtHelp, &QTextBrowser::backwardAvailable, cmdBack, &QAction::setEnabled);
    connect(txtHelp, &QTextBrowser::forwardAvailable, cmdForward, &QAction::setEnabled);
    connect(txtHelp, &QTextBrowser::sourceChanged, this, &HelpWindow::updateTitle);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(txtHelp, 1);
    resize(640, 560);
    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    close->setContext(Qt::WindowShortcut);
    connect(close, &QShortcut::activated, this, &QWidget::close);
}

HelpWindow* HelpWindow::current()
{
    return shownWindow;
}

HelpWindow* HelpWindow::showHelp(int contextId)
{
    return open(HelpTopics::instance().pageFor(contextId));
}

HelpWindow* HelpWindow::showContents()
{
    return open(HelpTopics::contentsPage());
}

HelpWindow* HelpWindow::open(const QUrl& page)
{
    // A dialog shown modally blocks every window but its own: the help then
    // opens as one of the dialog's windows, and closes with it.
    QWidget* owner = QApplication::activeModalWidget();
    if (shownWindow && shownWindow->parentWidget() != owner && shownWindow != owner)
        delete shownWindow.data();
    if (!shownWindow) {
        shownWindow = new HelpWindow(owner);
        // Over the dialog it helps with, else over the main window, and
        // wholly on the screen.
        const QWidget* over = owner ? owner : QApplication::activeWindow();
        CentreOnParent(shownWindow, over ? over : frmMain::current());
    }
    shownWindow->showPage(page);
    shownWindow->show();
    shownWindow->raise();
    shownWindow->activateWindow();
    return shownWindow;
}

void HelpWindow::showPage(const QUrl& page)
{
    if (txtHelp->source() == page)
        txtHelp->reload();
    else
        txtHelp->setSource(page);
}

void HelpWindow::updateTitle()
{
    const QString page = txtHelp->documentTitle();
    const QString help = QStringLiteral("%1 Help").arg(productName());
    setWindowTitle(page.isEmpty() ? help : QStringLiteral("%1 - %2").arg(help, page));
}

int activeHelpContext(QWidget* widget)
{
    if (!widget)
        widget = QApplication::focusWidget();
    if (!widget)
        widget = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
    // The nearest control or window that names its context, or whose class
    // is registered with one: a dialog that names none on itself is then not
    // taken for the window that owns it.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (const int id = w->property("helpContext").toInt())
            return id;
        if (const int id = HelpTopics::instance().windowContext(w->metaObject()))
            return id;
    }
    // The main window itself: its active view, else the main window's page.
    frmMain* main = frmMain::current();
    if (main && (!widget || widget->window() == main)) {
        if (QMdiSubWindow* active = main->mdiArea()->currentSubWindow())
            if (const int id = helpContextOf(active))
                return id;
        return HelpContext::MainWindow;
    }
    return HelpContext::Start;
}

void installHelpKey()
{
    static QPointer<HelpKey> installed;
    if (installed || !qApp)
        return;
    installed = new HelpKey(qApp);
    qApp->installEventFilter(installed);
    // The Help buttons of the program's messages open the same window.
    setHelpOpener([](int contextId) { HelpWindow::showHelp(contextId); });
}

} // namespace tavrell::shell
