/*
 * Reads ids, totals and codes from the billing tables and words the refusals of sums too large for
 * a Currency. The id lookups share one helper that puts the visibility condition into the
 * statement, so a hidden row and an absent one both come back as 0. SumCharges builds its
 * statement from the parts of a ChargeSum, adds the rows up here and hands an overflow to the
 * refusal functions. GetPrevInvoiceID picks the id that OpenPrevInvoice then opens. Placeholders
 * are positional, so a statement and its parameter list must be extended together, in the same
 * order.
 */
#include "billing/BillingLookups.h"

#include "billing/BillingRefusal.h"
#include "foundation/DBase.h"
#include "foundation/FieldFormat.h"
#include "foundation/Kinds.h"
#include "foundation/RecSet.h"
#include "foundation/Visibility.h"

#include <QSqlQuery>

#include <limits>

namespace tavrell::billing {

namespace {

// Takes `sql` by value because the visibility condition is added to it. Each statement passed in
// ends in its WHERE condition with one placeholder for `id`, so `id` has to be the first
// parameter.
int lookupId(DBase& db, QString sql, int id, const Visibility::Condition& visible)
{
    if (id == 0)
        return 0;
    QVariantList params{id};
    Visibility::restrict(sql, params, visible);
    return db.scalar(sql, params).toInt(); // no row: an invalid value, read as 0
}

} // namespace

int GetFundsAccID(DBase& db, const Visibility& visibility, int fundsId)
{
    return lookupId(db, QStringLiteral("SELECT accid FROM funds WHERE id = ?"), fundsId,
                    visibility.fileCondition(u"accid"));
}

int GetFileOwnerID(DBase& db, const Visibility& visibility, int fileId)
{
    // The row is itself the file here, so the condition is on `id`; funds and invoice rows are
    // judged by the file in their `accid`.
    return lookupId(db, QStringLiteral("SELECT ownerid FROM files WHERE id = ?"), fileId,
                    visibility.fileCondition(u"id"));
}

int GetInvoiceAccID(DBase& db, const Visibility& visibility, int invoiceId)
{
    return lookupId(db, QStringLiteral("SELECT accid FROM invoice WHERE id = ?"), invoiceId,
                    visibility.fileCondition(u"accid"));
}

// For account 7, expenses, billed, 1 to 31 March, the conditions become accid = ? AND date >= ?
// AND date < ? AND type = ? AND iid <> 0, with the parameters 7, the start of 1 March, the start
// of 1 April and the Expense type.
Currency SumCharges(DBase& db, const ChargeSum& sum)
{
    QString sql = QStringLiteral("SELECT total FROM charges WHERE ");
    sql += sum.of == ChargeSum::Of::Account ? QStringLiteral("accid = ?") : QStringLiteral("userid = ?");
    QVariantList params{sum.id};
    // Charges are dated by day; a bound of days takes the whole of its last day.
    if (sum.from.isValid()) {
        sql += QStringLiteral(" AND date >= ?");
        params << sum.from.startOfDay();
    }
    if (sum.to.isValid()) {
        sql += QStringLiteral(" AND date < ?");
        params << sum.to.addDays(1).startOfDay();
    }
    // Whatever is not an Expense counts as products and services, so a further charge type would
    // fall there without a change here.
    switch (sum.kind) {
    case ChargeSum::Kind::ProductsAndServices:
        sql += QStringLiteral(" AND type <> ?");
        params << int(ChargeType::Expense);
        break;
    case ChargeSum::Kind::Expenses:
        sql += QStringLiteral(" AND type = ?");
        params << int(ChargeType::Expense);
        break;
    case ChargeSum::Kind::All:
        break;
    }
    switch (sum.status) {
    case ChargeSum::Status::Billable:
        sql += QStringLiteral(" AND billable = ?");
        params << int(BillableStatus::Billable);
        break;
    case ChargeSum::Status::NotBillable:
        sql += QStringLiteral(" AND billable <> ?");
        params << int(BillableStatus::Billable);
        break;
    // Billed goes by the bill that carries the charge (`iid`, 0 while pending) and leaves the
    // `billable` column untested.
    case ChargeSum::Status::Billed:
        sql += QStringLiteral(" AND iid <> 0");
        break;
    case ChargeSum::Status::All:
        break;
    }
    // Summed here: the engine's sum past the largest amount is an error in
    // its own words, which stopped the report.
    WideSum total;
    // The totals are added as the stored integers; a Null total adds nothing.
    db.readRows(sql, params, [&](QSqlQuery& q) {
        while (q.next())
            if (!q.value(0).isNull())
                total.add(q.value(0).toLongLong());
    });
    // Empty when the sum does not fit a Currency. The refusal does not return, so the dereference
    // at the end is reached only with a value.
    const std::optional<Currency> out = total.value();
    if (!out)
        refuseChargesPastTheRange(db, sum.of, sum.id, sum.from, sum.to);
    return *out;
}

namespace {

QString accountNamed(DBase& db, int id)
{
    return QStringLiteral("account ") + db.scalar(QStringLiteral("SELECT accnum FROM files WHERE id = ?"), {id}).toString();
}

// `what` has to read as a plural subject, since "add up" follows it. Both texts go into one `arg`
// call, so a percent sign and digit inside an account number is not taken for a placeholder.
QString sumPastTheRangeText(const QString& what)
{
    return QStringLiteral("%1 add up to more than the office can hold: the largest amount is %2.")
        .arg(what, largestAmountText());
}

[[noreturn]] void refuseSumPastTheRange(const QString& what)
{
    throw BillingRefusal(sumPastTheRangeText(what));
}

} // namespace

// Gives the words without throwing, so that they can also be used where no exception is wanted;
// refuseBalancesPastTheRange throws the same text.
QString balancePastTheRangeText(DBase& db, int accountId, bool receivable)
{
    return sumPastTheRangeText((receivable ? QStringLiteral("The bills and transactions of ")
                                           : QStringLiteral("The retainer entries of ")) + accountNamed(db, accountId));
}

QString pendingPastTheRangeText(DBase& db, int accountId)
{
    return sumPastTheRangeText(QStringLiteral("The pending charges of ") + accountNamed(db, accountId));
}

void refuseBalancesPastTheRange(DBase& db, int accountId, bool receivable)
{
    throw BillingRefusal(balancePastTheRangeText(db, accountId, receivable));
}

void refuseChargesPastTheRange(DBase& db, ChargeSum::Of of, int id, const QDate& from, const QDate& to)
{
    const QString whose = of == ChargeSum::Of::Account ? accountNamed(db, id) : QStringLiteral("the employee");
    const auto day = [](const QDate& d) { return FormatFieldValue(QVariant(d.startOfDay()), FieldType::Date); };
    // Stays empty when neither bound is valid, and the sentence then names no days.
    QString days;
    if (from.isValid() && to.isValid())
        days = QStringLiteral(" from %1 to %2").arg(day(from), day(to));
    else if (from.isValid())
        days = QStringLiteral(" from %1 on").arg(day(from));
    else if (to.isValid())
        days = QStringLiteral(" up to %1").arg(day(to));
    refuseSumPastTheRange(QStringLiteral("The charges of ") + whose + days);
}


QList<BillingCode> ReadBillingCodes(DBase& db, const Visibility& visibility, const BillingCodeFilter& filter)
{
    // The account number is joined only for accounts the user may see.
    QString sql = QStringLiteral("SELECT b.id, b.Code, b.Type, b.Rate, b.ctype, b.Descrpn, b.BILLABLE, b.UserID, "
                                 "b.AccId, f.accnum FROM billcode b LEFT JOIN files f ON f.id = b.AccId");
    QVariantList params;
    // Added while the statement still ends in the ON clause, so it limits the join and not the
    // list: a code of a hidden account stays, with a Null number. In the WHERE clause it would
    // drop such codes.
    Visibility::restrict(sql, params, visibility.fileCondition(u"f.id"));
    sql += filter.expenses ? QStringLiteral(" WHERE b.Type = ?") : QStringLiteral(" WHERE b.Type <> ?");
    params << int(ChargeType::Expense);
    if (filter.userId != 0) {
        // The parentheses matter: AND binds tighter than OR, so without them a code with UserID 0
        // would pass whatever its type.
        sql += filter.orAnyUser ? QStringLiteral(" AND (b.UserID = ? OR b.UserID = 0)") : QStringLiteral(" AND b.UserID = ?");
        params << filter.userId;
    } else {
        Visibility::restrict(sql, params, visibility.condition(u"b.UserID", Visibility::SharedRows::Shown));
    }
    if (filter.accountId != 0) {
        sql += filter.orAnyAccount ? QStringLiteral(" AND (b.AccId = ? OR b.AccId = 0)") : QStringLiteral(" AND b.AccId = ?");
        params << filter.accountId;
    }
    // The id settles the order of rows that share a code.
    sql += QStringLiteral(" ORDER BY b.Code, b.id");

    QList<BillingCode> codes;
    db.readRows(sql, params, [&](QSqlQuery& q) {
        const SqlDialect& d = db.dialect();
        while (q.next()) {
            BillingCode c;
            c.id = q.value(0).toInt();
            c.code = q.value(1).toString();
            c.type = ChargeType(q.value(2).toInt());
            c.rate = d.fromStorage(q.value(3), ColumnType::Currency).value<Currency>();
            c.taxType = ChargeTaxType(q.value(4).toInt());
            c.description = q.value(5).toString();
            c.billable = BillableStatus(q.value(6).toInt());
            c.userId = q.value(7).toInt();
            c.accountId = q.value(8).toInt();
            c.accountNumber = q.value(9).toString();
            codes << c;
        }
    });
    return codes;
}

int GetPrevInvoiceID(DBase& db, int accountId, int invoiceId, const QDate& date)
{
    // The latest by date, not the highest id: an invoice entered late with an
    // earlier date must not become the previous one of the bills after it.
    QString sql = QStringLiteral("SELECT id FROM invoice WHERE type = ? AND accid = ?");
    QVariantList params{int(InvoiceType::Invoice), accountId};
    if (invoiceId != 0) {
        sql += QStringLiteral(" AND id <> ?");
        params << invoiceId;
    }
    if (date.isValid() && invoiceId != 0) {
        // Two bills of one day: the earlier id comes first, so neither is
        // the other's previous and the day's payments go on one bill only.
        sql += QStringLiteral(" AND (date < ? OR (date < ? AND id < ?))");
        // For bill 12 of 5 May the bounds are the starts of 5 and 6 May. Bills of earlier days
        // pass the first test; those of 5 May pass only the second and also need an id below 12,
        // so bill 9 counts and bill 15 does not.
        params << date.startOfDay() << date.addDays(1).startOfDay() << invoiceId;
    } else if (date.isValid()) {
        // With no id to compare, each invoice of the day itself counts as earlier.
        sql += QStringLiteral(" AND date < ?");
        params << date.addDays(1).startOfDay();
    }
    // An undated invoice comes last on both engines (PostgreSQL sorts a Null first when descending).
    sql += QStringLiteral(" ORDER BY CASE WHEN date IS NULL THEN 0 ELSE 1 END DESC, date DESC, id DESC LIMIT 1");
    // An undated invoice can be the answer only when `date` is invalid, as the date bounds do not
    // hold for a Null.
    return db.scalar(sql, params).toInt();
}

std::unique_ptr<RecSet> OpenPrevInvoice(DBase& db, int accountId, int invoiceId, const QDate& date)
{
    // With no previous invoice this looks for id 0. The row is read in a second statement, so one
    // deleted in between also gives an empty cursor.
    auto rs = db.OpenRecordset(QStringLiteral("SELECT * FROM invoice WHERE id = ?"),
                               {GetPrevInvoiceID(db, accountId, invoiceId, date)});
    if (!rs->eof())
        rs->MoveFirst();
    return rs;
}

} // namespace tavrell::billing
