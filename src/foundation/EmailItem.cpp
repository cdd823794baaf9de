#include "foundation/EmailItem.h"

#include "foundation/AppMsgBox.h"
#include "foundation/DocumentOpener.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace tavrell {

namespace {

MailProgramLauncher& launcher()
{
    static MailProgramLauncher l;
    return l;
}

const QString& unsupported()
{
    static const QString text = QStringLiteral("Your system does not support this form of email.");
    return text;
}

} // namespace

void setMailProgramLauncher(MailProgramLauncher l)
{
    launcher() = std::move(l);
}

QUrl mailtoUrl(const QStringList& addresses, RecipientClass recipients, const QString& subject, const QString& body)
{
    QByteArrayList encodedAddresses;
    for (const QString& address : addresses)
        encodedAddresses << QUrl::toPercentEncoding(address.trimmed(), "@");
    const QByteArray joined = encodedAddresses.join(',');
    QByteArray link = QByteArrayLiteral("mailto:");
    QByteArrayList fields;
    if (recipients == RecipientClass::To)
        link += joined;
    else if (!joined.isEmpty())
        fields << (recipients == RecipientClass::Cc ? QByteArrayLiteral("cc=") : QByteArrayLiteral("bcc=")) + joined;
    if (!subject.isEmpty())
        fields << QByteArrayLiteral("subject=") + QUrl::toPercentEncoding(subject);
    if (!body.isEmpty())
        fields << QByteArrayLiteral("body=") + QUrl::toPercentEncoding(body);
    if (!fields.isEmpty())
        link += '?' + fields.join('&');
    if (link.size() > MaxMailLinkLength)
        return {};
    return QUrl::fromEncoded(link, QUrl::StrictMode);
}

QUrl mailtoBodyUrl(const QString& text)
{
    return mailtoUrl({}, RecipientClass::To, {}, text.trimmed());
}

void EmailItem(const QString& text, bool attach, const QString& path)
{
    if (!attach) {
        const QUrl url = mailtoBodyUrl(text);
        if (!url.isValid()) {
            AppMsgBox(QStringLiteral("The text is too long to be sent as a mail link."));
            return;
        }
        if (!urlOpener().openUrl(url))
            AppMsgBox(unsupported());
        return;
    }
    const QFileInfo file(path);
    if (path.trimmed().isEmpty() || !file.exists() || !file.isFile()) {
        AppMsgBox(QStringLiteral("File not found"));
        return;
    }
    // The path comes from a stored row: outside the office's document
    // folders it may name a private file of this user.
    if (!confirmStoredFile(path, StoredFileUse::Attach))
        return;
    if (!attachmentMailAvailable()) {
        // The text still reaches the mail program; only the file stays behind.
        const QUrl url = mailtoBodyUrl(text);
        if (url.isValid() && urlOpener().openUrl(url))
            AppMsgBox(QStringLiteral("No mail program here takes attachments: the file was not attached."));
        else
            AppMsgBox(unsupported());
        return;
    }
    const QStringList arguments{QStringLiteral("--utf8"), QStringLiteral("--body"), text.trimmed(),
                                QStringLiteral("--attach"), file.absoluteFilePath()};
    bool started = false;
    if (launcher()) {
        started = launcher()(QStringLiteral("xdg-email"), arguments);
    } else {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
        started = !program.isEmpty() && QProcess::startDetached(program, arguments);
    }
    if (!started)
        AppMsgBox(unsupported());
}

bool attachmentMailAvailable()
{
    return launcher() || !QStandardPaths::findExecutable(QStringLiteral("xdg-email")).isEmpty();
}

} // namespace tavrell
