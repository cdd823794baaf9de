/*
 * Checks the computed columns of the report field maps by running each map's generated SELECT
 * against rows inserted for the test. The fixture builds the maps from an office dictionary once
 * the database is up; a test then inserts invoices, payment applications or balances and reads
 * them back through select(), which takes its columns and table from the map itself. Amounts are
 * compared as raw scaled integers, so a rounding error of one raw unit fails. The table of cases
 * pairs each invoice's input with its expected results, and row order ties a result to its case.
 */
#include "OfficeDictionary.h"
#include "catalog/RptContainer.h"
#include "foundation/Currency.h"
#include "foundation/DBase.h"
#include "reports/model/ReportFieldMaps.h"
#include "support/DbFixture.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::catalog;
using namespace tavrell::reports;

namespace {

// Takes the scaled integer, not whole units: money(1) is the smallest amount, while money(unit) is
// one whole unit.
QVariant money(qint64 raw)
{
    return QVariant::fromValue(Currency::fromRaw(raw));
}

constexpr qint64 unit = Currency::Scale;

// Percentages are stored in the same scaled form as amounts, so 50 percent goes in as 50 * unit.
QVariant percent(qint64 whole)
{
    return money(whole * unit);
}

struct Applied {
    QVariant servpaid, exppaid, intpaid;
};

/// One invoice, what was applied to it and what the computed columns give.
struct Case {
    const char* name;
    QVariant services, servtaxamt, taxSales, taxServ;
    QVariantList percents; ///< percent1 to percent3
    QList<Applied> applied;
    // Expected results as raw scaled values, compared directly with the integer each column
    // returns.
    qint64 servicesPaid, fee1, fee2, fee3, unspecified, paidToDate, totalTax;
};

class Codes : public bench::OfficeDictionary {
public:
    // Answers every choice list with the single entry "Unspecified", value 0, so the dictionary
    // needs no stored lists.
    struct None : ChoiceListSource {
        ValueList GetChoiceArrays(const QString&) const override { return {{"Unspecified"}, {0}}; }
    } none;
    Codes()
    {
        // The choice source has to be set before BuildFieldMaps receives the sources. The pointer
        // refers to a member of this same object, so a copy of Codes would still point into the
        // original.
        sources.choices = &none;
        dd.BuildFieldMaps(sources);
    }
};

class ReportFieldSql : public test::DbTest {
protected:
    void SetUp() override
    {
        test::DbTest::SetUp();
        // A return inside the base SetUp does not end this one, so a skip or fatal failure there
        // has to be checked before going on.
        if (IsSkipped() || HasFatalFailure())
            return;
        maps.build(office.dd, office.sources);
    }

    // Inserts the invoice and one disburse row for each application, and returns the new invoice
    // key. A percents list shorter than three gives Null for the rest, because value() returns an
    // invalid QVariant past the end.
    qint64 addInvoice(const Case& c)
    {
        const qint64 id = db().insertReturningKey(
            "INSERT INTO invoice (INumber, type, services, servtaxamt, TaxSales, TaxServ, percent1, percent2, percent3) "
            "VALUES (?, 0, ?, ?, ?, ?, ?, ?, ?)",
            {QString::fromLatin1(c.name), c.services, c.servtaxamt, c.taxSales, c.taxServ, c.percents.value(0),
             c.percents.value(1), c.percents.value(2)});
        for (const Applied& a : c.applied)
            db().Execute("INSERT INTO disburse (paymentid, invoiceid, servpaid, exppaid, intpaid) VALUES (0, ?, ?, ?, ?)",
                         {id, a.servpaid, a.exppaid, a.intpaid});
        return id;
    }

    /// The rows of a map's own query, each as its columns by lower-case name.
    QList<QHash<QString, QVariant>> select(const char* key, const QString& order)
    {
        // The key must name an existing map, as the pointer is dereferenced unchecked.
        const FieldMap& map = *maps.map(QString::fromLatin1(key));
        RptContainer rc;
        const QString sql = QStringLiteral("SELECT %1 FROM %2 AS %3 ORDER BY %4")
                                .arg(map.AddFieldsFromMap(rc), map.TableName, map.TableAlias(), order);
        QList<QHash<QString, QVariant>> rows;
        db().readRows(sql, {}, [&rows](QSqlQuery& q) {
            while (q.next()) {
                QHash<QString, QVariant> row;
                const QSqlRecord r = q.record();
                // Lower-casing lets the tests look columns up by one spelling, whatever case the
                // result set reports. Two columns with the same name would collapse into the later
                // one.
                for (int i = 0; i < r.count(); ++i)
                    row.insert(r.fieldName(i).toLower(), q.value(i));
                rows.append(row);
            }
        });
        return rows;
    }

    Codes office;
    ReportFieldMaps maps;
};

// In "shared out", 600 of 1000 is paid and a tenth of services is tax, leaving 540, or 5400000 raw
// at a scale of 10000. Fees of 50 and 30 percent take 2700000 and 1620000; the remaining 1080000
// is unspecified. Paid to date also counts the other parts: 450 + 210 = 660. "no services" expects
// zero fees although 100 was paid, covering the zero divisor. In the last case half of 1 rounds up
// to 1 and unspecified is 0, so the shares still add up to the payment.
const Case cases[] = {
    {"shared out", money(1000 * unit), money(100 * unit), money(75000), QVariant(), {percent(50), percent(30), QVariant()},
     {{money(400 * unit), money(50 * unit), QVariant()}, {money(200 * unit), QVariant(), money(10 * unit)}},
     600 * unit, 2700000, 1620000, 0, 1080000, 660 * unit, 75000},
    {"no services", money(0), money(0), money(0), money(0), {percent(50), percent(50), percent(0)},
     {{money(100 * unit), money(0), money(0)}},
     100 * unit, 0, 0, 0, 0, 100 * unit, 0},
    {"no payment applied", money(500 * unit), money(0), QVariant(), QVariant(), {percent(100), percent(0), percent(0)}, {},
     0, 0, 0, 0, 0, 0, 0},
    {"null amounts", QVariant(), QVariant(), QVariant(), money(20000), {QVariant(), QVariant(), QVariant()},
     {{QVariant(), QVariant(), QVariant()}},
     0, 0, 0, 0, 0, 0, 20000},
    {"half away from zero", money(unit), money(0), money(0), money(0), {percent(50), percent(0), percent(0)}, {{money(1), money(0), money(0)}},
     1, 1, 0, 0, 0, 1, 0},
};

} // namespace

TEST_P(ReportFieldSql, FeeAllocationAndPaymentsAreExactOnEveryInvoice)
{
    QList<qint64> ids;
    for (const Case& c : cases)
        ids.append(addInvoice(c));

    // All invoices are inserted before any query, and ordering by id returns them in insertion
    // order, so row i belongs to cases[i].
    const auto fees = select("feeallocation", "feeallocation.id");
    const auto open = select("openinvoices", "openinvoices.id");
    const auto invoices = select("invoice", "invoice.id");
    // Fatal on purpose, since the loop indexes the rows and the cases together.
    ASSERT_EQ(fees.size(), qsizetype(std::size(cases)));
    ASSERT_EQ(open.size(), fees.size());
    for (qsizetype i = 0; i < fees.size(); ++i) {
        const Case& c = cases[i];
        const auto& row = fees.at(i);
        EXPECT_EQ(row.value("feeallocationid").toLongLong(), ids.at(i)) << c.name;
        EXPECT_EQ(row.value("totservpaid").toLongLong(), c.servicesPaid) << c.name;
        EXPECT_EQ(row.value("feetotal1").toLongLong(), c.fee1) << c.name << ": " << row.value("feetotal1").toString().toStdString();
        EXPECT_EQ(row.value("feetotal2").toLongLong(), c.fee2) << c.name;
        EXPECT_EQ(row.value("feetotal3").toLongLong(), c.fee3) << c.name;
        EXPECT_EQ(row.value("unspecifiedamount").toLongLong(), c.unspecified) << c.name;
        EXPECT_EQ(row.value("totaltax").toLongLong(), c.totalTax) << c.name;
        EXPECT_EQ(open.at(i).value("paid").toLongLong(), c.paidToDate) << c.name;
        // toLongLong() turns Null into 0, so the comparison above cannot tell a missing sum from a
        // zero one. The invoice without payments depends on this check.
        EXPECT_FALSE(open.at(i).value("paid").isNull()) << c.name << ": a sum over no rows is 0";
        EXPECT_EQ(invoices.at(i).value("totaltax").toLongLong(), c.totalTax) << c.name;
    }

    const auto employee = select("empfeeallocation", "empfeeallocation.id");
    ASSERT_EQ(employee.size(), fees.size());
    for (qsizetype i = 0; i < employee.size(); ++i)
        EXPECT_EQ(employee.at(i).value("totservpaid").toLongLong(), cases[i].servicesPaid) << cases[i].name;
}

TEST_P(ReportFieldSql, APaymentApplicationTotalsItsParts)
{
    const Case& c = cases[0];
    addInvoice(c);
    const auto rows = select("disburse", "disburse.id");
    ASSERT_EQ(rows.size(), 2);
    // 400 + 50 + Null gives 450; in plain SQL addition the Null would make the whole total Null.
    EXPECT_EQ(rows.at(0).value("totalpaid").toLongLong(), 450 * unit) << "a Null part counts as 0";
    EXPECT_EQ(rows.at(1).value("totalpaid").toLongLong(), 210 * unit);
}

TEST_P(ReportFieldSql, EveryMapWithAnExpressionRunsOnItsTable)
{
    addInvoice(cases[0]);
    int maps_run = 0;
    for (const QString& key : maps.keys()) {
        const FieldMap& map = *maps.map(key);
        bool computed = false;
        // Fields are numbered from 1 to ItemCount() inclusive.
        for (int i = 1; i <= map.ItemCount(); ++i)
            computed |= !map.GetField(i)->SQLExpression.isEmpty();
        if (!computed)
            continue;
        ++maps_run;
        // Only that the statement executes matters here, so a map whose table is still empty, such
        // as balance, is tested too. The sort column relies on the table alias being the map's
        // key.
        EXPECT_NO_THROW(select(key.toLatin1().constData(), key + QStringLiteral(".id"))) << key.toStdString();
    }
    // The count keeps the test from passing on nothing if maps lose their expressions; adding a
    // computed column to another map means raising it.
    EXPECT_EQ(maps_run, 6) << "invoice, feeallocation, empfeeallocation, openinvoices, disburse, balance";
}

TEST_P(ReportFieldSql, BalanceHistoryShowsTheInterestAndDividendsTheMonthEndSaveWrites)
{
    // The second month leaves dividends as Null to show that the column passes it through, unlike
    // the payment totals, where Null counts as 0.
    db().Execute("INSERT INTO balance (accid, end_date, bal_type, market_val, interest_paid, dividends_paid) "
                 "VALUES (?, ?, 0, ?, ?, ?), (?, ?, 1, ?, ?, NULL)",
                 {7, QDate(2026, 1, 31), money(250000 * unit), money(1234500), money(67800),
                  7, QDate(2026, 2, 28), money(260000 * unit), money(5)});
    const auto rows = select("balance", "balance.end_date");
    ASSERT_EQ(rows.size(), 2);
    struct Month { const char* name; qint64 marketValue, interest; QVariant dividends; };
    const Month months[] = {
        {"january", 250000 * unit, 1234500, qint64(67800)},
        {"february, no dividends", 260000 * unit, 5, QVariant()},
    };
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const Month& c = months[i];
        const auto& row = rows.at(i);
        EXPECT_EQ(row.value("balancemarket_val").toLongLong(), c.marketValue) << c.name;
        EXPECT_EQ(row.value("monthly_interest").toLongLong(), c.interest) << c.name;
        // Nullness is compared first because a Null dividend would otherwise read as 0.
        EXPECT_EQ(row.value("monthly_dividend").isNull(), c.dividends.isNull()) << c.name;
        if (!c.dividends.isNull()) {
            EXPECT_EQ(row.value("monthly_dividend").toLongLong(), c.dividends.toLongLong()) << c.name;
        }
    }
}

// TEST_P bodies run only for the parameters of an instantiation, so the suite needs this line.
TAVRELL_BOTH_ENGINES(ReportFieldSql);
