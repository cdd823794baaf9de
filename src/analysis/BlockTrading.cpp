#include "analysis/BlockTrading.h"

#include "foundation/ExactDivision.h"
#include "catalog/RptContainer.h"
#include "foundation/CodeLists.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/FieldFormat.h"
#include "foundation/SqlDialect.h"
#include "performance/AccountHistory.h"
#include "performance/AcctHistValues.h"
#include "performance/IdSlices.h"
#include "positions/GetPortData.h"
#include "positions/LotBook.h"
#include "trading/PortfolioLookups.h"

#include <QSqlQuery>
#include <cmath>
#include <optional>

namespace tavrell::analysis {

namespace {

enum Base { ProductType = 0, AssetClassBase = 1, Industry = 2, TotalPortfolio = 3 };
enum Show { SalesOnly = 0, BuysOnly = 1 };
constexpr int CashClass = 2;

/// The industry code of each loaded product, by id.
QHash<qint32, qint32> industriesOf(const positions::GetPortData& engine, DBase& db)
{
    QList<qint32> ids;
    for (const positions::Product& p : engine.products())
        ids << p.id;
    QHash<qint32, qint32> industry;
    performance::forIdSlices(ids, [&](qsizetype count, const QVariantList& params) {
        db.readRows(QStringLiteral("SELECT id, ind_cat FROM products WHERE id IN (%1)")
                        .arg(QStringList(count, QStringLiteral("?")).join(u',')),
                    params, [&](QSqlQuery& q) {
                        while (q.next())
                            industry.insert(q.value(0).toInt(), q.value(1).toInt());
                    });
    });
    return industry;
}

bool inBase(const BlockTradeRun& run, const positions::LoadedLot& lot, const ChoiceCache& choices,
            const QHash<qint32, qint32>& industries)
{
    switch (run.criteria.percentageBasis) {
    case ProductType: return trading::GetBaseSecyType(lot.nSecyType, choices) == run.securityType;
    case AssetClassBase: return lot.nAssetClass == run.assetClass;
    case Industry: return industries.value(lot.lProdID) == run.industry;
    default: return true;
    }
}

bool cashInBase(const BlockTradeRun& run)
{
    return run.criteria.percentageBasis == TotalPortfolio
        || (run.criteria.percentageBasis == AssetClassBase && run.assetClass == CashClass);
}

} // namespace

BlockTradeRun nFirstBlockTrade(positions::GetPortData& engine, DBase& db, const BlockTradeAsk& ask)
{
    BlockTradeRun run;
    engine.BeginSelection();
    engine.CloseProducts();
    if (!engine.LoadProducts(false))
        return run;
    const std::optional<performance::BlockTradeCriteria> criteria = ask ? ask() : std::nullopt;
    if (!criteria) {
        run.result = -1;
        return run;
    }
    run.criteria = *criteria;
    // The base comes from the product's own codes, not from the names shown.
    bool found = false;
    db.readRows(QStringLiteral("SELECT symbol, prod_cat_sectype, prod_cat_asset, ind_cat FROM products WHERE id = ?"),
                {run.criteria.productId}, [&](QSqlQuery& q) {
                    if (!q.next())
                        return;
                    found = true;
                    run.symbol = q.value(0).toString();
                    run.productType = q.value(1).toInt();
                    run.assetClass = q.value(2).toInt();
                    run.industry = q.value(3).toInt();
                });
    // Deleted at another workstation since it was chosen: a trade of it, in
    // a base of codes it no longer has, would be worked out for nothing.
    if (!found) {
        run.productGone = true;
        return run;
    }
    run.securityType = trading::GetBaseSecyType(run.productType, engine.choices());
    const QHash<qint32, qint32> industries =
        run.criteria.percentageBasis == Industry ? industriesOf(engine, db) : QHash<qint32, qint32>();

    if (!engine.LoadTransactions(positions::LotRequest::Positions, {}, true)) {
        const positions::EngineMessages told = engine.takeMessages();
        throw DbError(DbError::Kind::Other, told.isEmpty() ? QString() : told.first().text);
    }
    engine.LoadSplits();
    for (qint32 i = 0; i < engine.lotCount(); ++i) {
        const positions::LoadedLot& keys = engine.compactLot(i);
        if (!trading::IsOpeningTrans(trading::TransType(keys.nTypeOfTrans)) || !inBase(run, keys, engine.choices(), industries))
            continue;
        if (engine.positionHeldLot(i, engine.end()))
            engine.AddReportRow(keys.lPurchaseID);
    }
    if (engine.reportRowCount() > 0)
        engine.AggregateLots(run.positions);
    run.result = qint32(engine.accounts().size());
    return run;
}

QHash<qint32, Currency> cashAtEnd(const positions::GetPortData& engine, DBase& db, const Visibility& visibility)
{
    QHash<qint32, Currency> cash;
    if (engine.endIsToday()) {
        for (const positions::Account& a : engine.accounts())
            cash.insert(a.id, a.cashbal - a.debtbal);
        return cash;
    }
    // A past day: the month-end history before the day's month and the
    // trades since, as an account's value on any day is worked out.
    const QDate day = engine.end();
    const QDate monthStart(day.year(), day.month(), 1);
    for (const positions::Account& a : engine.accounts()) {
        positions::GetPortData own(db, engine.choices());
        positions::SetupRequest setup;
        setup.accounts = {a.id};
        setup.start = monthStart;
        setup.end = day;
        setup.visibility = visibility;
        const positions::SetupResult result = own.GetPortData2(setup, false);
        if (result == positions::SetupResult::Error || !own.account(a.id))
            continue;
        performance::AcctHistValues ahv;
        ahv.vInitializeAccountHistory(1, 0);
        performance::AccountHistory history(own, false);
        if (history.nGetAccountHistory(ahv, monthStart, own.end()).ok())
            cash.insert(a.id, ahv.dGetValue(performance::AccountHistoryValue::CashBalance,
                                            qint32(performance::BalType::Cash)));
    }
    return cash;
}

namespace {

/// Shares are worked out in hundred-millionths, far finer than any holding.
constexpr std::int64_t ShareUnits = 100000000;
/// Beyond this a product of the exact figures would not fit in 128 bits.
constexpr long double WideLimit = 1e37L;

/// `value` rounded to a whole count; AmountOutOfRange where the exact
/// arithmetic cannot hold it.
WideInt wholeCount(long double value)
{
    if (!std::isfinite(value) || std::fabs(value) > WideLimit)
        throw AmountOutOfRange();
    return static_cast<WideInt>(std::roundl(value));
}

} // namespace

BlockTradeLine blockTradeLine(const performance::BlockTradeCriteria& c, Currency baseValue, double sharesOwned,
                              Currency productValue, Currency cash)
{
    BlockTradeLine line{.baseValue = baseValue, .sharesOwned = sharesOwned, .productValue = productValue, .cash = cash};
    // Exact throughout: in binary fractions a target of a lot and a half
    // came out a hair short of it as often as not (9 % of 100,000 at 2.40
    // is 3,750 shares, which went down to 3,700 rather than up to 3,800).
    // The cost and the percentage in hundred-millionths, the holding in share units.
    const WideInt cost = WideInt(c.price.raw()) + c.commission.raw();
    const WideInt percent = wholeCount(static_cast<long double>(c.percentage) * ShareUnits);
    const WideInt owned = wholeCount(static_cast<long double>(sharesOwned) * ShareUnits);
    // Without a cost there is no target: the need is what is owned, sold.
    const WideInt costSize = cost == 0 ? 1 : cost < 0 ? -cost : cost;
    if (std::fabs(static_cast<long double>(percent) * baseValue.raw() * 100) > WideLimit
        || std::fabs(static_cast<long double>(owned) * static_cast<long double>(costSize)) > WideLimit)
        throw AmountOutOfRange();
    // The need in share units is `needed / costSize`: the target, percent /
    // 100 x base / cost, less what is owned.
    const WideInt target = cost == 0 ? 0 : (cost < 0 ? -1 : 1) * percent * baseValue.raw() * 100;
    const WideInt needed = target - owned * costSize;
    // The need as a whole count of share units, once it is one.
    std::optional<WideInt> units;
    if (c.lotSize >= 1 && c.roundShares) {
        // Half away from zero, to whole lots: (need +- lot / 2) / lot, cut toward zero.
        const WideInt lot = wholeCount(static_cast<long double>(c.lotSize) * ShareUnits);
        if (std::fabs(static_cast<long double>(lot) * static_cast<long double>(costSize)) > WideLimit)
            throw AmountOutOfRange();
        const WideInt span = lot * costSize;
        units = (needed >= 0 ? 2 * needed + span : 2 * needed - span) / (2 * span) * lot;
    }
    // A sale never exceeds the holding.
    if (units ? *units < 0 && -*units > owned : needed < 0 && -needed > owned * costSize)
        units = -owned;
    constexpr WideInt UnitsPerCurrencyRaw = WideInt(Price::Scale) * ShareUnits / Currency::Scale;
    if (units) {
        if (std::fabs(static_cast<long double>(cost) * static_cast<long double>(*units)) > WideLimit)
            throw AmountOutOfRange();
        line.sharesNeeded = double(narrowedRaw(*units)) / ShareUnits;
        line.cashNeeded = Currency::fromRaw(divideHalfAway(cost * *units, UnitsPerCurrencyRaw));
    } else {
        line.sharesNeeded = double(divideHalfAway(needed, costSize)) / ShareUnits;
        // The cost times needed / costSize is needed itself, signed as the cost.
        line.cashNeeded =
            cost == 0 ? Currency() : Currency::fromRaw(divideHalfAway(cost < 0 ? -needed : needed, UnitsPerCurrencyRaw));
    }
    line.finalCash = cash - line.cashNeeded;
    return line;
}

QString blockTradeDescription(const BlockTradeRun& run, const ChoiceCache& choices)
{
    const performance::BlockTradeCriteria& c = run.criteria;
    QString base;
    switch (c.percentageBasis) {
    case ProductType: base = trading::GetProductTypeName(run.productType, choices); break;
    case AssetClassBase: base = trading::assetClassNames().value(run.assetClass); break;
    case Industry: base = QStringLiteral("industry category"); break;
    default: base = QStringLiteral("total portfolio"); break;
    }
    QString text = run.symbol + QStringLiteral(" at ") + FormatFieldValue(QVariant::fromValue(c.price), FieldType::Currency, -1, true)
                 + QStringLiteral(" to attain ") + FormatFieldValue(c.percentage, FieldType::Number, 2, true)
                 + QStringLiteral("% of ") + base;
    if (c.show == SalesOnly)
        text += QStringLiteral(" (Sales Only)");
    else if (c.show == BuysOnly)
        text += QStringLiteral(" (Buys Only)");
    return text;
}

void AssignBlockTradingData(const BlockTradeRun& run, const positions::GetPortData& engine,
                            const QHash<qint32, Currency>& cash, catalog::RptContainer& rc,
                            positions::ReportRecordColumns& records)
{
    const size_t accounts = engine.accounts().size();
    std::vector<Currency> baseValue(accounts);
    std::vector<double> owned(accounts, 0);
    std::vector<Currency> productValue(accounts);
    std::vector<Currency> accountCash(accounts);
    // The whole portfolio, and the cash class, count the account's cash,
    // also when it holds nothing else.
    for (size_t k = 0; k < accounts; ++k) {
        accountCash[k] = cash.value(engine.accounts()[k].id);
        if (cashInBase(run))
            baseValue[k] = accountCash[k];
    }
    for (const trading::Transaction& p : run.positions) {
        const size_t k = size_t(p.nAcctIndex);
        if (k >= accounts)
            continue;
        baseValue[k] += p.fMarketVal;
        if (p.lProdID == run.criteria.productId) {
            owned[k] += p.fQuanOnHand;
            productValue[k] += p.fMarketVal;
        }
    }
    const QString description = blockTradeDescription(run, engine.choices());
    for (size_t k = 0; k < accounts; ++k) {
        const BlockTradeLine line = blockTradeLine(run.criteria, baseValue[k], owned[k], productValue[k], accountCash[k]);
        if ((run.criteria.show == SalesOnly && line.sharesNeeded > 0) || (run.criteria.show == BuysOnly && line.sharesNeeded < 0))
            continue;
        rc.AddNew();
        records.writeAccount(rc, qint32(k), engine.accounts()[k].market_val);
        for (int column = 0; column < rc.FieldCount(); ++column) {
            const QString name = rc.fields(column);
            const QString field = name.mid(name.indexOf(u'.') + 1).toLower();
            if (field == u"description")
                rc.setCols(column, description);
            else if (field == u"marketval")
                rc.setCols(column, QVariant::fromValue(line.baseValue));
            else if (field == u"sharesowned")
                rc.setCols(column, line.sharesOwned);
            else if (field == u"prodval")
                rc.setCols(column, QVariant::fromValue(line.productValue));
            else if (field == u"sharesneeded")
                rc.setCols(column, line.sharesNeeded);
            else if (field == u"cashneeded")
                rc.setCols(column, QVariant::fromValue(line.cashNeeded));
            else if (field == u"finalcash")
                rc.setCols(column, QVariant::fromValue(line.finalCash));
        }
    }
}

} // namespace tavrell::analysis
