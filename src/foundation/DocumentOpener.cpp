#include "foundation/DocumentOpener.h"

#include "foundation/AppMsgBox.h"
#include "foundation/IniFile.h"
#include "foundation/Options.h"

#include <QDir>

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>

namespace tavrell {

namespace {

/// Whether the desktop's registry names a program for the type; true when
/// the registry cannot be asked. The registry is a program of its own, tens
/// of milliseconds a question, and the mail commands are enabled on every
/// change of a grid's selection: an answer is kept a minute, for the program
/// that gave it (another folder's registry is asked afresh).
bool registeredProgramFor(const QString& type)
{
    const QString registry = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (registry.isEmpty())
        return true;
    struct Answer {
        bool registered;
        QElapsedTimer age;
    };
    static QHash<QString, Answer> answers;
    const QString key = registry + u'\n' + type;
    if (const auto kept = answers.constFind(key); kept != answers.cend() && kept->age.elapsed() < 60000)
        return kept->registered;
    QProcess query;
    query.start(registry, {QStringLiteral("query"), QStringLiteral("default"), type});
    if (!query.waitForStarted(3000) || !query.waitForFinished(5000) || query.exitStatus() != QProcess::NormalExit)
        return true;
    Answer answer{!query.readAllStandardOutput().trimmed().isEmpty(), {}};
    answer.age.start();
    answers.insert(key, answer);
    return answer.registered;
}

// The desktop starts its opener whether or not anything opens the type, and
// that opener fails where nobody sees it: its registry is asked first. A mail
// link the desktop took is counted as sent and written to the contacts'
// history.
class DesktopOpener : public UrlOpener {
public:
    bool openUrl(const QUrl& url) override
    {
        if (!url.isLocalFile() && !programTakesScheme(url.scheme()))
            return false;
        return QDesktopServices::openUrl(url);
    }
    bool hasProgramFor(const QString& path) override
    {
        return registeredProgramFor(QMimeDatabase().mimeTypeForFile(path).name());
    }
};

UrlOpener* g_opener = nullptr;

QStringList& programDocumentFolders()
{
    static QStringList folders;
    return folders;
}

/// The path with links followed, or empty when nothing is there.
QString followedPath(const QString& path)
{
    return path.trimmed().isEmpty() ? QString() : QFileInfo(path).canonicalFilePath();
}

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

bool programTakesScheme(const QString& scheme)
{
    return !scheme.isEmpty() && registeredProgramFor(QStringLiteral("x-scheme-handler/") + scheme.toLower());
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

QStringList documentFolders()
{
    QStringList folders{QDir(programFolder()).filePath(QStringLiteral("Documents"))};
    if (sessionOptions().isLoaded())
        for (const bool shared : {false, true}) {
            const QString folder = GetOption(4, QStringLiteral("Options2"), {}, shared).toString();
            if (!folder.trimmed().isEmpty())
                folders << folder;
        }
    folders << programDocumentFolders();
    return folders;
}

void addDocumentFolder(const QString& folder)
{
    if (!folder.trimmed().isEmpty() && !programDocumentFolders().contains(folder))
        programDocumentFolders() << folder;
}

void removeDocumentFolder(const QString& folder)
{
    programDocumentFolders().removeAll(folder);
}

bool insideDocumentFolders(const QString& path)
{
    const QString file = followedPath(path);
    if (file.isEmpty())
        return false;
    for (const QString& folder : documentFolders()) {
        const QString root = followedPath(folder);
        if (!root.isEmpty() && file.startsWith(QDir(root).absolutePath() + u'/'))
            return true;
    }
    return false;
}

bool confirmStoredFile(const QString& path, StoredFileUse use)
{
    if (isWebLink(path) || path.trimmed().isEmpty() || !QFileInfo(path).isFile() || insideDocumentFolders(path))
        return true;
    // The full path, links followed, so that the user sees which file it is.
    const QString shown = QDir::toNativeSeparators(followedPath(path));
    const QString text =
        use == StoredFileUse::Open
            ? QStringLiteral("The file\n\n%1\n\nlies outside the office's document folders.  Do you want to open it?")
            : QStringLiteral("The file\n\n%1\n\nlies outside the office's document folders.  Do you want to attach it "
                             "to the message?");
    return AppMsgBox(text.arg(shown), vbYesNo | vbExclamation | vbDefaultButton2,
                     use == StoredFileUse::Open ? QStringLiteral("Open File?") : QStringLiteral("Attach File?"))
           == vbYes;
}

void OpenStoredDocument(const QString& path)
{
    if (confirmStoredFile(path, StoredFileUse::Open))
        OpenDocument(path);
}

} // namespace tavrell
