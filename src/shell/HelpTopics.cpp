#include "shell/HelpTopics.h"

#include "shell/FindSearch.h"

#include <QMetaObject>

namespace tavrell::shell {

HelpTopics& HelpTopics::instance()
{
    static HelpTopics topics;
    return topics;
}

void HelpTopics::add(const HelpPage& page)
{
    for (HelpPage& existing : m_pages) {
        if (existing.source == page.source) {
            existing = page;
            return;
        }
    }
    m_pages.append(page);
}

QUrl HelpTopics::pageFor(int contextId) const
{
    if (contextId == HelpContext::Start)
        return startPage();
    for (auto it = m_pages.crbegin(); it != m_pages.crend(); ++it)
        if (it->contexts.contains(contextId))
            return it->source;
    // A window without a page of its own: the list of every page.
    return contentsPage();
}

void HelpTopics::addWindow(const QMetaObject& window, const QList<int>& contexts)
{
    for (HelpWindowEntry& existing : m_windows) {
        if (existing.window == &window) {
            existing.contexts = contexts;
            return;
        }
    }
    m_windows.append({&window, contexts});
}

void HelpTopics::addWindowPage(const QMetaObject& window, const HelpPage& page)
{
    add(page);
    addWindow(window, page.contexts);
}

int HelpTopics::windowContext(const QMetaObject* window) const
{
    for (; window; window = window->superClass())
        for (const HelpWindowEntry& entry : m_windows)
            if (entry.window == window && !entry.contexts.isEmpty())
                return entry.contexts.first();
    return 0;
}

QUrl HelpTopics::startPage()
{
    return QUrl(QStringLiteral("qrc:/help/getting-started.html"));
}

QUrl HelpTopics::contentsPage()
{
    return QUrl(QStringLiteral("help:contents"));
}

QString HelpTopics::contentsHtml() const
{
    QString html = QStringLiteral("<html><head><title>Help Topics</title></head><body><h1>Help Topics</h1><ul>");
    for (const HelpPage& page : m_pages)
        html += QStringLiteral("<li><a href=\"%1\">%2</a></li>")
                    .arg(page.source.toString(QUrl::FullyEncoded).toHtmlEscaped(), page.title.toHtmlEscaped());
    html += QStringLiteral("</ul></body></html>");
    return html;
}

void addShellHelpPages()
{
    HelpTopics& topics = HelpTopics::instance();
    topics.add({QStringLiteral("Getting started"), HelpTopics::startPage(), {HelpContext::Start}});
    topics.add({QStringLiteral("The office database and the logon"), QUrl(QStringLiteral("qrc:/help/office.html")),
                {HelpContext::Logon, HelpContext::NewOffice}});
    topics.add({QStringLiteral("The main window"), QUrl(QStringLiteral("qrc:/help/main-window.html")),
                {HelpContext::MainWindow}});
    // The Find dialog has a context id per kind of record it finds.
    QList<int> find;
    for (int kind = 0; isPickableKind(RecordKind(kind)); ++kind)
        if (const int context = FindSearch::helpContext(RecordKind(kind)); context != 0)
            find << context;
    topics.add({QStringLiteral("Finding records"), QUrl(QStringLiteral("qrc:/help/find.html")), find});
}

} // namespace tavrell::shell
