#pragma once

#include "foundation/Kinds.h"

#include <QDateTime>
#include <QVariant>
#include <array>

namespace tavrell {

class DBase;


/// One stamp per ChangeKind. Whoever saves or deletes data of a kind calls
/// `SetDataChanged`; a view remembers `GetDataChanged` after it loads and
/// reloads when the value has moved.
///
/// Stamps only move forward and never repeat: two changes within the same
/// millisecond still give two different stamps, so a view that loaded between
/// them sees the second. Schedules are also stamped in the user's row of
/// `users` (column ScheduleChanged), so a change made on another workstation
/// reaches this one; that column moves by at least a second per change.
class ChangeStamps {
public:
    static constexpr int KindCount = 12;

    explicit ChangeStamps(DBase& db);

    /// Sets every stamp to now.
    void InitChangeStamps();
    /// Stamps the kind with a new, later time and returns it; invalid for a kind outside 0..11.
    QVariant SetDataChanged(ChangeKind kind);
    /// The kind's stamp, to be compared for equality only: for schedules it
    /// holds both the stamp and the user's ScheduleChanged once that is set.
    /// Invalid for a kind outside 0..11.
    QVariant GetDataChanged(ChangeKind kind) const;

    /// Stamps the user's ScheduleChanged with now (later than its last value).
    void SetScheduleChanged(int lUserID);
    /// The user's ScheduleChanged; Null when never stamped or when the user does not exist.
    QVariant GetScheduleChanged(int lUserID) const;

private:
    QDateTime nextStamp();

    DBase& m_db;
    std::array<QDateTime, KindCount> m_stamps;
    QDateTime m_last;
};

/// The program's stamps, made when the main window loads.
ChangeStamps& sessionChangeStamps();
QVariant SetDataChanged(ChangeKind kind);
QVariant GetDataChanged(ChangeKind kind);

} // namespace tavrell
