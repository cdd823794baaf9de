#pragma once

#include "foundation/Kinds.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

namespace tavrell {
class RecSet;
}
namespace tavrell::controls {


/// What the record grids ask of subsystems built beside them. Each
/// subsystem fills its entries when it is built; an entry left empty is a
/// step the program does not offer yet: its cells stay empty and its
/// command does nothing.
struct GridServices {
    // Cells.
    /// The name of a transaction type code; "" outside the table.
    std::function<QString(int code)> transTypeName;
    /// The net amount (`net`) or the quantity of the trade in the cursor's row;
    /// `productType` is the type code its product has now (none when the
    /// product is not found: the row's own type code counts then).
    std::function<std::optional<QVariant>(const RecSet& rs, bool net, std::optional<int> productType)>
        transDisplayValue;

    // Commands.
    /// Opens or reuses the view of a view kind and finds the record.
    std::function<void(ViewKind view, int id)> openWindow;
    std::function<void(RecSet& rs, const QString& dataType)> showRecordProperties;
    std::function<void(int contactId)> showBusinessCard;
    /// Opens an attached file; the desktop's program for it when left empty.
    std::function<void(const QString& path)> openDocument;
    std::function<void(int docId, const QString& title)> getDocCopy;
    /// Deletes the trade in the cursor's row with what hangs on it; false
    /// when the user declined or it could not be deleted.
    std::function<bool(RecSet& rs)> deleteTheTrade;
};

GridServices& gridServices();

} // namespace tavrell::controls
