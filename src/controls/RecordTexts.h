#pragma once

#include <QString>

namespace tavrell {

class DBase;

/// The display texts of single records that record grids and lookup fields
/// show for an id. Each reads one row by its key with the id bound; an id of 0,
/// a missing row or a database failure gives the empty text and leaves the
/// out values as they were.

/// The contact's name; `isClient` becomes true when its person type is exactly "Client".
QString ContactNameText(DBase& db, int contactId, bool* isClient = nullptr);
/// The account number of a project, investment account or billing account.
QString FileAccNumText(DBase& db, int fileId);
/// The product's symbol, with its security type, industry category and asset class.
QString ProductInfoText(DBase& db, int productId, int* secType = nullptr, int* industry = nullptr,
                       int* assetClass = nullptr);
/// The description of `code` in the code list `tag`; "Unspecified" when the list has no such code.
QString ChoiceDescText(DBase& db, const QString& tag, int code);

} // namespace tavrell
