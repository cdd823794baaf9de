#pragma once

#include "foundation/Currency.h"
#include "positions/BondYield.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace tavrell::analysis {

/// The inputs of the bond calculator a kind of security uses beside the
/// settlement date, the maturity date and the price, which every kind uses.
/// The yield to call is shown where the call inputs are.
struct BondInputs {
    bool issueDate = false;
    bool callDate = false;
    bool callPrice = false;
    bool interestRate = false;
    bool frequency = false;

    bool operator==(const BondInputs&) const = default;
};

/// The inputs of one product type code: discount paper none, interest at
/// maturity the issue date and interest rate, zero coupon the frequency,
/// coupon securities the call date, call price, interest rate and
/// frequency. A code outside 0 to 15 uses them all.
BondInputs bondInputsFor(int code);

/// One entry of the calculator's product type list.
struct BondProductType {
    QString name;
    positions::BondType code;
};

/// The sixteen product types in the order the calculator lists them
/// ("Banker 's Acceptance" first, "U. S. Zero Coupon" last), each with its
/// code.
const QList<BondProductType>& bondProductTypes();
/// The list position chosen at opening: "Municipal Bond".
inline constexpr int DefaultBondProductIndex = 10;

/// "Annual", "Semi-Annual", "Quarterly", "Monthly", "Zero (Semi Annual Quasi)".
const QStringList& bondFrequencyNames();
/// The payments a year the engine is given for a list position: 1, 2, 4,
/// 12, and 0 for the zero coupon's semiannual quasi-coupons; 2 outside the list.
int bondFrequency(int index);
/// The list position chosen at opening: "Semi-Annual".
inline constexpr int DefaultBondFrequencyIndex = 1;

/// What the bond tab read from its fields. A date field that is empty or
/// does not hold a date is nullopt; empty numbers are 0.
struct BondCalculatorInputs {
    int code = int(positions::BondType::MunicipalBond);
    std::optional<QDate> issueDate;
    std::optional<QDate> settlementDate;
    std::optional<QDate> maturityDate;
    std::optional<QDate> callDate;
    int frequency = 2;
    Price price;
    Price callPrice;
    double interestRate = 0;
};

/// The bond tab's fields that a refused input puts the focus on.
enum class BondField { IssueDate, SettlementDate, MaturityDate };

/// An input the calculator refuses: the message and the field to focus.
struct BondProblem {
    QString message;
    BondField focus;
};

/// An issue date missing where the type uses one ("You must specify an
/// issue date."), else a settlement date missing ("Settlement Date must be
/// a valid date."), else a maturity on or before the settlement ("The
/// Maturity Date must be after the Settlement Date.": the engine answered
/// such a bond with a yield, -2.5 % at par and 5 %).
std::optional<BondProblem> CheckBondInputs(const BondCalculatorInputs& inputs);

/// The engine's record of the inputs: an issue date the type does not use,
/// and an empty call date, are the zero date (30 December 1899), which the
/// engine reads as no call. Throws CalculationError when the maturity date
/// is missing.
positions::BondYieldRecord MakeBondRecord(const BondCalculatorInputs& inputs);

/// The accrued interest as shown: eight decimals ("0.01750000").
QString accruedInterestText(Price accrued);

} // namespace tavrell::analysis
