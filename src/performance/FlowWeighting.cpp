/*
 * Turns transactions and lots into the money figures that performance history is built from. For
 * flows, CalcContribWithdrawal prices a transaction with FlowAmount, scales it by the days left
 * with WeightedFlow, and adds amount and weight to the series its type affects. For values,
 * CalcMonthEndValue prices a lot from a product whose price date must be valid, and GetPriceOnDate
 * can fill such a product from the database. The flow and lot arithmetic stays in price units
 * until flowMoney rounds it, while WeightedFlow works in whole raw money units and does its own
 * rounding.
 */
#include "performance/FlowWeighting.h"

#include "foundation/DBase.h"
#include "foundation/SqlDialect.h"
#include "performance/AcctHistValues.h"
#include "positions/EngineRecords.h"
#include "positions/LotBook.h"
#include "positions/PortfolioCalc.h"
#include "trading/HalfAway.h"
#include "trading/Transaction.h"

#include <QSqlQuery>
#include <cmath>
#include <cstdlib>

namespace tavrell::performance {

using trading::TransType;
using V = AccountHistoryValue;

namespace {

// Flows are worked in hundred-millionths (a price's unit), where a price, a
// factor and the fees meet, and rounded once to money.
constexpr long double FlowPriceUnit = Price::Scale;
// The number of price units in one raw unit of Currency: flowUnits multiplies by it and flowMoney
// divides by it, so the two must stay inverse.
constexpr long double FlowPerCurrencyRaw = Price::Scale / Currency::Scale;

long double flowUnits(Currency c) { return static_cast<long double>(c.raw()) * FlowPerCurrencyRaw; }
long double flowUnits(Price p) { return static_cast<long double>(p.raw()); }

Currency flowMoney(long double priceUnits)
{
    return Currency::fromRaw(trading::roundHalfAway(priceUnits / FlowPerCurrencyRaw));
}

/// price x factor x quantity, rounded once to money.
Currency lotValue(Price price, Price factor, double quantity)
{
    // The factor is scaled like a price, so it is divided back to a plain ratio first; otherwise
    // the result would carry the price scale twice. A price of 98.50 at factor 0.5 for a quantity
    // of 10 gives 492.50.
    return flowMoney(flowUnits(price) * (flowUnits(factor) / FlowPriceUnit) * static_cast<long double>(quantity));
}

// Decides two things: which opening trades have their fees subtracted in FlowAmount, and which
// lots CalcMonthEndValue forces negative even when their short flag is not set.
bool isShortOpening(TransType type)
{
    return type == TransType::ShortSale || type == TransType::DeliverInShort || type == TransType::OptionWrite;
}

} // namespace

Currency FlowAmount(const trading::Transaction& t)
{
    const long double price = flowUnits(t.fUnitPrice);
    const long double quantity = t.fBuySellQuant;
    const long double fees = flowUnits(t.fMiscFees) + flowUnits(t.fCommissions) + flowUnits(t.fSecFees);
    const long double origFactor = t.fOrigMortFactor;
    const long double currFactor = t.fCurrMortFactor;
    const TransType type = TransType(t.nTypeOfTrans);
    switch (type) {
    case TransType::Purchase: case TransType::DeliverIn: case TransType::ShortSale:
    case TransType::DeliverInShort: case TransType::DeliverInToClient: case TransType::OptionWrite: {
        // The factor lost between original and current is taken off at par, 1.00 per unit, not at
        // the trade price. With price 95, factors 1.0 and 0.9 and quantity 100 this is (95 - 0.1)
        // x 100 = 9490; fees of 10 make a purchase 9500. When both factors are equal the second
        // term vanishes.
        const long double base = (origFactor * price - (origFactor - currFactor) * FlowPriceUnit) * quantity;
        return isShortOpening(type) ? flowMoney(std::fabs(base - fees)) : flowMoney(base + fees);
    }
    case TransType::DeliverInToStreet: case TransType::DeliverOutFromStreet: case TransType::OptionExercise:
    case TransType::OptionAssignment: case TransType::OptionExpire:
        // Price and quantity are ignored here, so without fees the flow is 0.
        return flowMoney(fees);
    case TransType::Sale: case TransType::DeliverOut: case TransType::ShortCover: case TransType::DeliverOutShort:
    case TransType::DeliverOutFromClient: case TransType::OptionCover: {
        const long double base = currFactor * price * quantity;
        const bool cover = type == TransType::ShortCover || type == TransType::DeliverOutShort
                        || type == TransType::OptionCover;
        return cover ? flowMoney(std::fabs(base + fees)) : flowMoney(base - fees);
    }
    case TransType::FundsIn:
        return flowMoney(quantity * price - fees);
    case TransType::FundsOut: case TransType::TaxForeign: case TransType::TaxFederal: case TransType::TaxState:
    case TransType::TaxLocal: case TransType::MarginInterestPaid:
        return flowMoney(quantity * price + fees);
    default:
        // Depends on the numeric order of the enum: a type whose number lies from CapitalReturn to
        // FeeOther and has no case above is valued as quantity times price, with its fees left
        // out. Renumbering the enum changes which types land here.
        if (t.nTypeOfTrans >= int(TransType::CapitalReturn) && t.nTypeOfTrans <= int(TransType::FeeOther))
            return flowMoney(quantity * price);
        return Currency();
    }
}

Currency WeightedFlow(Currency amount, qint64 remainingDays, qint64 periodDays)
{
    if (periodDays <= 0)
        return Currency();
    // amount x remaining / days without a product that could overflow: the
    // whole part of amount / days times the days, then the rest, rounded once.
    const std::int64_t raw = amount.raw();
    // Division truncates toward zero, so the whole part and the rest share the amount's sign. Raw
    // 100 with 10 of 30 days left: whole 3, rest 10, restTimes 100, magnitude (200 + 30) / 60 = 3,
    // result 3 x 10 + 3 = 33.
    const std::int64_t whole = raw / periodDays;
    const std::int64_t rest = raw % periodDays;
    const std::int64_t restTimes = rest * remainingDays;
    // Adding half the divisor before an integer division rounds halves up, and working on the
    // absolute value makes that away from zero once the sign is put back. Raw 1 with 15 of 30 days
    // gives (30 + 30) / 60 = 1, and raw -1 gives -1.
    const std::int64_t magnitude = (2 * std::llabs(restTimes) + periodDays) / (2 * periodDays);
    return Currency::fromRaw(whole * remainingDays + (restTimes < 0 ? -magnitude : magnitude));
}

void CalcContribWithdrawal(const trading::Transaction& t, AcctHistValues& ahv, const QDate& start, const QDate& end,
                           qint32 series)
{
    const TransType type = TransType(t.nTypeOfTrans);
    if ((type == TransType::DeliverIn || type == TransType::DeliverInShort) && t.bFromDistFlag)
        return;
    const QDate day = t.TransDate.date();
    if (day > end || day < start)
        return;
    // Also an order-dependent test: types numbered from Reinvestment up leave the table untouched,
    // so they never reach the default branches below, which would book them as fees.
    if (t.nTypeOfTrans < 0 || t.nTypeOfTrans >= int(TransType::Reinvestment))
        return;

    const Currency a = FlowAmount(t);
    // The trade day itself is not among the remaining days, but the period counts both ends. In a
    // 30-day period a flow on the first day weighs 29/30 and one on the last day weighs 0.
    const Currency w = WeightedFlow(a, day.daysTo(end), start.daysTo(end) + 1);
    const qint32 account = qint32(BalType::WholeAccount);
    const qint32 cls = qint32(AssetClassToValueType(t.nAssetClass));
    const qint32 cash = qint32(BalType::Cash);
    const auto add = [&ahv](qint32 s, V code, Currency value) { ahv.vAddValue(value, code, s); };
    // A flow into a series: its amount as a contribution, its weight added.
    const auto in = [&](qint32 s) { add(s, V::CapBaseCorrection, w); add(s, V::Contributions, a); };
    // A flow out of a series: its amount as a withdrawal, its weight taken off.
    const auto out = [&](qint32 s) { add(s, V::CapBaseCorrection, -w); add(s, V::Withdrawals, a); };

    // Seen from a single series, money put into a position is a contribution and money taken out
    // is a withdrawal, so covering a short counts as in and opening one as out. No other series
    // receives the opposite side.
    if (series >= 0) {
        switch (type) {
        case TransType::Purchase: case TransType::DeliverIn: case TransType::DeliverInToClient:
        case TransType::ShortCover: case TransType::DeliverOutShort: case TransType::OptionCover:
            in(series);
            break;
        case TransType::ShortSale: case TransType::DeliverInShort: case TransType::OptionWrite:
        case TransType::Sale: case TransType::DeliverOut: case TransType::DeliverOutFromClient:
            out(series);
            break;
        case TransType::CapitalReturn:
            add(series, V::Withdrawals, a);
            add(series, V::CapBaseCorrection, -w);
            add(series, V::CapitalReturns, a);
            break;
        // Income is added without a weight, so it leaves the capital base of this series
        // unchanged.
        case TransType::CapGainsDist: add(series, V::CapitalGains, a); break;
        case TransType::DividendIncome: add(series, V::Dividends, a); break;
        case TransType::DividendShort: add(series, V::Dividends, -a); break;
        case TransType::InterestIncome: add(series, V::Interest, a); break;
        case TransType::InterestShort: add(series, V::Interest, -a); break;
        case TransType::FundsIn: case TransType::FundsOut: case TransType::TaxForeign: case TransType::TaxFederal:
        case TransType::TaxState: case TransType::TaxLocal:
            break; // flows of the account's cash, not of a security
        default: // street deliveries, option exercises, expenses and fees
            add(series, V::Fees, a);
            break;
        }
        return;
    }

    switch (type) {
    // A trade against cash moves money inside the account, so the whole-account series gets
    // nothing. A purchase of 900 with 10 of 30 days left gives the asset class a contribution of
    // 900 and a correction of +300, and Cash a withdrawal of 900 and a correction of -300.
    case TransType::Purchase: case TransType::ShortCover: case TransType::OptionCover:
        in(cls);
        out(cash);
        break;
    // Securities that arrive or leave without payment change the account and its asset class, and
    // Cash has no part in it.
    case TransType::DeliverIn: case TransType::DeliverInToClient: case TransType::DeliverOutShort:
        in(account);
        in(cls);
        break;
    case TransType::ShortSale: case TransType::OptionWrite: case TransType::Sale:
        out(cls);
        in(cash);
        break;
    case TransType::DeliverInShort: case TransType::DeliverOut: case TransType::DeliverOutFromClient:
        out(account);
        out(cls);
        break;
    // The account carries both amount and weight; Cash records the withdrawal without a
    // capital-base correction.
    case TransType::DeliverInToStreet: case TransType::DeliverOutFromStreet: case TransType::OptionExercise:
    case TransType::OptionAssignment: case TransType::OptionExpire: case TransType::FundsOut:
    case TransType::TaxForeign: case TransType::TaxFederal: case TransType::TaxState: case TransType::TaxLocal:
        out(account);
        add(cash, V::Withdrawals, a);
        break;
    case TransType::CapitalReturn:
        add(account, V::CapitalReturns, a);
        add(cls, V::Withdrawals, a);
        add(cls, V::CapBaseCorrection, -w);
        add(cls, V::CapitalReturns, a);
        in(cash);
        break;
    case TransType::FundsIn:
        in(account);
        add(cash, V::Contributions, a);
        break;
    case TransType::CapGainsDist:
        add(account, V::CapitalGains, a);
        add(cls, V::CapitalGains, a);
        add(cash, V::Contributions, a);
        break;
    case TransType::DividendIncome: case TransType::InterestIncome: {
        const V code = type == TransType::DividendIncome ? V::Dividends : V::Interest;
        add(account, code, a);
        add(cls, code, a);
        in(cash);
        break;
    }
    // Income owed on a short position is a cost: FlowAmount's value is negated for the account and
    // the class, while Cash books the amount unnegated as a withdrawal.
    case TransType::DividendShort: case TransType::InterestShort: {
        const V code = type == TransType::DividendShort ? V::Dividends : V::Interest;
        add(account, code, -a);
        add(cls, code, -a);
        out(cash);
        break;
    }
    default: // expenses, fees and margin interest paid
        add(account, V::Fees, a);
        add(cash, V::Fees, a);
        break;
    }
}

MonthEndValue CalcMonthEndValue(const trading::Transaction& t, const QDate& asOf, const positions::Product& product,
                                trading::SecurityType baseType)
{
    MonthEndValue value;
    // Tested before the price, so a lot that is closed within the tolerance is Valued at 0 even
    // when its product has no price.
    if (std::abs(t.fQuanOnHand) <= positions::ClosedLotTolerance)
        return value;
    if (!product.price_date.isValid()) {
        value.status = MonthEndValue::Status::PriceMissing;
        return value;
    }
    value.marketValue = lotValue(product.price, product.factor, t.fQuanOnHand);
    const QDate anchor = product.div_date.isValid() ? product.div_date : product.expiration_date;
    if (anchor.isValid()) {
        // A missing dividend counts as 0 and a missing frequency as None. The result is income per
        // unit, which lotValue then scales by factor and quantity just as it does the price.
        const Price perUnit = positions::CalcAccruedIncome(
            anchor, asOf, product.dividend.value_or(Currency()),
            positions::PaymentFrequency(product.div_freq.value_or(int(positions::PaymentFrequency::None))), baseType);
        value.accruedIncome = lotValue(perUnit, product.factor, t.fQuanOnHand);
    }
    // Taking the absolute value before negating makes the result negative whichever sign the
    // quantity on hand carries; a plain negation would turn an already negative value positive.
    if (isShortOpening(TransType(t.nTypeOfTrans)) || t.bIsShortFlag) {
        value.marketValue = Currency::fromRaw(-std::llabs(value.marketValue.raw()));
        value.accruedIncome = Currency::fromRaw(-std::llabs(value.accruedIncome.raw()));
    }
    return value;
}

MonthEndValue CalcMonthEndValue(const trading::Transaction& t, const QDate& asOf,
                                std::span<const positions::Product> products,
                                const std::function<trading::SecurityType(qint32 productType)>& baseTypeOf)
{
    if (t.nProdIndex < 0 || size_t(t.nProdIndex) >= products.size()) {
        MonthEndValue failed;
        failed.status = MonthEndValue::Status::Error;
        failed.error = QStringLiteral("The product %1 of trade %2 is not loaded.").arg(t.lProdID).arg(t.lPurchaseID);
        return failed;
    }
    const positions::Product& product = products[size_t(t.nProdIndex)];
    // The base type is looked up only once the index has proved valid. baseTypeOf must hold a
    // callable, since calling an empty std::function throws.
    return CalcMonthEndValue(t, asOf, product, baseTypeOf(product.prod_cat_sectype));
}

bool GetPriceOnDate(DBase& db, qint32 prodId, const QDate& date, positions::Product& product)
{
    bool found = false;
    // The half-open range from midnight to the next midnight matches a row stored with any time of
    // that day, and the descending id puts the row that counts first.
    db.readRows(QStringLiteral("SELECT price, factor, price_date FROM price "
                               "WHERE prod_id = ? AND price_date >= ? AND price_date < ? ORDER BY id DESC"),
                {prodId, QDateTime(date, QTime(0, 0)), QDateTime(date.addDays(1), QTime(0, 0))},
                [&](QSqlQuery& q) {
                    // This return leaves only the callback; found stays false and product has not
                    // been touched yet.
                    if (!q.next())
                        return;
                    product.price = SqlDialect::fromStorage(q.value(0), ColumnType::Price).value<Price>();
                    // A row that keeps no factor is not factored.
                    product.factor = q.value(1).isNull() ? Price::fromRaw(Price::Scale)
                                                         : Price::fromDouble(q.value(1).toDouble());
                    // CalcMonthEndValue takes a valid price_date as the sign that a price exists,
                    // so the date has to be copied together with the price.
                    product.price_date = SqlDialect::dateFromStorage(q.value(2)).date();
                    found = true;
                });
    return found;
}

} // namespace tavrell::performance
