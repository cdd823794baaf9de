#include "billing/BillSave.h"

#include "activities/MailTask.h"
#include "billing/BillingAccountStore.h"
#include "billing/BillingBalances.h"
#include "billing/BillingLookups.h"
#include "billing/BillingRefusal.h"
#include "billing/BillingRights.h"
#include "billing/BillingRows.h"
#include "billing/ChargeEntry.h"
#include "billing/PaymentStore.h"
#include "foundation/BusyRetry.h"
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
#include "foundation/Rights.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <limits>

namespace tavrell::billing {

namespace {

/// Ids and pairs are bound this many to a statement: well inside the
/// engines' limits on bound values.
constexpr qsizetype RowsPerStatement = 1000;

/// One bill of a save: its entry, the account it is stored under, its id
/// once known and, for a stored bill, what its old row added to the
/// receivable.
struct BillInSave {
    const BillEntry* entry = nullptr;
    /// The number stored: the entry's, or the one the save took for it.
    QString number = entry ? entry->number : QString();
    /// The number the bill's row was written with (before the numbering under the lock).
    QString written;
    int accountId = 0;
    int id = 0;
    Currency oldChange;

    bool isNew() const { return entry->id == 0; }
    /// A new bill of any type but Estimate uses up the proposed number.
    bool numbered() const { return isNew() && entry->type != InvoiceType::Estimate; }
};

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

/// Runs `statement` for slices of `count` items; `slice` binds the items
/// [first, first + n) and returns the SQL for them. Returns the rows touched.
int bySlices(DBase& db, qsizetype count, const std::function<QString(qsizetype first, qsizetype n, QVariantList&)>& slice)
{
    int touched = 0;
    for (qsizetype first = 0; first < count; first += RowsPerStatement) {
        const qsizetype n = std::min(RowsPerStatement, count - first);
        QVariantList params;
        const QString sql = slice(first, n, params);
        touched += db.Execute(sql, params);
    }
    return touched;
}

/// "(VALUES (a, b), ...)" of the integer pairs [first, first + n), for
/// joining a list into one statement (its columns are column1, column2).
QString pairRows(const QList<std::pair<qint64, qint64>>& pairs, qsizetype first, qsizetype n, QVariantList& params)
{
    QStringList rows;
    rows.reserve(n);
    for (qsizetype i = first; i < first + n; ++i) {
        rows << QStringLiteral("(CAST(? AS BIGINT), CAST(? AS BIGINT))");
        params << pairs[i].first << pairs[i].second;
    }
    return QStringLiteral("(VALUES ") + rows.join(u',') + u')';
}

/// The charges as the refusal names them: date and description.
QStringList chargeNames(DBase& db, const QString& fromWhere, const QVariantList& params)
{
    QStringList names;
    db.readRows(QStringLiteral("SELECT c.date, c.descrip ") + fromWhere + QStringLiteral(" ORDER BY c.date, c.id"), params,
                [&](QSqlQuery& q) {
                    while (q.next())
                        names << FormatFieldValue(SqlDialect::fromStorage(q.value(0), ColumnType::Date),
                                                  FieldType::Date) +
                                     QStringLiteral(" - ") + q.value(1).toString();
                });
    return names;
}

[[noreturn]] void refuseTakenCharges(const QStringList& names)
{
    throw BillingRefusal(QStringLiteral("Another bill has taken these charges meanwhile: %1. "
                                        "The bill was not saved.")
                             .arg(names.join(QStringLiteral("; "))));
}

/// Refuses a ticked charge that is not of its bill's account (moved to
/// another account while the editor was open, or never offered to it): a
/// bill takes only charges of its own account. The charges of accounts the
/// user may see are named; the others are only counted, so that the refusal
/// tells nothing of them. A charge another bill carries is left to the
/// refusal of taken charges. Runs inside the save's transaction, which the
/// refusal drops.
void refuseForeignCharges(DBase& db, const shell::RecordAccess& access, const QList<BillInSave>& bills)
{
    QList<std::pair<qint64, qint64>> ticked;  // (charge, the bill's account)
    for (const BillInSave& b : bills)
        for (const BillChargeTick& c : b.entry->charges)
            if (c.ticked)
                ticked << std::pair<qint64, qint64>{c.chargeId, b.accountId};
    QSet<qint64> ownBills;
    for (const BillInSave& b : bills)
        ownBills.insert(b.id);
    QList<std::pair<QString, int>> foreign;  // (name, account)
    for (qsizetype first = 0; first < ticked.size(); first += RowsPerStatement) {
        QVariantList params;
        const QString rows = pairRows(ticked, first, std::min(RowsPerStatement, ticked.size() - first), params);
        db.readRows(QStringLiteral("SELECT c.date, c.descrip, c.accid, c.iid FROM charges c, %1 AS v "
                                   "WHERE c.id = v.column1 AND (c.accid IS NULL OR c.accid <> v.column2) "
                                   "ORDER BY c.date, c.id")
                        .arg(rows),
                    params, [&](QSqlQuery& q) {
                        while (q.next()) {
                            const qint64 iid = q.value(3).toLongLong();
                            if (iid != 0 && !ownBills.contains(iid))
                                continue;
                            foreign.append({FormatFieldValue(SqlDialect::fromStorage(q.value(0), ColumnType::Date),
                                                             FieldType::Date)
                                                + QStringLiteral(" - ") + q.value(1).toString(),
                                            q.value(2).toInt()});
                        }
                    });
    }
    refuseRowsOfOtherAccounts(db, access, foreign, QStringLiteral("These charges belong to another billing account: "),
                              QStringLiteral("a charge you may not see"), QStringLiteral("charges you may not see"),
                              QStringLiteral(". The bill was not saved."));
}

/// Takes the ticked charges onto their bills and returns the cleared ones to
/// the pending charges. A charge is taken only while it is pending or
/// already on its bill, so that two bills open at once cannot both carry
/// it, and only onto a bill of its own account; a listed charge that no
/// longer exists is skipped.
void writeCharges(DBase& db, const shell::RecordAccess& access, const QList<BillInSave>& bills)
{
    QList<std::pair<qint64, qint64>> ticked, cleared;  // (charge, bill)
    QHash<qint64, qint64> takenBy;
    QList<qint64> twice;
    for (const BillInSave& b : bills)
        for (const BillChargeTick& c : b.entry->charges) {
            (c.ticked ? ticked : cleared) << std::pair<qint64, qint64>{c.chargeId, b.id};
            // Saved one after the other, the later of two bills ticking one
            // charge would find it taken.
            if (c.ticked && takenBy.contains(c.chargeId) && takenBy.value(c.chargeId) != b.id)
                twice << c.chargeId;
            if (c.ticked)
                takenBy.insert(c.chargeId, b.id);
        }
    if (!twice.isEmpty()) {
        QVariantList params(twice.cbegin(), twice.cend());
        refuseTakenCharges(chargeNames(db, QStringLiteral("FROM charges c WHERE c.id IN (%1)").arg(SqlDialect::boundMarks(twice.size())),
                                       params));
    }
    const QDateTime now = QDateTime::currentDateTime();
    const int user = db.currentUserId();
    const QString set = QStringLiteral("UPDATE charges SET iid = %1, %2 = ?, %3 = ? FROM %4 AS v WHERE charges.id = v.column1 AND ");
    const int took = bySlices(db, ticked.size(), [&](qsizetype first, qsizetype n, QVariantList& params) {
        params << now << user;
        return set.arg(QStringLiteral("v.column2"), AuditColumns::LastEdit, AuditColumns::LastModBy,
                       pairRows(ticked, first, n, params)) +
            QStringLiteral("(charges.iid = 0 OR charges.iid IS NULL OR charges.iid = v.column2) AND "
                           "charges.accid = (SELECT invoice.accid FROM invoice WHERE invoice.id = v.column2)");
    });
    // Whatever was not taken is on another bill by now, of another account,
    // or gone (which is skipped); when every ticked charge was taken there is
    // nothing to name.
    if (took != int(ticked.size())) {
        QStringList others;
        for (qsizetype first = 0; first < ticked.size(); first += RowsPerStatement) {
            QVariantList params;
            const QString rows = pairRows(ticked, first, std::min(RowsPerStatement, ticked.size() - first), params);
            others += chargeNames(db,
                                  QStringLiteral("FROM charges c, %1 AS v WHERE c.id = v.column1 AND c.iid <> v.column2 "
                                                 "AND c.iid <> 0")
                                      .arg(rows),
                                  params);
        }
        if (!others.isEmpty())
            refuseTakenCharges(others);
        refuseForeignCharges(db, access, bills);
    }
    // Only from its own bill: a charge another bill carries stays there.
    bySlices(db, cleared.size(), [&](qsizetype first, qsizetype n, QVariantList& params) {
        params << now << user;
        return set.arg(QStringLiteral("0"), AuditColumns::LastEdit, AuditColumns::LastModBy,
                       pairRows(cleared, first, n, params)) +
            QStringLiteral("charges.iid = v.column2");
    });
}

/// Moves the receivable of every account by what its bills changed, one
/// sum per account.
void moveReceivables(DBase& db, const QList<BillInSave>& bills)
{
    QList<int> order;
    QHash<int, Currency> change;
    for (const BillInSave& b : bills) {
        if (!change.contains(b.accountId))
            order << b.accountId;
        change[b.accountId] += receivableChange(b.entry->type, b.entry->figures.total) - b.oldChange;
    }
    if (order.size() == 1)
        return addToReceivable(db, order.front(), change.value(order.front()));
    // As a single account's move (`addToReceivable`), set-wise: the accounts
    // are read (on PostgreSQL locked, in the order of their ids, so that two
    // saves of the same accounts cannot wait for each other) to tell one
    // deleted meanwhile, and each receivable moves only while it stays within
    // the range of money, against a bound worked out here so that the engine
    // computes nothing past it. Both statements are queued; a slice that
    // moved fewer accounts than it names is refused with the rows it wrote.
    struct Move {
        qint64 account, change, bound;
    };
    QList<Move> moves;
    for (int account : order) {
        // An account its bills leave where it was is written too, as a single
        // account's move writes it (an empty receivable becomes 0).
        const qint64 by = change.value(account).raw();
        constexpr qint64 most = std::numeric_limits<qint64>::max();
        constexpr qint64 least = std::numeric_limits<qint64>::min();
        moves.append({account, by, by > 0 ? most - by : least - by});
    }
    std::sort(moves.begin(), moves.end(), [](const Move& a, const Move& b) { return a.account < b.account; });
    const QString forUpdate = db.engine() == Engine::PostgreSQL ? QStringLiteral(" FOR UPDATE") : QString();
    for (qsizetype first = 0; first < moves.size(); first += RowsPerStatement) {
        const qsizetype n = std::min(RowsPerStatement, moves.size() - first);
        QVariantList ids, values;
        QStringList rows;
        for (qsizetype i = first; i < first + n; ++i) {
            ids << moves[i].account;
            rows << QStringLiteral("(CAST(? AS BIGINT), CAST(? AS BIGINT), CAST(? AS BIGINT))");
            values << moves[i].account << moves[i].change << moves[i].bound;
        }
        db.executeQueued(QStringLiteral("SELECT COUNT(*) FROM (SELECT id FROM files WHERE id IN (%1) ORDER BY id%2) AS t")
                             .arg(SqlDialect::boundMarks(n), forUpdate),
                         ids, [n](int, const QVariant& found) {
                             if (found.toLongLong() != n)
                                 throw DbError(DbError::Kind::NoCurrentRow, accountGoneText());
                         });
        db.executeQueued(QStringLiteral("UPDATE files SET balance = COALESCE(balance, 0) + v.column2 FROM (VALUES %1) AS v "
                                        "WHERE files.id = v.column1 AND CASE WHEN v.column2 > 0 THEN "
                                        "COALESCE(files.balance, 0) <= v.column3 ELSE COALESCE(files.balance, 0) >= "
                                        "v.column3 END")
                             .arg(rows.join(u',')),
                         values, [n](int touched, const QVariant&) {
                             if (touched != n)
                                 throw DbError(DbError::Kind::Other, tooLargeAnAmountText());
                         });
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

/// The proposal after `saved` was stored while `stored` was proposed; none
/// when it stays. A proposal with the same prefix that another workstation
/// has already moved further on is kept.
std::optional<QString> proposalAfter(const QString& saved, const QString& stored)
{
    const std::optional<QString> next = NextBillNumber(saved);
    if (!next)
        return std::nullopt;
    const auto [nextPrefix, nextTail] = splitTail(*next);
    const auto [storedPrefix, storedTail] = splitTail(stored);
    if (storedPrefix == nextPrefix && !storedTail.isEmpty() && digitsGreater(stripZeros(storedTail), nextTail))
        return std::nullopt;
    return next;
}

/// Advances the stored proposal past the numbered bills, in their order.
void advanceBillNumber(DBase& db, const QList<BillInSave>& bills, QString stored)
{
    bool moved = false;
    for (const BillInSave& b : bills)
        if (b.numbered())
            if (const auto next = proposalAfter(b.number, stored)) {
                stored = *next;
                moved = true;
            }
    if (!moved)
        return;
    if (db.Execute(QStringLiteral("UPDATE sysinfo SET invnum = ?"), {stored}) == 0)
        db.Execute(QStringLiteral("INSERT INTO sysinfo (invnum) VALUES (?)"), {stored});
}

/// The ids of the bills of a save already written (none before their rows are).
QSet<qint64> ownIds(const QList<BillInSave>& bills)
{
    QSet<qint64> own;
    for (const BillInSave& b : bills)
        if (b.id != 0)
            own.insert(b.id);
    return own;
}

/// Which bills' numbers `refuseTakenNumbers` checks: only those the user
/// typed (before the number's lock, when a proposal taken meanwhile is no
/// reason to refuse), or every one (under the lock).
enum class NumbersChecked { Typed, All };

/// Refuses a new Invoice whose number another Invoice of the office has,
/// stored or earlier among `bills`; the save's own rows do not count.
/// Numbers compare as the column does, without regard to case.
void refuseTakenNumbers(DBase& db, const QList<BillInSave>& bills, NumbersChecked checked)
{
    const QSet<qint64> own = ownIds(bills);
    auto refuse = [](const QString& number) {
        throw BillingRefusal(QStringLiteral("Invoice number %1 has already been used. Enter another number.").arg(number));
    };
    QStringList numbers;
    QHash<QString, QString> entered;  // folded: as entered
    for (const BillInSave& b : bills) {
        if (!b.isNew() || b.entry->type != InvoiceType::Invoice
            || (checked == NumbersChecked::Typed && b.entry->keepsProposedNumber))
            continue;
        const QString folded = b.number.toLower();
        if (entered.contains(folded))
            refuse(b.number);
        entered.insert(folded, b.number);
        numbers << b.number;
    }
    for (qsizetype first = 0; first < numbers.size(); first += RowsPerStatement) {
        const qsizetype n = std::min(RowsPerStatement, numbers.size() - first);
        QVariantList params{int(InvoiceType::Invoice)};
        for (qsizetype i = first; i < first + n; ++i)
            params << numbers[i];
        QString taken;
        db.readRows(QStringLiteral("SELECT INumber, id FROM invoice WHERE type = ? AND INumber IN (%1)")
                        .arg(SqlDialect::boundMarks(n)),
                    params, [&](QSqlQuery& q) {
                        while (taken.isNull() && q.next())
                            if (!own.contains(q.value(1).toLongLong()))
                                taken = q.value(0).toString();
                    });
        if (!taken.isNull())
            refuse(entered.value(taken.toLower(), taken));
    }
}

int fileReminder(DBase& db, const shell::RecordAccess& access, const BillEntry& e, const QString& number, int accountId)
{
    const int days = reminderDays[std::clamp(*e.reminder, 0, int(reminderDays.size()) - 1)];
    Session own;
    own.VisibleUsers.append({QString(), access.userId(), 0, false});
    const QString text = QStringLiteral("Verify that ") + InvoiceTypeListText(int(e.type)) + u' ' + number +
        QStringLiteral(" generated on ") + FormatFieldValue(QVariant(e.date), FieldType::Date) +
        QStringLiteral(" has been paid.");
    return activities::AddMailTask(db, own, GetFileOwnerID(db, access.visibility(), accountId), text,
                                   e.date.date().addDays(days));
}

/// The figures of a bill as its row keeps them (total, parts, taxes, the
/// balance at the bill), worked out from its charges: written by the bill
/// save and, for a charge edited inside a stored bill, by
/// `BringBillToItsCharges`.
QList<std::pair<QString, QVariant>> figureColumns(const BillEntry& e)
{
    const BillFigures& f = e.figures;
    const auto money = [](Currency c) { return QVariant::fromValue(c); };
    return {
        {QStringLiteral("Total"), money(f.total)},
        {QStringLiteral("services"), money(e.sums.services + f.taxOnServices)},
        {QStringLiteral("expenses"), money(e.sums.expenses + f.taxOnExpenses)},
        {QStringLiteral("balatinv"), money(f.newBalance)},
        {QStringLiteral("exptaxamt"), money(f.taxOnExpenses)},
        {QStringLiteral("servtaxamt"), money(f.taxOnServices)},
        {QStringLiteral("taxsales"), money(f.salesTax)},
        {QStringLiteral("taxserv"), money(f.otherTax)},
    };
}

/// The columns of a bill's row as the save writes them (not its id, nor
/// the account of a stored bill).
QList<std::pair<QString, QVariant>> billColumns(const BillInSave& b)
{
    const BillEntry& e = *b.entry;
    const bool invoice = e.type == InvoiceType::Invoice;
    const BillFigures& f = e.figures;
    auto money = [](Currency c) { return QVariant::fromValue(c); };
    QList<std::pair<QString, QVariant>> out{
        {QStringLiteral("date"), e.date},
        {QStringLiteral("INumber"), b.number},
        {QStringLiteral("Pertains"), e.pertains},
        {QStringLiteral("SalesTax"), money(e.salesTaxRate)},
        {QStringLiteral("servTax"), money(e.otherTaxRate)},
        {QStringLiteral("UserID"), e.preparedBy},
        {QStringLiteral("type"), int(e.type)},
        {QStringLiteral("Tiein"), 0},
        {QStringLiteral("theText"), QString()},
        {QStringLiteral("howpaid"), QString()},
        {QStringLiteral("prevbal"), money(e.previousBillBalance)},
        {QStringLiteral("allochow"), e.allocateBySpecified ? 0 : 1},
    };
    out += figureColumns(e);
    for (int i = 0; i < 3; ++i) {
        out.append({QStringLiteral("percent%1").arg(i + 1), money(e.percents[i])});
        out.append({QStringLiteral("alloc%1").arg(i + 1), std::max(e.employees[i], 0)});
    }
    out.append({QStringLiteral("interest"), money(invoice ? f.interest : Currency())});
    out.append({QStringLiteral("dueDate"), invoice ? e.dueDate : e.date});
    out.append({QStringLiteral("mailed"), e.billed});
    return out;
}

/// Gives each numbered bill that keeps the proposed number the proposal
/// stored under the number's lock, or the first number after it that no
/// Invoice has (nor an earlier bill of this save), in the bills' order; the
/// next such bill counts on from there. So a bill is never refused for a
/// number it did not choose, and two workstations saving at once take one
/// number each. A number the user typed is left as typed.
void takeProposedNumbers(DBase& db, QList<BillInSave>& bills, const QString& stored)
{
    const QSet<qint64> own = ownIds(bills);
    const auto usedByAnother = [&](const QString& number) {
        bool used = false;
        db.readRows(QStringLiteral("SELECT id FROM invoice WHERE type = ? AND INumber = ?"),
                    {int(InvoiceType::Invoice), number}, [&](QSqlQuery& q) {
                        while (!used && q.next())
                            used = !own.contains(q.value(0).toLongLong());
                    });
        return used;
    };
    QString proposal = stored;
    QSet<QString> taken;  // folded, as the column compares
    for (const BillInSave& b : bills)
        if (b.numbered() && !b.entry->keepsProposedNumber)
            taken.insert(b.number.toLower());
    for (BillInSave& b : bills) {
        if (!b.numbered() || !b.entry->keepsProposedNumber)
            continue;
        QString number = proposal;
        // A number typed by hand on an earlier bill may stand in the way;
        // a proposal without digits cannot count on and is refused below.
        while (!number.isEmpty() && (taken.contains(number.toLower()) || usedByAnother(number))) {
            const std::optional<QString> next = NextBillNumber(number);
            if (!next)
                break;
            number = *next;
        }
        b.number = number;
        taken.insert(number.toLower());
        proposal = NextBillNumber(number).value_or(number);
    }
}

/// Refuses to store a paid Invoice owing less than was paid on it: a
/// payment's application is checked against what each part of the bill owes
/// whenever the payment is saved, so the payment could not be saved again
/// unchanged. Applications of payments are summed per part, the bill's own
/// (a sale paying itself) left out; a bill turned into another type keeps
/// none of what it owes.
void refuseOwingLessThanPaid(DBase& db, const QList<BillInSave>& bills)
{
    QHash<int, const BillInSave*> stored;
    for (const BillInSave& b : bills)
        if (!b.isNew())
            stored.insert(b.entry->id, &b);
    if (stored.isEmpty())
        return;
    QVariantList params;
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        params << it.key();
    const QString sql = QStringLiteral(
        "SELECT invoiceid, SUM(COALESCE(servpaid, 0)), SUM(COALESCE(exppaid, 0)), SUM(COALESCE(intpaid, 0)) "
        "FROM disburse WHERE invoiceid IN (%1) AND paymentid <> invoiceid GROUP BY invoiceid")
                            .arg(SqlDialect::boundMarks(params.size()));
    std::optional<QString> refused;
    db.readRows(sql, params, [&](QSqlQuery& q) {
        while (!refused && q.next()) {
            const BillEntry& e = *stored.value(q.value(0).toInt())->entry;
            const Currency services = Currency::fromRaw(q.value(1).toLongLong());
            const Currency expenses = Currency::fromRaw(q.value(2).toLongLong());
            const Currency interest = Currency::fromRaw(q.value(3).toLongLong());
            const bool invoice = e.type == InvoiceType::Invoice;
            const auto owes = [&](Currency part) { return invoice ? part.roundedHalfEven(2) : Currency(); };
            const BillFigures& f = e.figures;
            if (services <= owes(e.sums.services + f.taxOnServices) && expenses <= owes(e.sums.expenses + f.taxOnExpenses)
                && interest <= owes(f.interest))
                continue;
            const auto shown = [](Currency c) { return FormatFieldValue(QVariant::fromValue(c), FieldType::Currency, -1, true); };
            refused = QStringLiteral("Payments of %1 are applied to this bill (products and services %2, expenses %3, "
                                     "interest %4). A paid bill cannot be changed to owe less than was paid on it, "
                                     "nor into another type: change the application of its payments first.")
                          .arg(shown(services + expenses + interest), shown(services), shown(expenses),
                               shown(interest));
        }
    });
    if (refused)
        throw BillingRefusal(*refused);
}

/// What is settled before a bill row is written: the right, the checks,
/// the stored bills, the accounts and the numbers the rows are written
/// with, from the proposal as it stands; `numberBills` settles them under
/// the number's lock at the end.
void prepareBills(DBase& db, const shell::RecordAccess& access, QList<BillInSave>& bills)
{
    if (db.transactionDepth() == 0)
        throw DbError(DbError::Kind::Other, QStringLiteral("A bill is saved in one transaction."));
    requireInvoiceRight(access);
    for (const BillInSave& b : bills) {
        if (!isBillType(b.entry->type))
            throw BillingRefusal(QStringLiteral("This type of bill cannot be saved here."));
        if (const auto failed = CheckBill(*b.entry))
            throw BillingRefusal(failed->message);
    }
    QList<int> accounts;
    for (BillInSave& b : bills) {
        b.accountId = b.entry->accountId;
        if (!b.isNew()) {
            const auto stored = readStoredBill(db, b.entry->id);
            if (!stored || !isBillType(stored->type))
                throw BillingRefusal(QStringLiteral("This bill no longer exists."));
            b.accountId = stored->accountId;
            b.oldChange = receivableChange(stored->type, stored->total);
        }
        if (b.accountId == 0)
            throw BillingRefusal(QStringLiteral("This billing account is not available."));
        accounts << b.accountId;
    }
    const QSet<int> available = shell::FindSearch::availableRecords(db, access, RecordKind::BillingAccount, accounts);
    if (available.size() != QSet<int>(accounts.cbegin(), accounts.cend()).size())
        throw BillingRefusal(QStringLiteral("This billing account is not available."));
    refuseOwingLessThanPaid(db, bills);
    // A stored bill's cleared charges return to pending: as a pending charge
    // saved alone, they may not take the pending sum past the range of money.
    for (const BillInSave& b : bills) {
        if (b.isNew())
            continue;
        QSet<qint64> ticked, cleared;
        for (const BillChargeTick& c : b.entry->charges)
            (c.ticked ? ticked : cleared).insert(c.chargeId);
        if (!cleared.isEmpty())
            refuseReturnToPendingPastTheRange(db, b.entry->id, [&](qint64 id, bool onTheBill) {
                return onTheBill ? cleared.contains(id) : !ticked.contains(id);
            });
    }
    // Numbered now as the proposal stands, so that a number typed by hand
    // that is taken is refused before anything is written; settled again
    // under the lock at the end.
    if (std::any_of(bills.cbegin(), bills.cend(), [](const BillInSave& b) { return b.numbered(); }))
        takeProposedNumbers(db, bills, ProposedBillNumber(db));
    refuseTakenNumbers(db, bills, NumbersChecked::Typed);
    for (BillInSave& b : bills)
        b.written = b.number;
}

/// Settles the numbers of the new bills as the last writes of the save:
/// takes the number's lock (so two workstations' numbering runs one after
/// the other and the second sees the first one's numbers), gives the bills
/// keeping the proposal the proposal stored or the first free number after
/// it, refuses a typed number another Invoice took meanwhile, rewrites a row
/// whose number changed and advances the proposal. The lock is held from
/// here to the commit only, not while the rows, charges and balances are
/// written, so that workstations saving bills at once wait little for it.
void numberBills(DBase& db, QList<BillInSave>& bills)
{
    if (std::none_of(bills.cbegin(), bills.cend(), [](const BillInSave& b) { return b.numbered(); }))
        return;
    const QString stored = lockBillNumber(db);
    takeProposedNumbers(db, bills, stored);
    refuseTakenNumbers(db, bills, NumbersChecked::All);
    for (const BillInSave& b : bills)
        if (b.numbered() && b.number != b.written)
            db.Execute(QStringLiteral("UPDATE invoice SET INumber = ? WHERE id = ?"), {b.number, b.id});
    advanceBillNumber(db, bills, stored);
}

/// The sums of the charges each of `bills` carries as stored, counted as the
/// bill editor lists a bill's own charges: never a "Do Not Bill" one.
QHash<int, BillSums> storedSums(DBase& db, const QList<int>& bills)
{
    QHash<int, BillSums> out;
    for (qsizetype first = 0; first < bills.size(); first += RowsPerStatement) {
        const qsizetype n = std::min(RowsPerStatement, bills.size() - first);
        QVariantList params{int(BillableStatus::DoNotBill)};
        for (qsizetype i = first; i < first + n; ++i)
            params << bills[i];
        db.readRows(QStringLiteral("SELECT iid, total, Type, BILLABLE, ctype, userid FROM charges WHERE billable <> ? "
                                   "AND iid IN (%1) ORDER BY id")
                        .arg(SqlDialect::boundMarks(n)),
                    params, [&](QSqlQuery& q) {
                        while (q.next()) {
                            BillCharge c;
                            c.total = Currency::fromRaw(q.value(1).toLongLong());
                            c.type = ChargeType(q.value(2).toInt());
                            c.billable = BillableStatus(q.value(3).toInt());
                            c.taxType = ChargeTaxType(q.value(4).toInt());
                            c.userId = q.value(5).toInt();
                            out[q.value(0).toInt()].tick(c, true);
                        }
                    });
    }
    return out;
}

/// Whether two bills' charges add up alike: the same sums, and the same
/// products and services for each employee, however they were met.
bool sameSums(const BillSums& a, const BillSums& b)
{
    const auto byEmployee = [](const BillSums& s) {
        QHash<int, Currency> out;
        for (const EmployeeCharges& e : s.allocation)
            if (e.amount != Currency())
                out[e.userId] += e.amount;
        return out;
    };
    return a.services == b.services && a.expenses == b.expenses && a.noChargeServices == b.noChargeServices &&
        a.noChargeExpenses == b.noChargeExpenses && a.salesTaxable == b.salesTaxable &&
        a.otherTaxable == b.otherTaxable && a.noTax == b.noTax && a.servSalesTaxable == b.servSalesTaxable &&
        a.servOtherTaxable == b.servOtherTaxable && a.expSalesTaxable == b.expSalesTaxable &&
        a.expOtherTaxable == b.expOtherTaxable && byEmployee(a) == byEmployee(b);
}

/// A listed charge another workstation deleted, re-priced or changed while
/// the bill was open is skipped or taken as it is stored, so the figures the
/// editor worked out no longer follow from the bill's charges: such a bill
/// is brought to the charges it carries, as a charge edited inside it is.
void bringChangedBillsToTheirCharges(DBase& db, const QList<BillInSave>& bills)
{
    QList<int> ids;
    ids.reserve(bills.size());
    for (const BillInSave& b : bills)
        ids << b.id;
    const QHash<int, BillSums> stored = storedSums(db, ids);
    for (const BillInSave& b : bills)
        if (!sameSums(stored.value(b.id), b.entry->sums))
            BringBillToItsCharges(db, b.id);
}

/// What follows the bill rows: the receivables, a sale's application to
/// itself, the charges, the numbers with the next proposal and the reminders.
QList<SavedBill> finishBills(DBase& db, const shell::RecordAccess& access, QList<BillInSave>& bills)
{
    // The receivable moves with the row, as every other writer of the bills
    // grid's rows moves it; the grid's recomputation then agrees with it.
    moveReceivables(db, bills);
    QList<SaleApplication> sales;
    QList<int> noLongerSales;
    for (const BillInSave& b : bills) {
        if (b.entry->type == InvoiceType::Sale)
            sales.append({b.id, b.entry->date, b.entry->sums.services, b.entry->sums.expenses});
        else if (!b.isNew())
            // A sale turned into another type no longer pays itself.
            noLongerSales << b.id;
    }
    SaveSaleApplications(db, sales);
    bySlices(db, noLongerSales.size(), [&](qsizetype first, qsizetype n, QVariantList& params) {
        for (qsizetype i = first; i < first + n; ++i)
            params << noLongerSales[i];
        return QStringLiteral("DELETE FROM disburse WHERE paymentid = invoiceid AND paymentid IN (%1)").arg(SqlDialect::boundMarks(n));
    });
    writeCharges(db, access, bills);
    bringChangedBillsToTheirCharges(db, bills);
    numberBills(db, bills);
    QList<SavedBill> out;
    out.reserve(bills.size());
    const bool planner = access.hasRight(Right::PlannerAndScheduling);
    for (const BillInSave& b : bills) {
        SavedBill saved{b.id, 0, b.number};
        // Only a bill that asks for one: a reminder is an activity of its own.
        if (b.entry->type == InvoiceType::Invoice && b.entry->reminder && planner)
            saved.reminderId = fileReminder(db, access, *b.entry, b.number, b.accountId);
        out << saved;
    }
    return out;
}

} // namespace

QStringList billFigureColumns()
{
    QStringList out;
    for (const auto& column : figureColumns(BillEntry()))
        out << column.first;
    return out << QStringLiteral("percent1") << QStringLiteral("percent2") << QStringLiteral("percent3");
}

void BringBillToItsCharges(DBase& db, int billId)
{
    if (db.transactionDepth() == 0)
        throw DbError(DbError::Kind::Other, QStringLiteral("A bill is brought to its charges in one transaction."));
    QString sql = QStringLiteral("SELECT accid, type, Total, balatinv, interest, SalesTax, servTax, date, allochow, "
                                 "alloc1, alloc2, alloc3 FROM invoice WHERE id = ?");
    if (db.engine() == Engine::PostgreSQL)
        sql += QStringLiteral(" FOR UPDATE");
    BillEntry e;
    e.id = billId;
    int accountId = 0;
    Currency oldTotal, balanceAtBill, interest;
    bool byCharges = false;
    bool found = false;
    db.readRows(sql, {billId}, [&](QSqlQuery& q) {
        if (!q.next())
            return;
        found = true;
        const auto money = [&](int i) { return Currency::fromRaw(q.value(i).toLongLong()); };
        accountId = q.value(0).toInt();
        e.type = InvoiceType(q.value(1).toInt());
        oldTotal = money(2);
        balanceAtBill = money(3);
        interest = money(4);
        e.salesTaxRate = money(5);
        e.otherTaxRate = money(6);
        e.date = SqlDialect::fromStorage(q.value(7), ColumnType::Date).toDateTime();
        byCharges = q.value(8).toInt() != 0;
        for (int i = 0; i < 3; ++i)
            e.employees[size_t(i)] = q.value(9 + i).toInt();
    });
    if (!found || !isBillType(e.type))
        return;
    e.sums = storedSums(db, {billId}).value(billId);
    e.figures = CalcBill(e.sums, {e.type, previousBalanceOf(balanceAtBill, oldTotal), e.salesTaxRate,
                                  e.otherTaxRate, interest});
    const BillFigures& f = e.figures;
    refuseOwingLessThanPaid(db, {BillInSave{&e}});

    QList<std::pair<QString, QVariant>> columns = figureColumns(e);
    if (byCharges) {
        int i = 0;
        for (const Currency share : AllocationShares(e.sums.allocation, e.sums.services, e.employees))
            columns.append({QStringLiteral("percent%1").arg(++i), QVariant::fromValue(share)});
    }
    QStringList sets;
    QVariantList values;
    for (const auto& [column, value] : columns) {
        sets << column + QStringLiteral(" = ?");
        values << value;
    }
    values << billId;
    db.Execute(QStringLiteral("UPDATE invoice SET %1 WHERE id = ?").arg(sets.join(QStringLiteral(", "))), values);
    addToReceivable(db, accountId, receivableChange(e.type, f.total) - receivableChange(e.type, oldTotal));
    if (e.type == InvoiceType::Sale)
        SaveSaleApplications(db, {{billId, e.date, e.sums.services, e.sums.expenses}});
}

QString anotherAccountChosenText()
{
    return QStringLiteral("A bill stays with the billing account it was started for, whose charges and balance it "
                          "shows.  Choose that account again, or start the bill from the other account.");
}

std::optional<BillCheckFailure> CheckBill(const BillEntry& e)
{
    const bool invoice = e.type == InvoiceType::Invoice;
    if (e.shownAccountId <= 0)
        return BillCheckFailure{BillField::Account, QStringLiteral("You must enter an account name/number.")};
    // The bill is written for the account it was started for, with that
    // account's charges, previous invoice and balance: another account chosen
    // in the box would otherwise be shown and silently not taken.
    if (e.accountId > 0 && e.shownAccountId != e.accountId)
        return BillCheckFailure{BillField::Account, anotherAccountChosenText()};
    if (invoice && e.number.isEmpty())
        return BillCheckFailure{BillField::Number, QStringLiteral("You must enter an invoice number.")};
    if (!e.date.isValid())
        return BillCheckFailure{BillField::Date, QStringLiteral("You must enter a date.")};
    if (invoice && !e.dueDate.isValid())
        return BillCheckFailure{BillField::DueDate, QStringLiteral("You must enter a due date.")};
    // The interest on late bills counts from the due date on: one before the
    // bill would make it overdue on the day it is sent.
    if (invoice && e.dueDate.date() < e.date.date())
        return BillCheckFailure{BillField::DueDate, QStringLiteral("The due date cannot be before the bill date.")};
    if (invoice && allocationExceeds100(e.percents))
        return BillCheckFailure{BillField::Allocation,
                                QStringLiteral("Income allocation percentage total cannot exceed 100%."), false};
    return std::nullopt;
}

QString numberTakenMeanwhileText(const BillEntry& entry, const SavedBill& saved)
{
    if (!entry.keepsProposedNumber || saved.number.isEmpty() || saved.number == entry.number)
        return {};
    return QStringLiteral("The bill number %1 was taken by another workstation meanwhile.  This bill was saved with "
                          "the number %2.")
        .arg(entry.number, saved.number);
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
    QList<BillInSave> bills{BillInSave{&e}};
    prepareBills(db, access, bills);
    BillInSave& b = bills.front();
    if (b.isNew()) {
        rs.AddNew();
        rs.setCols(QStringLiteral("accid"), b.accountId);
    } else {
        rs.Edit();
    }
    for (const auto& [column, value] : billColumns(b))
        rs.setCols(column, value);
    rs.Update();
    b.id = b.isNew() ? int(rs.newKey()) : e.id;
    return finishBills(db, access, bills).front();
}

QList<SavedBill> WriteBills(DBase& db, const shell::RecordAccess& access, const QList<BillEntry>& entries)
{
    QList<BillInSave> bills;
    bills.reserve(entries.size());
    for (const BillEntry& e : entries) {
        if (e.id != 0)
            throw DbError(DbError::Kind::Other, QStringLiteral("Only new bills are written together."));
        bills.append(BillInSave{&e});
    }
    if (bills.isEmpty())
        return {};
    prepareBills(db, access, bills);
    const QList<qint64> ids = db.reserveKeys(QStringLiteral("invoice"), int(bills.size()));
    QStringList columns{QStringLiteral("id"), QStringLiteral("accid")};
    for (const auto& column : billColumns(bills.front()))
        columns << column.first;
    QList<QVariantList> rows;
    rows.reserve(bills.size());
    for (qsizetype i = 0; i < bills.size(); ++i) {
        bills[i].id = int(ids[i]);
        QVariantList row{bills[i].id, bills[i].accountId};
        for (const auto& column : billColumns(bills[i]))
            row << column.second;
        rows << row;
    }
    addBillingRows(db, QStringLiteral("invoice"), columns, rows);
    return finishBills(db, access, bills);
}

SavedBill SaveBill(DBase& db, const shell::RecordAccess& access, const BillEntry& entry)
{
    auto rs = db.OpenRecordset(QStringLiteral("SELECT * FROM invoice WHERE id = ?"), {entry.id});
    SavedBill out;
    runRetryingBusy(
        db,
        [&] {
            DBase::Transaction tx(db);
            out = WriteBill(db, access, entry, *rs);
            tx.commit();
        },
        {rs.get()});
    return out;
}

} // namespace tavrell::billing
