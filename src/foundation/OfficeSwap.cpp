/*
 * Replaces an SQLite office file with a new one so that a stop at any step can be finished or
 * undone later. The swap writes a record beside the office and locks it, keeps the old file under
 * a second name, moves the journals there, renames the new file into place, then clears up.
 * Recovery reads a record that nobody holds locked and compares the device and inode at the
 * office's path with those recorded, which tells whether the rename took place. Work folders use
 * the same idea: a lock that ends with its process separates running work from abandoned work. The
 * order of the steps and the folder syncs between them is what makes recovery possible.
 */
#include "foundation/OfficeSwap.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrell {

namespace {

// These follow the office to its set-aside name and back. A rollback journal ("-journal") is not
// among them; the swap deletes it instead.
const char* const kJournals[] = {"-wal", "-shm"};
const char* const kHeldFile = ".held";
// The names the earlier swap gave the set-aside office.
const char* const kAsideSuffixes[] = {".before-restore", ".before-compress"};

// The hook lives in a function-local static, so it exists from first use, and one hook serves the
// whole process. Access to it is not synchronised.
std::function<void(OfficeSwapStep)>& stepHook()
{
    static std::function<void(OfficeSwapStep)> hook;
    return hook;
}

// The swap calls this after the folder sync of a step, so a hook that ends the process here leaves
// the disk as that step left it.
void reached(OfficeSwapStep step)
{
    if (stepHook())
        stepHook()(step);
}

// The result is a temporary: its constData() is valid only until the end of the full expression,
// so callers pass it straight into the system call.
QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Takes the code as an argument because errno may be changed by any call made between the failure
// and the message.
QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// Device and inode together identify a file whatever its name. A rename within a file system keeps
// both, and a hard link shares both.
struct FileId {
    dev_t dev = 0;
    ino_t ino = 0;
    bool operator==(const FileId&) const = default;
};

std::optional<FileId> fileId(const QString& path)
{
    // lstat describes a symbolic link itself rather than its target. Any failure, not just a
    // missing file, gives nullopt, and exists() then reports false.
    struct stat st {};
    if (::lstat(encoded(path).constData(), &st) != 0)
        return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

bool exists(const QString& path)
{
    return fileId(path).has_value();
}

/// Makes the renames and links in `folder` durable.
void syncFolder(const QString& folder)
{
    // A rename or link is a change to the folder, so syncing the file alone would not carry it to
    // disk.
    const int fd = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// POSIX rename replaces an existing target in one step. On failure errno holds the reason, which
// callers save before any clean-up. If both names are already links to the same file, rename does
// nothing and still succeeds.
bool renameOver(const QString& from, const QString& to)
{
    return std::rename(encoded(from).constData(), encoded(to).constData()) == 0;
}

void removeFile(const QString& path)
{
    ::unlink(encoded(path).constData());
}

/// Copies `from` into the new owner-only file `to`, written to disk; the
/// system's reason on failure (nothing left at `to` then).
QString copyFile(const QString& from, const QString& to)
{
    const int in = ::open(encoded(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return systemError(errno);
    const int out = ::open(encoded(to).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) {
        // Saved first, since close() may overwrite errno.
        const int code = errno;
        ::close(in);
        return systemError(code);
    }
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    int failed = 0;
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), size_t(buffer.size()));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            failed = errno;
            break;
        }
        if (got == 0)
            break;
        // write() may take fewer bytes than offered, so the rest is offered again: with 1000 bytes
        // read and 600 written, the next call starts at offset 600 with 400 left.
        for (ssize_t written = 0; written < got;) {
            const ssize_t w = ::write(out, buffer.constData() + written, size_t(got - written));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                failed = errno;
                break;
            }
            written += w;
        }
        // The break in the inner loop leaves only that loop; this one ends the copying.
        if (failed)
            break;
    }
    if (!failed && ::fsync(out) != 0)
        failed = errno;
    ::close(in);
    // Some file systems report a delayed write error only at close, so its result counts too. An
    // earlier error is kept as the reason.
    if (::close(out) != 0 && !failed)
        failed = errno;
    if (failed) {
        removeFile(to);
        return systemError(failed);
    }
    return {};
}

/// Keeps `office` under `aside` as well: a second name for the same file,
/// or a copy where the file system has no hard links.
QString keepUnder(const QString& office, const QString& aside)
{
    // The target name must be free, as link() fails with EEXIST otherwise; the swap clears it
    // beforehand.
    if (::link(encoded(office).constData(), encoded(aside).constData()) == 0)
        return {};
    const int code = errno;
    // These codes mean that this file cannot be hard-linked here, so a copy is tried. Any other
    // code, such as EACCES or ENOSPC, is returned as the failure.
    if (code != EXDEV && code != EPERM && code != EMLINK && code != ENOTSUP && code != EOPNOTSUPP && code != ENOSYS)
        return systemError(code);
    // The copy is made under a different name and renamed once complete and synced, so the
    // set-aside name does not show a half-written office.
    const QString part = aside + QStringLiteral(".part");
    if (const QString error = copyFile(office, part); !error.isEmpty())
        return error;
    if (!renameOver(part, aside)) {
        const int renameCode = errno;
        removeFile(part);
        return systemError(renameCode);
    }
    return {};
}

/// The record of a swap beside the office.
struct SwapRecord {
    QString operation;
    QString aside;  ///< the set-aside file's path
    QString newId;  ///< "<device>:<inode>" of the new file
};

QString recordPath(const QString& officePath)
{
    return officePath + QStringLiteral(".swap");
}

QString idText(const FileId& id)
{
    return QStringLiteral("%1:%2").arg(qulonglong(id.dev)).arg(qulonglong(id.ino));
}

std::optional<SwapRecord> readRecord(int fd, const QString& officePath)
{
    QFile file;
    // The descriptor carries the caller's lock, and closing it would release that lock, so QFile
    // must leave it open.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return std::nullopt;
    SwapRecord record;
    const QString folder = QFileInfo(officePath).absolutePath();
    for (const QByteArray& line : file.readAll().split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq < 0)
            continue;
        const QByteArray key = line.left(eq);
        const QString value = QString::fromUtf8(line.mid(eq + 1));
        // The record stores a bare file name. A value with a slash is ignored, which keeps the
        // set-aside path inside the office's folder.
        if (key == "operation")
            record.operation = value;
        else if (key == "aside" && !value.contains(u'/'))
            record.aside = folder + u'/' + value;
        else if (key == "new")
            record.newId = value;
    }
    // Without a set-aside name there is nothing to settle. A missing "new" is accepted: the empty
    // text equals no "device:inode" text, so settle() takes the undo branch.
    if (record.aside.isEmpty())
        return std::nullopt;
    if (record.operation.isEmpty())
        record.operation = QStringLiteral("work");
    return record;
}

void removeAside(const QString& aside)
{
    removeFile(aside);
    for (const char* journal : kJournals)
        removeFile(aside + QLatin1String(journal));
}

/// The set-aside office's journals back with the office (they are its own).
void journalsBack(const QString& aside, const QString& officePath)
{
    for (const char* journal : kJournals) {
        const QString from = aside + QLatin1String(journal);
        const QString to = officePath + QLatin1String(journal);
        if (!exists(from))
            continue;
        // A journal already at the office's name wins and the set-aside one is dropped; otherwise
        // the set-aside one is moved back.
        if (exists(to))
            removeFile(from);
        else
            renameOver(from, to);
    }
}

/// Finishes or undoes the swap `record` tells of; what was done.
QString settle(const SwapRecord& record, const QString& officePath)
{
    const QString office = shown(officePath);
    const std::optional<FileId> now = fileId(officePath);
    // The new file was identified before its rename and kept its inode. With "new=2049:131"
    // recorded, finding 2049:131 at the office's path proves the rename happened, so only the old
    // file remains to be removed.
    if (now && idText(*now) == record.newId) {
        removeAside(record.aside);
        return QStringLiteral("The %1 of the database %2 was stopped after the new database had taken its place; it "
                              "has now been finished.")
            .arg(record.operation, office);
    }
    // Another inode means the old office is still in place. Its journals go back before the
    // set-aside name is removed.
    if (now) {
        journalsBack(record.aside, officePath);
        // Removed rather than renamed back: where it is a hard link to the office, a rename would
        // succeed without removing the second name.
        if (exists(record.aside))
            removeFile(record.aside);
        return QStringLiteral("The %1 of the database %2 was stopped before the new database took its place; the "
                              "database is as it was before.")
            .arg(record.operation, office);
    }
    // Nothing is at the office's path, so the set-aside file takes it, followed by its journals.
    if (exists(record.aside) && renameOver(record.aside, officePath)) {
        journalsBack(record.aside, officePath);
        return QStringLiteral("The %1 of the database %2 was stopped while the database was set aside; it has been "
                              "put back in its place, as it was before.")
            .arg(record.operation, office);
    }
    return QStringLiteral("The %1 of the database %2 was stopped, and neither the database nor its set-aside copy %3 "
                          "can be found. Restore the database from its last backup.")
        .arg(record.operation, office, shown(record.aside));
}

/// The record of a stopped swap of `officePath` settled; nullopt when there
/// is none, or a swap is under way (its record is held).
std::optional<QString> settleStoppedSwap(const QString& officePath)
{
    const QString path = recordPath(officePath);
    const int fd = ::open(encoded(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    // A running swap holds this lock, and the system releases it when that process ends. Getting
    // it without waiting therefore means the swap has stopped.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    std::optional<QString> told;
    if (const auto record = readRecord(fd, officePath)) {
        told = settle(*record, officePath);
        syncFolder(QFileInfo(officePath).absolutePath());
    }
    // The record goes only after settling and syncing, so a stop during recovery leaves it for
    // another attempt. A record that cannot be used is removed as well, or it would block the
    // exclusive create in later swaps.
    removeFile(path);
    ::close(fd);
    return told;
}

/// An office an earlier program set aside and left with nothing at the
/// office's path, put back.
std::optional<QString> putBackSetAside(const QString& officePath)
{
    // An office that is present is left alone, whatever set-aside files lie beside it.
    if (exists(officePath))
        return std::nullopt;
    // Tried in array order; the first that exists and can be renamed is used, and the others stay
    // where they are.
    for (const char* suffix : kAsideSuffixes) {
        const QString aside = officePath + QLatin1String(suffix);
        if (exists(aside) && renameOver(aside, officePath)) {
            journalsBack(aside, officePath);
            syncFolder(QFileInfo(officePath).absolutePath());
            return QStringLiteral("The database %1 was missing: an interrupted operation had set it aside as %2. It "
                                  "has been put back in its place.")
                .arg(shown(officePath), shown(aside));
        }
    }
    return std::nullopt;
}

} // namespace

WorkFolder::WorkFolder(const QString& templatePath) : m_dir(templatePath)
{
    // On this return, or when the lock cannot be had, m_held stays or becomes -1, which makes
    // isValid() false.
    if (!m_dir.isValid())
        return;
    QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    m_held = ::open(encoded(m_dir.filePath(QLatin1String(kHeldFile))).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_held >= 0 && ::flock(m_held, LOCK_EX) != 0) {
        ::close(m_held);
        m_held = -1;
    }
}

// The body runs before the members are destroyed, so the lock is released first and QTemporaryDir
// then deletes the folder.
WorkFolder::~WorkFolder()
{
    if (m_held >= 0)
        ::close(m_held);
}

QString WorkFolder::errorString() const
{
    // Meant for a folder that is not valid: if the directory itself was made, what failed was
    // opening or locking the held file.
    return m_dir.isValid() ? QStringLiteral("the folder cannot be held") : m_dir.errorString();
}

QStringList WorkFolder::removeAbandoned(const QString& folder, const QString& prefix)
{
    QStringList removed;
    const QDir dir(folder);
    const auto entries =
        dir.entryInfoList({prefix + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo& entry : entries) {
        struct stat st {};
        // Folders of other users are skipped, which matters in a shared temporary folder.
        if (::lstat(encoded(entry.filePath()).constData(), &st) != 0 || st.st_uid != ::geteuid())
            continue;
        const QString held = entry.filePath() + u'/' + QLatin1String(kHeldFile);
        const int fd = ::open(encoded(held).constData(), O_RDWR | O_CLOEXEC);
        // The limit is 900 seconds since the last change: a folder changed 899 seconds ago is
        // skipped, one changed 900 seconds ago is removed.
        if (fd < 0) {
            // Made by an older program, or just now and not yet held: only
            // one a while old is taken for left behind.
            if (entry.lastModified().secsTo(QDateTime::currentDateTime()) < 15 * 60)
                continue;
        } else if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        // The lock taken above is kept until the removal is over. Only folders removed completely
        // are reported.
        if (QDir(entry.filePath()).removeRecursively())
            removed << entry.filePath();
        if (fd >= 0)
            ::close(fd);
    }
    return removed;
}

QString OfficeSwap::swap(const QString& newFile, const QString& officePath, const QString& asideSuffix,
                         const QString& operation, const std::function<void()>& releaseOld)
{
    const QString office = shown(officePath);
    const QString folder = QFileInfo(officePath).absolutePath();
    const QString aside = officePath + asideSuffix;
    // Taken before anything is touched, because the record needs the identity the file will still
    // have after its rename.
    const std::optional<FileId> newId = fileId(newFile);
    if (!newId)
        return QStringLiteral("The new database %1 is missing. The database %2 is as it was.").arg(shown(newFile), office);
    // A record of an earlier swap that stopped is settled first.
    settleStoppedSwap(officePath);

    const QString record = recordPath(officePath);
    // O_EXCL makes the record a mutex too: while a running swap's record exists, the create fails
    // and the office is untouched.
    const int fd = ::open(encoded(record).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return QStringLiteral("The database %1 cannot be replaced now (%2): another operation is replacing it. The "
                              "database is as it was.")
            .arg(office, systemError(errno));
    ::flock(fd, LOCK_EX);
    // The name is removed while the lock is still held. Closing first would let a recovery lock
    // the record and settle a swap that is still ending.
    auto dropRecord = [&] {
        removeFile(record);
        ::close(fd);
    };
    // For /data/office.db with the suffix ".before-restore" this gives "operation=restore",
    // "aside=office.db.before-restore" and "new=2049:131", which readRecord() splits at the first
    // "=" of each line.
    const QByteArray text = "operation=" + operation.toUtf8() + "\naside=" + QFileInfo(aside).fileName().toUtf8()
        + "\nnew=" + idText(*newId).toUtf8() + "\n";
    if (::write(fd, text.constData(), size_t(text.size())) != ssize_t(text.size()) || ::fsync(fd) != 0) {
        const QString error = systemError(errno);
        dropRecord();
        return QStringLiteral("Nothing can be written beside the database %1: %2. The database is as it was.")
            .arg(office, error);
    }
    syncFolder(folder);
    reached(OfficeSwapStep::Recorded);

    // An older set-aside file would make link() fail, and its journals would be taken for those of
    // the office kept now.
    removeAside(aside);
    if (const QString error = keepUnder(officePath, aside); !error.isEmpty()) {
        dropRecord();
        return QStringLiteral("The database %1 could not be kept as %2: %3. The database is as it was.")
            .arg(office, shown(aside), error);
    }
    QFile::setPermissions(aside, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    syncFolder(folder);
    reached(OfficeSwapStep::OldKept);

    // SQLite finds journals by the database's name, so they must be gone from there before the new
    // file arrives, or they would be taken as belonging to it.
    for (const char* journal : kJournals) {
        const QString from = officePath + QLatin1String(journal);
        if (exists(from))
            renameOver(from, aside + QLatin1String(journal));
    }
    removeFile(officePath + QStringLiteral("-journal"));
    syncFolder(folder);
    reached(OfficeSwapStep::JournalsKept);

    // Set before the rename, so the new office does not appear under its name with wider
    // permissions.
    QFile::setPermissions(newFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!renameOver(newFile, officePath)) {
        const QString error = systemError(errno);
        // The old file never lost its own name, so undoing means returning the journals and
        // dropping the second name, with the record removed last.
        journalsBack(aside, officePath);
        removeFile(aside);
        syncFolder(folder);
        dropRecord();
        return QStringLiteral("The new database could not take the name %1: %2. The database is as it was.")
            .arg(office, error);
    }
    syncFolder(folder);
    reached(OfficeSwapStep::NewInPlace);

    // Called only now, when the old file no longer has the office's name, and not called on any
    // failure path.
    if (releaseOld)
        releaseOld();
    removeAside(aside);
    syncFolder(folder);
    reached(OfficeSwapStep::OldRemoved);

    // Until this point a stop is settled by finishing: the new inode is in place, and removing
    // set-aside files that are already gone does no harm.
    dropRecord();
    syncFolder(folder);
    reached(OfficeSwapStep::Finished);
    return {};
}

QStringList OfficeSwap::recover(const QString& officePath)
{
    QStringList told;
    // A blank path skips the work beside the office; the temporary folder is still cleaned.
    if (!officePath.trimmed().isEmpty()) {
        const QString path = QFileInfo(officePath).absoluteFilePath();
        // The record is consulted first, and older set-aside names are tried only when settling
        // had nothing to tell.
        if (const auto settled = settleStoppedSwap(path))
            told << *settled;
        else if (const auto putBack = putBackSetAside(path))
            told << *putBack;
        const QStringList beside = WorkFolder::removeAbandoned(QFileInfo(path).absolutePath(), WorkFolder::besidePrefix());
        if (!beside.isEmpty())
            told << QStringLiteral("A stopped operation had left its work folder beside the database, with a copy of "
                                   "the office in it; it has been removed: %1")
                        .arg(shown(beside.join(QStringLiteral(", "))));
    }
    QStringList temporary = WorkFolder::removeAbandoned(QDir::tempPath(), WorkFolder::upgradePrefix());
    temporary += WorkFolder::removeAbandoned(QDir::tempPath(), WorkFolder::copyPrefix());
    if (!temporary.isEmpty())
        told << QStringLiteral("A stopped upgrade or copy had left its working copy of an office in the temporary "
                               "folder; it has been removed: %1")
                    .arg(shown(temporary.join(QStringLiteral(", "))));
    return told;
}

void OfficeSwap::setStepHook(std::function<void(OfficeSwapStep)> hook)
{
    stepHook() = std::move(hook);
}

} // namespace tavrell
