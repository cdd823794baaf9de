/*
 * Relates a trade's price, quantity, factor and fees to its net value, and solves whichever figure
 * is asked for. The transaction type gives a group that decides the sign of the fees, the options
 * choose the quantity, factor and price, and one switch then does the arithmetic in price units.
 * Solving a price or quantity writes into the caller's trade, while a net value leaves it alone.
 * The display path reads a cursor row into a local trade and goes through the same calculation.
 */
#include "trading/TransAmounts.h"
#include "trading/HalfAway.h"

#include "foundation/RecSet.h"
#include "trading/PortfolioLookups.h"
#include "trading/TransactionRows.h"

#include <cmath>

namespace tavrell::trading {

namespace {

// Amounts are worked in hundred-millionths (a Price's unit), so that a
// price, a fee and a fee per unit meet in one scale and the result is
// rounded once.
constexpr long double PriceUnit = Price::Scale;
// With four-decimal currency this is 100,000,000 / 10,000 = 10,000 price units to one raw currency
// unit. Price::Scale has to stay a whole multiple of Currency::Scale, or every conversion here
// drifts.
constexpr long double PerCurrencyRaw = Price::Scale / Currency::Scale;

// The single rounding step for net values: 100,500,000,000 price units become 10,050,000 raw,
// which is 1005.0000.
Currency currencyOf(long double priceUnits)
{
    return Currency::fromRaw(roundHalfAway(priceUnits / PerCurrencyRaw));
}

// Brings money to the scale of a price: 5.00 is 50,000 raw as currency and becomes 500,000,000,
// the same number a price of 5.00 gives, so the two can be added.
long double unitsOf(Currency c) { return static_cast<long double>(c.raw()) * PerCurrencyRaw; }
long double unitsOf(Price p) { return static_cast<long double>(p.raw()); }

constexpr int Contract = 100; // shares per option contract

bool isOptionExerciseType(TransType type)
{
    return type == TransType::OptionExercise || type == TransType::OptionAssignment || type == TransType::OptionExpire;
}

} // namespace

// A type added to TransType falls into Other until it is listed here, and CalcTransAmount then
// computes nothing for it.
AmountGroup amountGroupOf(TransType type)
{
    switch (type) {
    case TransType::Purchase: case TransType::DeliverIn: case TransType::DeliverInShort:
    case TransType::DeliverInToClient: case TransType::ShortCover: case TransType::OptionCover:
    case TransType::FundsOut: case TransType::TaxForeign: case TransType::TaxFederal: case TransType::TaxState:
    case TransType::TaxLocal: case TransType::DividendShort: case TransType::InterestShort:
    case TransType::MarginInterestPaid:
        return AmountGroup::Paying;
    case TransType::ShortSale: case TransType::OptionWrite: case TransType::DeliverInToStreet:
    case TransType::DeliverOutFromStreet: case TransType::Sale: case TransType::DeliverOut:
    case TransType::DeliverOutShort: case TransType::DeliverOutFromClient: case TransType::OptionExercise:
    case TransType::OptionAssignment: case TransType::OptionExpire: case TransType::CapitalReturn:
    case TransType::FundsIn: case TransType::CapGainsDist: case TransType::DividendIncome:
    case TransType::InterestIncome:
        return AmountGroup::Receiving;
    case TransType::Expense: case TransType::FeeAccounting: case TransType::FeeManagerial:
    case TransType::FeeAdministrative: case TransType::FeeAdvisory: case TransType::FeeSec: case TransType::FeeLegal:
    case TransType::FeeOther:
        return AmountGroup::Expense;
    default:
        return AmountGroup::Other;
    }
}

TransAmountResult CalcTransAmount(Transaction& t, const AmountOptions& options, SecurityType baseType, Currency given)
{
    TransAmountResult result;
    const TransType type = TransType(t.nTypeOfTrans);
    const AmountGroup group = amountGroupOf(type);
    if (group == AmountGroup::Other)
        return result;

    // The one way to leave the multiplier out is the traded basis of -1 with
    // the trade formula; with the basis formula -1 is an on-hand basis.
    QuantityBasis basis = options.basis;
    bool multiplier = true;
    if (basis == QuantityBasis::TradedNoMultiplier && options.formula == AmountFormula::Trade) {
        multiplier = false;
        basis = QuantityBasis::Traded;
    }
    // A lot's quantities only ever give a net value.
    const AmountSolve solve = basis == QuantityBasis::Traded ? options.solve : AmountSolve::NetValue;
    if (solve != AmountSolve::NetValue && solve != AmountSolve::UnitPrice && solve != AmountSolve::Quantity)
        return result;
    const bool option = baseType == SecurityType::Option;

    long double fees = unitsOf(t.fMiscFees) + unitsOf(t.fCommissions) + unitsOf(t.fSecFees);
    double quantity = t.fBuySellQuant;
    // Closes, and any trade on the Bought basis, keep the traded quantity and the summed fees set
    // here; only the factor changes with the basis.
    double factor = t.fCurrMortFactor;
    if (basis == QuantityBasis::Traded) {
        factor = t.fOrigMortFactor;
        if (option && multiplier)
            quantity *= Contract;
    } else if (IsOpeningTrans(type) && basis != QuantityBasis::Bought) {
        quantity = t.fQuanOnHand;
        fees = unitsOf(t.fAdjPerShareFees);
    }
    // Both factors are kept beside `factor` because the basis formula needs their difference.
    double origFactor = t.fOrigMortFactor;
    double currFactor = t.fCurrMortFactor;
    // These payments are not scaled by a factor: 0.50 on 200 units is 100 before fees, whatever
    // factors the trade carries.
    if (type == TransType::CapitalReturn || type == TransType::CapGainsDist)
        factor = origFactor = currFactor = 1.0;

    Price price = t.fUnitPrice;
    // Receiving types skip the choice because their formulas read fUnitPrice directly.
    if (group != AmountGroup::Receiving) {
        if (options.price == AmountPrice::Carry)
            price = t.fCarryPrice;
        else if (options.price == AmountPrice::Current)
            price = t.fCurrPrice;
    }

    const long double q = quantity;
    const long double f = factor;
    const long double bought = t.fBuySellQuant;
    const long double amount = unitsOf(given);
    result.solved = solve;

    switch (solve) {
    case AmountSolve::NetValue: {
        long double net = 0;
        const bool basisFormula = options.formula == AmountFormula::Basis;
        switch (group) {
        case AmountGroup::Paying:
            if (basisFormula) {
                // The paid-down part of the factor comes off the price at 1.00 per unit, hence
                // PriceUnit. Price 0.98, original factor 1.0, current 0.75 and quantity 1,000 give
                // (0.98 - 0.25) * 1,000 = 730.
                net = (unitsOf(price) * origFactor - (origFactor - currFactor) * PriceUnit) * q;
                // Fees enter by the ratio of the quantity to the bought quantity, 40 against 100
                // adding 0.4 of them; with nothing bought they are left out instead of dividing by
                // zero.
                if (bought != 0)
                    net += std::fabs(q) / bought * fees;
            } else {
                net = unitsOf(price) * q * f + fees;
            }
            break;
        case AmountGroup::Receiving:
            if (basisFormula) {
                net = unitsOf(t.fUnitPrice) * origFactor * q;
                if (bought != 0)
                    net -= std::fabs(q) / bought * fees;
            } else {
                net = unitsOf(t.fUnitPrice) * q * f - fees;
            }
            break;
        default:
            // Expense types ignore both the fees and the basis formula.
            net = unitsOf(price) * q * f;
            break;
        }
        result.netValue = currencyOf(net);
        break;
    }
    case AmountSolve::UnitPrice: {
        // For options q already includes the multiplier, so the price comes out per share: 2
        // contracts paid with 505, of which 5 is fees, give 500 / 200 = 2.50.
        const long double qf = q * f;
        long double unit = 0;
        if (qf != 0) {
            if (group == AmountGroup::Paying)
                unit = (amount - fees) / qf;
            else if (group == AmountGroup::Receiving)
                unit = (amount + fees) / qf;
            else
                unit = amount / qf;
        }
        // Exercise, assignment and expiry get a zero price whatever amount was given.
        if (group == AmountGroup::Receiving && isOptionExerciseType(type))
            unit = 0;
        t.fUnitPrice = Price::fromRaw(roundHalfAway(unit));
        result.unitPrice = t.fUnitPrice;
        break;
    }
    case AmountSolve::Quantity: {
        // Price and amount share one scale, so the quotient is a plain quantity: (1005 - 5) / 10
        // at factor 1 is 100.
        const long double unit = unitsOf(t.fUnitPrice);
        long double solved = 0;
        if (unit != 0 && f != 0) {
            if (group == AmountGroup::Paying)
                solved = (amount - fees) / unit / f;
            else if (group == AmountGroup::Receiving)
                solved = (amount + fees) / unit / f;
            else
                solved = amount / unit / f;
        }
        // The division above yields shares: 500 / 2.50 = 200, stored as 2 contracts.
        if (option)
            solved /= Contract;
        // Not rounded, so a solved quantity can be fractional.
        result.quantity = static_cast<double>(solved);
        if (group == AmountGroup::Receiving)
            t.fBuySellQuant = result.quantity;
        else
            t.fQuanOnHand = result.quantity;
        break;
    }
    }
    return result;
}

TransAmountResult CalcTransAmount(Transaction& trans, const AmountOptions& options, Currency given,
                                  const ChoiceCache& choices)
{
    return CalcTransAmount(trans, options, GetBaseSecyType(trans.nSecyType, choices), given);
}

Currency netValueOf(const Transaction& trans, const AmountOptions& options, SecurityType baseType)
{
    // CalcTransAmount may write to its trade, so it gets a copy; the solve is forced to NetValue
    // whatever the caller's options say.
    Transaction copy = trans;
    AmountOptions net = options;
    net.solve = AmountSolve::NetValue;
    return CalcTransAmount(copy, net, baseType).netValue;
}

QVariant GetTransDisplayValue(const RecSet& rs, bool net, const ChoiceCache& choices, std::optional<int> productType)
{
    Transaction t;
    XferTransRecordToTransaction(rs, t);
    // A given product type changes only the base type used here; the type code in `t` stays as
    // stored.
    const SecurityType base = GetBaseSecyType(productType.value_or(t.nSecyType), choices);
    if (net)
        return QVariant::fromValue(netValueOf(t, AmountOptions::display(), base));
    // The row holds an option's quantity in units, so 250 shows as 2.5 contracts.
    return base == SecurityType::Option ? t.fBuySellQuant / Contract : t.fBuySellQuant;
}

} // namespace tavrell::trading
