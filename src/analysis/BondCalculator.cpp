/*
 * Decides which inputs each bond type uses, checks what the user entered and builds the record the
 * yield engine reads. One table indexed by the type code drives both the check and the record, so
 * an issue date is demanded for the same types that pass it on. CheckBondInputs comes first and
 * returns a message for the user; MakeBondRecord does not repeat the date order check and throws
 * only when the settlement or maturity date is missing.
 */
#include "analysis/BondCalculator.h"

#include "analysis/CalculationError.h"
#include "foundation/DateText.h"

namespace tavrell::analysis {

namespace {

using positions::BondType;

constexpr BondInputs DiscountInputs{};
constexpr BondInputs AtMaturityInputs{.issueDate = true, .interestRate = true};
constexpr BondInputs ZeroCouponInputs{.frequency = true};
constexpr BondInputs CouponInputs{.callDate = true, .callPrice = true, .interestRate = true, .frequency = true};
// Filled by position, so a field added to BondInputs would stay false here until a matching true
// is added.
constexpr BondInputs AllInputs{true, true, true, true, true};

// Indexed by the type code.
constexpr BondInputs inputsByCode[positions::BondTypeCount] = {
    CouponInputs,     // Municipal Bond
    AtMaturityInputs, // Municipal Note
    ZeroCouponInputs, // Municipal Zero
    DiscountInputs,   // U. S. Treasury Bill
    CouponInputs,     // U. S. Treasury Bond
    ZeroCouponInputs, // U. S. Zero Coupon
    CouponInputs,     // Corporate Bond
    AtMaturityInputs, // CD, Pay at Maturity
    DiscountInputs,   // CD Discounted
    CouponInputs,     // CD , Periodic
    DiscountInputs,   // Banker 's Acceptance
    DiscountInputs,   // Comm Paper Discounted
    AtMaturityInputs, // Comm Paper at Maturity
    CouponInputs,     // FNMA Debentures
    CouponInputs,     // GNMA Bonds PC
    DiscountInputs,   // FNMA / TVA Notes
};

// Parallel to the list in bondFrequencyNames: position 1, "Semi-Annual", gives 2. Reorder both
// together.
constexpr int frequencies[] = {1, 2, 4, 12, 0};

} // namespace

BondInputs bondInputsFor(int code)
{
    // The range test keeps a bad code from reading outside the table. Such a code needs every
    // input, so CheckBondInputs then also asks for an issue date.
    return code >= 0 && code < positions::BondTypeCount ? inputsByCode[code] : AllInputs;
}

const QList<BondProductType>& bondProductTypes()
{
    static const QList<BondProductType> types = [] {
        // DefaultBondProductIndex is a position in this list: entry 10, counted from 0, must stay
        // MunicipalBond. The order is independent of the type codes, which travel with each entry.
        const BondType order[] = {
            BondType::BankersAcceptance, BondType::CdDiscounted,        BondType::CdPayAtMaturity,
            BondType::CdPeriodic,        BondType::CommPaperAtMaturity, BondType::CommPaperDiscounted,
            BondType::CorporateBond,     BondType::FnmaTvaNotes,        BondType::FnmaDebentures,
            BondType::GnmaBonds,         BondType::MunicipalBond,       BondType::MunicipalNote,
            BondType::MunicipalZero,     BondType::TreasuryBill,        BondType::TreasuryBond,
            BondType::TreasuryZero,
        };
        QList<BondProductType> list;
        for (BondType type : order)
            list.append({positions::bondTypeName(type), type});
        return list;
    }();
    return types;
}

const QStringList& bondFrequencyNames()
{
    static const QStringList names = {QStringLiteral("Annual"), QStringLiteral("Semi-Annual"),
                                      QStringLiteral("Quarterly"), QStringLiteral("Monthly"),
                                      QStringLiteral("Zero (Semi Annual Quasi)")};
    return names;
}

int bondFrequency(int index)
{
    // The fallback of 2 equals the value at DefaultBondFrequencyIndex, so a list without a
    // selection (-1) acts like the opening choice.
    return index >= 0 && index < int(std::size(frequencies)) ? frequencies[index] : 2;
}

std::optional<BondProblem> CheckBondInputs(const BondCalculatorInputs& in)
{
    if (bondInputsFor(in.code).issueDate && !in.issueDate)
        return BondProblem{QStringLiteral("You must specify an issue date."), BondField::IssueDate};
    if (!in.settlementDate)
        return BondProblem{QStringLiteral("Settlement Date must be a valid date."), BondField::SettlementDate};
    // A missing maturity passes this check and is caught by MakeBondRecord's exception instead.
    // Equal dates are refused too, since the bond would have no time left to run.
    if (in.maturityDate && *in.maturityDate <= *in.settlementDate)
        return BondProblem{QStringLiteral("The Maturity Date must be after the Settlement Date."),
                           BondField::MaturityDate};
    return std::nullopt;
}

positions::BondYieldRecord MakeBondRecord(const BondCalculatorInputs& in)
{
    if (!in.maturityDate || !in.settlementDate)
        throw CalculationError();
    positions::BondYieldRecord r;
    // An issue date left over from another type is dropped: with code 3, which uses
    // DiscountInputs, a filled-in date still becomes the zero date.
    r.dtIssue = bondInputsFor(in.code).issueDate && in.issueDate ? *in.issueDate : ZeroDate();
    r.dtSettlement = *in.settlementDate;
    r.dtMaturity = *in.maturityDate;
    r.dtCall = in.callDate.value_or(ZeroDate());
    r.nBondType = BondType(in.code);
    r.nFrequency = in.frequency;
    r.fPrice = in.price;
    r.fRate = in.interestRate;
    r.fCallPrice = in.callPrice;
    return r;
}

QString accruedInterestText(Price accrued)
{
    return accrued.toString(Price::Decimals);
}

} // namespace tavrell::analysis
