#pragma once

#include "foundation/Currency.h"
#include "foundation/Session.h"

#include <QList>
#include <QString>
#include <array>
#include <optional>

namespace tavrell {
class DBase;
class OptionsStore;
class RecSet;
} // namespace tavrell

namespace tavrell::setup {

/// The office's shared values of section "GlobalSetup" (the shared row):
/// the titles of the two product risk ratings, the money-fund rate, the call
/// money rate, the upper bounds of margin tiers 1 to 5 and the spreads over
/// the call money rate of tiers 1 to 6, in percent.
struct GlobalSetupValues {
    QString rating1 = QStringLiteral("Rating 1");
    QString rating2 = QStringLiteral("Rating 2");
    Currency fundsInterest = Currency::fromUnits(4);
    Currency callMoneyRate = Currency::fromUnits(9);
    std::array<Currency, 5> marginBounds{Currency::fromUnits(10000), Currency::fromUnits(25000),
                                         Currency::fromUnits(50000), Currency::fromUnits(100000),
                                         Currency::fromUnits(250000)};
    std::array<Currency, 6> spreads{Currency::fromRaw(20000), Currency::fromRaw(17500), Currency::fromRaw(15000),
                                    Currency::fromRaw(10000), Currency::fromRaw(7500),  Currency::fromRaw(6000)};
    bool operator==(const GlobalSetupValues&) const = default;
};

/// Values 1 to 15 as stored, with the defaults for what is missing; a stored
/// number that does not read as one counts as missing.
GlobalSetupValues readGlobalSetup(const OptionsStore& options);

/// A billing arrangement (a `billsetup` row) as the set-up dialog edits it.
struct BillingArrangement {
    Currency salesTax, serviceTax;      ///< percent
    int due = 0;                        ///< days after the bill
    bool lateFees = false;              ///< interest is charged
    Currency apr;                       ///< percent a year
    int grace = 0;                      ///< days after the due date
    bool compound = false;
    std::array<Currency, 6> ranges{};   ///< upper bounds of the fee tiers; 0 past the last in use
    std::array<Currency, 7> percents{}; ///< the tiers' percentages; 7 for the values above the last bound
    Currency discount;                  ///< percent off the fee
    int cycle = 0;                      ///< 0 annually, 1 semi-annually, 2 quarterly, 3 monthly
    bool household = false;
    bool operator==(const BillingArrangement&) const = default;
};

BillingArrangement readArrangement(const RecSet& row);

/// The fee tiers in use as the dialog shows them: row 0 always, rows 1 to 5
/// ticked when their bound is above 0 (in order: a tier after an unused one
/// is not in use).
std::array<bool, 6> tiersInUse(const std::array<Currency, 6>& ranges);
/// A fee tier whose bound lies below the bound of a tier before it: the fee
/// takes the first tier whose bound is above the value, so that tier would
/// never be charged and the values between would be charged at the earlier
/// tier's percentage, not at the one the rows show. `row` is the tier's row
/// (1 to 5); rows not in use and bounds of 0 (no tier) are left out.
struct TierBoundRefusal {
    int row = 0;
    QString text;
};
std::optional<TierBoundRefusal> tierBoundRefusal(const std::array<Currency, 6>& ranges,
                                                 const std::array<bool, 6>& inUse);
/// The same for the margin tiers of the Posting tab: the interest takes the
/// first tier whose bound is above the debit balance. `row` is the bound's
/// place (0 to 4); bounds of 0 are left out.
std::optional<TierBoundRefusal> marginBoundRefusal(const std::array<Currency, 5>& bounds);
/// The bound the last row ("and over") starts at: the bound of the last
/// ticked row, of row 0 when none is.
Currency lastTierStart(const std::array<Currency, 6>& ranges, const std::array<bool, 6>& ticked);
/// "From $100,000.00   to <": the caption of tier `row` (1 to 5) from the
/// bound of the row before, as the program shows amounts.
QString tierCaption(const Currency& previousBound);
/// "From $500,000.00": the caption of the last row.
QString lastTierCaption(const Currency& start);
/// An amount as the program shows money (`FormatFieldValue`), zero included.
QString currencyText(const Currency& amount);

/// What an OK of the set-up dialog writes: only the parts it showed.
struct SetupWrite {
    std::optional<CompanyInfo> company;          ///< `sysinfo`, with the set-up right
    std::optional<GlobalSetupValues> global;     ///< "GlobalSetup", with the set-up right
    /// What the dialog showed of them: when given, only the values changed
    /// from it are written, so that a value another workstation stored
    /// meanwhile stays (the dialog wrote back every value it had shown).
    std::optional<CompanyInfo> companyShown;
    std::optional<GlobalSetupValues> globalShown;
    std::optional<QString> lookupPrefix;         ///< "Options2" 7 of the user
    std::optional<BillingArrangement> arrangement;
    /// The arrangement as the dialog showed it: when given, only the columns
    /// changed from it are written, as for the company.
    std::optional<BillingArrangement> arrangementShown;
};

/// The company columns of `sysinfo` as stored now. Throws DbError.
CompanyInfo readCompany(DBase& db);

/// Writes `write` in one transaction: the company columns of `sysinfo`, the
/// shared "GlobalSetup" values, the user's lookup prefix, and the
/// arrangement row `arrangementRow` is on (when given); stamps the set-up
/// change. Values are bound, numbers stored as exact decimal texts. Throws
/// DbError when a write fails; nothing is then stored.
void saveSetup(DBase& db, OptionsStore& options, RecSet* arrangementRow, const SetupWrite& write);

/// A number typed into a set-up field, exact; nullopt for an empty or
/// non-numeric text. `whole`: no decimals allowed.
std::optional<Currency> readNumber(const QString& typed, bool whole = false);
/// "Enter a number for \"Sales Tax\"." and its whole-number form.
QString numberRefusal(const QString& field, bool whole = false);
/// The largest whole number a set-up field keeps (days are stored in a
/// 32-bit column).
inline constexpr int LargestWholeNumber = 2147483647;
/// Why the text typed into the set-up field `field` cannot be stored, in
/// words that name the field; nullopt when it reads (`readNumber`) and its
/// column can hold it. A number beyond what the office holds is told as
/// such, not as no number.
/// What a field's number can stand for: days, bounds and rates charged
/// are never below 0, a percentage of a fee or a tax never above 100, a
/// time waited (the dialler's seconds) at least 1.
enum class NumberSpan { Any, NotNegative, Percentage, Positive };
std::optional<QString> numberFieldRefusal(const QString& field, const QString& typed, bool whole = false,
                                          NumberSpan span = NumberSpan::Any);
/// A number as the fields show it: no grouping, no trailing zeros.
QString numberText(const Currency& value);

} // namespace tavrell::setup
