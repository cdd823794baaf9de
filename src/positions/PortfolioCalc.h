#pragma once

#include "foundation/Currency.h"
#include "positions/BondYield.h"
#include "trading/PortfolioCodes.h"

#include <QDate>

namespace tavrell::trading {
class Transaction;
}

namespace tavrell::positions {

// The free calculation routines the position engine and the account history
// call for single lots, transactions and product rows. None keeps state or
// reads the database: the engine reads the rows and passes their values.

/// The holding-period class of a lot, as the lots keep it in `nShortTerm`.
enum class HoldingPeriod : int {
    LongTerm = 0,
    MediumTerm = 1,
    ShortTerm = 2,
    DeliveredLongTerm = 3,   ///< the classes 0 to 2 of a delivery out
    DeliveredMediumTerm = 4,
    DeliveredShortTerm = 5,
    CapitalGainsDistribution = 6,
    CapitalReturn = 7,
};

/// How often a product pays its income (products.div_freq).
enum class PaymentFrequency : int {
    None = 0,
    OneTime = 1,
    Weekly = 2,
    Monthly = 3,
    Quarterly = 4,
    SemiAnnual = 5,
    Annual = 6,
    BiWeekly = 7,
    BiMonthly = 8,
};

/// Payments a year of the regular frequencies; nullopt for None, One Time
/// and codes outside the list, which each reader counts in its own way.
std::optional<qint32> regularPaymentsPerYear(PaymentFrequency frequency);

/// Adds the cash effect of one transaction to a running cash balance:
/// purchases and covers take price x quantity x current factor plus fees,
/// sales and short sales bring the same less fees, income and funds in bring
/// quantity x price less fees, outflows and taxes take it plus fees, the fee
/// types take quantity x price alone and every other type (deliveries,
/// options exercised, splits, any unknown code) takes its fees. Each
/// product is rounded once to money. A short sale or option write leaves
/// its quantity traded and quantity on hand positive, whatever sign they
/// were stored with.
void ApplyTransToCash(trading::Transaction& transaction, Currency& cash);

/// The holding-period class of a sale: short term up to 365 days held; for
/// sales from 29 July 1997 up to 28 January 1998 also medium term up to 547
/// days; long term beyond. The days count from `acquired` to `sold`.
HoldingPeriod GetHoldingPeriodClass(QDate acquired, QDate sold);

/// What the duration routine needs of a product row.
struct DurationProduct {
    trading::SecurityType securityType = trading::SecurityType::None; ///< GetBaseSecyType of prod_cat_sectype
    QDate maturity;       ///< expiration_date; null (or the zero date) when blank
    Currency dividend;    ///< yearly income per unit: 0.07 is a 7 % coupon
    PaymentFrequency paymentFrequency = PaymentFrequency::None; ///< div_freq; any stored code
    Price price;          ///< the quoted price per unit of par
};

/// The Macaulay duration in years, at `today`, of a product of a bond type
/// (Muni Bond, Corporate Bond, Treasury, CD, Mortgage); 0 for other products.
double CalcProductDuration(const DurationProduct& product, QDate today = QDate::currentDate());

/// The duration of a bond product: 0 for a blank or past maturity and for a
/// price outside 0.01 to 2.0 (without a message); the remaining life (both
/// end days counted) when it pays nothing; else the time-weighted values of
/// the coupons and the redemption, discounted at the product's yield to
/// maturity, over its quoted price.
double CalcBondDuration(const DurationProduct& product, QDate today = QDate::currentDate());

/// The coupon dates around the record's settlement date, by its maturity
/// and frequency; a coupon date on the settlement date starts a period there,
/// as it does for the yield: the next coupon is a whole period away.
/// A frequency of 0 gives the settlement date twice.
CouponDates GetCouponDates(const BondYieldRecord& record);

/// The income accrued on one unit of a product since its last payment
/// before `valuation`: `amount` is its yearly income, `paymentDate` any one
/// of its payment dates. Treasuries count actual days over 365, the other
/// interest-bearing types (Muni Bond, Corporate Bond, CD, Mortgage, Money
/// Market) 30/360; every other type, a zero amount and frequency None
/// accrue nothing. A payment on the valuation date itself accrues a full
/// period. Exact, rounded half away from zero to a Price.
Price CalcAccruedIncome(QDate paymentDate, QDate valuation, Currency amount, PaymentFrequency frequency,
                        trading::SecurityType type);

/// A premium price amortised to par in a straight line from `start` to
/// `redemption`, as of `valuation`; prices at par or below (or less than
/// 0.00001 above) and an empty life come back unchanged. The result is not
/// held between the price and par. Exact, rounded half away from zero.
Price AmortizeToPar(Price price, QDate start, QDate redemption, QDate valuation);

} // namespace tavrell::positions
