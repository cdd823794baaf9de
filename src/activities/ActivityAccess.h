#pragma once

namespace tavrell {
class Session;
}

namespace tavrell::activities {

struct ReminderRec;

/// The rights that guard activities of shared schedules and of plans.
namespace ActivityRight {
inline constexpr int ModifyProjectItems = 56;   ///< activities tagged with a project
inline constexpr int ModifyGlobal = 60;         ///< activities of user 0, shared by all
inline constexpr int ModifyWorkgroup = 61;
inline constexpr int ModifyEquipment = 62;
inline constexpr int ModifyListItems = 65;      ///< activities tagged with a marketing list
} // namespace ActivityRight

/// Whether the logged-on user may change an activity. The editor (read-only
/// mode), the grids and every command that writes an activity ask this one
/// rule, so that what a user sees as editable is what the operation allows.
struct ActivityPermission {
    bool ownerVisible = false; ///< the owner is 0 or among the visible users
    int missingRight = -1;     ///< the first right of the activity the user lacks; -1 none

    bool allowed() const { return ownerVisible && missingRight < 0; }
};

/// The user may change `rec` when its owner is unassigned (0) or a visible
/// user, and he holds right 60 for an unassigned activity, 61 for a
/// workgroup's, 62 for equipment's, 56 when it is tagged with a project and
/// 65 when tagged with a marketing list.
ActivityPermission CheckActivityAccess(const Session& session, const ReminderRec& rec);

/// Tells the user why `permission` refuses a change: "Restricted Access" for
/// an owner he may not see, else the missing right's no-access message.
void ShowActivityRefusal(const Session& session, const ActivityPermission& permission);

} // namespace tavrell::activities
