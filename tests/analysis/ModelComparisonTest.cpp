// Holdings set against a model portfolio (report kinds 76 to 79) as the
// report run gathers them, the exact arithmetic of the money to move, and
// the model's set-up: its edits, its limits and its save.
#include "ScreeningFixture.h"

#include "analysis/ModelComparison.h"
#include "analysis/ModelSetup.h"
#include "catalog/RptContainer.h"
#include "positions/TaxLotRows.h"
#include "support/ScriptedMessages.h"

#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::analysis;
using namespace tavrell::reports;
using namespace tavrell::test;
using trading::ModelLevel;

namespace {

// Parses from text so that no binary fraction gets into the test amounts. The result is
// dereferenced unchecked, so the text must be a valid amount.
Currency exactAmount(const char* text)
{
    return *Currency::parse(QString::fromLatin1(text));
}

TEST(ModelTargetAmountTest, ATargetOfATotalIsRoundedOnceToCents)
{
    struct Case {
        const char* name;
        const char* percent;
        const char* total;
        const char* expected;
    };
    // The one rounding shows in 12.4 % of 0.04, which is 0.00496 and so 0.00. Rounding to four
    // decimals on the way would make it 0.0050 and then 0.01. The negative total mirrors the case
    // of 12.5 %: -0.005 goes to -0.01.
    const Case cases[] = {
        {"the worked example", "60", "500", "300.00"},
        {"a third", "33.3333", "100", "33.33"},
        {"a half cent rounds away from zero", "12.5", "0.04", "0.01"},
        {"below a half cent", "12.4", "0.04", "0.00"},
        {"a negative total", "12.5", "-0.04", "-0.01"},
        {"four decimals of percent", "0.0001", "1000000", "1.00"},
        {"nothing", "0", "123456.78", "0.00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(targetAmount(exactAmount(c.percent), exactAmount(c.total)), exactAmount(c.expected))
            << c.name << ": " << c.percent << " % of " << c.total;
    // 100000 % is a thousand times the total, more than the type can hold: an exception has to
    // come, not a wrapped amount.
    EXPECT_THROW(targetAmount(exactAmount("100000"), Currency::largest()), AmountOutOfRange);
}

// Adds a second product and the model gatherers to the fixture's holdings. Tests write their
// targets with target(), run a report from modelReport() and compare the text that modelRows()
// makes of it.
class ModelComparisonTest : public ScreeningFixture {
protected:
    ReportGatherers gatherers;
    // Id of the fixed income product, known once SetUp has created it.
    qint32 fixed = 0;
    static constexpr int Growth = 4; // the investment objective of Pat's account

    void SetUp() override
    {
        ScreeningFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The codes have to match the constants used elsewhere: 4 is Growth, under which target()
        // files its rows, and 3 is the type FIXED is created with.
        db().Execute("INSERT INTO choices (tag, Descrpn, idx, Map) VALUES ('invobj', 'Growth', 4, 0)");
        db().Execute("INSERT INTO choices (tag, Descrpn, idx, Map) VALUES ('invobj', 'Income', 2, 0)");
        db().Execute("INSERT INTO choices (tag, Descrpn, idx, Map) VALUES ('prodtypes', 'Bond', 3, 5)");
        // ACME (equity, 12.50): Pat 11, Sam 5, 200.00 in all; FIXED (fixed income, 30.00): Pat 10, 300.00.
        fixed = newProduct("FIXED", "30", 3, 1);
        buy(accountPat, fixed, QDate(2024, 2, 1), 10, "25");
        // User 5 is also the default of target(), which is how the run finds the rows a test
        // writes. The cache is passed as a plain pointer and stays the property of the fixture.
        addModelGatherers(gatherers, {.userId = [] { return qint32(5); }, .choices = choices.get()});
        // The answer given when the run asks for an objective. A test sets another one to play a
        // different choice, or -1 for a cancelled question.
        objectiveAnswer = Growth;
    }
    // Writes one line of a model. What the item holds depends on the level: a name such as Equity
    // for asset classes, a code in text form for product types, the product's id in text form for
    // securities.
    void target(ModelLevel level, const QString& item, double percent, int objective = Growth, qint32 user = 5)
    {
        db().Execute("INSERT INTO modeling (userid, modeltag, Field, FieldType, Value) VALUES (?, ?, ?, ?, ?)",
                     {user, QString::number(objective), item, int(level), percent});
    }
    ReportRunServices modelRun()
    {
        ReportRunServices s = services();
        s.gatherers = &gatherers;
        return s;
    }
    // Asks for more fields than modelRows() prints; the objective, the asset class and the title
    // are read singly by the asset class test.
    qint32 modelReport(int kind, PortfolioDisplayKind display)
    {
        return stored({.group = ReportGroupKind::Portfolio, .type = kind,
                       .detailFields = {"accounts.accnum", "products.symbol", "model.target", "model.cash_needed",
                                        "model.fMarketVal", "model.inv_obj", "products.prod_cat_asset",
                                        "products.secname"},
                       .display = display});
    }
    /// "account|symbol|target|cash needed" of every row, amounts to the cent.
    static QStringList modelRows(catalog::RptContainer& rc)
    {
        QStringList rows;
        for (rc.MoveFirst(); !rc.eof(); rc.MoveNext()) {
            const QVariant needed = rc.Cols(QStringLiteral("model.cash_needed"));
            rows << QStringLiteral("%1|%2|%3|%4")
                        .arg(rc.Cols(QStringLiteral("accounts.accnum")).toString(),
                             rc.Cols(QStringLiteral("products.symbol")).toString())
                        .arg(rc.Cols(QStringLiteral("model.target")).toDouble())
                        .arg(needed.value<Currency>().toString(2));
        }
        rc.MoveFirst();
        return rows;
    }
};
TAVRELL_BOTH_ENGINES(ModelComparisonTest);

TEST_P(ModelComparisonTest, AssetClassesCompareTheWholeRunAsOnePortfolio)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // The two targets add up to 70, which leaves the 30 % that appear as an entry of their own.
    target(ModelLevel::AssetClass, "Equity", 60);
    target(ModelLevel::AssetClass, "Direct", 10);
    struct Case {
        const char* name;
        PortfolioDisplayKind display;
        QStringList rows;
    };
    // Total 500.00: equity holds 200.00 against 300.00 wanted, so every equity
    // row shows 100.00 to add; fixed income has no target; direct and what the
    // targets leave ("Unspecified", 30 %) get rows of their own.
    const Case cases[] = {
        {"aggregated", PortfolioDisplayKind::AggregatesByProduct,
         {"P-1|ACME|60|100.00", "P-1|FIXED|0|-300.00", "S-1|ACME|60|100.00", "P-1|Cash|0|0.00",
          "P-1|Debt|0|0.00", "||30|150.00", "||10|50.00"}},
        {"tax lots", PortfolioDisplayKind::TaxLots,
         {"P-1|ACME|60|100.00", "P-1|ACME|60|100.00", "P-1|FIXED|0|-300.00", "S-1|ACME|60|100.00",
          "P-1|Cash|0|0.00", "P-1|Debt|0|0.00", "||30|150.00", "||10|50.00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedMessages messages;
        ReportRun run(modelRun());
        ASSERT_TRUE(run.Start(code(ReportGroupKind::Portfolio), modelReport(ModelByAssetClassKind, c.display),
                              parameters({accountPat, accountSam})));
        EXPECT_EQ(objectiveAsked, Growth) << "the first account's objective is offered";
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
        QStringList rows = modelRows(*run.ReportData());
        // The engine's lot order is its own: compare the holdings as a set, the rest in order.
        QStringList expected = c.rows;
        // The last four rows are cash, debt, the unassigned rest and the unheld class. They stay
        // out of the sort, so their order is tested.
        std::sort(rows.begin(), rows.end() - 4);
        std::sort(expected.begin(), expected.end() - 4);
        EXPECT_EQ(rows, expected);
        catalog::RptContainer& rc = *run.ReportData();
        rc.MoveFirst();
        EXPECT_EQ(rc.Cols(QStringLiteral("model.inv_obj")).toString(), QStringLiteral("Growth"));
        EXPECT_FALSE(run.parameters().StartDate.isValid()) << "dated by its end alone";
        // The unheld direct row carries its asset class for the report's grouping.
        rc.MoveLast();
        EXPECT_EQ(rc.Cols(QStringLiteral("products.prod_cat_asset")).toInt(), 3);
        // Lines without a product are titled by their entry.
        EXPECT_EQ(rc.Cols(QStringLiteral("products.secname")).toString(), QStringLiteral("Direct"));
        rc.MovePrevious();
        EXPECT_EQ(rc.Cols(QStringLiteral("products.secname")).toString(), QStringLiteral("Unspecified"));
    }
}

TEST_P(ModelComparisonTest, SecuritiesSetEachLotAgainstItsProductsTargetAndListModelProductsNobodyHolds)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // In the model but in no account, so it can appear just as a line of its own: 20 % of 500.00
    // is 100.00 still to buy.
    const qint32 wanted = newProduct("WANTED", "8");
    // At this level the entry is the product's id as text, not its symbol.
    target(ModelLevel::Product, QString::number(product), 50);
    target(ModelLevel::Product, QString::number(wanted), 20);
    ScriptedMessages messages;
    ReportRun run(modelRun());
    ASSERT_TRUE(run.Start(code(ReportGroupKind::Portfolio), modelReport(ModelBySecurityKind, PortfolioDisplayKind::TaxLots),
                          parameters({accountPat, accountSam})));
    QStringList rows = modelRows(*run.ReportData());
    // 50 % of 500.00 less each lot's own value; FIXED is not in the model.
    QStringList holdings = rows.mid(0, 4);
    std::sort(holdings.begin(), holdings.end());
    // The 250.00 wanted are set against each lot by itself. Pat's lot of 10 is worth 125.00 and
    // leaves 125.00, the lot of 1 is worth 12.50 and leaves 237.50, Sam's 5 are worth 62.50 and
    // leave 187.50.
    EXPECT_EQ(holdings, (QStringList{"P-1|ACME|50|125.00", "P-1|ACME|50|237.50", "P-1|FIXED|0|-300.00",
                                     "S-1|ACME|50|187.50"}));
    // The targets of 50 and 20 leave 30 %, and 30 % of 500.00 is the 150.00 on the line without a
    // name.
    EXPECT_EQ(rows.mid(4), (QStringList{"P-1|Cash|0|0.00", "P-1|Debt|0|0.00", "||30|150.00",
                                        "|WANTED|20|100.00"}));
}

TEST_P(ModelComparisonTest, ProductTypesAndSectorsGroupByTheirCodes)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    struct Case {
        const char* name;
        double stocks;
        double bonds;
        QStringList holdings;
        QStringList cashAndDebt;
    };
    const Case cases[] = {
        // Stocks: 125.00 wanted less 200.00 held; bonds: 375.00 less 300.00.
        // Targets adding up to 100: "Unspecified" has none and no row.
        {"targets adding up to 100", 25, 75, {"P-1|ACME|25|-75.00", "P-1|FIXED|75|75.00", "S-1|ACME|25|-75.00"},
         {"P-1|Cash|0|0.00", "P-1|Debt|0|0.00"}},
        // 50 % left "Unspecified", which only the cash and debt lines (no
        // product type, worth 0.00) fall to: 50 % of 500.00 is still to be
        // bought, as for an entry nothing matches at all.
        {"an entry holding only lines worth nothing", 25, 25,
         {"P-1|ACME|25|-75.00", "P-1|FIXED|25|-175.00", "S-1|ACME|25|-75.00"},
         {"P-1|Cash|50|250.00", "P-1|Debt|50|250.00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database, so the targets of the case before have to go or they would
        // add to the new ones.
        db().Execute("DELETE FROM modeling");
        target(ModelLevel::ProductType, "1", c.stocks);
        target(ModelLevel::ProductType, "3", c.bonds);
        ScriptedMessages messages;
        ReportRun run(modelRun());
        ASSERT_TRUE(run.Start(code(ReportGroupKind::Portfolio),
                              modelReport(ModelByProductTypeKind, PortfolioDisplayKind::AggregatesByProduct),
                              parameters({accountPat, accountSam})));
        QStringList rows = modelRows(*run.ReportData());
        // Three holdings and the two lines for cash and debt. In neither case does the unassigned
        // rest get a row of its own, so a sixth row would be an error.
        ASSERT_EQ(rows.size(), 5);
        // Sorts the holdings alone; cash and debt are compared in their order.
        QStringList holdings = rows.mid(0, 3);
        std::sort(holdings.begin(), holdings.end());
        EXPECT_EQ(holdings, c.holdings);
        EXPECT_EQ(rows.mid(3), c.cashAndDebt);
    }
}

TEST_P(ModelComparisonTest, ACancelledObjectiveEndsTheReportWithoutData)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // Plays the user leaving the objective question without an answer. Start has to return false,
    // as there is no model to compare with.
    objectiveAnswer = -1;
    ReportRun run(modelRun());
    EXPECT_FALSE(run.Start(code(ReportGroupKind::Portfolio),
                           modelReport(ModelByAssetClassKind, PortfolioDisplayKind::AggregatesByProduct),
                           parameters({accountPat})));
}

/// Record columns that fail at the n-th account they write.
class FailingRecords : public positions::ReportRecordColumns {
public:
    explicit FailingRecords(int failAt) : m_failAt(failAt) {}
    void writeAccount(catalog::RptContainer&, qint32, Currency) override
    {
        // Counts before it compares, so the failing call is included in written(). A limit far
        // above the number of rows, such as 1000, makes a writer that just counts.
        if (++m_written == m_failAt)
            throw DbError(DbError::Kind::Other, QStringLiteral("the account row could not be read"));
    }
    // Products are let through unwritten: the failures under test come from the account rows.
    void writeProduct(catalog::RptContainer&, qint32) override {}
    QString productsAlias() const override { return QStringLiteral("products"); }
    int written() const { return m_written; }

private:
    int m_failAt;
    int m_written = 0;
};

TEST_P(ModelComparisonTest, AFailurePartWayLeavesNoRows)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    target(ModelLevel::AssetClass, "Equity", 60);
    // Works on the engine directly, without a report run, so that a record writer that fails can
    // be put in. The order matters: set-up first, then the appraisal that provides the positions,
    // then the comparison.
    positions::GetPortData engine(db(), *choices);
    positions::SetupRequest request;
    request.accounts = {accountPat, accountSam};
    request.end = QDate::currentDate();
    request.visibility = Visibility::everyone();
    ASSERT_EQ(engine.SetUp(request), positions::SetupResult::SetUp);
    ASSERT_GT(engine.nFirstAppraisal(positions::AppraisalType::AllOpening, false, false), 0);
    // Loaded for the same user and objective that target() wrote its row under.
    const trading::ModelTargets model = trading::LoadModel(db(), {.userId = 5, .objective = Growth}, *choices);
    catalog::RptContainer rc;
    rc.AddField(QStringLiteral("model.target"), false, false);
    rc.AddField(QStringLiteral("model.cash_needed"), false, false);
    // A first pass that succeeds. It finds out how many account rows there are, so that the loop
    // can fail at the last one, and it fills the container.
    FailingRecords counting(1000);
    ASSERT_TRUE(AssignModelData(engine, rc, counting, model, {.reportKind = ModelByAssetClassKind}).ok);
    const int written = counting.written();
    ASSERT_GE(written, 2);
    // The first, the second and the last account row: a failure before, amid and after most of the
    // rows.
    for (const int failAt : {1, 2, written}) {
        FailingRecords records(failAt);
        // Engine and container are used again from the pass before. The container starts the first
        // round with rows in it, so the zero count below shows that old rows go as well as those
        // of the failed pass.
        const ModelComparisonResult result =
            AssignModelData(engine, rc, records, model, {.reportKind = ModelByAssetClassKind, .aggregate = true});
        EXPECT_FALSE(result.ok) << "failing at account row " << failAt;
        // The failure comes back as a result with the error's text behind a prefix; the exception
        // does not leave the function.
        EXPECT_EQ(result.message, QStringLiteral("Modelling Error: the account row could not be read"));
        EXPECT_EQ(rc.RecordCount(), 0) << "failing at account row " << failAt;
    }
    // The same engine must still work after the failures, so nothing of them may stick to it.
    FailingRecords never(1000);
    EXPECT_TRUE(AssignModelData(engine, rc, never, model, {.reportKind = ModelByAssetClassKind}).ok);
    EXPECT_GT(rc.RecordCount(), 0);
}

// Tests the editing side of a model: load() reads it, setTarget(), addProduct() and
// removeProduct() change it in memory, save() writes it. What reached the table is read back with
// stored().
class ModelSetupTest : public ScreeningFixture {
protected:
    std::unique_ptr<ModelSetup> setup;
    void SetUp() override
    {
        ScreeningFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        db().Execute("INSERT INTO choices (tag, Descrpn, idx, Map) VALUES ('indsecs', 'Energy', 7, 10000)");
        // The objective has to exist for a save to write anything; the test that deletes it relies
        // on that.
        db().Execute("INSERT INTO choices (tag, Descrpn, idx, Map) VALUES ('invobj', 'Growth', 4, 0)");
        // Created after the inserts, for user 5, whose rows stored() reads.
        setup = std::make_unique<ModelSetup>(db(), 5, *choices);
    }
    // Reads the rows of user 5 and objective 4 as "level:entry=percent", for example
    // "0:Fixed=33.25". They are sorted by level and then by insertion. Within this class the name
    // hides the stored() that takes a report definition.
    QStringList stored()
    {
        QStringList rows;
        auto rs = db().OpenRecordset("SELECT Field, FieldType, Value FROM modeling WHERE userid = 5 AND modeltag = '4' "
                                     "ORDER BY FieldType, id");
        for (; !rs->eof(); rs->MoveNext())
            rows << QStringLiteral("%1:%2=%3")
                        .arg(rs->Cols("FieldType").toInt())
                        .arg(rs->Cols("Field").toString())
                        .arg(rs->Cols("Value").toDouble());
        return rows;
    }
    // The first entry of a level is the unassigned rest: 100 less the targets set on that level.
    double unspecified(ModelLevel level) const { return setup->model().level(level).first().target; }
    // Starts at 1 to leave out the unassigned rest at 0, and returns -1 if the key is not listed.
    // The index is what setTarget() and removeProduct() expect.
    int itemOf(ModelLevel level, const QString& key) const
    {
        const auto& items = setup->model().level(level);
        for (qsizetype i = 1; i < items.size(); ++i)
            if (items[i].key.toString() == key)
                return int(i);
        return -1;
    }
};
TAVRELL_BOTH_ENGINES(ModelSetupTest);

TEST_P(ModelSetupTest, ATargetRisesOnlyByWhatUnspecifiedLeavesAlsoWhenThatIsNothing)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    setup->load(4);
    const int equity = itemOf(ModelLevel::AssetClass, "Equity");
    const int fixedIncome = itemOf(ModelLevel::AssetClass, "Fixed");
    const int cash = itemOf(ModelLevel::AssetClass, "Cash");
    struct Case {
        const char* name;
        int item;
        const char* percent;
        ModelEdit result;
        double unspecifiedAfter;
    };
    // The cases are steps on one model and depend on their order. 60 and 40 use up the 100, so the
    // next two raises are refused, even one by 0.01. Lowering equity from 60 to 50.5 frees 9.5,
    // and a refused edit leaves the rest as it was.
    const Case cases[] = {
        {"equity to 60", equity, "60", ModelEdit::Done, 40},
        {"fixed to all that is left", fixedIncome, "40", ModelEdit::Done, 0},
        {"cash above a rest of 0", cash, "0.01", ModelEdit::OutOfRange, 0},
        {"equity above its own with nothing left", equity, "60.01", ModelEdit::OutOfRange, 0},
        {"equity down gives back", equity, "50.5", ModelEdit::Done, 9.5},
        {"negative", cash, "-1", ModelEdit::OutOfRange, 9.5},
        {"unspecified itself", 0, "5", ModelEdit::Unspecified, 9.5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(setup->setTarget(ModelLevel::AssetClass, c.item, exactAmount(c.percent)), c.result) << c.name;
        EXPECT_DOUBLE_EQ(unspecified(ModelLevel::AssetClass), c.unspecifiedAfter) << c.name;
    }
    // An entry can rise to its own target plus the rest, here 0 + 9.5 for cash.
    EXPECT_EQ(setup->upperLimit(ModelLevel::AssetClass, cash), exactAmount("9.5"));
    EXPECT_TRUE(setup->changed());
}

TEST_P(ModelSetupTest, AProductAddedTwiceIsListedOnceAndRemovingGivesItsTargetBack)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    setup->load(4);
    const int first = setup->addProduct(product, "ACME");
    EXPECT_EQ(setup->setTarget(ModelLevel::Product, first, exactAmount("15")), ModelEdit::Done);
    EXPECT_EQ(setup->addProduct(product, "ACME"), first) << "adding it again finds it to edit";
    // The unassigned rest counts as an entry, so one product makes two.
    EXPECT_EQ(setup->model().count(ModelLevel::Product), 2);
    setup->save();
    EXPECT_EQ(stored(), QStringList{QStringLiteral("3:%1=15").arg(product)});
    // Entry 0 is the rest itself and cannot be removed.
    EXPECT_EQ(setup->removeProduct(0), ModelEdit::Unspecified);
    EXPECT_EQ(setup->removeProduct(first), ModelEdit::Done);
    // The 15 go back to the rest in memory, which makes 100 again; the save above came before the
    // removal.
    EXPECT_DOUBLE_EQ(unspecified(ModelLevel::Product), 100);
}

TEST_P(ModelSetupTest, AProductDeletedWhileTheModelWasOpenIsNotWrittenBack)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 gone = newProduct("GONE");
    setup->load(4);
    const int kept = setup->addProduct(product, "ACME");
    ASSERT_EQ(setup->setTarget(ModelLevel::Product, kept, exactAmount("15")), ModelEdit::Done);
    const int deleted = setup->addProduct(gone, "GONE");
    ASSERT_EQ(setup->setTarget(ModelLevel::Product, deleted, exactAmount("25")), ModelEdit::Done);
    // Another workstation deletes the product, and the model rows naming it.
    db().Execute("DELETE FROM modeling WHERE FieldType = 3 AND Field = ?", {QString::number(gone)});
    db().Execute("DELETE FROM products WHERE id = ?", {gone});
    // The save has to leave out the product that no longer exists and still write the one that
    // does.
    setup->save();
    EXPECT_EQ(stored(), QStringList{QStringLiteral("3:%1=15").arg(product)});
    // What a comparison reads: the deleted product's share is unassigned again.
    const trading::ModelTargets model = trading::LoadModel(db(), {.userId = 5, .objective = 4}, *choices);
    // 100 less the 15 that were written. The 25 of the deleted product no longer take part.
    EXPECT_DOUBLE_EQ(model.level(ModelLevel::Product).first().target, 85);
}

TEST_P(ModelSetupTest, AnObjectiveDeletedWhileItsModelWasOpenGetsNoRowsBack)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    setup->load(4);
    ASSERT_EQ(setup->setTarget(ModelLevel::AssetClass, itemOf(ModelLevel::AssetClass, "Equity"), exactAmount("60")),
              ModelEdit::Done);
    // Another workstation deletes the objective, and its rows; the code is
    // free for the next objective added.
    db().Execute("DELETE FROM choices WHERE tag = 'invobj' AND idx = 4");
    db().Execute("DELETE FROM modeling WHERE modeltag = '4'");
    // False tells the caller that nothing was written. Rows written now would belong to whatever
    // objective takes over code 4.
    EXPECT_FALSE(setup->save());
    EXPECT_TRUE(stored().isEmpty()) << stored().join(u'|').toStdString();
    EXPECT_FALSE(setup->changed()) << "the edits have nothing left to be saved to";
}

TEST_P(ModelSetupTest, ASaveRewritesTheModelWholeKeepingTheHiddenSectorsAndDroppingZeros)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // A target on the sector level that the test does not edit. It must come through the save
    // unchanged.
    db().Execute("INSERT INTO modeling (userid, modeltag, Field, FieldType, Value) VALUES (5, '4', '7', 2, 12.5)");
    db().Execute("INSERT INTO modeling (userid, modeltag, Field, FieldType, Value) VALUES (5, '4', 'Equity', 0, 30)");
    // An older save left a product twice: the first row counts, once.
    db().Execute("INSERT INTO modeling (userid, modeltag, Field, FieldType, Value) VALUES (5, '4', ?, 3, 10)",
                 {QString::number(product)});
    db().Execute("INSERT INTO modeling (userid, modeltag, Field, FieldType, Value) VALUES (5, '4', ?, 3, 10)",
                 {QString::number(product)});
    // Another user's and another objective's rows stay.
    db().Execute("INSERT INTO modeling (userid, modeltag, Field, FieldType, Value) VALUES (9, '4', 'Equity', 0, 50)");
    db().Execute("INSERT INTO modeling (userid, modeltag, Field, FieldType, Value) VALUES (5, '2', 'Equity', 0, 50)");
    setup->load(4);
    // 90 and not 80: the second row for the same product takes nothing from the rest.
    EXPECT_DOUBLE_EQ(unspecified(ModelLevel::Product), 90);
    EXPECT_EQ(setup->model().count(ModelLevel::Product), 2);
    const int equity = itemOf(ModelLevel::AssetClass, "Equity");
    // A target of 0 is a valid edit but is not stored, so the Equity row with its 30 is gone after
    // the save.
    ASSERT_EQ(setup->setTarget(ModelLevel::AssetClass, equity, exactAmount("0")), ModelEdit::Done);
    ASSERT_EQ(setup->setTarget(ModelLevel::AssetClass, itemOf(ModelLevel::AssetClass, "Fixed"), exactAmount("33.25")),
              ModelEdit::Done);
    setup->save();
    // The save replaces the rows of this user and objective: the new Fixed, the untouched sector
    // and the product once.
    EXPECT_EQ(stored(), (QStringList{"0:Fixed=33.25", "2:7=12.5", QStringLiteral("3:%1=10").arg(product)}));
    EXPECT_FALSE(setup->changed());
    // The two rows of the other user and the other objective, which a delete that reached too far
    // would have taken along.
    EXPECT_EQ(db().scalar("SELECT count(*) FROM modeling WHERE userid <> 5 OR modeltag <> '4'").toInt(), 2);
}

} // namespace
