/*
 * Checks the account view's tabs in two ways. The plain tests compare tables of expected rights,
 * questions and captions with what the tab functions return, and need no database. The fixture
 * tests write rows through AccountRows or SQL, build one tab's grid with make(), give it the
 * account through SetOwnerid() and read back headers and cell texts. They share process-wide grid
 * services, which the fixture replaces for each test and puts back afterwards.
 */
#include "support/RightNumber.h"
#include "controls/GridServices.h"
#include "controls/ui/genGrid.h"
#include "foundation/ChangeStamps.h"
#include "foundation/CodeLists.h"
#include "records/AccountTabs.h"
#include "records/ui/AccountGrids.h"
#include "support/DbFixture.h"
#include "trading/PortfolioCodes.h"
#include "trading/TransAmounts.h"

#include "AccountTestSupport.h"

#include <QAbstractItemModelTester>
#include <QScrollBar>
#include <QSet>
#include <QTableView>

using namespace tavrell;
using namespace tavrell::records;
using namespace tavrell::test;

namespace {

// The flag passed to accountTabRight picks one of two rights for the same tab, and -1 stands for a
// tab that has none. The first three pairs lie seven apart (25 and 32, for example) but documents
// use 44 and 45, so one right cannot be worked out from the other by adding seven.
TEST(AccountTabs, TheRightThatChangesEachTabsRows)
{
    struct Case {
        const char* name;
        AccountTab tab;
        int client;
        int other;
    };
    const Case cases[] = {
        {"related contacts", AccountTab::RelatedContacts, 25, 32},
        {"trades", AccountTab::Activity, 27, 34},
        {"month-end values change nothing", AccountTab::Balance, -1, -1},
        {"user fields", AccountTab::UserFields, 28, 35},
        {"documents, the pair not seven apart", AccountTab::Documents, 44, 45},
        {"the account's own boxes", AccountTab::Account, -1, -1},
        {"positions", AccountTab::Positions, -1, -1},
        {"management", AccountTab::Management, -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(test::rightNumber(accountTabRight(c.tab, true)), c.client) << c.name;
        EXPECT_EQ(test::rightNumber(accountTabRight(c.tab, false)), c.other) << c.name;
    }
}

// Only one change is named even when several flags are set: added wins over edited, and edited
// over deleted. With all three set the text is "New Trades were Posted." and the shared question.
// With none set the result is empty, which leaves nothing to ask.
TEST(AccountTabs, TheQuestionNamesTheFirstChangeInOrder)
{
    const QString ask = QStringLiteral("\r\n\r\nDo you want to recalculate the Account Values?");
    struct Case {
        const char* name;
        TradeChanges changes;
        QString expected;
    };
    const Case cases[] = {
        {"nothing changed", {}, QString()},
        {"posted", {.added = true}, QStringLiteral("New Trades were Posted.") + ask},
        {"posted, edited and deleted", {true, true, true}, QStringLiteral("New Trades were Posted.") + ask},
        {"edited and deleted: edits come first", {.edited = true, .deleted = true},
         QStringLiteral("Trades were Edited.") + ask},
        {"deleted", {.deleted = true}, QStringLiteral("Trades were Deleted.") + ask},
    };
    for (const Case& c : cases)
        EXPECT_EQ(recalculationQuestion(c.changes), c.expected) << c.name;
}

TEST(AccountTabs, CaptionsAndTheTabsWithRows)
{
    EXPECT_EQ(accountTabCaption(AccountTab::Activity), " Acti&vity");
    EXPECT_EQ(accountTabCaption(AccountTab::Activity, true), " Trade H&istory");
    EXPECT_EQ(accountTabCaption(AccountTab::UserFields), "User Fie&lds");
    // Walks every tab number below AccountTabCount, so a tab added to that range is expected to
    // have no row buttons until it is listed here.
    for (int t = 0; t < AccountTabCount; ++t) {
        const auto tab = AccountTab(t);
        const bool rows = tab == AccountTab::RelatedContacts || tab == AccountTab::Activity
                          || tab == AccountTab::UserFields || tab == AccountTab::Documents;
        EXPECT_EQ(accountTabHasRowButtons(tab), rows) << t;
    }
}

// The grids of the account view's tabs over a real office: what they read,
// in what order, and that each model keeps the item-model rules.
class AccountGridsTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be checked here before db() is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // gridServices() hands out a shared object, so a copy is kept for TearDown. The lambda set
        // below captures this fixture and must not stay installed once the fixture is gone.
        savedServices = controls::gridServices();
        controls::gridServices().transTypeName = [](int code) { return trading::transTypeName(trading::TransType(code)); };
        stamps = std::make_unique<ChangeStamps>(db());
        choices = std::make_unique<ChoiceCache>(db());
        controls::gridServices().transDisplayValue = [this](const RecSet& rs, bool net,
                                                            std::optional<int> productType) -> std::optional<QVariant> {
            return trading::GetTransDisplayValue(rs, net, *choices, productType);
        };
        rows().codes();
        owner = rows().contact("Olive Owner");
        accountId = rows().file(2, QStringLiteral("A-1"), owner);
    }
    void TearDown() override
    {
        // The grid goes first, while the services, the stamps and the database it was built on
        // still exist.
        grid.reset();
        if (!IsSkipped())
            controls::gridServices() = savedServices;
        DbTest::TearDown();
    }
    /// The grid of `tab`, shown; under the model tester unless `tested` is false.
    controls::genGrid& make(AccountTab tab, bool tested = true)
    {
        // Replaces any earlier grid, so a reference returned by a previous make() is dead after
        // this. The grid has no account yet; the caller sets it with SetOwnerid().
        grid = std::make_unique<controls::genGrid>(db(), *stamps);
        setUpAccountGrid(*grid, tab);
        // Only contacts of user 5 are visible. That is the default owner in
        // AccountRows::contact(), so a test hides a person by passing another user.
        grid->model()->setVisibility(Visibility::owners({5}));
        grid->resize(900, 300);
        grid->show();
        if (tested)
            test();
        return *grid;
    }
    // The tester also asks for more rows, as a view does.
    void test()
    {
        // In Fatal mode a broken model rule ends the whole test program through qFatal instead of
        // failing one expectation.
        tester = std::make_unique<QAbstractItemModelTester>(grid->model(),
                                                             QAbstractItemModelTester::FailureReportingMode::Fatal);
    }
    // Hidden columns are left out, so positions here differ from model columns. The key sits in
    // hidden column 0, which makes the first header model column 1.
    QStringList headers() const
    {
        QStringList h;
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            if (!grid->view()->isColumnHidden(c))
                h << grid->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        return h;
    }
    QStringList column(int c) const
    {
        QStringList texts;
        for (int r = 0; r < grid->model()->dataRowCount(); ++r)
            texts << grid->model()->cellText(r, c);
        return texts;
    }
    AccountRows rows() { return AccountRows{db()}; }

    controls::GridServices savedServices;
    std::unique_ptr<ChangeStamps> stamps;
    std::unique_ptr<ChoiceCache> choices;
    std::unique_ptr<controls::genGrid> grid;
    std::unique_ptr<QAbstractItemModelTester> tester;
    int owner = 0, accountId = 0;
};
TAVRELL_BOTH_ENGINES(AccountGridsTest);

// The relations are inserted as 1, 2, 2 and expected back with 2 first, so insertion order cannot
// pass. Hal Hidden has relation 2 as well, and only his owner, user 9, keeps him out.
TEST_P(AccountGridsTest, RelatedContactsByRelationDescendingAndOnlyVisiblePeople)
{
    db().Execute("INSERT INTO choices (tag, Descrpn, idx, Map) VALUES ('accountrelations', 'Beneficiary', 1, 0)");
    db().Execute("INSERT INTO choices (tag, Descrpn, idx, Map) VALUES ('accountrelations', 'Trustee', 2, 0)");
    const int ann = rows().contact("Ann Heir");
    const int tom = rows().contact("Tom Trust");
    const int hidden = rows().contact("Hal Hidden", 9);
    for (const auto& [person, relation] : {std::pair{ann, 1}, {tom, 2}, {hidden, 2}})
        db().Execute("INSERT INTO relpple (accid, clientid, relation, thetext) VALUES (?, ?, ?, 'note')",
                     {accountId, person, relation});
    controls::genGrid& g = make(AccountTab::RelatedContacts);
    g.SetOwnerid(accountId);
    EXPECT_EQ(headers(), QStringList({"Relation", "Contact", "Notes"}));
    EXPECT_EQ(column(1), QStringList({"Trustee", "Beneficiary"})) << "another user's person is not shown";
    EXPECT_EQ(column(2), QStringList({"Tom Trust", "Ann Heir"}));
    // Model column 3 is "Notes", the third visible header.
    EXPECT_EQ(g.TextTipColumn, 3);
}

TEST_P(AccountGridsTest, TradesComeNewestFirstThirtyAtATimeEachOnce)
{
    const int product = rows().product(QStringLiteral("XYZ"), RecordsCodes::Stock, "10");
    QSet<int> written;
    // Many trades of one day, product and type: the order among them must
    // hold from one batch to the next (PostgreSQL's sort of a limited read
    // puts equal rows in another order as the limit grows).
    for (int i = 0; i < 244; ++i)
        written << rows().purchase(accountId, product, QDate(2024, 3, 5), 10 + i, "10");
    written << rows().purchase(accountId, product, QDate(2024, 6, 1), 7, "12.5");
    // Built without the model tester, because its own fetching would push the loaded count past
    // the first batch of 30 before that is checked. It is attached further down.
    controls::genGrid& g = make(AccountTab::Activity, false);
    g.SetOwnerid(accountId);
    EXPECT_EQ(headers(), QStringList({"Type", "Product", "Quantity", "Price", "Net", "Date", "Entered", "On Hand",
                                      "At Home", "Flags", "Buy ID", "ID"}));
    EXPECT_EQ(g.model()->loadedCount(), 30);
    // The total counts all 244 + 1 trades although only 30 are loaded.
    EXPECT_EQ(g.model()->nNumFound(), 245);
    EXPECT_EQ(g.model()->cellText(0, 1), "Purchase");
    EXPECT_EQ(g.model()->cellText(0, 2), "XYZ");
    EXPECT_EQ(g.model()->cellText(0, 3), "7.0000");
    EXPECT_EQ(g.model()->cellText(0, 12), g.model()->cellText(0, 0)) << "the ID column shows the key";
    test();
    g.view()->verticalScrollBar()->setValue(g.view()->verticalScrollBar()->maximum());
    // After the first 30 rows 215 remain, at most eight more batches of 30. The guard of 20 ends
    // the loop if the model never stops offering rows.
    for (int guard = 0; g.model()->canFetchMore({}) && guard < 20; ++guard)
        g.model()->fetchMore({});
    ASSERT_EQ(g.model()->loadedCount(), 245);
    QSet<int> shown;
    for (const QString& key : column(0))
        shown << key.toInt();
    // Comparing sets alone would hide a repeated row. Together with the loaded count of 245, equal
    // to the number of distinct ids written, it rules out both gaps and repeats.
    EXPECT_EQ(shown, written) << "every trade once, none twice";
}

// Type 0 rows are the composites, and types 1 and 5 show as "Equity" and "Cash". Only February has
// class rows, so expanding it must leave January's composite directly after them.
TEST_P(AccountGridsTest, MonthEndsShowTheCompositeRowsNewestFirstAndExpand)
{
    const auto balance = [this](const QDate& day, int type, const char* cash) {
        db().Execute("INSERT INTO balance (accid, end_date, bal_type, cash_balance, market_val) VALUES (?, ?, ?, ?, 0)",
                     {accountId, QDateTime(day, QTime(0, 0)), type, QVariant::fromValue(*Currency::parse(cash))});
    };
    balance(QDate(2024, 1, 31), 0, "100");
    balance(QDate(2024, 2, 29), 0, "200");
    balance(QDate(2024, 2, 29), 1, "150");
    balance(QDate(2024, 2, 29), 5, "50");
    controls::genGrid& g = make(AccountTab::Balance);
    g.SetOwnerid(accountId);
    EXPECT_EQ(headers().mid(0, 4), QStringList({"Date", "Type", "Free Cash", "Market Val"}));
    EXPECT_EQ(headers().size(), 14);
    EXPECT_EQ(column(2), QStringList({"Composite", "Composite"}));
    EXPECT_EQ(column(3), QStringList({"200.00", "100.00"}));
    // Extra() works on the selected row, so February's composite is selected before each call. The
    // first call opens its classes and the second closes them.
    g.view()->selectRow(0);
    g.Extra();
    EXPECT_EQ(column(2), QStringList({"Composite", "Equity", "Cash", "Composite"})) << "Expand/Contract shows the classes";
    g.view()->selectRow(0);
    g.Extra();
    EXPECT_EQ(column(2), QStringList({"Composite", "Composite"})) << "and takes them away again";
}

// The stored paths are written a before z and expected z before a, with the folder part cut from
// the text shown.
TEST_P(AccountGridsTest, DocumentsShowTheFileNameByAttachmentDescending)
{
    for (const char* path : {"/office/docs/a-plan.pdf", "/office/docs/z-letter.odt"})
        db().Execute("INSERT INTO reldocs (accid, attach, thetext) VALUES (?, ?, 'about it')",
                     {accountId, QString::fromLatin1(path)});
    controls::genGrid& g = make(AccountTab::Documents);
    g.SetOwnerid(accountId);
    EXPECT_EQ(headers(), QStringList({"Attachment", "Description"}));
    EXPECT_EQ(column(1), QStringList({"z-letter.odt", "a-plan.pdf"}));
    EXPECT_EQ(g.TextTipColumn, 2);
}

} // namespace
