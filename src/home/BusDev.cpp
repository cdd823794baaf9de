/*
 * Warns a user about kinds of work that have had no new record for too long, or too small a total
 * of charges. `runChecks` loads the user's thresholds, then asks `BusDevChecks` about one kind
 * after another and passes on each alert; `BusDevAlerts` collects them in a list and `DoBusDev`
 * writes them as rows under a header. The remaining functions turn typed thresholds into values
 * and store them in `busdev`, from where the next run loads them.
 */
#include "home/BusDev.h"

#include "billing/BillingCodes.h"
#include "foundation/CodeLists.h"
#include "foundation/DBase.h"
#include "foundation/DecimalNumber.h"
#include "foundation/FieldFormat.h"
#include "foundation/InvoiceType.h"
#include "foundation/Kinds.h"
#include "foundation/Session.h"
#include "foundation/SqlDialect.h"
#include "home/TodayRows.h"
#include "foundation/Rights.h"

#include <QSqlQuery>
#include <functional>

namespace tavrell::home {

namespace {

/// The owner condition of a check. Through contacts and accounts it asks
/// about each candidate row alone, so that a search that finds a new row at
/// once never gathers every owned contact or account first.
Visibility::Condition ownerCondition(const Visibility& owners, const AgeCheck& check)
{
    // Such a row names its user itself, so its own column is compared without a subquery.
    if (check.owner == BusDevOwner::User)
        return owners.condition(check.ownerColumn);
    // Written for the alias `c`, which both subqueries below give to `clients`; the alias has to
    // change in all three places together.
    Visibility::Condition c = owners.condition(u"c.userid");
    // A condition that admits all owners is passed on unwrapped; inside EXISTS it would also
    // demand that the contact exists and drop rows without one.
    if (c.all())
        return c;
    // The row leads to its contact directly by `ownerid`, or from `acc_id` to the account and from
    // there to the contact. The wrapping adds no placeholder, so the values already in `c` still
    // match.
    c.sql = check.owner == BusDevOwner::Contact
                ? QStringLiteral("EXISTS (SELECT 1 FROM clients c WHERE c.id = %1.ownerid AND %2)").arg(check.table, c.sql)
                : QStringLiteral("EXISTS (SELECT 1 FROM files f INNER JOIN clients c ON c.id = f.ownerid "
                                 "WHERE f.id = %1.acc_id AND %2)")
                      .arg(check.table, c.sql);
    return c;
}

/// SQLite plans without statistics and would rather look the rows up by
/// their owner or type, reading every owned row to prove that none is new;
/// its unary plus keeps such a column out of the choice, so that the search
/// starts from the date's index and an office with nothing new is answered
/// from the index alone. PostgreSQL plans from its statistics.
QString notIndexed(const DBase& db, const QString& condition)
{
    // "intype = ?" becomes "+intype = ?". The plus reaches just the first column of the text, so a
    // condition of several terms would leave the others open to an index.
    return db.engine() == Engine::SQLite && !condition.isEmpty() ? QStringLiteral("+") + condition : condition;
}

/// Runs the checks in order and hands each tripped one to `tripped` at once,
/// so that a failing check leaves the alerts before it written.
void runChecks(const BusDevRequest& r, const std::function<void(const BusDevAlert&)>& tripped)
{
    // Loading comes first because `ownersOf` reads `Style` from these settings, as the checks
    // below read their periods. It fills the caller's own settings object.
    r.settings.LoadBusDevSettings(r.db, r.session.userId());
    const BusDevSettings& s = r.settings;
    const BusDevChecks checks(r.db, BusDevChecks::ownersOf(r.session, s), r.now);
    // Skips a check the user has no right to or whose period is 0. With 30 days and no trade later
    // than that, the text is "Over 30 days since last trade posted."
    const auto age = [&](Right right, int days, AgeCheck check, int type, const QString& what) {
        if (!r.session.Rights(right) || days <= 0)
            return;
        check.days = days;
        if (checks.TooLong(check))
            tripped({type, QStringLiteral("Over %1 days since last %2.").arg(days).arg(what)});
    };
    // Alerts of records carry the busdev picture; those of billing none.
    const int record = TodayType::BusDev;
    const int billing = TodayType::News;
    const auto bills = [](std::initializer_list<InvoiceType> types) {
        QVariantList params;
        for (InvoiceType t : types)
            params << int(t);
        return params;
    };

    age(Right::Contacts, s.Contacts, {.table = QStringLiteral("clients")}, record, QStringLiteral("new contact created"));
    age(Right::Projects, s.Projects,
        {.table = QStringLiteral("files"), .where = QStringLiteral("intype = ?"), .whereParams = {int(RecordKind::Project)},
         .owner = BusDevOwner::Contact},
        record, QStringLiteral("new ") + r.projectTerm.toLower() + QStringLiteral(" created"));
    age(Right::Accounts, s.Accounts,
        {.table = QStringLiteral("files"), .where = QStringLiteral("intype = ?"), .whereParams = {int(RecordKind::Account)},
         .owner = BusDevOwner::Contact},
        record, QStringLiteral("new account created"));
    age(Right::Accounts, s.trades, {.table = QStringLiteral("trans"), .owner = BusDevOwner::Account}, record,
        QStringLiteral("trade posted"));
    age(Right::BillingAccounts, s.charge, {.table = QStringLiteral("charges")}, billing, QStringLiteral("charge created"));
    age(Right::BillingAccounts, s.Invoice,
        {.table = QStringLiteral("invoice"), .where = QStringLiteral("type IN (?, ?, ?)"),
         .whereParams = bills({InvoiceType::Invoice, InvoiceType::TimeSheet, InvoiceType::Sale}),
         .ownerColumn = QStringLiteral("UserID")},
        billing, QStringLiteral("invoice created"));
    // `Sale` is in this list and in the invoice list above, so one recent sale keeps both alerts
    // away.
    age(Right::BillingAccounts, s.payment,
        {.table = QStringLiteral("invoice"), .where = QStringLiteral("type IN (?, ?, ?)"),
         .whereParams = bills({InvoiceType::Payment, InvoiceType::PaymentFromRetainer, InvoiceType::Sale}),
         .ownerColumn = QStringLiteral("UserID")},
        billing, QStringLiteral("payment received"));
    // A threshold of 0 switches the total off as a period of 0 does; any
    // total below a threshold trips, a total equal to it does not.
    if (r.session.Rights(Right::BillingAccounts) && s.billamount > Currency()) {
        // `TooLittleCharges` gives no value for a period of 0, so the total is tested before it is
        // compared. With a threshold of 500, a total of 499.99 trips and 500 does not.
        if (const std::optional<Currency> total = checks.TooLittleCharges(s.billdays); total && *total < s.billamount)
            tripped({billing, QStringLiteral("Total charges over last %1 days : %2.")
                                .arg(s.billdays)
                                .arg(FormatFieldValue(QVariant::fromValue(*total), FieldType::Currency, -1, true))});
    }
    const AgeCheck lists{.table = QStringLiteral("lists"), .ownerColumn = QStringLiteral("UserID")};
    // Copies the list check and changes just the date column. A list whose date is NULL never
    // satisfies the comparison, so it counts as not mailed or called.
    const auto listColumn = [&](const char* column) {
        AgeCheck c = lists;
        c.column = QString::fromLatin1(column);
        return c;
    };
    age(Right::ListsAndMarketing, s.Lists, lists, record, QStringLiteral("marketing list created"));
    age(Right::ListsAndMarketing, s.maillist, listColumn("lastmail"), record, QStringLiteral("list mailed"));
    age(Right::ListsAndMarketing, s.emaillist, listColumn("lastemail"), record, QStringLiteral("list e-mailed"));
    age(Right::ListsAndMarketing, s.CallList, listColumn("lastcall"), record, QStringLiteral("list called"));
}

/// The `busdev` columns the wizard writes, in the order it writes them.
const char* const SettingColumns[] = {"Contacts", "Projects", "Lists",   "maillist", "CallList", "emaillist", "Accounts",
                                      "trades",   "charge",   "Invoice", "payment",  "billdays", "billamount", "Style"};

// Matched to `SettingColumns` by position, 14 entries in both; a column added, removed or moved in
// one must be changed likewise in the other, or values land in the wrong columns.
QVariantList settingValues(const BusDevSettings& s)
{
    return {s.Contacts, s.Projects, s.Lists,   s.maillist, s.CallList, s.emaillist, s.Accounts,
            s.trades,   s.charge,   s.Invoice, s.payment,  s.billdays, QVariant::fromValue(s.billamount), s.Style};
}

} // namespace

// The moment is handed in instead of read from the clock, so the checks of one run all count back
// from the same instant.
BusDevChecks::BusDevChecks(DBase& db, Visibility owners, QDateTime now)
    : m_db(db), m_owners(std::move(owners)), m_now(std::move(now))
{
}

Visibility BusDevChecks::ownersOf(const Session& session, const BusDevSettings& settings)
{
    // Style 0 counts the user's own records alone; with another value, a recent record of anyone
    // the session may see is enough to prevent an alert.
    return settings.Style == 0 ? Visibility::owners({session.userId()}) : Visibility::of(session);
}

QDateTime BusDevChecks::cutoff(const QDateTime& now, int days)
{
    // Keeps the time of day: 31 March 10:00 less 30 days is 1 March 10:00.
    return now.addDays(-days);
}

bool BusDevChecks::TooLong(const AgeCheck& check) const
{
    if (check.days <= 0)
        return false;
    // Table and column names cannot be bound as values, so they are put into the text and must be
    // names fixed in the code. A row dated exactly at the cutoff does not count as recent.
    QString sql = QStringLiteral("SELECT 1 FROM %1 WHERE %2 > ?").arg(check.table, check.column);
    QVariantList params{cutoff(m_now, check.days)};
    if (!check.where.isEmpty()) {
        sql += QStringLiteral(" AND ") + notIndexed(m_db, check.where);
        // The values follow their placeholders: the cutoff, then those of `where`, then the
        // owner's.
        params += check.whereParams;
    }
    Visibility::Condition owner = ownerCondition(m_owners, check);
    // Just the direct owner column gets the plus; the EXISTS forms are tested per row and offer no
    // such column to start from.
    if (check.owner == BusDevOwner::User)
        owner.sql = notIndexed(m_db, owner.sql);
    Visibility::restrict(sql, params, owner);
    sql += QStringLiteral(" LIMIT 1");
    bool found = false;
    m_db.readRows(sql, params, [&found](QSqlQuery& q) { found = q.next(); });
    // No recent row means too long, so a table without any rows trips the check as well.
    return !found;
}

std::optional<Currency> BusDevChecks::TooLittleCharges(int days) const
{
    // No value means the check is off, which the caller must tell apart from a total of zero.
    if (days <= 0)
        return std::nullopt;
    // PostgreSQL sums a BIGINT column as NUMERIC; the cast makes the result an integer again
    // before `fromStorage` turns it into an amount.
    QString sql = QStringLiteral("SELECT CAST(SUM(total) AS BIGINT) FROM charges WHERE addedon > ? AND ")
                  + notIndexed(m_db, QStringLiteral("billable = ?"));
    QVariantList params{cutoff(m_now, days), int(billing::BillableStatus::Billable)};
    Visibility::Condition owner = m_owners.condition(u"userid");
    owner.sql = notIndexed(m_db, owner.sql);
    Visibility::restrict(sql, params, owner);
    const QVariant sum = m_db.scalar(sql, params);
    // SUM over no rows is NULL. It is taken as zero, so a user without charges falls below
    // whatever positive threshold is set.
    if (sum.isNull())
        return Currency();
    return SqlDialect::fromStorage(sum, ColumnType::Currency).value<Currency>();
}

// An error in a later check leaves the caller without a list, whereas `DoBusDev` has by then added
// its earlier rows.
QList<BusDevAlert> BusDevAlerts(const BusDevRequest& request)
{
    QList<BusDevAlert> alerts;
    runChecks(request, [&alerts](const BusDevAlert& a) { alerts << a; });
    return alerts;
}

void DoBusDev(TodayRows& rows, const BusDevRequest& request)
{
    rows.AddHeader(BusDevHeading);
    // Taken before any alert is added, since each line moves `nextRow` on.
    const int header = rows.nextRow() - 1;
    bool any = false;
    runChecks(request, [&](const BusDevAlert& a) {
        rows.AddLine({.type = a.type, .text = a.text, .id = QStringLiteral("0")});
        any = true;
    });
    // The header has to be written before it is known whether anything trips, so an unneeded one
    // is given no height instead of being removed.
    if (!any)
        rows.rows()[header].height = 0;
}

bool BusDevShown(DBase& db, int userId, BusDevSettings& settings)
{
    // The two flags describe this user only after the load, so it must come first.
    settings.LoadBusDevSettings(db, userId);
    return settings.stored || settings.opened;
}

std::optional<int> BusDevDays(const QString& text)
{
    const std::optional<DecimalNumber> n = DecimalNumber::parse(text.trimmed());
    if (!n)
        return std::nullopt;
    const QString plain = n->toPlain();
    bool ok = false;
    // The integer conversion refuses a fraction, so "1.5" gives nothing. 0 is accepted, as it
    // switches a check off, and `MaxBusDevDays` itself is still allowed.
    const int days = plain.toInt(&ok);
    if (!ok || days < 0 || days > MaxBusDevDays)
        return std::nullopt;
    return days;
}

std::optional<Currency> BusDevAmount(const QString& text)
{
    const std::optional<Currency> amount = Currency::parse(text.trimmed());
    // Zero passes, since it switches the total off; a negative amount gives nothing.
    if (!amount || *amount < Currency())
        return std::nullopt;
    return amount;
}

void SaveBusDevSettings(DBase& db, int userId, BusDevSettings& settings)
{
    QStringList columns;
    for (const char* c : SettingColumns)
        columns << QString::fromLatin1(c);
    QVariantList values = settingValues(settings);
    {
        DBase::Transaction tx(db);
        // Decides between update and insert within the same transaction as the write. Where a user
        // has several rows, the one with the lowest id is updated.
        const QVariant id = db.scalar(QStringLiteral("SELECT id FROM busdev WHERE userid = ? ORDER BY id"), {userId});
        if (id.isValid() && !id.isNull()) {
            // The id belongs to the placeholder after WHERE, so it follows the 14 settings.
            values << id;
            db.Execute(QStringLiteral("UPDATE busdev SET %1 = ? WHERE id = ?").arg(columns.join(QStringLiteral(" = ?, "))),
                       values);
        } else {
            // The user id goes to the front of both lists, which keeps names and values paired and
            // gives 15 placeholders.
            values.prepend(userId);
            columns.prepend(QStringLiteral("userid"));
            db.Execute(QStringLiteral("INSERT INTO busdev (%1) VALUES (%2)")
                           .arg(columns.join(u','), QStringList(columns.size(), QStringLiteral("?")).join(u',')),
                       values);
        }
        tx.commit();
    }
    // Set after the commit, so a save that throws leaves both flags as they were.
    settings.loaded = true;
    settings.stored = true;
}

} // namespace tavrell::home
