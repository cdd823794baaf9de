#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

namespace tavrell::home {

/// How far one fetch may go. A server that never answers, a redirect loop
/// or an endless body end in a failure with words, never in a wait.
struct FetchLimits {
    int timeLimitMs = 15000;             ///< for the whole request, redirects included
    qint64 maxBytes = 2 * 1024 * 1024;   ///< of the body read
    int maxRedirects = 5;
};

/// One HTTP GET of a web address, as the news reader and the web browser
/// fetch: http and https only, redirects followed by hand (at most
/// `maxRedirects`, each to an http or https address, never from https to
/// http: what was asked for encrypted is not read in the clear), the whole request held
/// to the time limit and the body to the size limit. The HTTP status is not
/// judged: whatever body a server sends back is the result.
///
/// `finished` comes once per `start`, never from inside `start`. `cancel`
/// ends a running fetch as `Cancelled` (no words); destroying the fetch ends
/// it without a signal.
class WebFetch : public QObject {
    Q_OBJECT
public:
    enum class Outcome { Running, Done, Failed, Cancelled };

    explicit WebFetch(QNetworkAccessManager& network, FetchLimits limits = {}, QObject* parent = nullptr);
    ~WebFetch() override;

    /// Starts fetching `url` (a fetch already running is cancelled first).
    /// `asGiven`, the address as the caller had it, names one that reads as
    /// no address at all, which has no text of its own to be told by.
    void start(const QUrl& url, const QString& asGiven = {});
    /// Ends a running fetch; `finished` follows with `Cancelled`.
    void cancel();

    Outcome outcome() const { return m_outcome; }
    bool isRunning() const { return m_outcome == Outcome::Running; }
    /// Why a fetch failed, in words; empty otherwise.
    const QString& errorText() const { return m_error; }
    const QByteArray& body() const { return m_body; }
    /// The body's media type as the server named it ("text/html; charset=utf-8").
    const QString& contentType() const { return m_contentType; }
    /// The address the body came from, after redirects.
    const QUrl& url() const { return m_url; }
    /// The HTTP status of the last response; 0 when none came.
    int status() const { return m_status; }
    const FetchLimits& limits() const { return m_limits; }

    /// Whether `url` may be fetched: an http or https address with a host.
    static bool isWebAddress(const QUrl& url);
    /// Whether `host` names this computer or the local network: a loopback,
    /// private, link-local, unique-local or unspecified address, "localhost"
    /// (and names under it), a name under ".local" or ".internal", or a name
    /// of one label (the local network's own). Anything else is public.
    static bool isPrivateHost(const QString& host);
    /// An address as a user typed it, read as `QUrl::fromUserInput` reads
    /// it, except that one with a scheme that reads as no address ("https://
    /// two words") is none (an invalid address): Qt tries such a one again
    /// behind "http://", which made "https" its host.
    static QUrl fromUserInput(const QString& typed);

signals:
    void finished();

private:
    void get(const QUrl& url);
    void readBody();
    void replyFinished();
    void fail(const QString& text);
    void end(Outcome outcome);
    void dropReply();

    QNetworkAccessManager& m_network;
    FetchLimits m_limits;
    QPointer<QNetworkReply> m_reply;
    QTimer m_timer;
    Outcome m_outcome = Outcome::Done;
    QString m_error;
    QByteArray m_body;
    QString m_contentType;
    QUrl m_url;
    int m_status = 0;
    int m_redirects = 0;
};

} // namespace tavrell::home
