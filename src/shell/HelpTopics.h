#pragma once

#include "foundation/Logon.h"

#include <QList>
#include <QString>
#include <QUrl>

namespace tavrell::shell {

/// One page of the program's help: where it is, and the help context ids
/// (of views and dialogs) that open it.
struct HelpPage {
    QString title;
    QUrl source;          ///< usually a Qt resource, "qrc:/help/..."
    QList<int> contexts;  ///< help context ids that open this page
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

    /// The first page: getting started.
    static QUrl startPage();
    /// The address of the list of every page ("Help Topics").
    static QUrl contentsPage();
    /// The list of every page, in the order they were added, as HTML.
    QString contentsHtml() const;

private:
    QList<HelpPage> m_pages;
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
