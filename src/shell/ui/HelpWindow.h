#pragma once

#include <QTextBrowser>
#include <QWidget>

class QAction;
class QToolBar;

namespace tavrell::shell {

/// The text browser of the help window: shows the pages the help topics
/// name, the list of topics, and hands web and mail links to the desktop.
class HelpBrowser : public QTextBrowser {
    Q_OBJECT
public:
    explicit HelpBrowser(QWidget* parent = nullptr);
    QVariant loadResource(int type, const QUrl& name) override;
};

/// The program's help window: one at a time, opened by F1 at the page of
/// the active window's help context, or by the Help menu at the start page
/// or the list of topics. Opened while a dialog is shown, it belongs to that
/// dialog, so that it can be read and scrolled while the dialog waits.
class HelpWindow : public QWidget {
    Q_OBJECT
public:
    /// Opens the help window at the page of `contextId` (0: the start page).
    static HelpWindow* showHelp(int contextId);
    /// Opens the help window at the list of topics.
    static HelpWindow* showContents();
    /// The help window now shown; nullptr when none is.
    static HelpWindow* current();

    HelpBrowser* txtHelp;
    QAction *cmdBack, *cmdForward, *cmdStart, *cmdContents;

private:
    explicit HelpWindow(QWidget* owner);
    static HelpWindow* open(const QUrl& page);
    void showPage(const QUrl& page);
    void updateTitle();
};

/// The help context of what the user works in: `widget` (by default the
/// focused control) or the nearest parent with one, else the main window's
/// active view, else the main window's own; 0 when none has one.
int activeHelpContext(QWidget* widget = nullptr);

/// F1 anywhere in the program opens the help at `activeHelpContext()`, and
/// the Help button of a message given a help context opens the help there.
/// Installed once on the application; more calls do nothing.
void installHelpKey();

} // namespace tavrell::shell
