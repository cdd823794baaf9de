/*
 * Fills a report container with billing rows: bills, retainer funds, charges, budgets, fee
 * allocations, payment parts and deposit receipts. A loader describes its query in a LoaderShape
 * (field maps, FROM and WHERE text, bound values, the aliases for chosen items and owner) and
 * hands it to runLoader. Where figures have to be exact or depend on a second lookup, the shape
 * also carries an eachRow callback that computes them per row and writes them through OwnColumn.
 * Bound values are positional, so fromParams must follow the order of the placeholders in the FROM
 * text. LoadBillingLedgerData picks the loader for a report kind.
 */
#include "reports/render/BillingLoaders.h"

#include "billing/BillingCodes.h"
#include "foundation/ExactDivision.h"
#include "catalog/FieldMap.h"
#include "catalog/RptContainer.h"
#include "foundation/FieldFormat.h"
#include "foundation/InvoiceType.h"
#include "foundation/RecSet.h"
#include "foundation/UserFilter.h"
#include "reports/model/ReportFieldMaps.h"
#include "reports/model/ReportFieldSql.h"
#include "reports/model/ReportFieldTables.h"
#include "reports/model/ReportPeriods.h"
#include "reports/model/ReportText.h"
#include "reports/render/LoaderFrame.h"
#include "reports/render/RecordCopy.h"

namespace tavrell::reports {

namespace {

// The enum's integer value as text, spliced straight into SQL conditions; it comes from code
// rather than from input, so it is not bound as a parameter.
QString number(InvoiceType type)
{
    return QString::number(int(type));
}

/// An amount of the row: typed by its column, else the stored ten-thousandths; Null counts 0.
Currency storedAmount(const QVariant& value)
{
    // A value already typed as Currency is taken as it is; the conversions below are for raw
    // integers only.
    if (value.metaType() == QMetaType::fromType<Currency>())
        return value.value<Currency>();
    if (value.isNull() || !value.isValid() || value.toString().isEmpty())
        return {};
    // The number is already scaled, so 1234500 means 123.45. Decimal text such as "12.50" does not
    // convert to an integer and would come out as 0.
    return Currency::fromRaw(value.toLongLong());
}

/// A column of the loader's own: written when the report shows it, found
/// once per run (the columns do not change while rows are added).
class OwnColumn {
public:
    explicit OwnColumn(QString name) : m_name(std::move(name)) {}
    // Does nothing when the report has no such column, so callers may write each computed figure
    // without asking first. The index found is kept, so one OwnColumn must serve only one
    // container.
    void write(catalog::RptContainer& rc, const QVariant& value)
    {
        if (m_index == Unknown)
            m_index = rc.columnIndex(m_name);
        if (m_index >= 0)
            rc.setCols(m_index, value);
    }
    // Lets a caller skip costly work for a column nobody will see; shares the cached lookup with
    // write().
    bool shown(const catalog::RptContainer& rc)
    {
        if (m_index == Unknown)
            m_index = rc.columnIndex(m_name);
        return m_index >= 0;
    }

private:
    // Must differ from what columnIndex returns for a missing column, otherwise the lookup would
    // be repeated on every row.
    static constexpr int Unknown = -2;
    QString m_name;
    int m_index = Unknown;
};

/// The contact, its billing account and one table joined to the account.
QString billingFrom(const QString& joined)
{
    // `joined` has to bring its own ON clause tying it to billing, as in "funds as retainer ON
    // billing.id = retainer.accid"; a nested join goes in parentheses before that ON.
    return QStringLiteral(" FROM clients INNER JOIN (files as billing INNER JOIN %1) ON clients.id = billing.OwnerID")
        .arg(joined);
}

// The settings the account-based loaders start from; they then override what differs, such as
// itemsAlias for receipts or ownerAlias for charges.
LoaderShape billingShape(const QString& cacheAlias, const QStringList& maps)
{
    LoaderShape shape;
    shape.cacheAlias = cacheAlias;
    shape.keyColumn = QStringLiteral("billing.id");
    shape.maps = maps;
    // Set before any FROM text exists: every caller must end up with a WHERE in `from`, through
    // wherePeriod or its own text.
    shape.hasWhere = true;
    shape.itemsAlias = QStringLiteral("billing");
    shape.ownerAlias = QStringLiteral("clients");
    shape.recordAlias = QStringLiteral("billing");
    // Ledgers run over tens of thousands of rows: only what the report shows is read.
    shape.shownOnly = true;
    return shape;
}

/// " WHERE condition AND period", the period's dates bound.
void wherePeriod(LoaderShape& shape, const QString& condition, const QString& column, const QDateTime& start,
                 const QDateTime& end)
{
    // Call this after `from` holds its joins, since the text is appended. The condition is
    // combined with AND and gets no parentheses, so one containing OR must bring its own.
    const DateCriteria period = BuildDateCriteria(column, start, end);
    shape.from += QStringLiteral(" WHERE ") + (condition.isEmpty() ? QString() : condition + QStringLiteral(" AND "))
                + period.sql;
    // Appended rather than assigned, so values already bound for placeholders earlier in the text
    // keep their place.
    shape.fromParams += period.params;
}

/// The bills of `alias` (Invoices and Sales) joined to the services paid on
/// them within the period, summed once for all bills rather than per bill;
/// a bill with nothing paid in the period has no row there.
QString paidBillsJoin(const QString& alias, const DateCriteria& period)
{
    // The period's placeholders sit inside the join, ahead of any in the WHERE clause, so callers
    // must put period.params first in fromParams. Both arguments go into one arg() call, which
    // keeps a percent sign in the period text from being taken for a place marker.
    return QStringLiteral("(invoice as %1 INNER JOIN (SELECT invoiceid, SUM(servpaid) AS servicespaid FROM disburse "
                          "WHERE %2 GROUP BY invoiceid) AS paidinperiod ON paidinperiod.invoiceid = %1.id) "
                          "ON billing.id = %1.accid")
        .arg(alias, period.sql);
}

// Needs the paidinperiod subquery of paidBillsJoin in the same FROM. The last test leaves out
// bills whose payments within the period sum to zero or less.
QString paidBillCondition(const QString& alias)
{
    return QStringLiteral("%1.type IN (%2,%3) AND paidinperiod.servicespaid > 0")
        .arg(alias, number(InvoiceType::Invoice), number(InvoiceType::Sale));
}

/// The select items of a fee allocation map: its own columns, the services
/// paid in the period instead of over all time, and none of the shares,
/// which are worked out here exactly rather than by the database.
QString feeSelectList(const ReportFieldMaps& maps, const QString& alias, catalog::RptContainer& rc)
{
    const catalog::FieldMap* source = maps.map(alias);
    if (!source)
        return {};
    // The figures BillColumns::read needs for the shares; they are selected even when the report
    // shows none of them, or the shares would be computed from zeros.
    QStringList keep;
    for (const char* made : {"services", "servtaxamt", "percent1", "percent2", "percent3"})
        keep << alias + u'.' + QString::fromLatin1(made);
    // totservpaid is left out here because the period's own sum is selected under that name below;
    // the other four are written by the row callback of the fee allocation loader.
    const QString own = ShownSelectList(*source, rc, true, keep,
                                        {QStringLiteral("totservpaid"), QStringLiteral("feetotal1"),
                                         QStringLiteral("feetotal2"), QStringLiteral("feetotal3"),
                                         QStringLiteral("unspecifiedamount")});
    // The comma is added only when the map contributed something. The cast keeps the sum an
    // integer, which storedAmount reads as ten-thousandths.
    return (own.isEmpty() ? QString() : own + u',')
         + QStringLiteral("CAST(paidinperiod.servicespaid AS BIGINT) AS totservpaid");
}

/// The bill's figures that the shares are made of.
struct BillShares {
    // `paid` is what was paid within the period, not over the bill's life. `services` is treated
    // as including `tax`: ServicesShare subtracts the tax from it before taking a share.
    Currency services, tax, paid;
    Currency percent[3];
    qint32 alloc[3] = {};
};

/// A bill's columns in the cursor, found at the first row: the cursor stays
/// the same for the whole run.
struct BillColumns {
    // Make one per run: the cursor's field names are resolved once and would not fit another
    // cursor.
    explicit BillColumns(const QString& alias) : alias(alias) {}
    QString alias;
    OwnColumn share[3] = {OwnColumn(alias + QStringLiteral(".feetotal1")), OwnColumn(alias + QStringLiteral(".feetotal2")),
                          OwnColumn(alias + QStringLiteral(".feetotal3"))};

    BillShares read(const RecSet& rs)
    {
        // The order of this list is the index used below: 0 to 2 are the amounts, 3 to 5 the
        // percentages, 6 to 8 the allocated employees. Adding a field in the middle shifts the
        // rest.
        if (names.isEmpty()) {
            for (const char* field : {"services", "servtaxamt", "totservpaid", "percent1", "percent2", "percent3",
                                      "alloc1", "alloc2", "alloc3"})
                names << RecordFieldName(rs, QString::fromLatin1(field), alias);
        }
        BillShares bill;
        bill.services = amount(rs, 0);
        bill.tax = amount(rs, 1);
        bill.paid = amount(rs, 2);
        for (int k = 0; k < 3; ++k) {
            bill.percent[k] = amount(rs, 3 + k);
            // The fee allocation loader does not ask for the alloc fields itself, so a name may be
            // empty here; the slot then counts as employee 0.
            bill.alloc[k] = names.at(6 + k).isEmpty() ? 0 : rs.Cols(names.at(6 + k)).toInt();
        }
        return bill;
    }

private:
    Currency amount(const RecSet& rs, int at) const
    {
        // A field the cursor does not have counts as zero instead of failing.
        return names.at(at).isEmpty() ? Currency{} : storedAmount(rs.ColsWithNull(names.at(at)));
    }
    QStringList names;
};

} // namespace

// The part of a payment that falls to one percentage of the bill's services before tax, rounded
// half away from zero to a whole cent. With 50.00 paid on services of 110.00 including 10.00 tax,
// 25 percent gives 50 × 0.25 × 100 / 110 = 11.3636, so 11.36.
Currency ServicesShare(Currency paid, Currency services, Currency tax, Currency percent)
{
    // A bill without services has no ratio to apply; this also keeps the division below from
    // dividing by zero.
    if (services.raw() == 0)
        return {};
    // paid × percent / 100 × (services − tax) / services in ten-thousandths,
    // to whole cents: percent is in ten-thousandths of a unit too.
    constexpr qint64 CentRaw = Currency::Scale / 100;
    // Three scaled amounts multiplied soon leave 64 bits: 500.00 paid, 25 percent and 1,000.00 net
    // of tax give 5,000,000 × 250,000 × 10,000,000 = 1.25 × 10^19. Everything is multiplied first
    // and divided once, so there is a single rounding.
    const WideInt numerator = WideInt(paid.raw()) * percent.raw() * (services.raw() - tax.raw());
    // 100 turns the percentage into a fraction, Scale removes the percentage's own scaling, and
    // CentRaw takes the result from ten-thousandths to cents.
    const WideInt denominator = WideInt(services.raw()) * 100 * Currency::Scale * CentRaw;
    // For negative services both sides change sign, which leaves the quotient the same and gives
    // the division a positive denominator.
    const qint64 cents = services.raw() > 0 ? divideHalfAway(numerator, denominator)
                                            : divideHalfAway(-numerator, -denominator);
    return Currency::fromRaw(cents * CentRaw);
}

bool LoadARTransactionsData(catalog::RptContainer& rc, const QList<qint32>& ids, ARListing mode,
                            const QDateTime& start, const QDateTime& end, const RecordLoaderContext& context)
{
    struct Mode {
        const char* cacheAlias;
        const char* alias;
        const char* table; ///< how the alias is joined
    };
    // Indexed by the value of ARListing, so the rows must stay in the order of its enumerators.
    static const Mode modes[] = {
        {"openinvoices", "openinvoices", "invoice AS openinvoices"},
        {"invoicelist", "invoice", "invoice"},
        {"billtranslist", "billtrans", "invoice as billtrans"},
        {"payments", "payments", "invoice as payments"},
    };
    // `alias` names the field map and prefixes the columns in the conditions, so it must match the
    // name the table gets in `table`.
    const Mode& m = modes[int(mode)];
    const QString alias = QString::fromLatin1(m.alias);
    LoaderShape shape = billingShape(QString::fromLatin1(m.cacheAlias), {QStringLiteral("clients"),
                                                                         QStringLiteral("billing"), alias});
    shape.cutMemos = shape.maps;
    shape.from = billingFrom(QStringLiteral("%1 ON billing.id = %2.accid").arg(QString::fromLatin1(m.table), alias));
    QString condition;
    switch (mode) {
    case ARListing::OpenInvoices:
        // Open while anything at all is left: amounts are exact, and a part
        // applied without a value counts nothing. What was applied is summed
        // once for all bills, not by a query per bill.
        shape.from = billingFrom(QStringLiteral("(invoice AS openinvoices LEFT JOIN (SELECT invoiceid, SUM(%1) AS applied "
                                                "FROM disburse GROUP BY invoiceid) AS appliedsums ON "
                                                "appliedsums.invoiceid = openinvoices.id) ON billing.id = openinvoices.accid")
                                     .arg(ReportFieldSql::totalPaid()));
        // The map's own "paid" is replaced by the joined sum, so the figure shown and the test for
        // being open rest on the same number. A bill with nothing applied has no appliedsums row,
        // and COALESCE makes that 0.
        if (const catalog::FieldMap* map = context.maps->map(alias))
            shape.selectLists = {{alias, ShownSelectList(*map, rc, true, {}, {QStringLiteral("paid")})
                                             + QStringLiteral(",CAST(COALESCE(appliedsums.applied, 0) AS BIGINT) AS paid")}};
        // Compares for difference, not for less: with a total of 100.00, a bill with 99.99 applied
        // stays, one with 100.00 goes, and one with 120.00 applied stays as well.
        condition = QStringLiteral("%1.type = %2 AND COALESCE(%1.Total, 0) <> COALESCE(appliedsums.applied, 0)")
                        .arg(alias, number(InvoiceType::Invoice));
        break;
    case ARListing::Invoices:
        condition = QStringLiteral("%1.type = %2").arg(alias, number(InvoiceType::Invoice));
        break;
    // No type condition: every kind of bill record dated in the period is listed.
    case ARListing::Transactions:
        break;
    case ARListing::Payments:
        condition = QStringLiteral("%1.type IN (%2,%3,%4)")
                        .arg(alias, number(InvoiceType::Payment), number(InvoiceType::Sale),
                             number(InvoiceType::PaymentFromRetainer));
        break;
    }
    // The period limits the date of the bill itself. For open invoices, the applied amounts are
    // summed whatever their date.
    wherePeriod(shape, condition, alias + QStringLiteral(".Date"), start, end);
    return runLoader(rc, ids, shape, context);
}

// Lists the funds entries of the chosen accounts by entry date, with no condition on their type,
// so deposits appear beside any other kind of entry.
bool LoadRetainerLedgerData(catalog::RptContainer& rc, const QList<qint32>& ids, const QDateTime& start,
                            const QDateTime& end, const RecordLoaderContext& context)
{
    LoaderShape shape = billingShape(QStringLiteral("retainer"),
                                     {QStringLiteral("clients"), QStringLiteral("billing"), QStringLiteral("retainer")});
    shape.cutMemos = {QStringLiteral("clients")};
    shape.from = billingFrom(QStringLiteral("funds as retainer ON billing.id = retainer.accid"));
    wherePeriod(shape, {}, QStringLiteral("retainer.theDate"), start, end);
    return runLoader(rc, ids, shape, context);
}

bool LoadChargesData(catalog::RptContainer& rc, const QList<qint32>& ids, bool billed, bool pending,
                     ChargeListing kind, const QDateTime& start, const QDateTime& end,
                     const RecordLoaderContext& context)
{
    // The first index is ChargeListing's value and the second is `listing` below; a new kind needs
    // a row at the matching place.
    static const char* const aliases[3][3] = {
        // billed only, pending only, both
        {"billedcharges", "pendingcharges", ""},
        {"billedexp", "pendingexp", "allexp"},
        {"billedprodserv", "pendingprodserv", "allprodserv"},
    };
    const int listing = billed && pending ? 2 : (pending ? 1 : 0);
    LoaderShape shape = billingShape(QString::fromLatin1(aliases[int(kind)][listing]),
                                     {QStringLiteral("clients"), QStringLiteral("billing"),
                                      QStringLiteral("chargesinvoice"), QStringLiteral("charges")});
    // A pending charge has no bill: its bill's columns stay empty.
    shape.from = QStringLiteral(" FROM clients INNER JOIN (files as billing INNER JOIN (charges LEFT JOIN invoice as "
                                "chargesinvoice ON chargesinvoice.id = charges.iid) ON billing.id = charges.accid) ON "
                                "clients.id = billing.OwnerID");
    // Asking for billed and pending together adds no condition on the bill, so both sorts come
    // through the LEFT JOIN.
    QStringList conditions;
    if (pending && !billed)
        conditions << QStringLiteral("charges.iid = 0");
    // Testing the bill's type also drops charges whose bill was not found, since the joined
    // columns are then Null and the comparison fails.
    if (billed && !pending)
        conditions << QStringLiteral("chargesinvoice.type IN (%1,%2) AND charges.iid <> 0")
                          .arg(number(InvoiceType::Invoice), number(InvoiceType::Sale));
    const QString expense = QString::number(int(billing::ChargeType::Expense));
    if (kind == ChargeListing::Expenses)
        conditions << QStringLiteral("charges.type = ") + expense;
    // Everything that is not an expense counts here, whatever its other type.
    if (kind == ChargeListing::ProductsAndServices)
        conditions << QStringLiteral("charges.type <> ") + expense;
    wherePeriod(shape, conditions.join(QStringLiteral(" AND ")), QStringLiteral("charges.Date"), start, end);
    // Charges belong to the employee who recorded them, whoever owns the contact.
    shape.ownerAlias = QStringLiteral("charges");
    return runLoader(rc, ids, shape, context);
}

bool LoadBudgetData(catalog::RptContainer& rc, const QList<qint32>& ids, bool byEmployee,
                    const RecordLoaderContext& context)
{
    // The alias also prefixes the difference and target columns, so the two listings use separate
    // column names in the container.
    const QString alias = byEmployee ? QStringLiteral("empbudgets") : QStringLiteral("accbudgets");
    LoaderShape shape;
    shape.cacheAlias = alias;
    shape.keyColumn = alias + QStringLiteral(".id");
    shape.extraColumns = {alias + QStringLiteral(".parentid")};
    shape.maps = {QStringLiteral("clients"), QStringLiteral("billing"), alias};
    shape.cutMemos = shape.maps;
    // Gives the cursor a column named after table and field together, such as accbudgetsparentid,
    // which the row callback reads through RecordFieldValue.
    shape.leading = QStringLiteral("%1.parentid as %1parentid").arg(alias);
    shape.hasWhere = true;
    if (byEmployee) {
        // An employee's budget names no contact or account: those columns stay empty.
        shape.selectLists = {{QStringLiteral("clients"), QString()}, {QStringLiteral("billing"), QString()}};
        shape.from = QStringLiteral(" FROM budgets as empbudgets WHERE empbudgets.type = 1");
        // The run's employee, or every employee the user may see; the chosen items play no part.
        shape.ownerAlias = alias;
        shape.ownerField = QStringLiteral("parentid");
    } else {
        shape.extraColumns << QStringLiteral("billing.id");
        shape.from = billingFrom(QStringLiteral("budgets as accbudgets ON billing.id = accbudgets.parentid"))
                   + QStringLiteral(" WHERE accbudgets.type = 0");
        shape.itemsAlias = QStringLiteral("billing");
        shape.ownerAlias = QStringLiteral("clients");
    }
    shape.recordAlias = alias;
    shape.shownOnly = true;
    // The twelve targets are read even when only the differences are shown, because each
    // difference is computed from its target.
    for (int g = 0; g < 4; ++g)
        for (int k = 0; k < 3; ++k)
            shape.keep << alias + u'.' + QString::fromLatin1(fieldmaps::budgetTargetColumn(g, k));
    const int code = byEmployee ? FieldType::BillingTotal2 : FieldType::BillingTotal;
    // These three lists run in parallel, indexed by g × 3 + k: entry 7 is g = 2, k = 1, with
    // column BD21 and sum key "21". They must be filled in the same loop order.
    std::vector<OwnColumn> differences;
    QStringList sums;
    QStringList targets;
    for (int g = 0; g < 4; ++g)
        for (int k = 0; k < 3; ++k) {
            differences.emplace_back(alias + QStringLiteral(".BD%1%2").arg(g).arg(k));
            sums << QStringLiteral("%1%2").arg(g).arg(k);
            targets << QString::fromLatin1(fieldmaps::budgetTargetColumn(g, k));
        }
    OwnColumn parentColumn(alias + QStringLiteral(".parentid"));
    const QString parentField = QStringLiteral("parentid");
    // Captures this function's locals by reference, so it must not be called once the function has
    // returned; runLoader at the end is where it is used.
    shape.eachRow = [&, code, byEmployee](catalog::RptContainer& rc, const RecSet& rs, const RecordObjects& objects) {
        const QVariant parentId = RecordFieldValue(rs, parentField, alias);
        parentColumn.write(rc, parentId);
        // The id whose charges are summed: the employee for an employee's budget, else the
        // account, which the join makes equal to the budget's parentid.
        const qint32 parent = byEmployee ? parentId.toInt()
                                         : RecordFieldValue(rs, QStringLiteral("id"), QStringLiteral("billing")).toInt();
        // Drops the time of day, since budgetSum takes plain dates; a Null column gives an invalid
        // QDate.
        auto day = [&](const char* column) {
            const QVariant v = RecordFieldValue(rs, QString::fromLatin1(column), alias);
            return v.metaType() == QMetaType::fromType<QDateTime>() ? v.toDateTime().date() : v.toDate();
        };
        const QDate from = day("start");
        const QDate to = day("end");
        // Actual less target: a positive difference is more charged than budgeted.
        for (std::size_t i = 0; i < differences.size(); ++i) {
            // Checked before budgetSum is asked, so a report showing two differences asks for two
            // sums per row instead of twelve.
            if (!differences[i].shown(rc))
                continue;
            // No sum counts as zero: against a target of 500.00 the difference is then −500.00,
            // while charges of 620.00 give 120.00.
            const std::optional<Currency> actual = objects.budgetSum(code, sums.at(qsizetype(i)), parent, from, to);
            const Currency target = storedAmount(RecordFieldValue(rs, targets.at(qsizetype(i)), alias));
            differences[i].write(rc, QVariant::fromValue(actual.value_or(Currency{}) - target));
        }
    };
    return runLoader(rc, byEmployee ? QList<qint32>{} : ids, shape, context);
}

bool LoadFeeAllocationData(catalog::RptContainer& rc, const QList<qint32>& ids, const QDateTime& start,
                           const QDateTime& end, const RecordLoaderContext& context)
{
    const QString alias = QStringLiteral("feeallocation");
    // Bills are chosen by when money was paid on them, not by their own date.
    const DateCriteria period = BuildDateCriteria(QStringLiteral("disburse.datepaid"), start, end);
    LoaderShape shape = billingShape(alias, {QStringLiteral("clients"), QStringLiteral("billing"), alias});
    shape.extraColumns = {alias + QStringLiteral(".id")};
    shape.cutMemos = shape.maps;
    shape.selectLists = {{alias, feeSelectList(*context.maps, alias, rc)}};
    shape.from = billingFrom(paidBillsJoin(alias, period)) + QStringLiteral(" WHERE ") + paidBillCondition(alias);
    // Only the join has placeholders here, so the period's values are the whole list.
    shape.fromParams = period.params;
    BillColumns names(alias);
    OwnColumn unspecifiedColumn(alias + QStringLiteral(".unspecifiedamount"));
    shape.eachRow = [&names, &unspecifiedColumn](catalog::RptContainer& rc, const RecSet& rs, const RecordObjects&) {
        const BillShares bill = names.read(rs);
        // Starts from the share at the declared default percentage and takes off each slot's
        // rounded share, so the four figures add up to that start exactly. Rounding cents end up
        // in the unspecified amount: 100.00 less three shares of 33.33 leaves 0.01.
        Currency unspecified = ServicesShare(bill.paid, bill.services, bill.tax);
        for (int k = 0; k < 3; ++k) {
            const Currency share = ServicesShare(bill.paid, bill.services, bill.tax, bill.percent[k]);
            unspecified = unspecified - share;
            names.share[k].write(rc, QVariant::fromValue(share));
        }
        unspecifiedColumn.write(rc, QVariant::fromValue(unspecified));
    };
    return runLoader(rc, ids, shape, context);
}

// Takes no chosen items: the bills are those on which the context's user holds one of the three
// allocation slots.
bool LoadEmpFeeAllocationData(catalog::RptContainer& rc, const QDateTime& start, const QDateTime& end,
                              const RecordLoaderContext& context)
{
    const QString alias = QStringLiteral("empfeeallocation");
    const qint32 employee = context.userId;
    const DateCriteria period = BuildDateCriteria(QStringLiteral("disburse.datepaid"), start, end);
    LoaderShape shape = billingShape(alias, {QStringLiteral("clients"), QStringLiteral("billing"), alias});
    shape.extraColumns = {alias + QStringLiteral(".id"), alias + QStringLiteral(".empalloc")};
    shape.cutMemos = shape.maps;
    // Selected explicitly because the row callback needs the slots to find the employee, and
    // feeSelectList does not force the alloc columns in.
    QStringList allocations;
    for (const char* column : {"alloc1", "alloc2", "alloc3", "percent1", "percent2", "percent3"})
        allocations << QStringLiteral("%1.%2 as %1%2").arg(alias, QString::fromLatin1(column));
    shape.leading = allocations.join(u',');
    shape.selectLists = {{alias, feeSelectList(*context.maps, alias, rc)}};
    shape.from = billingFrom(paidBillsJoin(alias, period))
               + QStringLiteral(" WHERE (empfeeallocation.alloc1 = ? OR empfeeallocation.alloc2 = ? OR "
                                "empfeeallocation.alloc3 = ?) AND ")
               + paidBillCondition(alias);
    // The same order as in the text: the period inside the join first, then the employee once for
    // each of the three slots.
    shape.fromParams = period.params + QVariantList{employee, employee, employee};
    // Looked up once before the rows, as every row carries the same employee; the context's own
    // lookup takes precedence when one is set.
    const QString name = context.employeeName ? context.employeeName(employee) : GetEmployeeName(employee);
    BillColumns names(alias);
    OwnColumn nameColumn(alias + QStringLiteral(".empalloc"));
    OwnColumn percentColumn(alias + QStringLiteral(".emppercent"));
    OwnColumn amountColumn(alias + QStringLiteral(".empfeetotal"));
    shape.eachRow = [&, employee](catalog::RptContainer& rc, const RecSet& rs, const RecordObjects&) {
        const BillShares bill = names.read(rs);
        // The first slot naming the employee counts, should the bill name them twice.
        for (int k = 0; k < 3; ++k) {
            // The WHERE clause lets in only bills naming the employee, so one slot should match.
            // With slots 7, 3, 7 and employee 7, the first slot's percentage is used and the third
            // is ignored.
            if (bill.alloc[k] != employee)
                continue;
            nameColumn.write(rc, name);
            percentColumn.write(rc, QVariant::fromValue(bill.percent[k]));
            amountColumn.write(rc, QVariant::fromValue(ServicesShare(bill.paid, bill.services, bill.tax, bill.percent[k])));
            break;
        }
    };
    // Bills of contacts the employee owns, when the user may see that employee's.
    return runLoader(rc, {}, shape, context);
}

// Gives one row per part a payment was split into, so a payment spread over three bills within the
// period appears three times. The period applies to the date of the part, not of the payment.
bool LoadPaymentsDistributionData(catalog::RptContainer& rc, const QList<qint32>& ids, const QDateTime& start,
                                  const QDateTime& end, const RecordLoaderContext& context)
{
    LoaderShape shape = billingShape(QStringLiteral("disburse"),
                                     {QStringLiteral("clients"), QStringLiteral("billing"), QStringLiteral("payments"),
                                      QStringLiteral("disburse")});
    shape.cutMemos = shape.maps;
    shape.from = billingFrom(QStringLiteral("(invoice as payments LEFT JOIN disburse ON payments.id = "
                                            "disburse.paymentid) ON billing.id = payments.accid"));
    wherePeriod(shape,
                QStringLiteral("payments.type IN (%1,%2,%3)")
                    .arg(number(InvoiceType::Payment), number(InvoiceType::Sale),
                         number(InvoiceType::PaymentFromRetainer)),
                QStringLiteral("disburse.datepaid"), start, end);
    return runLoader(rc, ids, shape, context);
}

bool LoadRetainerReceiptData(catalog::RptContainer& rc, const QList<qint32>& ids, const RecordLoaderContext& context)
{
    const QString contact = QStringLiteral("clientswithaddresses");
    LoaderShape shape = billingShape(QStringLiteral("retainerreceipt"),
                                     {contact, QStringLiteral("billing"), QStringLiteral("retainer")});
    shape.cutMemos = {contact};
    // Written out rather than built with billingFrom, because the contact table goes by another
    // alias here and that helper fixes the name "clients".
    shape.from = QStringLiteral(" FROM clients as clientswithaddresses INNER JOIN (files as billing INNER JOIN funds as "
                                "retainer ON billing.id = retainer.accid) ON clientswithaddresses.id = billing.OwnerID "
                                "WHERE retainer.type = %1")
                     .arg(int(billing::FundsType::Deposit));
    // The chosen ids are single deposits, not accounts, and no period applies. The owner alias
    // must change along with the contact's, as "clients" names nothing in this query.
    shape.itemsAlias = QStringLiteral("retainer");
    shape.ownerAlias = contact;
    return runLoader(rc, ids, shape, context);
}

// True means the kind is one handled here, even when the loader brought no rows; the loaders' own
// results are not passed on. For any other kind the container is left untouched, so a caller can
// try elsewhere.
bool LoadBillingLedgerData(int reportKind, catalog::RptContainer& rc, const QList<qint32>& ids,
                           const QDateTime& start, const QDateTime& end, const RecordLoaderContext& context)
{
    const auto charges = [&](bool billed, bool pending, ChargeListing kind) {
        LoadChargesData(rc, ids, billed, pending, kind, start, end, context);
    };
    switch (reportKind) {
    case 44: LoadARTransactionsData(rc, ids, ARListing::OpenInvoices, start, end, context); return true;
    case 36: LoadARTransactionsData(rc, ids, ARListing::Invoices, start, end, context); return true;
    case 46: LoadARTransactionsData(rc, ids, ARListing::Transactions, start, end, context); return true;
    case 47: LoadARTransactionsData(rc, ids, ARListing::Payments, start, end, context); return true;
    case 26: LoadRetainerLedgerData(rc, ids, start, end, context); return true;
    case 35: charges(true, true, ChargeListing::All); return true;
    case 40: charges(true, false, ChargeListing::All); return true;
    case 37: charges(true, false, ChargeListing::Expenses); return true;
    case 38: charges(true, false, ChargeListing::ProductsAndServices); return true;
    case 43: charges(false, true, ChargeListing::All); return true;
    case 41: charges(false, true, ChargeListing::Expenses); return true;
    case 42: charges(false, true, ChargeListing::ProductsAndServices); return true;
    case 25: LoadBudgetData(rc, ids, false, context); return true;
    // Employee budgets ignore the chosen items, so none are passed.
    case 22: LoadBudgetData(rc, {}, true, context); return true;
    case 8: LoadFeeAllocationData(rc, ids, start, end, context); return true;
    case 23: LoadEmpFeeAllocationData(rc, start, end, context); return true;
    case 48: LoadPaymentsDistributionData(rc, ids, start, end, context); return true;
    case 31: LoadRetainerReceiptData(rc, ids, context); return true;
    default: return false;
    }
}

} // namespace tavrell::reports
