/*
 * Shows one contact and lets the user edit, save, mail and delete it, and carries out automation
 * steps on it. m_client holds the values being edited and m_loaded the contact as it was read; the
 * handlers write edits into m_client and mark the session changed, and saveRecord passes both to
 * SaveContact. Code that fills the boxes runs with the session's loading flag on, because the
 * handlers use that flag to tell it from typing. The rights asked for depend on the contact's
 * type, so HandleAccess has to run after m_client was replaced.
 */
#include "contacts/ui/Contacts.h"
#include "recordview/ui/UserFieldsTab.h"
#include "shell/ui/RecordViewParts.h"
#include "shell/ui/EmployeeBoxes.h"

#include "contacts/Automation.h"
#include "recordview/AutoSteps.h"
#include "recordview/ListMode.h"
#include "contacts/PersonName.h"
#include "contacts/ui/ContactMail.h"
#include "contacts/ui/ContactPicture.h"
#include "contacts/ui/frmAddress.h"
#include "recordview/ui/CodeListResets.h"
#include "recordview/ui/frmLoadedList.h"
#include "reports/model/ReportKinds.h"
#include "contacts/ui/frmName.h"
#include "recordview/ui/frmWalk.h"
#include "controls/ui/LUText.h"
#include "controls/ui/ShownText.h"
#include "controls/ui/UDF.h"
#include "controls/ui/genGrid.h"
#include "foundation/PlainTip.h"
#include "foundation/ui/AutoCapitalize.h"
#include "foundation/AppMsgBox.h"
#include "foundation/ChangeStamps.h"
#include "foundation/CodeLists.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/DocumentOpener.h"
#include "foundation/RecSet.h"
#include "foundation/Vocabulary.h"
#include "foundation/Session.h"
#include "foundation/ui/ChoiceControls.h"
#include "foundation/ui/WidgetHelpers.h"
#include "shell/DocumentLink.h"
#include "shell/OwnerFiles.h"
#include "shell/RecentLists.h"
#include "shell/RecordAccess.h"
#include "foundation/Rights.h"
#include "shell/TextParsing.h"
#include "shell/ui/frmChoices.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace tavrell::contacts {


namespace {

constexpr int HelpContext = 157;
// These widths limit what may be typed, in characters. They are no limit on stored values, which
// can be longer.
constexpr int NameWidth = 80;
constexpr int FieldWidth = 60;
constexpr int PhoneWidth = 30;

QString contactCaption(const QString& name)
{
    return QStringLiteral("Contact - ") + name;
}


// Drawn on a transparent 16 by 16 pixmap: for e-mail a rectangle with two lines meeting at (8, 9)
// like the flap of an envelope, otherwise one filled rounded bar. showPhoneBox asks for it again
// whenever it fills a box.
QIcon phoneIcon(bool email)
{
    QPixmap pix(16, 16);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x30, 0x50, 0x90), 1.5));
    if (email) {
        p.drawRect(QRectF(1.5, 3.5, 13, 9));
        p.drawLine(QPointF(1.5, 3.5), QPointF(8, 9));
        p.drawLine(QPointF(14.5, 3.5), QPointF(8, 9));
    } else {
        p.setBrush(QColor(0x30, 0x50, 0x90));
        p.drawRoundedRect(QRectF(5, 1.5, 6, 13), 1.5, 1.5);
    }
    return QIcon(pix);
}

} // namespace

// The initialisers after m_services read the member and not the parameter, which has been moved
// from by then. This works only while m_services is declared before them in the class, since
// members are built in the order of their declaration.
Contacts::Contacts(ContactsServices services, QWidget* parent)
    : QWidget(parent), m_services(std::move(services)),
      m_session(*this, RecordKind::Contact, ChangeKind::Contacts, m_client.ID, m_services.stamps, m_services.recent),
      m_stampUdf(m_services.stamps, ChangeKind::ContactUserFields), m_stampAccounts(m_services.stamps, ChangeKind::Accounts),
      m_stampProjects(m_services.stamps, ChangeKind::Projects), m_stampBilling(m_services.stamps, ChangeKind::Billing),
      m_stampSetup(m_services.stamps, ChangeKind::Setup)
{
    // The commands have to exist before the session gets its hooks: the hooks are taken from them,
    // and the lambdas below call them.
    m_commands = makeCommands();
    recordview::RecordSessionHooks sessionHooks = m_commands->sessionHooks(m_services.pickContact);
    // Contact lists step by list member: the navigator follows the history's entry.
    sessionHooks.markMember = [this](int) {
        if (m_commands->isListMode())
            m_commands->markCurrentMember();
    };
    sessionHooks.recordSaved = [this] { emit contactSaved(); };
    m_session.setHooks(std::move(sessionHooks));
    m_recordSession = &m_session;
    // The session's hook emits contactSaved, and the view's own commands hear of a save through
    // the same signal as any listener outside.
    connect(this, &Contacts::contactSaved, this, [this] { m_commands->recordSaved(); });
    HourglassOn();
    buildHeader();
    buildPanels();
    for (QWidget* w : std::initializer_list<QWidget*>{txtAddress, lstFiles, txtEmployee, cmbAddress, cmbPersonType, tabContacts})
        setHelpContext(w, HelpContext);

    // The header's handlers return at once while the session is loading, so what the program puts
    // into the boxes is not taken for an edit of the user's.
    m_session.setLoading(true);
    LoadChoices(m_services.choices, QStringLiteral("persontypes"), false, true, true, cmbPersonType,
                m_services.hasRight(Right::ModifySetupConfiguration));
    m_session.setLoading(false);
    HourglassOff();
    // No contact is shown yet; loadRecord switches the panels on when one is loaded, and
    // recordWritten when a new one has been saved.
    EnableHasContact(false);
}

// The clean-up runs in the destructor's body because the members and child widgets it reads still
// exist there; they are destroyed only after the body ends.
Contacts::~Contacts()
{
    EndMe();
}

void Contacts::EndMe()
{
    // The step window and the navigator belong to the main window: they
    // must not outlive the view they call.
    m_commands->release();
    storePresentation();
}

// ---- building ------------------------------------------------------------------------------

void Contacts::buildHeader()
{
    // The grid has six columns. The name and the company stretch over columns 1 to 3, owner and
    // type stand in 4 and 5, and nickname and tax id share row 2. Below, in rows 3 to 6, the
    // address fills the four left columns and the phones the two right ones.
    auto* header = new QGridLayout;
    header->setHorizontalSpacing(8);
    header->setVerticalSpacing(4);

    cmdName = new QPushButton(QStringLiteral("&Name..."), this);
    cmdName->setToolTip(QStringLiteral("Edit the parts of the name and the salutation"));
    txtName = new QLineEdit(this);
    txtName->setMaxLength(NameWidth);
    auto* ownerLabel = new QLabel(QStringLiteral("&Owner"), this);
    txtEmployee = new controls::LUText(m_services.db, this);
    txtEmployee->setLookuptype(controls::LookupKind::Employee);
    ownerLabel->setBuddy(txtEmployee);
    auto* typeLabel = new QLabel(QStringLiteral("T&ype"), this);
    cmbPersonType = new QComboBox(this);
    typeLabel->setBuddy(cmbPersonType);
    header->addWidget(cmdName, 0, 0);
    header->addWidget(txtName, 0, 1, 1, 3);
    header->addWidget(ownerLabel, 0, 4);
    header->addWidget(txtEmployee, 0, 5);
    header->addWidget(typeLabel, 1, 4);
    header->addWidget(cmbPersonType, 1, 5);

    const QStringList fieldLabels{QStringLiteral("Company"), QStringLiteral("N&ickname"), QStringLiteral("&SSN/Tax ID")};
    // Index 0, the company, gets row 1 to itself; 1 and 2 go side by side into row 2, with their
    // labels in columns 0 and 2. The same index reaches fieldEdited, which maps it to Field1,
    // Field2 and Field3 of m_client, so reordering the labels means changing that mapping and
    // AssignClient too.
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(fieldLabels[i], this);
        txtField[size_t(i)] = new QLineEdit(this);
        txtField[size_t(i)]->setMaxLength(FieldWidth);
        label->setBuddy(txtField[size_t(i)]);
        // textEdited fires for the user's typing and not for setText, unlike textChanged.
        connect(txtField[size_t(i)], &QLineEdit::textEdited, this, [this, i](const QString& t) { fieldEdited(i, t); });
        const int row = i == 0 ? 1 : 2;
        const int col = i == 0 ? 0 : (i == 1 ? 0 : 2);
        if (i == 0) {
            header->addWidget(label, 1, 0);
            header->addWidget(txtField[0], 1, 1, 1, 3);
        } else {
            header->addWidget(label, row, col);
            header->addWidget(txtField[size_t(i)], row, col + 1);
        }
    }

    cmbAddress = new QComboBox(this);
    // The entries stand in the order of AddressKind: the rest of the view casts the combo's index
    // to that type and back, and takes an address's name for messages from here.
    cmbAddress->addItems({QStringLiteral("Home"), QStringLiteral("Office"), QStringLiteral("Other")});
    txtAddress = new QPlainTextEdit(this);
    // Otherwise Tab would insert a tab character, and the keyboard could not move on from the
    // address to the phones.
    txtAddress->setTabChangesFocus(true);
    // Four lines are what an address can hold: two street lines, the line of city, state and zip,
    // and the country.
    txtAddress->setFixedHeight(txtAddress->fontMetrics().lineSpacing() * 4 + 12);
    // A QPlainTextEdit has no signal for being left, so eventFilter watches for its loss of focus
    // and calls addressLeft.
    txtAddress->installEventFilter(this);
    auto* addressBox = new QVBoxLayout;
    auto* addressTop = new QHBoxLayout;
    cmdAddress = new QPushButton(QStringLiteral("A&ddress..."), this);
    cmdAddress->setToolTip(QStringLiteral("Edit the home, office and other addresses"));
    addressTop->addWidget(cmdAddress);
    addressTop->addWidget(cmbAddress);
    addressTop->addStretch();
    addressBox->addLayout(addressTop);
    addressBox->addWidget(txtAddress);
    header->addLayout(addressBox, 3, 0, 4, 4);

    auto* phones = new QGridLayout;
    phones->setVerticalSpacing(2);
    for (int box = 0; box < PhoneBoxCount; ++box) {
        auto* button = new QToolButton(this);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setPopupMode(QToolButton::MenuButtonPopup);
        button->setMinimumWidth(110);
        auto* menu = new QMenu(button);
        // The loop counter doubles as the PhoneKind value that phoneKindChosen stores. The
        // captions matter as well: SetPhoneByType finds the number's slot from the caption on the
        // button, so phoneKindByLabel must be able to map each one back.
        for (int k = 0; k < PhoneKindCount; ++k) {
            QAction* item = menu->addAction(phoneKindLabel(PhoneKind(k)));
            connect(item, &QAction::triggered, this, [this, box, k] { phoneKindChosen(box, k); });
        }
        button->setMenu(menu);
        connect(button, &QToolButton::clicked, this, [this, box] { phoneButtonClicked(box); });
        auto* edit = new QLineEdit(this);
        edit->setMaxLength(PhoneWidth);
        // Leaving the box runs phoneLeft through eventFilter. The number is formatted only then,
        // because changing it at each keystroke would disturb the typing.
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::textEdited, this, [this, box](const QString& t) { phoneEdited(box, t); });
        tbPhones[size_t(box)] = button;
        txtPhone[size_t(box)] = edit;
        phones->addWidget(button, box, 0);
        phones->addWidget(edit, box, 1);
    }
    header->addLayout(phones, 3, 4, 4, 2);
    header->setColumnStretch(1, 2);
    header->setColumnStretch(3, 1);
    header->setColumnStretch(5, 2);

    connect(cmdName, &QPushButton::clicked, this, &Contacts::editName);
    connect(cmdAddress, &QPushButton::clicked, this, &Contacts::editAddresses);
    connect(txtName, &QLineEdit::textEdited, this, &Contacts::nameEdited);
    // nameEdited keeps m_client current while the user types; nameLeft, on Enter or loss of focus,
    // is the point where the session may save.
    connect(txtName, &QLineEdit::editingFinished, this, &Contacts::nameLeft);
    connect(txtEmployee, &controls::LUText::Changed, this, &Contacts::ownerChanged);
    // activated fires only for a choice the user makes, and also when the current entry is chosen
    // again. The address combo's currentIndexChanged fires for changes made by code too, which is
    // why addressKindChosen has to work during loading as well.
    connect(cmbPersonType, qOverload<int>(&QComboBox::activated), this, &Contacts::personTypeChosen);
    connect(cmbAddress, qOverload<int>(&QComboBox::currentIndexChanged), this, &Contacts::addressKindChosen);
    connect(txtAddress, &QPlainTextEdit::textChanged, this, &Contacts::addressEdited);

    // Down the left column, then the phones, then owner and type.
    QList<QWidget*> order{txtName, txtField[0], txtField[1], txtField[2], cmbAddress, txtAddress};
    for (int box = 0; box < PhoneBoxCount; ++box)
        order << txtPhone[size_t(box)];
    order << txtEmployee << cmbPersonType;
    // Each call places one widget after another, so the pairs have to be linked from the front of
    // the chain to its end.
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(6, 6, 6, 6);
    // The window may be made as small as the user likes: the layout squeezes
    // what it can and clips the rest, it never refuses a size.
    main->setSizeConstraint(QLayout::SetNoConstraint);
    main->addLayout(header);
}



// ---- the child window's members ---------------------------------------------------------------

void Contacts::tbLoad(int, const QVariant&, const QVariant&)
{
    // Names the files tab after the areas the user may open, and the first branch that fits wins.
    // With all three rights the tab names accounts and projects; billing accounts are named only
    // for a user with the projects right and without the accounts right. In these captions "&&"
    // shows as a plain ampersand, while a single one marks the shortcut letter.
    const bool projects = m_services.hasRight(Right::Projects);
    const bool accounts = m_services.hasRight(Right::Accounts);
    const bool billing = m_services.hasRight(Right::BillingAccounts);
    const QString p = QStringLiteral("Projects");
    QString files;
    if (projects && accounts)
        files = QStringLiteral(" &Accounts, ") + p + QStringLiteral(", && Comments");
    else if (projects && billing)
        files = QStringLiteral(" &Billing Accounts, ") + p + QStringLiteral(", && Comments");
    else if (projects)
        files = QStringLiteral(" ") + p + QStringLiteral(" && Comments");
    else if (accounts)
        files = QStringLiteral(" &Accounts && Comments");
    else
        files = QStringLiteral(" &Accounts &&  Comments");
    tabContacts->setTabText(tabContacts->indexOf(m_panelPages[FilesPanel]), files);
    // The owner box starts on the current user. The loading flag keeps ownerChanged from marking a
    // change and reloading the panels for it.
    m_session.setLoading(true);
    txtEmployee->setId(m_services.access.userId());
    m_session.setLoading(false);
    restorePresentation();
}

void Contacts::GoMenu(shell::ActionMenus& menus)
{
    // Kept so that showPresentationState can move the check marks later, when the presentation is
    // switched from the toolbar and no menu is being built.
    m_menus = menus;
    m_commands->GoMenu(menus);
    if (menus.mnActions2) {
        menus.mnActions2->setTitle(QStringLiteral("&View"));
        menus.mnActions2->menuAction()->setVisible(true);
    }
    fillNewPopup();
    // The menu may hold more actions than the two presentations need. From index 2 on they get an
    // empty caption and cannot be checked.
    for (int i = 0; i < menus.mnMenu2.size(); ++i) {
        const QString caption = i == 0 ? QStringLiteral("&Snapshot Presentation")
                                : i == 1 ? QStringLiteral("&Folder Presentation")
                                         : QString();
        shell::SetMenuItem(menus.mnMenu2, i, caption, i == 0 ? QStringLiteral("SnapShot") : QStringLiteral("Folder"));
        menus.mnMenu2[i]->setCheckable(i < 2);
    }
    showPresentationState();
}

void Contacts::fillNewPopup()
{
    // Without the Contacts right the rights to the files' areas count for nothing.
    const bool contacts = m_services.hasRight(Right::Contacts);
    const auto held = [&](Right right) { return contacts && m_services.hasRight(right); };
    // The related-contact entry does not count here: without a right to one of the three kinds of
    // files the whole popup stays hidden.
    const bool any = held(Right::Accounts) || held(Right::Projects)
                     || held(Right::BillingAccounts);
    mnLine->setVisible(any);
    mnNewPopup->menuAction()->setVisible(any);
    // The entries below are matched to the popup's actions by position, so a popup with fewer than
    // four actions is left as it is.
    const QList<QAction*> items = mnNewPopup->actions();
    if (!any || items.size() < 4)
        return;
    // An entry not offered is passed on with an empty caption. The keys are the ones otherKey
    // compares, case included, so a key changed here has to be changed there too.
    const struct {
        QString caption;
        const char* key;
        bool shown;
    } newItems[] = {
        {QStringLiteral("New &Account..."), "NewAccount", held(Right::Accounts)},
        {QStringLiteral("&New ") + QString::fromLatin1(Vocabulary::ProjectTerm) + QStringLiteral("..."), "NewProject",
         held(Right::Projects)},
        {QStringLiteral("New &Billing Account..."), "NewBilling", held(Right::BillingAccounts)},
        {QStringLiteral("New &Related Contact..."), "NewRelation", contacts && bool(m_services.editContactRelation)}};
    for (int i = 0; i < 4; ++i)
        shell::SetMenuItem(items, i, newItems[i].shown ? newItems[i].caption : QString(),
                           QString::fromLatin1(newItems[i].key));
}

bool Contacts::reportsOffered() const
{
    const auto& available = m_services.commands.reportsAvailable;
    // The function is tested before it is called, because calling an empty std::function throws.
    // Without that check, or without a way to run file reports, nothing is offered.
    return m_services.fileReports && available && available();
}

bool Contacts::selectionOffered() const
{
    return reportsOffered() && m_services.selectionAvailable && m_services.selectionAvailable();
}

void Contacts::GoTB(QToolBar* tb)
{
    m_commands->GoTB(tb);
    showPresentationState();
}

void Contacts::showPresentationState()
{
    // Button and menu are each updated only if present: the button lookup may give null, and the
    // menu list stays empty until GoMenu has stored it. The method can therefore be called at any
    // time, and both places show the same state of m_snapShot.
    if (QAction* folder = m_commands->button(QStringLiteral("FolderStyle"))) {
        folder->setChecked(!m_snapShot);
        folder->setToolTip(m_snapShot ? QStringLiteral("Folder Style Presentation (Currently Off)")
                                      : QStringLiteral("Folder Style Presentation (Currently On)"));
    }
    if (m_menus.mnMenu2.size() > 1) {
        m_menus.mnMenu2[0]->setChecked(m_snapShot);
        m_menus.mnMenu2[1]->setChecked(!m_snapShot);
    }
}

// Catches up with what was changed elsewhere. Each kind of data has its stamp, and only the panels
// whose stamp moved are unbound before LoadExtras runs. sendEmail calls this too, after a mail was
// handed on.
void Contacts::tbActivate()
{
    m_commands->tbActivate();
    if (m_stampUdf.moved()) {
        for (const Panel panel : {PersonalPanel, FinancialPanel}) {
            if (recordview::UserFieldsTab* fields = userFieldsTab(panel))
                fields->definitionsChanged();
            m_pages->unbind(panel);
        }
    }
    // All three stamps are asked before the condition below. Written inside it, || would stop at
    // the first that moved and leave the others unasked.
    const bool accounts = m_stampAccounts.moved();
    const bool projects = m_stampProjects.moved();
    const bool billing = m_stampBilling.moved();
    if (accounts || projects || billing)
        m_pages->unbind(FilesPanel);
    if (m_stampSetup.moved()) {
        // The order matters: rereadRenamedPersonType looks types up in the combo to tell a rename
        // from another change, so the combo must hold the new list by then.
        Resetlists();
        rereadRenamedPersonType();
    }
    // An activity saved elsewhere (the Tools menu, the planner) may be the
    // contact's next commitment, which the panel's caption names.
    const QVariant scheduleNow = m_services.stamps.GetDataChanged(ChangeKind::Schedule);
    const bool schedule = scheduleNow != m_stampSchedule;
    m_stampSchedule = scheduleNow;
    LoadExtras(m_client.ID, true);
    if (schedule)
        ShowInfo();
}

void Contacts::otherKey(const QString& sKey)
{
    // Pairs each key for a new file with the window it opens and the right it needs; the three
    // kinds then share the steps in the loop. The other keys are handled below it.
    const struct {
        const char* key;
        ViewKind kind;
        Right right;
    } newFiles[] = {{"NewAccount", ViewKind::Accounts, Right::Accounts},
                    {"NewProject", ViewKind::Projects, Right::Projects},
                    {"NewBilling", ViewKind::Billing, Right::BillingAccounts}};
    for (const auto& file : newFiles)
        if (sKey == QLatin1String(file.key)) {
            // A new file of the contact shown: it must be saved first, and
            // still be there (another window may have deleted it).
            if (m_client.ID == 0 || !contactStillThere() || !tbSave(true) || !m_services.openWindow)
                return;
            // By here the contact has been saved, and it stays saved when the right turns out to
            // be missing.
            if (!m_services.hasRight(file.right)) {
                m_services.showNoAccess(file.right);
                return;
            }
            m_services.openWindow({.kind = file.kind, .forceNew = true, .ownerId = m_client.ID});
            return;
        }
    // Keys are compared exactly, case included; an unknown key does nothing.
    if (sKey == QLatin1String("Flagged")) {
        if (m_client.ID != 0 && m_services.setPrintFlag && contactStillThere())
            m_services.setPrintFlag(m_client.ID, txtName->text(), this);
    } else if (sKey == QLatin1String("NewRelation"))
        newRelation();
    else if (sKey == QLatin1String("FolderStyle")) {
        // The toolbar has already toggled the button: pressed is the folder presentation.
        const QAction* folder = m_commands->button(sKey);
        // Without such a button the command flips the presentation in use.
        SwitchView(folder ? !folder->isChecked() : !m_snapShot);
    } else if (sKey == QLatin1String("SnapShot"))
        SwitchView(true);
    else if (sKey == QLatin1String("Folder"))
        SwitchView(false);
}

void Contacts::newRelation()
{
    EditRelatedContact(true, 0);
}

// Opens one row of relpple, new or existing, and hands it to the relation dialog, which reports
// whether it wrote. For a new relation lRelationID is not used. The files list is loaded again
// only if the row was written or has vanished, so a cancelled dialog leaves the list and its
// selection alone.
void Contacts::EditRelatedContact(bool bNew, int lRelationID)
{
    if (m_client.ID == 0 || !m_services.editContactRelation || !m_services.hasRight(Right::Contacts))
        return;
    if (bNew && !contactStillThere())
        return;
    bool written = false;
    bool gone = false;
    try {
        std::unique_ptr<RecSet> rs;
        if (bNew) {
            // A query for id -1 is used to get a recordset without rows but with the table's
            // columns, in which AddNew then starts the row. The contact's id is set before the
            // dialog opens, so the relation belongs to the contact shown.
            rs = m_services.db.OpenRecordset(QStringLiteral("SELECT * FROM relpple WHERE id = ?"), {-1});
            rs->AddNew();
            rs->setCols(QStringLiteral("clientid"), m_client.ID);
        } else {
            // Only the one relation, and only one of the contact shown.
            rs = m_services.db.OpenRecordset(
                QStringLiteral("SELECT * FROM relpple WHERE id = ? AND reltype = ? AND clientid = ?"),
                {lRelationID, QStringLiteral("contact"), m_client.ID});
            if (rs->eof()) {
                relationGone();
                return;
            }
        }
        written = m_services.editContactRelation(*rs, bNew, this);
        // A relation deleted elsewhere while its dialog was open is refused
        // on OK as gone: it leaves the list now, not at the next refresh.
        if (!written && !bNew)
            gone = m_services.db.scalar(QStringLiteral("SELECT COUNT(*) FROM relpple WHERE id = ?"), {lRelationID})
                       .toInt()
                   == 0;
    } catch (const DbError& e) {
        AppMsgBox(e.text(), vbOKOnly);
        return;
    }
    // The new or changed relation shows in the related files at once.
    if (written || gone)
        LoadFiles(m_client.ID);
}

// Loading the files again takes the deleted relation off the list from which the user picked it.
void Contacts::relationGone()
{
    AppMsgBox(QStringLiteral("This relation has been deleted by another user."), vbOKOnly | vbExclamation);
    LoadFiles(m_client.ID);
}

// ---- the shared commands ---------------------------------------------------------------------------

recordview::RecordCommands* Contacts::makeCommands()
{
    using shell::AutoStepCode;
    // Builds the layout first, meaning menus, buttons, keys and step codes, and then the hooks
    // through which the commands call back. The lambdas capture this view, so they must not be
    // called once it is gone; EndMe releases the commands for that reason.
    recordview::RecordCommandLayout layout;
    layout.menuTitle = QStringLiteral("&Contact");
    layout.menu = recordview::recordViewMenu();
    layout.menu << recordview::recordViewListMenu();
    layout.buttons = recordview::recordViewButtons(QStringLiteral("Contact"));
    // The contact's own lists come before the list to load.
    const auto lists = std::find_if(layout.buttons.begin(), layout.buttons.end(),
                                    [](const recordview::CommandButton& b) { return b.key == QLatin1String("Lists"); });
    const auto load = std::find_if(layout.buttons.begin(), layout.buttons.end(),
                                   [](const recordview::CommandButton& b) { return b.key == QLatin1String("LoadList"); });
    if (lists != layout.buttons.end() && load != layout.buttons.end()) {
        // The tip is set before the swap on purpose. iter_swap exchanges the contents and not the
        // iterators, so afterwards load points at the Lists button. When either button is missing,
        // the order stays as it was.
        load->tip = QStringLiteral("Load a List");
        std::iter_swap(lists, load);
    }
    recordview::addMergeCommands(layout, bool(m_services.setPrintFlag), QStringLiteral("Contact"));
    layout.buttons << recordview::CommandButton{.key = QStringLiteral("FolderStyle"),
                                                .text = QStringLiteral("Folder"),
                                                .icon = QStyle::SP_DirIcon,
                                                .checkable = true}
                   << recordview::CommandButton{};
    layout.recordKeys << QStringLiteral("Delete") << QStringLiteral("Properties");
    layout.listType = int(RecordKind::Contact);
    layout.reportGroup = int(reports::ReportGroupKind::Contact);
    // Walks the step codes as one unbroken range and takes those contactStepPlan knows. A step
    // added there is offered here by itself, as long as its code lies between these two.
    for (int code = int(AutoStepCode::Lookup); code <= int(AutoStepCode::RecordTransaction); ++code)
        if (contactStepPlan(code).action != ContactStepAction::Unknown)
            layout.stepCodes << code;
    layout.listMembers = true;
    // The new contact's name takes the focus at once, before the step window is drawn.
    layout.eventsBeforeStep = false;
    layout.repeatCaption = QStringLiteral("Repeat");
    layout.finishedCaption = QStringLiteral("Finished");

    // Starts from a copy of the program's hooks. Those assigned below are replaced by the view's
    // own, and the rest stay as the program set them.
    recordview::RecordCommandHooks hooks = m_services.commands;
    hooks.save = [this](bool ask) { return tbSave(ask); };
    hooks.show = [this](int id) { return m_session.show(id); };
    hooks.currentId = [this] { return m_client.ID; };
    hooks.currentName = [this] { return m_client.Name; };
    hooks.listModeEnded = [this] { showCaption(); };
    // The wrapper adds the check that the contact still exists. The program's function is copied
    // into the lambda before the assignment replaces it; reading it from hooks when called would
    // not give the original. A hook that was not set stays unset, so the commands can still see
    // that it is missing.
    if (hooks.listMembership)
        hooks.listMembership = [this, membership = hooks.listMembership](int id, const QString& name, QWidget* owner) {
            if (contactStillThere())
                membership(id, name, owner);
        };
    hooks.runStep = [this](const shell::AutoStep& step) { return runStep(step); };
    hooks.listMembers = [this](const recordview::ListToLoad& list) {
        return recordview::LoadListModeMembers(m_services.db, list.id, list.listType, list.statusMask,
                                               m_services.access.visibility());
    };
    hooks.makeNavigator = [this](QWidget* owner) {
        return new recordview::frmLoadedList(m_services.db, m_services.stamps, owner);
    };
    hooks.listHadNoMembers = [this] { FindContact(0, true, true, false); };
    hooks.listLoaded = [this](int listId) {
        // The change is stamped only after StampListCall succeeded, since an exception skips the
        // second line. A failure is reported to the user and goes no further.
        try {
            recordview::StampListCall(m_services.db, listId, QDate::currentDate());
            m_services.stamps.SetDataChanged(ChangeKind::Lists);
        } catch (const DbError& e) {
            AppMsgBox(e.text(), vbOKOnly);
        }
    };
    // These three hooks move the step window out of the way of the commitments window. m_walkTop
    // remembers where it started, walkShowing moves it and sets m_walkMoved, and walkResuming puts
    // it back and clears the flag. A window the user has moved up or down is left alone, because
    // walkShowing acts only while its y still equals m_walkTop.
    hooks.walkStarted = [this](recordview::frmWalk* walk) {
        m_walkTop = walk->y();
        m_walkMoved = false;
    };
    hooks.walkResuming = [this](recordview::frmWalk* walk) {
        if (m_snapShot && m_walkMoved)
            walk->move(walk->x(), m_walkTop);
        m_walkMoved = false;
    };
    hooks.walkShowing = [this](recordview::frmWalk* walk, const shell::AutoStep& s) {
        // The move is needed in the snapshot presentation only. On a screen with 1000 usable
        // pixels in height the step window goes to y 500 and keeps its x.
        if (AutoStepCode(s.activity) == AutoStepCode::ChangeFolder && m_snapShot && s.intfld[1] == CommitmentsPanel
            && walk->y() == m_walkTop) {
            // The commitments window sits where the step window stands: it makes way.
            if (const QScreen* screen = walk->screen())
                walk->move(walk->x(), screen->availableGeometry().height() / 2);
            m_walkMoved = true;
        }
    };
    return new recordview::RecordCommands(this, std::move(layout), std::move(hooks));
}

// Carries out one step and tells the runner how to go on: Next when the step is done, WaitForSave
// after a new contact was started, Wait after a folder or message step, and Stopped to end the
// run. A step that cannot be carried out, for want of a contact or a service, stops it.
recordview::StepOutcome Contacts::runStep(const shell::AutoStep& s)
{
    const ContactStepPlan plan = contactStepPlan(s.activity);
    // A step on the contact shown cannot land on a contact nobody chose.
    if (plan.needsContact && m_client.ID == 0) {
        AppMsgBox(QStringLiteral("No contact is shown: the automation ends here."), vbOKOnly | vbExclamation);
        return recordview::StepOutcome::Stopped;
    }
    switch (plan.action) {
    case ContactStepAction::Lookup:
        // Only a contact found lets the run go on: the steps after it work on it.
        return FindContact(0, false, false, false) == shell::FindOutcome::Shown ? recordview::StepOutcome::Next
                                                                                : recordview::StepOutcome::Stopped;
    case ContactStepAction::NewContact:
        return newContact() == recordview::NewOutcome::Started ? recordview::StepOutcome::WaitForSave
                                                               : recordview::StepOutcome::Stopped;
    case ContactStepAction::ScheduleCommitment: {
        if (!m_snapShot)
            setCurrentPanel(CommitmentsPanel);
        if (!m_services.scheduleCommitment)
            return recordview::StepOutcome::Stopped;
        // The step's numbered fields change meaning with the action: intfld[1] is the commitment's
        // type here, the type of entry for AddHistory and the panel to show for ShowFolder. The
        // day is worked out from the script's base date and three more of the fields.
        const HistoryReminder commitment{
            .contactId = m_client.ID,
            .type = s.intfld[1],
            .text = s.strfld[0],
            .day = recordview::commitmentDay(m_commands->scriptBaseDate(), s.intfld[0], s.intfld[2], s.intfld[3])};
        // The list is refilled only if a commitment was made and the panel is already bound. A
        // commitment not made does not end the run: the step still returns Next.
        if (m_services.scheduleCommitment(commitment, this) && Tasks1 && m_pages->bound(CommitmentsPanel))
            Tasks1->showContact(m_client.ID);
        return recordview::StepOutcome::Next;
    }
    case ContactStepAction::AddHistory:
        if (!m_snapShot)
            setCurrentPanel(HistoryPanel);
        if (!m_services.addHistory)
            return recordview::StepOutcome::Stopped;
        if (m_services.addHistory(m_client.ID, s.intfld[1], s.strfld[0], this) && ContactHistory1
            && m_pages->bound(HistoryPanel))
            ContactHistory1->SetOwnerid(m_client.ID);
        return recordview::StepOutcome::Next;
    case ContactStepAction::ShowFolder:
        if (!m_snapShot)
            setCurrentPanel(s.intfld[1]);
        return recordview::StepOutcome::Wait;
    case ContactStepAction::Message:
        return recordview::StepOutcome::Wait;
    case ContactStepAction::Nothing:
        return recordview::StepOutcome::Next;
    case ContactStepAction::Unknown:
        break;
    }
    return recordview::StepOutcome::Stopped;
}

void Contacts::Resetlists()
{
    m_session.setLoading(true);
    // Asked before the refill, which replaces the entries this answer depends on;
    // ReselectChoiceText needs it at the end.
    const bool storedOnly = ShowsStoredOnlyEntry(cmbPersonType);
    // A new contact's default type is kept by its text: the rename of its entry carries to it.
    const int defaultCode = personTypeCode(m_services.defaults.personType);
    LoadChoices(m_services.choices, QStringLiteral("persontypes"), true, true, true, cmbPersonType,
                m_services.hasRight(Right::ModifySetupConfiguration));
    // Recognises a renamed default type by its code. Say the default "Prospect" has code 7 and is
    // renamed "Lead": before the refill the text gave 7, now it gives 0, and the row with code 7
    // supplies "Lead" as the new default. If the code is gone too, the default text is left
    // unchanged.
    if (defaultCode > 0 && personTypeCode(m_services.defaults.personType) == 0)
        if (const int row = cmbPersonType->findData(defaultCode); row >= 0)
            m_services.defaults.personType = cmbPersonType->itemText(row);
    ReselectChoiceText(cmbPersonType, m_client.PersType, storedOnly);
    m_session.setLoading(false);
}

// The code of the entry with exactly this text, case included. The result is 0 both when there is
// no such entry and when the entry carries no positive code, so callers read 0 as "not a type in
// the list".
int Contacts::personTypeCode(const QString& text) const
{
    const int row = cmbPersonType->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    return row < 0 ? 0 : std::max(0, cmbPersonType->itemData(row).toInt());
}

// ---- finding and loading ----------------------------------------------------------------------

shell::FindOutcome Contacts::FindContact(int lID, bool bInLoad, bool bShowNew, bool bForceNew)
{
    return m_session.find(lID, bInLoad, bShowNew, bForceNew);
}

void Contacts::GoToContact(int lPerson)
{
    m_session.show(lPerson);
}

// A failed load, or a contact not found, returns before the screen or m_client is touched, so the
// contact shown before stays with its edits.
bool Contacts::loadRecord(int id)
{
    std::optional<LoadedContact> loaded;
    try {
        loaded = LoadContact(m_services.db, id, m_services.access.visibility());
    } catch (const DbError& e) {
        AppMsgBox(e.text(), vbOKOnly);
        return false;
    }
    if (!loaded) {
        tellContactNotFound();
        return false;
    }
    if (!ShowContactPicture(loaded->record.HasImage ? loaded->record.Picture : QByteArray()) && loaded->record.HasImage) {
        // A stored picture that cannot be shown does not keep the contact out.
        picImage->setPixmap(ContactPicture::silhouette());
    }
    // The picture had to be shown first, as the move empties loaded. From here m_loaded keeps the
    // contact as it was read while m_client is the copy that takes the edits. The type in m_client
    // decides the rights, so HandleAccess follows after it.
    m_loaded = std::move(*loaded);
    m_client = m_loaded.record;
    AssignClient();
    HandleAccess();
    showCaption();
    ShowInfo();
    LoadExtras(m_client.ID, false);
    EnableHasContact(true);
    return true;
}

void Contacts::showCaption()
{
    if (m_client.ID == 0) {
        setCaption(QStringLiteral("Contact - New"));
        return;
    }
    // With a list named "Birthdays" loaded the title starts "List - Birthdays: Contact - " and
    // ends with the contact's name.
    setCaption(m_commands->isListMode() ? QStringLiteral("List - ") + m_commands->loadedListName()
                                              + QStringLiteral(": ") + contactCaption(m_client.Name)
                                        : contactCaption(m_client.Name));
}

void Contacts::AssignClient()
{
    m_session.setLoading(true);
    // A value stored longer than its box takes typed (an import) is shown
    // whole, and an edit of it keeps the rest.
    controls::showText(txtName, m_client.Name, NameWidth);
    // The view stays open for long: an owner deleted since is not offered.
    shell::keepEmployeesNow(m_services.db, *txtEmployee);
    txtEmployee->setId(m_client.UserID);
    cmbAddress->setCurrentIndex(int(m_client.Addr_Use));
    for (int box = 0; box < PhoneBoxCount; ++box)
        showPhoneBox(box);
    for (int i = 0; i < 3; ++i)
        controls::showText(txtField[size_t(i)], i == 0 ? m_client.Field1 : i == 1 ? m_client.Field2 : m_client.Field3,
                           FieldWidth);
    ShowStoredChoiceText(cmbPersonType, m_client.PersType);
    // When the stored type could not be selected the box falls back to its first entry, or to none
    // if it is empty. m_client keeps the stored text until the user picks a type.
    if (cmbPersonType->currentIndex() < 0 || cmbPersonType->currentText() != m_client.PersType)
        cmbPersonType->setCurrentIndex(cmbPersonType->count() > 0 ? 0 : -1);
    // personTypeChosen returns to this text when the entry picked was the separator or the one
    // that edits the choices.
    m_lastPersonType = cmbPersonType->currentText();
    // The combo signals only when its index changes. Without this call a contact using the same
    // kind of address as the one before would be shown with the earlier address.
    LoadAddress();
    txtComments->setPlainText(m_client.Comments);
    m_session.setLoading(false);
}

void Contacts::LoadAddress()
{
    // Callers come here with the flag on or off, so it is put back as it was. Simply clearing it
    // would make the rest of AssignClient, which fills the comments next, run as if the user were
    // typing.
    const bool wasFilling = m_session.loading();
    m_session.setLoading(true);
    // With nothing selected the index is -1, which becomes 0, the home address.
    const int kind = std::clamp(cmbAddress->currentIndex(), 0, AddressKindCount - 1);
    // Remembers the text as the program wrote it; addressLeft compares with it to see whether
    // there is anything to parse.
    m_shownAddress = addressText(m_client.address(AddressKind(kind)));
    txtAddress->setPlainText(m_shownAddress);
    m_session.setLoading(wasFilling);
}

void Contacts::showPhoneBox(int box)
{
    const PhoneKind kind = m_client.PhoneBoxes[size_t(box)];
    QToolButton* button = tbPhones[size_t(box)];
    // The caption is more than a label: phoneEdited and phoneLeft find the number's slot from it,
    // and phoneButtonClicked decides by it between mail and dialling. It therefore has to change
    // together with the number in the box.
    button->setText(phoneKindLabel(kind));
    button->setIcon(phoneIcon(isEmailKind(kind)));
    // Without a dialler on this computer a phone box's button offers only
    // its kinds: a click opens the menu instead of a command that cannot run.
    const bool acts = isEmailKind(kind) || bool(m_services.dial);
    button->setPopupMode(acts ? QToolButton::MenuButtonPopup : QToolButton::InstantPopup);
    button->setToolTip(isEmailKind(kind) ? QStringLiteral("Send an e-mail")
                       : acts            ? QStringLiteral("Dial this number")
                                         : QStringLiteral("Choose what this box shows"));
    // E-mail addresses take the width of their column; phone numbers 30.
    // The limit goes first: the box cuts a text longer than the limit it has,
    // and the box reused from a phone would cut the address to 30 characters
    // (a number stored longer, as an import writes it, is shown whole).
    controls::showText(txtPhone[size_t(box)], m_client.phone(kind), isEmailKind(kind) ? 255 : PhoneWidth);
}




// ---- new, save, delete ---------------------------------------------------------------------------

bool Contacts::mayStartNew()
{
    // Either right is enough to begin, because the type can still be changed. personTypeChosen
    // checks the right for the type picked, and the save can still refuse with NoRight. When both
    // are missing, the message is about the right for clients.
    if (m_services.hasRight(Right::CreateDeleteClients) || m_services.hasRight(Right::CreateDeleteNonClients))
        return true;
    m_services.showNoAccess(Right::CreateDeleteClients);
    return false;
}

void Contacts::startNew()
{
    ClearPanels();
    EnableHasContact(false);
    m_client = NewContact(m_services.access.userId(), m_services.defaults);
    m_loaded = LoadedContact{};
    // Both records start out equal, so the new contact differs from its loaded state only by what
    // the user enters.
    m_loaded.record = m_client;
    picImage->setPixmap(ContactPicture::silhouette());
    // Either user-field control may not exist yet, hence the tests.
    if (UDF1)
        UDF1->setCurrentUserId(m_client.UserID);
    if (UDF2)
        UDF2->setCurrentUserId(m_client.UserID);
    AssignClient();
    ShowInfo();
    txtName->setFocus();
    // Last, because the rights are looked up for the type the new contact starts with.
    HandleAccess();
}

bool Contacts::readyForFirstSave() const
{
    // A name of nothing but spaces does not count as entered.
    return !txtName->text().trimmed().isEmpty();
}

// The checks that need the screen come first, and each tells the user itself why the save is
// refused. Only then does SaveContact get the loaded and the edited record. Invalid means that the
// edits are still in the window and the user has to correct or repeat something.
recordview::FormSave Contacts::saveRecord()
{
    using recordview::SaveOutcome;
    // In this method the plain name SaveOutcome means the record view's type, because of the using
    // line above. The store's own results have to be written contacts::SaveOutcome.
    contacts::SaveResult result;
    // A contact owned by a user deleted since the box was filled would be
    // no one's.
    if (shell::refuseDeletedEmployee(m_services.db, *txtEmployee))
        return {SaveOutcome::Invalid};
    if (refuseDeletedPersonType())
        return {SaveOutcome::Invalid};
    if (refuseAddressLineNotKept(AddressKind(std::clamp(cmbAddress->currentIndex(), 0, AddressKindCount - 1))))
        return {SaveOutcome::Invalid};
    // Given to another owner, the contact keeps none of the old owner's
    // personal user-field values (the save empties them).
    const bool ownerGiven = m_client.ID != 0 && m_loaded.record.UserID != m_client.UserID;
    try {
        HourglassOn();
        result = SaveContact(m_services.db, m_services.access, m_loaded, m_client);
        HourglassOff();
    } catch (const DbError& e) {
        // Each path ends the hourglass itself, and here before the message, so the wait cursor
        // does not remain while the user reads it.
        HourglassOff();
        // The edits stay and the caller must not go on: closing the window
        // now would lose them.
        AppMsgBox(e.text(), vbOKOnly);
        return {SaveOutcome::Invalid};
    }
    switch (result.outcome) {
    case contacts::SaveOutcome::BlankName:
        AppMsgBox(QStringLiteral("You must enter a name to save."), vbOKOnly | vbExclamation, QStringLiteral("Notice"));
        txtName->setFocus();
        return {SaveOutcome::Invalid};
    case contacts::SaveOutcome::NameTooLong:
    case contacts::SaveOutcome::AddressTooLong:
        // Reading tooLong relies on SaveContact filling it for both of these outcomes. The focus
        // then goes to the box that has to be shortened.
        AppMsgBox(shell::namePartTooLongText(*result.tooLong), vbOKOnly | vbExclamation, QStringLiteral("Notice"));
        if (result.outcome == contacts::SaveOutcome::NameTooLong)
            txtName->setFocus();
        else
            txtAddress->setFocus();
        return {SaveOutcome::Invalid};
    case contacts::SaveOutcome::NoRight:
        m_services.refuse(result.right);
        return {SaveOutcome::NoRight};
    case contacts::SaveOutcome::KeptOthers:
        return {SaveOutcome::Refused};
    case contacts::SaveOutcome::Saved:
        break;
    }
    // The panels may still show values the save has just emptied, so they are loaded again.
    if (ownerGiven) {
        m_stampUdf.stampOwnChange();
        LoadExtras(m_client.ID, false);
    }
    return {SaveOutcome::Saved, result.othersKept};
}

void Contacts::recordWritten(bool firstSave)
{
    // Only now does a new contact have an id that the panels' rows can refer to. The two
    // user-field panels are loaded, the extras filled for the id, and what startNew had switched
    // off is enabled.
    if (firstSave) {
        CheckLoad(PersonalPanel);
        CheckLoad(FinancialPanel);
        LoadExtras(m_client.ID, false);
        EnableHasContact(true);
    }
    ShowInfo();
}

bool Contacts::mayDelete()
{
    const Right needed = right(ContactRight::CreateDelete);
    if (m_services.hasRight(needed))
        return true;
    m_services.showNoAccess(needed);
    return false;
}

recordview::DeleteQuestion Contacts::deleteQuestion() const
{
    return {QStringLiteral("Are you sure you want to delete this contact, including ALL information (ie. accounts, "
                           "reminders, correspondence) associated with him/her?")};
}

// Returns Failed only for a database error, which leaves the contact on screen with the reason in
// the message. A missing right is reported apart, since the store checks it again itself.
recordview::DeleteOutcome Contacts::removeRecord()
{
    DeleteResult result;
    try {
        HourglassOn();
        result = DeleteContact(m_services.db, m_services.access, m_services.stamps, m_services.recent, m_client.ID);
        HourglassOff();
    } catch (const DbError& e) {
        HourglassOff();
        AppMsgBox(QStringLiteral("The contact was not deleted: ") + e.text(), vbOKOnly | vbExclamation);
        return recordview::DeleteOutcome::Failed;
    }
    if (result.outcome == DeleteOutcome::NoRight) {
        m_services.refuse(result.right);
        return recordview::DeleteOutcome::NoRight;
    }
    // A contact that is already gone is reported but still counts as deleted, because the view has
    // to leave it in either case.
    if (result.outcome == DeleteOutcome::NotFound)
        tellContactNotFound();
    return recordview::DeleteOutcome::Deleted;
}

void Contacts::tbDelete()
{
    // A contact never saved has nothing to delete, and the test comes first so that list mode is
    // not disturbed for it. If list mode is not left, the contact stays.
    if (m_client.ID == 0 || !m_commands->leaveListMode())
        return;
    m_session.remove();
}

void Contacts::tbProperties()
{
    if (m_client.ID == 0 || !m_loaded.cursor || !m_services.properties)
        return;
    m_services.properties(*m_loaded.cursor, this);
}

// ---- state of the window ------------------------------------------------------------------------

void Contacts::setCaption(const QString& text)
{
    m_caption = text;
    // The view may sit several widgets deep inside its MDI window, so the parents are searched
    // upwards and only the nearest one is renamed. Where there is none, the signal alone carries
    // the title to the host.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
            sub->setWindowTitle(text);
            break;
        }
    emit captionChanged(text);
}

void Contacts::EnableHasContact(bool enable)
{
    // The files' tab stays enabled (a tab control needs one to show); its
    // list has nothing to show without a contact.
    for (int panel : {int(HistoryPanel), int(CommitmentsPanel), int(PersonalPanel), int(FinancialPanel)})
        if (m_panelPages[size_t(panel)]) {
            tabContacts->setTabEnabled(tabContacts->indexOf(m_panelPages[size_t(panel)]), enable);
            // windowContent counts differently from the panels: history is 4 and commitments 5,
            // while the two user-field panels take their own number less 3.
            if (QWidget* content = windowContent(panel == HistoryPanel ? 4 : panel == CommitmentsPanel ? 5 : panel - 3))
                content->setEnabled(enable);
        }
    lstFiles->setEnabled(enable);
    // Without a contact the panels have nothing to act on.
    for (QToolButton* button : cmdAction)
        button->setEnabled(enable);
    for (QToolButton* button : cmdExpand)
        button->setEnabled(enable);
    // This line can switch New off but not on: with a contact it leaves the button as it was.
    cmdNew->setEnabled(enable && cmdNew->isEnabled());
    // Without a contact these four go off outright. With one, the choice is left to DoButtons,
    // which is called in the folder presentation only.
    if (!enable) {
        cmdEdit->setEnabled(false);
        cmdRemove->setEnabled(false);
        cmdSelectReports->setEnabled(false);
        cmdAttach->setEnabled(false);
    } else if (!m_snapShot) {
        DoButtons();
    }
    m_commands->EnableHasRecord(enable);
}

// Three rights govern the header: name, owner, and address with phones. The last one also covers
// company, nickname, tax id, comments and type. Text boxes are made read-only and not disabled, so
// a user without the right can still select and copy from them.
void Contacts::HandleAccess()
{
    const bool name = m_services.hasRight(right(ContactRight::Name));
    const bool owner = m_services.hasRight(right(ContactRight::Owner));
    const bool address = m_services.hasRight(right(ContactRight::AddressPhones));
    txtName->setReadOnly(!name);
    txtEmployee->setLocked(!owner);
    for (QLineEdit* field : txtField)
        field->setReadOnly(!address);
    for (int box = 0; box < PhoneBoxCount; ++box) {
        txtPhone[size_t(box)]->setReadOnly(!address);
        // Choosing which slot a box shows changes the stored phone kinds.
        tbPhones[size_t(box)]->menu()->setEnabled(address);
    }
    txtComments->setReadOnly(!address);
    txtAddress->setReadOnly(!address);
    cmbAddress->setEnabled(address);
    cmbPersonType->setEnabled(address);
}


// The type comes from m_client, so a change of type counts as soon as it is chosen, before it is
// saved. Callers should ask again each time and not keep the answer.
Right Contacts::right(ContactRight pair) const
{
    return contactRight(pair, m_client.PersType);
}

// ---- the header's handlers -------------------------------------------------------------------

void Contacts::nameEdited()
{
    if (m_session.loading())
        return;
    // Each word begins in capitals as it is typed, as in the name and
    // address dialogs; a name typed in small letters went to letters and
    // envelopes so.
    AutoCapitalize(*txtName);
    // Read after AutoCapitalize, which may just have changed what is in the box.
    const QString text = txtName->text();
    m_session.setChanged(true);
    // Parsing replaces the parts and empties the salutation, so it must not run for a name that is
    // still the same: parts set in the name dialog would be lost.
    if (text != m_client.Name) {
        shell::NameRec name;
        shell::ParsePersonName(text, name);
        m_client.Name = text;
        m_client.Surname = name.Surname;
        m_client.Salute = name.Salute;
        m_client.Suffix = name.Suffix;
        m_client.FirstNme = name.FirstNme;
        m_client.Middle = name.Middle;
        m_client.dear.clear();
    }
}

void Contacts::nameLeft()
{
    if (m_session.loading())
        return;
    // Catches a text that textEdited did not report, such as one placed in the box by code.
    if (txtName->text() != m_client.Name)
        nameEdited();
    m_session.saveIfComplete();
}

void Contacts::editName()
{
    const Right needed = right(ContactRight::Name);
    if (!m_services.hasRight(needed)) {
        m_services.showNoAccess(needed);
        return;
    }
    frmName dialog(this);
    dialog.setParts(namePartsOf(m_client));
    dialog.exec();
    if (dialog.bCanceled)
        return;
    const NameParts parts = dialog.parts();
    bool rebuild = false;
    // The question is put for a person only; for others the parts are applied without a rebuild.
    // The answer No does the same, so the full name may then differ from its parts.
    if (parts.person)
        rebuild = AppMsgBox(QStringLiteral("You have changed this contact's name.  Would you like to update the full "
                                           "name to reflect those changes?"),
                            vbYesNo | vbQuestion)
                  == vbYes;
    applyNameParts(m_client, parts, rebuild);
    m_session.setChanged(true);
    m_session.setLoading(true);
    // The parts make a name longer than the box takes typed (60 + 30 of
    // first and last name alone); cut by the box, leaving it parsed the cut
    // copy over the parts and emptied the salutation.
    controls::showText(txtName, m_client.Name, NameWidth);
    m_session.setLoading(false);
}

void Contacts::editAddresses()
{
    HourglassOn();
    // Without the right the dialog still opens, locked, so that the addresses can be read; the
    // test after it discards whatever it returns.
    const bool locked = !m_services.hasRight(right(ContactRight::AddressPhones));
    frmAddress dialog(m_services.db, this);
    for (int kind = 0; kind < AddressKindCount; ++kind)
        dialog.setAddress(AddressKind(kind), m_client.address(AddressKind(kind)));
    dialog.setLocked(locked);
    dialog.nActiveTab = std::clamp(cmbAddress->currentIndex(), 0, AddressKindCount - 1);
    dialog.exec();
    HourglassOff();
    if (dialog.bCanceled || !dialog.bAddressChanged || locked)
        return;
    for (int kind = 0; kind < AddressKindCount; ++kind) {
        ContactAddress a = dialog.address(AddressKind(kind));
        // The list holds pointers to the parts, so the loop trims them in place. All kinds of
        // address are written back, not only the one on display.
        for (QString* part : {&a.Address, &a.Apt, &a.City, &a.State, &a.Zip, &a.Country})
            *part = part->trimmed();
        m_client.address(AddressKind(kind)) = a;
    }
    m_session.setChanged(true);
    LoadAddress();
}

void Contacts::ownerChanged(int id)
{
    if (m_session.loading())
        return;
    m_session.setChanged(true);
    m_client.UserID = id;
    // The personal user fields go by the contact's owner, so the panels are loaded again at once
    // and not only after the save.
    LoadExtras(m_client.ID, false);
}

// Returns true only if the contact was read again, which tells personTypeChosen that the values it
// was working with are out of date. The combo must have been refilled before the call.
bool Contacts::rereadRenamedPersonType()
{
    // A renamed type is carried to the contacts that had it, this one too:
    // without edits of its own the view reads it again, else the save's
    // change check tells the user.
    if (m_client.ID == 0)
        return false;
    QVariant stored;
    try {
        stored = m_services.db.scalar(QStringLiteral("SELECT PersType FROM clients WHERE id = ?"), {m_client.ID});
    } catch (const DbError&) {
        return false;
    }
    // The contact was deleted or has no type stored, so there is no rename to follow.
    if (!stored.isValid() || stored.isNull())
        return false;
    const QString now = stored.toString();
    if (!m_session.changed()) {
        if (now == m_client.PersType)
            return false;
        GoToContact(m_client.ID);
        return true;
    }
    // With edits of its own the contact is not read again. The type it was
    // loaded with gone from the list and the stored one in it is the rename,
    // no other user's change: taken as loaded, the save asks nothing about it.
    // So is "Unspecified", which the delete of the loaded type stores.
    const QString loadedType = m_loaded.record.PersType;
    const bool deleted = now == ChoiceCache::unspecified();
    // For example the contact was loaded as "Prospect" and the database now says "Lead". If
    // "Prospect" has left the list and "Lead" is in it, this is a rename. If "Prospect" is still
    // in the list, someone gave the contact another type, and the difference is left for the save
    // to find.
    if (now == loadedType || personTypeCode(loadedType) > 0 || (personTypeCode(now) == 0 && !deleted))
        return false;
    takeRenamedPersonType(m_loaded, now);
    // If the user has picked another type in the meantime, that choice stands and only the loaded
    // record is brought up to date.
    if (m_client.PersType == loadedType) {
        m_client.PersType = now;
        // This method goes on to return false, and personTypeChosen then shows m_lastPersonType
        // again, so it must already hold the new name.
        m_lastPersonType = now;
        m_session.setLoading(true);
        ShowStoredChoiceText(cmbPersonType, now);
        m_session.setLoading(false);
    }
    return false;
}

// Returns true when the save must not go on. Only a newly chosen type is looked up: an unchanged
// one passes even if it is missing from the list, so a contact with an old type can still be
// saved.
bool Contacts::refuseDeletedPersonType()
{
    const QString chosen = m_client.PersType;
    if (chosen.isEmpty() || chosen == m_loaded.record.PersType || chosen == ChoiceCache::unspecified())
        return false;
    try {
        if (m_services.choices.LoadChoices(QStringLiteral("persontypes"), true).texts.contains(chosen))
            return false;
    } catch (const DbError& e) {
        AppMsgBox(e.text(), vbOKOnly);
        // If the list cannot be read, the choice cannot be confirmed, and the save is refused.
        return true;
    }
    // The refill finds the entry gone and shows "Unspecified", which the
    // delete stored on every contact of the type.
    Resetlists();
    m_client.PersType = cmbPersonType->currentText();
    m_lastPersonType = m_client.PersType;
    AppMsgBox(recordview::deletedChoiceText(chosen, QStringLiteral("Person Types")), vbExclamation);
    cmbPersonType->setFocus();
    return true;
}

void Contacts::personTypeChosen(int)
{
    if (m_session.loading())
        return;
    const ChoiceAction action = ChoiceComboAction(cmbPersonType);
    const auto restore = [this](const QString& text) {
        m_session.setLoading(true);
        ShowStoredChoiceText(cmbPersonType, text);
        m_session.setLoading(false);
    };
    if (action == ChoiceAction::EditChoices) {
        shell::frmChoices editor(m_services.db, m_services.choices, this);
        editor.ShowForm(QStringLiteral("Person Types"), QStringLiteral("persontypes"));
        Resetlists();
        // The contact has just been read again and its type is shown; restoring the earlier text
        // would overwrite that.
        if (rereadRenamedPersonType())
            return;
        restore(m_lastPersonType);
        return;
    }
    if (action == ChoiceAction::Separator) {
        restore(m_lastPersonType);
        return;
    }
    const QString chosen = cmbPersonType->currentText();
    const bool toClient = chosen == QLatin1String("Client");
    // For a new contact the type decides which of the two create rights is needed. A user without
    // the one for clients is moved to the first entry, and a user without the one for others goes
    // back to "Client". m_client and m_lastPersonType follow, so neither keeps the refused type.
    if (m_client.ID == 0) {
        if (toClient && !m_services.hasRight(Right::CreateDeleteClients)) {
            m_services.showNoAccess(Right::CreateDeleteClients);
            m_session.setLoading(true);
            cmbPersonType->setCurrentIndex(0);
            m_session.setLoading(false);
            m_client.PersType = cmbPersonType->currentText();
            m_lastPersonType = m_client.PersType;
            return;
        }
        if (!toClient && !m_services.hasRight(Right::CreateDeleteNonClients)) {
            m_services.showNoAccess(Right::CreateDeleteNonClients);
            restore(QStringLiteral("Client"));
            m_client.PersType = QStringLiteral("Client");
            m_lastPersonType = m_client.PersType;
            return;
        }
    }
    // Here a saved contact would become a client, which takes the same right as creating one.
    // Choosing "Client" for a contact that already is one passes.
    if (toClient && !m_client.isClient() && !m_services.hasRight(Right::CreateDeleteClients)) {
        AppMsgBox(QStringLiteral("You do not have access to change this person to a client."), vbOKOnly);
        restore(m_client.PersType);
        return;
    }
    m_session.setChanged(true);
    m_client.PersType = chosen;
    m_lastPersonType = chosen;
}

void Contacts::fieldEdited(int index, const QString& text)
{
    if (m_session.loading())
        return;
    m_session.setChanged(true);
    (index == 0 ? m_client.Field1 : index == 1 ? m_client.Field2 : m_client.Field3) = text;
}

// Returns true when a typed line would be lost; the user has been told and the caller has to stop.
// The kind passed in must be the one whose text is in the box, since the two are compared.
bool Contacts::refuseAddressLineNotKept(AddressKind shown)
{
    // The address box takes any lines, its address only so many: a line it
    // keeps nowhere would be lost without a word.
    const QString notKept = addressLineNotKept(txtAddress->toPlainText(), m_client.address(shown));
    if (notKept.isEmpty())
        return false;
    AppMsgBox(QStringLiteral("The line \"%1\" of the %2 address has no place in it: an address holds two street "
                             "lines, one line of city, state and zip, and a country.")
                  .arg(notKept, cmbAddress->itemText(int(shown))),
              vbOKOnly | vbExclamation, QStringLiteral("Notice"));
    txtAddress->setFocus();
    return true;
}

void Contacts::addressKindChosen(int index)
{
    if (index < 0)
        return;
    // The box still shows the address typed for the kind in use: another
    // kind shown now would leave the line its address keeps nowhere behind.
    if (!m_session.loading()
        && !addressLineNotKept(txtAddress->toPlainText(), m_client.address(m_client.Addr_Use)).isEmpty()) {
        {
            // Back to the kind in use before the message, without showing it
            // again: the box keeps what was typed.
            const QSignalBlocker quiet(cmbAddress);
            // With its signals blocked the combo does not call this method again, so the address
            // is not reloaded over the typed text.
            cmbAddress->setCurrentIndex(int(m_client.Addr_Use));
        }
        refuseAddressLineNotKept(m_client.Addr_Use);
        return;
    }
    // This runs during loading as well, because AssignClient selects the kind through the same
    // combo; only what follows is kept for a choice of the user's.
    LoadAddress();
    if (m_session.loading())
        return;
    // The address shown is the one in use: changing it needs the address right.
    if (!m_services.hasRight(right(ContactRight::AddressPhones))) {
        // Setting the index calls this method a second time. The loading flag makes that inner
        // call stop after showing the address, so it neither checks the right again nor marks a
        // change.
        m_session.setLoading(true);
        cmbAddress->setCurrentIndex(int(m_client.Addr_Use));
        LoadAddress();
        m_session.setLoading(false);
        return;
    }
    m_session.setChanged(true);
    m_client.Addr_Use = AddressKind(index);
}

void Contacts::addressEdited()
{
    if (m_session.loading())
        return;
    m_session.setChanged(true);
    // Parsed at each change and not only when the box is left, so a save started while the cursor
    // is still in it has the latest address.
    addressLeft();
}

void Contacts::addressLeft()
{
    const QString text = txtAddress->toPlainText();
    // An unchanged text is not parsed, so merely passing through the box keeps the parts exactly
    // as they were stored.
    if (text == m_shownAddress)
        return;
    shell::AddressRec parsed;
    shell::ParseAddressBlock(text, parsed);
    ContactAddress& a = m_client.address(AddressKind(std::clamp(cmbAddress->currentIndex(), 0, AddressKindCount - 1)));
    // The address is replaced whole: a part missing from the typed text becomes empty and does not
    // keep its earlier value.
    a = ContactAddress{parsed.Address, parsed.Apt, parsed.City, parsed.State, parsed.Zip, parsed.Country};
    m_shownAddress = text;
    m_session.setChanged(true);
}

void Contacts::phoneEdited(int box, const QString& text)
{
    if (m_session.loading())
        return;
    m_session.setChanged(true);
    SetPhoneByType(tbPhones[size_t(box)]->text(), text);
}

// Finds the slot by the button's caption. A caption that matches no kind gives a negative number,
// and the text is then not stored.
void Contacts::SetPhoneByType(const QString& caption, const QString& text)
{
    const int kind = phoneKindByLabel(caption);
    if (kind >= 0)
        m_client.phone(PhoneKind(kind)) = text;
}

// Formats a phone number once the user has left its box. E-mail addresses, known by their caption,
// are passed over, and so are read-only boxes, where formatting would alter a number the user has
// no right to change.
void Contacts::phoneLeft(int box)
{
    const QString caption = tbPhones[size_t(box)]->text();
    if (caption.contains(QLatin1String("E-mail")) || txtPhone[size_t(box)]->isReadOnly())
        return;
    const QString typed = txtPhone[size_t(box)]->text();
    const QString formatted = formatPhoneText(typed);
    if (formatted == typed)
        return;
    SetPhoneByType(caption, formatted);
    m_session.setLoading(true);
    // The mask adds characters: a number typed up to the box's limit comes
    // out longer and is shown whole, never cut to the limit.
    controls::showText(txtPhone[size_t(box)], formatted, PhoneWidth);
    m_session.setLoading(false);
}

void Contacts::phoneButtonClicked(int box)
{
    const QString text = txtPhone[size_t(box)]->text();
    if (text.isEmpty())
        return;
    if (tbPhones[size_t(box)]->text().contains(QLatin1String("E-mail"))) {
        sendEmail(text);
        return;
    }
    if (m_services.dial)
        m_services.dial(m_client.Name, text);
}

void Contacts::sendEmail(const QString& address)
{
    // An unsaved contact has no row to look for and can be mailed all the same; SendEmail then
    // logs nothing.
    if (m_client.ID != 0 && !contactStillThere())
        return;
    if (!SendEmail(m_services.db, m_services.stamps, m_services.access.userId(), m_client.ID, address))
        return;
    // SendEmail stamped the contact's history if it logged the mail, and this brings the panels up
    // to date.
    tbActivate();
}

bool Contacts::contactStillThere()
{
    // The header is not read again on activation: a contact deleted in
    // another window still shows here, and a flag, a list membership, the
    // history row of an e-mail, a new file or a new relation written for it
    // would belong to no contact.
    try {
        // Asks with the user's own visibility, so a contact the user may no longer see counts as
        // gone too. A database error also gives false: callers do nothing unless the contact was
        // found. The user has been told in each case.
        if (ContactVisible(m_services.db, m_client.ID, m_services.access.visibility()))
            return true;
    } catch (const DbError& e) {
        AppMsgBox(e.text(), vbOKOnly);
        return false;
    }
    tellContactNotFound();
    return false;
}

void Contacts::phoneKindChosen(int box, int kind)
{
    if (m_session.loading())
        return;
    if (!m_services.hasRight(right(ContactRight::AddressPhones))) {
        m_services.showNoAccess(right(ContactRight::AddressPhones));
        return;
    }
    // Only the choice of slot changes. The number shown until now is already in its own slot,
    // since phoneEdited stores it while it is typed, and it comes back when that kind is chosen
    // again.
    m_client.PhoneBoxes[size_t(box)] = PhoneKind(kind);
    m_session.setLoading(true);
    showPhoneBox(box);
    m_session.setLoading(false);
    m_session.setChanged(true);
}

void Contacts::commentsEdited()
{
    if (m_session.loading())
        return;
    m_session.setChanged(true);
    m_client.Comments = txtComments->toPlainText();
}

// False stands both for no picture and for bytes that cannot be decoded, and the silhouette is
// shown either way. loadRecord tells the two apart by HasImage.
bool Contacts::ShowContactPicture(const QByteArray& bytes)
{
    QImage image;
    if (bytes.isEmpty() || !image.loadFromData(bytes)) {
        picImage->setPixmap(ContactPicture::silhouette());
        return false;
    }
    picImage->setPixmap(QPixmap::fromImage(image));
    return true;
}

void Contacts::pickPicture()
{
    if (!m_services.hasRight(right(ContactRight::AddressPhones))) {
        m_services.showNoAccess(right(ContactRight::AddressPhones));
        return;
    }
    const QString path = m_services.browsePicture ? m_services.browsePicture(this) : QString();
    // A cancelled dialog keeps the picture the contact has.
    if (path.isEmpty())
        return;
    QFile file(path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    QImage image;
    // A file that could not be opened leaves bytes empty and ends here as well. The image is
    // decoded before m_client is touched, so a refused file leaves the contact's picture as it
    // was.
    if (bytes.isEmpty() || !image.loadFromData(bytes)) {
        AppMsgBox(QStringLiteral("The file \"%1\" is no picture this program can show.").arg(path),
                  vbOKOnly | vbExclamation);
        return;
    }
    picImage->setPixmap(QPixmap::fromImage(image));
    // The bytes kept are those of the file itself, not the decoded image, so format and size stay
    // as they were. PictureChanged marks the picture as edited, apart from the other fields.
    m_client.Picture = bytes;
    m_client.HasImage = true;
    m_client.PictureChanged = true;
    m_session.setChanged(true);
}

// Handles the events for which the watched widgets have no fitting signal. Returning false lets
// the widget handle the event as well, which resizing and losing focus need; only the click on the
// picture is used up here.
bool Contacts::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_snapshot && event->type() == QEvent::Resize) {
        layoutSnapshot();
        return false;
    }
    // The related files' columns follow the list's width once it has it: a
    // view hidden while it was resized (moved between the window modes)
    // gives the list its new width only when shown again, after the
    // snapshot's layout fitted them to the old one.
    if (watched == lstFiles->viewport() && event->type() == QEvent::Resize) {
        CompressFiles(lstFiles->isHeaderHidden());
        return false;
    }
    if (watched == lstFiles->viewport() && event->type() == QEvent::MouseMove) {
        // The title shows in a tooltip only when its column cuts it off.
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        const QTreeWidgetItem* item = lstFiles->itemAt(at);
        QString tip;
        if (item && !item->isFirstColumnSpanned()) {
            const QString title = item->text(2);
            // In a column 200 pixels wide a title gets its tooltip from 193 pixels on. For other
            // rows, and where no item lies under the mouse, tip stays empty and clears the last
            // one.
            if (lstFiles->fontMetrics().horizontalAdvance(title) > lstFiles->columnWidth(2) - 8)
                tip = title;
        }
        lstFiles->setToolTip(plainToolTip(tip));
        return false;
    }
    if (watched == picImage && event->type() == QEvent::MouseButtonRelease) {
        pickPicture();
        return true;
    }
    // While the session is loading, the boxes are being filled by code, so leaving one neither
    // parses the address nor formats a number.
    if (event->type() == QEvent::FocusOut) {
        if (watched == txtAddress && !m_session.loading())
            addressLeft();
        for (int box = 0; box < PhoneBoxCount; ++box)
            if (watched == txtPhone[size_t(box)] && !m_session.loading())
                phoneLeft(box);
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tavrell::contacts
