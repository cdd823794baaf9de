/*
 * Saves payments and retainer transactions and spreads a payment over the bills it pays.
 * PaymentApplication holds the split in memory while it is edited. WritePayment then stores the
 * row, moves the account's balance, writes the matching row in the other table when money goes
 * from the retainer to the receivable, and hands the split to saveApplication, which checks it
 * again against the database. The split's disburse rows hang on the payment's row in invoice,
 * whichever side was entered. Refusals can come after rows are written, so a save must run in one
 * transaction.
 */
#include "billing/PaymentStore.h"

#include "billing/BillingBalances.h"
#include "billing/BillingRefusal.h"
#include "billing/BillingRights.h"
#include "billing/BillingRows.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/Kinds.h"
#include "foundation/RecSet.h"
#include "foundation/Schema.h"
#include "foundation/SqlDialect.h"
#include "shell/FindSearch.h"
#include "shell/RecordAccess.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QStringList>
#include <algorithm>
#include <optional>

namespace tavrell::billing {

namespace {

QString exceedsRemainingText()
{
    return QStringLiteral("Amounts exceeds remaining balance.");
}

QString billGoneText()
{
    return QStringLiteral("A bill this payment is applied to has been deleted by another user.  The transaction was "
                          "not saved.");
}

QString negativeText()
{
    return QStringLiteral("Cannot apply a negative amount.");
}

// The result is never negative, even for a negative bound: 70 with a bound of 50 gives 50, and 70
// with a bound of -5 gives 0.
Currency atMost(Currency value, Currency bound)
{
    return std::max(Currency(), std::min(value, bound));
}

// Appends the first n ids to params and returns as many placeholders. Values are bound by
// position, so calls must follow the order in which the lists stand in the SQL.
QString marks(int n, const QVariantList& ids, QVariantList& params)
{
    params.append(ids.mid(0, n));
    return SqlDialect::boundMarks(n);
}

// What each bill owes before payment `paymentId`, as the database holds it
// now; bills of another account or type are not returned.
QHash<int, BillApplication> duesNow(DBase& db, int accountId, int paymentId, const QVariantList& ids)
{
    // The values follow the SQL: payment, ids of the subquery, ids of the outer filter, account,
    // type. Leaving out the payment's own rows lets it be saved again: with services of 300, 100
    // paid by others and 50 by this payment, 200 is due to it, not 150.
    QVariantList params;
    params << paymentId;
    const QString inner = marks(int(ids.size()), ids, params);
    const QString outer = marks(int(ids.size()), ids, params);
    params << accountId << int(InvoiceType::Invoice);
    // The locks must be taken before the sums are read; summing first could miss what another save
    // is about to commit. The rows returned are not used.
    if (db.engine() == Engine::PostgreSQL) {
        // A second workstation applying to the same bills waits here until
        // this save commits, and then sums what this one applied.
        QVariantList lockParams;
        const QString lockMarks = marks(int(ids.size()), ids, lockParams);
        db.readRows(QStringLiteral("SELECT id FROM invoice WHERE id IN (%1) FOR UPDATE").arg(lockMarks), lockParams,
                    [](QSqlQuery& q) {
                        while (q.next()) {
                        }
                    });
    }
    const QString sql = QStringLiteral(
        "SELECT i.id, COALESCE(i.services, 0) - COALESCE(d.serv, 0), COALESCE(i.expenses, 0) - COALESCE(d.exps, 0), "
        "COALESCE(i.interest, 0) - COALESCE(d.intr, 0) FROM invoice i LEFT JOIN "
        "(SELECT invoiceid, SUM(COALESCE(servpaid, 0)) AS serv, SUM(COALESCE(exppaid, 0)) AS exps, "
        "SUM(COALESCE(intpaid, 0)) AS intr FROM disburse WHERE paymentid <> ? AND invoiceid IN (%1) "
        "GROUP BY invoiceid) d ON d.invoiceid = i.id WHERE i.id IN (%2) AND i.accid = ? AND i.type = ?")
                            .arg(inner, outer);
    QHash<int, BillApplication> out;
    db.readRows(sql, params, [&](QSqlQuery& q) {
        while (q.next()) {
            const int id = q.value(0).toInt();
            // The amounts in this map are what is due, not what is applied, although the type is
            // the same. They are rounded to cents before saveApplication compares them.
            out.insert(id, {id, Currency::fromRaw(q.value(1).toLongLong()).roundedHalfEven(2),
                            Currency::fromRaw(q.value(2).toLongLong()).roundedHalfEven(2),
                            Currency::fromRaw(q.value(3).toLongLong()).roundedHalfEven(2)});
        }
    });
    return out;
}

// Refuses an application to a bill of another billing account (a bill
// that is no invoice is left to the refusal of what it owes): a payment pays
// only its own account's bills. Bills of accounts the user may see are named
// by their number; the others are only counted.
void refuseForeignBills(DBase& db, const shell::RecordAccess& access, int accountId,
                        const QList<BillApplication>& rows, const QHash<int, BillApplication>& due)
{
    // An id absent from due may belong to a deleted bill, a bill of another account or a row of
    // another type. The query below picks out the bills of other accounts, and saveApplication
    // deals with the rest.
    QVariantList missing;
    for (const BillApplication& a : rows)
        if (!due.contains(a.invoiceId))
            missing << a.invoiceId;
    if (missing.isEmpty())
        return;
    QList<std::pair<QString, int>> foreign;  // (number, account)
    QVariantList params;
    const QString ids = marks(int(missing.size()), missing, params);
    params << accountId << int(InvoiceType::Invoice);
    db.readRows(QStringLiteral("SELECT INumber, accid FROM invoice WHERE id IN (%1) AND "
                               "(accid IS NULL OR accid <> ?) AND type = ? ORDER BY id").arg(ids),
                params, [&](QSqlQuery& q) {
                    // A bill without an account also counts as foreign and is passed on with
                    // account 0.
                    while (q.next())
                        foreign.append({QStringLiteral("Invoice ") + q.value(0).toString(), q.value(1).toInt()});
                });
    refuseRowsOfOtherAccounts(db, access, foreign, QStringLiteral("These bills belong to another billing account: "),
                              QStringLiteral("a bill you may not see"), QStringLiteral("bills you may not see"),
                              QStringLiteral(". The transaction was not saved."));
}

// Replaces the application of a payment, after checking it against what the
// bills owe now: a bill paid meanwhile from another workstation is not paid twice.
void saveApplication(DBase& db, const shell::RecordAccess& access, int paymentId, int accountId,
                     const QDateTime& date, Currency amount, const QList<BillApplication>& application)
{
    // Negative parts are refused before the total is compared, so that one cannot offset another
    // part and bring an excessive split under the payment's amount.
    QList<BillApplication> rows;
    Currency total;
    for (const BillApplication& a : application) {
        if (a.services < Currency() || a.expenses < Currency() || a.interest < Currency())
            throw BillingRefusal(negativeText());
        if (a.isEmpty())
            continue;
        rows << a;
        total += a.sum();
    }
    // A payment may stay partly unapplied; only a split larger than its amount is refused.
    if (total > amount)
        throw BillingRefusal(exceedsRemainingText());
    if (!rows.isEmpty()) {
        QVariantList ids;
        for (const BillApplication& a : rows)
            ids << a.invoiceId;
        const QHash<int, BillApplication> due = duesNow(db, accountId, paymentId, ids);
        refuseForeignBills(db, access, accountId, rows, due);
        // What is still unlisted after refuseForeignBills is either deleted or a row that is not
        // an Invoice. Fewer rows found than ids asked for means that a bill is gone, which gets
        // its own message.
        QVariantList unlisted;
        for (const BillApplication& a : rows)
            if (!due.contains(a.invoiceId))
                unlisted << a.invoiceId;
        if (!unlisted.isEmpty()) {
            QVariantList params;
            const QString ids = marks(int(unlisted.size()), unlisted, params);
            if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM invoice WHERE id IN (%1)").arg(ids), params).toLongLong()
                < unlisted.size())
                throw OutdatedApplication(billGoneText());
        }
        // A row that exists but is no Invoice has no entry in due and is refused here. Each part
        // is compared by itself: dues of 100 for services and 50 for expenses do not admit 120 and
        // 30, although the sum would fit.
        for (const BillApplication& a : rows) {
            const auto it = due.find(a.invoiceId);
            if (it == due.end() || a.services > it->services || a.expenses > it->expenses || a.interest > it->interest)
                throw OutdatedApplication(exceedsRemainingText());
        }
    }
    // A payment applies to a few bills: its rows go out with the payment's
    // next statement (on PostgreSQL one statement of all of them) rather
    // than as a load of their own.
    db.executeQueued(QStringLiteral("DELETE FROM disburse WHERE paymentid = ?"), {paymentId});
    // The earlier rows are deleted even when the new split is empty, so saving an empty split
    // clears the old one. All new rows share this one time stamp.
    const QDateTime now = QDateTime::currentDateTime();
    // datepaid takes the payment's own date, not the time of saving; late interest is worked out
    // from that column.
    for (const BillApplication& a : rows)
        db.executeQueued(QStringLiteral("INSERT INTO disburse (paymentid, invoiceid, datepaid, servpaid, exppaid, "
                                        "intpaid, addedon, addedby) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                         {paymentId, a.invoiceId, date, QVariant::fromValue(a.services),
                          QVariant::fromValue(a.expenses), QVariant::fromValue(a.interest), now,
                          db.currentUserId()});
}

// The stored values a save starts from, whatever the entry passed in says about account and type.
struct StoredRow {
    int accountId = 0;
    int type = 0;
    Currency amount;
    // The id of the matching row in the other table, or 0 when there is none.
    int tiein = 0;
};

// Both queries return their columns in the same order, so one reader serves either table; nullopt
// means the row is gone. On PostgreSQL the lock keeps two saves from starting at the same old
// amount: with 200 stored, saves of 250 and then 300 would otherwise move the balance by 50 and
// 100 instead of by 50 twice.
std::optional<StoredRow> readStored(DBase& db, bool retainer, int id)
{
    QString sql = retainer ? QStringLiteral("SELECT accid, type, amount, tiein FROM funds WHERE id = ?")
                           : QStringLiteral("SELECT accid, type, Total, Tiein FROM invoice WHERE id = ?");
    if (db.engine() == Engine::PostgreSQL)
        sql += QStringLiteral(" FOR UPDATE");
    std::optional<StoredRow> out;
    db.readRows(sql, {id}, [&](QSqlQuery& q) {
        if (q.next())
            out = StoredRow{q.value(0).toInt(), q.value(1).toInt(), Currency::fromRaw(q.value(2).toLongLong()),
                            q.value(3).toInt()};
    });
    return out;
}

// Takes the number of rows the mirror's update changed. 0 means that tiein leads to no row of the
// expected type and account; throwing then stops the save before its commit, so the two sides
// cannot drift apart.
void requireMirror(int touched)
{
    if (touched != 1)
        throw BillingRefusal(QStringLiteral("The other side of this retainer payment no longer exists."));
}

} // namespace

// ---- the application in memory ----

void PaymentApplication::reset(const QList<BillRow>& bills)
{
    // m_applied holds one entry for each bill at the same index, empty ones included. The methods
    // that take an index depend on this pairing.
    m_bills = bills;
    m_applied.clear();
    for (const BillRow& b : bills)
        m_applied << BillApplication{b.id, {}, {}, {}};
}

// Call it once after reset. The dues given to reset are taken as already reduced by this payment,
// so its saved parts are added back: a bill with 50 due and 30 applied by this payment shows 80
// due and 30 applied. A second call would add them again. Saved rows for bills not in the list are
// skipped.
void PaymentApplication::load(const QList<BillApplication>& saved)
{
    for (const BillApplication& s : saved) {
        const int i = indexOf(s.invoiceId);
        if (i < 0)
            continue;
        m_applied[i] = s;
        m_bills[i].servicesDue += s.services;
        m_bills[i].expensesDue += s.expenses;
        m_bills[i].interestDue += s.interest;
    }
}

int PaymentApplication::indexOf(int invoiceId) const
{
    for (int i = 0; i < m_bills.size(); ++i)
        if (m_bills[i].id == invoiceId)
            return i;
    return -1;
}

// What this payment may cover in all, including what it already applies, rather than what is left
// after it. An unknown index or part owes 0.
Currency PaymentApplication::due(int index, int part) const
{
    if (index < 0 || index >= m_bills.size())
        return {};
    const BillRow& b = m_bills[index];
    switch (part) {
    case 0: return b.servicesDue.roundedHalfEven(2);
    case 1: return b.expensesDue.roundedHalfEven(2);
    case 2: return b.interestDue.roundedHalfEven(2);
    default: return {};
    }
}

Currency PaymentApplication::appliedTotal() const
{
    Currency sum;
    for (const BillApplication& a : m_applied)
        sum += a.sum();
    return sum;
}

// Returns a reference into the entry passed in, so that fillFrom can write through it. Any p other
// than 0 or 1 means interest.
Currency& PaymentApplication::part(BillApplication& a, int p) const
{
    return p == 0 ? a.services : p == 1 ? a.expenses : a.interest;
}

// Returns the refusal text, or an empty string when the split is accepted; an index out of range
// also returns empty and changes nothing. The new amounts replace the bill's old ones, and a
// refusal leaves the old ones in place.
QString PaymentApplication::apply(int index, Currency services, Currency expenses, Currency interest,
                                  Currency amount)
{
    if (index < 0 || index >= count())
        return {};
    if (services > due(index, 0))
        return QStringLiteral("Services amount exceeds balance.");
    if (expenses > due(index, 1))
        return QStringLiteral("Expenses amount exceeds balance.");
    if (interest > due(index, 2))
        return QStringLiteral("Interest amount exceeds balance.");
    if (services < Currency() || expenses < Currency() || interest < Currency())
        return negativeText();
    const BillApplication& was = m_applied[index];
    // Only the increase has to fit into what remains: a bill going from 40 to 70 needs 30 more,
    // not 70. Lowering a part frees money for another part in the same call.
    const Currency increment = (services - was.services) + (expenses - was.expenses) + (interest - was.interest);
    if (increment > remaining(amount))
        return exceedsRemainingText();
    m_applied[index] = {was.invoiceId, services, expenses, interest};
    return {};
}

// Fills services first, then expenses, then interest, asking for the remaining amount anew at each
// part. With dues of 100, 50 and 20 and 120 remaining, services get 100, expenses 20 and interest
// nothing. The index must be valid.
void PaymentApplication::fillFrom(int index, Currency amount)
{
    for (int p = 0; p < 3; ++p) {
        Currency& applied = part(m_applied[index], p);
        // What is applied already stays; the part gets at most its due.
        if (due(index, p) > applied)
            applied = atMost(applied + remaining(amount), due(index, p));
    }
}

// Bills are filled in the order given to reset, so that order decides which are paid when the
// money does not reach all of them.
void PaymentApplication::applyFullAmount(Currency amount)
{
    for (int i = 0; i < count(); ++i) {
        if (remaining(amount) <= Currency())
            return;
        fillFrom(i, amount);
    }
}

void PaymentApplication::applySelected(int index, Currency amount)
{
    if (index < 0 || index >= count())
        return;
    fillFrom(index, amount);
}

// Bills with nothing applied are dropped, so the result can be shorter than the bill list and its
// positions are not bill indexes.
QList<BillApplication> PaymentApplication::rows() const
{
    QList<BillApplication> out;
    for (const BillApplication& a : m_applied)
        if (!a.isEmpty())
            out << a;
    return out;
}

// paymentId is the payment's id in invoice, even for one entered on the retainer side, where it is
// the mirror's id. The result is in the form that PaymentApplication::load takes.
QList<BillApplication> ReadApplication(DBase& db, int paymentId)
{
    QList<BillApplication> out;
    db.readRows(QStringLiteral("SELECT invoiceid, servpaid, exppaid, intpaid FROM disburse WHERE paymentid = ? "
                               "ORDER BY id"),
                {paymentId}, [&](QSqlQuery& q) {
                    while (q.next())
                        out << BillApplication{q.value(0).toInt(), Currency::fromRaw(q.value(1).toLongLong()),
                                               Currency::fromRaw(q.value(2).toLongLong()),
                                               Currency::fromRaw(q.value(3).toLongLong())};
                });
    return out;
}

// ---- the save ----

std::optional<PaymentEntry> ReadPaymentEntry(DBase& db, bool retainer, int id)
{
    // The column order is the same in both queries so that one reader fills the entry; funds has
    // no howpaid, hence the empty text. The split is not read here; ReadApplication does that.
    const QString sql = retainer
        ? QStringLiteral("SELECT accid, type, theDate, amount, theText, '' FROM funds WHERE id = ?")
        : QStringLiteral("SELECT accid, type, date, Total, theText, howpaid FROM invoice WHERE id = ?");
    std::optional<PaymentEntry> out;
    db.readRows(sql, {id}, [&](QSqlQuery& q) {
        if (!q.next())
            return;
        PaymentEntry e;
        e.retainer = retainer;
        e.id = id;
        e.accountId = q.value(0).toInt();
        e.type = q.value(1).toInt();
        e.date = SqlDialect::fromStorage(q.value(2), ColumnType::Date).toDateTime();
        e.amount = Currency::fromRaw(q.value(3).toLongLong());
        e.memo = q.value(4).toString();
        e.paidWith = q.value(5).toString();
        out = e;
    });
    return out;
}

// On the retainer side, only money moved to the receivable pays bills. On the invoice side, both a
// direct payment and one out of the retainer do.
bool carriesApplication(bool retainer, int type)
{
    if (retainer)
        return FundsType(type) == FundsType::PaymentToReceivable;
    return InvoiceType(type) == InvoiceType::Payment || InvoiceType(type) == InvoiceType::PaymentFromRetainer;
}

bool isPaymentType(bool retainer, int type)
{
    // The range test relies on the numeric order of FundsType: a type numbered between Deposit and
    // OpeningBalance is accepted without being named here.
    if (retainer)
        return type >= int(FundsType::Deposit) && type <= int(FundsType::OpeningBalance);
    return invoiceTypeList(false).contains(InvoiceType(type));
}

// rs must be open on the table that in.retainer selects, at the row in.id when it is not 0. The
// caller owns the transaction and the commit, so this can be one step of a larger save.
SavedPayment WritePayment(DBase& db, const shell::RecordAccess& access, const PaymentEntry& in, RecSet& rs)
{
    // Outside a transaction, the row, its mirror, the balances and the split could be saved in
    // part, and the row lock would not last until the end.
    if (db.transactionDepth() == 0)
        throw DbError(DbError::Kind::Other, QStringLiteral("A payment is saved in one transaction."));
    if (in.retainer)
        requireRetainerRight(access);
    else
        requireInvoiceRight(access);

    // A working copy, because the stored account and type replace the entry's for an existing
    // payment. The checks below then apply to the values that are really saved.
    PaymentEntry e = in;
    Currency old;
    int tiein = 0;
    const bool isNew = e.id == 0;
    if (!isNew) {
        // The stored row, locked: its type and account stay, and the balance
        // moves by the change from what is stored now.
        const auto stored = readStored(db, e.retainer, e.id);
        if (!stored)
            throw BillingRefusal(QStringLiteral("This transaction no longer exists."));
        e.accountId = stored->accountId;
        e.type = stored->type;
        old = stored->amount;
        tiein = stored->tiein;
    }
    if (!isPaymentType(e.retainer, e.type))
        throw BillingRefusal(QStringLiteral("This type of transaction cannot be entered here."));
    if (e.accountId == 0)
        throw BillingRefusal(QStringLiteral("You must select an account."));
    // Runs after the stored account is taken over, so for an existing payment it tests the account
    // the row belongs to and not the one the entry names.
    if (!shell::FindSearch::recordAvailable(db, access, RecordKind::BillingAccount, e.accountId))
        throw BillingRefusal(QStringLiteral("This billing account is not available."));

    const QVariant money = QVariant::fromValue(e.amount);
    if (isNew)
        rs.AddNew();
    else
        rs.Edit();
    if (e.retainer) {
        rs.setCols(QStringLiteral("theDate"), e.date);
        rs.setCols(QStringLiteral("amount"), money);
        rs.setCols(QStringLiteral("theText"), e.memo);
        rs.setCols(QStringLiteral("type"), e.type);
        rs.setCols(QStringLiteral("accid"), e.accountId);
        // A new row starts without a counterpart; the link is set below once the mirror's id is
        // known. An edit leaves the existing link alone.
        if (isNew)
            rs.setCols(QStringLiteral("tiein"), 0);
    } else {
        rs.setCols(QStringLiteral("accid"), e.accountId);
        rs.setCols(QStringLiteral("date"), e.date);
        rs.setCols(QStringLiteral("Total"), money);
        rs.setCols(QStringLiteral("theText"), e.memo);
        rs.setCols(QStringLiteral("howpaid"), e.paidWith);
        rs.setCols(QStringLiteral("type"), e.type);
        rs.setCols(QStringLiteral("UserID"), db.currentUserId());
        // A payment shares its table with bills but has no bill parts of its own, so these columns
        // are set to 0 on each save.
        for (const char* c : {"prevbal", "interest", "expenses", "services"})
            rs.setCols(QString::fromLatin1(c), QVariant::fromValue(Currency()));
        if (isNew)
            rs.setCols(QStringLiteral("Tiein"), 0);
    }
    rs.Update();
    SavedPayment out;
    // The new key is read after Update, which is what stores the row.
    out.id = isNew ? int(rs.newKey()) : e.id;
    // A new payment has an old amount of 0 and so moves the balance by its full amount; an edit
    // from 200 to 250 moves it by 50, and one from 200 to 150 by -50. retainerChange and
    // receivableChange turn this into the change for the type.
    const Currency change = e.amount - old;
    if (e.retainer)
        addToRetainer(db, e.accountId, retainerChange(FundsType(e.type), change));
    else
        addToReceivable(db, e.accountId, receivableChange(InvoiceType(e.type), change));

    // Money going from the retainer to the receivable is kept as two rows, one in funds and one in
    // invoice, each holding the other's id. This branch handles the entry made on the funds side,
    // the next one the entry made on the invoice side.
    if (e.retainer && FundsType(e.type) == FundsType::PaymentToReceivable) {
        if (isNew) {
            out.mirrorId = addBillingRow(
                db, QStringLiteral("invoice"),
                {{"Tiein", out.id}, {"date", e.date}, {"Pertains", QString()}, {"INumber", QString()},
                 {"accid", e.accountId}, {"UserID", db.currentUserId()},
                 {"SalesTax", QVariant::fromValue(Currency())}, {"servTax", QVariant::fromValue(Currency())},
                 {"theText", e.memo}, {"type", int(InvoiceType::PaymentFromRetainer)}, {"Total", money},
                 {"taxserv", QVariant::fromValue(Currency())}, {"taxsales", QVariant::fromValue(Currency())},
                 {"prevbal", QVariant::fromValue(Currency())}, {"services", QVariant::fromValue(Currency())}});
            // The mirror was created with this row's id, but its own id is known only now, so the
            // link back needs a second statement.
            db.Execute(QStringLiteral("UPDATE funds SET tiein = ? WHERE id = ?"), {out.mirrorId, out.id});
        } else {
            out.mirrorId = tiein;
            // The type and account in the WHERE clause keep a tiein that leads to some other row
            // from overwriting it; no row is touched then and requireMirror refuses the save.
            requireMirror(db.Execute(QStringLiteral("UPDATE invoice SET date = ?, UserID = ?, theText = ?, type = ?, "
                                                    "Total = ? WHERE id = ? AND type = ? AND accid = ?"),
                                     {e.date, db.currentUserId(), e.memo, int(InvoiceType::PaymentFromRetainer), money,
                                      tiein, int(InvoiceType::PaymentFromRetainer), e.accountId}));
        }
        // The entered side's balance has moved already; this moves the other one by the same
        // change in amount, so that both balances follow one transfer.
        addToReceivable(db, e.accountId, receivableChange(InvoiceType::PaymentFromRetainer, change));
    } else if (!e.retainer && InvoiceType(e.type) == InvoiceType::PaymentFromRetainer) {
        // The reverse case: the invoice row was entered, so the funds row is the mirror and the
        // retainer's balance is the one still to move.
        if (isNew) {
            out.mirrorId = addBillingRow(db, QStringLiteral("funds"),
                                         {{"tiein", out.id}, {"theDate", e.date}, {"amount", money},
                                          {"theText", e.memo}, {"type", int(FundsType::PaymentToReceivable)},
                                          {"accid", e.accountId}});
            db.Execute(QStringLiteral("UPDATE invoice SET Tiein = ? WHERE id = ?"), {out.mirrorId, out.id});
        } else {
            out.mirrorId = tiein;
            requireMirror(db.Execute(QStringLiteral("UPDATE funds SET theDate = ?, amount = ?, theText = ? "
                                                    "WHERE id = ? AND type = ? AND accid = ?"),
                                     {e.date, money, e.memo, tiein, int(FundsType::PaymentToReceivable),
                                      e.accountId}));
        }
        addToRetainer(db, e.accountId, retainerChange(FundsType::PaymentToReceivable, change));
    }

    if (carriesApplication(e.retainer, e.type)) {
        // disburse refers to rows of invoice, so an entry on the retainer side uses its mirror's
        // id. That id is set by now, because the one retainer type that carries an application is
        // the one mirrored above.
        const int paymentId = e.retainer ? out.mirrorId : out.id;
        saveApplication(db, access, paymentId, e.accountId, e.date, e.amount, e.application);
    }
    return out;
}

// Wraps WritePayment in a transaction of its own. A refusal leaves by exception before the commit
// is reached.
SavedPayment SavePayment(DBase& db, const shell::RecordAccess& access, const PaymentEntry& entry)
{
    const QString table = entry.retainer ? QStringLiteral("funds") : QStringLiteral("invoice");
    // For a new payment the id is 0 and the recordset serves AddNew. For an existing one the old
    // amount does not come from here; WritePayment reads it again inside the transaction, under
    // the lock on PostgreSQL.
    auto rs = db.OpenRecordset(QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(table), {entry.id});
    DBase::Transaction tx(db);
    const SavedPayment out = WritePayment(db, access, entry, *rs);
    tx.commit();
    return out;
}

void SaveSaleApplication(DBase& db, int saleId, const QDateTime& date, Currency services, Currency expenses)
{
    SaveSaleApplications(db, {{saleId, date, services, expenses}});
}

// Replaces the applications of many sales at once: the old rows are deleted in blocks, then the
// new ones are added together. The delete must come first, since it goes by paymentid and would
// also remove the new rows.
void SaveSaleApplications(DBase& db, const QList<SaleApplication>& sales)
{
    // Limits the bound values in one statement: 1200 sales are deleted in blocks of 500, 500 and
    // 200.
    constexpr qsizetype perStatement = 500;
    for (qsizetype first = 0; first < sales.size(); first += perStatement) {
        const qsizetype n = std::min(perStatement, sales.size() - first);
        QVariantList ids;
        for (qsizetype i = first; i < first + n; ++i)
            ids << sales[i].saleId;
        db.Execute(QStringLiteral("DELETE FROM disburse WHERE paymentid IN (%1)")
                       .arg(SqlDialect::boundMarks(n)),
                   ids);
    }
    QList<QVariantList> rows;
    rows.reserve(sales.size());
    // A sale is its own payment and its own bill, so its id fills both paymentid and invoiceid. It
    // carries no interest, so that part is 0.
    for (const SaleApplication& s : sales)
        rows.append({s.saleId, s.saleId, s.date, QVariant::fromValue(s.services), QVariant::fromValue(s.expenses),
                     QVariant::fromValue(Currency())});
    addBillingRows(db, QStringLiteral("disburse"),
                   {QStringLiteral("paymentid"), QStringLiteral("invoiceid"), QStringLiteral("datepaid"),
                    QStringLiteral("servpaid"), QStringLiteral("exppaid"), QStringLiteral("intpaid")},
                   rows);
}

} // namespace tavrell::billing
