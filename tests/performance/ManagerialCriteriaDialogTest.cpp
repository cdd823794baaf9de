/*
 * Drives the frmQVH criteria dialog with key strokes and mouse clicks and checks what it accepts,
 * refuses and hands back for several kinds of managerial report. The fixture registers a
 * ProductPicker in place of the real record picker, and shown() prepares a page and shows it
 * without blocking. A test sets the picker's answer before pressing a button that asks for
 * products, leaves through Continue or Cancel, then reads bCanceled and the criteria getters.
 * Refusals are caught by ScriptedMessages and compared word for word. askCompositeCriteria blocks,
 * so its answers are queued on a timer first.
 */
#include "performance/ui/frmQVH.h"

#include "controls/RecordPicker.h"
#include "controls/ui/LUText.h"
#include "controls/ui/vText.h"
#include "foundation/CodeLists.h"
#include "foundation/DBase.h"
#include "support/DbFixture.h"
#include "support/ScriptedMessages.h"
#include "support/WidgetFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace tavrell;
using namespace tavrell::performance;

namespace {

/// The Find dialog as the tests answer it: the products it was given.
class ProductPicker : public controls::RecordPicker {
public:
    // The answer to the next request. ids and names run in parallel, so a test sets both, in the
    // same order, before it clicks a button that opens the picker.
    QList<int> ids;
    QStringList names;
    // The requests received, oldest first, so that a test can check how the dialog asked as well
    // as what it did with the answer.
    QList<controls::PickRequest> asked;
    int PickRecord(const controls::PickRequest& request, QList<int>& chosenIds, QStringList& chosenNames) override
    {
        asked << request;
        chosenIds = ids;
        chosenNames = names;
        // No ids means that nothing was picked, reported as -1. Otherwise the result is 1 however
        // many ids are handed over, so the caller has to read the count from the list.
        return ids.isEmpty() ? -1 : 1;
    }
    int QuickEntry(RecordKind, const QString&, QString&) override { return 0; }
};

// Replaces the content of the inner line edit by key events, so that the field's own key handling
// runs. The clearing matters when a field is filled twice, as after a refused bound. An empty text
// sends no key and just leaves the field blank.
void typeInto(controls::vText* field, const QString& text)
{
    field->field()->clear();
    QTest::keyClicks(field->field(), text);
}

// Gives each test a database, a choice cache over it and the scripted picker. The parameter of the
// suite comes from the instantiation at the end.
class ManagerialCriteriaDialogTest : public test::DbTest {
protected:
    std::unique_ptr<ChoiceCache> choices;
    // Registered by address in SetUp, so it has to stay a member that lives as long as the test.
    // Cases within one test share it.
    ProductPicker picker;

    void SetUp() override
    {
        DbTest::SetUp();
        // The base set-up may have skipped or failed without leaving a usable database, so nothing
        // below may touch db() in that case.
        if (IsSkipped() || HasFatalFailure())
            return;
        choices = std::make_unique<ChoiceCache>(db());
        controls::setRecordPicker(&picker);
    }
    void TearDown() override
    {
        // The registration is global and points into this fixture. It is withdrawn here because
        // the picker is destroyed with the fixture, and a later lookup would find a dangling
        // pointer.
        controls::setRecordPicker(nullptr);
        DbTest::TearDown();
    }
    // The caller owns the dialog. It is shown with show() rather than run modally, so control
    // comes back at once and the test can press its buttons directly.
    std::unique_ptr<frmQVH> shown(int kind)
    {
        auto d = std::make_unique<frmQVH>(db(), *choices);
        // An expectation rather than an assertion: ASSERT_TRUE cannot be used in a function that
        // returns a value, so a failed page is recorded and the dialog is still returned.
        EXPECT_TRUE(d->PreparePage(kind));
        d->show();
        return d;
    }
    // Returns the key of the new row. The security name is made from the symbol, so "ACME" is
    // stored as "ACME Inc.".
    qint32 addProduct(const QString& symbol, int productType, int assetClass)
    {
        return qint32(db().insertReturningKey(
            "INSERT INTO products (symbol, secname, prod_cat_sectype, prod_cat_asset) VALUES (?, ?, ?, ?)",
            {symbol, symbol + QStringLiteral(" Inc."), productType, assetClass}));
    }
    // Sends a mouse press and release instead of calling the button's click(), so the button gets
    // the same events a user's click would give it.
    static void click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
};

// Each way out gets a dialog of its own, since leaving hides it and settles bCanceled.
TEST_P(ManagerialCriteriaDialogTest, EnterContinuesAndEscCancels)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    struct Case {
        const char* name;
        std::function<void(frmQVH&)> leave;
        bool cancelled;
    };
    // The last member is the value bCanceled must have afterwards. Only the two ways that accept
    // the criteria expect false.
    const Case cases[] = {
        {"Enter", [](frmQVH& d) { QTest::keyClick(&d, Qt::Key_Return); }, false},
        {"Continue", [](frmQVH& d) { click(d.cmdContinue); }, false},
        // Esc cancels: it must never accept the criteria.
        {"Esc", [](frmQVH& d) { QTest::keyClick(&d, Qt::Key_Escape); }, true},
        {"Cancel", [](frmQVH& d) { click(d.cmdCancel); }, true},
        {"the close box", [](frmQVH& d) { d.close(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = shown(int(ManagerialKind::GroupComposite));
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Composite Performance Access"));
        EXPECT_TRUE(d->frameGroupPerf->isVisible());
        EXPECT_FALSE(d->frameBlockTrading->isVisible());
        // The dialog counts as cancelled from the moment it is shown. A way out that sets nothing,
        // such as the close box, is therefore read as a cancel, and accepting has to clear the
        // flag.
        EXPECT_TRUE(d->bCanceled);
        c.leave(*d);
        EXPECT_FALSE(d->isVisible());
        EXPECT_EQ(d->bCanceled, c.cancelled);
    }
}

// Runs the blocking call the composite uses and compares the optional it returns. A case with both
// bounds, one with a single bound and one with none show that each bound is carried separately.
TEST_P(ManagerialCriteriaDialogTest, HandsTheScreeningToTheCompositeAndAnEmptyBoundIsNoBound)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    struct Case {
        const char* name;
        const char* below;
        const char* above;
        bool screening;
        // nullopt stands for no bound and is not the same as an amount of zero: an empty field
        // must give the former.
        std::optional<Currency> expectedBelow;
        std::optional<Currency> expectedAbove;
    };
    const Case cases[] = {
        {"both bounds", "1000", "5000.5", true, *Currency::parse("1000"), *Currency::parse("5000.5")},
        {"an empty upper bound", "1000", "", true, *Currency::parse("1000"), std::nullopt},
        {"screening off", "", "", false, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole way the composite asks: modal, answered by the keyboard.
        std::optional<CompositeCriteria> answer;
        // Queued before the blocking call and run by the event loop of the modal dialog. Placed
        // after the call it would never be reached, since nothing else would close the dialog.
        // Capturing by reference is sound because the call returns only once the dialog is
        // answered.
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<frmQVH*>(QApplication::activeModalWidget());
            // Inside the lambda a failed assertion leaves only the lambda, not the test.
            ASSERT_TRUE(d);
            typeInto(d->txtExcludeBelow, QString::fromLatin1(c.below));
            typeInto(d->txtExcludeAbove, QString::fromLatin1(c.above));
            // Space toggles the box, which is expected to start unchecked: the case with screening
            // off leaves it alone and still expects false.
            if (c.screening)
                QTest::keyClick(d->chkActScreening, Qt::Key_Space);
            QTest::keyClick(d, Qt::Key_Return);
        });
        answer = askCompositeCriteria(db(), *choices);
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->screening, c.screening);
        EXPECT_EQ(answer->excludeBelow, c.expectedBelow);
        EXPECT_EQ(answer->excludeAbove, c.expectedAbove);
    }
    // A cancelled dialog yields no criteria at all, which differs from criteria whose bounds are
    // both empty.
    QTimer::singleShot(0, [] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape); });
    EXPECT_FALSE(askCompositeCriteria(db(), *choices).has_value());
}

// A bound larger than the office can hold read as no bound: screening for
// accounts of at least that much let every account through.
TEST_P(ManagerialCriteriaDialogTest, ACompositeBoundLargerThanTheOfficeHoldsIsRefusedByItsName)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const QString tooLarge = QStringLiteral("99999999999999999");
    struct Case {
        const char* name;
        QString below;
        QString above;
        QString field;
    };
    // The second case gives a valid lower bound of 1000, so the message can only be about the
    // upper one. The field member is the label that the message must quote.
    const Case cases[] = {
        {"the lower bound", tooLarge, QString(), QStringLiteral("Exclude Accounts Valued Below")},
        {"the upper bound", QStringLiteral("1000"), tooLarge, QStringLiteral("Exclude Accounts Valued Above")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the dialog, so it is destroyed after it and still catches any message
        // raised while the dialog goes away.
        test::ScriptedMessages messages;
        auto d = shown(int(ManagerialKind::GroupComposite));
        // The focus check below needs an active window: hasFocus() is false for a field of a
        // window that is not active.
        ASSERT_TRUE(test::showActive(d.get()));
        typeInto(d->txtExcludeBelow, c.below);
        typeInto(d->txtExcludeAbove, c.above);
        QTest::keyClick(d->chkActScreening, Qt::Key_Space);
        QTest::keyClick(d.get(), Qt::Key_Return);
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("\"%1\" is larger than the office can hold: the "
                                                               "largest amount is %2.")
                                                    .arg(c.field, largestAmountText())});
        EXPECT_EQ(messages.titles(), QStringList{QStringLiteral("Missing Field")});
        EXPECT_TRUE(d->isVisible());
        // The refused field is found from the last word of its label, so each case names it only
        // once.
        controls::vText* refused = c.field.endsWith(QLatin1String("Below")) ? d->txtExcludeBelow : d->txtExcludeAbove;
        EXPECT_TRUE(refused->field()->hasFocus());
        // Put right, Continue goes on with the bounds typed.
        typeInto(refused, QStringLiteral("250000"));
        QTest::keyClick(d.get(), Qt::Key_Return);
        EXPECT_FALSE(d->bCanceled);
        // Only the refused field is retyped. In the first case the lower bound becomes 250000. In
        // the second, 250000 goes into the upper bound and the lower one must still be the 1000
        // typed before the refusal.
        EXPECT_EQ(d->compositeCriteria().excludeBelow, Currency::parse(refused == d->txtExcludeBelow ? "250000" : "1000"));
    }
}

// Every refusal must give exactly one message and leave the dialog open. The last case passes all
// checks and reads the criteria back.
TEST_P(ManagerialCriteriaDialogTest, BlockTradingChecksItsFieldsBeforeContinuing)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const qint32 stock = addProduct(QStringLiteral("ACME"), 1, 0);
    struct Case {
        const char* name;
        const char* price;
        const char* lotSize;
        bool product;
        QString message;
    };
    // Each refused case has a single fault, so the expected text does not depend on the order of
    // the checks. The oversized lot size has 20 digits, more than a signed 64-bit integer can hold
    // (19 digits at most), so it must be caught as text too long for the number and not wrapped
    // round. An empty message marks the accepted case.
    const Case cases[] = {
        {"a price of 0", "0", "100", true, QStringLiteral("Invalid price.")},
        {"an empty price", "", "100", true, QStringLiteral("Invalid price.")},
        {"an empty lot size", "10", "", true, QStringLiteral("Invalid lot size.")},
        {"no product", "10", "100", false, QStringLiteral("You must specify a product symbol before continuing.")},
        {"a price larger than the office holds", "99999999999999999", "100", true,
         QStringLiteral("\"Unit Price\" is larger than the office can hold: the largest price is ")
             + largestPriceText() + u'.'},
        {"a lot size larger than the office holds", "10", "99999999999999999999", true,
         QStringLiteral("\"Lot Size\" is larger than the office can hold: the largest is ") + largestAmountText()
             + u'.'},
        {"everything given", "10.25", "100", true, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScriptedMessages messages;
        auto d = shown(int(ManagerialKind::BlockTrading));
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Block Trading Report Access"));
        // The options selected on opening. The test does not click either group, so the accepted
        // case must report these same indexes, 3 and 2, as percentageBasis and show.
        EXPECT_TRUE(d->optPercentage[3]->isChecked());
        EXPECT_TRUE(d->optShow[2]->isChecked());
        typeInto(d->txtPrice, QString::fromLatin1(c.price));
        typeInto(d->txtLotSize, QString::fromLatin1(c.lotSize));
        // The symbol is chosen through the picker and not typed. Without this step the dialog has
        // no product id, which is what the "no product" case relies on.
        if (c.product) {
            picker.ids = {stock};
            picker.names = {QStringLiteral("ACME")};
            click(d->txtSymbol->cmdSelect());
        }
        click(d->cmdContinue);
        if (!c.message.isEmpty()) {
            EXPECT_EQ(messages.texts(), QStringList{c.message});
            EXPECT_EQ(messages.titles(), QStringList{QStringLiteral("Missing Field")});
            EXPECT_TRUE(d->isVisible());
            // Cancel after a refused Continue still reports a cancelled dialog.
            click(d->cmdCancel);
            EXPECT_TRUE(d->bCanceled);
        } else {
            EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
            EXPECT_FALSE(d->bCanceled);
            const BlockTradeCriteria criteria = d->blockTradeCriteria();
            EXPECT_EQ(criteria.productId, stock);
            EXPECT_EQ(criteria.price, *Price::parse(QStringLiteral("10.25")));
            EXPECT_EQ(criteria.lotSize, 100);
            EXPECT_EQ(criteria.percentageBasis, 3);
            EXPECT_EQ(criteria.show, 2);
        }
        // The picker outlives the case, so its answer is cleared to keep one case's product from
        // being offered to the next.
        picker.ids.clear();
    }
}

// Choosing a product fills in the names of its categories, and a code without a name in the lists
// must show as "Unspecified" instead of staying blank.
TEST_P(ManagerialCriteriaDialogTest, ShowsTheChosenProductsCategories)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // Lists product type 7 only. The second case uses 9999, for which no choice exists, to reach
    // the fallback.
    db().Execute("INSERT INTO choices (tag, Descrpn, idx, Map) VALUES ('prodtypes', 'Corporate Bond', 7, 0)");
    struct Case {
        const char* name;
        int productType;
        int assetClass;
        QString type;
        QString assetClassName;
    };
    const Case cases[] = {
        {"a listed type", 7, 1, QStringLiteral("Corporate Bond"), QStringLiteral("Fixed")},
        {"an unlisted type", 9999, 2, QStringLiteral("Unspecified"), QStringLiteral("Cash")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = shown(int(ManagerialKind::BlockTrading));
        // The symbol is the first eight characters of the case name: "a listed" and "an unlis",
        // which still differ. The product is inserted after the dialog is shown, so its categories
        // have to be looked up when it is chosen.
        picker.ids = {addProduct(QString::fromLatin1(c.name).left(8), c.productType, c.assetClass)};
        picker.names = {QString::fromLatin1(c.name)};
        click(d->txtSymbol->cmdSelect());
        EXPECT_EQ(d->txtProductType->text(), c.type);
        EXPECT_EQ(d->txtClass->text(), c.assetClassName);
        // addProduct sets no industry category, so both cases end at the fallback here.
        EXPECT_EQ(d->txtIndCat->text(), QStringLiteral("Unspecified"));
        // Basis 1 measures against the asset class, so basisName must follow the class of the
        // chosen product, "Fixed" in the first case and "Cash" in the second.
        click(d->optPercentage[1]);
        EXPECT_EQ(d->blockTradeCriteria().basisName, c.assetClassName);
    }
}

// One dialog is taken through the whole sequence, so each step depends on the list, tab and
// options left by the one before.
TEST_P(ManagerialCriteriaDialogTest, CrossReferenceKeepsItsProductListAndHowHeld)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    test::ScriptedMessages messages;
    auto d = shown(int(ManagerialKind::CrossReference));
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Cross Reference Screening"));
    EXPECT_EQ(d->cmbAssetClass->count(), 5);
    EXPECT_EQ(d->cmbProductType->itemText(0), QStringLiteral("Unspecified"));

    // An empty list on the products tab is refused.
    click(d->cmdContinue);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Please specify at least one product to cross reference.")});
    EXPECT_TRUE(d->isVisible());

    // The ids are kept in the order the products are added. The last check uses ids[2] to
    // recognise CCC, so the picker's answer must not be changed in between.
    picker.ids = {addProduct("AAA", 0, 0), addProduct("BBB", 0, 0), addProduct("CCC", 0, 0)};
    picker.names = {QStringLiteral("AAA Inc."), QStringLiteral("BBB Inc."), QStringLiteral("CCC Inc.")};
    click(d->cmdAddProduct);
    // One press must make one request, for several products at once and without the offer to
    // create a new one.
    ASSERT_EQ(picker.asked.size(), 1);
    EXPECT_EQ(picker.asked[0].kind, RecordKind::Product);
    EXPECT_TRUE(picker.asked[0].multiSelect);
    EXPECT_FALSE(picker.asked[0].showNew);
    ASSERT_EQ(d->lstProducts->count(), 3);
    // Selecting the first and second and pressing Remove leaves the third.
    QListWidget* list = d->lstProducts;
    // The plain click selects the first row alone. The second click holds Ctrl to extend the
    // selection; without it the second row would replace the first and Remove would leave two
    // products.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      list->visualItemRect(list->item(1)).center());
    click(d->cmdRemove);
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("CCC Inc."));

    // "Does Not Hold" is no screen by category.
    click(d->optHowHeld[1]);
    QTabBar* tabs = d->tabXRef->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    EXPECT_EQ(d->tabXRef->currentIndex(), 1);
    // Moving to the second tab with option 1 chosen must fall back to option 0 as well as disable
    // option 1, or a disabled choice would still be in force.
    EXPECT_TRUE(d->optHowHeld[0]->isChecked());
    EXPECT_FALSE(d->optHowHeld[1]->isEnabled());
    // On this tab the criteria come from the categories: -1 means no sector chosen, and the
    // product list is left out although CCC is still in it.
    EXPECT_EQ(d->crossReferenceCriteria().industrySector, -1);
    EXPECT_EQ(d->crossReferenceCriteria().products, QList<qint32>{});
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    EXPECT_TRUE(d->optHowHeld[1]->isEnabled());
    // Coming back makes option 1 available again but does not restore it as the choice.
    EXPECT_TRUE(d->optHowHeld[0]->isChecked());

    click(d->optHowHeld[3]);
    click(d->cmdContinue);
    EXPECT_FALSE(d->bCanceled);
    const CrossReferenceCriteria criteria = d->crossReferenceCriteria();
    // Back on the products tab the remaining product counts again, so the list survived the visit
    // to the other tab.
    EXPECT_EQ(criteria.products, QList<qint32>{picker.ids[2]});
    EXPECT_EQ(criteria.howHeld, HowHeld::EverHeld);
}

TEST_P(ManagerialCriteriaDialogTest, HoldingsCountBackFromNow)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // A fixed moment on the last day of a month in a leap year, so that the results do not depend
    // on the clock and a step back by months has to shorten the day.
    const QDateTime now(QDate(2024, 3, 31), QTime(10, 30));
    struct Case {
        const char* name;
        int unit; ///< optHeld: days, months, years
        const char* span;
        QDateTime expected;
    };
    // One month before 31 March 2024 would be 31 February, so the day is cut to the 29th. An empty
    // span counts as nothing and gives now itself. Spans too long for the calendar stop at 1
    // January of the year 100 instead of overflowing. The time of day, 10:30, is kept in all of
    // them.
    const Case cases[] = {
        {"one month back from 31 March", 1, "1", QDateTime(QDate(2024, 2, 29), QTime(10, 30))},
        {"ten days", 0, "10", QDateTime(QDate(2024, 3, 21), QTime(10, 30))},
        {"two years", 2, "2", QDateTime(QDate(2022, 3, 31), QTime(10, 30))},
        {"an empty span", 2, "", now},
        {"more years than the calendar holds", 2, "99999999", QDateTime(QDate(100, 1, 1), QTime(10, 30))},
        {"more days than the calendar holds", 0, "999999999999", QDateTime(QDate(100, 1, 1), QTime(10, 30))},
        {"more months than the calendar holds", 1, "99999999", QDateTime(QDate(100, 1, 1), QTime(10, 30))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = shown(int(ManagerialKind::HoldingsAcquired));
        // Has to come before GetHoldingsDate(), which counts back from this moment.
        d->setNow(now);
        // Neither option is chosen at first, and everything is enabled.
        EXPECT_FALSE(d->optHoldings[0]->isChecked());
        EXPECT_FALSE(d->optHoldings[1]->isChecked());
        EXPECT_TRUE(d->txtAcquired->Enabled());
        EXPECT_TRUE(d->txtHeld->Enabled());
        click(d->optHeld[size_t(c.unit)]);
        typeInto(d->txtHeld, QString::fromLatin1(c.span));
        EXPECT_EQ(d->GetHoldingsDate(), c.expected);
    }
    auto d = shown(int(ManagerialKind::HoldingsAcquired));
    // Option 1 is the "acquired before" choice: it keeps the date open and closes the span
    // together with its unit buttons. Option 0, clicked further down, does the reverse.
    click(d->optHoldings[1]);
    EXPECT_TRUE(d->txtAcquired->Enabled());
    EXPECT_FALSE(d->txtHeld->Enabled());
    EXPECT_FALSE(d->optHeld[0]->isEnabled());
    d->txtAcquired->setText(QDateTime(QDate(2020, 5, 4), QTime(0, 0)));
    EXPECT_EQ(d->holdingsCriteria().acquiredBefore.date(), QDate(2020, 5, 4));
    click(d->optHoldings[0]);
    EXPECT_FALSE(d->optHoldings[1]->isChecked());
    EXPECT_FALSE(d->txtAcquired->Enabled());
    EXPECT_TRUE(d->txtHeld->Enabled());
}

// Acquired before a date that does not read, or none: Continue refuses it
// as typed and the page stays, where the report stopped on it afterwards.
TEST_P(ManagerialCriteriaDialogTest, AnAcquiredBeforeDateThatDoesNotReadIsRefusedAsTyped)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // "31/31/2026" is no date whether the day or the month is read first. The empty text covers a
    // date that was not given, and both get the same message.
    for (const char* typed : {"31/31/2026", ""}) {
        SCOPED_TRACE(typed);
        test::ScriptedMessages messages;
        auto d = shown(int(ManagerialKind::HoldingsAcquired));
        ASSERT_TRUE(test::showActive(d.get()));
        click(d->optHoldings[1]);
        // The field takes the focus first so that the Tab below really leaves it. Leaving is when
        // a field could rewrite its text, and the typed characters must survive that.
        d->txtAcquired->field()->setFocus();
        typeInto(d->txtAcquired, QString::fromLatin1(typed));
        QTest::keyClick(d->txtAcquired->field(), Qt::Key_Tab);
        click(d->cmdContinue);
        EXPECT_EQ(messages.texts(), QStringList{"The date the holdings were acquired before is not a valid date."});
        EXPECT_EQ(d->txtAcquired->displayText(), QString::fromLatin1(typed));
        EXPECT_TRUE(d->isVisible());
        // A refused Continue must not have marked the dialog as accepted.
        EXPECT_TRUE(d->bCanceled);
    }
}

TEST_P(ManagerialCriteriaDialogTest, KindsWithoutAPageReturnAtOnceAccepted)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // Kinds for which the dialog has no page to fill in. They count as accepted, so a caller that
    // tests bCanceled goes on with its report.
    for (int kind : {100, 102, 105, 110}) {
        SCOPED_TRACE(kind);
        frmQVH d(db(), *choices);
        // No timer answers a dialog here, so the call has to return by itself.
        d.ShowForm(kind);
        EXPECT_FALSE(d.bCanceled);
        EXPECT_FALSE(d.isVisible());
    }
}

} // namespace

// Supplies the parameter values for the TEST_P tests above, which have nothing to run with until
// the suite is instantiated.
TAVRELL_BOTH_ENGINES(ManagerialCriteriaDialogTest);
