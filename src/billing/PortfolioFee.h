#pragma once

#include "foundation/Currency.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace tavrell {
class DBase;
class RecSet;
class Visibility;
} // namespace tavrell

namespace tavrell::billing {

// The portfolio management fee: a percentage of the month-end market value of
// a client's investment accounts, the percentage chosen by the tier the whole
// value falls in. Everything is exact: the values count as shown (to the
// cent), the rate and the discount are exact percentages, and the fee is
// rounded once, to the cent, half away from zero.

/// The fee columns of a billing arrangement (`billsetup`).
struct FeeArrangement {
    /// range1 to range6: the value must stay below a bound to take its tier;
    /// a bound of 0 is a tier not used.
    std::array<Currency, 6> bounds{};
    /// percent1 to percent7: the fee of each tier in percent; the seventh
    /// applies to a value that reaches no bound.
    std::array<Currency, 7> percents{};
    Currency discount; ///< percent taken off the fee
    int cycle = 0;     ///< `BillingCycle`; any other value sets no as-of date
    bool household = false;
};

/// The fee columns of the arrangement row `row` is on.
FeeArrangement readFeeArrangement(const RecSet& row);

/// The last day of the last billing period that has ended on `today`: the
/// year, half year, quarter or month before the one `today` falls in.
/// Nullopt for a cycle value that is none of `BillingCycle`.
std::optional<QDate> FeeAsOfDate(int cycle, const QDate& today);

/// The percent of the tier `total` falls in: the first of the tiers 1 to 6
/// whose bound is greater than `total`, else tier 7. The whole value is
/// charged at that one percent.
Currency FeePercent(const FeeArrangement& arrangement, Currency total);

/// `value` at `percent`, less `discount` percent of that, rounded to the cent.
Currency feeAt(Currency value, Currency percent, Currency discount = Currency());

/// One investment account of the client with its month-end value.
struct FeeAccount {
    int id = 0;
    QString number;                     ///< AccNum
    std::optional<Currency> marketValue; ///< nullopt: no month-end row for the day
    /// The value the fee counts: the month-end value to the cent, 0 without one.
    Currency value() const { return marketValue.value_or(Currency()).rounded(2); }
};

/// The investment accounts of the client who owns the billing account, each
/// with the whole-account market value saved for the month end `asOf`, in
/// one read, ordered by account number. Empty for no billing account, one
/// the user may not see, or an invalid day. Throws DbError.
QList<FeeAccount> ReadFeeAccounts(DBase& db, const Visibility& visibility, int billingAccountId, const QDate& asOf);

/// "No month end balance found for account ..." naming every account
/// without a month-end row, or an empty text when all have one.
QString missingBalancesText(const QList<FeeAccount>& accounts);

/// The fee of the checked accounts.
struct FeeFigures {
    Currency total;     ///< the sum of the checked values: the charge's quantity
    Currency percent;   ///< the tier's percent: the charge's rate
    Currency fee;       ///< before the discount, to the cent
    Currency charged;   ///< after the discount, to the cent: the charge's total
    /// Per account in list order: the fee and the fee after discount of a
    /// checked account, nullopt for one not checked.
    QList<std::optional<std::pair<Currency, Currency>>> perAccount;
    QString description;
};

/// Works the fee out for `accounts` with `checked` (same length) ticked.
/// `asOfText` is the day as the dialog shows it, for the description.
FeeFigures CalculateFee(const FeeArrangement& arrangement, const QList<FeeAccount>& accounts,
                          const QList<bool>& checked, const QString& asOfText);

} // namespace tavrell::billing
