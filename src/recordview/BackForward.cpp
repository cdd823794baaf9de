/*
 * Keeps the visited records in a list with a position in it; adding and stepping move the
 * position, and the two drop-down lists are worked out from it on demand.
 */
#include "recordview/BackForward.h"

#include <algorithm>

namespace tavrell::recordview {

void BackForwardHistory::add(int id, const QString& name, int listMemberId)
{
    m_entries.append({id, name, listMemberId});
    m_position = m_entries.size() - 1;
}

void BackForwardHistory::clear()
{
    m_entries.clear();
    m_position = 0;
}

bool BackForwardHistory::moveTo(qsizetype index)
{
    if (index < 0 || index >= count())
        return false;
    m_position = index;
    return true;
}

QList<qsizetype> BackForwardHistory::backList() const
{
    QList<qsizetype> indexes;
    // At position 20 this gives 19 down to 4; at position 3 it gives 2, 1, 0.
    for (qsizetype i = m_position - 1; i >= std::max<qsizetype>(0, m_position - ListLength); --i)
        indexes << i;
    return indexes;
}

QList<qsizetype> BackForwardHistory::forwardList() const
{
    QList<qsizetype> indexes;
    // An empty history gives nothing, as the start 1 is past the end -1.
    for (qsizetype i = m_position + 1; i <= std::min(count() - 1, m_position + ListLength); ++i)
        indexes << i;
    return indexes;
}

} // namespace tavrell::recordview
