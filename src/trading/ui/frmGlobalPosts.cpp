/*
 * Builds and runs the window in which one bulk posting is entered and started. The constructor
 * makes a page for each GlobalPostTab value, hides the pages that have no registered posting and
 * fills in default dates. start() checks the entries of the visible page, asks whether accounts
 * are to be confirmed and then calls that tab's posting directly. The posting calls back through
 * the GlobalPostingHost methods for cancel checks, confirmations and progress, and reportOutcome()
 * tells the user how it ended. The caption of the Close button doubles as the run state, so
 * start(), running() and the closing handlers all depend on it.
 */
#include "trading/ui/frmGlobalPosts.h"

#include "controls/ui/LUText.h"
#include "controls/ui/vText.h"
#include "foundation/AppMsgBox.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/DecimalNumber.h"
#include "foundation/FieldFormat.h"
#include "foundation/Session.h"
#include "trading/CashOfTrade.h"
#include "trading/GlobalPostingInputs.h"
#include "trading/PortfolioLookups.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

namespace tavrell::trading {

namespace {

// Position of "Quarterly" in the list that buildIncomeTab() fills, counting "None" as 0. An entry
// added before it there moves this number too.
constexpr int QuarterlyIndex = 4;
const QString Title = QStringLiteral("Global Postings");
const QString CloseCaption = QStringLiteral("Close");
// More than a label: running() compares the Close button's text with this string, so a run is in
// progress exactly while the button shows it.
const QString CancelCaption = QStringLiteral("Cancel");
const QString DoneCaption = QStringLiteral("Done");
const QString StatusCaption = QStringLiteral("Status");

// The parent owns the returned field, as Qt parents own their children, so the pointers kept in
// the window's members are never deleted by hand.
controls::vText* dateField(QWidget* parent)
{
    auto* field = new controls::vText(parent);
    field->setTexttype(FieldType::Date);
    return field;
}

/// Amounts, prices, factors and ratios are kept as typed: a number field
/// would pad or round them to a fixed count of decimals, and the postings
/// read them exactly (a price to eight decimals).
controls::vText* valueField(QWidget* parent)
{
    auto* field = new controls::vText(parent);
    field->setTexttype(FieldType::Text);
    return field;
}

/// A label that gives its mnemonic's focus to `buddy`.
QLabel* caption(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

} // namespace

// The registry is a function-local static, built at the first call. Code that registers postings
// during static initialization therefore finds it ready, whatever the order of the source files.
GlobalPostings& GlobalPostings::instance()
{
    static GlobalPostings postings;
    return postings;
}

// A second posting for the same tab replaces the first. A window reads the registry for its
// visible tabs in its constructor, so a posting added later does not bring up a tab in a window
// already built.
void GlobalPostings::add(GlobalPostTab tab, GlobalPosting posting)
{
    m_postings[std::size_t(tab)] = std::move(posting);
}

// An empty std::function tests false, which is how the constructor decides to hide a tab and how
// start() decides to do nothing.
void GlobalPostings::remove(GlobalPostTab tab)
{
    m_postings[std::size_t(tab)] = nullptr;
}

frmGlobalPosts::frmGlobalPosts(DBase& db, const shell::RecordAccess& access, QWidget* parent,
                               const GlobalPostings& postings, const QDate& today)
    : QDialog(parent), m_db(db), m_access(access), m_postings(postings), m_today(today)
{
    // Turned off again in showEvent(), so the busy cursor covers the building of the pages and the
    // reading of the cash products up to the moment the window appears.
    HourglassOn();
    setWindowTitle(Title);
    setObjectName(QStringLiteral("frmGlobalPosts"));

    SSTab1 = new QTabWidget(this);
    // The window is as wide as its eight tabs: none is cut or scrolled away.
    SSTab1->setUsesScrollButtons(false);
    // The pages must be added in the order of the GlobalPostTab values, because currentTab() and
    // showTab() cast between the tab's index and the enum. The first argument is the slot the page
    // takes in the control arrays.
    SSTab1->addTab(buildIncomeTab(0, QStringLiteral("&Annual Interest (%)"), true, true), QStringLiteral("Interest"));
    SSTab1->addTab(buildIncomeTab(1, QStringLiteral("&Dividend (per unit)"), false, true), QStringLiteral("Dividends"));
    SSTab1->addTab(buildIncomeTab(2, QStringLiteral("&Gain (per unit)"), false, true),
                   QStringLiteral("Capital Gains Distribution"));
    SSTab1->addTab(buildIncomeTab(3, QStringLiteral("Return (per unit)"), false, false),
                   QStringLiteral("Return of Capital"));
    SSTab1->addTab(buildFactorTab(), QStringLiteral("New Mortgage Factor"));
    SSTab1->addTab(buildExpirationTab(), QStringLiteral("Option Expiration"));
    SSTab1->addTab(buildRedemptionTab(), QStringLiteral("Bond Redemption"));
    SSTab1->addTab(buildDistributionTab(), QStringLiteral("Distribution"));

    // Hides the tabs without a posting and selects the first one offered. If only Dividends and
    // Distribution are registered, tabs 1 and 7 show and tab 1 is current. With none registered,
    // the label takes the place of the tabs and Start is disabled further down.
    bool any = false;
    for (int i = 0; i < GlobalPostTabCount; ++i) {
        const bool offered = bool(m_postings.posting(GlobalPostTab(i)));
        SSTab1->setTabVisible(i, offered);
        if (offered && !any) {
            SSTab1->setCurrentIndex(i);
            any = true;
        }
    }
    lblNoPostings = new QLabel(QStringLiteral("No global postings are available."), this);
    lblNoPostings->setAlignment(Qt::AlignCenter);
    lblNoPostings->setVisible(!any);
    SSTab1->setVisible(any);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    lblStatus = new QLabel(StatusCaption, this);
    btnStart = new QPushButton(QStringLiteral("&Start"), this);
    btnStart->setEnabled(any);
    btnClose = new QPushButton(CloseCaption, this);
    // Push buttons in a QDialog are auto-default unless told otherwise. Without this line, Enter
    // pressed while Close has the focus, or in a field when no other button claims it, could close
    // the window.
    btnClose->setAutoDefault(false);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lblStatus);
    bottom->addWidget(ProgressBar1, 1);
    bottom->addWidget(btnStart);
    bottom->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(SSTab1, 1);
    layout->addWidget(lblNoPostings, 1);
    layout->addLayout(bottom);

    // Connected after the tabs have been added and selected: tabChanged() writes to the Close
    // button, the status label and the progress bar, which do not exist while the pages are being
    // built.
    connect(SSTab1, &QTabWidget::currentChanged, this, &frmGlobalPosts::tabChanged);
    connect(btnStart, &QPushButton::clicked, this, &frmGlobalPosts::start);
    connect(btnClose, &QPushButton::clicked, this, &frmGlobalPosts::closeClicked);

    // A failure to read the cash products is told to the user, and the window still opens.
    try {
        LoadCashDebtIds(m_db);
    } catch (const DbError& e) {
        AppMsgBox(e.text(), vbOKOnly, Title);
    }
    // Must follow the page builders, since it writes straight into the fields they create.
    setDefaults();
    resize(880, 440);
}

frmGlobalPosts::~frmGlobalPosts() = default;

// Builds any of the four income pages. The tab number is the slot in the control arrays, and the
// row counter closes the gap when a page has no frequency. The reinvestment arrays have three
// slots, so withReinvest may be true for tabs 0 to 2 but not for 3.
QWidget* frmGlobalPosts::buildIncomeTab(int tab, const QString& amountCaption, bool withFrequency, bool withReinvest)
{
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);
    LUTProducts[tab] = new controls::LUText(m_db, page);
    LUTProducts[tab]->setLookuptype(controls::LookupKind::Product);
    vtxtAmount[tab] = valueField(page);
    vtxtRecordDate[tab] = dateField(page);
    vtxtDistributionDate[tab] = dateField(page);
    int row = 0;
    grid->addWidget(caption(QStringLiteral("&Product"), LUTProducts[tab], page), row, 0);
    grid->addWidget(LUTProducts[tab], row++, 1);
    grid->addWidget(caption(amountCaption, vtxtAmount[tab], page), row, 0);
    grid->addWidget(vtxtAmount[tab], row++, 1);
    // There is a single cmbFrequency, not one per tab, so one page at most may ask for it; a
    // second would overwrite the pointer.
    if (withFrequency) {
        cmbFrequency = new QComboBox(page);
        cmbFrequency->addItems({QStringLiteral("None"), QStringLiteral("One Time"), QStringLiteral("Weekly"),
                                QStringLiteral("Monthly"), QStringLiteral("Quarterly"), QStringLiteral("Semi-Annual"),
                                QStringLiteral("Annual"), QStringLiteral("Bi-Weekly"), QStringLiteral("Bi-Monthly")});
        grid->addWidget(caption(QStringLiteral("&Frequency"), cmbFrequency, page), row, 0);
        grid->addWidget(cmbFrequency, row++, 1);
    }
    grid->addWidget(caption(QStringLiteral("Date of &Record"), vtxtRecordDate[tab], page), row, 0);
    grid->addWidget(vtxtRecordDate[tab], row++, 1);
    // The Dividends and Capital Gains tabs have no mnemonic here: "D" and "G" name their amounts.
    const bool mnemonic = tab == 0 || tab == 3;
    grid->addWidget(caption(mnemonic ? QStringLiteral("&Distributon Date") : QStringLiteral("Distributon Date"),
                            vtxtDistributionDate[tab], page),
                    row, 0);
    grid->addWidget(vtxtDistributionDate[tab], row++, 1);
    // The reinvestment controls fill two grid rows, the given one and the next. On the Interest
    // page the distribution date is in row 4, so they take rows 5 and 6; the counter then stands
    // at 6 and the stretch goes to row 7.
    if (withReinvest)
        buildReinvestControls(tab, page, grid, row++);
    grid->setRowStretch(row + 1, 1);
    grid->setColumnStretch(2, 1);
    return page;
}

// Builds one choice between no rounding and rounding down, with its decimals. Slots 0 to 2 belong
// to the reinvestment of the income tabs and slot 3 to the Distribution page; roundDown() and
// roundDecimals() use the same numbering.
QWidget* frmGlobalPosts::buildRounding(int index, QWidget* parent, const QString& roundCaption)
{
    auto* box = new QWidget(parent);
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(0, 0, 0, 0);
    // Radio buttons exclude each other among the children of one parent. The box made for each
    // call keeps this pair independent of the pairs on other pages.
    optNoRounding[index] = new QRadioButton(QStringLiteral("&No Rounding"), box);
    optRounding[index] = new QRadioButton(roundCaption, box);
    vtxtRoundDecimals[index] = new controls::vText(box);
    vtxtRoundDecimals[index]->setTexttype(FieldType::Number);
    vtxtRoundDecimals[index]->setText(0);
    vtxtRoundDecimals[index]->setFieldEnabled(false);
    vtxtRoundDecimals[index]->setMaximumWidth(60);
    optNoRounding[index]->setChecked(true);
    line->addWidget(optNoRounding[index]);
    line->addWidget(optRounding[index]);
    line->addWidget(vtxtRoundDecimals[index]);
    line->addWidget(new QLabel(QStringLiteral("decimals"), box));
    line->addStretch(1);
    // The decimals can be typed only while rounding down is chosen. The field starts disabled
    // because the pair starts with no rounding, and this connection keeps the two in step from
    // then on.
    connect(optRounding[index], &QRadioButton::toggled, this,
            [this, index](bool on) { vtxtRoundDecimals[index]->setFieldEnabled(on); });
    return box;
}

// Takes the given grid row for the check box and unit price and the row below it for the rounding
// group. The price and the group start hidden, matching the unticked box, and reinvestToggled()
// shows them.
void frmGlobalPosts::buildReinvestControls(int tab, QWidget* page, QGridLayout* grid, int row)
{
    chkReinvest[tab] = new QCheckBox(QStringLiteral("&Reinvestment"), page);
    vtxtUnitPrice[tab] = valueField(page);
    lblUnitPrice[tab] = caption(QStringLiteral("&Unit Price"), vtxtUnitPrice[tab], page);
    grpRounding[tab] = new QGroupBox(page);
    auto* inside = new QVBoxLayout(grpRounding[tab]);
    inside->addWidget(buildRounding(tab, grpRounding[tab], QStringLiteral("R&ound Down")));
    auto* line = new QHBoxLayout;
    line->addWidget(chkReinvest[tab]);
    line->addWidget(lblUnitPrice[tab]);
    line->addWidget(vtxtUnitPrice[tab]);
    line->addStretch(1);
    grid->addLayout(line, row, 0, 1, 3);
    grid->addWidget(grpRounding[tab], row + 1, 0, 1, 3);
    lblUnitPrice[tab]->setVisible(false);
    vtxtUnitPrice[tab]->setVisible(false);
    grpRounding[tab]->setVisible(false);
    connect(chkReinvest[tab], &QCheckBox::toggled, this, [this, tab] { reinvestToggled(tab); });
}

QWidget* frmGlobalPosts::buildFactorTab()
{
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);
    // Slot 4 equals this tab's index, which lets tabChanged() treat tabs 0 to 4 alike. The
    // Distribution page breaks that pattern: its tab is 7 but its product box is slot 5.
    LUTProducts[4] = new controls::LUText(m_db, page);
    LUTProducts[4]->setLookuptype(controls::LookupKind::Product);
    vtxtNewFactor = valueField(page);
    vtxtFactorDate = dateField(page);
    grid->addWidget(caption(QStringLiteral("&Product"), LUTProducts[4], page), 0, 0);
    grid->addWidget(LUTProducts[4], 0, 1);
    grid->addWidget(caption(QStringLiteral("&New Factor"), vtxtNewFactor, page), 1, 0);
    grid->addWidget(vtxtNewFactor, 1, 1);
    grid->addWidget(caption(QStringLiteral("&Date"), vtxtFactorDate, page), 2, 0);
    grid->addWidget(vtxtFactorDate, 2, 1);
    grid->setRowStretch(3, 1);
    grid->setColumnStretch(2, 1);
    return page;
}

QWidget* frmGlobalPosts::buildExpirationTab()
{
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);
    cmbMonths = new QComboBox(page);
    const QLocale english(QLocale::English);
    // The names come from a fixed English locale, so they do not change with the system's
    // language. Month m lands at index m - 1, which setDefaults() relies on.
    for (int m = 1; m <= 12; ++m)
        cmbMonths->addItem(english.standaloneMonthName(m));
    auto* note = new QLabel(QStringLiteral("Expiration is based on the month code in the product symbol.  Where the "
                                           "last letter designates the strike price and the 2nd to last letter "
                                           "designates the month of expiration and type of option."),
                            page);
    note->setWordWrap(true);
    grid->addWidget(new QLabel(QStringLiteral("Month of Expiration"), page), 0, 0);
    grid->addWidget(cmbMonths, 0, 1);
    grid->addWidget(note, 1, 0, 1, 3);
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(2, 1);
    return page;
}

QWidget* frmGlobalPosts::buildRedemptionTab()
{
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);
    auto* what = new QLabel(QStringLiteral("This will redeem all Bonds, Treasuries, and CD's that expire between the "
                                           "two dates (inclusive) below. "),
                            page);
    what->setWordWrap(true);
    vtxtStartDate = dateField(page);
    vtxtEndDate = dateField(page);
    chkOtherTypes = new QCheckBox(QStringLiteral("&Include Other Product Types"), page);
    grid->addWidget(what, 0, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Redemption will be at face value."), page), 1, 0, 1, 3);
    grid->addWidget(caption(QStringLiteral("Start Date"), vtxtStartDate, page), 2, 0);
    grid->addWidget(vtxtStartDate, 2, 1);
    grid->addWidget(caption(QStringLiteral("End Date"), vtxtEndDate, page), 3, 0);
    grid->addWidget(vtxtEndDate, 3, 1);
    grid->addWidget(chkOtherTypes, 4, 0, 1, 2);
    grid->setRowStretch(5, 1);
    grid->setColumnStretch(2, 1);
    return page;
}

QWidget* frmGlobalPosts::buildDistributionTab()
{
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);
    LUTProducts[5] = new controls::LUText(m_db, page);
    LUTProducts[5]->setLookuptype(controls::LookupKind::Product);
    // Slot 4 of the distribution dates belongs to this page and not to tab 4, the mortgage factor,
    // whose date is vtxtFactorDate. Slots 0 to 3 are those of the income tabs.
    vtxtDistributionDate[4] = dateField(page);
    grid->addWidget(caption(QStringLiteral("&Original Product"), LUTProducts[5], page), 0, 0);
    grid->addWidget(LUTProducts[5], 0, 1);
    grid->addWidget(caption(QStringLiteral("&Distribution Date"), vtxtDistributionDate[4], page), 1, 0);
    grid->addWidget(vtxtDistributionDate[4], 1, 1);
    grid->addWidget(buildRounding(3, page, QStringLiteral("&Round Down:")), 2, 0, 1, 3);

    auto* breakdown = new QGroupBox(QStringLiteral("Distribution Breakdown"), page);
    auto* rows = new QGridLayout(breakdown);
    rows->addWidget(new QLabel(QStringLiteral("Product"), breakdown), 0, 0);
    rows->addWidget(new QLabel(QStringLiteral("Number of Shares per 1 Original Share"), breakdown), 0, 1);
    rows->addWidget(new QLabel(QStringLiteral("Percent Basis"), breakdown), 0, 2);
    for (int k = 0; k < 6; ++k) {
        LUTResultProd[k] = new controls::LUText(m_db, breakdown);
        LUTResultProd[k]->setLookuptype(controls::LookupKind::Product);
        vtxtNumOfShares[k] = valueField(breakdown);
        vtxtPrecentBasis[k] = valueField(breakdown);
        rows->addWidget(LUTResultProd[k], k + 1, 0);
        rows->addWidget(vtxtNumOfShares[k], k + 1, 1);
        rows->addWidget(vtxtPrecentBasis[k], k + 1, 2);
    }
    grid->addWidget(breakdown, 3, 0, 1, 3);
    grid->setRowStretch(4, 1);
    grid->setColumnStretch(2, 1);
    // Followed as the field shows a product, and again once it is left and resolved.
    connect(LUTProducts[5], &controls::LUText::Change, this, &frmGlobalPosts::distributionProductLeft);
    connect(LUTProducts[5], &controls::LUText::Changed, this, &frmGlobalPosts::distributionProductLeft);
    return page;
}

// Presets each date from m_today, the day passed to the constructor, rather than from the clock,
// so a caller can open the window as of a chosen day.
void frmGlobalPosts::setDefaults()
{
    for (int i = 0; i < 4; ++i) {
        vtxtRecordDate[i]->setText(m_today.startOfDay());
        vtxtDistributionDate[i]->setText(m_today.startOfDay());
    }
    vtxtDistributionDate[4]->setText(m_today.startOfDay());
    vtxtFactorDate->setText(m_today.startOfDay());
    vtxtEndDate->setText(m_today.startOfDay());
    // The redemption range starts 14 days back and ends today. With today at 20 March it runs from
    // 6 March to 20 March, which is 15 days since both ends count.
    vtxtStartDate->setText(m_today.addDays(-14).startOfDay());
    cmbFrequency->setCurrentIndex(QuarterlyIndex);
    // Months count from 1 and the list from 0, so month 3 selects index 2, March.
    cmbMonths->setCurrentIndex(defaultExpirationMonth(m_today) - 1);
}

void frmGlobalPosts::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    HourglassOff();
}

// The cast holds because setTabVisible() hides a tab without removing it: the tabs after a hidden
// one keep their index.
GlobalPostTab frmGlobalPosts::currentTab() const
{
    return GlobalPostTab(SSTab1->currentIndex());
}

void frmGlobalPosts::showTab(GlobalPostTab tab)
{
    SSTab1->setCurrentIndex(int(tab));
}

// The argument is a slot of LUTProducts, not a tab index: the Distribution page passes 5. The slot
// is not checked against the array's bounds. A true result means the user has been told and the
// posting should stop.
bool frmGlobalPosts::refusedWithoutProduct(int box)
{
    controls::LUText* lookup = LUTProducts[std::size_t(box)];
    if (lookup->id() > 0)
        return false;
    // Said as the posting dialog says it: without it Start posted nothing,
    // told nothing, and Close then read "Done".
    AppMsgBox(QStringLiteral("You must enter a product."), vbOKOnly);
    lookup->txtField()->setFocus();
    return true;
}

// Clears the status, progress and "Done" that the last run left, since they speak of the tab that
// was run, then puts the focus in the first entry of the new tab. Tabs 0 to 4 share their index
// with LUTProducts; the later ones are matched by name.
void frmGlobalPosts::tabChanged()
{
    btnClose->setText(CloseCaption);
    lblStatus->setText(StatusCaption);
    ProgressBar1->setValue(0);
    QWidget* first = nullptr;
    const int index = SSTab1->currentIndex();
    if (index >= 0 && index <= 4)
        first = LUTProducts[index]->txtField();
    else if (index == int(GlobalPostTab::OptionExpiration))
        first = cmbMonths;
    else if (index == int(GlobalPostTab::BondRedemption))
        first = vtxtStartDate;
    else if (index == int(GlobalPostTab::Distribution))
        first = LUTProducts[5]->txtField();
    // Stays null when the tab widget reports index -1, its value for no current tab.
    if (first)
        first->setFocus();
}

// Ticking the box shows the reinvestment entries, resets the choice to no rounding and offers the
// product's price as unit price. Unticking it just hides them: what was typed stays in the boxes,
// and reinvests() tells the posting whether they count.
void frmGlobalPosts::reinvestToggled(int tab)
{
    const bool on = chkReinvest[tab]->isChecked();
    lblUnitPrice[tab]->setVisible(on);
    vtxtUnitPrice[tab]->setVisible(on);
    grpRounding[tab]->setVisible(on);
    if (!on)
        return;
    optNoRounding[tab]->setChecked(true);
    vtxtRoundDecimals[tab]->setFieldEnabled(false);
    // Without a product there is no price to offer, so the box keeps what it held. The price is
    // looked up at the moment of ticking; choosing another product afterwards does not refresh it.
    const int productId = LUTProducts[tab]->id();
    if (productId == 0)
        return;
    try {
        const auto product = readPostingProduct(m_db, productId, sessionChoices());
        // The price goes in as plain text because the field is a text field, which keeps the
        // decimals the product's price has.
        if (product)
            vtxtUnitPrice[tab]->setText(product->price.toPlain());
    } catch (const DbError& e) {
        AppMsgBox(e.text(), vbOKOnly, Title);
    }
}

// Runs while the product is being chosen and again once it is settled, so the first breakdown line
// follows both. Copying an id of 0 empties the line in the same way.
void frmGlobalPosts::distributionProductLeft()
{
    // The distributed product stays the first product of its breakdown.
    LUTResultProd[0]->setId(LUTProducts[5]->id());
    LUTResultProd[0]->setEnabled(false);
}

// The button's text is the one record of a run in progress. Code that sets this caption starts or
// ends the running state for start(), closeClicked(), reject() and closeEvent().
bool frmGlobalPosts::running() const
{
    return btnClose->text() == CancelCaption;
}

// Every check comes before the confirm question, so a refused entry leaves the buttons, the status
// and the cancel flag as they were. The posting is then called in place and start() returns when
// it has ended.
void frmGlobalPosts::start()
{
    // The cancel checks process events in the middle of a posting, and this method is public, so a
    // second call can arrive while the first is still on the stack. It is dropped.
    if (running())
        return;
    const GlobalPosting& posting = m_postings.posting(currentTab());
    if (!posting)
        return;
    // A date that does not read is refused as typed, not checked or run as
    // no date. Only the tab shown is the user's.
    QList<controls::NamedBox> dates;
    for (controls::vText* box : vtxtRecordDate)
        dates.append({box, QStringLiteral("Date of Record")});
    for (controls::vText* box : vtxtDistributionDate)
        dates.append({box, QStringLiteral("Distribution Date")});
    dates.append({vtxtFactorDate, QStringLiteral("Date")});
    dates.append({vtxtStartDate, QStringLiteral("Start Date")});
    dates.append({vtxtEndDate, QStringLiteral("End Date")});
    dates.removeIf([](const controls::NamedBox& named) { return !named.box->isVisible(); });
    if (controls::refuseUnreadEntry(dates))
        return;
    // Decimals that do not read (an empty box, "2.5") were taken as none:
    // every holder's fraction of a share cut off, the income posted without
    // its reinvestment where less than a share was due.
    const int tab = int(currentTab());
    // Picks the rounding slot in use, or -1 for none. Dividends with reinvestment ticked gives 1,
    // the same tab without it gives -1, Distribution gives 3, and Return of Capital gives -1.
    const int rounding = tab < 3 && reinvests(tab) ? tab : currentTab() == GlobalPostTab::Distribution ? 3 : -1;
    // The negation asks whether the optional is empty, not whether the number is 0: rounding down
    // to 0 decimals, which means whole shares, passes.
    if (rounding >= 0 && optRounding[rounding]->isChecked() && !roundDecimals(rounding)) {
        AppMsgBox(QStringLiteral("The decimals of \"%1\" must be a whole number from 0 to 8.")
                      .arg(optRounding[rounding]->text().remove(u'&')),
                  vbOKOnly | vbExclamation);
        vtxtRoundDecimals[rounding]->setFocus();
        return;
    }
    // The answer is kept in a member because ConfirmAccount() reads it for each holder later in
    // the run.
    bConfirmEach = AppMsgBox(QStringLiteral("Do you want to confirm each account?"), vbYesNo | vbQuestion) == vbYes;
    // From this line running() is true and the Close button, Escape and the title bar ask for a
    // cancel instead of closing.
    btnClose->setText(CancelCaption);
    btnStart->setEnabled(false);
    lblStatus->setText(StatusCaption);
    // A request left over from an earlier run would otherwise stop this one at its first cancel
    // check.
    m_cancelRequested = false;
    // Also when an error the posting does not catch stops the command (the
    // program tells it): a window left running could neither start nor close.
    const auto finished = qScopeGuard([this] {
        btnStart->setEnabled(true);
        btnClose->setText(DoneCaption);
    });
    // A factor that does not parse ends the run before the posting is called; the scope guard
    // above still restores the buttons.
    if (currentTab() == GlobalPostTab::NewFactor && !parseNewFactor(vtxtNewFactor->displayText()))
        AppMsgBox(QStringLiteral("The new mortgage factor must be a number from 0 to 1.0."), vbOKOnly);
    else
        posting(*this);
}

// During a run the click just leaves a request. The posting sees it at its next CancelRequested()
// or CancelClicked(), so the window stays until the posting has returned.
void frmGlobalPosts::closeClicked()
{
    if (running()) {
        m_cancelRequested = true;
        return;
    }
    accept();
}

void frmGlobalPosts::reject()
{
    // Escape while a posting runs asks to cancel it, as the Cancel button does.
    if (running()) {
        m_cancelRequested = true;
        return;
    }
    QDialog::reject();
}

// The title bar's close button arrives here and not in closeClicked(). The event is ignored during
// a run because the posting on the call stack still uses this window and its fields.
void frmGlobalPosts::closeEvent(QCloseEvent* event)
{
    if (running()) {
        m_cancelRequested = true;
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// The posting occupies the event loop's thread, so a click on Cancel is not delivered until events
// are processed here. The flag is left set: repeated calls keep answering true, unlike
// CancelRequested().
bool frmGlobalPosts::CancelClicked()
{
    QApplication::processEvents();
    return m_cancelRequested;
}

// Asks the user before it reports a cancel, so a true result is a confirmed one. As in
// CancelClicked(), pending events are delivered first so that a click made since the last check
// counts.
bool frmGlobalPosts::CancelRequested()
{
    QApplication::processEvents();
    if (!m_cancelRequested)
        return false;
    // Cleared before the question. After a No the run goes on without being asked again at the
    // next check, and a new click on Cancel raises a new question.
    m_cancelRequested = false;
    return AppMsgBox(QStringLiteral("Process is NOT complete.  Are you sure you want to cancel it?"),
                     vbYesNo | vbQuestion, Title)
           == vbYes;
}

// True means the holder is to be posted. With confirmation off it answers at once, without reading
// the account number from the database.
bool frmGlobalPosts::ConfirmAccount(const HolderPosition& holder, const QString& symbol)
{
    if (!bConfirmEach)
        return true;
    const std::optional<QString> accNum = readAccountNumber(m_db, holder.acctId);
    // An account whose number cannot be found is passed over without a question, as if the user
    // had answered No.
    if (!accNum)
        return false;
    // Cancel (or Esc) in the question stops the run as the window's Cancel
    // button does, which the question keeps out of reach while it is shown.
    const int answer = AppMsgBox(confirmAccountQuestion(*accNum, holder.longQty, holder.shortQty, symbol),
                                 vbYesNoCancel | vbQuestion, Title);
    // The holder in question is not posted, and the raised flag makes the next cancel check see
    // the request.
    if (answer == vbCancel)
        m_cancelRequested = true;
    return answer == vbYes;
}

void frmGlobalPosts::setProgress(int value, int maximum)
{
    // QProgressBar shows a moving busy bar when its minimum and maximum are both 0. Keeping the
    // maximum at 1 or more gives an empty bar for a run without holders.
    ProgressBar1->setRange(0, std::max(maximum, 1));
    ProgressBar1->setValue(value);
}

// A failure drops the work since the last commit, so this depends on what was committed earlier.
// With 0 it says nothing was posted, with 1 it uses the singular, and with 3 it names "The
// postings to 3 accounts".
QString frmGlobalPosts::failureKeeps(int posted)
{
    if (posted == 0)
        return QStringLiteral("Nothing was posted.");
    // Cancel answered No committed the holders posted until then; the error
    // dropped only what came after.
    return (posted == 1 ? QStringLiteral("The posting to 1 account made before Cancel was answered No is kept; ")
                        : QStringLiteral("The postings to %1 accounts made before Cancel was answered No are kept; ")
                              .arg(posted))
           + QStringLiteral("nothing after them was posted.");
}

// A missing right and a failure that kept nothing end here after one message. The other endings go
// on to the accounts short of cash fund and then to the refused ones, since part of the run may be
// stored even after a failure or a cancel.
void frmGlobalPosts::reportOutcome(const GlobalPostingOutcome& outcome, const QString& errorText)
{
    switch (outcome.end) {
    case GlobalPostingEnd::NotAllowed:
        ShowNoAccess(Right::AccessToPostingOfTransactions);
        return;
    case GlobalPostingEnd::Failed:
        // Three lines in one message: the caller's text, the error of the run, and what of the run
        // is kept.
        AppMsgBox(errorText + QChar(10) + outcome.error + QChar(10) + failureKeeps(outcome.posted), vbOKOnly);
        if (outcome.posted == 0)
            return;
        break; // what the kept part refused or left short is told too
    case GlobalPostingEnd::Cancelled:
        lblStatus->setText(outcome.posted == 0 ? QStringLiteral("Cancelled: nothing was posted.")
                           : outcome.posted == 1
                               ? QStringLiteral("Cancelled: 1 account was posted, none after it.")
                               : QStringLiteral("Cancelled: %1 accounts were posted, none after them.")
                                     .arg(outcome.posted));
        break;
    case GlobalPostingEnd::Finished:
        break;
    }
    // Told now that the run's transaction has ended, not while it held its locks.
    if (!outcome.fundShort.isEmpty())
        AppMsgBox(QStringLiteral("There is not enough of the 'Cash Fund' to sell to support this transaction. "
                                 "Original transaction has been posted.")
                      + QChar(10) + outcome.fundShort.join(QStringLiteral(", ")),
                  vbOKOnly);
    if (outcome.refused.isEmpty())
        return;
    QStringList lines{QStringLiteral("These accounts were not posted:")};
    for (const RefusedHolder& r : outcome.refused)
        lines << QStringLiteral("%1: %2").arg(r.accNum, refusalReason(r.result));
    AppMsgBox(lines.join(QChar(10)), vbOKOnly | vbExclamation, Title);
}

// The range test comes first so that tab 3 and above answer false instead of reading past the
// three check boxes.
bool frmGlobalPosts::reinvests(int tab) const
{
    return tab >= 0 && tab < 3 && chkReinvest[tab]->isChecked();
}

// Two different results must not be confused: nullopt means no rounding at all, while 0 means
// rounding down to whole shares. start() has already refused decimals that do not read, so in a
// run begun there the fallback of 0 is not used.
RoundDown frmGlobalPosts::roundDown(int index) const
{
    if (!optRounding[index]->isChecked())
        return std::nullopt;
    return roundDecimals(index).value_or(0);
}

// Reads the text as typed, not the field's value, so an entry such as "2.5" can be told from a
// whole number. "3" gives 3; "2.5" differs from its truncated value 2 and gives nullopt, as do "9"
// and an empty box.
std::optional<int> frmGlobalPosts::roundDecimals(int index) const
{
    const auto typed = DecimalNumber::parse(vtxtRoundDecimals[index]->displayText().trimmed());
    if (!typed)
        return std::nullopt;
    const double decimals = typed->toDouble();
    // Written as a negated range so that a value that compares false with everything, such as NaN,
    // is turned away too, before the conversion to int.
    if (!(decimals >= 0 && decimals <= 8) || decimals != std::trunc(decimals))
        return std::nullopt;
    return int(decimals);
}

// Valid for tabs 0 to 2, the ones with reinvestment boxes. The decimals come through roundDown(),
// so the terms carry nullopt when no rounding is chosen.
ReinvestTerms frmGlobalPosts::reinvestTerms(int tab) const
{
    ReinvestTerms terms;
    // An unreadable price becomes a default Price here without a message; this method has no way
    // to refuse it.
    terms.unitPrice = Price::parse(vtxtUnitPrice[tab]->displayText()).value_or(Price());
    terms.date = vtxtDistributionDate[tab]->text().toDateTime().date();
    terms.roundDown = roundDown(tab);
    return terms;
}

// The window lives on this stack frame and exec() blocks until it is closed, so the database and
// access references need to last just for this call. The default arguments give it the shared
// registry and the current date.
void ShowGlobalPosts(DBase& db, const shell::RecordAccess& access, QWidget* parent)
{
    frmGlobalPosts window(db, access, parent);
    window.exec();
}

} // namespace tavrell::trading
