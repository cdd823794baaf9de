#include "analysis/CrossReference.h"

#include "catalog/RptContainer.h"
#include "foundation/DBase.h"
#include "positions/GetPortData.h"
#include "performance/IdSlices.h"
#include "positions/LotBook.h"
#include "trading/PortfolioCodes.h"
#include "trading/PortfolioLookups.h"
#include "trading/TransAmounts.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <cmath>
#include <new>
#include <optional>
#include <span>

namespace tavrell::analysis {

using performance::HowHeld;
using positions::GetPortData;
using trading::Transaction;

CrossReferenceRequest CrossReferenceRequest::fromCriteria(const performance::CrossReferenceCriteria& criteria)
{
    CrossReferenceRequest r;
    r.howHeld = criteria.howHeld;
    if (criteria.tab == 0) {
        r.products = criteria.products;
    } else {
        r.industrySector = criteria.industrySector;
        r.assetClass = criteria.assetClass;
        r.productType = criteria.productType;
    }
    return r;
}

namespace {

bool isHeld(double quantity)
{
    return std::abs(quantity) > positions::ClosedLotTolerance;
}

/// The steps of the gathering, each with the text its failure begins with.
enum class Stage { Preparing, NeverHeld, Reading, Walking };

QString stageText(Stage stage)
{
    switch (stage) {
    case Stage::Preparing: return QStringLiteral("Error preparing to get all purchases via products and accounts.");
    case Stage::NeverHeld: return QStringLiteral("Error processing those that HAVE NEVER HELD.");
    case Stage::Reading: return QStringLiteral("Error accessing the transaction records.");
    case Stage::Walking: return QStringLiteral("Error processing the transaction records.");
    }
    return {};
}

/// The categories of `request` as a condition on products, values bound.
QString categoryCondition(const CrossReferenceRequest& request, QVariantList& params)
{
    QStringList parts;
    if (request.productType != -1) {
        parts << QStringLiteral("prod_cat_sectype = ?");
        params << request.productType;
    }
    if (request.assetClass != -1) {
        parts << QStringLiteral("prod_cat_asset = ?");
        params << request.assetClass;
    }
    if (request.industrySector != -1) {
        // An industry code stands for the 10000 codes from it on.
        parts << QStringLiteral("ind_cat >= ? AND ind_cat < ?");
        params << request.industrySector << qint64(request.industrySector) + 10000;
    }
    return parts.join(QStringLiteral(" AND "));
}

/// The products the request screens, by id.
QList<qint32> screenedProducts(DBase& db, const CrossReferenceRequest& request)
{
    if (!request.byCategory())
        return request.products;
    QVariantList params;
    const QString where = categoryCondition(request, params);
    QList<qint32> ids;
    db.readRows(QStringLiteral("SELECT id FROM products WHERE ") + where, params, [&](QSqlQuery& q) {
        while (q.next())
            ids << q.value(0).toInt();
    });
    return ids;
}

/// A trade's amount at its carry price without fees: an opening lot on its
/// bought quantity at the current factor, a close on its traded quantity.
Currency amountOf(const GetPortData& engine, const Transaction& trade, trading::QuantityBasis basis)
{
    Transaction t = trade;
    t.fCommissions = t.fMiscFees = t.fSecFees = Currency();
    const trading::AmountOptions options{trading::AmountSolve::NetValue, basis, trading::AmountFormula::Trade,
                                         trading::AmountPrice::Carry};
    return trading::netValueOf(t, options, trading::GetBaseSecyType(t.nSecyType, engine.choices()));
}

double percentOf(Currency part, Currency whole)
{
    return double(static_cast<long double>(part.raw()) / static_cast<long double>(whole.raw()) * 100);
}

/// The walk over the lots of a screening: each account's lots of one
/// product form groups, and each group that meets the condition leaves its
/// summary in its target lot, which is selected.
class ScreeningWalk {
public:
    ScreeningWalk(GetPortData& engine, HowHeld code, bool aggregate, Stage& stage)
        : m_engine(engine), m_code(code), m_aggregate(aggregate), m_stage(stage)
    {
        // A closed lot's proceeds are its closes in its own account, found
        // by the lot they name rather than by a scan.
        for (qint32 i = 0; i < engine.lotCount(); ++i)
            if (engine.compactLot(i).lBuyID != 0)
                m_closesOf.insert(engine.compactLot(i).lBuyID, i);
    }

    void run()
    {
        const size_t n = size_t(m_engine.lotCount());
        m_group = Group{};
        for (size_t i = 0; i < n; ++i)
            step(i, i + 1 == n || keysOf(i + 1).lAcctID != keysOf(i).lAcctID || keysOf(i + 1).lProdID != keysOf(i).lProdID);
    }

private:
    struct Group {
        size_t target = 0;
        double openQuantity = 0;
        double bought = 0;
        Currency cost;
        Currency value;
        Currency proceeds;
        Currency gain;
        Price averagePrice;
        /// The sold lots counted in `bought`: when the last of them closed,
        /// and the unit price of the first.
        QDateTime lastClosed;
        std::optional<Price> firstSoldPrice;
    };

    bool currently() const { return m_code == HowHeld::CurrentlyHolds; }
    bool formerly() const { return m_code == HowHeld::DoesNotHold || m_code == HowHeld::FormerlyHeld; }

    /// The keys of working lot `i`.
    const positions::LoadedLot& keysOf(size_t i) const { return m_engine.compactLot(qint32(i)); }
    /// Working lot `i` to write into (its full record), or to read (a copy).
    Transaction& lotAt(size_t i) { return m_engine.fullLot(qint32(i)); }
    Transaction copyOf(size_t i) const { return m_engine.workingLot(qint32(i)); }

    void step(size_t i, bool accountEnds)
    {
        // A group's summary goes into its first lot, the only one that
        // needs a full record (positioned in place when it is an opening
        // lot); the others are positioned and read on copies.
        const bool opening = trading::IsOpeningTrans(trading::TransType(keysOf(i).nTypeOfTrans));
        Transaction read;
        Transaction& lot = opening && i == m_group.target ? lotAt(i) : (read = copyOf(i));
        bool closed = false;
        if (opening) {
            m_stage = Stage::Walking;
            m_engine.CalcLotPosition(lot, positions::LotPositionMode::Full, m_engine.end());
            const bool open = isHeld(lot.fDispQuant);
            if (currently()) {
                if (open)
                    addHolding(lot, true);
                if (!m_aggregate) {
                    closeCurrent();
                    closed = true;
                }
            } else if (formerly()) {
                if (open) {
                    m_group.openQuantity += lot.fDispQuant;
                } else {
                    addSoldLot(lot);
                    if (!m_aggregate) {
                        // Each sold lot is its own row, with its own figures,
                        // so that the rows add up to the position.
                        closeFormer();
                        clearSold();
                        closed = true;
                    }
                }
            } else if (open) {
                // Held now: what was sold before it no longer counts.
                if (isHeld(m_group.bought)) {
                    m_group.bought = 0;
                    m_group.cost = m_group.value = m_group.proceeds = Currency();
                    forgetSoldLots();
                }
                if (!m_aggregate && i != m_group.target) {
                    // Not aggregating, the held row is this lot's own: a
                    // target moved on to a lot sold later showed that lot,
                    // holding nothing, in place of this one.
                    lotAt(i) = lot;
                    m_group.target = i;
                }
                addHolding(lot, false);
                if (!m_aggregate) {
                    closeEverHeld();
                    closed = true;
                }
            } else if (!isHeld(m_group.openQuantity)) {
                addSoldLot(lot);
            }
        } else if (currently()) {
            closeCurrent();
            closed = true;
        } else if (formerly()) {
            // Not aggregating, the lots this trade closed have their rows
            // already: a second summary would show the position twice.
            if (m_aggregate)
                closeFormer();
            closed = true;
        } else if (!accountEnds) {
            m_group.target = i + 1; // the values carry over
        }

        if (accountEnds && !closed) {
            if (currently())
                closeCurrent();
            else if (formerly())
                closeFormer();
            else if (!m_aggregate && !isHeld(m_group.openQuantity) && !m_group.firstSoldPrice)
                ; // every holding has its row already, and nothing sold is left to sum up
            else if (m_code == HowHeld::EverHeld || isHeld(m_group.openQuantity) || closedFromStart(lot))
                closeEverHeld();
            closed = true; // or dropped
        }
        if (accountEnds)
            m_group = Group{};
        if (closed)
            m_group.target = i + 1;
    }

    /// Held between dates: a group sold out counts when it closed on or after the start.
    bool closedFromStart(const Transaction& lot) const
    {
        const auto closedOpening = [](const Transaction& t) {
            return trading::IsOpeningTrans(trading::TransType(t.nTypeOfTrans)) && !isHeld(t.fDispQuant);
        };
        const QDate start = m_engine.start();
        if (!start.isValid())
            return true;
        if (closedOpening(lot))
            return lot.dtClosed.date() >= start;
        // A group whose target moved on to a close (a lot sold in parts, or
        // two lots each sold) closed when its last sold lot did: the close
        // itself carries no closing date.
        const Transaction target = copyOf(m_group.target);
        const QDateTime closed = trading::IsOpeningTrans(trading::TransType(target.nTypeOfTrans)) ? target.dtClosed
                                                                                                 : m_group.lastClosed;
        return closed.isValid() && closed.date() >= start;
    }

    void addHolding(const Transaction& lot, bool withAverage)
    {
        Group& g = m_group;
        if (withAverage && g.openQuantity + lot.fDispQuant != 0)
            g.averagePrice = Price::fromDouble((g.averagePrice.toDouble() * g.openQuantity
                                                + lot.fDispQuant * lot.fUnitPrice.toDouble())
                                               / (g.openQuantity + lot.fDispQuant));
        g.openQuantity += lot.fDispQuant;
        g.cost += lot.fBasisCost;
        g.value += lot.fMarketVal;
        if (withAverage)
            g.gain += lot.fGainLoss;
    }

    /// Adds an opening lot positioned at the end that holds nothing to the group sold.
    void addSoldLot(const Transaction& lot)
    {
        if (!m_group.lastClosed.isValid() || lot.dtClosed > m_group.lastClosed)
            m_group.lastClosed = lot.dtClosed;
        if (!m_group.firstSoldPrice)
            m_group.firstSoldPrice = lot.fUnitPrice;
        m_group.bought += lot.fBuySellQuant;
        m_group.cost += amountOf(m_engine, lot, trading::QuantityBasis::Bought);
        const auto closes = m_closesOf.values(lot.lPurchaseID);
        for (qsizetype c : closes) {
            const Transaction close = copyOf(size_t(c));
            if (close.lAcctID == lot.lAcctID)
                m_group.proceeds += amountOf(m_engine, close, trading::QuantityBasis::TradedNoMultiplier);
        }
    }

    void clearSold()
    {
        m_group.bought = 0;
        m_group.cost = m_group.proceeds = Currency();
        forgetSoldLots();
    }

    void forgetSoldLots()
    {
        m_group.lastClosed = QDateTime();
        m_group.firstSoldPrice.reset();
    }

    void select(Transaction& target) { m_engine.AddReportRow(target.lPurchaseID); }

    void writeFormerSummary(Transaction& t) const
    {
        const Group& g = m_group;
        // A summary that moved on to a close (a lot sold in parts) shows
        // what the position cost, not the close's own sale price.
        t.fOrigPrice = trading::IsOpeningTrans(trading::TransType(t.nTypeOfTrans)) || !g.firstSoldPrice
                           ? t.fUnitPrice
                           : *g.firstSoldPrice;
        t.fBasisCost = g.cost;
        t.fDispQuant = g.bought;
        t.fMarketVal = Currency();
        t.fSoldQuant = g.proceeds.toDouble();
        t.fGainLoss = g.proceeds - g.cost;
        t.fPercentGL = g.cost.raw() != 0 ? percentOf(t.fGainLoss, g.cost) : 100;
        t.nShortTerm = 1;
    }

    void closeCurrent()
    {
        Group& g = m_group;
        if (isHeld(g.openQuantity)) {
            Transaction& t = lotAt(g.target);
            if (m_aggregate) {
                t.fBasisCost = g.cost;
                t.fDispQuant = g.openQuantity;
                t.fMarketVal = g.value;
                t.fOrigPrice = g.averagePrice;
                t.fGainLoss = g.gain;
                if (g.cost.raw() != 0)
                    t.fPercentGL = percentOf(g.gain, g.cost);
                t.fSoldQuant = 0;
            }
            t.nShortTerm = 0;
            select(t);
        }
        g.openQuantity = 0;
        g.cost = g.value = g.gain = Currency();
        g.averagePrice = Price();
    }

    void closeEverHeld()
    {
        Group& g = m_group;
        Transaction& t = lotAt(g.target);
        if (isHeld(g.openQuantity)) {
            if (m_aggregate) {
                t.fBasisCost = g.cost;
                t.fDispQuant = g.openQuantity;
                t.fMarketVal = g.value;
                t.fSoldQuant = 0;
            }
            g.openQuantity = 0;
            g.cost = g.value = Currency();
            t.nShortTerm = 0;
        } else {
            writeFormerSummary(t);
            g.proceeds = Currency();
            g.bought = 0;
            forgetSoldLots();
        }
        select(t);
    }

    void closeFormer()
    {
        // The values add up over all the account's groups: nothing is cleared.
        if (isHeld(m_group.openQuantity))
            return;
        Transaction& t = lotAt(m_group.target);
        writeFormerSummary(t);
        select(t);
    }

    GetPortData& m_engine;
    HowHeld m_code;
    bool m_aggregate;
    Stage& m_stage;
    QMultiHash<qint32, qsizetype> m_closesOf;
    Group m_group;
};

/// The never-held lots: each product and loaded account without any trade
/// of the product carried up to the end.
std::vector<Transaction> neverHeldLots(DBase& db, const GetPortData& engine)
{
    QList<qint32> accounts;
    for (const positions::Account& a : engine.accounts())
        accounts << a.id;
    QList<qint32> products;
    for (const positions::Product& p : engine.products())
        products << p.id;
    const auto key = [](qint32 account, qint32 product) { return (qint64(account) << 32) | quint32(product); };
    const auto marks = [](qsizetype count) { return QStringList(count, QStringLiteral("?")).join(u','); };
    QSet<qint64> holders;
    const QVariant endBound = QDateTime(engine.end().addDays(1), QTime(0, 0));
    performance::forIdSlices(accounts, [&](qsizetype accountCount, const QVariantList& accountIds) {
        performance::forIdSlices(products, [&](qsizetype productCount, const QVariantList& productIds) {
            db.readRows(QStringLiteral("SELECT DISTINCT acc_id, prod_id FROM trans WHERE acc_id IN (%1) AND prod_id "
                                       "IN (%2) AND carrydate < ?")
                            .arg(marks(accountCount), marks(productCount)),
                        QVariantList() << accountIds << productIds << endBound, [&](QSqlQuery& q) {
                            while (q.next())
                                holders.insert(key(q.value(0).toInt(), q.value(1).toInt()));
                        });
        });
    });
    std::vector<Transaction> lots;
    const auto& loaded = engine.products();
    for (size_t p = 0; p < loaded.size(); ++p) {
        const positions::Product& product = loaded[p];
        for (size_t k = 0; k < engine.accounts().size(); ++k) {
            const qint32 account = engine.accounts()[k].id;
            if (holders.contains(key(account, product.id)))
                continue;
            Transaction& t = lots.emplace_back();
            t.lProdID = product.id;
            t.lAcctID = account;
            t.nProdIndex = qint32(p);
            t.nAcctIndex = qint32(k);
            t.nSecyType = product.prod_cat_sectype;
            t.nAssetClass = product.prod_cat_asset;
            t.nRiskCat = product.riskCategory();
            if (product.price_date.isValid()) {
                t.fCurrMortFactor = product.factor.toDouble();
                t.sCurrFactorDate = QDateTime(product.price_date, QTime(0, 0));
                t.fCurrPrice = product.price;
            }
            t.nShortTerm = 2;
        }
    }
    return lots;
}

} // namespace

CrossReferenceScreening nFirstCrossReference(GetPortData& engine, DBase& db, const CrossReferenceRequest& request)
{
    CrossReferenceScreening screening;
    screening.howHeld = request.howHeld;
    engine.BeginSelection();

    // The products: those named, or those of the categories.
    const QList<qint32> ids = screenedProducts(db, request);
    engine.CloseProducts();
    if (!ids.isEmpty())
        engine.OpenProducts(ids);
    if (!engine.productsLoaded()) {
        screening.noProducts = true;
        return screening;
    }
    if (request.endDatePrices)
        engine.LoadPricesForDate();
    engine.LoadSplits();

    Stage stage = Stage::Preparing;
    try {
        if (request.howHeld == HowHeld::DoesNotHold) {
            stage = Stage::NeverHeld;
            screening.neverHeld = neverHeldLots(db, engine);
        }
        stage = Stage::Reading;
        QVariantList params;
        QString condition;
        if (request.byCategory()) {
            condition = QStringLiteral(" AND prod_id IN (SELECT id FROM products WHERE %1)").arg(categoryCondition(request, params));
        } else {
            QStringList marks;
            for (const positions::Product& p : engine.products()) {
                marks << QStringLiteral("?");
                params << p.id;
            }
            condition = QStringLiteral(" AND prod_id IN (%1)").arg(marks.join(u','));
        }
        condition += QStringLiteral(" AND typeoftrans BETWEEN ? AND ? AND carrydate < ?");
        params << int(trading::TransType::Purchase) << int(trading::TransType::CapitalReturn)
               << QDateTime(engine.end().addDays(1), QTime(0, 0));
        if (!engine.LoadChosenLots(condition, params)) {
            const positions::EngineMessages told = engine.takeMessages();
            throw DbError(DbError::Kind::Other, told.isEmpty() ? QString() : told.first().text);
        }
        ScreeningWalk walk(engine, request.howHeld, request.aggregate, stage);
        walk.run();
    } catch (const std::bad_alloc&) {
        engine.BeginSelection();
        throw;
    } catch (const std::exception& e) {
        // Nothing part-way is reported: no selection, no never-held lots.
        engine.BeginSelection();
        screening.neverHeld.clear();
        screening.message = stageText(stage) + u'\n' + QString::fromUtf8(e.what());
    }
    return screening;
}

bool AssignCrossRefData(CrossReferenceScreening& screening, GetPortData& engine, catalog::RptContainer& rc,
                        positions::ReportRecordColumns& records, bool aggregate)
{
    rc.Clear();
    const QDate zeroDate = trading::transZeroDate().date();
    const auto writeRow = [&](const Transaction& lot) {
        rc.AddNew();
        records.writeAccount(rc, lot.nAcctIndex, engine.accounts().at(size_t(lot.nAcctIndex)).market_val);
        records.writeProduct(rc, lot.nProdIndex);
        lot.CopyToRc(rc, zeroDate);
    };
    if (screening.howHeld == HowHeld::DoesNotHold)
        for (const Transaction& lot : screening.neverHeld)
            writeRow(lot);
    if (engine.reportRows().isEmpty())
        return true;
    if (aggregate) {
        // Made once for a selection, and written again from what was made.
        // A position held and the lots of it sold (ever held) stay apart:
        // folded, the held row counted the sold lots' shares and proceeds.
        if (!engine.aggregatedCurrent() || screening.aggregated.empty())
            engine.AggregateLots(screening.aggregated, [](const Transaction& lot) { return qint32(lot.nShortTerm); });
        for (const Transaction& a : screening.aggregated)
            writeRow(a);
        return true;
    }
    const QList<qint32>& rows = engine.reportRows();
    const QSet<qint32> selected(rows.begin(), rows.end());
    for (qint32 i = 0; i < engine.lotCount(); ++i) {
        const qint32 id = engine.compactLot(i).lPurchaseID;
        if (id != 0 && selected.contains(id))
            writeRow(engine.workingLot(i));
    }
    return true;
}

QList<qint32> AssignCrossRefAccounts(const CrossReferenceScreening& screening, const GetPortData& engine)
{
    QList<qint32> ids;
    QSet<qint32> listed;
    const auto add = [&](qint32 account) {
        if (!listed.contains(account)) {
            listed.insert(account);
            ids << account;
        }
    };
    if (screening.howHeld == HowHeld::DoesNotHold)
        for (const Transaction& lot : screening.neverHeld)
            add(lot.lAcctID);
    const QList<qint32>& rows = engine.reportRows();
    const QSet<qint32> selected(rows.begin(), rows.end());
    for (qint32 i = 0; i < engine.lotCount(); ++i) {
        const positions::LoadedLot& lot = engine.compactLot(i);
        if (lot.lPurchaseID != 0 && selected.contains(lot.lPurchaseID))
            add(lot.lAcctID);
    }
    return ids;
}

} // namespace tavrell::analysis
