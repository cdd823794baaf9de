#include "foundation/ChangeStamps.h"

#include "foundation/DBase.h"

namespace tavrell {

ChangeStamps::ChangeStamps(DBase& db) : m_db(db)
{
    InitChangeStamps();
}

QDateTime ChangeStamps::nextStamp()
{
    QDateTime now = QDateTime::currentDateTime();
    if (m_last.isValid() && now <= m_last)
        now = m_last.addMSecs(1);
    m_last = now;
    return now;
}

void ChangeStamps::InitChangeStamps()
{
    const QDateTime now = nextStamp();
    m_stamps.fill(now);
}

QVariant ChangeStamps::SetDataChanged(ChangeKind changeKind)
{
    const int kind = static_cast<int>(changeKind);
    if (kind < 0 || kind >= KindCount)
        return {};
    m_stamps[static_cast<size_t>(kind)] = nextStamp();
    return m_stamps[static_cast<size_t>(kind)];
}

QVariant ChangeStamps::GetDataChanged(ChangeKind changeKind) const
{
    const int kind = static_cast<int>(changeKind);
    if (kind < 0 || kind >= KindCount)
        return {};
    const QDateTime stamp = m_stamps[static_cast<size_t>(kind)];
    if (kind != static_cast<int>(ChangeKind::Schedule) || !m_db.isOpen() || m_db.currentUserId() == 0)
        return stamp;
    const QVariant column = GetScheduleChanged(m_db.currentUserId());
    if (column.isNull())
        return stamp;
    // Both parts, not the later of the two: another workstation's clock, or a
    // change within the second this one stamped in, could leave the later time
    // unmoved, and a view must see every change.
    return QVariantList{stamp, column};
}

void ChangeStamps::SetScheduleChanged(int lUserID)
{
    // The column keeps whole seconds; a second change within the same second
    // moves it one second further, so that every change is seen.
    DBase::Transaction tx(m_db);
    const QVariant current = GetScheduleChanged(lUserID);
    QDateTime next = QDateTime::currentDateTime();
    next.setTime(QTime(next.time().hour(), next.time().minute(), next.time().second()));
    if (!current.isNull() && current.toDateTime() >= next)
        next = current.toDateTime().addSecs(1);
    m_db.Execute(QStringLiteral("UPDATE users SET ScheduleChanged = ? WHERE id = ?"), {next, lUserID});
    tx.commit();
}

QVariant ChangeStamps::GetScheduleChanged(int lUserID) const
{
    const QVariant v = m_db.scalar(QStringLiteral("SELECT ScheduleChanged FROM users WHERE id = ?"), {lUserID});
    if (v.isNull() || !v.isValid())
        return QVariant();
    return SqlDialect::fromStorage(v, ColumnType::Date);
}

ChangeStamps& sessionChangeStamps()
{
    static ChangeStamps stamps(DBase::Current());
    return stamps;
}

QVariant SetDataChanged(ChangeKind kind)
{
    return sessionChangeStamps().SetDataChanged(kind);
}

QVariant GetDataChanged(ChangeKind kind)
{
    return sessionChangeStamps().GetDataChanged(kind);
}

} // namespace tavrell
