/*
 * Drives two modal settings dialogs, the office setup and the user's options, against a real test
 * database and checks what they show, refuse and store. Two fixtures share one pattern: put values
 * in the database, open the dialog, edit its widgets from a callback, press OK or Cancel, then
 * read the tables back with plain SQL, so the result does not depend on the stores the dialogs
 * write through. Office-wide values sit in the options rows of user 0, personal ones in those of
 * user 5, and fee arrangements in billsetup by account. Several tests write through a second store
 * or connection to play another workstation. In table-driven tests a case may start from what the
 * case before it stored, so check the seeding before reordering cases.
 */
#include "billing/BillSetup.h"
#include "controls/ui/vText.h"
#include "foundation/AppMsgBox.h"
#include "foundation/CodeLists.h"
#include "foundation/DBase.h"
#include "foundation/Options.h"
#include "foundation/RecSet.h"
#include "foundation/Session.h"
#include "setup/SystemSetup.h"
#include "setup/UserOptions.h"
#include "setup/ui/frmOptions.h"
#include "setup/ui/frmSetup.h"
#include "shell/RecordAccess.h"
#include "shell/SessionDefaults.h"
#include "foundation/Rights.h"
#include "support/DbFixture.h"
#include "support/ModalDialogs.h"
#include "support/RefusedWrites.h"
#include "support/ScriptedMessages.h"
#include "support/WidgetFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace tavrell;
using namespace tavrell::setup;
using namespace tavrell::test;

namespace {

/// The user at the dialogs: every right but those a test takes away.
class DialogRights : public shell::RecordAccess {
public:
    // Holds right indexes as rightIndex gives them. An empty list grants every right. Set it
    // before the dialog is opened, since the dialog is built from the fixture's services at that
    // moment.
    QList<int> withheld;
    int userId() const override { return 5; }
    bool hasRight(Right right) const override { return !withheld.contains(rightIndex(right)); }
    Visibility visibility() const override { return Visibility::everyone(); }
    QString employeeName(int) const override { return {}; }
};

// Builds the expected amount with the program's own formatter, so the caption checks test which
// bound is shown and not how money is written.
QString money(double value)
{
    return currencyText(Currency::fromDouble(value));
}

// Fixture for the setup dialog. It holds what the dialog works on (stores, rights, the program's
// copy of the company) and the helpers that open it, press OK and read the tables back. lastSaved
// tells how the latest opening ended.
class SetupDialogTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be checked here. Going on would build the stores on a database that is not ready.
        if (IsSkipped() || HasFatalFailure())
            return;
        options = std::make_unique<OptionsStore>(db());
        // User 5 is also the id DialogRights reports, so the loaded options and the rights belong
        // to the same user.
        options->LoadOptions(5);
        choices = std::make_unique<ChoiceCache>(db());
        company.CompanyName = "Harbour Advisers";
        company.Address = "1 Quay Street";
        // The table and the in-memory company start out equal. Tests that need a stale copy change
        // only the table afterwards, which leaves the memory copy as it was at logon.
        db().Execute("UPDATE sysinfo SET CompanyName = ?, Address = ?", {company.CompanyName, company.Address});
    }
    // The stores were built on db(), so they go before the base class closes down. After an early
    // return from SetUp both pointers are null and reset does nothing.
    void TearDown() override
    {
        choices.reset();
        options.reset();
        DbTest::TearDown();
    }
    // Made anew for each opening, so changes a test made to rights count from the next dialog on.
    // It dereferences both stores and therefore needs a completed SetUp. The dialog works on this
    // fixture's company itself, which is how the tests see OK update it.
    SetupServices services() { return {db(), *options, *choices, rights, company}; }

    /// Opens the dialog on `row`, runs `act` on it once it is up, and returns after it closed.
    void withSetup(RecSet& row, const std::function<void(frmSetup&)>& act)
    {
        frmSetup dialog(services());
        // The callback has to be registered first, because ShowForm does not return until the
        // dialog has closed. Whatever a test wants to know about the open dialog must be copied
        // out inside the callback.
        whenModal<frmSetup>([&](frmSetup* shown) {
            act(*shown);
            // A refused OK leaves the dialog open, and without this reject ShowForm would never
            // return. It also ends the dialog when an ASSERT inside the callback returned early,
            // since that leaves only the callback and not the test.
            if (shown->isVisible())
                shown->reject();
        });
        dialog.ShowForm(row);
        // Kept in the fixture because the dialog is destroyed on return. The value is overwritten
        // at each opening, so it has to be checked before the next one.
        lastSaved = dialog.saved();
    }
    // Account 0 carries the office's default arrangement. Tests that set up this row with an SQL
    // UPDATE open it once beforehand, so that there is a row for the UPDATE to hit.
    billing::BillSetupRow defaultRow() { return billing::OpenBillSetup(db(), 0, billing::BillSetupOf::Default); }
    /// What the user sees after `edit` and OK clicked on another tab.
    struct AfterOk {
        bool open = false;
        int tab = -1;
        QString focus;  ///< the focused box's name
    };
    AfterOk okAfter(const std::function<void(frmSetup&)>& edit)
    {
        AfterOk seen;
        auto row = defaultRow();
        withSetup(*row.cursor, [&](frmSetup& d) {
            edit(d);
            // Leaves the edited tab before OK, so a refusal that ends on the right tab proves that
            // the dialog went there by itself.
            d.SSTab2->setCurrentIndex(frmSetup::CompanyTab);
            QTest::mouseClick(d.btnOkay, Qt::LeftButton);
            // Read while the callback still runs: once it returns, withSetup rejects a dialog that
            // is still open, and the state after the refusal is gone.
            seen.open = d.isVisible();
            seen.tab = d.SSTab2->currentIndex();
            seen.focus = d.focusWidget() ? d.focusWidget()->objectName() : QString();
        });
        return seen;
    }
    // Reads one office-wide value straight from the table, past the store's memory. The tag picks
    // the column, so shared(7) reads value7. The result is an empty string when nothing is stored,
    // which the tests use as proof that a save wrote nothing.
    QString shared(int tag)
    {
        return db().scalar("SELECT value" + QString::number(tag) + " FROM options WHERE userid = 0 AND section = ?",
                           {QStringLiteral("GlobalSetup")}).toString();
    }
    // Reads one column of an account's stored arrangement. Without a row it gives an invalid
    // QVariant, which turns into 0 or a default Currency. A check for 0 therefore passes both for
    // a stored 0 and for a missing row.
    QVariant arrangementOf(int account, const char* column)
    {
        const auto row = db().OpenRecordset(QStringLiteral("SELECT * FROM billsetup WHERE accid = ?"), {account});
        return row->eof() ? QVariant() : row->Cols(QString::fromLatin1(column));
    }
    // Replaces the text in one step, without key events. setText also works on disabled boxes and
    // on boxes of hidden tabs, which some tests use to plant text a user could not type. Where the
    // typing itself matters, the tests send key clicks instead.
    static void type(QLineEdit* box, const QString& text)
    {
        box->selectAll();
        box->setText(text);
    }
    /// Clicks OK; true when the dialog stayed open, refusing (then cancelled).
    static bool refusedOnOk(frmSetup& d)
    {
        QTest::mouseClick(d.btnOkay, Qt::LeftButton);
        // Noted before Cancel is clicked, because the dialog is closed after that in either case.
        const bool open = d.isVisible();
        if (open)
            QTest::mouseClick(d.btnCancel, Qt::LeftButton);
        return open;
    }

    DialogRights rights;
    // Gathers the texts of the messages shown. Tests compare the whole list, so loops clear it for
    // each case; a leftover message would fail the next one.
    ScriptedMessages messages;
    std::unique_ptr<OptionsStore> options;
    std::unique_ptr<ChoiceCache> choices;
    // The program's own copy of the company, filled in SetUp as at logon. A stored OK on the
    // company tab brings it up to date; Cancel, or an OK that does not write the company, leaves
    // it alone.
    CompanyInfo company;
    bool lastSaved = false;
};
// GoogleTest runs a TEST_P body only for the parameters its suite is instantiated with, so the
// tests of this fixture depend on this line.
TAVRELL_BOTH_ENGINES(SetupDialogTest);

// Fixes the order of the shared values. Tags 1 and 2 are the rating titles, 3 the funds interest,
// 4 the call money rate, 5 to 9 the margin bounds in txtTo and 10 to 15 the spreads in txtOver.
// Other tests rely on this: txtTo[2] is tag 7 and txtOver[1] is tag 11.
TEST_P(SetupDialogTest, WithNothingStoredTheSharedValuesShowTheirDefaultsAndOkStoresAllFifteen)
{
    auto row = defaultRow();
    QStringList shown;
    withSetup(*row.cursor, [&](frmSetup& d) {
        shown << d.txtRating1->text() << d.txtRating2->text() << d.txtFundsInterest->text()
              << d.txtCallMoneyRate->text();
        for (QLineEdit* to : d.txtTo)
            shown << to->text();
        for (QLineEdit* over : d.txtOver)
            shown << over->text();
        QTest::mouseClick(d.btnOkay, Qt::LeftButton);
    });
    const QStringList defaults{"Rating 1", "Rating 2", "4",   "9",    "10000", "25000", "50000", "100000",
                               "250000",   "2",        "1.75", "1.5", "1",     "0.75",  "0.6"};
    EXPECT_EQ(shown, defaults);
    ASSERT_TRUE(lastSaved) << messages.texts().join(" | ").toStdString();
    // Tags count from 1 and the list from 0, so tag 5, the first margin bound, is compared with
    // defaults[4], "10000".
    for (int tag = 1; tag <= 15; ++tag)
        EXPECT_EQ(shared(tag), defaults[tag - 1]) << "GlobalSetup " << tag;
}

// Guards against rounding on the way from the box to the table and back. Shared values are stored
// as text, arrangement values as Currency, so both ways of storing are covered.
TEST_P(SetupDialogTest, RatesAndPercentagesAreKeptExactly)
{
    auto row = defaultRow();
    withSetup(*row.cursor, [&](frmSetup& d) {
        type(d.txtOver[1], "1.75");
        type(d.txtCallMoneyRate, "8.125");
        type(d.txtSalesTax, "7.375");
        type(d.txtBillingPercentage[0], "1.25");
        QTest::mouseClick(d.btnOkay, Qt::LeftButton);
    });
    ASSERT_TRUE(lastSaved);
    EXPECT_EQ(shared(11), "1.75");
    EXPECT_EQ(shared(4), "8.125");
    // Currency counts in ten-thousandths: 7.375 is 73750 raw, and 1.25 below is 12500 raw. Three
    // decimals therefore survive exactly.
    EXPECT_EQ(arrangementOf(0, "SalesTax").value<Currency>(), Currency::fromRaw(73750));
    EXPECT_EQ(arrangementOf(0, "percent1").value<Currency>(), Currency::fromRaw(12500));

    // Shown again as stored.
    auto again = defaultRow();
    // A second opening reads the stored row again, which proves that the values come back in the
    // same form and not merely that they reached the table.
    QString spread, tax;
    withSetup(*again.cursor, [&](frmSetup& d) {
        spread = d.txtOver[1]->text();
        tax = d.txtSalesTax->text();
    });
    EXPECT_EQ(spread, "1.75");
    EXPECT_EQ(tax, "7.375");
}

// A row's tick is derived from its own upper bound, and its caption from the bound of the row
// before. With range1 at 100000 and range2 at 500000, row 1 runs from 100000 and is ticked because
// range2 is set. Row 2 would run from 500000 and is unticked, as it has no bound yet.
TEST_P(SetupDialogTest, FeeTiersOpenTickedByTheirBoundsWithTheirCaptions)
{
    auto row = defaultRow();
    row.cursor->Edit();
    row.cursor->setCols("range1", QVariant::fromValue(Currency::fromUnits(100000)));
    row.cursor->setCols("range2", QVariant::fromValue(Currency::fromUnits(500000)));
    row.cursor->Update();
    struct Seen {
        // available3 starts as true although false is expected, and the first tick the other way
        // round, so a callback that never ran cannot pass.
        bool ticked1 = false, ticked2 = false, available2 = false, available3 = true;
        QString caption1, caption2, last;
    } seen;
    withSetup(*row.cursor, [&](frmSetup& d) {
        seen.ticked1 = d.chkBillingArrangement[1]->isChecked();
        seen.ticked2 = d.chkBillingArrangement[2]->isChecked();
        seen.available2 = d.chkBillingArrangement[2]->isEnabled();
        seen.available3 = d.chkBillingArrangement[3]->isEnabled();
        seen.caption1 = d.chkBillingArrangement[1]->text();
        seen.caption2 = d.chkBillingArrangement[2]->text();
        seen.last = d.lblBillingRange->text();
    });
    EXPECT_TRUE(seen.ticked1);
    EXPECT_FALSE(seen.ticked2);
    EXPECT_TRUE(seen.available2);
    EXPECT_FALSE(seen.available3);
    EXPECT_EQ(seen.caption1, "From " + money(100000) + "   to <");
    EXPECT_EQ(seen.caption2, "From " + money(500000) + "   to <");
    // The last label names the open-ended tier, which starts at the highest bound in use, here
    // range2.
    EXPECT_EQ(seen.last, "From " + money(500000));
}

// Ranges form a chain in which each row starts at the bound of the row before. Taking one out of
// the middle would leave a gap, so only the last ticked row may be unticked.
TEST_P(SetupDialogTest, ARangeIsUntickedFromTheLastOne)
{
    auto row = defaultRow();
    struct Seen {
        bool first = false, second = false;
        QString bound2, percent2, last;
        bool boundEnabled = true;
    } seen;
    withSetup(*row.cursor, [&](frmSetup& d) {
        // Ticking row 1 opens its bound box and makes row 2 available, so the rows have to be
        // ticked in this order.
        QTest::mouseClick(d.chkBillingArrangement[1], Qt::LeftButton);
        type(d.txtBillingRange[0], "100000");
        type(d.txtBillingRange[1], "250000");
        QTest::mouseClick(d.chkBillingArrangement[2], Qt::LeftButton);
        type(d.txtBillingRange[2], "900000");
        type(d.txtBillingPercentage[2], "0.5");
        // Unticking the first while the second is ticked is refused.
        QTest::mouseClick(d.chkBillingArrangement[1], Qt::LeftButton);
        // Both ticks are read right after the refused click. The first must be back on, though a
        // click on a check box would normally have turned it off.
        seen.first = d.chkBillingArrangement[1]->isChecked();
        seen.second = d.chkBillingArrangement[2]->isChecked();
        // The second first: its bound and percentage go to 0.
        QTest::mouseClick(d.chkBillingArrangement[2], Qt::LeftButton);
        seen.bound2 = d.txtBillingRange[2]->text();
        seen.percent2 = d.txtBillingPercentage[2]->text();
        seen.boundEnabled = d.txtBillingRange[2]->isEnabled();
        seen.last = d.lblBillingRange->text();
    });
    // The list holds exactly one message, so the refusal came from the first row and unticking the
    // second went through silently.
    EXPECT_EQ(messages.texts(), QStringList{"You must uncheck the last range first."});
    EXPECT_TRUE(seen.first);
    EXPECT_TRUE(seen.second);
    EXPECT_EQ(seen.bound2, "0");
    EXPECT_EQ(seen.percent2, "0");
    EXPECT_FALSE(seen.boundEnabled);
    // With row 2 gone, the open-ended tier starts at row 1's bound of 250000 and no longer at
    // 900000.
    EXPECT_EQ(seen.last, "From " + money(250000));
}

// The fee takes the first tier whose bound is above the value: a tier whose
// bound lies below one before it never applies, and the values between are
// charged at another percentage than the rows show. Such bounds are refused;
// going up, with an equal bound or the last tier's 0, they are stored.
// With the keyboard alone: Tab goes from a range's tick to the bound and
// the percentage it opened, then on to the next tick.
TEST_P(SetupDialogTest, TabGoesFromARangesTickToTheBoxesItOpens)
{
    auto row = defaultRow();
    QStringList visited;
    withSetup(*row.cursor, [&](frmSetup& d) {
        d.SSTab2->setCurrentIndex(frmSetup::BillingTab);
        // Tab moves the keyboard focus, which needs an active window; focusWidget then names the
        // box reached.
        d.activateWindow();
        d.txtBillingPercentage[0]->setFocus();
        QTest::keyClick(d.focusWidget(), Qt::Key_Tab);
        visited << d.focusWidget()->objectName();
        // Space ticks the row, which enables its bound and percentage. Qt skips disabled widgets
        // on Tab, so without the tick the focus would pass over both boxes.
        QTest::keyClick(d.focusWidget(), Qt::Key_Space);
        // Three further steps: the bound, the percentage, then the tick of row 2, which can be
        // reached only because row 1 is now ticked.
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(d.focusWidget(), Qt::Key_Tab);
            visited << d.focusWidget()->objectName();
        }
    });
    EXPECT_EQ(visited, (QStringList{"chkBillingArrangement1", "txtBillingRange1", "txtBillingPercentage1",
                                    "chkBillingArrangement2"}));
}

// Margin interest takes the first tier whose bound is above the debit
// balance: a bound below an earlier one would never apply.
TEST_P(SetupDialogTest, MarginBoundsGoingDownAreRefusedByTheirTier)
{
    struct Case {
        const char* name;
        const char* bounds[5];
        // Index of the box in txtTo, counted from 0, while the message counts tiers from 1: index
        // 2 is reported as tier 3 and has the object name txtTo2.
        int refused;  ///< -1: stored
        QString message;
    };
    // In the first case 25000 in tier 3 follows 50000 in tier 2 and is refused with both amounts
    // named. A bound of 0 counts as left out: 10000, 0, 50000 passes, because the 0 is not held
    // against the bound before it.
    const Case cases[] = {
        {"the third below the second", {"10000", "50000", "25000", "100000", "250000"}, 2,
         "\"To < (tier 3)\" (25,000.00) is below a bound before it (50,000.00). Enter the bounds from the lowest "
         "balance up: margin interest is charged at the first tier the debit balance is under, so this tier would "
         "never apply."},
        {"going up", {"10000", "25000", "50000", "100000", "250000"}, -1, {}},
        {"a bound of 0 left out", {"10000", "0", "50000", "100000", "250000"}, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        // Each case starts with no shared values stored. Otherwise a bound stored by an earlier
        // case would make the check that nothing was stored meaningless.
        db().Execute("DELETE FROM options WHERE userid = 0");
        const AfterOk seen = okAfter([&](frmSetup& d) {
            for (size_t i = 0; i < 5; ++i)
                type(d.txtTo[i], QString::fromLatin1(c.bounds[i]));
        });
        EXPECT_EQ(messages.texts(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
        if (c.refused >= 0) {
            EXPECT_TRUE(seen.open);
            // okAfter left the dialog on the company tab, so arriving here shows that the refusal
            // brought the faulty tier into view.
            EXPECT_EQ(seen.tab, int(frmSetup::PostingTab));
            EXPECT_EQ(seen.focus, QStringLiteral("txtTo%1").arg(c.refused));
            EXPECT_TRUE(shared(7).isEmpty()) << "nothing stored";
        } else {
            EXPECT_TRUE(lastSaved);
            // Tag 7 is the third margin bound, hence bounds[2].
            EXPECT_EQ(shared(7), QString::fromLatin1(c.bounds[2]));
        }
    }
}

// Each bound is held against the highest one before it, not just against its neighbour. For
// 100000, 500000, 50000 the message names 500,000.00, although 50000 is also below the first.
// Equal bounds are allowed.
TEST_P(SetupDialogTest, FeeRangesGoingDownAreRefusedByTheirRow)
{
    struct Case {
        const char* name;
        const char* bounds[3];  ///< rows 0 to 2, each ticked
        int refusedRow;         ///< -1: stored
        // The two amounts the refusal names: the bound that is too low and the earlier one it
        // falls below. Both stay empty for cases that are stored.
        const char* low;
        const char* high;
    };
    const Case cases[] = {
        {"the second below the first", {"500000", "100000", "900000"}, 1, "100,000.00", "500,000.00"},
        {"the third below the first", {"100000", "500000", "50000"}, 2, "50,000.00", "500,000.00"},
        {"going up", {"100000", "250000", "500000"}, -1, "", ""},
        {"an equal bound", {"100000", "100000", "500000"}, -1, "", ""},
    };
    for (const Case& c : cases) {
        messages.clear();
        db().Execute("DELETE FROM billsetup");  // each case starts from a default without tiers
        auto row = defaultRow();
        bool open = false, focused = false;
        int tab = -1;
        withSetup(*row.cursor, [&](frmSetup& d) {
            d.SSTab2->setCurrentIndex(frmSetup::BillingTab);
            // Row 0 has no tick of its own. Row 1 comes first because row 2 can be ticked only
            // once row 1 is.
            QTest::mouseClick(d.chkBillingArrangement[1], Qt::LeftButton);
            QTest::mouseClick(d.chkBillingArrangement[2], Qt::LeftButton);
            for (int i = 0; i < 3; ++i) {
                type(d.txtBillingRange[size_t(i)], QString::fromLatin1(c.bounds[i]));
                type(d.txtBillingPercentage[size_t(i)], "1");
            }
            d.SSTab2->setCurrentIndex(frmSetup::CompanyTab);
            QTest::mouseClick(d.btnOkay, Qt::LeftButton);
            open = d.isVisible();
            tab = d.SSTab2->currentIndex();
            // Compared while the dialog is alive. For stored cases there is no row to compare
            // with, and an index of -1 must not reach the array.
            if (c.refusedRow >= 0)
                focused = d.focusWidget() == d.txtBillingRange[size_t(c.refusedRow)];
        });
        if (c.refusedRow < 0) {
            EXPECT_TRUE(messages.texts().isEmpty()) << c.name << ": " << messages.texts().join(" | ").toStdString();
            EXPECT_TRUE(lastSaved) << c.name;
            // parse gives an optional that is dereferenced unchecked, so the bounds in the table
            // above have to stay readable numbers.
            EXPECT_EQ(arrangementOf(0, "range3").value<Currency>(), *Currency::parse(QString::fromLatin1(c.bounds[2])))
                << c.name;
            // What follows describes a refusal and does not hold for a stored case.
            continue;
        }
        EXPECT_EQ(messages.texts(),
                  QStringList{QStringLiteral("Fee range %1 (%2) is below a range before it (%3). Enter the ranges "
                                             "from the lowest value up: the fee is charged at the first range the "
                                             "value is under, so this range would never apply.")
                                  .arg(c.refusedRow + 1)
                                  .arg(currencyText(*Currency::parse(QString::fromLatin1(c.low))),
                                       currencyText(*Currency::parse(QString::fromLatin1(c.high))))})
            << c.name;
        EXPECT_TRUE(open) << c.name;
        EXPECT_EQ(tab, frmSetup::BillingTab) << c.name;
        EXPECT_TRUE(focused) << c.name;
        EXPECT_FALSE(lastSaved) << c.name;
        EXPECT_EQ(arrangementOf(0, "range1").value<Currency>(), Currency()) << c.name << ": nothing is stored";
    }
}

// Withholding one right must hide just the part that depends on it: without the billing right the
// projects group still shows, and the other way round.
TEST_P(SetupDialogTest, TheTabsFollowTheRights)
{
    struct Case {
        const char* name;
        QList<int> withheld;
        bool billingTab;
        bool projectButtons;
    } cases[] = {
        {"every right", {}, true, true},
        {"no billing accounts", {rightIndex(Right::BillingAccounts)}, false, true},
        {"no projects", {rightIndex(Right::Projects)}, true, false},
    };
    for (const Case& c : cases) {
        rights.withheld = c.withheld;
        auto row = defaultRow();
        bool billing = false, projects = false;
        withSetup(*row.cursor, [&](frmSetup& d) {
            billing = d.SSTab2->isTabVisible(frmSetup::BillingTab);
            // isVisibleTo looks at the widget and its parents up to the dialog, so a hidden page
            // or group counts as hidden too. Button and group must both show for the case to count
            // as visible.
            projects = d.listButtons.value("projtypes")->isVisibleTo(&d) && d.fraProjects->isVisibleTo(&d);
        });
        EXPECT_EQ(billing, c.billingTab) << c.name;
        EXPECT_EQ(projects, c.projectButtons) << c.name;
    }
}

TEST_P(SetupDialogTest, AnAccountsArrangementShowsOnlyItsTabAndOkWritesOnlyItsRow)
{
    // Another workstation changed the company meanwhile; this one still has the name of its logon.
    db().Execute("UPDATE sysinfo SET CompanyName = ?", {QStringLiteral("Harbour & Hill")});
    // The last argument marks the value as office-wide, which stores it under user 0 where
    // shared() finds it. It stands in for a rating title the hidden tab must not overwrite.
    options->SaveOption(1, QStringLiteral("GlobalSetup"), QStringLiteral("Volatility"), true);
    // An arrangement of account 42's own, opened in place of the default row. The dialog then
    // offers only the terms of that account.
    auto own = billing::OpenBillSetup(db(), 42, billing::BillSetupOf::AccountsOwn);
    QList<bool> visible;
    withSetup(*own.cursor, [&](frmSetup& d) {
        for (int tab = 0; tab < d.SSTab2->count(); ++tab)
            visible << d.SSTab2->isTabVisible(tab);
        type(d.txtDue, "45");
        // setText reaches the box although its tab is hidden. If OK collected hidden boxes as
        // well, this text would end up in sysinfo.
        type(d.txtCompName, "Typed but hidden");
        QTest::mouseClick(d.btnOkay, Qt::LeftButton);
    });
    // One entry per tab in index order; only index 2, the billing tab, is shown.
    EXPECT_EQ(visible, (QList<bool>{false, false, true, false, false, false}));
    ASSERT_TRUE(lastSaved) << messages.texts().join(" | ").toStdString();
    EXPECT_EQ(arrangementOf(42, "due").toInt(), 45);
    EXPECT_EQ(arrangementOf(0, "due").toInt(), 0) << "the default row is not the account's";
    EXPECT_EQ(db().scalar("SELECT CompanyName FROM sysinfo").toString(), "Harbour & Hill")
        << "the other workstation's company change is kept";
    // The company tab took no part in this save, so the memory copy keeps the name from logon and
    // does not pick up the newer one either.
    EXPECT_EQ(company.CompanyName, "Harbour Advisers");
    EXPECT_EQ(shared(1), "Volatility") << "GlobalSetup is not written back from a hidden tab";
}

// Without the right to change the setup, OK still succeeds and stores the arrangement, while the
// company and the shared values are passed over without an error. The text is set directly in the
// boxes, so the check covers the writing and not just whether a box can be edited.
TEST_P(SetupDialogTest, WithoutTheSetupRightTheOfficesDataIsNotWritten)
{
    rights.withheld = {rightIndex(Right::ModifySetupConfiguration)};
    auto row = defaultRow();
    withSetup(*row.cursor, [&](frmSetup& d) {
        type(d.txtCompName, "Not mine to change");
        type(d.txtRating1, "Not mine either");
        type(d.txtDue, "30");
        QTest::mouseClick(d.btnOkay, Qt::LeftButton);
    });
    ASSERT_TRUE(lastSaved);
    EXPECT_EQ(db().scalar("SELECT CompanyName FROM sysinfo").toString(), "Harbour Advisers");
    EXPECT_TRUE(shared(1).isEmpty());
    EXPECT_EQ(arrangementOf(0, "due").toInt(), 30);
}

TEST_P(SetupDialogTest, OkStoresTheCompanyAndTheProgramsCopyCancelNeither)
{
    // Cancel comes first on purpose. It has to find "Harbour Advisers" still stored, and after an
    // OK pass the new name would already be there.
    for (const bool ok : {false, true}) {
        auto row = defaultRow();
        withSetup(*row.cursor, [&](frmSetup& d) {
            type(d.txtCompName, "Quay Partners");
            d.txtDisclaimer->setPlainText("Past results promise nothing.");
            QTest::mouseClick(ok ? d.btnOkay : d.btnCancel, Qt::LeftButton);
        });
        const QString stored = db().scalar("SELECT CompanyName FROM sysinfo").toString();
        EXPECT_EQ(stored, ok ? "Quay Partners" : "Harbour Advisers") << (ok ? "OK" : "Cancel");
        EXPECT_EQ(company.CompanyName, ok ? "Quay Partners" : "Harbour Advisers") << (ok ? "OK" : "Cancel");
    }
    // Checked after both passes: the OK pass, the last one, is the one expected to have stored
    // this text.
    EXPECT_EQ(db().scalar("SELECT Disclaimer FROM sysinfo").toString(), "Past results promise nothing.");
}

// The company boxes take typed what their columns keep; a value an older
// office stored longer opens whole and goes back as it was.
TEST_P(SetupDialogTest, TheCompanyBoxesTakeWhatTheOfficeKeeps)
{
    // Sixty characters, more than the 50 the phone box takes when typed into. It is stored by SQL,
    // so no box had a chance to cut it.
    const QString storedFax = QString(60, u'7');
    db().Execute("UPDATE sysinfo SET companyfax = ?", {storedFax});
    const QString typed = QString(70, u'5');
    QString shownPhone, shownFax, shownMail;
    auto row = defaultRow();
    withSetup(*row.cursor, [&](frmSetup& d) {
        QTabBar* tabs = d.SSTab2->tabBar();
        // The company tab is brought up by a real click so that its boxes are visible and can take
        // the focus before keys are sent.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(frmSetup::CompanyTab).center());
        d.txtCompPhone->setFocus();
        // Sent as single key presses, so the box's length limit works as it does for a user: of 70
        // digits the first 50 stay, and of the 300 letters typed into the mail box below 255 stay.
        QTest::keyClicks(d.txtCompPhone, typed);
        d.txtCompEmail->setFocus();
        QTest::keyClicks(d.txtCompEmail, QString(300, u'm'));
        shownPhone = d.txtCompPhone->text();
        shownFax = d.txtCompFax->text();
        shownMail = d.txtCompEmail->text();
        QTest::mouseClick(d.btnOkay, Qt::LeftButton);
    });
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    ASSERT_TRUE(lastSaved);
    EXPECT_EQ(shownPhone, typed.left(50));
    EXPECT_EQ(shownFax, storedFax) << "stored longer, shown whole";
    EXPECT_EQ(shownMail.size(), 255);
    EXPECT_EQ(db().scalar("SELECT companyphone FROM sysinfo").toString(), typed.left(50));
    // An OK that does not touch the fax must not cut it either, so all 60 characters have to be
    // there still.
    EXPECT_EQ(db().scalar("SELECT companyfax FROM sysinfo").toString(), storedFax);
    EXPECT_EQ(db().scalar("SELECT companyemail FROM sysinfo").toString().size(), 255);
}

// Another workstation changed the company and the shared values after this
// one logged on: this one's OK keeps them, writing only what it changed.
TEST_P(SetupDialogTest, OkKeepsWhatAnotherWorkstationStoredMeanwhile)
{
    db().Execute("UPDATE sysinfo SET CompanyName = ?, companyphone = ?", {QStringLiteral("Harbour & Co"),
                                                                          QStringLiteral("555-0101")});
    // A separate store for another user plays the second workstation. The dialog's own store was
    // loaded earlier and does not learn of these writes by itself.
    OptionsStore other(db());
    other.LoadOptions(6);
    ASSERT_TRUE(other.SaveOptions("GlobalSetup", {{1, QStringLiteral("Moody")}, {4, QStringLiteral("8")}}, true));

    QString shownName;
    auto row = defaultRow();
    withSetup(*row.cursor, [&](frmSetup& d) {
        shownName = d.txtCompName->text();
        // Just two values are edited: the fax in sysinfo and the funds interest, tag 3. Whatever
        // else differs from the state at logon was put there by the other workstation and has to
        // survive.
        type(d.txtCompFax, "555-0199");
        type(d.txtFundsInterest, "3.5");
        QTest::mouseClick(d.btnOkay, Qt::LeftButton);
    });
    ASSERT_TRUE(lastSaved);
    EXPECT_EQ(shownName, "Harbour & Co") << "the company as stored now, not as at logon";
    // The column name goes into the SQL as text because a name cannot be a bound parameter. Pass
    // fixed names only.
    const auto sysinfo = [&](const char* column) {
        return db().scalar(QStringLiteral("SELECT %1 FROM sysinfo").arg(QLatin1String(column))).toString();
    };
    EXPECT_EQ(sysinfo("CompanyName"), "Harbour & Co");
    EXPECT_EQ(sysinfo("companyphone"), "555-0101");
    EXPECT_EQ(sysinfo("companyfax"), "555-0199");
    // After OK the memory copy also takes in fields this user never touched, so it matches the
    // stored row and not merely the boxes edited here.
    EXPECT_EQ(company.companyphone, "555-0101") << "the program's copy is the company as stored";
    EXPECT_EQ(shared(1), "Moody") << "a rating title stored meanwhile stays";
    EXPECT_EQ(shared(4), "8") << "a call money rate stored meanwhile stays";
    EXPECT_EQ(shared(3), "3.5");
}

// A margin tier changed here and one another workstation stored while the
// dialog was open: written together they must still go up.
TEST_P(SetupDialogTest, MarginTiersStoredMeanwhileAreCheckedWithTheOnesChangedHere)
{
    struct Case {
        const char* name;
        int otherTag;             ///< the bound the other workstation stores meanwhile
        const char* otherBound;
        bool refused;
    };
    // In the first case the screen shows 10000, 40000, 50000, which goes up. With the third bound
    // stored meanwhile as 30000 the result would be 10000, 40000, 30000, so OK refuses. In the
    // second case 10000, 40000, 50000, 100000, 300000 goes up and is stored.
    const Case cases[] = {
        {"the third stored below the second typed here", 7, "30000", true},
        {"the fifth stored higher", 9, "300000", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        OptionsStore other(db());
        other.LoadOptions(6);
        // All five bounds are written again for each case, which undoes the 30000 the first case
        // leaves in tag 7.
        ASSERT_TRUE(other.SaveOptions("GlobalSetup", {{5, QStringLiteral("10000")}, {6, QStringLiteral("25000")},
                                                      {7, QStringLiteral("50000")}, {8, QStringLiteral("100000")},
                                                      {9, QStringLiteral("250000")}}, true));
        bool open = false;
        auto row = defaultRow();
        withSetup(*row.cursor, [&](frmSetup& d) {
            // Written from inside the callback, when the dialog has already read its values. Done
            // before the opening, it would simply be shown in the box and the conflict would not
            // arise.
            ASSERT_TRUE(other.SaveOptions("GlobalSetup", {{c.otherTag, QString::fromLatin1(c.otherBound)}}, true));
            type(d.txtTo[1], "40000");
            open = refusedOnOk(d);
        });
        EXPECT_EQ(open, c.refused);
        // Holds for both outcomes: a refusal writes nothing, and a successful OK leaves out the
        // bound that was not edited here, though its box still shows the older amount.
        EXPECT_EQ(shared(c.otherTag), c.otherBound) << "what the other workstation stored stays";
        if (c.refused) {
            ASSERT_EQ(messages.texts().size(), 1);
            EXPECT_TRUE(messages.texts().first().startsWith(
                "Another workstation has changed the margin tiers since this window opened.  \"To < (tier 3)\" "
                "(30,000.00) is below a bound before it (40,000.00)."))
                << messages.texts().first().toStdString();
            EXPECT_EQ(shared(6), "25000") << "nothing stored";
        } else {
            EXPECT_TRUE(messages.texts().isEmpty());
            EXPECT_EQ(shared(6), "40000");
        }
    }
}

// A fee range changed here and one another workstation stored while the
// dialog was open: written together they must still go up.
TEST_P(SetupDialogTest, FeeRangesStoredMeanwhileAreCheckedWithTheOnesChangedHere)
{
    // Hides the text helper of the same name within this test: here an amount becomes a QVariant
    // that can be bound as an SQL parameter.
    const auto money = [](std::int64_t units) { return QVariant::fromValue(Currency::fromUnits(units)); };
    struct Case {
        const char* name;
        std::int64_t otherSecond;  ///< the second range the other workstation stores meanwhile
        bool refused;
    };
    // The first range is typed as 200000 while the screen still shows 500000 for the second.
    // Against the stored 150000 that would go down and is refused; against 600000 it goes up and
    // is stored.
    const Case cases[] = {
        {"the second stored below the first typed here", 150000, true},
        {"the second stored higher", 600000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        // Opened only so that the default row exists, as the UPDATE that follows would otherwise
        // change nothing. The cursor is dropped at once.
        defaultRow();
        db().Execute("UPDATE billsetup SET range1 = ?, range2 = ?, range3 = 0 WHERE accid = 0",
                     {money(100000), money(500000)});
        bool open = false;
        auto row = defaultRow();
        withSetup(*row.cursor, [&](frmSetup& d) {
            // A connection of its own plays the other workstation. It is opened after the dialog
            // has read the row and closed again before OK is clicked.
            DBase other;
            ASSERT_TRUE(other.DBInit(settings()));
            other.Execute("UPDATE billsetup SET range2 = ? WHERE accid = 0", {money(c.otherSecond)});
            other.CloseDB();
            QTabBar* tabs = d.SSTab2->tabBar();
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(frmSetup::BillingTab).center());
            type(d.txtBillingRange[0], "200000");
            open = refusedOnOk(d);
        });
        EXPECT_EQ(open, c.refused);
        EXPECT_EQ(arrangementOf(0, "range2").value<Currency>(), Currency::fromUnits(c.otherSecond))
            << "what the other workstation stored stays";
        if (c.refused) {
            ASSERT_EQ(messages.texts().size(), 1);
            EXPECT_TRUE(messages.texts().first().startsWith(
                "Another workstation has changed the fee ranges since this window opened.  Fee range 2"))
                << messages.texts().first().toStdString();
            // The first range keeps the seeded 100000, so the refused 200000 did not reach the
            // row.
            EXPECT_EQ(arrangementOf(0, "range1").value<Currency>(), Currency::fromUnits(100000)) << "nothing stored";
        } else {
            EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
            EXPECT_EQ(arrangementOf(0, "range1").value<Currency>(), Currency::fromUnits(200000));
        }
    }
}

// Another workstation stored the arrangement while this one had the dialog
// open: OK writes only the terms changed here.
TEST_P(SetupDialogTest, OkKeepsTheArrangementAnotherWorkstationStoredMeanwhile)
{
    auto row = defaultRow();
    withSetup(*row.cursor, [&](frmSetup& d) {
        DBase other;
        ASSERT_TRUE(other.DBInit(settings()));
        // Both values are raw ten-thousandths: 75000 is a tax of 7.5 and 4000 a percentage of 0.4.
        // The boxes of the open dialog still show the older values.
        other.Execute("UPDATE billsetup SET SalesTax = ?, percent1 = ? WHERE accid = 0",
                      {QVariant::fromValue(Currency::fromRaw(75000)), QVariant::fromValue(Currency::fromRaw(4000))});
        other.CloseDB();
        QTabBar* tabs = d.SSTab2->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(frmSetup::BillingTab).center());
        d.txtDue->setFocus();
        // Selecting the text lets the first key replace it; without this the digits would be added
        // to the number already shown.
        d.txtDue->selectAll();
        QTest::keyClicks(d.txtDue, "30");
        QTest::mouseClick(d.btnOkay, Qt::LeftButton);
    });
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    ASSERT_TRUE(lastSaved);
    EXPECT_EQ(arrangementOf(0, "due").toInt(), 30);
    // The tax box was not edited, so its outdated content must not be written over the newer
    // value. The same goes for the percentage.
    EXPECT_EQ(arrangementOf(0, "SalesTax").value<Currency>(), Currency::fromRaw(75000)) << "stored there meanwhile";
    EXPECT_EQ(arrangementOf(0, "percent1").value<Currency>(), Currency::fromRaw(4000)) << "stored there meanwhile";
}

// The Products and Posting tabs show the office's shared values as stored
// when the dialog opens: another workstation stored them after this one
// logged on, and again between two openings.
TEST_P(SetupDialogTest, TheSharedValuesShowAsStoredWhenTheDialogOpens)
{
    OptionsStore other(db());
    other.LoadOptions(6);
    const struct {
        const char* name;
        // Tag and value pairs stored before this opening. The second opening names only tags 1 and
        // 4, so its expected 12000 and 1.25 are those left by the first: the order of the two
        // matters.
        QList<std::pair<int, QVariant>> stored;
        QStringList shown;  // Rating 1 Title, Call Money Rate, the first bound, the second spread
    } openings[] = {
        {"stored after this logon",
         {{1, QStringLiteral("Moody")}, {4, QStringLiteral("8")}, {5, QStringLiteral("12000")},
          {11, QStringLiteral("1.25")}},
         {"Moody", "8", "12000", "1.25"}},
        {"stored again since the last opening", {{1, QStringLiteral("S&P")}, {4, QStringLiteral("7.5")}},
         {"S&P", "7.5", "12000", "1.25"}},
    };
    for (const auto& o : openings) {
        SCOPED_TRACE(o.name);
        ASSERT_TRUE(other.SaveOptions("GlobalSetup", o.stored, true));
        QStringList shown;
        auto row = defaultRow();
        withSetup(*row.cursor, [&](frmSetup& d) {
            QTabBar* tabs = d.SSTab2->tabBar();
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(frmSetup::ProductsTab).center());
            // Makes sure the click really changed the tab, so that the values are read from a page
            // the user can see. If it fails, only the callback ends, and withSetup closes the
            // dialog.
            ASSERT_EQ(d.SSTab2->currentIndex(), int(frmSetup::ProductsTab));
            shown << d.txtRating1->text();
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(frmSetup::PostingTab).center());
            ASSERT_EQ(d.SSTab2->currentIndex(), int(frmSetup::PostingTab));
            shown << d.txtCallMoneyRate->text() << d.txtTo[0]->text() << d.txtOver[1]->text();
            QTest::mouseClick(d.btnCancel, Qt::LeftButton);
        });
        EXPECT_EQ(shown, o.shown);
    }
}

// Each case spoils one box and leaves the rest valid. OK must show a single message that names the
// box, bring up its tab, put the focus in it and store nothing, not even the valid changes on
// other tabs.
TEST_P(SetupDialogTest, ANumberThatDoesNotReadIsRefusedByItsNameAndNothingIsStored)
{
    struct Case {
        const char* name;
        // A function and not a widget, because the table is built before any dialog exists. It is
        // called twice per case, once to type and once to compare the focus.
        QLineEdit* (*field)(frmSetup&);
        const char* typed;
        QString message;
        int tab;
    } cases[] = {
        {"empty tax", [](frmSetup& d) { return d.txtSalesTax; }, "", "Enter a number for \"Sales Tax\".",
         frmSetup::BillingTab},
        {"a word for a spread", [](frmSetup& d) { return d.txtOver[2]; }, "abc",
         "Enter a number for \"% Over Call Money (tier 3)\".", frmSetup::PostingTab},
        {"days with decimals", [](frmSetup& d) { return d.txtDue; }, "10.5",
         "Enter a whole number for \"Payment Due After\".", frmSetup::BillingTab},
        {"empty margin bound", [](frmSetup& d) { return d.txtTo[0]; }, " ", "Enter a number for \"To < (tier 1)\".",
         frmSetup::PostingTab},
        {"more days than the row holds", [](frmSetup& d) { return d.txtDue; }, "99999999999",
         "\"Payment Due After\" is larger than the office can hold: the largest is 2,147,483,647.",
         frmSetup::BillingTab},
        {"fewer days than the row holds", [](frmSetup& d) { return d.txtDue; }, "-3000000000",
         "\"Payment Due After\" is larger than the office can hold: the largest is 2,147,483,647.", frmSetup::BillingTab},
        {"a fee bound beyond money", [](frmSetup& d) { return d.txtBillingRange[0]; }, "99999999999999999999",
         "\"Bill Accounts Valued under\" is larger than the office can hold: the largest amount is "
             + largestAmountText() + ".",
         frmSetup::BillingTab},
        // What billing can only take for a slip of the keys.
        {"a negative discount", [](frmSetup& d) { return d.txtDiscount; }, "-10",
         "Enter a number from 0 to 100 for \"Discount %\".", frmSetup::BillingTab},
        {"a discount past the whole fee", [](frmSetup& d) { return d.txtDiscount; }, "100.01",
         "Enter a number from 0 to 100 for \"Discount %\".", frmSetup::BillingTab},
        {"a fee of more than the account", [](frmSetup& d) { return d.txtBillingPercentage[0]; }, "150",
         "Enter a number from 0 to 100 for \"Fee percentage 1\".", frmSetup::BillingTab},
        {"a negative tax", [](frmSetup& d) { return d.txtServiceTax; }, "-0.5",
         "Enter a number from 0 to 100 for \"Other Tax\".", frmSetup::BillingTab},
        {"negative grace days", [](frmSetup& d) { return d.txtGrace; }, "-14",
         "Enter a whole number of 0 or more for \"Grace Period\".", frmSetup::BillingTab},
        {"negative due days", [](frmSetup& d) { return d.txtDue; }, "-1",
         "Enter a whole number of 0 or more for \"Payment Due After\".", frmSetup::BillingTab},
        {"a negative APR", [](frmSetup& d) { return d.txtAPR; }, "-18",
         "Enter a number of 0 or more for \"Annual % Rate (APR)\".", frmSetup::BillingTab},
        {"a negative margin bound", [](frmSetup& d) { return d.txtTo[1]; }, "-25000",
         "Enter a number of 0 or more for \"To < (tier 2)\".", frmSetup::PostingTab},
        // Another locale's decimal comma, which grouping would read as 25 or 15.
        {"a fee with a decimal comma", [](frmSetup& d) { return d.txtBillingPercentage[0]; }, "0,25",
         "Enter a number for \"Fee percentage 1\".", frmSetup::BillingTab},
        {"a tax with a decimal comma", [](frmSetup& d) { return d.txtSalesTax; }, "1,5",
         "Enter a number for \"Sales Tax\".", frmSetup::BillingTab},
        {"a bound grouped wrongly", [](frmSetup& d) { return d.txtBillingRange[0]; }, "250,00",
         "Enter a number for \"Bill Accounts Valued under\".", frmSetup::BillingTab},
    };
    for (const Case& c : cases) {
        messages.clear();
        auto row = defaultRow();
        int tab = -1;
        bool focused = false, open = false;
        withSetup(*row.cursor, [&](frmSetup& d) {
            d.SSTab2->setCurrentIndex(frmSetup::CompanyTab);
            // A valid change on another tab. If OK stored tab by tab as it checked them, this name
            // would be in sysinfo despite the refusal.
            type(d.txtCompName, "Changed");
            d.optApplyFees->setChecked(true);  // the APR and grace period open for editing
            type(c.field(d), c.typed);
            QTest::mouseClick(d.btnOkay, Qt::LeftButton);
            open = d.isVisible();
            tab = d.SSTab2->currentIndex();
            focused = d.focusWidget() == c.field(d);
        });
        EXPECT_EQ(messages.texts(), QStringList{c.message}) << c.name;
        EXPECT_TRUE(open) << c.name;
        EXPECT_EQ(tab, c.tab) << c.name;
        EXPECT_TRUE(focused) << c.name;
        EXPECT_FALSE(lastSaved) << c.name;
        EXPECT_EQ(db().scalar("SELECT CompanyName FROM sysinfo").toString(), "Harbour Advisers") << c.name;
        // With nothing stored beforehand a successful OK would write every shared value, so an
        // empty tag 3 shows that the shared section was not reached.
        EXPECT_TRUE(shared(3).isEmpty()) << c.name;
    }
}

// A number typed in the user's own locale's form is read as that locale
// writes it; thousands grouped as the program writes them read everywhere.
TEST_P(SetupDialogTest, ANumberTypedInTheUsersLocaleIsReadAsItWritesIt)
{
    struct Case {
        QLocale locale;
        const char* fee;
        const char* bound;
        Currency storedFee;
        Currency storedBound;
    } cases[] = {
        {QLocale(QLocale::German, QLocale::Germany), "0,25", "250000", Currency::fromRaw(2500),
         Currency::fromUnits(250000)},
        {QLocale(QLocale::English, QLocale::UnitedStates), "0.25", "250,000", Currency::fromRaw(2500),
         Currency::fromUnits(250000)},
        {QLocale(QLocale::German, QLocale::Germany), "1,5", "1,234,567.5", Currency::fromRaw(15000),
         Currency::fromRaw(12345675000)},
    };
    // A default-constructed QLocale is a copy of the current default, kept so that it can be put
    // back.
    const QLocale previous;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString() + " " + c.fee + " " + c.bound);
        // Set before the dialog is created, so that it is built and read under the user's locale
        // throughout.
        QLocale::setDefault(c.locale);
        messages.clear();
        auto row = defaultRow();
        withSetup(*row.cursor, [&](frmSetup& d) {
            d.SSTab2->setCurrentIndex(frmSetup::BillingTab);
            type(d.txtBillingPercentage[0], c.fee);
            type(d.txtBillingRange[0], c.bound);
            QTest::mouseClick(d.btnOkay, Qt::LeftButton);
        });
        // Restored before the checks, because a failing ASSERT leaves the test at once and would
        // pass this locale on to the tests after it.
        QLocale::setDefault(previous);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
        ASSERT_TRUE(lastSaved);
        EXPECT_EQ(arrangementOf(0, "percent1").value<Currency>(), c.storedFee);
        EXPECT_EQ(arrangementOf(0, "range1").value<Currency>(), c.storedBound);
    }
}

// The edges of what billing takes are stored, as are the rates that markets
// have run below zero; a value an office stored before the checks shows as
// stored.
TEST_P(SetupDialogTest, TheEdgesOfEachSpanAndNegativeMarketRatesAreStored)
{
    defaultRow();
    // Plants values that could not be typed today. The discount is raw, so -50000 stands for -5;
    // the grace period is a plain count of days.
    db().Execute("UPDATE billsetup SET discount = -50000, grace = -2 WHERE accid = 0");
    auto row = defaultRow();
    QString shownDiscount;
    withSetup(*row.cursor, [&](frmSetup& d) {
        shownDiscount = d.txtDiscount->text();
        // 100 is the highest discount accepted and 0 the lowest percentage, the two ends of the
        // span from 0 to 100. The APR has no such upper end, so 250 passes, and the two market
        // rates may go below zero.
        type(d.txtDiscount, "100");
        type(d.txtBillingPercentage[6], "0");
        type(d.txtAPR, "250");  // kept while interest is not charged, as the grace period
        type(d.txtFundsInterest, "-0.5");
        type(d.txtOver[5], "-0.25");
        QTest::mouseClick(d.btnOkay, Qt::LeftButton);
    });
    EXPECT_EQ(shownDiscount, "-5");
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    ASSERT_TRUE(lastSaved);
    EXPECT_EQ(arrangementOf(0, "discount").value<Currency>(), Currency::fromUnits(100));
    EXPECT_EQ(arrangementOf(0, "Apr").value<Currency>(), Currency::fromUnits(250));
    EXPECT_EQ(arrangementOf(0, "grace").toInt(), -2) << "a box the user cannot edit keeps what is stored";
    EXPECT_EQ(shared(3), "-0.5");
    EXPECT_EQ(shared(15), "-0.25");
}

// A save that fails part-way is rolled back whole: the program goes on with
// the values as stored, not with those of the sections written before.
TEST_P(SetupDialogTest, ASaveThatFailsLeavesTheSharedValuesAsStored)
{
    // Makes the database refuse option rows of this one section, so the save fails after other
    // parts may already have been written.
    refuseWrites(db(), "options", "NEW.section = 'Options2'");
    auto row = defaultRow();
    bool open = false;
    withSetup(*row.cursor, [&](frmSetup& d) {
        type(d.txtCallMoneyRate, "7.5");
        type(d.txtLookupPrefix, "A-");
        QTest::mouseClick(d.btnOkay, Qt::LeftButton);
        open = d.isVisible();
    });
    EXPECT_TRUE(open);
    EXPECT_FALSE(lastSaved);
    ASSERT_FALSE(messages.texts().isEmpty());
    EXPECT_TRUE(shared(4).isEmpty()) << "nothing stored";
    // The third argument is the value returned when nothing is stored. Getting "9" back shows that
    // the 7.5 of the failed save is gone from the store's memory as well as from the table.
    EXPECT_EQ(options->GetOption(4, "GlobalSetup", "9", true).toString(), "9") << "the program's copy as stored";
    QString shown;
    auto again = defaultRow();
    // A new opening has to fall back to the default too, or the next OK would store the rate the
    // failed save left behind.
    withSetup(*again.cursor, [&](frmSetup& d) { shown = d.txtCallMoneyRate->text(); });
    EXPECT_EQ(shown, "9");
}

// Needs no database, so it is a plain TEST. An empty optional means that the text is refused:
// blanks around a number are ignored, while an empty text, a word, or decimals where a whole
// number is asked for are not accepted.
TEST(SetupNumbersTest, TypedNumbersReadExactly)
{
    struct Case {
        const char* typed;
        bool whole;
        std::optional<Currency> value;
    } cases[] = {
        {"1.75", false, Currency::fromRaw(17500)},
        {" 250000 ", false, Currency::fromUnits(250000)},
        {"0.6", false, Currency::fromRaw(6000)},
        {"", false, std::nullopt},
        {"abc", false, std::nullopt},
        {"14", true, Currency::fromUnits(14)},
        {"14.5", true, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readNumber(c.typed, c.whole), c.value) << c.typed;
    EXPECT_EQ(numberText(Currency::fromRaw(17500)), "1.75");
    // Text for a box carries no thousands separators and no padding zeros: 10000 stays "10000",
    // unlike the "25,000.00" form used in messages.
    EXPECT_EQ(numberText(Currency::fromUnits(10000)), "10000");
}

// ---- the options dialog ----

class OptionsDialogTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // The same guard as in the other fixture: a skipped or failed base SetUp must not be
        // followed by work on the database.
        if (IsSkipped() || HasFatalFailure())
            return;
        options = std::make_unique<OptionsStore>(db());
        options->LoadOptions(5);
        choices = std::make_unique<ChoiceCache>(db());
        // Checked here because the folder tests write into this directory and would otherwise fail
        // for a reason hard to trace.
        ASSERT_TRUE(folders.isValid());
    }
    void TearDown() override
    {
        choices.reset();
        options.reset();
        DbTest::TearDown();
    }
    // Gathers what the dialog takes from the running program. The planner right and window mode
    // are copied when this runs, so set them before opening. The three callbacks capture the
    // fixture and read its members when called; the last one records what the program was told to
    // apply.
    OptionsServices services()
    {
        OptionsServices s{*options, *choices, defaults};
        s.plannerRight = plannerRight;
        s.windowMode = windowMode;
        s.defaultFolder = folders.path();
        s.pickFolder = [this](QWidget*, const QString&) { return pickedFolder; };
        s.serialPorts = [this] { return serialPorts; };
        s.apply = [this](const UserOptions& stored, bool modeChanged, bool scheduleChanged) {
            // Counted, not just flagged, so tests can tell exactly one call after OK from none
            // after Cancel or a failed save.
            ++applied;
            appliedValues = stored;
            appliedModeChange = modeChanged;
            appliedScheduleChange = scheduleChanged;
        };
        return s;
    }
    /// Opens the dialog, runs `act` on it, then presses OK (when still open).
    bool okAfter(const std::function<void(frmOptions&)>& act)
    {
        frmOptions dialog(services());
        // Shown without a modal loop, so the test keeps control and can call SaveMe itself. The
        // result is true when the values were stored and false when the dialog refused them.
        dialog.show();
        act(dialog);
        return dialog.SaveMe();
    }
    /// Clicks the tab captioned `caption`, as the user does.
    static void clickTab(frmOptions& d, const QString& caption)
    {
        // A caption that matches no tab clicks nothing and reports nothing, so tests that depend
        // on the tab check that their widget became visible.
        QTabBar* tabs = d.tabOptions->tabBar();
        for (int t = 0; t < tabs->count(); ++t)
            if (tabs->tabText(t) == caption)
                QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(t).center());
    }
    // Reads one of user 5's own values straight from the table, with the tag choosing the column
    // as in shared(). It is empty when nothing is stored.
    QString stored(const char* section, int tag)
    {
        return db().scalar("SELECT value" + QString::number(tag) + " FROM options WHERE userid = 5 AND section = ?",
                           {QString::fromLatin1(section)}).toString();
    }
    // Writes through the fixture's store, as a value saved earlier in this session. Tests that
    // want the store to be out of date write through a second one instead.
    void store(const char* section, int tag, const QString& value)
    {
        options->SaveOption(tag, QString::fromLatin1(section), value);
    }

    ScriptedMessages messages;
    std::unique_ptr<OptionsStore> options;
    std::unique_ptr<ChoiceCache> choices;
    // The session's defaults for new records. The dialog writes into this object on OK, so tests
    // read it directly afterwards.
    shell::SessionDefaults defaults;
    QTemporaryDir folders;
    QString pickedFolder;
    QStringList serialPorts{QStringLiteral("ttyS0")};
    bool plannerRight = true;
    int windowMode = 0;
    int applied = 0;
    UserOptions appliedValues;
    bool appliedModeChange = false, appliedScheduleChange = false;
};
TAVRELL_BOTH_ENGINES(OptionsDialogTest);

TEST_P(OptionsDialogTest, RefusedValuesNameTheirTabAndStoreNothing)
{
    struct Case {
        const char* name;
        std::function<void(frmOptions&)> edit;
        QString message;
        // Looked at only for refused cases; stored ones carry General as a filler.
        OptionsTab tab;
        bool stored;
    } cases[] = {
        {"interval 5 is kept", [](frmOptions& d) { d.txtInterval->setText("5"); }, QString(), OptionsTab::General,
         true},
        {"interval 4", [](frmOptions& d) { d.txtInterval->setText("4"); },
         "You must enter an interval greater than 5 minutes.", OptionsTab::Planner, false},
        {"interval empty", [](frmOptions& d) { d.txtInterval->clear(); },
         "You must enter an interval greater than 5 minutes.", OptionsTab::Planner, false},
        {"no start time", [](frmOptions& d) { d.txtStartTime->setText(QVariant()); }, "You must enter a start time.",
         OptionsTab::Planner, false},
        {"no end time", [](frmOptions& d) { d.txtEndTime->setText(QVariant()); }, "You must enter an end time.",
         OptionsTab::Planner, false},
        {"an end before the start",
         [](frmOptions& d) {
             d.txtStartTime->setText(QStringLiteral("05:00 PM"));
             d.txtEndTime->setText(QStringLiteral("08:00 AM"));
         },
         "The end time must be later than the start time.", OptionsTab::Planner, false},
        {"one slot a day is kept",
         [](frmOptions& d) {
             d.txtStartTime->setText(QStringLiteral("09:00 AM"));
             d.txtEndTime->setText(QStringLiteral("09:00 AM"));
             d.txtInterval->setText("5");
         },
         QString(), OptionsTab::General, true},

        {"no stop-after", [](frmOptions& d) { d.txtTimeOut->clear(); }, "You must enter an 'Stop After...' value.",
         OptionsTab::AutoDial, false},
    };
    for (const Case& c : cases) {
        messages.clear();
        db().Execute("DELETE FROM options WHERE userid = 5");
        // The rows were deleted behind the store's back, so it has to load again or it would still
        // hold the values of the case before.
        options->LoadOptions(5);
        int tab = -1;
        const bool ok = okAfter([&](frmOptions& d) {
            // A valid change on a different tab from the spoiled one. It must be stored along with
            // an accepted case and must be missing after a refused one.
            d.txtCity->setText("Leith");
            c.edit(d);
            // Moves to the first tab before the signal is connected, so the recorded index can
            // come only from the dialog itself. It stays -1 if OK does not change the tab.
            d.tabOptions->setCurrentIndex(0);
            QObject::connect(d.tabOptions, &QTabWidget::currentChanged, [&tab](int index) { tab = index; });
        });
        EXPECT_EQ(ok, c.stored) << c.name;
        EXPECT_EQ(messages.texts(), c.message.isEmpty() ? QStringList() : QStringList{c.message}) << c.name;
        if (!c.stored) {
            EXPECT_EQ(tab, int(c.tab)) << c.name;
        }
        EXPECT_EQ(stored("Defaults", 1), QString(c.stored ? "Leith" : "")) << c.name;
        if (c.stored) {
            EXPECT_EQ(stored("Options", 13), "5") << c.name;
        }
    }
}

// "Stop Dialing after" is how many whole seconds the dialler waits for the
// modem: "-5" or "abc" was stored as typed, and every dial attempt then
// ended at once with "is not a number of seconds". A refused one keeps the
// value stored.
TEST_P(OptionsDialogTest, TheStopDialingTimeIsAWholeNumberOfSecondsOrRefused)
{
    // Members in order: what is typed, the refusal (empty when accepted), and what the table holds
    // afterwards. Accepted text is stored in plain form: " 45 " becomes "45" and "1,000" becomes
    // "1000".
    struct Case { const char* typed; QString message; QString stored; };
    const Case cases[] = {
        {"-5", "Enter a whole number of 1 or more for \"Stop Dialing after\".", "20"},
        {"0", "Enter a whole number of 1 or more for \"Stop Dialing after\".", "20"},
        {"abc", "Enter a whole number for \"Stop Dialing after\".", "20"},
        {"2.5", "Enter a whole number for \"Stop Dialing after\".", "20"},
        {"99999999999", "\"Stop Dialing after\" is larger than the office can hold: the largest is 2,147,483,647.",
         "20"},
        {" 45 ", QString(), "45"},
        {"1,000", QString(), "1000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        messages.clear();
        // Stored anew for each case. After a refusal exactly this 20 must still be there, also
        // when the case before stored something else.
        store("Dialer", 5, "20");
        int tab = -1;
        const bool ok = okAfter([&](frmOptions& d) {
            d.tabOptions->setCurrentIndex(int(OptionsTab::AutoDial));
            ASSERT_EQ(d.txtTimeOut->text(), "20");
            d.txtTimeOut->setFocus();
            d.txtTimeOut->selectAll();
            // Typed as keys over the selected text, so whatever the box does with single key
            // presses takes part in the test.
            QTest::keyClicks(d.txtTimeOut, QString::fromLatin1(c.typed));
            d.tabOptions->setCurrentIndex(0);
            QObject::connect(d.tabOptions, &QTabWidget::currentChanged, [&tab](int index) { tab = index; });
        });
        EXPECT_EQ(ok, c.message.isEmpty());
        EXPECT_EQ(messages.texts(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
        if (!ok) {
            EXPECT_EQ(tab, int(OptionsTab::AutoDial));
        }
        EXPECT_EQ(stored("Dialer", 5), c.stored);
    }
}

// A schedule time that does not read is emptied when its box is left; OK
// refuses it as typed under the dialog's own message.
TEST_P(OptionsDialogTest, AScheduleTimeThatDoesNotReadIsRefusedAsTyped)
{
    struct Case {
        const char* name;
        // Points to a member of the form, so one loop can serve both time boxes; it is resolved
        // with .* once a dialog exists.
        controls::vText* frmOptions::*box;
        QString typed;
        QString message;
        QLocale locale = QLocale(QLocale::English, QLocale::UnitedStates);
    };
    const Case cases[] = {
        {"start", &frmOptions::txtStartTime, "25:99", "You must enter a start time."},
        {"end", &frmOptions::txtEndTime, "abc", "You must enter an end time."},
        // Read as 30 September, the start was stored as midnight.
        {"a date for the start", &frmOptions::txtStartTime, "9.30", "You must enter a start time."},
        // The locale's own way, which the schedule does not read: it opened
        // at the default hours.
        {"a Danish time", &frmOptions::txtEndTime, "17.00", "You must enter an end time.",
         QLocale(QLocale::Danish, QLocale::Denmark)},
    };
    const QLocale previous;
    // A guard instead of a plain call at the end, because the ASSERTs in the loop may leave the
    // test while a case's locale is set.
    const auto restore = qScopeGuard([&] { QLocale::setDefault(previous); });
    for (const Case& c : cases) {
        QLocale::setDefault(c.locale);
        messages.clear();
        // Built here and not through okAfter, since the box has to be looked at again after SaveMe
        // while the dialog still lives.
        frmOptions dialog(services());
        // The box reacts to losing the focus, and focus changes need an active window.
        ASSERT_TRUE(showActive(&dialog));
        dialog.tabOptions->setCurrentIndex(int(OptionsTab::Planner));
        controls::vText* box = dialog.*c.box;
        box->field()->setFocus();
        box->field()->selectAll();
        QTest::keyClicks(box->field(), c.typed);
        // Tab leaves the box, which empties a time that does not read. The dialog must still
        // remember the typed text, as the check after SaveMe expects it back in the box for the
        // user to correct.
        QTest::keyClick(box->field(), Qt::Key_Tab);
        ASSERT_EQ(box->displayText(), QString()) << c.name << ": emptied when left";
        EXPECT_FALSE(dialog.SaveMe()) << c.name;
        EXPECT_EQ(messages.texts(), QStringList{c.message}) << c.name;
        EXPECT_EQ(box->displayText(), c.typed) << c.name;
        // Tag 11 is the start time. It stays empty whichever of the two boxes was spoiled, so a
        // refused end time does not let the start through.
        EXPECT_EQ(stored("Options", 11), QString()) << c.name;
    }
}

TEST_P(OptionsDialogTest, StoredValuesShowAndGoBackAsTheyShouldBe)
{
    // The stored values are partly contradictory or out of range on purpose: both start screens
    // are on, 45 seconds and a delay of 0.7 are not offered, and 7 is no valid copy choice. The
    // table further down says what OK makes of each.
    store("Options", 8, "1");
    store("Options", 9, "1");
    store("Options", 16, "45");
    store("Options2", 6, "0.7");
    store("Options2", 3, "7");
    // 15 is 1 + 2 + 4 + 8, one bit for each of the four permission boxes, so all four must open
    // ticked; with all unticked the stored value becomes 0.
    store("Options2", 2, "15");
    store("Dialer", 3, "  9600,n,8,1 ");
    store("Defaults", 24, "ATDT ");
    struct Seen {
        bool launchContacts = true, launchHome = false;
        int messageItem = 0;
        QString delay;
        bool anyCopy = true;
        int permissionsChecked = 0;
    } seen;
    ASSERT_TRUE(okAfter([&](frmOptions& d) {
        seen.launchContacts = d.chkLaunch->isChecked();
        seen.launchHome = d.chkDayataGlance->isChecked();
        seen.messageItem = d.cmbMessage->currentIndex();
        seen.delay = d.cmbLookupDelay->currentText();
        seen.anyCopy = d.optCopyOnly->isChecked() || d.optViewCopy->isChecked() || d.optAskCopy->isChecked();
        for (QCheckBox* box : d.chkPermissions)
            seen.permissionsChecked += box->isChecked() ? 1 : 0;
    }));
    EXPECT_FALSE(seen.launchContacts) << "the home screen wins";
    EXPECT_TRUE(seen.launchHome);
    // No item fits 45 seconds, so none is selected. OK then has no choice to write, and the stored
    // 45 has to stay.
    EXPECT_EQ(seen.messageItem, -1) << "45 seconds is none of the three";
    EXPECT_EQ(seen.delay, "0.5");
    EXPECT_FALSE(seen.anyCopy);
    EXPECT_EQ(seen.permissionsChecked, 4);

    // Tag 8 gives way to tag 9, 0.7 becomes the 0.5 shown, the copy choice 7 becomes 2, and blanks
    // around the dialler texts go. Options 11 to 13 had nothing stored and now hold the defaults
    // the dialog showed.
    const struct {
        const char* section;
        int tag;
        const char* value;
    } expected[] = {
        {"Options", 8, "0"},        {"Options", 9, "1"},       {"Options", 16, "45"},
        {"Options2", 6, "0.5"},     {"Options2", 3, "2"},      {"Options2", 2, "15"},
        {"Dialer", 3, "9600,n,8,1"}, {"Defaults", 24, "ATDT"}, {"Options", 11, "8:00 AM"},
        {"Options", 12, "5:00 PM"}, {"Options", 13, "30"},
    };
    for (const auto& e : expected)
        EXPECT_EQ(stored(e.section, e.tag), e.value) << e.section << " " << e.tag;
    // The mode is written only when the user changes it, so an empty value after OK is the
    // expected result.
    EXPECT_TRUE(stored("Options", 20).isEmpty()) << "the window mode did not change";
    EXPECT_EQ(applied, 1);
    EXPECT_FALSE(appliedModeChange);
    EXPECT_FALSE(appliedScheduleChange) << "no schedule control was touched";

    // Unchecking all four permissions stores 0.
    ASSERT_TRUE(okAfter([](frmOptions& d) {
        for (QCheckBox* box : d.chkPermissions)
            box->setChecked(false);
    }));
    EXPECT_EQ(stored("Options2", 2), "0");
}

// A new contact takes the default place into its address: typed past what
// the address keeps, every new contact's save was refused as too large.
TEST_P(OptionsDialogTest, ADefaultPlaceTakesWhatAContactsAddressKeeps)
{
    struct Case {
        QLineEdit* frmOptions::*box;
        int tag;  // "Defaults"
        int kept;
    } cases[] = {{&frmOptions::txtCity, 1, 50}, {&frmOptions::txtState, 2, 50}, {&frmOptions::txtZip, 3, 20},
                 {&frmOptions::txtCountry, 4, 50}};
    ASSERT_TRUE(okAfter([&](frmOptions& d) {
        clickTab(d, "Contacts");
        for (const Case& c : cases) {
            // Eighty characters are more than any of the four boxes keeps, so what is stored shows
            // each limit: 50, 50, 20 and 50.
            QTest::keyClicks(d.*c.box, QString(80, u'k'));
        }
    }));
    for (const Case& c : cases)
        EXPECT_EQ(stored("Defaults", c.tag), QString(c.kept, u'k')) << "Defaults " << c.tag;

    // One stored longer (an older office) opens whole and goes back whole.
    store("Defaults", 1, QString(60, u'c'));
    QString shown;
    // Opened and saved without an edit: the 60 characters must come back whole, though typing
    // stops at 50.
    ASSERT_TRUE(okAfter([&](frmOptions& d) { shown = d.txtCity->text(); }));
    EXPECT_EQ(shown, QString(60, u'c'));
    EXPECT_EQ(stored("Defaults", 1), QString(60, u'c'));
}

// The Comm Port shows a port the system lists whenever there is one: the
// default second port on a computer with one port, or a device that is gone,
// showed an empty box that seemed to offer nothing.
TEST_P(OptionsDialogTest, TheCommPortShowsAListedPortWhateverIsStored)
{
    const struct {
        const char* name;
        // A bare number is a position in the list and not a name: "2" picks the second port
        // listed, and "4" on a computer with two ports falls back to the first.
        const char* stored; ///< nullptr: nothing stored (the default "2")
        QStringList ports;
        const char* shown;
    } cases[] = {
        {"the default on a computer with one port", nullptr, {"ttyS0"}, "ttyS0"},
        {"the default second port, stored", "2", {"ttyS0", "ttyUSB0"}, "ttyUSB0"},
        {"a stored device", "ttyUSB0", {"ttyS0", "ttyUSB0"}, "ttyUSB0"},
        {"a device that is gone", "ttyACM0", {"ttyS0"}, "ttyS0"},
        {"an older office's port beyond the list", "4", {"ttyS0", "ttyS1"}, "ttyS0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case without a stored value has to stay first. OK stores the port shown, so in later
        // cases there is already a value in the table.
        if (c.stored)
            store("Dialer", 1, c.stored);
        serialPorts = c.ports;
        ASSERT_TRUE(okAfter([&](frmOptions& d) {
            clickTab(d, "Auto Dial");
            ASSERT_TRUE(d.cmbComPort->isVisible());
            EXPECT_TRUE(d.cmbComPort->isEnabled());
            EXPECT_EQ(d.cmbComPort->currentText(), QString::fromLatin1(c.shown));
            EXPECT_EQ(d.cmbComPort->count(), c.ports.size()) << "only the ports the system lists";
        }));
        // An unusable stored port is replaced on OK: after "ttyACM0" with only ttyS0 listed, the
        // table holds ttyS0.
        EXPECT_EQ(stored("Dialer", 1), QString::fromLatin1(c.shown)) << "OK keeps the port shown";
    }
}

TEST_P(OptionsDialogTest, WithoutSerialPortsTheCommPortSaysSoAndKeepsTheStoredPort)
{
    // Stored once for both cases. The first, without ports, must leave it in place; the second
    // starts from it and replaces it with the port picked.
    store("Dialer", 1, "COM2");
    const struct {
        const char* name;
        QStringList ports;
        bool offered;
        const char* kept;
    } cases[] = {
        {"no serial port", {}, false, "COM2"},
        {"two serial ports", {"ttyS0", "ttyUSB0"}, true, "ttyUSB0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        serialPorts = c.ports;
        ASSERT_TRUE(okAfter([&](frmOptions& d) {
            clickTab(d, "Auto Dial");
            ASSERT_EQ(d.tabOptions->tabText(d.tabOptions->currentIndex()), "Auto Dial");
            QComboBox* port = d.cmbComPort;
            ASSERT_TRUE(port->isVisible());
            EXPECT_EQ(port->isEnabled(), c.offered);
            // Searched by text among all labels. Only a visible one counts, since a label may
            // exist without being shown.
            QLabel* said = nullptr;
            for (QLabel* label : d.findChildren<QLabel*>())
                if (label->text() == "This computer lists no serial ports." && label->isVisible())
                    said = label;
            ASSERT_EQ(said != nullptr, !c.offered);
            if (said) {
                // The reason stands under the list, before the next field.
                const QRect list(port->mapTo(&d, QPoint()), port->size());
                // mapTo turns each position into the dialog's own coordinates. Without it, widgets
                // with different parents could not be compared.
                const QRect reason(said->mapTo(&d, QPoint()), said->size());
                EXPECT_GE(reason.top(), list.bottom());
                EXPECT_LT(reason.top(), QRect(d.txtPrefix->mapTo(&d, QPoint()), d.txtPrefix->size()).top());
                EXPECT_EQ(port->count(), 0) << "no port is made up";
            } else {
                port->setFocus();
                // End selects the last port of the list, ttyUSB0. That differs from the first one,
                // which would be shown by default, so the stored value proves a real choice.
                QTest::keyClick(port, Qt::Key_End);
            }
        }));
        EXPECT_EQ(stored("Dialer", 1), c.kept);
    }
}

// A write that fails part-way stores nothing, and the window opened again
// shows what is stored, not what the failed save wrote into the store
// before it failed.
TEST_P(OptionsDialogTest, ASaveThatFailsLeavesWhatIsShownAsStored)
{
    // Only rows of the dialler section are refused. The sections written before it go through at
    // first and have to be taken back with the rest.
    refuseWrites(db(), "options", "NEW.section = 'Dialer'");
    bool open = false;
    {
        // Lives in its own block, so it is destroyed before the second dialog opens and cannot
        // pass its state on.
        frmOptions dialog(services());
        dialog.show();
        QTest::mouseClick(dialog.chkMessage, Qt::LeftButton);
        QTest::mouseClick(dialog.ChkAskForHistory, Qt::LeftButton);
        QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
        open = dialog.isVisible();
    }
    EXPECT_TRUE(open);
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().first().startsWith("Your settings could not be saved.")) << messages.texts().first().toStdString();
    EXPECT_EQ(applied, 0);
    // Not one row for the user remains, which covers the sections written before the failure too.
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM options WHERE userid = 5").toInt(), 0);
    frmOptions again(services());
    again.show();
    // This dialog is built from the same store the failed save used, so a tick showing here would
    // mean that the store had kept values never saved.
    EXPECT_FALSE(again.chkMessage->isChecked()) << "messaging is off, as stored";
    EXPECT_FALSE(again.ChkAskForHistory->isChecked());
}

TEST_P(OptionsDialogTest, OkKeepsWhatTheUserStoredAtAnotherWorkstationMeanwhile)
{
    // The same user at another workstation, after this session's logon.
    OptionsStore other(db());
    // The same user in a second store: the rows written are those of this session's user, while
    // the fixture's store still holds the state from logon.
    other.LoadOptions(5);
    ASSERT_TRUE(other.SaveOptions("Options", {{11, QStringLiteral("7:00 AM")}}));
    ASSERT_TRUE(other.SaveOptions("Options2", {{9, QStringLiteral("0")}}));
    ASSERT_TRUE(other.SaveOptions("Dialer", {{4, QStringLiteral("212")}}));
    ASSERT_TRUE(other.SaveOptions("Defaults", {{1, QStringLiteral("Boston")}, {6, 3}, {10, QStringLiteral("Client")}}));
    // The person type "Client" has to be a known choice before the combo box can show it.
    db().Execute("INSERT INTO choices (tag, Descrpn, idx, Map) VALUES ('persontypes', 'Client', 1, 0)");

    QStringList shown;
    ASSERT_TRUE(okAfter([&](frmOptions& d) {
        shown << d.txtStartTime->displayText() << (d.chkNewsFeed->isChecked() ? "news" : "no news") << d.txtAreaCode->text()
              << d.txtCity->text() << d.cmbPhone[0]->currentText() << d.cmbPersonTypes->currentText();
        // The only edit. Everything else on OK has to stay as the other workstation stored it.
        QTest::mouseClick(d.chkTopTB, Qt::LeftButton);
    }));
    EXPECT_EQ(shown, (QStringList{"07:00 AM", "no news", "212", "Boston", "Cellular", "Client"})) << "shown as stored now";
    // The box shows "07:00 AM" while the table keeps "7:00 AM": an untouched time is not rewritten
    // in the form the box displays.
    EXPECT_EQ(stored("Options", 11), "7:00 AM");
    EXPECT_EQ(stored("Options2", 9), "0");
    EXPECT_EQ(stored("Dialer", 4), "212");
    EXPECT_EQ(stored("Defaults", 1), "Boston");
    EXPECT_EQ(stored("Defaults", 6), "3");
    EXPECT_EQ(stored("Defaults", 10), "Client");
    EXPECT_EQ(defaults.PersonType, "Client") << "the session takes them on OK";
    EXPECT_EQ(stored("Options", 5), "0") << "the one value changed here";
}

TEST_P(OptionsDialogTest, TheWindowModeAndTheScheduleAreAppliedWhenChanged)
{
    // The fixture opens with window mode 0, so picking button 1 is a change. Clicking the schedule
    // control sets the second flag, and both reach the program through apply.
    ASSERT_TRUE(okAfter([](frmOptions& d) {
        d.optWindow[1]->setChecked(true);
        QTest::mouseClick(d.chkTimed, Qt::LeftButton);
    }));
    EXPECT_EQ(stored("Options", 20), "1");
    EXPECT_TRUE(appliedModeChange);
    EXPECT_TRUE(appliedScheduleChange);
    EXPECT_EQ(appliedValues.windowMode, 1);
}

// What the program takes over must equal what is stored and not what was typed: " 45.5 " loses its
// blanks and its fraction and gives 45, and "1e2" is read as 100.
TEST_P(OptionsDialogTest, TheRunningProgramTakesTheIntervalAsStored)
{
    const struct {
        const char* typed;
        const char* stored;
    } cases[] = {{"45", "45"}, {" 45.5 ", "45"}, {"1e2", "100"}};
    for (const auto& c : cases) {
        ASSERT_TRUE(okAfter([&](frmOptions& d) {
            d.tabOptions->setCurrentIndex(frmOptions::PlannerTab);
            d.txtInterval->selectAll();
            QTest::keyClicks(d.txtInterval, c.typed);
        })) << c.typed;
        EXPECT_EQ(stored("Options", 13), c.stored) << c.typed;
        EXPECT_EQ(appliedValues.interval, c.stored) << c.typed << ": the slot length of the running program";
    }
}

TEST_P(OptionsDialogTest, TheDocumentFolderIsStoredOnlyWhenItExists)
{
    QDir(folders.path()).mkdir("letters");
    const QString letters = QDir(folders.path()).filePath("letters");
    store("Options2", 4, folders.path() + "/");
    const QString startedIn = QDir::currentPath();
    QDir::setCurrent(folders.path());
    // Put back by a guard, because an ASSERT may leave the test early. The restore also comes
    // before the fixture removes its temporary folder, which is the current one during the test.
    const auto restore = qScopeGuard([&] { QDir::setCurrent(startedIn); });
    // As the system names the folder started in (a temporary folder may lie behind a link).
    const QString lettersHere = QDir(QDir::currentPath()).filePath("letters");
    // The second case depends on the first: a missing folder is not stored, so the value expected
    // is the one the first case left. Stored folders end in a separator, whether or not it was
    // typed.
    struct Case {
        const char* name;
        QString typed;
        QString picked;     // what the browser gives; "none": not used
        QString expected;
    } cases[] = {
        {"an existing folder gets its separator", letters, "none", letters + "/"},
        {"a folder that does not exist is not stored", letters + "/missing", "none", letters + "/"},
        {"a cancelled browser keeps the folder shown", letters, "", letters + "/"},
        // Typed from where the program was started: stored as the folder it
        // named then, not as a path a later start reads from elsewhere.
        {"a relative folder is stored whole", "letters", "none", lettersHere + "/"},
    };
    for (const Case& c : cases) {
        pickedFolder = c.picked;
        QString shown;
        ASSERT_TRUE(okAfter([&](frmOptions& d) {
            // Typed before the browser is used, so a cancelled browser, which gives an empty path,
            // has something to leave in place.
            d.txtDefDocDir->setText(c.typed);
            if (c.picked != "none")
                QTest::mouseClick(d.cmdBrowse, Qt::LeftButton);
            shown = d.txtDefDocDir->text();
        })) << c.name;
        EXPECT_EQ(stored("Options2", 4), c.expected) << c.name;
        if (c.picked != "none") {
            EXPECT_EQ(shown, c.typed) << c.name;
        }
    }
}

TEST_P(OptionsDialogTest, WithoutThePlannerRightItsTabIsHiddenAndItsValuesKept)
{
    store("Options", 11, "7:30 AM");
    store("Options", 13, "15");
    // Set before okAfter, which reads it through services() when it builds the dialog.
    plannerRight = false;
    bool tabShown = true;
    ASSERT_TRUE(okAfter([&](frmOptions& d) { tabShown = d.tabOptions->isTabVisible(int(OptionsTab::Planner)); }));
    EXPECT_FALSE(tabShown);
    EXPECT_EQ(stored("Options", 11), "7:30 AM");
    EXPECT_EQ(stored("Options", 13), "15");
}

// Without the planner right its tab is hidden: schedule values stored
// before (an end before the start, as the dialog once let through, or an
// interval another program wrote) were refused under a tab the user could
// not open, and no option of any tab could be stored again.
TEST_P(OptionsDialogTest, WithoutThePlannerRightItsStoredValuesDoNotBlockTheOtherTabs)
{
    const struct {
        const char* name;
        int tag;
        const char* value;
    } cases[] = {{"an end before the start", 12, "7:00 AM"}, {"a short interval", 13, "3"}};
    plannerRight = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A valid schedule goes in first and the case then spoils one value: an end of 7:00 AM
        // before the 8:00 AM start, or an interval of 3, below the lowest of 5. With the tab
        // shown, either would be refused.
        store("Options", 11, "8:00 AM");
        store("Options", 12, "5:00 PM");
        store("Options", 13, "30");
        store("Options", c.tag, QString::fromLatin1(c.value));
        messages.clear();
        EXPECT_TRUE(okAfter([](frmOptions& d) { d.txtCity->setText("Leith"); }));
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
        EXPECT_EQ(stored("Defaults", 1), "Leith");
        EXPECT_EQ(stored("Options", c.tag), QString::fromLatin1(c.value)) << "written back as it was";
        // Cleared so that the "Leith" expected in the next case can come only from that case's own
        // save.
        store("Defaults", 1, "");
    }
}

TEST_P(OptionsDialogTest, CancelStoresNothingAndOkStoresTheNewRecordDefaults)
{
    {
        frmOptions dialog(services());
        // This dialog is run with exec, which blocks until it closes, so the edit and the Cancel
        // click have to be registered beforehand.
        whenModal<frmOptions>([](frmOptions* d) {
            d->txtCity->setText("Leith");
            QTest::mouseClick(d->cmdCancel, Qt::LeftButton);
        });
        dialog.exec();
    }
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM options WHERE userid = 5").toInt(), 0);
    EXPECT_EQ(applied, 0);

    ASSERT_TRUE(okAfter([](frmOptions& d) {
        // Chosen by position, and the position is what is stored. The four phone boxes use tags 6
        // to 9, so cmbPhone[3] is tag 9 and becomes PhoneLabel4 in the session.
        d.cmbAddressToUse->setCurrentIndex(2);
        d.cmbPhone[3]->setCurrentIndex(7);
    }));
    // The session takes the values over on OK, so records created next use them without a new
    // logon.
    EXPECT_EQ(defaults.AddressToUse, 2);
    EXPECT_EQ(defaults.PhoneLabel4, 7);
    EXPECT_EQ(stored("Defaults", 5), "2");
    EXPECT_EQ(stored("Defaults", 9), "7");
}

} // namespace
