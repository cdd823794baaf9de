#include "positions/PortfolioCalc.h"

#include "positions/BondFormulas.h"
#include "trading/TransAmounts.h"
#include "trading/Transaction.h"

#include <cmath>
#include <optional>

namespace tavrell::positions {

using trading::SecurityType;
using trading::TransType;

namespace {

/// numerator / denominator rounded half away from zero.
qint64 roundedQuotient(WideInt numerator, WideInt denominator)
{
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    WideInt q = numerator / denominator;
    const WideInt r = numerator % denominator;
    if (2 * (r < 0 ? -r : r) >= denominator)
        q += numerator < 0 ? -1 : 1;
    return qint64(q);
}

/// amount x days / perYear as an exact price per unit.
Price accrued(Currency amount, qint64 days, qint64 perYear)
{
    const WideInt scaled = WideInt(amount.raw()) * (Price::Scale / Currency::Scale) * days;
    return Price::fromRaw(roundedQuotient(scaled, perYear));
}

bool isBlankDate(QDate date) { return !date.isValid() || date == QDate(1899, 12, 30); }

bool isBondType(SecurityType type)
{
    switch (type) {
    case SecurityType::MuniBond:
    case SecurityType::CorporateBond:
    case SecurityType::Treasury:
    case SecurityType::CD:
    case SecurityType::Mortgage:
        return true;
    default:
        return false;
    }
}

BondType durationBondType(SecurityType type)
{
    switch (type) {
    case SecurityType::MuniBond: return BondType::MunicipalBond;
    case SecurityType::Treasury: return BondType::TreasuryBond;
    case SecurityType::CD: return BondType::CdPeriodic;
    case SecurityType::Mortgage: return BondType::GnmaBonds;
    default: return BondType::CorporateBond;
    }
}

/// As the duration counts them: 0 for None and One Time (read as 2 by the
/// yield arithmetic), 2 for unknown codes.
qint32 durationPayments(PaymentFrequency frequency)
{
    if (frequency == PaymentFrequency::None || frequency == PaymentFrequency::OneTime)
        return 0;
    return regularPaymentsPerYear(frequency).value_or(2);
}

/// As the accrual counts them: 1 for One Time, 4 for unknown codes (None
/// accrues nothing before it gets here).
qint32 accrualPayments(PaymentFrequency frequency)
{
    if (frequency == PaymentFrequency::OneTime)
        return 1;
    return regularPaymentsPerYear(frequency).value_or(4);
}

/// The last weekly payment strictly before `valuation`, on the weekday of
/// `paymentDate`: one to seven days back, so that a payment on the valuation
/// date accrues a full week, as a payment on that day does for other payers.
QDate weeklyAccrualStart(QDate paymentDate, QDate valuation)
{
    const int back = ((valuation.dayOfWeek() - paymentDate.dayOfWeek()) % 7 + 7) % 7;
    return valuation.addDays(back == 0 ? -7 : -back);
}

/// The 30/360 days of an accrual, with both February ends counted as the 30th.
qint64 accrualDays30360(QDate start, QDate valuation)
{
    int d1 = start.day();
    int d2 = valuation.day();
    if (d1 == 31)
        d1 = 30;
    if (valuation.month() == 2 && (d2 == 28 || d2 == 29))
        d2 = 30;
    if (d2 == 31 && (d1 == 30 || d1 == 31))
        d2 = 30;
    if (start.month() == 2 && (d1 == 28 || d1 == 29))
        d1 = 30;
    return qint64(valuation.year() - start.year()) * 360 + (valuation.month() - start.month()) * 30 + (d2 - d1);
}

} // namespace

std::optional<qint32> regularPaymentsPerYear(PaymentFrequency frequency)
{
    switch (frequency) {
    case PaymentFrequency::Weekly: return 52;
    case PaymentFrequency::Monthly: return 12;
    case PaymentFrequency::Quarterly: return 4;
    case PaymentFrequency::SemiAnnual: return 2;
    case PaymentFrequency::Annual: return 1;
    case PaymentFrequency::BiWeekly: return 26;
    case PaymentFrequency::BiMonthly: return 6;
    default: return std::nullopt;
    }
}

void ApplyTransToCash(trading::Transaction& t, Currency& cash)
{
    const Currency fees = t.fCommissions + t.fMiscFees + t.fSecFees;
    const double factor = t.fCurrMortFactor;
    // Expenses and the fee types take their amount alone, their fees aside.
    if (trading::amountGroupOf(TransType(t.nTypeOfTrans)) == trading::AmountGroup::Expense) {
        cash -= t.fUnitPrice.times(t.fBuySellQuant);
        return;
    }
    switch (TransType(t.nTypeOfTrans)) {
    case TransType::Purchase:
    case TransType::ShortCover:
    case TransType::OptionCover:
        cash -= t.fUnitPrice.times(t.fBuySellQuant * factor) + fees;
        break;
    case TransType::ShortSale:
    case TransType::OptionWrite:
        // Short lots are stored with either sign; the proceeds come in either way.
        t.fBuySellQuant = -std::abs(t.fBuySellQuant);
        t.fQuanOnHand = -std::abs(t.fQuanOnHand);
        cash -= t.fUnitPrice.times(t.fBuySellQuant * factor) + fees;
        t.fBuySellQuant = std::abs(t.fBuySellQuant);
        t.fQuanOnHand = std::abs(t.fQuanOnHand);
        break;
    case TransType::Sale:
        cash += t.fUnitPrice.times(t.fBuySellQuant * factor) - fees;
        break;
    case TransType::CapitalReturn:
    case TransType::FundsIn:
    case TransType::CapGainsDist:
    case TransType::DividendIncome:
    case TransType::InterestIncome:
        cash += t.fUnitPrice.times(t.fBuySellQuant) - fees;
        break;
    case TransType::FundsOut:
    case TransType::TaxForeign:
    case TransType::TaxFederal:
    case TransType::TaxState:
    case TransType::TaxLocal:
    case TransType::DividendShort:
    case TransType::InterestShort:
    case TransType::MarginInterestPaid:
        cash -= t.fUnitPrice.times(t.fBuySellQuant) + fees;
        break;
    default:
        cash -= fees;
        break;
    }
}

HoldingPeriod GetHoldingPeriodClass(QDate acquired, QDate sold)
{
    const qint64 days = acquired.daysTo(sold);
    // Sales in this window were taxed under an 18-month medium term.
    const bool mediumTermWindow = sold >= QDate(1997, 7, 29) && sold < QDate(1998, 1, 29);
    if (days <= 365)
        return HoldingPeriod::ShortTerm;
    if (mediumTermWindow && days <= 547)
        return HoldingPeriod::MediumTerm;
    return HoldingPeriod::LongTerm;
}

double CalcProductDuration(const DurationProduct& product, QDate today)
{
    return isBondType(product.securityType) ? CalcBondDuration(product, today) : 0;
}

double CalcBondDuration(const DurationProduct& product, QDate today)
{
    if (isBlankDate(product.maturity) || product.maturity < today)
        return 0;
    if (product.dividend.isZero())
        return trading::YearFraction(today, product.maturity, true);

    BondYieldRecord record;
    record.dtIssue = today;
    record.dtSettlement = today;
    record.dtMaturity = product.maturity;
    record.nBondType = durationBondType(product.securityType);
    record.nFrequency = durationPayments(product.paymentFrequency);
    record.fPrice = product.price;
    record.fRate = product.dividend.toDouble() * 100;
    record.fCallPrice = Price::fromRaw(Price::Scale);
    if (!isBondPriceInRange(record.fPrice))
        return 0;
    CalcBondYield(record);

    const double y = record.fYTM / 100;
    const qint32 f = record.nFrequency;
    const bool treasury = record.nBondType == BondType::TreasuryBond;
    const DayCountBasis basis = treasury ? DayCountBasis::Actual365 : DayCountBasis::Thirty360;
    // The coupons as they fall, and the time to the next one in parts of its
    // own period: on a coupon date the next coupon is one whole period away.
    const qint32 periods = couponsLeft(today, product.maturity, f);
    const CouponDates coupons = GetCouponDates(record);
    const qint32 dsc = BondDayCount(basis, today, coupons.next)->days;
    const qint32 periodDays = BondDayCount(basis, coupons.previous, coupons.next)->days;
    const double s = periodDays != 0 ? double(dsc) / periodDays : 0;
    const double coupon = f != 0 ? product.dividend.toDouble() / f : 0;
    const double b = f != 0 ? 1 + y / f : 1;

    double sum = 0;
    for (qint32 k = 1; k <= periods; ++k) {
        const double t = s + k - 1;
        if (const double power = SafePower(b, t); power != 0)
            sum += t * coupon / power;
    }
    const double last = s + periods - 1;
    if (const double power = SafePower(b, last); power != 0)
        sum += last * 1.0 / power;

    const double price = product.price.toDouble();
    if (price == 0 || f == 0)
        return 0;
    return sum / price / f;
}

CouponDates GetCouponDates(const BondYieldRecord& record)
{
    return couponPeriod(record.dtSettlement, record.dtMaturity, record.nFrequency, CouponDay::StartsPeriod);
}

Price CalcAccruedIncome(QDate paymentDate, QDate valuation, Currency amount, PaymentFrequency frequency,
                        SecurityType type)
{
    if (amount.isZero() || frequency == PaymentFrequency::None)
        return {};
    if (!isBondType(type) && type != SecurityType::MoneyMarket)
        return {};
    const qint32 payments = accrualPayments(frequency);
    const QDate start = payments == 52
        ? weeklyAccrualStart(paymentDate, valuation)
        : couponPeriod(valuation, paymentDate, payments, CouponDay::EndsPeriod).previous;
    if (type == SecurityType::Treasury)
        return accrued(amount, start.daysTo(valuation), 365);
    return accrued(amount, accrualDays30360(start, valuation), 360);
}

Price AmortizeToPar(Price price, QDate start, QDate redemption, QDate valuation)
{
    constexpr qint64 par = Price::Scale;
    constexpr qint64 smallestPremium = Price::Scale / 100000; // 0.00001
    const qint64 premium = price.raw() - par;
    if (premium <= smallestPremium)
        return price;
    const qint64 life = start.daysTo(redemption);
    if (life == 0)
        return price;
    const qint64 elapsed = start.daysTo(valuation);
    return Price::fromRaw(price.raw() - roundedQuotient(WideInt(elapsed) * premium, life));
}

} // namespace tavrell::positions
