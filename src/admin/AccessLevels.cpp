/*
 * Loads one access level from sysinfo, lets its rights be edited in a buffer and writes them back.
 * A load keeps two things: the granted flags, which the edits change, and the two columns as read.
 * The save turns the flags into a string again and, inside a transaction, compares the columns now
 * stored with those kept ones before it updates them. Reads and the update both use the sysinfo
 * row with the lowest id.
 */
#include "admin/AccessLevels.h"

#include "admin/AdminSession.h"
#include "foundation/BusyRetry.h"
#include "foundation/DBase.h"
#include "foundation/RecSet.h"

namespace tavrell::admin {

namespace {

// The column names come from the level's number alone, never from data.
QString nameColumn(int levelIndex)
{
    // Indexes count from 0 and columns from 1: index 0 gives level1name, index 9 gives
    // level10name.
    return QStringLiteral("level%1name").arg(levelIndex + 1);
}

QString rightsColumn(int levelIndex)
{
    return QStringLiteral("level%1").arg(levelIndex + 1);
}

// Goes back to the first row itself, because load hands over a recordset that LoadRights has
// already used. An empty table gives two empty strings.
StoredLevel storedLevelOf(RecSet& sysinfo, int levelIndex)
{
    sysinfo.MoveFirst();
    if (sysinfo.eof())
        return {};
    return {sysinfo.Cols(nameColumn(levelIndex)).toString(), sysinfo.Cols(rightsColumn(levelIndex)).toString()};
}

} // namespace

StoredLevel readStoredLevel(DBase& db, int levelIndex)
{
    if (levelIndex < 0 || levelIndex > 9)
        return {};
    auto sysinfo = db.OpenRecordset(
        QStringLiteral("SELECT %1, %2 FROM sysinfo ORDER BY id").arg(nameColumn(levelIndex), rightsColumn(levelIndex)));
    return storedLevelOf(*sysinfo, levelIndex);
}

void AccessLevelBuffer::load(DBase& db, int levelIndex)
{
    auto sysinfo = db.OpenRecordset(QStringLiteral("SELECT * FROM sysinfo ORDER BY id"));
    m_levelIndex = levelIndex;
    m_tree.LoadRights(levelIndex, *sysinfo);
    // From the same read as the flags: what the user sees is what a save compares with.
    m_loaded = levelIndex >= 0 && levelIndex <= 9 ? storedLevelOf(*sysinfo, levelIndex) : StoredLevel{};
    // The flags are copied out of the tree, so later edits change m_granted alone and m_tree keeps
    // what was loaded.
    for (int index = 0; index < RightsTable::Size; ++index)
        m_granted[size_t(index)] = m_tree.granted(index);
}

void AccessLevelBuffer::setStoredRights(int levelIndex, const QString& stored)
{
    m_levelIndex = levelIndex;
    m_tree.setLevelRights(stored);
    for (int index = 0; index < RightsTable::Size; ++index)
        m_granted[size_t(index)] = m_tree.granted(index);
}

QList<int> AccessLevelBuffer::groups() const
{
    QList<int> found;
    for (int index = 0; index < RightsTable::Size; ++index) {
        if (m_tree.RightDefined(index) && m_tree.RightParents(index) == -1)
            found << index;
    }
    return found;
}

// A negative group is turned away first: -1 is the parent value of the groups themselves, so it
// would list them as rights.
QList<int> AccessLevelBuffer::rightsOf(int group) const
{
    QList<int> found;
    if (group < 0)
        return found;
    for (int index = 0; index < RightsTable::Size; ++index) {
        if (m_tree.RightDefined(index) && m_tree.RightParents(index) == group)
            found << index;
    }
    return found;
}

bool AccessLevelBuffer::granted(int index) const
{
    return index >= 0 && index < RightsTable::Size && m_granted[size_t(index)];
}

void AccessLevelBuffer::setGranted(int index, bool granted)
{
    if (index >= 0 && index < RightsTable::Size)
        m_granted[size_t(index)] = granted;
}

// Position equals index: a granted right 3 sets the fourth character. A flag set on an index that
// is no defined right is still written as 0.
QString AccessLevelBuffer::storedRights() const
{
    QString stored(RightsTable::StoredLength, u'0');
    for (int index = 0; index < RightsTable::StoredLength; ++index) {
        if (m_tree.RightDefined(index) && m_granted[size_t(index)])
            stored[index] = u'1';
    }
    return stored;
}

AccessLevelSaveResult SaveAccesslevel(DBase& db, int levelIndex, const QString& name, AccessLevelBuffer& buffer,
                                      int administratorId)
{
    if (levelIndex < 0 || levelIndex > 9)
        return AccessLevelSaveResult::Saved;
    // Built once, before the attempts, so that the values written and those later handed to
    // setLoaded are the same.
    const StoredLevel written{name, buffer.storedRights()};
    AccessLevelSaveResult result = AccessLevelSaveResult::Saved;
    runRetryingBusy(db, [&] {
        result = AccessLevelSaveResult::Saved;
        DBase::Transaction tx(db);
        lockAdministrators(db, administratorId);
        // Compared where no other administration's save can come between:
        // each waits for the administrators' rows locked above. Only this
        // level's columns: another level saved meanwhile is no conflict.
        if (readStoredLevel(db, levelIndex) != buffer.loaded()) {
            // Leaving without a commit drops the transaction and, with it, the locks on the
            // administrators' rows.
            result = AccessLevelSaveResult::ChangedMeanwhile;
            return;
        }
        db.Execute(QStringLiteral("UPDATE sysinfo SET %1 = ?, %2 = ? WHERE id = (SELECT MIN(id) FROM sysinfo)")
                       .arg(nameColumn(levelIndex), rightsColumn(levelIndex)),
                   {written.name, written.rights});
        tx.commit();
    });
    // Only a committed save moves the comparison values on; without this, a second save from the
    // same buffer would be taken for a conflict with the first.
    if (result == AccessLevelSaveResult::Saved)
        buffer.setLoaded(written);
    return result;
}

} // namespace tavrell::admin
