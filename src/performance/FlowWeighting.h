#pragma once

#include "foundation/Currency.h"
#include "trading/PortfolioCodes.h"

#include <QDate>
#include <QString>
#include <functional>
#include <span>

namespace tavrell {
class DBase;
}

namespace tavrell::trading {
class Transaction;
}

namespace tavrell::positions {
struct Product;
}

namespace tavrell::performance {

class AcctHistValues;

/// The money value of one transaction as a flow: for opening trades the
/// factored cost (fees added to purchases and deliveries in, taken off short
/// sales and option writes, which count positive however the quantity is
/// signed), for closing trades the proceeds at the current factor (covers
/// positive with their fees), the fees alone for street deliveries and
/// option exercises, assignments and expiries, quantity times price less fees
/// for funds in, plus fees for funds out, taxes and margin interest, and
/// quantity times price for capital returns, income and fees. Worked exactly
/// and rounded once to money; 0 for the program's own types from 38 on.
Currency FlowAmount(const trading::Transaction& t);

/// `amount` weighted by the days left in the period: amount x remaining /
/// days, worked exactly and rounded once, half away from zero. 0 when the
/// period has no day.
Currency WeightedFlow(Currency amount, qint64 remainingDays, qint64 periodDays);

/// Which series `CalcContribWithdrawal` adds to.
inline constexpr qint32 WholeAccountMode = -1;

/// Adds what one transaction does to the period from `start` to `end` (both
/// days counted) at the table's cursor: its contributions or withdrawals, the
/// capital-base correction (the flow weighted by the days from its trade date
/// to the end), its income and fees. A trade dated outside the period and a
/// delivery in from a distribution add nothing. With `series` negative
/// (WholeAccountMode) the values go to the whole account, the lot's
/// asset-class series and the Cash series as an account's history keeps
/// them; otherwise every value goes to `series` alone.
void CalcContribWithdrawal(const trading::Transaction& t, AcctHistValues& ahv, const QDate& start, const QDate& end,
                           qint32 series);

/// The value of one lot on a date.
struct MonthEndValue {
    enum class Status { Valued, PriceMissing, Error };
    Status status = Status::Valued;
    Currency marketValue;   ///< price x quantity on hand x factor; negative for a short lot
    Currency accruedIncome; ///< since the product's last payment; negative for a short lot
    QString error;          ///< why the lot could not be valued (Status::Error)

    bool priceMissing() const { return status == Status::PriceMissing; }
    bool failed() const { return status == Status::Error; }
};

/// Values the lot `t` on `asOf` with the prices the engine loaded for that
/// date into `products` (the lot's product at `nProdIndex`): market value and
/// the income accrued since the product's last payment (anchored on its
/// payment date, else on its maturity; none without either). A lot holding at
/// most 0.00001 is worth 0; a product without a price of the date is
/// PriceMissing, worth 0. A lot whose product is not among `products` is an
/// Error, never a missing price: the caller must not save it as a month the
/// lot was worth nothing. `baseTypeOf` gives a product type's base security
/// type (trading::GetBaseSecyType).
MonthEndValue CalcMonthEndValue(const trading::Transaction& t, const QDate& asOf,
                                std::span<const positions::Product> products,
                                const std::function<trading::SecurityType(qint32 productType)>& baseTypeOf);

/// The same valuation for a lot whose product and base security type are known.
MonthEndValue CalcMonthEndValue(const trading::Transaction& t, const QDate& asOf, const positions::Product& product,
                                trading::SecurityType baseType);

/// Reads the price row of product `prodId` dated `date` and copies its
/// price, factor and date into `product`; false (the product unchanged) when
/// there is none. Of two rows of the day the one with the higher id counts,
/// as in the engine's prices of a date. Throws DbError.
bool GetPriceOnDate(DBase& db, qint32 prodId, const QDate& date, positions::Product& product);

} // namespace tavrell::performance

