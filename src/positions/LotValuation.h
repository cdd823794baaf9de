#pragma once

#include "positions/BondYield.h"
#include "positions/EngineRecords.h"
#include "trading/PortfolioCodes.h"

#include <QDate>
#include <optional>

namespace tavrell::trading {
class Transaction;
}

namespace tavrell::positions {

// The valuation of one lot at the period end, as the position engine runs
// it for every lot it reports (GetPortData::ValueLot and its neighbours
// call these with the lot's product). Amounts (basis, market value, gain,
// each month's income) are worked from the quantities, factors and prices
// and rounded once to four decimals; percentages and yields stay doubles.

/// A lot that opens a short position: a short sale, a delivery in short or
/// an option written.
bool isShortLot(trading::TransType type);

/// Payments a year of a PaymentFrequency code: 0 for "None", a blank
/// frequency and any code outside 0 to 8.
int paymentsPerYear(std::optional<qint32> frequency);

/// The bond arithmetic's type of a fixed-income security type with its
/// payments a year; nullopt for a security type that is no bond.
std::optional<BondType> bondTypeOf(trading::SecurityType baseType, int payments);

/// Values a lot whose quantity on hand, prices and factors are those of
/// `end`: basis on the quantity held (at the carry price, receiving types at
/// the unit price, with their share of the fees), short lots (short sale,
/// deliver in short, option write) negative and flagged, display quantity
/// (options in contracts), unit cost, holding period (capital returns and
/// capital gains distributions by their kind), market value, gain and
/// percent, and from the product the tax status and the yields at cost and
/// at the current price. A lot without a product (the cash and debt
/// positions) is taxable, with yields of 0.
void ValueLot(trading::Transaction& lot, const Product* product, trading::SecurityType baseType, const QDate& end);

/// The yields of a fixed-income lot at its trade, in percent, where the trade
/// was stored without them (both 0): to maturity and, when the product has a
/// call date in a later year than the trade, to that call at its call price
/// (par when none is known), from the lot's unit price on its trade date.
/// Yields stored with the trade are kept. Nothing is worked out (and nothing
/// is shown) for a product without maturity, another security type, or a
/// price or call price outside 0.01 to 2 of par.
void CalcTradeYields(trading::Transaction& lot, const Product& product, trading::SecurityType baseType);

/// The yield to maturity of a fixed-income lot at its current price, in
/// percent; 0 for a product without maturity, for other security types, and
/// for a price not strictly between 0.01 and 2 (a price per 100 of par).
void CalcFixedIncomeYTM(trading::Transaction& lot, const Product& product, trading::SecurityType baseType,
                        const QDate& end);

/// Spreads the lot's yearly income (quantity on hand x dividend x current
/// factor, so negative for a short lot) over the calendar months by the
/// product's payment frequency, starting from the month of its payment
/// date; the year's total goes to afIncome12. A blank dividend or
/// frequency projects nothing, "None" a year of 0, a code above 8 the year
/// alone. Months the schedule does not name keep their values.
void ProjectMonthlyIncome(trading::Transaction& lot, const Product& product, const QDate& end);

/// Sets afIncome0 (January) .. afIncome11 (December) or afIncome12 (the
/// year) to `amount`; any other index changes nothing.
void SetMonthIncome(trading::Transaction& lot, int month, Currency amount);

} // namespace tavrell::positions
