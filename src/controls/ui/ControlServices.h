#pragma once

namespace tavrell {

/// Connects the shared controls to the program's windows: lookup fields to
/// the Find dialog and quick entry, validated fields to the choice picker
/// and the file dialog, record grids to the views they open, the record
/// properties and the business card. The main program calls it once after
/// the main window exists.
void InstallControlServices();

} // namespace tavrell
