/*
 * Works out the figures of a single lot in place, from quantities, factors and prices already set
 * on it and from its product's terms. Money is multiplied in long double and rounded once on its
 * way into a Currency. For the yields, the payment frequency and security type choose a bond type,
 * a BondYieldRecord is filled, and CalcBondYield leaves its results in that record. The income
 * projection reads the quantity on hand, to which ValueLot gives a negative sign for short lots,
 * so valuing comes first.
 */
#include "positions/LotValuation.h"

#include "positions/PortfolioCalc.h"
#include "trading/TransAmounts.h"
#include "trading/Transaction.h"

#include <cmath>

namespace tavrell::positions {

using trading::SecurityClass;
using trading::SecurityType;
using trading::TransType;

namespace {

/// An amount of `units` of money, rounded once.
Currency amountOf(long double units)
{
    // Halves round away from zero: 1.23456 becomes raw 12346, which is 1.2346.
    return Currency::fromRaw(std::llroundl(units * Currency::Scale));
}

double percentOf(double part, double whole)
{
    // A zero price or basis gives 0 percent instead of an infinity or NaN that would spread into
    // the lot.
    return whole == 0 ? 0 : part * 100 / whole;
}

} // namespace

bool isShortLot(TransType type)
{
    return type == TransType::ShortSale || type == TransType::DeliverInShort || type == TransType::OptionWrite;
}

int paymentsPerYear(std::optional<qint32> frequency)
{
    if (!frequency)
        return 0;
    const auto code = PaymentFrequency(*frequency);
    // A one-time payment counts as 1, which leads bondTypeOf to the at-maturity types for
    // corporate bonds and CDs.
    if (code == PaymentFrequency::OneTime)
        return 1;
    // A code without a regular count ends as 0, which selects the zero-coupon types for municipal
    // bonds and Treasuries.
    return regularPaymentsPerYear(code).value_or(0);
}

std::optional<BondType> bondTypeOf(SecurityType baseType, int payments)
{
    switch (baseType) {
    case SecurityType::MuniBond: return payments == 0 ? BondType::MunicipalZero : BondType::MunicipalBond;
    case SecurityType::CorporateBond: return payments == 1 ? BondType::CommPaperAtMaturity : BondType::CorporateBond;
    case SecurityType::Treasury: return payments == 0 ? BondType::TreasuryZero : BondType::TreasuryBond;
    case SecurityType::CD: return payments == 1 ? BondType::CdPayAtMaturity : BondType::CdPeriodic;
    case SecurityType::Mortgage: return BondType::GnmaBonds;
    default: return std::nullopt;
    }
}

void ValueLot(trading::Transaction& lot, const Product* product, SecurityType baseType, const QDate& end)
{
    const TransType type = TransType(lot.nTypeOfTrans);
    Currency basis = trading::netValueOf(lot, trading::AmountOptions::costBasis(trading::QuantityBasis::OnHand),
                                         baseType);
    // The signs are forced, not flipped, so valuing the same lot a second time leaves them
    // negative.
    if (isShortLot(type)) {
        basis = basis < Currency() ? basis : -basis;
        lot.fQuanOnHand = -std::abs(lot.fQuanOnHand);
        lot.fBuySellQuant = -std::abs(lot.fBuySellQuant);
        lot.bIsShortFlag = true;
    }
    lot.fBasisCost = basis;
    // Taken after the sign change above, so a short lot also displays a negative quantity.
    lot.fDispQuant = trading::IsOpeningTrans(type) ? lot.fQuanOnHand : lot.fBuySellQuant;
    // Basis and quantity of a short lot are both negative, so the unit cost stays positive: -5000
    // over -100 gives 50. An empty lot would divide by zero and gets a default Price.
    lot.fOrigPrice = lot.fQuanOnHand == 0 ? Price()
                                          : Price::fromDouble(double(static_cast<long double>(basis.raw())
                                                                     / Currency::Scale / lot.fQuanOnHand));
    lot.nShortTerm = int(GetHoldingPeriodClass(lot.sCarryDate.date(), end));
    lot.fMarketVal = amountOf(static_cast<long double>(lot.fCurrMortFactor) * lot.fQuanOnHand
                              * lot.fCurrPrice.raw() / Price::Scale);
    // With a basis of -5000 and a market value of -4500, a short lot gains 500. Dividing by the
    // absolute basis keeps the percent on the side of the gain, here 10 and not -10.
    lot.fGainLoss = lot.fMarketVal - lot.fBasisCost;
    lot.fPercentGL = percentOf(lot.fGainLoss.toDouble(), std::abs(lot.fBasisCost.toDouble()));
    // Only the displayed figure turns into contracts, 300 becoming 3; fQuanOnHand keeps its units
    // for the income projection.
    if (baseType == SecurityType::Option)
        lot.fDispQuant /= 100;
    // These two kinds replace the class worked out from the dates, so this must follow that
    // assignment.
    if (type == TransType::CapitalReturn)
        lot.nShortTerm = int(HoldingPeriod::CapitalReturn);
    else if (type == TransType::CapGainsDist)
        lot.nShortTerm = int(HoldingPeriod::CapitalGainsDistribution);

    // Reset before the early return, so a lot without a product keeps nothing from an earlier
    // valuation. Despite the name, 0 stands for taxable and 1 for some tax exemption.
    lot.nTaxable = 0;
    lot.orig_yield = 0;
    lot.current_yield = 0;
    if (!product)
        return;
    const SecurityClass cls = trading::GetSecyClass(baseType);
    if (cls == SecurityClass::FixedIncome || cls == SecurityClass::MutualFund || baseType == SecurityType::UIT
        || baseType == SecurityType::MoneyMarket)
        lot.nTaxable = product->tax_status_fed || product->tax_status_state || product->tax_free_local ? 1 : 0;
    const double dividend = product->dividend ? product->dividend->toDouble() : 0;
    lot.orig_yield = percentOf(dividend, lot.fUnitPrice.toDouble());
    lot.current_yield = percentOf(dividend, lot.fCurrPrice.toDouble());
}

void CalcTradeYields(trading::Transaction& lot, const Product& product, SecurityType baseType)
{
    // One stored yield is enough to keep both, even if the other is 0.
    if (lot.fYTM != 0 || lot.fYTC != 0)
        return;
    const int payments = paymentsPerYear(product.div_freq);
    const std::optional<BondType> bondType = bondTypeOf(baseType, payments);
    const QDate traded = lot.TransDate.date();
    if (!product.expiration_date.isValid() || !bondType || !traded.isValid() || product.expiration_date <= traded)
        return;
    BondYieldRecord record;
    record.dtIssue = traded;
    record.dtSettlement = traded;
    record.dtMaturity = product.expiration_date;
    record.nBondType = *bondType;
    record.nFrequency = payments;
    record.fPrice = lot.fUnitPrice;
    // The dividend is a fraction of par and the rate a percent: 0.05 becomes 5.
    record.fRate = 100 * (product.dividend ? product.dividend->toDouble() : 0);
    // The arithmetic takes a call only in a later year than the settlement; it then needs a call price.
    if (product.bnd_call_date.isValid() && product.bnd_call_date.year() > traded.year()
        && product.bnd_call_date < product.expiration_date) {
        record.dtCall = product.bnd_call_date;
        record.fCallPrice = product.bnd_call_price ? Price::fromDouble(product.bnd_call_price->toDouble())
                                                   : Price::fromRaw(Price::Scale);
    }
    // Out of range the arithmetic would stop the report with a notice: such a lot simply has no yields.
    if (!isBondPriceInRange(record.fPrice) || (record.dtCall.isValid() && !isBondPriceInRange(record.fCallPrice)))
        return;
    CalcBondYield(record);
    lot.fYTM = record.fYTM;
    lot.fYTC = record.fYTC;
}

void CalcFixedIncomeYTM(trading::Transaction& lot, const Product& product, SecurityType baseType, const QDate& end)
{
    // Cleared first, so each early return below leaves 0 and not a yield from an earlier price.
    lot.fFixedCurrYTM = 0;
    const int payments = paymentsPerYear(product.div_freq);
    const std::optional<BondType> bondType = bondTypeOf(baseType, payments);
    if (!product.expiration_date.isValid() || !bondType)
        return;
    // Both bounds are exclusive: a price of exactly 0.01 or 2 gets no yield.
    const Price low = Price::fromRaw(Price::Scale / 100);
    const Price high = Price::fromRaw(2 * Price::Scale);
    if (!(low < lot.fCurrPrice && lot.fCurrPrice < high))
        return;
    BondYieldRecord record;
    record.dtIssue = end;
    record.dtSettlement = end;
    record.dtMaturity = product.expiration_date;
    // Only the yield to maturity is kept: with no call price a call date
    // would make the arithmetic refuse the whole record.
    record.dtCall = QDate();
    record.nBondType = *bondType;
    record.nFrequency = payments;
    record.fPrice = lot.fCurrPrice;
    record.fRate = 100 * (product.dividend ? product.dividend->toDouble() : 0);
    CalcBondYield(record);
    lot.fFixedCurrYTM = record.fYTM;
}

void SetMonthIncome(trading::Transaction& lot, int month, Currency amount)
{
    // The check comes before the cast, since a negative month turned into size_t would index far
    // outside the array.
    if (month >= 0 && month <= 12)
        lot.afIncome[size_t(month)] = amount;
}

void ProjectMonthlyIncome(trading::Transaction& lot, const Product& product, const QDate& end)
{
    if (!product.dividend || !product.div_freq)
        return;
    // Counted from 1 here while afIncome counts from 0, hence the month - 1 below. Without a
    // payment date the schedule starts in January.
    int month = product.div_date.isValid() ? product.div_date.month() : 1;
    const long double annual = static_cast<long double>(lot.fQuanOnHand) * product.dividend->raw()
                               / Currency::Scale * lot.fCurrMortFactor;
    // Written before the schedule is chosen, so an unknown code still has its total; None sets it
    // back to 0.
    SetMonthIncome(lot, 12, amountOf(annual));
    const auto every = [&](int first, int step, int payments) {
        // Each share is rounded by itself, so the months may miss the total slightly: 100 a year
        // gives twelve times 8.3333, or 99.9996.
        const Currency share = amountOf(annual / payments);
        for (int m = first; m <= 11; m += step)
            SetMonthIncome(lot, m, share);
    };
    switch (PaymentFrequency(*product.div_freq)) {
    case PaymentFrequency::OneTime: {
        QDate paid = product.div_date;
        // Without a payment date the maturity stands in, and the month has to follow it.
        if (!paid.isValid()) {
            paid = product.expiration_date;
            if (!paid.isValid())
                return;
            month = paid.month();
        }
        const qint64 days = end.daysTo(paid);
        // Only a payment from the end date itself up to 365 days later is shown in a month.
        if (days >= 0 && days <= 365)
            SetMonthIncome(lot, month - 1, amountOf(annual));
        return;
    }
    case PaymentFrequency::Annual: SetMonthIncome(lot, month - 1, amountOf(annual)); return;
    case PaymentFrequency::Weekly:
    case PaymentFrequency::BiWeekly:
    case PaymentFrequency::Monthly: every(0, 1, 12); return;
    case PaymentFrequency::BiMonthly: every((month - 1) % 2, 2, 6); return;
    // The remainder finds the first payment month of the year: November gives (11 - 1) % 3 = 1, so
    // February, May, August and November are filled.
    case PaymentFrequency::Quarterly: every((month - 1) % 3, 3, 4); return;
    case PaymentFrequency::SemiAnnual: every((month - 1) % 6, 6, 2); return;
    case PaymentFrequency::None: SetMonthIncome(lot, 12, Currency()); return;
    }
}

} // namespace tavrell::positions
