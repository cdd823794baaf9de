#pragma once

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

/// The grid columns that stay in view while the others scroll: the hidden
/// key, "Date" and "Type" of the month-end values.
inline constexpr int BalanceFrozenColumns = 3;

} // namespace tavrell::records
