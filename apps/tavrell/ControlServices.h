#pragma once

namespace tavrell {

/// Connects the shared controls to the program's windows: lookup fields to
/// the Find dialog and quick entry, validated fields to the choice picker
/// and the file dialog, record grids to the views they open, the record
/// properties and the business card, closing dialogs to the active view
/// they give the focus back to. The main program calls it once after the
/// main window exists.
void InstallControlServices();

} // namespace tavrell
