#pragma once

#include "foundation/Kinds.h"
#include "records/AccountTabs.h"

namespace tavrell::controls {
class genGrid;
}
namespace tavrell::records {

/// The help page of the account view and of every content of its tabs.
inline constexpr int AccountsHelpContext = 156;

/// Sets up the record grid of a tab of the account view (Related Contacts,
/// Activity, Balance or Documents): its table, owner column, commands,
/// order, batches and columns, tool tips and help. The grids follow and
/// stamp the accounts' change stamp. Nothing for the other tabs.
void setUpAccountGrid(controls::genGrid& grid, AccountTab tab);

/// Sets up the grid of the people related to a file (`relpple` rows of its
/// `accid`): relation (`relationType`, the relation list of the file's
/// kind), contact ("&Go to Person") and notes, newest first. The grid
/// follows and stamps `stamps`, the change kind of its files.
void setUpRelatedPeopleGrid(controls::genGrid& grid, ChangeKind stamps, int relationType);
/// The same for the documents attached to a file (`reldocs`): the file
/// ("&Open Attachment", "Ema&il Attachment" off until the host enables it)
/// and its description.
void setUpRelatedDocumentsGrid(controls::genGrid& grid, ChangeKind stamps);

/// The grid columns that stay in view while the others scroll: the hidden
/// key, "Date" and "Type" of the month-end values.
inline constexpr int BalanceFrozenColumns = 3;

} // namespace tavrell::records
