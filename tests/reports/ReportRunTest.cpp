// Report runs: sort keys, the data source of each report kind, the dates a
// run writes back, data shared between reports of one window, the trade
// blotter's rows, and the maturity schedule's year columns.
#include "ReportRunFixture.h"

#include "foundation/Session.h"
#include "positions/GetPortData.h"
#include "positions/MissingPriceList.h"
#include "reports/render/ActiveReport1.h"
#include "reports/render/MaturitySchedule.h"
#include "reports/render/PagePainter.h"
#include "support/ScriptedMessages.h"

#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::reports;
using namespace tavrell::test;

namespace {

// An empty class of its own gives these tests their suite name. googletest runs TEST_P tests only
// for a suite that has been instantiated, so the macro below has to name the same class, and a
// renamed class needs both lines changed.
class ReportRunTest : public ReportRunFixture {};
TAVRELL_BOTH_ENGINES(ReportRunTest);

// The order here is the order of the parts in each expected row: account, product, quantity,
// joined by a bar, as in "P-1|ACME|10". The two id columns are expected as the account number and
// the symbol, not as database keys. Reordering this list breaks the expected rows of the blotter
// test.
const QStringList BlotterColumns = {QStringLiteral("tradeblotter.acc_id"), QStringLiteral("tradeblotter.prod_id"),
                                    QStringLiteral("tradeblotter.bsquant")};

// Runs one stored blotter report under several pairs of user visibility and filter. Both narrow
// the result: a filter can only pick among the rows the visibility leaves, and asking for somebody
// else's account ends in an empty list, not in an error or a reason.
TEST_P(ReportRunTest, TheBlotterListsOnlyWhatTheUserMaySee)
{
    // Stored once and run by each case. Only the detail columns are given; the filter is not part
    // of the stored report but travels in the parameters of the run.
    const qint32 id = stored({.detailFields = BlotterColumns});
    struct Case {
        const char* name;
        Visibility visibility;
        trading::TradeBlotterFilter filter;
        QStringList rows;
    };
    // Three trades are the whole data. Employee 5 sees the two of P-1 and loses the 5 of S-1. A
    // first day of 1 March 2024 drops the trade of 10, so that one is the oldest. A last day of 30
    // June 2024 must still keep all three rows.
    const QList<Case> cases = {
        {"everyone, no condition", Visibility::everyone(), {}, {"P-1|ACME|10", "S-1|ACME|5", "P-1|ACME|1"}},
        {"employee 5, no condition", Visibility::owners({5}), {}, {"P-1|ACME|10", "P-1|ACME|1"}},
        {"employee 5 asks for another's account", Visibility::owners({5}), {.accountId = accountSam}, {}},
        {"the last day reaches its end", Visibility::everyone(), {.lastDay = QDate(2024, 6, 30)},
         {"P-1|ACME|10", "S-1|ACME|5", "P-1|ACME|1"}},
        {"from a first day", Visibility::everyone(), {.firstDay = QDate(2024, 3, 1)}, {"S-1|ACME|5", "P-1|ACME|1"}},
        {"one account", Visibility::everyone(), {.accountId = accountPat}, {"P-1|ACME|10", "P-1|ACME|1"}},
    };
    for (const Case& c : cases) {
        ReportRun run(services(c.visibility));
        ASSERT_TRUE(run.Start(code(ReportGroupKind::TradeBlotter), id, blotterItems(c.filter))) << c.name;
        EXPECT_EQ(rowsOf(*run.ReportData(), BlotterColumns), c.rows) << c.name;
        // An empty list is a proper answer here. The reason stays empty even for the case without
        // rows, which sets it apart from a filter text that could not be read, where a reason is
        // required.
        EXPECT_TRUE(run.noRowsReason().isEmpty()) << c.name;
        // The blotter has its period in the filter text, and the run copies it into its own dates.
        // A filter without a day must leave a null date: the default QDate of the case is compared
        // with the date of a null QDateTime, and both are null.
        EXPECT_EQ(run.parameters().StartDate.date(), c.filter.firstDay) << c.name;
        EXPECT_EQ(run.parameters().EndDate.date(), c.filter.lastDay) << c.name;
        EXPECT_EQ(run.ARReport()->runInfo.endDate, c.filter.lastDay) << c.name << ": the date line reads the blotter's";
    }
}

// The filter reaches the run as text in the first item. Text that does not read as a filter must
// neither list everything nor reach the database: the run starts, holds no rows and gives a
// reason, which the report carries as its only note.
TEST_P(ReportRunTest, BlotterItemsThatAreNoFilterListNothing)
{
    const qint32 id = stored({.detailFields = BlotterColumns});
    // Three ways to be no filter: SQL text, a lone blank, and a well-formed filter with one
    // unknown key, x, at its end. The last shows that a filter is refused as a whole; the keys
    // that could be read are not applied on their own.
    for (const char* first : {" WHERE 1 = 1; DELETE FROM trans", " ", "account=1;product=0;from=;to=;x=1"}) {
        shell::ReportParameters p;
        p.SetItems({QString::fromLatin1(first), QString(), QString()}, {1, 1, 1});
        ReportRun run(services());
        ASSERT_TRUE(run.Start(code(ReportGroupKind::TradeBlotter), id, p)) << first;
        EXPECT_EQ(run.ReportData()->RecordCount(), 0) << first;
        EXPECT_FALSE(run.noRowsReason().isEmpty()) << first;
        EXPECT_EQ(run.ARReport()->notes(), QStringList{run.noRowsReason()}) << first << ": the report says why";
    }
    // The three trades are still there after all runs, so the DELETE in the first text was never
    // executed.
    auto rs = db().OpenRecordset(QStringLiteral("SELECT COUNT(*) AS n FROM trans"));
    EXPECT_EQ(rs->Cols(QStringLiteral("n")).toInt(), 3);
}

// The container's sort keys are built from the stored report: the group header's field comes first
// and ascending, then the sort levels in their stored order. Only the header's field counts as a
// group field; a sort level does not become one.
TEST_P(ReportRunTest, SortKeysFollowGroupHeadersThenSortLevels)
{
    // The third value is the direction, false for descending, as the expected "bsquant down" and
    // "id up" show.
    catalog::SortDescriptor quantity{QStringLiteral("tradeblotter.bsquant"), FieldType::Number, false, false};
    // A sort level without a field is skipped and leaves no gap: with it between two others, the
    // keys still number three in all, header included.
    catalog::SortDescriptor blank;
    catalog::SortDescriptor internalId{QStringLiteral("tradeblotter.id"), FieldType::Number, true, false};
    const qint32 id = stored({.detailFields = BlotterColumns,
                              .groupHeader = QStringLiteral("tradeblotter.transdate"),
                              .sortLevels = {quantity, blank, internalId}});
    ReportRun run(services());
    ASSERT_TRUE(run.Start(code(ReportGroupKind::TradeBlotter), id, blotterItems({})));
    catalog::RptContainer& rc = *run.ReportData();
    QStringList keys;
    // Sort fields are counted from 1, so the loop runs up to and including the count.
    for (int i = 1; i <= rc.SortFieldCount(); ++i)
        keys << QStringLiteral("%1 %2").arg(rc.SortField(i).SortField).arg(rc.SortField(i).SortDirection ? "up" : "down");
    EXPECT_EQ(keys, (QStringList{"tradeblotter.transdate up", "tradeblotter.bsquant down", "tradeblotter.id up"}));
    EXPECT_TRUE(rc.IsGroupField(QStringLiteral("tradeblotter.transdate")));
    EXPECT_FALSE(rc.IsGroupField(QStringLiteral("tradeblotter.id")));
    // The date key decides the order: 10 is the oldest trade, then 5, then 1. The descending
    // quantity would only settle trades with the same date.
    EXPECT_EQ(rowsOf(rc, {QStringLiteral("tradeblotter.bsquant")}), (QStringList{"10", "5", "1"}));

    // A grouping field whose alias the report tables lack stops the run.
    const qint32 broken = stored({.detailFields = BlotterColumns, .groupHeader = QStringLiteral("nosuchmap.field")});
    ReportRun failing(services());
    EXPECT_THROW(failing.Start(code(ReportGroupKind::TradeBlotter), broken, blotterItems({})), ReportError);
    // An unknown group code throws just as a broken grouping field does. Both are told apart from
    // a run that the user cancels or a layout that is refused, where Start returns false.
    EXPECT_THROW(failing.Start(17, broken, blotterItems({})), ReportError) << "no group 17";
}

// A table of report kinds against three results: whether rows came back, whether the report names
// a reason for having none, and whether the run cleared the start date. Start succeeds for every
// kind listed, so a kind without data still gives a report to show.
TEST_P(ReportRunTest, EachKindGetsItsDataOrSaysItHasNone)
{
    // No rows and no reason is a valid pair: the kind ran and found nothing, or its code has no
    // source at all. In this table only the asset allocation report sets a reason.
    struct Case {
        const char* name;
        ReportGroupKind group;
        int kind;
        bool rows;
        bool reason;   ///< the report says it has no data source yet
        bool startCleared;
    };
    const Case cases[] = {
        {"open positions", ReportGroupKind::Portfolio, 3, true, false, true},
        {"open positions with amortization", ReportGroupKind::Portfolio, 62, true, false, true},
        {"closed positions, none closed", ReportGroupKind::Portfolio, 4, false, false, false},
        {"transaction summary", ReportGroupKind::Portfolio, 69, true, false, false},
        {"holdings", ReportGroupKind::Portfolio, 54, true, false, true},
        {"fixed income holdings, none fixed", ReportGroupKind::Portfolio, 67, false, false, true},
        {"cash accounting", ReportGroupKind::Portfolio, 53, true, false, true},
        {"account information", ReportGroupKind::Account, 15, true, false, false},
        {"income allocation, no bills", ReportGroupKind::Billing, 8, false, false, false},
        {"asset allocation, not built", ReportGroupKind::Managerial, 101, false, true, false},
        {"a code without a source", ReportGroupKind::Other, 24, false, false, false},
        {"a code beyond the table", ReportGroupKind::Other, 140, false, false, false},
    };
    for (const Case& c : cases) {
        // The kind is stored with the report, while the group is stored and also passed to Start,
        // so a case has to use the same group in both places.
        const qint32 id = stored({.group = c.group, .type = c.kind});
        ReportRun run(services());
        ASSERT_TRUE(run.Start(code(c.group), id, parameters({accountPat}))) << c.name;
        EXPECT_EQ(run.ReportData()->RecordCount() > 0, c.rows) << c.name;
        EXPECT_EQ(!run.noRowsReason().isEmpty(), c.reason) << c.name << ": " << run.noRowsReason().toStdString();
        // Kinds that show what is held at the end have no use for a start date, so their run
        // clears the one it was given. The report's own run info must agree, or its date line
        // would show a start that the data ignores.
        EXPECT_EQ(run.parameters().StartDate.isNull(), c.startCleared) << c.name;
        EXPECT_EQ(!run.ARReport()->runInfo.startDate.isValid(), c.startCleared) << c.name;
        // The report holds a plain pointer to the container that the run owns, so both must be the
        // same object. A copy would let the report paint rows other than the ones the run loaded.
        EXPECT_EQ(run.ARReport()->ReportData, run.ReportData().get()) << c.name;
    }
}

// Every kind runs with no accounts selected, only an employee in UserID, and must find the
// accounts through the contacts of that employee. The user's visibility is applied on top, so the
// shown accounts are those that pass both.
TEST_P(ReportRunTest, ARunForAnEmployeeShowsOnlyThatEmployeesContactsAccounts)
{
    // Pat's contact belongs to employee 5, Sam's to employee 9; each has an
    // investment and a billing account.
    db().Execute("INSERT INTO files (intype, ownerid, accnum) VALUES (3, ?, 'PB-1')", {contactPat});
    db().Execute("INSERT INTO files (intype, ownerid, accnum) VALUES (3, ?, 'SB-1')", {contactSam});
    // The month-end history the assets under management read.
    for (const qint32 account : {accountPat, accountSam})
        db().Execute("INSERT INTO balance (accid, end_date, bal_type, cash_balance, market_val) VALUES (?, ?, 1, ?, ?)",
                     {account, QDate(2024, 3, 31).startOfDay(), QVariant::fromValue(Currency()),
                      QVariant::fromValue(*Currency::parse(QStringLiteral("500")))});
    struct Case {
        const char* name;
        ReportGroupKind group;
        int kind;
        const char* column;
        const char* pat;
        const char* sam;
        const char* figure = nullptr;  ///< a column of the kind's own rows, when it needs one
        bool onePerRun = false;        ///< one row for all the run's accounts, named by the first
    };
    // The expected accounts are given per kind because the billing report lists the billing
    // accounts, PB-1 and SB-1, and the others the investment accounts. Performance and managed
    // assets also need a column of their own in the layout, named as the figure.
    const Case cases[] = {
        {"open positions", ReportGroupKind::Portfolio, 3, "accounts.accnum", "P-1", "S-1"},
        {"transaction summary", ReportGroupKind::Portfolio, 69, "accounts.accnum", "P-1", "S-1"},
        {"holdings", ReportGroupKind::Portfolio, 54, "accounts.accnum", "P-1", "S-1"},
        {"performance, gross of fees", ReportGroupKind::Portfolio, 59, "accounts.accnum", "P-1", "S-1",
         "perffees.profit", true},
        {"performance by security", ReportGroupKind::Portfolio, 75, "accounts.accnum", "P-1", "S-1", nullptr, true},
        {"assets under management", ReportGroupKind::Managerial, 102, "accounts.accnum", "P-1", "S-1",
         "managedassets.total"},
        {"account summary", ReportGroupKind::Account, 15, "accounts.accnum", "P-1", "S-1"},
        {"billing account summary", ReportGroupKind::Billing, 7, "billing.accnum", "PB-1", "SB-1"},
    };
    struct Run {
        const char* name;
        int userId;
        Visibility visibility;
        QStringList shown;   ///< which of the two, by the case's account numbers
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString column = QString::fromLatin1(c.column);
        QStringList fields{column};
        if (c.figure)
            fields << QString::fromLatin1(c.figure);
        const qint32 id = stored({.group = c.group, .type = c.kind, .detailFields = fields});
        const QString pat = QString::fromLatin1(c.pat);
        const QString sam = QString::fromLatin1(c.sam);
        // UserID 0 means no employee was picked, so the result is all that the visibility allows:
        // both accounts, or only Sam's for a user limited to employee 9. Picking employee 9 as a
        // user limited to employee 5 leaves nothing. A kind with one row per run names only the
        // first account, Pat's.
        const Run runs[] = {
            {"Sam's employee", 9, Visibility::everyone(), {sam}},
            {"Pat's employee", 5, Visibility::everyone(), {pat}},
            {"every employee", 0, Visibility::everyone(), c.onePerRun ? QStringList{pat} : QStringList{pat, sam}},
            {"every employee the user may see", 0, Visibility::owners({9}), {sam}},
            {"an employee the user may not see", 9, Visibility::owners({5}), {}},
        };
        for (const Run& r : runs) {
            SCOPED_TRACE(r.name);
            ScriptedMessages messages;
            // The account list is empty on purpose, so that the employee alone selects. The period
            // ends on 31 March 2024, the day of the balance rows inserted above; another end could
            // leave the managed assets report without its history.
            shell::ReportParameters p = parameters({}, QDate(2024, 1, 1), QDate(2024, 3, 31));
            p.UserID = r.userId;
            ReportRun run(services(r.visibility));
            ASSERT_TRUE(run.Start(code(c.group), id, p));
            QStringList shown = rowsOf(*run.ReportData(), {column});
            // An account can fill several rows, such as one for each of its trades, and the order
            // differs by kind. Duplicates go and the rest is sorted, so the expected lists must
            // stand in sorted order, Pat's number before Sam's.
            shown.removeDuplicates();
            shown.sort();
            EXPECT_EQ(shown, r.shown);
        }
    }
}

// Runs the maturity schedule on a bond bought for an account that also holds a stock. It covers
// the whole path, from the held lot through the year read off the expiration date to the column
// made for that year, then a past day without a price, then a layout that cannot hold the columns.
TEST_P(ReportRunTest, MaturityScheduleListsHeldLotsInTheirYearColumns)
{
    db().Execute("INSERT INTO choices (tag, Descrpn, idx, Map) VALUES ('prodtypes', 'Corporate', 4, 4)");
    // The cache is replaced and loaded after the insert, so that it knows the new product type.
    // The bond below is stored with type 4, which the row just added describes.
    choices = std::make_unique<ChoiceCache>(db());
    choices->LoadChoices(QStringLiteral("prodtypes"));
    // The expiration date of 1 June 2031 is what gives the lot its year, 2031. The price is dated
    // today, so a run for today has one, while a run for an earlier day finds none.
    const qint32 bond = qint32(db().insertReturningKey(
        "INSERT INTO products (symbol, prod_cat_sectype, price, factor, price_date, expiration_date) "
        "VALUES ('BOND', 4, ?, 1, ?, ?)",
        {QVariant::fromValue(*Price::parse(QStringLiteral("1"))), QDateTime(QDate::currentDate(), QTime(0, 0)),
         QDateTime(QDate(2031, 6, 1), QTime(0, 0))}));
    const QVariant price = QVariant::fromValue(*Price::parse(QStringLiteral("1")));
    const QDateTime bought(QDate(2024, 2, 1), QTime(0, 0));
    // An open lot: the quantity on hand equals the 5000 bought. The price is written to all four
    // price columns and both factors are 1, so no adjustment comes into the figures.
    db().Execute("INSERT INTO trans (acc_id, prod_id, typeoftrans, transdate, carrydate, bsquant, qonhand, "
                 "unitprice, carryprice, UnitPriceAdj, CarryPriceAdj, origmortfactor, currmortfactor) "
                 "VALUES (?, ?, 0, ?, ?, 5000, 5000, ?, ?, ?, ?, 1, 1)",
                 {accountPat, bond, bought, bought, price, price, price, price});

    // The year and the quantity are the two templates the schedule copies for each year. Without
    // them the run is refused, as the end of this test shows.
    const qint32 schedule = stored({.group = ReportGroupKind::Portfolio, .type = 52,
                                    .detailFields = {QStringLiteral("maturitypos.nMaturityYear"),
                                                     QStringLiteral("maturitypos.fDispQuant"),
                                                     QStringLiteral("products.symbol")}});
    ScriptedMessages messages;
    ReportRun run(services());
    ASSERT_TRUE(run.Start(code(ReportGroupKind::Portfolio), schedule, parameters({accountPat})));
    EXPECT_TRUE(run.noRowsReason().isEmpty()) << run.noRowsReason().toStdString();
    EXPECT_TRUE(run.parameters().StartDate.isNull()) << "held at the end, whatever the start";
    EXPECT_EQ(rowsOf(*run.ReportData(), {QStringLiteral("products.symbol"), QStringLiteral("maturitypos.nMaturityYear")}),
              QStringList{QStringLiteral("BOND|2031")})
        << "the stock is never in the schedule";
    // The stored layout has no control of this name. Finding it proves that the run itself laid
    // out the year columns from the years in its data.
    EXPECT_NE(run.ARReport()->section(Section::Detail).control(QStringLiteral("YearValue2031")), nullptr);
    EXPECT_TRUE(messages.texts().isEmpty());

    // Of a past day the bond has no price row, and the schedule says so.
    QList<positions::MissingPrice> shown;
    ReportRunServices past = services();
    // The callback copies the lines out while the run is calling it. It captures a local by
    // reference, so the variable has to outlive the run.
    past.showMissingPrices = [&](const positions::MissingPriceList& list) { shown = list.lines(); };
    ReportRun then(past);
    ASSERT_TRUE(then.Start(code(ReportGroupKind::Portfolio), schedule, parameters({accountPat}, QDate(), QDate(2024, 6, 28))));
    EXPECT_EQ(rowsOf(*then.ReportData(), {QStringLiteral("products.symbol")}), QStringList{QStringLiteral("BOND")});
    // A missing price names the product, its symbol and the day asked for. The bond still gets its
    // row in the schedule: the lack of a price is reported and does not remove the lot.
    EXPECT_EQ(shown, (QList<positions::MissingPrice>{{bond, QStringLiteral("BOND"), QDate(2024, 6, 28)}}));

    // A layout without its year and value templates stops the run.
    const qint32 broken = stored({.group = ReportGroupKind::Portfolio, .type = 52});
    ReportRun refused(services());
    EXPECT_FALSE(refused.Start(code(ReportGroupKind::Portfolio), broken, parameters({accountPat})));
    // The same message recorder has been in place since the first run of this test and was empty
    // after it, so exactly one text in it is the refusal of this layout.
    EXPECT_EQ(messages.texts().size(), 1);
}

// Prices one position for several end days. A price row counts only for its own day: it is not
// carried forward, not even to the next day. A position without a price is kept at value 0 and
// goes on the list of missing prices, and no message box appears.
TEST_P(ReportRunTest, APositionsReportOfAPastDayIsPricedOnThatDayAndListsWhatHasNoPriceThere)
{
    // S-1 holds 5 ACME from 5 March 2024; the one price row is of 30 April.
    db().Execute("INSERT INTO price (prod_id, price_date, price, factor) VALUES (?, ?, ?, 1)",
                 {product, QDate(2024, 4, 30).startOfDay(), QVariant::fromValue(*Price::parse(QStringLiteral("12.5")))});
    const qint32 id = stored({.group = ReportGroupKind::Portfolio,
                              .type = 3,
                              .detailFields = {QStringLiteral("products.symbol"), QStringLiteral("openpos.fMarketVal")}});
    struct Case {
        const char* name;
        QDate end;
        const char* value;
        bool listed;
    };
    // On 30 April the value is 5 x 12.5 = 62.5. On 1 May the same row no longer counts, so the
    // value is 0 and ACME is listed. For today the figure is 62.5 again, but it comes from the
    // price kept with the product, not from the price table.
    const Case cases[] = {
        {"the price's own day", QDate(2024, 4, 30), "62.5", false},
        {"the day after", QDate(2024, 5, 1), "0", true},
        {"a month after", QDate(2024, 5, 31), "0", true},
        {"before any price", QDate(2024, 3, 31), "0", true},
        {"today: the product's own price", QDate::currentDate(), "62.5", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedMessages messages;
        QList<positions::MissingPrice> shown;
        ReportRunServices s = services();
        s.showMissingPrices = [&](const positions::MissingPriceList& list) { shown = list.lines(); };
        ReportRun run(s);
        ASSERT_TRUE(run.Start(code(ReportGroupKind::Portfolio), id, parameters({accountSam}, QDate(), c.end)));
        // The account's cash and debt lines beside it are not priced.
        catalog::RptContainer& rc = *run.ReportData();
        QStringList held;
        // The rows of ACME are collected into a list instead of reading just the first one, so the
        // comparison below also fails when the position is absent or appears twice.
        for (rc.MoveFirst(); !rc.eof(); rc.MoveNext())
            if (rc.Cols(QStringLiteral("products.symbol")).toString() == QLatin1String("ACME")) {
                // The value may arrive as a Currency or as a plain number. Both are turned into
                // Currency text, so that 62.5 compares equal whichever form the column holds.
                const QVariant value = rc.Cols(QStringLiteral("openpos.fMarketVal"));
                held << (value.metaType() == QMetaType::fromType<Currency>() ? value.value<Currency>()
                                                                               : Currency::fromDouble(value.toDouble()))
                            .toString();
            }
        EXPECT_EQ(held, QStringList{Currency::parse(QString::fromLatin1(c.value))->toString()});
        // The day on the list must be the end date of the run, since that is the day whose price
        // was looked for. A case that has its price expects an empty list, which also holds if the
        // callback is never called.
        const QList<positions::MissingPrice> missing =
            c.listed ? QList<positions::MissingPrice>{{product, QStringLiteral("ACME"), c.end}} : QList<positions::MissingPrice>{};
        EXPECT_EQ(shown, missing);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    }

    // A report of the window that prices nothing, on the engine the past day's
    // positions left their list in, shows none.
    ReportRunServices s = services();
    // Counts the calls instead of keeping the lines, because the question is now whether a list is
    // shown a second time.
    int shownLists = 0;
    s.showMissingPrices = [&](const positions::MissingPriceList&) { ++shownLists; };
    ReportRun positions(s);
    ASSERT_TRUE(positions.Start(code(ReportGroupKind::Portfolio), id, parameters({accountSam}, QDate(), QDate(2024, 5, 1))));
    ASSERT_EQ(shownLists, 1);
    const qint32 summary = stored({.group = ReportGroupKind::Portfolio, .type = 69,
                                   .detailFields = {QStringLiteral("accounts.accnum")}, .display = PortfolioDisplayKind::TaxLots});
    shell::ReportParameters later = parameters({accountSam}, QDate(), QDate(2024, 5, 1));
    // Hands over the engine of the positions report, which has the missing price of 1 May in it.
    // The end date has to be the same for the engine to be shared; the assertion on the two
    // engines makes sure that the final count really tests a shared one.
    later.DataObj = toDataObj(positions.GetData());
    ReportRun transactions(s);
    ASSERT_TRUE(transactions.Start(code(ReportGroupKind::Portfolio), summary, later));
    ASSERT_EQ(transactions.engine(), positions.engine());
    EXPECT_EQ(shownLists, 1);
}

// When the set-up finds no account, the run still starts and shows an empty report. The user sees
// one message, and the report gives the same text as its reason. An unknown account and one
// outside the user's visibility are treated alike.
TEST_P(ReportRunTest, ASetUpThatFindsNothingShowsItsMessageAndNoRows)
{
    const qint32 id = stored({.group = ReportGroupKind::Portfolio, .type = 3});
    struct Case {
        const char* name;
        shell::ReportParameters parameters;
    };
    const QList<Case> cases = {
        {"no such account", parameters({999999})},
        {"an account the user may not see", parameters({accountSam})},
    };
    for (const Case& c : cases) {
        ScriptedMessages messages;
        ReportRun run(services(Visibility::owners({5})));
        ASSERT_TRUE(run.Start(code(ReportGroupKind::Portfolio), id, c.parameters)) << c.name << ": the report still shows";
        EXPECT_EQ(run.ReportData()->RecordCount(), 0) << c.name;
        // A failed set-up is neither marked as loaded nor offered to other reports. If it were, a
        // later report of the window would take over an engine with nothing in it.
        EXPECT_FALSE(run.portDataLoaded()) << c.name << ": a restart sets up again";
        EXPECT_EQ(run.GetData().engine, nullptr) << c.name << ": nothing to share";
        ASSERT_EQ(messages.texts().size(), 1) << c.name;
        EXPECT_EQ(messages.texts().front(), run.noRowsReason()) << c.name;
    }
}

// A selection the engine refuses (here a database error while it positions
// the lots) shows the engine's reason, and the report says it shows no rows
// instead of passing for an empty one.
TEST_P(ReportRunTest, ASelectionTheEngineRefusesShowsItsReasonAndNoRows)
{
    // ACME has been split: positioning its lots as of a past day reads the splits again.
    db().Execute("UPDATE products SET beensplit = ? WHERE id = ?", {true, product});
    const QDate pastEnd(2024, 6, 28);
    struct Case {
        const char* name;
        int type;
        const char* failure;
    };
    const Case cases[] = {
        {"positions", 3, "An error has occurred while creating the open position type of report.\n"},
        {"holdings", 54, "An error has occurred while creating the Holdings report."},
    };
    // Each report shares the set-up of a transaction summary of its window,
    // which positions nothing.
    const qint32 summary = stored({.group = ReportGroupKind::Portfolio, .type = 69,
                                   .detailFields = {QStringLiteral("accounts.accnum")}});
    // The set-ups stay alive until the end of the test, because the loop below shares and compares
    // their engines. Each case gets its own, so the failure of one selection cannot touch the
    // engine of the next.
    std::vector<std::unique_ptr<ReportRun>> setUp;
    for (const Case& c : cases) {
        setUp.push_back(std::make_unique<ReportRun>(services()));
        ASSERT_TRUE(setUp.back()->Start(code(ReportGroupKind::Portfolio), summary, parameters({accountPat}, QDate(), pastEnd)))
            << c.name;
    }
    // The order matters. The set-ups need the database intact, so the table goes only after all of
    // them have run. From here on, positioning the lots of the split product fails as soon as it
    // reads the splits.
    db().Execute("DROP TABLE split");
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const qint32 id = stored({.group = ReportGroupKind::Portfolio, .type = c.type,
                                  .detailFields = {QStringLiteral("products.symbol")}});
        shell::ReportParameters again = parameters({accountPat}, QDate(), pastEnd);
        // The shared engine means that no new set-up is made, so the one error left to happen is
        // in the selection. The check that both runs have the same engine guards this; without it,
        // a failing set-up could pass for the case under test.
        again.DataObj = toDataObj(setUp[i]->GetData());
        ScriptedMessages messages;
        ReportRun run(services());
        ASSERT_TRUE(run.Start(code(ReportGroupKind::Portfolio), id, again)) << c.name;
        ASSERT_EQ(run.engine(), setUp[i]->engine()) << c.name << ": the set-up is shared, the selection runs again";
        EXPECT_EQ(run.ReportData()->RecordCount(), 0) << c.name;
        ASSERT_EQ(messages.texts().size(), 1) << c.name;
        // Only the start of the message is compared. The text for positions ends in a line break
        // in the table, and whatever follows it is left open.
        EXPECT_TRUE(messages.texts().front().startsWith(QString::fromLatin1(c.failure)))
            << c.name << ": " << messages.texts().front().toStdString();
        EXPECT_FALSE(run.noRowsReason().isEmpty()) << c.name;
        EXPECT_EQ(run.ARReport()->notes(), QStringList{run.noRowsReason()}) << c.name << ": the report says why it is empty";
    }
}

// This kind asks for an objective before it runs. The question comes up with the objective of the
// first item preset, and a cancelled question makes Start return false.
TEST_P(ReportRunTest, AModelReportAsksForItsObjective)
{
    const qint32 id = stored({.group = ReportGroupKind::Portfolio, .type = 76});
    struct Case {
        const char* name;
        QList<int> items;
        int answer;
        int preset;
        bool shown;
    };
    // An answer of -1 stands for cancelling, and a preset of -1 for nothing chosen in advance.
    // With Sam's account first the preset is 2, with Pat's it is 4, so only the first item counts.
    // The last case answers 3 against a preset of 4 and runs.
    const QList<Case> cases = {
        {"cancelled: the run stops", {accountPat}, -1, 4, false},
        {"the first item's objective is preset", {accountSam, accountPat}, -1, 2, false},
        {"no items: nothing preset", {}, -1, -1, false},
        {"chosen: the report runs", {accountPat}, 3, 4, true},
    };
    for (const Case& c : cases) {
        objectiveAnswer = c.answer;
        // Set to -2, which no case expects, before each run. A run that never asks then fails the
        // check, instead of passing on the value left by the case before.
        objectiveAsked = -2;
        ReportRun run(services());
        EXPECT_EQ(run.Start(code(ReportGroupKind::Portfolio), id, parameters(c.items)), c.shown) << c.name;
        EXPECT_EQ(objectiveAsked, c.preset) << c.name;
    }
}

// Follows the data that one run hands to the next through DataObj. Portfolio reports share an
// engine when their periods agree, even across kinds; blotter reports share the container with its
// rows. It also checks that restarts keep a shared engine and that ending one run leaves the other
// its data.
TEST_P(ReportRunTest, ReportsOfOneWindowShareTheirData)
{
    // Portfolio reports of one period share the loaded engine, whatever their kind.
    const qint32 open = stored({.group = ReportGroupKind::Portfolio, .type = 3});
    const qint32 summary =
        stored({.group = ReportGroupKind::Portfolio, .type = 69, .detailFields = {QStringLiteral("accounts.accnum")},
                .display = PortfolioDisplayKind::TaxLots});
    ReportRun first(services());
    ASSERT_TRUE(first.Start(code(ReportGroupKind::Portfolio), open, parameters({accountPat})));
    ASSERT_NE(first.engine(), nullptr);
    // Asks for Sam's account on purpose while the shared data holds Pat's. The start is null, like
    // the one the positions report was left with, so the periods agree and the engine is taken
    // over.
    shell::ReportParameters later = parameters({accountSam}, QDate());
    later.DataObj = toDataObj(first.GetData());
    ReportRun second(services());
    ASSERT_TRUE(second.Start(code(ReportGroupKind::Portfolio), summary, later));
    EXPECT_EQ(second.engine(), first.engine());
    EXPECT_TRUE(second.dataShared());
    // Two rows of P-1 are Pat's two trades. The shared engine keeps the accounts it was loaded
    // with, and the account asked for in the second run has no effect.
    EXPECT_EQ(rowsOf(*second.ReportData(), {QStringLiteral("accounts.accnum")}), (QStringList{"P-1", "P-1"}))
        << "the first report's accounts";
    // The positions' engine has no start: a report from a start sets up its own.
    shell::ReportParameters fromStart = parameters({accountSam}, QDate(2020, 1, 1));
    // The same data is offered again, but a start of 1 January 2020 does not fit an engine without
    // one. The run declines it, loads its own, and so shows the account it was asked for: the
    // single trade of S-1.
    fromStart.DataObj = toDataObj(first.GetData());
    ReportRun third(services());
    ASSERT_TRUE(third.Start(code(ReportGroupKind::Portfolio), summary, fromStart));
    ASSERT_NE(third.engine(), nullptr);
    EXPECT_NE(third.engine(), first.engine());
    EXPECT_FALSE(third.dataShared());
    EXPECT_EQ(third.engine()->givenStart(), QDate(2020, 1, 1));
    EXPECT_EQ(rowsOf(*third.ReportData(), {QStringLiteral("accounts.accnum")}), (QStringList{"S-1"}));
    // A performance report of the period of a report before it takes that
    // report's engine, and keeps it on a reload though its run writes the
    // period it measured into its dates.
    const qint32 gross = stored({.group = ReportGroupKind::Portfolio, .type = 59});
    shell::ReportParameters midMonth = parameters({accountPat}, QDate(2024, 1, 15));
    ReportRun trades(services());
    ASSERT_TRUE(trades.Start(code(ReportGroupKind::Portfolio), summary, midMonth));
    midMonth.DataObj = toDataObj(trades.GetData());
    ReportRun performance(services());
    ASSERT_TRUE(performance.Start(code(ReportGroupKind::Portfolio), gross, midMonth));
    ASSERT_EQ(performance.engine(), trades.engine());
    // The reload has to judge the period by what was asked for, 15 January, and not by the dates
    // the run wrote back. Comparing with the written dates would find a different period and drop
    // the shared engine.
    ASSERT_TRUE(performance.Restart());
    EXPECT_EQ(performance.engine(), trades.engine()) << "a reload keeps the engine it shares";
    // Kept as a plain pointer only to compare addresses after the restart. It is never followed.
    positions::GetPortData* engine = first.engine();
    ASSERT_TRUE(first.Restart());
    EXPECT_EQ(first.engine(), engine) << "a restart keeps its engine";

    // Other reports of one kind share the container and what it read.
    const qint32 blotterA = stored({.detailFields = BlotterColumns});
    // A narrower layout than the first blotter's, so the two reports differ in columns and still
    // use one container.
    const qint32 blotterB = stored({.detailFields = {QStringLiteral("tradeblotter.bsquant")}});
    ReportRun one(services());
    ASSERT_TRUE(one.Start(code(ReportGroupKind::TradeBlotter), blotterA, blotterItems({})));
    shell::ReportParameters again = blotterItems({});
    again.DataObj = toDataObj(one.GetData());
    // Must come after the first run has read its rows and before the second starts. With the table
    // empty, the 10, 5 and 1 found below can only come from the shared container.
    db().Execute("DELETE FROM trans");  // the second report reads nothing again
    ReportRun two(services());
    ASSERT_TRUE(two.Start(code(ReportGroupKind::TradeBlotter), blotterB, again));
    EXPECT_EQ(two.ReportData(), one.ReportData());
    EXPECT_EQ(rowsOf(*two.ReportData(), {QStringLiteral("tradeblotter.bsquant")}), (QStringList{"10", "5", "1"}));

    // Ending twice must do no harm. The first call lets go of the container and clears the shared
    // flag; the second finds nothing left to release.
    two.End();
    two.End();
    EXPECT_EQ(two.ReportData(), nullptr);
    EXPECT_FALSE(two.dataShared());
    EXPECT_NE(one.ReportData(), nullptr) << "the first report keeps what it shared";
}

// ---- the maturity schedule's columns -----------------------------------------

class MaturityColumnsSource : public ReportFieldSource {
public:
    // Knows only the two columns the schedule works with. Any other alias or name yields no value,
    // which tells the report that the field does not exist.
    std::optional<ReportFieldInfo> field(const QString& alias, const QString& name) const override
    {
        if (alias != QLatin1String("maturitypos"))
            return std::nullopt;
        if (name == QLatin1String("nMaturityYear"))
            return ReportFieldInfo{FieldType::YearNumber, 0};
        if (name == QLatin1String("fDispQuant"))
            return ReportFieldInfo{FieldType::QuantityAmount, 2};
        return std::nullopt;
    }
    // The remaining functions are pure plumbing for the interface. They return empty results,
    // since laying out the year columns is tested here without field lists or code texts.
    QList<ReportFieldColumn> reportFields() const override { return {}; }
    QString codeText(const QString&, const QString&, const QVariant&) const override { return {}; }
    QImage codeImage(const QString&, const QString&, int) const override { return {}; }
};

// A report layout built in memory, for calling the column set-up without a database or a run. The
// order of members matters: the report is constructed with a reference to the fields and later
// points at the data, so both must be declared before it and thus outlive it. Copying the struct
// would leave the copy's report pointing at the original.
struct MaturityLayout {
    MaturityColumnsSource fields;
    catalog::RptContainer data;
    ActiveReport1 report{fields};

    // Each flag places one template: the year in the page header, the value in the detail section,
    // the sum in the report footer. Leaving one out builds the incomplete layouts that must be
    // refused.
    MaturityLayout(bool year, bool value, bool sum)
    {
        report.ReportData = &data;
        for (const char* name : {"ReportHeader", "PageHeader", "Detail"})
            report.AddSection(QString::fromLatin1(name));
        report.paper = PageSetup{};
        // A data column is entered in three places: as a control in its section, as the report's
        // link between that control and the field, and as a field of the container. Section and
        // control name tie the first two together, so they have to match.
        auto place = [&](int section, const char* name, const char* column, int left) {
            EngineControl c;
            c.Name = QString::fromLatin1(name);
            c.box = QRect(left, 0, 1000, 250);
            c.DataField = QString::fromLatin1(column);
            report.section(section).addControl(c);
            report.AddControl({.section = report.section(section).Name, .control = c.Name,
                               .field = QString::fromLatin1(column)});
            data.AddField(QString::fromLatin1(column));
        };
        // Both templates are 1000 wide but start at different places, 500 and 300. The year
        // columns keep these offsets, so a wrong base shows up in the expected positions.
        if (year)
            place(Section::PageHeader, "dbField1", "maturitypos.nMaturityYear", 500);
        if (value)
            place(Section::Detail, "dbField2", "maturitypos.fDispQuant", 300);
        if (sum) {
            EngineControl c;
            c.Name = QStringLiteral("dbField3");
            c.box = QRect(300, 0, 1000, 250);
            c.DataField = QStringLiteral("SUM({maturitypos.fDispQuant})");
            EngineControl& placed = report.section(Section::ReportFooter).addControl(c);
            // The summary gets a field name of its own, returned here, and the footer control is
            // linked to that name as a calculated field instead of to the SUM text.
            const QString summed = report.AddSummaryControl(QStringLiteral("ReportFooter"), placed.DataField, placed, true, 0);
            report.AddControl({.section = QStringLiteral("ReportFooter"), .control = c.Name, .field = summed,
                               .calculated = true});
        }
    }
    // Gives the visible controls of a section whose names start with the prefix, as name@left, in
    // the order the section holds them. Hidden templates are left out, so the result is what would
    // be seen on the page.
    QStringList placed(int section, const QString& prefix) const
    {
        QStringList out;
        for (const EngineControl& c : report.section(section).controls())
            if (c.Name.startsWith(prefix) && c.Visible)
                out << QStringLiteral("%1@%2").arg(c.Name).arg(c.box.left());
        return out;
    }
};

// Each year from first to last gets a copy of the templates, moved right by the template's width
// plus a gap. The templates themselves are hidden, the page is turned to landscape, and the print
// width follows the paper as long as the columns fit.
TEST(MaturitySchedule, OneColumnPerYear)
{
    struct Case {
        const char* name;
        int first;
        int last;
        bool sum;
        QStringList years;
        QStringList values;
        QStringList sums;
    };
    // A first year above the last, 3000 and 0, stands for no lots at all: no column is made, yet
    // the layout succeeds. For six years the step is 1000 + 20 = 1020, so 2030 stands at 500 + 5 x
    // 1020 = 5600 in the header and at 300 + 5 x 1020 = 5400 in the detail.
    const Case cases[] = {
        {"no maturing lots", 3000, 0, true, {}, {}, {}},
        {"one year at the templates' places", 2030, 2030, true, {"Year2030@500"}, {"YearValue2030@300"},
         {"YearValueSum2030@300"}},
        {"six years, 20 twips apart", 2025, 2030, false,
         {"Year2025@500", "Year2026@1520", "Year2027@2540", "Year2028@3560", "Year2029@4580", "Year2030@5600"},
         {"YearValue2025@300", "YearValue2026@1320", "YearValue2027@2340", "YearValue2028@3360", "YearValue2029@4380",
          "YearValue2030@5400"},
         {}},
    };
    for (const Case& c : cases) {
        ScriptedMessages messages;
        MaturityLayout m(true, true, c.sum);
        ASSERT_TRUE(ConfigureForMaturitySchedule(m.report, m.data, c.first, c.last)) << c.name;
        EXPECT_EQ(m.placed(Section::PageHeader, QStringLiteral("Year")), c.years) << c.name;
        EXPECT_EQ(m.placed(Section::Detail, QStringLiteral("YearValue")), c.values) << c.name;
        EXPECT_EQ(m.placed(Section::ReportFooter, QStringLiteral("YearValueSum")), c.sums) << c.name;
        EXPECT_FALSE(m.report.section(Section::PageHeader).control(QStringLiteral("dbField1"))->Visible) << c.name;
        EXPECT_FALSE(m.report.section(Section::Detail).control(QStringLiteral("dbField2"))->Visible) << c.name;
        EXPECT_GT(m.report.paper.width, m.report.paper.height) << c.name << ": landscape";
        EXPECT_EQ(m.report.PrintWidth, m.report.paper.printWidth()) << c.name;
        EXPECT_TRUE(messages.texts().isEmpty()) << c.name;
        // Only the case of the single year 2030 has first equal to last, so the control asked for
        // by name below exists. Its heading is stored both as a number and as text.
        if (c.first == c.last) {
            const EngineControl* year = m.report.section(Section::PageHeader).control(QStringLiteral("Year2030"));
            EXPECT_EQ(year->Value.toInt(), 2030);
            EXPECT_EQ(year->DataValue, QStringLiteral("2030"));
        }
    }

    // Years beyond the paper widen the page to the last column.
    MaturityLayout wide(true, true, true);
    ASSERT_TRUE(ConfigureForMaturitySchedule(wide.report, wide.data, 2020, 2040));
    // The last of 21 columns starts at 500 + 20 x 1020 = 20900 and is 1000 wide, so the print
    // width becomes 21900. The header column sets it, because it starts 200 further right than the
    // value below it.
    EXPECT_EQ(wide.report.PrintWidth, 500 + 20 * 1020 + 1000);
}

// Takes away one template at a time. Either gap alone is enough for the refusal, with the same
// single message, and a sum in the footer does not make up for a missing value template.
TEST(MaturitySchedule, ALayoutWithoutItsTemplatesIsRefused)
{
    for (const auto& [year, value] : {std::pair{true, false}, std::pair{false, true}}) {
        ScriptedMessages messages;
        MaturityLayout m(year, value, true);
        EXPECT_FALSE(ConfigureForMaturitySchedule(m.report, m.data, 2025, 2026));
        ASSERT_EQ(messages.texts().size(), 1);
        EXPECT_EQ(messages.texts().front(),
                  QStringLiteral("The Maturity Schedule report is not configure properly.  It MUST contain a data "
                                 "field representing both maturity Year and Value!"));
    }
}

// The limit is on the distance between the years, not on the number of columns. 2024 to 2124 is a
// distance of 100 and passes with 101 columns; 2125 is one too far. One mistyped expiration date
// would otherwise ask for thousands of columns.
TEST(MaturitySchedule, ASpanBeyondACenturyIsRefusedBeforeAnyColumn)
{
    struct Case {
        const char* name;
        int first;
        int last;
        QString message; // empty: laid out
    };
    const Case cases[] = {
        {"a century after the first year", 2024, 2124, {}},
        {"a year past the century", 2024, 2125,
         QStringLiteral("The maturity schedule cannot show maturities up to 2125: it shows one column a year for at "
                        "most 100 years after the first maturity (2024). Check the expiration dates.")},
        {"an expiration typed as 9999", 2024, 9999,
         QStringLiteral("The maturity schedule cannot show maturities up to 9999: it shows one column a year for at "
                        "most 100 years after the first maturity (2024). Check the expiration dates.")},
    };
    for (const Case& c : cases) {
        ScriptedMessages messages;
        MaturityLayout m(true, true, true);
        // Copied before the call, since the column set-up changes the report's own paper when it
        // turns the page.
        const PageSetup paper = m.report.paper;
        const QString lastYear = QStringLiteral("Year%1").arg(c.last);
        if (c.message.isEmpty()) {
            ASSERT_TRUE(ConfigureForMaturitySchedule(m.report, m.data, c.first, c.last)) << c.name;
            EXPECT_TRUE(messages.texts().isEmpty()) << c.name;
            ASSERT_NE(m.report.section(Section::PageHeader).control(lastYear), nullptr) << c.name;
            // For 2124 this is 500 + 100 x 1020 + 1000 = 103500. A century of columns is allowed
            // to run far beyond the paper.
            EXPECT_EQ(m.report.PrintWidth, 500 + (c.last - c.first) * 1020 + 1000) << c.name;
            continue;
        }
        EXPECT_FALSE(ConfigureForMaturitySchedule(m.report, m.data, c.first, c.last)) << c.name;
        EXPECT_EQ(messages.texts(), QStringList{c.message}) << c.name;
        // Refused before the page turns or any year gets its column.
        EXPECT_EQ(m.placed(Section::PageHeader, QStringLiteral("Year")), QStringList{}) << c.name;
        // The templates are hidden only once the columns are made. A refused layout has to stay as
        // it was, with its template visible and its paper not turned.
        EXPECT_TRUE(m.report.section(Section::PageHeader).control(QStringLiteral("dbField1"))->Visible) << c.name;
        EXPECT_EQ(m.report.paper.width, paper.width) << c.name;
    }
}

// A page is scaled down only when an item reaches past the right margin, and never enlarged. The
// margin lies at 12240 - 1440 = 10800, and an item ending exactly there keeps the scale of 1. For
// 23040 the numbers give 12240 / (23040 + 1440) = 0.5.
TEST(PagePrinting, APageWiderThanItsPaperIsScaledToFit)
{
    struct Case {
        const char* name;
        qint32 right;
        double scale;
    };
    const Case cases[] = {{"inside the margin", 10000, 1.0}, {"on the margin", 10800, 1.0}, {"twice as wide", 23040, 0.5}};
    for (const Case& c : cases) {
        ReportPage page;
        page.paper = PageSetup{};  // 12240 wide, 1440 margins
        PageItem item;
        // The box starts at the left margin and its width is the wanted right edge less that
        // margin, so it ends at the edge named in the case.
        item.box = QRect(1440, 1440, c.right - 1440, 250);
        page.items.push_back(item);
        EXPECT_DOUBLE_EQ(PagePainter::fitToPaper(page), c.scale) << c.name;
    }
}

} // namespace

namespace {

// A suite of its own over the same fixture. Tests belong to the suite they name, so the ones above
// do not run again here, and this class needs its own line for the engines.
class ScheduleReportRunTest : public ReportRunTest {};
TAVRELL_BOTH_ENGINES(ScheduleReportRunTest);

// The daily schedule asks for its print options first. Confirming them runs the report; closing
// the question makes Start return false, and the report is not shown.
TEST_P(ScheduleReportRunTest, DailyScheduleRunsWithItsOptionsOrNotAtAll)
{
    Session session;
    // The one visible user has id 1, the same as the user the schedule is asked for below. The two
    // have to agree for the schedule to have a user to list.
    session.VisibleUsers = {{"Ann", 1, 0, false}};
    session.rights.setLevelRights(QString(245, u'1'));
    reports::ScheduleReportParams params;
    params.first = QDate(2026, 6, 15);
    params.last = QDate(2026, 6, 16);
    params.userId = 1;
    shell::ReportParameters p;
    // The schedule's parameters travel as text items, like the blotter's filter, with one flag for
    // each of 14 items.
    p.SetItems(params.toItems(), QList<int>(14, 0));
    // Two days with 19 slots each make 38 rows. No appointment is stored, so every row is an empty
    // slot.
    struct Case { const char* name; bool answer; bool started; int rows; };
    const Case cases[] = {
        {"options confirmed", true, true, 2 * 19},
        {"options closed", false, false, 0},
    };
    for (const Case& c : cases) {
        const qint32 id = stored({.group = ReportGroupKind::Daily, .type = 33});
        auto s = services();
        // Only a pointer is handed over, so the session is declared outside the loop and outlives
        // each run.
        s.schedule.session = &session;
        // Answers in place of the dialog: the preset options unchanged, or no value for a closed
        // dialog. The case is captured by reference, which holds because the run ends within the
        // same pass of the loop.
        s.schedule.printOptions = [&c](const reports::SchedulePrintOptions& preset) {
            return c.answer ? std::optional(preset) : std::nullopt;
        };
        ReportRun run(s);
        shell::ReportParameters runParameters = p;
        EXPECT_EQ(run.Start(code(ReportGroupKind::Daily), id, runParameters), c.started) << c.name;
        // A run that did not start has no container to look into, so the checks below would follow
        // a pointer that may be null.
        if (!c.started)
            continue;
        EXPECT_EQ(run.ReportData()->RecordCount(), c.rows) << c.name << ": the empty slots of two days";
        // The first day is given in the items, yet the run leaves its start date null and writes
        // only the last day, 16 June 2026, as its end.
        EXPECT_TRUE(run.parameters().StartDate.isNull()) << c.name;
        EXPECT_EQ(run.parameters().EndDate.date(), params.last) << c.name;
    }
}

} // namespace
