/*
 * Tests the trade blotter from its filter up to the window. The filter tests check the SQL
 * condition it renders and the text items through which a report gets it back; the database tests
 * run its query for users who see different contacts. The window tests then work a real
 * frmTradeBlotter with mouse and keyboard: fill the filter fields, press the display button, and
 * compare the rows, the caption and the enabled buttons. Message boxes are answered from a script
 * queued beforehand, and printing, editing and deleting go through hooks that the fixture installs
 * and takes away again.
 */
#include "foundation/DateText.h"
#include "controls/GridServices.h"
#include "controls/RecordGridModel.h"
#include "controls/ui/GridEditors.h"
#include "controls/ui/LUText.h"
#include "controls/ui/genGrid.h"
#include "controls/ui/vText.h"
#include "foundation/ChangeStamps.h"
#include "foundation/Options.h"
#include "shell/ToolsCommands.h"
#include "shell/ui/ProgramContext.h"
#include "shell/ui/frmMain.h"
#include "support/QtPrinters.h"
#include "support/ScriptedMessages.h"
#include "support/WidgetFixture.h"
#include "trading/TradeBlotterFilter.h"
#include "trading/TradeEditing.h"
#include "trading/ui/TradingInstall.h"
#include "trading/ui/frmTradeBlotter.h"

#include "GlobalPostingTestSupport.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLocale>
#include <QHeaderView>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::trading;
using namespace tavrell::test;

namespace {

const QString AllAccountsText =
    QStringLiteral("Displaying trades for all accounts can take several minutes depending on the number of trades in "
                   "your database.  Do you wish to continue?");

// Goes down to milliseconds so that a trade can be placed just before midnight.
QDateTime blotterTime(int y, int m, int d, int h = 0, int min = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s, ms));
}

// Conditions come out in a fixed order, account, product, start, end, with one bound value for
// each question mark. An empty filter renders a single space, so it can be appended to a statement
// as it is.
TEST(TradeBlotterFilterTest, RendersBoundConditionsInTheirOrder)
{
    const QDate first(2024, 3, 1);
    const QDate last(2024, 3, 31);
    struct Case {
        const char* name;
        TradeBlotterFilter filter;
        const char* sql;
        QVariantList params;
    };
    // The last day is turned into an exclusive bound at the next midnight: March 31 becomes
    // transdate < April 1. Comparing with <= March 31 00:00 would drop the trades made during that
    // day.
    const Case cases[] = {
        {"nothing chosen: every trade", {}, " ", {}},
        {"account", {.accountId = 7}, " WHERE acc_id = ?", {7}},
        {"product and start", {.productId = 3, .firstDay = first}, " WHERE prod_id = ? AND transdate >= ?",
         {3, first.startOfDay()}},
        {"end: up to the next midnight", {.lastDay = last}, " WHERE transdate < ?", {QDate(2024, 4, 1).startOfDay()}},
        {"all four", {7, 3, first, last}, " WHERE acc_id = ? AND prod_id = ? AND transdate >= ? AND transdate < ?",
         {7, 3, first.startOfDay(), QDate(2024, 4, 1).startOfDay()}},
    };
    for (const Case& c : cases) {
        const TradeBlotterFilter::Condition rendered = c.filter.condition();
        EXPECT_EQ(rendered.sql, QString::fromLatin1(c.sql)) << c.name;
        EXPECT_EQ(rendered.params, c.params) << c.name;
    }
}

// A report receives the filter as three text items: the encoded filter, then the first and last
// day in ISO form. The encoded item must read back to the same filter and must not contain SQL, so
// the condition is rebuilt from checked values rather than passed along as text.
TEST(TradeBlotterFilterTest, TheReportItemsCarryTheFilterAndReadBack)
{
    const TradeBlotterFilter filters[] = {
        {},
        {.accountId = 12},
        {.productId = 4, .lastDay = QDate(2024, 3, 31)},
        {12, 4, QDate(2024, 3, 1), QDate(2024, 3, 31)},
    };
    for (const TradeBlotterFilter& filter : filters) {
        QStringList names;
        QList<int> ids;
        filter.toReportItems(names, ids);
        // Asserted before the items are indexed below.
        ASSERT_EQ(names.size(), 3);
        EXPECT_EQ(ids, (QList<int>{1, 1, 1}));
        EXPECT_EQ(names[1], filter.firstDay.isValid() ? filter.firstDay.toString(Qt::ISODate) : QString());
        EXPECT_EQ(names[2], filter.lastDay.isValid() ? filter.lastDay.toString(Qt::ISODate) : QString());
        EXPECT_FALSE(names[0].contains(QStringLiteral("WHERE"))) << names[0].toStdString();
        // This closes the round trip. The list after it holds texts that must be refused outright:
        // a key given twice, a negative id, February 30, a missing or unknown key, and raw SQL.
        // None of them may be read as a partial filter.
        EXPECT_EQ(TradeBlotterFilter::fromReportItems(names), filter) << names[0].toStdString();
    }
    // What is not a filter is never turned into a condition.
    for (const char* item : {"", " WHERE acc_id = 1", "account=1;product=0;from=;to=;account=2",
                             "account=1 OR 1=1;product=0;from=;to=", "account=-1;product=0;from=;to=",
                             "account=1;product=0;from=2024-02-30;to=", "account=1;product=0;from=", "x=1;y=2;z=3;w=4"})
        EXPECT_FALSE(TradeBlotterFilter::fromReportItems({QString::fromLatin1(item)})) << item;
}

/// Trades of three accounts of the posting office: a client's and another
/// contact's of employee 5, and one of employee 6 whom the user does not see.
class TradeBlotterTest : public PostingDbTest {
protected:
    // Six trades are inserted in date order, so their ids rise with their dates. Around December
    // stand one trade in November and one at midnight of January 1, which a filter for the month
    // has to leave out.
    void SetUp() override
    {
        PostingDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        clientAcc = office->account({});
        ownAccount(db(), clientAcc, 5, "Client");
        otherAcc = office->account({});
        ownAccount(db(), otherAcc, 5, "Prospect");
        hiddenAcc = office->account({});
        ownAccount(db(), hiddenAcc, 6, "Client");
        before = trade(clientAcc, office->stock, blotterTime(2024, 11, 20));
        first = trade(clientAcc, office->stock, blotterTime(2024, 12, 2, 10));
        hidden = trade(hiddenAcc, office->stock, blotterTime(2024, 12, 10));
        other = trade(otherAcc, office->stock, blotterTime(2024, 12, 15));
        // Half a second before the year ends, and the one trade in the fund rather than the stock.
        // It tells whether the last day is taken in whole and whether the product filter works.
        late = trade(clientAcc, office->fund, blotterTime(2024, 12, 31, 23, 59, 59, 500));
        after = trade(clientAcc, office->stock, blotterTime(2025, 1, 1));
    }

    // Writes the row directly instead of posting it, so no cash or fund rows appear and the tests
    // can name every row that exists.
    int trade(qint32 acct, qint32 prod, const QDateTime& date)
    {
        return int(db().insertReturningKey(
            "INSERT INTO trans (acc_id, prod_id, typeoftrans, transdate, dateentered, bsquant, qonhand, unitprice,"
            " carryprice, UnitPriceAdj, CarryPriceAdj, origmortfactor, currmortfactor, flags, buyid)"
            " VALUES (?, ?, 0, ?, ?, 10, 10, ?, ?, ?, ?, 1, 1, 0, 0)",
            {acct, prod, date, date, QVariant::fromValue(price("2")), QVariant::fromValue(price("2")),
             QVariant::fromValue(price("2")), QVariant::fromValue(price("2"))}));
    }

    // Returns the ids in the order the query gave them, so comparing lists also checks the sorting
    // by date.
    QList<int> idsOf(const TradeBlotterFilter& filter, const Visibility& seen)
    {
        const TradeBlotterFilter::Condition q = filter.query(seen);
        QList<int> ids;
        db().readRows(q.sql, q.params, [&ids](QSqlQuery& row) {
            while (row.next())
                ids << row.value(QStringLiteral("id")).toInt();
        });
        return ids;
    }

    qint32 clientAcc = 0, otherAcc = 0, hiddenAcc = 0;
    int before = 0, first = 0, hidden = 0, other = 0, late = 0, after = 0;
};
TAVRELL_BOTH_ENGINES(TradeBlotterTest);

// Combines filters with what the user may see. Visibility is a limit of its own: choosing a hidden
// account brings nothing, and a default Visibility sees no trade even when no filter is set.
TEST_P(TradeBlotterTest, TheFilterReadsTheTradesTheUserMaySee)
{
    const QDate dec1(2024, 12, 1);
    const QDate dec31(2024, 12, 31);
    const Visibility own = Visibility::owners({5});
    struct Case {
        const char* name;
        TradeBlotterFilter filter;
        Visibility seen;
        QList<int> ids;
    };
    // The hidden trade of December 10 is missing from the first two lists although its date fits.
    // The product filter on the stock drops the late trade, which is in the fund.
    const Case cases[] = {
        {"every filter empty, by date", {}, own, {before, first, other, late, after}},
        {"the month, its last day whole", {.firstDay = dec1, .lastDay = dec31}, own, {first, other, late}},
        {"one account", {.accountId = clientAcc, .firstDay = dec1, .lastDay = dec31}, own, {first, late}},
        {"one product", {.productId = office->stock}, own, {before, first, other, after}},
        {"the day before the last", {.firstDay = dec1, .lastDay = QDate(2024, 12, 30)}, own, {first, other}},
        {"an account the user may not see", {.accountId = hiddenAcc}, own, {}},
        {"the same account for one who sees all", {.accountId = hiddenAcc}, Visibility::everyone(), {hidden}},
        {"a user who sees nobody", {}, Visibility(), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(idsOf(c.filter, c.seen), c.ids) << c.name;
}

/// The blotter window on the test office, with a stand-in for printing.
class TradeBlotterWindowTest : public TradeBlotterTest {
protected:
    void SetUp() override
    {
        TradeBlotterTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Kept so that TearDown can put it back; the default locale belongs to the whole process.
        // The tests expect dates such as 12/31/2024, hence the United States below.
        m_locale = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        stamps = std::make_unique<ChangeStamps>(db());
        // The hooks read the fixture's fields when they are called, so a test sets reportWindow or
        // defaultReports beforehand to choose the outcome.
        printing.available = [this] { return reportWindow; };
        // Records what would be printed and returns the number of default reports. A result of 0
        // makes the window open the selection instead.
        printing.printDefaults = [this](const QStringList& names, const QList<int>& ids) {
            printed.append({names, ids});
            return defaultReports;
        };
        printing.openSelection = [this](frmTradeBlotter& w) {
            QStringList names;
            QList<int> ids;
            w.GetReportIDs(names, ids);
            selections.append({names, ids});
        };
        // Deleting from the grid goes through this process-wide hook. It uses the fixture's
        // database and rights and the fixed day, so the real permission rules are what the tests
        // run into.
        controls::gridServices().deleteTheTrade = [this](RecSet& rs) {
            return DeleteTheTradeAllowed(db(), access, rs, PostingToday, office->ids);
        };
    }
    void TearDown() override
    {
        // The hook captured this fixture and must not outlive it. The editor that some tests
        // register for trans is cleared in the same way, since it may refer to a local of the
        // test.
        controls::gridServices().deleteTheTrade = nullptr;
        controls::registerGridEditor(QStringLiteral("trans"), {});
        // Built on the database, so released before the base class closes it.
        stamps.reset();
        // Empty when SetUp returned early, in which case the locale was never changed.
        if (m_locale)
            QLocale::setDefault(*m_locale);
        TradeBlotterTest::TearDown();
    }

    std::unique_ptr<frmTradeBlotter> open()
    {
        auto w = std::make_unique<frmTradeBlotter>(db(), access, *stamps, nullptr, printing, PostingToday);
        // Watches the grid's model for inconsistent signals and indexes while the test works the
        // window; in this mode it logs a warning instead of aborting.
        tester = std::make_unique<QAbstractItemModelTester>(w->gridTrades->model(),
                                                            QAbstractItemModelTester::FailureReportingMode::Warning);
        w->show();
        return w;
    }

    /// Display Trades clicked, the all-accounts question answered `answer` when asked.
    void display(frmTradeBlotter& w, int answer = vbYes)
    {
        // The question comes up only when no account is chosen. An answer queued without need
        // would stay in the script and be taken by some later message box.
        if (w.txtAccount->id() == 0)
            messages.answer(answer);
        QTest::mouseClick(w.cmdRun, Qt::LeftButton);
    }

    // Reads the model's rows from top to bottom, so the result shows the order on screen as well
    // as the rows.
    QList<int> shownIds(const frmTradeBlotter& w)
    {
        QList<int> ids;
        const controls::RecordGridModel* model = w.gridTrades->model();
        for (int r = 0; r < model->dataRowCount(); ++r)
            ids << model->key(r).toInt();
        return ids;
    }

    // A real click in the middle of a cell, sent to the viewport because the rectangle is in its
    // coordinates. It makes the selection as a user would, which is what enables Edit and Delete.
    void clickRow(frmTradeBlotter& w, int row)
    {
        QTableView* view = w.gridTrades->view();
        const QRect cell = view->visualRect(w.gridTrades->model()->index(row, 1));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    }

    struct Items {
        QStringList names;
        QList<int> ids;
    };

    ScriptedMessages messages;
    GlobalPostingAccess access;
    std::unique_ptr<ChangeStamps> stamps;
    TradeBlotterPrinting printing;
    bool reportWindow = true;
    int defaultReports = 0;
    QList<Items> printed;
    QList<Items> selections;
    std::unique_ptr<QAbstractItemModelTester> tester;

private:
    std::optional<QLocale> m_locale;
};
TAVRELL_BOTH_ENGINES(TradeBlotterWindowTest);

// The period is taken from the day passed to the window, December 31, 2024, and so starts on
// December 1. Nothing is loaded on opening, and Edit, Delete and Print wait until there is
// something to work on.
TEST_P(TradeBlotterWindowTest, OpensEmptyOnTheMonthSoFar)
{
    auto w = open();
    EXPECT_EQ(w->windowTitle(), "Trade Blotter");
    EXPECT_EQ(w->txtStartDate->displayText(), "12/1/2024");
    EXPECT_EQ(w->txtEndDate->displayText(), "12/31/2024");
    EXPECT_EQ(w->txtAccount->id(), 0);
    EXPECT_EQ(w->txtProduct->id(), 0);
    EXPECT_EQ(w->gridTrades->model()->dataRowCount(), 0);
    EXPECT_TRUE(w->cmdRun->isDefault());
    for (QPushButton* b : {w->cmdEdit, w->cmdDelete, w->cmdPrint})
        EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
    EXPECT_TRUE(w->cmdPrint->isVisible());
    QTest::mouseClick(w->cmdClose, Qt::LeftButton);
    EXPECT_FALSE(w->isVisible());
}

// Checks the column widths twice, with the grid empty and with a wide amount shown: no column may
// end past the visible area, none may be narrower than its caption, and there must be nothing to
// scroll sideways.
TEST_P(TradeBlotterWindowTest, EveryColumnShowsAtTheOpeningSizeWithATypicalAmount)
{
    // A buy of 1,250 shares at 48.75: a net amount of 60,937.50.
    const QVariant paid = QVariant::fromValue(price("48.75"));
    db().Execute("UPDATE trans SET bsquant = 1250, qonhand = 1250, unitprice = ?, carryprice = ?, UnitPriceAdj = ?,"
                 " CarryPriceAdj = ? WHERE id = ?",
                 {paid, paid, paid, paid, first});
    // The program's cells of trades: the type's name and the net amount.
    ChoiceCache choices(db());
    LoadProductTypes(choices);
    installTradeCells(controls::gridServices(), &choices);
    // The cell hooks were given the address of the local choices. The guard is declared after them
    // and so runs before they are destroyed; the window, declared later still, is gone by then.
    const auto cells = qScopeGuard([] {
        controls::gridServices().transTypeName = nullptr;
        controls::gridServices().transDisplayValue = nullptr;
    });
    auto w = open();
    QTableView* view = w->gridTrades->view();
    QHeaderView* header = view->horizontalHeader();
    const auto everyColumnInSight = [&](const char* when) {
        SCOPED_TRACE(when);
        // Lets pending layout and resize events run, otherwise the widths of an unfinished layout
        // would be measured.
        QCoreApplication::processEvents();
        for (int c = 0; c < header->count(); ++c) {
            if (view->isColumnHidden(c))
                continue;
            const QString caption = w->gridTrades->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
            // The column's left edge in the viewport plus its width is its right edge, which must
            // lie within the viewport.
            EXPECT_LE(header->sectionViewportPosition(c) + header->sectionSize(c), view->viewport()->width())
                << caption.toStdString() << " lies past the view's " << view->viewport()->width() << " in a window of "
                << w->width();
            EXPECT_GE(header->sectionSize(c), header->fontMetrics().horizontalAdvance(caption))
                << caption.toStdString();
        }
        EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0);
    };
    everyColumnInSight("opened");
    display(*w);
    // indexOf gives -1 for a trade that is not listed, which the assertion catches before the row
    // is used.
    const int row = int(shownIds(*w).indexOf(first));
    ASSERT_GE(row, 0);
    everyColumnInSight("trades shown");
    const QString net = w->gridTrades->model()->cellText(row, 6);
    EXPECT_EQ(net, "$60,937.50");
    // The cell must be wider than the bare text, or the amount would be cut off.
    EXPECT_GT(view->columnWidth(6), view->fontMetrics().horizontalAdvance(net));
}

// Alt with the underlined letter of a caption must move the focus to that caption's field.
TEST_P(TradeBlotterWindowTest, TheFiltersCaptionsKeysGoToTheirFields)
{
    auto w = open();
    // Focus and shortcuts work only in an active window, so the keys are not sent before that.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    struct Case {
        Qt::Key key;
        QWidget* field;
    };
    const Case cases[] = {
        {Qt::Key_S, w->txtStartDate->field()},
        {Qt::Key_A, w->txtAccount->txtField()},
        {Qt::Key_E, w->txtEndDate->field()},
        {Qt::Key_P, w->txtProduct->txtField()},
    };
    for (const Case& c : cases) {
        // The key goes to the widget that has the focus, as from a keyboard; the window itself
        // takes the first one if nothing is focused yet.
        QTest::keyClick(w->focusWidget() ? w->focusWidget() : w.get(), c.key, Qt::AltModifier);
        EXPECT_EQ(w->focusWidget(), c.field) << QKeySequence(c.key).toString().toStdString();
    }
}

// Opens a new window for each case, sets the fields, presses the button and compares the question
// asked, the rows and the caption. The question about all accounts depends on the account alone: a
// product and dates do not spare the user from it.
TEST_P(TradeBlotterWindowTest, DisplayTradesByTheFilters)
{
    struct Case {
        const char* name;
        bool account;
        bool product;
        // Holds a date, a text that is no date, or nothing, so the same setText call covers all
        // three.
        QVariant start; // null: the field cleared
        QVariant end;
        int answer;
        bool asked;
        QList<int> ids;
        const char* caption;
    };
    const QVariant dec1 = blotterTime(2024, 12, 1);
    const QVariant dec31 = blotterTime(2024, 12, 31);
    const QList<int> none;
    // Texts set from code that are no dates simply drop their limit: without a start the November
    // trade appears, without an end the one of January 1. What the user types is treated more
    // strictly, as the test of refused periods shows.
    const Case cases[] = {
        {"no account: asked even with product and dates; No", false, true, dec1, dec31, vbNo, true, none,
         "Trade Blotter"},
        {"every filter empty", false, false, {}, {}, vbYes, true, {before, first, other, late, after},
         "Trade Blotter - 5 Trades"},
        {"an invalid start date is left out", false, false, QStringLiteral("13/45/2024"), dec31, vbYes, true,
         {before, first, other, late}, "Trade Blotter - 4 Trades"},
        {"an invalid end date is left out", false, false, dec1, QStringLiteral("next week"), vbYes, true,
         {first, other, late, after}, "Trade Blotter - 4 Trades"},
        {"the end date takes in its whole day", true, false, dec1, dec31, vbYes, false, {first, late},
         "Trade Blotter - 2 Trades"},
        {"nothing matches", true, true, blotterTime(2025, 2, 1), blotterTime(2025, 2, 28), vbYes, false, none,
         "Trade Blotter - 0 Trades"},
    };
    for (const Case& c : cases) {
        auto w = open();
        messages.clear();
        if (c.account)
            w->txtAccount->setId(clientAcc);
        if (c.product)
            w->txtProduct->setId(office->stock);
        w->txtStartDate->setText(c.start);
        w->txtEndDate->setText(c.end);
        display(*w, c.answer);
        EXPECT_EQ(messages.texts().contains(AllAccountsText), c.asked) << c.name;
        EXPECT_EQ(shownIds(*w), c.ids) << c.name;
        EXPECT_EQ(w->windowTitle().toStdString(), c.caption) << c.name;
        // Also after a No, where no list was loaded.
        EXPECT_TRUE(w->cmdPrint->isEnabled()) << c.name;
    }
    // No to the question leaves the list shown before as it was.
    auto w = open();
    w->txtAccount->setId(clientAcc);
    display(*w);
    w->txtAccount->setId(0);
    display(*w, vbNo);
    EXPECT_EQ(shownIds(*w), (QList<int>{first, late}));
    EXPECT_EQ(w->windowTitle(), "Trade Blotter - 2 Trades");
    // The field is empty by now, but the shown filter still describes the list on screen, which
    // came from the earlier run.
    EXPECT_EQ(w->shownFilter().accountId, clientAcc);
}

// A period that runs backwards must be refused before anything is loaded or asked. The old list,
// its caption and its filter stay, and the focus moves to the start date for correction.
TEST_P(TradeBlotterWindowTest, AStartAfterTheEndIsRefusedAndTheListStays)
{
    struct Case {
        const char* name;
        // Serves as a yes or no: a value other than 0 stands for the client's account, 0 leaves
        // the field empty.
        qint32 account;
    };
    const Case cases[] = {
        {"one account", 1},
        {"all accounts: refused before the question", 0},
    };
    for (const Case& c : cases) {
        auto w = open();
        w->txtAccount->setId(clientAcc);
        display(*w);
        ASSERT_EQ(shownIds(*w), (QList<int>{first, late})) << c.name;
        w->txtAccount->setId(c.account ? clientAcc : 0);
        ASSERT_TRUE(showActive(w.get())) << c.name;
        w->txtStartDate->setText(blotterTime(2024, 12, 31));
        w->txtEndDate->setText(blotterTime(2024, 12, 1));
        // Puts the focus elsewhere first, so that finding it in the start date afterwards proves
        // the window moved it.
        w->cmdRun->setFocus();
        messages.clear();
        // Clicked directly instead of through display(), which would queue an answer for the
        // all-accounts case. No question may come up here.
        QTest::mouseClick(w->cmdRun, Qt::LeftButton);
        EXPECT_EQ(messages.texts(), QStringList{"The start date is after the end date."}) << c.name;
        EXPECT_EQ(shownIds(*w), (QList<int>{first, late})) << c.name;
        EXPECT_EQ(w->windowTitle(), "Trade Blotter - 2 Trades") << c.name;
        EXPECT_EQ(w->shownFilter().firstDay, QDate(2024, 12, 1)) << c.name;
        // The date control contains its edit field, and it is that inner field which has the
        // focus.
        EXPECT_TRUE(w->txtStartDate->isAncestorOf(QApplication::focusWidget())) << c.name;
    }
    // A date of the period that does not read is refused by its name as
    // typed, never taken for no limit.
    {
        auto w = open();
        w->txtAccount->setId(clientAcc);
        ASSERT_TRUE(showActive(w.get()));
        // Typed over the selected text and left with Tab, so the value takes the path of real
        // input and not that of setText.
        w->txtEndDate->field()->setFocus();
        w->txtEndDate->field()->selectAll();
        QTest::keyClicks(w->txtEndDate->field(), QStringLiteral("31/31/2026"));
        QTest::keyClick(w->txtEndDate->field(), Qt::Key_Tab);
        messages.clear();
        QTest::mouseClick(w->cmdRun, Qt::LeftButton);
        EXPECT_EQ(messages.texts(), QStringList{"\"End Date\" is not a date. Enter it as, for example, "
                                                + FormatShortDate(QDate::currentDate()) + ", or leave it empty."});
        // The wrong text stays in the field for the user to correct.
        EXPECT_EQ(w->txtEndDate->displayText(), QStringLiteral("31/31/2026"));
        EXPECT_TRUE(shownIds(*w).isEmpty()) << "nothing displayed";
    }
    // One day, the start and the end the same, is a period.
    auto w = open();
    w->txtAccount->setId(clientAcc);
    w->txtStartDate->setText(blotterTime(2024, 12, 31));
    w->txtEndDate->setText(blotterTime(2024, 12, 31));
    messages.clear();
    // Both bounds name December 31, which gives a range from its midnight to the next and so finds
    // the trade at 23:59:59.5.
    display(*w);
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_EQ(shownIds(*w), QList<int>{late});
}

// Edit and Delete are enabled by a trade the user picked and disabled again by every load in this
// test, including the one after an edit and the one that finds nothing.
TEST_P(TradeBlotterWindowTest, EditAndDeleteFollowTheSelection)
{
    int edited = 0;
    controls::registerGridEditor(QStringLiteral("trans"), [&edited] {
        // Stands in for the edit form: it notes the id of the row it was handed and returns false,
        // so nothing is saved.
        struct Editor : controls::GridRowEditor {
            explicit Editor(int& seen) : m_seen(seen) {}
            bool ShowForm(const controls::GridEditRequest& request) override
            {
                m_seen = request.rs.Cols(QStringLiteral("id")).toInt();
                return false;
            }
            int& m_seen;
        };
        return std::make_unique<Editor>(edited);
    });
    auto w = open();
    EXPECT_FALSE(w->cmdEdit->isEnabled());
    w->txtAccount->setId(clientAcc);
    display(*w);
    ASSERT_EQ(shownIds(*w), (QList<int>{first, late}));
    // A reload leaves no trade selected: Edit and Delete wait for the user's pick.
    EXPECT_FALSE(w->cmdEdit->isEnabled());
    EXPECT_FALSE(w->cmdDelete->isEnabled());
    clickRow(*w, 1);
    EXPECT_TRUE(w->cmdEdit->isEnabled());
    EXPECT_TRUE(w->cmdDelete->isEnabled());
    QTest::mouseClick(w->cmdEdit, Qt::LeftButton);
    // Row 1 was clicked, so the editor must have been given the late trade and not the first row.
    EXPECT_EQ(edited, late);
    // The edit reloads the list, and the selection goes with it.
    EXPECT_FALSE(w->cmdEdit->isEnabled());

    w->txtStartDate->setText(blotterTime(2025, 2, 1));
    w->txtEndDate->setText(blotterTime(2025, 2, 28));
    display(*w);
    EXPECT_EQ(w->windowTitle(), "Trade Blotter - 0 Trades");
    EXPECT_FALSE(w->cmdEdit->isEnabled());
    EXPECT_FALSE(w->cmdDelete->isEnabled());
}

// Sorting moves the rows under the selection. With nothing picked it must not select a trade by
// accident, or Delete could hit one the user never chose.
TEST_P(TradeBlotterWindowTest, SortingTheListChoosesNoTradeTheUserDidNotPick)
{
    auto w = open();
    w->txtAccount->setId(clientAcc);
    display(*w);
    ASSERT_EQ(shownIds(*w), (QList<int>{first, late}));
    QHeaderView* header = w->gridTrades->view()->horizontalHeader();
    const auto clickHeader = [&](int column) {
        // The middle of the caption, away from the edges where a press would start resizing the
        // column.
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    };
    constexpr int IdColumn = 11;
    clickHeader(IdColumn);
    ASSERT_EQ(shownIds(*w), (QList<int>{late, first})) << "sorted by the ID, the highest first";
    EXPECT_EQ(w->gridTrades->selectedRow(), -1);
    EXPECT_FALSE(w->cmdEdit->isEnabled());
    EXPECT_FALSE(w->cmdDelete->isEnabled());
    // A trade the user picks stays picked through a sort.
    clickRow(*w, 1);
    // Compared by key, because the row number of the same trade can change with the sort.
    const QString picked = w->gridTrades->selectedKey();
    clickHeader(IdColumn);
    EXPECT_EQ(w->gridTrades->selectedKey(), picked);
    EXPECT_TRUE(w->cmdEdit->isEnabled());
    EXPECT_TRUE(w->cmdDelete->isEnabled());
}

// A reload keeps the order the user chose by a header and the trade the user
// stood on current while it is listed (not chosen: Edit and Delete wait for a
// pick after every load).
TEST_P(TradeBlotterWindowTest, AReloadKeepsTheUsersSortAndCurrentTrade)
{
    controls::registerGridEditor(QStringLiteral("trans"), [] {
        // Stands in for an edit form that saves: it writes 12 into the quantity and returns true,
        // so the window reloads after a real change.
        struct Saving : controls::GridRowEditor {
            bool ShowForm(const controls::GridEditRequest& request) override
            {
                request.rs.Edit();
                request.rs.setCols(QStringLiteral("bsquant"), 12);
                request.rs.Update();
                return true;
            }
        };
        return std::make_unique<Saving>();
    });
    // Posting and changing trades of client accounts are both needed for the edit and the delete
    // further down; the account used is a client's.
    access.rights = {rightIndex(Right::AccessToPostingOfTransactions), rightIndex(Right::ModifyClientAccountsTransactions)};
    auto w = open();
    w->txtAccount->setId(clientAcc);
    w->txtStartDate->setText(blotterTime(2024, 11, 1));
    w->txtEndDate->setText(blotterTime(2025, 1, 31));
    display(*w);
    ASSERT_EQ(shownIds(*w), (QList<int>{before, first, late, after})) << "by date";
    QHeaderView* header = w->gridTrades->view()->horizontalHeader();
    constexpr int IdColumn = 11;
    const QPoint at(header->sectionViewportPosition(IdColumn) + header->sectionSize(IdColumn) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    ASSERT_EQ(shownIds(*w), (QList<int>{after, late, first, before})) << "by the ID, the highest first";

    // An empty key converts to 0, which the cases use for no current trade.
    const auto currentTrade = [&] { return w->gridTrades->currentKey().toInt(); };
    struct Case {
        const char* name;
        int picked;
        std::function<void()> reload;
        QList<int> shown;
        int current; // 0: none
    };
    // The cases run in this order in one window. The deletion is last because it shortens the list
    // for whatever follows, and it is the one that leaves no current trade.
    const Case cases[] = {
        {"Display Trades again", first, [&] { display(*w); }, {after, late, first, before}, first},
        {"the trade edited", late, [&] { QTest::mouseClick(w->cmdEdit, Qt::LeftButton); }, {after, late, first, before},
         late},
        {"the trade deleted", before,
         [&] {
             messages.answer(vbYes); // "Are you sure you want to delete the selected entry?"
             QTest::mouseClick(w->cmdDelete, Qt::LeftButton);
         },
         {after, late, first}, 0},
    };
    for (const Case& c : cases) {
        // The row is looked up by id each time, since the list is sorted by ID from the top down
        // and not by date.
        clickRow(*w, int(shownIds(*w).indexOf(c.picked)));
        ASSERT_EQ(w->gridTrades->selectedKey(), QString::number(c.picked)) << c.name;
        c.reload();
        EXPECT_EQ(shownIds(*w), c.shown) << c.name;
        EXPECT_EQ(currentTrade(), c.current) << c.name;
        // Current is not the same as selected: the reload keeps the position but drops the pick.
        EXPECT_EQ(w->gridTrades->selectedRow(), -1) << c.name;
        EXPECT_FALSE(w->cmdEdit->isEnabled()) << c.name;
    }
    EXPECT_EQ(db().scalar("SELECT bsquant FROM trans WHERE id = ?", {late}).toInt(), 12) << "the edit was saved";
    // The keyboard goes on from the trade it stood on.
    clickRow(*w, int(shownIds(*w).indexOf(late)));
    display(*w);
    // After the reload the position is on the late trade; one step down in the order after, late,
    // first is the first trade.
    QTest::keyClick(w->gridTrades->view(), Qt::Key_Down);
    EXPECT_EQ(w->gridTrades->selectedKey(), QString::number(first));
}

// Without the posting right the trades are still listed, but Edit and Delete are not offered.
TEST_P(TradeBlotterWindowTest, WithoutThePostingRightNothingIsChanged)
{
    access.rights.remove(rightIndex(Right::AccessToPostingOfTransactions));
    auto w = open();
    w->txtAccount->setId(clientAcc);
    display(*w);
    EXPECT_EQ(w->gridTrades->model()->dataRowCount(), 2);
    EXPECT_FALSE(w->cmdEdit->isEnabled());
    EXPECT_FALSE(w->cmdDelete->isEnabled());
}

// The account belongs to a contact who is not a client, so the right to change clients' trades is
// not enough. The delete button can be pressed either way; the refusal comes after the
// confirmation.
TEST_P(TradeBlotterWindowTest, DeletingNeedsTheRightToTheAccountsTrades)
{
    struct Case {
        const char* name;
        bool otherTrades;
        int left;
        const char* caption;
    };
    // The refused case has to come first, because the second one removes the trade they share.
    const Case cases[] = {
        {"without right 34 the trade stays", false, 1, "Trade Blotter - 1 Trades"},
        {"with it the trade goes", true, 0, "Trade Blotter - 0 Trades"},
    };
    for (const Case& c : cases) {
        // Assigned anew in each round, so the right added for one case does not carry over.
        access.rights = {rightIndex(Right::AccessToPostingOfTransactions), rightIndex(Right::ModifyClientAccountsTransactions)};
        if (c.otherTrades)
            access.rights.insert(rightIndex(Right::ModifyNonClientAccountsTransactions));
        auto w = open();
        w->txtAccount->setId(otherAcc);
        display(*w);
        ASSERT_EQ(shownIds(*w), QList<int>{other}) << c.name;
        clickRow(*w, 0);
        messages.clear();
        messages.answer(vbYes); // "Are you sure you want to delete the selected entry?"
        QTest::mouseClick(w->cmdDelete, Qt::LeftButton);
        EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM trans WHERE id = ?", {other}).toInt(), c.left) << c.name;
        EXPECT_EQ(w->gridTrades->model()->dataRowCount(), c.left) << c.name;
        EXPECT_EQ(w->windowTitle().toStdString(), c.caption) << c.name;
        // One message is the confirmation; the second, when the right is missing, is the refusal.
        EXPECT_EQ(messages.texts().size(), c.otherTrades ? 1 : 2) << c.name << " " << messages.texts().join(" | ").toStdString();
    }
}

// A trade in an account with a cash fund has a partner row in the fund, tied to it by cashofid.
// Deleting the partner alone, or the lot it drew on, would leave the fund's units out of step with
// the trades, so both are refused; deleting the trade removes the partner and restores the fund.
TEST_P(TradeBlotterWindowTest, AFundRowGoesOnlyWithTheTradeWhoseCashItCarries)
{
    const QString carried =
        QStringLiteral("This 'Cash Fund' transaction carries the cash of a Purchase of STK on 12/2/2024 and is deleted "
                       "with that trade.\n\nDelete the trade instead.");
    const QString carriedIncome =
        QStringLiteral("This 'Cash Fund' transaction carries the cash of an Interest Income of STK on 12/2/2024 and is "
                       "deleted with that trade.\n\nDelete the trade instead.");
    const QString paidWith = QStringLiteral("Later trades were paid with units of this lot of the cash fund:\n"
                                            "12/2/2024: 100.0000 units sold for a Purchase of STK\n\n"
                                            "Delete or change those trades first.");
    enum class Row { FundLot, Trade, FundRow };
    struct Case {
        const char* name;
        TransType traded;
        Row deleted;
        QString refusal; ///< empty: deleted
        int rowsLeft;
        const char* fundHolds;
    };
    // The trade is worth 10 x 10 = 100. A purchase takes the fund from 1000 to 900, an income
    // raises it to 1100. Deleting the purchase leaves one row, the fund lot, back at 1000.
    const Case cases[] = {
        {"the fund sale of a purchase, alone", TransType::Purchase, Row::FundRow, carried, 3, "900"},
        {"the fund lot that sale relieved", TransType::Purchase, Row::FundLot, paidWith, 3, "900"},
        {"the purchase takes its fund sale with it", TransType::Purchase, Row::Trade, {}, 1, "1000"},
        {"the fund purchase of an income, alone", TransType::InterestIncome, Row::FundRow, carriedIncome, 3, "1100"},
    };
    for (const Case& c : cases) {
        const qint32 acct = office->account({.inFund = true});
        ownAccount(db(), acct, 5, "Client");
        const qint32 fundLot = office->fundLot(acct, 1000, blotterTime(2024, 12, 1));
        ASSERT_EQ(office->post(PostingOffice::trade(acct, office->stock, c.traded, 10, "10",
                                                    blotterTime(2024, 12, 2))),
                  PostingResult::Done);
        const qint32 purchase =
            db().scalar("SELECT id FROM trans WHERE acc_id = ? AND prod_id = ?", {acct, office->stock}).toInt();
        // The partner is found through cashofid, which holds the id of the trade whose cash it
        // carries.
        const qint32 fundRow =
            db().scalar("SELECT id FROM trans WHERE acc_id = ? AND cashofid = ?", {acct, purchase}).toInt();
        // Asserted, since scalar gives 0 when no partner was stored and the rest of the case would
        // then test the wrong thing.
        ASSERT_NE(fundRow, 0) << c.name;
        const qint32 target = c.deleted == Row::FundLot ? fundLot : c.deleted == Row::Trade ? purchase : fundRow;

        auto w = open();
        w->txtAccount->setId(acct);
        display(*w);
        const QList<int> shown = shownIds(*w);
        ASSERT_EQ(shown, (QList<int>{fundLot, purchase, fundRow})) << c.name;
        clickRow(*w, int(shown.indexOf(target)));
        messages.clear();
        messages.answer(vbYes); // "Are you sure you want to delete the selected entry?"
        // Stays unused when the question is not asked; the counts of messages below tell whether
        // it was.
        messages.answer(vbYes); // and to deleting a lot's closes, were it asked
        QTest::mouseClick(w->cmdDelete, Qt::LeftButton);

        const QStringList texts = messages.texts();
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(texts.size(), 1) << c.name << ": " << texts.join(u'|').toStdString();
        } else {
            // The confirmation comes first and the refusal second, so the refusal is at index 1.
            ASSERT_EQ(texts.size(), 2) << c.name << ": " << texts.join(u'|').toStdString();
            EXPECT_EQ(texts[1], c.refusal) << c.name;
            EXPECT_EQ(messages.titles()[1], "Transaction Deleting") << c.name;
        }
        EXPECT_EQ(w->gridTrades->model()->dataRowCount(), c.rowsLeft) << c.name;
        EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM trans WHERE acc_id = ?", {acct}).toInt(), c.rowsLeft) << c.name;
        // The fund holds what the account's trades left it, to the cent.
        const Currency held = Currency::fromDouble(
            db().scalar("SELECT SUM(qonhand) FROM trans WHERE acc_id = ? AND prod_id = ? AND typeoftrans = 0",
                        {acct, office->fund})
                .toDouble());
        // Sums the lots alone, type 0: the row of a fund sale is not a holding, while the fund
        // purchase of an income is a second lot, giving 1000 + 100.
        EXPECT_EQ(held, money(c.fundHolds)) << c.name << ": " << held.toString().toStdString();
        // A refused deletion must leave the link in place, and a completed one must not leave an
        // orphan behind.
        EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM trans WHERE cashofid = ?", {purchase}).toInt(),
                  c.refusal.isEmpty() ? 0 : 1)
            << c.name;
    }
}

// The window applies the user's visibility to its own list: December 10 is missing for all
// accounts, and choosing the hidden account gives an empty list, not an error. With sight of
// everyone the trade appears at its place by date.
TEST_P(TradeBlotterWindowTest, TradesOfContactsTheUserMayNotSeeAreNotListed)
{
    struct Case {
        const char* name;
        qint32 account;
        QList<int> ids;
    };
    const Case cases[] = {
        {"all accounts", 0, {first, other, late}},
        {"the hidden account chosen", hiddenAcc, {}},
    };
    for (const Case& c : cases) {
        auto w = open();
        w->txtAccount->setId(c.account);
        display(*w);
        EXPECT_EQ(shownIds(*w), c.ids) << c.name;
    }
    access.seen = Visibility::everyone(); // the right to see every contact
    auto w = open();
    display(*w);
    EXPECT_EQ(shownIds(*w), (QList<int>{first, hidden, other, late}));
}

// December 1 reads 01/12 in this locale. If the text were parsed back month first it would become
// January 12, so the test checks the filter's dates as well as the display.
TEST_P(TradeBlotterWindowTest, TheStartDateIsTheFirstOfTheMonthInADayFirstLocale)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    auto w = open();
    EXPECT_EQ(w->txtStartDate->displayText(), "01/12/2024");
    EXPECT_EQ(w->enteredFilter().firstDay, QDate(2024, 12, 1));
    EXPECT_EQ(w->enteredFilter().lastDay, QDate(2024, 12, 31));
}

// The report is to cover the list on screen, so the filter item comes from the last list loaded.
// After a No there is none and the filter reads back empty, while the two date items still carry
// the dates in the fields.
TEST_P(TradeBlotterWindowTest, PrintHandsTheFilterOfTheListShown)
{
    auto w = open();
    // Print after a No: no list shown, so the report gets no condition.
    display(*w, vbNo);
    QTest::mouseClick(w->cmdPrint, Qt::LeftButton);
    ASSERT_EQ(printed.size(), 1);
    EXPECT_EQ(TradeBlotterFilter::fromReportItems(printed[0].names), TradeBlotterFilter{});
    EXPECT_EQ(printed[0].names.mid(1), (QStringList{"2024-12-01", "2024-12-31"}));
    EXPECT_EQ(printed[0].ids, (QList<int>{1, 1, 1}));
    // No default report: the selection opens and asks the window for its items.
    ASSERT_EQ(selections.size(), 1);
    EXPECT_EQ(selections[0].names, printed[0].names);
    EXPECT_TRUE(w->isVisible());

    w->txtAccount->setId(clientAcc);
    w->txtProduct->setId(office->stock);
    display(*w);
    // With a default report to print, the selection must not open as well; its count stays at 1.
    defaultReports = 1;
    QTest::mouseClick(w->cmdPrint, Qt::LeftButton);
    ASSERT_EQ(printed.size(), 2);
    const TradeBlotterFilter shown{clientAcc, office->stock, QDate(2024, 12, 1), QDate(2024, 12, 31)};
    EXPECT_EQ(TradeBlotterFilter::fromReportItems(printed[1].names), shown);
    EXPECT_EQ(selections.size(), 1);
}

// A backwards period would give a report without rows. Before a first list Print stays disabled;
// after one it is enabled, so pressing it has to check the fields again and refuse.
TEST_P(TradeBlotterWindowTest, AReversedPeriodNeitherOffersNorPrintsAnEmptyReport)
{
    const auto reverse = [](frmTradeBlotter& w) {
        w.txtAccount->setId(0);
        w.txtStartDate->setText(blotterTime(2024, 12, 31));
        w.txtEndDate->setText(blotterTime(2024, 12, 1));
    };
    // Refused as the first Display, Print is not offered: nothing was displayed.
    auto w = open();
    ASSERT_TRUE(showActive(w.get()));
    reverse(*w);
    messages.clear();
    QTest::mouseClick(w->cmdRun, Qt::LeftButton);
    EXPECT_EQ(messages.texts(), QStringList{"The start date is after the end date."});
    EXPECT_FALSE(w->cmdPrint->isEnabled());

    // After a list was shown, Print is refused for the reversed period, not run over it.
    w->txtAccount->setId(clientAcc);
    w->txtStartDate->setText(blotterTime(2024, 12, 1));
    w->txtEndDate->setText(blotterTime(2024, 12, 31));
    display(*w);
    reverse(*w);
    messages.clear();
    // This display is refused, but the earlier list is still there and Print stays enabled.
    QTest::mouseClick(w->cmdRun, Qt::LeftButton);
    ASSERT_TRUE(w->cmdPrint->isEnabled());
    // Drops the refusal just given, so that the message checked below can come from Print alone.
    messages.clear();
    QTest::mouseClick(w->cmdPrint, Qt::LeftButton);
    EXPECT_EQ(messages.texts(), QStringList{"The start date is after the end date."});
    // Neither way of printing may have been started: no default report, no selection.
    EXPECT_TRUE(printed.isEmpty());
    EXPECT_TRUE(selections.isEmpty());
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->txtStartDate->isAncestorOf(QApplication::focusWidget()));
}

TEST_P(TradeBlotterWindowTest, PrintIsNotOfferedWithoutAReportWindow)
{
    // Set before the window is opened, so that it is built without a report window to offer.
    reportWindow = false;
    auto w = open();
    display(*w);
    EXPECT_FALSE(w->cmdPrint->isVisible());
    // Neither is it in a program that has not built one.
    frmTradeBlotter programs(db(), access, *stamps, nullptr, TradeBlotterPrinting::program(), PostingToday);
    programs.show();
    EXPECT_FALSE(programs.cmdPrint->isVisible());
}

// Starts the blotter the way the program does, through the registered Tools command, and checks
// that closing the window also destroys it.
TEST_P(TradeBlotterWindowTest, TheToolsCommandOpensTheBlotter)
{
    // A process-wide pointer to the fixture's rights, so it is set back to null at the end, before
    // the fixture goes.
    shell::setRecordAccess(&access);
    {
        OptionsStore options(db());
        shell::frmMain main(db(), options);
        shell::ProgramContext program(db(), main);
        installTrading(program);
        // run comes back while the window is still open, so the test can find it as the active
        // modal widget.
        EXPECT_TRUE(shell::ToolsCommands::instance().run(QStringLiteral("TradeBlotter"), &main));
        auto* w = qobject_cast<frmTradeBlotter*>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->windowTitle(), "Trade Blotter");
        // Becomes null when the window is destroyed, which a plain pointer could not tell.
        QPointer<frmTradeBlotter> alive(w);
        QTest::mouseClick(w->cmdClose, Qt::LeftButton);
        // No event loop is running here, so a deletion put off with deleteLater has to be
        // delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(alive.isNull());
        // The command registry is a singleton and outlives this block, while the program and main
        // window that the commands were installed for do not.
        for (const char* key : {"Post", "GlobalPost", "TradeBlotter"})
            shell::ToolsCommands::instance().remove(QString::fromLatin1(key));
    }
    shell::setRecordAccess(nullptr);
}

} // namespace
