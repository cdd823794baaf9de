#include "records/ProductStore.h"

#include "controls/RecordLookups.h"
#include "foundation/DBase.h"
#include "foundation/RecSet.h"
#include "shell/TextParsing.h"

namespace tavrell::records {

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

shell::CheckedSave SaveProduct(DBase& db, LoadedProduct& product, const ProductFields& fields, ChoiceCache& choices)
{
    const QString symbol = fields.symbol.trimmed();
    if (symbol.isEmpty())
        throw ProductRefusal(QStringLiteral("You must enter a symbol."));
    if (controls::ProductWithSymbol(db, symbol, product.id) != 0)
        throw ProductRefusal(controls::symbolInUseMessage(symbol));

    if (product.id == 0) {
        std::shared_ptr<RecSet> rs = db.OpenRecordset(QStringLiteral("SELECT * FROM products WHERE id = -1"));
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
