#include "controls/UDFMaster.h"
#include "controls/ui/UDF.h"
#include "foundation/ui/FlexGrid.h"
#include "controls/ui/GridEditors.h"
#include "controls/ui/genGrid.h"
#include "controls/ui/vText.h"
#include "foundation/ChangeStamps.h"
#include "foundation/CodeLists.h"
#include "foundation/DateText.h"
#include "foundation/Currency.h"
#include "foundation/Options.h"
#include "foundation/RecSet.h"
#include "foundation/Session.h"
#include "records/ui/Products.h"
#include "records/ui/frmEditSplitPrice.h"
#include "shell/FindSearch.h"
#include "shell/RecentLists.h"
#include "shell/RecordAccess.h"
#include "foundation/Rights.h"
#include "shell/ui/frmChoices.h"
#include "support/AccessKeys.h"
#include "support/DbFixture.h"
#include "support/ModalDialogs.h"
#include "support/ScriptedMessages.h"
#include "support/ReachesDown.h"
#include "support/WidgetFixture.h"
#include "trading/PortfolioCodes.h"

#include "ProductsViewFixture.h"
#include "RecordsTestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QScopeGuard>
#include <QFormLayout>
#include <QLabel>
#include <QGroupBox>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <functional>
#include <QTest>

using namespace tavrell;
using namespace tavrell::records;
using namespace tavrell::test;

namespace {

using Codes = RecordsCodes;

void typeText(QLineEdit* edit, const QString& text)
{
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

void chooseCode(QComboBox* combo, int code)
{
    combo->setCurrentIndex(combo->findData(code));
    emit combo->activated(combo->currentIndex());
}

class ProductsViewTest : public ProductsViewFixture {};
TAVRELL_BOTH_ENGINES(ProductsViewTest);

// Multiple Window View Mode: two windows of one product. A user-field value
// written in one shows in the other when it is next activated.
TEST_P(ProductsViewTest, AUserFieldValueEditedInOneWindowShowsInTheProductsOtherWindow)
{
    db().Execute("INSERT INTO udfs (Parent, Col, Descrpn, Type, Decimals, Class, userid) "
                 "VALUES ('produdf', 'udf1', 'Analyst', 0, 0, 1, 0)");
    master->LoadAllUDFs();
    const int id = addProduct("ACME");
    auto other = makeView();
    for (records::Products* window : {other.get(), view.get()}) {
        ASSERT_TRUE(showActive(window));
        window->Find(id, false, false, false, 0);
        window->showTab(records::ProductTab::UserFields);
        ASSERT_NE(window->UDF1, nullptr);
        ASSERT_EQ(window->UDF1->gridUDF()->TextMatrix(1, 2), "Analyst");
    }
    typeFirstUserFieldValue(*view->UDF1, "Kim");
    ASSERT_EQ(db().scalar("SELECT udf1 FROM produdf WHERE id = ?", {id}).toString(), "Kim");
    EXPECT_EQ(other->UDF1->gridUDF()->TextMatrix(1, 3), "") << "not yet: the other window is not active";

    ASSERT_TRUE(showActive(other.get()));
    other->tbActivate();
    EXPECT_EQ(other->UDF1->gridUDF()->TextMatrix(1, 3), "Kim");
    other.reset();
}

TEST_P(ProductsViewTest, ASymbolShowsWholeAtTheViewsSmallestSize)
{
    const QString symbol = QStringLiteral("***CASH***");
    const int cash = addProduct(symbol, RecordsCodes::Stock, "1");
    db().Execute("UPDATE products SET update_symbol = ? WHERE id = ?", {symbol, cash});
    view->resize(view->minimumSizeHint());
    open(cash);
    QCoreApplication::processEvents();
    for (QLineEdit* box : {view->txtSymbol, view->txtUpdSymbol}) {
        ASSERT_EQ(box->text(), symbol);
        EXPECT_EQ(box->cursorPosition(), 0);
        EXPECT_GE(box->width(), box->fontMetrics().horizontalAdvance(symbol)) << "the symbol is cut";
    }
}

// Tab typed in the notes went into them, where a keyboard user stayed.
TEST_P(ProductsViewTest, TabLeavesTheNotes)
{
    EXPECT_TRUE(tabLeaves(*view->txtNotes));
    EXPECT_FALSE(view->changed());
}

TEST_P(ProductsViewTest, AnEmptySymbolIsRefusedAndTheEditsStay)
{
    typeText(view->txtTitle, "Nameless");
    EXPECT_TRUE(view->changed());
    EXPECT_FALSE(view->tbSave(false));
    EXPECT_EQ(messages.texts(), QStringList{"You must enter a symbol."});
    EXPECT_TRUE(view->changed());
    EXPECT_EQ(view->txtTitle->text(), "Nameless");
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM products").toLongLong(), 0);

    // A symbol another product has is refused the same way.
    addProduct("IBM");
    typeText(view->txtSymbol, "ibm");
    EXPECT_EQ(view->txtSymbol->text(), "IBM");
    EXPECT_FALSE(view->tbSave(false));
    EXPECT_EQ(messages.texts().last(), "The symbol IBM is already used by another product.");

    typeText(view->txtSymbol, "xyz");
    EXPECT_TRUE(view->tbSave(false));
    EXPECT_NE(view->ProductID, 0);
    EXPECT_EQ(view->caption(), "Product - XYZ - Nameless");
    EXPECT_EQ(db().scalar("SELECT upper_secname FROM products WHERE id = ?", {view->ProductID}).toString(), "NAMELESS");
    EXPECT_EQ(count("SELECT COUNT(*) FROM produdf WHERE id = ?", view->ProductID), 1);
}

// A price or an amount past what its column holds was stored as 0 without
// a word, a factor or rate typed as "1e400" as infinity. Each is refused by
// its field's name, on its tab, and nothing is written; the largest the
// column holds is stored as typed.
TEST_P(ProductsViewTest, ANumberTooLargeForItsColumnIsRefusedByItsName)
{
    const int id = addProduct("XYZ", Codes::Stock, "10");
    open(id);
    const struct {
        const char* name;
        controls::vText* Products::*box;
        ProductTab tab;
        const char* typed;
        QString message;
    } cases[] = {
        {"Unit Price", &Products::txtUnitPrice, ProductTab::Product, "1000000000000000",
         "\"Unit Price\" is larger than the office can hold: the largest price is " + largestPriceText() + "."},
        {"Amount", &Products::txtAmount, ProductTab::Product, "1000000000000000",
         "\"Amount\" is larger than the office can hold: the largest amount is " + largestAmountText() + "."},
        {"Market Cap ($M)", &Products::txtStockMarketCap, ProductTab::TypeSpecific, "1000000000000000",
         "\"Market Cap ($M)\" is larger than the office can hold: the largest amount is " + largestAmountText()
             + "."},
        {"Factor", &Products::txtFactor, ProductTab::Product, "1e400",
         "\"Factor\" is larger than the office can hold: the largest is " + largestAmountText() + "."},
        {"Beta", &Products::txtStockBeta, ProductTab::TypeSpecific, "1e400",
         "\"Beta\" is larger than the office can hold: the largest is " + largestAmountText() + "."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        controls::vText* box = view.get()->*c.box;
        box->setText(QString::fromLatin1(c.typed));
        clickTab(c.tab == ProductTab::Product ? ProductTab::PriceHistory : ProductTab::Product);
        EXPECT_FALSE(view->tbSave(false));
        EXPECT_EQ(messages.texts(), QStringList{c.message});
        EXPECT_EQ(view->currentTab(), c.tab);
        EXPECT_EQ(view->focusWidget(), box->field());
        EXPECT_TRUE(view->changed());
        box->setText(QStringLiteral("0"));
    }
    const auto storedPrice = [&] {
        return db().OpenRecordset("SELECT price FROM products WHERE id = ?", {id})->Cols("price").value<Price>();
    };
    EXPECT_EQ(storedPrice(), *Price::parse("10"));
    EXPECT_EQ(db().scalar("SELECT factor FROM products WHERE id = ?", {id}).toDouble(), 1.0);

    messages.clear();
    view->txtUnitPrice->setText(largestPriceText().remove(u','));
    EXPECT_TRUE(view->tbSave(false));
    EXPECT_EQ(messages.texts(), QStringList{});
    EXPECT_EQ(storedPrice(), Price::largest());
}

// Shares per contract are a 32-bit column: more was stored on SQLite and
// refused in the server's words on PostgreSQL. The boxes of a frame the
// type hides are not saved, so they refuse nothing.
TEST_P(ProductsViewTest, SharesPerContractPastTheColumnAreRefusedOnlyWhereShown)
{
    const int option = addProduct("XYZ C", Codes::Option, "2");
    open(option);
    view->txtOptShares->setText(QStringLiteral("3000000000"));
    clickTab(ProductTab::Product);
    EXPECT_FALSE(view->tbSave(false));
    EXPECT_EQ(messages.texts(),
              QStringList{"\"Shares/Contract\" is larger than the office can hold: the largest is "
                          + QLocale().toString(2147483647) + "."});
    EXPECT_EQ(view->currentTab(), ProductTab::TypeSpecific);
    EXPECT_EQ(view->focusWidget(), view->txtOptShares->field());
    EXPECT_EQ(db().scalar("SELECT opt_shares_per_contract FROM products WHERE id = ?", {option}).toLongLong(), 0);

    messages.clear();
    view->txtOptShares->setText(QStringLiteral("2147483647"));
    EXPECT_TRUE(view->tbSave(false));
    EXPECT_EQ(db().scalar("SELECT opt_shares_per_contract FROM products WHERE id = ?", {option}).toLongLong(),
              2147483647);

    // A stock: its option frame is hidden and what it holds is not saved.
    messages.clear();
    const int stock = addProduct("XYZ", Codes::Stock, "10");
    open(stock);
    view->txtOptShares->setText(QStringLiteral("3000000000"));
    view->txtStockBeta->setText(QStringLiteral("1.5"));
    EXPECT_TRUE(view->tbSave(false));
    EXPECT_EQ(messages.texts(), QStringList{});
    EXPECT_EQ(db().scalar("SELECT stk_beta FROM products WHERE id = ?", {stock}).toDouble(), 1.5);
}

// Blanks around a symbol are not stored: "IBM " passed the check for another
// product with the symbol and was kept beside "IBM".
TEST_P(ProductsViewTest, ASymbolIsStoredWithoutTheBlanksAroundIt)
{
    addProduct("IBM");
    typeText(view->txtSymbol, "ibm ");
    EXPECT_FALSE(view->tbSave(false));
    EXPECT_EQ(messages.texts(), QStringList{"The symbol IBM is already used by another product."});
    typeText(view->txtSymbol, " xyz ");
    EXPECT_TRUE(view->tbSave(false));
    EXPECT_EQ(db().scalar("SELECT symbol FROM products WHERE id = ?", {view->ProductID}).toString(), "XYZ");
}

// The boxes take 20 characters typed; a symbol, update symbol or CUSIP
// stored longer (quick entry sets no limit, an import neither) is shown
// whole, and saving another field keeps it. The boxes cut it to 20, and the
// save renamed the product without a word.
TEST_P(ProductsViewTest, ASymbolStoredLongerThanTheBoxTakesIsShownAndKeptWhole)
{
    const QString symbol = "LONGSYMBOLFROMQUICKENTRY26";
    const QString update = "UPDATE-SYMBOL-OF-24-CHR";
    const QString cusip = "CUSIP-STORED-LONGER-THAN-20";
    const int id = addProduct(symbol);
    db().Execute("UPDATE products SET update_symbol = ?, cusip = ? WHERE id = ?", {update, cusip, id});
    open(id);
    EXPECT_EQ(view->txtSymbol->text(), symbol);
    EXPECT_EQ(view->txtUpdSymbol->text(), update);
    EXPECT_EQ(view->txtCusip->text(), cusip);
    typeText(view->txtTitle, "Renamed Corp");
    EXPECT_TRUE(view->tbSave(false));
    EXPECT_EQ(messages.texts(), QStringList{});
    EXPECT_EQ(db().scalar("SELECT secname FROM products WHERE id = ?", {id}).toString(), "Renamed Corp");
    EXPECT_EQ(db().scalar("SELECT symbol FROM products WHERE id = ?", {id}).toString(), symbol);
    EXPECT_EQ(db().scalar("SELECT update_symbol FROM products WHERE id = ?", {id}).toString(), update);
    EXPECT_EQ(db().scalar("SELECT cusip FROM products WHERE id = ?", {id}).toString(), cusip);

    // New types 20 at most again.
    view->tbNew();
    typeText(view->txtSymbol, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    EXPECT_EQ(view->txtSymbol->text(), "ABCDEFGHIJKLMNOPQRST");
}

// The number boxes show a few places (eight for the factor, four for a
// beta); a value stored with more (a mortgage factor, a beta an import
// brought) is saved unrounded when its box is left as shown, and a number
// typed is saved as typed. Every save of another field rounded them, the
// factor that values the product's lots among them.
TEST_P(ProductsViewTest, NumbersStoredWithMorePlacesThanShownAreKeptWhenLeftAsShown)
{
    const double factor = 0.987654321098765;
    const double beta = 1.23456789;
    const int id = addProduct("MBS1");
    db().Execute("UPDATE products SET factor = ?, stk_beta = ? WHERE id = ?", {factor, beta, id});
    open(id);
    typeText(view->txtTitle, "Renamed Corp");
    EXPECT_TRUE(view->tbSave(false));
    EXPECT_EQ(messages.texts(), QStringList{});
    EXPECT_EQ(db().scalar("SELECT factor FROM products WHERE id = ?", {id}).toDouble(), factor);
    EXPECT_EQ(db().scalar("SELECT stk_beta FROM products WHERE id = ?", {id}).toDouble(), beta);
    EXPECT_EQ(db().scalar("SELECT secname FROM products WHERE id = ?", {id}).toString(), "Renamed Corp");

    typeText(view->txtFactor->field(), "0.5");
    EXPECT_TRUE(view->tbSave(false));
    EXPECT_EQ(db().scalar("SELECT factor FROM products WHERE id = ?", {id}).toDouble(), 0.5);
    EXPECT_EQ(db().scalar("SELECT stk_beta FROM products WHERE id = ?", {id}).toDouble(), beta);
    // The factor saved is the one stored now: typed back as it was first
    // shown, it is the number typed, not the one stored before.
    typeText(view->txtFactor->field(), "0.98765432");
    EXPECT_TRUE(view->tbSave(false));
    EXPECT_EQ(db().scalar("SELECT factor FROM products WHERE id = ?", {id}).toDouble(), 0.98765432);
}

// A date that does not read is emptied when its box is left; saving
// refuses it as typed by its name, and nothing is stored.
TEST_P(ProductsViewTest, ADateThatDoesNotReadIsRefusedAsTypedAndNothingIsStored)
{
    typeText(view->txtSymbol, "xyz");
    typeText(view->txtExpDate->field(), "31/31/2026");
    QTest::keyClick(view->txtExpDate->field(), Qt::Key_Tab);
    for (const char* attempt : {"first save", "saved again"}) {
        messages.clear();
        EXPECT_FALSE(view->tbSave(false)) << attempt;
        EXPECT_EQ(messages.texts(), QStringList{"\"Exp. Date\" is not a date. Enter it as, for example, "
                                                + FormatShortDate(QDate::currentDate()) + ", or leave it empty."})
            << attempt;
        EXPECT_EQ(view->txtExpDate->displayText(), "31/31/2026") << attempt;
    }
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM products").toLongLong(), 0);
}

TEST_P(ProductsViewTest, ANewProductWithoutASymbolIsAskedAboutBeforeItIsLeft)
{
    // The edits of a product that cannot be stored yet are the user's to keep or drop:
    // Yes says what is missing and stays, No lets the user go on without them.
    typeText(view->txtTitle, "Nameless");
    messages.answer(vbYes);
    EXPECT_EQ(view->FindProduct(0, false, true, false), shell::FindOutcome::Kept);
    EXPECT_EQ(messages.titles().value(0), "Save?");
    EXPECT_EQ(messages.texts().value(1), "You must enter a symbol.");
    EXPECT_TRUE(view->changed());
    EXPECT_EQ(view->txtTitle->text(), "Nameless");

    messages.clear();
    messages.answer(vbNo);
    const int other = addProduct("OTHER");
    pickResult = 1;
    pickId = other;
    EXPECT_EQ(view->FindProduct(0, false, true, false), shell::FindOutcome::Shown);
    EXPECT_EQ(messages.titles(), QStringList{"Save?"});
    EXPECT_EQ(view->ProductID, other);
    EXPECT_FALSE(view->changed());
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM products").toLongLong(), 1);
}

TEST_P(ProductsViewTest, TheHistoriesButtonsTakeNoAccessKeyATabOrTheMenuHolds)
{
    open(addProduct("XYZ"));
    for (const ProductTab tab : {ProductTab::UserFields, ProductTab::PriceHistory, ProductTab::SplitHistory}) {
        SCOPED_TRACE(int(tab));
        clickTab(tab);
        QApplication::processEvents();
        ASSERT_TRUE(view->cmdDelete->isVisible());
        // The view's own menu is titled above it.
        EXPECT_TRUE(test::eachAccessKeyOnce(*view, {QStringLiteral("&Product")}));
    }
}

TEST_P(ProductsViewTest, TheFirstSplitAndTheLastDeletedKeepFlagAndLots)
{
    const int id = addProduct("XYZ");
    const int lot = addLot(id);
    open(id);
    clickTab(ProductTab::SplitHistory);
    ASSERT_NE(view->SplitHistory1, nullptr);
    whenModal<frmEditSplitPrice>([](frmEditSplitPrice* d) {
        d->txtRatio->field()->selectAll();
        QTest::keyClicks(d->txtRatio->field(), "2");
        QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    });
    QTest::mouseClick(view->cmdAdd, Qt::LeftButton);
    EXPECT_TRUE(db().scalar("SELECT beensplit FROM products WHERE id = ?", {id}).toBool());
    EXPECT_DOUBLE_EQ(db().scalar("SELECT qonhand FROM trans WHERE id = ?", {lot}).toDouble(), 200);
    EXPECT_TRUE(view->fields().beenSplit);
    EXPECT_FALSE(view->changed()) << "nothing left for a silent save";

    // An edit afterwards saves without a change reported by "another user".
    typeText(view->txtTitle, "Renamed");
    EXPECT_TRUE(view->tbSave(false));
    EXPECT_TRUE(messages.titles().filter("Changes Detected").isEmpty()) << messages.texts().join("|").toStdString();
    EXPECT_TRUE(db().scalar("SELECT beensplit FROM products WHERE id = ?", {id}).toBool());

    view->SplitHistory1->view()->selectRow(0);
    messages.answer(vbYes);
    QTest::mouseClick(view->cmdDelete, Qt::LeftButton);
    EXPECT_EQ(count("SELECT COUNT(*) FROM split WHERE prod_id = ?", id), 0);
    EXPECT_FALSE(db().scalar("SELECT beensplit FROM products WHERE id = ?", {id}).toBool());
    EXPECT_DOUBLE_EQ(db().scalar("SELECT qonhand FROM trans WHERE id = ?", {lot}).toDouble(), 100);
    EXPECT_FALSE(view->fields().beenSplit);
}

// The rating titles the system set-up gives while the view is open show
// when the view comes back, as its code lists do.
TEST_P(ProductsViewTest, TheRatingTitlesFollowTheSetup)
{
    view->Find(addProduct("IBM"), false, std::nullopt, false, 0);
    ASSERT_EQ(ratingCaptions(*view), (QStringList{"Rating 1", "Rating 2"}));
    ratingTitles = {QStringLiteral("Risk Score"), QStringLiteral("House View")};
    stamps->SetDataChanged(ChangeKind::Setup);
    view->tbActivate();
    EXPECT_EQ(ratingCaptions(*view), (QStringList{"Risk Score", "House View"}));
}

// The rating titles are the office's as stored when a product window opens
// or takes a set-up change: another workstation's set-up renamed them after
// this session read its options at logon, and again since.
TEST_P(ProductsViewTest, TheRatingTitlesAreTheOfficesAsStoredWhenTheWindowOpens)
{
    options->LoadOptions(5);
    titlesFromOffice = true;
    OptionsStore other(second());
    other.LoadOptions(6);
    const struct {
        const char* name;
        QList<std::pair<int, QVariant>> stored;  // by the other workstation
        QStringList shown;
    } openings[] = {
        {"stored after this logon", {{1, QStringLiteral("Moody")}, {2, QStringLiteral("S&P")}}, {"Moody", "S&P"}},
        {"one cleared since", {{2, QString()}}, {"Moody", "Rating 2"}},
    };
    for (const auto& o : openings) {
        SCOPED_TRACE(o.name);
        ASSERT_TRUE(other.SaveOptions(QStringLiteral("GlobalSetup"), o.stored, true));
        const auto window = makeView();
        EXPECT_EQ(ratingCaptions(*window), o.shown);
    }
    // An open window takes the titles stored now when the set-up changes
    // (a code list edited on this workstation).
    view->Find(addProduct("IBM"), false, std::nullopt, false, 0);
    ASSERT_TRUE(other.SaveOptions(QStringLiteral("GlobalSetup"), {{1, QStringLiteral("Fitch")}}, true));
    stamps->SetDataChanged(ChangeKind::Setup);
    view->tbActivate();
    EXPECT_EQ(ratingCaptions(*view), (QStringList{"Fitch", "Rating 2"}));
}

TEST_P(ProductsViewTest, DeletingAProduct)
{
    // A product that trades, and a fund an account keeps its cash in (not
    // traded yet: the account's trades would move no cash), both stay.
    const int traded = addProduct("TRD");
    addLot(traded);
    const int fund = addProduct("MMF");
    db().Execute("INSERT INTO files (intype, accnum, ownerid, cash_fund) VALUES (2, 'MMF-1', 0, ?)", {fund});
    // The comparison indexes hold the product's id as text.
    const int first = addProduct("IX1");
    db().Execute("INSERT INTO files (intype, accnum, ownerid, index1) VALUES (2, 'IX-1', 0, ?)", {QString::number(first)});
    const int fourth = addProduct("IX4");
    db().Execute("INSERT INTO files (intype, accnum, ownerid, index4) VALUES (2, 'IX-4', 0, ?)", {QString::number(fourth)});
    const struct {
        int id;
        const char* title;
        const char* text;
    } refusals[] = {
        {traded, "Cannot delete TRD Corp",
         "\"TRD Corp\" cannot be deleted due to one or more existing transactions records.\n\n"
         "Delete any affected transactions records and try again."},
        {fund, "Cannot delete MMF Corp",
         "\"MMF Corp\" cannot be deleted: it is the Money Market Fund of one or more investment accounts.\n\n"
         "Choose another Money Market Fund for those accounts and try again."},
        {first, "Cannot delete IX1 Corp",
         "\"IX1 Corp\" cannot be deleted: it is the comparison index of one or more investment accounts.\n\n"
         "Choose another comparison index for those accounts and try again."},
        {fourth, "Cannot delete IX4 Corp",
         "\"IX4 Corp\" cannot be deleted: it is the comparison index of one or more investment accounts.\n\n"
         "Choose another comparison index for those accounts and try again."},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.title);
        open(r.id);
        messages.answer(vbYes);
        view->tbDelete();
        EXPECT_EQ(messages.titles().last(), r.title);
        EXPECT_EQ(messages.texts().last(), r.text);
        EXPECT_EQ(count("SELECT COUNT(*) FROM products WHERE id = ?", r.id), 1);
    }

    const int id = addProduct("DEL");
    const auto dependants = [&] {
        return QList<qint64>{
            count("SELECT COUNT(*) FROM produdf WHERE id = ?", id), count("SELECT COUNT(*) FROM price WHERE prod_id = ?", id),
            count("SELECT COUNT(*) FROM split WHERE prod_id = ?", id),
            db().scalar("SELECT COUNT(*) FROM modeling WHERE FieldType = 3 AND Field = ?", {QString::number(id)}).toLongLong(),
            count("SELECT COUNT(*) FROM listmmbr WHERE LstMemID = ?", id), count("SELECT COUNT(*) FROM products WHERE id = ?", id)};
    };
    db().Execute("INSERT INTO produdf (id) VALUES (?)", {id});
    db().Execute("INSERT INTO price (prod_id, price_date, price, factor) VALUES (?, ?, ?, 1)",
                 {id, recordsDay(1, 2), QVariant::fromValue(*Price::parse("3"))});
    db().Execute("INSERT INTO split (prod_id, split_date, quantfactor, basisfactor, rounding, decimals) VALUES (?, ?, 2, 1, ?, 0)",
                 {id, recordsDay(1, 3), false});
    db().Execute("INSERT INTO modeling (userid, modeltag, Field, FieldType, Value) VALUES (5, '1', ?, 3, 10)", {QString::number(id)});
    const int list = int(db().insertReturningKey("INSERT INTO lists (ListName, ListType) VALUES ('Watch', 4)", {}));
    db().Execute("INSERT INTO listmmbr (ListID, LstMemID) VALUES (?, ?)", {list, id});
    ASSERT_EQ(dependants(), QList<qint64>({1, 1, 1, 1, 1, 1}));

    // A failure half-way (the product row refuses its delete) leaves every row.
    if (GetParam() == Engine::SQLite) {
        db().Execute("CREATE TRIGGER keep_product BEFORE DELETE ON products BEGIN SELECT RAISE(ABORT, 'delete refused'); END");
    } else {
        db().Execute("CREATE OR REPLACE FUNCTION keep_product() RETURNS trigger LANGUAGE plpgsql AS "
                     "$$ BEGIN RAISE EXCEPTION 'delete refused'; END $$");
        db().Execute("CREATE TRIGGER keep_product BEFORE DELETE ON products FOR EACH ROW EXECUTE FUNCTION keep_product()");
    }
    open(id);
    messages.answer(vbYes);
    view->tbDelete();
    EXPECT_TRUE(messages.texts().last().contains("delete refused")) << messages.texts().last().toStdString();
    EXPECT_EQ(dependants(), QList<qint64>({1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(view->ProductID, id);

    db().Execute(GetParam() == Engine::SQLite ? "DROP TRIGGER keep_product" : "DROP TRIGGER keep_product ON products");
    messages.answer(vbYes);
    pickResult = -1;
    view->tbDelete();
    EXPECT_EQ(dependants(), QList<qint64>({0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(view->ProductID, 0);
    EXPECT_EQ(view->caption(), "Products - New");
}

TEST_P(ProductsViewTest, ComputedFieldsAndTheLayoutByType)
{
    const int id = addProduct("XYZ", Codes::Stock, "0");
    open(id);
    view->txtAmount->setText("2");
    EXPECT_EQ(view->txtYield->text(), "0") << "unit price 0";
    view->txtUnitPrice->setText("40");
    EXPECT_EQ(view->txtYield->text(), "5.00");
    view->txtFactor->setText("0.12345678");
    EXPECT_EQ(view->txtNembra->text(), "4.9382712") << "price times factor, exact";

    struct Case { const char* name; int type; bool tab, stock, bond, tax, option, fund, mortgage; };
    const Case cases[] = {
        {"stock", Codes::Stock, true, true, false, false, false, false, false},
        {"preferred", Codes::Preferred, true, true, true, false, false, false, false},
        {"bond", Codes::Bond, true, false, true, true, false, false, false},
        {"option", Codes::Option, true, false, false, false, true, false, false},
        {"fund", Codes::Fund, true, false, false, true, false, true, false},
        {"mortgage", Codes::Mortgage, true, false, false, false, false, false, true},
        {"type 10", Codes::Uit, true, false, false, true, false, false, false},
        {"type 11", Codes::MoneyMarket, true, false, false, true, false, false, false},
        {"no class", Codes::Other, false, false, false, false, false, false, false},
    };
    clickTab(ProductTab::TypeSpecific);
    for (const Case& c : cases) {
        chooseCode(view->cmbType, c.type);
        EXPECT_EQ(view->tabProducts->isTabVisible(tabIndex(ProductTab::TypeSpecific)), c.tab) << c.name;
        EXPECT_EQ(!view->frameStock->isHidden(), c.stock) << c.name;
        EXPECT_EQ(!view->frameBond->isHidden(), c.bond) << c.name;
        EXPECT_EQ(!view->frameTax->isHidden(), c.tax) << c.name;
        EXPECT_EQ(!view->frameOptions->isHidden(), c.option) << c.name;
        EXPECT_EQ(!view->frameFund->isHidden(), c.fund) << c.name;
        EXPECT_EQ(!view->frameMortgage->isHidden(), c.mortgage) << c.name;
    }
    chooseCode(view->cmbType, Codes::Option);
    EXPECT_EQ(view->txtOptShares->text().toString(), "100");
    view->txtOptShares->setText("50");
    EXPECT_TRUE(view->tbSave(false));
    open(addProduct("OTHER"));
    open(id);
    EXPECT_EQ(view->txtOptShares->text().toString(), "50") << "a loaded option shows its own";
}

// The type-specific tab is captioned with the type's name as the office
// named it, an ampersand included, and takes no access key from it.
TEST_P(ProductsViewTest, TheTypeTabShowsATypeNameWithAnAmpersandAsNamed)
{
    db().Execute("UPDATE choices SET Descrpn = ? WHERE tag = 'prodtypes' AND idx = ?",
                 {QStringLiteral("Stocks & Warrants"), RecordsCodes::Stock});
    choices->LoadChoices(QStringLiteral("prodtypes"), true);
    view->Resetlists();
    open(addProduct("XYZ", RecordsCodes::Stock, "0"));
    const QString caption = view->tabProducts->tabText(tabIndex(ProductTab::TypeSpecific));
    EXPECT_TRUE(QKeySequence::mnemonic(caption).isEmpty()) << caption.toStdString();
    EXPECT_EQ(caption, "Stocks && Warrants") << "shown as \"Stocks & Warrants\"";
}

// A new product shows nothing of the product shown before, neither on the
// first tab nor in the type frames, and saves none of it.
TEST_P(ProductsViewTest, ANewProductStartsEmptyAfterAnotherWasShown)
{
    struct C {
        const char* name;
        int type;
        const char* column;
        controls::vText* Products::*box;
    };
    const C cases[] = {
        {"a stock's current dividend", Codes::Stock, "stk_current_dividend", &Products::txtCurrentDividend},
        {"a stock's beta", Codes::Stock, "stk_beta", &Products::txtStockBeta},
        {"a bond's call price", Codes::Bond, "bnd_call_price", &Products::txtBondCallPrice},
    };
    int n = 0;
    for (const C& c : cases) {
        const QString symbol = QStringLiteral("OLD%1").arg(++n);
        const int id = addProduct(symbol, c.type, "40");
        db().Execute(QStringLiteral("UPDATE products SET %1 = ? WHERE id = ?").arg(c.column),
                     {c.type == Codes::Stock && QString(c.column) == "stk_beta" ? QVariant(1.25)
                                                                               : QVariant::fromValue(Currency::fromRaw(3000)),
                      id});
        open(id);
        ASSERT_NE(((*view).*c.box)->text().toString(), "") << c.name;
        EXPECT_EQ(view->newProduct(), recordview::NewOutcome::Started) << c.name;
        const QStringList empty{"", "0"}; // empty, or a number's default
        EXPECT_TRUE(empty.contains(((*view).*c.box)->text().toString()))
            << c.name << ": " << ((*view).*c.box)->text().toString().toStdString();
        EXPECT_EQ(view->txtYield->text(), "0") << c.name;
        // The user makes the new product of the same type and saves it.
        typeText(view->txtSymbol, QStringLiteral("NEW%1").arg(n));
        chooseCode(view->cmbType, c.type);
        EXPECT_TRUE(empty.contains(((*view).*c.box)->text().toString())) << c.name << ": the frame the type shows";
        ASSERT_TRUE(view->tbSave(false)) << c.name;
        const QVariant stored = db().scalar(QStringLiteral("SELECT %1 FROM products WHERE symbol = ?").arg(c.column),
                                            {QStringLiteral("NEW%1").arg(n)});
        EXPECT_TRUE(stored.isNull() || stored.toDouble() == 0) << c.name << ": " << stored.toString().toStdString();
    }
}

TEST_P(ProductsViewTest, TheGridsReachDownToTheButtonsBelowTheTabs)
{
    open(addProduct("XYZ"));
    const struct {
        ProductTab tab;
        std::function<QWidget*()> table;
    } cases[] = {{ProductTab::PriceHistory, [this] { return view->PriceHistory1->view(); }},
                 {ProductTab::SplitHistory, [this] { return view->SplitHistory1->view(); }},
                 {ProductTab::UserFields, [this] { return view->UDF1->gridUDF(); }}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.tab));
        clickTab(c.tab);
        QApplication::processEvents();
        EXPECT_TRUE(reachesDownTo(*c.table(), *view->cmdAdd, *view));
    }
}

TEST_P(ProductsViewTest, ANewProductShowsNoRowsOfTheProductShownBefore)
{
    const int id = addProduct("XYZ");
    db().Execute("INSERT INTO price (prod_id, price_date, price, factor) VALUES (?, ?, ?, 1)",
                 {id, recordsDay(1, 2), QVariant::fromValue(*Price::parse("3.25"))});
    open(id);
    clickTab(ProductTab::PriceHistory);
    ASSERT_NE(view->PriceHistory1, nullptr);
    ASSERT_EQ(view->PriceHistory1->model()->nNumFound(), 1);

    ASSERT_EQ(view->newProduct(), recordview::NewOutcome::Started);
    EXPECT_EQ(view->PriceHistory1->model()->dataRowCount(), 0);
    // The table asks its model for more rows as it paints.
    view->PriceHistory1->model()->fetchMore({});
    EXPECT_EQ(view->PriceHistory1->model()->dataRowCount(), 0) << "rows fetched for the table";
    // The user looks at the tabs of the new product, and the window comes back.
    clickTab(ProductTab::Product);
    clickTab(ProductTab::PriceHistory);
    EXPECT_EQ(view->PriceHistory1->model()->dataRowCount(), 0) << "a tab chosen again";
    view->tbActivate();
    EXPECT_EQ(view->PriceHistory1->model()->dataRowCount(), 0) << "the window active again";
}

TEST_P(ProductsViewTest, ChangesOfOthersAndStaleIds)
{
    const int id = addProduct("XYZ");
    open(id);

    // Another window adds a price: activation reloads the shown grid.
    clickTab(ProductTab::PriceHistory);
    ASSERT_NE(view->PriceHistory1, nullptr);
    EXPECT_EQ(view->PriceHistory1->model()->nNumFound(), 0);
    db().Execute("INSERT INTO price (prod_id, price_date, price, factor) VALUES (?, ?, ?, 1)",
                 {id, recordsDay(1, 2), QVariant::fromValue(*Price::parse("3.25"))});
    stamps->SetDataChanged(ChangeKind::Products);
    view->tbActivate();
    EXPECT_EQ(view->PriceHistory1->model()->nNumFound(), 1);

    // Another user changed the row: answering No reloads theirs.
    second().Execute("UPDATE products SET secname = 'Theirs' WHERE id = ?", {id});
    typeText(view->txtTitle, "Mine");
    messages.answer(vbNo);
    EXPECT_TRUE(view->tbSave(false));
    EXPECT_EQ(messages.titles().last(), "Changes Detected");
    EXPECT_EQ(view->txtTitle->text(), "Theirs");
    EXPECT_EQ(db().scalar("SELECT secname FROM products WHERE id = ?", {id}).toString(), "Theirs");

    // A product that no longer exists: the message, and the view stays.
    const int gone = addProduct("GONE");
    db().Execute("DELETE FROM products WHERE id = ?", {gone});
    view->Find(gone, false, false, false, 0);
    EXPECT_EQ(messages.texts().last(), shell::FindSearch::recordUnavailableMessage());
    EXPECT_EQ(view->ProductID, id);
    EXPECT_EQ(view->txtSymbol->text(), "XYZ");
}

TEST_P(ProductsViewTest, YesKeepsAnotherUsersChangeToAnotherFieldAndShowsIt)
{
    const int id = addProduct("XYZ");
    open(id);
    second().Execute("UPDATE products SET secname = 'Theirs' WHERE id = ?", {id});
    typeText(view->txtCusip, "123456789");
    messages.answer(vbYes);
    EXPECT_TRUE(view->tbSave(false));
    ASSERT_EQ(messages.titles().last(), "Changes Detected");
    EXPECT_TRUE(messages.texts().last().contains(": Name.") || messages.texts().last().contains(": secname."))
        << messages.texts().last().toStdString();
    EXPECT_EQ(db().scalar("SELECT secname FROM products WHERE id = ?", {id}).toString(), "Theirs");
    EXPECT_EQ(db().scalar("SELECT cusip FROM products WHERE id = ?", {id}).toString(), "123456789");
    EXPECT_EQ(view->txtTitle->text(), "Theirs") << "the window shows the row as stored";
    EXPECT_EQ(view->txtCusip->text(), "123456789");
    // The next save compares with the row as stored: no question, nothing lost.
    messages.clear();
    typeText(view->txtTitle2, "Second line");
    EXPECT_TRUE(view->tbSave(false));
    EXPECT_TRUE(messages.titles().isEmpty()) << messages.texts().join("|").toStdString();
    EXPECT_EQ(db().scalar("SELECT secname FROM products WHERE id = ?", {id}).toString(), "Theirs");
}

TEST_P(ProductsViewTest, NewAndDeleteNeedTheirRight)
{
    rights.remove(66);
    EXPECT_EQ(view->newProduct(), recordview::NewOutcome::NoRight);
    EXPECT_EQ(refused, QList<int>{66});
}

} // namespace

namespace {

TEST_P(ProductsViewTest, EveryCodeListBoxOffersEditChoicesAndShowsAStoredCodeItLacks)
{
    const int id = addProduct(QStringLiteral("ODD"));
    db().Execute("UPDATE products SET rating2 = 99, ind_cat = ? WHERE id = ?", {RecordsCodes::Sector, id});
    // A user who may change the set-up.
    rights.insert(rightIndex(Right::ModifySetupConfiguration));
    choices->setRightsCheck([this](Right right) { return rights.contains(rightIndex(right)); });
    view->Resetlists();
    open(id);

    struct Case {
        QComboBox* box;
        const char* title;
    };
    const Case cases[] = {{view->cmbType, "Product Types"},
                          {view->cmbInvObj, "Investment Objectives"},
                          {view->cmbIndCode, "Industry Sectors"},
                          {view->cmbRating[0], "Risk Rating 1"},
                          {view->cmbRating[1], "Risk Rating 2"}};
    for (const Case& c : cases) {
        const int last = c.box->count() - 1;
        ASSERT_GE(last, 0) << c.title;
        EXPECT_EQ(c.box->itemText(last), QStringLiteral("Edit Choices...")) << c.title;
        const QString before = c.box->currentText();
        QString title;
        whenModal<shell::frmChoices>([&](shell::frmChoices* editor) {
            title = editor->windowTitle();
            editor->reject();
        });
        c.box->setCurrentIndex(last);
        emit c.box->activated(last);
        EXPECT_EQ(title, QString::fromLatin1(c.title));
        EXPECT_EQ(c.box->currentText(), before) << c.title << ": the box shows its entry again";
    }
    // A code the list lacks is shown as the code, never as "Unspecified",
    // and a save keeps it.
    EXPECT_EQ(view->cmbRating[1]->currentText(), QStringLiteral("99"));
    view->txtTitle->setText(QStringLiteral("Odd Corporation"));
    ASSERT_TRUE(view->tbSave(false)) << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(db().scalar("SELECT rating2 FROM products WHERE id = ?", {id}).toInt(), 99);
}

TEST_P(ProductsViewTest, ACodeDeletedInTheViewsOwnEditorIsNoOtherUsersChange)
{
    const int id = addProduct(QStringLiteral("RST"));
    db().Execute("UPDATE products SET rating2 = ?, suitability = ? WHERE id = ?",
                 {RecordsCodes::Rating2, RecordsCodes::Objective, id});
    rights.insert(rightIndex(Right::ModifySetupConfiguration));
    choices->setRightsCheck([this](Right right) { return rights.contains(rightIndex(right)); });
    shell::setRecordAccess(&access); // the editor asks the right again
    const auto noAccess = qScopeGuard([] { shell::setRecordAccess(nullptr); });
    view->Resetlists();
    open(id);
    struct Case {
        QComboBox* box;
        const char* column;
        const char* entry;
    };
    const Case cases[] = {{view->cmbRating[1], "rating2", "Good"}, {view->cmbInvObj, "suitability", "Growth"}};
    for (const Case& c : cases) {
        ASSERT_EQ(c.box->currentText(), QLatin1String(c.entry));
        messages.answer(vbYes);
        EXPECT_TRUE(deleteInOwnCodeListEditor(c.box, QLatin1String(c.entry))) << c.column;
        EXPECT_EQ(c.box->currentText(), "Unspecified") << c.column;
    }
    view->txtTitle->setText(QStringLiteral("Reset Corporation"));
    messages.clear();
    ASSERT_TRUE(view->tbSave(false));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(db().scalar("SELECT secname FROM products WHERE id = ?", {id}).toString(), "Reset Corporation");
    EXPECT_EQ(db().scalar("SELECT rating2 FROM products WHERE id = ?", {id}).toInt(), 0);
    EXPECT_EQ(db().scalar("SELECT suitability FROM products WHERE id = ?", {id}).toInt(), 0);
}

} // namespace
