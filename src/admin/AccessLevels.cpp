#include "admin/AccessLevels.h"

#include "admin/AdminSession.h"
#include "foundation/BusyRetry.h"
#include "foundation/DBase.h"
#include "foundation/RecSet.h"

namespace tavrell::admin {

void AccessLevelBuffer::load(DBase& db, int levelIndex)
{
    auto sysinfo = db.OpenRecordset(QStringLiteral("SELECT * FROM sysinfo ORDER BY id"));
    m_levelIndex = levelIndex;
    m_tree.LoadRights(levelIndex, *sysinfo);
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

QString AccessLevelBuffer::storedRights() const
{
    QString stored(RightsTable::StoredLength, u'0');
    for (int index = 0; index < RightsTable::StoredLength; ++index) {
        if (m_tree.RightDefined(index) && m_granted[size_t(index)])
            stored[index] = u'1';
    }
    return stored;
}

void SaveAccesslevel(DBase& db, int levelIndex, const QString& name, const AccessLevelBuffer& buffer,
                     int administratorId)
{
    if (levelIndex < 0 || levelIndex > 9)
        return;
    // The column names come from the level's number alone, never from data.
    const int n = levelIndex + 1;
    runRetryingBusy(db, [&] {
        DBase::Transaction tx(db);
        lockAdministrators(db, administratorId);
        db.Execute(
            QStringLiteral("UPDATE sysinfo SET level%1name = ?, level%1 = ? WHERE id = (SELECT MIN(id) FROM sysinfo)").arg(n),
            {name, buffer.storedRights()});
        tx.commit();
    });
}

} // namespace tavrell::admin
