#pragma once

#include <QString>

namespace tavrell {
class DBase;
}
namespace tavrell::controls {


/// Display texts that record grids and lookup fields show for an id, beside
/// those of controls/RecordLookups.h (contacts, files). Each reads one row with
/// the id bound; an id of 0, a missing row or a database failure gives the
/// empty text (or "Unspecified") and leaves the out values as they were.

/// The product's symbol, with its security type, industry category and asset class.
QString ProductInfoText(DBase& db, int productId, int* secType = nullptr, int* industry = nullptr,
                       int* assetClass = nullptr);
/// The description of `code` in the code list `tag`; "Unspecified" when the list has no such code.
QString ChoiceDescText(DBase& db, const QString& tag, int code);

} // namespace tavrell::controls
