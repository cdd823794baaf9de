/*
 * Shows one account in a form with a header and tabs, and carries its values between the boxes and
 * the database. The session object takes the find, load, new, save and delete requests; the
 * methods here supply the account's part of each: filling boxes, checking entries, writing the
 * row, reporting refusals. m_account holds what was loaded or last saved, and an AccountId of 0
 * stands for an account without a row. Values go out through showFields and come back through
 * collectFields, with m_shownAmounts keeping exact amounts behind the rounded text. Rights,
 * captions and enabled pages are worked out again after a load, New or first save.
 */
#include "records/ui/Accounts.h"

#include "foundation/Rights.h"
#include "records/ui/AccountGrids.h"
#include "recordview/ui/CodeListResets.h"

#include "catalog/ListQuery.h"
#include "controls/ui/LUText.h"
#include "controls/ui/genGrid.h"
#include "controls/ui/UDF.h"
#include "controls/ui/vText.h"
#include "foundation/AppMsgBox.h"
#include "foundation/ChangeStamps.h"
#include "foundation/CodeLists.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/RecSet.h"
#include "foundation/TypedEntries.h"
#include "foundation/ui/ChoiceControls.h"
#include "foundation/ui/CodeListBox.h"
#include "foundation/ui/WidgetHelpers.h"
#include "positions/EngineMessages.h"
#include "records/AccountValues.h"
#include "reports/model/ReportKinds.h"
#include "shell/FindSearch.h"
#include "shell/RecentLists.h"
#include "shell/RecordAccess.h"
#include "shell/AutoScripts.h"
#include "recordview/ui/UserFieldsTab.h"
#include "shell/ui/RecordViewParts.h"
#include "shell/ui/frmChoices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace tavrell::records {

namespace {

// Currency boxes get two decimals and the date boxes none. Because two decimals can be fewer than
// the row holds, amounts go in and out of these boxes through showAmount and amountIn, not through
// the box text alone.
controls::vText* accountBox(QWidget* parent, FieldTypeCode type)
{
    auto* box = new controls::vText(parent);
    box->setTexttype(type);
    box->setNumberDecimals(type == FieldType::Currency ? 2 : 0);
    setHelpContext(box, AccountsHelpContext);
    return box;
}

// The kind settles what can be looked up: contacts for the client, products for the money market
// fund and the comparison indices. The parent given here owns the field.
controls::LUText* lookupField(DBase& db, QWidget* parent, controls::LookupKind kind)
{
    auto* field = new controls::LUText(db, parent);
    field->setLookuptype(kind);
    return field;
}

} // namespace

// Puts an amount in its box and keeps the exact value beside the text, so that amountIn can tell
// an untouched box from an edited one. A second call for the same box replaces the earlier entry.
void Accounts::showAmount(controls::vText* box, const Currency& amount)
{
    box->setText(amount.toString());
    // The text is read back from the box instead of reusing amount.toString(), because the box
    // formats what it is given. For 12.345 the box holds a two-decimal text; had the longer one
    // been remembered, amountIn would take the untouched box for an edited one and lose the third
    // decimal.
    m_shownAmounts[box] = ShownAmount{amount, box->text().toString()};
}

Currency Accounts::amountIn(const controls::vText* box) const
{
    // The boxes show cents, the row and the engine keep ten-thousandths (a dividend
    // of 12.345): an amount the user left as shown is saved as it was, not rounded.
    const QString text = box->text().toString();
    // The test compares texts and needs no edited flag. A user who types another amount and then
    // types the shown text again gets the exact stored amount back.
    if (const auto shown = m_shownAmounts.find(box); shown != m_shownAmounts.end() && shown->second.text == text)
        return shown->second.amount;
    // Text that does not parse gives a default Currency here without any message. That is why
    // saveRecord and calculateValues run amountsHeld first on the boxes they are about to read.
    return Currency::parse(text).value_or(Currency());
}

// Checks the given boxes in order and stops at the first one refused, so the user sees one message
// at a time. True means that amountIn can be used on all of them.
bool Accounts::amountsHeld(std::initializer_list<controls::vText*> boxes)
{
    // An amount past what the row holds would read as 0 and be saved or
    // calculated with as if the user had typed nothing: refused by its
    // field's name instead. An amount left as shown reads as it was.
    const std::map<const controls::vText*, QString> fields = {
        {txtMarketVal, QStringLiteral("Market Value")},       {txtLongValue, QStringLiteral("Long Market Value")},
        {txtShortValue, QStringLiteral("Short Market Value")}, {txtMMAmount, QStringLiteral("Money Market Funds")},
        {txtFreeCash, QStringLiteral("Free Cash")},           {txtDebtBalance, QStringLiteral("Debt Balance")}};
    for (controls::vText* box : boxes) {
        const QString text = box->text().toString();
        if (const auto shown = m_shownAmounts.find(box); shown != m_shownAmounts.end() && shown->second.text == text)
            continue;
        TypedEntries typed;
        // The map has to name every box a caller passes, since at() throws std::out_of_range for a
        // key it does not hold. A new amount box needs an entry here as well as a place in
        // saveRecord's list.
        typed.amount(fields.at(box), text);
        if (const auto& refused = typed.refusal()) {
            AppMsgBox(refused->text, vbOKOnly | vbExclamation);
            // These boxes sit on the Account tab and the save may have been asked for from another
            // one, so the tab is brought forward before the box takes the focus.
            m_pages->show(AccountTab::Account);
            box->field()->setFocus();
            return false;
        }
    }
    return true;
}

Accounts::Accounts(AccountsServices services, QWidget* parent)
    : QWidget(parent), m_services(std::move(services)),
      m_session(*this, RecordKind::Account, ChangeKind::Accounts, AccountId, m_services.stamps, m_services.recent),
      m_setupStamp(m_services.stamps, ChangeKind::Setup)
{
    auto* layout = new QVBoxLayout(this);
    buildHeader(layout);
    tabAccounts = new QTabWidget(this);
    setHelpContext(tabAccounts, AccountsHelpContext);
    layout->addWidget(tabAccounts, 1);
    m_pages = std::make_unique<recordview::TypedRecordTabs<AccountTab>>(tabAccounts, this);
    m_pages->tabs().showError = [](const DbError& e) { AppMsgBox(e.text(), vbOKOnly); };
    // The tabs follow the account shown: a tab shown again after New (the
    // window active again once the save question closed) binds no account.
    m_pages->tabs().shownRecord = [this] { return AccountId; };
    // The order of these three calls sets the order of the tabs. EnableHasAccount uses the enum
    // values from RelatedContacts to Positions directly as tab indexes, so the pages have to be
    // added in enum order.
    buildAccountTab();
    buildTabPages();
    buildManagementTab();
    tabButtons.build(this, layout, [this](recordview::TabButton button) { m_pages->tabs().click(button); });
    m_commands = new recordview::RecordCommands(
        this, accountCommandLayout(),
        recordview::sessionCommandHooks(m_services.commands, m_session, *this,
                                        [this](const shell::AutoStep& step) { return runStep(step); }));
    // The session takes its hooks from m_commands, so the commands have to exist before this line.
    m_session.setHooks(m_commands->sessionHooks(m_services.pickAccount));
    m_recordSession = &m_session;
    // Without the posting right the trades and month-end values are never shown.
    if (!m_services.hasRight(Right::AccessToPostingOfTransactions))
        for (AccountTab tab : {AccountTab::Activity, AccountTab::Balance})
            tabAccounts->setTabVisible(m_pages->indexOf(tab), false);
    // Registered only once the pages are in place and the hidden ones are hidden: a QTabWidget
    // makes its first page current when it is added, and tabChosen should hear only of changes
    // made after the form is built.
    m_pages->onChanging([this](std::optional<AccountTab> previous, AccountTab tab) { tabChosen(previous, tab); });

    // The lists are filled before showFields, so that showCode has entries to choose from. From
    // here on the form stands as an empty new account, with Calculate and the pages that need a
    // saved account switched off.
    fillCodeLists();
    showFields(newAccountFields(m_services.today()));
    btnCalc->setEnabled(false);
    EnableHasAccount(false);
    setUpButtons(AccountTab::Account);
    showCaption();
}

Accounts::~Accounts()
{
    EndMe();
}

// Builds the boxes above the tabs, which stay in view whichever tab is chosen. Their change
// signals are connected at the end and lead to markChanged; the client field also tries the first
// save of a new account.
void Accounts::buildHeader(QVBoxLayout* layout)
{
    auto* grid = new QGridLayout;
    txtNumber = new QLineEdit(this);
    txtNumber->setMaxLength(50);
    txtTitle1 = new QLineEdit(this);
    txtTitle1->setMaxLength(255);
    txtTitle2 = new QLineEdit(this);
    txtTitle2->setMaxLength(255);
    txtContact = lookupField(m_services.db, this, controls::LookupKind::Contact);
    cmdPerson = new QPushButton(QStringLiteral("..."), this);
    cmdPerson->setToolTip(QStringLiteral("Go to Client"));
    // The width is that of four dots plus 16 pixels, one dot more than the caption, so the button
    // stays narrow but still follows the font.
    cmdPerson->setFixedWidth(cmdPerson->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 16);
    cmdBusinessCard = new QPushButton(style()->standardIcon(QStyle::SP_FileDialogInfoView), QString(), this);
    cmdBusinessCard->setToolTip(QStringLiteral("Business Card"));
    // The business card service is optional. Without it the button is hidden, and
    // cmdBusinessCard_Click tests for it again before calling.
    cmdBusinessCard->setVisible(bool(m_services.businessCard));
    txtDateOpen = accountBox(this, FieldType::Date);
    txtDateCompleted = accountBox(this, FieldType::Date);
    cmbType = new CodeListBox(m_services.choices, QStringLiteral("acctypes"), QStringLiteral("Account Types"), this);
    cmbInvObj = new CodeListBox(m_services.choices, QStringLiteral("invobj"), QStringLiteral("Investment Objectives"), this);
    // Making the field the label's buddy turns the letter after the ampersand into an Alt shortcut
    // that moves the focus to the field, as Alt+U does for the number.
    const auto label = [this, grid](const char* text, QWidget* buddy, int row, int column) {
        auto* l = new QLabel(QString::fromLatin1(text), this);
        l->setBuddy(buddy);
        grid->addWidget(l, row, column);
    };
    label("N&umber", txtNumber, 0, 0);
    grid->addWidget(txtNumber, 0, 1);
    label("Client", txtContact, 0, 2);
    auto* client = new QHBoxLayout;
    client->addWidget(txtContact, 1);
    client->addWidget(cmdPerson);
    client->addWidget(cmdBusinessCard);
    grid->addLayout(client, 0, 3);
    label("Title &1", txtTitle1, 1, 0);
    grid->addWidget(txtTitle1, 1, 1);
    label("Date &Opened", txtDateOpen, 1, 2);
    grid->addWidget(txtDateOpen, 1, 3);
    label("Title &2", txtTitle2, 2, 0);
    grid->addWidget(txtTitle2, 2, 1);
    label("Date &Closed", txtDateCompleted, 2, 2);
    grid->addWidget(txtDateCompleted, 2, 3);
    label("&Type", cmbType, 3, 0);
    grid->addWidget(cmbType, 3, 1);
    label("In&vest. Obj.", cmbInvObj, 3, 2);
    grid->addWidget(cmbInvObj, 3, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    layout->addLayout(grid);
    for (QWidget* w : std::initializer_list<QWidget*>{txtContact, cmbType, cmbInvObj})
        setHelpContext(w, AccountsHelpContext);

    // textChanged is also sent when code sets the text, not just when the user types. Code that
    // fills these boxes without meaning an edit therefore holds a LoadingScope, as showFields and
    // recordWritten do.
    for (QLineEdit* edit : {txtNumber, txtTitle1, txtTitle2})
        connect(edit, &QLineEdit::textChanged, this, &Accounts::markChanged);
    for (controls::vText* box : {txtDateOpen, txtDateCompleted})
        connect(box, &controls::vText::Changed, this, &Accounts::markChanged);
    // CapNameVText runs only for changes made outside a load, so a name that showFields brings in
    // from the database is left as it is.
    connect(txtContact, &controls::LUText::Change, this, [this] {
        markChanged();
        if (!m_session.loading())
            txtContact->CapNameVText();
    });
    // The client can be the last thing a new account was waiting for, so choosing one tries the
    // save at once instead of waiting for the focus to leave the field.
    connect(txtContact, &controls::LUText::Changed, this, [this](int) {
        markChanged();
        m_session.saveIfComplete();
    });
    connect(cmdPerson, &QPushButton::clicked, this, &Accounts::goToClient);
    connect(cmdBusinessCard, &QPushButton::clicked, this, &Accounts::cmdBusinessCard_Click);
    for (CodeListBox* box : {cmbType, cmbInvObj}) {
        connect(box, &CodeListBox::codeChosen, this, &Accounts::markChanged);
        box->setEditor([this](const QString& caption, const QString& tag) { editCodeList(caption, tag); });
    }
    // A new account is saved as soon as it has a number, a title and a client.
    shell::saveOnFocusLeft(*txtContact, {txtNumber, txtTitle1}, [this] { m_session.saveIfComplete(); });
}

// Builds the notes, the two groups of targets and the values with their Calculate button. The
// amount boxes made here are the ones that showAmount, amountIn and amountsHeld work on.
void Accounts::buildAccountTab()
{
    auto* page = new QWidget(tabAccounts);
    auto* layout = new QGridLayout(page);
    txtNotes = new QPlainTextEdit(page);
    // Tab goes on to the targets, as in the other boxes: typed into the
    // notes, it kept a keyboard user there and marked the account changed.
    txtNotes->setTabChangesFocus(true);

    auto* assets = new QGroupBox(QStringLiteral("&Asset Alloc Target %"), page);
    auto* a = new QFormLayout(assets);
    const char* assetLabels[] = {"Equity", "Fixed", "Cash", "Direct"};
    // The captions come from assetLabels by the same index, so AssetTargetCount must not be larger
    // than the four captions listed there.
    for (int i = 0; i < AssetTargetCount; ++i) {
        txtAssetTarget[size_t(i)] = new QLineEdit(assets);
        txtAssetTarget[size_t(i)]->setMaximumWidth(90);
        a->addRow(QString::fromLatin1(assetLabels[i]), txtAssetTarget[size_t(i)]);
    }
    auto* risks = new QGroupBox(QStringLiteral("&Risk Alloc Target %"), page);
    auto* r = new QGridLayout(risks);
    for (int i = 0; i < RiskTargetCount; ++i) {
        txtAllocTarget[size_t(i)] = new QLineEdit(risks);
        txtAllocTarget[size_t(i)]->setMaximumWidth(90);
        // The letters run down four rows and then go on in the next pair of columns. For i = 5 the
        // caption is F, in row 1 and column 2, with its box in column 3.
        r->addWidget(new QLabel(QString(QChar(u'A' + i)), risks), i % 4, (i / 4) * 2);
        r->addWidget(txtAllocTarget[size_t(i)], i % 4, (i / 4) * 2 + 1);
    }

    auto* values = new QGroupBox(page);
    auto* v = new QFormLayout(values);
    txtMarketVal = accountBox(values, FieldType::Currency);
    txtLongValue = accountBox(values, FieldType::Currency);
    txtShortValue = accountBox(values, FieldType::Currency);
    txtMMAmount = accountBox(values, FieldType::Currency);
    txtFreeCash = accountBox(values, FieldType::Currency);
    txtDebtBalance = accountBox(values, FieldType::Currency);
    txtCashFund = lookupField(m_services.db, values, controls::LookupKind::Product);
    setHelpContext(txtCashFund, AccountsHelpContext);
    txtAsOfDate = accountBox(values, FieldType::Date);
    btnCalc = new QPushButton(QStringLiteral("Calculate"), values);
    v->addRow(QStringLiteral("Market &Value"), txtMarketVal);
    v->addRow(QStringLiteral("&Long Market Value"), txtLongValue);
    v->addRow(QStringLiteral("&Short Market Value"), txtShortValue);
    v->addRow(QStringLiteral("Money Mar&ket Funds"), txtMMAmount);
    v->addRow(QStringLiteral("&Free Cash"), txtFreeCash);
    v->addRow(QStringLiteral("&Debt Balance"), txtDebtBalance);
    v->addRow(QStringLiteral("&Money Market Fund"), txtCashFund);
    auto* asOf = new QHBoxLayout;
    asOf->addWidget(txtAsOfDate, 1);
    asOf->addWidget(btnCalc);
    v->addRow(QStringLiteral("As Of "), asOf);

    layout->addWidget(txtNotes, 0, 0, 2, 1);
    layout->addWidget(assets, 0, 1);
    layout->addWidget(risks, 1, 1);
    layout->addWidget(values, 0, 2, 2, 1);
    layout->setColumnStretch(0, 1);
    // The Maximum policy keeps the three groups no wider than their size hint, so the extra width
    // of the window goes to the notes in the stretched first column.
    for (QGroupBox* box : {assets, risks, values})
        box->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    m_pages->add(AccountTab::Account, page, QStringLiteral(" Ac&count"));

    connect(txtNotes, &QPlainTextEdit::textChanged, this, &Accounts::markChanged);
    for (QLineEdit* e : txtAssetTarget)
        connect(e, &QLineEdit::textChanged, this, &Accounts::markChanged);
    for (QLineEdit* e : txtAllocTarget)
        connect(e, &QLineEdit::textChanged, this, &Accounts::markChanged);
    // The values date alone marks nothing: it follows the values.
    for (controls::vText* box : {txtMarketVal, txtLongValue, txtShortValue, txtMMAmount, txtFreeCash, txtDebtBalance})
        connect(box, &controls::vText::Changed, this, &Accounts::markChanged);
    connect(txtCashFund, &controls::LUText::Changed, this, &Accounts::markChanged);
    connect(btnCalc, &QPushButton::clicked, this, &Accounts::calculateValues);
    // The target boxes send their events through eventFilter, which selects the text when one of
    // them takes the focus.
    for (QLineEdit* e : txtAssetTarget)
        e->installEventFilter(this);
    for (QLineEdit* e : txtAllocTarget)
        e->installEventFilter(this);
}

void Accounts::buildManagementTab()
{
    auto* page = new QWidget(tabAccounts);
    auto* layout = new QVBoxLayout(page);
    chkPerformance = new QCheckBox(QStringLiteral("Performance"), page);
    chkClosedCash = new QCheckBox(QStringLiteral("Closed Cash"), page);
    chkMarginAcct = new QCheckBox(QStringLiteral("Margin Account"), page);
    auto* indexes = new QGroupBox(QStringLiteral("Comparitive Indices"), page);
    auto* form = new QFormLayout(indexes);
    // The captions count from 1 while the boxes and the saved fields count from 0: the row
    // captioned 1 is txtCompIndex[0] and is stored in indexes[0].
    for (int i = 0; i < ComparisonIndexCount; ++i) {
        txtCompIndex[size_t(i)] = lookupField(m_services.db, indexes, controls::LookupKind::Product);
        form->addRow(QString::number(i + 1), txtCompIndex[size_t(i)]);
        connect(txtCompIndex[size_t(i)], &controls::LUText::Changed, this, &Accounts::markChanged);
    }
    for (QCheckBox* c : {chkPerformance, chkClosedCash, chkMarginAcct}) {
        layout->addWidget(c);
        connect(c, &QCheckBox::toggled, this, &Accounts::markChanged);
    }
    layout->addWidget(indexes);
    layout->addStretch();
    m_pages->add(AccountTab::Management, page, QStringLiteral("Management"));
}

// The first fill, made while the form is being built and no account is loaded. Later refills go
// through Resetlists, which also takes the loaded row into account.
void Accounts::fillCodeLists()
{
    const bool editing = m_services.hasRight(Right::ModifySetupConfiguration);
    for (CodeListBox* box : {cmbType, cmbInvObj})
        box->fill(editing);
}

void Accounts::Resetlists()
{
    const bool editing = m_services.hasRight(Right::ModifySetupConfiguration);
    // An account may be on screen at this point, so the refill is handed its cursor, its snapshot
    // and the code columns along with the work on the boxes. After New, m_account is empty and the
    // cursor passed is null.
    recordview::refillTakingOverResets(m_services.db, m_account.cursor.get(), m_account.snapshot, codeColumns(), [&] {
        for (CodeListBox* box : {cmbType, cmbInvObj})
            box->refill(editing);
    });
}

// Ties each code box to its column in the row and to its field in m_account. The last member is a
// pointer into m_account.fields, so a helper given this list reaches the loaded values themselves
// and not a copy. Resetlists and the deleted-choice check in saveRecord share the list, so a
// further code box belongs here.
QList<recordview::CodeColumn> Accounts::codeColumns()
{
    return {{cmbType, "Type", &m_account.fields.type}, {cmbInvObj, "investobj", &m_account.fields.objective}};
}

void Accounts::markChanged()
{
    m_session.markChanged();
}

void Accounts::editCodeList(const QString& caption, const QString& tag)
{
    shell::frmChoices editor(m_services.db, m_services.choices, this);
    editor.ShowForm(caption, tag);
    // Both boxes are refilled; each keeps its code.
    Resetlists();
}

void Accounts::showFields(const AccountFields& f)
{
    // Setting the boxes sends the same change signals as typing does. The scope lasts to the end
    // of the method and tells the session that a load is under way, so that showing an account
    // does not count as editing it.
    const recordview::LoadingScope loading(m_session);
    txtNumber->setText(f.number);
    txtTitle1->setText(f.title);
    txtTitle2->setText(f.title2);
    txtContact->setId(f.ownerId);
    txtNotes->setPlainText(f.notes);
    txtDateOpen->setText(f.dateOpen);
    txtDateCompleted->setText(f.dateClose);
    cmbType->showCode(f.type);
    cmbInvObj->showCode(f.objective);
    chkPerformance->setChecked(f.performance);
    chkClosedCash->setChecked(f.closedCash);
    chkMarginAcct->setChecked(f.margin);
    // Amounts go through showAmount and not setText, which also replaces the remembered amounts of
    // the account shown before. Without that, a text that happened to match could bring back the
    // earlier account's amount.
    showAmount(txtMarketVal, f.marketValue);
    showAmount(txtLongValue, f.longValue);
    showAmount(txtShortValue, f.shortValue);
    showAmount(txtMMAmount, f.moneyFundValue);
    showAmount(txtFreeCash, f.freeCash);
    showAmount(txtDebtBalance, f.debt);
    txtCashFund->setId(f.cashFund);
    txtAsOfDate->setText(f.valuesDate);
    for (int i = 0; i < AssetTargetCount; ++i)
        txtAssetTarget[size_t(i)]->setText(f.assetTargets[size_t(i)]);
    for (int i = 0; i < RiskTargetCount; ++i)
        txtAllocTarget[size_t(i)]->setText(f.riskTargets[size_t(i)]);
    for (int i = 0; i < ComparisonIndexCount; ++i)
        txtCompIndex[size_t(i)]->setId(f.indexes[size_t(i)]);
}

AccountFields Accounts::collectFields() const
{
    // Starts from a copy of the loaded fields, so that a field without a box on this form goes
    // into the save with the value it had instead of a blank one.
    AccountFields f = m_account.fields;
    f.number = txtNumber->text();
    f.title = txtTitle1->text();
    f.title2 = txtTitle2->text();
    f.ownerId = txtContact->id();
    f.notes = txtNotes->toPlainText();
    f.dateOpen = txtDateOpen->text();
    f.dateClose = txtDateCompleted->text();
    f.type = cmbType->code();
    f.objective = cmbInvObj->code();
    f.performance = chkPerformance->isChecked();
    f.closedCash = chkClosedCash->isChecked();
    f.margin = chkMarginAcct->isChecked();
    f.marketValue = amountIn(txtMarketVal);
    f.longValue = amountIn(txtLongValue);
    f.shortValue = amountIn(txtShortValue);
    f.moneyFundValue = amountIn(txtMMAmount);
    f.freeCash = amountIn(txtFreeCash);
    f.debt = amountIn(txtDebtBalance);
    f.cashFund = txtCashFund->id();
    f.valuesDate = txtAsOfDate->text();
    for (int i = 0; i < AssetTargetCount; ++i)
        f.assetTargets[size_t(i)] = txtAssetTarget[size_t(i)]->text();
    for (int i = 0; i < RiskTargetCount; ++i)
        f.riskTargets[size_t(i)] = txtAllocTarget[size_t(i)]->text();
    for (int i = 0; i < ComparisonIndexCount; ++i)
        f.indexes[size_t(i)] = txtCompIndex[size_t(i)]->id();
    return f;
}

// Locks or opens the boxes by three separate rights: one for the number, one for the owner and a
// general one for the rest. It has to run again whenever the account or the kind of its owner
// changes.
void Accounts::HandleAccess()
{
    // The rights differ between clients and other contacts. A saved account carries that answer in
    // m_account; a new one has no row yet, so the contact chosen in the client field decides.
    const bool client = AccountId != 0 ? m_account.client : txtContact->bClient;
    const bool general = m_services.hasRight(accountRight(AccountRight::General, client));
    txtNumber->setReadOnly(!m_services.hasRight(accountRight(AccountRight::Number, client)));
    txtContact->setLocked(!m_services.hasRight(accountRight(AccountRight::Owner, client)));
    for (QLineEdit* e : {txtTitle1, txtTitle2})
        e->setReadOnly(!general);
    txtNotes->setReadOnly(!general);
    for (controls::vText* v : {txtDateOpen, txtDateCompleted, txtMarketVal, txtLongValue, txtShortValue, txtMMAmount,
                               txtFreeCash, txtDebtBalance, txtAsOfDate})
        v->setLocked(!general);
    // Check boxes have no read-only state, so these controls are disabled. The text boxes are made
    // read-only or locked instead, and text in a read-only line edit can still be selected and
    // copied.
    for (QWidget* w : std::initializer_list<QWidget*>{cmbType, cmbInvObj, chkPerformance, chkClosedCash, chkMarginAcct})
        w->setEnabled(general);
    txtCashFund->setLocked(!general);
    for (QLineEdit* e : txtAssetTarget)
        e->setReadOnly(!general);
    for (QLineEdit* e : txtAllocTarget)
        e->setReadOnly(!general);
    for (controls::LUText* l : txtCompIndex)
        l->setLocked(!general);
}

void Accounts::showCaption()
{
    // The number comes from m_account and not from the box, so one that is typed but not saved
    // does not appear. Account 1234 gives "Account - 1234"; reached through a list named Clients
    // it gives "List - Clients: Account - 1234".
    m_caption = AccountId == 0 ? QStringLiteral("Account - New") : QStringLiteral("Account - ") + m_account.fields.number;
    if (m_commands && m_commands->isListMode())
        m_caption = QStringLiteral("List - ") + m_commands->loadedListName() + QStringLiteral(": ") + m_caption;
    shell::SetViewCaption(this, m_caption);
    emit captionChanged(m_caption);
}

bool Accounts::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        // A target box is retyped rather than edited: it selects its whole text.
        if (auto* edit = qobject_cast<QLineEdit*>(watched))
            QMetaObject::invokeMethod(edit, &QLineEdit::selectAll, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void Accounts::goToClient()
{
    if (txtContact->id() != 0 && m_services.openWindow)
        m_services.openWindow({.kind = ViewKind::Contacts, .goToId = txtContact->id()});
}

// Takes the user to the box that SaveAccount refused. The header boxes are in view on any tab, but
// for a target or the fund the Account tab has to be shown first.
void Accounts::focusBox(const AccountRefusal& refusal)
{
    // Where no window manager hands the window back after the refusal's box,
    // the client field would take no focus-in, and a name typed into it was
    // never looked up.
    if (!window()->isActiveWindow())
        window()->activateWindow();
    switch (refusal.box) {
    case AccountBox::Number:
        txtNumber->setFocus();
        break;
    case AccountBox::Title:
        txtTitle1->setFocus();
        break;
    case AccountBox::Client:
        txtContact->txtField()->setFocus();
        break;
    case AccountBox::AssetTarget:
    case AccountBox::RiskTarget:
        // The index counts from 0 within its own group, so a risk target refused with index 5
        // leads to the box captioned F.
        m_pages->show(AccountTab::Account);
        (refusal.box == AccountBox::AssetTarget ? txtAssetTarget[size_t(refusal.index)]
                                                : txtAllocTarget[size_t(refusal.index)])
            ->setFocus();
        break;
    case AccountBox::CashFund:
        m_pages->show(AccountTab::Account);
        txtCashFund->txtField()->setFocus();
        break;
    case AccountBox::None:
        break;
    }
}

// ---- finding, loading, saving ---------------------------------------------------------------

shell::FindOutcome Accounts::FindAccount(int lID, bool bInLoad, bool bShowNew, bool bForceNew, int lOwnerID)
{
    return m_session.find(lID, bInLoad, bShowNew, bForceNew, lOwnerID);
}

// Loads an account and shows it, or returns false after telling the user why not. The message is
// the same for a deleted account and for one the user may not see.
bool Accounts::loadRecord(int id)
{
    std::optional<LoadedAccount> loaded;
    try {
        loaded = LoadAccount(m_services.db, m_services.access, id, m_services.choices);
    } catch (const DbError& e) {
        AppMsgBox(e.text(), vbOKOnly);
        return false;
    }
    if (!loaded) {
        // A project, a billing account, another owner's or a deleted account:
        // the view stays on what it showed.
        AppMsgBox(QStringLiteral("Either this account has been deleted or you do not have access to the information."),
                  vbOKOnly | vbExclamation, QStringLiteral("Can't Load Contact"));
        return false;
    }
    // m_account is replaced only after the load has worked, so the two failures above leave the
    // account shown before untouched. It has to be set before the lines below, since the boxes,
    // the rights and the recent list are all taken from it.
    m_account = std::move(*loaded);
    btnCalc->setEnabled(true);
    showFields(m_account.fields);
    HandleAccess();
    // This call and LoadExtras use AccountId and not the id passed in, so AccountId has to name
    // the loaded account by the time they run.
    m_services.recent.AddToRecent(AccountId, m_account.fields.number, RecordKind::Account);
    tabAccounts->setTabText(m_pages->indexOf(AccountTab::Activity), accountTabCaption(AccountTab::Activity, true));
    LoadExtras(AccountId, false);
    EnableHasAccount(true);
    return true;
}

bool Accounts::mayStartNew()
{
    // No client is chosen yet, so the right to create either kind of account is enough to begin.
    // If the client chosen later calls for the right the user lacks, the save can still come back
    // as NoRight.
    if (m_services.hasRight(accountRight(AccountRight::CreateDelete, true)) || m_services.hasRight(accountRight(AccountRight::CreateDelete, false)))
        return true;
    m_services.refuse(accountRight(AccountRight::CreateDelete, true));
    return false;
}

void Accounts::startNew()
{
    // A grid tab shows no rows of the account left; the other tabs keep their boxes.
    if (controls::genGrid* grid = tabGrid(currentTab()))
        grid->Clear();
    else if (currentTab() == AccountTab::UserFields && UDF1)
        UDF1->Clear();
    // Unbinding makes the tabs forget the account they were filled for, so none of them takes its
    // old rows for current ones when it is next shown.
    m_pages->tabs().unbindAll();
    EnableHasAccount(false);
    // Emptying m_account lets go of the old cursor and snapshot. The new-account fields then
    // become the base that collectFields copies, so nothing of the previous account can slip into
    // the new row.
    m_account = LoadedAccount{};
    m_account.fields = newAccountFields(m_services.today());
    btnCalc->setEnabled(false);
    showFields(m_account.fields);
    txtNumber->setFocus();
    // This comes after showFields because a new account's rights depend on the contact in the
    // client field, which has just been set.
    HandleAccess();
}

void Accounts::showOwner(int ownerId)
{
    txtContact->setId(ownerId);
    // For a new account the owner decides which set of rights applies, so the locks are worked out
    // again once the contact is in place.
    HandleAccess();
}

bool Accounts::readyForFirstSave() const
{
    // A new account is saved as soon as it has a number, a title and a client.
    return txtContact->id() != 0 && !txtTitle1->text().isEmpty() && !txtNumber->text().isEmpty();
}

QString Accounts::recordTitle() const
{
    // Uses the number as it stands in the box, saved or not, whereas showCaption uses the stored
    // one.
    return QStringLiteral("Account ") + txtNumber->text();
}

bool Accounts::checkFields()
{
    // A date that does not read is emptied when its box is left; saved, it
    // would clear the account's date.
    return !controls::refuseUnreadEntry({{txtDateOpen, QStringLiteral("Date Opened")},
                                         {txtDateCompleted, QStringLiteral("Date Closed")},
                                         {txtAsOfDate, QStringLiteral("As Of")}});
}

// Checks what can be checked without writing, then saves and translates the result for the
// session. Messages are shown here, so the caller gets only the outcome; anything but Saved leaves
// the user's entries in the boxes.
recordview::FormSave Accounts::saveRecord()
{
    using recordview::SaveOutcome;
    if (!amountsHeld({txtMarketVal, txtLongValue, txtShortValue, txtMMAmount, txtFreeCash, txtDebtBalance}))
        return {SaveOutcome::Invalid};
    // Runs before the fields are collected, so a type or objective that is no longer among the
    // choices stops the save with nothing written.
    if (recordview::refuseDeletedChoice(m_services.choices, codeColumns(),
                                        m_services.hasRight(Right::ModifySetupConfiguration)))
        return {SaveOutcome::Invalid};
    const AccountFields fields = collectFields();
    AccountSaveResult result;
    try {
        HourglassOn();
        // Both the loaded account and the newly collected fields are passed. Nothing in this
        // method copies the new values into m_account, yet recordWritten reads the stored number
        // from it, so m_account has to be up to date when this call returns.
        result = SaveAccount(m_services.db, m_services.access, m_account, fields, m_services.choices);
        HourglassOff();
    } catch (const DbError& e) {
        // The wait cursor is switched off on the failing path too, and before the message, so that
        // the user does not answer the box under an hourglass.
        HourglassOff();
        // The write failed: report it and keep the user with the edits.
        AppMsgBox(e.text(), vbOKOnly | vbExclamation);
        return {SaveOutcome::Invalid};
    }
    switch (result.outcome) {
    case AccountSaveOutcome::NoRight:
        m_services.refuse(result.right);
        return {SaveOutcome::NoRight};
    case AccountSaveOutcome::Invalid:
        AppMsgBox(result.refusal.message, vbOKOnly, result.refusal.title);
        focusBox(result.refusal);
        return {SaveOutcome::Invalid};
    // Passed on without a message or a change of focus, unlike the two cases above.
    case AccountSaveOutcome::Refused:
        return {SaveOutcome::Refused};
    case AccountSaveOutcome::Saved:
        break;
    }
    return {SaveOutcome::Saved, result.othersKept};
}

void Accounts::recordWritten(bool firstSave)
{
    // The number is stored without the blanks around it: the box shows it so.
    if (txtNumber->text() != m_account.fields.number) {
        // Setting the box sends textChanged. Without the scope, a number typed as " 1234 " and
        // shown again as "1234" would mark the account changed right after it was saved.
        const recordview::LoadingScope loading(m_session);
        txtNumber->setText(m_account.fields.number);
    }
    // The rest turns a new-account form into that of an existing account. A later save finds these
    // things already done.
    if (!firstSave)
        return;
    btnCalc->setEnabled(true);
    // Until now the rights came from the contact chosen in the client field; with a row in place
    // they come from m_account.client.
    HandleAccess();
    // The user fields are the first rows a new account gets.
    CheckLoad(AccountTab::UserFields);
    LoadExtras(AccountId, false);
    EnableHasAccount(true);
}

bool Accounts::mayDelete()
{
    const Right right = accountRight(AccountRight::CreateDelete, m_account.client);
    return m_services.requireRight(right);
}

recordview::DeleteQuestion Accounts::deleteQuestion() const
{
    return {QStringLiteral("Are you sure you want to delete this account, including ALL information (ie. "
                          "transactions, related contacts, balance history) associated with it?")};
}

// mayDelete tests the right as well, but DeleteAccount can still answer NoRight, so that case is
// reported here. A database error gives Failed, which the caller can tell apart from a refusal.
recordview::DeleteOutcome Accounts::removeRecord()
{
    AccountDeleteResult result;
    try {
        HourglassOn();
        result = DeleteAccount(m_services.db, m_services.access, m_services.stamps, m_services.recent, AccountId);
        HourglassOff();
    } catch (const DbError& e) {
        HourglassOff();
        AppMsgBox(QStringLiteral("The account could not be deleted.\n\n") + e.text(), vbOKOnly | vbExclamation);
        return recordview::DeleteOutcome::Failed;
    }
    if (result.outcome == AccountDeleteOutcome::NoRight) {
        m_services.refuse(result.right);
        return recordview::DeleteOutcome::NoRight;
    }
    return recordview::DeleteOutcome::Deleted;
}

void Accounts::recordRemoved()
{
    // The trades went with the account: nothing is left to recalculate.
    clearTradeChanges();
    btnCalc->setEnabled(false);
}

// Works out the account's values as of today and puts them in the boxes without writing the row.
// The debt balance is the one amount taken from the form, so it alone is checked; the other five
// boxes are overwritten and what they held does not matter.
void Accounts::calculateValues()
{
    if (AccountId == 0 || !amountsHeld({txtDebtBalance}))
        return;
    // The day is read once, so the calculation and the As Of date agree even if midnight passes
    // while it runs.
    const QDate today = m_services.today();
    HourglassOn();
    AccountValuesResult result;
    try {
        result = CalculateAccountValues(m_services.db, m_services.choices, m_services.access.visibility(),
                                        AccountId, today, amountIn(txtDebtBalance));
    } catch (const DbError& e) {
        // A database error is turned into a Failed result, so it follows the same path as a failed
        // calculation: the hourglass goes off, the engine's messages are shown, and then this
        // text.
        result.outcome = AccountValuesOutcome::Failed;
        result.message = e.text();
    }
    HourglassOff();
    positions::showEngineMessages(result.engineMessages);
    if (result.outcome != AccountValuesOutcome::Calculated) {
        // An outcome without a message ends quietly, and the boxes keep their earlier amounts.
        if (!result.message.isEmpty())
            AppMsgBox(result.message, vbOKOnly | vbExclamation);
        return;
    }
    // The value fields mark the record changed; the values reach the row with the next save.
    showAmount(txtMarketVal, result.values.marketValue);
    // Going through showAmount keeps the calculated amounts exact: a save that follows stores them
    // in full, not the two decimals on screen.
    showAmount(txtLongValue, result.values.longValue);
    showAmount(txtShortValue, result.values.shortValue);
    showAmount(txtMMAmount, result.values.moneyFundValue);
    showAmount(txtFreeCash, result.values.cash);
    txtAsOfDate->setText(QDateTime(today, QTime(0, 0)));
    // Set outright because the As Of box is not connected to markChanged: if the amounts come out
    // as they were, the new date still has to be saved.
    m_session.setChanged(true);
}

// ---- the child window's members ---------------------------------------------------------------

void Accounts::tbLoad(int, const QVariant&, const QVariant&)
{
    HandleAccess();
}

recordview::RecordCommandLayout Accounts::accountCommandLayout() const
{
    recordview::RecordCommandLayout layout;
    layout.menuTitle = QStringLiteral("&Account");
    // Slots 9 and 10 stay hidden.
    layout.menu = recordview::recordViewMenu();
    layout.menu << recordview::recordViewListMenu();
    layout.buttons = recordview::recordViewButtons(QStringLiteral("Account"));
    layout.recordKeys = {QStringLiteral("Delete"), QStringLiteral("Properties")};
    // The merge commands depend on the print flag service, the same one that otherKey needs to act
    // on the Flagged key.
    recordview::addMergeCommands(layout, bool(m_services.setPrintFlag));
    layout.listType = catalog::ltAccounts;
    layout.reportGroup = int(reports::ReportGroupKind::Account);
    using shell::AutoStepCode;
    // These are the codes runStep has a case for. A new step has to be added in both places, since
    // runStep stops the run on a code it does not know.
    layout.stepCodes = {int(AutoStepCode::Lookup),           int(AutoStepCode::New),
                        int(AutoStepCode::ChangeFolder),     int(AutoStepCode::AddRelatedPerson),
                        int(AutoStepCode::PostTrade),        int(AutoStepCode::Message)};
    return layout;
}

// Carries out one step of an automatic run and says how to go on: Next continues, Stopped ends the
// run, and the two waiting outcomes hold it. Steps that work on an account stop when AccountId is
// 0.
recordview::StepOutcome Accounts::runStep(const shell::AutoStep& step)
{
    using shell::AutoStepCode;
    switch (AutoStepCode(step.activity)) {
    case AutoStepCode::Lookup:
        // Only an account found lets the run go on: the steps after it work on it.
        return FindAccount(0, false, false, false, 0) == shell::FindOutcome::Cancelled || AccountId == 0
                   ? recordview::StepOutcome::Stopped
                   : recordview::StepOutcome::Next;
    case AutoStepCode::New:
        // A new account has no id until its first save, and the steps after this one may need it,
        // so the run waits for the save instead of going straight on.
        return newAccount() == recordview::NewOutcome::Started ? recordview::StepOutcome::WaitForSave
                                                               : recordview::StepOutcome::Stopped;
    case AutoStepCode::ChangeFolder:
        return recordview::changeFolderStep(m_pages->tabs(), step);
    case AutoStepCode::AddRelatedPerson:
        // A step on the account shown cannot land on an account nobody chose.
        if (AccountId == 0 || !m_services.addRelatedPerson)
            return recordview::StepOutcome::Stopped;
        m_pages->show(AccountTab::RelatedContacts);
        // The list is filled again only if the service reports that a person was added. The run
        // goes on either way, so a user who cancels does not end it.
        if (m_services.addRelatedPerson(AccountId, step.strfld[0], this) && RelPeople1)
            RelPeople1->ReFill(true, false);
        return recordview::StepOutcome::Next;
    case AutoStepCode::PostTrade:
        // The constructor hides the Activity tab from users without the posting right, so testing
        // its visibility also keeps this step from opening a trade for them.
        if (AccountId == 0 || !tabAccounts->isTabVisible(m_pages->indexOf(AccountTab::Activity)))
            return recordview::StepOutcome::Stopped;
        m_pages->show(AccountTab::Activity);
        // The tab's New button: a new trade of the account in the posting dialog.
        tabButtons.cmdNew->click();
        return recordview::StepOutcome::Next;
    case AutoStepCode::Message:
        return recordview::StepOutcome::Wait;
    default:
        break;
    }
    return recordview::StepOutcome::Stopped;
}

// Brings the view up to date when its window becomes active again. Account changes and setup
// changes have separate stamps, so a changed code list alone does not make the grids read again.
void Accounts::tbActivate()
{
    m_commands->tbActivate();
    if (m_session.stamp().moved()) {
        // A trade posted from elsewhere in the program (Tools, Post) moved this
        // account's cash and last trade day: the view takes them over as after
        // its own trades grid, so that closing it reports no other user.
        tradesChanged();
        // Unbinding only marks these tabs as not filled, so their rows are read again when needed.
        for (AccountTab tab : {AccountTab::RelatedContacts, AccountTab::Activity, AccountTab::Balance})
            m_pages->unbind(tab);
        // The user fields are read again too, when shown: a definition or a
        // value changed in another window of the account.
        if (auto* fields = m_pages->content<recordview::UserFieldsTab>(AccountTab::UserFields)) {
            // The tab's content may not exist yet, and then there is nothing to refresh. Where it
            // does, it is told about the definitions before it is unbound, so that the next
            // showing reads both definitions and values.
            fields->definitionsChanged();
            m_pages->unbind(AccountTab::UserFields);
        }
    }
    if (m_setupStamp.moved())
        Resetlists();
    // Comes last, after the tabs have been unbound and the lists refilled, so that it works on the
    // refreshed state.
    LoadExtras(AccountId, true);
}

void Accounts::otherKey(const QString& sKey)
{
    // The flag is set on the account's client, not on the account, so nothing happens while no
    // client is chosen.
    if (sKey == QLatin1String("Flagged") && txtContact->id() != 0 && m_services.setPrintFlag)
        m_services.setPrintFlag(txtContact->id(), txtContact->theName(), this);
}

// Called with false for a new account and with true after a load or a first save. The loop
// includes both RelatedContacts and Positions.
void Accounts::EnableHasAccount(bool bEnable)
{
    // The pages go dark rather than their tabs: choosing the user fields
    // of a new account still says why they cannot be shown.
    for (int tab = int(AccountTab::RelatedContacts); tab <= int(AccountTab::Positions); ++tab)
        tabAccounts->widget(tab)->setEnabled(bEnable);
    // Passing true does not switch the tab buttons back on here; which of them apply depends on
    // the tab shown.
    if (!bEnable)
        tabButtons.disable();
    if (m_commands)
        m_commands->EnableHasRecord(bEnable);
}

void Accounts::cmdBusinessCard_Click()
{
    if (txtContact->id() != 0 && m_services.businessCard)
        m_services.businessCard(txtContact->id(), this);
}

// Can run before the destructor, which calls it again; the second call then finds the cursor
// already released.
void Accounts::EndMe()
{
    // The view goes: its cursor is let go, whatever state it is in.
    m_account.cursor.reset();
}

void Accounts::tbProperties()
{
    // The properties are read through the open cursor, so a new account, or a view whose cursor
    // EndMe has released, shows nothing.
    if (AccountId != 0 && m_account.cursor && m_services.properties)
        m_services.properties(*m_account.cursor, this);
}

} // namespace tavrell::records
