#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace tavrell::test {

/// A web server of the test's own on 127.0.0.1 (a port the system picks),
/// serving the pages a test sets by path. It answers at most `MaxRequests`
/// requests and stops listening by itself after `LifetimeMs`, so a test that
/// goes wrong cannot leave it serving; everything closes when it goes.
class LocalWebServer : public QObject {
public:
    static constexpr int MaxRequests = 200;
    static constexpr int LifetimeMs = 60000;

    struct Page {
        QByteArray body;
        QByteArray contentType = "text/xml";
        int status = 200;
        QByteArray location;          ///< a Location header (a redirect)
        bool silent = false;          ///< takes the request and never answers
        bool sendLength = true;       ///< without it the body ends when the connection does
    };

    LocalWebServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] { accept(); });
        m_stop.setSingleShot(true);
        connect(&m_stop, &QTimer::timeout, this, [this] { m_server.close(); });
        m_stop.start(LifetimeMs);
    }
    ~LocalWebServer() override
    {
        m_server.close();
        for (const QPointer<QTcpSocket>& socket : std::as_const(m_sockets))
            if (socket)
                socket->abort();
    }

    bool isListening() const { return m_server.isListening(); }
    int port() const { return m_server.serverPort(); }
    /// The address of `path` ("/feed.xml") on this server.
    QString url(const QString& path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path); }

    void page(const QString& path, const Page& page) { m_pages.insert(path, page); }
    /// How often `path` was asked for.
    int requests(const QString& path) const { return m_requests.value(path); }
    int totalRequests() const { return m_total; }

private:
    void accept()
    {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            socket->setParent(this);
            m_sockets << socket;
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
        }
    }

    void read(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n") || buffer.size() > 64 * 1024)
            return;
        const QList<QByteArray> request = buffer.left(buffer.indexOf("\r\n")).split(' ');
        m_buffers.remove(socket);
        if (++m_total > MaxRequests || request.size() < 2) {
            socket->abort();
            return;
        }
        const QString path = QString::fromLatin1(request[1]);
        ++m_requests[path];
        const auto found = m_pages.constFind(path);
        if (found == m_pages.cend()) {
            answer(socket, {.body = "<html><body><p>Not found<br></body></html>", .contentType = "text/html", .status = 404});
            return;
        }
        if (found->silent)
            return;
        answer(socket, *found);
    }

    void answer(QTcpSocket* socket, const Page& page)
    {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(page.status) + " Status\r\n";
        head += "Content-Type: " + page.contentType + "\r\n";
        if (page.sendLength)
            head += "Content-Length: " + QByteArray::number(page.body.size()) + "\r\n";
        if (!page.location.isEmpty())
            head += "Location: " + page.location + "\r\n";
        head += "Connection: close\r\n\r\n";
        socket->write(head);
        socket->write(page.body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QTimer m_stop;
    QHash<QString, Page> m_pages;
    QHash<QString, int> m_requests;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QList<QPointer<QTcpSocket>> m_sockets;
    int m_total = 0;
};

/// An RSS document with channel `title` and one item per entry of `items` (title, link).
inline QByteArray rssFeed(const QString& title, const QList<std::pair<QString, QString>>& items = {})
{
    QString xml = QStringLiteral("<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>%1</title>"
                                 "<link>https://news.example/</link><description>About %1</description>")
                      .arg(title.toHtmlEscaped());
    for (const auto& [itemTitle, link] : items)
        xml += QStringLiteral("<item><title>%1</title><link>%2</link></item>").arg(itemTitle.toHtmlEscaped(), link.toHtmlEscaped());
    return (xml + QStringLiteral("</channel></rss>")).toUtf8();
}

} // namespace tavrell::test
