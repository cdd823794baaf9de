/*
 * Drives the account view the way a user does, with typed keys, focus changes, clicks and toolbar
 * keys, and compares three things: what the boxes show, which messages or refusals were recorded,
 * and what the files row holds afterwards. Many cases open a seeded account, change the database
 * or the rights behind the view's back, and then save, to pin down which side wins. Answers to
 * questions are queued before the action that asks them, and recorded messages are cleared between
 * steps so that each check sees its own step.
 */
#include "controls/RecordResolver.h"
#include "controls/ui/LUText.h"
#include "controls/ui/vText.h"
#include "foundation/ChangeStamps.h"
#include "foundation/CodeLists.h"
#include "foundation/DateText.h"
#include "foundation/RowHolds.h"
#include "records/ui/Accounts.h"
#include "shell/RecentLists.h"
#include "support/DbFixture.h"
#include "support/ScriptedMessages.h"
#include "support/WidgetFixture.h"

#include "AccountTestSupport.h"
#include "AccountsViewFixture.h"
#include "RecordsTestSupport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QTest>

using namespace tavrell;
using namespace tavrell::records;
using namespace tavrell::test;

namespace {

// Sends real key events because setText would not emit textEdited, which marks a user's edit. The
// separate Delete matters for an empty text: keyClicks with nothing to type would leave the old
// content selected but in place. The focus stays in the box, so a caller that needs the value
// committed has to move it away.
void retype(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

// Gives the formatted text of the box, such as "1,200.00", which can hold fewer decimals than the
// stored amount.
QString shown(const controls::vText* box)
{
    return box->displayText();
}

class AccountsViewTest : public AccountsViewFixture {
protected:
    /// An account type "Trust" (code 7) and an objective "Legacy" (code 9),
    /// offered by the view's boxes.
    void addTrustTypeAndLegacyObjective()
    {
        // The rows go straight into the table, so the cache is reloaded afterwards and the view's
        // boxes are refilled from it last. In another order the boxes would still offer the old
        // lists.
        db().Execute("INSERT INTO choices (tag, Descrpn, idx, Map) VALUES ('acctypes', 'Trust', 7, 0)");
        db().Execute("INSERT INTO choices (tag, Descrpn, idx, Map) VALUES ('invobj', 'Legacy', 9, 0)");
        choices->LoadChoices("acctypes", true);
        choices->LoadChoices("invobj", true);
        view->Resetlists();
    }
};
TAVRELL_BOTH_ENGINES(AccountsViewTest);

// Checks the defaults of an unsaved account, then that leaving the number box is what triggers the
// first save.
TEST_P(AccountsViewTest, ANewAccountIsSavedOnLeavingTheNumber)
{
    EXPECT_EQ(view->caption(), "Account - New");
    EXPECT_EQ(view->tabAccounts->count(), AccountTabCount);
    EXPECT_FALSE(view->btnCalc->isEnabled()) << "Calculate on a new account does nothing";
    EXPECT_EQ(view->txtDateOpen->text().toDateTime().date(), QDate::currentDate());
    EXPECT_TRUE(view->chkPerformance->isChecked());

    // The contact and the title are filled in first because leaving the number saves at once, and
    // the save is meant to succeed without a message.
    view->txtContact->setId(prospect);
    retype(view->txtTitle1, "Growth");
    retype(view->txtNumber, "G-100");
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM files").toInt(), 0) << "nothing before the number is left";
    // Moving the focus is the trigger; processing events lets whatever the focus change queued
    // finish before the checks.
    view->txtTitle2->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    ASSERT_NE(view->AccountId, 0);
    EXPECT_FALSE(view->changed());
    EXPECT_EQ(view->caption(), "Account - G-100");
    EXPECT_TRUE(view->btnCalc->isEnabled());
    EXPECT_EQ(db().scalar("SELECT accnum FROM files WHERE id = ? AND intype = 2", {view->AccountId}).toString(), "G-100");
}

// The number is taken by a file of kind 1, not by an account, so the check for duplicates reaches
// across the kinds of files.
TEST_P(AccountsViewTest, ADuplicateNumberShowsWhenTheNumberIsLeft)
{
    rows().file(1, "PRJ-9", client);
    view->txtContact->setId(prospect);
    retype(view->txtTitle1, "Growth");
    // A blank typed after it is the same number.
    for (const char* number : {"PRJ-9", "PRJ-9 "}) {
        SCOPED_TRACE(number);
        // The refused number of the first pass is still in the box, so without clearing, the
        // second pass would count two messages.
        messages.clear();
        retype(view->txtNumber, number);
        view->txtTitle2->setFocus();
        QApplication::processEvents();
        ASSERT_EQ(messages.titles().size(), 1);
        EXPECT_EQ(messages.titles().first(), "Duplicate Account Number");
        EXPECT_EQ(view->AccountId, 0);
        EXPECT_TRUE(view->changed());
        // Counts kind 2 alone, because the seeded file of kind 1 is in the same table and would
        // make the count 1.
        EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM files WHERE intype = 2").toInt(), 0);
    }
}

// " G-7  " is stored as "G-7" and the box is rewritten to match. That rewriting must not count as
// an edit, so the account ends unchanged.
TEST_P(AccountsViewTest, ANumberTypedWithBlanksAroundItIsSavedAndShownWithout)
{
    view->txtContact->setId(prospect);
    retype(view->txtTitle1, "Growth");
    retype(view->txtNumber, " G-7  ");
    view->txtTitle2->setFocus();
    QApplication::processEvents();
    ASSERT_NE(view->AccountId, 0);
    EXPECT_EQ(db().scalar("SELECT accnum FROM files WHERE id = ?", {view->AccountId}).toString(), "G-7");
    EXPECT_EQ(view->txtNumber->text(), "G-7");
    EXPECT_EQ(view->caption(), "Account - G-7");
    EXPECT_FALSE(view->changed());
}

TEST_P(AccountsViewTest, AClientDeletedMeanwhileIsRefusedAndAnotherTypedInItsPlaceIsTaken)
{
    // A contact of its own is used here, so deleting it leaves the fixture's client and prospect
    // usable for the second half.
    const int gone = rows().contact("Gina Goner", 5);
    retype(view->txtContact->txtField(), "Gina Goner");
    view->txtTitle2->setFocus();
    QApplication::processEvents();
    // The typed name has to be resolved to an id before the delete, otherwise the later refusal
    // would come from a failed lookup and not from the vanished row.
    ASSERT_EQ(view->txtContact->id(), gone);
    // Deleted at another workstation while the window still names her.
    db().Execute("DELETE FROM clients WHERE id = ?", {gone});
    retype(view->txtTitle1, "Growth");
    retype(view->txtNumber, "G-7");
    view->txtTitle2->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(messages.texts(), QStringList{contactGoneText()});
    EXPECT_EQ(view->AccountId, 0);
    // The refusal comes before anything is written, so the number typed stays free for the retry
    // below.
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM files").toInt(), 0);
    EXPECT_EQ(QApplication::focusWidget(), view->txtContact->txtField()) << "the client is to be chosen again";

    // The name typed over hers is looked up before the save on leaving the
    // field: saved with her id still in the field, it was refused again and
    // again, and what the user typed was never looked up.
    messages.clear();
    retype(view->txtContact->txtField(), "Pete Prospect");
    view->txtTitle2->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    ASSERT_NE(view->AccountId, 0);
    // The owner stored is the newly typed contact, which shows that the id of the deleted one was
    // replaced before the save.
    EXPECT_EQ(db().scalar("SELECT ownerid FROM files WHERE id = ?", {view->AccountId}).toInt(), prospect);
}

// Tab typed in the notes went into them: a keyboard user could not get out
// to the targets, and the account was marked changed with a tab in its notes.
TEST_P(AccountsViewTest, TabLeavesTheNotes)
{
    EXPECT_TRUE(tabLeaves(*view->txtNotes));
    EXPECT_FALSE(view->changed());
}

// One account goes through all cases in order. Four targets of 25 make exactly 100 and are saved;
// 25 + 25 + 25 + 25.5 makes 100.5 and is refused; an empty target is refused as invalid rather
// than read as 0. A null message stands for a save that succeeds.
TEST_P(AccountsViewTest, SavingChecksTheTargetsAsTyped)
{
    open(account("T-1", prospect));
    const struct {
        const char* name;
        std::array<const char*, 4> assets;
        const char* risk;
        const char* message;
    } cases[] = {
        {"25 x 4", {"25", "25", "25", "25"}, "12.5", nullptr},
        {"25.5 in one", {"25", "25", "25", "25.5"}, "0", "Asset allocation targets exceed 100%."},
        {"an empty one", {"25", "", "25", "25"}, "0", "Invalid entry."},
    };
    for (const auto& c : cases) {
        messages.clear();
        for (int i = 0; i < 4; ++i)
            retype(view->txtAssetTarget[size_t(i)], QString::fromLatin1(c.assets[size_t(i)]));
        // The first case types 12.5 and the refused ones type 0, so a refused save that wrote
        // anyway would show in the stored value read after the loop.
        for (QLineEdit* e : view->txtAllocTarget)
            retype(e, QString::fromLatin1(c.risk));
        const bool saved = view->tbSave(false);
        EXPECT_EQ(saved, c.message == nullptr) << c.name;
        EXPECT_EQ(messages.texts(), c.message ? QStringList{QString::fromLatin1(c.message)} : QStringList()) << c.name;
    }
    EXPECT_EQ(db().scalar("SELECT risk8 FROM files WHERE id = ?", {view->AccountId}).toDouble(), 12.5);
    // The last case leaves the second target empty, which is index 1.
    EXPECT_TRUE(view->txtAssetTarget[1]->hasFocus()) << "the empty target takes the focus";
}

// Two reasons for a refusal with the same outcome: one file is of another kind although its client
// is visible, the other is an account whose contact belongs to user 9, out of sight of user 5.
TEST_P(AccountsViewTest, ForeignRowsDoNotOpenAndTheViewStays)
{
    const int own = account("OWN", prospect);
    open(own);
    const int billing = rows().file(3, "BILL", client);
    const int hidden = rows().file(2, "HID", rows().contact("Otto Other", 9));
    for (int id : {billing, hidden}) {
        messages.clear();
        view->Find(id, false, false, false, 0);
        EXPECT_EQ(view->AccountId, own) << id;
        EXPECT_EQ(view->txtNumber->text(), "OWN") << id;
        EXPECT_EQ(messages.titles(), QStringList{"Can't Load Contact"}) << id;
        // The program is still told the account that stays shown.
        const std::optional<shell::ShownRecord> shown = view->currentRecord();
        ASSERT_TRUE(shown.has_value()) << id;
        EXPECT_EQ(shown->kind, RecordKind::Account);
        EXPECT_EQ(shown->id, own);
    }
    // Starting a new account drops the shown record, so the view reports none until a save gives
    // it an id.
    ASSERT_EQ(view->newAccount(), recordview::NewOutcome::Started);
    EXPECT_FALSE(view->currentRecord().has_value()) << "a new account is no stored record yet";
}

// With no trades every calculated value is 0.00, and the seeded cash of 3 is replaced as well. 100
// shares bought at 10 and priced 12 give a market value of 100 x 12 = 1,200.00 and cash of 0 - 100
// x 10 = -1,000.00. The debt does not come from trades, so the seeded 250 stays in both cases.
TEST_P(AccountsViewTest, CalculateShowsTodaysValuesAndKeepsTheDebt)
{
    const int none = account("EMPTY", prospect);
    const int bought = account("BOUGHT", prospect);
    rows().purchase(bought, rows().product("STK", RecordsCodes::Stock, "12"), QDate(2023, 6, 1), 100, "10");
    const struct { const char* name; int id; const char* market; const char* cash; } cases[] = {
        {"no trades", none, "0.00", "0.00"},
        {"100 shares priced 12", bought, "1,200.00", "-1,000.00"},
    };
    for (const auto& c : cases) {
        open(c.id);
        EXPECT_FALSE(view->changed()) << c.name;
        QTest::mouseClick(view->btnCalc, Qt::LeftButton);
        EXPECT_TRUE(messages.texts().isEmpty()) << c.name << messages.texts().join(u'|').toStdString();
        EXPECT_EQ(shown(view->txtMarketVal), QString::fromLatin1(c.market)) << c.name;
        EXPECT_EQ(shown(view->txtLongValue), QString::fromLatin1(c.market)) << c.name;
        EXPECT_EQ(shown(view->txtShortValue), "0.00") << c.name;
        EXPECT_EQ(shown(view->txtMMAmount), "0.00") << c.name;
        EXPECT_EQ(shown(view->txtFreeCash), QString::fromLatin1(c.cash)) << c.name;
        EXPECT_EQ(shown(view->txtDebtBalance), "250.00") << c.name << ": the debt stays";
        EXPECT_EQ(view->txtAsOfDate->text().toDateTime().date(), QDate::currentDate()) << c.name;
        // Calculating fills the boxes and marks the account changed; the row gets the values from
        // the save that follows.
        EXPECT_TRUE(view->changed()) << c.name;
        ASSERT_TRUE(view->tbSave(false)) << c.name;
        // Stored amounts are compared with four decimals, finer than the two the boxes show.
        EXPECT_EQ(rows().amount("debtbal", c.id), "250.0000")
            << c.name;
    }
    EXPECT_EQ(rows().amount("market_val", bought), "1200.0000");
}

// The boxes show cents while the row keeps ten-thousandths (a dividend of 12.345
// leaves half a cent in the cash): saving a change of the title must not round the
// cash and the values the user never touched, and what the user types is stored.
TEST_P(AccountsViewTest, SavingAnotherFieldKeepsTheAmountsToTheTenThousandth)
{
    const int id = account("FRAC", prospect);
    // Each amount would be altered by rounding to cents: 21662.385 to 21662.39, 1000.0049 to
    // 1000.00 and 0.0051 to 0.01.
    db().Execute("UPDATE files SET cashbal = ?, market_val = ?, debtbal = ? WHERE id = ?",
                 {QVariant::fromValue(*Currency::parse("21662.385")), QVariant::fromValue(*Currency::parse("1000.0049")),
                  QVariant::fromValue(*Currency::parse("0.0051")), id});
    open(id);
    // The box shows the rounded value, so a save that read the amount back from its text would
    // store 21662.39.
    EXPECT_EQ(shown(view->txtFreeCash), "21,662.39");
    retype(view->txtTitle2, "Second line");
    ASSERT_TRUE(view->tbSave(false));
    EXPECT_EQ(db().scalar("SELECT Name2 FROM files WHERE id = ?", {id}).toString(), "Second line");
    EXPECT_EQ(rows().amount("cashbal", id), "21662.3850");
    EXPECT_EQ(rows().amount("market_val", id), "1000.0049");
    EXPECT_EQ(rows().amount("debtbal", id), "0.0051");

    retype(view->txtDebtBalance->field(), "12.5");
    // Tab leaves the box, so the typed amount is taken over before the save is called directly.
    QTest::keyClick(view->txtDebtBalance->field(), Qt::Key_Tab);
    ASSERT_TRUE(view->tbSave(false));
    EXPECT_EQ(rows().amount("debtbal", id), "12.5000") << "a typed amount is stored as typed";
    // The cash was not touched in this save either, so its half cent survives a second round.
    EXPECT_EQ(rows().amount("cashbal", id), "21662.3850");
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
}

// A date that does not read is emptied when its box is left; saving
// refuses it as typed by its name rather than clear the account's date.
TEST_P(AccountsViewTest, ADateThatDoesNotReadIsRefusedAsTypedAndNotSavedEmpty)
{
    const int id = account("DATED", prospect);
    db().Execute("UPDATE files SET DateOpen = ? WHERE id = ?", {QDateTime(QDate(2026, 3, 1), QTime(0, 0)), id});
    open(id);
    retype(view->txtTitle2, "Second line");
    // 31/31 is no date whether the day or the month is read first, so the case does not depend on
    // the date format in use.
    retype(view->txtDateOpen->field(), "31/31/2026");
    QTest::keyClick(view->txtDateOpen->field(), Qt::Key_Tab);
    // The second attempt matters: if the first refusal dropped the typed text, the box would count
    // as empty and the next save would clear the stored date.
    for (const char* attempt : {"first save", "saved again"}) {
        messages.clear();
        EXPECT_FALSE(view->tbSave(false)) << attempt;
        EXPECT_EQ(messages.texts(), QStringList{"\"Date Opened\" is not a date. Enter it as, for example, "
                                                + FormatShortDate(QDate::currentDate()) + ", or leave it empty."})
            << attempt;
        EXPECT_EQ(view->txtDateOpen->displayText(), "31/31/2026") << attempt;
    }
    EXPECT_EQ(db().scalar("SELECT DateOpen FROM files WHERE id = ?", {id}).toDateTime().date(), QDate(2026, 3, 1));
    // The refusal covers the whole save, so the valid change of the title line is not stored on
    // its own.
    EXPECT_NE(db().scalar("SELECT Name2 FROM files WHERE id = ?", {id}).toString(), "Second line");
}

// An amount past what the row holds read as 0: saved, the typed debt of
// a hundred thousand billions became no debt at all, without a word.
TEST_P(AccountsViewTest, AnAmountTooLargeToHoldIsRefusedByName)
{
    const int id = account("HUGE", prospect);
    db().Execute("UPDATE files SET debtbal = ? WHERE id = ?", {QVariant::fromValue(*Currency::parse("250")), id});
    open(id);
    // Built from the same limit text the program uses, so the expectation follows the limit if
    // that changes.
    const QString refused = QStringLiteral("\"Debt Balance\" is larger than the office can hold: the largest amount is ")
                            + largestAmountText() + u'.';
    retype(view->txtDebtBalance->field(), "99999999999999999");
    QTest::keyClick(view->txtDebtBalance->field(), Qt::Key_Tab);
    // Cleared after leaving the box and before saving, so the message checked is the one the save
    // gives.
    messages.clear();
    EXPECT_FALSE(view->tbSave(false));
    EXPECT_EQ(messages.texts(), QStringList{refused});
    EXPECT_EQ(rows().amount("debtbal", id), "250.0000") << "nothing is stored";
    EXPECT_TRUE(view->txtDebtBalance->field()->hasFocus());

    messages.clear();
    // Calculate reads the debt box too, so it has to refuse the same amount with the same words
    // instead of working with a wrong debt.
    QTest::mouseClick(view->btnCalc, Qt::LeftButton);
    EXPECT_EQ(messages.texts(), QStringList{refused}) << "Calculate does not take the debt as 0";

    // A readable amount lifts the refusal: the view keeps no trace of the rejected entry, and 300
    // replaces the stored 250.
    retype(view->txtDebtBalance->field(), "300");
    QTest::keyClick(view->txtDebtBalance->field(), Qt::Key_Tab);
    messages.clear();
    EXPECT_TRUE(view->tbSave(false)) << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(rows().amount("debtbal", id), "300.0000");
}

// A calculation that finds no data must not be mistaken for an account without trades, which would
// turn the cash of 3.00 into 0.00.
TEST_P(AccountsViewTest, CalculateThatLoadsNothingKeepsTheValues)
{
    const int id = account("GONE", prospect);
    open(id);
    const QString before = shown(view->txtFreeCash);
    // The client's owner left the user's sight after the account was opened.
    access.visible = {6};
    QTest::mouseClick(view->btnCalc, Qt::LeftButton);
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().first().contains("unchanged")) << messages.texts().first().toStdString();
    EXPECT_EQ(shown(view->txtFreeCash), before);
    EXPECT_EQ(shown(view->txtFreeCash), "3.00");
    // The row was seeded without an as-of date, so an empty box shows that Calculate did not stamp
    // today on values it left alone.
    EXPECT_TRUE(view->txtAsOfDate->displayText().isEmpty());
    EXPECT_FALSE(view->changed());
}

TEST_P(AccountsViewTest, RightTwentyNineAloneAgainstAClient)
{
    // Rights 22, 23 and 26, which deleting, the number and the general fields of a client's
    // account call for, are left out on purpose.
    access.rights = {29, 30, 31, 33};
    const int ofClient = account("CL-1", client);
    open(ofClient);
    EXPECT_TRUE(view->txtNumber->isReadOnly()) << "a client's number needs 23";
    EXPECT_FALSE(view->cmbType->isEnabled()) << "a client's general fields need 26";
    view->tbDelete();
    // The refusal is recorded by the hook that replaces the message window, and the row count
    // shows that nothing was deleted.
    EXPECT_EQ(refused, QList<int>{22});
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM files WHERE id = ?", {ofClient}).toInt(), 1);

    EXPECT_EQ(view->newAccount(), recordview::NewOutcome::Started) << "29 starts a new account";
    EXPECT_EQ(view->AccountId, 0);
    // The list still holds the earlier refusal alone, so starting the new account asked for no
    // right the user lacks.
    EXPECT_EQ(refused, QList<int>{22});
}

TEST_P(AccountsViewTest, ChangedTitleWithoutTheGeneralRightIsRefused)
{
    const int id = account("NG-1", prospect);
    open(id);
    // Taken away after the account is open, so the title box is still editable and the save is the
    // one place left to stop the change.
    access.rights.remove(33);
    // The window locked the box when it loaded with the right; the save checks again.
    retype(view->txtTitle1, "Renamed");
    EXPECT_FALSE(view->tbSave(false));
    EXPECT_EQ(refused, QList<int>{33});
    EXPECT_EQ(db().scalar("SELECT title FROM files WHERE id = ?", {id}).toString(), "NG-1 title");
    // The typed title stays pending after the refusal; it is neither stored nor thrown away.
    EXPECT_TRUE(view->changed());
}

TEST_P(AccountsViewTest, BackAndForwardStepThroughTheAccountsFound)
{
    const int first = account("BF-1", prospect);
    const int second = account("BF-2", client);
    QToolBar bar;
    // The view adds its actions to the bar given, and each is found again by the key kept in its
    // data.
    view->GoTB(&bar);
    // Returns null for an unknown key, which is why both buttons are asserted before any of them
    // is dereferenced.
    const auto button = [&bar](const char* key) {
        for (QAction* a : bar.actions())
            if (a->data().toString() == QLatin1String(key))
                return a;
        return static_cast<QAction*>(nullptr);
    };
    ASSERT_TRUE(button("Prev") && button("Next"));
    open(first);
    // The first account opened has nothing before it, so there is no step back yet.
    EXPECT_FALSE(button("Prev")->isEnabled());
    open(second);
    EXPECT_TRUE(button("Prev")->isEnabled());
    EXPECT_FALSE(button("Next")->isEnabled());
    // Stepping back from the second account leaves it ahead in the history, which is what enables
    // Next.
    view->tbClick("Prev");
    EXPECT_EQ(view->AccountId, first);
    EXPECT_EQ(view->caption(), "Account - BF-1");
    EXPECT_TRUE(button("Next")->isEnabled());
    view->tbClick("Next");
    EXPECT_EQ(view->AccountId, second);
    // A step back is possible at this point, so staying on the second account shows that the
    // lower-case key was ignored, not that there was nowhere to go.
    view->tbClick("prev");
    EXPECT_EQ(view->AccountId, second) << "keys are compared exactly";
}

TEST_P(AccountsViewTest, AnOldTypeShowsItsCodeAndIsSavedAsStored)
{
    const int id = account("OT-1", prospect);
    // No entry of the list has code 42, so the box has to show the number itself, and saving
    // another field must write it back unchanged.
    db().Execute("UPDATE files SET Type = 42 WHERE id = ?", {id});
    open(id);
    EXPECT_EQ(view->cmbType->currentText(), "42") << "a stored value is never shown as Unspecified";
    retype(view->txtTitle2, "touched");
    ASSERT_TRUE(view->tbSave(false));
    EXPECT_EQ(db().scalar("SELECT Type FROM files WHERE id = ?", {id}).toInt(), 42);
    // The next account shows its own type, without the code of the one before.
    open(account("OT-2", prospect));
    EXPECT_EQ(view->cmbType->currentText(), "Unspecified");
    // The entry added for the old code belongs to that one account; left in the box, it could be
    // chosen for others.
    EXPECT_EQ(view->cmbType->findText("42"), -1);
}

TEST_P(AccountsViewTest, TheSeparatorKeepsTheCodeChosen)
{
    access.rights.insert(80);
    // The boxes were filled when the view was made, before this right was granted, so they are
    // refilled to get the extra entries.
    choices->setRightsCheck([this](Right right) { return access.hasRight(right); });
    view->Resetlists();
    open(account("SEP-1", prospect));
    // QComboBox emits activated for a user's choice but not for setCurrentIndex, so the signal is
    // sent by hand to imitate a click.
    const auto choose = [this](int index) {
        view->cmbType->setCurrentIndex(index);
        emit view->cmbType->activated(index);
    };
    choose(view->cmbType->findData(3));
    EXPECT_EQ(view->cmbType->currentText(), "IRA");
    EXPECT_TRUE(view->changed());
    const int separator = view->cmbType->findText(QStringLiteral("-----------------"));
    ASSERT_GE(separator, 0) << "right 80 offers the separator and Edit Choices...";
    // The separator carries no code: choosing it puts the box back on the entry before, and the
    // save stores code 3 of that entry.
    choose(separator);
    EXPECT_EQ(view->cmbType->currentText(), "IRA");
    ASSERT_TRUE(view->tbSave(false));
    EXPECT_EQ(db().scalar("SELECT Type FROM files WHERE id = ?", {view->AccountId}).toInt(), 3);
}

TEST_P(AccountsViewTest, LeavingAChangedAccountAsksFirst)
{
    const int first = account("Q-1", prospect);
    const int second = account("Q-2", prospect);
    open(first);
    retype(view->txtTitle2, "pending");
    // Queued before Find, because the question is asked and answered inside that call.
    messages.answer(vbCancel);
    view->Find(second, false, false, false, 0);
    EXPECT_EQ(messages.titles(), QStringList{"Save?"});
    EXPECT_EQ(messages.texts().first(), "Account Q-1 has changed.  Do you wish to save changes?");
    EXPECT_EQ(view->AccountId, first) << "Cancel keeps the user on the account";
    EXPECT_EQ(view->txtTitle2->text(), "pending");

    // No drops the pending text and goes on, so the second account opens and the first row keeps
    // its empty title line.
    messages.answer(vbNo);
    view->Find(second, false, false, false, 0);
    EXPECT_EQ(view->AccountId, second);
    EXPECT_TRUE(db().scalar("SELECT Name2 FROM files WHERE id = ?", {first}).toString().isEmpty());
}

TEST_P(AccountsViewTest, AnotherUsersChangeKeptReloadsTheAccount)
{
    const int id = account("OU-1", prospect);
    open(id);
    // Written past the view, so the row no longer matches what was loaded and the save has to ask
    // whose version to keep.
    db().Execute("UPDATE files SET title = 'Theirs' WHERE id = ?", {id});
    retype(view->txtTitle2, "Mine");
    // No keeps the other user's row. The save still returns true although the user's own text was
    // not stored: the conflict is settled, and the view shows the row as reloaded.
    messages.answer(vbNo);
    EXPECT_TRUE(view->tbSave(false));
    EXPECT_EQ(view->txtTitle1->text(), "Theirs");
    EXPECT_TRUE(view->txtTitle2->text().isEmpty());
    EXPECT_FALSE(view->changed());
}

TEST_P(AccountsViewTest, GoToClientOpensTheContact)
{
    open(account("GC-1", client));
    // The view hands over a request to open a window; the hook records it, so no contact window is
    // made.
    QTest::mouseClick(view->cmdPerson, Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().kind, ViewKind::Contacts);
    EXPECT_EQ(opened.first().goToId, client);
}

TEST_P(AccountsViewTest, AForcedNewAccountTakesTheOwner)
{
    // With id 0 and the fourth argument true a new account is started for the owner in the last
    // argument. The owner filled in this way is not an edit, so the account can be closed without
    // a question.
    view->Find(0, false, std::nullopt, true, client);
    EXPECT_EQ(view->AccountId, 0);
    EXPECT_EQ(view->txtContact->id(), client);
    EXPECT_EQ(view->txtContact->txtField()->text(), "Carla Client");
    EXPECT_FALSE(view->changed());
    EXPECT_TRUE(view->StopUnload() == 0) << "nothing typed: closing asks nothing";
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_P(AccountsViewTest, ACodeDeletedInTheViewsOwnEditorIsNoOtherUsersChange)
{
    // The editor's delete resets the stored code of every account carrying
    // it, the one shown too: that is the user's own change, taken over by the
    // view, so the next save of another field neither reports another user
    // nor writes the deleted code back.
    access.rights.insert(80);
    choices->setRightsCheck([this](Right right) { return access.hasRight(right); });
    addTrustTypeAndLegacyObjective();
    struct Case {
        QComboBox* box;
        const char* column;
        const char* entry;
        int code;
    };
    const Case cases[] = {{view->cmbType, "Type", "Trust", 7}, {view->cmbInvObj, "investobj", "Legacy", 9}};
    for (const Case& c : cases) {
        const int id = account(QStringLiteral("DC-%1").arg(c.code), prospect);
        // A column name cannot be bound as a parameter, so it is put into the statement, while the
        // values are bound.
        db().Execute(QStringLiteral("UPDATE files SET %1 = ? WHERE id = ?").arg(QLatin1String(c.column)), {c.code, id});
        open(id);
        ASSERT_EQ(c.box->currentText(), QLatin1String(c.entry));
        messages.clear();
        // Answers the question the editor asks before it deletes an entry.
        messages.answer(vbYes);
        EXPECT_TRUE(deleteInOwnCodeListEditor(c.box, QLatin1String(c.entry))) << c.column;
        EXPECT_EQ(c.box->currentText(), "Unspecified") << c.column;
        // The box changed to "Unspecified" without the account counting as changed, because the
        // delete already reset the stored code.
        EXPECT_FALSE(view->changed()) << c.column;

        retype(view->txtTitle2, "touched");
        messages.clear();
        // Success without a message shows that the view compares against the row as the editor
        // left it, not as it was first loaded.
        ASSERT_TRUE(view->tbSave(false)) << c.column;
        EXPECT_TRUE(messages.texts().isEmpty()) << c.column << ": " << messages.texts().join(u'|').toStdString();
        EXPECT_EQ(db().scalar("SELECT Name2 FROM files WHERE id = ?", {id}).toString(), "touched") << c.column;
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT %1 FROM files WHERE id = ?").arg(QLatin1String(c.column)), {id})
                      .toInt(),
                  0)
            << c.column;
    }
}

// A code chosen on an account and deleted from its list at another
// workstation before the save would be saved as a code no list holds: the
// save refuses it in words, the box shows "Unspecified", and the next save
// stores that.
TEST_P(AccountsViewTest, ACodeChosenAndDeletedElsewhereBeforeTheSaveIsRefusedInWords)
{
    addTrustTypeAndLegacyObjective();
    struct Case {
        QComboBox* box;
        const char* tag;
        const char* column;
        const char* entry;
        int code;
        const char* message;
    };
    const Case cases[] = {
        {view->cmbType, "acctypes", "Type", "Trust", 7, "Trust is no longer in the Account Types list. Choose another."},
        {view->cmbInvObj, "invobj", "investobj", "Legacy", 9,
         "Legacy is no longer in the Investment Objectives list. Choose another."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        const int id = account(QStringLiteral("DE-%1").arg(c.code), prospect);
        open(id);
        const int row = c.box->findData(c.code);
        ASSERT_GE(row, 0);
        c.box->setCurrentIndex(row);
        // Needed because setCurrentIndex does not emit activated; without it the view would not
        // treat the code as chosen by the user.
        emit c.box->activated(row);
        ASSERT_TRUE(view->changed());
        // Removes the row but leaves the cache and the box as they are, so the view still offers
        // the code and has to find out during the save.
        db().Execute("DELETE FROM choices WHERE tag = ? AND idx = ?", {QString::fromLatin1(c.tag), c.code});

        messages.clear();
        EXPECT_FALSE(view->tbSave(false));
        EXPECT_EQ(messages.texts(), QStringList{QString::fromLatin1(c.message)});
        EXPECT_EQ(c.box->currentText(), "Unspecified");
        // hasFocus also needs an active window; the window's own focus widget gives the answer
        // when the test window is not active.
        EXPECT_TRUE(c.box->hasFocus() || c.box->window()->focusWidget() == c.box);

        messages.clear();
        // The refusal has already moved the box to "Unspecified", so the same call now goes
        // through and stores 0.
        EXPECT_TRUE(view->tbSave(false));
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT %1 FROM files WHERE id = ?").arg(QLatin1String(c.column)), {id})
                      .toInt(),
                  0);
    }
}

// Unlike a delete in the view's own editor, this one happens in a separate dialog, so the view
// learns of it through the change stamp when it is activated again.
TEST_P(AccountsViewTest, ACodeDeletedFromTheSetUpIsTakenOverWhenTheViewIsActivated)
{
    access.rights.insert(80);
    choices->setRightsCheck([this](Right right) { return access.hasRight(right); });
    db().Execute("INSERT INTO choices (tag, Descrpn, idx, Map) VALUES ('invobj', 'Legacy', 9, 0)");
    choices->LoadChoices("invobj", true);
    view->Resetlists();
    const int id = account("SU-1", prospect);
    db().Execute("UPDATE files SET investobj = 9 WHERE id = ?", {id});
    open(id);
    ASSERT_EQ(view->cmbInvObj->currentText(), "Legacy");
    // The set-up dialog's button of the list, while the account stays open.
    messages.answer(vbYes);
    // Set up before ShowForm, which is modal: the steps inside run while that call is waiting, and
    // reject closes the dialog so that it returns.
    whenModal<shell::frmChoices>([](shell::frmChoices* editor) {
        editor->lstCodes->setCurrentItem(editor->lstCodes->findItems("Legacy", Qt::MatchExactly).value(0));
        EXPECT_TRUE(editor->deleteEntry());
        editor->reject();
    });
    shell::frmChoices(db(), *choices).ShowForm("Investment Objectives", "invobj");
    // The stamp has to be set before the activation, as it tells the view that the set-up changed
    // and its lists and codes need another look.
    stamps->SetDataChanged(ChangeKind::Setup);
    view->tbActivate();
    EXPECT_EQ(view->cmbInvObj->currentText(), "Unspecified");
    retype(view->txtTitle2, "touched");
    messages.clear();
    // Had the view kept code 9 as the loaded value, this save would report another user's change
    // or write the deleted code back; the stored 0 below rules out the latter.
    ASSERT_TRUE(view->tbSave(false));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(db().scalar("SELECT Name2 FROM files WHERE id = ?", {id}).toString(), "touched");
    EXPECT_EQ(db().scalar("SELECT investobj FROM files WHERE id = ?", {id}).toInt(), 0);
}

} // namespace
