/*
 * Loads, checks and saves single rows of `products`. LoadProduct hands out the fields together
 * with the open cursor and a snapshot of the same row, and SaveProduct needs both again to write
 * an existing product through the change check. An id of 0 sends the save down the insert path,
 * which fills in id, cursor and snapshot so that the next save is an update. missingProductRight
 * compares two sets of fields without touching the database, and SaveProduct does not call it.
 */
#include "records/ProductStore.h"

#include "controls/RecordLookups.h"
#include "foundation/DBase.h"
#include "foundation/OptionCatalogue.h"
#include "foundation/Options.h"
#include "foundation/RecSet.h"
#include "shell/TextParsing.h"

#include <tuple>

namespace tavrell::records {

QStringList ProductRatingTitles(OptionsStore& options)
{
    // Unread, the titles stay as this session read them; a caption is no
    // reason to keep the view from opening.
    options.refreshRow(OptionSection::GlobalSetup, true);
    QStringList titles;
    // The tag serves as option key and as number in the default title, so tag 1 falls back to
    // "Rating 1". The list keeps this order: index 0 is the first rating.
    for (int tag : {1, 2})
        titles << options.GetOption(tag, OptionSection::GlobalSetup, QStringLiteral("Rating %1").arg(tag), true).toString();
    return titles;
}

std::optional<LoadedProduct> LoadProduct(DBase& db, int id, ChoiceCache& choices)
{
    std::shared_ptr<RecSet> rs = db.OpenRecordset(QStringLiteral("SELECT * FROM products WHERE id = ?"), {id});
    if (rs->eof())
        return std::nullopt;
    LoadedProduct product;
    product.id = id;
    product.cursor = rs;
    readProductRow(*rs, product.fields, choices);
    shell::SnapshotRecord(product.snapshot, *rs);
    return product;
}

std::optional<Right> missingProductRight(const ProductFields& before, const ProductFields& after,
                                         const RightCheck& hasRight)
{
    // An empty check counts as a right not held, so a caller that passes none is refused every
    // guarded change.
    const auto held = [&hasRight](Right right) { return hasRight && hasRight(right); };
    if (before.symbol != after.symbol && !held(Right::ModifyProductSymbol))
        return Right::ModifyProductSymbol;
    const auto general = [](const ProductFields& f) {
        // The tuples hold references, so nothing is copied. Texts compare as typed: a price
        // changed from "1.5" to "1.50" counts as a change. A new field is guarded only once it is
        // listed here.
        return std::tie(f.updateSymbol, f.cusip, f.title, f.title2, f.title3, f.notes, f.expirationDate, f.unitPrice,
                        f.factor, f.priceDate, f.rating1Date, f.rating2Date, f.dividend, f.payOn, f.assetClass,
                        f.productType, f.investmentObjective, f.industry, f.rating1, f.rating2, f.frequency,
                        f.automatic);
    };
    if (general(before) != general(after) && !held(Right::ModifyGeneralProductInformation))
        return Right::ModifyGeneralProductInformation;
    return std::nullopt;
}

shell::CheckedSave SaveProduct(DBase& db, LoadedProduct& product, const ProductFields& fields, ChoiceCache& choices)
{
    const QString symbol = fields.symbol.trimmed();
    if (symbol.isEmpty())
        throw ProductRefusal(QStringLiteral("You must enter a symbol."));
    if (controls::ProductWithSymbol(db, symbol, product.id) != 0)
        throw ProductRefusal(controls::symbolInUseMessage(symbol));

    if (product.id == 0) {
        std::shared_ptr<RecSet> rs = db.OpenRecordset(QStringLiteral("SELECT * FROM products WHERE id = -1"));
        // The product row and its `produdf` row are committed together. The new key is read after
        // Update and before the second insert, which needs it. A throw before the commit leaves
        // `product.id` at 0, so a retry inserts again.
        DBase::Transaction tx(db);
        rs->AddNew();
        writeProductRow(fields, *rs, choices);
        rs->Update();
        const int id = int(rs->newKey());
        shell::AddRowWithID(db, id, QStringLiteral("produdf"));
        tx.commit();
        // The cursor of the new row, read back as stored.
        product.cursor = db.OpenRecordset(QStringLiteral("SELECT * FROM products WHERE id = ?"), {id});
        product.id = id;
        shell::SnapshotRecord(product.snapshot, *product.cursor);
        return shell::CheckedSave::Saved;
    }
    return shell::SaveWithChangeCheck(db, product.snapshot, *product.cursor, [&fields, &choices](RecSet& rs) {
        rs.Edit();
        writeProductRow(fields, rs, choices);
        rs.Update();
    });
}

} // namespace tavrell::records
