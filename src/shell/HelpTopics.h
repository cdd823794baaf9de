#pragma once

#include "foundation/Logon.h"

#include <QList>
#include <QString>
#include <QUrl>

struct QMetaObject;

namespace tavrell::shell {

/// One page of the program's help: where it is, and the help context ids
/// (of views and dialogs) that open it.
struct HelpPage {
    QString title;
    QUrl source;          ///< usually a Qt resource, "qrc:/help/..."
    QList<int> contexts;  ///< help context ids that open this page
};

/// A window of the program (a dialog, a top-level window) and the help
/// context ids it opens F1 at: the first unless the window names another on
/// itself, the rest those it may name (a dialog with several modes).
struct HelpWindowEntry {
    const QMetaObject* window = nullptr;
    QList<int> contexts;
};

/// The pages of the help window. The shell adds the getting-started page and
/// the pages of its own windows; each subsystem adds the pages of its views
/// and dialogs when it is installed, so F1 on its windows finds them.
class HelpTopics {
public:
    static HelpTopics& instance();

    /// Adds a page, or replaces the one with the same source.
    void add(const HelpPage& page);
    const QList<HelpPage>& pages() const { return m_pages; }

    /// The page a help context id opens: the last page added that claims it;
    /// the start page for 0; the list of every page for an id no page claims.
    QUrl pageFor(int contextId) const;

    /// Registers a window class (or a view's, for an area whose window has
    /// no context) with its help contexts (the first is its own), or replaces
    /// its registration. F1 in a window that sets no context on itself opens
    /// the help at the context of its class, or of the nearest base class
    /// registered, instead of the page of the window that owns it.
    void addWindow(const QMetaObject& window, const QList<int>& contexts);
    /// The own context of `window`'s class; 0 when it has none.
    int windowContext(const QMetaObject* window) const;
    const QList<HelpWindowEntry>& windows() const { return m_windows; }
    /// Adds `page` and registers `window` with the page's contexts.
    void addWindowPage(const QMetaObject& window, const HelpPage& page);

    /// The first page: getting started.
    static QUrl startPage();
    /// The address of the list of every page ("Help Topics").
    static QUrl contentsPage();
    /// The list of every page as HTML: one entry per file, in the order the
    /// files were added, with the sections of a file listed under it.
    QString contentsHtml() const;

private:
    QList<HelpPage> m_pages;
    QList<HelpWindowEntry> m_windows;
};

/// Help context ids of the windows that have no area of their own.
namespace HelpContext {
inline constexpr int Start = 0;
inline constexpr int Logon = LogonHelpContext;
inline constexpr int NewOffice = NewOfficeHelpContext;
inline constexpr int MainWindow = 102;
} // namespace HelpContext

/// Adds the shell's own pages (getting started, the office database and the
/// logon, the main window, finding records); more than once does no harm.
void addShellHelpPages();

} // namespace tavrell::shell
