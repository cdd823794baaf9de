#pragma once

#include "exchange/ExchangeOperations.h"

namespace tavrell::exchange {

/// The contacts export: writes the contacts of the chosen employee, or of
/// every employee the user may see, to a comma-separated file whose columns
/// are the contact import's targets under their labels, so that the contact
/// import reads the file back with every column mapped. Each address is
/// written under the labels of its kind, from whichever block holds it; a
/// contact whose address in use is stored out of range is read as having
/// its home address in use. Rows are read in one query, ordered by name, and
/// written as they come; the status lines name each contact and end with
/// "Finished".
class ContactsExport {
public:
    /// Runs the export of `request` (the file, the employee, the status and
    /// progress). Throws ExportError when the file or the database refuses
    /// (no file is left then), ExportCancelled when the user cancels.
    static void ExportContactstoCSV(DBase& db, const ExportRequest& request);
};

} // namespace tavrell::exchange
