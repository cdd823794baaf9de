#pragma once

#include "records/ProductFields.h"
#include "foundation/RightCheck.h"
#include "shell/ChangeCheck.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace tavrell {
class DBase;
class OptionsStore;
class RecSet;
}
namespace tavrell::records {

/// A product as the view holds it: the fields, the cursor over its row and
/// the row as it was loaded, for the change check of the save.
struct LoadedProduct {
    ProductFields fields;
    std::shared_ptr<RecSet> cursor;
    shell::RecordSnapshot snapshot;
    int id = 0;
};

/// Reads product `id`; nullopt when it no longer exists. Throws DbError.
std::optional<LoadedProduct> LoadProduct(DBase& db, int id, ChoiceCache& choices = sessionChoices());

/// A save refused before anything is written, with the message to show.
class ProductRefusal : public std::runtime_error {
public:
    explicit ProductRefusal(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

/// The right a save of `after` over `before` needs and `hasRight` lacks:
/// the symbol right for a changed symbol, the general right for a change
/// of the identifying, pricing, rating, dividend or note fields; none when the
/// user may save. The view locks those fields too, but the save decides.
std::optional<Right> missingProductRight(const ProductFields& before, const ProductFields& after,
                                         const RightCheck& hasRight);

/// The titles of the two ratings, as the office's shared row holds them now
/// (options "GlobalSetup" 1 and 2; "Rating 1", "Rating 2" when unset): the
/// row is read again into `options`, since another workstation's set-up may
/// have renamed them since the logon. A failed read gives the titles the
/// session read before.
QStringList ProductRatingTitles(OptionsStore& options);

/// Writes `fields` as product `product.id` (0: a new product, whose id is
/// set; its user-field row is added in the same transaction). An existing
/// product goes through the change check (Refused: nothing written, the
/// caller reloads). A blank symbol, or one another product has, is refused
/// with ProductRefusal; database errors reach the caller as DbError and
/// write nothing. After a save the cursor and snapshot hold the new row.
shell::CheckedSave SaveProduct(DBase& db, LoadedProduct& product, const ProductFields& fields,
                               ChoiceCache& choices = sessionChoices());

} // namespace tavrell::records
