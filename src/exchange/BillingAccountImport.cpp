/*
 * Turns a batch of import records into contacts, billing accounts and opening entries. The contact
 * importer runs first, and its outcomes, matched to the records by position, decide which records
 * go on to an account. One pass over the records then collects rows for three tables in memory,
 * and the bulk inserts follow at the end, accounts first, since the invoice and funds rows carry
 * account ids. The returned lines give each record's contact line, followed by an account line
 * where an account was made.
 */
#include "exchange/BillingAccountImport.h"

#include "billing/BillingCodes.h"
#include "foundation/Currency.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/InvoiceType.h"
#include "foundation/Schema.h"

#include <QDateTime>

#include <algorithm>

namespace tavrell::exchange {

namespace {

const QString transferIn = QStringLiteral("Transfer In");

// The variant holds the Currency itself, so no conversion to floating point happens here.
QVariant money(Currency amount)
{
    return QVariant::fromValue(amount);
}

} // namespace

BillingAccountImporter::BillingAccountImporter(const ImportOptions& options, ValueChecks checks)
    : m_options(options)
    , m_checks(checks)
    , m_contacts(options, checks)
{
}

QStringList BillingAccountImporter::write(DBase& db, const QList<ImportRecord>& records, const FieldMap& map)
{
    // The billing view adds an account only with the right to create them;
    // an import is no way around it.
    const auto allowed = [&](Right right) { return !m_options.hasRight || m_options.hasRight(right); };
    // Without a hasRight callback both rights count as granted. The test comes before the contact
    // import, so a refused batch adds no contacts either.
    if (!allowed(Right::BillingAccounts) || !allowed(Right::CreateDeleteBillingAccounts))
        return refusedRecords(records, QStringLiteral("You do not have the right to add billing accounts."));
    QStringList lines;
    const QList<ContactOutcome> contacts = m_contacts.importContacts(db, records, map);

    // Lower-case column name to text size, with 0 for columns that are not text. The keys also
    // serve below as the test that a mapped column exists.
    QHash<QString, int> sizes;
    if (const TableDef* t = db.schema().table(QStringLiteral("files")))
        for (const ColumnDef& c : t->columns)
            sizes.insert(c.name.toLower(), c.type == ColumnType::Text ? c.size : 0);

    // This count and the skip in the record loop must use the same test, id > 0, or the reserved
    // keys would not match the accounts made.
    int accounts = 0;
    for (const ContactOutcome& c : contacts)
        accounts += c.id > 0 ? 1 : 0;
    const QList<qint64> keys = accounts > 0 ? db.reserveKeys(QStringLiteral("files"), accounts) : QList<qint64>();

    const QDateTime now = QDateTime::currentDateTime();
    const int user = m_options.ownerId;
    const QStringList accountColumns = {
        QStringLiteral("id"), QStringLiteral("intype"), QStringLiteral("accnum"), QStringLiteral("title"),
        QStringLiteral("Notes"), QStringLiteral("ownerid"), QStringLiteral("Type"), QStringLiteral("allochow"),
        QStringLiteral("percent1"), QStringLiteral("percent2"), QStringLiteral("percent3"), QStringLiteral("alloc1"),
        QStringLiteral("alloc2"), QStringLiteral("alloc3"), QStringLiteral("balance"), QStringLiteral("fundsbal"),
        AuditColumns::AddedOn, AuditColumns::AddedBy, AuditColumns::LastEdit, AuditColumns::LastModBy};
    QList<QVariantList> accountRows, invoiceRows, fundsRows;
    // Counts accounts, not records: with contact ids 5, 0 and 7, records 0 and 2 take keys 0 and
    // 1.
    int next = 0;
    for (qsizetype r = 0; r < records.size(); ++r) {
        lines.append(contacts[r].line);
        if (contacts[r].id <= 0)
            continue;
        const ImportRecord& record = records[r];
        RecordWarnings warnings;
        QHash<QString, QString> values;
        Currency opening, retainer;
        for (int i = 0; i < map.size(); ++i) {
            const FieldMapEntry& e = map.at(i);
            if (!e.mapped() || e.table != qint16(ImportTargetTable::BillingAccount))
                continue;
            const QString c = e.column.toLower();
            QString v = record.values.value(i);
            // The two opening balances are parsed as amounts here and leave the loop early, so
            // they skip the column lookup and Validate.
            if (c == QLatin1String("openbal") || c == QLatin1String("openretbal")) {
                const QString text = v.trimmed();
                if (text.isEmpty())
                    continue;
                // Text that is neither an amount nor a number and has no digit, such as "n/a",
                // leaves the balance at zero without a warning.
                const std::optional<Currency> amount = m_checks.amount(text);
                if (amount)
                    (c == QLatin1String("openbal") ? opening : retainer) = *amount;
                else if (m_checks.isNumber(text)
                         || std::any_of(text.cbegin(), text.cend(), [](QChar ch) { return ch.isDigit(); })) {
                    // A number no amount can hold exactly is refused in words, not
                    // rounded; so is one written as the user's settings do not
                    // write amounts ("1.234,50" under a decimal point).
                    warnings.clean = false;
                    warnings.text += QStringLiteral(" Warning: Invalid Number ") + e.label;
                }
                continue;
            }
            if (!sizes.contains(c))
                throw DbError(DbError::Kind::MissingObject, QStringLiteral("'%1' is not a column of table files.").arg(e.column));
            m_checks.Validate(e, v, sizes.value(c), warnings);
            values.insert(c, v);
        }
        const int id = int(keys.at(next++));
        const Currency zero;
        // Values follow accountColumns position by position, so a change to one list needs the
        // same change in the other. The 100 lands in percent1 and the importing user in alloc1.
        accountRows.append({id, 3, values.value(QStringLiteral("accnum")), values.value(QStringLiteral("title")),
                            values.value(QStringLiteral("notes")), contacts[r].id, 0, 0, money(Currency::fromUnits(100)),
                            money(zero), money(zero), user, 0, 0, money(opening), money(retainer), now, user, now, user});
        // The row stores the size of the balance and its type carries the sign: -250 becomes an
        // AdjustmentCredit of 250, while the account's own balance stays -250. Zero writes no row.
        if (!opening.isZero()) {
            const InvoiceType type = opening > zero ? InvoiceType::OpeningBalance : InvoiceType::AdjustmentCredit;
            invoiceRows.append({id, now, money(opening > zero ? opening : -opening), transferIn, QString(), int(type), user,
                                now, user, now, user});
        }
        if (!retainer.isZero()) {
            const billing::FundsType type = retainer > zero ? billing::FundsType::OpeningBalance : billing::FundsType::Withdrawal;
            fundsRows.append({id, now, money(retainer > zero ? retainer : -retainer), transferIn, int(type), 0, now, user, now, user});
        }
        const QString line =
            QStringLiteral("     Importing Billing Account - ") + values.value(QStringLiteral("accnum")) + u' ' + warnings.text;
        lines.append(warnings.clean ? line : line.toUpper());
    }
    db.bulkInsert(QStringLiteral("files"), accountColumns, accountRows);
    db.bulkInsert(QStringLiteral("invoice"),
                  {QStringLiteral("accid"), QStringLiteral("date"), QStringLiteral("Total"), QStringLiteral("theText"),
                   QStringLiteral("howpaid"), QStringLiteral("type"), QStringLiteral("UserID"), AuditColumns::AddedOn,
                   AuditColumns::AddedBy, AuditColumns::LastEdit, AuditColumns::LastModBy},
                  invoiceRows);
    db.bulkInsert(QStringLiteral("funds"),
                  {QStringLiteral("accid"), QStringLiteral("theDate"), QStringLiteral("amount"), QStringLiteral("theText"),
                   QStringLiteral("type"), QStringLiteral("tiein"), AuditColumns::AddedOn, AuditColumns::AddedBy,
                   AuditColumns::LastEdit, AuditColumns::LastModBy},
                  fundsRows);
    // Reached only once all three inserts have returned; an exception from one of them leaves
    // keep() uncalled.
    m_contacts.keep();
    return lines;
}

} // namespace tavrell::exchange
