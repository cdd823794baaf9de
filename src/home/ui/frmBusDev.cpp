/*
 * Leads the user through six overlaid group boxes and turns their boxes into one BusDevSettings.
 * The constructor builds the pages in page-number order, loads the user's settings and puts them
 * into the boxes through AssignEm() and AssignEmAdv(). Next and Previous ask nextPage() and
 * previousPage() for a page number that fits the user's rights, and showPage() makes that page the
 * visible one and sets the buttons to match. Finish runs readBoxes() into a copy, saves that copy
 * to the database and only then replaces the shared settings. A count of 0 days stands for a
 * switched-off check throughout.
 */
#include "home/ui/frmBusDev.h"

#include "controls/ui/vText.h"
#include "foundation/AppMsgBox.h"
#include "foundation/CodeLists.h"
#include "foundation/DbError.h"
#include "foundation/FieldFormat.h"
#include "foundation/Session.h"
#include "home/BusDev.h"
#include "foundation/Rights.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

namespace tavrell::home {

namespace {

// Put into a day box whenever its line is switched on by hand; a stored count replaces it on
// loading.
constexpr int DefaultDays = 30;
const QString DefaultAmount = QStringLiteral("1000");
const QString Title = QStringLiteral("Business Development Wizard");

QLabel* wrapped(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

controls::vText* dayBox(const char* name, QWidget* parent)
{
    auto* box = new controls::vText(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setTexttype(FieldType::Number);
    box->setNumberDecimals(0);
    box->setFixedWidth(60);
    return box;
}

/// One line of a page in row `row` of its grid: the check box, "in", the day
/// box and "days."; returns the two labels.
QList<QLabel*> addLine(QGridLayout* grid, int row, const QString& caption, QCheckBox*& check, const char* checkName,
                       controls::vText*& days, const char* boxName)
{
    // The page is found through the grid, so the grid must already be the layout of its group box,
    // as linesPage() makes it. The check and day box go back through the reference parameters,
    // which lets one call fill two members of the dialog.
    QWidget* page = grid->parentWidget();
    check = new QCheckBox(caption, page);
    check->setObjectName(QString::fromLatin1(checkName));
    auto* in = new QLabel(QStringLiteral("in"), page);
    days = dayBox(boxName, page);
    auto* unit = new QLabel(QStringLiteral("days."), page);
    grid->addWidget(check, row, 0);
    grid->addWidget(in, row, 1);
    grid->addWidget(days, row, 2);
    grid->addWidget(unit, row, 3);
    return {in, unit};
}

/// A page of lines: its grid, with `intro` in the first row.
QGridLayout* linesPage(QGroupBox* page, const QString& intro)
{
    auto* grid = new QGridLayout(page);
    // The intro spans all five columns, while a line uses only columns 0 to 3.
    grid->addWidget(wrapped(intro, page), 0, 0, 1, 5);
    // The lines keep to the left: the empty last column takes what is left over.
    grid->setColumnStretch(4, 1);
    return grid;
}

// The captions of the lines below it finish this sentence, so the pages that share it need
// captions that read on from "a new".
const QString NotEntered = QStringLiteral("Notify me when I haven't entered a new...");

// Gives a check box's caption as the user sees it, for use in a message. A single "&" marks the
// shortcut letter and is dropped, a doubled one stands for a real "&": "R&&D &Plan" becomes "R&D
// Plan".
QString plainCaption(const QCheckBox* check)
{
    QString text = check->text();
    // The doubled marks are set aside under a control character first; removing every "&" straight
    // away would lose the real ones too.
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(u'&');
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text;
}

} // namespace

// The database, session and settings are held by reference, so they must outlive the dialog. The
// steps below depend on their order: the boxes exist before they are connected and filled, and
// showPage() comes last because it works on all pages and buttons.
frmBusDev::frmBusDev(DBase& db, const Session& session, BusDevSettings& settings, const QString& projectTerm,
                     QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_db(db), m_session(session), m_settings(settings)
{
    setObjectName(QStringLiteral("frmBusDev"));
    setWindowTitle(Title);
    setModal(true);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAutoFillBackground(true);
    Label1->setStyleSheet(QStringLiteral("background-color: #808080;"));
    Label1->setFixedWidth(50);
    // A child of the grey strip, so the position set below counts from the strip's corner and not
    // from the dialog's.
    Image1 = new QLabel(Label1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(QIcon::fromTheme(QStringLiteral("dialog-information"),
                                       style()->standardIcon(QStyle::SP_MessageBoxInformation))
                          .pixmap(32, 32));
    Image1->setGeometry(9, 12, 32, 32);

    // Appends a page, so the order of these calls is the page numbering that nextPage(),
    // previousPage() and showPage() rely on. The name takes the size before the append: the first
    // page is "frameBusDev0", the sixth "frameBusDev5".
    const auto frame = [this](const QString& caption) {
        auto* box = new QGroupBox(caption, this);
        box->setObjectName(QStringLiteral("frameBusDev%1").arg(frameBusDev.size()));
        frameBusDev << box;
        return box;
    };

    // Page 0: the welcome.
    {
        QGroupBox* page = frame(QStringLiteral("Business Development"));
        auto* v = new QVBoxLayout(page);
        v->addWidget(wrapped(QStringLiteral("Business development is designed to help you increase your business by "
                                            "notifying you when certain key elements of your business are not growing.  "
                                            "This wizard will guide you through your configuration options."),
                             page));
        v->addWidget(wrapped(QStringLiteral("Press Next to continue."), page));
        v->addStretch();
    }
    // Page 1: contacts and projects.
    {
        QGridLayout* grid = linesPage(frame(QStringLiteral("Contact/") + projectTerm + QStringLiteral(" Growth")), NotEntered);
        addLine(grid, 1, QStringLiteral("Contact"), chkContact, "chkContact", txtContact, "txtContact");
        const QList<QLabel*> projectLabels = addLine(grid, 2, projectTerm, chkProject, "chkProject", txtProject, "txtProject");
        // Without the right the project line is hidden but still exists. It is loaded and read
        // like the others, so a count stored earlier passes through Finish unchanged.
        if (!m_session.Rights(Right::Projects)) {
            chkProject->hide();
            txtProject->hide();
            for (QLabel* l : projectLabels)
                l->hide();
        }
        grid->setRowStretch(3, 1);
    }
    // Page 2: billing and income.
    {
        // A group box title treats "&" as a shortcut mark too; the doubled one shows as a single
        // "&".
        QGroupBox* page = frame(QStringLiteral("Billing && Income"));
        QGridLayout* grid = linesPage(page, NotEntered);
        addLine(grid, 1, QStringLiteral("Charge"), chkCharge, "chkCharge", txtCharge, "txtCharge");
        addLine(grid, 2, QStringLiteral("Invoice, TimeSheet, or Sale"), chkInvoice, "chkInvoice", txtInvoice, "txtInvoice");
        addLine(grid, 3, QStringLiteral("Payment"), chkPayment, "chkPayment", txtPayment, "txtPayment");
        grid->addWidget(wrapped(QStringLiteral("Notify me when I've..."), page), 4, 0, 1, 4);
        chkBilling = new QCheckBox(QStringLiteral("Added Billable Charges Totaling Less Than"), page);
        chkBilling->setObjectName(QStringLiteral("chkBilling"));
        txtBillingAmount = new controls::vText(page);
        txtBillingAmount->setObjectName(QStringLiteral("txtBillingAmount"));
        txtBillingAmount->setTexttype(FieldType::Currency);
        txtBillingAmount->setNumberDecimals(2);
        txtBillingAmount->setFixedWidth(90);
        grid->addWidget(chkBilling, 5, 0, 1, 2);
        grid->addWidget(txtBillingAmount, 5, 2, 1, 2);
        // The billing check needs an amount as well as a day count, so it takes two rows: the
        // amount beside the check box in row 5, the days in a row of their own below it.
        auto* over = new QHBoxLayout;
        over->addWidget(new QLabel(QStringLiteral("over the last "), page));
        txtBillingDays = dayBox("txtBillingDays", page);
        over->addWidget(txtBillingDays);
        over->addWidget(new QLabel(QStringLiteral("days."), page));
        over->addStretch();
        grid->addLayout(over, 6, 0, 1, 4);
        grid->setRowStretch(7, 1);
    }
    // Page 3: accounts and trades.
    {
        QGridLayout* grid = linesPage(frame(QStringLiteral("Accounts and Trades")), NotEntered);
        addLine(grid, 1, QStringLiteral("Account"), chkAccount, "chkAccount", txtAccount, "txtAccount");
        addLine(grid, 2, QStringLiteral("Trade"), chkTrade, "chkTrade", txtTrade, "txtTrade");
        grid->setRowStretch(3, 1);
    }
    // Page 4: marketing.
    {
        QGroupBox* page = frame(QStringLiteral("Marketing"));
        QGridLayout* grid = linesPage(page, QStringLiteral("Notify me when I haven't created or re-populated a..."));
        addLine(grid, 1, QStringLiteral("List"), chkList, "chkList", txtList, "txtList");
        grid->addWidget(wrapped(QStringLiteral("Notify me when I haven't..."), page), 2, 0, 1, 4);
        addLine(grid, 3, QStringLiteral("Called a list"), chkCalled, "chkCalled", txtCalled, "txtCalled");
        addLine(grid, 4, QStringLiteral("Mailed a list"), chkMailed, "chkMailed", txtMailed, "txtMailed");
        addLine(grid, 5, QStringLiteral("E-mailed a list"), chkEmailed, "chkEmailed", txtEmailed, "txtEmailed");
        grid->setRowStretch(6, 1);
    }
    // Page 5: whose records.
    {
        QGroupBox* page = frame(QStringLiteral("Managerial Access"));
        auto* v = new QVBoxLayout(page);
        v->addWidget(wrapped(QStringLiteral("You have access to employees other than yourself.  Would you like to check "
                                            "for the previously selected options for your information only or for "
                                            "everyone that you have access to?"),
                             page));
        auto* group = new QButtonGroup(page);
        const QString captions[] = {QStringLiteral("Personal:  Mine only"),
                                    QStringLiteral("Managerial:  Everyone I have acccess to")};
        // The index is the value kept in Style: 0 for the user's own records, 1 for everyone's.
        // readBoxes() and the loading below count on this order.
        for (int i = 0; i < 2; ++i) {
            auto* option = new QRadioButton(captions[i], page);
            option->setObjectName(QStringLiteral("optAccess%1").arg(i));
            group->addButton(option, i);
            v->addWidget(option);
            optAccess << option;
        }
        v->addStretch();
    }

    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdPrev = new QPushButton(QStringLiteral("&Previous"), this);
    cmdPrev->setObjectName(QStringLiteral("cmdPrev"));
    cmdNext = new QPushButton(QStringLiteral("&Next"), this);
    cmdNext->setObjectName(QStringLiteral("cmdNext"));
    cmdFinish = new QPushButton(QStringLiteral("&Finish"), this);
    cmdFinish->setObjectName(QStringLiteral("cmdFinish"));
    // With auto-default left on, whichever button has the focus would answer Enter. Switched off,
    // Enter goes to the one default button, which showPage() moves from Next to Finish on the last
    // page.
    for (QPushButton* b : {cmdCancel, cmdPrev, cmdNext, cmdFinish})
        b->setAutoDefault(false);
    cmdPrev->setEnabled(false);
    cmdFinish->setEnabled(false);
    cmdNext->setDefault(true);

    // Every page stands in the same spot; only the current one shows.
    auto* pages = new QGridLayout;
    for (QGroupBox* page : std::as_const(frameBusDev))
        pages->addWidget(page, 0, 0);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdCancel);
    buttons->addStretch();
    buttons->addWidget(cmdPrev);
    buttons->addWidget(cmdNext);
    buttons->addWidget(cmdFinish);
    auto* right = new QVBoxLayout;
    right->addLayout(pages, 1);
    right->addLayout(buttons);
    auto* outer = new QHBoxLayout(this);
    outer->addWidget(Label1);
    outer->addLayout(right, 1);

    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdNext, &QPushButton::clicked, this, &frmBusDev::cmdNext_Click);
    connect(cmdPrev, &QPushButton::clicked, this, &frmBusDev::cmdPrev_Click);
    connect(cmdFinish, &QPushButton::clicked, this, &frmBusDev::cmdFinish_Click);
    // The lines that have only a day box. Billing is connected on its own below, as its amount box
    // has to follow the check as well.
    const std::pair<QCheckBox*, controls::vText*> lines[] = {
        {chkContact, txtContact}, {chkProject, txtProject}, {chkCharge, txtCharge}, {chkInvoice, txtInvoice},
        {chkPayment, txtPayment}, {chkAccount, txtAccount}, {chkTrade, txtTrade},   {chkList, txtList},
        {chkCalled, txtCalled},   {chkMailed, txtMailed},   {chkEmailed, txtEmailed}};
    // The signal is clicked, which a user's click sends and setChecked() does not; that is why
    // AssignEm() calls EnableEm() itself. The pointers are copied into the lambda because the
    // loop's variables are gone when it runs.
    for (const auto& [check, days] : lines)
        connect(check, &QCheckBox::clicked, this, [this, check = check, days = days] { EnableEm(check, days); });
    connect(chkBilling, &QCheckBox::clicked, this, [this] { EnableEmAdv(chkBilling, txtBillingDays, txtBillingAmount); });

    // The page from the session's settings.
    m_settings.LoadBusDevSettings(m_db, m_session.userId());
    const BusDevSettings& s = m_settings;
    AssignEm(s.Contacts, chkContact, txtContact);
    AssignEm(s.Projects, chkProject, txtProject);
    AssignEm(s.Lists, chkList, txtList);
    AssignEm(s.maillist, chkMailed, txtMailed);
    AssignEm(s.CallList, chkCalled, txtCalled);
    AssignEm(s.emaillist, chkEmailed, txtEmailed);
    AssignEm(s.Accounts, chkAccount, txtAccount);
    AssignEm(s.trades, chkTrade, txtTrade);
    AssignEm(s.charge, chkCharge, txtCharge);
    AssignEm(s.Invoice, chkInvoice, txtInvoice);
    AssignEm(s.payment, chkPayment, txtPayment);
    AssignEmAdv(s.billdays, chkBilling, txtBillingDays, txtBillingAmount, s.billamount.toString(2));
    // Any Style other than 1 selects the personal option, so one of the two is chosen from the
    // start.
    optAccess.value(s.Style == 1 ? 1 : 0)->setChecked(true);

    showPage(0);
    // Fixed after the first page is shown, with 520 by 330 as the least size; the dialog then
    // keeps its size from page to page.
    setFixedSize(sizeHint().expandedTo(QSize(520, 330)));
}

frmBusDev::~frmBusDev() = default;

void frmBusDev::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Ends a wait cursor that is still up when the wizard appears, so the user does not meet it
    // with an hourglass.
    HourglassOff();
}

// Page 2 needs the billing right and page 3 the accounts right, so a step forward from page 1 or 2
// passes over what the user may not see. From page 1 a user with accounts but no billing goes to
// 3; one with neither goes to 4.
int frmBusDev::nextPage(int page, const Session& session)
{
    const bool accounts = session.Rights(Right::Accounts);
    const bool billing = session.Rights(Right::BillingAccounts);
    // Must be tested before the billing test alone: that one is true here too and would lead to
    // page 3, which needs the accounts right.
    if (page == 1 && !billing && !accounts)
        return 4;
    if (page == 1 && !billing)
        return 3;
    // Page 3 is passed over; without the marketing right page 4 is as well, and the step ends on
    // the last page.
    if (page == 2 && !accounts)
        return session.Rights(Right::ListsAndMarketing) ? 4 : 5;
    // The upper bound keeps a step from page 5 on page 5.
    return std::min(page + 1, 5);
}

// The way back over the billing and accounts pages. From page 4 a user with neither right goes to
// 1, one with billing only to 2; from page 3 a user without billing goes to 1.
int frmBusDev::previousPage(int page, const Session& session)
{
    const bool accounts = session.Rights(Right::Accounts);
    const bool billing = session.Rights(Right::BillingAccounts);
    // Tested before the accounts test alone, which would also match and send a user without the
    // billing right to page 2.
    if (page == 4 && !billing && !accounts)
        return 1;
    if (page == 3 && !billing)
        return 1;
    if (page == 4 && !accounts)
        return 2;
    return std::max(page - 1, 0);
}

// Runs on a click and, through AssignEm(), on loading. A typed number does not survive switching
// the line off and on: 45 becomes 0, then 30.
void frmBusDev::EnableEm(QCheckBox* check, controls::vText* days)
{
    if (check->isChecked()) {
        days->setFieldEnabled(true);
        days->setText(DefaultDays);
    } else {
        days->setText(0);
        days->setFieldEnabled(false);
    }
}

// Switching the line back on also resets the amount: 250 stays in the disabled box while the line
// is off, but turns into 1000 when it is checked again.
void frmBusDev::EnableEmAdv(QCheckBox* check, controls::vText* days, controls::vText* amount)
{
    if (check->isChecked()) {
        days->setFieldEnabled(true);
        days->setText(DefaultDays);
        amount->setText(DefaultAmount);
        amount->setFieldEnabled(true);
    } else {
        days->setText(0);
        days->setFieldEnabled(false);
        amount->setFieldEnabled(false);
    }
}

// The stored count must be written last, because EnableEm() puts its own number in the box. For 14
// the line is checked, the box gets 30 and then 14; for 0 it is unchecked and shows 0.
void frmBusDev::AssignEm(int nVal, QCheckBox* check, controls::vText* days)
{
    check->setChecked(nVal != 0);
    EnableEm(check, days);
    days->setText(nVal);
}

void frmBusDev::AssignEmAdv(int nVal, QCheckBox* check, controls::vText* days, controls::vText* amount,
                            const QString& amountText)
{
    check->setChecked(nVal != 0);
    EnableEmAdv(check, days, amount);
    days->setText(nVal);
    // With the line off the box shows 0, whatever amount was passed in; with it on, the amount
    // replaces the default that EnableEmAdv() has just written.
    amount->setText(nVal != 0 ? amountText : QStringLiteral("0"));
}

// The one place that changes nPage, so the visible page, the enabled buttons and the Enter key
// always agree. A page number out of range is brought to the nearest existing page.
void frmBusDev::showPage(int page)
{
    nPage = std::clamp(page, 0, int(frameBusDev.size()) - 1);
    for (int i = 0; i < frameBusDev.size(); ++i)
        frameBusDev[i]->setVisible(i == nPage);
    const bool last = nPage == int(frameBusDev.size()) - 1;
    cmdPrev->setEnabled(nPage != 0);
    cmdNext->setEnabled(!last);
    cmdFinish->setEnabled(last);
    cmdFinish->setDefault(last);
    cmdNext->setDefault(!last);
}

void frmBusDev::cmdNext_Click()
{
    showPage(nextPage(nPage, m_session));
}

void frmBusDev::cmdPrev_Click()
{
    showPage(previousPage(nPage, m_session));
}

// Finds the page by ancestry, so a box needs only to sit somewhere inside its group box. For a
// widget on none of the pages it gives the current page, and showPage() then changes nothing.
int frmBusDev::pageOf(QWidget* box) const
{
    for (int i = 0; i < frameBusDev.size(); ++i)
        if (frameBusDev[i]->isAncestorOf(box))
            return i;
    return nPage;
}

// May return false with some fields already written, so the caller must pass a copy and drop it on
// failure.
bool frmBusDev::readBoxes(BusDevSettings& read)
{
    const auto refuse = [this](QWidget* box, const QString& text) {
        // The page comes first, since a box on a hidden page cannot take the focus and the message
        // should appear over the box it names.
        showPage(pageOf(box));
        AppMsgBox(text, vbExclamation | vbOKOnly, Title);
        box->setFocus();
        return false;
    };
    const auto days = [&](QCheckBox* check, controls::vText* box, int& value) {
        // The box of a switched-off line is not read at all, so nothing in it can hold up Finish.
        // A checked line with 0 typed is accepted and stored as 0, so it comes up unchecked next
        // time.
        if (!check->isChecked()) {
            value = 0;
            return true;
        }
        const std::optional<int> typed = BusDevDays(box->displayText());
        if (!typed)
            return refuse(box, plainCaption(check) + QStringLiteral(": the days must be a whole number from 0 to ")
                                   + FormatFieldValue(MaxBusDevDays, FieldType::Number, 0) + u'.');
        value = *typed;
        return true;
    };
    // Goes in step with the list of fields below: entry i here is read into entry i there, so a
    // new line must be added at the same place in both and to the loop's count. The order also
    // decides which wrong box is named first: List on page 4 comes before Charge on page 2.
    const std::pair<QCheckBox*, controls::vText*> order[] = {
        {chkContact, txtContact}, {chkProject, txtProject}, {chkList, txtList},       {chkMailed, txtMailed},
        {chkCalled, txtCalled},   {chkEmailed, txtEmailed}, {chkAccount, txtAccount}, {chkTrade, txtTrade},
        {chkCharge, txtCharge},   {chkInvoice, txtInvoice}, {chkPayment, txtPayment}, {chkBilling, txtBillingDays}};
    int* values[] = {&read.Contacts, &read.Projects, &read.Lists,  &read.maillist, &read.CallList, &read.emaillist,
                     &read.Accounts, &read.trades,   &read.charge, &read.Invoice,  &read.payment,  &read.billdays};
    for (int i = 0; i < 12; ++i)
        if (!days(order[i].first, order[i].second, *values[i]))
            return false;
    // The amount is kept with the line off, as it stands in its box; an
    // amount that could not be read is of no use to a switched-off check.
    const std::optional<Currency> amount = BusDevAmount(txtBillingAmount->displayText());
    if (chkBilling->isChecked() && !amount)
        return refuse(txtBillingAmount, plainCaption(chkBilling) + QStringLiteral(": the amount must be 0 or more."));
    read.billamount = amount.value_or(Currency());
    read.Style = optAccess.value(1)->isChecked() ? 1 : 0;
    return true;
}

// Starts from the current settings, so a field that no page shows keeps its value.
void frmBusDev::cmdFinish_Click()
{
    BusDevSettings read = m_settings;
    if (!readBoxes(read))
        return;
    try {
        // Lives only inside the try block, so the cursor is back to normal before a failure is
        // shown.
        WaitCursor wait;
        SaveBusDevSettings(m_db, m_session.userId(), read);
    } catch (const DbError& e) {
        AppMsgBox(e.text(), vbExclamation | vbOKOnly, Title);
        return;
    }
    // Reached only after the save succeeded; a failed save returns above and leaves the shared
    // settings as they were.
    m_settings = read;
    accept();
}

} // namespace tavrell::home
