/*
 * Tests the search for products without a price on a chosen day, from the query to the windows
 * that show the result. The database tests store accounts, trades and prices, then either call
 * missingPricesOn directly or run checkMonthEndPrices, which asks for the day in a dialog and
 * answers with a list window or a message. A modal dialog holds up its caller, so its handler must
 * be registered with whenModal before the command runs; what it reads is kept in local variables
 * and checked afterwards. The remaining tests need no database and hand a list straight to the
 * window.
 */
#include "positions/MissingPriceCheck.h"
#include "positions/ui/MissingPricesCommand.h"
#include "positions/ui/frmMIA_Prices.h"

#include "controls/ui/vText.h"
#include "foundation/DBase.h"
#include "foundation/DateText.h"
#include "foundation/Visibility.h"
#include "support/DbFixture.h"
#include "support/ModalDialogs.h"
#include "support/ScriptedMessages.h"

#include <QLineEdit>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace tavrell;
using namespace tavrell::positions;
using namespace tavrell::test;

namespace {

const QDate CheckedDay(2024, 3, 31);

QDateTime atMidnight(const QDate& day)
{
    return QDateTime(day, QTime(0, 0));
}

class MissingPricesTest : public DbTest {
protected:
    /// An investment account of a contact owned by `owner`.
    qint32 addAccount(int owner)
    {
        // `owner` is stored as the client's user, and the account then points at the client's key.
        // Visibility::owners({5}) in the tests selects by that user, not by the key.
        const qint64 contact = db().insertReturningKey("INSERT INTO clients (userid) VALUES (?)", {owner});
        return qint32(db().insertReturningKey("INSERT INTO files (intype, ownerid) VALUES (2, ?)", {contact}));
    }
    qint32 addProduct(const QString& symbol)
    {
        return qint32(db().insertReturningKey("INSERT INTO products (symbol) VALUES (?)", {symbol}));
    }
    void addTrade(qint32 account, qint32 product, const QDate& day)
    {
        db().Execute("INSERT INTO trans (acc_id, prod_id, transdate, typeoftrans) VALUES (?, ?, ?, 0)",
                     {account, product, atMidnight(day)});
    }
    void addPrice(qint32 product, const QDate& day)
    {
        db().Execute("INSERT INTO price (prod_id, price_date, price, factor) VALUES (?, ?, ?, 1)",
                     {product, atMidnight(day), QVariant::fromValue(Price::fromRaw(Price::Scale))});
    }
    QStringList symbols(const MissingPriceList& list)
    {
        QStringList out;
        for (const MissingPrice& line : list.lines())
            out << line.symbol;
        return out;
    }
};
TAVRELL_BOTH_ENGINES(MissingPricesTest);

// A product is reported if it was traded on or before the day in a visible account and has no
// price dated that very day. UNPRICED shows both edges: its trade on the day counts, its price
// from the day before does not. The cash product has no price either and is still left out.
TEST_P(MissingPricesTest, ProductsTradedWithoutAPriceOnTheDay)
{
    const qint32 mine = addAccount(5);
    const qint32 theirs = addAccount(6);
    const qint32 priced = addProduct("PRICED");
    const qint32 unpriced = addProduct("UNPRICED");
    const qint32 later = addProduct("LATER");
    const qint32 hidden = addProduct("HIDDEN");
    const qint32 cash = addProduct("***CASH***");
    addTrade(mine, priced, QDate(2024, 1, 5));
    addTrade(mine, unpriced, CheckedDay);
    addTrade(mine, later, CheckedDay.addDays(1));
    addTrade(mine, cash, QDate(2024, 1, 5));
    addTrade(theirs, hidden, QDate(2024, 1, 5));
    addPrice(priced, CheckedDay);
    addPrice(unpriced, CheckedDay.addDays(-1));

    struct Case { const char* name; Visibility visibility; QDate day; QStringList expected; };
    // The day before turns the two around: PRICED is missing because its only price comes a day
    // later, and UNPRICED has its price. For today nothing is reported, not even LATER, which has
    // no price at all. The order is compared too, and it is not alphabetical.
    const Case cases[] = {
        {"every account", Visibility::everyone(), CheckedDay, {"UNPRICED", "HIDDEN"}},
        {"own accounts only", Visibility::owners({5}), CheckedDay, {"UNPRICED"}},
        {"day before", Visibility::everyone(), CheckedDay.addDays(-1), {"PRICED", "HIDDEN"}},
        {"today", Visibility::everyone(), QDate::currentDate(), {}},
    };
    for (const Case& c : cases) {
        const MissingPriceList got = missingPricesOn(db(), c.visibility, c.day);
        EXPECT_EQ(symbols(got), c.expected) << c.name << ": got " << symbols(got).join(u',').toStdString();
        for (const MissingPrice& line : got.lines())
            EXPECT_EQ(line.date, c.day) << c.name;
    }
}

TEST_P(MissingPricesTest, CommandShowsTheList)
{
    const qint32 account = addAccount(5);
    addTrade(account, addProduct("IBM"), QDate(2024, 1, 5));
    addTrade(account, addProduct("MSFT"), QDate(2024, 1, 5));
    ScriptedMessages messages;

    QStringList shown;
    QList<qint32> ids;
    QString title;
    whenModal<MonthEndPriceDateDialog>([&](MonthEndPriceDateDialog* ask) {
        ask->txtDate->setText(atMidnight(CheckedDay));
        // Registered before OK is clicked below, because the list window opens as a result of that
        // click and would otherwise find no handler.
        whenModal<frmMIA_Prices>([&](frmMIA_Prices* window) {
            title = window->windowTitle();
            for (int i = 0; i < window->List1->topLevelItemCount(); ++i) {
                const QTreeWidgetItem* item = window->List1->topLevelItem(i);
                shown << item->text(0);
                // The row shows the symbol in its first column and carries the product's key as
                // hidden data on the same column.
                ids << item->data(0, Qt::UserRole).toInt();
            }
            // The window is modal, so the command returns only after it has been closed.
            QTest::mouseClick(window->OKButton, Qt::LeftButton);
        });
        QTest::mouseClick(ask->buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    checkMonthEndPrices(db(), Visibility::everyone(), nullptr);
    EXPECT_EQ(title, QStringLiteral("Missing Month End Prices"));
    EXPECT_EQ(shown, (QStringList{"IBM", "MSFT"}));
    EXPECT_EQ(ids.size(), 2);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();

    // Nothing missing: a message says so and the list does not appear.
    whenModal<MonthEndPriceDateDialog>([&](MonthEndPriceDateDialog* ask) {
        // Earlier than both trades of 5 January 2024, so no product counts as traded yet.
        ask->txtDate->setText(atMidnight(QDate(2023, 12, 31)));
        QTest::mouseClick(ask->buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    checkMonthEndPrices(db(), Visibility::everyone(), nullptr);
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().front().startsWith(QStringLiteral("No price is missing on")))
        << messages.texts().front().toStdString();
}

// Takes one dialog through three attempts: an empty box, an unreadable date and a good one. Only
// the last may close it.
TEST_P(MissingPricesTest, TheDayIsTheOneTypedOverTheDateShown)
{
    ScriptedMessages messages;
    QString shownFirst;
    QDate asked;
    QString shownRefused;
    bool stayedOpen = false;
    whenModal<MonthEndPriceDateDialog>([&](MonthEndPriceDateDialog* ask) {
        QLineEdit* typed = ask->txtDate->field();
        shownFirst = typed->text();
        QPushButton* ok = ask->buttons->button(QDialogButtonBox::Ok);
        // Emptied: OK says so and the dialog stays for a date.
        typed->setFocus();
        // Selects the whole text, so that Delete empties the box and not just one character.
        QTest::keyClick(typed, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(typed, Qt::Key_Delete);
        QTest::mouseClick(ok, Qt::LeftButton);
        // Read straight after the click, while the handler still runs. The later attempt is
        // combined with this one, so a dialog that closed on either fails the test.
        stayedOpen = ask->isVisible();
        // A date that does not read is refused as typed, once the box is left.
        QTest::keyClicks(typed, QStringLiteral("31/31/2026"));
        QTest::keyClick(typed, Qt::Key_Tab);
        QTest::mouseClick(ok, Qt::LeftButton);
        // The refused text must still stand in the box, so the user can correct it.
        shownRefused = typed->text();
        stayedOpen = stayedOpen && ask->isVisible();
        // A whole date typed over the one shown is the day asked.
        typed->setFocus();
        QTest::keyClick(typed, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(typed, FormatShortDate(QDate(2024, 2, 15)));
        QTest::mouseClick(ok, Qt::LeftButton);
        asked = ask->date();
    });
    checkMonthEndPrices(db(), Visibility::everyone(), nullptr);
    // The dialog starts with the last day of the previous month: on 15 May, the first of May less
    // one day gives 30 April.
    EXPECT_EQ(shownFirst, FormatShortDate(QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1).addDays(-1)));
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(asked, QDate(2024, 2, 15));
    EXPECT_EQ(shownRefused, QStringLiteral("31/31/2026"));
    // One message for each attempt. Leaving the box with Tab and then clicking OK must give a
    // single refusal between them, not two.
    ASSERT_EQ(messages.texts().size(), 3) << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(messages.texts()[0], QStringLiteral("The date is not valid."));
    EXPECT_EQ(messages.texts()[1], QStringLiteral("The date is not valid."));
    // No trades are stored in this test, so the day finally asked has nothing missing and the
    // message names it.
    EXPECT_EQ(messages.texts()[2], QStringLiteral("No price is missing on %1.").arg(FormatShortDate(QDate(2024, 2, 15))));
}

TEST(MissingPricesWindow, EmptyListIsNotShown)
{
    // Returns false without opening a window. No handler is registered here to close one.
    EXPECT_FALSE(showMissingPrices(MissingPriceList(), nullptr));
    frmMIA_Prices window;
    MissingPriceList list;
    list.AddMissingPrice(4, QStringLiteral("XYZ"), QDate(2024, 3, 31));
    window.setList(list);
    ASSERT_EQ(window.List1->topLevelItemCount(), 1);
    EXPECT_EQ(window.List1->topLevelItem(0)->text(0), QStringLiteral("XYZ"));
    EXPECT_FALSE(window.List1->topLevelItem(0)->text(1).isEmpty());
    EXPECT_EQ(window.OKButton->text(), QStringLiteral("Close"));
}

// The note about cash gives the number of accounts and the day, and appears only if the list holds
// such a note. The wording of the count changes between one account and several.
TEST(MissingPricesWindow, SaysWhichCashNoMonthEndGave)
{
    struct Case {
        const char* name;
        int accounts;
        const char* shown;
    };
    const Case cases[] = {
        {"no cash missing", 0, nullptr},
        {"one account", 1, "1 account"},
        {"several accounts", 3, "3 accounts"},
    };
    for (const Case& c : cases) {
        MissingPriceList list;
        list.AddMissingPrice(4, QStringLiteral("XYZ"), QDate(2024, 3, 15));
        if (c.accounts > 0)
            list.noteUnsavedCash(c.accounts, QDate(2024, 3, 15));
        frmMIA_Prices window;
        window.setList(list);
        window.show();
        // Visibility and geometry mean something only after the window is really on screen and
        // laid out, so the checks wait for that.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window)) << c.name;
        EXPECT_EQ(window.List1->topLevelItemCount(), 1) << c.name;
        EXPECT_EQ(window.CashText->isVisible(), c.shown != nullptr) << c.name;
        if (c.shown) {
            EXPECT_EQ(window.CashText->text(),
                      QStringLiteral("No month end was saved on %1 for %2: their cash, taken from that month end, is shown as 0.00.")
                          .arg(FormatShortDate(QDate(2024, 3, 15)), QString::fromLatin1(c.shown)))
                << c.name;
            // The label is laid out whole under the list, not cut by the window.
            EXPECT_GE(window.CashText->geometry().top(), window.List1->geometry().bottom()) << c.name;
            // Together with the line above, this keeps the label between the bottom of the list
            // and the bottom edge of the window.
            EXPECT_LE(window.CashText->geometry().bottom(), window.height()) << c.name;
        }
    }
    MissingPriceList cashOnly;
    cashOnly.noteUnsavedCash(2, QDate(2024, 3, 15));
    // A list with no price lines is not empty while it holds a cash note, and clearing it must
    // drop the note too.
    EXPECT_FALSE(cashOnly.isEmpty()) << "a cash without its month end is shown even with every price found";
    cashOnly.vClearList();
    EXPECT_TRUE(cashOnly.isEmpty());
}

TEST(MissingPricesWindow, ShowsOnlyWhatTheListHolds)
{
    struct Case {
        const char* name;
        bool price;
        bool cash;
    };
    const Case cases[] = {
        {"prices only", true, false},
        {"prices and cash", true, true},
        {"cash only", false, true},
    };
    // One window over each list in turn: what one list showed does not
    // stay for the next.
    frmMIA_Prices window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The order of the cases matters: cash has to appear in the second, and the price parts have
    // to vanish again in the third.
    for (const Case& c : cases) {
        MissingPriceList list;
        if (c.price)
            list.AddMissingPrice(4, QStringLiteral("XYZ"), QDate(2024, 3, 15));
        if (c.cash)
            list.noteUnsavedCash(2, QDate(2024, 3, 15));
        window.setList(list);
        // Lets pending events run, so that the window has settled before its parts are checked.
        QTest::qWait(0);
        EXPECT_EQ(window.NotifyText1->isVisible(), c.price) << c.name;
        EXPECT_EQ(window.List1->isVisible(), c.price) << c.name;
        EXPECT_EQ(window.CashText->isVisible(), c.cash) << c.name;
        EXPECT_TRUE(window.OKButton->isVisible()) << c.name;
    }
}

} // namespace
