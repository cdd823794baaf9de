/*
 * Drives the Global Postings window with simulated clicks and keystrokes and checks its messages,
 * its captions and the rows it leaves in the database. A test first registers one or more
 * postings, then opens the window, queues answers to the questions it expects, and clicks Start.
 * The click returns when the posting has ended, so answers must be queued beforehand and results
 * can be read straight after. The dividend posting used by many of the tests runs over three
 * fixture holders and can call a hook before a holder's rows, which lets a test press Cancel or
 * fail in the middle of a run.
 */
#include "foundation/DateText.h"
#include "support/WidgetFixture.h"
#include "controls/ui/LUText.h"
#include "controls/ui/vText.h"
#include "foundation/Options.h"
#include "shell/ToolsCommands.h"
#include "shell/ui/ProgramContext.h"
#include "shell/ui/frmMain.h"
#include "support/GuardedClick.h"
#include "support/ModalDialogs.h"
#include "support/RefusedWrites.h"
#include "support/ScriptedMessages.h"
#include "trading/ui/TradingInstall.h"
#include "trading/GlobalPostingInputs.h"
#include "trading/ui/frmGlobalPosts.h"
#include "trading/ui/GlobalDistributionPosting.h"

#include "GlobalPostingTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::trading;
using namespace tavrell::test;

namespace {

/// Tuesday the 17th: the default month of expiration is the month before.
const QDate WindowToday(2024, 9, 17);

// Holds what a window needs from outside: access rights, the registered postings, one product and
// its holders. The tests change these members before calling open(), so that the window is built
// from the state they set up.
class GlobalPostsWindowTest : public PostingDbTest {
protected:
    // Adds three holders of the office's stock to what the base fixture builds. The base must run
    // first because the office, which supplies the product and the accounts, comes from it.
    void SetUp() override
    {
        PostingDbTest::SetUp();
        // A skip or fatal failure in the base returns only from the base's SetUp, so it has to be
        // looked for here before the office is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        product.id = office->stock;
        product.symbol = QStringLiteral("STK");
        for (int i = 0; i < 3; ++i) {
            const qint32 acct = office->account({});
            ownAccount(db(), acct, 5, "Client");
            // The holders get 10, 20 and 30 units, in that order; the confirmation test expects
            // the 10 in the text of the first account question.
            holders.append({.acctId = acct, .longQty = 10.0 * (i + 1)});
        }
    }

    // Opens the window with WindowToday in place of the real date, so that the default dates and
    // month can be checked against fixed values. It is shown with show() and not run modally, so
    // control returns to the test.
    std::unique_ptr<frmGlobalPosts> open()
    {
        auto window = std::make_unique<frmGlobalPosts>(db(), access, nullptr, postings, WindowToday);
        window->show();
        return window;
    }

    /// A dividend posting over the test's holders; `eachHolder` runs before each holder's rows.
    void offerDividends(std::function<void(frmGlobalPosts&, int)> eachHolder = {})
    {
        // The posting is stored and run later, at Start, so the hook is captured by value; a
        // reference to the parameter would dangle by then.
        postings.add(GlobalPostTab::Dividends, [this, eachHolder](frmGlobalPosts& w) {
            // Counted inside the posting, so each run numbers its holders from 0 again: a hook
            // waiting for holder 2 acts on the third.
            int n = 0;
            GlobalPostingRun run = w.makeRun();
            const GlobalPostingOutcome outcome =
                run.post(product, holders, [&](GlobalPostingRows& rows, HolderPosition&) {
                    // The hook comes before the rows are written. An error raised in it therefore
                    // leaves this holder without rows, while a Cancel pressed in it arrives with
                    // this holder still to be written.
                    if (eachHolder)
                        eachHolder(w, n++);
                    return rows.PostIncomeTrans(WindowToday, price("0.5"), TransType::DividendIncome,
                                                TransType::DividendShort);
                });
            // The text given here is the first line of the failure message, which the error tests
            // look for with startsWith.
            w.reportOutcome(outcome, QStringLiteral("Error Globally Posting Dividends."));
        });
    }

    // Counts accounts and not rows, so a holder with several rows for the stock counts once. Rows
    // from an earlier run count as well, which is why the tests that loop over cases empty the
    // table first.
    int postedHolders()
    {
        return db().scalar("SELECT COUNT(DISTINCT acc_id) FROM trans WHERE prod_id = ?", {office->stock}).toInt();
    }

    // Answers are queued here in the order in which the questions will come, and the texts shown
    // are read back from it afterwards.
    ScriptedMessages messages;
    GlobalPostingAccess access;
    GlobalPostings postings;
    PostingProduct product;
    QList<HolderPosition> holders;
};
TAVRELL_BOTH_ENGINES(GlobalPostsWindowTest);

// Two postings are registered, so two tabs must be in sight, with the dividends tab in front. The
// date boxes start from WindowToday, 17 September 2024, and the month box from August, the month
// before it.
TEST_P(GlobalPostsWindowTest, OpensWithItsDefaultsAndOnlyTheTabsThatCanPost)
{
    offerDividends();
    // A posting that does nothing is enough here: being registered is what makes its tab visible.
    postings.add(GlobalPostTab::NewFactor, [](frmGlobalPosts&) {});
    auto w = open();
    EXPECT_EQ(w->windowTitle(), "Global Postings");
    std::vector<std::string> shown;
    // Tabs without a posting stay in the tab widget and are only hidden, so count() covers them
    // too and visibility has to be asked for each.
    for (int i = 0; i < w->SSTab1->count(); ++i)
        if (w->SSTab1->isTabVisible(i))
            shown.push_back(w->SSTab1->tabText(i).toStdString());
    EXPECT_EQ(shown, (std::vector<std::string>{"Dividends", "New Mortgage Factor"}));
    EXPECT_EQ(w->currentTab(), GlobalPostTab::Dividends);
    EXPECT_EQ(w->vtxtRecordDate[1]->text().toDateTime().date(), WindowToday);
    EXPECT_EQ(w->vtxtDistributionDate[1]->text().toDateTime().date(), WindowToday);
    EXPECT_EQ(w->vtxtFactorDate->text().toDateTime().date(), WindowToday);
    // Fourteen days before the 17th, that is 3 September, while the end date stays on the 17th.
    EXPECT_EQ(w->vtxtStartDate->text().toDateTime().date(), WindowToday.addDays(-14));
    EXPECT_EQ(w->vtxtEndDate->text().toDateTime().date(), WindowToday);
    EXPECT_EQ(w->cmbFrequency->currentText(), "Quarterly");
    EXPECT_EQ(w->cmbMonths->currentText(), "August");
    EXPECT_EQ(w->btnClose->text(), "Close");
    EXPECT_TRUE(w->btnStart->isEnabled());
    EXPECT_FALSE(w->lblNoPostings->isVisible());
}

// Alt with a caption's letter must move the focus to that caption's field on the dividends tab,
// whose boxes have index 1 in the window's arrays.
TEST_P(GlobalPostsWindowTest, TheCaptionsKeysGoToTheirFields)
{
    offerDividends();
    auto w = open();
    // Qt follows focus and shortcuts in the active window, so without this wait the keystrokes
    // could go nowhere.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    ASSERT_EQ(w->currentTab(), GlobalPostTab::Dividends);
    struct Case {
        Qt::Key key;
        QWidget* field;
    };
    const Case cases[] = {
        {Qt::Key_R, w->vtxtRecordDate[1]->field()},
        {Qt::Key_P, w->LUTProducts[1]->txtField()},
        {Qt::Key_D, w->vtxtAmount[1]->field()},
    };
    for (const Case& c : cases) {
        // The key is sent to whatever has the focus, which after the first case is the field
        // reached before. The window itself takes it while nothing is focused.
        QTest::keyClick(w->focusWidget() ? w->focusWidget() : w.get(), c.key, Qt::AltModifier);
        EXPECT_EQ(w->focusWidget(), c.field) << QKeySequence(c.key).toString().toStdString();
    }
}

// With nothing registered the window shows its notice in place of the tabs and keeps Start
// disabled. Close must still work, or the window could not be left.
TEST_P(GlobalPostsWindowTest, WithoutPostingsNothingCanBeStarted)
{
    auto w = open();
    EXPECT_TRUE(w->lblNoPostings->isVisible());
    EXPECT_FALSE(w->SSTab1->isVisible());
    EXPECT_FALSE(w->btnStart->isEnabled());
    QTest::mouseClick(w->btnClose, Qt::LeftButton);
    EXPECT_FALSE(w->isVisible());
}

// Both ends of the range are accepted, 0 as well as 1.0. A refused factor must not reach the
// posting, yet the run still ends with the button reading "Done".
TEST_P(GlobalPostsWindowTest, NewFactorMustLieFromZeroToOne)
{
    int posted = 0;
    postings.add(GlobalPostTab::NewFactor, [&posted](frmGlobalPosts&) { ++posted; });
    struct Case {
        const char* factor;
        bool accepted;
    };
    const Case cases[] = {{"1.5", false}, {"-0.2", false}, {"text", false}, {"0", true}, {"1.0", true}};
    for (const Case& c : cases) {
        // Each case gets a new window, since the factor is typed by keystrokes into a box that has
        // to start empty.
        auto w = open();
        messages.clear();
        posted = 0;
        QTest::keyClicks(w->vtxtNewFactor->field(), QString::fromLatin1(c.factor));
        // The confirmation question comes before the factor is checked, so even the refused cases
        // need this answer.
        messages.answer(vbNo);
        QTest::mouseClick(w->btnStart, Qt::LeftButton);
        ASSERT_FALSE(messages.texts().isEmpty()) << c.factor;
        EXPECT_EQ(messages.texts().first(), "Do you want to confirm each account?") << c.factor;
        EXPECT_EQ(posted, c.accepted ? 1 : 0) << c.factor;
        // Compared both ways: the refusal must appear for a refused factor and must be absent for
        // an accepted one.
        EXPECT_EQ(messages.texts().contains("The new mortgage factor must be a number from 0 to 1.0."), !c.accepted)
            << c.factor;
        EXPECT_EQ(w->btnClose->text(), "Done") << c.factor;
    }
}

// A distribution date that does not read is emptied when its box is left;
// Start refuses it as typed by its name, before anything is asked or run.
TEST_P(GlobalPostsWindowTest, ADistributionDateThatDoesNotReadIsRefusedAsTyped)
{
    int posted = 0;
    postings.add(GlobalPostTab::Dividends, [&posted](frmGlobalPosts&) { ++posted; });
    auto w = open();
    // The window must be active, because the boxes check their text when they lose the focus, and
    // focus moves only in an active window.
    ASSERT_TRUE(showActive(w.get()));
    w->SSTab1->setCurrentIndex(int(GlobalPostTab::Dividends));
    // The date boxes come in arrays spread over the tabs. This picks the one visible on the
    // current tab and gives null when none is, which the loop asserts against before using it.
    const auto shownOf = [&](const auto& boxes) {
        controls::vText* shown = nullptr;
        for (controls::vText* b : boxes)
            if (b->isVisible())
                shown = b;
        return shown;
    };
    struct Case { const char* name; controls::vText* box; };
    const Case cases[] = {{"Distribution Date", shownOf(w->vtxtDistributionDate)},
                          {"Date of Record", shownOf(w->vtxtRecordDate)}};
    for (const Case& c : cases) {
        ASSERT_NE(c.box, nullptr) << c.name;
        c.box->field()->setFocus();
        c.box->field()->selectAll();
        // 31 can be no month, so the text fails to read whether the day or the month is put first.
        QTest::keyClicks(c.box->field(), QStringLiteral("31/31/2026"));
        // Tab makes the box lose the focus, the moment at which it deals with a text it cannot
        // read.
        QTest::keyClick(c.box->field(), Qt::Key_Tab);
        messages.clear();
        QTest::mouseClick(w->btnStart, Qt::LeftButton);
        // Comparing the whole list also proves that the confirmation question was not asked. The
        // example date in the message follows the real current date, not WindowToday.
        EXPECT_EQ(messages.texts(), QStringList{"\"" + QString::fromLatin1(c.name) + "\" is not a date. Enter it as, "
                                                "for example, " + FormatShortDate(QDate::currentDate())
                                                + ", or leave it empty."}) << c.name;
        // After the refusal the box shows the typed text again, so that the user can correct it.
        EXPECT_EQ(c.box->displayText(), QStringLiteral("31/31/2026")) << c.name;
        EXPECT_EQ(posted, 0) << c.name;
        // A readable date is put back, so that in the next case the other box is the only one with
        // a fault and its name is the one reported.
        c.box->setText(QDate(2024, 9, 16).startOfDay());
    }
}

// Each of the three holders is asked about in turn, and No passes over just that one: the first
// and third are posted, the second is not.
TEST_P(GlobalPostsWindowTest, EachAccountIsConfirmedWhenAsked)
{
    offerDividends();
    auto w = open();
    messages.answer(vbYes); // confirm each account
    messages.answer(vbYes);
    messages.answer(vbNo);  // the second holder is passed over
    messages.answer(vbYes);
    QTest::mouseClick(w->btnStart, Qt::LeftButton);
    // One opening question and three account questions make four. This is an assertion because the
    // lines below index into the list.
    ASSERT_EQ(messages.texts().size(), 4) << messages.texts().join(" | ").toStdString();
    EXPECT_EQ(messages.texts()[1], "Account A-1 holds 10 units of STK.\nDo you want to post to this account?");
    EXPECT_EQ(messages.titles()[1], "Global Postings");
    EXPECT_EQ(postedHolders(), 2);
    // The bar counts holders dealt with, including the one passed over, so it reaches 3 although 2
    // were posted.
    EXPECT_EQ(w->ProgressBar1->value(), 3);
    EXPECT_EQ(w->btnClose->text(), "Done");
}

// Cancel in an account question leads to a second question, whether to stop. Yes ends the run and
// keeps what was posted before it; No puts the same account question again.
TEST_P(GlobalPostsWindowTest, CancelInTheAccountQuestionStopsTheRun)
{
    const QString stop = QStringLiteral("Process is NOT complete.  Are you sure you want to cancel it?");
    struct Case {
        const char* name;
        QList<int> answers; ///< after "confirm each account?" Yes
        int questions;      ///< account questions asked
        int posted;
        const char* status;
    };
    // In the last case the answers run: Yes for the first holder, Cancel at the second, No to
    // stopping, Yes when the second is asked again, Yes for the third. That makes 4 account
    // questions and 3 holders posted.
    const Case cases[] = {
        {"stopped at the second holder: the first is posted, the third not asked", {vbYes, vbCancel, vbYes}, 2, 1,
         "Cancelled: 1 account was posted, none after it."},
        {"stopped at the first: nothing posted", {vbCancel, vbYes}, 1, 0, "Cancelled: nothing was posted."},
        {"not stopped after all: the holder is asked again", {vbYes, vbCancel, vbNo, vbYes, vbYes}, 4, 3, "Status"},
    };
    for (const Case& c : cases) {
        // Rows of the case before would be counted by postedHolders(), and its posting would still
        // be registered, so both are cleared.
        db().Execute("DELETE FROM trans");
        postings = GlobalPostings();
        offerDividends();
        auto w = open();
        messages.clear();
        messages.answer(vbYes); // confirm each account
        for (int a : c.answers)
            messages.answer(a);
        QTest::mouseClick(w->btnStart, Qt::LeftButton);
        const QStringList texts = messages.texts();
        int asked = 0;
        // Account questions are recognised by their ending, because the beginning names the
        // account and its units and differs from holder to holder.
        for (const QString& t : texts)
            asked += t.endsWith(QStringLiteral("Do you want to post to this account?")) ? 1 : 0;
        EXPECT_EQ(asked, c.questions) << c.name << ": " << texts.join(" | ").toStdString();
        EXPECT_EQ(texts.count(stop), 1) << c.name;
        EXPECT_EQ(postedHolders(), c.posted) << c.name;
        EXPECT_EQ(w->lblStatus->text().toStdString(), c.status) << c.name;
        EXPECT_EQ(w->btnClose->text(), "Done") << c.name;
        // A stopped run must leave the window open and ready to start again.
        EXPECT_TRUE(w->btnStart->isEnabled()) << c.name;
        EXPECT_TRUE(w->isVisible()) << c.name;
    }
}

// No to the opening question means no account is asked about: the message list holds that one
// question, and all three holders are posted.
TEST_P(GlobalPostsWindowTest, NoConfirmationPostsEveryHolder)
{
    offerDividends();
    auto w = open();
    messages.answer(vbNo);
    QTest::mouseClick(w->btnStart, Qt::LeftButton);
    EXPECT_EQ(messages.texts(), QStringList{"Do you want to confirm each account?"});
    EXPECT_EQ(postedHolders(), 3);
}

// Cancel pressed during a run asks whether to stop. The holder being posted at that moment is
// still completed, so Yes at the second holder leaves 2 posted and No leaves 3.
TEST_P(GlobalPostsWindowTest, CancelAnsweredNoGoesOnAndYesStops)
{
    struct Case {
        const char* name;
        int answer;
        int posted;
    };
    const Case cases[] = {{"No", vbNo, 3}, {"Yes", vbYes, 2}};
    for (const Case& c : cases) {
        db().Execute("DELETE FROM trans");
        postings = GlobalPostings();
        // Cancel is pressed while the second holder is being posted.
        offerDividends([](frmGlobalPosts& w, int holder) {
            // The closing button has three captions: "Close" before a run, "Cancel" during it and
            // "Done" after it. This is the one place a test can see the middle one, since the
            // click on Start returns only after the run.
            EXPECT_EQ(w.btnClose->text(), "Cancel");
            // A click inside the click on Start: the hook runs while the window is still handling
            // the first one.
            if (holder == 1)
                QTest::mouseClick(w.btnClose, Qt::LeftButton);
        });
        auto w = open();
        messages.clear();
        messages.answer(vbNo); // no confirmation
        messages.answer(c.answer);
        QTest::mouseClick(w->btnStart, Qt::LeftButton);
        EXPECT_EQ(messages.texts().count("Process is NOT complete.  Are you sure you want to cancel it?"), 1) << c.name;
        EXPECT_EQ(postedHolders(), c.posted) << c.name;
        EXPECT_EQ(w->btnClose->text(), "Done") << c.name;
        EXPECT_TRUE(w->isVisible()) << c.name << ": Cancel does not close the window";
        // The same button that asked a question during the run now closes the window.
        QTest::mouseClick(w->btnClose, Qt::LeftButton);
        EXPECT_FALSE(w->isVisible()) << c.name << ": Done does";
    }
}

// The third holder fails after two were posted. The run is one unit here, so the rows of the first
// two go as well and the count is 0.
TEST_P(GlobalPostsWindowTest, AnErrorIsReportedAndNothingStays)
{
    offerDividends([this](frmGlobalPosts&, int holder) {
        // Querying a table that does not exist makes the database raise a real error in the middle
        // of the run.
        if (holder == 2)
            db().Execute("SELECT * FROM no_such_table");
    });
    auto w = open();
    messages.answer(vbNo);
    QTest::mouseClick(w->btnStart, Qt::LeftButton);
    EXPECT_EQ(postedHolders(), 0);
    ASSERT_FALSE(messages.texts().isEmpty());
    EXPECT_TRUE(messages.texts().last().startsWith("Error Globally Posting Dividends.\n"))
        << messages.texts().last().toStdString();
    EXPECT_TRUE(messages.texts().last().endsWith("Nothing was posted."));
}

TEST_P(GlobalPostsWindowTest, AfterAnErrorThePostingDidNotCatchTheWindowStillStartsAndCloses)
{
    // A figure worked out beyond what the office holds before the run began
    // (a distribution's percent of billions) stops the command; the window
    // must not be left running, with Start dead and Close a Cancel that
    // cancels nothing.
    int runs = 0;
    postings.add(GlobalPostTab::Dividends, [&runs](frmGlobalPosts&) {
        // Only the first run overflows. The second ends normally, which shows that Start works
        // again after the failure. The cast discards a sum that is needed just for its error.
        if (++runs == 1)
            (void)(Currency::largest() + Currency::fromUnits(1));
    });
    auto w = open();
    messages.answer(vbNo);
    // The error leaves the posting itself instead of coming back as an outcome, so this click goes
    // through guardedClick, and the message checked below is the one for a stopped command.
    guardedClick(*w->btnStart);
    ASSERT_FALSE(messages.texts().isEmpty());
    EXPECT_TRUE(messages.texts().last().startsWith("The command was stopped before it finished."))
        << messages.texts().last().toStdString();
    EXPECT_TRUE(w->btnStart->isEnabled());
    EXPECT_EQ(w->btnClose->text(), "Done");
    // The second start asks its opening question anew and needs an answer of its own.
    messages.answer(vbNo);
    QTest::mouseClick(w->btnStart, Qt::LeftButton);
    EXPECT_EQ(runs, 2);
    QTest::mouseClick(w->btnClose, Qt::LeftButton);
    EXPECT_FALSE(w->isVisible());
}

TEST_P(GlobalPostsWindowTest, TheEnginesErrorIsShownAfterTheRunsTransaction)
{
    // The third holder's trade row is refused by the database: the engine
    // says so (its "Unable to Post a Trade."), and the run fails.
    refuseWrites(db(), QStringLiteral("trans"), QStringLiteral("NEW.acc_id = %1").arg(holders[2].acctId));
    offerDividends();
    auto w = open();
    // This recorder also knows the database, so it can note the boxes shown while a transaction is
    // open. The answer is queued on it and not on the fixture's messages.
    TransactionWatchingMessages watched(db());
    watched.answer(vbNo);
    QTest::mouseClick(w->btnStart, Qt::LeftButton);
    EXPECT_EQ(postedHolders(), 0);
    EXPECT_EQ(watched.inTransaction(), QStringList{}) << "no message box while the run holds its locks";
    // At least the opening question, the engine's error and the posting's report. The last two are
    // read from the end of the list, which needs this size.
    ASSERT_GE(watched.texts().size(), 3) << watched.texts().join(" | ").toStdString();
    const QStringList& texts = watched.texts();
    EXPECT_TRUE(texts[texts.size() - 2].contains("write refused by the test")) << texts.join(" | ").toStdString();
    EXPECT_TRUE(texts.last().startsWith("Error Globally Posting Dividends.\n")) << texts.last().toStdString();
    EXPECT_TRUE(texts.last().endsWith("Nothing was posted.")) << texts.last().toStdString();
}

// Answering No to the stop question keeps what was posted up to and including the holder in hand;
// a later failure takes back only what came after. With Cancel at the first holder, the second is
// posted and then undone by the third's error, leaving 1.
TEST_P(GlobalPostsWindowTest, AnErrorAfterCancelAnsweredNoTellsWhatIsKept)
{
    struct Case {
        const char* name;
        int cancelAt;     ///< the holder whose rows are written when Cancel is pressed (-1: never)
        int posted;       ///< holders kept
        const char* last; ///< how the failure's message ends
    };
    const Case cases[] = {
        {"no cancel", -1, 0, "Nothing was posted."},
        {"cancel at the first", 0, 1,
         "The posting to 1 account made before Cancel was answered No is kept; nothing after them was posted."},
        {"cancel at the second", 1, 2,
         "The postings to 2 accounts made before Cancel was answered No are kept; nothing after them was posted."},
    };
    for (const Case& c : cases) {
        db().Execute("DELETE FROM trans");
        postings = GlobalPostings();
        // Cancel is pressed while a holder is posted and answered No; the
        // third holder then fails (its first write meets no table).
        offerDividends([&c, this](frmGlobalPosts& w, int holder) {
            if (holder == c.cancelAt)
                QTest::mouseClick(w.btnClose, Qt::LeftButton);
            if (holder == 2)
                db().Execute("SELECT * FROM no_such_table");
        });
        auto w = open();
        messages.clear();
        messages.answer(vbNo); // no confirmation
        // In the case without a Cancel this answer is not asked for.
        messages.answer(vbNo); // go on after Cancel
        QTest::mouseClick(w->btnStart, Qt::LeftButton);
        EXPECT_EQ(postedHolders(), c.posted) << c.name;
        ASSERT_FALSE(messages.texts().isEmpty()) << c.name;
        EXPECT_TRUE(messages.texts().last().endsWith(QLatin1String(c.last)))
            << c.name << ": " << messages.texts().last().toStdString();
    }
}

// The right is checked once Start has been pressed and the opening question answered, not when the
// window opens. Two messages are therefore expected, the question and the refusal.
TEST_P(GlobalPostsWindowTest, WithoutTheRightToPostNothingIsPosted)
{
    offerDividends();
    // Taken away before the window is opened, in keeping with the other members that open() passes
    // on.
    access.rights.remove(rightIndex(Right::AccessToPostingOfTransactions));
    auto w = open();
    messages.answer(vbNo);
    QTest::mouseClick(w->btnStart, Qt::LeftButton);
    EXPECT_EQ(postedHolders(), 0);
    ASSERT_EQ(messages.texts().size(), 2);
    EXPECT_TRUE(messages.texts()[1].startsWith("You do not have the proper access for requested operation"))
        << messages.texts()[1].toStdString();
}

TEST_P(GlobalPostsWindowTest, EveryTabCaptionIsShownWhole)
{
    // With every posting offered, the eight tabs lie side by side in sight:
    // none cut at the edge nor scrolled out of the bar.
    for (int i = 0; i < GlobalPostTabCount; ++i)
        postings.add(GlobalPostTab(i), [](frmGlobalPosts&) {});
    auto w = open();
    QTabBar* bar = w->SSTab1->tabBar();
    for (int i = 0; i < w->SSTab1->count(); ++i)
        EXPECT_TRUE(bar->rect().contains(bar->tabRect(i))) << w->SSTab1->tabText(i).toStdString();
    // Checked again with another tab in front, because a tab bar that is too narrow scrolls when
    // its current tab changes.
    w->showTab(GlobalPostTab::Distribution);
    for (int i = 0; i < w->SSTab1->count(); ++i)
        EXPECT_TRUE(bar->rect().contains(bar->tabRect(i))) << w->SSTab1->tabText(i).toStdString();
}

// The finished run leaves "Done" and a full progress bar, which belong to the tab it ran on.
// Moving to another tab must put both back to their starting state.
TEST_P(GlobalPostsWindowTest, TabChangeResetsTheCloseButton)
{
    offerDividends();
    postings.add(GlobalPostTab::NewFactor, [](frmGlobalPosts&) {});
    auto w = open();
    messages.answer(vbNo);
    QTest::mouseClick(w->btnStart, Qt::LeftButton);
    ASSERT_EQ(w->btnClose->text(), "Done");
    w->showTab(GlobalPostTab::NewFactor);
    EXPECT_EQ(w->btnClose->text(), "Close");
    EXPECT_EQ(w->ProgressBar1->value(), 0);
}

// Ticking the reinvestment box reveals the unit price and the rounding choice, and unticking hides
// them. The steps build on each other in one window: first without a product, then with rounding
// chosen, then with a product that has a price.
TEST_P(GlobalPostsWindowTest, ReinvestmentShowsItsPriceAndRounding)
{
    offerDividends();
    auto w = open();
    EXPECT_FALSE(w->vtxtUnitPrice[1]->isVisible());
    EXPECT_FALSE(w->grpRounding[1]->isVisible());

    // No product chosen: the price stays empty.
    QTest::mouseClick(w->chkReinvest[1], Qt::LeftButton);
    EXPECT_TRUE(w->vtxtUnitPrice[1]->isVisible());
    EXPECT_TRUE(w->lblUnitPrice[1]->isVisible());
    EXPECT_TRUE(w->grpRounding[1]->isVisible());
    EXPECT_EQ(w->vtxtUnitPrice[1]->displayText(), "");
    EXPECT_TRUE(w->optNoRounding[1]->isChecked());
    EXPECT_FALSE(w->vtxtRoundDecimals[1]->Enabled());
    // Without rounding there is no value at all, which differs from rounding to 0 decimals.
    EXPECT_EQ(w->roundDown(1), std::nullopt);

    QTest::mouseClick(w->optRounding[1], Qt::LeftButton);
    EXPECT_TRUE(w->vtxtRoundDecimals[1]->Enabled());
    // The number of decimals becomes the result only now that the rounding option is chosen and
    // its box enabled.
    w->vtxtRoundDecimals[1]->setText(2);
    EXPECT_EQ(w->roundDown(1), RoundDown(2));

    QTest::mouseClick(w->chkReinvest[1], Qt::LeftButton);
    EXPECT_FALSE(w->vtxtUnitPrice[1]->isVisible());

    // With a product the box takes its price.
    db().Execute("UPDATE products SET price = ? WHERE id = ?", {QVariant::fromValue(price("12.5")), office->stock});
    // The price is stored before the product is chosen and the box ticked, so that the window
    // finds 12.5 whichever of the two makes it read the price.
    w->LUTProducts[1]->setId(office->stock);
    QTest::mouseClick(w->chkReinvest[1], Qt::LeftButton);
    EXPECT_EQ(w->vtxtUnitPrice[1]->displayText(), "12.5");
    EXPECT_TRUE(w->optNoRounding[1]->isChecked()) << "ticking again starts without rounding";
    EXPECT_EQ(w->reinvestTerms(1).unitPrice, price("12.5"));
    // No date was entered, so the terms carry the day the window was opened with.
    EXPECT_EQ(w->reinvestTerms(1).date, WindowToday);
}

// The first row of the breakdown stands for the product being distributed, so it follows the
// product chosen above and is locked against a different choice.
TEST_P(GlobalPostsWindowTest, TheDistributedProductLeadsItsBreakdown)
{
    postings.add(GlobalPostTab::Distribution, [](frmGlobalPosts&) {});
    auto w = open();
    w->LUTProducts[5]->setId(office->stock);
    EXPECT_EQ(w->LUTResultProd[0]->id(), office->stock);
    EXPECT_FALSE(w->LUTResultProd[0]->Enabled());
}

// Runs the real distribution posting from typed fields to stored rows. The cases share one
// database, and the case that posts comes last because the earlier ones expect no lots of the new
// product.
TEST_P(GlobalPostsWindowTest, TheDistributionTabPostsWhatItsFieldsSay)
{
    addDistributionPosting(postings);
    const qint32 spun = office->product("SPUN");
    trading::Transaction bought =
        PostingOffice::trade(holders[0].acctId, office->stock, TransType::Purchase, 100, "10", day(1, 10));
    // The first holder needs a lot of the stock, otherwise a distribution would find nothing to
    // act on and the last case could not yield its new lot.
    ASSERT_EQ(office->post(bought), PostingResult::Done);
    struct Case {
        const char* name;
        const char* keep;
        const char* keepPercent;
        const char* percent;
        QList<int> answers;       ///< after "Do you want to confirm each account?" (No)
        QStringList messages;     ///< shown after that question
        int newLots;
    };
    const QString question = "The basis percentages do not add up to 100. Do you want to proceed with the distribution?";
    // The percentages 60 and 30 add up to 90, so the last two cases meet the question about 100.
    // The first two are stopped earlier and show a single refusal instead. The second case types
    // the letter o in place of a zero.
    const Case cases[] = {
        {"row 0 ratio 0 refused", "0", "60", "30", {},
         {"The Number of Shares per 1 Original Share of the Original Product must be more than 0."}, 0},
        {"not a number", "1", "6o", "30", {}, {"Error Globally Posting a Distribution.\n\"6o\" is not a number."}, 0},
        {"short of 100 answered No", "1", "60", "30", {vbNo}, {question}, 0},
        {"short of 100 answered Yes", "1", "60", "30", {vbYes}, {question}, 1},
    };
    for (const Case& c : cases) {
        auto w = open();
        w->showTab(GlobalPostTab::Distribution);
        w->LUTProducts[5]->setId(office->stock);
        w->LUTResultProd[1]->setId(spun);
        QTest::keyClicks(w->vtxtNumOfShares[0]->field(), QString::fromLatin1(c.keep));
        QTest::keyClicks(w->vtxtPrecentBasis[0]->field(), QString::fromLatin1(c.keepPercent));
        QTest::keyClicks(w->vtxtNumOfShares[1]->field(), QStringLiteral("3"));
        QTest::keyClicks(w->vtxtPrecentBasis[1]->field(), QString::fromLatin1(c.percent));
        messages.clear();
        messages.answer(vbNo);
        for (int a : c.answers)
            messages.answer(a);
        QTest::mouseClick(w->btnStart, Qt::LeftButton);
        QStringList shown = messages.texts();
        ASSERT_FALSE(shown.isEmpty()) << c.name;
        EXPECT_EQ(shown.takeFirst(), "Do you want to confirm each account?") << c.name;
        // Joined and compared as a whole, so a missing, extra or reordered message fails the case.
        EXPECT_EQ(shown.join(" | ").toStdString(), c.messages.join(" | ").toStdString()) << c.name;
        EXPECT_EQ(office->rows(holders[0].acctId, spun), c.newLots) << c.name;
        EXPECT_EQ(w->btnClose->text(), "Done") << c.name;
    }
}

// Goes through the shell's command registry instead of building the window directly, and so covers
// the route from installation to the open window.
TEST_P(GlobalPostsWindowTest, TheToolsCommandOpensTheWindow)
{
    // The shell keeps a pointer to the fixture's access object. It is set back to null at the end,
    // since the object dies with the fixture.
    shell::setRecordAccess(&access);
    {
        OptionsStore options(db());
        shell::frmMain main(db(), options);
        shell::ProgramContext program(db(), main);
        installTrading(program);
        bool shown = false;
        // Must be arranged before the command runs: the window is modal, so run() does not return
        // until this callback has closed it.
        whenModal<frmGlobalPosts>([&shown](frmGlobalPosts* w) {
            shown = true;
            EXPECT_EQ(w->windowTitle(), "Global Postings");
            QTest::mouseClick(w->btnClose, Qt::LeftButton);
        });
        EXPECT_TRUE(shell::ToolsCommands::instance().run(QStringLiteral("GlobalPost"), &main));
        EXPECT_TRUE(shown);
        // The registry is a shared instance that outlives this test, so the command is removed
        // while the program objects it was installed with still exist.
        shell::ToolsCommands::instance().remove(QStringLiteral("GlobalPost"));
    }
    shell::setRecordAccess(nullptr);
}

} // namespace
