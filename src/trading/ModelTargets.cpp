/*
 * Builds a model in two stages. The saved rows are first read into a ModelTargets that serves only
 * as a lookup table, with keys and targets but empty names. LoadModel then walks the asset
 * classes, the code lists and the saved products, asks that table for each target and appends the
 * named items to a second ModelTargets, which it returns. Each level is opened with its
 * "Unspecified" item before anything else is appended, and closed once the sum of its targets is
 * known.
 */
#include "trading/ModelTargets.h"

#include "foundation/DBase.h"
#include "foundation/RecSet.h"
#include "trading/PortfolioCodes.h"

#include <QHash>
#include <QStringList>

namespace tavrell::trading {

namespace {

const QVariant UnspecifiedKey = QVariant(-1);

/// The rows of a user's model of an objective, in the order saved.
ModelTargets readSavedTargets(DBase& db, const ModelRequest& request)
{
    ModelTargets saved;
    auto rs = db.OpenRecordset(
        QStringLiteral("SELECT Field AS itemkey, FieldType AS itemlevel, %1 AS target FROM modeling "
                       "WHERE userid = ? AND modeltag = ? ORDER BY id")
            .arg(SqlDialect::identifier(QStringLiteral("Value"))),
        {request.userId, QString::number(request.objective)});
    for (; !rs->eof(); rs->MoveNext()) {
        const int level = rs->Cols(QStringLiteral("itemlevel")).toInt();
        // The level becomes an index into a fixed array of ModelLevelCount lists, so a value
        // outside it must not get past this point.
        if (level < 0 || level >= ModelLevelCount)
            continue;
        // The key stays the text read from the row, whatever the level. GetModelTarget compares
        // keys as text, so codes and names can be looked up alike.
        AddModelItem(saved, ModelLevel(level), QString(), rs->Cols(QStringLiteral("itemkey")).toString(),
                     rs->Cols(QStringLiteral("target")).toDouble());
    }
    rs->CloseRS();
    return saved;
}

/// The symbols of the products among `ids` that exist, read in a few
/// statements however many products a model names.
QHash<qint32, QString> productSymbols(DBase& db, const QList<qint32>& ids)
{
    // Bounds the placeholders of one statement: 1200 ids are read in three statements of 500, 500
    // and 200. An empty list runs none.
    constexpr qsizetype Chunk = 500;
    QHash<qint32, QString> symbols;
    for (qsizetype from = 0; from < ids.size(); from += Chunk) {
        const QList<qint32> part = ids.mid(from, Chunk);
        QStringList marks;
        QVariantList params;
        for (qint32 id : part) {
            marks << QStringLiteral("?");
            params << id;
        }
        auto rs = db.OpenRecordset(
            QStringLiteral("SELECT id, symbol FROM products WHERE id IN (%1)").arg(marks.join(u',')), params);
        // An id without a row gets no entry, which the caller sees as an empty symbol.
        for (; !rs->eof(); rs->MoveNext())
            symbols.insert(rs->Cols(QStringLiteral("id")).toInt(), rs->Cols(QStringLiteral("symbol")).toString());
        rs->CloseRS();
    }
    return symbols;
}

/// Adds the items of one level of a code list: every entry with a map value,
/// with its target from the saved rows. Returns the level's sum.
double addCodeListLevel(ModelTargets& model, const ModelTargets& saved, ModelLevel level, const ChoiceList& list,
                        bool includeZero, bool indentSectors)
{
    double sum = 0;
    for (int i = 0; i < list.count(); ++i) {
        // An entry without a map value is neither listed nor summed, so a target saved for it ends
        // up in the level's "Unspecified" remainder.
        if (list.maps.value(i) == 0)
            continue;
        const int code = list.codes.value(i);
        const double t = GetModelTarget(saved, level, code);
        // Summed before the filter below, so a negative target still counts when includeZero is
        // off and the item is not listed.
        sum += t;
        if (t > 0 || includeZero) {
            // The indent goes into the displayed name only; the key remains the bare code.
            const QString indent = indentSectors ? ChoiceCache::sectorIndent(list.maps.value(i)) : QString();
            AddModelItem(model, level, indent + list.texts.value(i), code, t);
        }
    }
    return sum;
}

// Must run before any other item of the level is added, because closeLevel takes the first item
// for "Unspecified". The target of 0 holds the place until then.
void startLevel(ModelTargets& model, ModelLevel level)
{
    AddModelItem(model, level, ChoiceCache::unspecified(), UnspecifiedKey, 0);
}

// Needs a level opened by startLevel, as first() requires a non-empty list. Targets of 60 and 25
// leave 15; 70 and 45 leave -15.
void closeLevel(ModelTargets& model, ModelLevel level, double sum)
{
    model.level(level).first().target = 100 - sum;
}

} // namespace

void AddModelItem(ModelTargets& model, ModelLevel level, const QString& name, const QVariant& key, double target)
{
    model.level(level).append({name, key, target});
}

// Searches from the front, so of several items with the same key the one added first decides.
double GetModelTarget(const ModelTargets& model, ModelLevel level, const QVariant& key)
{
    const QString wanted = key.toString();
    for (const ModelItem& item : model.level(level))
        if (item.key.toString() == wanted)
            return item.target;
    return 0;
}

ModelTargets LoadModel(DBase& db, const ModelRequest& request, const ChoiceCache& choices)
{
    const ModelTargets saved = readSavedTargets(db, request);
    ModelTargets model;

    startLevel(model, ModelLevel::AssetClass);
    double sum = 0;
    for (const QString& name : assetClassNames()) {
        const double t = GetModelTarget(saved, ModelLevel::AssetClass, name);
        sum += t;
        if (t > 0 || request.includeZero)
            AddModelItem(model, ModelLevel::AssetClass, name, name, t);
    }
    closeLevel(model, ModelLevel::AssetClass, sum);

    startLevel(model, ModelLevel::ProductType);
    // The items are appended while this argument is evaluated, so the sum is complete before
    // closeLevel's body runs.
    closeLevel(model, ModelLevel::ProductType,
               addCodeListLevel(model, saved, ModelLevel::ProductType, choices.productTypes(), request.includeZero,
                                false));

    startLevel(model, ModelLevel::IndustrySector);
    closeLevel(model, ModelLevel::IndustrySector,
               addCodeListLevel(model, saved, ModelLevel::IndustrySector, choices.industrySectors(),
                                request.includeZero, true));

    startLevel(model, ModelLevel::Product);
    sum = 0;
    // Holds pointers into `saved`, which is const and outlives the list, so they stay valid.
    // Collecting the rows first lets the symbols be read in batches while the saved order is kept.
    QList<std::pair<const ModelItem*, double>> listed;
    QList<qint32> ids;
    for (const ModelItem& row : saved.level(ModelLevel::Product)) {
        const double t = GetModelTarget(saved, ModelLevel::Product, row.key);
        sum += t;
        if (t > 0 || request.includeZero) {
            listed.append({&row, t});
            ids.append(row.key.toInt());
        }
    }
    const QHash<qint32, QString> symbols = productSymbols(db, ids);
    for (const auto& [row, t] : listed) {
        const QString symbol = symbols.value(row->key.toInt());
        // Drops products without a row in `products`, and also those whose symbol is empty.
        if (!symbol.isEmpty())
            AddModelItem(model, ModelLevel::Product, symbol, row->key, t);
    }
    closeLevel(model, ModelLevel::Product, sum);
    return model;
}

} // namespace tavrell::trading
