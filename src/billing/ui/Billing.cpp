/*
 * Shows one billing account: a header with number, title, client and balances, three list tabs for
 * charges, bills and the retainer ledger, and a set-up tab. The record session drives finding,
 * saving and deleting and calls back into this class, which moves values between the controls and
 * m_account. The tabs share one row of buttons, whose captions, enabled state and meaning follow
 * the tab shown. The lists report back by signals, which set those buttons and refresh the
 * header's figures. Values put into the controls by loading are kept apart from the user's edits
 * by a LoadingScope on the session.
 */
#include "billing/ui/Billing.h"
#include "shell/ui/EmployeeBoxes.h"

#include "billing/BillingLists.h"
#include "billing/BillingLookups.h"
#include "billing/BillingRights.h"
#include "billing/ui/BillingFields.h"
#include "billing/ui/BillingMessages.h"
#include "billing/ui/BillingTabs.h"
#include "billing/ui/Invoice.h"
#include "billing/ui/frmBillList.h"
#include "catalog/ListQuery.h"
#include "controls/ui/LUText.h"
#include "controls/ui/ShownText.h"
#include "controls/ui/genGrid.h"
#include "controls/ui/vText.h"
#include "foundation/AppMsgBox.h"
#include "foundation/ChangeStamps.h"
#include "foundation/CodeLists.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/RecSet.h"
#include "foundation/ui/ChoiceControls.h"
#include "foundation/ui/WidgetHelpers.h"
#include "shell/FindSearch.h"
#include "shell/RecentLists.h"
#include "shell/RecordAccess.h"
#include "foundation/Rights.h"
#include "shell/AutoScripts.h"
#include "shell/ui/RecordViewParts.h"
#include "shell/ui/WindowDispatcher.h"
#include "reports/model/ReportKinds.h"
#include "recordview/ui/CodeListResets.h"
#include "recordview/ui/GridTab.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace tavrell::billing {

namespace GridColumnType = controls::GridColumnType;
namespace GridAlignment = controls::GridAlignment;
using controls::GridSortKind;

namespace {

const QString BooksTag = QStringLiteral("fundsbooks");
/// The characters a user may type into the number and the title.
constexpr int NumberLength = 50;
constexpr int TitleLength = 128;

/// The pending charges of a billing account: date, code, employee,
/// quantity, rate, total (summed) and the billable mark.
void setUpChargesGrid(controls::genGrid& grid)
{
    // The rows shown are those of `charges` whose `accid` is the account bound to the grid. The
    // Billing change stamp is what lets the grid notice that charges were altered elsewhere and
    // read them again.
    grid.InitGrid({.stamps = ChangeKind::Billing,
                   .table = QStringLiteral("charges"),
                   .ownerColumn = QStringLiteral("accid"),
                   .canNew = true,
                   .canEdit = true,
                   .canDelete = true});
    // Zero width keeps the id out of sight while the row still carries it.
    grid.AddCol({.column = QStringLiteral("id"), .width = 0, .type = GridColumnType::Number,
                 .sort = GridSortKind::Number});
    grid.AddCol({.header = QStringLiteral("Date"), .column = QStringLiteral("date"), .width = 975,
                 .type = GridColumnType::Date, .alignment = GridAlignment::Right, .sort = GridSortKind::Date});
    grid.AddCol({.header = QStringLiteral("Billing Code"), .column = QStringLiteral("code"), .width = 1000,
                 .type = GridColumnType::BillingCode});
    grid.AddCol({.header = QStringLiteral("Employee"), .column = QStringLiteral("userid"), .width = 1200,
                 .type = GridColumnType::Employee});
    grid.AddCol({.header = QStringLiteral("Quantity"), .column = QStringLiteral("quantity"), .width = 800,
                 .type = GridColumnType::Quantity, .alignment = GridAlignment::Right,
                 .sort = GridSortKind::Number, .decimals = 2});
    grid.AddCol({.header = QStringLiteral("Rate"), .column = QStringLiteral("cost"), .width = 800,
                 .type = GridColumnType::Rate, .alignment = GridAlignment::Right,
                 .sort = GridSortKind::PaddedNumber});
    // This is the summed column: its sum reaches the header's pending figure through the grid's
    // Total signal, connected in tabPageContent.
    grid.AddCol({.header = QStringLiteral("Total"), .column = QStringLiteral("total"), .width = 950,
                 .type = GridColumnType::Currency, .alignment = GridAlignment::Right,
                 .sort = GridSortKind::PaddedNumber, .total = true});
    grid.AddCol({.header = QStringLiteral("$"), .column = QStringLiteral("billable"), .width = 200,
                 .type = GridColumnType::BillableMark});
    grid.AddCol({.header = QStringLiteral("Description"), .column = QStringLiteral("descrip"), .width = 100000});
    grid.TipOnTruncatedOnly = true;
    grid.TextTipColumn = -2;
}

// A stored percentage as typed: up to four decimals, no trailing zeros.
QString percentText(Currency percent)
{
    // The test for a point ends the loop as soon as the point itself is cut, so whole numbers keep
    // their zeros: 33.5 goes from "33.5000" to "33.5", and 100 goes from "100.0000" over "100." to
    // "100".
    QString text = percent.toString(4);
    while (text.contains(u'.') && (text.endsWith(u'0') || text.endsWith(u'.')))
        text.chop(1);
    return text;
}

QString percentageCaption(int i)
{
    // Takes the index from 0 and shows it from 1. checkFields uses this text both to register an
    // entry and to find the box it came from, so the two uses have to yield the same wording.
    return QStringLiteral("Employee %1 %").arg(i + 1);
}

Currency percentOf(const controls::vText* field)
{
    // An empty box, or a text that does not parse, reads as 0 without any message. That is why
    // checkFields looks at the typed text itself before it relies on collectFields.
    return Currency::parse(field->text().toString()).value_or(Currency());
}

} // namespace

Billing::Billing(BillingServices services, QWidget* parent)
    : QWidget(parent), m_services(std::move(services)),
      m_session(*this, RecordKind::BillingAccount, ChangeKind::Billing, AccountId, m_services.stamps,
                m_services.recent),
      m_setupStamp(m_services.stamps, ChangeKind::Setup)
{
    // The order of construction matters. The header and the tab widget come before the set-up
    // page, which sets help contexts on both; all controls exist before connectFields; and
    // m_commands exists before the session takes its hooks.
    auto* layout = new QVBoxLayout(this);
    buildHeader(layout);
    tabBilling = new QTabWidget(this);
    tabBilling->setObjectName(QStringLiteral("tabBilling"));
    layout->addWidget(tabBilling, 1);
    m_pages = std::make_unique<recordview::TypedRecordTabs<BillingTab>>(tabBilling, this);
    // These three pages start empty and receive their list from the content object that
    // tabPageContent returns. The set-up page is added below as a finished widget without such an
    // object.
    const std::pair<BillingTab, const char*> listTabs[] = {{BillingTab::Charges, " &Pending Charges"},
                                                           {BillingTab::Bills, " Bi&lling / Accounts Receivable"},
                                                           {BillingTab::Ledger, " &Retainer Ledger"}};
    for (const auto& [tab, caption] : listTabs) {
        auto* page = new QWidget(tabBilling);
        auto* pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(0, 4, 0, 0);
        // A list shown again is read again: another workstation may have changed it meanwhile.
        m_pages->add(tab, page, QString::fromLatin1(caption), tabPageContent(tab), recordview::RecordTabs::Reshow::Rebind);
    }
    m_pages->add(BillingTab::Setup, buildSetupTab(), QStringLiteral("&Setup && Notes"));
    // Asked at the time of need, so the tabs work with the account shown then and not with the one
    // at construction.
    m_pages->tabs().shownRecord = [this] { return AccountId; };
    m_pages->tabs().showError = [](const DbError& e) { AppMsgBox(refusedWriteText(e), vbOKOnly); };

    auto* buttons = new QHBoxLayout;
    cmd1 = new QPushButton(this);
    cmd2 = new QPushButton(this);
    cmd3 = new QPushButton(this);
    cmd4 = new QPushButton(QStringLiteral("&Delete"), this);
    cmdPrint = new QPushButton(this);
    cmdPrint->setToolTip(QStringLiteral("Print Using Default Format"));
    cmdSelectReports = new QPushButton(QStringLiteral("Format..."), this);
    cmdSelectReports->setToolTip(QStringLiteral("Select Printing Format"));
    for (QPushButton* b : {cmd1, cmd2, cmd3, cmd4})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(cmdPrint);
    buttons->addWidget(cmdSelectReports);
    layout->addLayout(buttons);
    // They stay disabled until a list reports through its Valid signal what can be done with its
    // rows.
    for (QPushButton* b : {cmd2, cmd3, cmd4, cmdPrint})
        b->setEnabled(false);
    cmd4->hide();
    // The position in this array is the number buttonClicked receives and looks up in its two
    // tables. Changing the order here means changing both tables as well.
    const std::array<QPushButton*, 6> all{cmd1, cmd2, cmd3, cmd4, cmdPrint, cmdSelectReports};
    for (int i = 0; i < int(all.size()); ++i)
        connect(all[i], &QPushButton::clicked, this, [this, i] { buttonClicked(i); });

    m_commands = new recordview::RecordCommands(
        this, commandLayout(),
        recordview::sessionCommandHooks(m_services.commands, m_session, *this,
                                        [this](const shell::AutoStep& step) { return runStep(step); }));
    m_session.setHooks(m_commands->sessionHooks(m_services.pickAccount));
    m_recordSession = &m_session;
    connectFields();
    fillBooks();
    // Captions and visibility of the shared buttons depend on the tab, so they are set again at
    // each change. The call after this sets them for the tab shown at the start.
    m_pages->onChanging([this](std::optional<BillingTab>, BillingTab) { DoButtons(); });
    DoButtons();
    // Makes the charges list now, without waiting for its tab to be chosen, because the header's
    // pending figure comes from that grid.
    m_pages->make(BillingTab::Charges);
    // Until an account is found or started the view is a new account.
    {
        // Marked as loading, so that changes made to the controls here do not count as the user's
        // edits.
        const recordview::LoadingScope loading(m_session);
        EnableHasAccount(false);
    }
    showCaption();
}

Billing::~Billing() = default;

void Billing::buildHeader(QVBoxLayout* layout)
{
    auto* grid = new QGridLayout;
    txtNumber = new QLineEdit(this);
    txtNumber->setObjectName(QStringLiteral("txtNumber"));
    // The column holds 50 characters; a longer number could not be stored.
    txtNumber->setMaxLength(NumberLength);
    txtTitle = new QLineEdit(this);
    txtTitle->setObjectName(QStringLiteral("txtTitle"));
    txtTitle->setMaxLength(TitleLength);
    txtContact = new controls::LUText(m_services.db, this);
    txtContact->setObjectName(QStringLiteral("txtContact"));
    txtContact->setLookuptype(controls::LookupKind::Contact);
    // The client's name beside the two buttons: room for a name of two
    // words rather than the few letters the buttons leave.
    txtContact->setMinimumCharacters(18);
    cmdBusinessCard = new QPushButton(QStringLiteral("Card"), this);
    cmdBusinessCard->setToolTip(QStringLiteral("View Contact's Business Card, or Call/Email Contact"));
    cmdPerson = new QPushButton(QStringLiteral("Client"), this);
    cmdPerson->setToolTip(QStringLiteral("Go to Client"));
    // The three figures share one look: bold, and right-aligned so that the amounts line up under
    // each other.
    const auto bold = [this] {
        auto* label = new QLabel(this);
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return label;
    };
    lblPending = bold();
    lblBalance = bold();
    lblFundsBal = bold();
    // The two similar captions carry different keys: Alt+U opens the budgets and Alt+O the billing
    // codes.
    cmdBudgets = new QPushButton(QStringLiteral("Acco&unt Budgets..."), this);
    cmdBillingRates = new QPushButton(QStringLiteral("Acc&ount Billing Codes..."), this);

    auto* lblAccountName = new QLabel(QStringLiteral("Account &Name/#"), this);
    // The buddy makes the label's key, Alt+N, put the focus into the number box.
    lblAccountName->setBuddy(txtNumber);
    grid->addWidget(lblAccountName, 0, 0);
    grid->addWidget(txtNumber, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Account Title"), this), 1, 0);
    grid->addWidget(txtTitle, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Bill To Client"), this), 2, 0);
    auto* contactRow = new QHBoxLayout;
    contactRow->addWidget(txtContact, 1);
    contactRow->addWidget(cmdBusinessCard);
    contactRow->addWidget(cmdPerson);
    grid->addLayout(contactRow, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Pending Charges"), this), 0, 2);
    grid->addWidget(lblPending, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Balance"), this), 1, 2);
    grid->addWidget(lblBalance, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Retainer Balance"), this), 2, 2);
    grid->addWidget(lblFundsBal, 2, 3);
    grid->addWidget(cmdBudgets, 0, 4);
    grid->addWidget(cmdBillingRates, 1, 4);
    grid->setColumnStretch(1, 1);
    grid->setColumnMinimumWidth(3, 110);
    layout->addLayout(grid);
}

QWidget* Billing::buildSetupTab()
{
    auto* page = new QWidget(tabBilling);
    auto* layout = new QGridLayout(page);

    auto* allocation = new QGroupBox(QStringLiteral("Income Allocation"), page);
    auto* a = new QGridLayout(allocation);
    // Qt makes radio buttons with the same parent exclude each other. The two group boxes as
    // parents keep the allocation pair and the arrangement pair independent.
    optManual = new QRadioButton(QStringLiteral("Allocate Income by Specified Percentages"), allocation);
    optAuto = new QRadioButton(QStringLiteral("Allocate Income by % of Charges Entered"), allocation);
    a->addWidget(optManual, 0, 0, 1, 3);
    a->addWidget(optAuto, 1, 0, 1, 3);
    // Rows 0 and 1 hold the two radio buttons, so employee i stands in row i + 2. The same index
    // ties the employee box to its percentage here, in collectFields and in AssignValues.
    for (int i = 0; i < 3; ++i) {
        txtEmployee[i] = new controls::LUText(m_services.db, allocation);
        // Offers a choice of no employee, which arrives in employeeChanged as id 0.
        txtEmployee[i]->setIncludeNone(1);
        txtEmployee[i]->setLookuptype(controls::LookupKind::Employee);
        txtPercentage[i] = new controls::vText(allocation);
        txtPercentage[i]->setTexttype(FieldType::Number);
        // Four decimals, the same number percentText writes, so a stored percentage can be shown
        // and typed back unchanged.
        txtPercentage[i]->setNumberDecimals(4);
        txtPercentage[i]->setAlignment(1);
        a->addWidget(new QLabel(QStringLiteral("Employee %1").arg(i + 1), allocation), i + 2, 0);
        a->addWidget(txtEmployee[i], i + 2, 1);
        a->addWidget(txtPercentage[i], i + 2, 2);
    }
    a->setColumnStretch(1, 1);

    auto* arrangement = new QGroupBox(QStringLiteral("Billing Arrangement"), page);
    auto* b = new QVBoxLayout(arrangement);
    optDefault = new QRadioButton(QStringLiteral("Use Default Bill Arrangemnt"), arrangement);
    optOverride = new QRadioButton(QStringLiteral("Use Custom Bill Arrangement"), arrangement);
    cmdArrangement = new QPushButton(QStringLiteral("Arrangement..."), arrangement);
    // Enabled later, when an account with an arrangement of its own is loaded or the user picks
    // the custom one on a saved account, and then only with the right to change general account
    // information.
    cmdArrangement->setEnabled(false);
    // The set-up dialog edits the row; without it the button is not offered.
    cmdArrangement->setVisible(bool(m_services.editArrangement));
    b->addWidget(optDefault);
    b->addWidget(optOverride);
    b->addWidget(cmdArrangement, 0, Qt::AlignLeft);
    b->addStretch();

    cmbBook = new CodeListBox(m_services.choices, BooksTag, QStringLiteral("Retainer Books"), page);
    cmbBook->setObjectName(QStringLiteral("cmbBook"));
    auto* bookLabel = new QLabel(QStringLiteral("Retainer Accounts Book"), page);
    bookLabel->setBuddy(cmbBook);
    txtComments = new QPlainTextEdit(page);
    txtComments->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    layout->addWidget(allocation, 0, 0, 2, 1);
    layout->addWidget(arrangement, 0, 1);
    auto* book = new QHBoxLayout;
    book->addWidget(bookLabel);
    book->addWidget(cmbBook, 1);
    layout->addLayout(book, 1, 1);
    layout->addWidget(txtComments, 2, 0, 1, 2);
    layout->setRowStretch(2, 1);
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(1, 1);
    // The list includes the contact box and the tab widget, which this method does not create:
    // both must exist before it is called.
    for (QWidget* w : std::initializer_list<QWidget*>{txtContact, txtEmployee[0], txtEmployee[1], txtEmployee[2],
                                                      cmbBook, tabBilling})
        setHelpContext(w, BillingAccountHelpContext);
    return page;
}

// Wires the controls once, after all of them are built. Text, percentages and the book lead to
// markChanged; the employee and arrangement boxes have handlers of their own, because a change
// there has further effects.
void Billing::connectFields()
{
    connect(txtNumber, &QLineEdit::textChanged, this, &Billing::markChanged);
    connect(txtTitle, &QLineEdit::textChanged, this, &Billing::markChanged);
    connect(txtComments, &QPlainTextEdit::textChanged, this, &Billing::markChanged);
    // Runs while the user types a name. The loading test comes first because a contact set by
    // AssignValues must neither be recapitalised nor count as an edit.
    connect(txtContact, &controls::LUText::Change, this, [this] {
        if (m_session.loading())
            return;
        txtContact->CapNameVText();
        markChanged();
    });
    // Runs when the box takes on another contact. Besides marking the change it tries a save at
    // once, since the contact may be the last thing a new account was waiting for.
    connect(txtContact, &controls::LUText::Changed, this, [this](int) {
        if (m_session.loading())
            return;
        markChanged();
        m_session.saveIfComplete();
    });
    // The number and the contact are the two things readyForFirstSave asks for, so moving on from
    // these boxes is a moment to try the save.
    shell::saveOnFocusLeft(*txtContact, {txtNumber}, [this] { m_session.saveIfComplete(); });
    for (int i = 0; i < 3; ++i) {
        connect(txtEmployee[i], &controls::LUText::Changed, this, [this, i](int id) { employeeChanged(i, id); });
        connect(txtPercentage[i], &controls::vText::Changed, this, &Billing::markChanged);
    }
    // These use clicked, which Qt emits for the user's action but not for setChecked.
    // AssignValues, loadRecord and startNew can therefore set the radio buttons without running
    // the handlers.
    connect(optManual, &QRadioButton::clicked, this, &Billing::allocationChosen);
    connect(optAuto, &QRadioButton::clicked, this, &Billing::allocationChosen);
    connect(optDefault, &QRadioButton::clicked, this, [this] { arrangementChosen(false); });
    connect(optOverride, &QRadioButton::clicked, this, [this] { arrangementChosen(true); });
    connect(cmdArrangement, &QPushButton::clicked, this, &Billing::editArrangement);
    connect(cmbBook, &CodeListBox::codeChosen, this, &Billing::markChanged);
    // The box can open an editor only when the program supplies one. The lists are read again
    // after it closes, because the chosen book may have been renamed or removed.
    if (m_services.editChoices)
        cmbBook->setEditor([this](const QString& caption, const QString& tag) {
            m_services.editChoices(caption, tag, this);
            Resetlists();
        });
    connect(cmdPerson, &QPushButton::clicked, this, &Billing::goToClient);
    connect(cmdBusinessCard, &QPushButton::clicked, this, [this] {
        if (txtContact->id() != 0 && m_services.businessCard)
            m_services.businessCard(txtContact->id(), this);
    });
    connect(cmdBillingRates, &QPushButton::clicked, this, [this] { openCodeList(false); });
    connect(cmdBudgets, &QPushButton::clicked, this, [this] { openCodeList(true); });
}

void Billing::markChanged()
{
    m_session.markChanged();
}

// ---- the fields -------------------------------------------------------------------------------

void Billing::fillBooks()
{
    cmbBook->fill(m_services.hasRight(Right::ModifySetupConfiguration) && bool(m_services.editChoices));
}

// Reached from two sides: after the user edits the choices here, and from tbActivate when the
// set-up stamp shows that they were edited elsewhere.
void Billing::Resetlists()
{
    // After "Edit Choices..." the book chosen before, or "Unspecified" when the edit removed it.
    recordview::refillTakingOverResets(m_services.db, m_account.cursor.get(), m_account.snapshot,
                                       codeColumns(), [this] { cmbBook->refill(editsBooks()); });
}

QList<recordview::CodeColumn> Billing::codeColumns()
{
    // The one place that ties the book box to its column and to the loaded value. Resetlists uses
    // it to refill the box, and saveRecord to refuse a choice deleted meanwhile.
    return {{cmbBook, "Type", &m_account.fields.book}};
}

bool Billing::editsBooks() const
{
    return m_services.hasRight(Right::ModifySetupConfiguration) && bool(m_services.editChoices);
}

void Billing::allocationChosen()
{
    // Percentages have a meaning only for the manual allocation, so the boxes are hidden
    // otherwise. Their texts are kept, and collectFields still reads them in either mode.
    const bool manual = optManual->isChecked();
    for (controls::vText* field : txtPercentage)
        field->setVisible(manual);
    markChanged();
}

void Billing::employeeChanged(int index, int id)
{
    // AssignValues fills the percentage first and the employee after it. Without this test,
    // setting an employee of 0 could overwrite the percentage just loaded.
    if (m_session.loading())
        return;
    m_session.setChanged(true);
    // A share with no employee would go to no one, so clearing the employee also clears the
    // percentage.
    if (id == 0)
        txtPercentage[index]->setText(QStringLiteral("0"));
}

void Billing::arrangementChosen(bool custom)
{
    if (m_session.loading())
        return;
    // Kept apart from the general change mark because saveRecord needs to know that the
    // arrangement was touched: choosing the default here deletes nothing, and the account's own
    // arrangement is dropped only by the save.
    m_arrangementChanged = true;
    m_session.setChanged(true);
    // The dialog edits the account's own row, so the button needs the custom choice, a saved
    // account and the right together.
    cmdArrangement->setEnabled(custom && AccountId != 0 && m_services.hasRight(Right::ModifyGeneralBillingAccountInformation));
    // The arrangement in force for new bills follows the choice; no row is made here.
    doOrSay([&] { m_setup = OpenBillSetup(m_services.db, AccountId, custom ? BillSetupOf::InForce : BillSetupOf::Default); });
}

void Billing::editArrangement()
{
    if (!m_services.editArrangement || AccountId == 0)
        return;
    if (!m_services.requireRight(Right::ModifyGeneralBillingAccountInformation))
        return;
    // Remembers whether the row could be opened, so that the hourglass is off again before the
    // dialog appears and a failed read, already told, opens no dialog.
    bool opened = false;
    {
        HourglassOn();
        // The account's own row, made from the default when it has none; it
        // stays when the dialog is cancelled.
        opened = doOrSay([&] { m_setup = OpenBillSetup(m_services.db, AccountId, BillSetupOf::AccountsOwn); });
        HourglassOff();
    }
    if (opened && m_setup.cursor)
        m_services.editArrangement(*m_setup.cursor, this);
}

BillingAccountFields Billing::collectFields() const
{
    // Starts from the loaded fields, so whatever the controls do not show goes into the save with
    // the value it was loaded with.
    BillingAccountFields f = m_account.fields;
    f.number = txtNumber->text();
    f.title = txtTitle->text();
    f.ownerId = txtContact->id();
    f.notes = txtComments->toPlainText();
    // A negative code from the box is stored as 0, the same code startNew shows for a new account.
    f.book = std::max(0, cmbBook->code());
    f.allocation = optManual->isChecked() ? IncomeAllocation::SpecifiedPercentages : IncomeAllocation::PercentOfCharges;
    for (int i = 0; i < 3; ++i) {
        f.percents[i] = percentOf(txtPercentage[i]);
        f.employees[i] = txtEmployee[i]->id();
    }
    return f;
}

void Billing::AssignValues()
{
    // Held for the whole method: setting these controls emits the same change signals as typing,
    // and a record just loaded would otherwise count as edited.
    const recordview::LoadingScope loading(m_session);
    const BillingAccountFields& f = m_account.fields;
    cmbBook->showCode(f.book);
    controls::showText(txtNumber, f.number, NumberLength);
    // The row holds a longer title than the box lets a user type (an import
    // writes it whole): shown whole, a save of another change never cuts it.
    controls::showText(txtTitle, f.title, TitleLength);
    txtComments->setPlainText(f.notes);
    (f.allocation == IncomeAllocation::SpecifiedPercentages ? optManual : optAuto)->setChecked(true);
    // Has to follow the setting of the radio button above, since it reads the button's new state.
    // setChecked emits no clicked, so allocationChosen does not do this.
    for (controls::vText* field : txtPercentage)
        field->setVisible(optManual->isChecked());
    txtContact->setId(f.ownerId);
    for (int i = 0; i < 3; ++i) {
        // Goes in before the employee of the same row, whose change handler may itself write to
        // the percentage.
        txtPercentage[i]->setText(percentText(f.percents[i]));
        shell::keepEmployeesNow(m_services.db, *txtEmployee[i]);
        txtEmployee[i]->setId(f.employees[i]);
    }
    showBalances();
}

void Billing::showBalances()
{
    // Shows the two stored balances held in m_account. The pending figure beside them is not among
    // these; it comes from the charges grid.
    lblBalance->setText(amountText(m_account.balances.receivable));
    lblFundsBal->setText(amountText(m_account.balances.retainer));
}

// Called when the bills or the ledger report a new balance, and by tbActivate when billing data
// moved while another tab was shown. It reads the pending charges first and the two stored
// balances after them.
void Billing::balancesMoved()
{
    // The grids' sums are for showing; the stored balances are set from the
    // rows themselves, so a figure another workstation moved meanwhile is kept.
    if (AccountId == 0)
        return;
    // A bill takes its charges off the pending ones: the charges grid reads
    // them again when its stamp moved, and its total follows.
    if (WorkinProgress1)
        doOrSay([&] { WorkinProgress1->CheckStatus(); });
    // If the refresh fails, the error is told and the labels keep the figures they had.
    if (doOrSay([&] { RefreshBalances(m_services.db, m_account); }))
        showBalances();
}

// ---- finding, loading, saving -----------------------------------------------------------------

shell::FindOutcome Billing::FindAccount(int lID, bool bInLoad, bool bShowNew, bool bForceNew, int lOwnerID)
{
    // The session carries out the search and comes back to this class, to loadRecord for an
    // account found and to startNew for a new one.
    return m_session.find(lID, bInLoad, bShowNew, bForceNew, lOwnerID);
}

bool Billing::loadRecord(int id)
{
    // Both reads go into local variables, and the members are replaced only when both have
    // succeeded. An error or an unavailable account thus leaves the account on screen as it was,
    // together with its edits.
    std::optional<LoadedBillingAccount> loaded;
    BillSetupRow setup;
    try {
        loaded = LoadBillingAccount(m_services.db, m_services.access, id);
        if (loaded)
            setup = OpenBillSetup(m_services.db, id, BillSetupOf::InForce);
    } catch (const DbError& e) {
        AppMsgBox(refusedWriteText(e), vbOKOnly);
        return false;
    }
    if (!loaded) {
        // Another kind of file, a deleted account or one of a hidden
        // contact: the view stays as it was.
        AppMsgBox(shell::FindSearch::recordUnavailableMessage(), vbOKOnly | vbExclamation,
                  shell::FindSearch::recordUnavailableTitle());
        return false;
    }
    m_account = std::move(*loaded);
    m_setup = std::move(setup);
    (m_setup.own ? optOverride : optDefault)->setChecked(true);
    // The button follows the loaded state here: an account without an arrangement of its own has
    // nothing to edit until the custom choice is made.
    cmdArrangement->setEnabled(m_setup.own && m_services.hasRight(Right::ModifyGeneralBillingAccountInformation));
    AssignValues();
    // Cleared after the controls are filled, so that the flag speaks only of choices the user
    // makes from now on.
    m_arrangementChanged = false;
    // Binds the lists to the account before EnableHasAccount opens their tabs.
    LoadExtras(AccountId, false);
    EnableHasAccount(true);
    return true;
}

bool Billing::mayStartNew()
{
    return m_services.requireRight(Right::CreateDeleteBillingAccounts);
}

void Billing::startNew()
{
    // Replacing the whole object also drops the old account's cursor and snapshot, and its
    // balances, so that showBalances below has none of the old figures.
    m_account = LoadedBillingAccount{};
    // Empties the list in view before the tab changes. The set-up tab has no list, so the cast
    // gives null there and nothing is cleared.
    if (auto* content = dynamic_cast<controls::DetailGrid*>(tabContent(currentTab())))
        content->Clear();
    // Back on the charges, whose load for no account empties the grid.
    showTab(BillingTab::Charges);
    LoadExtras(0, false);
    EnableHasAccount(false);
    cmbBook->showCode(0);
    txtContact->setId(0);
    lblPending->setText(amountText(Currency()));
    showBalances();
    txtNumber->clear();
    txtTitle->clear();
    txtComments->clear();
    optManual->setChecked(true);
    // A new account starts with all income going to the current user: 100 for the first employee,
    // and two empty boxes that percentOf reads as 0.
    const std::array<const char*, 3> percents{"100", "", ""};
    for (int i = 0; i < 3; ++i) {
        // Shown directly, because setting optManual from code does not run allocationChosen and an
        // earlier account may have left the boxes hidden.
        txtPercentage[i]->setVisible(true);
        txtPercentage[i]->setText(QString::fromLatin1(percents[i]));
        shell::keepEmployeesNow(m_services.db, *txtEmployee[i]);
        txtEmployee[i]->setId(i == 0 ? m_services.access.userId() : 0);
    }
    txtNumber->setFocus();
    // There is no account row yet, so the office default is opened with id 0. An arrangement of
    // its own becomes possible only after the first save.
    doOrSay([&] { m_setup = OpenBillSetup(m_services.db, 0, BillSetupOf::Default); });
    optDefault->setChecked(true);
    cmdArrangement->setEnabled(false);
    m_arrangementChanged = false;
}

void Billing::showOwner(int ownerId)
{
    // The contact is shown; nothing is stored until the account has a number.
    txtContact->setId(ownerId);
}

bool Billing::readyForFirstSave() const
{
    // Without both a number and a contact there is no first save; until then the new account
    // exists only in the controls.
    return !txtNumber->text().isEmpty() && txtContact->id() != 0;
}

QString Billing::recordTitle() const
{
    return QStringLiteral("Billing Account ") + txtNumber->text();
}

bool Billing::checkFields()
{
    // A percentage past what the office can hold read as 0, so that the
    // allocation passed its test of 100 and the 0 was stored. Refused by its
    // name, as the bill editor names these boxes.
    TypedEntries typed;
    for (int i = 0; i < 3; ++i)
        typed.amount(percentageCaption(i), txtPercentage[i]->displayText());
    if (refusedTyped(typed, {{percentageCaption(0), txtPercentage[0]}, {percentageCaption(1), txtPercentage[1]},
                             {percentageCaption(2), txtPercentage[2]}}))
        return false;
    // Runs on the collected values and therefore after the typed check, because a percentage that
    // could not be read would arrive here as a plain 0.
    const auto failure = CheckBillingAccount(collectFields());
    if (!failure)
        return true;
    AppMsgBox(failure->message, vbOKOnly);
    // The focus goes to the box at fault when it is the number or the contact. Other failures are
    // told by the message alone.
    if (failure->field == AccountField::Number)
        txtNumber->setFocus();
    else if (failure->field == AccountField::Contact)
        txtContact->setFocus();
    return false;
}

// Checks first that the chosen employees and the book still exist, then writes. The result tells
// the session how it ended: Invalid when the user has to correct something or the write failed,
// Refused when the save itself was turned down, and Saved otherwise.
recordview::FormSave Billing::saveRecord()
{
    using recordview::SaveOutcome;
    // Income allocated to a user deleted since the boxes were filled would
    // go to no one.
    for (controls::LUText* employee : txtEmployee)
        if (shell::refuseDeletedEmployee(m_services.db, *employee))
            return {SaveOutcome::Invalid};
    if (recordview::refuseDeletedChoice(m_services.choices, codeColumns(), editsBooks()))
        return {SaveOutcome::Invalid};
    const BillingAccountFields fields = collectFields();
    const bool isNew = AccountId == 0;
    // The account's own arrangement is dropped only if all three hold: the account was already
    // saved, the default is now chosen, and the user touched the choice since the last load or
    // save. Otherwise an untouched default button leaves the stored rows alone.
    const ArrangementOnSave arrangement = !isNew && optDefault->isChecked() && m_arrangementChanged
                                              ? ArrangementOnSave::DropOwn
                                              : ArrangementOnSave::Keep;
    HourglassOn();
    // A refusal or a failed write is told, and the user stays with the edits.
    const std::optional<shell::CheckedSave> outcome = runOrSay(
        [&] { return SaveBillingAccount(m_services.db, m_services.access, m_account, fields, arrangement); });
    HourglassOff();
    // No value means the write threw and the error was shown; the flags below stay as they are, so
    // that another try still carries the arrangement choice.
    if (!outcome)
        return {SaveOutcome::Invalid};
    if (*outcome == shell::CheckedSave::Refused)
        return {SaveOutcome::Refused};
    m_arrangementChanged = false;
    // Brings the opened arrangement into line with the row just dropped, without reading it again.
    if (arrangement == ArrangementOnSave::DropOwn)
        m_setup.own = false;
    // The second value passes on whether the save kept changes that someone else had made to the
    // row meanwhile.
    return {SaveOutcome::Saved, *outcome == shell::CheckedSave::SavedKeepingOthers};
}

void Billing::recordWritten(bool firstSave)
{
    // Only now does the account have an id, so the lists can be bound to it, their tabs opened and
    // its arrangement read in place of the default that startNew opened.
    if (firstSave) {
        LoadExtras(AccountId, false);
        EnableHasAccount(true);
        const recordview::LoadingScope loading(m_session);
        doOrSay([&] { m_setup = OpenBillSetup(m_services.db, AccountId, BillSetupOf::InForce); });
        (m_setup.own ? optOverride : optDefault)->setChecked(true);
    }
    // Set after each save, since the arrangement button may have been waiting for the account to
    // be stored.
    cmdArrangement->setEnabled(optOverride->isChecked() && m_services.hasRight(Right::ModifyGeneralBillingAccountInformation));
}

bool Billing::mayDelete()
{
    // Creating and deleting are covered by a single right, so both questions have the same answer.
    return mayStartNew();
}

recordview::DeleteQuestion Billing::deleteQuestion() const
{
    return {QStringLiteral("Are you sure you want to delete this billing account, including ALL information "
                          "(ie. pending charges, invoices, and transactions) associated with it?")};
}

recordview::DeleteOutcome Billing::removeRecord()
{
    HourglassOn();
    // Two separate answers are needed: `deleted` says that the call ran without an error, and
    // `available` whether the account was still there to delete. A missing account is told to the
    // user but still counts as deleted, while an error leaves it in view.
    bool available = true;
    const bool deleted = doOrSay([&] {
        available = DeleteBillingAccountChecked(m_services.db, m_services.access, m_services.stamps, m_services.recent,
                                                AccountId);
    });
    HourglassOff();
    // Deleted or hidden at another workstation meanwhile, it leaves the view all the same.
    if (deleted && !available)
        AppMsgBox(shell::FindSearch::recordUnavailableMessage(), vbOKOnly | vbExclamation,
                  shell::FindSearch::recordUnavailableTitle());
    return deleted ? recordview::DeleteOutcome::Deleted : recordview::DeleteOutcome::Failed;
}

// ---- tabs and their contents ------------------------------------------------------------------

QWidget* Billing::tabContent(BillingTab tab) const
{
    // The pointers are set when the content of a tab is made, so a caller has to expect null for a
    // list not yet made, as for the set-up tab.
    switch (tab) {
    case BillingTab::Charges: return WorkinProgress1;
    case BillingTab::Bills: return Invoice1;
    case BillingTab::Ledger: return Ledger1;
    case BillingTab::Setup: break;
    }
    return nullptr;
}

BillingTab Billing::currentTab() const
{
    return m_pages->current(BillingTab::Setup);
}

void Billing::showTab(BillingTab tab)
{
    m_pages->show(tab);
}

QWidget* Billing::tabPage(BillingTab tab) const
{
    return m_pages->page(tab);
}

void Billing::EnableHasAccount(bool enable)
{
    // Without a saved account only the set-up (and the tab shown) can be chosen.
    const BillingTab shown = currentTab();
    // Qt moves to another tab when the current one is disabled. The tab shown therefore stays
    // enabled, and its content is switched off instead.
    for (const BillingTab tab : {BillingTab::Charges, BillingTab::Bills, BillingTab::Ledger, BillingTab::Setup})
        tabBilling->setTabEnabled(m_pages->indexOf(tab), enable || tab == BillingTab::Setup || tab == shown);
    if (QWidget* content = tabContent(shown))
        content->setEnabled(enable);
    // Buttons are only switched off here. Switching them on is left to the lists, which know
    // whether a row is selected and what the user may do.
    if (!enable)
        for (QPushButton* b : {cmd1, cmd2, cmd3, cmd4, cmdPrint, cmdSelectReports})
            b->setEnabled(false);
    for (QPushButton* b : {cmdBudgets, cmdBillingRates})
        b->setEnabled(enable);
    if (m_commands)
        m_commands->EnableHasRecord(enable);
}

// Sets what the shared buttons say and which of them are visible. Except for the first two on the
// bills tab, whether they can be pressed is decided by the Valid handlers in tabPageContent.
void Billing::DoButtons()
{
    const BillingTab tab = currentTab();
    // Hidden first, so that each branch has to show them only where the matching reports exist.
    cmdPrint->hide();
    cmdSelectReports->hide();
    if (tab == BillingTab::Charges || tab == BillingTab::Ledger) {
        cmd1->setText(QStringLiteral("&Add"));
        cmd2->setText(QStringLiteral("&Edit"));
        cmd3->setText(QStringLiteral("&Delete"));
        // Receipts are printed only where a receipt printer is set up.
        if (tab == BillingTab::Ledger && m_services.receipts) {
            cmdPrint->setText(QStringLiteral("View Receipt"));
            cmdPrint->show();
            cmdSelectReports->show();
        }
        for (QPushButton* b : {cmd1, cmd2, cmd3})
            b->show();
        cmd4->hide();
    } else if (tab == BillingTab::Bills) {
        // A new bill and a payment need no selected row, so a saved account is enough. The Valid
        // signal of the bills list later takes the user's rights into account as well.
        cmd1->setEnabled(AccountId != 0);
        cmd2->setEnabled(AccountId != 0);
        // Their keys are letters nothing else of the view holds: "B" opens the
        // view's menu and "P" is the charges' tab, so Alt+B and Alt+P reached
        // neither button.
        cmd1->setText(QStringLiteral("New B&ill"));
        cmd2->setText(QStringLiteral("Pa&yment"));
        cmd3->setText(QStringLiteral("&Edit"));
        // Bills are printed only where the program has their reports.
        if (m_services.bills) {
            cmdPrint->setText(QStringLiteral("View Invoice"));
            cmdPrint->show();
            cmdSelectReports->show();
        }
        for (QPushButton* b : {cmd1, cmd2, cmd3, cmd4})
            b->show();
    } else {
        for (QPushButton* b : {cmd1, cmd2, cmd3, cmd4})
            b->hide();
    }
}

void Billing::buttonClicked(int button)
{
    // The six buttons under the tabs: the bills put a payment second and
    // their Delete fourth.
    using recordview::TabButton;
    // Both tables are indexed by the button's place in the row, and have to agree with the
    // captions in DoButtons. The second button, for example, is Payment on the bills tab and sends
    // Extra, but Edit on the charges and ledger tabs.
    static const TabButton bills[] = {TabButton::New,    TabButton::Extra, TabButton::Edit,
                                      TabButton::Delete, TabButton::Print, TabButton::SelectReports};
    static const TabButton others[] = {TabButton::New,    TabButton::Edit,  TabButton::Delete,
                                       TabButton::Extra2, TabButton::Print, TabButton::SelectReports};
    m_pages->tabs().click((currentTab() == BillingTab::Bills ? bills : others)[button]);
}

// Makes the object that fills a list tab. Each one gets a callback that runs when its list widget
// is made; it stores the pointer to that widget and connects its signals to the shared buttons and
// the header.
std::unique_ptr<recordview::TabPage> Billing::tabPageContent(BillingTab tab)
{
    switch (tab) {
    case BillingTab::Charges:
        return std::make_unique<recordview::GridTab>(
            m_services.db, m_services.stamps,
            recordview::GridTabSetUp{
                .name = QStringLiteral("WorkinProgress1"),
                .setUp = setUpChargesGrid,
                .helpContext = BillingAccountHelpContext,
                .access = [this] { return m_services.hasRight(Right::ModifyChargesWIP); },
                .visibility = [this] { return m_services.access.visibility(); },
                .made =
                    [this](controls::genGrid& grid) {
                        WorkinProgress1 = &grid;
                        connect(&grid, &controls::genGrid::Valid, this, [this](bool hasAccess, bool valid, bool) {
                            // LoadExtras may bind this grid while another tab is shown. Its signal
                            // then must not change the buttons, which at that moment belong to the
                            // other tab.
                            if (currentTab() != BillingTab::Charges)
                                return;
                            // Adding needs the right and a saved account, while editing and
                            // deleting need a valid row.
                            cmd1->setEnabled(hasAccess && AccountId != 0);
                            cmd2->setEnabled(valid);
                            cmd3->setEnabled(valid);
                        });
                        // Unlike the buttons, the sum is taken over whichever tab is shown,
                        // because the header's pending figure is visible all the time.
                        connect(&grid, &controls::genGrid::Total, this,
                                [this](Currency total) { lblPending->setText(amountText(total)); });
                        // As the bills grid's balance past the range: no figure, the
                        // account told; the charges stay listed, to be put right.
                        connect(&grid, &controls::genGrid::TotalPastTheRange, this, [this, &grid] {
                            lblPending->clear();
                            doOrSay([&] {
                                AppMsgBox(pendingPastTheRangeText(m_services.db, grid.theID), vbOKOnly | vbExclamation);
                            });
                        });
                    },
                // A new account's charges are those of account 0: none.
                .withoutRecord = recordview::GridTabSetUp::NoRecord::Bind});
    case BillingTab::Bills:
        return std::make_unique<InvoiceTab>(
            m_services.db, m_services.access, m_services.stamps, BillingAccountHelpContext, m_services.bills,
            [this](Invoice& bills) {
                Invoice1 = &bills;
                // The list sends the type of the selected row along, since the caption and the
                // possibility of printing depend on it.
                connect(&bills, &Invoice::Valid, this, [this](bool access, bool valid, const QString& type, int) {
                    if (currentTab() != BillingTab::Bills)
                        return;
                    cmd1->setEnabled(access && AccountId != 0);
                    cmd2->setEnabled(access && AccountId != 0);
                    cmd3->setEnabled(valid);
                    cmd4->setEnabled(valid);
                    // Only the types with reports of their own are printed, each
                    // under its own caption.
                    static const QHash<QString, QString> captions{{QStringLiteral("0"), QStringLiteral("View Invoice")},
                                                                  {QStringLiteral("4"), QStringLiteral("View Timesheet")},
                                                                  {QStringLiteral("3"), QStringLiteral("View Estimate")},
                                                                  {QStringLiteral("7"), QStringLiteral("View Receipt")}};
                    const auto caption = captions.constFind(type);
                    // For a type without a caption the print button keeps its old text and is
                    // merely disabled; with type "4" selected, for example, it reads "View
                    // Timesheet".
                    const bool printable = valid && caption != captions.constEnd();
                    if (printable)
                        cmdPrint->setText(*caption);
                    cmdPrint->setEnabled(printable);
                    cmdSelectReports->setEnabled(printable);
                });
                connect(&bills, &Invoice::Balance, this, &Billing::balancesMoved);
            });
    case BillingTab::Ledger:
        return std::make_unique<LedgerTab>(
            m_services.db, m_services.access, m_services.stamps, BillingAccountHelpContext, m_services.receipts,
            [this](Ledger& ledger) {
                Ledger1 = &ledger;
                // The receipt flag is separate from the one for editing, because a row that can be
                // edited need not have a receipt to print.
                connect(&ledger, &Ledger::Valid, this, [this](bool access, bool enable, bool receipt) {
                    if (currentTab() != BillingTab::Ledger)
                        return;
                    cmd1->setEnabled(access && AccountId != 0);
                    cmd2->setEnabled(enable);
                    cmd3->setEnabled(enable);
                    cmdPrint->setEnabled(receipt);
                    cmdSelectReports->setEnabled(receipt);
                });
                connect(&ledger, &Ledger::Balance, this, &Billing::balancesMoved);
            });
    case BillingTab::Setup:
        // The set-up page consists of fixed controls and needs no content object.
        break;
    }
    return nullptr;
}

// Serves two purposes. With tabClick it only refreshes what is bound already, and the id is not
// used; without it the tabs are moved to the account `id`, where 0 stands for a new account.
void Billing::LoadExtras(int id, bool tabClick)
{
    if (tabClick) {
        m_pages->tabs().refresh();
        return;
    }
    // The header's pending figure is the charges grid's total: an account
    // found while another tab is shown would keep the one of the account
    // shown before. Read first, so the other lists' refresh follows this one.
    if (id != 0 && currentTab() != BillingTab::Charges)
        if (auto* charges = m_pages->content<recordview::GridTab>(BillingTab::Charges)) {
            // Cleared before the read, so that a failed one leaves the figure empty and not that
            // of the account shown before.
            lblPending->clear();
            doOrSay([&] { charges->bind(id); });
        }
    m_pages->tabs().showRecord(id);
}

// ---- the child window's members ---------------------------------------------------------------

void Billing::HandleAccess()
{
    // The number has a right of its own; the remaining fields set here depend on the one for
    // general account information.
    txtNumber->setReadOnly(!m_services.hasRight(Right::ModifyBillingAccountNameNumber));
    const bool general = m_services.hasRight(Right::ModifyGeneralBillingAccountInformation);
    txtTitle->setReadOnly(!general);
    txtComments->setReadOnly(!general);
    for (controls::vText* field : txtPercentage)
        field->setLocked(!general);
    for (controls::LUText* field : txtEmployee)
        field->setEnabled(general);
    for (QWidget* w : std::initializer_list<QWidget*>{optManual, optAuto, optDefault, optOverride, cmbBook})
        w->setEnabled(general);
    // Only takes the button away. Having the right is not enough to enable it, since that also
    // needs the custom arrangement, which other methods look at.
    if (!general)
        cmdArrangement->setEnabled(false);
}

void Billing::tbLoad(int, const QVariant&, const QVariant&)
{
    HandleAccess();
}

// Describes the menu, the toolbar and the automatic steps of this view. It is called while
// m_commands is being built, so it must not use that member.
recordview::RecordCommandLayout Billing::commandLayout() const
{
    using recordview::CommandButton;
    using recordview::CommandDropDownItem;
    using recordview::CommandMenuItem;
    recordview::RecordCommandLayout layout;
    layout.menuTitle = QStringLiteral("&Billing Account");
    layout.menu = recordview::recordViewMenu();
    layout.menu << CommandMenuItem{9, {}, {}} << CommandMenuItem{10, QStringLiteral("Load List"), {}}
                << CommandMenuItem{11, QStringLiteral("&List Membership..."), QStringLiteral("Lists")}
                << CommandMenuItem{12, {}, {}};
    // The keys are repeated in the toolbar's drop-down below, and otherKey handles the three
    // built-in ones. Menu and toolbar thus lead to the same list, as long as the texts agree in
    // all three places.
    layout.subMenu2 = {{0, QStringLiteral("&Custom List..."), QStringLiteral("LoadList")},
                       {1, QStringLiteral("Accounts with &Pending Charges"), QStringLiteral("ContactswithWIP")},
                       {2, QStringLiteral("&Accounts Receivable"), QStringLiteral("ContactswithRB")},
                       {3, QStringLiteral("Accounts with Pending Charges or A/R"), QStringLiteral("ContactswithWIPorRB")},
                       {4, {}, {}},
                       {5, {}, {}}};
    layout.buttons = recordview::recordViewButtons(QStringLiteral("Account"));
    for (CommandButton& b : layout.buttons)
        if (b.key == QLatin1String("LoadList"))
            b.dropDown = {
                CommandDropDownItem{QStringLiteral("List1"), QStringLiteral("Load Custom List..."), QStringLiteral("LoadList")},
                CommandDropDownItem{QStringLiteral("List2"), QStringLiteral("Load Accounts with Pending Charges"),
                                    QStringLiteral("ContactswithWIP")},
                CommandDropDownItem{QStringLiteral("List3"), QStringLiteral("Load Accounts Receivable"),
                                    QStringLiteral("ContactswithRB")},
                CommandDropDownItem{QStringLiteral("List4"), QStringLiteral("Load Accounts with Pending Charges or A/R"),
                                    QStringLiteral("ContactswithWIPorRB")}};
    // Deleting and showing properties make sense only for a saved account.
    layout.recordKeys = {QStringLiteral("Delete"), QStringLiteral("Properties")};
    recordview::addMergeCommands(layout, bool(m_services.setPrintFlag));
    layout.listType = catalog::ltBillingAccounts;
    layout.reportGroup = reports::code(reports::ReportGroupKind::Billing);
    using shell::AutoStepCode;
    // These are the steps offered for this view, and each has a case in runStep. A code added here
    // without a case there would end the run.
    layout.stepCodes = {int(AutoStepCode::Lookup),      int(AutoStepCode::New),
                        int(AutoStepCode::ScheduleCommitment), int(AutoStepCode::AddHistory),
                        int(AutoStepCode::AddCharge),   int(AutoStepCode::CreateBill),
                        int(AutoStepCode::ChangeFolder), int(AutoStepCode::Message),
                        int(AutoStepCode::RecordTransaction)};
    return layout;
}

recordview::StepOutcome Billing::runStep(const shell::AutoStep& step)
{
    using recordview::StepOutcome;
    using shell::AutoStepCode;
    // A button of a tab, as the user presses it: its own rights and checks apply.
    const auto pressOnTab = [this](BillingTab tab, QPushButton* button) {
        // Without a saved account the button has nothing to work on, so the run stops here.
        if (AccountId == 0)
            return StepOutcome::Stopped;
        // The tab has to be shown before the click, because buttonClicked looks up the button's
        // meaning by the current tab.
        showTab(tab);
        button->click();
        return StepOutcome::Next;
    };
    switch (AutoStepCode(step.activity)) {
    case AutoStepCode::Lookup:
        // Only an account found lets the run go on: the steps after it work on it.
        return FindAccount(0, false, false, false, 0) == shell::FindOutcome::Cancelled || AccountId == 0
                   ? StepOutcome::Stopped
                   : StepOutcome::Next;
    case AutoStepCode::New:
        // The steps that follow need an account with an id, so the run waits until the new one has
        // been saved.
        return newAccount() == recordview::NewOutcome::Started ? StepOutcome::WaitForSave : StepOutcome::Stopped;
    // This view does nothing of its own for these two and lets the run go on.
    case AutoStepCode::ScheduleCommitment:
    case AutoStepCode::AddHistory:
        return StepOutcome::Next;
    case AutoStepCode::AddCharge:
        return pressOnTab(BillingTab::Charges, cmd1);
    case AutoStepCode::CreateBill:
        return pressOnTab(BillingTab::Bills, cmd1);
    case AutoStepCode::RecordTransaction:
        // The second button on the bills tab is Payment, which is how a transaction is recorded.
        return pressOnTab(BillingTab::Bills, cmd2);
    case AutoStepCode::ChangeFolder:
        return recordview::changeFolderStep(m_pages->tabs(), step);
    case AutoStepCode::Message:
        return StepOutcome::Wait;
    default:
        break;
    }
    return StepOutcome::Stopped;
}

// Brings the view up to date when its window comes to the front: choices first, then the shown
// list, then the balances if that list does not report them itself.
void Billing::tbActivate()
{
    m_commands->tbActivate();
    if (AccountId != 0) {
        if (m_setupStamp.moved())
            Resetlists();
        // Asked once and kept, because the answer is needed both before and after the lists are
        // refreshed.
        const bool billingMoved = m_session.stamp().moved();
        // Without a binding, the refresh that follows has to read the list again, and the hidden
        // tabs do so when they are next shown.
        if (billingMoved)
            m_pages->tabs().unbindAll();
        LoadExtras(AccountId, true);
        // Only the bills and the ledger set the balances when they fill: shown
        // over the charges or the set-up, the header kept the figures of
        // before another window's bill or retainer entry.
        if (billingMoved && currentTab() != BillingTab::Bills && currentTab() != BillingTab::Ledger)
            balancesMoved();
    }
    // Qt keeps override cursors on a stack and each call removes one, so the loop runs until no
    // hourglass is left, however many were set.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

void Billing::otherKey(const QString& sKey)
{
    if (sKey == QLatin1String("Flagged")) {
        if (txtContact->id() != 0 && m_services.setPrintFlag)
            m_services.setPrintFlag(txtContact->id(), txtContact->theName(), this);
        return;
    }
    // Translates the command keys of commandLayout into built-in lists. The list id of 0 in the
    // call below is what makes LoadList look at the built-in number.
    const struct { const char* key; BillingBuiltInList list; } builtIn[] = {
        {"ContactswithWIP", BillingBuiltInList::PendingCharges},
        {"ContactswithRB", BillingBuiltInList::Receivable},
        {"ContactswithWIPorRB", BillingBuiltInList::PendingOrReceivable}};
    for (const auto& b : builtIn)
        if (sKey == QLatin1String(b.key))
            LoadList(0, 0, int(b.list), QString(), 0);
}

void Billing::LoadList(int lListID, int, int nBuitinList, const QString& sNameofList, int)
{
    // A list id other than 0 names a stored list and takes precedence; the built-in number is then
    // ignored.
    if (lListID != 0) {
        m_commands->LoadList({.id = lListID, .name = sNameofList});
        return;
    }
    // Checked before the cast, so that a number outside the known lists loads nothing. The upper
    // limit relies on PendingOrReceivable being the last value.
    if (nBuitinList < 0 || nBuitinList > int(BillingBuiltInList::PendingOrReceivable))
        return;
    const auto list = BillingBuiltInList(nBuitinList);
    // The query is handed over as a function that holds its own copy of `list`, so it does not
    // depend on this call's variables whenever it is run.
    m_commands->LoadList(0, BillingBuiltInListName(list), [this, list] {
        return LoadBuiltInBillingList(m_services.db, list, m_services.access.visibility());
    });
}

void Billing::tbProperties()
{
    if (AccountId != 0 && m_account.cursor && m_services.properties)
        m_services.properties(*m_account.cursor, this);
}

void Billing::goToClient()
{
    if (txtContact->id() != 0 && m_services.openWindow)
        m_services.openWindow({.kind = ViewKind::Contacts, .goToId = txtContact->id()});
}

void Billing::openCodeList(bool budgets)
{
    if (AccountId == 0)
        return;
    // Both building the form and showing it read from the database, so the two stand inside the
    // same try.
    try {
        frmBillList list(m_services.db, m_services.access, this);
        list.ShowForm(budgets ? BillListRequest::budgets(BudgetFilter::Show::AccountBudgets, AccountId)
                              : BillListRequest::codes(BillListRequest::Codes::BillingAccount, AccountId));
    } catch (const DbError& e) {
        AppMsgBox(refusedWriteText(e), vbOKOnly);
    }
}

void Billing::showCaption()
{
    // Takes the number from the loaded fields and not from the box, so an unsaved edit does not
    // show in the caption. With a list loaded, its name goes in front, as in "List - Overdue:
    // Billing Account - 1001".
    QString text = AccountId == 0 ? QStringLiteral("Billing Account - New")
                                  : QStringLiteral("Billing Account - ") + m_account.fields.number;
    if (m_commands && m_commands->isListMode())
        text = QStringLiteral("List - ") + m_commands->loadedListName() + QStringLiteral(": ") + text;
    setCaption(text);
}

// Keeps the text, hands it to the shell for the window, and then tells listeners, who find the
// stored caption already up to date.
void Billing::setCaption(const QString& text)
{
    m_caption = text;
    shell::SetViewCaption(this, text);
    emit captionChanged(text);
}

} // namespace tavrell::billing
