/*
 * Shows six calculators as tabs of one modal dialog: a running ledger of buys and sells, and five
 * forms that share one Calculate button. A form's fields are read into a plain input structure,
 * checked where the tab has a check, computed by free functions outside the dialog and written
 * back as text. The work runs inside reportingFailures(), so helpers that read fields may throw
 * CalculationError instead of returning an error. The ledger exists twice, as m_ledger and as the
 * rows of lstBS, and the two must stay in step row for row. The constructor builds the tabs first,
 * then the buttons, then the connections, and sets the opening values last.
 */
#include "analysis/ui/frmCalculators.h"

#include "analysis/CalculationError.h"
#include "analysis/CalculatorPeriods.h"
#include "analysis/CompoundGrowth.h"
#include "analysis/MarginRate.h"
#include "analysis/NetPresentValue.h"
#include "analysis/RateOfReturn.h"
#include "analysis/ResultText.h"
#include "analysis/TaxFreeYield.h"
#include "controls/ui/vText.h"
#include "foundation/AppMsgBox.h"
#include "foundation/DecimalNumber.h"
#include "foundation/FieldFormat.h"
#include "foundation/OptionCatalogue.h"
#include "foundation/Options.h"
#include "foundation/ui/WidgetHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHelpEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tavrell::analysis {

namespace {

// Equal to FieldWidth, so result boxes and entry fields line up in a form's second column.
constexpr int ResultWidth = 130;
constexpr int FieldWidth = 130;

/// A number field that keeps the decimals the user types: the places it
/// shows follow its text, so leaving it rounds nothing away.
controls::vText* numberField(QWidget* parent, const char* name)
{
    auto* box = new controls::vText(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setTexttype(FieldType::Number);
    box->setMinimumWidth(FieldWidth);
    box->setAlignment(1);
    // With "." as the decimal point, "1.250" has its point at index 1 and three digits after it,
    // so the field shows 3 places; "1250" has no point and gives 0.
    QObject::connect(box, &controls::vText::Changed, box, [box] {
        const QString text = box->field()->text();
        const qsizetype point = text.lastIndexOf(QLocale().decimalPoint());
        int places = 0;
        // The test of point belongs in the loop condition: without a decimal point the index is
        // -1, i starts at 0, and the digits of a whole number would otherwise be counted as
        // decimals.
        for (qsizetype i = point + 1; point >= 0 && i < text.size(); ++i)
            places += text.at(i).isDigit() ? 1 : 0;
        box->setNumberDecimals(places);
    });
    return box;
}

// The date counterpart of numberField(). Its value is read back through dateIn(), which accepts a
// QDateTime and nothing else.
controls::vText* dateField(QWidget* parent, const char* name)
{
    auto* box = new controls::vText(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setTexttype(FieldType::Date);
    box->setMinimumWidth(FieldWidth);
    return box;
}

/// A result asks for the width of the fields beside it, not for all of its
/// text: the dialog keeps the size of its layout, and a result of a hundred
/// digits (a sale price typed as "1e150") stretched it past the screen, Close
/// out of reach. A result wider than its box ends in "..." and shows whole
/// in its tool tip.
class ResultLabel : public QLabel {
public:
    using QLabel::QLabel;

    // Only the width is fixed; the height still comes from QLabel, so the box follows the font.
    // Both hints need the override, because the minimum hint of a plain label also grows with its
    // text.
    QSize sizeHint() const override { return {ResultWidth, QLabel::sizeHint().height()}; }
    QSize minimumSizeHint() const override { return {ResultWidth, QLabel::minimumSizeHint().height()}; }

protected:
    bool event(QEvent* event) override
    {
        // The tool tip is answered here rather than through setToolTip(), so it follows the
        // current text and the current width without being updated at each setText().
        if (event->type() == QEvent::ToolTip) {
            if (cut())
                QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
            else
                QToolTip::hideText();
            // Reports the event as handled in both cases, so QLabel does not go on to process it.
            return true;
        }
        return QLabel::event(event);
    }

    void paintEvent(QPaintEvent* event) override
    {
        // Text that fits is left to QLabel, which also draws the mouse selection; the hand-drawn
        // path below serves cut text alone.
        if (!cut()) {
            QLabel::paintEvent(event);
            return;
        }
        QPainter painter(this);
        drawFrame(&painter);
        // The same width that cut() measures against: the contents inside the frame, less the
        // margin on both sides. If the two differed, text could be elided while its tool tip
        // stayed hidden, or the other way round.
        const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
        style()->drawItemText(&painter, room, int(alignment()), palette(), isEnabled(),
                              fontMetrics().elidedText(text(), Qt::ElideRight, room.width()), foregroundRole());
    }

private:
    // Decides for both painting and the tool tip. The comparison is strict, so text exactly as
    // wide as the room counts as fitting.
    bool cut() const
    {
        return fontMetrics().horizontalAdvance(text()) > contentsRect().width() - 2 * margin();
    }
};

/// A bordered, read-only result.
QLabel* resultLabel(QWidget* parent, const char* name)
{
    // Made as a ResultLabel but handed out as a QLabel: the callers need no more than setText()
    // and clear(), and the overrides work through the virtual calls.
    auto* label = new ResultLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setMinimumWidth(ResultWidth);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // As tall as the fields beside it, empty or not.
    label->setMinimumHeight(QLineEdit().sizeHint().height());
    return label;
}

// The index of the chosen entry is what counts later: periodsPerYear() turns it into a number, so
// the list must keep the order of calculatorPeriodNames().
QComboBox* periodBox(QWidget* parent, const char* name)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->addItems(calculatorPeriodNames());
    box->setCurrentIndex(AnnualPeriodIndex);
    return box;
}

/// The rows of a calculator's form, a caption beside its field each, in the
/// order they stand. A field is made as its row is added, so that Tab visits
/// the fields in the order they are shown; a caption's mnemonic, if any,
/// moves the focus to its field.
class FormRows {
public:
    // The page becomes the parent of the fields, but not of the grid. The grid has no parent until
    // the caller adds grid() to a layout, which then owns it; captions made without a parent are
    // adopted by the page at that point.
    explicit FormRows(QWidget* page) : m_page(page) {}

    QGridLayout* grid() const { return m_grid; }

    // Takes the field by its own type and returns it unchanged, so one call can both place a
    // widget and assign it to a typed member.
    template <typename Field>
    Field* add(const QString& caption, Field* field)
    {
        // Appends below whatever the grid holds. QGridLayout reports one row even when empty, so
        // the first field added to a new grid lands in row 1 and the empty row 0 takes no height
        // of its own.
        const int row = m_grid->rowCount();
        auto* label = new QLabel(caption);
        label->setBuddy(field);
        m_grid->addWidget(label, row, 0);
        m_grid->addWidget(field, row, 1);
        return field;
    }
    controls::vText* number(const QString& caption, const char* name)
    {
        return add(caption, numberField(m_page, name));
    }
    controls::vText* date(const QString& caption, const char* name) { return add(caption, dateField(m_page, name)); }
    QLabel* result(const QString& caption, const char* name) { return add(caption, resultLabel(m_page, name)); }
    QComboBox* period(const QString& caption, const char* name) { return add(caption, periodBox(m_page, name)); }
    // The list is left empty for the caller to fill.
    QComboBox* choice(const QString& caption, const char* name)
    {
        auto* box = new QComboBox(m_page);
        box->setObjectName(QString::fromLatin1(name));
        return add(caption, box);
    }
    /// A check box across both columns.
    QCheckBox* check(const QString& caption, const char* name)
    {
        auto* box = new QCheckBox(caption, m_page);
        box->setObjectName(QString::fromLatin1(name));
        // Spans one row and two columns, since the caption is part of the check box and needs no
        // label or buddy.
        m_grid->addWidget(box, m_grid->rowCount(), 0, 1, 2);
        return box;
    }

private:
    QWidget* m_page;
    QGridLayout* m_grid = new QGridLayout;
};

/// Lays `rows` out on `page` as one column, the room left below them.
QWidget* columnPage(QWidget* page, const FormRows& rows)
{
    // Constructing the layout with the page installs it there; adding the grid to it then gives
    // the grid its owner.
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(rows.grid());
    layout->addStretch();
    return page;
}

/// Blanks `results` whenever one of `inputs` changes: results left beside a
/// changed input would read as the results of the new one.
void blankOnInput(QObject* context, std::initializer_list<controls::vText*> inputs, const QList<QLabel*>& results)
{
    // The list of labels is copied into each connection, so the caller's list may be temporary.
    // The context object ends the connections when it is destroyed.
    for (controls::vText* box : inputs)
        QObject::connect(box, &controls::vText::Changed, context, [results] {
            for (QLabel* result : results)
                result->clear();
        });
}

/// The number a field holds, 0 when it is empty or not a number.
double numberIn(const controls::vText* box)
{
    const auto number = DecimalNumber::parse(box->text().toString());
    return number ? number->toDouble() : 0;
}

// Keeps the entry as a decimal rather than a double, for quantities and prices that should not
// pick up binary rounding. An empty or unreadable field gives a default DecimalNumber.
DecimalNumber decimalIn(const controls::vText* box)
{
    return DecimalNumber::parse(box->text().toString()).value_or(DecimalNumber());
}

/// A field's number as a price per unit, rounded to a price's eight places.
/// Throws CalculationError for a number beyond a price's range.
Price priceIn(const controls::vText* box)
{
    // Rounds before parsing, so extra decimals typed by the user are not what makes the parse
    // fail.
    const std::optional<Price> price = Price::parse(decimalIn(box).rounded(Price::Decimals).toPlain());
    if (!price)
        throw CalculationError();
    return *price;
}

// Gives nothing both for an empty field and for text that is not a date. A caller that must tell
// these apart has to check the entry first, as CalculateBondYield() does with refuseUnreadEntry().
std::optional<QDate> dateIn(const controls::vText* box)
{
    const QVariant value = box->text();
    if (value.typeId() != QMetaType::QDateTime || !value.toDateTime().isValid())
        return std::nullopt;
    return value.toDateTime().date();
}

/// The picture of the Calculate button: a small pocket calculator.
QIcon calculatorIcon()
{
    // Drawn at the 24 by 24 size that the button sets as its icon size, so it is not scaled there
    // on an ordinary display.
    QPixmap picture(24, 24);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(60, 60, 60), 1));
    painter.setBrush(QColor(220, 220, 215));
    // The half-pixel corners centre the one-pixel outline on whole pixels, which keeps it sharp
    // under antialiasing.
    painter.drawRoundedRect(QRectF(4.5, 1.5, 15, 21), 2, 2);
    painter.setBrush(QColor(170, 200, 170));
    painter.drawRect(QRectF(7.5, 4.5, 9, 4));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(60, 60, 60));
    // The keys start at 7.5, 11 and 14.5 across, each 2 wide, so the last ends at 16.5, flush with
    // the right edge of the display above (7.5 + 9).
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            painter.drawRect(QRectF(7.5 + column * 3.5, 11 + row * 3.5, 2, 2));
    return QIcon(picture);
}

/// Runs one calculation and says what stopped it: the calculators' own
/// failure, or a margin setting that is not a number.
template <typename Work>
void reportingFailures(Work&& work)
{
    // Exceptions of other types pass through to the caller. What the work had already written to
    // the form before it threw stays there, so the order of steps inside each calculation matters.
    try {
        work();
    } catch (const CalculationError&) {
        AppMsgBox(calculationErrorText(), vbOKOnly);
    } catch (const positions::RateSettingError& e) {
        AppMsgBox(e.text(), vbOKOnly);
    }
}

} // namespace

frmCalculators::frmCalculators(OptionsStore& options, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_options(options)
{
    setObjectName(QStringLiteral("frmCalculators"));
    // In the middle of the screen, not over wherever the main window stands.
    CentreOnScreenWhenShown(this);
    setWindowTitle(QStringLiteral("Financial Calculations"));

    tabCalculate = new QTabWidget(this);
    tabCalculate->setObjectName(QStringLiteral("tabCalculate"));
    // showTab() and calculate() compare the tab index with named constants, so the order of these
    // calls and those constants have to be changed together.
    tabCalculate->addTab(makeBuySellTab(), QStringLiteral("&Buy/Sell"));
    tabCalculate->addTab(makeGrowthTab(), QStringLiteral(" &Compound Growth"));
    tabCalculate->addTab(makeRorTab(), QStringLiteral("&ROR"));
    tabCalculate->addTab(makeBondTab(), QStringLiteral("Bond &Yield"));
    tabCalculate->addTab(makeTaxFreeTab(), QStringLiteral("&Tax Free"));
    tabCalculate->addTab(makeNpvTab(), QStringLiteral("&NPV"));

    cmdCalculate = new QPushButton(calculatorIcon(), QString(), this);
    cmdCalculate->setObjectName(QStringLiteral("cmdCalculate"));
    cmdCalculate->setIconSize(QSize(24, 24));
    cmdCalculate->setToolTip(QStringLiteral("Calculate"));
    // The button shows a picture and no text, so a screen reader depends on this name.
    cmdCalculate->setAccessibleName(QStringLiteral("Calculate"));
    cmdClose = new QPushButton(QStringLiteral("C&lose"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    // The row keeps its height while Calculate comes and goes with the tabs.
    cmdClose->setMinimumHeight(cmdCalculate->sizeHint().height());

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdCalculate);
    buttons->addWidget(cmdClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabCalculate);
    layout->addLayout(buttons);
    // Ties the dialog to the size hint of its layout, which is why the result labels must not let
    // their hints grow with their text.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Connected after the tabs and buttons exist: adding the first tab already emits
    // currentChanged, and showTab() would then use buttons not yet created. The opening call to
    // showTab() below makes up for the signal missed here.
    connect(tabCalculate, &QTabWidget::currentChanged, this, &frmCalculators::showTab);
    connect(cmdCalculate, &QPushButton::clicked, this, &frmCalculators::calculate);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::accept);

    // Opening: the ledger empty, the bond list filled with its defaults,
    // both period lists on "Annual", half the purchase on margin.
    for (const BondProductType& type : bondProductTypes())
        AddProductType(type.name, int(type.code));
    // The selections are made once both lists are filled. setCurrentIndex() does not emit
    // activated, the signal the bond tab listens to, so chooseBondType() has to be called by hand
    // to enable the right fields.
    cmbBYFrequency->setCurrentIndex(DefaultBondFrequencyIndex);
    cmbBYProductType->setCurrentIndex(DefaultBondProductIndex);
    chooseBondType();
    txtRORPercentOnMargin->setText(50);
    showTab(BuySellTab);
    // Typing at once fills the ledger's product, as after each entry added:
    // the tab bar took the focus and swallowed what was typed.
    txtBSProduct->setFocus();
}

frmCalculators::~frmCalculators() = default;

// ---------------------------------------------------------------------------
// Tabs

QWidget* frmCalculators::makeBuySellTab()
{
    // Made without a parent; addTab() in the constructor takes ownership of the page and with it
    // of the widgets on it. The same holds for the other tabs.
    auto* page = new QWidget;
    FormRows rows(page);
    txtBSProduct = rows.add(QStringLiteral("Product"), new QLineEdit(page));
    txtBSProduct->setObjectName(QStringLiteral("txtBSProduct"));
    txtBSQuantity = rows.number(QStringLiteral("Quantity"), "txtBSQuantity");
    txtBSPrice = rows.number(QStringLiteral("Price"), "txtBSPrice");

    // The two buttons exclude each other because they share the page as parent. addToLedger()
    // looks at the Sell button alone and takes the entry as a buy when it is not checked.
    optBSBuySell[0] = new QRadioButton(QStringLiteral("B&uy"), page);
    optBSBuySell[1] = new QRadioButton(QStringLiteral("&Sell"), page);
    optBSBuySell[0]->setObjectName(QStringLiteral("optBSBuySell0"));
    optBSBuySell[1]->setObjectName(QStringLiteral("optBSBuySell1"));
    optBSBuySell[0]->setChecked(true);
    auto* sides = new QVBoxLayout;
    sides->addWidget(optBSBuySell[0]);
    sides->addWidget(optBSBuySell[1]);
    sides->addStretch();

    cmdBSAdd = new QPushButton(QStringLiteral("&Add to Ledger"), page);
    cmdBSAdd->setObjectName(QStringLiteral("cmdBSAdd"));
    cmdBSDelete = new QPushButton(QStringLiteral("&Delete Last Entry"), page);
    cmdBSDelete->setObjectName(QStringLiteral("cmdBSDelete"));
    cmdBSDelete->setEnabled(false);
    auto* commands = new QVBoxLayout;
    commands->addWidget(cmdBSAdd);
    commands->addWidget(cmdBSDelete);
    commands->addStretch();

    lstBS = new QTreeWidget(page);
    lstBS->setObjectName(QStringLiteral("lstBS"));
    lstBS->setRootIsDecorated(false);
    lstBS->setUniformRowHeights(true);
    // The list is display only. Without selection or focus, Tab skips it, and the one row that can
    // be removed is the last.
    lstBS->setSelectionMode(QAbstractItemView::NoSelection);
    lstBS->setFocusPolicy(Qt::NoFocus);
    lstBS->setHeaderLabels(ledgerColumnCaptions());
    for (int column = 1; column < lstBS->columnCount(); ++column)
        lstBS->headerItem()->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    // One width for each ledger caption: the loop below reads this array by column number, so a
    // column added to ledgerColumnCaptions() needs a width here as well. The widths add up to 569,
    // inside the minimum of 600 set below.
    const int widths[] = {90, 24, 80, 85, 95, 95, 100};
    for (int column = 0; column < lstBS->columnCount(); ++column)
        lstBS->setColumnWidth(column, widths[column]);
    lstBS->setMinimumSize(600, 200);

    auto* top = new QHBoxLayout;
    top->addLayout(rows.grid());
    top->addSpacing(12);
    top->addLayout(sides);
    top->addStretch();
    top->addLayout(commands);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(top);
    layout->addWidget(lstBS);

    connect(cmdBSAdd, &QPushButton::clicked, this, &frmCalculators::addToLedger);
    connect(cmdBSDelete, &QPushButton::clicked, this, &frmCalculators::deleteLastEntry);
    return page;
}

QWidget* frmCalculators::makeGrowthTab()
{
    auto* page = new QWidget;
    // The position in these two arrays is also the index into optCG and txtCG and the value cast
    // to GrowthTerm. Reordering the rows means changing CalculateCompoundGrowth() too, which reads
    // the fields by number.
    const char* const names[] = {"txtCG0", "txtCG1", "txtCG2", "txtCG3", "txtCG4"};
    const char* const captions[] = {"Current Value", "Payment", "Annual Yield %", "Life (Years)", "Future Value"};
    FormRows rows(page);
    for (int i = 0; i < 5; ++i) {
        // The terms' captions are the choices of the value to solve for.
        optCG[size_t(i)] = new QRadioButton(QString::fromLatin1(captions[i]), page);
        optCG[size_t(i)]->setObjectName(QStringLiteral("optCG%1").arg(i));
        txtCG[size_t(i)] = numberField(page, names[i]);
        // Placed by explicit row instead of through add(), because a radio button stands where the
        // caption would be. Rows 0 to 4 are taken here, so the period added next goes to row 5 and
        // the check box to row 6.
        rows.grid()->addWidget(optCG[size_t(i)], i, 0);
        rows.grid()->addWidget(txtCG[size_t(i)], i, 1);
        connect(optCG[size_t(i)], &QRadioButton::clicked, this, [this, i] { chooseGrowthTerm(i); });
    }
    optCG[size_t(GrowthTerm::FutureValue)]->setChecked(true);
    cmbCGPeriod = rows.period(QStringLiteral("Period"), "cmbCGPeriod");
    chkCGBeginning = rows.check(QStringLiteral("Payment at B&eginning of Period"), "chkCGBeginning");
    chkCGBeginning->setChecked(true);

    auto* note = new QLabel(QStringLiteral("Choose the value to solve for, fill in the others and calculate."), page);
    note->setWordWrap(true);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(note);
    layout->addLayout(rows.grid());
    layout->addStretch();
    return page;
}

QWidget* frmCalculators::makeRorTab()
{
    auto* page = new QWidget;
    FormRows rows(page);
    txtRORPurchasePrice = rows.number(QStringLiteral("Purchase Price"), "txtRORPurchasePrice");
    txtRORShares = rows.number(QStringLiteral("Number of Shares"), "txtRORShares");
    txtRORDividend = rows.number(QStringLiteral("Annual Dividend"), "txtRORDividend");
    txtRORYearsHeld = rows.number(QStringLiteral("Years Held (to hold)"), "txtRORYearsHeld");
    txtRORSalePrice = rows.number(QStringLiteral("Sale Price"), "txtRORSalePrice");
    txtRORPercentOnMargin = rows.number(QStringLiteral("% On Margin"), "txtRORPercentOnMargin");
    lblROR = rows.result(QStringLiteral("Rate of Return"), "lblROR");
    lblROROnMargin = rows.result(QStringLiteral("Rate of Return (on margin)"), "lblROROnMargin");
    // The part on margin changes only the second result, which the next
    // calculation rewrites anyway; the inputs of both blank both.
    blankOnInput(this, {txtRORPurchasePrice, txtRORShares, txtRORDividend, txtRORYearsHeld, txtRORSalePrice},
                 {lblROR, lblROROnMargin});
    return columnPage(page, rows);
}

QWidget* frmCalculators::makeBondTab()
{
    auto* page = new QWidget;
    FormRows left(page);
    cmbBYProductType = left.choice(QStringLiteral("Product Type"), "cmbBYProductType");
    cmbBYFrequency = left.choice(QStringLiteral("Frequency"), "cmbBYFrequency");
    cmbBYFrequency->addItems(bondFrequencyNames());
    txtBYIssueDate = left.date(QStringLiteral("Issue Date"), "txtBYIssueDate");
    txtBYSettlementDate = left.date(QStringLiteral("Settlement Date"), "txtBYSettlementDate");
    txtBYMaturityDate = left.date(QStringLiteral("Maturity Date"), "txtBYMaturityDate");
    txtBYCallDate = left.date(QStringLiteral("Call Date"), "txtBYCallDate");
    FormRows right(page);
    txtBYCallPrice = right.number(QStringLiteral("Call Price"), "txtBYCallPrice");
    txtBYPrice = right.number(QStringLiteral("Price (Fraction of Par)"), "txtBYPrice");
    txtBYInterestRate = right.number(QStringLiteral("Interest Rate %"), "txtBYInterestRate");
    lblBYYieldToMaturity = right.result(QStringLiteral("Yield to Maturity"), "lblBYYieldToMaturity");
    lblBYYieldToCall = right.result(QStringLiteral("Yield to Call"), "lblBYYieldToCall");
    lblBYAccruedInterest = right.result(QStringLiteral("Accrued Interest"), "lblBYAccruedInterest");
    // Gives the stretch to an empty row below the last field, so that both columns keep their rows
    // together at the top when their heights differ.
    right.grid()->setRowStretch(right.grid()->rowCount(), 1);
    left.grid()->setRowStretch(left.grid()->rowCount(), 1);
    auto* layout = new QHBoxLayout(page);
    layout->addLayout(left.grid());
    layout->addSpacing(16);
    layout->addLayout(right.grid());

    // activated is emitted when the user picks an entry, not when code sets the index, so filling
    // and presetting the lists does not reach these slots.
    connect(cmbBYProductType, &QComboBox::activated, this, &frmCalculators::chooseBondType);
    connect(cmbBYFrequency, &QComboBox::activated, this, &frmCalculators::clearBondResults);
    // Every input blanks the results, the maturity date too: results left
    // beside a changed date would read as the results of the new one.
    for (controls::vText* box : {txtBYIssueDate, txtBYSettlementDate, txtBYMaturityDate, txtBYCallDate,
                                 txtBYCallPrice, txtBYPrice, txtBYInterestRate})
        connect(box, &controls::vText::Changed, this, &frmCalculators::clearBondResults);
    return page;
}

QWidget* frmCalculators::makeTaxFreeTab()
{
    auto* page = new QWidget;
    FormRows rows(page);
    txtTFYield = rows.number(QStringLiteral("Current Ta&x Free Yield"), "txtTFYield");
    txtTFFed = rows.number(QStringLiteral("Federal Income Tax Bracket"), "txtTFFed");
    txtTFState = rows.number(QStringLiteral("State Income Tax Bracket"), "txtTFState");
    lblTFFedYield = rows.result(QStringLiteral("Equivalent Taxable Yield (Fed. Only)"), "lblTFFedYield");
    // The label has a buddy, so a single ampersand would mark a mnemonic; the doubled one shows as
    // one character.
    lblTFStateYield = rows.result(QStringLiteral("Equivalent Taxable Yield (Fed. && State)"), "lblTFStateYield");
    lblTFDeducted = rows.result(QStringLiteral("Equiv. Tax Yld.  (St  Tax Deducted from Fed.)"), "lblTFDeducted");
    blankOnInput(this, {txtTFYield, txtTFFed, txtTFState}, {lblTFFedYield, lblTFStateYield, lblTFDeducted});
    return columnPage(page, rows);
}

QWidget* frmCalculators::makeNpvTab()
{
    auto* page = new QWidget;
    FormRows rows(page);
    txtNPVInitialAmount = rows.number(QStringLiteral("Initial &Amount"), "txtNPVInitialAmount");
    txtNPVPayment = rows.number(QStringLiteral("Payment"), "txtNPVPayment");
    txtNPVAnnualDiscount = rows.number(QStringLiteral("Annual Discount Rate"), "txtNPVAnnualDiscount");
    txtNPVLife = rows.number(QStringLiteral("Life (years)"), "txtNPVLife");
    cmbNPVPeriod = rows.period(QStringLiteral("Period"), "cmbNPVPeriod");
    chkNPVPaymentatBeginning =
        rows.check(QStringLiteral("Payment at B&eginning of Period"), "chkNPVPaymentatBeginning");
    lblNPV = rows.result(QStringLiteral("Net Present Value"), "lblNPV");
    blankOnInput(this, {txtNPVInitialAmount, txtNPVPayment, txtNPVAnnualDiscount, txtNPVLife}, {lblNPV});
    // The period and the check box are not vText fields, so blankOnInput() cannot take them and
    // they are connected to the label directly.
    connect(cmbNPVPeriod, &QComboBox::activated, lblNPV, &QLabel::clear);
    connect(chkNPVPaymentatBeginning, &QCheckBox::clicked, lblNPV, &QLabel::clear);
    return columnPage(page, rows);
}

// Besides hiding Calculate on the ledger tab, moves the default button, so that Enter adds an
// entry there and calculates on the other tabs. Exactly one of the two is made the default at a
// time.
void frmCalculators::showTab(int index)
{
    const bool ledger = index == BuySellTab;
    cmdCalculate->setVisible(!ledger);
    cmdBSAdd->setDefault(ledger);
    cmdCalculate->setDefault(!ledger);
}

// ---------------------------------------------------------------------------
// Window

bool frmCalculators::event(QEvent* event)
{
    // Only the cursor is handled here; the event still goes on to QDialog.
    if (event->type() == QEvent::WindowActivate)
        HourglassOff();
    return QDialog::event(event);
}

void frmCalculators::keyPressEvent(QKeyEvent* event)
{
    // Esc deletes the last ledger entry, and only where the ledger is in
    // sight; it never closes the dialog, whose ledger would be lost.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Goes through click() so that the key takes the same path as the button. The button is
        // enabled while the ledger has entries, which makes it the test for something to delete.
        if (tabCalculate->currentIndex() == BuySellTab && cmdBSDelete->isEnabled())
            cmdBSDelete->click();
        // Accepted even when nothing was deleted, because QDialog would answer an Esc passed on to
        // it by rejecting the dialog.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Close, through accept(), and the window's own close button, through reject(), both end here, so
// the ledger and its list are emptied together at one point.
void frmCalculators::done(int result)
{
    m_ledger.clear();
    lstBS->clear();
    QDialog::done(result);
}

void frmCalculators::calculate()
{
    switch (tabCalculate->currentIndex()) {
    case GrowthTab: CalculateCompoundGrowth(); break;
    case RorTab: CalculateROR(); break;
    case BondTab: CalculateBondYield(); break;
    case TaxFreeTab: CalculateTaxFree(); break;
    case NpvTab: CalculateNPV(); break;
    // The ledger tab has nothing to calculate; its entries are worked out as they are added.
    default: break;
    }
}

// ---------------------------------------------------------------------------
// Buy/sell ledger

void frmCalculators::addToLedger()
{
    reportingFailures([this] {
        const LedgerSide side = optBSBuySell[1]->isChecked() ? LedgerSide::Sell : LedgerSide::Buy;
        // priceIn() runs before the ledger is called, so a price out of range throws with no entry
        // added, no row made and the fields still holding what was typed. The returned reference
        // is used at once, before another add or delete could affect it.
        const LedgerEntry& entry = m_ledger.add(txtBSProduct->text(), side, decimalIn(txtBSQuantity), priceIn(txtBSPrice));
        // Constructing the item with the list as parent appends it, so rows stand in the order of
        // the entries; deleteLastEntry() relies on that.
        auto* row = new QTreeWidgetItem(lstBS, ledgerRowTexts(entry));
        for (int column = 1; column < lstBS->columnCount(); ++column)
            row->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
        lstBS->scrollToItem(row);
        // Reached once the entry is in the ledger and its row is shown. The side chosen is left as
        // it is, so several buys or sells can be entered in a row.
        txtBSQuantity->setText(0);
        txtBSPrice->setText(0);
        txtBSProduct->clear();
        txtBSProduct->setFocus();
        cmdBSDelete->setEnabled(true);
    });
}

void frmCalculators::deleteLastEntry()
{
    if (!m_ledger.deleteLast())
        return;
    // The last row belongs to the entry just removed: with three rows, index 2 is taken.
    // takeTopLevelItem() hands the item over to the caller, hence the delete.
    delete lstBS->takeTopLevelItem(lstBS->topLevelItemCount() - 1);
    if (m_ledger.isEmpty()) {
        // The focus leaves the button before it is disabled, so Tab goes on from the product.
        if (cmdBSDelete->hasFocus())
            txtBSProduct->setFocus();
        cmdBSDelete->setEnabled(false);
    }
}

// ---------------------------------------------------------------------------
// Compound growth

void frmCalculators::chooseGrowthTerm(int term)
{
    // Unlocks all five fields first, so the term solved for earlier becomes an input again, still
    // holding its last value. Then the new term is emptied and locked, since its field will
    // receive the result.
    for (controls::vText* box : txtCG)
        box->setLocked(false);
    txtCG[size_t(term)]->setText(QVariant());
    txtCG[size_t(term)]->setLocked(true);
}

void frmCalculators::CalculateCompoundGrowth()
{
    reportingFailures([this] {
        // The radio buttons share a parent and exclude each other, so the loop finds at most one;
        // FutureValue stands in if none is checked.
        GrowthTerm solveFor = GrowthTerm::FutureValue;
        for (int i = 0; i < 5; ++i)
            if (optCG[size_t(i)]->isChecked())
                solveFor = GrowthTerm(i);
        GrowthInputs in;
        // All five terms are read, the one to be solved for included; solveFor tells the check and
        // the solver which of them is the unknown.
        in.currentValue = numberIn(txtCG[0]);
        in.payment = numberIn(txtCG[1]);
        in.annualYield = numberIn(txtCG[2]);
        in.life = numberIn(txtCG[3]);
        in.futureValue = numberIn(txtCG[4]);
        in.periodsPerYear = periodsPerYear(cmbCGPeriod->currentIndex());
        in.paymentAtBeginning = chkCGBeginning->isChecked();
        if (const auto problem = CheckCompoundGrowth(in, solveFor)) {
            AppMsgBox(problem->message, vbOKOnly);
            // The problem names its field by the same numbering as txtCG, so the focus needs no
            // table of its own.
            txtCG[size_t(problem->focus)]->setFocus();
            return;
        }
        const double value = SolveCompoundGrowth(in, solveFor);
        // Amounts to the cent; the yield and the life to four places.
        const int decimals = solveFor == GrowthTerm::AnnualYield || solveFor == GrowthTerm::Life ? 4 : 2;
        txtCG[size_t(solveFor)]->setText(numberText(value, decimals));
    });
}

// ---------------------------------------------------------------------------
// Rate of return and margin

void frmCalculators::ReadMarginData()
{
    // Another workstation's set-up may have changed the tiers since this
    // session read the shared row at logon; unread, the tiers this session
    // read before are used.
    m_options.refreshRow(OptionSection::GlobalSetup, true);
    // The qualified name is required: inside the class the plain name finds this member function,
    // which hides the free function of the same name.
    m_margin = analysis::ReadMarginData(m_options);
}

// Reads the tiers anew on each call, so the rate for a debt follows the settings as they stand at
// that moment and callers need not read them first.
double frmCalculators::dMarginInterest(double debt)
{
    ReadMarginData();
    return analysis::dMarginInterest(m_margin, debt);
}

void frmCalculators::CalculateROR()
{
    reportingFailures([this] {
        RorInputs in;
        in.purchasePrice = numberIn(txtRORPurchasePrice);
        in.shares = numberIn(txtRORShares);
        in.dividend = numberIn(txtRORDividend);
        in.yearsHeld = numberIn(txtRORYearsHeld);
        in.salePrice = numberIn(txtRORSalePrice);
        in.percentOnMargin = numberIn(txtRORPercentOnMargin);
        if (const auto problem = CheckRateOfReturn(in)) {
            AppMsgBox(problem->message, vbOKOnly);
            (problem->focus == RorField::YearsHeld ? txtRORYearsHeld : txtRORPurchasePrice)->setFocus();
            return;
        }
        // The plain rate needs no margin settings and is written first, so it stays in view if
        // reading the tiers below ends in an error message.
        lblROR->setText(percentText(RateOfReturn(in), 4, 2));
        // The order is fixed by the data: the inputs give the debt, the debt selects the interest
        // rate, and that rate goes into the return on margin.
        const double rate = dMarginInterest(MarginDebt(in));
        lblROROnMargin->setText(percentText(RateOfReturnOnMargin(in, rate), 4, 2));
    });
}

// ---------------------------------------------------------------------------
// Bond yield

void frmCalculators::AddProductType(const QString& name, int code)
{
    // The code travels as the item's data, and chooseBondType() and bondInputs() read it from
    // there, so the position of a type in the list carries no meaning for them.
    cmbBYProductType->addItem(name, code);
}

// Runs at opening and whenever a type is picked. The yield to call is enabled together with the
// call date it depends on. Old results are cleared because they belong to the type chosen before.
void frmCalculators::chooseBondType()
{
    const BondInputs inputs = bondInputsFor(cmbBYProductType->currentData().toInt());
    txtBYIssueDate->setFieldEnabled(inputs.issueDate);
    txtBYCallDate->setFieldEnabled(inputs.callDate);
    txtBYCallPrice->setFieldEnabled(inputs.callPrice);
    txtBYInterestRate->setFieldEnabled(inputs.interestRate);
    cmbBYFrequency->setEnabled(inputs.frequency);
    lblBYYieldToCall->setEnabled(inputs.callDate);
    clearBondResults();
}

void frmCalculators::clearBondResults()
{
    lblBYYieldToMaturity->clear();
    lblBYYieldToCall->clear();
    lblBYAccruedInterest->clear();
}

// Leaves price and callPrice unset: CalculateBondYield() fills them in after the check has passed,
// because reading them can throw.
BondCalculatorInputs frmCalculators::bondInputs() const
{
    BondCalculatorInputs in;
    in.code = cmbBYProductType->currentData().toInt();
    // A disabled field may still hold a date typed for another type of bond; it is passed over, so
    // issueDate stays empty for a type that does not use it.
    if (txtBYIssueDate->Enabled())
        in.issueDate = dateIn(txtBYIssueDate);
    in.settlementDate = dateIn(txtBYSettlementDate);
    in.maturityDate = dateIn(txtBYMaturityDate);
    in.callDate = dateIn(txtBYCallDate);
    in.frequency = bondFrequency(cmbBYFrequency->currentIndex());
    in.interestRate = numberIn(txtBYInterestRate);
    return in;
}

void frmCalculators::CalculateBondYield()
{
    reportingFailures([this] {
        // A date that does not read is refused as typed, never taken for
        // one left empty (a call date so read gives no yield to call). Only
        // the dates the chosen kind uses: a disabled one cannot be corrected,
        // and what it holds does not count.
        QList<controls::NamedBox> dates;
        for (const controls::NamedBox& date : {controls::NamedBox{txtBYIssueDate, QStringLiteral("Issue Date")},
                                               controls::NamedBox{txtBYSettlementDate, QStringLiteral("Settlement Date")},
                                               controls::NamedBox{txtBYMaturityDate, QStringLiteral("Maturity Date")},
                                               controls::NamedBox{txtBYCallDate, QStringLiteral("Call Date")}})
            if (date.box->Enabled())
                dates.append(date);
        // Has to come before bondInputs(), where unreadable text and an empty field both turn into
        // no date and can no longer be told apart.
        if (controls::refuseUnreadEntry(dates))
            return;
        BondCalculatorInputs in = bondInputs();
        if (const auto problem = CheckBondInputs(in)) {
            AppMsgBox(problem->message, vbOKOnly);
            // Issue and settlement date are matched by name; a problem with another field puts the
            // focus on the maturity date.
            const auto focus = problem->focus;
            (focus == BondField::IssueDate        ? txtBYIssueDate
             : focus == BondField::SettlementDate ? txtBYSettlementDate
                                                  : txtBYMaturityDate)
                ->setFocus();
            return;
        }
        // Read after the check, so a problem with the dates is reported ahead of a price out of
        // range.
        in.price = priceIn(txtBYPrice);
        in.callPrice = priceIn(txtBYCallPrice);
        positions::BondYieldRecord record = MakeBondRecord(in);
        {
            // The inner block ends the wait cursor as soon as the calculation returns. If the
            // calculation throws, the cursor object is destroyed before the handler shows its
            // message.
            WaitCursor wait;
            positions::CalcBondYield(record);
        }
        // The calculation leaves its results in the same record that carried the inputs, so they
        // are read from there.
        lblBYYieldToCall->setText(percentText(record.fYTC, 4));
        lblBYYieldToMaturity->setText(percentText(record.fYTM, 4));
        lblBYAccruedInterest->setText(accruedInterestText(record.fAccruedInterest));
    });
}

// ---------------------------------------------------------------------------
// Tax free and net present value

void frmCalculators::CalculateTaxFree()
{
    reportingFailures([this] {
        const TaxFreeInputs in{numberIn(txtTFYield), numberIn(txtTFFed), numberIn(txtTFState)};
        lblTFFedYield->setText(percentText(TaxableYieldFederal(in), 2));
        // No value means the equivalent yield cannot be formed from these brackets. The user is
        // told, the label stays without a new result, and the third yield is still tried, as it
        // has a test of its own.
        if (const auto both = TaxableYieldFederalAndState(in))
            lblTFStateYield->setText(percentText(*both, 2));
        else
            AppMsgBox(bracketsAddUpTo100Text(), vbOKOnly);
        if (const auto deducted = TaxableYieldStateDeducted(in))
            lblTFDeducted->setText(percentText(*deducted, 2));
    });
}

void frmCalculators::CalculateNPV()
{
    reportingFailures([this] {
        NpvInputs in;
        in.initialAmount = numberIn(txtNPVInitialAmount);
        in.payment = numberIn(txtNPVPayment);
        in.discountRate = numberIn(txtNPVAnnualDiscount);
        in.life = numberIn(txtNPVLife);
        in.periodsPerYear = periodsPerYear(cmbNPVPeriod->currentIndex());
        in.paymentAtBeginning = chkNPVPaymentatBeginning->isChecked();
        // Converted to Currency first, so the text is formatted from a money amount and not from
        // the raw double.
        const Currency value = amountOf(NetPresentValue(in));
        lblNPV->setText(FormatFieldValue(QVariant::fromValue(value), FieldType::Currency, 2, true));
    });
}

void showFinancialCalculators(OptionsStore& options, QWidget* parent)
{
    // On while the dialog loads; its activation turns it off, and so does the end.
    WaitCursor wait;
    // The dialog lives on the stack and exec() returns when it closes, so fields, results and
    // ledger start afresh at each opening.
    frmCalculators dialog(options, parent);
    dialog.exec();
}

} // namespace tavrell::analysis
