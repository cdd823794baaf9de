/*
 * Asks the user for the criteria of one of four managerial reports through a single modal dialog
 * that holds a page for each. An ask function names the kind of report and the reader for its
 * page; askPage builds the dialog, and ShowForm has PreparePage fill and show the matching page
 * before it waits. Continue runs the checks in continuePage, and only when they pass does it clear
 * bCanceled and close. The reader then takes its values straight from the widgets, which outlive
 * the closing because the dialog object still exists. bCanceled carries the outcome from the
 * dialog to askPage, so it must be settled before the dialog closes.
 */
#include "performance/ui/frmQVH.h"

#include "controls/RecordPicker.h"
#include "controls/ui/LUText.h"
#include "controls/ui/vText.h"
#include "foundation/AppMsgBox.h"
#include "foundation/CodeLists.h"
#include "foundation/DbError.h"
#include "foundation/DecimalNumber.h"
#include "foundation/FieldFormat.h"
#include "foundation/TypedEntries.h"
#include "foundation/ui/ChoiceControls.h"
#include "trading/PortfolioCodes.h"
#include "trading/PortfolioLookups.h"

#include <algorithm>
#include <cmath>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimeZone>
#include <QVBoxLayout>

namespace tavrell::performance {

namespace {

// The same two tags fill the category combos and look up the descriptions in the product box, so
// both places draw on the same code lists.
const QString ProductTypesTag = QStringLiteral("prodtypes");
const QString IndustrySectorsTag = QStringLiteral("indsecs");

// Four decimals suit prices, commissions and percentages; buildGroupComposite lowers its two
// fields to 2 afterwards because they hold account values.
controls::vText* numberField(QWidget* parent)
{
    auto* field = new controls::vText(parent);
    field->setTexttype(FieldType::Number);
    field->setNumberDecimals(4);
    return field;
}

/// The number typed into a field; nullopt when it is empty or not a number.
std::optional<DecimalNumber> typedNumber(const controls::vText* field)
{
    const QString text = field->field()->text().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // The parse result is passed on as it is, so callers cannot tell an empty field from an
    // unreadable one: both arrive as nullopt.
    return DecimalNumber::parse(text);
}

/// A number field as the managerial reports read it: empty or not a number is 0.
double numberOf(const controls::vText* field)
{
    const auto n = typedNumber(field);
    return n ? n->toDouble() : 0.0;
}

// Reads an account value bound. The number goes to Currency as plain text rather than through a
// double, which keeps binary rounding out of it. Empty, unreadable and unholdable entries all give
// nullopt, which is why continuePage tests the bounds before the page may close.
std::optional<Currency> amountOf(const controls::vText* field)
{
    const auto n = typedNumber(field);
    if (!n)
        return std::nullopt;
    return Currency::parse(n->toPlain());
}

// Works like amountOf but has no way to report failure: whatever cannot be read or held becomes a
// default Price. The checks in continuePage have to come first, or a bad entry would pass as that
// default.
Price priceOf(const controls::vText* field)
{
    const auto n = typedNumber(field);
    if (!n)
        return {};
    return Price::parse(n->toPlain()).value_or(Price());
}

// Builds a display field that code can fill with setText but the user can neither edit nor tab
// into. Painting the base in the window colour shows that it takes no typing.
QLineEdit* lockedText(QWidget* parent)
{
    auto* text = new QLineEdit(parent);
    text->setReadOnly(true);
    text->setFocusPolicy(Qt::NoFocus);
    QPalette grey = text->palette();
    grey.setColor(QPalette::Base, grey.color(QPalette::Window));
    text->setPalette(grey);
    return text;
}

// The letter after & in the caption becomes a shortcut that moves the focus to the buddy. For the
// composite controls the callers pass the inner edit field, since that is the widget the user
// types in.
QLabel* buddyLabel(const QString& caption, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(caption, parent);
    label->setBuddy(buddy);
    return label;
}

// Gives the position of the first checked button, or -1 when none is checked. The position itself
// goes into the criteria, so the order in which a button array is filled is part of its meaning;
// reordering captions changes what a report is told.
int checkedIndex(const auto& options)
{
    for (size_t i = 0; i < options.size(); ++i)
        if (options[i]->isChecked())
            return int(i);
    return -1;
}

} // namespace

frmQVH::frmQVH(DBase& db, ChoiceCache& choices, QWidget* parent)
    : QDialog(parent)
    , m_db(db)
    , m_choices(choices)
{
    // Setting the flags in full replaces the dialog's defaults, leaving a title, a close box and a
    // fixed frame. It is done before the first show because changing the flags of a visible window
    // hides it.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Every page is built whatever kind will be asked for, so the readers and slots can rely on
    // all the widgets existing.
    buildBlockTrading();
    buildCrossReference();
    buildHoldings();
    buildGroupComposite();

    cmdContinue = new QPushButton(QStringLiteral("Contin&ue"), this);
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    // Enter continues; Esc reaches reject() and cancels, never accepts.
    cmdContinue->setDefault(true);
    cmdCancel->setAutoDefault(false);
    connect(cmdContinue, &QPushButton::clicked, this, &frmQVH::continuePage);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdContinue);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    // The casts give the list one element type; a mix of QGroupBox and QWidget pointers would not
    // compile here. All pages start hidden, and PreparePage shows the one it needs.
    for (QWidget* page : {static_cast<QWidget*>(frameBlockTrading), frameXRef,
                          static_cast<QWidget*>(frameHoldings), static_cast<QWidget*>(frameGroupPerf)}) {
        page->hide();
        layout->addWidget(page);
    }
    layout->addLayout(buttons);
    // The dialog follows its layout's size hint, and hidden pages take no room in it, so the
    // window fits whichever page is visible.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void frmQVH::buildBlockTrading()
{
    frameBlockTrading = new QGroupBox(this);
    frameBlockTrading->setFlat(true);
    auto* productBox = new QGroupBox(QStringLiteral("Product Information"), frameBlockTrading);
    txtSymbol = new controls::LUText(m_db, productBox);
    txtSymbol->setLookuptype(controls::LookupKind::Product);
    txtProductType = lockedText(productBox);
    txtClass = lockedText(productBox);
    txtIndCat = lockedText(productBox);
    auto* productLayout = new QGridLayout(productBox);
    productLayout->addWidget(buddyLabel(QStringLiteral("&Symbol"), txtSymbol->txtField(), productBox), 0, 0);
    productLayout->addWidget(txtSymbol, 0, 1);
    productLayout->addWidget(buddyLabel(QStringLiteral("&Type"), txtProductType, productBox), 1, 0);
    productLayout->addWidget(txtProductType, 1, 1);
    productLayout->addWidget(new QLabel(QStringLiteral("Asset Class"), productBox), 2, 0);
    productLayout->addWidget(txtClass, 2, 1);
    productLayout->addWidget(buddyLabel(QStringLiteral("&Industry Category"), txtIndCat, productBox), 3, 0);
    productLayout->addWidget(txtIndCat, 3, 1);
    // A newly chosen symbol refreshes the three locked fields at once. blockTradeCriteria later
    // takes the basis name from them, so they are more than display.
    connect(txtSymbol, &controls::LUText::Changed, this, &frmQVH::showProductInfo);

    auto* tradeBox = new QGroupBox(QStringLiteral("Transaction Information"), frameBlockTrading);
    txtPrice = numberField(tradeBox);
    txtCommission = numberField(tradeBox);
    txtLotSize = numberField(tradeBox);
    chkRoundingShares = new QCheckBox(QStringLiteral("&Rounding Shares"), tradeBox);
    txtPercentage = numberField(tradeBox);
    auto* basisBox = new QGroupBox(QStringLiteral("As a Percentage of..."), tradeBox);
    const QStringList bases{QStringLiteral("Pro&duct Type"), QStringLiteral("Asset Class"),
                            QStringLiteral("Industry Category"), QStringLiteral("Total Portfolio")};
    // Radio buttons with the same parent exclude one another. The basis choices and the What to
    // Show choices therefore sit in separate boxes, or picking one would clear the other.
    auto* basisLayout = new QVBoxLayout(basisBox);
    for (size_t i = 0; i < optPercentage.size(); ++i) {
        optPercentage[i] = new QRadioButton(bases[qsizetype(i)], basisBox);
        basisLayout->addWidget(optPercentage[i]);
    }
    // Starts on Total Portfolio, the one basis that needs no product detail to name it.
    optPercentage[3]->setChecked(true);
    auto* tradeLayout = new QGridLayout(tradeBox);
    tradeLayout->addWidget(buddyLabel(QStringLiteral("Unit &Price"), txtPrice->field(), tradeBox), 0, 0);
    tradeLayout->addWidget(txtPrice, 0, 1);
    tradeLayout->addWidget(buddyLabel(QStringLiteral("Unit &Commission"), txtCommission->field(), tradeBox), 1, 0);
    tradeLayout->addWidget(txtCommission, 1, 1);
    tradeLayout->addWidget(new QLabel(QStringLiteral("Lot Size"), tradeBox), 2, 0);
    tradeLayout->addWidget(txtLotSize, 2, 1);
    tradeLayout->addWidget(chkRoundingShares, 3, 1);
    tradeLayout->addWidget(new QLabel(QStringLiteral("Percentage"), tradeBox), 4, 0);
    tradeLayout->addWidget(txtPercentage, 4, 1);
    tradeLayout->addWidget(basisBox, 0, 2, 5, 1);

    auto* showBox = new QGroupBox(QStringLiteral("What to Show"), frameBlockTrading);
    const QStringList shows{QStringLiteral("Sales &Only"), QStringLiteral("&Buys Only"),
                            QStringLiteral("Buys and Sales")};
    auto* showLayout = new QHBoxLayout(showBox);
    for (size_t i = 0; i < optShow.size(); ++i) {
        optShow[i] = new QRadioButton(shows[qsizetype(i)], showBox);
        showLayout->addWidget(optShow[i]);
    }
    optShow[2]->setChecked(true);

    auto* layout = new QVBoxLayout(frameBlockTrading);
    layout->addWidget(productBox);
    layout->addWidget(tradeBox);
    layout->addWidget(showBox);
}

void frmQVH::buildCrossReference()
{
    frameXRef = new QWidget(this);
    tabXRef = new QTabWidget(frameXRef);
    auto* byProducts = new QWidget;
    lstProducts = new QListWidget(byProducts);
    lstProducts->setSelectionMode(QAbstractItemView::ExtendedSelection);
    cmdAddProduct = new QPushButton(QStringLiteral("&Add"), byProducts);
    cmdRemove = new QPushButton(QStringLiteral("Remo&ve"), byProducts);
    // Without the Find dialog there is nothing to add from.
    cmdAddProduct->setEnabled(controls::recordPicker() != nullptr);
    auto* productButtons = new QVBoxLayout;
    productButtons->addWidget(cmdAddProduct);
    productButtons->addWidget(cmdRemove);
    productButtons->addStretch();
    auto* productsLayout = new QGridLayout(byProducts);
    productsLayout->addWidget(new QLabel(QStringLiteral("Product List"), byProducts), 0, 0);
    productsLayout->addWidget(lstProducts, 1, 0);
    productsLayout->addLayout(productButtons, 1, 1);
    tabXRef->addTab(byProducts, QStringLiteral("By Pro&ducts"));
    connect(cmdAddProduct, &QPushButton::clicked, this, &frmQVH::addProducts);
    connect(cmdRemove, &QPushButton::clicked, this, &frmQVH::removeProducts);

    auto* byCategory = new QWidget;
    cmbIndustryCode = new QComboBox(byCategory);
    cmbAssetClass = new QComboBox(byCategory);
    cmbProductType = new QComboBox(byCategory);
    auto* categoryLayout = new QGridLayout(byCategory);
    categoryLayout->addWidget(buddyLabel(QStringLiteral("&Industry Code"), cmbIndustryCode, byCategory), 0, 0);
    categoryLayout->addWidget(cmbIndustryCode, 0, 1);
    categoryLayout->addWidget(buddyLabel(QStringLiteral("&Asset Class"), cmbAssetClass, byCategory), 1, 0);
    categoryLayout->addWidget(cmbAssetClass, 1, 1);
    categoryLayout->addWidget(buddyLabel(QStringLiteral("&Product Type"), cmbProductType, byCategory), 2, 0);
    categoryLayout->addWidget(cmbProductType, 2, 1);
    categoryLayout->setRowStretch(3, 1);
    tabXRef->addTab(byCategory, QStringLiteral("By &Category"));
    // Connected only after both tabs are in. Adding the first tab changes the current index and
    // emits this signal, and the slot uses the How Held buttons, which are not created until
    // further down.
    connect(tabXRef, &QTabWidget::currentChanged, this, &frmQVH::switchCrossReferenceTab);

    auto* howHeld = new QGroupBox(QStringLiteral("How Held"), frameXRef);
    const QStringList ways{QStringLiteral("Cu&rrently Holds"), QStringLiteral("Does &Not Hold"),
                           QStringLiteral("&Formerly Held"), QStringLiteral("&Ever Held")};
    auto* howLayout = new QVBoxLayout(howHeld);
    for (size_t i = 0; i < optHowHeld.size(); ++i) {
        optHowHeld[i] = new QRadioButton(ways[qsizetype(i)], howHeld);
        howLayout->addWidget(optHowHeld[i]);
    }
    howLayout->addStretch();
    optHowHeld[0]->setChecked(true);

    auto* layout = new QHBoxLayout(frameXRef);
    layout->addWidget(tabXRef, 1);
    layout->addWidget(howHeld);
}

void frmQVH::buildHoldings()
{
    frameHoldings = new QGroupBox(this);
    frameHoldings->setFlat(true);
    optHoldings[0] = new QRadioButton(QStringLiteral("Holdings &Held Longer Than"), frameHoldings);
    optHoldings[1] = new QRadioButton(QStringLiteral("Holdings &Acquired Before"), frameHoldings);
    // Neither is chosen at first; two buttons in one group could not both be off.
    for (QRadioButton* option : optHoldings)
        option->setAutoExclusive(false);
    txtHeld = numberField(frameHoldings);
    const QStringList units{QStringLiteral("&Days"), QStringLiteral("&Months"), QStringLiteral("&Years")};
    auto* unitBox = new QWidget(frameHoldings);
    auto* unitLayout = new QHBoxLayout(unitBox);
    unitLayout->setContentsMargins(0, 0, 0, 0);
    // The units keep the usual automatic exclusion among themselves, unlike the two options above,
    // so exactly one of them is on once Years has been checked below.
    for (size_t i = 0; i < optHeld.size(); ++i) {
        optHeld[i] = new QRadioButton(units[qsizetype(i)], unitBox);
        unitLayout->addWidget(optHeld[i]);
    }
    optHeld[2]->setChecked(true);
    txtAcquired = new controls::vText(frameHoldings);
    txtAcquired->setTexttype(FieldType::Date);
    auto* layout = new QGridLayout(frameHoldings);
    layout->addWidget(optHoldings[0], 0, 0);
    layout->addWidget(txtHeld, 0, 1);
    layout->addWidget(unitBox, 1, 1);
    layout->addWidget(optHoldings[1], 2, 0);
    layout->addWidget(txtAcquired, 2, 1);
    for (size_t i = 0; i < optHoldings.size(); ++i)
        connect(optHoldings[i], &QRadioButton::clicked, this, [this, i] {
            // The two options exclude each other by hand (see above).
            optHoldings[i]->setChecked(true);
            // With automatic exclusion off, a click on a checked button would switch it off, hence
            // the explicit check before this line. The other button is 1 - i: clicking 1 clears 0,
            // and clicking 0 clears 1. Listening to clicked rather than toggled keeps these calls
            // from running the handler again.
            optHoldings[1 - i]->setChecked(false);
            SwitchHoldings(i == 1);
        });
}

void frmQVH::buildGroupComposite()
{
    frameGroupPerf = new QGroupBox(this);
    frameGroupPerf->setFlat(true);
    txtExcludeBelow = numberField(frameGroupPerf);
    txtExcludeAbove = numberField(frameGroupPerf);
    txtExcludeBelow->setNumberDecimals(2);
    txtExcludeAbove->setNumberDecimals(2);
    chkActScreening = new QCheckBox(QStringLiteral("&Activate Screening"), frameGroupPerf);
    auto* layout = new QGridLayout(frameGroupPerf);
    layout->addWidget(
        buddyLabel(QStringLiteral("E&xclude Accounts Valued Below"), txtExcludeBelow->field(), frameGroupPerf), 0, 0);
    layout->addWidget(txtExcludeBelow, 0, 1);
    layout->addWidget(
        buddyLabel(QStringLiteral("Exclude Accounts Valued Abo&ve"), txtExcludeAbove->field(), frameGroupPerf), 1, 0);
    layout->addWidget(txtExcludeAbove, 1, 1);
    layout->addWidget(chkActScreening, 2, 0, 1, 2);
}

// Sets the dialog up for one kind without showing it, and returns false for a kind that has no
// page.
bool frmQVH::PreparePage(int kind)
{
    m_kind = kind;
    // Assumes a cancel from the start, so Cancel, Esc and the close box need no code of their own;
    // continuePage alone turns this off after its checks.
    bCanceled = true;
    QWidget* page = nullptr;
    switch (ManagerialKind(kind)) {
    case ManagerialKind::BlockTrading:
        setWindowTitle(QStringLiteral("Block Trading Report Access"));
        page = frameBlockTrading;
        break;
    case ManagerialKind::CrossReference:
        setWindowTitle(QStringLiteral("Cross Reference Screening"));
        page = frameXRef;
        // The lists are loaded when the page is asked for, not in the constructor, so the other
        // kinds do not pay for them.
        LoadChoices(m_choices, ProductTypesTag, false, true, true, cmbProductType);
        LoadChoices(m_choices, IndustrySectorsTag, false, true, true, cmbIndustryCode);
        // Cleared first because addItems appends; preparing the page twice would otherwise double
        // the list. The items carry no data, so the row number serves as the asset class code.
        cmbAssetClass->clear();
        cmbAssetClass->addItems(trading::assetClassNames());
        for (QComboBox* combo : {cmbProductType, cmbIndustryCode, cmbAssetClass})
            combo->setCurrentIndex(-1);
        break;
    case ManagerialKind::HoldingsAcquired:
        setWindowTitle(QStringLiteral("Current Holdings Acquired..."));
        page = frameHoldings;
        break;
    case ManagerialKind::GroupComposite:
        setWindowTitle(QStringLiteral("Composite Performance Access"));
        page = frameGroupPerf;
        break;
    }
    if (!page) {
        // A kind without a page has nothing to ask, so it counts as not cancelled and the caller
        // carries on instead of stopping.
        bCanceled = false;
        return false;
    }
    for (QWidget* p : {static_cast<QWidget*>(frameBlockTrading), frameXRef, static_cast<QWidget*>(frameHoldings),
                       static_cast<QWidget*>(frameGroupPerf)})
        p->setVisible(p == page);
    return true;
}

// Blocks until the page is closed. When PreparePage finds no page it returns at once, with
// bCanceled already false.
void frmQVH::ShowForm(int nReportTypeIn)
{
    if (!PreparePage(nReportTypeIn))
        return;
    exec();
}

// Tests only the page in use. Each failed test shows its message and returns with the dialog still
// open and bCanceled still true, so the user can correct the entry or leave.
void frmQVH::continuePage()
{
    if (ManagerialKind(m_kind) == ManagerialKind::BlockTrading) {
        const auto refuse = [](const QString& text, controls::vText* field) {
            AppMsgBox(text, vbExclamation, QStringLiteral("Missing Field"));
            field->field()->setFocus();
        };
        // What cannot be held is refused by its field's name: a price past
        // the largest read as 0 and the page then sold every holding.
        TypedEntries typed;
        // Listed in the order they are tested, so the user is sent to the first field at fault.
        // The two entries that the criteria carry as Price are tested as prices, the other two as
        // plain numbers.
        const std::pair<controls::vText*, QString> entries[] = {{txtPrice, QStringLiteral("Unit Price")},
                                                                {txtCommission, QStringLiteral("Unit Commission")},
                                                                {txtLotSize, QStringLiteral("Lot Size")},
                                                                {txtPercentage, QStringLiteral("Percentage")}};
        for (const auto& [field, name] : entries) {
            const QString text = field->field()->text();
            if (field == txtPrice || field == txtCommission)
                typed.price(name, text);
            else
                typed.number(name, text);
            // Looked at after each entry, not once at the end, so the refusal belongs to the field
            // just read and the focus goes to the right place.
            if (typed.refusal()) {
                refuse(typed.refusal()->text, field);
                return;
            }
        }
        // numberOf reads an empty field as 0, so this test catches a missing price as well as a
        // zero or negative one. The lot size below works the same way, whereas commission and
        // percentage may be 0.
        if (numberOf(txtPrice) <= 0) {
            refuse(QStringLiteral("Invalid price."), txtPrice);
            return;
        }
        if (numberOf(txtLotSize) <= 0) {
            refuse(QStringLiteral("Invalid lot size."), txtLotSize);
            return;
        }
        if (txtSymbol->id() <= 0) {
            AppMsgBox(QStringLiteral("You must specify a product symbol before continuing."), vbExclamation,
                      QStringLiteral("Missing Field"));
            txtSymbol->txtField()->setFocus();
            return;
        }
    }
    // A bound larger than the office can hold read as no bound, and the
    // screening then let every account through: refused by its field's name.
    if (ManagerialKind(m_kind) == ManagerialKind::GroupComposite) {
        TypedEntries typed;
        const std::pair<controls::vText*, QString> bounds[] = {
            {txtExcludeBelow, QStringLiteral("Exclude Accounts Valued Below")},
            {txtExcludeAbove, QStringLiteral("Exclude Accounts Valued Above")}};
        for (const auto& [field, name] : bounds) {
            typed.amount(name, field->field()->text());
            if (typed.refusal()) {
                AppMsgBox(typed.refusal()->text, vbExclamation, QStringLiteral("Missing Field"));
                field->field()->setFocus();
                return;
            }
        }
    }
    // A date that does not read, or none, is no cut-off: refused here, as
    // typed, rather than by the report once the page has closed.
    if (ManagerialKind(m_kind) == ManagerialKind::HoldingsAcquired && optHoldings[1]->isChecked()
        && !GetHoldingsDate().isValid()) {
        txtAcquired->restoreDropped();
        AppMsgBox(QStringLiteral("The date the holdings were acquired before is not a valid date."), vbExclamation,
                  QStringLiteral("Missing Field"));
        txtAcquired->field()->setFocus();
        return;
    }
    if (ManagerialKind(m_kind) == ManagerialKind::CrossReference && tabXRef->currentIndex() == 0
        && lstProducts->count() == 0) {
        AppMsgBox(QStringLiteral("Please specify at least one product to cross reference."));
        return;
    }
    // Must come before accept, which ends the exec call in ShowForm; askPage looks at this flag as
    // soon as that returns.
    bCanceled = false;
    accept();
}

// Appends the picked products to those already listed. The id kept under Qt::UserRole is what
// crossReferenceCriteria reads back; the text is for the user alone.
void frmQVH::addProducts()
{
    controls::RecordPicker* picker = controls::recordPicker();
    if (!picker)
        return;
    QList<int> ids;
    QStringList names;
    const controls::PickRequest request{
        .kind = RecordKind::Product, .showNew = false, .multiSelect = true, .allowCreateNew = false, .owner = this};
    // Any result other than 1 leaves the list as it was.
    if (picker->PickRecord(request, ids, names) != 1)
        return;
    for (qsizetype i = 0; i < ids.size(); ++i) {
        // ids and names run in parallel, but ids decides the count. With 3 ids and 2 names the
        // third row gets an empty text and still keeps its id.
        auto* item = new QListWidgetItem(i < names.size() ? names[i] : QString(), lstProducts);
        item->setData(Qt::UserRole, ids[i]);
    }
}

void frmQVH::removeProducts()
{
    // Runs from the bottom up because taking a row out shifts those below it. With rows 1 and 2
    // selected, going upwards would remove 1, move the old 2 into its place and step past it.
    // takeItem hands the item to the caller, so it must be deleted here.
    for (int row = lstProducts->count() - 1; row >= 0; --row)
        if (lstProducts->item(row)->isSelected())
            delete lstProducts->takeItem(row);
}

void frmQVH::switchCrossReferenceTab(int tab)
{
    // Not holding a category is no screen the report can run.
    const bool byCategory = tab == 1;
    // The choice is moved to Currently Holds before the button is disabled, as a disabled button
    // would stay checked and still be read. Going back to the product tab enables the button again
    // but does not bring back the earlier choice.
    if (byCategory && optHowHeld[1]->isChecked())
        optHowHeld[0]->setChecked(true);
    optHowHeld[1]->setEnabled(!byCategory);
}

void frmQVH::showProductInfo(int productId)
{
    std::optional<trading::ProductInfo> info;
    try {
        info = trading::GetProductInfo(m_db, productId);
    } catch (const DbError& e) {
        // After the message info is still empty, so the code falls into the branch below and
        // clears the fields rather than leave the previous product's details beside a new symbol.
        AppMsgBox(e.text(), vbOKOnly | vbExclamation);
    }
    if (!info) {
        txtProductType->clear();
        txtClass->clear();
        txtIndCat->clear();
        return;
    }
    txtProductType->setText(m_choices.GetChoiceDesc(ProductTypesTag, info->productType));
    const QStringList& classes = trading::assetClassNames();
    // The asset class is used as an index into the names, so a code outside the list shows as
    // blank instead of reading past its end.
    txtClass->setText(info->assetClass >= 0 && info->assetClass < classes.size() ? classes[info->assetClass]
                                                                                 : QString());
    txtIndCat->setText(m_choices.GetChoiceDesc(IndustrySectorsTag, info->industrySector));
}

// True means the acquired-before date is in use, false the held-longer span. The side not in use
// is disabled but keeps its entry, so switching back loses nothing.
void frmQVH::SwitchHoldings(bool bEnabled)
{
    txtAcquired->setFieldEnabled(bEnabled);
    txtHeld->setFieldEnabled(!bEnabled);
    for (QRadioButton* unit : optHeld)
        unit->setEnabled(!bEnabled);
}

// Turns either holdings option into one cut-off moment. The date option gives the typed date,
// which is invalid when it does not read; continuePage relies on that to refuse it. Otherwise the
// span is counted back from now.
QDateTime frmQVH::GetHoldingsDate() const
{
    if (optHoldings[1]->isChecked())
        return txtAcquired->text().toDateTime();
    // A valid m_now stands in for the clock, which makes the result repeatable.
    const QDateTime now = m_now.isValid() ? m_now : QDateTime::currentDateTime();
    // Counted on the calendar and held to the years a date field takes: the
    // moment's own arithmetic wrapped a span of millions of years round to a
    // day far in the future, which listed every holding.
    const int span = int(std::clamp(std::trunc(numberOf(txtHeld)), -1e9, 1e9));
    // Qt's calendar arithmetic moves a day the target month lacks to its last day.
    QDate day = now.date();
    // With a current date of 31 March 2023, 1 month gives 28 February 2023, while 31 days gives 28
    // February as well and 30 days gives 1 March.
    if (optHeld[0]->isChecked())
        day = day.addDays(-qint64(span));
    else if (optHeld[1]->isChecked())
        day = day.addMonths(-span);
    else
        day = day.addYears(-span);
    // A span of 5000 years would land before the year 100 and is held at 1 January 100. The time
    // of day and time zone of now are then put back on the result.
    day = std::clamp(day, QDate(100, 1, 1), QDate(9999, 12, 31));
    return QDateTime(day, now.time(), now.timeZone());
}

// A bound left empty travels as nullopt, which is distinct from a bound of 0. The bounds are
// passed on whether or not screening is ticked.
CompositeCriteria frmQVH::compositeCriteria() const
{
    return {.screening = chkActScreening->isChecked(),
            .excludeBelow = amountOf(txtExcludeBelow),
            .excludeAbove = amountOf(txtExcludeAbove)};
}

// Assumes the checks in continuePage have passed: the helpers used here turn a bad entry into 0 or
// a default without a word.
BlockTradeCriteria frmQVH::blockTradeCriteria() const
{
    BlockTradeCriteria c;
    c.productId = txtSymbol->id();
    c.price = priceOf(txtPrice);
    c.commission = priceOf(txtCommission);
    c.lotSize = numberOf(txtLotSize);
    c.roundShares = chkRoundingShares->isChecked();
    c.percentage = numberOf(txtPercentage);
    // No checked button gives -1, which is raised to 0 so that the criteria hold a usable
    // position.
    c.percentageBasis = std::max(checkedIndex(optPercentage), 0);
    // Must stay in the order of the first three percentage options. A basis of 1, Asset Class,
    // picks the text of txtClass; a basis of 3, Total Portfolio, has no entry here and leaves
    // basisName unset.
    const std::array<const QLineEdit*, 3> basisNames{txtProductType, txtClass, txtIndCat};
    if (c.percentageBasis < 3)
        c.basisName = basisNames[size_t(c.percentageBasis)]->text();
    c.show = std::max(checkedIndex(optShow), 0);
    return c;
}

// Fills only the side that belongs to the open tab, so entries left on the other tab do not reach
// the report.
CrossReferenceCriteria frmQVH::crossReferenceCriteria() const
{
    CrossReferenceCriteria c;
    c.tab = tabXRef->currentIndex();
    if (c.tab == 0) {
        for (int row = 0; row < lstProducts->count(); ++row)
            c.products << lstProducts->item(row)->data(Qt::UserRole).toInt();
    } else {
        // An untouched combo gives -1, which keeps no choice apart from a real code of 0.
        // PreparePage starts every combo in that state.
        const auto chosen = [](const QComboBox* combo) {
            return combo->currentIndex() < 0 ? -1 : combo->currentData().toInt();
        };
        c.industrySector = chosen(cmbIndustryCode);
        // The row number is the code itself and is already -1 when nothing is chosen, so this
        // combo needs no lookup of item data.
        c.assetClass = cmbAssetClass->currentIndex();
        c.productType = chosen(cmbProductType);
    }
    c.howHeld = HowHeld(std::max(checkedIndex(optHowHeld), 0));
    return c;
}

namespace {

/// Shows the page of `kind` with the wait cursor off and reads it with `read`; nullopt when cancelled.
template <typename Criteria>
std::optional<Criteria> askPage(DBase& db, ChoiceCache& choices, QWidget* parent, ManagerialKind kind,
                                Criteria (frmQVH::*read)() const)
{
    // The callers are expected to have the wait cursor on; it is lifted while the user works in
    // the dialog and put back before control returns to them.
    HourglassOff();
    frmQVH dialog(db, choices, parent);
    dialog.ShowForm(int(kind));
    // Lets pending events, such as repainting what the dialog covered, be handled before the
    // report goes on and keeps the thread busy.
    QCoreApplication::processEvents();
    HourglassOn();
    if (dialog.bCanceled)
        return std::nullopt;
    // Reads through the member pointer while the dialog is still in scope; the criteria are
    // returned by value and do not depend on it.
    return (dialog.*read)();
}

} // namespace

// The kind and the reader must match, here and in the functions below. A reader takes the widgets
// of its own page whichever page was shown, so a wrong pair would return that page's starting
// values without an error.
std::optional<CompositeCriteria> askCompositeCriteria(DBase& db, ChoiceCache& choices, QWidget* parent)
{
    return askPage(db, choices, parent, ManagerialKind::GroupComposite, &frmQVH::compositeCriteria);
}

std::optional<BlockTradeCriteria> askBlockTradeCriteria(DBase& db, ChoiceCache& choices, QWidget* parent)
{
    return askPage(db, choices, parent, ManagerialKind::BlockTrading, &frmQVH::blockTradeCriteria);
}

std::optional<CrossReferenceCriteria> askCrossReferenceCriteria(DBase& db, ChoiceCache& choices, QWidget* parent)
{
    return askPage(db, choices, parent, ManagerialKind::CrossReference, &frmQVH::crossReferenceCriteria);
}

// Returns nullopt on a cancel, which the caller must tell apart from criteria whose fields are
// merely empty.
std::optional<HoldingsCriteria> askHoldingsCriteria(DBase& db, ChoiceCache& choices, QWidget* parent)
{
    return askPage(db, choices, parent, ManagerialKind::HoldingsAcquired, &frmQVH::holdingsCriteria);
}

} // namespace tavrell::performance
