/*
 * Drives the posting dialog as a user would, with keys, Tab and clicks, and checks both what it
 * shows and what it leaves in the database. The fixture sets up product types, products, contacts
 * and an account, opens the dialog on a new or stored row, and collects message boxes in a
 * scripted list instead of showing them. A typical test enters a trade, saves it, then reads the
 * row back with a fresh query. The later fixture adds the main window and installs the trading
 * commands, so that the dialog is reached through the Tools menu and the trades grid. A dialog has
 * to be dropped before the record set it was loaded from.
 */
#include "controls/RecordResolver.h"
#include "controls/ui/LUText.h"
#include "controls/ui/vText.h"
#include "foundation/CodeLists.h"
#include "foundation/DateText.h"
#include "foundation/RecSet.h"
#include "shell/RecordAccess.h"
#include "foundation/Rights.h"
#include "controls/ui/GridEditors.h"
#include "foundation/ChangeStamps.h"
#include "foundation/Options.h"
#include "shell/ToolsCommands.h"
#include "shell/ui/ProgramContext.h"
#include "shell/ui/frmMain.h"
#include "support/ModalDialogs.h"
#include "support/RefusedWrites.h"
#include "trading/ui/TradingInstall.h"
#include "support/ScriptedMessages.h"
#include "support/WidgetFixture.h"
#include "trading/LotReplay.h"
#include "trading/PortfolioLookups.h"
#include "trading/PostingEntry.h"
#include "trading/TradeEditing.h"
#include "trading/ui/frmPosting.h"

#include "PostingTestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTest>
#include <QTreeWidget>

#include <functional>
#include <memory>

using namespace tavrell;
using namespace tavrell::trading;
using namespace tavrell::test;

namespace {

/// The user who posts: every right of posting unless a test takes one away.
class PostingAccess : public shell::RecordAccess {
public:
    // Tests remove single entries to see what a save demands. As the cases further down show, 27
    // is asked for on a client's account and 34 on another contact's.
    QSet<int> rights{rightIndex(Right::Accounts), rightIndex(Right::AccessToPostingOfTransactions), 27, 34};
    int userId() const override { return 5; }
    bool hasRight(Right right) const override { return rights.contains(rightIndex(right)); }
    Visibility visibility() const override { return Visibility::everyone(); }
    QString employeeName(int) const override { return {}; }
};

/// Product type codes of the test office and their security types.
constexpr int StockCode = 3;
constexpr int OptionCode = 7;
constexpr int BondCode = 5;
constexpr int MortgageCode = 8;

// Gives midnight at the start of that day, so stored dates can be compared by day. The dates move
// with the day of the run, which keeps them in the past as posting requires.
QDateTime daysAgo(int days) { return QDate::currentDate().addDays(-days).startOfDay(); }

// Holds one dialog at a time together with the cursor it works on. The helpers act on `dialog`, so
// one of the open functions, or a test that builds the dialog itself, must have run before they
// are used.
class PostingDialogTest : public PostingDbTest {
protected:
    void SetUp() override
    {
        PostingDbTest::SetUp();
        // A skip or fatal failure in the base set-up returns from that function alone. Without
        // this check the code below would go on to use an office and a database that may not have
        // been made.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Each row ties a product type code to a security type through the Map column: code 7
        // means an option, for example. The rows have to be in the table before the product types
        // are loaded from the cache below.
        for (auto [text, code, type] : {std::tuple{"Stocks", StockCode, SecurityType::CommonStock},
                                        std::tuple{"Options", OptionCode, SecurityType::Option},
                                        std::tuple{"Bonds", BondCode, SecurityType::CorporateBond},
                                        std::tuple{"Mortgages", MortgageCode, SecurityType::Mortgage}})
            db().Execute("INSERT INTO choices (tag, Descrpn, idx, Map) VALUES ('prodtypes', ?, ?, ?)",
                         {QString::fromLatin1(text), code, int(type)});
        choices = std::make_unique<ChoiceCache>(db());
        LoadProductTypes(*choices);
        // The office already has its stock product, so it is given the stock code here instead of
        // being created with one like the three products that follow.
        db().Execute("UPDATE products SET prod_cat_sectype = ? WHERE id = ?", {StockCode, office->stock});
        option = product("IBMOPT", OptionCode);
        bond = product("BOND", BondCode);
        mortgage = product("GNMA", MortgageCode);
        client = contact("Client");
        prospect = contact("Prospect");
        acct = account(client);
        // The lookup scope and the record access are set through free functions and so outlast the
        // fixture object. The access is a pointer to a member of this fixture, which is why
        // TearDown takes both back.
        controls::setLookupScopeSource([] { return controls::LookupScope{{}, Visibility::everyone()}; });
        shell::setRecordAccess(&access);
    }
    void TearDown() override
    {
        // The dialog goes before the cursor it was loaded from, and both go before the base class
        // takes down the database. The access pointer is cleared while the object it points to
        // still exists.
        dialog.reset();
        rs.reset();
        shell::setRecordAccess(nullptr);
        controls::setLookupScopeSource({});
        choices.reset();
        PostingDbTest::TearDown();
    }

    // Returns the new product's id. The symbol is what `chooseProduct` later types, and the code
    // selects the security type through the choices rows written in SetUp.
    qint32 product(const char* symbol, int code)
    {
        return qint32(db().insertReturningKey("INSERT INTO products (symbol, prod_cat_sectype) VALUES (?, ?)",
                                              {QString::fromLatin1(symbol), code}));
    }
    // The contact belongs to user 5, the same id that `PostingAccess` reports. The person type is
    // what tells a client's account from a prospect's when the rights are checked.
    int contact(const char* persType)
    {
        return int(db().insertReturningKey("INSERT INTO clients (Name, userid, PersType) VALUES (?, 5, ?)",
                                           {QStringLiteral("Holder"), QString::fromLatin1(persType)}));
    }
    qint32 account(int owner, const AccountSetup& setup = {})
    {
        // The office creates the account without one of these contacts as owner, so the owner is
        // written afterwards.
        const qint32 id = office->account(setup);
        db().Execute("UPDATE files SET ownerid = ? WHERE id = ?", {owner, id});
        return id;
    }

    /// The dialog on a new row of `accountId`, on the cursor Tools > Post opens it with.
    void openNew(qint32 accountId)
    {
        // Replaces the cursor before the dialog. A test that opens twice should therefore reset
        // `dialog` first, or the earlier dialog would outlive the cursor it was loaded from.
        rs = db().openForNewRows("trans");
        rs->AddNew();
        rs->setCols("acc_id", accountId);
        dialog = std::make_unique<frmPosting>(db(), access, *choices);
        ASSERT_TRUE(dialog->load(*rs, frmPosting::New));
        ASSERT_TRUE(showActive(dialog.get()));
    }
    /// The dialog on the stored trade `id`, as the trades grid's Edit opens it.
    void openEdit(qint32 id)
    {
        // The cursor holds every trade of the account, like the grid's list, and FindFirst moves
        // it to the one to edit. An ASSERT that fails here leaves this helper but not the test
        // that called it.
        rs = db().OpenRecordset("SELECT * FROM trans WHERE acc_id = (SELECT acc_id FROM trans WHERE id = ?)", {id});
        ASSERT_TRUE(rs->FindFirst(QStringLiteral("id = %1").arg(id)));
        dialog = std::make_unique<frmPosting>(db(), access, *choices);
        ASSERT_TRUE(dialog->load(*rs, frmPosting::Edit));
        ASSERT_TRUE(showActive(dialog.get()));
    }

    /// Types into a box and leaves it with Tab, as a user does.
    void enter(controls::vText* box, const QString& text)
    {
        // Delete empties the box before typing, so an empty `text` leaves it empty: `keyClicks`
        // sends nothing for an empty string. Tab takes the focus away, which is the moment the box
        // reads its text.
        box->field()->setFocus();
        box->field()->selectAll();
        QTest::keyClick(box->field(), Qt::Key_Delete);
        QTest::keyClicks(box->field(), text);
        QTest::keyClick(box->field(), Qt::Key_Tab);
    }
    void chooseProduct(const char* symbol)
    {
        // The product is looked up from the typed symbol when Tab leaves the field, so symbols
        // used in a test should name one product.
        QLineEdit* field = dialog->txtProduct->txtField();
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, QString::fromLatin1(symbol));
        QTest::keyClick(field, Qt::Key_Tab);
    }
    void chooseAccount(qint32 id)
    {
        // Types the account number stored for `id`, since the field takes what a user knows and
        // not the key.
        QLineEdit* field = dialog->txtAccount->txtField();
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, db().scalar("SELECT accnum FROM files WHERE id = ?", {id}).toString());
        QTest::keyClick(field, Qt::Key_Tab);
    }
    /// Picks a type from the list as a click on its entry does.
    void chooseType(TransType type)
    {
        // `setCurrentIndex` does not emit `activated`, which Qt keeps for a choice made by the
        // user. It is emitted by hand so that the dialog reacts as it does to a click.
        const int index = dialog->cmbTransaction->findData(int(type));
        ASSERT_GE(index, 0);
        dialog->cmbTransaction->setCurrentIndex(index);
        emit dialog->cmbTransaction->activated(index);
    }
    void click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

    QString shown(controls::vText* box) { return box->field()->text(); }
    int tradeRows(int type) { return db().scalar("SELECT COUNT(*) FROM trans WHERE typeoftrans = ?", {type}).toInt(); }
    // Gives 0 when there is no row of the type, because MAX is then null. Tests that need the row
    // to exist check for an id above 0.
    qint32 lastId(int type) { return db().scalar("SELECT MAX(id) FROM trans WHERE typeoftrans = ?", {type}).toInt(); }
    QVariant column(qint32 id, const char* name)
    {
        // A column name cannot be bound as a parameter, so it is put into the SQL text; the
        // callers pass literals. The query is new for each call and so shows what is stored now,
        // not what the dialog's cursor holds.
        return db().OpenRecordset(QStringLiteral("SELECT %1 FROM trans WHERE id = ?").arg(QLatin1String(name)), {id})
            ->Cols(QString::fromLatin1(name));
    }
    /// A purchase stored as posting stores it.
    qint32 posted(qint32 account, qint32 prod, TransType type, double quantity, const char* unit, int code,
                  const QDateTime& date = daysAgo(30))
    {
        // The quantity is in units, also for options: 300 stands for 3 contracts. The type code is
        // set by hand because the dialog, which would fill it in, is not involved.
        Transaction t = PostingOffice::trade(account, prod, type, quantity, unit, date);
        t.nSecyType = code;
        // No row has id 0, so this gives an empty cursor with the table's columns, to which the
        // new trade is added.
        auto row = db().OpenRecordset("SELECT * FROM trans WHERE id = 0");
        EXPECT_TRUE(nXferContainerToTransRecSet(*row, t, /*addNew*/ true));
        EXPECT_EQ(PostTheTrade(db(), *row, QDate::currentDate(), office->ids), PostingResult::Done);
        // Takes the highest id in the table. That is the trade itself as long as posting adds no
        // further row behind it, so the helper suits accounts that keep free cash.
        return db().scalar("SELECT MAX(id) FROM trans").toInt();
    }

    /// A purchase of 1000 BOND at 0.98 with its accrued interest, posted through the dialog.
    qint32 postBond(qint32 account, const char* interest)
    {
        // The trade costs 1000 x 0.98 = 980, and the interest comes on top of it as a row of its
        // own. The id returned is that of the purchase, not of the interest row.
        openNew(account);
        chooseProduct("BOND");
        enter(dialog->txtQuantity, "1000");
        enter(dialog->txtPrice, "0.98");
        enter(dialog->txtAccInterest, QString::fromLatin1(interest));
        click(dialog->cmdPostandClose);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        dialog.reset();
        return lastId(int(TransType::Purchase));
    }
    /// The quantities of the account's interest rows, smallest first.
    QList<double> interestOf(qint32 account)
    {
        // Interest paid is stored as a negative quantity and interest received as a positive one.
        // Two payments of 15 and 20 therefore come back as -20, -15.
        QList<double> rows;
        db().readRows("SELECT bsquant FROM trans WHERE typeoftrans = ? AND acc_id = ? ORDER BY bsquant",
                      {int(TransType::InterestIncome), account}, [&rows](QSqlQuery& q) {
                          while (q.next())
                              rows << q.value(0).toDouble();
                      });
        return rows;
    }

    PostingAccess access;
    // Collects the texts of message boxes and hands out answers set beforehand. Tests clear it
    // before the step they look at, so that messages from filling in the fields do not count.
    ScriptedMessages messages;
    std::unique_ptr<ChoiceCache> choices;
    std::unique_ptr<RecSet> rs;
    // Declared after the cursor, the choices and the access, so that even without TearDown it
    // would be destroyed before them.
    std::unique_ptr<frmPosting> dialog;
    qint32 option = 0, bond = 0, mortgage = 0, acct = 0;
    int client = 0, prospect = 0;
};
TAVRELL_BOTH_ENGINES(PostingDialogTest);

// Checks the state of an untouched dialog. It shows today's date and the row's account, with a
// purchase selected and no product.
TEST_P(PostingDialogTest, ANewTradeOpensWithItsDefaults)
{
    openNew(acct);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Post Trade"));
    EXPECT_EQ(dialog->txtDate->text().toDateTime().date(), QDate::currentDate());
    EXPECT_EQ(dialog->txtAccount->txtField()->text(), QStringLiteral("A-1"));
    EXPECT_TRUE(dialog->txtProduct->txtField()->text().isEmpty());
    EXPECT_EQ(dialog->cmbTransaction->currentText(), QStringLiteral("Purchase"));
    // One of the amounts is worked out from the others, and the selected option says which. At the
    // start that is the net value, so its box is locked while the quantity can be typed.
    EXPECT_TRUE(dialog->optNetValue->isChecked());
    EXPECT_TRUE(dialog->txtNetValue->Locked());
    EXPECT_FALSE(dialog->txtQuantity->Locked());
    for (controls::vText* box : {dialog->txtQuantity, dialog->txtPrice, dialog->txtNetValue, dialog->txtCommission})
        EXPECT_EQ(box->text().toString().toDouble(), 0.0) << shown(box).toStdString();
    EXPECT_TRUE(dialog->cmdPost->isVisible());
    // In a button text a double ampersand stands for one that is shown, while a single one marks a
    // shortcut key.
    EXPECT_EQ(dialog->cmdPostandClose->text(), QStringLiteral("&P&ost && Close"));
    // The lot choice, the mortgage factor and the carry date belong to other types or products, so
    // a plain purchase without a product hides them.
    EXPECT_FALSE(dialog->frameLots->isVisible());
    EXPECT_FALSE(dialog->txtMortgageFactor->isVisible());
    EXPECT_FALSE(dialog->txtCarryDate->isVisible());
}

// An account number nothing answers to is refused; the focus then went on
// to the product box with nothing marked. It comes back to the account box.
TEST_P(PostingDialogTest, AnUnknownAccountBringsTheFocusBackToTheAccountBox)
{
    openNew(acct);
    // Hides the fixture's member of the same name, so the assertions below read the messages
    // collected by this object.
    ScriptedMessages messages;
    QLineEdit* field = dialog->txtAccount->txtField();
    field->setFocus();
    field->selectAll();
    // Typed by hand, because `chooseAccount` can type only numbers that are stored.
    QTest::keyClicks(field, "NO-SUCH-9");
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_EQ(messages.texts(), QStringList{"Unknown account name/number."});
    EXPECT_EQ(QApplication::focusWidget(), field);
    EXPECT_TRUE(field->text().isEmpty());
    // An id of 0 means that no account is chosen: the refused text must not leave the row's former
    // account selected behind an empty box.
    EXPECT_EQ(dialog->txtAccount->id(), 0);
}

// The box counts contracts of 100 units while the table stores units, so the factor is applied in
// both directions: divided out when a trade is loaded, multiplied in when it is saved.
TEST_P(PostingDialogTest, OptionsAreEnteredInContracts)
{
    // A stored option trade of 300 shares shows 3 contracts.
    const qint32 stored = posted(acct, option, TransType::Purchase, 300, "2", OptionCode);
    openEdit(stored);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Edit Transaction"));
    EXPECT_FALSE(dialog->cmdPost->isVisible());
    EXPECT_EQ(dialog->cmdPostandClose->text(), QStringLiteral("&Save and Close"));
    EXPECT_EQ(shown(dialog->txtQuantity), QStringLiteral("3"));
    dialog.reset();

    // A new purchase of 2 contracts at 1.50 with 10.00 of fees.
    openNew(acct);
    chooseProduct("IBMOPT");
    enter(dialog->txtQuantity, "2");
    enter(dialog->txtPrice, "1.50");
    enter(dialog->txtFees, "10");
    // 2 contracts are 200 units; at 1.50 they cost 300, and the 10 of fees make 310.
    EXPECT_EQ(Currency::parse(dialog->txtNetValue->text().toString()), Currency::fromUnits(310))
        << shown(dialog->txtNetValue).toStdString();
    click(dialog->cmdPostandClose);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_FALSE(dialog->bCanceled);
    const qint32 id = lastId(int(TransType::Purchase));
    // Stored in units, with the fees in their own column and not worked into the quantity or the
    // price.
    EXPECT_EQ(column(id, "bsquant").toDouble(), 200.0);
    EXPECT_EQ(column(id, "sectype").toInt(), OptionCode);
    EXPECT_EQ(column(id, "miscfees").value<Currency>(), Currency::fromUnits(10));
}

TEST_P(PostingDialogTest, ATradeWhoseProductChangedTypeKeepsItsUnitsWhenEdited)
{
    // The trade was posted under one type and its product was then given the
    // other; an edit of its price alone keeps the units it holds.
    struct Case {
        // `units` is what the table holds before and after the edit, and `shownQuantity` is what
        // the box makes of it under the product's later type.
        const char* name;
        int postedCode;
        int laterCode;
        double units;
        const char* shownQuantity;
    };
    // 150 units read as 1.5 contracts once the product is an option, and saving turns them back
    // into 150. In the other direction 300 units that were 3 contracts are shown as 300.
    const Case cases[] = {
        {"a stock that became an option", StockCode, OptionCode, 150, "1.5"},
        {"an option that became a stock", OptionCode, StockCode, 300, "300"},
    };
    for (const Case& c : cases) {
        const qint32 prod = product("CHANGED", c.postedCode);
        const qint32 id = posted(acct, prod, TransType::Purchase, c.units, "2", c.postedCode);
        db().Execute("UPDATE products SET prod_cat_sectype = ? WHERE id = ?", {c.laterCode, prod});
        openEdit(id);
        EXPECT_EQ(shown(dialog->txtQuantity), QString::fromLatin1(c.shownQuantity)) << c.name;
        enter(dialog->txtPrice, "3");
        click(dialog->cmdPostandClose);
        EXPECT_TRUE(messages.texts().isEmpty()) << c.name << messages.texts().join('|').toStdString();
        EXPECT_EQ(column(id, "bsquant").toDouble(), c.units) << c.name;
        // The units stay, but the trade takes on the type code its product has now.
        EXPECT_EQ(column(id, "sectype").toInt(), c.laterCode) << c.name;
        dialog.reset();
        rs.reset();
        // Frees the symbol, because the next case creates another product under the same one.
        db().Execute("UPDATE products SET symbol = 'OLD' WHERE id = ?", {prod});
    }
}

// Choosing a product can replace a type that does not go with it. The type is therefore chosen
// first in each case, and the product second.
TEST_P(PostingDialogTest, ChoosingAProductTurnsTheType)
{
    struct Case {
        const char* name;
        TransType before;
        const char* product;
        const char* after;
    };
    // The first two types are replaced when an option is chosen, while Sale goes with options and
    // stocks alike and stays as it is.
    const Case cases[] = {
        {"Short Sale with an option", TransType::ShortSale, "IBMOPT", "Option Write"},
        {"Deliver In with an option", TransType::DeliverIn, "IBMOPT", "Purchase"},
        {"Sale with an option", TransType::Sale, "IBMOPT", "Sale"},
        {"Sale with a stock", TransType::Sale, "STK", "Sale"},
    };
    for (const Case& c : cases) {
        openNew(acct);
        chooseType(c.before);
        chooseProduct(c.product);
        EXPECT_EQ(dialog->cmbTransaction->currentText(), QString::fromLatin1(c.after)) << c.name;
        dialog.reset();
    }
    // Option Expire turns into Sale when a stock is chosen after the option.
    openNew(acct);
    // The option has to be chosen before Option Expire, and the stock after it, so that the change
    // of product is what turns the type.
    chooseProduct("IBMOPT");
    chooseType(TransType::OptionExpire);
    chooseProduct("STK");
    EXPECT_EQ(dialog->cmbTransaction->currentText(), QStringLiteral("Sale"));
}

// Walks one dialog through several types and products and checks which fields appear and which
// values are set for the user. The steps build on each other, so their order matters.
TEST_P(PostingDialogTest, FieldsFollowTheType)
{
    openNew(acct);
    chooseProduct("STK");
    enter(dialog->txtPrice, "12.5");
    chooseType(TransType::FundsIn);
    EXPECT_FALSE(dialog->txtProduct->isVisible());
    EXPECT_FALSE(dialog->lblProduct->isVisible());
    // The price typed for the stock, 12.5, gives way to 1: funds are counted in money, so 500
    // units are worth 500.
    EXPECT_EQ(dialog->txtPrice->text().toString().toDouble(), 1.0) << shown(dialog->txtPrice).toStdString();

    // Back to Purchase first, because the product field is hidden under Funds In and could not
    // take the typed symbol.
    chooseType(TransType::Purchase);
    chooseProduct("IBMOPT");
    chooseType(TransType::OptionExercise);
    enter(dialog->txtQuantity, "4");
    // An exercise carries no price of its own, so the net value stays 0 although a quantity of 4
    // has been entered. It closes a position, which is why the lot choice appears.
    EXPECT_EQ(dialog->txtPrice->text().toString().toDouble(), 0.0);
    EXPECT_EQ(dialog->txtNetValue->text().toString().toDouble(), 0.0);
    EXPECT_TRUE(dialog->frameLots->isVisible());

    chooseType(TransType::Purchase);
    chooseProduct("STK");
    chooseType(TransType::DeliverIn);
    EXPECT_TRUE(dialog->txtCarryDate->isVisible());
    // The carry date starts at today, so a delivery without a date of its own is not left with an
    // empty box.
    EXPECT_EQ(dialog->txtCarryDate->text().toDateTime().date(), QDate::currentDate());

    // The type is still Deliver In here; it is the product that decides on the mortgage factor,
    // the accrued interest and the yield box.
    chooseProduct("GNMA");
    EXPECT_TRUE(dialog->txtMortgageFactor->isVisible());
    EXPECT_TRUE(dialog->txtAccInterest->isVisible());
    chooseProduct("BOND");
    EXPECT_FALSE(dialog->txtMortgageFactor->isVisible());
    EXPECT_TRUE(dialog->txtYTM->isVisible());
}

// Switching the amount to be worked out must change the locks and nothing else. The new choice
// takes effect with the next value that is entered.
TEST_P(PostingDialogTest, AmountOptionsLockTheirBoxWithoutRecalculating)
{
    openNew(acct);
    chooseProduct("STK");
    enter(dialog->txtQuantity, "10");
    enter(dialog->txtPrice, "5");
    // 10 units at 5 make 50. This is the value the quantity must be consistent with when the
    // choice is switched below.
    EXPECT_EQ(Currency::parse(dialog->txtNetValue->text().toString()), Currency::fromUnits(50));
    click(dialog->optQuantity);
    EXPECT_TRUE(dialog->txtQuantity->Locked());
    EXPECT_FALSE(dialog->txtPrice->Locked());
    EXPECT_FALSE(dialog->txtNetValue->Locked());
    EXPECT_EQ(dialog->txtQuantity->text().toString().toDouble(), 10.0);
    // Now the quantity is solved from the net value.
    enter(dialog->txtNetValue, "100");
    // The price is still 5, so a net value of 100 gives 100 / 5 = 20 units.
    EXPECT_EQ(dialog->txtQuantity->text().toString().toDouble(), 20.0);
    // Leaving the fees box with a net value recalculates; the fees are added to what is paid.
    enter(dialog->txtFees, "20");
    // Of the 100 paid, 20 are now fees, which leaves 80 for the units: 80 / 5 = 16.
    EXPECT_EQ(dialog->txtQuantity->text().toString().toDouble(), 16.0);
}

// The list depends on product, type and account, so the test changes one of them at a time and
// asks for the list again. The two lots differ in where they are held: 100 units with the office
// and 50 at the client's home.
TEST_P(PostingDialogTest, TheLotListAndItsMessages)
{
    const qint32 lot1 = posted(acct, office->stock, TransType::Purchase, 100, "10", StockCode, daysAgo(40));
    const qint32 home = posted(acct, office->stock, TransType::DeliverInToClient, 50, "11", StockCode, daysAgo(35));

    openNew(acct);
    chooseType(TransType::Sale);
    // Without a product there is nothing to list. The dialog must then fall back to FIFO, or a lot
    // choice without a list would remain selected.
    click(dialog->rbtnSelect);
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_EQ(messages.texts().front(), QStringLiteral("Need a valid security entered before the tax lots can be listed"));
    EXPECT_TRUE(dialog->rbtnFifo->isChecked());
    EXPECT_FALSE(dialog->ListView1->isVisible());
    messages.clear();

    // A lot wholly held at home is not listed for a Sale ...
    chooseProduct("STK");
    click(dialog->rbtnSelect);
    EXPECT_TRUE(messages.texts().isEmpty());
    ASSERT_TRUE(dialog->ListView1->isVisible());
    ASSERT_EQ(dialog->ListView1->topLevelItemCount(), 1);
    EXPECT_EQ(dialog->ListView1->topLevelItem(0)->text(1), QStringLiteral("100"));
    // Column 0 carries the lot's id as user data, and column 1 shows its quantity. The id is what
    // says which lot is meant, as two lots may show the same numbers.
    EXPECT_EQ(dialog->ListView1->topLevelItem(0)->data(0, Qt::UserRole).toInt(), lot1);
    // ... but is for Deliver Out From Client.
    chooseType(TransType::DeliverOutFromClient);
    // The type has changed since the lots were listed, so the button is clicked again to list
    // those of the new type.
    click(dialog->rbtnSelect);
    ASSERT_EQ(dialog->ListView1->topLevelItemCount(), 1);
    EXPECT_EQ(dialog->ListView1->topLevelItem(0)->data(0, Qt::UserRole).toInt(), home);
    EXPECT_EQ(dialog->ListView1->topLevelItem(0)->text(1), QStringLiteral("50"));
    // A double-click copies the lot's quantity.
    QCoreApplication::processEvents();
    QTreeWidgetItem* item = dialog->ListView1->topLevelItem(0);
    // The rectangle is empty for a row that is not laid out, and clicks at its centre would then
    // miss the lot.
    const QRect cell = dialog->ListView1->visualItemRect(item);
    ASSERT_TRUE(cell.isValid());
    // A double-click by hand begins with a single click, so one is sent first.
    QTest::mouseClick(dialog->ListView1->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(dialog->ListView1->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(dialog->txtQuantity->text().toString().toDouble(), 50.0);

    // Another account holds nothing.
    const qint32 empty = account(client);
    chooseType(TransType::Sale);
    chooseAccount(empty);
    click(dialog->rbtnSelect);
    // No clear is needed before this part, as the steps since the last one brought no message. The
    // count of 1 therefore belongs to the account without holdings.
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_EQ(messages.texts().front(), QStringLiteral("There is nothing to sell."));
    EXPECT_TRUE(dialog->rbtnFifo->isChecked());
}

// With "Select Lot to Close" chosen, a trade date typed key by key lists the
// lots of the day typed once the box is left. Each part that read as a day
// listed that day's lots: a part read as a day before any lot brought the
// message "There is nothing to sell." while typing, which took the keys still
// to come and turned the choice back to FIFO.
TEST_P(PostingDialogTest, TheSaleOfTheLastFractionOfALotLeavesNoLotOpen)
{
    // Sold in pieces whose sum a double cannot hold exactly (1.1 - 0.1 - 1
    // is a little above zero), or a few millionths short of the lot.
    struct Case {
        // `bought` is the size of the lot, and `sales` are the texts typed in one dialog after the
        // other.
        const char* name;
        double bought;
        QStringList sales;
    };
    // The third case leaves 12.12345679 - 12.123456 = 0.00000079 unsold. Such a rest counts as
    // nothing, and the lot must end at 0.
    const Case cases[] = {
        {"1.1 sold as 0.1 and 1", 1.1, {"0.1", "1"}},
        {"0.7 sold as 0.1 and 0.6", 0.7, {"0.1", "0.6"}},
        {"12.12345679 sold as 12.123456", 12.12345679, {"12.123456"}},
    };
    for (const Case& c : cases) {
        const qint32 lot = posted(acct, office->stock, TransType::Purchase, c.bought, "10", StockCode, daysAgo(10));
        // Each part is sold through a dialog of its own, so the second sale starts from the
        // quantity on hand that the first one stored.
        for (const QString& quantity : c.sales) {
            openNew(acct);
            chooseType(TransType::Sale);
            chooseProduct("STK");
            enter(dialog->txtQuantity, quantity);
            enter(dialog->txtPrice, "11");
            click(dialog->cmdPostandClose);
            EXPECT_TRUE(messages.texts().isEmpty()) << c.name << messages.texts().join('|').toStdString();
            dialog.reset();
            rs.reset();
        }
        // Compared exactly with 0: a tiny rest would be enough to keep the lot in the next list.
        EXPECT_EQ(column(lot, "qonhand").toDouble(), 0.0) << c.name;
        // The next sale's list of lots has none of it.
        openNew(acct);
        chooseType(TransType::Sale);
        chooseProduct("STK");
        click(dialog->rbtnSelect);
        QStringList listed;
        for (int i = 0; i < dialog->ListView1->topLevelItemCount(); ++i)
            listed << dialog->ListView1->topLevelItem(i)->text(1);
        EXPECT_TRUE(listed.isEmpty()) << c.name << " lists " << listed.join('|').toStdString();
        // Asking for a list without any lot may bring a message, which has no bearing on the
        // quantities tested here.
        messages.clear();
        dialog.reset();
        rs.reset();
        // Empties the table, so that the next case's sales can be taken from no lot but its own.
        db().Execute("DELETE FROM trans");
    }
}

TEST_P(PostingDialogTest, TheLotListShowsAQuantityAsTheQuantityBoxTakesIt)
{
    // A lot of a product that has become an option since it was bought is
    // listed in contracts, as the quantity box and saving count it; a lot
    // that is still a stock's stays in units (1.1 less 0.1 reads 1).
    const qint32 fund = product("FUND", StockCode);
    posted(acct, fund, TransType::Purchase, 1.1, "10", StockCode, daysAgo(10));
    // Posted without the dialog, so the type code must be set here. It brings the lot from 1.1
    // down to 1, a difference a double does not hold exactly.
    Transaction sale = PostingOffice::trade(acct, fund, TransType::Sale, 0.1, "11", daysAgo(5));
    sale.nSecyType = StockCode;
    auto row = db().OpenRecordset("SELECT * FROM trans WHERE id = 0");
    ASSERT_TRUE(nXferContainerToTransRecSet(*row, sale, /*addNew*/ true));
    ASSERT_EQ(PostTheTrade(db(), *row, QDate::currentDate(), office->ids), PostingResult::Done);
    const qint32 became = product("BECAME", StockCode);
    posted(acct, became, TransType::Purchase, 300, "2", StockCode, daysAgo(10));
    // Changed after posting, so the lot was stored as 300 units of a stock and is now to be listed
    // as 300 / 100 = 3 contracts.
    db().Execute("UPDATE products SET prod_cat_sectype = ? WHERE id = ?", {OptionCode, became});

    const std::pair<const char*, const char*> cases[] = {{"FUND", "1"}, {"BECAME", "3"}};
    for (const auto& [symbol, listed] : cases) {
        openNew(acct);
        chooseType(TransType::Sale);
        chooseProduct(symbol);
        click(dialog->rbtnSelect);
        ASSERT_EQ(dialog->ListView1->topLevelItemCount(), 1) << symbol;
        QTreeWidgetItem* lot = dialog->ListView1->topLevelItem(0);
        EXPECT_EQ(lot->text(1), QString::fromLatin1(listed)) << symbol;
        QCoreApplication::processEvents();
        const QPoint cell = dialog->ListView1->visualItemRect(lot).center();
        QTest::mouseClick(dialog->ListView1->viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseDClick(dialog->ListView1->viewport(), Qt::LeftButton, {}, cell);
        // The double-click copies the lot's quantity into the box. The text must be the same as in
        // the list, since saving reads the box in the same measure: 3 contracts and not 300.
        EXPECT_EQ(shown(dialog->txtQuantity), QString::fromLatin1(listed)) << symbol;
        EXPECT_TRUE(messages.texts().isEmpty()) << symbol << messages.texts().join('|').toStdString();
        dialog.reset();
        rs.reset();
    }
}

// Checks that nothing is listed or reported while the keys are still coming. The dialog takes the
// new date when Tab leaves the box, not before.
TEST_P(PostingDialogTest, ATypedTradeDateListsTheLotsOfTheDayWhenTheBoxIsLeft)
{
    const QDate bought = daysAgo(1).date();
    const qint32 lot = posted(acct, office->stock, TransType::Purchase, 100, "10", StockCode, bought.startOfDay());
    struct Case {
        const char* name;
        // `typed` is entered key by key, `messages` is what may appear after Tab, and `listed`
        // says whether the lot choice survives.
        QDate typed;
        QStringList messages;
        bool listed;
    };
    const Case cases[] = {
        {"the day of the lot", bought, {}, true},
        {"a day before any lot", QDate(2020, 6, 1), {QStringLiteral("There is nothing to sell.")}, false},
    };
    for (const Case& c : cases) {
        openNew(acct);
        chooseProduct("STK");
        chooseType(TransType::Sale);
        click(dialog->rbtnSelect);
        // The dialog opens with today's date, so yesterday's lot is listed before a date is typed.
        // This gives the second case something to lose.
        ASSERT_EQ(dialog->ListView1->topLevelItemCount(), 1) << c.name;
        messages.clear();
        QLineEdit* field = dialog->txtDate->field();
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, FormatShortDate(c.typed));
        // Asserted before Tab: a message at this point would mean that half a date had been read
        // as a day.
        EXPECT_TRUE(messages.texts().isEmpty()) << c.name << ": " << messages.texts().join('|').toStdString();
        EXPECT_EQ(field->text(), FormatShortDate(c.typed)) << c.name;
        QTest::keyClick(field, Qt::Key_Tab);
        EXPECT_EQ(dialog->txtDate->text().toDateTime().date(), c.typed) << c.name;
        EXPECT_EQ(messages.texts(), c.messages) << c.name;
        // With no lot on the day typed the choice goes back to FIFO and the list is hidden;
        // otherwise both stay as they were.
        EXPECT_EQ(dialog->rbtnSelect->isChecked(), c.listed) << c.name;
        EXPECT_EQ(dialog->ListView1->isVisible(), c.listed) << c.name;
        if (c.listed) {
            ASSERT_EQ(dialog->ListView1->topLevelItemCount(), 1) << c.name;
            EXPECT_EQ(dialog->ListView1->topLevelItem(0)->data(0, Qt::UserRole).toInt(), lot) << c.name;
        }
        dialog.reset();
        rs.reset();
    }
}

// A lot bought before a 2-for-1 split is stored in today's units with its
// traded price kept. Listed for a close, it shows the quantity and the price
// of the close's day: before the split as traded, after it in the split's
// units, whichever day the close is dated.
TEST_P(PostingDialogTest, TheLotListShowsALotsPriceOfTheClosesDay)
{
    // The lot is bought 20 days before the split, so closes can be dated on either side of it.
    posted(acct, office->stock, TransType::Purchase, 100, "10", StockCode, daysAgo(40));
    db().Execute("INSERT INTO split (prod_id, split_date, quantfactor, basisfactor, rounding, decimals) "
                 "VALUES (?, ?, 2, 1, ?, 0)",
                 {office->stock, daysAgo(20), false});
    // The split was inserted by plain SQL, which tells the posting code nothing. This call makes
    // the product's lots follow it before the dialog reads them.
    productSplitsChanged(db(), office->stock, QDate());
    const auto price = [](const char* unit) {
        // Formats the expected price with the four decimals the list shows. `parse` gives an
        // optional that is dereferenced unchecked, so the texts passed in must be valid prices.
        return FormatFieldValue(QVariant::fromValue(*Price::parse(QString::fromLatin1(unit))), FieldType::Currency, 4,
                                true);
    };
    openNew(acct);
    chooseType(TransType::Sale);
    chooseProduct("STK");
    click(dialog->rbtnSelect);
    struct Case { const char* name; QDate day; const char* quantity; QString price; };
    // The lot is worth the same in each line: 100 x 10 before the split and 200 x 5 after it, both
    // 1000.
    const Case cases[] = {
        {"a close before the split", daysAgo(30).date(), "100", price("10")},
        {"a close after it", daysAgo(10).date(), "200", price("5")},
        {"a close today", QDate::currentDate(), "200", price("5")},
    };
    for (const Case& c : cases) {
        // The same dialog serves the three cases. The lot choice stays selected while the date
        // changes, so leaving the date box is enough to list the lots again.
        enter(dialog->txtDate, FormatShortDate(c.day));
        ASSERT_TRUE(dialog->ListView1->isVisible()) << c.name;
        ASSERT_EQ(dialog->ListView1->topLevelItemCount(), 1) << c.name;
        const QTreeWidgetItem* row = dialog->ListView1->topLevelItem(0);
        EXPECT_EQ(row->text(1), QString::fromLatin1(c.quantity)) << c.name;
        EXPECT_EQ(row->text(2), c.price) << c.name;
    }
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
}

// While a sale is edited, its own effect on the lots has to be taken out. Otherwise the list would
// offer less than the edited sale may close.
TEST_P(PostingDialogTest, AnEditedSaleShowsTheLotsWithoutItself)
{
    posted(acct, office->stock, TransType::Purchase, 100, "10", StockCode, daysAgo(40));
    const qint32 lot2 = posted(acct, office->stock, TransType::Purchase, 60, "12", StockCode, daysAgo(30));
    Transaction sale = PostingOffice::trade(acct, office->stock, TransType::Sale, 40, "15", daysAgo(10));
    sale.nSecyType = StockCode;
    // The sale names the second lot, which holds 60 - 40 = 20 once it is posted. The list must
    // show 60.
    sale.lBuyID = lot2;
    office->post(sale);
    const qint32 saleId = lastId(int(TransType::Sale));

    openEdit(saleId);
    // A stored sale that names its lot opens with the lot choice selected and that lot current.
    EXPECT_TRUE(dialog->rbtnSelect->isChecked());
    ASSERT_EQ(dialog->ListView1->topLevelItemCount(), 2);
    EXPECT_EQ(dialog->ListView1->currentItem()->data(0, Qt::UserRole).toInt(), lot2);
    // The named lot as it stood before the sale.
    EXPECT_EQ(dialog->ListView1->currentItem()->text(1), QStringLiteral("60"));
}

// These types are written by the program and are not offered in the dialog's list, so the dialog
// falls back to Purchase when it is opened on one. The rows are inserted by SQL because they
// cannot be entered through the dialog.
TEST_P(PostingDialogTest, TheProgramsOwnTypesOpenAsPurchase)
{
    for (TransType type : {TransType::Reinvestment, TransType::Split, TransType::LoanPrincipal}) {
        const qint32 id = qint32(db().insertReturningKey(
            "INSERT INTO trans (acc_id, prod_id, typeoftrans, transdate, bsquant, origmortfactor) VALUES (?, ?, ?, ?, 1, 1)",
            {acct, office->stock, int(type), daysAgo(5)}));
        openEdit(id);
        EXPECT_EQ(dialog->cmbTransaction->currentText(), QStringLiteral("Purchase")) << int(type);
        dialog.reset();
    }
}

// Each case fills a fresh dialog with one thing wrong and expects the message for it. A refusal
// leaves the dialog open, marks it cancelled and stores nothing.
TEST_P(PostingDialogTest, RefusedEntriesKeepTheDialogOpen)
{
    struct Case {
        const char* name;
        // Runs after `openNew`. It reaches the dialog through the fixture, so it works on the one
        // opened for its case.
        std::function<void()> enterTrade;
        const char* message;
    };
    const Case cases[] = {
        {"tomorrow",
         [this] {
             chooseProduct("STK");
             enter(dialog->txtQuantity, "1");
             // Set directly instead of typed; the check when saving has to catch the date
             // whichever way it got there.
             dialog->txtDate->setText(QDate::currentDate().addDays(1));
         },
         "Trades canNOT be posted with a date into the future."},
        {"no product",
         [this] { enter(dialog->txtQuantity, "1"); },
         "You must enter a product."},
        {"quantity 0", [this] { chooseProduct("STK"); },
         "Transactions can only be posted with positive values."},
        {"negative commission",
         [this] {
             // A quantity is entered too, so that the negative commission is what gets refused.
             chooseProduct("STK");
             enter(dialog->txtQuantity, "1");
             enter(dialog->txtCommission, "-1");
         },
         "Transactions can only be posted with positive values."},
        {"mortgage factor 1.01",
         [this] {
             chooseProduct("GNMA");
             enter(dialog->txtQuantity, "1");
             enter(dialog->txtMortgageFactor, "1.01");
         },
         "Only values greater than 0.0 and less than or equal to 1.0 are acceptable"},
        {"an option delivered in",
         [this] {
             // The option comes first and the type second. The other way round, choosing the
             // option would turn Deliver In into Purchase and there would be nothing to refuse.
             chooseProduct("IBMOPT");
             chooseType(TransType::DeliverIn);
             enter(dialog->txtQuantity, "1");
         },
         "Only OPTION specific transactions may be posted with an option."},
        {"a stock written as an option",
         [this] {
             // Again the product before the type, so that the unsuitable pair is still there when
             // the trade is saved.
             chooseProduct("STK");
             chooseType(TransType::OptionWrite);
             enter(dialog->txtQuantity, "1");
         },
         "The transaction select is only applicable to a Product that is an Option."},
        {"a chosen lot not selected",
         [this] {
             posted(acct, office->stock, TransType::Purchase, 10, "1", StockCode);
             chooseProduct("STK");
             chooseType(TransType::Sale);
             click(dialog->rbtnSelect);
             // Takes the selection away and leaves the lot choice on, so the trade says that a lot
             // was chosen without naming one.
             dialog->ListView1->setCurrentItem(nullptr);
             enter(dialog->txtQuantity, "1");
         },
         "You need to select a lot from the listbox."},
    };
    for (const Case& c : cases) {
        openNew(acct);
        c.enterTrade();
        // Counted after the entries, because one case posts a lot of its own while filling in the
        // dialog.
        const int before = db().scalar("SELECT COUNT(*) FROM trans").toInt();
        messages.clear();
        click(dialog->cmdPostandClose);
        ASSERT_FALSE(messages.texts().isEmpty()) << c.name;
        EXPECT_EQ(messages.texts().front(), QString::fromLatin1(c.message)) << c.name;
        EXPECT_TRUE(dialog->isVisible()) << c.name;
        EXPECT_TRUE(dialog->bCanceled) << c.name;
        EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM trans").toInt(), before) << c.name;
        dialog.reset();
    }
}

// A date box empties a text it cannot read when it is left. Typed so, the
// trade or carry date is refused as no valid date and shown again as typed;
// the dialog had asked for a date as if the box had been left empty.
TEST_P(PostingDialogTest, ADateTypedSoThatItDoesNotReadIsRefusedAsTyped)
{
    // `carry` selects the box that receives the unreadable text. The carry date case needs a
    // delivery, since a purchase hides that box.
    struct Case {
        const char* name;
        bool carry;
        const char* message;
    };
    const Case cases[] = {
        {"trade date", false, "You must enter a VALID date."},
        {"carry date", true, "You must enter a VALID carry date."},
    };
    // February has no 31st day, so the text has the form of a date but cannot be read as one.
    const QString wrong = QStringLiteral("2/31/2024");
    for (const Case& c : cases) {
        openNew(acct);
        chooseProduct("STK");
        if (c.carry)
            chooseType(TransType::DeliverIn);
        enter(dialog->txtQuantity, "1");
        enter(dialog->txtPrice, "2");
        if (c.carry)
            enter(dialog->txtCarryPrice, "2");
        controls::vText* box = c.carry ? dialog->txtCarryDate : dialog->txtDate;
        enter(box, wrong);
        const int before = db().scalar("SELECT COUNT(*) FROM trans").toInt();
        // Saved twice without touching the box. The refusal shows the typed text again, and the
        // second attempt must still see it as unreadable and not as empty.
        for (int press = 0; press < 2; ++press) {
            messages.clear();
            click(dialog->cmdPostandClose);
            EXPECT_EQ(messages.texts(), QStringList{QString::fromLatin1(c.message)}) << c.name << " " << press;
            EXPECT_EQ(shown(box), wrong) << c.name << " " << press;
            // The focus goes to the box that was refused, so the user can correct the text at
            // once.
            EXPECT_EQ(QApplication::focusWidget(), box->field()) << c.name << " " << press;
            EXPECT_TRUE(dialog->isVisible()) << c.name;
        }
        EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM trans").toInt(), before) << c.name;
        // Emptied by the user, the box is asked for as empty.
        enter(box, "");
        messages.clear();
        click(dialog->cmdPostandClose);
        // The trade date has a message of its own for an empty box; the carry date uses the same
        // one for an empty and for an unreadable text.
        EXPECT_EQ(messages.texts(),
                  QStringList{c.carry ? QStringLiteral("You must enter a VALID carry date.")
                                      : QStringLiteral("You must enter a date.")})
            << c.name;
        dialog.reset();
        rs.reset();
    }
}

// The first day accepted is 1 January 1920, for the trade date and the carry date alike. The cases
// take the day itself, the day before and a far earlier one, through the ways of opening the
// dialog.
TEST_P(PostingDialogTest, DatesBeforeTheFirstTradeDayAreRefusedInEveryMode)
{
    const QString first = FormatShortDate(QDate(1920, 1, 1));
    const QString tradeDate = QStringLiteral("Trades canNOT be posted with a date before %1.").arg(first);
    const QString carryDate = QStringLiteral("The carry date canNOT be before %1.").arg(first);
    // Edited by one of the cases. It also serves the refused cases as a row that must come out
    // unchanged.
    const qint32 stored = posted(acct, office->stock, TransType::Purchase, 10, "1", StockCode);
    enum class Mode { New, Edit, WhatIf };
    struct Case {
        const char* name;
        Mode mode;
        QDate date;
        QDate carry; ///< invalid: a purchase, no carry fields
        QString message; ///< empty: accepted
    };
    const Case cases[] = {
        {"a trade of 1700", Mode::New, QDate(1700, 7, 4), {}, tradeDate},
        {"the day before the first", Mode::New, QDate(1919, 12, 31), {}, tradeDate},
        {"an edit moved to 1700", Mode::Edit, QDate(1700, 7, 4), {}, tradeDate},
        {"a what-if of 1700", Mode::WhatIf, QDate(1700, 7, 4), {}, tradeDate},
        {"a delivery carried from 1700", Mode::New, QDate(2024, 1, 2), QDate(1700, 7, 4), carryDate},
        {"the first day itself", Mode::New, QDate(1920, 1, 1), {}, {}},
        {"a delivery carried from the first day", Mode::New, QDate(2024, 1, 2), QDate(1920, 1, 1), {}},
    };
    for (const Case& c : cases) {
        switch (c.mode) {
        case Mode::New: openNew(acct); break;
        case Mode::Edit: openEdit(stored); break;
        // A what-if is loaded from a Transaction and not from a cursor, so the dialog is built
        // here instead of through one of the helpers.
        case Mode::WhatIf: {
            dialog = std::make_unique<frmPosting>(db(), access, *choices);
            Transaction one;
            one.lAcctID = acct;
            ASSERT_TRUE(dialog->loadWhatIf(one, frmPosting::WhatIf)) << c.name;
            ASSERT_TRUE(showActive(dialog.get())) << c.name;
            break;
        }
        }
        // The edited trade already has its product, quantity and price; a case in that mode
        // changes the date alone.
        if (c.mode != Mode::Edit) {
            chooseProduct("STK");
            if (c.carry.isValid())
                chooseType(TransType::DeliverIn);
            enter(dialog->txtQuantity, "1");
            enter(dialog->txtPrice, "2");
        }
        enter(dialog->txtDate, FormatShortDate(c.date));
        // The carry fields exist for a delivery only, and a valid carry date in the case is what
        // marks it as one.
        if (c.carry.isValid()) {
            enter(dialog->txtCarryPrice, "2");
            enter(dialog->txtCarryDate, FormatShortDate(c.carry));
        }
        const int before = db().scalar("SELECT COUNT(*) FROM trans").toInt();
        messages.clear();
        click(dialog->cmdPostandClose);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(messages.texts().isEmpty()) << c.name << ": " << messages.texts().join('|').toStdString();
            EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM trans").toInt(), before + 1) << c.name;
            // The type follows from the case, since a delivery and a purchase are looked up under
            // different type numbers.
            const qint32 id = lastId(int(c.carry.isValid() ? TransType::DeliverIn : TransType::Purchase));
            EXPECT_EQ(column(id, "transdate").toDateTime().date(), c.date) << c.name;
            if (c.carry.isValid()) {
                EXPECT_EQ(column(id, "carrydate").toDateTime().date(), c.carry) << c.name;
            }
        } else {
            EXPECT_EQ(messages.texts(), QStringList{c.message}) << c.name;
            EXPECT_TRUE(dialog->isVisible()) << c.name;
            EXPECT_TRUE(dialog->bCanceled) << c.name;
            controls::vText* focused = c.carry.isValid() ? dialog->txtCarryDate : dialog->txtDate;
            EXPECT_EQ(QApplication::focusWidget(), focused->field()) << c.name;
            EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM trans").toInt(), before) << c.name;
            // The stored purchase keeps its date of 30 days ago. This matters for the edit case,
            // where the row count alone would not show a change.
            EXPECT_EQ(column(stored, "transdate").toDateTime().date(), daysAgo(30).date()) << c.name;
        }
        dialog.reset();
        rs.reset();
    }
}

// Amounts have upper limits, and a value beyond one must be refused by name before anything is
// written. The cases exceed the price, the net value, the quantity and the commission in turn.
TEST_P(PostingDialogTest, EntriesThatCannotBeHeldAreRefusedAndNothingIsStored)
{
    struct Case {
        const char* name;
        const char* quantity;
        const char* price;
        const char* commission;
        const char* message;
    };
    const QString largest = QStringLiteral("922,337,203,685,477.58");
    // In the second case the price itself still fits, but 100,000 times 92,233,720,368 is about
    // 9.2 quadrillion, ten times the largest amount. The refusal therefore names the net value and
    // not the price.
    const Case cases[] = {
        {"a price of 1e12", "100", "1000000000000", "0",
         "\"Price\" is larger than the office can hold: the largest price is 92,233,720,368.54775807."},
        {"100,000 units at 92,233,720,368", "100000", "92233720368", "0",
         "\"Net Value\" is larger than the office can hold: the largest amount is 922,337,203,685,477.58."},
        {"1e12 units at 1,000,000", "1000000000000", "1000000", "0",
         "\"Net Value\" is larger than the office can hold: the largest amount is 922,337,203,685,477.58."},
        {"a quantity of 1e21", "1000000000000000000000", "50", "0",
         "\"Quantity\" is larger than the office can hold: the largest is 922,337,203,685,477.58."},
        {"a commission of 1e15", "1", "1", "1000000000000000",
         "\"Commission\" is larger than the office can hold: the largest amount is 922,337,203,685,477.58."},
    };
    for (const Case& c : cases) {
        // Cash and row count are taken before the dialog opens, so a trade stored in part would
        // show in one of them.
        const Currency cashBefore = office->cash(acct);
        const int before = db().scalar("SELECT COUNT(*) FROM trans").toInt();
        openNew(acct);
        chooseProduct("STK");
        enter(dialog->txtQuantity, QString::fromLatin1(c.quantity));
        enter(dialog->txtPrice, QString::fromLatin1(c.price));
        enter(dialog->txtCommission, QString::fromLatin1(c.commission));
        // Drops what came up while the values were typed; the count of one below is about the
        // save.
        messages.clear();
        click(dialog->cmdPostandClose);
        ASSERT_EQ(messages.texts().size(), 1) << c.name << ": " << messages.texts().join('|').toStdString();
        EXPECT_EQ(messages.texts().front(), QString::fromLatin1(c.message)) << c.name;
        EXPECT_TRUE(dialog->isVisible()) << c.name;
        EXPECT_TRUE(dialog->bCanceled) << c.name;
        EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM trans").toInt(), before) << c.name;
        EXPECT_EQ(office->cash(acct), cashBefore) << c.name;
        dialog.reset();
    }
}

// The limit itself must be accepted. Its 19 digits are more than a double can hold, so the
// comparison succeeds only if the typed price reaches the column without being rounded on the way.
TEST_P(PostingDialogTest, APriceOfTheLargestHeldIsPostedAsTyped)
{
    openNew(acct);
    chooseProduct("STK");
    enter(dialog->txtQuantity, "1");
    enter(dialog->txtPrice, "92233720368.54775807");
    click(dialog->cmdPostandClose);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(column(lastId(int(TransType::Purchase)), "unitprice").value<Price>(), Price::largest());
}

// A failed read must stop the save. If it passed for a product without a type, the trade would be
// stored with security type 0.
TEST_P(PostingDialogTest, AProductThatCannotBeReadIsAnErrorNotAProductWithoutAType)
{
    openNew(acct);
    chooseProduct("BOND");
    enter(dialog->txtQuantity, "10");
    enter(dialog->txtPrice, "0.98");
    // The product's type can no longer be read when the trade is saved.
    db().Execute("ALTER TABLE products RENAME COLUMN prod_cat_sectype TO sectype_gone");
    // The column was renamed after the product had been chosen, so the failure can come up only in
    // the save.
    messages.clear();
    click(dialog->cmdPostandClose);
    ASSERT_EQ(messages.texts().size(), 1) << messages.texts().join('|').toStdString();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->bCanceled);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM trans").toInt(), 0) << "nothing stored with security type 0";
    // Gives the column its name back, so that the table is whole again when the test ends.
    db().Execute("ALTER TABLE products RENAME COLUMN sectype_gone TO prod_cat_sectype");
}

// Short Sale chosen after the option stays in the list as it is, unlike a Short Sale that was
// there before the option was chosen. The change to Option Write is then made by the save.
TEST_P(PostingDialogTest, AShortSaleOfAnOptionIsStoredAsOptionWrite)
{
    openNew(acct);
    chooseProduct("IBMOPT");
    chooseType(TransType::ShortSale); // the save turns it into Option Write
    EXPECT_EQ(dialog->cmbTransaction->currentText(), QStringLiteral("Short Sale"));
    enter(dialog->txtQuantity, "3");
    enter(dialog->txtPrice, "2");
    click(dialog->cmdPostandClose);
    EXPECT_FALSE(dialog->isVisible());
    const qint32 id = lastId(int(TransType::OptionWrite));
    // Shows that the row was found under Option Write; with no such row `lastId` gives 0.
    ASSERT_GT(id, 0);
    EXPECT_EQ(column(id, "bsquant").toDouble(), 300.0);
}

TEST_P(PostingDialogTest, FundsInWithoutACashFundStoresNothing)
{
    // Funds are posted to the product with this symbol. Without it there is no product to store
    // the trade under, and the save has to be refused.
    db().Execute("DELETE FROM products WHERE symbol = '***CASH***'");
    openNew(acct);
    chooseType(TransType::FundsIn);
    enter(dialog->txtQuantity, "500");
    click(dialog->cmdPostandClose);
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_EQ(messages.texts().front(),
              QStringLiteral("The designated Cash Fund for transactions is missing.  Can't Post this transaction."));
    EXPECT_EQ(tradeRows(int(TransType::FundsIn)), 0);
    EXPECT_TRUE(dialog->isVisible());
}

// No product is entered, as the field is hidden for this type. The save puts in the cash product,
// and at a price of 1 the quantity of 500 raises the cash by 500.
TEST_P(PostingDialogTest, FundsInIsPostedToTheCashFund)
{
    openNew(acct);
    chooseType(TransType::FundsIn);
    enter(dialog->txtQuantity, "500");
    click(dialog->cmdPostandClose);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    const qint32 id = lastId(int(TransType::FundsIn));
    ASSERT_GT(id, 0);
    EXPECT_EQ(column(id, "prod_id").toInt(), office->ids.cashProductId);
    EXPECT_EQ(office->cash(acct), Currency::fromUnits(500));
}

// Interest entered with a bond trade is stored as a second row. Its sign follows the direction of
// the money: paid on a purchase, received on a sale.
TEST_P(PostingDialogTest, ABondTradeBringsItsAccruedInterest)
{
    struct Case {
        const char* name;
        TransType type;
        double interest;
    };
    // The purchase comes first, because the sale in the second case closes the 1000 units it
    // leaves.
    const Case cases[] = {{"purchase", TransType::Purchase, -12.5}, {"sale", TransType::Sale, 12.5}};
    for (const Case& c : cases) {
        openNew(acct);
        chooseProduct("BOND");
        chooseType(c.type);
        enter(dialog->txtQuantity, "1000");
        enter(dialog->txtPrice, "0.98515625");
        enter(dialog->txtAccInterest, "12.50");
        enter(dialog->txtCommission, "5");
        click(dialog->cmdPostandClose);
        EXPECT_TRUE(messages.texts().isEmpty()) << c.name << ": " << messages.texts().join('|').toStdString();
        const qint32 trade = lastId(int(c.type));
        // All eight decimals of the price have to survive the entry and the save.
        EXPECT_EQ(column(trade, "unitprice").value<Price>(), price("0.98515625")) << c.name;
        const qint32 id = lastId(int(TransType::InterestIncome));
        // The interest row follows the trade, so its id is higher. The comparison also rules out
        // that the second case finds the first one's row.
        ASSERT_GT(id, trade) << c.name;
        // The amount is held as the quantity at a price of 1. The other expenses stay 0, so the
        // trade's commission of 5 is not charged a second time.
        EXPECT_EQ(column(id, "bsquant").toDouble(), c.interest) << c.name;
        EXPECT_EQ(column(id, "unitprice").value<Price>(), price("1")) << c.name;
        EXPECT_EQ(column(id, "otherexp").value<Currency>(), Currency()) << c.name;
        EXPECT_EQ(column(id, "prod_id").toInt(), bond) << c.name;
        dialog.reset();
    }
    // A stock trade has no accrued interest box and no second row.
    openNew(acct);
    chooseProduct("STK");
    EXPECT_FALSE(dialog->txtAccInterest->isVisible());
}

// Quantity and interest are changed in the same edit. Both have to be stored: the quantity in the
// trade's own row, the interest in a row beside it.
TEST_P(PostingDialogTest, AnEditedBondTradeKeepsItsAccruedInterest)
{
    const qint32 trade = postBond(acct, "12.50");

    openEdit(trade);
    EXPECT_TRUE(dialog->txtAccInterest->isVisible());
    enter(dialog->txtQuantity, "2000");
    enter(dialog->txtAccInterest, "25.00");
    click(dialog->cmdPostandClose);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(column(trade, "bsquant").toDouble(), 2000.0);
    // The edit's interest is stored as a row of its own: it is not dropped.
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM trans WHERE typeoftrans = ? AND acc_id = ? AND prod_id = ? AND bsquant = ?",
                          {int(TransType::InterestIncome), acct, bond, -25.0})
                  .toInt(),
              1);
}

TEST_P(PostingDialogTest, ABondTradesAccruedInterestFollowsItsEditsAndGoesWithIt)
{
    // Cash is compared with this starting value after each edit, so an amount left over from an
    // earlier version of the trade would show.
    const Currency start = office->cash(acct);
    // Gives the money a version of the trade costs: 980 units and "25" make 1005.
    const auto spent = [](int units, const char* interest) {
        return Currency::fromUnits(units) + *Currency::parse(QString::fromLatin1(interest));
    };
    const qint32 trade = postBond(acct, "12.50");

    struct Edit {
        const char* quantity;
        const char* interest; ///< typed in the edit; empty for none
        QList<double> rows;
        int units;
        const char* paid;
    };
    // The price stays at 0.98, so 1000 units cost 980 and 2000 cost 1960. After the first edit the
    // cash is 980 + 25 = 1005 below the start, and the 12.50 no longer counts.
    const Edit edits[] = {
        {"1000", "25.00", {-25.0}, 980, "25"},  // the interest entered again replaces the first
        {"2000", "", {-25.0}, 1960, "25"},      // an edit without interest keeps it
        {"2000", "30.00", {-30.0}, 1960, "30"}, // and it is still the trade's after that edit
    };
    for (const Edit& e : edits) {
        openEdit(trade);
        enter(dialog->txtQuantity, QString::fromLatin1(e.quantity));
        // With no interest in the case the box is left alone, which is not the same as typing 0
        // into it.
        if (*e.interest)
            enter(dialog->txtAccInterest, QString::fromLatin1(e.interest));
        click(dialog->cmdPostandClose);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        EXPECT_EQ(interestOf(acct), e.rows) << e.quantity << " " << e.interest;
        EXPECT_EQ(office->cash(acct), start - spent(e.units, e.paid)) << e.quantity << " " << e.interest;
        dialog.reset();
    }

    auto row = db().OpenRecordset("SELECT * FROM trans WHERE id = ?", {trade});
    // Deleting the trade must give back its price and its interest, which brings the cash back to
    // the start.
    ASSERT_TRUE(DeleteTheTrade(db(), *row, QDate::currentDate(), office->ids));
    EXPECT_TRUE(interestOf(acct).isEmpty()) << "the interest goes with its trade";
    EXPECT_EQ(office->cash(acct), start);
}

// The interest row is told apart by the moment it was entered, so two trades of one bond on one
// day can be confused if they share that moment. The cases show both outcomes.
TEST_P(PostingDialogTest, TwoTradesOfABondOnOneDayKeepTheirOwnInterest)
{
    struct Case {
        const char* name;
        // With -3600 the second trade and its interest count as entered an hour before the first.
        // With 0 they share the first trade's second.
        int secondsApart;         ///< from the first trade's moment entered to the second's
        QList<double> afterEdit;  ///< the account's interest rows once the first trade's is 15.00
        QList<double> afterDelete; ///< and once the second trade is deleted
    };
    // In the first case the edit replaces -10 by -15, and deleting the second trade removes its
    // -20. In the second case the edit adds -15 while -10 stays, and the deletion removes no
    // interest.
    const Case cases[] = {
        {"entered at another moment", -3600, {-20.0, -15.0}, {-15.0}},
        // Which row is whose cannot be told: nothing is taken on a guess.
        {"entered in the same second", 0, {-20.0, -15.0, -10.0}, {-20.0, -15.0, -10.0}},
    };
    for (const Case& c : cases) {
        // The local variable hides the member function of the same name, hence `this->` in the
        // call.
        const qint32 account = this->account(client);
        const qint32 first = postBond(account, "10.00");
        const qint32 second = postBond(account, "20.00");
        // Computed from the first trade's stored time, so the distance is exact and does not
        // depend on how fast the test runs.
        const QDateTime entered = column(first, "dateentered").toDateTime().addSecs(c.secondsApart);
        // Ids from `second` on cover the second trade and the interest row stored after it, and
        // the account keeps other cases' rows out.
        db().Execute("UPDATE trans SET dateentered = ? WHERE acc_id = ? AND id >= ?", {entered, account, second});
        openEdit(first);
        enter(dialog->txtAccInterest, "15.00");
        click(dialog->cmdPostandClose);
        EXPECT_TRUE(messages.texts().isEmpty()) << c.name << ": " << messages.texts().join('|').toStdString();
        dialog.reset();
        EXPECT_EQ(interestOf(account), c.afterEdit) << c.name;
        auto row = db().OpenRecordset("SELECT * FROM trans WHERE id = ?", {second});
        EXPECT_TRUE(DeleteTheTrade(db(), *row, QDate::currentDate(), office->ids)) << c.name;
        EXPECT_EQ(interestOf(account), c.afterDelete) << c.name;
    }
}

// The trade and its interest must be stored together or not at all. A trigger refuses the interest
// row, which is written second, so the purchase before it has to be undone.
TEST_P(PostingDialogTest, ARefusedInterestRowKeepsNeitherRow)
{
    refuseWrites(db(), "trans", "NEW.typeoftrans = 27");
    openNew(acct);
    chooseProduct("BOND");
    enter(dialog->txtQuantity, "1000");
    enter(dialog->txtPrice, "1");
    enter(dialog->txtAccInterest, "12.50");
    click(dialog->cmdPostandClose);
    EXPECT_FALSE(messages.texts().isEmpty());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(tradeRows(int(TransType::Purchase)), 0);
    // The cash had already to be reckoned with the purchase, so its return to zero shows that the
    // undo covers more than the trade's row.
    EXPECT_EQ(office->cash(acct), Currency());
    messages.clear();
    // Posting again once the database takes the row stores the trade once.
    db().Execute(db().engine() == Engine::SQLite ? "DROP TRIGGER refuse_trans_INSERT" : "DROP TRIGGER refuse_trans ON trans");
    // The dialog still holds its entries, so a second click is enough. One purchase and one
    // interest row afterwards mean that the refused attempt left nothing behind.
    click(dialog->cmdPostandClose);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(tradeRows(int(TransType::Purchase)), 1);
    EXPECT_EQ(tradeRows(int(TransType::InterestIncome)), 1);
}

// The same rule for an edit: if the interest cannot be stored, the trade keeps its former values.
TEST_P(PostingDialogTest, AnEditedBondTradeKeepsItsInterestRowOrTheEditIsNotStored)
{
    const qint32 id = posted(acct, bond, TransType::Purchase, 1000, "0.98", BondCode);
    const Currency cash = office->cash(acct);
    refuseWrites(db(), "trans", "NEW.typeoftrans = 27");
    openEdit(id);
    enter(dialog->txtPrice, "0.99");
    enter(dialog->txtAccInterest, "12.50");
    click(dialog->cmdPostandClose);
    EXPECT_FALSE(messages.texts().isEmpty()) << "the refused interest row is told";
    EXPECT_TRUE(dialog->isVisible());
    // Price, modified flag and cash are checked separately, because an edit undone only in part
    // could leave one of them changed.
    EXPECT_EQ(column(id, "unitprice").value<Price>(), price("0.98")) << "the stored trade is as it was";
    EXPECT_EQ(column(id, "flags").toInt() & TransFlags::RecIsMod, 0);
    EXPECT_EQ(tradeRows(int(TransType::InterestIncome)), 0);
    EXPECT_EQ(office->cash(acct), cash) << office->cash(acct).toString().toStdString();
}

// Posts two sales from one dialog without closing it. The lot chosen for the first must not carry
// over to the second.
TEST_P(PostingDialogTest, PostTwiceAndTheNextTradeStartsWithFifo)
{
    posted(acct, office->stock, TransType::Purchase, 100, "10", StockCode, daysAgo(40));
    const qint32 lot2 = posted(acct, office->stock, TransType::Purchase, 100, "11", StockCode, daysAgo(20));
    openNew(acct);
    chooseProduct("STK");
    chooseType(TransType::Sale);
    click(dialog->rbtnSelect);
    ASSERT_EQ(dialog->ListView1->topLevelItemCount(), 2);
    // The list runs from the oldest lot to the newest, so the second entry is the lot bought 20
    // days ago. FIFO would not have picked it.
    dialog->ListView1->setCurrentItem(dialog->ListView1->topLevelItem(1));
    enter(dialog->txtQuantity, "10");
    enter(dialog->txtPrice, "12");
    click(dialog->cmdPost);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_TRUE(dialog->isVisible());
    // The dialog is still open, but a trade has been posted, so it no longer counts as cancelled.
    EXPECT_FALSE(dialog->bCanceled);
    EXPECT_EQ(column(lastId(int(TransType::Sale)), "buyid").toInt(), lot2);
    // The next trade keeps product, type and price; quantity and fees start at 0, by FIFO.
    EXPECT_EQ(dialog->txtQuantity->text().toString().toDouble(), 0.0);
    EXPECT_EQ(dialog->cmbTransaction->currentText(), QStringLiteral("Sale"));
    EXPECT_EQ(dialog->txtPrice->text().toString().toDouble(), 12.0);
    EXPECT_TRUE(dialog->rbtnFifo->isChecked());
    // Only the quantity is entered; product, type and price come from the trade before.
    enter(dialog->txtQuantity, "5");
    click(dialog->cmdPost);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    ASSERT_EQ(tradeRows(int(TransType::Sale)), 2);
    const qint32 second = lastId(int(TransType::Sale));
    // FIFO relieves the oldest lot, not the lot the first sale named.
    EXPECT_NE(column(second, "buyid").toInt(), lot2);
    EXPECT_EQ(column(second, "unitprice").value<Price>(), price("12"));
}

// Unlike a refused entry, this trade passed the dialog's own checks and was handed to posting,
// which turned it down: 25 are to be sold and 10 are held. That is why the dialog stays open with
// `bCanceled` false.
TEST_P(PostingDialogTest, AnOversoldCloseIsRefusedButCountsAsHandedOver)
{
    posted(acct, office->stock, TransType::Purchase, 10, "10", StockCode, daysAgo(40));
    openNew(acct);
    chooseProduct("STK");
    chooseType(TransType::Sale);
    enter(dialog->txtQuantity, "25");
    enter(dialog->txtPrice, "12");
    click(dialog->cmdPostandClose);
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_EQ(messages.texts().front(), QStringLiteral("The quantity to sell exceeds the amount held."));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->bCanceled);
    EXPECT_EQ(tradeRows(int(TransType::Sale)), 0);
}

// The product is found when it is chosen and gone when the trade is saved. The save has to look
// for it again, and a message naming the product must come instead of a trade without one.
TEST_P(PostingDialogTest, AProductDeletedWhileTheTradeIsEnteredIsRefusedWithTheDialogOpen)
{
    const qint32 gone = product("GONE", StockCode);
    openNew(acct);
    chooseProduct("GONE");
    enter(dialog->txtQuantity, "10");
    enter(dialog->txtPrice, "12");
    // Another window deletes the product, which has no trade yet.
    db().Execute("DELETE FROM products WHERE id = ?", {gone});
    click(dialog->cmdPostandClose);
    EXPECT_EQ(messages.texts(),
              QStringList{QStringLiteral("Unable to access product GONE's record.  Product appears not to exist.")});
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM trans WHERE prod_id = ?", {gone}).toInt(), 0);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM trans WHERE acc_id = ?", {acct}).toInt(), 0);
}

// The sale of 30 took place 20 days ago. Moving the purchase to 10 days ago would leave that sale
// without a lot to close.
TEST_P(PostingDialogTest, APurchaseMovedPastItsSaleIsRefusedWithTheDialogOpen)
{
    const qint32 lot = posted(acct, office->stock, TransType::Purchase, 100, "10", StockCode, daysAgo(40));
    posted(acct, office->stock, TransType::Sale, 30, "12", StockCode, daysAgo(20));
    openEdit(lot);
    enter(dialog->txtDate, FormatShortDate(daysAgo(10).date()));
    click(dialog->cmdPostandClose);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral(
                                    "This change is invalid since there is not enough quantity to support the already "
                                    "posted closes.")});
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(column(lot, "transdate").toDateTime().date(), daysAgo(40).date());
    // Still 100 - 30 = 70: the refused edit has not touched the lot's quantity on hand either.
    EXPECT_DOUBLE_EQ(column(lot, "qonhand").toDouble(), 70);
}

// An edit changes the row in place and sets the modified flag in it. The flag is masked out of the
// column, so other flags may be set as well.
TEST_P(PostingDialogTest, AnEditIsStoredWithTheModFlag)
{
    const qint32 id = posted(acct, office->stock, TransType::Purchase, 100, "10", StockCode);
    openEdit(id);
    enter(dialog->txtQuantity, "120");
    click(dialog->cmdPostandClose);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(dialog->bCanceled);
    EXPECT_EQ(column(id, "bsquant").toDouble(), 120.0);
    EXPECT_EQ(column(id, "flags").toInt() & TransFlags::RecIsMod, TransFlags::RecIsMod);
}

TEST_P(PostingDialogTest, AnEditOfATradeLastStampedByAnotherSaveAsksNothing)
{
    // The row's audit stamps are the last save's, never this dialog's: a trade
    // saved in an earlier second, or by another adviser, is no change made
    // while the dialog was open.
    struct Case {
        // The two stamps are varied separately and together, to show that neither of them alone
        // raises the question about another user's change.
        const char* name;
        QDateTime lastEdit; ///< invalid: as posting stamped it
        int lastModBy;
    };
    // A quarter past nine yesterday, given in seconds from midnight. It lies clearly before the
    // time at which the dialog saves.
    const QDateTime yesterday = daysAgo(1).addSecs(9 * 3600 + 15 * 60);
    const Case cases[] = {
        {"saved yesterday by this adviser", yesterday, 5},
        {"saved by another adviser", {}, 9},
        {"saved yesterday by another adviser", yesterday, 9},
    };
    // Saves are stamped with this user, which is what the check for 5 further down relies on.
    db().setCurrentUserId(5);
    for (const Case& c : cases) {
        const qint32 id = posted(acct, office->stock, TransType::Purchase, 100, "10", StockCode);
        if (c.lastEdit.isValid())
            db().Execute("UPDATE trans SET lastedit = ? WHERE id = ?", {c.lastEdit, id});
        // Written by SQL before the dialog opens, so the dialog loads the row with these stamps
        // already in it.
        db().Execute("UPDATE trans SET lastmodby = ? WHERE id = ?", {c.lastModBy, id});
        messages.clear();
        openEdit(id);
        enter(dialog->txtQuantity, "120");
        click(dialog->cmdPostandClose);
        EXPECT_TRUE(messages.texts().isEmpty()) << c.name << ": " << messages.texts().join('|').toStdString();
        EXPECT_FALSE(dialog->isVisible()) << c.name;
        EXPECT_EQ(column(id, "bsquant").toDouble(), 120.0) << c.name;
        // The save stamps the row as this adviser's.
        EXPECT_EQ(column(id, "lastmodby").toInt(), 5) << c.name;
        if (c.lastEdit.isValid()) {
            // Checked where the case set an old stamp, since there the new one is certain to be
            // later.
            EXPECT_GT(column(id, "lastedit").toDateTime(), c.lastEdit) << c.name;
        }
        dialog.reset();
    }
}

// The other change is made after the dialog has read the row and before it saves. Answering No
// keeps that change and gives up the edit.
TEST_P(PostingDialogTest, AnEditOfARowChangedByAnotherUserCanBeDeclined)
{
    const qint32 id = posted(acct, office->stock, TransType::Purchase, 100, "10", StockCode);
    openEdit(id);
    // Another workstation changes the row while the dialog is open.
    db().Execute("UPDATE trans SET bsquant = 90, qonhand = 90 WHERE id = ?", {id});
    enter(dialog->txtQuantity, "120");
    // The answer has to be ready before the click, because the question comes up while the save is
    // running.
    messages.answer(vbNo);
    click(dialog->cmdPostandClose);
    ASSERT_FALSE(messages.texts().isEmpty());
    // Declining closes the dialog as cancelled, and the other user's 90 stays in place of the 120
    // typed here.
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(dialog->bCanceled);
    EXPECT_EQ(column(id, "bsquant").toDouble(), 90.0);
}

// The rights asked for depend on the owner of the account. Each case takes one right away and
// saves the same small purchase.
TEST_P(PostingDialogTest, SavingNeedsTheRightsOfTheAccount)
{
    struct Case {
        const char* name;
        int owner;      ///< 0 the client, 1 the prospect
        int withdrawn;  ///< the right taken away
        bool saved;
    };
    // Without 34 a client's account can still be posted to, because that right is asked for on
    // other contacts' accounts.
    const Case cases[] = {
        {"client account without 27", 0, 27, false},
        {"client account without 34", 0, 34, true},
        {"other account without 34", 1, 34, false},
        {"no posting right", 1, rightIndex(Right::AccessToPostingOfTransactions), false},
    };
    for (const Case& c : cases) {
        // Starts from the full set again, so that the right removed in one case is back in the
        // next.
        access.rights = {rightIndex(Right::Accounts), rightIndex(Right::AccessToPostingOfTransactions), 27, 34};
        access.rights.remove(c.withdrawn);
        // A new account for each case, so the row count of 0 or 1 is that case's own.
        const qint32 account = this->account(c.owner == 0 ? client : prospect);
        openNew(account);
        chooseProduct("STK");
        enter(dialog->txtQuantity, "1");
        enter(dialog->txtPrice, "1");
        messages.clear();
        click(dialog->cmdPostandClose);
        EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM trans WHERE acc_id = ?", {account}).toInt(), c.saved ? 1 : 0) << c.name;
        // A saved trade closes the dialog and a refused one leaves it open, so visibility is the
        // opposite of `saved`.
        EXPECT_EQ(dialog->isVisible(), !c.saved) << c.name;
        if (!c.saved) {
            ASSERT_EQ(messages.texts().size(), 1) << c.name;
            EXPECT_TRUE(messages.texts().front().startsWith("You do not have the proper access")) << c.name;
        }
        dialog.reset();
    }
}

// The rights are checked for the account the trade is stored in as well as for the one it is moved
// to. A check of the new account alone would let the move through, since a prospect's account does
// not ask for 27.
TEST_P(PostingDialogTest, MovingATradeToAnotherAccountNeedsTheRightsOfTheOneItLeaves)
{
    // Without the right to a client's trades, a client's trade cannot be
    // taken out of the client's account by moving it to a prospect's.
    const qint32 clientAccount = account(client);
    const qint32 prospectAccount = account(prospect);
    const qint32 id = posted(clientAccount, office->stock, TransType::Purchase, 10, "10", StockCode);
    struct Case {
        const char* name;
        int withdrawn;
        qint32 storedIn;
    };
    // The refused case comes first and leaves the trade in the client's account, from which the
    // second case then moves it.
    const Case cases[] = {
        {"without 27", 27, clientAccount},
        {"with every right", 0, prospectAccount},
    };
    for (const Case& c : cases) {
        access.rights = {rightIndex(Right::Accounts), rightIndex(Right::AccessToPostingOfTransactions), 27, 34};
        access.rights.remove(c.withdrawn);
        openEdit(id);
        chooseAccount(prospectAccount);
        messages.clear();
        click(dialog->cmdPostandClose);
        EXPECT_EQ(column(id, "acc_id").toInt(), c.storedIn) << c.name;
        EXPECT_EQ(dialog->isVisible(), c.storedIn == clientAccount) << c.name;
        if (c.storedIn == clientAccount) {
            ASSERT_EQ(messages.texts().size(), 1) << c.name;
            EXPECT_TRUE(messages.texts().front().startsWith("You do not have the proper access")) << c.name;
        } else {
            EXPECT_TRUE(messages.texts().isEmpty()) << c.name << messages.texts().join('|').toStdString();
        }
        dialog.reset();
        rs.reset();
    }
}

// A what-if ends in `trTrans` for the caller to read and stores no row. The test goes through a
// single account, a choice of three and the Close button.
TEST_P(PostingDialogTest, WhatIfWritesNothing)
{
    // One account: the account field is filled and disabled.
    dialog = std::make_unique<frmPosting>(db(), access, *choices);
    Transaction one;
    one.lAcctID = acct;
    ASSERT_TRUE(dialog->loadWhatIf(one, frmPosting::WhatIf));
    ASSERT_TRUE(showActive(dialog.get()));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Post What-If"));
    EXPECT_FALSE(dialog->txtAccount->Enabled());
    EXPECT_FALSE(dialog->cmdPost->isVisible());
    chooseProduct("IBMOPT");
    enter(dialog->txtQuantity, "2");
    enter(dialog->txtPrice, "3");
    // Taken away after the entries, so the save itself runs without any right.
    access.rights.clear(); // a what-if needs no right
    click(dialog->cmdPostandClose);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_FALSE(dialog->bCanceled);
    EXPECT_TRUE(dialog->trTrans.bWhatIfFlag);
    // 2 contracts become 200 units here too, so the caller receives the same measure a stored
    // trade would have.
    EXPECT_EQ(dialog->trTrans.fBuySellQuant, 200.0);
    EXPECT_EQ(dialog->trTrans.lAcctID, acct);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM trans").toInt(), 0);

    // Three accounts: the list shows their numbers, the first chosen, the field hidden.
    const qint32 second = account(client);
    const qint32 third = account(client);
    dialog = std::make_unique<frmPosting>(db(), access, *choices);
    // The two lists belong together by position, and they are handed over before loading, which
    // then fills the list from them.
    dialog->SetAccountIds({"A-1", "A-2", "A-3"}, {acct, second, third});
    ASSERT_TRUE(dialog->loadWhatIf(Transaction(), frmPosting::WhatIf));
    ASSERT_TRUE(showActive(dialog.get()));
    EXPECT_TRUE(dialog->cmbAccount->isVisible());
    EXPECT_FALSE(dialog->txtAccount->isVisible());
    ASSERT_EQ(dialog->cmbAccount->count(), 3);
    EXPECT_EQ(dialog->cmbAccount->currentText(), QStringLiteral("A-1"));
    // "&Account" reaches the list in the hidden field's place.
    dialog->cmbTransaction->setFocus();
    QTest::keyClick(dialog->cmbTransaction, Qt::Key_A, Qt::AltModifier);
    // The shortcut belongs to a label whose usual field is hidden. The focus has to land in the
    // list, or the key would lead nowhere.
    EXPECT_EQ(dialog->focusWidget(), dialog->cmbAccount) << "Alt+A";
    dialog->cmbAccount->setCurrentIndex(2);
    // Choosing the third entry by code needs the signal as well, for the reason given in
    // `chooseType`.
    emit dialog->cmbAccount->activated(2);
    chooseProduct("STK");
    enter(dialog->txtQuantity, "1");
    click(dialog->cmdPostandClose);
    // Index 2 in the list leads to the third id, which shows that the choice and not the first
    // account is used.
    EXPECT_EQ(dialog->trTrans.lAcctID, third);
    // "Cl&ose" leaves a what-if cancelled.
    dialog = std::make_unique<frmPosting>(db(), access, *choices);
    ASSERT_TRUE(dialog->loadWhatIf(one, frmPosting::WhatIf));
    ASSERT_TRUE(showActive(dialog.get()));
    click(dialog->cmdCancel);
    EXPECT_TRUE(dialog->bCanceled);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM trans").toInt(), 0);
}

// The caller can look at a what-if before the dialog closes and turn it down. The dialog must then
// stay open with its entries, so that the user can correct them.
TEST_P(PostingDialogTest, AWhatIfRefusedByItsTakerKeepsTheDialogOpenWithItsEntries)
{
    dialog = std::make_unique<frmPosting>(db(), access, *choices);
    Transaction one;
    one.lAcctID = acct;
    std::vector<double> offered;
    bool refuse = true;
    // Returning false refuses the trade. `refuse` is captured by reference, so the test can change
    // the answer between two clicks on the same dialog.
    dialog->whatIfAccepted = [&](Transaction& trade) {
        offered.push_back(trade.fBuySellQuant);
        if (refuse)
            AppMsgBox(QStringLiteral("There is not enough on hand to close the position."), vbOKOnly, "What If");
        return !refuse;
    };
    ASSERT_TRUE(dialog->loadWhatIf(one, frmPosting::WhatIf));
    ASSERT_TRUE(showActive(dialog.get()));
    chooseProduct("STK");
    enter(dialog->txtQuantity, "10000");
    enter(dialog->txtPrice, "3");
    click(dialog->cmdPostandClose);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("There is not enough on hand to close the position.")});
    // The taker was asked exactly once, and with the quantity already converted to units.
    EXPECT_EQ(offered, std::vector<double>{10000.0});
    EXPECT_TRUE(dialog->isVisible()) << "the refusal leaves the dialog open";
    EXPECT_TRUE(dialog->bCanceled);
    // The boxes show formatted text, so the 10000 typed reads back with its thousands separator.
    EXPECT_EQ(shown(dialog->txtQuantity), QStringLiteral("10,000"));
    EXPECT_EQ(shown(dialog->txtPrice), QStringLiteral("3.00"));
    EXPECT_EQ(dialog->txtProduct->id(), office->stock);

    // Corrected and taken: the dialog closes on the trade its taker accepted.
    messages.clear();
    refuse = false;
    enter(dialog->txtQuantity, "10");
    click(dialog->cmdPostandClose);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(dialog->bCanceled);
    EXPECT_EQ(dialog->trTrans.fBuySellQuant, 10.0);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM trans").toInt(), 0);
}

// Calls the function that builds the trade directly, without a dialog. Its result is tested as
// false when the trade was built without an objection.
TEST_P(PostingDialogTest, BuildingTheTrade)
{
    PostingEntries e;
    e.type = TransType::Sale;
    e.date = DateEntry::of(daysAgo(1));
    e.accountId = acct;
    e.productId = office->stock;
    e.productTypeCode = StockCode;
    e.productType = SecurityType::CommonStock;
    e.quantity = 10;
    e.price = price("5");
    e.lots = LotChoice::Lifo;
    Transaction trade;
    // A lot id left from an earlier trade must not survive: a LIFO close names no lot, so the
    // field has to go back to 0.
    trade.lBuyID = 77; // named by an earlier close
    ASSERT_FALSE(buildPostingTrade(db(), e, postingLayout(e.productType, e.type), trade));
    EXPECT_EQ(trade.nSubTypeOfTrans, int(CloseMethod::Lifo));
    EXPECT_EQ(trade.lBuyID, 0);
    EXPECT_EQ(trade.nSecyType, StockCode);
    // No carry values were entered, so the price and the date of the trade are used for them, and
    // the mortgage factor becomes 1.
    EXPECT_EQ(trade.fCarryPrice, price("5"));
    EXPECT_EQ(trade.sCarryDate, daysAgo(1));
    EXPECT_EQ(trade.fOrigMortFactor, 1.0);

    // Goes on with the same entries and the same trade, so values of the sale that are not
    // replaced would show up here.
    e.type = TransType::OptionAssignment;
    e.productType = SecurityType::Option;
    e.quantity = 2;
    e.lots = LotChoice::Select;
    e.selectedLot = 12;
    ASSERT_FALSE(buildPostingTrade(db(), e, postingLayout(e.productType, e.type), trade));
    EXPECT_EQ(trade.fBuySellQuant, 200.0);
    EXPECT_EQ(trade.fCarryPrice, Price());
    // The price is cleared in the entries themselves and not just in the trade, because an
    // assignment has no price of its own.
    EXPECT_EQ(e.price, Price());
    // With the lot choice on Select the chosen lot is named in the trade, where LIFO had left 0.
    EXPECT_EQ(trade.lBuyID, 12);
}

// The purchase costs 50 x 10 = 500, but the fund lot holds 100 units. The trade is stored, the
// sale of the fund fails, and the message tells of it.
TEST_P(PostingDialogTest, AStoredTradeWhoseFundCannotBeSoldCountsAsSaved)
{
    // The account keeps its cash in the fund and holds 100 units of it.
    const qint32 inFund = account(client, {.inFund = true});
    office->fundLot(inFund, 100, daysAgo(60));
    openNew(inFund);
    chooseProduct("STK");
    enter(dialog->txtQuantity, "50");
    enter(dialog->txtPrice, "10");
    click(dialog->cmdPostandClose);
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().front().startsWith("There is not enough of the 'Cash Fund'"))
        << messages.texts().front().toStdString();
    // The dialog closes and does not count as cancelled, because the trade is in the table;
    // leaving it open would invite a second posting.
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(dialog->bCanceled);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM trans WHERE acc_id = ? AND prod_id = ?", {inFund, office->stock}).toInt(), 1);
}

// An account set up without performance gets no interest row. Leaving it out is not a failure
// here: the purchase is stored and no message appears.
TEST_P(PostingDialogTest, InterestOnAnAccountWithoutFlowsLeavesTheTradeSaved)
{
    const qint32 noFlows = account(client, {.performance = false});
    openNew(noFlows);
    chooseProduct("BOND");
    enter(dialog->txtQuantity, "1000");
    enter(dialog->txtPrice, "1");
    enter(dialog->txtAccInterest, "12.50");
    click(dialog->cmdPostandClose);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(tradeRows(int(TransType::Purchase)), 1);
    EXPECT_EQ(tradeRows(int(TransType::InterestIncome)), 0);
}

/// The program as the trading subsystem installs itself into it.
class TradingInstallTest : public PostingDialogTest {
protected:
    void SetUp() override
    {
        PostingDialogTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Each object is handed the ones before it, so the order of creation is fixed: the
        // options, then the main window, then the context that installs trading.
        options = std::make_unique<OptionsStore>(db());
        main = std::make_unique<shell::frmMain>(db(), *options);
        program = std::make_unique<shell::ProgramContext>(db(), *main);
        installTrading(*program);
    }
    void TearDown() override
    {
        // The command and the grid editor are registered outside the fixture, so they are taken
        // out before the context and the window they came with are destroyed.
        shell::ToolsCommands::instance().remove(QStringLiteral("Post"));
        controls::registerGridEditor(QStringLiteral("trans"), {});
        program.reset();
        main.reset();
        options.reset();
        PostingDialogTest::TearDown();
    }

    /// Fills the modal dialog a command opened through the fixture's helpers
    /// and saves; a dialog that stays open is closed, so that the test fails
    /// rather than waits.
    void drive(frmPosting* d, const std::function<void()>& fill)
    {
        // Typed keys reach a field only in an active window, so the test waits for that before it
        // fills anything in.
        QApplication::setActiveWindow(d);
        EXPECT_TRUE(QTest::qWaitForWindowActive(d));
        // Lends the dialog to the fixture, because `enter`'s sister helpers work through `dialog`.
        // It belongs to the command that opened it, so it is released again below and not deleted
        // here.
        dialog.reset(d);
        fill();
        click(d->cmdPostandClose);
        (void)dialog.release();
        if (d->isVisible()) {
            ADD_FAILURE() << "the dialog stayed open: " << messages.texts().join('|').toStdString();
            // A modal dialog that is never closed would keep the command from returning.
            d->reject();
        }
    }

    // Declared in the order of their creation, so they would also be destroyed in the reverse
    // order without TearDown.
    std::unique_ptr<OptionsStore> options;
    std::unique_ptr<shell::frmMain> main;
    std::unique_ptr<shell::ProgramContext> program;
};
TAVRELL_BOTH_ENGINES(TradingInstallTest);

// The change stamp tells other windows that accounts have changed. A cancelled dialog must leave
// it alone, and a saved trade must move it.
TEST_P(TradingInstallTest, ToolsPostSavesATradeAndStampsTheAccounts)
{
    const QVariant before = sessionChangeStamps().GetDataChanged(ChangeKind::Accounts);
    // Has to be set up before the command runs, since the command does not return while its dialog
    // is open.
    whenModal<frmPosting>([](frmPosting* d) { QTest::mouseClick(d->cmdCancel, Qt::LeftButton); });
    EXPECT_TRUE(shell::ToolsCommands::instance().run(QStringLiteral("Post"), main.get()));
    EXPECT_EQ(sessionChangeStamps().GetDataChanged(ChangeKind::Accounts), before) << "cancelled: nothing stamped";

    whenModal<frmPosting>([this](frmPosting* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Post Trade"));
        // Opened from the menu, the dialog starts without an account, so the test chooses one.
        // From the grid it comes with the row's account.
        EXPECT_TRUE(d->txtAccount->txtField()->text().isEmpty());
        drive(d, [this, d] {
            chooseAccount(acct);
            chooseProduct("STK");
            enter(d->txtQuantity, "10");
            enter(d->txtPrice, "4");
        });
    });
    EXPECT_TRUE(shell::ToolsCommands::instance().run(QStringLiteral("Post"), main.get()));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM trans WHERE acc_id = ?", {acct}).toInt(), 1);
    EXPECT_NE(sessionChangeStamps().GetDataChanged(ChangeKind::Accounts), before);
}

// The grid finds its editor by the table name. The test asks for that editor as the grid would and
// hands it a cursor with a new row started.
TEST_P(TradingInstallTest, TheTradesGridsOpenTheDialog)
{
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/help/posting.html"))) << "F1 in the dialog finds its page";
    const controls::GridEditorFactory factory = controls::gridEditor(QStringLiteral("trans"));
    ASSERT_TRUE(factory);
    auto grid = db().OpenRecordset("SELECT * FROM trans WHERE acc_id = ?", {acct});
    grid->AddNew();
    grid->setCols("acc_id", acct);
    whenModal<frmPosting>([this](frmPosting* d) {
        EXPECT_EQ(d->txtAccount->txtField()->text(), QStringLiteral("A-1"));
        drive(d, [this, d] {
            chooseProduct("STK");
            enter(d->txtQuantity, "3");
            enter(d->txtPrice, "7");
        });
    });
    // The second value is true for a new row and false for an edit, and the result says whether a
    // trade was saved.
    EXPECT_TRUE(factory()->ShowForm({*grid, true, 2, nullptr}));
    EXPECT_EQ(db().scalar("SELECT bsquant FROM trans WHERE acc_id = ?", {acct}).toDouble(), 3.0);
}

// When the edit is given up because of another user's change, ShowForm reports that nothing was
// saved, and through its last argument that the grid's row is out of date.
TEST_P(TradingInstallTest, AnEditOfATradeAnotherUserChangedTellsTheGridToReadItAgain)
{
    const controls::GridEditorFactory factory = controls::gridEditor(QStringLiteral("trans"));
    ASSERT_TRUE(factory);
    struct Case {
        const char* name;
        const char* elsewhere; ///< what another workstation does to the trade meanwhile
        int answer;            ///< to the question the save asks about it
        double quantityAfter;  ///< the trade's stored quantity, 0 when it is gone
    };
    const Case cases[] = {
        {"changed, and the user keeps the other change", "UPDATE trans SET bsquant = 9 WHERE id = ?", vbNo, 9},
        {"deleted", "DELETE FROM trans WHERE id = ?", vbOK, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Leaves the account with the one trade entered next, so its id can be read by account
        // alone.
        db().Execute("DELETE FROM trans");
        auto grid = db().OpenRecordset("SELECT * FROM trans WHERE acc_id = ?", {acct});
        grid->AddNew();
        grid->setCols("acc_id", acct);
        whenModal<frmPosting>([this](frmPosting* d) {
            drive(d, [this, d] {
                chooseProduct("STK");
                enter(d->txtQuantity, "3");
                enter(d->txtPrice, "7");
            });
        });
        ASSERT_TRUE(factory()->ShowForm({*grid, true, 2, nullptr}));
        const qint32 trade = db().scalar("SELECT id FROM trans WHERE acc_id = ?", {acct}).toInt();
        // Opened before the other change is made, so the cursor still holds the trade as it was,
        // like a grid that has not been refreshed.
        grid = db().OpenRecordset("SELECT * FROM trans WHERE id = ?", {trade});
        db().Execute(QString::fromLatin1(c.elsewhere), {trade});
        messages.clear();
        // Set before the dialog opens, because the question is asked during the save.
        messages.answer(c.answer);
        bool changedElsewhere = false;
        // Nothing is typed; pressing save is enough to make the dialog compare its row with the
        // stored one.
        whenModal<frmPosting>([this](frmPosting* d) { drive(d, [] {}); });
        EXPECT_FALSE(factory()->ShowForm({*grid, false, 2, nullptr, &changedElsewhere})) << "nothing was saved";
        EXPECT_TRUE(changedElsewhere) << "the grid lists the trade as it was: " << messages.texts().join('|').toStdString();
        // SUM over no rows is null, so COALESCE turns a deleted trade into the 0 that its case
        // expects.
        EXPECT_EQ(db().scalar("SELECT COALESCE(SUM(bsquant), 0) FROM trans WHERE id = ?", {trade}).toDouble(),
                  c.quantityAfter);
    }
}

} // namespace
