/*
 * Tests how AssignPerformanceData turns a finished PerformanceRun into rows of a result table: one
 * row for each month after the opening month end, or a single summary row. The fixture stores one
 * account with a stock; a run then comes either from the engine through nFirstPerformance or is
 * filled in by hand. Each test names the columns it wants through resultTable, lets the rows be
 * written, and reads the cells back as text. An engine set-up has to come first, since both the
 * run and the row writing take the engine. The last test saves the month-end history and checks
 * that it gives the same cells as the transactions.
 */
#include "performance/PerformanceRows.h"

#include "catalog/RptContainer.h"
#include "foundation/FieldFormat.h"
#include "performance/BalanceSave.h"
#include "performance/PerformanceFromTransactions.h"
#include "performance/PerformanceSelector.h"
#include "PerformanceOffice.h"
#include "positions/GetPortData.h"
#include "positions/TaxLotRows.h"

using namespace tavrell;
using namespace tavrell::performance;
using tavrell::test::perfMoney;
using tavrell::trading::TransType;

namespace {

using A = AccountHistoryValue;

/// Stands in for the report's record columns: notes which account was asked for.
class AccountColumnsProbe : public positions::ReportRecordColumns {
public:
    // One entry per call in call order, so the list shows how often the account columns were asked
    // for as well as for which account. It is not cleared between the cases of a test.
    QList<qint32> written;
    void writeAccount(catalog::RptContainer& rc, qint32 accountIndex, Currency) override
    {
        written << accountIndex;
        rc.setCols(QStringLiteral("accounts.Title"), QStringLiteral("the first account"));
    }
    void writeProduct(catalog::RptContainer&, qint32) override {}
    QString productsAlias() const override { return QStringLiteral("products"); }
};

/// A result table with `fields` under the alias `alias`, and the account title.
std::unique_ptr<catalog::RptContainer> resultTable(const QString& alias, const QStringList& fields)
{
    auto rc = std::make_unique<catalog::RptContainer>();
    // The probe writes accounts.Title on each writeAccount call, so the field is added whichever
    // fields the test names.
    rc->AddField(QStringLiteral("accounts.Title"));
    for (const QString& f : fields)
        rc->AddField(alias + u'.' + f);
    return rc;
}

// Turns a cell into text the tests can compare. An invalid variant becomes <empty>, which keeps a
// cell without a value apart from one holding an empty string: an unused index has the name "" but
// the return <empty>.
QString shown(const QVariant& v)
{
    if (!v.isValid())
        return QStringLiteral("<empty>");
    // The exact type decides, not mere convertibility: another type that happens to convert to
    // Currency must not be shown with two decimals.
    if (v.canConvert<Currency>() && v.metaType() == QMetaType::fromType<Currency>())
        return v.value<Currency>().toString(2);
    if (v.metaType() == QMetaType::fromType<double>())
        return QString::number(v.toDouble(), 'f', 4);
    return v.toString();
}

/// One account holding a stock, valued from its transactions.
class PerformanceRowsTest : public test::PerformanceEngineTest {
protected:
    qint32 stock = 0;
    qint32 funds = 0;
    qint32 account = 0;
    AccountColumnsProbe probe;

    // A skip or a fatal failure in the base SetUp only returns from that function, so it is tested
    // again here before products and trades are stored.
    void SetUp() override
    {
        PerformanceEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        stock = addProduct("STOCK", 0);
        funds = addProduct("***FUNDS***", 2);
        account = addAccount(QDate(2002, 1, 1));
        // The 100 paid in are spent by the purchase of 10 at 10 two days later. Cash is therefore
        // zero at the month ends tested, and the account is worth its stock alone.
        addTrade(account, TransType::FundsIn, funds, QDate(2002, 6, 1), 100, "1");
        addTrade(account, TransType::Purchase, stock, QDate(2002, 6, 3), 10, "10");
    }

    // Sets up the engine for the one account and computes the run with the transaction path
    // supplied. With no saved balance rows the figures come from the trades; once a test has saved
    // a complete history, the same call takes that instead.
    PerformanceRun run(const QDate& start, const QDate& end, PerformanceRequest request = {})
    {
        setUpAccounts({account}, start, end);
        // The assertion inside setUpAccounts leaves only that function, so a failed set-up has to
        // be caught here before the engine is used.
        if (HasFatalFailure())
            return {};
        return nFirstPerformance(*engine, db(), request, FillPerformanceFromTransactions);
    }

    /// A run of one month by hand: a start value of 1000, contributions of
    /// 200, withdrawals of 100 and fees of 50, an end value of 1250.
    PerformanceRun byHand(bool net)
    {
        PerformanceRun r;
        r.result = 1;
        // Two month ends make two periods: 0 holds the opening values and 1 the month of January.
        r.monthEnds = 2;
        r.openingMonthEnd = QDate(2002, 12, 31);
        r.closingMonthEnd = QDate(2003, 1, 31);
        r.reportStart = QDate(2003, 1, 1);
        r.values.vInitializePerformance(2, {});
        // The opening date and value go in before vSetMember(1), because the setters write to the
        // period that is current.
        r.values.vSetDate(QDateTime(r.openingMonthEnd, QTime(0, 0)));
        r.values.vSetValue(perfMoney("1000"), perfCode(A::MarketValue), 0);
        r.values.vSetMember(1);
        r.values.vSetDate(QDateTime(r.closingMonthEnd, QTime(0, 0)));
        r.values.vSetValue(perfMoney("1250"), perfCode(A::MarketValue), 0);
        r.values.vSetValue(perfMoney("200"), perfCode(A::Contributions), 0);
        // Withdrawals and fees are stored here as positive amounts; the summary row is expected to
        // show them as -100.00 and -50.00.
        r.values.vSetValue(perfMoney("100"), perfCode(A::Withdrawals), 0);
        r.values.vSetValue(perfMoney("50"), perfCode(A::Fees), 0);
        // Comes last, once both periods hold their amounts, because the results are worked out
        // from them. The second argument decides whether fees count against the result.
        r.values.CalculatePerformance(false, net);
        return r;
    }

    // Reads from the record the table stands on, so a MoveFirst or MoveNext has to come before it.
    QString cell(const catalog::RptContainer& rc, const QString& column) { return shown(rc.Cols(column)); }
};

// The opening month end, 31 December 2002, is the base of the first month and gets no row of its
// own, so 13 month ends leave 12 rows. The stock rises once, from 10 to 11 in January, which makes
// January the one month with a gain.
TEST_P(PerformanceRowsTest, ThirteenMonthEndsGiveTwelveDetailRows)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    addPrice(stock, QDate(2002, 12, 31), "10");
    for (qint32 m = 1; m <= 12; ++m)
        addPrice(stock, QDate(2003, m, QDate(2003, m, 1).daysInMonth()), "11");
    PerformanceRun r = run(QDate(2003, 1, 1), QDate(2003, 12, 31));
    ASSERT_EQ(r.result, 1) << r.messages.join(u'|').toStdString();
    ASSERT_EQ(r.monthEnds, 13);
    auto rc = resultTable("perfmonthlyirr", {"end_date", "period_value", "period_profit", "avg_capital", "period_irr",
                                             "cum_twr", "compindex_value", "compindex_irr", "compindex_twr"});
    // The false asks for the monthly rows; the other tests pass true for the summary row. The
    // period returned runs from the day after the opening month end to the closing month end.
    const PerformancePeriod period = AssignPerformanceData(*rc, r, *engine, db(), false, &probe);
    EXPECT_EQ(period.start, QDate(2003, 1, 1));
    EXPECT_EQ(period.end, QDate(2003, 12, 31));
    ASSERT_EQ(rc->RecordCount(), 12);
    rc->MoveFirst();
    for (qint32 m = 1; m <= 12; ++m, rc->MoveNext()) {
        SCOPED_TRACE(m);
        EXPECT_EQ(rc->Cols("perfmonthlyirr.end_date").toDateTime().date(), QDate(2003, m, QDate(2003, m, 1).daysInMonth()));
        EXPECT_EQ(cell(*rc, "perfmonthlyirr.period_value"), "110.00");
        // January: 10 x 10 = 100 grows to 10 x 11 = 110, which is 10 percent. From February on the
        // value stays at 110, so the month's return is zero while the cumulative one stays at 10.
        EXPECT_EQ(cell(*rc, "perfmonthlyirr.period_irr"), m == 1 ? "10.0000" : "0.0000");
        EXPECT_EQ(cell(*rc, "perfmonthlyirr.cum_twr"), "10.0000");
        EXPECT_EQ(cell(*rc, "perfmonthlyirr.period_profit"), m == 1 ? "10.00" : "0.00");
        // With no money moving in or out, the average capital is the value the month began with:
        // 100 for January, 110 for each later month.
        EXPECT_EQ(cell(*rc, "perfmonthlyirr.avg_capital"), m == 1 ? "100.00" : "110.00");
        // No comparative index: nothing to compare with.
        EXPECT_EQ(cell(*rc, "perfmonthlyirr.compindex_irr"), "<empty>");
    }
    // The monthly rows carry no account columns.
    EXPECT_TRUE(probe.written.isEmpty());
}

TEST_P(PerformanceRowsTest, SummaryAmountsGrossAndNetOfFees)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // The runs of this test are made by hand and do not touch the engine, but
    // AssignPerformanceData takes one. A single set-up over the same January serves both cases.
    setUpAccounts({account}, QDate(2003, 1, 1), QDate(2003, 1, 31));
    ASSERT_FALSE(HasFatalFailure());
    struct Case {
        const char* name;
        bool net;
        const char* profit;
    };
    // profit = 1250 - (-100) - 200 - 1000, the fees added back gross of fees.
    const Case cases[] = {{"net of fees", true, "150.00"}, {"gross of fees", false, "200.00"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PerformanceRun r = byHand(c.net);
        auto rc = resultTable("perffees", PerfSummaryAmountFields() + QStringList{"twr", "years"});
        AssignPerformanceData(*rc, r, *engine, db(), true, &probe);
        ASSERT_EQ(rc->RecordCount(), 1);
        rc->MoveFirst();
        EXPECT_EQ(cell(*rc, "perffees.start_value"), "1000.00");
        EXPECT_EQ(cell(*rc, "perffees.contributions"), "200.00");
        EXPECT_EQ(cell(*rc, "perffees.withdrawals"), "-100.00");
        EXPECT_EQ(cell(*rc, "perffees.fees"), "-50.00");
        EXPECT_EQ(cell(*rc, "perffees.end_value"), "1250.00");
        // Equal to 1250 - 1000 - 200 + 100 + 50. The fees are added back here in both cases, so
        // unlike the profit it does not change between net and gross.
        EXPECT_EQ(cell(*rc, "perffees.unreal_gl"), "200.00");
        EXPECT_EQ(cell(*rc, "perffees.profit"), c.profit);
        EXPECT_EQ(cell(*rc, "accounts.Title"), "the first account");
    }
    // One call for each of the two cases, both for the first loaded account, index 0.
    EXPECT_EQ(probe.written, (QList<qint32>{0, 0}));
}

TEST_P(PerformanceRowsTest, ComparativeIndexColumns)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 spx = addProduct("SPX", 0);
    const qint32 dji = addProduct("DJI", 0);
    // Has to be stored before run(), which sets up the engine and computes the indexes from the
    // account's row.
    db().Execute("UPDATE files SET index1 = ?, index2 = ? WHERE id = ?", {spx, dji, account});
    for (const QDate& day : {QDate(2002, 12, 31), QDate(2003, 1, 31)})
        addPrice(stock, day, "10");
    // SPX goes from 100 to 110, a gain of 10 percent. DJI goes from 200 to 190 in the first case,
    // a loss of 5 percent.
    addPrice(spx, QDate(2002, 12, 31), "100");
    addPrice(spx, QDate(2003, 1, 31), "110");
    addPrice(dji, QDate(2002, 12, 31), "200");
    struct Case {
        const char* name;
        bool djiPriced;
        QStringList expected; ///< index1 to index3: sec, twr, ann
    };
    // The growth factor goes in, not the percentage: 1.1 for +10 percent and 0.95 for -5 percent.
    // As the expected text comes from AnnualizedPercent itself, the test checks which factor and
    // dates are used, not the formula.
    const QString year = QString::number(AnnualizedPercent(1.1, QDate(2003, 1, 1), QDate(2003, 1, 31)), 'f', 4);
    const QString yearDown = QString::number(AnnualizedPercent(0.95, QDate(2003, 1, 1), QDate(2003, 1, 31)), 'f', 4);
    const Case cases[] = {
        {"two indexes, the third unused and without returns", true,
         {"SPX", "10.0000", year, "DJI", "-5.0000", yearDown, "", "<empty>", "<empty>"}},
        {"an index not computed is shown empty", false,
         {"SPX", "10.0000", year, "DJI", "<empty>", "<empty>", "", "<empty>", "<empty>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases depend on their order: the first stores the January price of DJI and the
        // second deletes it again. The delete starts after 1 January 2003, so the opening price
        // stays and just the closing one is lacking.
        if (c.djiPriced)
            addPrice(dji, QDate(2003, 1, 31), "190");
        else
            db().Execute("DELETE FROM price WHERE prod_id = ? AND price_date > ?", {dji, atMidnight(QDate(2003, 1, 1))});
        PerformanceRun r = run(QDate(2003, 1, 1), QDate(2003, 1, 31));
        ASSERT_EQ(r.result, 1) << r.messages.join(u'|').toStdString();
        QStringList fields;
        // Builds the names in the order of Case::expected: index1_sec, index1_twr, index1_ann,
        // then the same for index2 and index3.
        for (int k = 1; k <= 3; ++k)
            for (const char* what : {"sec", "twr", "ann"})
                fields << QStringLiteral("index%1_%2").arg(k).arg(QLatin1String(what));
        auto rc = resultTable("perffees", fields);
        AssignPerformanceData(*rc, r, *engine, db(), true, &probe);
        rc->MoveFirst();
        QStringList got;
        for (const QString& f : fields)
            got << cell(*rc, "perffees." + f);
        EXPECT_EQ(got, c.expected);
    }
}

// SPX stands in slots 0 and 2 with different returns, so the answers 12.0 and 4.0 show that the
// later slot wins. A symbol found without a return (DJI) and one not found at all (RUT) give the
// same empty answer.
TEST_P(PerformanceRowsTest, GetIndexReturnTakesTheLastEntryOfTheSymbol)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    PerfSummaryRow row;
    row.indexes[0] = {"SPX", 10.0, 3.0};
    row.indexes[1] = {"DJI", std::nullopt, std::nullopt};
    row.indexes[2] = {"SPX", 12.0, 4.0};
    row.indexes[3] = {"NDX", 1.0, 0.5};
    struct Case {
        const char* symbol;
        bool annualized;
        std::optional<double> expected;
    };
    const Case cases[] = {{"SPX", false, 12.0}, {"SPX", true, 4.0}, {"DJI", false, std::nullopt},
                          {"NDX", true, 0.5},   {"", false, std::nullopt}, {"RUT", false, std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbol);
        EXPECT_EQ(GetIndexReturn(c.symbol, row, c.annualized), c.expected);
    }
    // An account with one index: the slots it leaves empty have no return.
    PerfSummaryRow one;
    one.indexes[0] = {"SPX", 10.0, 3.0};
    EXPECT_EQ(GetIndexReturn(QString(), one, false), std::nullopt);
    EXPECT_EQ(GetIndexReturn(QString(), one, true), std::nullopt);
}

TEST_P(PerformanceRowsTest, YearsAndPrefixedColumns)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    for (qint32 m = 0; m <= 12; ++m) {
        // Counting months from the first day keeps addMonths from shortening a date; the line
        // below then moves to the month's last day. This gives the 13 month ends from December
        // 2002 to December 2003.
        const QDate day = QDate(2002, 12, 1).addMonths(m);
        addPrice(stock, QDate(day.year(), day.month(), day.daysInMonth()), "10");
    }
    const QStringList fields{"years", "twr_ann", "equity_twr_ann", "equity_end_value", "equity_twr", "cash_end_value",
                             "fixed_start_value"};
    struct Case {
        const char* name;
        bool withAssets;
        QStringList expected;
    };
    // The report period is the whole of 2003, exactly one year.
    const QString years = FormatFieldValue(1.0, FieldType::Number, 3, true) + QStringLiteral(" Years");
    // The price stays at 10, so the returns are zero and the equity class ends at 10 x 10 = 100.
    // equity_twr_ann stays empty even with the classes: the annualized return is expected for the
    // whole account alone.
    const Case cases[] = {
        {"with the asset classes", true, {years, "0.0000", "<empty>", "100.00", "0.0000", "0.00", "0.00"}},
        // Without the class series there is nothing to show under a class.
        {"without them", false, {years, "0.0000", "<empty>", "<empty>", "<empty>", "<empty>", "<empty>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PerformanceRun r = run(QDate(2003, 1, 1), QDate(2003, 12, 31), {.netOfFees = true, .withAssets = c.withAssets});
        ASSERT_EQ(r.result, 1) << r.messages.join(u'|').toStdString();
        auto rc = resultTable("assetperffees", fields);
        const PerformancePeriod period = AssignPerformanceData(*rc, r, *engine, db(), true, &probe);
        EXPECT_EQ(period.start, QDate(2003, 1, 1));
        rc->MoveFirst();
        QStringList got;
        for (const QString& f : fields)
            got << cell(*rc, "assetperffees." + f);
        EXPECT_EQ(got, c.expected);
    }
    EXPECT_EQ(years, FormatFieldValue(1.0, FieldType::Number, 3, true) + " Years");
}

TEST_P(PerformanceRowsTest, ARunThatComputedNothingWritesNoRow)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    setUpAccounts({account}, QDate(2003, 1, 1), QDate(2003, 1, 31));
    ASSERT_FALSE(HasFatalFailure());
    // The history is incomplete and no transaction path is given.
    PerformanceRun r = nFirstPerformance(*engine, db(), {});
    // Makes sure the run really computed nothing, as otherwise the row count below would test
    // something else.
    ASSERT_EQ(r.result, 0);
    auto rc = resultTable("perffees", {"start_value"});
    AssignPerformanceData(*rc, r, *engine, db(), true, &probe);
    EXPECT_EQ(rc->RecordCount(), 0);
}

TEST_P(PerformanceRowsTest, AnIndexColumnThatIsNoWholeNumberNamesNoIndex)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // Only an engine without typed columns can hold such a value.
    if (GetParam() == Engine::PostgreSQL)
        GTEST_SKIP();
    // A text and a fraction: neither may be turned into a product id, for instance by cutting 2.5
    // down to 2.
    for (const QVariant& stored : {QVariant(QStringLiteral("S&P")), QVariant(2.5)}) {
        SCOPED_TRACE(stored.toString().toStdString());
        db().Execute("UPDATE files SET index1 = ? WHERE id = ?", {stored, account});
        PerformanceRun r = run(QDate(2003, 1, 1), QDate(2003, 1, 31));
        ASSERT_EQ(r.result, 1) << r.messages.join(u'|').toStdString();
        // Zero means no index. The run itself still succeeds, so a bad index column does not cost
        // the account its own figures.
        EXPECT_EQ(r.values.indexProductId(0), 0);
        auto rc = resultTable("perffees", {"index1_sec", "index1_twr"});
        AssignPerformanceData(*rc, r, *engine, db(), true, &probe);
        rc->MoveFirst();
        EXPECT_EQ(cell(*rc, "perffees.index1_sec"), "");
    }
}

// Computes the same quarter twice, from saved month ends and from the trades, and compares each
// summary cell. The trades cover a partial sale with fees, a bond, a dividend, a managerial fee
// and a withdrawal, so that most kinds of amount take part.
TEST_P(PerformanceRowsTest, HistoryAndTransactionsAgreeToTheCent)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 bond = addProduct("BOND", 1);
    addTrade(account, TransType::FundsIn, funds, QDate(2002, 6, 1), 10000, "1");
    const qint32 lot = addTrade(account, TransType::Purchase, stock, QDate(2002, 7, 1), 100, "10.37", 0, false, "7.5");
    addTrade(account, TransType::Sale, stock, QDate(2003, 2, 10), 40, "14.21", lot, false, "3.25");
    // 33 x 97.125 = 3205.125 falls between two cents, so a difference in rounding between the two
    // ways could show.
    addTrade(account, TransType::Purchase, bond, QDate(2003, 1, 17), 33, "97.125");
    addTrade(account, TransType::DividendIncome, stock, QDate(2003, 1, 20), 30.55, "1");
    addTrade(account, TransType::FeeManagerial, funds, QDate(2003, 3, 5), 25.13, "1");
    addTrade(account, TransType::FundsOut, funds, QDate(2003, 3, 20), 400, "1");
    const char* stockPrices[] = {"11.13", "12.01", "13.37", "15.5"};
    const char* bondPrices[] = {"96", "97.5", "98.25", "99.125"};
    // The nth price of each list belongs to the nth month end, from 31 December 2002 to 31 March
    // 2003.
    for (qint32 p = 0; p < 4; ++p) {
        addPrice(stock, test::FirstQuarterEnds[p], stockPrices[p]);
        addPrice(bond, test::FirstQuarterEnds[p], bondPrices[p]);
    }
    BalanceSaveRequest save;
    save.accountId = account;
    // Starts in December because the run opens on 31 December 2002 and needs a saved row for that
    // month end too. December to March makes the 4 months checked below.
    save.start = QDate(2002, 12, 1);
    save.end = QDate(2003, 3, 31);
    save.visibility = Visibility::everyone();
    const BalanceSaveResult saved = DoBalanceSave(db(), *choices, save);
    ASSERT_EQ(saved.status, BalanceSaveStatus::Done) << saved.message.toStdString();
    ASSERT_EQ(saved.monthsSaved, 4);

    QStringList fields;
    // The empty prefix stands for the whole account, the other three for its asset classes.
    for (const char* prefix : {"", "equity_", "fixed_", "cash_"})
        for (const QString& f : PerfSummaryAmountFields() + QStringList{"twr"})
            fields << QLatin1String(prefix) + f;
    fields << "twr_ann" << "years";
    const auto summary = [&](bool fromHistory) {
        PerformanceRun r = run(QDate(2003, 1, 1), QDate(2003, 3, 31), {.netOfFees = true, .withAssets = true});
        EXPECT_EQ(r.result, 1) << r.messages.join(u'|').toStdString();
        // Proves which source was used; without this check two runs from the same source would
        // agree trivially.
        EXPECT_EQ(r.fromHistory, fromHistory);
        auto rc = resultTable("assetperffees", fields);
        AssignPerformanceData(*rc, r, *engine, db(), true, &probe);
        rc->MoveFirst();
        QStringList cells;
        // The field name goes into the text, so a failed comparison says which column differs.
        for (const QString& f : fields)
            cells << f + '=' + cell(*rc, "assetperffees." + f);
        return cells;
    };
    const QStringList history = summary(true);
    // The saved run has to be taken before this. With the balance rows gone, the same request
    // falls back to the transactions.
    db().Execute("DELETE FROM balance");
    const QStringList transactions = summary(false);
    EXPECT_EQ(transactions, history);
    // Something moved: the comparison is not of empty rows.
    EXPECT_FALSE(history.contains("real_gl=0.00"));
    // QStringList::contains compares whole entries, so this looks at the whole account's cell; an
    // entry such as equity_unreal_gl=0.00 does not match.
    EXPECT_FALSE(history.contains("unreal_gl=0.00"));
}

} // namespace

TAVRELL_BOTH_ENGINES(PerformanceRowsTest);
