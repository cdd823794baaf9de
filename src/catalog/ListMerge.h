#pragma once

#include <QString>

namespace tavrell {
class DBase;
}
namespace tavrell::catalog {

class DataDictionary;

/// Making new lists from the members of others: merging two lists, splitting
/// one by size or by member status. The new lists carry no conditions, so
/// repopulating one empties it. Each operation runs in one transaction; on
/// an error it shows the error under "Error", writes nothing and returns 0
/// (or false).
class ListMerge {
public:
    ListMerge(DBase& db, DataDictionary& dictionary);

    /// A new list `name` of list A's type with every distinct member of A and
    /// B, each with status 0, and the output columns of both (each field
    /// once). Returns its id, 0 after an error.
    qint32 MergeLists(qint32 listA, qint32 listB, const QString& name);
    /// `count` new lists "Split n: " + name, each with the next `largestSize`
    /// members in order of member id, status 0. Total is the number of
    /// members each new list received.
    bool SplitList(qint32 listId, int largestSize, int count);
    /// One new list "Split: " + name with the members whose status is in
    /// `mask` (0: all), with their statuses. Returns its id, 0 after an error.
    qint32 SplitListByStatus(qint32 listId, int mask);

    /// The number of lists a split by `largestSize` makes of `total` members.
    static int SplitCount(int total, int largestSize);

private:
    qint32 addList(qint32 sourceList, const QList<qint32>& fieldSources, const QString& name);

    DBase& m_db;
    DataDictionary& m_dictionary;
};

} // namespace tavrell::catalog
