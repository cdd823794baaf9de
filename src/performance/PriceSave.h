#pragma once

#include <QDate>
#include <QString>
#include <functional>

namespace tavrell {
class DBase;
}

namespace tavrell::performance {

/// How a price save shows its progress and learns of a cancel; either may be
/// empty. The cancel request is read before each product.
struct PriceSaveProgress {
    std::function<void(qint32 products)> productsFound;
    /// A product's row is queued: its symbol.
    std::function<void(const QString& symbol)> productSaved;
    std::function<bool()> cancelRequested;
};

enum class PriceSaveStatus {
    Done,
    Cancelled, ///< the products done before the cancel are kept
    NoProduct, ///< nothing written
    Failed,    ///< nothing written
};

struct PriceSaveResult {
    PriceSaveStatus status = PriceSaveStatus::Done;
    qint32 rowsAdded = 0;
    qint32 rowsReplaced = 0;
    /// Further rows of a product and the date, removed so that the day has one price.
    qint32 rowsRemoved = 0;
    QString message; ///< what to tell the user; empty when done or cancelled
};

/// Copies every product's current price and factor (exactly) into the
/// price history under `day`: the product's row of that day is rewritten in
/// place (the one with the highest id, which the valuations read; any other
/// row of the product and day goes), else a row is added. A product without
/// a price gets a row of 0. The rows of the day are read once; the writes
/// go out set-wise in one transaction, which a cancel commits and an error
/// rolls back ("Error while trying to save Price History. " and the reason).
/// The rows' last edit is the day of the save, without a time of day.
PriceSaveResult DoPriceSave(DBase& db, const QDate& day, const PriceSaveProgress& progress = {});

} // namespace tavrell::performance
