/*
 * Compares a kind's shared change stamp with the copy last taken, so that one move is reported
 * once and a change the view stamps itself is not reported back to it.
 */
#include "recordview/StampWatcher.h"

#include "foundation/ChangeStamps.h"

namespace tavrell::recordview {

StampWatcher::StampWatcher(ChangeStamps& stamps, ChangeKind kind)
    : m_stamps(stamps), m_kind(kind), m_seen(stamps.GetDataChanged(kind))
{
}

bool StampWatcher::moved()
{
    const QVariant now = m_stamps.GetDataChanged(m_kind);
    if (now == m_seen)
        return false;
    m_seen = now;
    return true;
}

void StampWatcher::stampOwnChange()
{
    m_stamps.SetDataChanged(m_kind);
    note();
}

void StampWatcher::note()
{
    m_seen = m_stamps.GetDataChanged(m_kind);
}

} // namespace tavrell::recordview
