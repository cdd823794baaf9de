#include "billing/ChargeEntry.h"

#include "billing/BillSave.h"
#include "billing/BillingLookups.h"
#include "billing/BillingRefusal.h"
#include "billing/BillingRights.h"
#include "foundation/ExactDivision.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/RecSet.h"
#include "foundation/Session.h"
#include "shell/FindSearch.h"
#include "shell/HistoryItems.h"
#include "shell/RecordAccess.h"

#include <QHash>
#include <QSqlQuery>

#include <functional>

namespace tavrell::billing {

namespace {

QVariant timeOrNull(const QDateTime& time)
{
    return time.isValid() ? QVariant(time) : QVariant();
}

} // namespace

const QStringList& roundStepTexts()
{
    static const QStringList texts{QStringLiteral("Minute"),     QStringLiteral("6 Minutes"),
                                   QStringLiteral("15 Minutes"), QStringLiteral("20 Minutes"),
                                   QStringLiteral("Half Hour"),  QStringLiteral("Hour")};
    return texts;
}

int roundStepMinutes(RoundStep step)
{
    switch (step) {
    case RoundStep::Minute: return 1;
    case RoundStep::SixMinutes: return 6;
    case RoundStep::FifteenMinutes: return 15;
    case RoundStep::TwentyMinutes: return 20;
    case RoundStep::HalfHour: return 30;
    case RoundStep::Hour: return 60;
    }
    return 1;
}

std::optional<int> TotalHours(const QDateTime& start, const QDateTime& end)
{
    if (!start.isValid() || !end.isValid())
        return std::nullopt;
    // Each time counts to the minute, as the fields show them.
    auto toMinute = [](const QDateTime& t) {
        return QDateTime(t.date(), QTime(t.time().hour(), t.time().minute()), t.timeSpec());
    };
    return int(toMinute(start).secsTo(toMinute(end)) / 60);
}

int HandleRound(int minutes, RoundStep step, bool alwaysRoundUp)
{
    if (step == RoundStep::Minute)
        return minutes;
    const qint64 s = roundStepMinutes(step);
    const qint64 m = minutes;
    // Whole steps towards minus infinity, so the remainder is never negative.
    qint64 n = m / s;
    if (m % s != 0 && m < 0)
        --n;
    const qint64 remainder = m - n * s;
    bool up = false;
    if (alwaysRoundUp)
        up = remainder > 0;
    else
        up = 2 * remainder >= s; // an exact half step rounds up
    return int(s * (n + (up ? 1 : 0)));
}

Currency hoursOf(int minutes)
{
    // Hundredths of an hour: minutes * 100 / 60, half away from zero.
    return Currency::fromRaw(divideHalfAway(WideInt(minutes) * 100, 60)) * 100;
}

Currency ChargeTotal(ChargeType billBy, Currency quantity, Currency rate)
{
    const WideInt q = quantity.rounded(2).raw();
    const WideInt r = rate.rounded(2).raw();
    // q * r is in hundred-millionths; a cent is 10^6 of them, or 10^8 when
    // the rate is a percentage.
    const WideInt perCent = billBy == ChargeType::Contingency ? 100000000 : 1000000;
    return Currency::fromRaw(divideHalfAway(q * r, perCent)) * 100;
}

bool isQuestion(ChargeCheck check)
{
    return check == ChargeCheck::NoQuantity || check == ChargeCheck::NoRate;
}

QString chargeCheckText(ChargeCheck check)
{
    switch (check) {
    case ChargeCheck::NonBillableOnInvoice:
        return QStringLiteral("You cannot create a non-billable charge directly for an invoice.  Set Status to "
                              "Billable or No Charge.");
    case ChargeCheck::NoAccount:
        return QStringLiteral("You must select a billing account.");
    case ChargeCheck::NoDate:
        return QStringLiteral("You must enter a date.");
    case ChargeCheck::NoQuantity:
        return QStringLiteral("You have not entered a quantity.  Do you wish to save anyway?");
    case ChargeCheck::NoRate:
        return QStringLiteral("You have not specified a rate.  Do you wish to save anyway?");
    }
    return {};
}

QList<ChargeCheck> CheckCharge(const Charge& charge, bool onInvoice, bool fee)
{
    QList<ChargeCheck> found;
    if (onInvoice && charge.billable == BillableStatus::DoNotBill)
        found << ChargeCheck::NonBillableOnInvoice;
    if (charge.accountId == 0)
        found << ChargeCheck::NoAccount;
    if (!charge.date.isValid())
        found << ChargeCheck::NoDate;
    if (!fee && charge.quantity.rounded(2).isZero())
        found << ChargeCheck::NoQuantity;
    if (!fee && charge.rate.rounded(2).isZero())
        found << ChargeCheck::NoRate;
    return found;
}

void SaveChargeFields(RecSet& rs, const Charge& charge)
{
    rs.setCols(QStringLiteral("AccId"), charge.accountId);
    rs.setCols(QStringLiteral("Date"), charge.date.isValid() ? QVariant(charge.date.startOfDay()) : QVariant());
    // The rate as the caller holds it: the rate field's two decimals, or a
    // portfolio fee's tier percent, which may have more (1.125 is no 1.13).
    rs.setCols(QStringLiteral("cost"), QVariant::fromValue(charge.rate));
    rs.setCols(QStringLiteral("descrip"), charge.description);
    rs.setCols(QStringLiteral("Quantity"), QVariant::fromValue(charge.quantity.rounded(2)));
    rs.setCols(QStringLiteral("Total"), QVariant::fromValue(charge.total.rounded(2)));
    rs.setCols(QStringLiteral("ctype"), int(charge.taxType));
    rs.setCols(QStringLiteral("Code"), charge.code);
    rs.setCols(QStringLiteral("StartT"), timeOrNull(charge.startTime));
    rs.setCols(QStringLiteral("EndT"), timeOrNull(charge.endTime));
    rs.setCols(QStringLiteral("UserID"), charge.userId);
    rs.setCols(QStringLiteral("BILLABLE"), int(charge.billable));
    rs.setCols(QStringLiteral("Type"), int(charge.type));
}

namespace {

// The pending charges of an account are summed wherever they are shown (the
// billing account's grid and its "Pending Charges") and a new bill ticks them
// all, so a write that would leave their sum past the range of money is
// refused before anything of it is written. The charges above zero and those
// below are each kept within the range, so that the sum fits in whatever
// order it is taken. On PostgreSQL the accounts' rows are locked first (in
// the order of their ids), as a balance move locks them, and held to the
// commit: two workstations making charges of one account pending at once
// would each sum them without the other's and both pass. The read after the
// lock starts once the other has committed, so it sums its charges; both
// reads go out together.
//
// `accounts` selects the ids of the accounts the write touches (its values
// first in `params`), `where` the charges of theirs that may be pending
// after it (the rest of `params`), and `pendingAfter` tells which of those
// read are; `added` is a charge about to be written to `addedTo`.
void refusePendingPastTheRange(DBase& db, const QString& accounts, const QVariantList& accountParams,
                               const QString& where, const QVariantList& whereParams,
                               const std::function<bool(qint64 id, qint64 iid)>& pendingAfter, int addedTo = 0,
                               Currency added = {})
{
    const QString pending =
        QStringLiteral("SELECT accid, Total, id, iid FROM charges WHERE accid IN (%1) AND %2").arg(accounts, where);
    const QVariantList params = accountParams + whereParams;
    if (db.engine() == Engine::PostgreSQL) {
        const QString lock = QStringLiteral("SELECT id FROM files WHERE id IN (%1) ORDER BY id FOR UPDATE").arg(accounts);
        db.readAhead({{lock, accountParams}, {pending, params}});
        db.readRows(lock, accountParams, [](QSqlQuery& q) {
            while (q.next()) {
            }
        });
    }
    QHash<int, std::pair<Currency, Currency>> sums;  // above zero, below zero
    const auto add = [&](int account, Currency each) {
        auto& [up, down] = sums[account];
        (each > Currency() ? up : down) += each;
    };
    try {
        if (addedTo != 0)
            add(addedTo, added);
        db.readRows(pending, params, [&](QSqlQuery& q) {
            while (q.next())
                if (pendingAfter(q.value(2).toLongLong(), q.value(3).toLongLong()))
                    add(q.value(0).toInt(), Currency::fromRaw(q.value(1).toLongLong()));
        });
    } catch (const AmountOutOfRange&) {
        throw BillingRefusal(tooLargeAnAmountText());
    }
}

} // namespace

void refuseReturnToPendingPastTheRange(DBase& db, int billId,
                                       const std::function<bool(qint64 chargeId, bool onTheBill)>& pendingAfter)
{
    refusePendingPastTheRange(db, QStringLiteral("SELECT accid FROM charges WHERE iid = ?"), {billId},
                              QStringLiteral("(iid = 0 OR iid = ?)"), {billId},
                              [&](qint64 id, qint64 iid) { return pendingAfter(id, iid != 0); });
}

WrittenCharge WriteCharge(DBase& db, const shell::RecordAccess& access, RecSet& rs, const Charge& charge,
                          const std::optional<ChargeHistory>& history)
{
    requireChargeRight(access);
    if (charge.accountId == 0)
        throw BillingRefusal(chargeCheckText(ChargeCheck::NoAccount));
    if (!shell::FindSearch::recordAvailable(db, access, RecordKind::BillingAccount, charge.accountId))
        throw BillingRefusal(QStringLiteral("This billing account is not available."));

    // A pending row is the caller's new one; any other is edited in place.
    const bool isNew = rs.editPending();
    WrittenCharge written;
    DBase::Transaction tx(db);
    if (history) {
        // The entry is written first, inside the transaction: a charge that
        // fails to land takes it back with it, and the row stays pending.
        Session by;
        by.VisibleUsers = {{QString(), access.userId(), 0, false}};
        auto log = db.OpenRecordset(QStringLiteral("SELECT * FROM history WHERE id = ?"), {-1});
        const int owner = GetFileOwnerID(db, access.visibility(), charge.accountId);
        written.historyId = shell::LogCorrespondence(*log, by, owner, QStringLiteral("Charge"), charge.description,
                                                     QString(), history->activityType,
                                                     QVariant(charge.date.startOfDay()), timeOrNull(charge.startTime));
    }
    // A charge on a bill is written with the bill brought to its charges,
    // the bill's row locked first, as the bill save locks it before the charges.
    // A stored charge counts on the bill it is on now: the cursor may be older
    // than a bill another workstation has taken it onto (or given back).
    const int billId = isNew ? rs.Cols(QStringLiteral("iid")).toInt()
                             : db.scalar(QStringLiteral("SELECT iid FROM charges WHERE id = ?"),
                                         {rs.Cols(QStringLiteral("id"))})
                                   .toInt();
    if (billId == 0)
        refusePendingPastTheRange(db, QStringLiteral("?"), {charge.accountId}, QStringLiteral("iid = 0 AND id <> ?"),
                                  {isNew ? 0 : rs.Cols(QStringLiteral("id")).toInt()},
                                  [](qint64, qint64) { return true; }, charge.accountId, charge.total.rounded(2));
    else if (db.engine() == Engine::PostgreSQL)
        db.scalar(QStringLiteral("SELECT id FROM invoice WHERE id = ? FOR UPDATE"), {billId});
    const RecSet::State before = rs.state();
    if (!isNew)
        rs.Edit();
    try {
        SaveChargeFields(rs, charge);
        rs.Update();
        if (billId != 0)
            BringBillToItsCharges(db, billId);
    } catch (...) {
        // A stored row goes back to being merely current, as stored, so that
        // the next try edits it afresh; a new row stays pending for it.
        if (!isNew)
            rs.restoreState(before);
        throw;
    }
    tx.commit();
    written.id = isNew ? int(rs.newKey()) : rs.Cols(QStringLiteral("id")).toInt();
    return written;
}

QString chargeOnABillText()
{
    return QStringLiteral("This charge has been put on a bill since it was listed, and stays with the bill.");
}

void DeletePendingCharge(DBase& db, int chargeId)
{
    // Deleting a billed charge would leave its bill's total and the
    // receivable apart from the bill's charges.
    DBase::Transaction tx(db);
    if (db.Execute(QStringLiteral("DELETE FROM charges WHERE id = ? AND iid = 0"), {chargeId}) == 0
        && db.scalar(QStringLiteral("SELECT COUNT(*) FROM charges WHERE id = ?"), {chargeId}).toLongLong() > 0)
        throw DbError(DbError::Kind::Other, chargeOnABillText());
    tx.commit();
}

} // namespace tavrell::billing
