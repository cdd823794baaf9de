/*
 * Compares the holdings with the target percentages of an investment model and says how much to
 * buy or sell to reach them. `gatherModelComparison` asks for the objective, runs the appraisal,
 * loads the model and hands both to `AssignModelData`. That works in two passes: the first adds up
 * the total and the value held per entry, the second writes a row per position against those sums.
 * Targets that no row matched follow at the end. Failures while loading the model or comparing
 * empty the rows and come back as a message.
 */
#include "analysis/ModelComparison.h"

#include "catalog/CatalogError.h"
#include "catalog/RptContainer.h"
#include "foundation/AppMsgBox.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "positions/GetPortData.h"
#include "reports/model/ReportDef.h"
#include "reports/model/ReportKinds.h"
#include "positions/TaxLotRows.h"
#include "reports/render/EngineRecordColumns.h"
#include "reports/render/ReportGatherers.h"
#include "shell/ReportParameters.h"
#include "trading/PortfolioCodes.h"
#include "trading/PortfolioLookups.h"
#include "trading/Transaction.h"

#include <QSet>
#include <QSqlQuery>
#include <stdexcept>
#include <vector>

namespace tavrell::analysis {

using positions::GetPortData;
using trading::ModelLevel;
using trading::ModelTargets;
using trading::Transaction;

// The nullopt for other kinds is what `AssignModelData` tests before it builds a
// `ModelComparison`, whose constructor takes the level without a test.
std::optional<ModelLevel> modelLevelOf(int reportKind)
{
    switch (reportKind) {
    case ModelByAssetClassKind: return ModelLevel::AssetClass;
    case ModelByProductTypeKind: return ModelLevel::ProductType;
    case ModelBySecurityKind: return ModelLevel::Product;
    case ModelByIndustrySectorKind: return ModelLevel::IndustrySector;
    default: return std::nullopt;
    }
}

// Rounds the target to ten-thousandths once, so that the column shown, the amount worked out and
// the test for a target above 0 agree.
Currency targetPercent(double target)
{
    return Currency::fromDouble(target);
}

// Takes the percentage of the total, rounded to the cent with halves going away from zero. For
// 12.5 percent of 1,000.20 the raw values are 125,000 and 10,002,000; their product divided by
// 100,000,000 gives 12,502 cents and a rest of 50,000,000. Twice the rest reaches the divisor, so
// the result is 12,503 cents, or 125.03.
Currency targetAmount(Currency percent, Currency total)
{
    // percent and total are both in ten-thousandths: their product over
    // 100 % is the amount in hundred-millionths of a unit, taken to cents.
    const WideInt product = static_cast<WideInt>(percent.raw()) * total.raw();
    constexpr WideInt perCent = static_cast<WideInt>(100) * Currency::Scale * (Currency::Scale / 100);
    WideInt cents = product / perCent;
    // The rest takes the sign of the product, which is why a negative total needs its own test:
    // -125.025 becomes -125.03.
    const WideInt rest = product % perCent;
    if (rest * 2 >= perCent)
        ++cents;
    else if (rest * 2 <= -perCent)
        --cents;
    // Back from cents to ten-thousandths. The range is tested while the value is still wide, since
    // narrowing first would hide an overflow.
    const WideInt raw = cents * (Currency::Scale / 100);
    if (raw > std::numeric_limits<std::int64_t>::max() || raw < std::numeric_limits<std::int64_t>::min())
        throw AmountOutOfRange();
    return Currency::fromRaw(static_cast<std::int64_t>(raw));
}

// Opens the products the model names that the engine does not have yet, so that `writeUnheld` can
// find them by index and write their details. Keys that are not positive numbers are passed over,
// and a product named twice is asked for once.
void loadModelProducts(GetPortData& engine, const ModelTargets& model)
{
    QList<qint32> missing;
    for (const trading::ModelItem& item : model.level(ModelLevel::Product)) {
        bool isNumber = false;
        const qint32 id = item.key.toInt(&isNumber);
        if (isNumber && id > 0 && engine.productIndex(id) < 0 && !missing.contains(id))
            missing << id;
    }
    if (!missing.isEmpty())
        engine.OpenProducts(missing);
}

namespace {

/// One comparison's working values: the level's entries, the category
/// each position falls in, the held value of each entry and the total.
class ModelComparison {
public:
    // Keeps references to the engine, the request and the model's entries, so all three must
    // outlive the object. `m_level` has to stay declared before `m_entries`, which is initialised
    // from it.
    ModelComparison(GetPortData& engine, const ModelTargets& model, const ModelComparisonRequest& request)
        : m_engine(engine), m_request(request), m_level(*modelLevelOf(request.reportKind)),
          m_entries(model.level(m_level))
    {
        m_held.assign(size_t(m_entries.size()), Currency());
        m_matched.assign(size_t(m_entries.size()), false);
        // Starts at 1 because entry 0 is "Unspecified": it has no key of its own and is what
        // `entryOf` falls back on for a category that is not found.
        for (qsizetype i = 1; i < m_entries.size(); ++i) {
            if (m_level == ModelLevel::AssetClass) {
                // Asset class entries are keyed by name, while positions carry a code; the code is
                // the name's place in `assetClassNames()`. A name not in that list gets no
                // mapping.
                const qsizetype code = trading::assetClassNames().indexOf(m_entries[i].key.toString());
                if (code >= 0)
                    m_entryOfKey.insert(qint32(code), int(i));
            } else {
                // Codes, or product ids: the first entry naming one counts.
                bool isNumber = false;
                const qint32 code = m_entries[i].key.toInt(&isNumber);
                if (isNumber && !m_entryOfKey.contains(code))
                    m_entryOfKey.insert(code, int(i));
            }
        }
    }

    bool byProduct() const { return m_level == ModelLevel::Product; }

    /// The entry of a position: by its category, a category the model does
    /// not name falling to "Unspecified"; by its product, -1 when the model
    /// does not name it.
    int entryOf(const Transaction& position, const positions::Product& product) const
    {
        if (byProduct())
            return m_entryOfKey.value(position.lProdID, -1);
        return m_entryOfKey.value(categoryOf(position, product), 0);
    }

    // The asset class is taken from the position itself, the type from its product, and the sector
    // from the map in the request, where a product that is missing counts as sector 0.
    qint32 categoryOf(const Transaction& position, const positions::Product& product) const
    {
        switch (m_level) {
        case ModelLevel::AssetClass: return position.nAssetClass;
        case ModelLevel::ProductType: return product.prod_cat_sectype;
        case ModelLevel::IndustrySector: return m_request.sectorOfProduct.value(product.id, 0);
        case ModelLevel::Product: break;
        }
        return 0;
    }

    // Has to be called for every position, cash and debt included, before the first
    // `writeColumns`, which measures against the finished sums. By product no held value is kept,
    // as each row is then compared with its own market value.
    void count(const Transaction& position, const positions::Product& product)
    {
        m_total += position.fMarketVal;
        if (!byProduct())
            m_held[size_t(entryOf(position, product))] += position.fMarketVal;
    }

    /// Writes the model columns of the current row; returns its entry.
    int writeColumns(catalog::RptContainer& rc, const Transaction& position, const positions::Product& product)
    {
        const int entry = entryOf(position, product);
        Currency needed;
        Currency percent;
        if (byProduct()) {
            if (entry < 0) {
                // A product the model does not name has no target, so its whole value is to be
                // sold: a holding of 3,000 shows -3,000.
                needed = -position.fMarketVal;
            } else {
                percent = targetPercent(m_entries[entry].target);
                // With a target of 10 percent, a total of 50,000 and a position worth 3,000, the
                // cash needed is 5,000 - 3,000 = 2,000.
                needed = targetAmount(percent, m_total) - position.fMarketVal;
            }
        } else {
            percent = targetPercent(m_entries[entry].target);
            // The value of the whole entry, not of this position, so all rows of one category show
            // the same cash needed.
            const Currency held = m_held[size_t(entry)];
            // With a positive total every entry is set against its share of
            // it, also one whose lines are worth nothing or less: they still
            // need the whole of their target bought. Only a total that is not
            // positive leaves no target to reach, so the lines are undone.
            const bool hasTarget = m_total > Currency() || (held < Currency() && m_total < Currency());
            // For 20 percent of 10,000 with 1,500 held this gives 500. When the entry and the
            // total are both below zero the share is still worked out: 50 percent of -1,000
            // against -200 held gives -300.
            needed = hasTarget ? targetAmount(percent, m_total) - held : -held;
        }
        write(rc, QStringLiteral("model.target"), entry < 0 ? 0.0 : percent.toDouble());
        write(rc, QStringLiteral("model.cash_needed"), QVariant::fromValue(needed));
        write(rc, QStringLiteral("IsWhatIf"), position.bWhatIfFlag);
        // Keeps `writeUnheld` from listing this entry a second time.
        if (entry >= 0)
            m_matched[size_t(entry)] = true;
        return entry;
    }

    void writeObjective(catalog::RptContainer& rc) const
    {
        write(rc, QStringLiteral("model.inv_obj"), m_request.objectiveName);
    }

    /// The rows of the entries with a target above 0 that no row matched.
    void writeUnheld(catalog::RptContainer& rc, positions::ReportRecordColumns& records)
    {
        // Depends on the marks set by `writeColumns`, so it must run after the last position row.
        // Entry 0 is included, as "Unspecified" can have a target too.
        for (qsizetype i = 0; i < m_entries.size(); ++i) {
            const Currency percent = targetPercent(m_entries[i].target);
            if (m_matched[size_t(i)] || percent <= Currency())
                continue;
            rc.AddNew();
            writeObjective(rc);
            Currency needed = targetAmount(percent, m_total);
            // Entry 0 names no product, so its key is not looked up. An index of -1, also given
            // for a product the engine has not opened, leads to the title taken from the entry.
            const qint32 at = byProduct() && i > 0 ? m_engine.productIndex(m_entries[i].key.toInt()) : -1;
            if (at >= 0) {
                records.writeProduct(rc, at);
            } else {
                // A line that names no product is titled by its entry, so
                // "Unspecified" and an unheld class read as themselves.
                write(rc, records.productsAlias() + QStringLiteral(".secname"), m_entries[i].name.trimmed());
            }
            if (!byProduct()) {
                // Value can be counted for an entry that has no row, such as cash when the request
                // leaves it out of the rows; it still lowers what is needed.
                needed -= m_held[size_t(i)];
                writeCategory(rc, records.productsAlias(), int(i));
            }
            write(rc, QStringLiteral("model.target"), percent.toDouble());
            write(rc, QStringLiteral("model.cash_needed"), QVariant::fromValue(needed));
        }
    }

    static void write(catalog::RptContainer& rc, const QString& column, const QVariant& value)
    {
        // A column the container does not have is skipped, so a report may leave out any of the
        // model columns.
        const int at = rc.columnIndex(column);
        if (at >= 0)
            rc.setCols(at, value);
    }

private:
    // Gives an unheld entry the category code that a held product would carry, in the column of
    // the level compared. The by-product level has no such column, and `writeUnheld` does not call
    // this for it.
    void writeCategory(catalog::RptContainer& rc, const QString& productsAlias, int entry) const
    {
        QString column;
        QVariant code;
        switch (m_level) {
        case ModelLevel::AssetClass:
            // "Unspecified" is no asset class.
            if (entry == 0)
                return;
            column = QStringLiteral("prod_cat_asset");
            // The same name-to-place mapping as in the constructor, so held and unheld rows carry
            // matching codes.
            code = qint32(trading::assetClassNames().indexOf(m_entries[entry].key.toString()));
            break;
        case ModelLevel::ProductType:
            column = QStringLiteral("prod_cat_sectype");
            code = entry == 0 ? 0 : m_entries[entry].key.toInt();
            break;
        case ModelLevel::IndustrySector:
            column = QStringLiteral("ind_cat");
            code = entry == 0 ? 0 : m_entries[entry].key.toInt();
            break;
        case ModelLevel::Product: return;
        }
        write(rc, productsAlias + u'.' + column, code);
    }

    GetPortData& m_engine;
    const ModelComparisonRequest& m_request;
    ModelLevel m_level;
    const QList<trading::ModelItem>& m_entries;
    // From a category code or product id to the place in `m_entries`; it never leads to entry 0.
    QHash<qint32, int> m_entryOfKey;
    // Parallel to `m_entries`, and left at zero when comparing by product.
    std::vector<Currency> m_held;
    std::vector<bool> m_matched;
    Currency m_total;
};

// A position whose index is outside the engine's products gets a shared empty product, so callers
// need no test of their own. The reference is into the engine's list and must not be kept past a
// change to it.
const positions::Product& productOfPosition(const GetPortData& engine, const Transaction& position)
{
    static const positions::Product none;
    const auto at = size_t(position.nProdIndex);
    return position.nProdIndex >= 0 && at < engine.products().size() ? engine.products()[at] : none;
}

} // namespace

ModelComparisonResult AssignModelData(GetPortData& engine, catalog::RptContainer& rc,
                                      positions::ReportRecordColumns& records, const ModelTargets& model,
                                      const ModelComparisonRequest& request)
{
    if (!modelLevelOf(request.reportKind))
        return {false, QStringLiteral("Modelling Error: report type %1 compares no model level.").arg(request.reportKind)};
    try {
        ModelComparison comparison(engine, model, request);
        // Without selected rows nothing is counted, not even cash. The total stays 0, and the
        // targets written below then need 0.
        if (!engine.reportRows().isEmpty()) {
            rc.Clear();
            std::vector<Transaction> positions;
            if (request.aggregate) {
                engine.AggregateLots(positions);
            } else {
                const QList<qint32>& rows = engine.reportRows();
                // The report rows are purchase ids. Walking the lots and testing each against the
                // set keeps the positions in the engine's lot order.
                const QSet<qint32> selected(rows.cbegin(), rows.cend());
                for (qint32 i = 0; i < engine.lotCount(); ++i)
                    if (selected.contains(engine.compactLot(i).lPurchaseID))
                        positions.push_back(engine.workingLot(i));
            }
            // Cash and debt count towards the total whether or not they get rows, so the targets
            // are shares of the whole value.
            const bool cashDebt = engine.hasCashDebtPositions();
            for (const Transaction& position : positions)
                comparison.count(position, productOfPosition(engine, position));
            if (cashDebt)
                for (size_t i = 0; i < 2; ++i)
                    comparison.count(engine.cashDebt()[i], engine.cashDebtProducts()[i]);

            const std::vector<Currency> accountValues = engine.selectedAccountValues();
            // An account index outside the list shows a value of zero.
            const auto accountValue = [&](qint32 index) {
                return index >= 0 && size_t(index) < accountValues.size() ? accountValues[size_t(index)] : Currency();
            };
            for (const Transaction& position : positions) {
                rc.AddNew();
                comparison.writeObjective(rc);
                records.writeAccount(rc, position.nAcctIndex, accountValue(position.nAcctIndex));
                records.writeProduct(rc, position.nProdIndex);
                ModelComparison::write(rc, QStringLiteral("model.fDispQuant"), position.fDispQuant);
                ModelComparison::write(rc, QStringLiteral("model.fMarketVal"), QVariant::fromValue(position.fMarketVal));
                comparison.writeColumns(rc, position, productOfPosition(engine, position));
            }
            // The cash and debt products come from the engine's own pair, so they are copied
            // directly instead of being written by a product index.
            if (request.includeCash && cashDebt) {
                const QDate zeroDate = trading::transZeroDate().date();
                for (size_t i = 0; i < 2; ++i) {
                    const Transaction& position = engine.cashDebt()[i];
                    rc.AddNew();
                    comparison.writeObjective(rc);
                    records.writeAccount(rc, position.nAcctIndex, accountValue(position.nAcctIndex));
                    GetPortData::CopyProductToContainer(rc, engine.cashDebtProducts()[i], records.productsAlias());
                    position.CopyToRc(rc, zeroDate);
                    ModelComparison::write(rc, QStringLiteral("model.fDispQuant"), position.fDispQuant);
                    ModelComparison::write(rc, QStringLiteral("model.fMarketVal"),
                                           QVariant::fromValue(position.fMarketVal));
                    comparison.writeColumns(rc, position, engine.cashDebtProducts()[i]);
                }
            }
        }
        // Outside the test for selected rows, so that a model compared with no holdings still
        // lists its targets.
        comparison.writeUnheld(rc, records);
        return {};
    } catch (const DbError& e) {
        // Rows may already have been added when something throws, so each handler empties the
        // container before it answers.
        rc.Clear();
        return {false, QStringLiteral("Modelling Error: ") + e.text()};
    } catch (const AmountOutOfRange&) {
        rc.Clear();
        return {false, QStringLiteral("Modelling Error: an amount of the comparison is too large to be held.")};
    } catch (const std::exception& e) {
        rc.Clear();
        return {false, QStringLiteral("Modelling Error: ") + QString::fromLocal8Bit(e.what())};
    }
}

namespace {

/// Each product's industry sector code, in one read.
QHash<qint32, qint32> productSectors(DBase& db)
{
    // A product without a sector reads as 0, the same value `categoryOf` uses for one that is
    // missing.
    QHash<qint32, qint32> sectors;
    db.readRows(QStringLiteral("SELECT id, ind_cat FROM products"), {}, [&](QSqlQuery& q) {
        while (q.next())
            sectors.insert(q.value(0).toInt(), q.value(1).toInt());
    });
    return sectors;
}

} // namespace

bool gatherModelComparison(reports::ReportGathering& g, const ModelServices& services)
{
    const int kind = reports::code(g.definition.ReportType());
    // No way to ask gives -1, which ends the report just like a cancelled choice.
    const int objective = g.investmentObjective ? g.investmentObjective() : -1;
    // A cancelled choice ends the report without data.
    if (objective == -1)
        return false;
    GetPortData* engine = g.fullEngine ? g.fullEngine() : nullptr;
    // The model report is dated by its end alone.
    g.parameters.StartDate = QDateTime();
    if (!engine)
        return true;
    // Must come before the model is compared, since `AssignModelData` reads the engine's report
    // rows and lots.
    engine->nFirstAppraisal(positions::AppraisalType::AllOpening, false, false);

    // `services.choices` must be set, as it is used without a test; `userId` may be empty and then
    // counts as 0.
    ChoiceCache& choices = *services.choices;
    trading::LoadProductTypes(choices);
    trading::LoadIndustrySectors(choices);
    ModelComparisonRequest request;
    request.reportKind = kind;
    request.includeCash = true;
    request.aggregate = g.definition.PortfolioDisplay == reports::PortfolioDisplayKind::AggregatesByProduct;
    request.objectiveName = choices.GetChoiceDesc(QStringLiteral("invobj"), objective);

    ModelComparisonResult result;
    try {
        const ModelTargets model = trading::LoadModel(g.db, {.userId = services.userId ? services.userId() : 0, .objective = objective}, choices);
        if (kind == ModelBySecurityKind)
            loadModelProducts(*engine, model);
        // Read for the sector report alone, because it goes through the whole products table.
        if (kind == ModelByIndustrySectorKind)
            request.sectorOfProduct = productSectors(g.db);
        reports::EngineRecordColumns records(g.db, *engine, g.maps);
        result = AssignModelData(*engine, g.data, records, model, request);
    } catch (const DbError& e) {
        result = {false, QStringLiteral("Modelling Error: ") + e.text()};
    } catch (const catalog::CatalogError& e) {
        result = {false, QStringLiteral("Modelling Error: ") + QString::fromLocal8Bit(e.what())};
    }
    // The report still goes on, with no rows and the message as the reason.
    if (!result.ok) {
        g.data.Clear();
        AppMsgBox(result.message, vbOKOnly);
        g.noRows(result.message);
    }
    return true;
}

void addModelGatherers(reports::ReportGatherers& gatherers, ModelServices services)
{
    // Each of the four kinds shares one gatherer, which reads the kind back from the report
    // definition; every registration holds its own copy of `services`.
    for (const int kind : {ModelByAssetClassKind, ModelByProductTypeKind, ModelBySecurityKind, ModelByIndustrySectorKind})
        gatherers.add(kind, [services](reports::ReportGathering& g) { return gatherModelComparison(g, services); });
}

} // namespace tavrell::analysis
