#pragma once

#include "recordview/ui/RecordCommands.h"

namespace tavrell::recordview {

/// The program's side of the shared record commands for the record views
/// of list type `listType` (`ListTypeCode`): the list dialog in pick and
/// membership mode, the members `members` reads, the navigator, the loaded
/// scripts, and the reports through the report window once the program has
/// one. The view adds its own hooks.
RecordCommandHooks sessionRecordCommandHooks(int listType,
                                             std::function<QList<ListModeMember>(const ListToLoad& list)> members);

} // namespace tavrell::recordview
