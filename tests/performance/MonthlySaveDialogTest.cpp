/*
 * Drives the monthly save dialog through its own widgets and checks what reaches the balance and
 * price tables, which messages appear and where the keyboard focus goes. The fixture lays down one
 * client of user 5 with two accounts and one product, and builds dialogs for a given today, so the
 * expected month ends do not depend on the clock. A test scripts its answers first, then picks
 * options, fills dates and clicks Start; the questions come up inside that click, so answers must
 * already be queued. Results are read back from the tables as distinct month ends, distinct
 * accounts or row counts.
 */
#include "performance/ui/frmMonthlySave.h"

#include "controls/ui/LUText.h"
#include "controls/ui/vText.h"
#include "foundation/CodeLists.h"
#include "foundation/DBase.h"
#include "foundation/SqlDialect.h"
#include "shell/RecordAccess.h"
#include "foundation/Rights.h"
#include "support/DbFixture.h"
#include "support/ScriptedMessages.h"
#include "support/WidgetFixture.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QSqlQuery>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

using namespace tavrell;
using namespace tavrell::performance;

namespace {

// Acts as the signed-in user: user 5, whose single right is posting and who sees the accounts of
// owner 5 alone. The fixture's client carries the same userid, so changing the number here means
// changing it in SetUp too, or the accounts drop out of sight.
class MonthSaveAccess : public shell::RecordAccess {
public:
    // Cleared by a test before it builds the dialog; hasRight then answers false for every right.
    bool posting = true;
    int userId() const override { return 5; }
    bool hasRight(Right right) const override { return posting && right == Right::AccessToPostingOfTransactions; }
    Visibility visibility() const override { return Visibility::owners({5}); }
    QString employeeName(int) const override { return {}; }
};

QDateTime monthSaveDay(const QDate& day)
{
    return QDateTime(day, QTime(0, 0));
}

// Mid-March lies in an unfinished month, so the latest month end is 29 February of a leap year.
// The two constants belong together: moving SaveToday into another month means moving ReferenceEnd
// as well.
const QDate SaveToday(2024, 3, 15);
const QDate ReferenceEnd(2024, 2, 29);

// GoogleTest builds a new fixture object for each test and engine, so a right taken away in one
// test is back in the next. Within one test the database keeps its rows, which is why the loops
// over cases delete them.
class MonthlySaveDialogTest : public test::DbTest {
protected:
    std::unique_ptr<ChoiceCache> choices;
    MonthSaveAccess access;
    // Ends up as the key of ACC-2, the account inserted last. Tests that need ACC-1 use account -
    // 1, which holds only while the two inserts get consecutive keys.
    qint32 account = 0;

    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or fatal failure inside the base SetUp merely returns to this one, so it has to
        // be checked before the database is touched.
        if (IsSkipped() || HasFatalFailure())
            return;
        choices = std::make_unique<ChoiceCache>(db());
        const qint64 contact = db().insertReturningKey("INSERT INTO clients (userid) VALUES (?)", {5});
        // Both accounts hold 700 cash and 200 debt, from which a save of the record's cash must
        // give 500. Each pass overwrites account, so ACC-2 has to stay last.
        for (const char* number : {"ACC-1", "ACC-2"})
            account = qint32(db().insertReturningKey(
                "INSERT INTO files (intype, ownerid, accnum, cashbal, debtbal) VALUES (2, ?, ?, ?, ?)",
                {contact, QString::fromLatin1(number), QVariant::fromValue(*Currency::parse("700")),
                 QVariant::fromValue(*Currency::parse("200"))}));
        // The 12.5 is the product's own price. No row goes into the price table, so a holding of
        // STOCK counts as unpriced on a month end until a test adds one.
        db().Execute("INSERT INTO products (symbol, price, factor) VALUES ('STOCK', ?, 1)",
                     {QVariant::fromValue(*Price::parse("12.5"))});
    }
    std::unique_ptr<frmMonthlySave> dialog(const QDate& today = SaveToday)
    {
        return std::make_unique<frmMonthlySave>(db(), *choices, access, today);
    }
    // An invalid date, which is what {} gives in the case tables, empties the field instead of
    // filling it.
    static void setDate(controls::vText* field, const QDate& day)
    {
        field->setText(day.isValid() ? QVariant(monthSaveDay(day)) : QVariant());
    }
    /// The dialog shown, set to save the months of 2023.
    std::unique_ptr<frmMonthlySave> yearOf2023()
    {
        // The period option is clicked before the dates are set because the period boxes start
        // disabled and that option enables them. A whole year gives twelve month ends per account,
        // so a cancel always has months left to stop.
        auto d = dialog();
        d->show();
        click(d->optUserDefined);
        setDate(d->vtxtStartingMonth, QDate(2023, 1, 1));
        setDate(d->vtxtEndingMonth, QDate(2023, 12, 31));
        return d;
    }
    static void click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    // The table name is pasted into the SQL because a name cannot be a bound parameter; pass
    // literals only.
    qint64 rows(const char* table) { return db().scalar(QStringLiteral("SELECT count(*) FROM %1").arg(table)).toLongLong(); }
    // Two accounts saved for one month count as one entry, and the ascending order lets a test
    // compare the result directly with a list of dates. The value goes through dateFromStorage so
    // that the comparison does not depend on how an engine returns it.
    QList<QDate> savedMonths()
    {
        QList<QDate> months;
        db().readRows("SELECT DISTINCT end_date FROM balance ORDER BY end_date", {}, [&](QSqlQuery& q) {
            while (q.next())
                months << SqlDialect::dateFromStorage(q.value(0)).date();
        });
        return months;
    }
};
TAVRELL_BOTH_ENGINES(MonthlySaveDialogTest);

TEST_P(MonthlySaveDialogTest, BothDatesStartAtTheLatestMonthEnd)
{
    struct Case { QDate today; QDate expected; };
    // A today that is itself a month end is taken as it stands, 31 January giving 31 January. Any
    // other day goes back to the end of the previous month, across the year if need be: 15 January
    // 2024 gives 31 December 2023.
    const Case cases[] = {
        {QDate(2024, 1, 31), QDate(2024, 1, 31)},
        {SaveToday, ReferenceEnd},
        {QDate(2024, 1, 15), QDate(2023, 12, 31)},
    };
    for (const Case& c : cases) {
        auto d = dialog(c.today);
        EXPECT_EQ(d->vtxtOneMonth->text().toDateTime().date(), c.expected) << c.today.toString().toStdString();
        EXPECT_EQ(d->vtxtDatePrice->text().toDateTime().date(), c.expected);
        EXPECT_TRUE(d->optAllAccounts->isChecked());
        EXPECT_FALSE(d->LUTAccounts->Enabled());
        EXPECT_TRUE(d->optOneMonth->isChecked());
        EXPECT_TRUE(d->optAccountsCash->isChecked());
        EXPECT_FALSE(d->vtxtStartingMonth->Enabled());
        // The dialog is never shown here, so isVisible would be false whatever its state.
        // isVisibleTo tells whether the group would appear if the dialog did.
        EXPECT_FALSE(d->grpStatus->isVisibleTo(d.get()));
    }
}

// Each case runs Start once and compares four things: the messages in order, the months saved, the
// cash option left selected and the caption of the cancel button. An empty saved list means Start
// stopped before writing.
TEST_P(MonthlySaveDialogTest, StartChecksThePeriodAndAsksItsQuestions)
{
    struct Case {
        const char* name;
        // A pointer to member lets the table name a radio button before a dialog exists; the loop
        // applies it to each new dialog.
        QRadioButton* frmMonthlySave::*period;
        QDate oneMonth, start, end;
        QList<int> answers;
        QStringList messages;
        QList<QDate> saved;
        bool calculated; // Calculate It selected afterwards
    };
    const QString future = QStringLiteral("Cannot save Account values for a future date.");
    const QString sure = QStringLiteral("Are you absolutely sure you want to use the Cash value in the Account Record?");
    // The text is compared character for character, with its double space and its carriage return
    // and line feed.
    const QString prior = QStringLiteral("The date you have selected is prior to the current date.  Would you like to "
                                         "calculate\r\nthe cash balances for the selected date rather than use the "
                                         "current account balances?");
    // With today at 15 March, 31 March is a future date. The reference month end needs no
    // question, while 31 January asks first whether to calculate: Yes selects Calculate It, and No
    // leads to the second question, where another No saves nothing. A period from 1 to 31 January
    // ends on Calculate It unasked, but one whose start equals its end keeps the record's cash and
    // asks for confirmation.
    const Case cases[] = {
        {"one month in the unfinished month", &frmMonthlySave::optOneMonth, QDate(2024, 3, 31), {}, {}, {}, {future}, {}, false},
        {"one month on the reference month end", &frmMonthlySave::optOneMonth, ReferenceEnd, {}, {}, {}, {}, {ReferenceEnd}, false},
        {"one month earlier, calculated", &frmMonthlySave::optOneMonth, QDate(2024, 1, 31), {}, {}, {vbYes}, {prior}, {QDate(2024, 1, 31)}, true},
        {"one month earlier, record's cash refused", &frmMonthlySave::optOneMonth, QDate(2024, 1, 31), {}, {}, {vbNo, vbNo}, {prior, sure}, {}, false},
        {"one month with an empty field", &frmMonthlySave::optOneMonth, {}, {}, {}, {}, {QStringLiteral("The date of the month to save is not valid.")}, {}, false},
        {"user period of one month", &frmMonthlySave::optUserDefined, {}, QDate(2024, 1, 1), QDate(2024, 1, 31), {}, {}, {QDate(2024, 1, 31)}, true},
        {"user period of one day, asked", &frmMonthlySave::optUserDefined, {}, QDate(2024, 1, 31), QDate(2024, 1, 31), {vbYes}, {sure}, {QDate(2024, 1, 31)}, false},
        {"user period reversed", &frmMonthlySave::optUserDefined, {}, QDate(2024, 2, 1), QDate(2024, 1, 31), {}, {QStringLiteral("The 'Starting Date' MUST pre-date the 'Ending Date'.")}, {}, false},
        {"user period into the future", &frmMonthlySave::optUserDefined, {}, QDate(2024, 1, 1), QDate(2024, 3, 31), {}, {future}, {}, false},
    };
    for (const Case& c : cases) {
        // Rows of the case before would otherwise show up in savedMonths.
        db().Execute("DELETE FROM balance");
        test::ScriptedMessages messages;
        for (int a : c.answers)
            messages.answer(a);
        auto d = dialog();
        click(d.get()->*c.period);
        // All three boxes are set whatever the period, so the ones a case does not use are
        // emptied. That also shows that Start ignores a blank box belonging to the other option.
        setDate(d->vtxtOneMonth, c.oneMonth);
        setDate(d->vtxtStartingMonth, c.start);
        setDate(d->vtxtEndingMonth, c.end);
        click(d->btnStart);
        EXPECT_EQ(messages.texts(), c.messages) << c.name;
        EXPECT_EQ(savedMonths(), c.saved) << c.name;
        EXPECT_EQ(d->optCalculate->isChecked(), c.calculated) << c.name;
        // The caption tells a finished save from a refused one: it changes to Done after a save
        // and stays Cancel when nothing was started.
        EXPECT_EQ(d->btnCancelClose->text(), c.saved.isEmpty() ? QStringLiteral("Cancel") : QStringLiteral("Done"))
            << c.name;
    }
}

// A date that does not read is emptied when its box is left; Start refuses
// it as typed under the dialog's message for it.
TEST_P(MonthlySaveDialogTest, ADateThatDoesNotReadIsRefusedAsTyped)
{
    struct Case { const char* name; QRadioButton* frmMonthlySave::*period; controls::vText* frmMonthlySave::*box; QString message; };
    // In both cases the typed text has 31 in the day and the month position, so it is no date in
    // either order.
    const Case cases[] = {
        {"one month", &frmMonthlySave::optOneMonth, &frmMonthlySave::vtxtOneMonth,
         "The date of the month to save is not valid."},
        {"start of a period", &frmMonthlySave::optUserDefined, &frmMonthlySave::vtxtStartingMonth,
         "The 'Starting Date' is not valid."},
    };
    for (const Case& c : cases) {
        test::ScriptedMessages messages;
        auto d = dialog();
        // Typing and leaving a box depend on real keyboard focus, which needs an active window;
        // without one the later checks would mean nothing, hence the ASSERT.
        ASSERT_TRUE(test::showActive(d.get())) << c.name;
        click(d.get()->*c.period);
        controls::vText* box = d.get()->*c.box;
        box->field()->setFocus();
        // The box already holds a date, so the selection makes the typed text replace it rather
        // than join it.
        box->field()->selectAll();
        QTest::keyClicks(box->field(), QStringLiteral("31/31/2026"));
        // Tab leaves the box, and leaving is what makes it read the text. Without this key Start
        // would meet a box still being edited.
        QTest::keyClick(box->field(), Qt::Key_Tab);
        click(d->btnStart);
        EXPECT_EQ(messages.texts(), QStringList{c.message}) << c.name;
        EXPECT_EQ(box->displayText(), QStringLiteral("31/31/2026")) << c.name;
        EXPECT_TRUE(savedMonths().isEmpty()) << c.name;
    }
}

// The price date alike: Start said nothing, and saved nothing, for a box
// left empty or holding a date that does not read.
TEST_P(MonthlySaveDialogTest, APriceDateThatDoesNotReadIsRefusedAsTyped)
{
    // The empty string is the second case: keyClicks then types nothing, and the Delete key before
    // it is what leaves the box blank.
    for (const QString& typed : {QStringLiteral("31/31/2026"), QString()}) {
        SCOPED_TRACE(typed.toStdString());
        test::ScriptedMessages messages;
        auto d = dialog();
        ASSERT_TRUE(test::showActive(d.get()));
        // The price box sits on the second tab and can take the focus only when that page is
        // showing.
        d->SSTab1->setCurrentIndex(1);
        controls::vText* box = d->vtxtDatePrice;
        box->field()->setFocus();
        box->field()->selectAll();
        QTest::keyClick(box->field(), Qt::Key_Delete);
        QTest::keyClicks(box->field(), typed);
        QTest::keyClick(box->field(), Qt::Key_Tab);
        click(d->btnStartPrice);
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("The 'Period Date' is not valid.")});
        EXPECT_EQ(box->displayText(), typed);
        // A refusal puts the user back into the box at fault, although the click was on the Start
        // button.
        EXPECT_TRUE(box->field()->hasFocus());
        EXPECT_EQ(rows("price"), 0);
        // The dialog stays idle: the next Start with a month end saves.
        setDate(box, ReferenceEnd);
        click(d->btnStartPrice);
        // One product exists, so one saved day is one row.
        EXPECT_EQ(rows("price"), 1);
        // The next pass expects no rows after its refusal, so the row just saved has to go.
        db().Execute("DELETE FROM price");
    }
}

// The last day a date can hold has no storable next midnight, by which the
// save finds the day's rows: each save of it added every product's row again.
TEST_P(MonthlySaveDialogTest, APriceDateOfTheLastDayADateCanHoldIsRefused)
{
    test::ScriptedMessages messages;
    auto d = dialog();
    ASSERT_TRUE(test::showActive(d.get()));
    d->SSTab1->setCurrentIndex(1);
    setDate(d->vtxtDatePrice, QDate(9999, 12, 31));
    click(d->btnStartPrice);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("The 'Period Date' is not valid.")});
    EXPECT_TRUE(d->vtxtDatePrice->field()->hasFocus());
    EXPECT_EQ(rows("price"), 0);
    // The day before is saved as any day.
    setDate(d->vtxtDatePrice, QDate(9999, 12, 30));
    // 30 December is not a month end, so this save asks for confirmation first and needs the Yes.
    // That the date lies far in the future does not stop a price save, unlike a save of account
    // values.
    messages.answer(vbYes);
    click(d->btnStartPrice);
    EXPECT_EQ(rows("price"), 1);
}

// The dialog is used with its defaults: all accounts, one month, the record's cash. As the month
// is the reference month, nothing is asked.
TEST_P(MonthlySaveDialogTest, TheRecordsCashIsSavedForTheReferenceMonth)
{
    test::ScriptedMessages messages;
    auto d = dialog();
    d->show();
    click(d->btnStart);
    EXPECT_TRUE(messages.texts().isEmpty());
    const QVariant cash = db().scalar("SELECT cash_balance FROM balance WHERE accid = ? AND bal_type = 0", {account});
    // 700 cash less 200 debt gives 500. The stored value is turned back into a Currency first, so
    // the comparison is exact on both engines.
    EXPECT_EQ(SqlDialect::fromStorage(cash, ColumnType::Currency).value<Currency>(), *Currency::parse("500"));
    EXPECT_EQ(d->txtAccountNum->text(), QStringLiteral("2 account(s) saved."));
    // The tabs stay disabled after the save until Done is pressed. That button does not close the
    // dialog here; it takes it back to idle, with Start enabled and the status group hidden.
    EXPECT_FALSE(d->SSTab1->isEnabled());
    click(d->btnCancelClose);
    EXPECT_TRUE(d->SSTab1->isEnabled());
    EXPECT_TRUE(d->btnStart->isEnabled());
    EXPECT_FALSE(d->grpStatus->isVisibleTo(d.get()));
}

// Done, pressed from the keyboard, hides itself with the status area: the
// focus went with it, and no key reached the dialog until a Tab or a click.
TEST_P(MonthlySaveDialogTest, AfterDoneTheKeyboardGoesOnAtTheTabsStart)
{
    // Tab 0 saves account values and tab 1 saves prices, each with a Start button of its own; both
    // must get the focus back.
    for (const int tab : {0, 1}) {
        SCOPED_TRACE(tab);
        test::ScriptedMessages messages;
        auto d = dialog();
        d->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));
        d->SSTab1->setCurrentIndex(tab);
        setDate(d->vtxtDatePrice, ReferenceEnd);
        QPushButton* start = tab == 0 ? d->btnStart : d->btnStartPrice;
        start->setFocus();
        // Space presses the focused button, so the whole path runs without the mouse, whose clicks
        // could move the focus themselves.
        QTest::keyClick(start, Qt::Key_Space);
        // If the save had not finished, the next Space would press Cancel instead of Done, so the
        // test stops here.
        ASSERT_EQ(d->btnCancelClose->text(), QStringLiteral("Done"));
        EXPECT_EQ(d->focusWidget(), d->btnCancelClose);
        QTest::keyClick(d->btnCancelClose, Qt::Key_Space);
        EXPECT_FALSE(d->grpStatus->isVisibleTo(d.get()));
        EXPECT_EQ(d->focusWidget(), start);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    }
}

// The unpriced holding must be reported once, before any balance is written: No leaves the table
// empty and the dialog idle, Yes saves the month anyway.
TEST_P(MonthlySaveDialogTest, AMonthEndWithoutAPriceIsNamedAndAskedBeforeTheSave)
{
    // A stock bought in January has no price on any month end.
    const qint32 stock = db().scalar("SELECT id FROM products WHERE symbol = 'STOCK'").toInt();
    // Ten units bought on 10 January are still held on 29 February, so the month end being saved
    // needs a price for them.
    db().Execute("INSERT INTO trans (acc_id, prod_id, typeoftrans, transdate, bsquant, qonhand) VALUES (?, ?, 0, ?, 10, 10)",
                 {account, stock, monthSaveDay(QDate(2024, 1, 10))});
    struct Case {
        const char* name;
        int answer;
        QList<QDate> saved;
    };
    const Case cases[] = {{"answered No", vbNo, {}}, {"answered Yes", vbYes, {ReferenceEnd}}};
    for (const Case& c : cases) {
        db().Execute("DELETE FROM balance");
        test::ScriptedMessages messages;
        messages.answer(c.answer);
        auto d = dialog();
        d->show();
        click(d->btnStart);
        ASSERT_EQ(messages.texts().size(), 1) << c.name << ": " << messages.texts().join(u'|').toStdString();
        EXPECT_TRUE(messages.texts().front().contains(QStringLiteral("STOCK"))) << messages.texts().front().toStdString();
        // The dialog writes dates in the short format of the user's locale, so the expected text
        // is formed the same way instead of being spelled out.
        EXPECT_TRUE(messages.texts().front().contains(QLocale().toString(ReferenceEnd, QLocale::ShortFormat)))
            << messages.texts().front().toStdString();
        EXPECT_EQ(savedMonths(), c.saved) << c.name;
        // After a save Start stays disabled until Done is pressed, so an enabled Start means that
        // the save was declined.
        EXPECT_EQ(d->btnStart->isEnabled(), c.saved.isEmpty()) << c.name << ": a declined save leaves the dialog idle";
    }
    // With its price on the month end nothing is asked.
    db().Execute("DELETE FROM balance");
    // This row, dated at midnight of the month end, is the only thing that changes from the cases
    // above, so the missing question is due to it alone.
    db().Execute("INSERT INTO price (prod_id, price_date, price, factor) VALUES (?, ?, ?, 1)",
                 {stock, monthSaveDay(ReferenceEnd), QVariant::fromValue(*Price::parse("13"))});
    test::ScriptedMessages messages;
    auto d = dialog();
    click(d->btnStart);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(savedMonths(), QList<QDate>{ReferenceEnd});
}

// Three saves over the same data check which month ends the question names. A month end belongs in
// it when a selected account was already open, held a product and has no price for it; an empty
// answer list or a missing date would hide an unpriced month from the user.
TEST_P(MonthlySaveDialogTest, EveryMonthEndWithoutPricesIsNamedAndNoneBeforeTheAccountOpened)
{
    // ACC-1 has held OTHER since November, unpriced; ACC-2 opened in
    // January and bought STOCK, priced on the March month end only.
    const qint32 first = account - 1;
    const qint32 stock = db().scalar("SELECT id FROM products WHERE symbol = 'STOCK'").toInt();
    const qint32 other = qint32(db().insertReturningKey("INSERT INTO products (symbol, price, factor) VALUES ('OTHER', ?, 1)",
                                                        {QVariant::fromValue(*Price::parse("3"))}));
    // The opening dates bound the search: ACC-1 counts from November 2023, ACC-2 from January
    // 2024.
    db().Execute("UPDATE files SET DateOpen = ? WHERE id = ?", {monthSaveDay(QDate(2023, 11, 1)), first});
    db().Execute("UPDATE files SET DateOpen = ? WHERE id = ?", {monthSaveDay(QDate(2024, 1, 5)), account});
    const char* buy = "INSERT INTO trans (acc_id, prod_id, typeoftrans, transdate, bsquant, qonhand) VALUES (?, ?, 0, ?, 10, 10)";
    db().Execute(buy, {first, other, monthSaveDay(QDate(2023, 11, 10))});
    db().Execute(buy, {account, stock, monthSaveDay(QDate(2024, 1, 10))});
    // March is the one priced month end, so it must drop out of a run of months that are otherwise
    // all named.
    db().Execute("INSERT INTO price (prod_id, price_date, price, factor) VALUES (?, ?, ?, 1)",
                 {stock, monthSaveDay(QDate(2024, 3, 31)), QVariant::fromValue(*Price::parse("13"))});
    const auto day = [](int y, int m, int d) { return QLocale().toString(QDate(y, m, d), QLocale::ShortFormat); };

    // The life of ACC-2 (today mid June): every month end it was open but March.
    {
        // With today at 15 June the life of ACC-2 runs to 31 May. January, February, April and May
        // are named, March has its price, and November and December come before the account
        // opened.
        test::ScriptedMessages messages;
        messages.answer(vbNo);
        auto d = dialog(QDate(2024, 6, 15));
        d->show();
        click(d->optSelectedAcct);
        d->LUTAccounts->setId(account);
        click(d->optLife);
        click(d->btnStart);
        ASSERT_EQ(messages.texts().size(), 1) << messages.texts().join(u'|').toStdString();
        const QString text = messages.texts().front();
        // Each month end is followed by a colon and its unpriced symbols, so the date and STOCK
        // are matched as one piece.
        for (const QString& named : {day(2024, 1, 31), day(2024, 2, 29), day(2024, 4, 30), day(2024, 5, 31)})
            EXPECT_TRUE(text.contains(named + QStringLiteral(": STOCK"))) << named.toStdString() << "\n" << text.toStdString();
        for (const QString& notNamed : {day(2024, 3, 31), day(2023, 12, 31), day(2023, 11, 30)})
            EXPECT_FALSE(text.contains(notNamed)) << notNamed.toStdString() << "\n" << text.toStdString();
        // OTHER is held by ACC-1 alone, which is not selected.
        EXPECT_FALSE(text.contains(QStringLiteral("OTHER")));
        EXPECT_EQ(rows("balance"), 0) << "answered No";
    }
    // A period from December for ACC-2: nothing of December, before it opened.
    {
        test::ScriptedMessages messages;
        messages.answer(vbNo);
        auto d = dialog();
        d->show();
        click(d->optSelectedAcct);
        d->LUTAccounts->setId(account);
        click(d->optUserDefined);
        setDate(d->vtxtStartingMonth, QDate(2023, 12, 1));
        setDate(d->vtxtEndingMonth, ReferenceEnd);
        click(d->btnStart);
        ASSERT_FALSE(messages.texts().isEmpty());
        // The last message is the one read, so the check does not depend on whether another
        // question comes before it.
        const QString text = messages.texts().back();
        EXPECT_TRUE(text.contains(day(2024, 1, 31) + QStringLiteral(": STOCK"))) << text.toStdString();
        EXPECT_TRUE(text.contains(day(2024, 2, 29) + QStringLiteral(": STOCK"))) << text.toStdString();
        EXPECT_FALSE(text.contains(day(2023, 12, 31))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("OTHER"))) << text.toStdString();
    }
    // Every account's life: ACC-1's OTHER from November on, ACC-2's STOCK from January.
    {
        // Without a selected account both lives count, so the months before January are named for
        // ACC-1's holding only.
        test::ScriptedMessages messages;
        messages.answer(vbNo);
        auto d = dialog(QDate(2024, 3, 15));
        d->show();
        click(d->optLife);
        click(d->btnStart);
        ASSERT_EQ(messages.texts().size(), 1) << messages.texts().join(u'|').toStdString();
        const QString text = messages.texts().front();
        EXPECT_TRUE(text.contains(day(2023, 11, 30) + QStringLiteral(": OTHER"))) << text.toStdString();
        EXPECT_TRUE(text.contains(day(2023, 12, 31) + QStringLiteral(": OTHER"))) << text.toStdString();
        // Both accounts have an unpriced holding in February, and their symbols share one entry.
        // STOCK comes first although the account holding OTHER was made earlier.
        EXPECT_TRUE(text.contains(day(2024, 2, 29) + QStringLiteral(": STOCK, OTHER"))) << text.toStdString();
    }
}

// Choosing the life forces Calculate It and locks the other cash option. Moving on to a user
// period unlocks it again but does not switch the selection back.
TEST_P(MonthlySaveDialogTest, LifeOfAccountsCalculatesTheCash)
{
    auto d = dialog();
    click(d->optLife);
    EXPECT_TRUE(d->optCalculate->isChecked());
    EXPECT_FALSE(d->optAccountsCash->isEnabled());
    EXPECT_FALSE(d->vtxtOneMonth->Enabled());
    click(d->optUserDefined);
    EXPECT_TRUE(d->optAccountsCash->isEnabled());
    EXPECT_TRUE(d->optCalculate->isChecked()) << "the cash option keeps its selection";
    EXPECT_TRUE(d->vtxtStartingMonth->Enabled());
}

// The save runs inside the click on Start and handles events as it goes, which is what lets a
// timer act in the middle of it. Closing the window must have no effect then, while Cancel must
// stop the save.
TEST_P(MonthlySaveDialogTest, CancelAndTheCloseBoxDuringASave)
{
    test::ScriptedMessages messages;
    auto d = yearOf2023();
    bool openDuringSave = false;
    for (int run = 0; run < 2; ++run) {
        // The timer is set before the click because the click returns only when the save is over.
        // Its zero delay makes it fire as soon as the save first handles events, before a month is
        // written.
        QTimer::singleShot(0, d.get(), [&] {
            d->close();
            // Visibility is noted inside the timer, since by the time the click returns the save
            // has ended and the moment is gone.
            openDuringSave = d->isVisible();
            click(d->btnCancelClose);
        });
        click(d->btnStart);
        EXPECT_TRUE(openDuringSave) << "run " << run;
        EXPECT_EQ(d->btnCancelClose->text(), QStringLiteral("Done")) << "run " << run;
        EXPECT_TRUE(savedMonths().isEmpty()) << "run " << run << ": cancelled before the first month";
        EXPECT_EQ(d->txtAccountNum->text(), QStringLiteral("Cancelled: 0 account(s) saved.")) << "run " << run;
        // Done brings the dialog back to idle so that the second run can start.
        click(d->btnCancelClose);
    }
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    // Once idle, the same close that was refused during the save hides the dialog.
    d->close();
    EXPECT_FALSE(d->isVisible());
}

// A cancel between an account's months used to count it among the
// accounts saved, and the summary never said the save had been cancelled.
TEST_P(MonthlySaveDialogTest, ACancelledSaveSaysWhichAccountItLeftInPart)
{
    test::ScriptedMessages messages;
    auto d = yearOf2023();
    // Clicked while the first account's second month is valued.
    QObject::connect(d->pbBalPeriods, &QProgressBar::valueChanged, d.get(), [&](int months) {
        // The caption is tested so that the click lands only on a running save; on a finished one
        // the same button is Done and would reset the dialog.
        if (months == 2 && d->btnCancelClose->text() == QStringLiteral("Cancel"))
            click(d->btnCancelClose);
    });
    click(d->btnStart);
    // The month being valued when Cancel is clicked is still completed: the click comes at month
    // 2, and both January and February are stored.
    EXPECT_EQ(savedMonths(), (QList<QDate>{QDate(2023, 1, 31), QDate(2023, 2, 28)}));
    EXPECT_EQ(db().scalar("SELECT count(DISTINCT accid) FROM balance").toInt(), 1);
    // An account with only some of its months does not count as saved. It is reported apart, with
    // its number and the last month end written, so the user knows where to resume.
    EXPECT_EQ(d->txtAccountNum->text(),
              QStringLiteral("Cancelled: 0 account(s) saved, 1 in part (ACC-1 up to %1).")
                  .arg(QLocale().toString(QDate(2023, 2, 28), QLocale::ShortFormat)));
    EXPECT_EQ(d->btnCancelClose->text(), QStringLiteral("Done"));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
}

// Prices may be saved for any day, but a day that is not a month end takes a Yes first. A month
// end is saved without a question.
TEST_P(MonthlySaveDialogTest, PricesOfADayThatIsNotAMonthEndAreAskedFor)
{
    struct Case { const char* name; QDate day; QList<int> answers; qint64 rows; int questions; };
    const Case cases[] = {
        {"a month end", ReferenceEnd, {}, 1, 0},
        {"another day, answered No", QDate(2024, 2, 15), {vbNo}, 0, 1},
        {"another day, answered Yes", QDate(2024, 2, 14), {vbYes}, 1, 1},
    };
    for (const Case& c : cases) {
        // Clearing the table makes the row count that of this case alone: 1 for the single
        // product, or 0 after a No.
        db().Execute("DELETE FROM price");
        test::ScriptedMessages messages;
        for (int a : c.answers)
            messages.answer(a);
        auto d = dialog();
        d->SSTab1->setCurrentIndex(1);
        setDate(d->vtxtDatePrice, c.day);
        click(d->btnStartPrice);
        EXPECT_EQ(rows("price"), c.rows) << c.name;
        EXPECT_EQ(messages.texts().size(), c.questions) << c.name;
        if (c.rows > 0) {
            // Both kinds of save share the status area. For prices its label changes to Symbol,
            // the text shows the product and the date field is hidden.
            EXPECT_EQ(d->lblAcctOrSymbol->text(), QStringLiteral("Symbol")) << c.name;
            EXPECT_EQ(d->txtAccountNum->text(), QStringLiteral("STOCK")) << c.name;
            EXPECT_FALSE(d->txtDate->isVisibleTo(d.get())) << c.name;
        }
    }
}

// Each Start button checks the right by itself, hence two messages for two clicks, and neither
// table gets a row.
TEST_P(MonthlySaveDialogTest, WithoutThePostingRightNothingIsSaved)
{
    test::ScriptedMessages messages;
    access.posting = false;
    auto d = dialog();
    click(d->btnStart);
    click(d->btnStartPrice);
    EXPECT_EQ(messages.texts().size(), 2);
    EXPECT_EQ(rows("balance"), 0);
    EXPECT_EQ(rows("price"), 0);
}

} // namespace

// "Selected Account" saves the account picked; with the lookup left empty it
// saves every account, and an account of an owner the user may not see is
// never saved, whatever reaches the lookup.
TEST_P(MonthlySaveDialogTest, SelectedAccountSavesThePickedOneOrAllWhenEmpty)
{
    // This client belongs to user 6, outside what MonthSaveAccess lets user 5 see, so its account
    // ACC-9 must stay out of every save.
    const qint64 stranger = db().insertReturningKey("INSERT INTO clients (userid) VALUES (?)", {6});
    const auto hidden = qint32(db().insertReturningKey(
        "INSERT INTO files (intype, ownerid, accnum, cashbal, debtbal) VALUES (2, ?, 'ACC-9', 0, 0)", {stranger}));
    struct Case {
        const char* name;
        qint32 picked;
        QList<qint32> saved;
    };
    const qint32 first = account - 1;  // ACC-1, made just before ACC-2
    // An empty lookup means all visible accounts, so the first case lists ACC-1 and ACC-2 but not
    // ACC-9. Picking ACC-9 must save nothing rather than fall back to all accounts.
    const Case cases[] = {
        {"lookup empty", 0, {first, account}},
        {"ACC-2 picked", account, {account}},
        {"another owner's account", hidden, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().Execute("DELETE FROM balance");
        test::ScriptedMessages messages;
        auto d = dialog();
        d->show();
        click(d->optSelectedAcct);
        ASSERT_TRUE(d->LUTAccounts->Enabled());
        // The key is set directly, so even one that the user may not see gets as far as Start.
        d->LUTAccounts->setId(c.picked);
        click(d->btnStart);
        QList<qint32> saved;
        db().readRows("SELECT DISTINCT accid FROM balance ORDER BY accid", {}, [&](QSqlQuery& q) {
            while (q.next())
                saved << q.value(0).toInt();
        });
        EXPECT_EQ(saved, c.saved);
        click(d->btnCancelClose);
    }
}

TEST_P(MonthlySaveDialogTest, TabStopsOnlyAtTheChosenOptionOfEachGroup)
{
    // Tab stopped at every option, the unchosen "Life of Account(s)" and "Calculate It" among them.
    auto d = dialog();
    d->show();
    d->activateWindow();
    // QApplication::focusWidget is null without an active window, and the walk would then send its
    // keys to nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(d.get()));
    // The widgets focus passes through, a dozen keys from `from`, forwards or backwards.
    const auto walk = [](QWidget* from, Qt::Key key) {
        from->setFocus();
        QList<QWidget*> reached;
        for (int i = 0; i < 12; ++i) {
            // The widget is noted before the key is sent, so the starting one is always in the
            // result. A check on it proves nothing for that direction; the walk the other way
            // covers it.
            reached << QApplication::focusWidget();
            QTest::keyClick(QApplication::focusWidget(), key);
        }
        return reached;
    };
    // Tab and Shift+Tab can take different paths through a group of options, so both are walked,
    // from the first option forwards and from Start backwards.
    for (const auto& [from, key] : {std::pair{static_cast<QWidget*>(d->optAllAccounts), Qt::Key_Tab},
                                    std::pair{static_cast<QWidget*>(d->btnStart), Qt::Key_Backtab}}) {
        const QList<QWidget*> reached = walk(from, key);
        for (QRadioButton* unchosen : {d->optSelectedAcct, d->optLife, d->optUserDefined, d->optCalculate})
            EXPECT_FALSE(reached.contains(unchosen)) << unchosen->text().toStdString() << (key == Qt::Key_Tab ? " Tab" : " Shift+Tab");
        for (QRadioButton* chosen : {d->optAllAccounts, d->optOneMonth, d->optAccountsCash})
            EXPECT_TRUE(reached.contains(chosen)) << chosen->text().toStdString() << (key == Qt::Key_Tab ? " Tab" : " Shift+Tab");
        EXPECT_TRUE(reached.contains(d->btnStart));
    }

    // The arrow keys still reach the other options; choosing one moves the group's stop to it.
    d->optOneMonth->setFocus();
    // Up moves from One Month to Life of Account(s) and checks it at once, as arrow keys do within
    // a group of radio buttons.
    QTest::keyClick(d->optOneMonth, Qt::Key_Up);
    EXPECT_TRUE(d->optLife->isChecked());
    EXPECT_EQ(QApplication::focusWidget(), d->optLife);
    const QList<QWidget*> reached = walk(d->optAllAccounts, Qt::Key_Tab);
    EXPECT_TRUE(reached.contains(d->optLife));
    EXPECT_FALSE(reached.contains(d->optOneMonth));
}
