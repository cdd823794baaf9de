#include "billing/BillSave.h"

#include "activities/MailTask.h"
#include "billing/BillingAccountStore.h"
#include "billing/BillingBalances.h"
#include "billing/BillingLookups.h"
#include "billing/BillingRefusal.h"
#include "billing/BillingRights.h"
#include "billing/PaymentStore.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/FieldFormat.h"
#include "foundation/Kinds.h"
#include "foundation/RecSet.h"
#include "foundation/Schema.h"
#include "foundation/Session.h"
#include "foundation/SqlDialect.h"
#include "shell/FindSearch.h"
#include "shell/RecordAccess.h"
#include "shell/ShellRights.h"

#include <QSqlQuery>
#include <QStringList>
#include <algorithm>

namespace tavrell::billing {

namespace {

struct StoredBill {
    int accountId = 0;
    InvoiceType type = InvoiceType::Invoice;
    Currency total;
};

std::optional<StoredBill> readStoredBill(DBase& db, int id)
{
    QString sql = QStringLiteral("SELECT accid, type, Total FROM invoice WHERE id = ?");
    if (db.engine() == Engine::PostgreSQL)
        sql += QStringLiteral(" FOR UPDATE");
    std::optional<StoredBill> out;
    db.readRows(sql, {id}, [&](QSqlQuery& q) {
        if (q.next())
            out = StoredBill{q.value(0).toInt(), InvoiceType(q.value(1).toInt()),
                             Currency::fromRaw(q.value(2).toLongLong())};
    });
    return out;
}

QString billMarks(const QList<int>& ids, QVariantList& params)
{
    QStringList m;
    for (int id : ids) {
        m << QStringLiteral("?");
        params << id;
    }
    return m.join(u',');
}

// Names the ticked charges another bill carries by now, refusing the save.
void refuseChargesOfOtherBills(DBase& db, int billId, const QList<int>& ticked)
{
    QVariantList taken{billId};
    const QString takenIn = billMarks(ticked, taken);
    QStringList others;
    db.readRows(QStringLiteral("SELECT date, descrip FROM charges WHERE iid <> ? AND iid <> 0 AND id IN (%1) "
                               "ORDER BY date, id")
                    .arg(takenIn),
                taken, [&](QSqlQuery& q) {
                    while (q.next())
                        others << FormatFieldValue(SqlDialect::fromStorage(q.value(0), ColumnType::Date),
                                                   FieldType::Date) +
                                      QStringLiteral(" - ") + q.value(1).toString();
                });
    if (!others.isEmpty())
        throw BillingRefusal(QStringLiteral("Another bill has taken these charges meanwhile: %1. "
                                            "The bill was not saved.")
                                 .arg(others.join(QStringLiteral("; "))));
}

/// Takes the ticked charges onto the bill and returns the cleared ones to the
/// pending charges. A charge is taken only while it is pending or already on
/// this bill, so that two bills open at once cannot both carry it; a listed
/// charge that no longer exists is skipped.
void writeCharges(DBase& db, int billId, const QList<BillChargeTick>& charges)
{
    QList<int> ticked, cleared;
    for (const BillChargeTick& c : charges)
        (c.ticked ? ticked : cleared) << c.chargeId;
    const QDateTime now = QDateTime::currentDateTime();
    const int user = db.currentUserId();
    if (!ticked.isEmpty()) {
        QVariantList params{billId, now, user, billId};
        const QString in = billMarks(ticked, params);
        const int took = db.Execute(QStringLiteral("UPDATE charges SET iid = ?, %1 = ?, %2 = ? WHERE (iid = 0 OR iid IS NULL "
                                                   "OR iid = ?) AND id IN (%3)")
                                        .arg(AuditColumns::LastEdit, AuditColumns::LastModBy, in),
                                    params);
        // Whatever was not taken is on another bill by now (or gone, which is
        // skipped); when every ticked charge was taken there is nothing to name.
        if (took != int(ticked.size()))
            refuseChargesOfOtherBills(db, billId, ticked);
    }
    if (!cleared.isEmpty()) {
        // Only from this bill: a charge another bill carries stays there.
        QVariantList params{now, user, billId};
        const QString in = billMarks(cleared, params);
        db.Execute(QStringLiteral("UPDATE charges SET iid = 0, %1 = ?, %2 = ? WHERE iid = ? AND id IN (%3)")
                       .arg(AuditColumns::LastEdit, AuditColumns::LastModBy, in),
                   params);
    }
}

/// The tail of `number` as digits, and the prefix before it.
std::pair<QString, QString> splitTail(const QString& number)
{
    qsizetype start = number.size();
    while (start > 0 && number.at(start - 1) >= u'0' && number.at(start - 1) <= u'9')
        --start;
    return {number.left(start), number.mid(start)};
}

/// Whether `a` (digits, no leading zeros) is a larger number than `b`.
bool digitsGreater(const QString& a, const QString& b)
{
    return a.size() != b.size() ? a.size() > b.size() : a > b;
}

QString stripZeros(const QString& digits)
{
    qsizetype i = 0;
    while (i + 1 < digits.size() && digits.at(i) == u'0')
        ++i;
    return digits.mid(i);
}

/// Advances the proposal from the number just saved, keeping a proposal with
/// the same prefix that another workstation has already moved further on.
// The stored proposal, read under the lock that keeps two workstations'
// new bills one after the other. PostgreSQL locks the row by reading it: an
// update for the lock alone would leave a row version per bill, which every
// later statement on the table of one row must step over until the commit,
// so that a transaction of many bills grew slower with each. SQLite takes its
// write lock with the first write.
QString lockBillNumber(DBase& db)
{
    if (db.engine() != Engine::PostgreSQL) {
        db.Execute(QStringLiteral("UPDATE sysinfo SET invnum = invnum"));
        return ProposedBillNumber(db);
    }
    QString out;
    db.readRows(QStringLiteral("SELECT invnum FROM sysinfo FOR UPDATE"), {}, [&](QSqlQuery& q) {
        if (q.next())
            out = q.value(0).toString();
    });
    return out;
}

void advanceBillNumber(DBase& db, const QString& saved, const QString& stored)
{
    const std::optional<QString> next = NextBillNumber(saved);
    if (!next)
        return;
    const auto [nextPrefix, nextTail] = splitTail(*next);
    const auto [storedPrefix, storedTail] = splitTail(stored);
    if (storedPrefix == nextPrefix && !storedTail.isEmpty() && digitsGreater(stripZeros(storedTail), nextTail))
        return;
    if (db.Execute(QStringLiteral("UPDATE sysinfo SET invnum = ?"), {*next}) == 0)
        db.Execute(QStringLiteral("INSERT INTO sysinfo (invnum) VALUES (?)"), {*next});
}

void refuseTakenNumber(DBase& db, const BillEntry& e, int billId)
{
    int others = 0;
    db.readRows(QStringLiteral("SELECT COUNT(*) FROM invoice WHERE type = ? AND INumber = ? AND id <> ?"),
                {int(InvoiceType::Invoice), e.number, billId}, [&](QSqlQuery& q) {
                    if (q.next())
                        others = q.value(0).toInt();
                });
    if (others > 0)
        throw BillingRefusal(QStringLiteral("Invoice number %1 has already been used. Enter another number.")
                                 .arg(e.number));
}

int fileReminder(DBase& db, const shell::RecordAccess& access, const BillEntry& e, int accountId)
{
    const int days = reminderDays[std::clamp(*e.reminder, 0, int(reminderDays.size()) - 1)];
    Session own;
    own.VisibleUsers.append({QString(), access.userId(), 0, false});
    const QString text = QStringLiteral("Verify that ") + InvoiceTypeListText(int(e.type)) + u' ' + e.number +
        QStringLiteral(" generated on ") + FormatFieldValue(QVariant(e.date), FieldType::Date) +
        QStringLiteral(" has been paid.");
    return activities::AddMailTask(db, own, GetFileOwnerID(db, access.visibility(), accountId), text,
                                   e.date.date().addDays(days));
}

} // namespace

std::optional<BillCheckFailure> CheckBill(const BillEntry& e)
{
    const bool invoice = e.type == InvoiceType::Invoice;
    if (e.shownAccountId <= 0)
        return BillCheckFailure{BillField::Account, QStringLiteral("You must enter an account name/number.")};
    if (invoice && e.number.isEmpty())
        return BillCheckFailure{BillField::Number, QStringLiteral("You must enter an invoice number.")};
    if (!e.date.isValid())
        return BillCheckFailure{BillField::Date, QStringLiteral("You must enter a date.")};
    if (invoice && !e.dueDate.isValid())
        return BillCheckFailure{BillField::DueDate, QStringLiteral("You must enter a due date.")};
    if (invoice && allocationExceeds100(e.percents))
        return BillCheckFailure{BillField::Allocation,
                                QStringLiteral("Income allocation percentage total cannot exceed 100%."), false};
    return std::nullopt;
}

std::optional<QString> NextBillNumber(const QString& saved)
{
    const auto [prefix, tail] = splitTail(saved);
    if (tail.isEmpty())
        return std::nullopt;
    QString digits = stripZeros(tail);
    // Add one, carrying through the digits from the right.
    qsizetype i = digits.size() - 1;
    while (i >= 0 && digits.at(i) == u'9') {
        digits[i] = u'0';
        --i;
    }
    if (i < 0)
        digits.prepend(u'1');
    else
        digits[i] = QChar(digits.at(i).unicode() + 1);
    return prefix + digits;
}

QString ProposedBillNumber(DBase& db)
{
    QString out;
    db.readRows(QStringLiteral("SELECT invnum FROM sysinfo"), {}, [&](QSqlQuery& q) {
        if (q.next())
            out = q.value(0).toString();
    });
    return out;
}

SavedBill WriteBill(DBase& db, const shell::RecordAccess& access, const BillEntry& e, RecSet& rs)
{
    if (db.transactionDepth() == 0)
        throw DbError(DbError::Kind::Other, QStringLiteral("A bill is saved in one transaction."));
    requireInvoiceRight(access);
    if (!isBillType(e.type))
        throw BillingRefusal(QStringLiteral("This type of bill cannot be saved here."));
    if (const auto failed = CheckBill(e))
        throw BillingRefusal(failed->message);

    const bool isNew = e.id == 0;
    const bool numbered = isNew && e.type != InvoiceType::Estimate;
    // Taken first, so that two workstations saving new bills run one after
    // the other: the second sees the first one's number.
    const QString storedNumber = numbered ? lockBillNumber(db) : QString();
    int accountId = e.accountId;
    Currency oldChange;
    if (!isNew) {
        const auto stored = readStoredBill(db, e.id);
        if (!stored || !isBillType(stored->type))
            throw BillingRefusal(QStringLiteral("This bill no longer exists."));
        accountId = stored->accountId;
        oldChange = receivableChange(stored->type, stored->total);
    }
    if (accountId == 0 || !shell::FindSearch::recordAvailable(db, access, RecordKind::BillingAccount, accountId))
        throw BillingRefusal(QStringLiteral("This billing account is not available."));
    if (isNew && e.type == InvoiceType::Invoice)
        refuseTakenNumber(db, e, e.id);

    const bool invoice = e.type == InvoiceType::Invoice;
    const BillFigures& f = e.figures;
    auto money = [](Currency c) { return QVariant::fromValue(c); };
    if (isNew) {
        rs.AddNew();
        rs.setCols(QStringLiteral("accid"), accountId);
    } else {
        rs.Edit();
    }
    rs.setCols(QStringLiteral("date"), e.date);
    rs.setCols(QStringLiteral("Total"), money(f.total));
    rs.setCols(QStringLiteral("INumber"), e.number);
    rs.setCols(QStringLiteral("Pertains"), e.pertains);
    rs.setCols(QStringLiteral("SalesTax"), money(e.salesTaxRate));
    rs.setCols(QStringLiteral("servTax"), money(e.otherTaxRate));
    rs.setCols(QStringLiteral("UserID"), e.preparedBy);
    rs.setCols(QStringLiteral("type"), int(e.type));
    rs.setCols(QStringLiteral("Tiein"), 0);
    rs.setCols(QStringLiteral("theText"), QString());
    rs.setCols(QStringLiteral("howpaid"), QString());
    rs.setCols(QStringLiteral("services"), money(e.sums.services + f.taxOnServices));
    rs.setCols(QStringLiteral("expenses"), money(e.sums.expenses + f.taxOnExpenses));
    rs.setCols(QStringLiteral("prevbal"), money(e.previousBillBalance));
    rs.setCols(QStringLiteral("balatinv"), money(f.newBalance));
    rs.setCols(QStringLiteral("exptaxamt"), money(f.taxOnExpenses));
    rs.setCols(QStringLiteral("servtaxamt"), money(f.taxOnServices));
    rs.setCols(QStringLiteral("taxsales"), money(f.salesTax));
    rs.setCols(QStringLiteral("taxserv"), money(f.otherTax));
    rs.setCols(QStringLiteral("allochow"), e.allocateBySpecified ? 0 : 1);
    for (int i = 0; i < 3; ++i) {
        rs.setCols(QStringLiteral("percent%1").arg(i + 1), money(e.percents[i]));
        rs.setCols(QStringLiteral("alloc%1").arg(i + 1), std::max(e.employees[i], 0));
    }
    rs.setCols(QStringLiteral("interest"), money(invoice ? f.interest : Currency()));
    rs.setCols(QStringLiteral("dueDate"), invoice ? e.dueDate : e.date);
    rs.setCols(QStringLiteral("mailed"), e.billed);
    rs.Update();
    SavedBill out;
    out.id = isNew ? int(rs.newKey()) : e.id;

    // The receivable moves with the row, as every other writer of the bills
    // grid's rows moves it; the grid's recomputation then agrees with it.
    addToReceivable(db, accountId, receivableChange(e.type, f.total) - oldChange);

    if (e.type == InvoiceType::Sale)
        SaveSaleApplication(db, out.id, e.date, e.sums.services, e.sums.expenses);
    else if (!isNew)
        // A sale turned into another type no longer pays itself.
        db.Execute(QStringLiteral("DELETE FROM disburse WHERE paymentid = ? AND invoiceid = ?"), {out.id, out.id});
    writeCharges(db, out.id, e.charges);
    if (numbered)
        advanceBillNumber(db, e.number, storedNumber);
    if (invoice && e.reminder && access.hasRight(shell::ShellRights::Planner))
        out.reminderId = fileReminder(db, access, e, accountId);
    return out;
}

SavedBill SaveBill(DBase& db, const shell::RecordAccess& access, const BillEntry& entry)
{
    auto rs = db.OpenRecordset(QStringLiteral("SELECT * FROM invoice WHERE id = ?"), {entry.id});
    DBase::Transaction tx(db);
    const SavedBill out = WriteBill(db, access, entry, *rs);
    tx.commit();
    return out;
}

} // namespace tavrell::billing
