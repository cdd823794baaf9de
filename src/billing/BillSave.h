#pragma once

#include "billing/BillCalc.h"
#include "foundation/Currency.h"
#include "foundation/InvoiceType.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <array>
#include <optional>

namespace tavrell {
class DBase;
class RecSet;
} // namespace tavrell
namespace tavrell::shell {
class RecordAccess;
}

namespace tavrell::billing {

// The save of a bill from the bill editor: its checks, its row, the charges
// it takes, a sale's application to itself, the next proposed bill number
// and the payment reminder, all in one transaction.

/// One charge as the bill editor lists it: ticked onto the bill or not.
struct BillChargeTick {
    int chargeId = 0;
    bool ticked = false;
};

/// The days after the bill's date that "Remind to Verify Payment" offers, in
/// the list's order ("1 Week", "2 Weeks", "30 Days", "60 Days", "90 Days").
constexpr std::array<int, 5> reminderDays{7, 14, 30, 60, 90};

/// A bill as the bill editor saves it.
struct BillEntry {
    int id = 0;          ///< 0: a new bill
    int accountId = 0;   ///< the account the bill was opened for; a stored bill keeps its own
    /// The account the dialog's lookup names: checked to be filled and to be
    /// `accountId`, since the bill is never moved to another account.
    int shownAccountId = 0;
    InvoiceType type = InvoiceType::Invoice;
    QString number;
    /// The number is the proposal the editor showed, left as it was: the
    /// save takes the next free number under the number's lock instead, so
    /// that a bill saved meanwhile on another workstation does not make it
    /// refused. False for a number the user typed.
    bool keepsProposedNumber = false;
    QDateTime date;
    QDateTime dueDate;
    QString pertains;
    int preparedBy = 0;
    Currency salesTaxRate;   ///< percent
    Currency otherTaxRate;   ///< percent
    BillSums sums;
    BillFigures figures;
    /// balatinv of the account's previous invoice; 0 when there is none.
    Currency previousBillBalance;
    bool allocateBySpecified = false;  ///< allochow 0; else 1 (by % of charges entered)
    std::array<int, 3> employees{};
    std::array<Currency, 3> percents{};
    bool billed = false;
    /// Every charge the editor lists, ticked or not.
    QList<BillChargeTick> charges;
    /// The reminder: an index into `reminderDays`; none when not asked for.
    std::optional<int> reminder;
};

/// What a failed check names: the field the user must fill.
enum class BillField { Account, Number, Date, DueDate, Allocation };

struct BillCheckFailure {
    BillField field;
    QString message;
    /// Whether the failure withdraws a pending "Save and Print" request.
    bool withdrawsPrint = true;
};

/// The checks a bill must pass before it is stored, in their order; the
/// first that fails, or none.
std::optional<BillCheckFailure> CheckBill(const BillEntry& entry);

/// The refusal of a bill whose Account box names another account than the
/// one the bill was started for (or, stored, belongs to).
QString anotherAccountChosenText();

/// The number proposed after `saved`: its prefix followed by its trailing
/// digits plus one, without leading zeros ("ABC-0099" gives "ABC-100"). The
/// digits are counted as text, so no tail is too long to advance. None when
/// the number ends in no digit (or is empty).
std::optional<QString> NextBillNumber(const QString& saved);

/// The bill number proposed for the next new bill (sysinfo.invnum); empty
/// when none is kept. Throws DbError.
QString ProposedBillNumber(DBase& db);

struct SavedBill {
    int id = 0;
    int reminderId = 0;  ///< the reminder's activity; 0 for none
    QString number;      ///< the number stored (the one taken for a bill that kept the proposal)
};

/// What the user who saved `entry` is told when it kept the proposed number
/// and another workstation took that number meanwhile, so that the bill was
/// stored under the next free one; empty when it was stored as shown.
QString numberTakenMeanwhileText(const BillEntry& entry, const SavedBill& saved);

/// The columns of a stored bill that follow from its charges: what
/// `BringBillToItsCharges` writes.
QStringList billFigureColumns();

/// Brings stored bill `billId` to the charges it carries, inside the
/// caller's transaction, after one of them was written: its figures worked
/// out again from those charges with its stored rates, interest and
/// previous balance (its total, parts, taxes, balance at the bill and, when
/// the income is allocated by the charges, the shares), the receivable moved
/// by the change of its total and a sale's application to itself. A charge
/// edited inside the bill editor is written at once, so a bill cancelled
/// afterwards would else keep a total apart from its charges. Throws
/// BillingRefusal when the bill would owe less than was paid on it,
/// AmountOutOfRange when a figure leaves the range of money. Nothing for a
/// bill that is gone.
void BringBillToItsCharges(DBase& db, int billId);

/// Writes the bill through `rs` (positioned on the stored bill, or any cursor
/// over `invoice` for a new one), inside the caller's transaction: the row,
/// the account's receivable moved by the change, a sale's application to
/// itself, the iid of every listed charge, the next proposed number (a new
/// bill of any type but Estimate) and the reminder (an Invoice, for a user
/// with the right "Planner and Scheduling").
///
/// Throws BillingRefusal, before anything is kept, when the user lacks the
/// right 40, the account is not a billing account the user may see, the
/// stored bill is gone, a new Invoice takes a number (typed by the user)
/// another Invoice of the office has, a ticked charge is on another bill by
/// now, or a ticked charge belongs to another billing account (named when the
/// user may see it); throws DbError
/// when a statement fails. Either way the caller's transaction must be dropped.
[[nodiscard]] SavedBill WriteBill(DBase& db, const shell::RecordAccess& access, const BillEntry& entry, RecSet& rs);

/// Writes many new bills set-wise inside the caller's transaction (the
/// billing of every account at the end of a period, without the dialog):
/// stores exactly what WriteBill would store for each entry in turn, with
/// its checks, in a few statements for all of them (the rows written in
/// bulk under keys reserved in the entries' order). The saved bills are
/// returned in the entries' order.
///
/// Throws as WriteBill, and then the caller's transaction must be dropped:
/// for a refusal of any entry nothing of the others is to be kept either.
/// Two entries ticking one charge, or two new Invoices with one number, are
/// refused as saving them one after the other would refuse the later one.
/// Entries of stored bills (an id) are not written here: DbError.
[[nodiscard]] QList<SavedBill> WriteBills(DBase& db, const shell::RecordAccess& access, const QList<BillEntry>& entries);

/// WriteBill in its own transaction, on a cursor of its own, run again when
/// the database refuses it as busy (`runRetryingBusy`).
[[nodiscard]] SavedBill SaveBill(DBase& db, const shell::RecordAccess& access, const BillEntry& entry);

} // namespace tavrell::billing
