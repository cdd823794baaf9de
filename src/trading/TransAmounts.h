#pragma once

#include "foundation/CodeLists.h"
#include "trading/PortfolioCodes.h"
#include "trading/Transaction.h"

#include <optional>

namespace tavrell {
class RecSet;
}

namespace tavrell::trading {

/// Which of a trade's three money figures `CalcTransAmount` works out.
enum class AmountSolve : int {
    NetValue = 0,  ///< price times quantity times factor, with the fees
    UnitPrice = 1, ///< from the net value and the quantity
    Quantity = 2,  ///< from the net value and the unit price
};

/// Which quantity (and which factor) a net value is taken on.
enum class QuantityBasis : int {
    /// The traded quantity without the option multiplier; with the basis
    /// formula it counts as OnHand, as it always has.
    TradedNoMultiplier = -1,
    Traded = 0,   ///< the traded quantity at the original factor, options times 100
    OnHand = 1,   ///< a lot's quantity on hand (with its fees per unit) at the current factor
    Bought = 2,   ///< a lot's bought quantity at the current factor
};

/// How fees and factors enter a net value.
enum class AmountFormula : int {
    Trade, ///< price times quantity times factor, plus or minus every fee
    Basis, ///< the factor-adjusted price of a cost basis, fees prorated by quantity
};

/// Which price a net value is taken at (the receiving types always take the unit price).
enum class AmountPrice : int { Unit, Carry, Current };

/// How `CalcTransAmount` is asked: what to solve, on which quantity, by
/// which formula, at which price. The named modes are the combinations its
/// callers use.
struct AmountOptions {
    AmountSolve solve = AmountSolve::NetValue;
    QuantityBasis basis = QuantityBasis::Traded;
    AmountFormula formula = AmountFormula::Trade;
    AmountPrice price = AmountPrice::Unit;

    /// The posting dialog solving the field the user left out.
    static AmountOptions posting(AmountSolve solve) { return {solve, QuantityBasis::Traded, AmountFormula::Trade, AmountPrice::Unit}; }
    /// The cash a trade moves: traded, no multiplier, at the carry price.
    static AmountOptions cashOfTrade() { return {AmountSolve::NetValue, QuantityBasis::TradedNoMultiplier, AmountFormula::Trade, AmountPrice::Carry}; }
    /// The net value the trade grids and report data show.
    static AmountOptions display() { return {AmountSolve::NetValue, QuantityBasis::TradedNoMultiplier, AmountFormula::Trade, AmountPrice::Unit}; }
    /// Holdings of the position engine.
    static AmountOptions holdings() { return cashOfTrade(); }
    /// Transaction listings and the master transaction summary: what the
    /// trade moved. An option's stored quantity already counts its units,
    /// 100 to a contract; the multiplier would count them a hundred times.
    static AmountOptions listing() { return cashOfTrade(); }
    /// The cost basis of a lot or a close on its quantity on hand, or on the bought quantity.
    static AmountOptions costBasis(QuantityBasis basis) { return {AmountSolve::NetValue, basis, AmountFormula::Basis, AmountPrice::Carry}; }
};

/// What `CalcTransAmount` worked out. `solved` is empty when nothing was
/// computed (the program's own types 38 to 46, codes outside the table, an
/// unknown solve selector); otherwise it names the one figure that holds a
/// result, which is NetValue whenever the basis is not Traded.
struct TransAmountResult {
    std::optional<AmountSolve> solved;
    Currency netValue;  ///< rounded once to four decimals
    Price unitPrice;    ///< also written to the Transaction
    double quantity = 0; ///< contracts for options; also written to the Transaction
};

/// How a transaction type treats fees: added to what is paid, taken off
/// what is received, ignored by expenses and fees, and nothing computed for
/// the rest.
enum class AmountGroup { Paying, Receiving, Expense, Other };
AmountGroup amountGroupOf(TransType type);

/// Relates a trade's net value, unit price and quantity. With
/// AmountSolve::NetValue it computes the net value from price, quantity and
/// factor; with UnitPrice or Quantity it solves that figure from `given`
/// (the net value) and the other one, and writes it into `trans`
/// (fUnitPrice; fQuanOnHand for paying and expense types, fBuySellQuant for
/// receiving ones). `baseType` is the base security type of the trade's
/// product type: options trade in contracts of 100. Every division by a
/// quantity, a price or a factor that is 0 gives 0. Nothing is read from or
/// written to the database. Throws AmountOutOfRange when a net value or a
/// solved price does not fit its type.
TransAmountResult CalcTransAmount(Transaction& trans, const AmountOptions& options, SecurityType baseType,
                                  Currency given = {});
/// The same, with the base security type looked up in the session's product types.
TransAmountResult CalcTransAmount(Transaction& trans, const AmountOptions& options, Currency given = {},
                                  const ChoiceCache& choices = sessionChoices());

/// The net value of a trade in one of the net-value modes; zero for the
/// types that compute nothing.
Currency netValueOf(const Transaction& trans, const AmountOptions& options, SecurityType baseType);

/// The value of the cursor's trans row as grids and reports show it: the
/// net value (a Currency) with `net`, else the traded quantity, in contracts
/// for options: by `productType` (the product's type code as it stands)
/// when given, else by the type code stored with the trade. Throws DbError
/// from the cursor.
QVariant GetTransDisplayValue(const RecSet& rs, bool net, const ChoiceCache& choices = sessionChoices(),
                              std::optional<int> productType = std::nullopt);

} // namespace tavrell::trading
