#include "foundation/DocumentOpener.h"

#include "foundation/AppMsgBox.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>

namespace tavrell {

namespace {

class DesktopOpener : public UrlOpener {
public:
    bool openUrl(const QUrl& url) override { return QDesktopServices::openUrl(url); }
    // The desktop starts its opener whether or not anything opens the type,
    // and that opener fails where nobody sees it: ask its registry first.
    bool hasProgramFor(const QString& path) override
    {
        const QString type = QMimeDatabase().mimeTypeForFile(path).name();
        QProcess query;
        query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), type});
        if (!query.waitForStarted(3000) || !query.waitForFinished(5000) || query.exitStatus() != QProcess::NormalExit)
            return true;
        return !query.readAllStandardOutput().trimmed().isEmpty();
    }
};

UrlOpener* g_opener = nullptr;

bool isWebLink(const QString& path)
{
    for (const char* scheme : {"http://", "https://", "mailto:"})
        if (path.startsWith(QLatin1String(scheme), Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace

void setUrlOpener(UrlOpener* opener)
{
    g_opener = opener;
}

UrlOpener& urlOpener()
{
    static DesktopOpener desktop;
    return g_opener ? *g_opener : desktop;
}

QUrl documentUrl(const QString& path)
{
    if (isWebLink(path)) {
        const QUrl url(path, QUrl::StrictMode);
        if (!url.isValid())
            return {};
        const bool mail = url.scheme() == QLatin1String("mailto");
        return mail || !url.host().isEmpty() ? url : QUrl();
    }
    // Anything else is a file of this computer: a file: URL cannot be read as
    // a command line or an option of another program.
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return {};
    return QUrl::fromLocalFile(info.absoluteFilePath());
}

void OpenDocument(const QString& path)
{
    if (path.trimmed().isEmpty()) {
        AppMsgBox(QStringLiteral("No file specified."));
        return;
    }
    const QUrl url = documentUrl(path);
    if (!url.isValid()) {
        AppMsgBox(isWebLink(path) ? QStringLiteral("Unknown error") : QStringLiteral("File not found"));
        return;
    }
    if (!urlOpener().openUrl(url))
        AppMsgBox(QStringLiteral("No association exists for this file extension"));
}

} // namespace tavrell
