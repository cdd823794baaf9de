#include "performance/RealizedGains.h"

#include "foundation/DBase.h"
#include "foundation/SqlDialect.h"
#include "performance/IdSlices.h"
#include "performance/PerfValues.h"
#include "positions/GetPortData.h"
#include "trading/HalfAway.h"
#include "trading/PortfolioLookups.h"
#include "trading/TransAmounts.h"

#include <QSqlQuery>
#include <optional>

namespace tavrell::performance {

namespace {

using trading::TransType;

bool isHandledClose(qint32 type)
{
    switch (TransType(type)) {
    case TransType::Sale:
    case TransType::DeliverOut:
    case TransType::ShortCover:
    case TransType::DeliverOutShort:
    case TransType::DeliverOutFromClient:
    case TransType::OptionCover:
    case TransType::OptionExpire:
        return true;
    default:
        return false;
    }
}

/// How many units one unit held after `after` became by `through`.
long double splitRatio(const positions::GetPortData& engine, qint32 prodId, const QDate& after, const QDate& through)
{
    long double ratio = 1;
    for (const trading::SplitRow& split : engine.splitsOf(prodId)) {
        const QDate day = split.splitDate.date();
        if (split.isApplicable() && day > after && day <= through)
            ratio *= split.quantFactor;
    }
    return ratio;
}

QDateTime gainDay(const QDate& day)
{
    return QDateTime(day, QTime(0, 0));
}

} // namespace

bool IsCashLikeProduct(const QString& symbol)
{
    return symbol == u"***FUNDS***" || symbol == u"****EXP****" || symbol == u"***CASH***";
}

RealizedGains::RealizedGains(positions::GetPortData& engine, DBase& db, const QDate& openingMonthEnd)
    : m_engine(engine)
    , m_openingMonthEnd(openingMonthEnd)
{
    QList<qint32> productIds;
    for (const positions::Product& p : engine.products())
        productIds << p.id;
    // Of two rows of one product on the day, the later one counts, as in
    // every other valuation.
    forIdSlices(productIds, [&](qsizetype count, QVariantList params) {
        params << gainDay(openingMonthEnd) << gainDay(openingMonthEnd.addDays(1));
        db.readRows(QStringLiteral("SELECT prod_id, price, factor FROM price WHERE prod_id IN (%1) "
                                   "AND price_date >= ? AND price_date < ? ORDER BY id")
                        .arg(SqlDialect::boundMarks(count)),
                    params, [&](QSqlQuery& q) {
                        while (q.next())
                            m_startPrices.insert(q.value(0).toInt(),
                                                 {SqlDialect::fromStorage(q.value(1), ColumnType::Price).value<Price>(),
                                                  q.value(2).toDouble()});
                    });
    });
    if (!engine.splitsLoaded())
        engine.LoadSplits();
    for (qint32 i = engine.lotCount() - 1; i >= 0; --i)
        m_lotOfPurchase.insert(engine.compactLot(i).lPurchaseID, i);
}

void RealizedGains::add(PerfValues& values, const GainWindow& window, GainSeries series) const
{
    const QDate firstDayOfRun = m_openingMonthEnd.addDays(1);
    // The money the trades moved, options without the contract multiplier:
    // the start values, the positions and the month-end history count an
    // option's quantity as units, and a gain of one hundred times the
    // proceeds left the report's unrealized figure to take it back.
    const trading::AmountOptions valueMode = trading::AmountOptions::cashOfTrade();
    for (qint32 i = 0; i < m_engine.lotCount(); ++i) {
        const positions::LoadedLot& keys = m_engine.compactLot(i);
        const QDate saleDay = keys.TransDate.date();
        if (!isHandledClose(keys.nTypeOfTrans) || saleDay < window.from || saleDay > window.through)
            continue;
        const trading::Transaction sale = m_engine.workingLot(i);
        const positions::Product* product = m_engine.product(sale.lProdID);
        if (!product)
            continue;
        if (series == GainSeries::Security && IsCashLikeProduct(product->symbol))
            continue;
        const TransType saleType = TransType(sale.nTypeOfTrans);
        const bool shortClose = saleType == TransType::ShortCover || saleType == TransType::DeliverOutShort
                                || saleType == TransType::OptionCover || sale.bIsShortFlag;
        // Closing a short position pays its net amount: it enters the gain
        // with the sign of the negated quantity and cost it is set against.
        Currency proceeds =
            trading::netValueOf(sale, valueMode, trading::GetBaseSecyType(sale.nSecyType, m_engine.choices()));
        if (shortClose)
            proceeds = -proceeds;
        const double quantity = shortClose ? -sale.fBuySellQuant : sale.fBuySellQuant;

        std::optional<Currency> gain;
        const auto opening = m_lotOfPurchase.constFind(sale.lBuyID);
        if (opening != m_lotOfPurchase.cend() && m_engine.compactLot(*opening).TransDate.date() >= firstDayOfRun) {
            const trading::Transaction lot = m_engine.workingLot(*opening);
            const TransType lotType = TransType(lot.nTypeOfTrans);
            Currency cost =
                trading::netValueOf(lot, valueMode, trading::GetBaseSecyType(lot.nSecyType, m_engine.choices()));
            if (lotType == TransType::ShortSale || lotType == TransType::DeliverInShort
                || lotType == TransType::OptionWrite || sale.bIsShortFlag)
                cost = -cost;
            // The sale's quantity is in units after any split since the
            // purchase: the lot's share sold is taken in the same units.
            const long double lotUnits = static_cast<long double>(lot.fBuySellQuant)
                                         * splitRatio(m_engine, lot.lProdID, lot.TransDate.date(), saleDay);
            if (lotUnits != 0)
                cost = Currency::fromRaw(trading::roundHalfAway(cost.raw() * (sale.fBuySellQuant / lotUnits)));
            gain = proceeds - cost;
        } else if (const auto start = m_startPrices.constFind(sale.lProdID); start != m_startPrices.cend()) {
            // The start price is per unit held at the opening month end.
            const long double unitsAtStart = quantity / splitRatio(m_engine, sale.lProdID, m_openingMonthEnd, saleDay);
            const long double value =
                static_cast<long double>(start->price.raw()) / Price::Scale * unitsAtStart * start->factor;
            gain = proceeds - Currency::fromRaw(trading::roundHalfAway(value * Currency::Scale));
        } else {
            m_engine.missingPrices().AddMissingPrice(product->id, product->symbol, m_openingMonthEnd);
        }
        if (!gain)
            continue;
        if (series == GainSeries::Security) {
            values.vAddValue(*gain, PerfValueCode::RealizedGainLoss, m_engine.productIndex(sale.lProdID));
            continue;
        }
        const qint32 assetSeries = qint32(AssetClassToValueType(product->prod_cat_asset));
        if (assetSeries != 0)
            values.vAddValue(*gain, PerfValueCode::RealizedGainLoss, assetSeries);
        values.vAddValue(*gain, PerfValueCode::RealizedGainLoss, 0);
    }
}

} // namespace tavrell::performance
