#include "foundation/EmailItem.h"

#include "foundation/AppMsgBox.h"
#include "foundation/DocumentOpener.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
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

const QFileDevice::Permissions OwnerOnlyFolder = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

/// A new file "Message.txt" holding `text`, in a folder of this run only the
/// user may enter (kept for the session: the mail program reads it after it
/// was started); empty when it cannot be written.
QString privateMessageFile(const QString& text)
{
    static QTemporaryDir folder;
    static int made = 0;
    if (!folder.isValid())
        return {};
    QFile::setPermissions(folder.path(), OwnerOnlyFolder);
    const QString own = folder.filePath(QString::number(++made));
    if (!QDir().mkpath(own) || !QFile::setPermissions(own, OwnerOnlyFolder))
        return {};
    QFile file(QDir(own).filePath(QStringLiteral("Message.txt")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return {};
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(text.toUtf8()) < 0 || !file.flush())
        return {};
    return file.fileName();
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

bool EmailItem(const QString& text, bool attach, const QString& path)
{
    if (!attach) {
        const QUrl url = mailtoBodyUrl(text);
        if (!url.isValid()) {
            AppMsgBox(QStringLiteral("The text is too long to be sent as a mail link."));
            return false;
        }
        if (!urlOpener().openUrl(url)) {
            AppMsgBox(unsupported());
            return false;
        }
        return true;
    }
    const QFileInfo file(path);
    if (path.trimmed().isEmpty() || !file.exists() || !file.isFile()) {
        AppMsgBox(QStringLiteral("File not found"));
        return false;
    }
    // The path comes from a stored row: outside the office's document
    // folders it may name a private file of this user.
    if (!confirmStoredFile(path, StoredFileUse::Attach))
        return false;
    if (!attachmentMailAvailable()) {
        // The text still reaches the mail program; only the file stays behind.
        const QUrl url = mailtoBodyUrl(text);
        if (url.isValid() && urlOpener().openUrl(url))
            AppMsgBox(QStringLiteral("No mail program here takes attachments: the file was not attached."));
        else
            AppMsgBox(unsupported());
        return false;
    }
    // The text never goes on the mail program's command line, which every
    // user of this computer can read: it is attached as a file of its own.
    QStringList arguments{QStringLiteral("--utf8"), QStringLiteral("--attach"), file.absoluteFilePath()};
    const QString body = text.trimmed();
    QString message;
    if (!body.isEmpty()) {
        message = privateMessageFile(body);
        if (message.isEmpty()) {
            AppMsgBox(QStringLiteral("The text of the message could not be written to a private file, so the message "
                                     "was not started."));
            return false;
        }
        arguments << QStringLiteral("--attach") << message;
    }
    bool started = false;
    if (launcher()) {
        started = launcher()(QStringLiteral("xdg-email"), arguments);
    } else {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
        started = !program.isEmpty() && QProcess::startDetached(program, arguments);
    }
    if (!started) {
        AppMsgBox(unsupported());
        return false;
    }
    if (!message.isEmpty())
        AppMsgBox(QStringLiteral("The text of the message is attached as Message.txt: on the mail program's command line "
                                 "other users of this computer could read it."),
                  vbInformation);
    return true;
}

bool attachmentMailAvailable()
{
    // xdg-email hands the message to the desktop's mail program; with none
    // registered it fails after it was started, where nobody sees it.
    return launcher()
        || (!QStandardPaths::findExecutable(QStringLiteral("xdg-email")).isEmpty()
            && programTakesScheme(QStringLiteral("mailto")));
}

} // namespace tavrell
