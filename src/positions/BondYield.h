#pragma once

#include "foundation/Currency.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

namespace tavrell::positions {

/// The kinds of fixed-income instrument the bond arithmetic knows, with the
/// codes the bond calculator and the position engine pass. Each kind falls in
/// one calculation group with its own day count (see CalcBondYield). Any
/// other code can arrive from data; it computes nothing.
enum class BondType : int {
    MunicipalBond = 0,
    MunicipalNote = 1,
    MunicipalZero = 2,
    TreasuryBill = 3,
    TreasuryBond = 4,
    TreasuryZero = 5,
    CorporateBond = 6,
    CdPayAtMaturity = 7,
    CdDiscounted = 8,
    CdPeriodic = 9,
    BankersAcceptance = 10,
    CommPaperDiscounted = 11,
    CommPaperAtMaturity = 12,
    FnmaDebentures = 13,
    GnmaBonds = 14,
    FnmaTvaNotes = 15,
};
inline constexpr int BondTypeCount = 16;

/// The texts under which the bond calculator lists the types, code 0 first.
const QStringList& bondTypeNames();
/// The text of one type; empty outside 0 to 15.
QString bondTypeName(BondType type);

/// How BondDayCount counts the days between two dates and turns them into years.
enum class DayCountBasis : int {
    Thirty360 = 1,   ///< 30/360, years = days / 360
    Actual365 = 2,   ///< calendar days, years = days / 365
    Actual360 = 3,   ///< calendar days, years = days / 360
    Actual365B = 4,  ///< the same as Actual365, kept for stored codes
};

/// Days and years between two dates in one basis.
struct DayCount {
    qint32 days = 0;
    double years = 0;
};

/// The days and years from `from` to `to` (negative when `to` is earlier).
/// 30/360 takes day 31 of the start as 30, day 31 of the end as 30 when the
/// start is then 30, and a start on the 28th or 29th as 30 when the end
/// falls in February. nullopt for a basis outside 1 to 4.
std::optional<DayCount> BondDayCount(DayCountBasis basis, QDate from, QDate to);

/// The coupon dates around a settlement date.
struct CouponDates {
    QDate previous;
    QDate next;
};

/// What a coupon date on the settlement's own month and day is to the period
/// search: the yield arithmetic starts a period there (nothing accrued), the
/// duration and accrual routines end one there (a full period accrued).
enum class CouponDay { StartsPeriod, EndsPeriod };

/// The coupon (or quasi-coupon) dates around `settlement` of an instrument
/// maturing on `maturity` with `frequency` payments a year. The search starts
/// from the maturity's month and day in the settlement year (29 February
/// standing for 28 February in a year without it) and steps back or on by
/// one period until it passes the settlement's month and day or leaves the
/// settlement year. A period is 12 / frequency calendar months, a day the
/// month lacks becoming its last day; payers 26 and 52 times a year step
/// by 14 and 7 days; other frequencies that do not divide twelve step by the
/// nearest whole number of months (up to 12 a year) or days (beyond). Every
/// search ends within a year's periods. A frequency of 0 or less gives the
/// settlement date twice.
CouponDates couponPeriod(QDate settlement, QDate maturity, qint32 frequency, CouponDay onCouponDay);

/// The coupons still to come after `settlement` up to and with `maturity`:
/// the dates a whole number of periods before the maturity that lie after
/// the settlement date, the maturity's own day kept where the month has it.
/// 0 for a frequency of 0 or less and a maturity not after the settlement.
qint32 couponsLeft(QDate settlement, QDate maturity, qint32 frequency);

/// The in-and-out record of the bond arithmetic. Prices are exact per unit of
/// par (0.95 is 95 % of par); the coupon rate enters and the yields leave in
/// percent, as doubles; the accrued interest leaves as a fraction of par,
/// rounded half away from zero to a Price's eight decimals.
struct BondYieldRecord {
    QDate dtIssue;       ///< used only by the interest-at-maturity types
    QDate dtSettlement;
    QDate dtMaturity;
    QDate dtCall;        ///< a date in 1980 or earlier, or none, means no call
    BondType nBondType = BondType::MunicipalBond;
    qint32 nFrequency = 0; ///< payments a year; 0 (zero coupon, semiannual quasi-coupons) is read as 2
    Price fPrice;
    double fRate = 0;    ///< coupon or interest rate in percent
    double fYTM = 0;     ///< out: yield to maturity in percent
    Price fCallPrice;
    double fYTC = 0;     ///< out: yield to call in percent
    Price fAccruedInterest; ///< out: accrued interest per unit of par
};

/// The message CalcBondYield shows, under the title "Notice", for a price or
/// call price outside 0.01 to 2.0.
QString bondPriceNotice();

/// Whether a price per unit of par is one the bond arithmetic accepts: 0.01 to 2.0, both included.
bool isBondPriceInRange(Price price);

/// Fills the yield to maturity, the yield to call and the accrued interest of
/// the instrument the record describes, by the group of its type: coupon
/// bonds (yield by SolveYield, call yield when a call date lies in a later
/// year than settlement), interest paid at maturity, zero coupon, and
/// discounted paper. Writes 2 into `nFrequency` when it is 0. A price (or,
/// when a call yield is due, a call price) outside 0.01 to 2.0 shows the
/// "Notice" message through AppMsgBox and leaves all three results 0; so
/// does a type code outside 0 to 15, without a message.
void CalcBondYield(BondYieldRecord& record);

} // namespace tavrell::positions
