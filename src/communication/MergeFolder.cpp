#include "communication/MergeFolder.h"

#include "communication/CommunicationError.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrell::communication {

namespace {

constexpr mode_t OwnerOnly = S_IRWXU;
constexpr qsizetype NameMax = 255;

/// A folder of the user, owner-only; made when missing.
void ownPrivateFolder(const QString& path, bool mustBeNew)
{
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), OwnerOnly) != 0 && (mustBeNew || errno != EEXIST))
        throw CommunicationError(QStringLiteral("The folder %1 could not be made.").arg(QDir::toNativeSeparators(path)));
    struct stat info {};
    // lstat: a link planted in its place is not followed.
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        throw CommunicationError(QStringLiteral("The folder %1 is not the user's own.").arg(QDir::toNativeSeparators(path)));
    if ((info.st_mode & 0777) != OwnerOnly && ::chmod(native.constData(), OwnerOnly) != 0)
        throw CommunicationError(QStringLiteral("The folder %1 could not be made private.").arg(QDir::toNativeSeparators(path)));
}

} // namespace

MergeFolder MergeFolder::create(const QString& parent)
{
    QString base = parent;
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/Merges");
    const QFileInfo baseInfo(base);
    if (!QDir().mkpath(baseInfo.absolutePath()))
        throw CommunicationError(QStringLiteral("The folder %1 could not be made.").arg(QDir::toNativeSeparators(base)));
    ownPrivateFolder(baseInfo.absoluteFilePath(), false);
    // Folders of earlier runs that hold nothing go (a folder with a merged
    // document or a running program's socket in it is not empty and stays).
    QDir runs(baseInfo.absoluteFilePath());
    for (const QString& earlier : runs.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        runs.rmdir(earlier);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    MergeFolder folder;
    for (int attempt = 0;; ++attempt) {
        folder.m_path = baseInfo.absoluteFilePath() + u'/' + stamp + u'-' + QString::number(QCoreApplication::applicationPid())
                        + (attempt ? u'-' + QString::number(attempt) : QString());
        if (!QFileInfo::exists(folder.m_path))
            break;
    }
    ownPrivateFolder(folder.m_path, true);
    return folder;
}

QString MergeFolder::file(const QString& name) const
{
    if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\') || name == QLatin1String("..")
        || name == QLatin1String("."))
        throw CommunicationError(QStringLiteral("\"%1\" is not a file name of the merge folder.").arg(name));
    return m_path + u'/' + name;
}

QString MergeFolder::freshFile(const QString& stem, const QString& suffix) const
{
    return file(QFileInfo(freshFileIn(m_path, stem, suffix)).fileName());
}

QString freshFileIn(const QString& folder, const QString& stem, const QString& suffix)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HHmmss"));
    const QDir dir(folder);
    for (int n = 1;; ++n) {
        const QString tail = u' ' + stamp + (n > 1 ? QStringLiteral(" (%1)").arg(n) : QString()) + u'.' + suffix;
        // A name holds at most 255 bytes: a template's name that long (in
        // non-Latin letters, two bytes or more each) left no room for the
        // stamp, and the merged document could not be written at all.
        QString kept = stem;
        while (!kept.isEmpty() && QFile::encodeName(kept + tail).size() > NameMax)
            kept.chop(kept.size() > 1 && kept.back().isLowSurrogate() ? 2 : 1);
        const QString name = kept + tail;
        const QString path = dir.filePath(name);
        if (!QFileInfo::exists(path))
            return path;
    }
}

} // namespace tavrell::communication
