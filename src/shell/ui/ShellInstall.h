#pragma once

namespace tavrell::shell {

class ProgramContext;

/// Wires the shell into the program: lookup fields pick records with the
/// Find dialog and quick entry, record grids open views, the record
/// properties and the business card, closing dialogs give the focus back to
/// the active view, and the main window polls for intra-office messages
/// (their dialogs choose people with the lookup field).
void installShell(ProgramContext& program);

} // namespace tavrell::shell
