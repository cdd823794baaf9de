/*
 * Fetches one web address at a time with HTTP GET and keeps the result for the caller to read.
 * start clears the old result and hands the address to get, whose reply signals lead to readBody
 * and replyFinished; a redirect drops the reply and goes back to get under the same running timer.
 * Success, failure and cancelling all close through end, which sets the outcome and emits finished
 * last. An outcome of Running is what the callbacks check before acting, so the first ending wins
 * and later ones do nothing.
 */
#include "home/WebFetch.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace tavrell::home {

namespace {

QString seconds(int ms)
{
    return QString::number(ms / 1000.0, 'g', 4);
}

QString megabytes(qint64 bytes)
{
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'g', 4);
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

WebFetch::WebFetch(QNetworkAccessManager& network, FetchLimits limits, QObject* parent)
    : QObject(parent), m_network(network), m_limits(limits)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        fail(QStringLiteral("%1 did not answer within %2 seconds.").arg(m_url.toDisplayString(), seconds(m_limits.timeLimitMs)));
    });
}

WebFetch::~WebFetch()
{
    dropReply();
}

bool WebFetch::isWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

bool WebFetch::isPrivateHost(const QString& host)
{
    QString name = host.trimmed().toLower();
    if (name.startsWith(u'[') && name.endsWith(u']'))
        name = name.mid(1, name.size() - 2);
    while (name.endsWith(u'.'))
        name.chop(1);
    QHostAddress address;
    if (address.setAddress(name)) {
        bool mapped = false;
        const quint32 v4 = address.toIPv4Address(&mapped);
        if (mapped)
            address = QHostAddress(v4);
        static const QList<QPair<QHostAddress, int>> privateNets{
            QHostAddress::parseSubnet(QStringLiteral("0.0.0.0/8")),
            QHostAddress::parseSubnet(QStringLiteral("10.0.0.0/8")),
            QHostAddress::parseSubnet(QStringLiteral("100.64.0.0/10")),
            QHostAddress::parseSubnet(QStringLiteral("172.16.0.0/12")),
            QHostAddress::parseSubnet(QStringLiteral("192.168.0.0/16")),
        };
        if (address.isNull() || address.isLoopback() || address.isLinkLocal() || address.isSiteLocal()
            || address.isUniqueLocalUnicast() || address.isBroadcast() || address == QHostAddress::AnyIPv6)
            return true;
        for (const auto& net : privateNets)
            if (address.isInSubnet(net))
                return true;
        // An address literal is settled here and must not reach the name rules: 2001:db8::1 has no
        // dot and would pass for a one-label local name.
        return false;
    }
    return name.isEmpty() || !name.contains(u'.') || name == u"localhost" || name.endsWith(QLatin1String(".localhost"))
           || name.endsWith(QLatin1String(".local")) || name.endsWith(QLatin1String(".internal"));
}

QUrl WebFetch::fromUserInput(const QString& typed)
{
    const QString text = typed.trimmed();
    const QUrl asTyped(text, QUrl::TolerantMode);
    if (!asTyped.isValid() && !asTyped.scheme().isEmpty())
        return {};
    return QUrl::fromUserInput(text);
}

void WebFetch::start(const QUrl& url, const QString& asGiven)
{
    if (isRunning())
        cancel();
    m_outcome = Outcome::Running;
    m_error.clear();
    m_body.clear();
    m_contentType.clear();
    m_status = 0;
    m_redirects = 0;
    m_url = url;
    if (!isWebAddress(url)) {
        // Told later, as every other end, so a caller never hears back from inside its own call.
        const QString shown = url.isValid() || asGiven.isEmpty() ? url.toDisplayString() : asGiven;
        QTimer::singleShot(0, this, [this, url, shown] {
            // By the time this runs the fetch may have been cancelled or started again for another
            // address, and then this message no longer applies.
            if (isRunning() && m_url == url)
                fail(QStringLiteral("\"%1\" is not a web address (http or https).").arg(shown));
        });
        return;
    }
    // Started here and not in get, so redirects share one limit: with 15 seconds, three hops of 6
    // seconds each are cut off in the third.
    m_timer.start(m_limits.timeLimitMs);
    get(url);
}

void WebFetch::cancel()
{
    if (!isRunning())
        return;
    end(Outcome::Cancelled);
}

void WebFetch::get(const QUrl& url)
{
    m_url = url;
    QNetworkRequest request(url);
    // Redirects are followed here, so that each target's scheme is checked and the count is ours.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Tavrell"));
    m_reply = m_network.get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, &WebFetch::readBody);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, [this] {
        const QVariant length = m_reply ? m_reply->header(QNetworkRequest::ContentLengthHeader) : QVariant();
        // A declared length over the limit ends the fetch without waiting for the body; a
        // redirect's body is thrown away, so its length does not count.
        if (length.isValid() && length.toLongLong() > m_limits.maxBytes
            && !isRedirect(m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt()))
            fail(QStringLiteral("%1 is larger than %2 MB.").arg(m_url.toDisplayString(), megabytes(m_limits.maxBytes)));
    });
    connect(m_reply, &QNetworkReply::finished, this, &WebFetch::replyFinished);
}

void WebFetch::readBody()
{
    if (!m_reply || !isRunning())
        return;
    if (isRedirect(m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt())) {
        m_reply->readAll();
        return;
    }
    // Asks for one byte past the limit at most, which is enough to tell a full body from an
    // oversized one: with 2097152 bytes held and that same limit, read may take 1 more, and
    // getting it fails the fetch.
    m_body += m_reply->read(m_limits.maxBytes + 1 - m_body.size());
    if (m_body.size() > m_limits.maxBytes)
        fail(QStringLiteral("%1 is larger than %2 MB.").arg(m_url.toDisplayString(), megabytes(m_limits.maxBytes)));
}

void WebFetch::replyFinished()
{
    if (!m_reply || !isRunning())
        return;
    readBody();
    // That last read can push the body over the limit, and then fail has already dropped the reply
    // used below.
    if (!isRunning())
        return;
    QNetworkReply* reply = m_reply;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        // No HTTP answer at all: the host, the connection or the encryption failed.
        const QString text = reply->errorString();
        fail(text.isEmpty() ? QStringLiteral("%1 could not be read.").arg(m_url.toDisplayString()) : text);
        return;
    }
    m_status = status.toInt();
    const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    if (isRedirect(m_status) && target.isValid()) {
        const QUrl next = m_url.resolved(target);
        // With a limit of 5 the fifth redirect makes 5 > 5 false and is followed; the sixth fails.
        if (++m_redirects > m_limits.maxRedirects) {
            fail(QStringLiteral("%1 redirects more than %2 times.").arg(m_url.toDisplayString(), QString::number(m_limits.maxRedirects)));
            return;
        }
        if (!isWebAddress(next)) {
            fail(QStringLiteral("%1 redirects to \"%2\", which is not a web address (http or https).")
                     .arg(m_url.toDisplayString(), next.toDisplayString()));
            return;
        }
        // Compared hop by hop, since get moves m_url on: http to https is followed, and a step
        // back to http after it is refused.
        if (m_url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
            && next.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0) {
            fail(QStringLiteral("%1 redirects to \"%2\", an address that is not encrypted; it is not followed.")
                     .arg(m_url.toDisplayString(), next.toDisplayString()));
            return;
        }
        // The old reply goes before get overwrites m_reply, or it would stay connected and never
        // be deleted here.
        dropReply();
        m_body.clear();
        get(next);
        return;
    }
    m_contentType = reply->header(QNetworkRequest::ContentTypeHeader).toString();
    end(Outcome::Done);
}

void WebFetch::fail(const QString& text)
{
    if (!isRunning())
        return;
    m_error = text;
    end(Outcome::Failed);
}

void WebFetch::end(Outcome outcome)
{
    m_timer.stop();
    dropReply();
    if (outcome != Outcome::Done)
        m_body.clear();
    m_outcome = outcome;
    // Last, because a listener may read the result or call start again from its slot; a line after
    // this could act on the new fetch.
    emit finished();
}

void WebFetch::dropReply()
{
    if (!m_reply)
        return;
    QNetworkReply* reply = m_reply;
    m_reply.clear();
    // Its own signals must not come back to this fetch while it is aborted.
    reply->disconnect(this);
    reply->abort();
    // Not deleted at once, since this can run inside a slot called by the reply's own signal.
    reply->deleteLater();
}

} // namespace tavrell::home
