#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>

namespace tavrell {

/// A private folder (mode 0700) for the files an operation makes on its way
/// (a restored or compacted office, an upgrade's working copy): they hold
/// the whole office, passwords included. Removed with what it holds when it
/// goes, whatever the outcome. While it lives it is held (a lock on a file in
/// it), so that the clean-up at the next start (`OfficeSwap::recover`) tells
/// the folder of a running operation from one a stopped program left.
class WorkFolder {
public:
    /// Made from `templatePath` ("<folder>/<prefix>XXXXXX"); see isValid().
    explicit WorkFolder(const QString& templatePath);
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    bool isValid() const { return m_dir.isValid() && m_held >= 0; }
    QString errorString() const;
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

    /// The prefixes of the work folders: beside an office (or an archive),
    /// and in the temporary folder (the upgrade's working copy, the
    /// documents of a server copy).
    static QString besidePrefix() { return QStringLiteral(".tavrell-"); }
    static QString upgradePrefix() { return QStringLiteral("tavrell-upgrade-"); }
    static QString copyPrefix() { return QStringLiteral("tavrell-copy-"); }

    /// Removes the work folders under `folder` whose names begin with
    /// `prefix` that no running operation holds; the folders removed.
    static QStringList removeAbandoned(const QString& folder, const QString& prefix);

private:
    QTemporaryDir m_dir;
    int m_held = -1;
};

/// The steps of putting a new office file in place of an office, in order.
enum class OfficeSwapStep {
    Recorded,     ///< the swap's record beside the office is written
    OldKept,      ///< the office is kept under the set-aside name too (a hard link, or a copy)
    JournalsKept, ///< the office's journals went with it to the set-aside name
    NewInPlace,   ///< the new file was renamed over the office
    OldRemoved,   ///< the set-aside office is removed
    Finished,     ///< the record is removed
};

/// Putting a new office file in place of an office so that the office's
/// path always holds a whole office: the office is first kept under a
/// set-aside name as well (a hard link, where the file system has none a
/// copy), then the new file is renamed over it in one step. A record beside
/// the office ("<office>.swap") names the set-aside file and the new file;
/// when the program stops in between, the next start of a program finishes
/// the swap (the new file had taken the office's name) or undoes it.
class OfficeSwap {
public:
    /// Puts `newFile` (a whole office, written to disk, in a work folder on
    /// the office's file system) in place of `officePath`, which must exist
    /// and which no program writes meanwhile; `operation` names the work in
    /// the words of the next start ("restore", "compression"). The office's
    /// own journals (-wal, -shm) must hold nothing the file does not: they go
    /// to the set-aside name with it. `releaseOld` is called once the new file
    /// has the office's name (to close the old file's lock). Returns the
    /// empty text, or what went wrong; the office is then as it was.
    static QString swap(const QString& newFile, const QString& officePath, const QString& asideSuffix,
                        const QString& operation, const std::function<void()>& releaseOld = {});

    /// Finishes or undoes a swap of the office at `officePath` that a program
    /// stopped in (unless one is under way now), puts back an office an older
    /// program set aside and left without a file at the office's path, and
    /// removes the work folders beside the office and in the temporary
    /// folder that no operation holds. What was done, in words for the
    /// user; empty when there was nothing to do.
    static QStringList recover(const QString& officePath);

    /// Called after each step of a swap (tests stop the program there).
    static void setStepHook(std::function<void(OfficeSwapStep)> hook);
};

} // namespace tavrell
