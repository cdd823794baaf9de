#include "foundation/EmailItem.h"

#include "foundation/AppMsgBox.h"
#include "foundation/DocumentOpener.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace tavrell {

namespace {

constexpr int MaxLinkLength = 2055;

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

QUrl mailtoBodyUrl(const QString& text)
{
    const QByteArray encoded = QByteArrayLiteral("mailto:?body=") + QUrl::toPercentEncoding(text.trimmed());
    if (encoded.size() > MaxLinkLength)
        return {};
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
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
