#pragma once

#include "home/NewsSource.h"
#include "home/WebFetch.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

class QNetworkAccessManager;

namespace tavrell::home {

/// The reader of one RSS feed: fetches one address and reads the channel's
/// title, link and description and its items, in document order. Both
/// layouts of RSS are read (the items inside the channel, or beside it under
/// the root); element names are compared exactly, letter case and namespace
/// prefix included, so an Atom feed or an XHTML page reads as a document
/// without texts and items. Each text is passed through `DecodeEntities`.
///
/// A reader reads once and is then discarded. Its failures are told in a
/// message box when they happen (a document that is not well-formed gives
/// the parser's reason), except a read that was cancelled.
class RSSReader : public QObject {
    Q_OBJECT
public:
    explicit RSSReader(QNetworkAccessManager& network, FetchLimits limits = {}, QObject* parent = nullptr);
    ~RSSReader() override;

    /// Starts reading the feed at `sURL`; `finished` follows, never from
    /// inside this call: true when the document was fetched and parsed.
    void ReadRSSFeed(const QString& sURL);
    /// Ends a running read without a word; `finished(false)` follows.
    void cancel();
    bool isRunning() const;

    /// Reads a document already fetched into this reader. False, with the
    /// parser's reason in `errorText`, when it is not well-formed; nothing
    /// of such a document is read.
    bool parse(const QByteArray& document);

    const QString& title() const { return m_title; }
    const QString& link() const { return m_link; }
    const QString& description() const { return m_description; }
    /// The items read, in document order.
    const QList<NewsItem>& news() const { return m_news; }
    /// Why the last read failed; empty after a read that succeeded or was cancelled.
    const QString& errorText() const { return m_error; }

signals:
    void finished(bool ok);

private:
    struct Node;
    void fetched();
    void ReadNodes(const QList<Node>& nodes);
    void ReadChannel(const Node& channel);
    void ReadItem(const Node& item);

    WebFetch m_fetch;
    QString m_title;
    QString m_link;
    QString m_description;
    QList<NewsItem> m_news;
    QString m_error;
};

/// Undoes the escaping that feeds put on texts which carry markup escaped
/// once more: "&amp;", "&lt;", "&gt;", "&apos;" and "&quot;" in that order
/// and in any letter case, then the decimal character references of codes 0
/// to 127 written with two or three digits. Each replacement runs until none
/// is left, so an occurrence formed by a replacement is replaced too ("&amp;lt;"
/// becomes "<"). Other references stay as they are.
QString DecodeEntities(const QString& text);

/// A new reader, already reading `url`, owned by `parent`: the caller waits
/// for its `finished` and deletes it then.
RSSReader* ReadNewsFeed(QNetworkAccessManager& network, const QString& url, QObject* parent, FetchLimits limits = {});

} // namespace tavrell::home
