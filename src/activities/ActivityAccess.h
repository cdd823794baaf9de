#pragma once

#include "foundation/Rights.h"

#include <optional>

namespace tavrell {
class Session;
}

namespace tavrell::activities {

struct ReminderRec;

/// Whether the logged-on user may change an activity. The editor (read-only
/// mode), the grids and every command that writes an activity ask this one
/// rule, so that what a user sees as editable is what the operation allows.
struct ActivityPermission {
    bool ownerVisible = false; ///< the owner is 0 or among the visible users
    std::optional<Right> missingRight;  ///< the first right of the activity the user lacks

    bool allowed() const { return ownerVisible && !missingRight; }
};

/// The user may change `rec` when its owner is unassigned (0) or a visible
/// user, and he holds the right to modify global commitments for an
/// unassigned activity, workgroup or equipment commitments for theirs, the
/// project's planner items when it is tagged with a project and the list's
/// planner items when tagged with a marketing list.
ActivityPermission CheckActivityAccess(const Session& session, const ReminderRec& rec);

/// Tells the user why `permission` refuses a change: "Restricted Access" for
/// an owner he may not see, else the missing right's no-access message.
void ShowActivityRefusal(const Session& session, const ActivityPermission& permission);

} // namespace tavrell::activities
