/*
 * Shows one investment product at a time for editing and carries out the steps of finding,
 * loading, saving and deleting it. A session object drives those steps and calls back into the
 * view: loadRecord fills m_product from the database, showFields puts it in the boxes, checkFields
 * judges the entries, and saveRecord collects the boxes and writes them. m_shownFields keeps what
 * the boxes held after the last load or save, so that the rights check can tell what the user
 * changed. User fields, prices and splits sit in tabs whose contents follow ProductID, and change
 * stamps tell tbActivate when to read again.
 */
#include "records/ui/Products.h"

#include "catalog/ListQuery.h"

#include "controls/ui/ShownText.h"
#include "controls/ui/UDF.h"
#include "controls/ui/genGrid.h"
#include "controls/ui/vText.h"
#include "foundation/AppMsgBox.h"
#include "foundation/ChangeStamps.h"
#include "foundation/CodeLists.h"
#include "foundation/DBase.h"
#include "foundation/Currency.h"
#include "foundation/DbError.h"
#include "foundation/DecimalNumber.h"
#include "foundation/FieldFormat.h"
#include "foundation/PlainTip.h"
#include "foundation/RecSet.h"
#include "foundation/TypedEntries.h"
#include "foundation/Session.h"
#include "foundation/Visibility.h"
#include "foundation/Vocabulary.h"
#include "foundation/ui/ChoiceControls.h"
#include "foundation/Rights.h"
#include "shell/RecordAccess.h"
#include "shell/ui/frmChoices.h"
#include "foundation/ui/WidgetHelpers.h"
#include "records/PriceSplitRows.h"
#include "recordview/ui/CodeListResets.h"
#include "recordview/ui/GridTab.h"
#include "recordview/ui/UserFieldsTab.h"
#include "reports/model/ReportKinds.h"
#include "shell/AutoScripts.h"
#include "shell/FindSearch.h"
#include "shell/RecentLists.h"
#include "shell/RecordDeletes.h"
#include "shell/ui/RecordViewParts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace tavrell::records {

namespace GridColumnType = controls::GridColumnType;
namespace GridAlignment = controls::GridAlignment;
using controls::GridSortKind;

namespace {

constexpr int HelpContext = 160;
// The most the symbol, update symbol and CUSIP boxes take typed; the columns
// hold more, as quick entry and imports may store.
constexpr int TypedCodeLength = 20;

// The slots of the last codes of the five code combo boxes.


controls::vText* typedBox(QWidget* parent, FieldTypeCode type, int decimals = 8)
{
    // The decimals are set whatever the type, so a date box gets them too. The default of 8 serves
    // the unit price and the factor; the other number boxes of this view ask for 4, and the shares
    // per contract for 0.
    auto* box = new controls::vText(parent);
    box->setTexttype(type);
    box->setNumberDecimals(decimals);
    return box;
}

// Gives the text as it stands in the box, without going through m_numbers. refuseNumberTooLarge
// uses it because it judges what is typed there.
QString textOf(const controls::vText* box)
{
    return box->text().toString();
}

/// The price history (`price`) or the split history (`split`) of a
/// product, by date, read in batches of 30.
void setUpProductHistoryGrid(controls::genGrid& grid, bool price)
{
    // One set-up serves both histories: `price` picks the table and the columns, while the owner
    // column, the row commands and the batches are the same. Whether the user may change rows is
    // tested apart from this, by the access function given in tabContent.
    grid.InitGrid({.stamps = ChangeKind::Products,
                   .table = price ? QStringLiteral("price") : QStringLiteral("split"),
                   .ownerColumn = QStringLiteral("prod_id"),
                   .canNew = true,
                   .canEdit = true,
                   .canDelete = true,
                   .preSort = true,
                   .batches = true,
                   .batchSize = 30});
    // The row's id is read with width 0: the grid carries it without showing it.
    grid.AddCol({.column = QStringLiteral("id"), .width = 0, .type = GridColumnType::Number,
                 .sort = GridSortKind::Number});
    if (price) {
        grid.AddCol({.header = QStringLiteral("Date"), .column = QStringLiteral("price_date"), .width = 1250,
                     .type = GridColumnType::Date, .sort = GridSortKind::Date});
        grid.AddCol({.header = QStringLiteral("Price"), .column = QStringLiteral("price"), .width = 1350,
                     .type = GridColumnType::Currency, .alignment = GridAlignment::Right,
                     .sort = GridSortKind::PaddedNumber, .decimals = 4});
        grid.AddCol({.header = QStringLiteral("Factor"), .column = QStringLiteral("factor"), .width = 1250,
                     .type = GridColumnType::Number, .alignment = GridAlignment::Right,
                     .sort = GridSortKind::Number, .decimals = 6, .showZero = true});
        // The price column is read a second time here, as a PriceFactor column; the Price column
        // above shows the bare price.
        grid.AddCol({.header = QStringLiteral("Nembra"), .column = QStringLiteral("price"), .width = 1350,
                     .type = GridColumnType::PriceFactor, .alignment = GridAlignment::Right,
                     .sort = GridSortKind::Number});
    } else {
        grid.AddCol({.header = QStringLiteral("Date"), .column = QStringLiteral("split_date"), .width = 1250,
                     .type = GridColumnType::Date, .sort = GridSortKind::Date});
        grid.AddCol({.header = QStringLiteral("Ratio"), .column = QStringLiteral("quantfactor"), .width = 1250,
                     .type = GridColumnType::Number, .alignment = GridAlignment::Right,
                     .sort = GridSortKind::Number, .decimals = 4, .showZero = true});
        grid.AddCol({.header = QStringLiteral("Factor"), .column = QStringLiteral("basisfactor"), .width = 1250,
                     .type = GridColumnType::Number, .alignment = GridAlignment::Right,
                     .sort = GridSortKind::Number, .decimals = 4, .showZero = true});
        grid.AddCol({.header = QStringLiteral("Rounded"), .column = QStringLiteral("rounding"), .width = 1250,
                     .type = GridColumnType::YesNo, .alignment = GridAlignment::Right,
                     .sort = GridSortKind::Number});
        grid.AddCol({.header = QStringLiteral("Decimals"), .column = QStringLiteral("decimals"), .width = 1250,
                     .type = GridColumnType::Number, .alignment = GridAlignment::Right,
                     .sort = GridSortKind::Number});
    }
}

} // namespace

// Builds the whole view and leaves it on an empty new product. The order of the steps matters:
// buildHeader makes three of the boxes that buildGeneralTab connects through codeListBoxes,
// m_pages must exist before a tab is added to it, and m_commands must exist before
// EnableHasProduct, which calls it.
Products::Products(ProductsServices services, QWidget* parent)
    : QWidget(parent), m_services(std::move(services)),
      m_session(*this, RecordKind::Product, ChangeKind::Products, ProductID, m_services.stamps, m_services.recent),
      m_setupStamp(m_services.stamps, ChangeKind::Setup)
{
    auto* layout = new QVBoxLayout(this);
    buildHeader(layout);
    tabProducts = new QTabWidget(this);
    layout->addWidget(tabProducts, 1);
    m_pages = std::make_unique<recordview::TypedRecordTabs<ProductTab>>(tabProducts, this);
    buildGeneralTab();
    buildTypeTab();
    const std::pair<ProductTab, const char*> rowTabs[] = {{ProductTab::UserFields, "User &Fields"},
                                                          {ProductTab::PriceHistory, " Price &History"},
                                                          {ProductTab::SplitHistory, "   Sp&lit History"}};
    // Each of these pages starts with an empty layout and the content object tabContent returns
    // for it; the grid or field control itself is handed over later, through the `made` function.
    for (const auto& [tab, caption] : rowTabs) {
        auto* page = new QWidget(tabProducts);
        new QVBoxLayout(page);
        // A grid shown again is read again: another workstation may have changed it meanwhile.
        m_pages->add(tab, page, QString::fromLatin1(caption), tabContent(tab),
                     tab == ProductTab::UserFields ? recordview::RecordTabs::Reshow::Recheck
                                                   : recordview::RecordTabs::Reshow::Rebind);
    }
    m_pages->tabs().showError = [](const DbError& e) { AppMsgBox(e.text(), vbOKOnly); };
    cmdAdd = new QPushButton(QStringLiteral("&Add"), this);
    cmdEdit = new QPushButton(QStringLiteral("&Edit"), this);
    // No key for Delete: "D" is the product's tab, and its other letters
    // are Edit's, Split History's and the Tools menu's.
    cmdDelete = new QPushButton(QStringLiteral("Delete"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    // The row buttons start hidden because the view opens on the product's own fields; tabChosen
    // shows them for the tabs of rows.
    for (QPushButton* b : {cmdAdd, cmdEdit, cmdDelete}) {
        buttons->addWidget(b);
        b->hide();
    }
    layout->addLayout(buttons);

    // The hooks are completed before they are moved into RecordCommands, and the session in turn
    // takes its hooks from m_commands, so these steps cannot change places.
    recordview::RecordCommandHooks hooks = recordview::sessionCommandHooks(
        m_services.commands, m_session, *this, [this](const shell::AutoStep& step) { return runStep(step); });
    // A new product keeps the caption it had when list mode ends.
    hooks.listModeEnded = [this] {
        if (ProductID != 0)
            setCaption(productCaption());
    };
    m_commands = new recordview::RecordCommands(this, productCommandLayout(), std::move(hooks));
    m_session.setHooks(m_commands->sessionHooks(m_services.pickProduct));
    m_recordSession = &m_session;
    m_pages->onChanging([this](std::optional<ProductTab>, ProductTab tab) { tabChosen(tab); });
    const std::pair<QPushButton*, recordview::TabButton> rowButtons[] = {{cmdAdd, recordview::TabButton::New},
                                                                        {cmdEdit, recordview::TabButton::Edit},
                                                                        {cmdDelete, recordview::TabButton::Delete}};
    // The buttons know no grid of their own: the click goes to m_pages, which passes the command
    // to the content of the tab, so one set of buttons serves three tabs.
    for (const auto& [b, command] : rowButtons)
        connect(b, &QPushButton::clicked, this, [this, command] { m_pages->tabs().click(command); });

    // The lists need their entries before showFields selects codes in them.
    fillCodeLists();
    {
        // Filling a box fires the change signals that lead to markChanged. The scope spans the
        // factor's "1" as well, which is set after showFields has ended its own scope, so that an
        // untouched view does not count as edited.
        const recordview::LoadingScope loading(m_session);
        showFields(ProductFields{});
        txtFactor->setText(QStringLiteral("1"));
    }
    // Read back from the boxes rather than copied from an empty ProductFields: the baseline then
    // holds the factor 1 and the values in the form the boxes give them.
    m_product.fields = collectFields();
    m_shownFields = m_product.fields;
    EnableHasProduct(false);
    setCaption(QStringLiteral("Products - New"));
}

// The cursor is let go in the destructor's body, and so before any member of the view is
// destroyed.
Products::~Products()
{
    EndMe();
}

// Lays the boxes above the tabs out in a grid of four label and box pairs to a row; the three
// titles span three columns each.
void Products::buildHeader(QVBoxLayout* layout)
{
    auto* grid = new QGridLayout;
    txtSymbol = new QLineEdit(this);
    txtSymbol->setMaxLength(TypedCodeLength);
    txtUpdSymbol = new QLineEdit(this);
    txtUpdSymbol->setMaxLength(TypedCodeLength);
    // Room for a symbol of ten or so characters (the cash product's
    // "***CASH***" among them): the wider columns beside them took the rest.
    for (QLineEdit* box : {txtSymbol, txtUpdSymbol})
        box->setMinimumWidth(box->fontMetrics().averageCharWidth() * 13);
    txtCusip = new QLineEdit(this);
    txtCusip->setMaxLength(TypedCodeLength);
    txtExpDate = typedBox(this, FieldType::Date);
    txtTitle = new QLineEdit(this);
    txtTitle2 = new QLineEdit(this);
    txtTitle3 = new QLineEdit(this);
    cmbType = new CodeListBox(m_services.choices, QStringLiteral("prodtypes"), QStringLiteral("Product Types"), this);
    // Asset class is a plain combo box whose index is the stored value, so the order of
    // assetClassNames is part of the data. The CodeListBox fields beside it store a code instead,
    // which does not depend on the position in the list.
    cmbAssetClass = new QComboBox(this);
    cmbAssetClass->addItems(Vocabulary::assetClassNames());
    cmbInvObj = new CodeListBox(m_services.choices, QStringLiteral("invobj"), QStringLiteral("Investment Objectives"), this);
    cmbIndCode = new CodeListBox(m_services.choices, QStringLiteral("indsecs"), QStringLiteral("Industry Sectors"), this);
    const auto label = [this](const char* text) { return new QLabel(QString::fromLatin1(text), this); };
    auto* symbolLabel = label("&Symbol");
    symbolLabel->setBuddy(txtSymbol);
    grid->addWidget(symbolLabel, 0, 0);
    grid->addWidget(txtSymbol, 0, 1);
    grid->addWidget(label("Update Sym"), 0, 2);
    grid->addWidget(txtUpdSymbol, 0, 3);
    grid->addWidget(label("Cusip"), 0, 4);
    grid->addWidget(txtCusip, 0, 5);
    grid->addWidget(label("Exp. Date"), 0, 6);
    grid->addWidget(txtExpDate, 0, 7);
    grid->addWidget(label("Title"), 1, 0);
    grid->addWidget(txtTitle, 1, 1, 1, 3);
    grid->addWidget(label("Type"), 1, 4);
    grid->addWidget(cmbType, 1, 5);
    grid->addWidget(label("Asset Class"), 1, 6);
    grid->addWidget(cmbAssetClass, 1, 7);
    grid->addWidget(label("Title 2"), 2, 0);
    grid->addWidget(txtTitle2, 2, 1, 1, 3);
    auto* objectiveLabel = label("&Invest. Obj.");
    objectiveLabel->setBuddy(cmbInvObj);
    grid->addWidget(objectiveLabel, 2, 4);
    grid->addWidget(cmbInvObj, 2, 5);
    grid->addWidget(label("Industry Code"), 2, 6);
    grid->addWidget(cmbIndCode, 2, 7);
    grid->addWidget(label("Title 3"), 3, 0);
    grid->addWidget(txtTitle3, 3, 1, 1, 3);
    layout->addLayout(grid);

    connect(txtSymbol, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Keeps the symbol in upper case. Typing "ab" makes setText("AB") fire this signal again;
        // that inner call finds nothing to convert and marks the change, and the outer one
        // returns, so the change is marked once. The cursor ends up behind the last character.
        if (text != text.toUpper()) {
            txtSymbol->setText(text.toUpper());
            txtSymbol->setCursorPosition(int(txtSymbol->text().size()));
            return;
        }
        markChanged();
    });
    for (QLineEdit* edit : {txtUpdSymbol, txtCusip, txtTitle, txtTitle2, txtTitle3})
        connect(edit, &QLineEdit::textChanged, this, &Products::markChanged);
    connect(txtExpDate, &controls::vText::Changed, this, &Products::markChanged);
    // QComboBox sends `activated` only when the user chooses, so setCurrentIndex in showFields
    // does not reach markChanged through this connection.
    connect(cmbAssetClass, qOverload<int>(&QComboBox::activated), this, &Products::markChanged);
    // The type has a second receiver: buildGeneralTab connects every code-list box to markChanged.
    // This one only rearranges the type-specific tab.
    connect(cmbType, &CodeListBox::codeChosen, this, [this](int code) { SwitchProdType(code); });
}

// Builds the page of dividend, pricing, risk categories and notes, and makes the change
// connections for its own boxes as well as for the code lists of the header.
void Products::buildGeneralTab()
{
    auto* page = new QWidget(tabProducts);
    auto* layout = new QGridLayout(page);

    auto* dividend = new QGroupBox(QStringLiteral("Annual Dividend"), page);
    auto* d = new QFormLayout(dividend);
    // As with the asset class, the index is what is stored, so the order of paymentFrequencyNames
    // must stay as it is.
    cmbFrequency = new QComboBox(dividend);
    cmbFrequency->addItems(paymentFrequencyNames());
    txtAmount = typedBox(dividend, FieldType::Number, 4);
    // Yield and Nembra are results: recompute writes them, collectFields does not read them, and
    // they have no connection to markChanged.
    txtYield = new QLineEdit(dividend);
    txtYield->setReadOnly(true);
    txtPayOn = typedBox(dividend, FieldType::Date);
    txtCurrentDividend = typedBox(dividend, FieldType::Number, 4);
    d->addRow(QStringLiteral("Frequency"), cmbFrequency);
    d->addRow(QStringLiteral("Amount"), txtAmount);
    d->addRow(QStringLiteral("Yield %"), txtYield);
    d->addRow(QStringLiteral("Pay on"), txtPayOn);
    d->addRow(QStringLiteral("Current Dividend"), txtCurrentDividend);

    auto* pricing = new QGroupBox(QStringLiteral("Pricing"), page);
    auto* p = new QFormLayout(pricing);
    txtUnitPrice = typedBox(pricing, FieldType::Number, 8);
    txtFactor = typedBox(pricing, FieldType::Number, 8);
    txtNembra = new QLineEdit(pricing);
    txtNembra->setReadOnly(true);
    txtAsOf = typedBox(pricing, FieldType::Date);
    chkAutomatic = new QCheckBox(QStringLiteral("Automatic"), pricing);
    p->addRow(QStringLiteral("Unit Price"), txtUnitPrice);
    p->addRow(QStringLiteral("Factor"), txtFactor);
    p->addRow(QStringLiteral("Nembra"), txtNembra);
    p->addRow(QStringLiteral("As of"), txtAsOf);
    p->addRow(QString(), chkAutomatic);

    auto* risk = new QGroupBox(QStringLiteral("Risk Categories"), page);
    auto* r = new QFormLayout(risk);
    // The number in the list's tag is one more than the index: cmbRating[0] works on "rating1" and
    // cmbRating[1] on "rating2", matching the columns named in codeColumns.
    for (int i = 0; i < 2; ++i) {
        cmbRating[i] = new CodeListBox(m_services.choices, QStringLiteral("rating%1").arg(i + 1),
                                       QStringLiteral("Risk Rating %1").arg(i + 1), risk);
        txtRatingDate[i] = typedBox(risk, FieldType::Date);
        lblRate[i] = new QLabel(risk);
        // The office's own rating titles (set-up), shown as typed.
        lblRate[i]->setTextFormat(Qt::PlainText);
        r->addRow(lblRate[i], cmbRating[i]);
        r->addRow(QStringLiteral("As of"), txtRatingDate[i]);
    }
    // The rating labels were made without text, so this call has to come after the loop.
    showRatingTitles();
    txtNotes = new QPlainTextEdit(page);
    // Tab leaves the notes, as it leaves every other box of the view.
    txtNotes->setTabChangesFocus(true);
    layout->addWidget(dividend, 0, 0);
    layout->addWidget(pricing, 0, 1);
    layout->addWidget(risk, 0, 2);
    layout->addWidget(txtNotes, 1, 0, 1, 3);
    m_pages->add(ProductTab::Product, page, QStringLiteral("  Pro&duct"));

    for (controls::vText* box : {txtAmount, txtPayOn, txtCurrentDividend, txtUnitPrice, txtFactor, txtAsOf,
                                 txtRatingDate[0], txtRatingDate[1]})
        connect(box, &controls::vText::Changed, this, &Products::markChanged);
    // These three boxes are the inputs of recompute. They are in the loop above too, so a change
    // both marks the product as edited and renews Nembra and the yield.
    for (controls::vText* box : {txtAmount, txtUnitPrice, txtFactor})
        connect(box, &controls::vText::Changed, this, &Products::recompute);
    connect(cmbFrequency, qOverload<int>(&QComboBox::activated), this, &Products::markChanged);
    connect(chkAutomatic, &QCheckBox::toggled, this, &Products::markChanged);
    connect(txtNotes, &QPlainTextEdit::textChanged, this, &Products::markChanged);
    // codeListBoxes also returns the type, objective and industry boxes of the header, which is
    // why the header must be built by now. Each box gets the same editor function and passes its
    // own caption and tag to it.
    for (CodeListBox* box : codeListBoxes()) {
        connect(box, &CodeListBox::codeChosen, this, &Products::markChanged);
        box->setEditor([this](const QString& caption, const QString& tag) { editCodeList(caption, tag); });
    }
}

// Builds one frame for each kind of product detail. All six exist from the start, whatever the
// product; SwitchProdType shows those that belong to the type.
void Products::buildTypeTab()
{
    auto* page = new QWidget(tabProducts);
    auto* layout = new QGridLayout(page);
    const auto frame = [page](const char* caption) {
        auto* box = new QGroupBox(QString::fromLatin1(caption), page);
        new QFormLayout(box);
        return box;
    };
    const auto row = [](QGroupBox* box, const char* caption, QWidget* field) {
        // The cast relies on `frame` having given every group box a QFormLayout; a box made any
        // other way must not be passed here.
        static_cast<QFormLayout*>(box->layout())->addRow(QString::fromLatin1(caption), field);
    };
    frameStock = frame("Stock");
    // Each row makes its box, stores it in the member and adds it to the form in one expression.
    // The parent passed must be the frame itself, since the connections at the end look for the
    // children of each frame.
    row(frameStock, "Beta", txtStockBeta = typedBox(frameStock, FieldType::Number, 4));
    row(frameStock, "Exdividend Date", txtStockExDate = typedBox(frameStock, FieldType::Date));
    row(frameStock, "Market Cap ($M)", txtStockMarketCap = typedBox(frameStock, FieldType::Number, 4));
    row(frameStock, "P/E", txtStockPE = typedBox(frameStock, FieldType::Number, 4));

    frameBond = frame("Fixed Income, Preferred Stock");
    row(frameBond, "Issue Price", txtBondIssuePrice = typedBox(frameBond, FieldType::Number, 4));
    row(frameBond, "Redemption Value", txtBondRedValue = typedBox(frameBond, FieldType::Number, 4));
    row(frameBond, "Issue Date", txtBondIssueDate = typedBox(frameBond, FieldType::Date));
    row(frameBond, "Call Price", txtBondCallPrice = typedBox(frameBond, FieldType::Number, 4));
    row(frameBond, "Call Date", txtBondCallDate = typedBox(frameBond, FieldType::Date));
    row(frameBond, "Par Call Date", txtBondParCallDate = typedBox(frameBond, FieldType::Date));
    // Check boxes and radio buttons carry their own text, so the form's caption stays empty.
    row(frameBond, "", chkBondPreRefunded = new QCheckBox(QStringLiteral("Pre-refunded"), frameBond));

    frameTax = frame("Tax Exemption");
    row(frameTax, "", chkTEFederal = new QCheckBox(QStringLiteral("Federal"), frameTax));
    row(frameTax, "", chkTEState = new QCheckBox(QStringLiteral("State"), frameTax));
    row(frameTax, "State", txtTEStateName = new QLineEdit(frameTax));
    row(frameTax, "", chkTELocal = new QCheckBox(QStringLiteral("Local"), frameTax));
    row(frameTax, "Local", txtTELocalName = new QLineEdit(frameTax));

    frameOptions = frame("Options");
    row(frameOptions, "Strike Price", txtOptStrikePrice = typedBox(frameOptions, FieldType::Number, 4));
    // Both radio buttons have the frame as their parent, which makes Qt treat them as exclusive:
    // checking one clears the other.
    row(frameOptions, "", optCall = new QRadioButton(QStringLiteral("Call"), frameOptions));
    row(frameOptions, "", optPut = new QRadioButton(QStringLiteral("Put"), frameOptions));
    row(frameOptions, "Stock Name", txtOptStockName = new QLineEdit(frameOptions));
    row(frameOptions, "Stock Price", txtOptStockPrice = typedBox(frameOptions, FieldType::Number, 4));
    row(frameOptions, "Shares/Contract", txtOptShares = typedBox(frameOptions, FieldType::Number, 0));

    frameFund = frame("Fund Allocation %");
    row(frameFund, "Equity", txtMTEquity = typedBox(frameFund, FieldType::Number, 4));
    row(frameFund, "Fixed", txtMTFixed = typedBox(frameFund, FieldType::Number, 4));
    row(frameFund, "Cash", txtMTCash = typedBox(frameFund, FieldType::Number, 4));
    row(frameFund, "Direct", txtMTDirect = typedBox(frameFund, FieldType::Number, 4));
    row(frameFund, "Other", txtMTOther = typedBox(frameFund, FieldType::Number, 4));

    frameMortgage = frame("Mortgage Backed");
    row(frameMortgage, "Issue Date", txtMBIssueDate = typedBox(frameMortgage, FieldType::Date));
    row(frameMortgage, "Pool Number", txtMBPoolNumber = new QLineEdit(frameMortgage));
    row(frameMortgage, "Average Life", txtMBAveLife = typedBox(frameMortgage, FieldType::Number, 4));
    row(frameMortgage, "Projected Maturity", txtMBProjMaturity = typedBox(frameMortgage, FieldType::Date));
    row(frameMortgage, "PSA Type", txtMBPSAType = new QLineEdit(frameMortgage));
    row(frameMortgage, "Collateral", txtMBCollateral = new QLineEdit(frameMortgage));

    layout->addWidget(frameStock, 0, 0);
    layout->addWidget(frameBond, 0, 1);
    layout->addWidget(frameTax, 0, 2);
    layout->addWidget(frameOptions, 1, 0);
    layout->addWidget(frameFund, 1, 1);
    layout->addWidget(frameMortgage, 1, 2);
    // Row 2 and column 3 hold nothing; they take the spare room, so that the frames stay together
    // at the top left.
    layout->setRowStretch(2, 1);
    layout->setColumnStretch(3, 1);
    m_pages->add(ProductTab::TypeSpecific, page, QStringLiteral("&Type Specific"));

    // Connects by kind of control, so a box added to a frame above is covered without a line of
    // its own here, as long as it is one of these four kinds.
    for (QGroupBox* box : {frameStock, frameBond, frameTax, frameOptions, frameFund, frameMortgage}) {
        for (auto* v : box->findChildren<controls::vText*>())
            connect(v, &controls::vText::Changed, this, &Products::markChanged);
        // Only direct children count: a search through all levels would also reach a line edit
        // nested inside a vText, whose changes the loop above already reports.
        for (auto* e : box->findChildren<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly))
            connect(e, &QLineEdit::textChanged, this, &Products::markChanged);
        for (auto* c : box->findChildren<QCheckBox*>())
            connect(c, &QCheckBox::toggled, this, &Products::markChanged);
        for (auto* r : box->findChildren<QRadioButton*>())
            connect(r, &QRadioButton::toggled, this, &Products::markChanged);
    }
}

// First filling of the lists, before any product is shown. Later fillings go through Resetlists,
// which also deals with codes that have gone from a list.
void Products::fillCodeLists()
{
    const bool editing = m_services.hasRight(Right::ModifySetupConfiguration);
    for (CodeListBox* box : codeListBoxes())
        box->fill(editing);
}

// The one place that names the code-list boxes for filling, refilling and connecting. A box added
// here needs its column and field in codeColumns as well.
std::array<CodeListBox*, 5> Products::codeListBoxes() const
{
    return {cmbType, cmbInvObj, cmbIndCode, cmbRating[0], cmbRating[1]};
}

void Products::Resetlists()
{
    // A code the editor deleted gives "Unspecified"; a stored code the list
    // never had stays shown.
    const bool editing = m_services.hasRight(Right::ModifySetupConfiguration);
    // The refill runs inside this call so that the boxes' codes can be compared before and after
    // it. The snapshot is passed along because a code reset in the stored row would otherwise look
    // like another user's change at the next save.
    recordview::refillTakingOverResets(m_services.db, m_product.cursor.get(), m_product.snapshot, codeColumns(), [&] {
        for (CodeListBox* box : codeListBoxes())
            box->refill(editing);
    });
}

// Ties each code-list box to its column in the product's row and to the loaded field. The pointers
// lead into m_product.fields itself, so whatever is written through them changes the baseline that
// the next collectFields starts from.
QList<recordview::CodeColumn> Products::codeColumns()
{
    return {{cmbType, "prod_cat_sectype", &m_product.fields.productType},
            {cmbInvObj, "suitability", &m_product.fields.investmentObjective},
            {cmbIndCode, "ind_cat", &m_product.fields.industry},
            {cmbRating[0], "rating1", &m_product.fields.rating1},
            {cmbRating[1], "rating2", &m_product.fields.rating2}};
}

// Names the two rating rows after the office's titles, falling back for each one by itself. With
// the single title "Credit" the labels read "Credit" and "Rating 2", as QStringList::value gives
// an empty string past the end. checkFields uses the same labels to name a date it refuses.
void Products::showRatingTitles()
{
    const QStringList titles = m_services.ratingTitles ? m_services.ratingTitles() : QStringList();
    for (int i = 0; i < 2; ++i)
        lblRate[size_t(i)]->setText(titles.value(i).isEmpty() ? QStringLiteral("Rating %1").arg(i + 1) : titles.value(i));
}

void Products::markChanged()
{
    m_session.markChanged();
}

void Products::editCodeList(const QString& caption, const QString& tag)
{
    shell::frmChoices editor(m_services.db, m_services.choices, this);
    editor.ShowForm(caption, tag);
    // Every box is refilled; each keeps its code.
    Resetlists();
}

// Works out the two read-only results. A price of 25, a factor of 0.5 and a dividend of 1.5 give a
// Nembra of 12.5 and a yield of 100 * 1.5 / 25 = 6.00. The amount is taken as the annual dividend,
// whatever the frequency, and the factor has no part in the yield. Text that does not parse counts
// as zero.
void Products::recompute()
{
    const auto price = DecimalNumber::parse(m_numbers.in(txtUnitPrice)).value_or(DecimalNumber());
    const auto factor = DecimalNumber::parse(m_numbers.in(txtFactor)).value_or(DecimalNumber());
    txtNembra->setText(price.times(factor).toPlain());
    // Without a price there is nothing to divide by, so the yield is shown as 0.
    if (price.isZero()) {
        txtYield->setText(QStringLiteral("0"));
        return;
    }
    const auto amount = DecimalNumber::parse(m_numbers.in(txtAmount)).value_or(DecimalNumber());
    // A percentage for the eye, never stored.
    txtYield->setText(QString::number(100.0 * amount.toDouble() / price.toDouble(), 'f', 2));
}

// Fits the type-specific tab to a product type: its caption, whether it is there at all, and which
// frames it shows. Called when the user picks a type and from showFields. Hidden frames keep the
// contents of their boxes.
void Products::SwitchProdType(int nType)
{
    const ProductLayout layout = productLayout(nType, m_services.choices);
    const int typeTab = m_pages->indexOf(ProductTab::TypeSpecific);
    // The type's name stands as the office named it ("Stocks & Warrants"),
    // not as an access key.
    tabProducts->setTabText(typeTab, cmbType->currentIndex() >= 0 ? plainMenuText(cmbType->currentText().trimmed())
                                                                  : QStringLiteral("&Type Specific"));
    // A type without details of its own loses the whole tab, not just the frames in it.
    tabProducts->setTabVisible(typeTab, layout.typeTab());
    frameStock->setVisible(layout.stock());
    frameBond->setVisible(layout.bond());
    frameTax->setVisible(layout.taxExemption());
    frameOptions->setVisible(layout.option());
    frameFund->setVisible(layout.fund());
    frameMortgage->setVisible(layout.mortgage());
    // Offers 100 as the usual number of shares per contract. showFields fills the option boxes
    // after this call, so a stored 10 replaces the 100 again; when the user picks an option type,
    // the 100 stays and replaces what stood in the box.
    if (layout.option())
        txtOptShares->setText(QStringLiteral("100"));
}

// Puts a product into the boxes. The general boxes are always set, but those of a type frame only
// when the type has that frame or `everyFrame` is true; otherwise they keep what they showed
// before. Numbers go through m_numbers.show and must be read back through m_numbers.in for the
// same box.
void Products::showFields(const ProductFields& f, bool everyFrame)
{
    const recordview::LoadingScope loading(m_session);
    // Shown whole when stored longer than typing takes, so that a save keeps it.
    controls::showText(txtSymbol, f.symbol, TypedCodeLength);
    controls::showText(txtUpdSymbol, f.updateSymbol, TypedCodeLength);
    controls::showText(txtCusip, f.cusip, TypedCodeLength);
    txtExpDate->setText(f.expirationDate);
    txtTitle->setText(f.title);
    txtTitle2->setText(f.title2);
    txtTitle3->setText(f.title3);
    cmbAssetClass->setCurrentIndex(f.assetClass);
    // Must come before SwitchProdType, which takes the tab's caption from the entry selected in
    // this box.
    cmbType->showCode(f.productType);
    cmbInvObj->showCode(f.investmentObjective);
    cmbIndCode->showCode(f.industry);
    cmbRating[0]->showCode(f.rating1);
    cmbRating[1]->showCode(f.rating2);
    SwitchProdType(f.productType);
    m_numbers.show(txtUnitPrice, f.unitPrice);
    m_numbers.show(txtFactor, f.factor);
    txtAsOf->setText(f.priceDate);
    chkAutomatic->setChecked(f.automatic);
    txtRatingDate[0]->setText(f.rating1Date);
    txtRatingDate[1]->setText(f.rating2Date);
    m_numbers.show(txtAmount, f.dividend);
    txtPayOn->setText(f.payOn);
    txtNotes->setPlainText(f.notes);
    cmbFrequency->setCurrentIndex(f.frequency);
    const ProductLayout layout = productLayout(f.productType, m_services.choices);
    // The current dividend stands on the general tab but is filled with the stock details, since
    // it depends on the type as they do.
    if (everyFrame || layout.stock()) {
        m_numbers.show(txtCurrentDividend, f.currentDividend);
        txtStockExDate->setText(f.exDividendDate);
        m_numbers.show(txtStockBeta, f.beta);
        m_numbers.show(txtStockMarketCap, f.marketCap);
        m_numbers.show(txtStockPE, f.priceEarnings);
    }
    if (everyFrame || layout.bond()) {
        txtBondIssueDate->setText(f.bondIssueDate);
        m_numbers.show(txtBondIssuePrice, f.bondIssuePrice);
        m_numbers.show(txtBondRedValue, f.bondRedemptionValue);
        chkBondPreRefunded->setChecked(f.bondPreRefunded);
        m_numbers.show(txtBondCallPrice, f.bondCallPrice);
        txtBondCallDate->setText(f.bondCallDate);
        txtBondParCallDate->setText(f.bondParCallDate);
    }
    if (everyFrame || layout.taxExemption()) {
        chkTEFederal->setChecked(f.taxFederal);
        chkTEState->setChecked(f.taxState);
        chkTELocal->setChecked(f.taxLocal);
        txtTEStateName->setText(f.taxStateName);
        txtTELocalName->setText(f.taxLocalName);
    }
    // One of the two buttons is checked rather than the other cleared: in an exclusive pair, only
    // checking a button moves the choice. Anything that is not a put counts as a call.
    if (everyFrame || layout.option()) {
        (f.optionPut ? optPut : optCall)->setChecked(true);
        m_numbers.show(txtOptStrikePrice, f.strikePrice);
        txtOptStockName->setText(f.underlying);
        m_numbers.show(txtOptStockPrice, f.stockPrice);
        m_numbers.show(txtOptShares, f.sharesPerContract);
    }
    if (everyFrame || layout.fund()) {
        m_numbers.show(txtMTEquity, f.fundEquity);
        m_numbers.show(txtMTFixed, f.fundFixed);
        m_numbers.show(txtMTCash, f.fundCash);
        m_numbers.show(txtMTDirect, f.fundDirect);
        m_numbers.show(txtMTOther, f.fundOther);
    }
    if (everyFrame || layout.mortgage()) {
        m_numbers.show(txtMBAveLife, f.averageLife);
        txtMBPoolNumber->setText(f.poolNumber);
        txtMBIssueDate->setText(f.mortgageIssueDate);
        txtMBProjMaturity->setText(f.projectedMaturity);
        txtMBPSAType->setText(f.psaType);
        txtMBCollateral->setText(f.collateral);
    }
    // The price is shown before the dividend, so results worked out by the signals on the way may
    // mix the old and the new product. This last call sees all three inputs in place, and also
    // covers boxes whose text did not change.
    recompute();
}

// Reads every box into a fresh set of fields, hidden frames included. It serves both for the
// values to save and for the baseline in m_shownFields, so the two can be compared field by field.
ProductFields Products::collectFields() const
{
    // Starts from the loaded fields so that those without a box, such as beenSplit, keep their
    // value through a save.
    ProductFields f = m_product.fields;
    f.symbol = txtSymbol->text();
    f.updateSymbol = txtUpdSymbol->text();
    f.cusip = txtCusip->text();
    f.expirationDate = txtExpDate->text();
    f.title = txtTitle->text();
    f.title2 = txtTitle2->text();
    f.title3 = txtTitle3->text();
    // A combo box with nothing selected has the index -1, which is stored as 0; the frequency
    // below is treated the same way.
    f.assetClass = std::max(0, cmbAssetClass->currentIndex());
    f.productType = cmbType->code();
    f.investmentObjective = cmbInvObj->code();
    f.industry = cmbIndCode->code();
    f.unitPrice = m_numbers.in(txtUnitPrice);
    f.factor = m_numbers.in(txtFactor);
    f.priceDate = txtAsOf->text();
    f.automatic = chkAutomatic->isChecked();
    f.rating1Date = txtRatingDate[0]->text();
    f.rating2Date = txtRatingDate[1]->text();
    f.rating1 = cmbRating[0]->code();
    f.rating2 = cmbRating[1]->code();
    f.dividend = m_numbers.in(txtAmount);
    f.payOn = txtPayOn->text();
    f.notes = txtNotes->toPlainText();
    f.frequency = std::max(0, cmbFrequency->currentIndex());
    f.currentDividend = m_numbers.in(txtCurrentDividend);
    f.exDividendDate = txtStockExDate->text();
    f.beta = m_numbers.in(txtStockBeta);
    f.marketCap = m_numbers.in(txtStockMarketCap);
    f.priceEarnings = m_numbers.in(txtStockPE);
    f.bondIssueDate = txtBondIssueDate->text();
    f.bondIssuePrice = m_numbers.in(txtBondIssuePrice);
    f.bondRedemptionValue = m_numbers.in(txtBondRedValue);
    f.bondPreRefunded = chkBondPreRefunded->isChecked();
    f.bondCallPrice = m_numbers.in(txtBondCallPrice);
    f.bondCallDate = txtBondCallDate->text();
    f.bondParCallDate = txtBondParCallDate->text();
    f.taxFederal = chkTEFederal->isChecked();
    f.taxState = chkTEState->isChecked();
    f.taxLocal = chkTELocal->isChecked();
    f.taxStateName = txtTEStateName->text();
    f.taxLocalName = txtTELocalName->text();
    f.optionPut = optPut->isChecked();
    f.strikePrice = m_numbers.in(txtOptStrikePrice);
    f.underlying = txtOptStockName->text();
    f.stockPrice = m_numbers.in(txtOptStockPrice);
    f.sharesPerContract = m_numbers.in(txtOptShares);
    f.fundEquity = m_numbers.in(txtMTEquity);
    f.fundFixed = m_numbers.in(txtMTFixed);
    f.fundCash = m_numbers.in(txtMTCash);
    f.fundDirect = m_numbers.in(txtMTDirect);
    f.fundOther = m_numbers.in(txtMTOther);
    f.averageLife = m_numbers.in(txtMBAveLife);
    f.poolNumber = txtMBPoolNumber->text();
    f.mortgageIssueDate = txtMBIssueDate->text();
    f.projectedMaturity = txtMBProjMaturity->text();
    f.psaType = txtMBPSAType->text();
    f.collateral = txtMBCollateral->text();
    return f;
}

// ---- the child window's members ---------------------------------------------------------------

void Products::tbLoad(int, const QVariant&, const QVariant&)
{
    // Uses none of its parameters: which product is shown is decided through FindProduct. The
    // stamp is noted here so that tbActivate has a starting point for asking whether products have
    // moved since.
    m_session.stamp().note();
    HandleAccess();
}

// Locks the boxes by two separate rights, one for the symbol alone and one for the general
// information. This only guides the user; checkFields compares the values with the rights again
// before a save.
void Products::HandleAccess()
{
    txtSymbol->setReadOnly(!m_services.hasRight(Right::ModifyProductSymbol));
    const bool general = m_services.hasRight(Right::ModifyGeneralProductInformation);
    for (QLineEdit* e : {txtUpdSymbol, txtCusip, txtTitle, txtTitle2, txtTitle3})
        e->setReadOnly(!general);
    txtNotes->setReadOnly(!general);
    for (controls::vText* v : {txtExpDate, txtUnitPrice, txtFactor, txtAsOf, txtRatingDate[0], txtRatingDate[1],
                               txtAmount, txtPayOn})
        v->setLocked(!general);
    // Combo boxes and check boxes have no read-only state in Qt, so they are disabled. The line
    // edits above stay readable, and their text can still be selected and copied.
    for (QWidget* w : std::initializer_list<QWidget*>{cmbAssetClass, cmbType, cmbInvObj, cmbIndCode, cmbRating[0],
                                                      cmbRating[1], cmbFrequency, chkAutomatic})
        w->setEnabled(general);
}

// Describes the product's menu, toolbar, list type, report group and automation steps to the
// shared record commands. The third value of a menu entry is the key of its command; entries with
// "-" have none.
recordview::RecordCommandLayout Products::productCommandLayout() const
{
    recordview::RecordCommandLayout layout;
    layout.menuTitle = QStringLiteral("&Product");
    layout.menu = {{0, QStringLiteral("&New"), QStringLiteral("New")},
                   {1, QStringLiteral("&Save"), QStringLiteral("Save")},
                   {2, QStringLiteral("&Find..."), QStringLiteral("Find")},
                   {3, QStringLiteral("&Delete"), QStringLiteral("Delete")},
                   {4, QStringLiteral("-"), {}},
                   {5, QStringLiteral("&Back"), QStringLiteral("Prev")},
                   {6, QStringLiteral("&Forward"), QStringLiteral("Next")},
                   {7, QStringLiteral("-"), {}},
                   {8, {}, {}},
                   {9, {}, {}},
                   {10, {}, {}},
                   {11, QStringLiteral("&List Membership..."), QStringLiteral("Lists")},
                   {12, QStringLiteral("L&oad List..."), QStringLiteral("LoadList")},
                   {13, QStringLiteral("-"), {}},
                   {14, QStringLiteral("Pr&operties..."), QStringLiteral("Properties")}};
    layout.buttons = recordview::recordViewButtons(QStringLiteral("Product"));
    layout.recordKeys = {QStringLiteral("Delete"), QStringLiteral("Properties")};
    layout.listType = catalog::ltProducts;
    layout.reportGroup = int(reports::ReportGroupKind::Product);
    using shell::AutoStepCode;
    // These are the steps runStep has a case for. A step added here needs its case there, as
    // runStep stops the run at any other code.
    layout.stepCodes = {int(AutoStepCode::Lookup), int(AutoStepCode::New), int(AutoStepCode::ChangeFolder),
                        int(AutoStepCode::Message)};
    return layout;
}

// Carries out one automation step and tells the run how to go on: at once, after a save, after a
// wait, or not at all.
recordview::StepOutcome Products::runStep(const shell::AutoStep& step)
{
    using shell::AutoStepCode;
    switch (AutoStepCode(step.activity)) {
    case AutoStepCode::Lookup:
        // Only a product found lets the run go on: the steps after it work on it.
        return FindProduct(0, false, false, false) == shell::FindOutcome::Cancelled || ProductID == 0
                   ? recordview::StepOutcome::Stopped
                   : recordview::StepOutcome::Next;
    case AutoStepCode::New:
        // The new product has no id until it is saved, so the steps that follow must wait for that
        // save. A refused start ends the run.
        return newProduct() == recordview::NewOutcome::Started ? recordview::StepOutcome::WaitForSave
                                                               : recordview::StepOutcome::Stopped;
    case AutoStepCode::ChangeFolder:
        return recordview::changeFolderStep(m_pages->tabs(), step);
    case AutoStepCode::Message:
        return recordview::StepOutcome::Wait;
    default:
        break;
    }
    return recordview::StepOutcome::Stopped;
}

// Made from the loaded fields, not the boxes, so an edited symbol appears only once it is saved.
// Symbol ABC with the title Alpha gives "Product - ABC - Alpha", and in list mode with the list
// Growth "List - Growth: Product - ABC - Alpha".
QString Products::productCaption() const
{
    QString caption = QStringLiteral("Product - ") + m_product.fields.symbol + QStringLiteral(" - ")
                      + m_product.fields.title;
    if (m_commands && m_commands->isListMode())
        caption = QStringLiteral("List - ") + m_commands->loadedListName() + QStringLiteral(": ") + caption;
    return caption;
}

void Products::tbActivate()
{
    if (ProductID == 0) {
        // The floating windows come back only with a product shown.
        m_commands->HandleScrollEnable();
        return;
    }
    m_commands->tbActivate();
    // Unbinding comes before the LoadExtras call at the end: a refresh alone would find the
    // current tab still bound to this product. The tabs not shown now are bound again when they
    // are chosen.
    if (m_session.stamp().moved())
        m_pages->tabs().unbindAll();
    // The set-up has a stamp of its own, so changed choice lists or rating titles are picked up
    // without the product having changed.
    if (m_setupStamp.moved()) {
        Resetlists();
        showRatingTitles();
    }
    LoadExtras(ProductID, true);
}

// May be called more than once, as resetting an empty cursor does nothing. Afterwards tbProperties
// and splitHistoryChanged return early, since both need the cursor.
void Products::EndMe()
{
    // The view goes: its cursor is let go, whatever state it is in.
    m_product.cursor.reset();
}

void Products::tbProperties()
{
    // A new product has no stored row to describe, and the properties function is optional in the
    // services.
    if (ProductID != 0 && m_product.cursor && m_services.properties)
        m_services.properties(*m_product.cursor, this);
}

// ---- finding, loading, saving ---------------------------------------------------------------

shell::FindOutcome Products::FindProduct(int lID, bool bInLoad, bool bShowNew, bool bForceNew)
{
    // The session decides between asking, loading and starting a new product, and comes back to
    // this view through loadRecord, mayStartNew and startNew.
    return m_session.find(lID, bInLoad, bShowNew, bForceNew);
}

// Loads a product and makes it the one shown; false means that nothing in the view has changed.
// ProductID, not `id`, keys the recent list and the tabs below, so it must already hold the new id
// when this runs.
bool Products::loadRecord(int id)
{
    // Loaded into a local first: m_product and the boxes are touched only after both ways of
    // failing are past.
    std::optional<LoadedProduct> loaded;
    try {
        loaded = LoadProduct(m_services.db, id, m_services.choices);
    } catch (const DbError& e) {
        AppMsgBox(e.text(), vbOKOnly);
        return false;
    }
    if (!loaded) {
        // A stale link or list member: the view stays as it was.
        AppMsgBox(shell::FindSearch::recordUnavailableMessage(), vbOKOnly | vbExclamation,
                  shell::FindSearch::recordUnavailableTitle());
        return false;
    }
    // The order matters from here on: showFields needs the new fields, and collectFields must read
    // the boxes after they are filled.
    m_product = std::move(*loaded);
    showFields(m_product.fields);
    // The rights check compares what the boxes show with what they showed.
    m_shownFields = collectFields();
    m_services.recent.AddToRecent(ProductID, m_product.fields.symbol, RecordKind::Product);
    // False marks a change of record, so the tabs are bound to this product instead of being
    // refreshed for the one before.
    LoadExtras(ProductID, false);
    EnableHasProduct(true);
    return true;
}

// Creating and deleting share one right, and mayDelete relies on this. requireRight is used where
// other places ask hasRight, because here the user has asked for the action.
bool Products::mayStartNew()
{
    return m_services.requireRight(Right::CreateDeleteProducts);
}

void Products::startNew()
{
    // Every box starts empty or at its default, those of the hidden type
    // frames too: a value left from the product shown before would be saved
    // with the new one once its type shows that frame.
    const ProductFields fresh;
    // Replacing the whole object also drops the old cursor and snapshot, so nothing of the product
    // shown before can be compared or written.
    m_product = LoadedProduct{};
    m_product.fields = fresh;
    showFields(fresh, /*everyFrame*/ true);
    txtFactor->setText(QStringLiteral("1"));
    // The baseline of the rights check: what a new product starts with.
    m_product.fields = collectFields();
    m_shownFields = m_product.fields;
    // A history grid exists only once its tab content has been made, so either pointer can still
    // be null. Without the clearing, a grid would go on showing the rows of the previous product.
    for (controls::genGrid* grid : {PriceHistory1, SplitHistory1})
        if (grid)
            grid->Clear();
    EnableHasProduct(false);
}

// Takes the symbol from the box, so an unsaved product is named by what the user has typed so far.
QString Products::recordTitle() const
{
    return QStringLiteral("Product ") + txtSymbol->text();
}

// Decides whether the entries may be saved and stops at the first refusal: unreadable dates, a
// missing symbol, numbers too large, then the rights. saveRecord does not repeat these checks, so
// they have to pass first.
bool Products::checkFields()
{
    // A date that does not read is emptied when its box is left; saved, it
    // would clear the product's date.
    if (controls::refuseUnreadEntry({{txtExpDate, QStringLiteral("Exp. Date")},
                                     {txtPayOn, QStringLiteral("Pay on")},
                                     {txtAsOf, QStringLiteral("As of")},
                                     {txtRatingDate[0], lblRate[0]->text() + QStringLiteral(" As of")},
                                     {txtRatingDate[1], lblRate[1]->text() + QStringLiteral(" As of")},
                                     {txtStockExDate, QStringLiteral("Exdividend Date")},
                                     {txtBondIssueDate, QStringLiteral("Issue Date")},
                                     {txtBondCallDate, QStringLiteral("Call Date")},
                                     {txtBondParCallDate, QStringLiteral("Par Call Date")},
                                     {txtMBIssueDate, QStringLiteral("Issue Date")},
                                     {txtMBProjMaturity, QStringLiteral("Projected Maturity")}}))
        return false;
    // Collected once the dates are known to be readable; the symbol test and the rights check use
    // this same set. A symbol of blanks only counts as missing.
    const ProductFields fields = collectFields();
    if (fields.symbol.trimmed().isEmpty()) {
        // Nothing could be stored without a symbol: keep the user and the edits.
        AppMsgBox(QStringLiteral("You must enter a symbol."), vbOKOnly | vbExclamation);
        txtSymbol->setFocus();
        return false;
    }
    if (refuseNumberTooLarge())
        return false;
    // The rights decide here too, whatever the locked controls let through.
    if (const std::optional<Right> right = missingProductRight(m_shownFields, fields, [this](Right right) { return m_services.hasRight(right); })) {
        // Reached only when a field that needs the right differs from m_shownFields: a user
        // without it can still save other changes.
        m_services.refuse(right);
        return false;
    }
    return true;
}

// Returns true when a number was refused, with the message shown and the focus on its box; the
// first one found ends the search.
bool Products::refuseNumberTooLarge()
{
    // A price or an amount past what its column holds was stored as 0
    // without a word, a factor or rate past the largest amount ("1e400")
    // as infinity, a whole number past its column's range as whatever the
    // engine made of it: refused by its field's name, on its tab.
    enum class Kind { Price, Amount, Number, Whole };
    // Each box is listed with the name used in the message and the kind of limit that applies to
    // it. A number box added to the view needs a row here, or its value goes unchecked.
    const struct {
        controls::vText* box;
        const char* name;
        Kind kind;
    } boxes[] = {{txtUnitPrice, "Unit Price", Kind::Price},          {txtFactor, "Factor", Kind::Number},
                 {txtAmount, "Amount", Kind::Amount},                {txtCurrentDividend, "Current Dividend", Kind::Amount},
                 {txtStockBeta, "Beta", Kind::Number},               {txtStockMarketCap, "Market Cap ($M)", Kind::Amount},
                 {txtStockPE, "P/E", Kind::Number},                  {txtBondIssuePrice, "Issue Price", Kind::Amount},
                 {txtBondRedValue, "Redemption Value", Kind::Amount}, {txtBondCallPrice, "Call Price", Kind::Amount},
                 {txtOptStrikePrice, "Strike Price", Kind::Amount},  {txtOptStockPrice, "Stock Price", Kind::Amount},
                 {txtOptShares, "Shares/Contract", Kind::Whole},     {txtMTEquity, "Equity", Kind::Number},
                 {txtMTFixed, "Fixed", Kind::Number},                {txtMTCash, "Cash", Kind::Number},
                 {txtMTDirect, "Direct", Kind::Number},              {txtMTOther, "Other", Kind::Number},
                 {txtMBAveLife, "Average Life", Kind::Number}};
    for (const auto& b : boxes) {
        // The tab is worked out from the widget tree, so the table does not have to name it:
        // whatever is not on the product page belongs to the type-specific one.
        const ProductTab tab = m_pages->page(ProductTab::Product)->isAncestorOf(b.box) ? ProductTab::Product
                                                                                       : ProductTab::TypeSpecific;
        // The frames the product's type hides are not saved.
        if (!b.box->isVisibleTo(m_pages->page(tab)))
            continue;
        // Blank or unreadable text has no size to judge and is passed over.
        const auto number = DecimalNumber::parse(textOf(b.box).trimmed());
        if (!number)
            continue;
        const QString name = QString::fromLatin1(b.name);
        TypedEntries typed;
        std::optional<QString> refused;
        // Prices and amounts are rounded to their decimals before the test, so that the rounded
        // value is the one measured against the limit. Numbers are tested as typed.
        switch (b.kind) {
        case Kind::Price: typed.price(name, number->rounded(Price::Decimals).toPlain()); break;
        case Kind::Amount: typed.amount(name, number->rounded(4).toPlain()); break;
        case Kind::Number: typed.number(name, number->toPlain()); break;
        case Kind::Whole:
            // The limit is 2,147,483,647 either side of zero: that number passes, while
            // 3,000,000,000 and -2,147,483,648 are refused. The comparison is made in double,
            // which holds every 32-bit integer exactly.
            if (std::fabs(number->toDouble()) > double(std::numeric_limits<qint32>::max()))
                refused = QStringLiteral("\"%1\" is larger than the office can hold: the largest is %2.")
                              .arg(name, QLocale().toString(std::numeric_limits<qint32>::max()));
            break;
        }
        // For a whole number nothing was handed to `typed`, so the text set in its case above
        // stays in force.
        if (const auto& r = typed.refusal())
            refused = r->text;
        if (refused) {
            AppMsgBox(*refused, vbOKOnly | vbExclamation);
            // The tab is shown first, because a box on a hidden page cannot take the focus.
            m_pages->show(tab);
            b.box->field()->setFocus();
            return true;
        }
    }
    return false;
}

// Writes the boxes to the database and reports how it went. On any result but Saved, the baselines
// stay as they were and the edits stay in the boxes, so the user can correct them and try again.
recordview::FormSave Products::saveRecord()
{
    using recordview::SaveOutcome;
    if (recordview::refuseDeletedChoice(m_services.choices, codeColumns(),
                                        m_services.hasRight(Right::ModifySetupConfiguration)))
        return {SaveOutcome::Invalid};
    const ProductFields fields = collectFields();
    shell::CheckedSave outcome;
    try {
        // The hourglass is turned off after the save and in both handlers, each time before a
        // message box opens, so that the user does not read the message under a busy pointer.
        HourglassOn();
        outcome = records::SaveProduct(m_services.db, m_product, fields, m_services.choices);
        HourglassOff();
    } catch (const ProductRefusal& e) {
        HourglassOff();
        AppMsgBox(e.message(), vbOKOnly | vbExclamation);
        return {SaveOutcome::Invalid};
    } catch (const DbError& e) {
        HourglassOff();
        // The write failed: report it and keep the user with the edits.
        AppMsgBox(e.text(), vbOKOnly | vbExclamation);
        return {SaveOutcome::Invalid};
    }
    // This is an outcome of the save itself and not an exception, so it is reported apart from the
    // invalid entries above.
    if (outcome == shell::CheckedSave::Refused)
        return {SaveOutcome::Refused};
    // What was just written becomes the baseline: the next rights check looks only at changes made
    // after this save, and the caption takes on the new symbol and title.
    m_product.fields = fields;
    m_shownFields = fields;
    m_numbers.keepTyped();
    // The flag tells the session that the save went through but kept changes made by others.
    return {SaveOutcome::Saved, outcome == shell::CheckedSave::SavedKeepingOthers};
}

// Only the first save turns a new product into one with an id, which the tabs of rows need before
// they can be used. Later saves leave the tabs bound as they are. ProductID must hold the new id
// by now.
void Products::recordWritten(bool firstSave)
{
    if (!firstSave)
        return;
    EnableHasProduct(true);
    LoadExtras(ProductID, false);
}

// Deleting needs the same right as creating; should the two ever differ, this must stop calling
// mayStartNew.
bool Products::mayDelete()
{
    return mayStartNew();
}

recordview::DeleteQuestion Products::deleteQuestion() const
{
    return {QStringLiteral("Are you sure you want to delete ") + txtSymbol->text()
                + QStringLiteral("'s record and all associated information?"),
            vbYesNo | vbQuestion};
}

// Deletes the product, or explains what still refers to it. Anything but Deleted leaves the
// product in the view.
recordview::DeleteOutcome Products::removeRecord()
{
    // The stored title is copied before the deletion, for the messages below; edits in the title
    // box do not show in them.
    const QString title = m_product.fields.title;
    // The starting value never decides anything: the call either replaces it or throws, and the
    // handler returns.
    shell::ProductDelete outcome = shell::ProductDelete::Deleted;
    try {
        HourglassOn();
        outcome = shell::RecordDeletes(m_services.db, m_services.stamps, m_services.recent).DeleteProductRecord(ProductID);
        HourglassOff();
    } catch (const DbError& e) {
        HourglassOff();
        AppMsgBox(QStringLiteral("The product could not be deleted.\n\n") + e.text(), vbOKOnly | vbExclamation);
        return recordview::DeleteOutcome::Failed;
    }
    const QString quoted = QStringLiteral("\"") + title + QStringLiteral("\"");
    // There is no default case on purpose of the flow below: leaving the switch means the product
    // was deleted, so a new reason for refusing needs its own case that returns Failed.
    switch (outcome) {
    case shell::ProductDelete::Deleted:
        break;
    case shell::ProductDelete::HasTransactions: {
        const QString label = QStringLiteral("transactions");
        AppMsgBox(quoted + QStringLiteral(" cannot be deleted due to one or more existing ") + label
                      + QStringLiteral(" records.\n\nDelete any affected ") + label + QStringLiteral(" records and try again."),
                  vbOKOnly | vbInformation, QStringLiteral("Cannot delete ") + title);
        return recordview::DeleteOutcome::Failed;
    }
    case shell::ProductDelete::IsAccountsCashFund:
        AppMsgBox(quoted + QStringLiteral(" cannot be deleted: it is the Money Market Fund of one or more investment "
                                          "accounts.\n\nChoose another Money Market Fund for those accounts and try again."),
                  vbOKOnly | vbInformation, QStringLiteral("Cannot delete ") + title);
        return recordview::DeleteOutcome::Failed;
    case shell::ProductDelete::IsAccountsIndex:
        AppMsgBox(quoted + QStringLiteral(" cannot be deleted: it is the comparison index of one or more investment "
                                          "accounts.\n\nChoose another comparison index for those accounts and try again."),
                  vbOKOnly | vbInformation, QStringLiteral("Cannot delete ") + title);
        return recordview::DeleteOutcome::Failed;
    }
    return recordview::DeleteOutcome::Deleted;
}

void Products::showCaption()
{
    setCaption(ProductID == 0 ? QStringLiteral("Products - New") : productCaption());
}

// ---- tabs and grids ---------------------------------------------------------------------------

void Products::EnableHasProduct(bool bEnable)
{
    // These three tabs hold rows stored under a product's or user's id, and stay closed until the
    // product itself is saved. The type-specific tab stays open, as its boxes are part of the
    // product.
    for (const ProductTab tab : {ProductTab::UserFields, ProductTab::PriceHistory, ProductTab::SplitHistory})
        tabProducts->setTabEnabled(m_pages->indexOf(tab), bEnable);
    // Only the switching off is done here. The buttons come back through tabChosen and the Valid
    // signals, which know whether the current tab has a row to work on.
    if (!bEnable)
        for (QPushButton* b : {cmdAdd, cmdEdit, cmdDelete})
            b->setEnabled(false);
    m_commands->EnableHasRecord(bEnable);
}

// Falls back to the product's own tab when no tab is current.
ProductTab Products::currentTab() const
{
    return m_pages->current(ProductTab::Product);
}

void Products::showTab(ProductTab tab)
{
    m_pages->show(tab);
}

QWidget* Products::tabPage(ProductTab tab) const
{
    return m_pages->page(tab);
}

// Sets the row buttons for the tab about to be shown. This is only a first state: the Valid
// signals of the tab's content then adjust them to the user's right and the selected row.
void Products::tabChosen(ProductTab tab)
{
    // The tabs of rows have the row buttons; the product's own fields have none.
    const bool grids = tab == ProductTab::UserFields || tab == ProductTab::PriceHistory || tab == ProductTab::SplitHistory;
    for (QPushButton* b : {cmdAdd, cmdEdit, cmdDelete}) {
        b->setVisible(grids);
        b->setEnabled(grids && ProductID != 0);
    }
}

// Describes the content of a tab; the functions handed over here run later, when the control is
// made or bound. They capture `this`, so the view must outlive the content. The pointers UDF1,
// PriceHistory1 and SplitHistory1 are set in `made` and must be tested for null before that.
std::unique_ptr<recordview::TabPage> Products::tabContent(ProductTab tab)
{
    switch (tab) {
    case ProductTab::UserFields:
        return std::make_unique<recordview::UserFieldsTab>(
            m_services.udfMaster, m_services.db, m_services.session,
            recordview::UserFieldsTabSetUp{
                .table = QStringLiteral("produdf"),
                .access = [this] { return m_services.hasRight(Right::ModifyProductUserDefinedFieldsData); },
                // A product's fields are those of the user.
                .owner = [this](int) -> std::optional<int> { return m_services.session.userId(); },
                .made =
                    [this](controls::UDF& fields) {
                        UDF1 = &fields;
                        fields.setCurrentUserId(0);
                        connect(&fields, &controls::UDF::Changed, this, [this] {
                            // The definitions changed: the stamp lets the product's other windows
                            // notice it, and the optional service function passes the news on to
                            // the rest of the program.
                            m_session.stamp().stampOwnChange();
                            if (m_services.userFieldsChanged)
                                m_services.userFieldsChanged();
                        });
                        // A value written here reaches the product's other
                        // windows as a changed definition does.
                        connect(&fields, &controls::UDF::ValueSaved, this, [this] { m_session.stamp().stampOwnChange(); });
                        connect(&fields, &controls::UDF::Valid, this, [this](bool valid, bool add) {
                            // The three tabs of rows share one set of buttons, so a signal from
                            // the user fields must not change them while another tab is current.
                            if (currentTab() != ProductTab::UserFields)
                                return;
                            cmdAdd->setEnabled(add && ProductID != 0);
                            cmdEdit->setEnabled(valid);
                            cmdDelete->setEnabled(valid);
                        });
                    },
                .clearWithoutRecord = false});
    case ProductTab::PriceHistory:
    case ProductTab::SplitHistory: {
        // Captured by value in the functions below, which run after this method has returned.
        const bool price = tab == ProductTab::PriceHistory;
        return std::make_unique<recordview::GridTab>(
            m_services.db, m_services.stamps,
            recordview::GridTabSetUp{
                .name = price ? QStringLiteral("PriceHistory1") : QStringLiteral("SplitHistory1"),
                .setUp = [price](controls::genGrid& grid) { setUpProductHistoryGrid(grid, price); },
                .helpContext = HelpContext,
                .access = [this, price] { return m_services.hasRight(price ? Right::ModifyPriceHistory : Right::ModifySplitHistory); },
                // Prices and splits belong to a product, which every user sees.
                .visibility = [] { return Visibility::everyone(); },
                .made =
                    [this, price](controls::genGrid& grid) {
                        (price ? PriceHistory1 : SplitHistory1) = &grid;
                        // Add needs the right and a saved product, but no selected row; Edit and
                        // Delete follow the grid's own verdict on the selection. The third value
                        // is not used here.
                        connect(&grid, &controls::genGrid::Valid, this, [this](bool hasAccess, bool valid, bool) {
                            cmdAdd->setEnabled(hasAccess && ProductID != 0);
                            cmdEdit->setEnabled(valid);
                            cmdDelete->setEnabled(valid);
                        });
                        // Only the splits are followed: a change to them also concerns the
                        // beensplit flag on the product's own row, which the view holds a copy of.
                        if (!price)
                            connect(&grid, &controls::genGrid::Changed, this, &Products::splitHistoryChanged);
                    },
                .withoutRecord = recordview::GridTabSetUp::NoRecord::Keep});
    }
    // These two pages are filled with their boxes in the constructor, so nothing is left to make
    // when they are first shown.
    case ProductTab::Product:
    case ProductTab::TypeSpecific:
        break;
    }
    return nullptr;
}

// With `tabClick` the current tab is only refreshed and `id` plays no part; without it, the tabs
// are told that `id` is now the record shown. tbActivate uses the first way, a load or first save
// the second.
void Products::LoadExtras(int id, bool tabClick)
{
    if (tabClick)
        m_pages->tabs().refresh();
    else
        m_pages->tabs().showRecord(id);
}

void Products::splitHistoryChanged()
{
    // The split and the product's flag were stored together; the view only
    // takes the flag over, also into the row it compares at the next save.
    if (ProductID == 0 || !m_product.cursor)
        return;
    try {
        // The flag is read back rather than assumed to be true, because the signal does not say
        // whether a split was added, edited or deleted. If the read throws, neither the field nor
        // the snapshot is touched.
        const bool split =
            m_services.db.scalar(QStringLiteral("SELECT beensplit FROM products WHERE id = ?"), {ProductID}).toBool();
        m_product.fields.beenSplit = split;
        // Snapshot values stand in the order of the cursor's fields, so the position of the name
        // gives the value to replace; both sizes bound the loop. Left as it was, the old flag
        // would make the next save take this view's own split for another user's change.
        const QList<FieldInfo> fields = m_product.cursor->fields();
        for (int i = 0; i < fields.size() && i < m_product.snapshot.size(); ++i)
            if (fields[i].name.compare(QLatin1String("beensplit"), Qt::CaseInsensitive) == 0)
                m_product.snapshot[i] = split;
    } catch (const DbError&) {
        // The next save's change check reports what it finds.
    }
    // Resets the grid's record of what was done, now that the change is taken over. The pointer is
    // set here, as the signal that led to this call comes from that very grid.
    SplitHistory1->bAddSuccess = SplitHistory1->bEditSuccess = SplitHistory1->bDeleteSuccess = false;
}

// The one way to change the caption: it keeps the stored text, the window's title and the
// listeners of captionChanged in step.
void Products::setCaption(const QString& text)
{
    m_caption = text;
    shell::SetViewCaption(this, text);
    emit captionChanged(text);
}

} // namespace tavrell::records
