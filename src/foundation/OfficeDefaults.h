#pragma once

namespace tavrell {

class DBase;

/// What a new office database holds before anyone has logged on: the system
/// row with the schema version and the ten access levels, and the placeholder
/// first user that the first-run set-up turns into the office's first
/// employee. Called inside the transaction that creates the schema.
void writeNewOfficeDefaults(DBase& db);

/// Gives every column of the user-field value tables its slot row in udfs
/// (userid 0, blank description, class "B - Global"), leaving the slots a
/// database already has as they are: a field can be created only on a slot
/// row. A new office gets them all; an older one gets the missing ones when
/// it is opened. Returns the number of rows added.
int writeUserFieldSlots(DBase& db);

/// The name the placeholder first user (id 1) carries until the first run.
inline constexpr const char* PlaceholderUserName = "New User";

} // namespace tavrell
