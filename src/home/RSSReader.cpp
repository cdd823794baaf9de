#include "home/RSSReader.h"

#include "foundation/AppMsgBox.h"

#include <QXmlStreamReader>
#include <cstdio>
#include <vector>

namespace tavrell::home {

/// An element as the parse keeps it: the root, its children and two levels
/// below them, which is as deep as RSS puts the texts that are read. A node
/// two or three levels down keeps its whole text, its descendants' included.
struct RSSReader::Node {
    QString name;
    QString text;
    QList<Node> children;
    bool hasChildNodes = false;
};

namespace {

constexpr int KeptDepth = 3;   ///< the root is 0, an item inside the channel 2, its title 3
constexpr int TextDepth = 2;   ///< the channel's texts and a root-level item's

/// Replaces every occurrence of `entity` (any letter case) by `by`, again
/// wherever a replacement forms a new occurrence: the same as searching from
/// the start after each replacement, in one pass.
void replaceAll(QString& text, QLatin1StringView entity, QChar by)
{
    if (!text.contains(entity, Qt::CaseInsensitive))
        return;
    QString out;
    out.reserve(text.size());
    const qsizetype n = entity.size();
    for (const QChar c : std::as_const(text)) {
        out.append(c);
        // A replacement may complete an entity that ends with it (";" from "&#59;").
        while (out.size() >= n && QStringView(out).right(n).compare(entity, Qt::CaseInsensitive) == 0) {
            out.chop(n);
            out.append(by);
        }
    }
    text = out;
}

} // namespace

QString DecodeEntities(const QString& text)
{
    QString s = text;
    if (!s.contains(u'&'))
        return s;
    replaceAll(s, QLatin1StringView("&amp;"), u'&');
    replaceAll(s, QLatin1StringView("&lt;"), u'<');
    replaceAll(s, QLatin1StringView("&gt;"), u'>');
    replaceAll(s, QLatin1StringView("&apos;"), u'\'');
    replaceAll(s, QLatin1StringView("&quot;"), u'"');
    if (!s.contains(QLatin1StringView("&#")))
        return s;
    char entity[8];
    for (int code = 0; code <= 127; ++code) {
        std::snprintf(entity, sizeof entity, "&#%03d;", code);
        replaceAll(s, QLatin1StringView(entity), QChar(code));
        if (code < 100) {
            std::snprintf(entity, sizeof entity, "&#%02d;", code);
            replaceAll(s, QLatin1StringView(entity), QChar(code));
        }
    }
    return s;
}

RSSReader::RSSReader(QNetworkAccessManager& network, FetchLimits limits, QObject* parent)
    : QObject(parent), m_fetch(network, limits)
{
    connect(&m_fetch, &WebFetch::finished, this, &RSSReader::fetched);
}

RSSReader::~RSSReader() = default;

void RSSReader::ReadRSSFeed(const QString& sURL)
{
    m_error.clear();
    // The address exactly as passed: no scheme is added and nothing is trimmed.
    m_fetch.start(QUrl(sURL), sURL);
}

void RSSReader::cancel()
{
    m_fetch.cancel();
}

bool RSSReader::isRunning() const
{
    return m_fetch.isRunning();
}

void RSSReader::fetched()
{
    bool ok = false;
    switch (m_fetch.outcome()) {
    case WebFetch::Outcome::Done:
        ok = parse(m_fetch.body());
        break;
    case WebFetch::Outcome::Failed:
        m_error = m_fetch.errorText();
        break;
    case WebFetch::Outcome::Cancelled:
    case WebFetch::Outcome::Running:
        break;
    }
    if (!ok && !m_error.isEmpty())
        AppMsgBox(m_error, vbOKOnly);
    emit finished(ok);
}

bool RSSReader::parse(const QByteArray& document)
{
    QXmlStreamReader xml(document);
    Node root;
    std::vector<Node*> open;   // the kept elements now open, by depth
    int depth = -1;
    const auto appendText = [&](const QString& text) {
        for (int d = TextDepth; d <= std::min(depth, KeptDepth); ++d)
            open[size_t(d)]->text += text;
    };
    const auto markChild = [&](int d) {
        if (d >= 0 && d <= KeptDepth && size_t(d) < open.size())
            open[size_t(d)]->hasChildNodes = true;
    };
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            markChild(depth);
            ++depth;
            if (depth == 0) {
                root.name = xml.qualifiedName().toString();
                open.push_back(&root);
            } else if (depth <= KeptDepth) {
                Node* parent = open.back();
                parent->children.append(Node{xml.qualifiedName().toString(), {}, {}, false});
                open.push_back(&parent->children.last());
            }
            break;
        case QXmlStreamReader::EndElement:
            if (depth <= KeptDepth && !open.empty())
                open.pop_back();
            --depth;
            break;
        case QXmlStreamReader::Characters:
            if (depth < 0)
                break;
            // Blanks between elements are no nodes of their own, as the parser of feeds has always read them.
            if (!xml.isWhitespace() || xml.isCDATA())
                markChild(depth);
            appendText(xml.text().toString());
            break;
        case QXmlStreamReader::EntityReference:
            if (depth >= 0) {
                markChild(depth);
                appendText(xml.text().toString());
            }
            break;
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction:
            markChild(depth);
            break;
        default:
            break;
        }
    }
    if (xml.hasError()) {
        m_error = QStringLiteral("%1 (line %2, column %3)")
                      .arg(xml.errorString())
                      .arg(xml.lineNumber())
                      .arg(xml.columnNumber());
        return false;
    }
    ReadNodes(root.children);
    return true;
}

void RSSReader::ReadNodes(const QList<Node>& nodes)
{
    for (const Node& node : nodes) {
        if (node.name == u"channel")
            ReadChannel(node);
        else if (node.name == u"item")
            ReadItem(node);
    }
}

void RSSReader::ReadChannel(const Node& channel)
{
    for (const Node& child : channel.children) {
        if (child.name == u"title")
            m_title = DecodeEntities(child.text.trimmed());
        else if (child.name == u"description")
            m_description = DecodeEntities(child.text.trimmed());
        else if (child.name == u"link")
            m_link = DecodeEntities(child.text.trimmed());
        else if (child.name == u"item" && child.hasChildNodes)
            ReadItem(child);
    }
}

void RSSReader::ReadItem(const Node& item)
{
    NewsItem news;
    for (const Node& child : item.children) {
        if (child.name == u"title")
            news.title = DecodeEntities(child.text.trimmed());
        else if (child.name == u"description")
            news.description = DecodeEntities(child.text.trimmed());
        else if (child.name == u"link")
            news.link = DecodeEntities(child.text.trimmed());
    }
    m_news.append(news);
}

RSSReader* ReadNewsFeed(QNetworkAccessManager& network, const QString& url, QObject* parent, FetchLimits limits)
{
    auto* reader = new RSSReader(network, limits, parent);
    reader->ReadRSSFeed(url);
    return reader;
}

} // namespace tavrell::home
