/*
 * Drives the global posting window as a user would and compares the rows, cash, factors and
 * messages it leaves with expected tables. A test opens lots through the posting office, notes the
 * last transaction id, opens the window on one tab, fills its boxes, scripts the answers to its
 * questions and clicks Start. What follows that id is then read back from the database. The income
 * fixture supplies accounts, products and these helpers, and the redemption fixture adds expiring
 * bonds and an option to it. Answers have to be queued before the click, because the run asks its
 * questions while the click is being handled.
 */
#include "foundation/DateText.h"
#include "controls/ui/LUText.h"
#include "controls/ui/vText.h"
#include "support/ScriptedMessages.h"
#include "support/WidgetFixture.h"
#include "trading/GlobalIncome.h"
#include "trading/GlobalPostingInputs.h"
#include "trading/LotReplay.h"
#include "trading/ui/GlobalIncomePostings.h"
#include "trading/ui/frmGlobalPosts.h"
#include "trading/ui/GlobalDistributionPosting.h"

#include "GlobalPostingTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace tavrell;
using namespace tavrell::trading;
using namespace tavrell::test;

namespace {

// The record day lies before the paid day, as the income tabs require. Lots and sales dated after
// RecordDay serve in the tests as trades that must not change a holder's position.
const QDate RecordDay(2024, 6, 28);
const QDate PaidDay(2024, 7, 15);

/// The product types of the income suites.
constexpr int StockType = 3, BondType = 5, OptionType = 6, MortgageType = 8, TreasuryType = 9;

// Lists rows for a failure message. Quantities are printed to 12 significant digits and prices
// through their own plain text, so a small difference is not hidden by the default formatting.
std::string incomeRowsText(const std::vector<StoredRow>& rows)
{
    std::string text;
    for (const StoredRow& r : rows)
        text += QStringLiteral(" [acct %1 type %2 flags %3 qty %4 price %5]")
                    .arg(r.acct).arg(r.type).arg(r.flags).arg(r.quantity, 0, 'g', 12).arg(r.unitPrice.toPlain())
                    .toStdString();
    return text;
}

/// A row a posting is expected to write.
struct IncomeRow {
    // The index follows the order in which SetUp appends the accounts, so {2, ...} means
    // accounts[2] whatever id the database gave it.
    int holder;  ///< index into the test's accounts
    TransType type;
    double quantity;
    // Kept as text and turned into a price at the comparison, so an expected 0.1 does not pass
    // through a binary double first.
    const char* unitPrice;
};

// Gives each test an office with one stock priced at 100, three client accounts without lots and
// the income postings registered. Tests that need a mortgage, a bond or another kind of posting
// add it themselves before they open the window.
class GlobalIncomeTest : public PostingDbTest {
protected:
    void SetUp() override
    {
        PostingDbTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns from that function only, so it has
        // to be checked here before the office and the database are used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Each product type is stored as a choices row: idx is the code that setProduct writes
        // into prod_cat_sectype, and Map is the security type behind it. The redemption tests
        // remove rows by Map to get an office without bond types.
        const struct { const char* text; int code; SecurityType type; } types[] = {
            {"Stocks", StockType, SecurityType::CommonStock},   {"Bonds", BondType, SecurityType::CorporateBond},
            {"Options", OptionType, SecurityType::Option},      {"Mortgages", MortgageType, SecurityType::Mortgage},
            {"Treasuries", TreasuryType, SecurityType::Treasury},
        };
        for (const auto& t : types)
            db().Execute("INSERT INTO choices (tag, Descrpn, idx, Map) VALUES ('prodtypes', ?, ?, ?)",
                         {QString::fromLatin1(t.text), t.code, int(t.type)});
        setProduct(office->stock, StockType, "100");
        for (int i = 0; i < 3; ++i) {
            accounts << office->account({});
            ownAccount(db(), accounts.back(), 5, "Client");
        }
        addIncomePostings(postings);
    }

    // Overwrites type, price, factor and expiry together. The factor goes back to 1 on each call,
    // so a test that needs another factor must set it afterwards, and an invalid date clears the
    // expiration to null.
    void setProduct(qint32 id, int type, const char* unitPrice, const QDate& expires = {})
    {
        db().Execute("UPDATE products SET prod_cat_sectype = ?, price = ?, factor = 1, expiration_date = ? WHERE id = ?",
                     {type, QVariant::fromValue(price(unitPrice)), expires.isValid() ? QVariant(expires.startOfDay()) : QVariant(), id});
    }

    // Posts an opening trade at a price of 10 and returns its transaction id, which sell() needs
    // to name the lot. The short flag follows from the type, set for short sales and written
    // options. The original and the current mortgage factor start equal, so a later difference in
    // the current one comes from a posting.
    qint32 lot(qint32 acct, qint32 prod, TransType type, double quantity, const QDate& date, double factor = 1.0)
    {
        Transaction t = PostingOffice::trade(acct, prod, type, quantity, "10", date.startOfDay());
        t.bIsShortFlag = type == TransType::ShortSale || type == TransType::OptionWrite;
        t.fOrigMortFactor = t.fCurrMortFactor = factor;
        EXPECT_EQ(office->post(t), PostingResult::Done);
        return lastTransId(db());
    }

    // Closes part of one given lot: lBuyID ties the sale to the id that lot() returned. Account
    // and product are passed again and have to be those of that lot.
    void sell(qint32 lotId, qint32 acct, qint32 prod, double quantity, const QDate& date)
    {
        Transaction t = PostingOffice::trade(acct, prod, TransType::Sale, quantity, "12", date.startOfDay());
        t.lBuyID = lotId;
        EXPECT_EQ(office->post(t), PostingResult::Done);
    }

    // Each call builds a new window on the fixture's rights and postings, with a fixed day as
    // today so that the date rules do not depend on the clock. It is shown before the tab is
    // chosen because the tests go on to click and type in it. Rights, prices and extra postings
    // are changed before this call.
    std::unique_ptr<frmGlobalPosts> open(GlobalPostTab tab)
    {
        auto w = std::make_unique<frmGlobalPosts>(db(), access, nullptr, postings, PostingToday);
        w->show();
        w->showTab(tab);
        return w;
    }

    /// Fills an income tab (0 to 3) and starts it without confirming each account.
    void fillIncome(frmGlobalPosts& w, int tab, qint32 prod, const char* amount, const QDate& record, const QDate& paid)
    {
        // The tab number picks the matching element of each control array, so the fields of the
        // other tabs stay as they were. Nothing is posted until the test clicks Start, usually
        // through start().
        w.LUTProducts[tab]->setId(prod);
        w.vtxtAmount[tab]->setText(QString::fromLatin1(amount));
        w.vtxtRecordDate[tab]->setText(record.startOfDay());
        w.vtxtDistributionDate[tab]->setText(paid.startOfDay());
    }

    /// The dividends tab at 2 per unit, reinvested at 10, filled and not started.
    std::unique_ptr<frmGlobalPosts> openReinvestedDividend()
    {
        // With these figures a holder of 20 units earns 20 x 2 = 40, which buys 40 / 10 = 4 units.
        // The expected purchases of 4, 6 and 0.6 units in the tests come from the same sum.
        auto w = open(GlobalPostTab::Dividends);
        fillIncome(*w, 1, office->stock, "2", RecordDay, PaidDay);
        w->chkReinvest[1]->setChecked(true);
        w->vtxtUnitPrice[1]->setText(QStringLiteral("10"));
        return w;
    }

    // The answer to "confirm each account?" is queued before the click, since the question comes
    // up while the click is still running. With confirmEach the caller also has to deal with a
    // question for each holder.
    void start(frmGlobalPosts& w, bool confirmEach = false)
    {
        messages.answer(confirmEach ? vbYes : vbNo);
        QTest::mouseClick(w.btnStart, Qt::LeftButton);
    }

    // Compares what the run wrote for one product after the given id with the expected rows,
    // position by position, so the order of the holders is tested too. Rows of account 0 are
    // dropped first, because the expected table can name only the fixture's accounts.
    void expectRows(qint32 prod, qint32 after, const std::vector<IncomeRow>& expected, const char* name)
    {
        std::vector<StoredRow> got = storedRows(db(), prod, after);
        std::erase_if(got, [&](const StoredRow& r) { return r.acct == 0; });
        // The sizes must agree before the loop indexes both lists. A failed ASSERT leaves this
        // helper only; the calling test carries on with its next check.
        ASSERT_EQ(got.size(), expected.size()) << name << incomeRowsText(got);
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].acct, accounts[expected[i].holder]) << name << " row " << i;
            EXPECT_EQ(got[i].type, int(expected[i].type)) << name << " row " << i;
            // Quantities are doubles and may differ by a few units in the last place, while the
            // unit price below has to match exactly.
            EXPECT_DOUBLE_EQ(got[i].quantity, expected[i].quantity) << name << " row " << i;
            EXPECT_EQ(got[i].unitPrice, price(expected[i].unitPrice)) << name << " row " << i << incomeRowsText(got);
        }
    }

    // Holds both the queued answers and the texts shown. Tests call clear() just before the run,
    // so that a message found afterwards belongs to that run and not to an earlier case.
    ScriptedMessages messages;
    GlobalPostingAccess access;
    GlobalPostings postings;
    QList<qint32> accounts;
};
// The parameterised tests need an instantiation for their suite. The fixture derived from this one
// is a suite of its own in GoogleTest and has a second such line.
TAVRELL_BOTH_ENGINES(GlobalIncomeTest);

TEST(GlobalIncomeAmounts, InterestPerUnitIsExact)
{
    struct Case {
        const char* name;
        const char* percent;
        const char* frequency;
        const char* unitPrice;
        // Empty means that there is nothing to post, which is different from an interest of zero.
        // It is expected both for "None" and for a text that is not in the frequency list.
        std::optional<const char*> perUnit;
    };
    const Case cases[] = {
        {"none posts nothing", "5", "None", "98", std::nullopt},
        {"annual 5 at 98", "5", "Annual", "98", "4.9"},
        {"quarterly 6 at 100", "6", "Quarterly", "100", "1.5"},
        {"monthly 7 at 101.37, rounded once", "7", "Monthly", "101.37", "0.59132500"},
        {"weekly 3.3 at 1/3, half away", "3.3", "Weekly", "0.33333333", "0.00021154"},
        {"a text that is no entry", "5", "Yearly", "100", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto got = interestPerUnit(price(c.percent), frequencyDivisor(QString::fromLatin1(c.frequency)),
                                         price(c.unitPrice));
        // Both sides must agree on having a value before either is dereferenced below, hence the
        // fatal check.
        ASSERT_EQ(got.has_value(), c.perUnit.has_value()) << c.name;
        if (got) {
            EXPECT_EQ(got->toPlain(), price(*c.perUnit).toPlain()) << c.name;
        }
    }
}

// The position on the record date counts, not the one on the day of the run. The first holder has
// 100 + 50 = 150 in one row for two lots. The third has 40 - 10 = 30; with the two July trades it
// would be 525. The short holder gets a row of its own type, with a positive quantity and price.
TEST_P(GlobalIncomeTest, DividendGoesToEachHolderAtItsPositionOnTheRecordDate)
{
    const qint32 stock = office->stock;
    lot(accounts[0], stock, TransType::Purchase, 100, QDate(2024, 2, 1));
    lot(accounts[0], stock, TransType::Purchase, 50, QDate(2024, 3, 1));
    lot(accounts[1], stock, TransType::ShortSale, 30, QDate(2024, 2, 1));
    const qint32 partly = lot(accounts[2], stock, TransType::Purchase, 40, QDate(2024, 2, 1));
    sell(partly, accounts[2], stock, 10, QDate(2024, 4, 1));
    lot(accounts[2], stock, TransType::Purchase, 500, QDate(2024, 7, 1)); // after the record date
    sell(partly, accounts[2], stock, 5, QDate(2024, 7, 2));                 // so is this sale
    const qint32 before = lastTransId(db());
    auto w = open(GlobalPostTab::Dividends);
    fillIncome(*w, 1, stock, "0.25", RecordDay, PaidDay);
    start(*w);
    expectRows(stock, before,
               {{0, TransType::DividendIncome, 150, "0.25"},
                {1, TransType::DividendShort, 30, "0.25"},
                {2, TransType::DividendIncome, 30, "0.25"}},
               "dividend");
    EXPECT_EQ(storedRows(db(), stock, before).back().flags & TransFlags::IsShort, 0);
}

// Equal dates are accepted although the message says "must precede", and today itself is allowed
// for both. The refusal is tested by the message and by the absence of new rows, and the accepted
// cases check that the message stays away.
TEST_P(GlobalIncomeTest, DatesOutOfOrderPostNothing)
{
    const QString message = QStringLiteral("The Record Date must precede the distribution date and today's date while "
                                           "the distribution date must precede today's.");
    struct Case {
        const char* name;
        QDate record;
        QDate paid;
        bool posts;
    };
    const Case cases[] = {
        {"equal dates, today", PostingToday, PostingToday, true},
        {"record after distribution", PaidDay, RecordDay, false},
        {"distribution after today", RecordDay, PostingToday.addDays(1), false},
        {"record before distribution", RecordDay, PaidDay, true},
    };
    lot(accounts[0], office->stock, TransType::Purchase, 10, QDate(2024, 2, 1));
    // The number serves both as the tab to open and as the index into the control arrays, which
    // agree for the four income tabs 0 to 3.
    for (int tab : {1, 3}) {
        for (const Case& c : cases) {
            // Taken again for each case, because the accepted cases leave rows behind that would
            // otherwise count as new ones.
            const qint32 before = lastTransId(db());
            messages.clear();
            auto w = open(GlobalPostTab(tab));
            fillIncome(*w, tab, office->stock, "0.5", c.record, c.paid);
            start(*w);
            EXPECT_EQ(messages.texts().contains(message), !c.posts) << c.name << " tab " << tab;
            EXPECT_EQ(lastTransId(db()) > before, c.posts) << c.name << " tab " << tab;
        }
    }
}

TEST_P(GlobalIncomeTest, PostingsDatedBeforeTheFirstTradeDayPostNothing)
{
    // Holdings of an office whose older trades go back that far, so that a
    // posting on such a day would find holders and write their rows.
    const QDate longAgo(1700, 1, 4);
    // Also the expiration date of the bond below, so the redemption of that bond would be dated on
    // this day.
    const QDate paid(1700, 7, 1);
    const qint32 mortgage = office->product("GNMA");
    setProduct(mortgage, MortgageType, "1");
    const qint32 bond = office->product("B1700");
    setProduct(bond, TreasuryType, "1", paid);
    const qint32 spun = office->product("SPUN");
    // lot() expects the office to accept these trades of 1700. The holdings therefore exist, and a
    // run that writes nothing has been stopped by its own date check and not by a lack of holders.
    for (qint32 prod : {office->stock, mortgage, bond})
        lot(accounts[0], prod, TransType::Purchase, 10, longAgo);
    // SetUp registers the income postings only, so the distribution has to be added before a
    // window is opened on its tab.
    addDistributionPosting(postings);
    struct Case {
        const char* name;
        GlobalPostTab tab;
        // The lambdas capture the test's locals by reference, which holds because they are called
        // within the same test.
        std::function<void(frmGlobalPosts&)> fill;
    };
    const Case cases[] = {
        {"a dividend", GlobalPostTab::Dividends,
         [&](frmGlobalPosts& w) { fillIncome(w, 1, office->stock, "0.5", paid.addDays(-10), paid); }},
        {"a new factor", GlobalPostTab::NewFactor,
         [&](frmGlobalPosts& w) {
             w.LUTProducts[4]->setId(mortgage);
             w.vtxtNewFactor->setText(QStringLiteral("0.8"));
             w.vtxtFactorDate->setText(paid.startOfDay());
         }},
        {"redemptions", GlobalPostTab::BondRedemption,
         [&](frmGlobalPosts& w) {
             w.vtxtStartDate->setText(paid.addDays(-10).startOfDay());
             w.vtxtEndDate->setText(PostingToday.startOfDay());
         }},
        {"a distribution", GlobalPostTab::Distribution,
         [&](frmGlobalPosts& w) {
             w.LUTProducts[5]->setId(office->stock);
             w.LUTResultProd[1]->setId(spun);
             w.vtxtDistributionDate[4]->setText(paid.startOfDay());
             // The figures are typed key by key into the inner fields. The two percentages, 70 and
             // 30, make up the full 100.
             QTest::keyClicks(w.vtxtNumOfShares[0]->field(), QStringLiteral("1"));
             QTest::keyClicks(w.vtxtPrecentBasis[0]->field(), QStringLiteral("70"));
             QTest::keyClicks(w.vtxtNumOfShares[1]->field(), QStringLiteral("3"));
             QTest::keyClicks(w.vtxtPrecentBasis[1]->field(), QStringLiteral("30"));
         }},
    };
    const QString refusal = QStringLiteral("Trades canNOT be posted with a date before %1.")
                                .arg(FormatShortDate(QDate(1920, 1, 1)));
    for (const Case& c : cases) {
        const qint32 before = lastTransId(db());
        auto w = open(c.tab);
        c.fill(*w);
        // Cleared after the boxes are filled, so that only messages of the run itself are searched
        // for the refusal.
        messages.clear();
        start(*w);
        const QStringList shown = messages.texts();
        EXPECT_TRUE(shown.contains(refusal)) << c.name << ": " << shown.join(" | ").toStdString();
        EXPECT_EQ(lastTransId(db()), before) << c.name;
    }
    // The new factor and the distribution also write outside the transaction table. The product
    // must keep its factor of 1 and no split may have been recorded.
    EXPECT_DOUBLE_EQ(db().scalar("SELECT factor FROM products WHERE id = ?", {mortgage}).toDouble(), 1.0);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM split").toInt(), 0);
}

// Follows the sum from the boxes to the stored row, with the price taken from the product and not
// typed in. The position stays at 20 units, since interest does not change the holding, so one lot
// serves all the cases.
TEST_P(GlobalIncomeTest, InterestByFrequencyAtTheProductsPrice)
{
    struct Case {
        const char* name;
        const char* percent;
        const char* frequency;
        const char* unitPrice;
        bool reinvest;
        std::vector<IncomeRow> rows;
    };
    const std::vector<Case> cases = {
        {"none", "5", "None", "98", false, {}},
        {"none with reinvestment", "5", "None", "98", true, {}},
        {"annual 5 at 98", "5", "Annual", "98", false, {{0, TransType::InterestIncome, 20, "4.9"}}},
        {"quarterly 6 at 100", "6", "Quarterly", "100", false, {{0, TransType::InterestIncome, 20, "1.5"}}},
        // Nothing a unit, refused: each holder got an "Interest Income" row of 0.00.
        {"unpriced", "5", "Annual", "0", false, {}},
        {"less than a unit's last place", "0.000001", "Weekly", "0.01", false, {}},
    };
    lot(accounts[0], office->stock, TransType::Purchase, 20, QDate(2024, 2, 1));
    for (const Case& c : cases) {
        // The price is set before the window is opened and the product chosen, so each run works
        // with the price of its own case.
        setProduct(office->stock, StockType, c.unitPrice);
        const qint32 before = lastTransId(db());
        auto w = open(GlobalPostTab::Interest);
        fillIncome(*w, 0, office->stock, c.percent, RecordDay, PaidDay);
        w->cmbFrequency->setCurrentText(QString::fromLatin1(c.frequency));
        w->chkReinvest[0]->setChecked(c.reinvest);
        messages.clear();
        start(*w);
        expectRows(office->stock, before, c.rows, c.name);
    }
    // Messages are cleared in each pass, so those left belong to the last case. There 0.000001
    // percent of 0.01 is 0.0000000001 a year, and a 52nd of that is far below the eighth decimal,
    // so the interest per unit becomes 0.
    EXPECT_TRUE(messages.texts().contains(
        QStringLiteral("Error Globally Posting Interest, Dividends, or Capital Gains.\n\"Annual Interest (%)\" gives an "
                       "interest per unit of 0 at the product's price of 0.01.\nNothing was posted.")))
        << messages.texts().join(" | ").toStdString();
}

TEST_P(GlobalIncomeTest, InterestPerUnitTooLargeIsRefusedAndPostsNothing)
{
    // A percent the box holds can still make an interest per unit beyond
    // any price: refused in words, never stored as a wrapped figure.
    setProduct(office->stock, StockType, "111.01");
    lot(accounts[0], office->stock, TransType::Purchase, 20, QDate(2024, 2, 1));
    const qint32 before = lastTransId(db());
    // Cash is compared as well as rows, because a refused run must not have touched the holder's
    // balance either.
    const Currency cash = office->cash(accounts[0]);
    auto w = open(GlobalPostTab::Interest);
    fillIncome(*w, 0, office->stock, "", RecordDay, PaidDay);
    // 90000000000 percent of 111.01 is 99909000000 a unit before the frequency is applied. The
    // figure is typed key by key, so it also has to pass whatever the box does with keystrokes.
    QTest::keyClicks(w->vtxtAmount[0]->field(), QStringLiteral("90000000000"));
    w->cmbFrequency->setCurrentText(QStringLiteral("One Time"));
    messages.clear();
    start(*w);
    EXPECT_EQ(lastTransId(db()), before);
    EXPECT_EQ(office->cash(accounts[0]), cash);
    EXPECT_TRUE(messages.texts().contains(
        QStringLiteral("Error Globally Posting Interest, Dividends, or Capital Gains.\n\"Annual Interest (%)\" gives an "
                       "interest per unit larger than the office can hold: the largest price is %1.\nNothing was "
                       "posted.")
            .arg(largestPriceText())))
        << messages.texts().join(" | ").toStdString();
    // The window is ready for the corrected figure.
    EXPECT_TRUE(w->btnStart->isEnabled());
    // The same button cancels a run that is under way. Reading "Done" shows that the refusal ended
    // the run and did not leave the window waiting in it.
    EXPECT_EQ(w->btnClose->text(), "Done");
}

// Each case spoils one box and expects the run to stop there: no row, the same cash, the message
// shown and the focus in the box to correct.
TEST_P(GlobalIncomeTest, AmountsNotAboveZeroAreRefusedAndPostNothing)
{
    // A negative figure would take income back from every holder and buy a
    // negative number of fund units for it: refused as the posting dialog does;
    // an empty or zero one would post a 0.00 row to every holder.
    struct Case {
        const char* name;
        int tab;
        const char* amount;
        const char* unitPrice; ///< reinvested at this price when set
    };
    const Case cases[] = {
        {"interest", 0, "-5", nullptr},
        {"dividend", 1, "-0.25", nullptr},
        {"capital gains", 2, "-1", nullptr},
        {"return of capital", 3, "-0.5", nullptr},
        {"dividend reinvested at a negative price", 1, "0.25", "-10"},
        {"interest of 0 percent", 0, "0", nullptr},
        {"empty dividend", 1, "", nullptr},
        {"capital gains of 0.00", 2, "0.00", nullptr},
        {"empty return of capital", 3, "", nullptr},
        {"return of capital of 0", 3, "0", nullptr},
    };
    lot(accounts[0], office->stock, TransType::Purchase, 20, QDate(2024, 2, 1));
    for (const Case& c : cases) {
        const qint32 before = lastTransId(db());
        const Currency cash = office->cash(accounts[0]);
        auto w = open(GlobalPostTab(c.tab));
        fillIncome(*w, c.tab, office->stock, "", RecordDay, PaidDay);
        QTest::keyClicks(w->vtxtAmount[c.tab]->field(), QString::fromLatin1(c.amount));
        // The amount box is the one at fault unless the case gives a reinvestment price. The
        // amount is then a good 0.25, and the focus must land on the price instead.
        controls::vText* refused = w->vtxtAmount[c.tab];
        if (c.unitPrice) {
            w->chkReinvest[c.tab]->setChecked(true);
            // The box is emptied before typing, so that the keystrokes are not appended to a
            // figure already in it.
            w->vtxtUnitPrice[c.tab]->setText(QString());
            QTest::keyClicks(w->vtxtUnitPrice[c.tab]->field(), QString::fromLatin1(c.unitPrice));
            refused = w->vtxtUnitPrice[c.tab];
        }
        messages.clear();
        start(*w);
        EXPECT_EQ(lastTransId(db()), before) << c.name;
        EXPECT_EQ(office->cash(accounts[0]), cash) << c.name;
        EXPECT_TRUE(messages.texts().contains(QStringLiteral("Transactions can only be posted with positive values.")))
            << c.name << ": " << messages.texts().join(" | ").toStdString();
        // focusWidget() names the child that last took the focus within the window, even when the
        // window is not the active one, so the check does not depend on the desktop.
        EXPECT_EQ(w->focusWidget(), refused->field()) << c.name;
        EXPECT_TRUE(w->btnStart->isEnabled()) << c.name;
    }
}

TEST_P(GlobalIncomeTest, RoundDownDecimalsThatDoNotReadAreRefused)
{
    // 3 shares at 2 a share reinvested at 10 buy 0.6 of a share. Decimals
    // that are no whole number were taken as none: the 0.6 cut to nothing,
    // the dividend posted without its reinvestment and nothing said.
    lot(accounts[0], office->stock, TransType::Purchase, 3, QDate(2024, 2, 1));
    // An accepted case has to post as well as stay silent. With one decimal, 3 x 2 / 10 = 0.6 is
    // kept whole, so a purchase of 0.6 at 10 follows the dividend of 3 units.
    struct Case {
        const char* name;
        const char* typed;
        bool refused;
        std::vector<IncomeRow> rows;
    };
    const std::vector<Case> cases = {
        {"empty", "", true, {}},
        {"not whole", "2.5", true, {}},
        {"negative", "-1", true, {}},
        {"beyond a price's eight", "9", true, {}},
        {"one decimal", "1", false, {{0, TransType::DividendIncome, 3, "2"}, {0, TransType::Purchase, 0.6, "10"}}},
    };
    const QString refusal = QStringLiteral("The decimals of \"Round Down\" must be a whole number from 0 to 8.");
    for (const Case& c : cases) {
        const qint32 before = lastTransId(db());
        auto w = openReinvestedDividend();
        QTest::mouseClick(w->optRounding[1], Qt::LeftButton);
        // Whatever the box holds at first is removed, so the empty case really leaves it empty and
        // the others hold just the typed text.
        w->vtxtRoundDecimals[1]->setText(QString());
        QTest::keyClicks(w->vtxtRoundDecimals[1]->field(), QString::fromLatin1(c.typed));
        messages.clear();
        // A refused run is clicked directly, without the answer to "confirm each account?" that
        // start() would put in the queue.
        if (c.refused)
            QTest::mouseClick(w->btnStart, Qt::LeftButton);
        else
            start(*w);
        EXPECT_EQ(messages.texts().contains(refusal), c.refused) << c.name << messages.texts().join(" | ").toStdString();
        if (c.refused) {
            EXPECT_EQ(w->focusWidget(), w->vtxtRoundDecimals[1]->field()) << c.name;
            EXPECT_TRUE(w->btnStart->isEnabled()) << c.name;
        }
        // Runs for the refused cases too: their expected list is empty, so even the dividend alone
        // must not have been written.
        expectRows(office->stock, before, c.rows, c.name);
    }
}

TEST_P(GlobalIncomeTest, AReinvestmentPriceOfZeroPostsTheIncomeAlone)
{
    // A unit price of 0 buys no shares: the income is posted, nothing reinvested.
    lot(accounts[0], office->stock, TransType::Purchase, 20, QDate(2024, 2, 1));
    const qint32 before = lastTransId(db());
    auto w = open(GlobalPostTab::Dividends);
    fillIncome(*w, 1, office->stock, "0.25", RecordDay, PaidDay);
    w->chkReinvest[1]->setChecked(true);
    w->vtxtUnitPrice[1]->setText(QString());
    QTest::keyClicks(w->vtxtUnitPrice[1]->field(), QStringLiteral("0"));
    messages.clear();
    start(*w);
    // Zero is treated differently from a negative price, which the test of amounts not above zero
    // expects to be refused with this same message.
    EXPECT_FALSE(messages.texts().contains(QStringLiteral("Transactions can only be posted with positive values.")))
        << messages.texts().join(" | ").toStdString();
    // Counts by type and product, so a dividend without its purchase and a purchase of zero units
    // can be told apart.
    const int income = db().scalar("SELECT COUNT(*) FROM trans WHERE id > ? AND prod_id = ? AND typeoftrans = ?",
                                   {before, office->stock, int(TransType::DividendIncome)})
                           .toInt();
    const int bought = db().scalar("SELECT COUNT(*) FROM trans WHERE id > ? AND prod_id = ? AND typeoftrans = ?",
                                   {before, office->stock, int(TransType::Purchase)})
                           .toInt();
    EXPECT_EQ(income, 1);
    EXPECT_EQ(bought, 0);
}

// With each account confirmed, the reinvestment gets a question of its own. A No there drops the
// purchase and keeps the dividend, so the second answer decides between two rows and one.
TEST_P(GlobalIncomeTest, ReinvestmentIsAskedASecondTime)
{
    struct Case {
        const char* name;
        int secondAnswer;
        std::vector<IncomeRow> rows;
    };
    const std::vector<Case> cases = {
        {"yes", vbYes, {{0, TransType::DividendIncome, 20, "2"}, {0, TransType::Purchase, 4, "10"}}},
        {"no", vbNo, {{0, TransType::DividendIncome, 20, "2"}}},
    };
    // The id marks the opening lot. The clean-up after each case removes purchases above it, which
    // are those bought by reinvestment, and leaves the lot itself in place.
    const qint32 first = lot(accounts[0], office->stock, TransType::Purchase, 20, QDate(2024, 2, 1));
    for (const Case& c : cases) {
        const qint32 before = lastTransId(db());
        auto w = openReinvestedDividend();
        messages.clear();
        messages.answer(vbYes); // confirm each account
        messages.answer(vbYes);
        messages.answer(c.secondAnswer);
        QTest::mouseClick(w->btnStart, Qt::LeftButton);
        // Exactly three texts: whether to confirm each account, the holder, the reinvestment. A
        // fourth would mean a question asked twice or an unexpected message.
        EXPECT_EQ(messages.texts().size(), 3) << c.name;
        expectRows(office->stock, before, c.rows, c.name);
        // The next case starts from the same holding.
        db().Execute("DELETE FROM trans WHERE id > ? AND prod_id = ? AND typeoftrans = 0", {first, office->stock});
    }
}

// Both questions about a holder (post to the account? then reinvest?) are
// asked before the run's transaction begins, so no account is locked while
// the user reads them; Cancel in either stops before the holder is written.
TEST_P(GlobalIncomeTest, TheReinvestmentQuestionIsAskedBeforeTheRunsTransaction)
{
    const QString stop = QStringLiteral("Process is NOT complete.  Are you sure you want to cancel it?");
    struct Case {
        const char* name;
        QList<int> answers;  ///< after "confirm each account?" Yes: per holder the account, then the reinvestment
        std::vector<IncomeRow> rows;
    };
    // The answers are used in the order of the questions. In the last case the first holder takes
    // Yes, No; the second takes Yes, Cancel; No then declines to stop the run, and Yes, Yes answer
    // the same holder's two questions over again, giving 30 x 2 / 10 = 6 units.
    const std::vector<Case> cases = {
        {"first reinvests, second takes the income alone", {vbYes, vbYes, vbYes, vbNo},
         {{0, TransType::DividendIncome, 20, "2"}, {0, TransType::Purchase, 4, "10"},
          {1, TransType::DividendIncome, 30, "2"}}},
        {"second passed over", {vbYes, vbNo, vbNo},
         {{0, TransType::DividendIncome, 20, "2"}}},
        {"cancelled in the second holder's reinvestment question", {vbYes, vbYes, vbYes, vbCancel, vbYes},
         {{0, TransType::DividendIncome, 20, "2"}, {0, TransType::Purchase, 4, "10"}}},
        {"not cancelled after all: the holder is asked again", {vbYes, vbNo, vbYes, vbCancel, vbNo, vbYes, vbYes},
         {{0, TransType::DividendIncome, 20, "2"}, {1, TransType::DividendIncome, 30, "2"},
          {1, TransType::Purchase, 6, "10"}}},
    };
    lot(accounts[0], office->stock, TransType::Purchase, 20, QDate(2024, 2, 1));
    // This is the later of the two lots, so deleting purchases above its id clears the reinvested
    // ones and keeps both holdings.
    const qint32 lots = lot(accounts[1], office->stock, TransType::Purchase, 30, QDate(2024, 2, 1));
    for (const Case& c : cases) {
        const qint32 before = lastTransId(db());
        auto w = openReinvestedDividend();
        // Takes over the window's questions from the fixture's messages while it is in scope,
        // which is why the answers go to it and start() is not used here.
        TransactionWatchingMessages watched(db());
        watched.answer(vbYes); // confirm each account
        for (int a : c.answers)
            watched.answer(a);
        QTest::mouseClick(w->btnStart, Qt::LeftButton);
        EXPECT_EQ(watched.inTransaction(), QStringList{}) << c.name << ": no question while the run holds its locks";
        const bool cancels = c.answers.contains(vbCancel);
        // The stop question is expected once when the script holds a Cancel and not at all
        // otherwise, whether or not the user then goes through with stopping.
        EXPECT_EQ(watched.texts().count(stop), cancels ? 1 : 0) << c.name << ": " << watched.texts().join(" | ").toStdString();
        expectRows(office->stock, before, c.rows, c.name);
        // The next case starts from the same holdings.
        db().Execute("DELETE FROM trans WHERE id > ? AND prod_id = ? AND typeoftrans = 0", {lots, office->stock});
    }
}

// The middle account holds nothing and the last one is short, so the list of holders ends with a
// different kind of position. A return to a short holder keeps the positive quantity of 5 and
// turns the sign of the price: -1.25.
TEST_P(GlobalIncomeTest, ReturnOfCapitalPostsTheLastAccountToo)
{
    lot(accounts[0], office->stock, TransType::Purchase, 10, QDate(2024, 2, 1));
    lot(accounts[2], office->stock, TransType::ShortSale, 5, QDate(2024, 2, 1));
    const qint32 before = lastTransId(db());
    auto w = open(GlobalPostTab::CapitalReturn);
    fillIncome(*w, 3, office->stock, "1.25", RecordDay, PaidDay);
    start(*w);
    expectRows(office->stock, before,
               {{0, TransType::CapitalReturn, 10, "1.25"}, {2, TransType::CapitalReturn, 5, "-1.25"}}, "return");
}

// Principal repaid on a mortgage is posted through its factor. The run therefore writes nothing
// here and moves to the new factor tab, taking the product and the record date along so that only
// the factor is left to enter.
TEST_P(GlobalIncomeTest, ReturnOfCapitalOnAMortgageGoesToTheNewFactor)
{
    const qint32 mortgage = office->product("GNMA");
    setProduct(mortgage, MortgageType, "1");
    lot(accounts[0], mortgage, TransType::Purchase, 1000, QDate(2024, 2, 1));
    const qint32 before = lastTransId(db());
    auto w = open(GlobalPostTab::CapitalReturn);
    fillIncome(*w, 3, mortgage, "0.1", RecordDay, PaidDay);
    start(*w);
    EXPECT_EQ(lastTransId(db()), before);
    EXPECT_EQ(w->currentTab(), GlobalPostTab::NewFactor);
    EXPECT_EQ(w->LUTProducts[4]->id(), mortgage);
    EXPECT_EQ(w->vtxtFactorDate->text().toDateTime().date(), RecordDay);
}

// Each lot is returned the drop from its own factor to the new one: 0.9 - 0.8 = 0.1 for the first
// two and 0.85 - 0.8 = 0.05 for the third. That is why the second holder gets two rows and not one
// for 600 units.
TEST_P(GlobalIncomeTest, NewFactorReturnsThePrincipalRepaid)
{
    const qint32 mortgage = office->product("GNMA");
    setProduct(mortgage, MortgageType, "1");
    // Has to follow setProduct, which puts the factor back to 1.
    db().Execute("UPDATE products SET factor = 0.9 WHERE id = ?", {mortgage});
    lot(accounts[0], mortgage, TransType::Purchase, 1000, QDate(2024, 2, 1), 0.9);
    lot(accounts[1], mortgage, TransType::Purchase, 400, QDate(2024, 2, 1), 0.9);
    lot(accounts[1], mortgage, TransType::Purchase, 200, QDate(2024, 3, 1), 0.85);
    // Bought on 1 August, after the factor date of 28 June: it must get neither a row nor the new
    // factor.
    const qint32 later = lot(accounts[2], mortgage, TransType::Purchase, 300, QDate(2024, 8, 1), 0.9);
    const qint32 before = lastTransId(db());
    auto w = open(GlobalPostTab::NewFactor);
    w->LUTProducts[4]->setId(mortgage);
    w->vtxtNewFactor->setText(QStringLiteral("0.8"));
    w->vtxtFactorDate->setText(RecordDay.startOfDay());
    start(*w);
    // The position times the factor change, not times the new factor as well.
    expectRows(mortgage, before,
               {{0, TransType::CapitalReturn, 1000, "0.1"},
                {1, TransType::CapitalReturn, 400, "0.1"},
                {1, TransType::CapitalReturn, 200, "0.05"}},
               "new factor");
    EXPECT_DOUBLE_EQ(db().scalar("SELECT factor FROM products WHERE id = ?", {mortgage}).toDouble(), 0.8);
    // Type 0 rows are the purchases. Three of the four lots must now carry 0.8, whatever factor
    // they had before.
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM trans WHERE prod_id = ? AND typeoftrans = 0 AND currmortfactor = 0.8",
                          {mortgage})
                  .toInt(),
              3);
    EXPECT_DOUBLE_EQ(db().scalar("SELECT currmortfactor FROM trans WHERE id = ?", {later}).toDouble(), 0.9)
        << "a lot bought after the factor date keeps its factor";
}

// Having no holders is not a refusal. The product takes the factor of 0.7, and no transaction is
// written.
TEST_P(GlobalIncomeTest, NewFactorWithoutLotsChangesOnlyTheProduct)
{
    const qint32 mortgage = office->product("GNMA");
    setProduct(mortgage, MortgageType, "1");
    const qint32 before = lastTransId(db());
    auto w = open(GlobalPostTab::NewFactor);
    w->LUTProducts[4]->setId(mortgage);
    w->vtxtNewFactor->setText(QStringLiteral("0.7"));
    w->vtxtFactorDate->setText(RecordDay.startOfDay());
    start(*w);
    EXPECT_EQ(lastTransId(db()), before);
    EXPECT_DOUBLE_EQ(db().scalar("SELECT factor FROM products WHERE id = ?", {mortgage}).toDouble(), 0.7);
}

// Without the right to post, the holder's return cannot be written. The factor of the product and
// that of the lot must then stay at 1 as well, or the repaid principal would be lost to the holder
// without a row to show for it.
TEST_P(GlobalIncomeTest, NewFactorLandsWithTheHoldersOrNotAtAll)
{
    const qint32 mortgage = office->product("GNMA");
    setProduct(mortgage, MortgageType, "1");
    const qint32 held = lot(accounts[0], mortgage, TransType::Purchase, 1000, QDate(2024, 2, 1));
    // Removed after the lot is in place and before the window is opened.
    access.rights.remove(rightIndex(Right::AccessToPostingOfTransactions));
    const qint32 before = lastTransId(db());
    auto w = open(GlobalPostTab::NewFactor);
    w->LUTProducts[4]->setId(mortgage);
    w->vtxtNewFactor->setText(QStringLiteral("0.8"));
    w->vtxtFactorDate->setText(RecordDay.startOfDay());
    start(*w);
    EXPECT_EQ(lastTransId(db()), before);
    EXPECT_DOUBLE_EQ(db().scalar("SELECT factor FROM products WHERE id = ?", {mortgage}).toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(db().scalar("SELECT currmortfactor FROM trans WHERE id = ?", {held}).toDouble(), 1.0);
}

// Two ways of finding a lot's quantity on a past date must agree: the replay of all lots together,
// and the calculation for one lot at a time. No quantities are written down here, so a change that
// shifts both in the same way would pass.
TEST_P(GlobalIncomeTest, PositionsOnADateReplayLikeOneLotAtATime)
{
    const qint32 stock = office->stock;
    const qint32 a = lot(accounts[0], stock, TransType::Purchase, 100, QDate(2024, 2, 1));
    sell(a, accounts[0], stock, 30, QDate(2024, 3, 1));
    lot(accounts[1], stock, TransType::ShortSale, 40, QDate(2024, 2, 1));
    lot(accounts[1], stock, TransType::Purchase, 10, QDate(2024, 5, 1));
    // A two for one split on 1 April, with the quantity doubled and the basis halved. It lies
    // after the partial sale of the first lot, so sale and split have to be replayed in the right
    // order.
    db().Execute("INSERT INTO split (prod_id, split_date, quantfactor, basisfactor, rounding, decimals) VALUES (?, ?, 2, 0.5, ?, 0)",
                 {stock, QDateTime(QDate(2024, 4, 1), QTime(0, 0)), false});
    const qint32 partlyAfter = lot(accounts[2], stock, TransType::Purchase, 60, QDate(2024, 3, 1));
    sell(partlyAfter, accounts[2], stock, 20, QDate(2024, 6, 1));
    // The days are picked around the events: before the split, on its very day, after the later
    // purchase, and on the day of the last sale.
    for (const QDate& on : {QDate(2024, 3, 15), QDate(2024, 4, 1), QDate(2024, 5, 20), QDate(2024, 6, 1)}) {
        const std::vector<Transaction> lots = holdingLots(db(), stock, on, TransType::OptionWrite, {});
        // Without this check an empty result would skip the loop below and the test would pass
        // without comparing anything.
        ASSERT_FALSE(lots.empty());
        // Each lot is taken by value and its quantity saved first, because the single calculation
        // writes its result into the same field of the transaction it is given.
        for (Transaction one : lots) {
            const double replayed = one.fQuanOnHand;
            GetLotQuantityOnDate(db(), one, on.startOfDay(), 0);
            EXPECT_DOUBLE_EQ(replayed, one.fQuanOnHand) << "lot " << one.lPurchaseID << " on " << on.toString().toStdString();
        }
    }
}

// Adds a bond, a treasury and an option that expire on three different days of August 2024, so one
// range of dates covers them and each closing row shows whose date it took.
class GlobalRedemptionTest : public GlobalIncomeTest {
protected:
    void SetUp() override
    {
        GlobalIncomeTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        bond10 = office->product("B10");
        bond20 = office->product("B20");
        option = office->product("XYZHA"); // "H": August
        setProduct(bond10, BondType, "1", QDate(2024, 8, 10));
        setProduct(bond20, TreasuryType, "1", QDate(2024, 8, 20));
        setProduct(option, OptionType, "1", QDate(2024, 8, 17));
    }

    // Sets the box for other types on each call, so a test states outright whether options are to
    // be closed along with the bonds.
    void redeem(frmGlobalPosts& w, const QDate& from, const QDate& to, bool otherTypes, bool confirmEach = false)
    {
        w.vtxtStartDate->setText(from.startOfDay());
        w.vtxtEndDate->setText(to.startOfDay());
        w.chkOtherTypes->setChecked(otherTypes);
        start(w, confirmEach);
    }

    /// The closing rows written after `after`: product, type, date, quantity, price.
    std::vector<std::tuple<qint32, int, QDate, double, QString>> closings(qint32 after)
    {
        std::vector<std::tuple<qint32, int, QDate, double, QString>> rows;
        // A row that closes a lot names it in buyid, while an opening trade holds 0 there. This
        // separates the closings from lots, and sorting by id gives the order in which they were
        // posted.
        auto rs = db().OpenRecordset("SELECT * FROM trans WHERE id > ? AND buyid <> 0 ORDER BY id", {after});
        for (; !rs->eof(); rs->MoveNext())
            rows.emplace_back(rs->Cols("prod_id").toInt(), rs->Cols("typeoftrans").toInt(),
                              rs->Cols("transdate").toDateTime().date(), rs->Cols("bsquant").toDouble(),
                              rs->Cols("unitprice").value<Price>().toPlain());
        return rows;
    }

    qint32 bond10 = 0, bond20 = 0, option = 0;
};
// The tests of the base fixture are not repeated by this line; it covers those declared for the
// derived one.
TAVRELL_BOTH_ENGINES(GlobalRedemptionTest);

// A closing takes what is left of the lot: 500 - 100 = 400 for the second bond. The option is
// passed over because the box is not ticked, and the 700 units bought on 1 September are left
// alone since their bond had expired on 10 August.
TEST_P(GlobalRedemptionTest, EachBondClosesAtParOnItsOwnDate)
{
    lot(accounts[0], bond10, TransType::Purchase, 1000, QDate(2024, 2, 1));
    const qint32 partly = lot(accounts[1], bond20, TransType::Purchase, 500, QDate(2024, 2, 1));
    sell(partly, accounts[1], bond20, 100, QDate(2024, 5, 1));
    lot(accounts[1], option, TransType::Purchase, 3, QDate(2024, 2, 1));
    lot(accounts[2], bond10, TransType::Purchase, 700, QDate(2024, 9, 1)); // bought after its bond expired
    const qint32 before = lastTransId(db());
    auto w = open(GlobalPostTab::BondRedemption);
    redeem(*w, QDate(2024, 8, 1), QDate(2024, 8, 31), false);
    using Row = std::tuple<qint32, int, QDate, double, QString>;
    EXPECT_EQ(closings(before), (std::vector<Row>{{bond10, int(TransType::Sale), QDate(2024, 8, 10), 1000, "1"},
                                                  {bond20, int(TransType::Sale), QDate(2024, 8, 20), 400, "1"}}));
}

// On this tab the option is closed as a sale at 1 on its own expiration date, like the bond. The
// option expiration tab closes the same product with another type and a price of 0.
TEST_P(GlobalRedemptionTest, BoxTickedClosesEveryProductType)
{
    lot(accounts[0], bond10, TransType::Purchase, 1000, QDate(2024, 2, 1));
    lot(accounts[1], option, TransType::Purchase, 3, QDate(2024, 2, 1));
    const qint32 before = lastTransId(db());
    auto w = open(GlobalPostTab::BondRedemption);
    redeem(*w, QDate(2024, 8, 1), QDate(2024, 8, 31), true);
    using Row = std::tuple<qint32, int, QDate, double, QString>;
    EXPECT_EQ(closings(before), (std::vector<Row>{{bond10, int(TransType::Sale), QDate(2024, 8, 10), 1000, "1"},
                                                  {option, int(TransType::Sale), QDate(2024, 8, 17), 3, "1"}}));
}

// No lot is opened in this test, so the transaction table stays empty and the last id must be 0
// after each case. The products of SetUp do expire in August, which is how the fourth case gets
// past the product search to the missing positions.
TEST_P(GlobalRedemptionTest, RefusalsAndTheirMessages)
{
    struct Case {
        const char* name;
        QDate from;
        QDate to;
        bool noBondTypes;
        const char* message;
    };
    const Case cases[] = {
        {"end date after today", QDate(2024, 8, 1), PostingToday.addDays(1), false,
         "The Start Date must precede the End date and today's date while the End date must precede today's."},
        {"start after end", QDate(2024, 8, 31), QDate(2024, 8, 1), false,
         "The Start Date must precede the End date and today's date while the End date must precede today's."},
        {"no product expires", QDate(2024, 1, 1), QDate(2024, 1, 31), false,
         "There are no products in the database that meet the requirements."},
        {"no open positions", QDate(2024, 8, 1), QDate(2024, 8, 31), false,
         "There are no open positions in the database that meet the requirements."},
        {"no bond product types", QDate(2024, 8, 1), QDate(2024, 8, 31), true,
         "There are no product types in the database that meet the requirements."},
    };
    for (const Case& c : cases) {
        // The deleted types are not put back, so this case has to stay the last in the table.
        if (c.noBondTypes)
            db().Execute("DELETE FROM choices WHERE tag = 'prodtypes' AND Map IN (3, 4, 7, 8)");
        messages.clear();
        auto w = open(GlobalPostTab::BondRedemption);
        redeem(*w, c.from, c.to, false);
        EXPECT_TRUE(messages.texts().contains(QString::fromLatin1(c.message))) << c.name << ": "
                                                                                 << messages.texts().join(" | ").toStdString();
        EXPECT_EQ(lastTransId(db()), 0) << c.name;
    }
}

// Two lots of one account in the same bond are two questions, each with the quantity of its lot.
// No to the 100 and Yes to the 200 must close the second lot only.
TEST_P(GlobalRedemptionTest, AHolderIsAskedOncePerLot)
{
    lot(accounts[0], bond10, TransType::Purchase, 100, QDate(2024, 2, 1));
    lot(accounts[0], bond10, TransType::Purchase, 200, QDate(2024, 3, 1));
    const qint32 before = lastTransId(db());
    auto w = open(GlobalPostTab::BondRedemption);
    messages.clear();
    messages.answer(vbYes); // confirm each account
    messages.answer(vbNo);
    messages.answer(vbYes);
    w->vtxtStartDate->setText(QDate(2024, 8, 1).startOfDay());
    w->vtxtEndDate->setText(QDate(2024, 8, 31).startOfDay());
    QTest::mouseClick(w->btnStart, Qt::LeftButton);
    // Fatal, because the next lines read the second and third text by index.
    ASSERT_EQ(messages.texts().size(), 3) << messages.texts().join(" | ").toStdString();
    EXPECT_TRUE(messages.texts()[1].startsWith("Account A-1 holds 100 units of B10.")) << messages.texts()[1].toStdString();
    EXPECT_TRUE(messages.texts()[2].startsWith("Account A-1 holds 200 units of B10.")) << messages.texts()[2].toStdString();
    using Row = std::tuple<qint32, int, QDate, double, QString>;
    EXPECT_EQ(closings(before), (std::vector<Row>{{bond10, int(TransType::Sale), QDate(2024, 8, 10), 200, "1"}}));
}

// The month is chosen in the window and the September option must be left out although it is held.
// A written and a bought lot both end with the same closing type, a positive quantity and a price
// of 0; the question for the written one adds SHORT.
TEST_P(GlobalRedemptionTest, OptionsOfTheMonthExpireAtZero)
{
    const qint32 september = office->product("XYZIA");
    setProduct(september, OptionType, "1");
    lot(accounts[0], option, TransType::OptionWrite, 2, QDate(2024, 2, 1));
    lot(accounts[1], option, TransType::Purchase, 3, QDate(2024, 2, 1));
    lot(accounts[1], september, TransType::Purchase, 4, QDate(2024, 2, 1));
    const qint32 before = lastTransId(db());
    auto w = open(GlobalPostTab::OptionExpiration);
    // The list counts from 0, so 7 is August, the month given as 8 to OptionExpirationDate below.
    w->cmbMonths->setCurrentIndex(7);
    messages.clear();
    messages.answer(vbYes);
    QTest::mouseClick(w->btnStart, Qt::LeftButton);
    ASSERT_EQ(messages.texts().size(), 3) << messages.texts().join(" | ").toStdString();
    EXPECT_TRUE(messages.texts()[1].startsWith("Account A-1 holds 2 units of XYZHA SHORT.")) << messages.texts()[1].toStdString();
    EXPECT_TRUE(messages.texts()[2].startsWith("Account A-2 holds 3 units of XYZHA.")) << messages.texts()[2].toStdString();
    const QDate expires = OptionExpirationDate(8, PostingToday);
    using Row = std::tuple<qint32, int, QDate, double, QString>;
    EXPECT_EQ(closings(before), (std::vector<Row>{{option, int(TransType::OptionExpire), expires, 2, "0"},
                                                  {option, int(TransType::OptionExpire), expires, 3, "0"}}));
}

// Two different refusals: no option product expires in January, while one does in August but
// nobody holds it. The texts differ, so the second check is not met by what the first run left.
TEST_P(GlobalRedemptionTest, NoOptionsOfTheMonth)
{
    auto w = open(GlobalPostTab::OptionExpiration);
    w->cmbMonths->setCurrentIndex(0);
    start(*w);
    EXPECT_TRUE(messages.texts().contains("There are no Options in the database that expire in the selected month."));
    w->cmbMonths->setCurrentIndex(7);
    start(*w);
    EXPECT_TRUE(messages.texts().contains("There are no open positions of Options that expire in the selected month."));
}

TEST_P(GlobalRedemptionTest, NothingLeftToExpireOrRedeemIsSaid)
{
    // A second run of the month's expirations or of a redemption finds the
    // lots the first one closed: it said nothing and posted nothing.
    lot(accounts[1], option, TransType::Purchase, 3, QDate(2024, 2, 1));
    lot(accounts[0], bond10, TransType::Purchase, 100, QDate(2024, 2, 1));
    struct Case {
        const char* name;
        GlobalPostTab tab;
        const char* message;
    };
    const Case cases[] = {
        {"option expiration", GlobalPostTab::OptionExpiration,
         "There are no open positions of Options that expire in the selected month."},
        {"bond redemption", GlobalPostTab::BondRedemption,
         "There are no open positions in the database that meet the requirements."},
    };
    for (const Case& c : cases) {
        // The first run must post and stay silent about missing positions; the second finds the
        // lots closed and must say so and post nothing. The window is built anew each time, so
        // what the second run finds comes from the database.
        for (int run = 0; run < 2; ++run) {
            const qint32 before = lastTransId(db());
            auto w = open(c.tab);
            if (c.tab == GlobalPostTab::OptionExpiration) {
                w->cmbMonths->setCurrentIndex(7);
                start(*w);
            } else {
                redeem(*w, QDate(2024, 8, 1), QDate(2024, 8, 31), false);
            }
            EXPECT_EQ(messages.texts().contains(QString::fromLatin1(c.message)), run == 1)
                << c.name << " run " << run << ": " << messages.texts().join(" | ").toStdString();
            EXPECT_EQ(lastTransId(db()) > before, run == 0) << c.name << " run " << run;
            // Cleared at the end of each pass, otherwise the message of a second run would be
            // found again in the first run of the next case.
            messages.clear();
        }
    }
}

/// Answers from a script, and presses the window's Cancel while the question
/// about the second holder is shown.
class CancellingMessages : public ScriptedMessages {
public:
    explicit CancellingMessages(frmGlobalPosts& window) : m_window(window) {}
    int show(const QString& text, int style, const QString& title) override
    {
        // The counter moves only for texts that begin with "Account ", so the opening question and
        // the cancel question do not shift it. Testing for exactly 2 presses the button once, even
        // if more holders are asked about afterwards.
        if (text.startsWith(QStringLiteral("Account ")) && ++m_holdersAsked == 2)
            QTest::mouseClick(m_window.btnClose, Qt::LeftButton);
        return ScriptedMessages::show(text, style, title);
    }

private:
    // The window has to outlive this object. The test declares it after the window, so it is
    // destroyed first.
    frmGlobalPosts& m_window;
    int m_holdersAsked = 0;
};

// Cancel is pressed while the second of three holders is being asked about, and that question is
// answered Yes. Postings that work holder by holder keep the first two and leave the third
// untouched; the new factor, which belongs to the product, keeps none.
TEST_P(GlobalRedemptionTest, CancelledPartWayEachPostingKeepsWholeHoldersOnly)
{
    const qint32 mortgage = office->product("GNMA");
    setProduct(mortgage, MortgageType, "1");
    struct Case {
        const char* name;
        GlobalPostTab tab;
        qint32 product;
        TransType lotType;
        std::function<void(frmGlobalPosts&)> fill;
        TransType posted;        ///< the type of each holder's row
        std::vector<int> holders; ///< whose rows are kept, one row each
        bool cashMoves;          ///< the rows move the holders' cash
    };
    const Case cases[] = {
        {"dividends", GlobalPostTab::Dividends, office->stock, TransType::Purchase,
         [&](frmGlobalPosts& w) { fillIncome(w, 1, office->stock, "0.5", RecordDay, PaidDay); },
         TransType::DividendIncome, {0, 1}, true},
        {"capital returns", GlobalPostTab::CapitalReturn, office->stock, TransType::Purchase,
         [&](frmGlobalPosts& w) { fillIncome(w, 3, office->stock, "1.25", RecordDay, PaidDay); },
         TransType::CapitalReturn, {0, 1}, true},
        // The factor lands with every holder's return or not at all: a cancel keeps none of it.
        {"a new factor", GlobalPostTab::NewFactor, mortgage, TransType::Purchase,
         [&](frmGlobalPosts& w) {
             w.LUTProducts[4]->setId(mortgage);
             w.vtxtNewFactor->setText(QStringLiteral("0.8"));
             w.vtxtFactorDate->setText(RecordDay.startOfDay());
         },
         TransType::CapitalReturn, {}, false},
        {"redemptions", GlobalPostTab::BondRedemption, bond10, TransType::Purchase,
         [&](frmGlobalPosts& w) {
             w.vtxtStartDate->setText(QDate(2024, 8, 1).startOfDay());
             w.vtxtEndDate->setText(QDate(2024, 8, 31).startOfDay());
         },
         TransType::Sale, {0, 1}, true},
        {"option expirations", GlobalPostTab::OptionExpiration, option, TransType::Purchase,
         [&](frmGlobalPosts& w) { w.cmbMonths->setCurrentIndex(7); }, TransType::OptionExpire, {0, 1}, false},
    };
    for (const Case& c : cases) {
        // Each case starts with no transactions and with all factors at 1, so neither lots nor
        // factors of the case before reach it.
        db().Execute("DELETE FROM trans");
        db().Execute("UPDATE products SET factor = 1");
        QList<qint32> lots;
        for (int i = 0; i < 3; ++i)
            lots << lot(accounts[i], c.product, c.lotType, 10.0 * (i + 1), QDate(2024, 2, 1));
        QList<Currency> cashBefore;
        // Read after the lots are bought and before the run, so the purchases themselves do not
        // count as cash moved by the posting.
        for (qint32 acct : accounts)
            cashBefore << office->cash(acct);
        const qint32 before = lastTransId(db());

        auto w = open(c.tab);
        c.fill(*w);
        CancellingMessages answers(*w);
        // All four answers are Yes, so the outcome does not depend on whether the cancel question
        // takes its answer before or after the second holder's question does.
        answers.answer(vbYes); // confirm each account
        answers.answer(vbYes); // the first holder
        answers.answer(vbYes); // the second, while Cancel is pressed
        answers.answer(vbYes); // "Process is NOT complete.  Are you sure you want to cancel it?"
        QTest::mouseClick(w->btnStart, Qt::LeftButton);
        const QStringList& asked = answers.texts();
        EXPECT_EQ(asked.count("Process is NOT complete.  Are you sure you want to cancel it?"), 1)
            << c.name << ": " << asked.join(" | ").toStdString();
        EXPECT_EQ(w->btnClose->text(), "Done") << c.name;

        for (int i = 0; i < 3; ++i) {
            const bool kept = std::find(c.holders.begin(), c.holders.end(), i) != c.holders.end();
            const std::vector<StoredRow> rows = storedRows(db(), c.product, before);
            const auto holderRows = std::count_if(rows.begin(), rows.end(), [&](const StoredRow& r) {
                return r.acct == accounts[i] && r.type == int(c.posted);
            });
            EXPECT_EQ(holderRows, kept ? 1 : 0) << c.name << ": holder " << i << describeRows(rows);
            const bool cashMoved = office->cash(accounts[i]) != cashBefore[i];
            // Cash must move exactly for a holder who was kept in a posting that pays. Options
            // expire at 0, so there the rows are kept while the cash stays the same.
            EXPECT_EQ(cashMoved, kept && c.cashMoves) << c.name << ": holder " << i << " cash "
                                                      << office->cash(accounts[i]).toString().toStdString();
            // A holder not posted keeps its lot as it was.
            if (!kept) {
                // The lots were opened with 10, 20 and 30 units, so the quantity on hand shows at
                // once whether a lot was partly closed.
                EXPECT_DOUBLE_EQ(db().scalar("SELECT qonhand FROM trans WHERE id = ?", {lots[i]}).toDouble(), 10.0 * (i + 1))
                    << c.name << ": holder " << i;
                EXPECT_DOUBLE_EQ(db().scalar("SELECT currmortfactor FROM trans WHERE id = ?", {lots[i]}).toDouble(), 1.0)
                    << c.name << ": holder " << i;
            }
        }
        if (c.tab == GlobalPostTab::NewFactor) {
            EXPECT_DOUBLE_EQ(db().scalar("SELECT factor FROM products WHERE id = ?", {mortgage}).toDouble(), 1.0)
                << c.name << ": the product keeps its factor";
            EXPECT_TRUE(asked.contains("The new factor was cancelled. Nothing was posted."))
                << c.name << ": " << asked.join(" | ").toStdString();
        }
    }
}

} // namespace

// Start on an income tab without a product says so, with the focus on the
// product, and posts nothing; it posted nothing and told nothing, and Close
// then read "Done" as after a posting.
TEST_P(GlobalIncomeTest, StartWithoutAProductSaysSoAndPostsNothing)
{
    // A holder exists, so a run that got past the missing product would have someone to post to.
    lot(accounts[0], office->stock, TransType::Purchase, 100, QDate(2024, 2, 1));
    const qint32 before = lastTransId(db());
    for (const GlobalPostTab tab :
         {GlobalPostTab::Interest, GlobalPostTab::Dividends, GlobalPostTab::CapitalGains, GlobalPostTab::CapitalReturn}) {
        SCOPED_TRACE(int(tab));
        auto w = open(tab);
        // The check below uses hasFocus(), which is true only in an active window, unlike the
        // focusWidget() used by the other tests. If the window cannot be made active, the test
        // stops here.
        ASSERT_TRUE(showActive(w.get()));
        // The product id of 0 leaves the product unset while the amount and both dates are valid,
        // so the product is the one thing missing.
        fillIncome(*w, int(tab), 0, "2", RecordDay, PaidDay);
        messages.clear();
        start(*w);
        // The whole list is compared: the question about confirming comes first, the refusal
        // follows, and nothing else may be shown.
        EXPECT_EQ(messages.texts(), (QStringList{"Do you want to confirm each account?", "You must enter a product."}));
        EXPECT_TRUE(w->LUTProducts[int(tab)]->txtField()->hasFocus());
        EXPECT_EQ(lastTransId(db()), before) << "nothing posted";
    }
}
