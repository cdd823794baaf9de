/*
 * Builds the tabbed Setup dialog, fills it from the office's stored values and hands what the user
 * typed back for saving. The constructor makes the pages and fills the shared settings; ShowForm
 * then fills the billing arrangement from a given row and the company details, and runs the dialog
 * modally. On OK, accept has collect check the boxes and build a SetupWrite, which saveSetup
 * stores. The copies of the values as first shown go along with the new ones. Whether a tab is
 * visible decides both what the user sees and which parts collect gathers.
 */
#include "setup/ui/frmSetup.h"

#include "foundation/AppMsgBox.h"
#include "foundation/ChangeStamps.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/OptionCatalogue.h"
#include "foundation/Options.h"
#include "foundation/RecSet.h"
#include "foundation/Schema.h"
#include "foundation/Vocabulary.h"
#include "foundation/ui/WidgetHelpers.h"
#include "shell/RecordAccess.h"
#include "foundation/Rights.h"
#include "shell/ui/frmChoices.h"
#include "controls/ui/ShownText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tavrell::setup {

namespace {

// The object name lets a box be found by name from outside. The maximum width keeps short figures
// from stretching across the grid column.
QLineEdit* numberBox(QWidget* parent, const QString& name)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setAlignment(Qt::AlignRight);
    box->setMaximumWidth(110);
    return box;
}

QLineEdit* textBox(QWidget* parent, const QString& name)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    return box;
}

QLabel* label(const QString& text, QWidget* parent)
{
    return new QLabel(text, parent);
}

// The most a company box takes typed: what its column of `sysinfo` keeps.
// A phone typed longer was stored past the 50 its column declares, which
// every other writer of the office holds to.
int companyWidth(const char* column)
{
    // The width comes from the schema, so a box follows the column's declaration without a second
    // figure to maintain. The table must be in the office schema, as it is used unchecked; a
    // column it does not know gives 0.
    const ColumnDef* def = Schema::office().table(QStringLiteral("sysinfo"))->column(QString::fromLatin1(column));
    return def ? def->size : 0;
}

/// One number the dialog reads, with the name its refusal gives.
struct NumberField {
    // The box is also the key under which collect keeps the number read, so each box may appear in
    // the list just once.
    QLineEdit* box;
    QString name;
    // True for counts of days, which are later turned into int.
    bool whole;
    // The money funds rate, the call money rate and the spreads over call money leave this at its
    // default, so they ask for no limit on sign or size.
    NumberSpan span = NumberSpan::Any;
};

} // namespace

// All pages are built before any value is set, because the filling below writes straight into the
// boxes the build methods create. The billing and company boxes stay empty here; ShowForm fills
// them.
frmSetup::frmSetup(SetupServices services, QWidget* parent) : QDialog(parent), m_services(services)
{
    setObjectName(QStringLiteral("frmSetup"));
    setWindowTitle(QStringLiteral("Setup"));
    // Takes the question mark button out of the title bar, which Qt puts on dialogs under Windows.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setHelpContext(this, SetupHelpContext);

    SSTab2 = new QTabWidget(this);
    SSTab2->setObjectName(QStringLiteral("SSTab2"));
    // The tab constants, such as BillingTab, are used as positions in SSTab2, so the pages must be
    // added in the order of those constants. Moving a call here would make the visibility rules
    // hide the wrong page.
    buildGeneralTab();
    buildAccountsTab();
    buildBillingTab();
    buildProductsTab();
    buildPostingTab();
    buildCompanyTab();

    btnOkay = new QPushButton(QStringLiteral("&OK"), this);
    btnOkay->setObjectName(QStringLiteral("btnOkay"));
    btnOkay->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOkay);
    buttons->addWidget(btnCancel);
    connect(btnOkay, &QPushButton::clicked, this, &frmSetup::accept);
    connect(btnCancel, &QPushButton::clicked, this, &frmSetup::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(SSTab2);
    layout->addLayout(buttons);

    // The tabs the user's rights allow.
    const shell::RecordAccess& access = m_services.access;
    // Hiding the tab does more than keep it from view: collect asks whether it is visible before
    // it gathers the arrangement.
    SSTab2->setTabVisible(BillingTab, access.hasRight(Right::BillingAccounts));
    fraProjects->setVisible(access.hasRight(Right::Projects));

    // The shared values afresh at each opening (another workstation may have
    // stored others since this session read them at logon), the prefix from
    // the user's row. Unread, the session's copy is shown; OK writes only
    // what is changed in it.
    m_services.options.refreshRow(OptionSection::GlobalSetup, true);
    // This copy is kept as the baseline. At OK it travels beside the new values, so that a change
    // made here can be told from a value that was merely shown.
    const GlobalSetupValues global = readGlobalSetup(m_services.options);
    m_globalShown = global;
    txtRating1->setText(global.rating1);
    txtRating2->setText(global.rating2);
    txtFundsInterest->setText(numberText(global.fundsInterest));
    txtCallMoneyRate->setText(numberText(global.callMoneyRate));
    // Five upper bounds go with six spreads, since the last margin tier is open at the top. Each
    // loop therefore takes its length from its own array.
    for (size_t i = 0; i < txtTo.size(); ++i)
        txtTo[i]->setText(numberText(global.marginBounds[i]));
    for (size_t i = 0; i < txtOver.size(); ++i)
        txtOver[i]->setText(numberText(global.spreads[i]));
    txtLookupPrefix->setText(m_services.options.GetOption(7, QStringLiteral("Options2"), QString()).toString());
}

frmSetup::~frmSetup() = default;

// Puts one button and its explanation on a row of the caller's grid and registers the button in
// listButtons under its tag. The tag does three jobs: it ends the object name, is the key in
// listButtons and tells the editor which list to open. A tag used twice would replace the earlier
// button in listButtons.
QPushButton* frmSetup::listButton(QWidget* page, const QString& tag, const QString& caption,
                                  const QString& editorTitle, const QString& explanation, QGridLayout* grid, int row)
{
    auto* button = new QPushButton(caption, page);
    button->setObjectName(QStringLiteral("cmd_") + tag);
    button->setMinimumWidth(150);
    auto* text = new QLabel(explanation, page);
    text->setWordWrap(true);
    text->setTextFormat(Qt::PlainText);
    grid->addWidget(button, row, 0, Qt::AlignTop);
    grid->addWidget(text, row, 1);
    listButtons.insert(tag, button);
    // The tag and title are captured by copy, because the parameters are references to the
    // caller's temporaries, which are gone long before the button is clicked.
    connect(button, &QPushButton::clicked, this, [this, tag, editorTitle] {
        // The editor writes each change at once and asks for the set-up right itself.
        shell::frmChoices editor(m_services.db, m_services.choices, this);
        editor.ShowForm(editorTitle, tag);
    });
    return button;
}

// The project captions and some explanations are put together from the Vocabulary terms, so a
// changed term carries through to them. The frame is a member because the constructor hides it,
// with its three buttons, from users without the projects right.
void frmSetup::buildGeneralTab()
{
    auto* page = new QWidget(SSTab2);
    auto* layout = new QVBoxLayout(page);
    const QString term = QString::fromLatin1(Vocabulary::ProjectTerm);
    const QString plural = QString::fromLatin1(Vocabulary::ProjectTermPlural);

    fraProjects = new QGroupBox(plural, page);
    fraProjects->setObjectName(QStringLiteral("fraProjects"));
    auto* projects = new QGridLayout(fraProjects);
    listButton(fraProjects, QStringLiteral("projtypes"), term + QStringLiteral(" Classes"),
               QStringLiteral("Project Classes"),
               term + QStringLiteral(" classes allow you to specify the class for projects."), projects, 0);
    listButton(fraProjects, QStringLiteral("projsubtypes"), term + QStringLiteral(" Types"),
               term + QStringLiteral(" Types"),
               term + QStringLiteral(" types help you to distinguish between different types of ") + plural.toLower()
                   + QStringLiteral("."),
               projects, 1);
    listButton(fraProjects, QStringLiteral("projrelations"), QStringLiteral("Contact Relations"),
               term + QStringLiteral(" Contact Relations"),
               QStringLiteral("Contact relations denote how a contact is associated with a ") + term.toLower()
                   + QStringLiteral("."),
               projects, 2);
    layout->addWidget(fraProjects);

    auto* billing = new QGroupBox(QStringLiteral("Billing"), page);
    auto* billingGrid = new QGridLayout(billing);
    listButton(billing, QStringLiteral("fundsbooks"), QStringLiteral("Retainer Books"), QStringLiteral("Retainer Books"),
               QStringLiteral("Retainer Account books enable you to group retainer accounts together for reporting."),
               billingGrid, 0);
    layout->addWidget(billing);

    auto* contacts = new QGroupBox(QStringLiteral("Contacts"), page);
    auto* contactsGrid = new QGridLayout(contacts);
    listButton(contacts, QStringLiteral("persontypes"), QStringLiteral("Person Types"), QStringLiteral("Person Types"),
               QStringLiteral("Person Types describe the different types of clients and contacts you keep in your "
                              "database."),
               contactsGrid, 0);
    layout->addWidget(contacts);
    layout->addStretch();
    SSTab2->addTab(page, QStringLiteral("General Setup"));
}

// The prefix box on this page belongs to the user's own options, unlike the lists below it, which
// are edited through listButton.
void frmSetup::buildAccountsTab()
{
    auto* page = new QWidget(SSTab2);
    auto* grid = new QGridLayout(page);
    txtLookupPrefix = textBox(page, QStringLiteral("txtLookupPrefix"));
    grid->addWidget(label(QStringLiteral("Prefix for account lookup:"), page), 0, 0);
    grid->addWidget(txtLookupPrefix, 0, 1);
    listButton(page, QStringLiteral("accountrelations"), QStringLiteral("Contact Relations"),
               QStringLiteral("Account Contact Relations"),
               QStringLiteral("Contact relations denote how a contact is associated with an Account."), grid, 1);
    listButton(page, QStringLiteral("invobj"), QStringLiteral("Investment Objectives"),
               QStringLiteral("Investment Objectives"),
               QStringLiteral("Investment Objectives are used for both accounts & products."), grid, 2);
    listButton(page, QStringLiteral("acctypes"), QStringLiteral("Account Types"), QStringLiteral("Account Types"),
               QStringLiteral("Account types help you to distinguish between different types of accounts."), grid, 3);
    // The empty fourth row takes the spare height, so the rows above stay together at the top.
    grid->setRowStretch(4, 1);
    SSTab2->addTab(page, QStringLiteral("Accounts"));
}

// Lays out six bounded fee tiers, rows 0 to 5, and a seventh percentage for all that lies above
// the last bound. Row 0 is always in use and has no tick, so index 0 of chkBillingArrangement is
// not filled here and the loops elsewhere start their ticks at 1.
void frmSetup::buildBillingTab()
{
    auto* page = new QWidget(SSTab2);
    auto* layout = new QVBoxLayout(page);

    auto* fees = new QGroupBox(QStringLiteral("Portfolio Account Value Billing"), page);
    auto* tiers = new QGridLayout(fees);
    for (int i = 0; i < 6; ++i) {
        // Made in the order Tab goes: a row's tick, then the bound and the
        // percentage it opens.
        QCheckBox* tick = nullptr;
        if (i > 0) {
            tick = new QCheckBox(tierCaption(Currency()), fees);
            tick->setObjectName(QStringLiteral("chkBillingArrangement%1").arg(i));
            // Only the first tick can be used at the start. Each further one is opened by
            // tierTicked when the row before it is ticked, so tiers are added without gaps.
            tick->setEnabled(i == 1);
            chkBillingArrangement[size_t(i)] = tick;
        }
        txtBillingRange[size_t(i)] = numberBox(fees, QStringLiteral("txtBillingRange%1").arg(i));
        txtBillingPercentage[size_t(i)] = numberBox(fees, QStringLiteral("txtBillingPercentage%1").arg(i));
        if (i == 0) {
            tiers->addWidget(label(QStringLiteral("Bill Accounts Valued under"), fees), 0, 0);
        } else {
            tiers->addWidget(tick, i, 0);
            // The boxes start closed to match the clear tick; tierTicked opens them. Setting their
            // text from code still works while they are disabled, which fillArrangement relies on.
            txtBillingRange[size_t(i)]->setEnabled(false);
            txtBillingPercentage[size_t(i)]->setEnabled(false);
            connect(tick, &QCheckBox::toggled, this, [this, i](bool on) { tierTicked(i, on); });
        }
        tiers->addWidget(txtBillingRange[size_t(i)], i, 1);
        tiers->addWidget(label(QStringLiteral("at"), fees), i, 2);
        tiers->addWidget(txtBillingPercentage[size_t(i)], i, 3);
        tiers->addWidget(label(QStringLiteral("%"), fees), i, 4);
        // A bound also appears in the caption of the next row's tick and may move the start of the
        // last tier. No text is set while the page is built, so boundChanged cannot run before the
        // later rows and lblBillingRange exist.
        connect(txtBillingRange[size_t(i)], &QLineEdit::textChanged, this, [this, i] { boundChanged(i); });
    }
    lblBillingRange = new QLabel(lastTierCaption(Currency()), fees);
    lblBillingRange->setObjectName(QStringLiteral("lblBillingRange6"));
    txtBillingPercentage[6] = numberBox(fees, QStringLiteral("txtBillingPercentage6"));
    tiers->addWidget(lblBillingRange, 6, 0);
    tiers->addWidget(label(QStringLiteral("and over at"), fees), 6, 1, Qt::AlignRight);
    tiers->addWidget(txtBillingPercentage[6], 6, 3);
    tiers->addWidget(label(QStringLiteral("%"), fees), 6, 4);
    txtDiscount = numberBox(fees, QStringLiteral("txtDiscount"));
    tiers->addWidget(label(QStringLiteral("Discount %"), fees), 7, 0);
    tiers->addWidget(txtDiscount, 7, 1);
    layout->addWidget(fees);

    auto* row = new QHBoxLayout;
    auto* interest = new QGroupBox(QStringLiteral("Interest/Aging"), page);
    auto* interestGrid = new QGridLayout(interest);
    optApplyFees = new QRadioButton(QStringLiteral("Charge Interest"), interest);
    optApplyFees->setObjectName(QStringLiteral("optApplyFees"));
    optNoFees = new QRadioButton(QStringLiteral("Do Not Charge Interest"), interest);
    optNoFees->setObjectName(QStringLiteral("optNoFees"));
    // Set before the connection below is made, so it does not call interestChosen.
    optNoFees->setChecked(true);
    txtAPR = numberBox(interest, QStringLiteral("txtAPR"));
    txtGrace = numberBox(interest, QStringLiteral("txtGrace"));
    chkCompound = new QCheckBox(QStringLiteral("Compound"), interest);
    chkCompound->setObjectName(QStringLiteral("chkCompound"));
    interestGrid->addWidget(optApplyFees, 0, 0, 1, 3);
    interestGrid->addWidget(optNoFees, 1, 0, 1, 3);
    interestGrid->addWidget(label(QStringLiteral("Annual % Rate (APR)"), interest), 2, 0);
    interestGrid->addWidget(txtAPR, 2, 1);
    interestGrid->addWidget(label(QStringLiteral("%"), interest), 2, 2);
    interestGrid->addWidget(label(QStringLiteral("Grace Period"), interest), 3, 0);
    interestGrid->addWidget(txtGrace, 3, 1);
    interestGrid->addWidget(label(QStringLiteral("Days After Due Date"), interest), 3, 2);
    interestGrid->addWidget(chkCompound, 4, 0, 1, 3);
    // One connection is enough: the two radio buttons share a parent and exclude each other, so
    // choosing either one toggles optApplyFees.
    connect(optApplyFees, &QRadioButton::toggled, this, &frmSetup::interestChosen);
    row->addWidget(interest);

    auto* terms = new QGroupBox(QStringLiteral("General Terms"), page);
    auto* termsGrid = new QGridLayout(terms);
    txtSalesTax = numberBox(terms, QStringLiteral("txtSalesTax"));
    txtServiceTax = numberBox(terms, QStringLiteral("txtServiceTax"));
    txtDue = numberBox(terms, QStringLiteral("txtDue"));
    cmbBillingCycle = new QComboBox(terms);
    cmbBillingCycle->setObjectName(QStringLiteral("cmbBillingCycle"));
    // The position in this list is the stored billing cycle: 0 is Annually and 3 is Monthly.
    // fillArrangement and collect pass the index straight through, so reordering the entries would
    // change the meaning of rows already stored.
    cmbBillingCycle->addItems({QStringLiteral("Annually"), QStringLiteral("Semi-Annually"), QStringLiteral("Quarterly"),
                               QStringLiteral("Monthly")});
    chkHouseHold = new QCheckBox(QStringLiteral("Household Accounts"), terms);
    chkHouseHold->setObjectName(QStringLiteral("chkHouseHold"));
    termsGrid->addWidget(label(QStringLiteral("Sales Tax"), terms), 0, 0);
    termsGrid->addWidget(txtSalesTax, 0, 1);
    termsGrid->addWidget(label(QStringLiteral("%"), terms), 0, 2);
    termsGrid->addWidget(label(QStringLiteral("Other Tax"), terms), 1, 0);
    termsGrid->addWidget(txtServiceTax, 1, 1);
    termsGrid->addWidget(label(QStringLiteral("%"), terms), 1, 2);
    termsGrid->addWidget(label(QStringLiteral("Payment Due After"), terms), 2, 0);
    termsGrid->addWidget(txtDue, 2, 1);
    termsGrid->addWidget(label(QStringLiteral("Days"), terms), 2, 2);
    termsGrid->addWidget(label(QStringLiteral("Default Billing Cycle"), terms), 3, 0);
    termsGrid->addWidget(cmbBillingCycle, 3, 1, 1, 2);
    termsGrid->addWidget(chkHouseHold, 4, 0, 1, 3);
    row->addWidget(terms);
    layout->addLayout(row);
    SSTab2->addTab(page, QStringLiteral("&Billing Arrangement"));
    // Nothing has toggled optApplyFees yet, so the rate, grace and compound controls are disabled
    // here by hand to match the initial choice of no interest.
    interestChosen();
}

// The rating titles typed here are part of the shared values saved at OK, while the two rating
// lists beside them are edited at once through their buttons. Those buttons have no explanation,
// so an empty one is passed.
void frmSetup::buildProductsTab()
{
    auto* page = new QWidget(SSTab2);
    auto* layout = new QVBoxLayout(page);
    auto* ratings = new QGroupBox(QStringLiteral("Risk Ratings"), page);
    auto* grid = new QGridLayout(ratings);
    txtRating1 = textBox(ratings, QStringLiteral("txtRating1"));
    txtRating2 = textBox(ratings, QStringLiteral("txtRating2"));
    grid->addWidget(label(QStringLiteral("Rating 1 Title"), ratings), 0, 0);
    grid->addWidget(txtRating1, 0, 1);
    grid->addWidget(label(QStringLiteral("Rating 2 Title"), ratings), 1, 0);
    grid->addWidget(txtRating2, 1, 1);
    auto* ratingLists = new QGridLayout;
    listButton(ratings, QStringLiteral("rating1"), QStringLiteral("Rating &1 List"), QStringLiteral("Risk Rating 1"),
               QString(), ratingLists, 0);
    listButton(ratings, QStringLiteral("rating2"), QStringLiteral("Rating &2 List"), QStringLiteral("Risk Rating 2"),
               QString(), ratingLists, 1);
    // The list buttons have a grid of their own, spanning both title rows, because listButton
    // always uses columns 0 and 1 of the grid it gets.
    grid->addLayout(ratingLists, 0, 2, 2, 1);
    layout->addWidget(ratings);

    auto* lists = new QGridLayout;
    listButton(page, QStringLiteral("indsecs"), QStringLiteral("Industry Sectors"), QStringLiteral("Industry Sectors"),
               QStringLiteral("Industry Sector classifications help you to group products into categories."), lists, 0);
    listButton(page, QStringLiteral("prodtypes"), QStringLiteral("Product Types"), QStringLiteral("Product Types"),
               QStringLiteral("Product types classify different types of products."), lists, 1);
    layout->addLayout(lists);
    layout->addStretch();
    SSTab2->addTab(page, QStringLiteral("Products"));
}

// The margin table has six tiers but only five upper bounds. The tier at index i uses txtTo[i] as
// its upper bound and txtOver[i] as its spread; for i = 5 there is only the spread, against the
// words "And Over".
void frmSetup::buildPostingTab()
{
    auto* page = new QWidget(SSTab2);
    auto* layout = new QVBoxLayout(page);
    auto* funds = new QGroupBox(QStringLiteral("Money Funds Interest"), page);
    auto* fundsGrid = new QGridLayout(funds);
    txtFundsInterest = numberBox(funds, QStringLiteral("txtFundsInterest"));
    fundsGrid->addWidget(label(QStringLiteral("Money Funds Interest Rate"), funds), 0, 0);
    fundsGrid->addWidget(txtFundsInterest, 0, 1);
    fundsGrid->addWidget(label(QStringLiteral("%"), funds), 0, 2);
    layout->addWidget(funds);

    auto* margin = new QGroupBox(QStringLiteral("Margin Interest Rates"), page);
    auto* grid = new QGridLayout(margin);
    txtCallMoneyRate = numberBox(margin, QStringLiteral("txtCallMoneyRate"));
    grid->addWidget(label(QStringLiteral("Call Money Rate"), margin), 0, 0);
    grid->addWidget(txtCallMoneyRate, 0, 1);
    grid->addWidget(label(QStringLiteral("%"), margin), 0, 2);
    for (int i = 0; i < 6; ++i) {
        // Row 0 holds the call money rate, so tier i sits one row further down: tier 0 in row 1,
        // tier 5 in row 6.
        const int row = i + 1;
        if (i == 0)
            grid->addWidget(label(QStringLiteral("From 0"), margin), row, 0);
        if (i < 5) {
            txtTo[size_t(i)] = numberBox(margin, QStringLiteral("txtTo%1").arg(i));
            grid->addWidget(label(QStringLiteral("To <"), margin), row, 1, Qt::AlignRight);
            grid->addWidget(txtTo[size_t(i)], row, 2);
        } else {
            grid->addWidget(label(QStringLiteral("And Over"), margin), row, 1, Qt::AlignRight);
        }
        txtOver[size_t(i)] = numberBox(margin, QStringLiteral("txtOver%1").arg(i));
        grid->addWidget(label(QStringLiteral("Is"), margin), row, 3);
        grid->addWidget(txtOver[size_t(i)], row, 4);
        grid->addWidget(label(QStringLiteral("% Over Call Money"), margin), row, 5);
    }
    layout->addWidget(margin);
    layout->addStretch();
    SSTab2->addTab(page, QStringLiteral("Posting"));
}

void frmSetup::buildCompanyTab()
{
    auto* page = new QWidget(SSTab2);
    auto* grid = new QGridLayout(page);
    txtCompName = textBox(page, QStringLiteral("txtCompName"));
    txtCompAddress = new QPlainTextEdit(page);
    txtCompAddress->setObjectName(QStringLiteral("txtCompAddress"));
    // Without this, Tab would put a tab character into the address instead of going to the next
    // box.
    txtCompAddress->setTabChangesFocus(true);
    txtCompPhone = textBox(page, QStringLiteral("txtCompPhone"));
    txtCompFax = textBox(page, QStringLiteral("txtCompFax"));
    txtCompEmail = textBox(page, QStringLiteral("txtCompEmail"));
    txtCompWebsite = textBox(page, QStringLiteral("txtCompWebsite"));
    txtDisclaimer = new QPlainTextEdit(page);
    txtDisclaimer->setObjectName(QStringLiteral("txtDisclaimer"));
    txtDisclaimer->setTabChangesFocus(true);
    // The order of the pairs is the order of the rows. The fields are held as QWidget so that
    // single-line and multi-line boxes can share the list.
    const std::pair<const char*, QWidget*> fields[] = {
        {"Name", txtCompName},   {"Address", txtCompAddress},  {"Phone", txtCompPhone},
        {"Fax", txtCompFax},     {"E-Mail", txtCompEmail},     {"Website", txtCompWebsite},
        {"Reports Disclaimer", txtDisclaimer},
    };
    int row = 0;
    for (const auto& [caption, field] : fields) {
        grid->addWidget(label(QString::fromLatin1(caption), page), row, 0, Qt::AlignTop);
        // The row is advanced only here, after the caption has used it, so caption and box land
        // side by side.
        grid->addWidget(field, row++, 1);
    }
    SSTab2->addTab(page, QStringLiteral("Company Info"));
}

// Only the first row of the record set is used. The set is borrowed and must stay open until exec
// returns, because accept saves the arrangement through m_row.
void frmSetup::ShowForm(RecSet& rsSetup)
{
    m_row = &rsSetup;
    // Cleared at each opening and set again only by accept after a successful save, so a cancelled
    // dialog reads as not saved.
    m_saved = false;
    try {
        rsSetup.MoveFirst();
        if (!rsSetup.eof()) {
            // With the other tabs hidden, collect leaves the shared values, company and prefix
            // out, so OK on a billing account's row can touch only its arrangement. An accid of 0
            // leaves the tabs as the constructor set them.
            if (rsSetup.Cols(QStringLiteral("accid")).toInt() != 0) {
                // A billing account's own arrangement: only that tab.
                for (int tab : {GeneralTab, AccountsTab, ProductsTab, PostingTab, CompanyTab})
                    SSTab2->setTabVisible(tab, false);
                SSTab2->setTabVisible(BillingTab, true);
            }
            // Kept as the baseline for saving, in the same way as the shared values.
            m_arrangementShown = readArrangement(rsSetup);
            fillArrangement(m_arrangementShown);
        } else {
            // Without a row the billing boxes were never filled. Hiding the tab also keeps collect
            // from taking their empty texts as an arrangement.
            SSTab2->setTabVisible(BillingTab, false);
        }
    } catch (const DbError& e) {
        AppMsgBox(e.text(), vbOKOnly);
        return;
    }
    // The company as stored now where it is shown: another workstation may
    // have changed it since this session read it at logon.
    if (SSTab2->isTabVisible(CompanyTab)) {
        try {
            m_services.company = readCompany(m_services.db);
        } catch (const DbError&) {
            // The session's copy is shown; OK writes only what is changed in it.
        }
    }
    // Taken after the attempt to read again, so the baseline is exactly what the boxes show,
    // whether that came fresh from the database or from the session.
    m_companyShown = m_services.company;
    const CompanyInfo& c = m_services.company;
    // A value stored longer (an older office) opens whole.
    controls::showText(txtCompName, c.CompanyName, companyWidth("CompanyName"));
    txtCompAddress->setPlainText(c.Address);
    controls::showText(txtCompPhone, c.companyphone, companyWidth("companyphone"));
    controls::showText(txtCompFax, c.companyfax, companyWidth("companyfax"));
    controls::showText(txtCompEmail, c.companyemail, companyWidth("companyemail"));
    controls::showText(txtCompWebsite, c.companywebsite, companyWidth("companywebsite"));
    txtDisclaimer->setPlainText(c.Disclaimer);
    // The first tab may have been hidden, so the dialog opens on the first visible one. For a
    // billing account's row that is the billing tab.
    for (int tab = 0; tab < SSTab2->count(); ++tab)
        if (SSTab2->isTabVisible(tab)) {
            SSTab2->setCurrentIndex(tab);
            break;
        }
    // The opener turned the wait cursor on before it opened the row.
    HourglassOff();
    // Blocks until accept or reject closes the dialog; all filling must be done before this.
    exec();
    // The row belongs to the caller, who may close it as soon as this method returns.
    m_row = nullptr;
}

// Setting texts and ticks fires the same signals as typing does, so tierTicked and boundChanged
// run meanwhile and keep captions and enabled states in step. m_filling holds back only the last
// tier's caption, which is worked out once at the end.
void frmSetup::fillArrangement(const BillingArrangement& a)
{
    m_filling = true;
    txtSalesTax->setText(numberText(a.salesTax));
    txtServiceTax->setText(numberText(a.serviceTax));
    txtDue->setText(QString::number(a.due));
    (a.lateFees ? optApplyFees : optNoFees)->setChecked(true);
    // Called directly because toggled does not fire when the chosen button was already checked.
    interestChosen();
    txtAPR->setText(numberText(a.apr));
    txtGrace->setText(QString::number(a.grace));
    chkCompound->setChecked(a.compound);
    const std::array<bool, 6> inUse = tiersInUse(a.ranges);
    for (size_t i = 0; i < 6; ++i) {
        // Bounds go in for unused tiers too, though their boxes stay disabled, so stored figures
        // are not lost when collect reads all six. Ticks are set in rising order, each opening the
        // next row's tick as it would for a user.
        txtBillingRange[i]->setText(numberText(a.ranges[i]));
        if (i > 0 && inUse[i])
            chkBillingArrangement[i]->setChecked(true);
    }
    for (size_t i = 0; i < 7; ++i)
        txtBillingPercentage[i]->setText(numberText(a.percents[i]));
    txtDiscount->setText(numberText(a.discount));
    // Keeps a stored cycle outside the list from leaving the box without a choice: -1 shows
    // Annually and 7 shows Monthly.
    cmbBillingCycle->setCurrentIndex(std::clamp(a.cycle, 0, 3));
    chkHouseHold->setChecked(a.household);
    m_filling = false;
    UpdateOverValue();
}

// Keeps the ticked rows an unbroken run from row 1. With rows 1 to 3 ticked, clearing row 2 is
// refused because row 3 is still on; clearing row 3 is allowed, closes the tick of row 4 and sets
// row 3's boxes to 0.
void frmSetup::tierTicked(int row, bool ticked)
{
    // Row 5 is the last with a tick, so it has no next row to open or to check; the uses below
    // test for null.
    QCheckBox* next = row < 5 ? chkBillingArrangement[size_t(row + 1)] : nullptr;
    if (ticked) {
        if (next)
            next->setEnabled(true);
        txtBillingRange[size_t(row)]->setEnabled(true);
        txtBillingPercentage[size_t(row)]->setEnabled(true);
    } else if (next && next->isChecked()) {
        AppMsgBox(QStringLiteral("You must uncheck the last range first."), vbOKOnly, {}, SetupHelpContext);
        // Putting the tick back would fire toggled and run this method again for the same row. The
        // tier's boxes were not touched, so there is nothing to update before returning.
        const QSignalBlocker block(chkBillingArrangement[size_t(row)]);
        chkBillingArrangement[size_t(row)]->setChecked(true);
        return;
    } else {
        if (next)
            next->setEnabled(false);
        // This fires textChanged, and so boundChanged gives the next row's caption a bound of
        // zero.
        txtBillingRange[size_t(row)]->setText(QStringLiteral("0"));
        txtBillingPercentage[size_t(row)]->setText(QStringLiteral("0"));
        txtBillingRange[size_t(row)]->setEnabled(false);
        txtBillingPercentage[size_t(row)]->setEnabled(false);
    }
    UpdateOverValue();
}

// Row i's bound is where row i + 1 begins. Typing 50000 into row 0 gives the tick of row 1 the
// caption for 50000, and text that cannot be read counts as zero until it can. Row 5 has no tick
// below it, so it affects only the last tier's label.
void frmSetup::boundChanged(int row)
{
    if (row < 5)
        chkBillingArrangement[size_t(row + 1)]->setText(
            tierCaption(readNumber(txtBillingRange[size_t(row)]->text()).value_or(Currency())));
    UpdateOverValue();
}

void frmSetup::UpdateOverValue()
{
    // While fillArrangement runs, the boxes hold a mix of old and new values, so a caption worked
    // out now would be wrong.
    if (m_filling)
        return;
    std::array<Currency, 6> bounds{};
    std::array<bool, 6> ticked{};
    // Row 0 has no tick to read and always counts as in use.
    ticked[0] = true;
    for (size_t i = 0; i < 6; ++i) {
        bounds[i] = readNumber(txtBillingRange[i]->text()).value_or(Currency());
        if (i > 0)
            ticked[i] = chkBillingArrangement[i]->isChecked();
    }
    lblBillingRange->setText(lastTierCaption(lastTierStart(bounds, ticked)));
}

// Disabling leaves the figures in place. Switching to no interest and back therefore loses
// nothing, and collect still reads the disabled boxes.
void frmSetup::interestChosen()
{
    const bool charge = optApplyFees->isChecked();
    txtAPR->setEnabled(charge);
    txtGrace->setEnabled(charge);
    chkCompound->setEnabled(charge);
}

// Works in three passes: it reads and checks each number, then compares the bounds with one
// another, and only then fills the write. A refusal shows a message, puts the user in the box
// concerned and returns false with the write still untouched. Parts whose tab is hidden are left
// unset.
bool frmSetup::collect(SetupWrite& write)
{
    // Needed for the shared values and the company details. The arrangement and the lookup prefix
    // depend only on their tabs here.
    const bool officeRight = m_services.access.hasRight(Right::ModifySetupConfiguration);
    const auto shown = [this](int tab) { return SSTab2->isTabVisible(tab); };

    QList<NumberField> numbers;
    const bool arrangement = shown(BillingTab) && m_row && !m_row->eof();
    if (arrangement) {
        // An APR above 100 is usury, not a slip: only its sign is checked.
        numbers << NumberField{txtSalesTax, QStringLiteral("Sales Tax"), false, NumberSpan::Percentage}
                << NumberField{txtServiceTax, QStringLiteral("Other Tax"), false, NumberSpan::Percentage}
                << NumberField{txtDue, QStringLiteral("Payment Due After"), true, NumberSpan::NotNegative}
                << NumberField{txtAPR, QStringLiteral("Annual % Rate (APR)"), false, NumberSpan::NotNegative}
                << NumberField{txtGrace, QStringLiteral("Grace Period"), true, NumberSpan::NotNegative};
        numbers << NumberField{txtBillingRange[0], QStringLiteral("Bill Accounts Valued under"), false,
                               NumberSpan::NotNegative};
        for (int i = 1; i < 6; ++i)
            numbers << NumberField{txtBillingRange[size_t(i)], QStringLiteral("Fee range %1").arg(i + 1), false,
                                   NumberSpan::NotNegative};
        for (int i = 0; i < 7; ++i)
            numbers << NumberField{txtBillingPercentage[size_t(i)], QStringLiteral("Fee percentage %1").arg(i + 1),
                                   false, NumberSpan::Percentage};
        numbers << NumberField{txtDiscount, QStringLiteral("Discount %"), false, NumberSpan::Percentage};
    }
    // Both tabs are required because one GlobalSetupValues takes its rating titles from Products
    // and its rates from Posting; it could not be filled in full from one of them.
    const bool global = officeRight && shown(ProductsTab) && shown(PostingTab);
    if (global) {
        numbers << NumberField{txtFundsInterest, QStringLiteral("Money Funds Interest Rate"), false}
                << NumberField{txtCallMoneyRate, QStringLiteral("Call Money Rate"), false};
        for (int i = 0; i < 5; ++i)
            numbers << NumberField{txtTo[size_t(i)], QStringLiteral("To < (tier %1)").arg(i + 1), false,
                                   NumberSpan::NotNegative};
        for (int i = 0; i < 6; ++i)
            numbers << NumberField{txtOver[size_t(i)], QStringLiteral("% Over Call Money (tier %1)").arg(i + 1),
                                   false};
    }
    // Holds each number once read, keyed by its box, so the later passes need not parse the text
    // again.
    QHash<QLineEdit*, Currency> read;
    for (const NumberField& field : numbers) {
        // A box the user cannot edit (interest not charged, a tier not in
        // use) keeps what the office stored, in any span.
        const NumberSpan span = field.box->isEnabled() ? field.span : NumberSpan::Any;
        const auto refused = numberFieldRefusal(field.name, field.box->text(), field.whole, span);
        if (refused) {
            AppMsgBox(*refused, vbOKOnly | vbExclamation, {}, SetupHelpContext);
            // Climbs from the box to the tab page that holds it, since a box on a page behind
            // another cannot usefully take the focus. For txtAPR the first parent is the interest
            // group, which is no tab, and the next is the billing page, which is.
            for (QWidget* w = field.box->parentWidget(); w; w = w->parentWidget())
                if (const int tab = SSTab2->indexOf(w); tab >= 0) {
                    SSTab2->setCurrentIndex(tab);
                    break;
                }
            field.box->setFocus();
            field.box->selectAll();
            return false;
        }
        // Text that was not refused but yields no number is taken as zero.
        read.insert(field.box, readNumber(field.box->text(), field.whole).value_or(Currency()));
    }

    // A bound below an earlier one: said, and its box shown for the change.
    const auto refuseBound = [this](const TierBoundRefusal& refused, int tab, QLineEdit* box) {
        AppMsgBox(refused.text, vbOKOnly | vbExclamation, {}, SetupHelpContext);
        SSTab2->setCurrentIndex(tab);
        box->setFocus();
        box->selectAll();
        return false;
    };
    if (arrangement) {
        std::array<Currency, 6> ranges;
        // The initialiser sets only the first element, row 0, which has no tick; the other five
        // start false and are read from their ticks.
        std::array<bool, 6> inUse{true};
        for (size_t i = 0; i < 6; ++i) {
            ranges[i] = read.value(txtBillingRange[i]);
            if (i > 0)
                inUse[i] = chkBillingArrangement[i]->isChecked();
        }
        // The refusal's row is an index into the same boxes, so it leads straight to the one to
        // correct. Ticks are passed along because the bounds of unused tiers are still in the
        // array.
        if (const auto refused = tierBoundRefusal(ranges, inUse))
            return refuseBound(*refused, BillingTab, txtBillingRange[size_t(refused->row)]);
    }
    if (global) {
        std::array<Currency, 5> bounds;
        for (size_t i = 0; i < bounds.size(); ++i)
            bounds[i] = read.value(txtTo[i]);
        // Margin tiers have no ticks, so all five bounds take part in the check.
        if (const auto refused = marginBoundRefusal(bounds))
            return refuseBound(*refused, PostingTab, txtTo[size_t(refused->row)]);
    }
    // From here on nothing can be refused, so the write is either filled with all its parts or not
    // at all.
    if (arrangement) {
        BillingArrangement a;
        a.salesTax = read.value(txtSalesTax);
        a.serviceTax = read.value(txtServiceTax);
        // Rounded before the conversion because int() cuts off the fraction: a value just under 30
        // would otherwise become 29.
        a.due = int(read.value(txtDue).rounded(0).toDouble());
        a.lateFees = optApplyFees->isChecked();
        a.apr = read.value(txtAPR);
        a.grace = int(read.value(txtGrace).rounded(0).toDouble());
        a.compound = chkCompound->isChecked();
        // All six bounds are taken, ticked or not. A tier the user cleared holds 0 by now, and one
        // that was never in use holds what was stored.
        for (size_t i = 0; i < 6; ++i)
            a.ranges[i] = read.value(txtBillingRange[i]);
        for (size_t i = 0; i < 7; ++i)
            a.percents[i] = read.value(txtBillingPercentage[i]);
        a.discount = read.value(txtDiscount);
        a.cycle = cmbBillingCycle->currentIndex();
        a.household = chkHouseHold->isChecked();
        // New and shown values travel together, here and for the two parts below, so that saving
        // can leave alone what the user did not change.
        write.arrangement = a;
        write.arrangementShown = m_arrangementShown;
    }
    if (global) {
        GlobalSetupValues g;
        g.rating1 = txtRating1->text();
        g.rating2 = txtRating2->text();
        g.fundsInterest = read.value(txtFundsInterest);
        g.callMoneyRate = read.value(txtCallMoneyRate);
        for (size_t i = 0; i < 5; ++i)
            g.marginBounds[i] = read.value(txtTo[i]);
        for (size_t i = 0; i < 6; ++i)
            g.spreads[i] = read.value(txtOver[i]);
        write.global = g;
        write.globalShown = m_globalShown;
    }
    if (officeRight && shown(CompanyTab)) {
        CompanyInfo c;
        c.CompanyName = txtCompName->text();
        c.Address = txtCompAddress->toPlainText();
        c.companyphone = txtCompPhone->text();
        c.companyfax = txtCompFax->text();
        c.companyemail = txtCompEmail->text();
        c.companywebsite = txtCompWebsite->text();
        c.Disclaimer = txtDisclaimer->toPlainText();
        write.company = c;
        write.companyShown = m_companyShown;
    }
    // The prefix is the user's own option, so it asks for no office right and goes without a shown
    // copy.
    if (shown(AccountsTab))
        write.lookupPrefix = txtLookupPrefix->text();
    return true;
}

// The dialog closes only after the save went through. If collect refuses or the database fails, it
// stays open with everything the user typed.
void frmSetup::accept()
{
    SetupWrite write;
    if (!collect(write))
        return;
    try {
        // Its scope ends with the try block, so it is already gone when the handler opens a
        // message box.
        WaitCursor wait;
        saveSetup(m_services.db, m_services.options, m_row, write);
    } catch (const DbError& e) {
        AppMsgBox(e.text(), vbOKOnly | vbExclamation);
        return;
    }
    if (write.company) {
        try {
            // Read back rather than copied from the boxes, because only changed fields are written
            // and the stored row may hold other fields changed elsewhere. If that read fails, the
            // typed values stand in; the save itself has already succeeded, so no error is shown.
            m_services.company = readCompany(m_services.db);
        } catch (const DbError&) {
            m_services.company = *write.company;
        }
    }
    // Views that show the rating titles or the code lists refill when next activated.
    SetDataChanged(ChangeKind::Setup);
    m_saved = true;
    // Ends the exec call in ShowForm. It comes last, so the session's company and the change
    // notice are up to date before the caller goes on.
    QDialog::accept();
}

} // namespace tavrell::setup
