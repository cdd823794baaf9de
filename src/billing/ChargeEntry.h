#pragma once

#include "billing/BillingCodes.h"
#include "foundation/Currency.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace tavrell {
class DBase;
class RecSet;
} // namespace tavrell
namespace tavrell::shell {
class RecordAccess;
}

namespace tavrell::billing {

// The rules of one charge as the charge editor enters it: the time turned
// into hours, the rounding of the time, the total, the checks before a save
// and the write. Everything is exact: minutes are whole numbers, hours,
// rates and totals are Currency values rounded to the two decimals shown.

/// The steps of "Round Time to " in list order; the index is stored as
/// options "Options" value 22.
enum class RoundStep : int {
    Minute = 0,
    SixMinutes = 1,
    FifteenMinutes = 2,
    TwentyMinutes = 3,
    HalfHour = 4,
    Hour = 5,
};

/// "Minute", "6 Minutes", "15 Minutes", "20 Minutes", "Half Hour", "Hour".
const QStringList& roundStepTexts();
/// The step in minutes: 1, 6, 15, 20, 30 or 60.
int roundStepMinutes(RoundStep step);

/// The code a portfolio management fee is saved under; such a charge is not
/// edited afterwards, it is deleted and entered again.
inline constexpr const char* PortfolioFeeCode = "Portfolio Mgt. Fee";

/// The whole minutes from `start` to `end` (end minus start, so an end before
/// the start gives a negative count), each taken to the minute; nullopt when
/// either is not a valid time.
std::optional<int> TotalHours(const QDateTime& start, const QDateTime& end);

/// Rounds timed minutes to the step. "Minute" keeps them. Otherwise the
/// minutes are whole steps (counted towards minus infinity) and a remainder:
/// with `alwaysRoundUp` any remainder makes one more step; without it a
/// remainder of half a step or more does. Negative minutes follow the same
/// rule (-20 at 15-minute steps give -15).
int HandleRound(int minutes, RoundStep step, bool alwaysRoundUp);

/// Minutes as the hours the quantity shows: two decimals, half away from zero.
Currency hoursOf(int minutes);

/// The charge's total as shown and stored: quantity times rate, or for
/// Contingency (the rate a percentage) quantity times rate / 100, rounded to
/// the cent half away from zero. `quantity` and `rate` are taken as shown,
/// to two decimals. Throws AmountOutOfRange when the total does not fit.
Currency ChargeTotal(ChargeType billBy, Currency quantity, Currency rate);

/// One row of table `charges` as the charge editor writes it.
struct Charge {
    int accountId = 0;
    QDate date;
    Currency rate;                  ///< cost: an amount, or a percentage for Contingency
    QString description;            ///< descrip
    Currency quantity;              ///< hours, a count, or the settlement of a contingency
    Currency total;
    ChargeTaxType taxType = ChargeTaxType::NoTax;
    QString code;
    QDateTime startTime;            ///< StartT; Null when invalid
    QDateTime endTime;              ///< EndT; Null when invalid
    int userId = 0;                 ///< the employee who did the work
    BillableStatus billable = BillableStatus::Billable;
    ChargeType type = ChargeType::Hour;
};

/// What the checks before a save find, in the order they are made. The first
/// three refuse the save; the last two are questions the user may answer Yes.
enum class ChargeCheck {
    NonBillableOnInvoice, ///< "Do Not Bill" for a charge entered from a bill
    NoAccount,
    NoDate,
    NoQuantity,
    NoRate,
};

/// True for the two questions.
bool isQuestion(ChargeCheck check);
/// The message of a check, as the user reads it.
QString chargeCheckText(ChargeCheck check);
/// The checks `charge` fails, in order. `onInvoice`: the charge is entered
/// from a bill, which takes no "Do Not Bill" charge. `fee`: a portfolio fee,
/// which has no quantity or rate to ask about.
QList<ChargeCheck> CheckCharge(const Charge& charge, bool onInvoice, bool fee = false);

/// Writes the charge's columns into the pending row of `rs` (new or put into
/// edit mode by the caller): the quantity and the total to the cent, the
/// rate as given. `iid` is left as it is. Throws DbError.
void SaveChargeFields(RecSet& rs, const Charge& charge);

/// Refuses (`BillingRefusal`, `tooLargeAnAmountText`) a write that returns
/// charges of bill `billId` to the pending charges when the pending charges
/// of an account would then sum past the range of money, as a pending charge
/// saved alone is refused. Reads, set-wise, the bill's charges and the
/// pending charges of their accounts (on PostgreSQL with the accounts' rows
/// locked to the commit); `pendingAfter` tells which stay or become pending
/// (`onTheBill`: one of the bill's charges). Runs inside the caller's
/// transaction, before it writes. Throws DbError when the read fails.
void refuseReturnToPendingPastTheRange(DBase& db, int billId,
                                       const std::function<bool(qint64 chargeId, bool onTheBill)>& pendingAfter);

/// A contact-history entry logged with a charge ("Record History").
struct ChargeHistory {
    int activityType = 0;
};

/// What `WriteCharge` wrote.
struct WrittenCharge {
    int id = 0;         ///< the charge
    int historyId = 0;  ///< the history entry, 0 when none was asked for
};

/// Saves the charge into the row of `rs`: a pending new row, or the current
/// row, which it puts into edit mode. With `history`, the entry "Charge: "
/// and the description is logged for the contact that owns the billing
/// account, by the logged-on user, on the charge's day at its start time (now
/// without one). The history entry and the charge are written in one
/// transaction: all of it lands or none, and on a failure the row stays
/// pending in `rs`.
///
/// Throws BillingRefusal, before anything is written, when the user lacks
/// the right "Modify Charges/WIP" (39) or the billing account is not one the
/// user may see; DbError when a write fails.
[[nodiscard]] WrittenCharge WriteCharge(DBase& db, const shell::RecordAccess& access, RecSet& rs, const Charge& charge,
                          const std::optional<ChargeHistory>& history = std::nullopt);

/// The refusal of a pending charge's delete once the charge is on a bill.
QString chargeOnABillText();

/// Deletes charge `chargeId` of the pending charges. A charge another
/// workstation has put on a bill since it was listed stays with that bill:
/// DbError (`chargeOnABillText`), nothing deleted. A charge already gone is
/// no failure. Throws DbError when the write fails.
void DeletePendingCharge(DBase& db, int chargeId);

} // namespace tavrell::billing
