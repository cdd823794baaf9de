/*
 * Resolves help context ids to page addresses and renders the list of all pages as HTML, working
 * from one shared registry. Pages and window classes are registered first; a window's class then
 * gives a context id through windowContext, and pageFor turns that id into a URL. Both lookups end
 * in a fallback, so an unregistered window or an unclaimed id still leads to a page. The order in
 * which pages were added decides which one wins a shared id and how the contents list is laid out.
 */
#include "shell/HelpTopics.h"

#include "shell/FindSearch.h"

#include <QFile>
#include <QMetaObject>
#include <QRegularExpression>

namespace tavrell::shell {

HelpTopics& HelpTopics::instance()
{
    static HelpTopics topics;
    return topics;
}

void HelpTopics::add(const HelpPage& page)
{
    // The whole URL is compared, fragment included, so two anchors in one file are two pages. A
    // replaced page keeps its old position, and with it its rank in pageFor and its place in the
    // contents list.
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
    // Answered before the search, so a page that lists id 0 among its contexts cannot take over
    // the start page.
    if (contextId == HelpContext::Start)
        return startPage();
    // Searched from the back: if one page claims 5 and a later one claims 5 and 6, id 5 opens the
    // later page.
    for (auto it = m_pages.crbegin(); it != m_pages.crend(); ++it)
        if (it->contexts.contains(contextId))
            return it->source;
    // A window without a page of its own: the list of every page.
    return contentsPage();
}

void HelpTopics::addWindow(const QMetaObject& window, const QList<int>& contexts)
{
    // Classes are matched by the address of their meta-object, which is stored as is and must
    // outlive the registry, as a class's staticMetaObject does.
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
    // Goes from the class itself up through its bases, so a subclass without an entry takes its
    // base's context. An entry with an empty context list is passed over and the climb goes on. A
    // null window gives 0, which pageFor answers with the start page.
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

namespace {

QString link(const QUrl& source, const QString& title)
{
    // Both values go into a single arg call, which fills the places in one pass: a "%20" in the
    // encoded address or a "%1" in a title is not taken for a placeholder.
    return QStringLiteral("<a href=\"%1\">%2</a>")
        .arg(source.toString(QUrl::FullyEncoded).toHtmlEscaped(), title.toHtmlEscaped());
}

/// The title of a page's file, for the sections of a file that is no page of its own.
QString fileTitle(const QUrl& file)
{
    // A resource URL such as qrc:/help/find.html is opened under the file name ":/help/find.html".
    QFile resource(u':' + file.path());
    if (file.scheme() != QLatin1String("qrc") || !resource.open(QIODevice::ReadOnly))
        return file.fileName();
    // The dot does not match a line break, so the title element has to stand on one line;
    // otherwise the file name is shown.
    static const QRegularExpression title(QStringLiteral("<title>(.*)</title>"));
    const QRegularExpressionMatch match = title.match(QString::fromUtf8(resource.readAll()));
    return match.hasMatch() ? match.captured(1) : file.fileName();
}

} // namespace

QString HelpTopics::contentsHtml() const
{
    // One entry per file, in the order the files were first added; the
    // sections of a file ("#anchor" pages) are listed under it.
    QList<QUrl> files;
    for (const HelpPage& page : m_pages)
        if (const QUrl file = page.source.adjusted(QUrl::RemoveFragment); !files.contains(file))
            files << file;
    QString html = QStringLiteral("<html><head><title>Help Topics</title></head><body><h1>Help Topics</h1><ul>");
    for (const QUrl& file : files) {
        QString whole;
        QString sections;
        for (const HelpPage& page : m_pages) {
            if (page.source.adjusted(QUrl::RemoveFragment) != file)
                continue;
            if (page.source.hasFragment())
                sections += QStringLiteral("<li>%1</li>").arg(link(page.source, page.title));
            else
                whole = link(page.source, page.title);
        }
        // Only sections of this file were registered, so its entry links to the file itself under
        // the title read from it.
        if (whole.isEmpty())
            whole = link(file, fileTitle(file));
        html += QStringLiteral("<li>") + whole;
        if (!sections.isEmpty())
            html += QStringLiteral("<ul>") + sections + QStringLiteral("</ul>");
        html += QStringLiteral("</li>");
    }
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
    // Relies on the pickable kinds being numbered from 0 without a gap, as the loop ends at the
    // first kind that is not pickable.
    for (int kind = 0; isPickableKind(RecordKind(kind)); ++kind)
        if (const int context = FindSearch::helpContext(RecordKind(kind)); context != 0)
            find << context;
    topics.add({QStringLiteral("Finding records"), QUrl(QStringLiteral("qrc:/help/find.html")), find});
}

} // namespace tavrell::shell
