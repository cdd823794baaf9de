// The managerial selections that ask nothing, as the report run gathers
// them: the master transaction summary (108) and the expiration alerts
// (109 by call or expiration date, 110 by expiration date).
#include "ScreeningFixture.h"

#include "analysis/ManagerialReports.h"
#include "support/ScriptedMessages.h"


#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::analysis;
using namespace tavrell::reports;
using namespace tavrell::test;

namespace {

// Kinds 108 to 110 take no criteria, so the gatherers are registered without callbacks. The tests
// go through run(), which stores a report definition, runs it and returns its rows as text.
class ManagerialSelectionsTest : public ScreeningFixture {
protected:
    ReportGatherers gatherers;

    void SetUp() override
    {
        ScreeningFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        addManagerialGatherers(gatherers, {});
        // Adds the two product types the alerts tests need, 4 for bonds and 5 for options, to
        // those of the fixture.
        db().Execute("INSERT INTO choices (tag, Descrpn, idx, Map) VALUES ('prodtypes', 'Corporate', 4, 4)");
        db().Execute("INSERT INTO choices (tag, Descrpn, idx, Map) VALUES ('prodtypes', 'Option', 5, 5)");
        // A new cache replaces the fixture's and is loaded after the inserts, so that it contains
        // both new types.
        choices = std::make_unique<ChoiceCache>(db());
        choices->LoadChoices(QStringLiteral("prodtypes"));
    }
    ReportRunServices managerial()
    {
        ReportRunServices s = services();
        s.gatherers = &gatherers;
        return s;
    }
    // Makes a product priced at 10. A date left out is written as NULL, which is not the same as a
    // stored zero date: the first is no alert, the second is one without a class.
    qint32 dated(const char* symbol, int type, const QDate& expiration, const QDate& call = {})
    {
        const qint32 id = newProduct(symbol, "10", type);
        db().Execute("UPDATE products SET expiration_date = ?, bnd_call_date = ? WHERE id = ?",
                     {expiration.isValid() ? QVariant(QDateTime(expiration, QTime(0, 0))) : QVariant(),
                      call.isValid() ? QVariant(QDateTime(call, QTime(0, 0))) : QVariant(), id});
        return id;
    }
    // Without a messages pointer a run has to stay silent, and any text told fails the test. With
    // one, the texts go to the caller, which is how the failure test looks at them.
    QStringList run(int kind, const QList<int>& accounts, const QDate& start, const QDate& end, const QStringList& columns,
                    QStringList* messages = nullptr)
    {
        // The transaction summary and the alerts write their rows under different aliases. Plain
        // column names get the alias of the kind, names that already have a dot are left alone.
        const QString table = kind == MasterTransactionKind ? QStringLiteral("openpos") : QStringLiteral("matexp");
        QStringList fields;
        for (const QString& c : columns)
            fields << (c.contains(u'.') ? c : table + u'.' + c);
        const qint32 id = stored({.group = ReportGroupKind::Managerial, .type = kind, .detailFields = fields});
        // Declared before the run so that it catches what Start tells.
        ScriptedMessages told;
        ReportRun report(managerial());
        EXPECT_TRUE(report.Start(code(ReportGroupKind::Managerial), id, parameters(accounts, start, end)));
        if (messages)
            *messages = told.texts();
        else
            EXPECT_TRUE(told.texts().isEmpty()) << told.texts().join(u'|').toStdString();
        EXPECT_TRUE(report.noRowsReason().isEmpty()) << report.noRowsReason().toStdString();
        // The summary clears the start date from the run's parameters, even when the caller gave
        // one.
        if (kind == MasterTransactionKind) {
            EXPECT_TRUE(report.parameters().StartDate.isNull());
        }
        return rowsAsRead(*report.ReportData(), fields);
    }
};
TAVRELL_BOTH_ENGINES(ManagerialSelectionsTest);

TEST_P(ManagerialSelectionsTest, TheMasterSummaryListsEveryTradeOfThePeriod)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 account = newAccount("M-1");
    const qint32 stock = newProduct("STK");
    const qint32 quiet = newProduct("OLD");
    buy(account, quiet, QDate(2023, 5, 1), 1);
    // The lot's id is kept because the sale below has to name the lot it sells from.
    const qint32 lot = buy(account, stock, QDate(2024, 2, 20), 10, "10");
    sell(account, stock, lot, QDate(2024, 3, 10), 4, "15");
    post(account, stock, TransType::DividendIncome, QDate(2024, 4, 1), 1, "7");
    // The cast passes a type by its number. At a price of 0 the row still appears, with its
    // quantity of 10 and a cost of 0.00.
    post(account, stock, TransType(39), QDate(2024, 5, 1), 10, "0");  // a split: the program's own type
    const QStringList columns{"products.symbol", "fDispQuant", "fBasisCost"};
    struct Case {
        const char* name;
        QDate start;
        QStringList rows;
    };
    // The rows come in the order of their trade dates and are compared unsorted. The cost is
    // quantity times price: the purchase gives 10 x 10 = 100.00, the sale 4 x 15 = 60.00. The
    // purchase of 20 February drops out of the second case, but the sale of 10 March stays
    // although the start given is the 15th.
    const Case cases[] = {
        {"no start: everything up to the end", {}, {"OLD|1|10.00", "STK|10|100.00", "STK|4|60.00", "STK|1|7.00", "STK|10|0.00"}},
        {"15 March counts from 1 March", QDate(2024, 3, 15), {"STK|4|60.00", "STK|1|7.00", "STK|10|0.00"}},
        {"nothing in the period", QDate(2025, 1, 1), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The last case needs an end of its own, later than its start; the others end with 2024.
        EXPECT_EQ(run(MasterTransactionKind, {account}, c.start,
                      c.start == QDate(2025, 1, 1) ? QDate(2025, 6, 30) : QDate(2024, 12, 31), columns),
                  c.rows);
    }
}

TEST_P(ManagerialSelectionsTest, AlertsListTheHoldingsByTheDateThatCounts)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // Has both dates, so the two kinds must class it differently: by its call in 2027 for 109 and
    // by its maturity in 2031 for 110.
    const qint32 bond = dated("BOND", 4, QDate(2031, 6, 1), QDate(2027, 6, 1));
    // Has an expiration date and no call, yet it is missing from 109: that kind goes by the
    // product type too.
    const qint32 option = dated("OPT", 5, QDate(2027, 1, 15));
    // Has no expiration date, so it shows up under 109 and not under 110.
    const qint32 callOnly = dated("CALL", 4, {}, QDate(2028, 3, 1));
    const qint32 holder = newAccount("A-1");
    buy(holder, bond, QDate(2024, 1, 5), 10);
    buy(holder, option, QDate(2024, 1, 5), 2);
    buy(holder, callOnly, QDate(2024, 1, 5), 5);
    // This account sold its whole lot before the end and the next one bought after it, so neither
    // may appear.
    const qint32 seller = newAccount("A-2");
    const qint32 sold = buy(seller, bond, QDate(2024, 1, 5), 3);
    sell(seller, bond, sold, QDate(2024, 2, 1), 3);
    const qint32 late = newAccount("A-3");
    buy(late, bond, QDate(2025, 2, 1), 4);
    const QDate end(2024, 12, 31);
    struct Case {
        const char* name;
        int kind;
        QStringList rows;
    };
    const Case cases[] = {
        // The classes tell the dates: the bond's call in 2027 is within 3
        // years of the end, its maturity in 2031 within 10.
        {"by call date, else expiration: bonds only", 109, {"A-1|BOND|10|3", "A-1|CALL|5|4"}},
        // Option quantities show in contracts of 100.
        {"by expiration date: every product with one", 110, {"A-1|BOND|10|5", "A-1|OPT|0.02|3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList rows = run(c.kind, {holder, seller, late}, {}, end,
                               {"accounts.accnum", "products.symbol", "fDispQuant", "expperiod"});
        rows.sort();
        EXPECT_EQ(rows, c.rows);
    }
}

TEST_P(ManagerialSelectionsTest, AlertsClassTheirDatesByTheReportsEnd)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 holder = newAccount("A-1");
    // Run for 30 June 2024: 2024 is a leap year.
    const struct {
        const char* symbol;
        QDate expires;
        int period;
    } products[] = {
        {"PAST", QDate(2024, 5, 21), 0},   // matured 40 days before the end
        {"D46", QDate(2024, 8, 15), 1},    // after the end, long before today
        {"D90", QDate(2024, 9, 28), 1},    // (90 + 1) / 366 <= 0.25
        {"D91", QDate(2024, 9, 29), 2},
        {"Y4", QDate(2028, 6, 1), 4},
        {"Y12", QDate(2036, 7, 1), 6},
        {"ZERO", QDate(1899, 12, 30), -1}, // the zero date stored: no valid date, not expired
    };
    QStringList expected;
    // Buys one unit of each product and builds the expected rows from the same table, so a new
    // date needs just one new line above.
    for (const auto& p : products) {
        buy(holder, dated(p.symbol, 1, p.expires), QDate(2024, 1, 5), 1);
        expected << QStringLiteral("%1|%2").arg(QString::fromLatin1(p.symbol)).arg(p.period);
    }
    const qint32 undated = newProduct("NONE");
    buy(holder, undated, QDate(2024, 1, 5), 1);
    QStringList rows = run(110, {holder}, {}, QDate(2024, 6, 30), {"products.symbol", "expperiod"});
    // Both lists are sorted, as the order of the alerts is not part of this test.
    rows.sort();
    expected.sort();
    EXPECT_EQ(rows, expected) << "a product without an expiration date is no alert";
}

TEST_P(ManagerialSelectionsTest, NothingHeldGivesNoRows)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 account = newAccount("E-1");
    const qint32 option = dated("OPT", 5, QDate(2027, 1, 15));
    // Bought and sold out within the period: what counts is the holding at the end, not that there
    // were trades.
    const qint32 lot = buy(account, option, QDate(2024, 1, 5), 2);
    sell(account, option, lot, QDate(2024, 3, 1), 2);
    EXPECT_TRUE(run(110, {account}, {}, QDate(2024, 12, 31), {"products.symbol"}).isEmpty());
    EXPECT_TRUE(run(109, {account}, {}, QDate(2024, 12, 31), {"products.symbol"}).isEmpty());
}

} // namespace

namespace {

TEST_P(ManagerialSelectionsTest, AFailedSelectionIsToldOnceAndLeavesNoRows)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 account = newAccount("F-1");
    // The holding is made first, while the table still has its column.
    buy(account, dated("OPT", 5, QDate(2027, 1, 15)), QDate(2024, 1, 5), 2);
    // The trades cannot be read once their table lacks a column the lots need.
    db().Execute("ALTER TABLE trans RENAME COLUMN carryprice TO carryprice_gone");
    struct Case {
        const char* name;
        int kind;
        const char* message;
    };
    const Case cases[] = {
        {"master summary", MasterTransactionKind, "An error has occurred in nFirstMasterTransaction.\n("},
        {"alerts", 110, "An error has occurred in nFirstExpirationAlert.\n("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Handing over the list tells run() to expect messages; Start must still succeed and the
        // rows must be empty.
        QStringList messages;
        EXPECT_TRUE(run(c.kind, {account}, {}, QDate(2024, 12, 31), {"products.symbol"}, &messages).isEmpty());
        ASSERT_EQ(messages.size(), 1);
        // The bracket opens the detail of the error, whose wording is left open here.
        EXPECT_TRUE(messages.front().startsWith(QString::fromLatin1(c.message))) << messages.front().toStdString();
    }
    db().Execute("ALTER TABLE trans RENAME COLUMN carryprice_gone TO carryprice");
}

} // namespace

TEST_P(ManagerialSelectionsTest, AnAlertsPositionHoldsAllItsLotsAtTheirAverageCost)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // 20 at 10 and 10 at 16, a lot bought and sold, then 10 at 22: one
    // position of 40 that cost 580.00, 14.50 a unit.
    const qint32 bond = dated("BOND", 4, QDate(2031, 6, 1));
    const qint32 holder = newAccount("A-1");
    buy(holder, bond, QDate(2024, 1, 5), 20, "10");
    buy(holder, bond, QDate(2024, 1, 6), 10, "16");
    // The inner call buys the lot and returns its id for the sale. Closed before the end, it may
    // add neither its 5 units nor its price of 12 to the average.
    sell(holder, bond, buy(holder, bond, QDate(2024, 1, 7), 5, "12"), QDate(2024, 1, 8), 5);
    buy(holder, bond, QDate(2024, 1, 9), 10, "22");
    // The bond has no call date, so 109 falls back to its expiration date and must give the same
    // row as 110. The market value is 40 at the product's price of 10, which is 400.00.
    for (int kind : {109, 110}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(run(kind, {holder}, {}, QDate(2024, 12, 31),
                      {"accounts.accnum", "fDispQuant", "fQuanOnHand", "fOrigPrice", "fBasisCost", "fMarketVal"}),
                  QStringList{"A-1|40|40|14.500|580.00|400.00"});
    }
}
