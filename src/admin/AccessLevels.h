#pragma once

#include "foundation/Rights.h"

#include <QList>
#include <QString>
#include <array>

namespace tavrell {
class DBase;
}

namespace tavrell::admin {

/// One level's two columns of `sysinfo` as they were read: what a save
/// compares the stored level with, so that two administrators saving one
/// level do not silently overwrite each other.
struct StoredLevel {
    QString name, rights;
    bool operator==(const StoredLevel&) const = default;
};

/// Level `levelIndex + 1`'s name and rights string as the first `sysinfo` row
/// holds them now. Throws DbError.
StoredLevel readStoredLevel(DBase& db, int levelIndex);

/// One access level as the Access Levels tab edits it: the tree of named
/// rights (`RightsTable`: names, groups, which indexes are rights at all)
/// and the granted flags the check boxes change. The flags start as the
/// level's stored string reads (a right of a withheld group reads as
/// withheld) and afterwards hold exactly what was checked: unchecking a
/// group leaves its rights' flags alone, and the reading rules decide at the
/// next load. The buffer is a copy: the logged-on session's rights never
/// change while a level is edited.
class AccessLevelBuffer {
public:
    /// Loads level `levelIndex` (0 for level 1 .. 9 for level 10) and the ten
    /// level names from the first row of `sysinfo`. Throws DbError.
    void load(DBase& db, int levelIndex);
    /// Builds the buffer from a stored rights string, without the database.
    void setStoredRights(int levelIndex, const QString& stored);

    int levelIndex() const { return m_levelIndex; }
    /// The level names as read at the last load ("Level <n>" for an empty one).
    QString levelName(int level) const { return m_tree.LevelNames(level); }

    /// The groups in index order (rights whose group is -1).
    QList<int> groups() const;
    /// The rights of `group`, in index order.
    QList<int> rightsOf(int group) const;
    QString name(int index) const { return m_tree.RightNames(index); }
    bool granted(int index) const;
    void setGranted(int index, bool granted);

    /// The string `SaveAccesslevel` writes: `RightsTable::StoredLength`
    /// characters, "1" for every granted index and "0" for the others
    /// (indexes that are no right included).
    QString storedRights() const;

    /// The level's columns as the last load read them, or as the last save
    /// wrote them.
    const StoredLevel& loaded() const { return m_loaded; }
    /// Takes the columns as stored now as what the next save compares with
    /// (the user chose to write over another administrator's save); the
    /// granted flags stay as they are.
    void setLoaded(const StoredLevel& stored) { m_loaded = stored; }

private:
    RightsTable m_tree;
    StoredLevel m_loaded;
    std::array<bool, RightsTable::Size> m_granted{};
    int m_levelIndex = 0;
};

enum class AccessLevelSaveResult {
    Saved,
    ChangedMeanwhile, ///< the level is no longer as `AccessLevelBuffer::loaded` has it: nothing written
};

/// Writes level `levelIndex + 1`'s name and rights string into the first
/// row of `sysinfo`, in one statement of a transaction that first reads that
/// `administratorId`, the user saving, is still an administrator (else
/// AdministratorRefused, nothing written), then that the level's two columns
/// are still as the buffer loaded them (else `ChangedMeanwhile`, nothing
/// written; the other levels' columns are not compared). After a save the
/// buffer's `loaded` holds what was written. Throws DbError.
AccessLevelSaveResult SaveAccesslevel(DBase& db, int levelIndex, const QString& name, AccessLevelBuffer& buffer,
                                      int administratorId);

} // namespace tavrell::admin
