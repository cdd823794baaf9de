#pragma once

#include "vornick/OfficeFile.h"

#include <QString>
#include <functional>

namespace tavrell::vornick {

/// Tells the user what an operation is doing now ("Compressing the
/// database..."); called from the operation's thread.
using StageText = std::function<void(const QString& text)>;

/// A compaction refused because the office is damaged; the window then
/// offers its repair (`OfficeRepair`).
class OfficeDamaged : public OfficeFileError {
public:
    using OfficeFileError::OfficeFileError;
};

/// Maintenance of an office database file (SQLite) that needs the office to
/// itself: nobody logged on, no other program holding it open. Works in a
/// thread of its own and keeps nothing open when it returns.
class OfficeMaintenance {
public:
    /// Compacts the office at `officePath`: refused while sessions are open
    /// (`rts` rows) or another program has the file open; the office is
    /// checked for damage first (`integrity_check`), and a damaged office is
    /// not compacted (its problems are listed, with the advice to restore a
    /// backup; OfficeDamaged). The compacted copy is written beside it into a private
    /// folder, checked, and only then renamed over the office; until that
    /// rename succeeded the office stays as it was. Once `keepGoing` (when
    /// given; asked as the work goes) says no, the check or the compaction
    /// is interrupted and the office left as it was. Throws OfficeFileError.
    static void compact(const QString& officePath, const StageText& stage = {},
                        const std::function<bool()>& keepGoing = {});

    /// The problems `integrity_check` finds in the office held by `lock`
    /// (at most `limit`); empty for a sound office.
    static QStringList damage(OfficeLock& lock, int limit = 20);
};

} // namespace tavrell::vornick
