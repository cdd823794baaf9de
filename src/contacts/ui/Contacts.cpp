#include "contacts/ui/Contacts.h"

#include "contacts/PersonName.h"
#include "contacts/ui/ContactMail.h"
#include "contacts/ui/frmAddress.h"
#include "contacts/ui/frmName.h"
#include "controls/ui/LUText.h"
#include "controls/ui/UDF.h"
#include "controls/ui/genGrid.h"
#include "foundation/AppMsgBox.h"
#include "foundation/ChangeStamps.h"
#include "foundation/CodeLists.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/DocumentOpener.h"
#include "foundation/RecSet.h"
#include "foundation/Session.h"
#include "foundation/ui/ChoiceControls.h"
#include "foundation/ui/WidgetHelpers.h"
#include "shell/OwnerFiles.h"
#include "shell/RecentLists.h"
#include "shell/RecordAccess.h"
#include "shell/ShellRights.h"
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
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace tavrell::contacts {

namespace GridColumnType = controls::GridColumnType;
namespace GridAlignment = controls::GridAlignment;
using controls::GridSortKind;

namespace {

constexpr int HelpContext = 157;
constexpr int NameWidth = 80;
constexpr int FieldWidth = 60;
constexpr int PhoneWidth = 30;
constexpr int PictureSize = 96;
constexpr int ScrollEntriesShown = 16;

QString contactCaption(const QString& name)
{
    return QStringLiteral("Contact - ") + name;
}

QPixmap silhouette()
{
    QPixmap pix(PictureSize, PictureSize);
    pix.fill(QColor(0xe8, 0xe8, 0xe8));
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xb0, 0xb0, 0xb0));
    p.drawEllipse(QPointF(PictureSize / 2.0, PictureSize * 0.36), PictureSize * 0.18, PictureSize * 0.2);
    p.drawEllipse(QPointF(PictureSize / 2.0, PictureSize * 1.0), PictureSize * 0.36, PictureSize * 0.34);
    return pix;
}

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

Contacts::Contacts(ContactsServices services, QWidget* parent) : QWidget(parent), m_services(std::move(services))
{
    HourglassOn();
    buildHeader();
    buildPanels();
    for (QWidget* w : std::initializer_list<QWidget*>{txtAddress, lstFiles, txtEmployee, cmbAddress, cmbPersonType, tabContacts})
        setHelpContext(w, HelpContext);

    m_filling = true;
    LoadChoices(m_services.choices, QStringLiteral("persontypes"), false, true, true, cmbPersonType,
                hasRight(shell::ShellRights::ModifySetup));
    m_stampUdf = m_services.stamps.GetDataChanged(ChangeKind::ContactUserFields);
    m_stampAccounts = m_services.stamps.GetDataChanged(ChangeKind::Accounts);
    m_stampProjects = m_services.stamps.GetDataChanged(ChangeKind::Projects);
    m_stampBilling = m_services.stamps.GetDataChanged(ChangeKind::Billing);
    m_stampSetup = m_services.stamps.GetDataChanged(ChangeKind::Setup);
    m_filling = false;
    HourglassOff();
    EnableHasContact(false);
}

Contacts::~Contacts() = default;

// ---- building ------------------------------------------------------------------------------

void Contacts::buildHeader()
{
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
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(fieldLabels[i], this);
        txtField[size_t(i)] = new QLineEdit(this);
        txtField[size_t(i)]->setMaxLength(FieldWidth);
        label->setBuddy(txtField[size_t(i)]);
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
    cmbAddress->addItems({QStringLiteral("Home"), QStringLiteral("Office"), QStringLiteral("Other")});
    txtAddress = new QPlainTextEdit(this);
    txtAddress->setTabChangesFocus(true);
    txtAddress->setFixedHeight(txtAddress->fontMetrics().lineSpacing() * 4 + 12);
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
        for (int k = 0; k < PhoneKindCount; ++k) {
            QAction* item = menu->addAction(phoneKindLabel(PhoneKind(k)));
            connect(item, &QAction::triggered, this, [this, box, k] { phoneKindChosen(box, k); });
        }
        button->setMenu(menu);
        connect(button, &QToolButton::clicked, this, [this, box] { phoneButtonClicked(box); });
        auto* edit = new QLineEdit(this);
        edit->setMaxLength(PhoneWidth);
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
    connect(txtName, &QLineEdit::editingFinished, this, &Contacts::nameLeft);
    connect(txtEmployee, &controls::LUText::Changed, this, &Contacts::ownerChanged);
    connect(cmbPersonType, qOverload<int>(&QComboBox::activated), this, &Contacts::personTypeChosen);
    connect(cmbAddress, qOverload<int>(&QComboBox::currentIndexChanged), this, &Contacts::addressKindChosen);
    connect(txtAddress, &QPlainTextEdit::textChanged, this, &Contacts::addressEdited);

    // Down the left column, then the phones, then owner and type.
    QList<QWidget*> order{txtName, txtField[0], txtField[1], txtField[2], cmbAddress, txtAddress};
    for (int box = 0; box < PhoneBoxCount; ++box)
        order << txtPhone[size_t(box)];
    order << txtEmployee << cmbPersonType;
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(6, 6, 6, 6);
    main->addLayout(header);
}

void Contacts::buildPanels()
{
    tabContacts = new QTabWidget(this);
    // Panel 0: the related files, the comments and the picture.
    auto* files = new QWidget(tabContacts);
    auto* filesLayout = new QHBoxLayout(files);
    lstFiles = new QTreeWidget(files);
    lstFiles->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Relation"), QStringLiteral("Title")});
    lstFiles->setRootIsDecorated(false);
    auto* commentsBox = new QVBoxLayout;
    auto* commentsLabel = new QLabel(QStringLiteral("Co&mments"), files);
    txtComments = new QPlainTextEdit(files);
    commentsLabel->setBuddy(txtComments);
    connect(txtComments, &QPlainTextEdit::textChanged, this, &Contacts::commentsEdited);
    commentsBox->addWidget(commentsLabel);
    commentsBox->addWidget(txtComments);
    picImage = new QLabel(files);
    picImage->setFixedSize(PictureSize, PictureSize);
    picImage->setFrameShape(QFrame::Box);
    picImage->setScaledContents(true);
    picImage->setPixmap(silhouette());
    picImage->setCursor(Qt::PointingHandCursor);
    picImage->setToolTip(QStringLiteral("Click to choose a picture"));
    picImage->installEventFilter(this);
    filesLayout->addWidget(lstFiles, 3);
    filesLayout->addLayout(commentsBox, 2);
    filesLayout->addWidget(picImage, 0, Qt::AlignTop);
    m_panelPages[FilesPanel] = files;
    tabContacts->addTab(files, QStringLiteral(" &Accounts && Comments"));

    // The history and the two user-field panels are made when first shown.
    for (int panel : {int(HistoryPanel), int(PersonalPanel), int(FinancialPanel)}) {
        auto* page = new QWidget(tabContacts);
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        m_panelPages[size_t(panel)] = page;
    }
    tabContacts->addTab(m_panelPages[HistoryPanel], QStringLiteral("&History"));
    // The commitments belong to the schedule: offered only when the program
    // keeps one, and seen only by users with the planner right.
    if (m_services.makeCommitments) {
        auto* page = new QWidget(tabContacts);
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        m_panelPages[CommitmentsPanel] = page;
        const int index = tabContacts->addTab(page, QStringLiteral(" Commitm&ents"));
        tabContacts->setTabVisible(index, hasRight(shell::ShellRights::Planner));
    }
    tabContacts->addTab(m_panelPages[PersonalPanel], QStringLiteral("&Personal"));
    tabContacts->addTab(m_panelPages[FinancialPanel], QStringLiteral("&Financial"));
    connect(tabContacts, &QTabWidget::currentChanged, this, &Contacts::tabChosen);
    static_cast<QVBoxLayout*>(layout())->addWidget(tabContacts, 1);
}

void Contacts::CheckLoad(int nForce)
{
    const int panel = nForce < 0 ? currentPanel() : nForce;
    if (panel < 0 || panel >= PanelCount)
        return;
    QWidget* page = m_panelPages[size_t(panel)];
    if (!page)
        return;
    if (panel == HistoryPanel && !ContactHistory1) {
        ContactHistory1 = new controls::genGrid(m_services.db, m_services.stamps, page);
        ContactHistory1->setObjectName(QStringLiteral("ContactHistory1"));
        ContactHistory1->InitGrid({.stamps = ChangeKind::ContactHistory, .table = QStringLiteral("history"), .ownerColumn = QStringLiteral("client_id"), .canNew = true, .canEdit = true, .canDelete = true, .useExtra = true, .extraCaption = QStringLiteral("&Open Attachment"), .sortColumn = 2, .preSort = true, .batches = true, .batchSize = 25});
        ContactHistory1->AddCol({.column = QStringLiteral("id"), .width = 0, .type = GridColumnType::Number,
                                 .sort = GridSortKind::Number});
        ContactHistory1->AddCol({.header = QStringLiteral("Type"), .column = QStringLiteral("type"), .width = 450,
                                 .type = GridColumnType::ActivityIcon, .sort = GridSortKind::RowData});
        ContactHistory1->AddCol({.header = QStringLiteral("When"), .column = QStringLiteral("theday"), .width = 975,
                                 .type = GridColumnType::Date, .sort = GridSortKind::Date});
        ContactHistory1->AddCol({.header = QStringLiteral("Who"), .column = QStringLiteral("userid"), .width = 975,
                                 .type = GridColumnType::Employee});
        ContactHistory1->AddCol({.header = QStringLiteral("Attachment"), .column = QStringLiteral("attach"),
                                 .width = 2500, .type = GridColumnType::FileName, .extra = true});
        ContactHistory1->AddCol({.header = QStringLiteral("Project/What"), .column = QStringLiteral("thetext"),
                                 .width = 100000, .type = GridColumnType::HistoryText});
        ContactHistory1->AddCol({.column = QStringLiteral("id"), .width = 0, .type = GridColumnType::Number,
                                 .sort = GridSortKind::Number});
        ContactHistory1->setAddedSortColumns(QStringLiteral("thetime"));
        ContactHistory1->TextTipColumn = 5;
        ContactHistory1->MultiLineCol = 5;
        ContactHistory1->CondensedCol = 4;
        ContactHistory1->setExtra2Caption(QStringLiteral("E&mail Text"));
        ContactHistory1->setExtra3Caption(QStringLiteral("Ema&il Attachment"));
        ContactHistory1->setHelpContextIDKelv(HelpContext);
        // The grid only ever shows the rows of the contact this view loaded,
        // and every load here has passed the user's visibility already; the
        // owner test again on each row would cost a scan of the contacts.
        ContactHistory1->model()->setVisibility(Visibility::everyone());
        ContactHistory1->AddCaptions();
        page->layout()->addWidget(ContactHistory1);
    }
    if (panel == CommitmentsPanel && !Tasks1) {
        Tasks1 = m_services.makeCommitments(page);
        Tasks1->widget()->setObjectName(QStringLiteral("Tasks1"));
        Tasks1->setHelpContextIDKelv(157);
        Tasks1->widget()->setVisible(hasRight(shell::ShellRights::Planner));
        Tasks1->historyChanged = [this] {
            if (ContactHistory1 && m_panelLoaded[HistoryPanel])
                ContactHistory1->CheckStatus();
        };
        page->layout()->addWidget(Tasks1->widget());
    }
    if ((panel == PersonalPanel && !UDF1) || (panel == FinancialPanel && !UDF2)) {
        auto* grid = new controls::UDF(m_services.udfMaster, m_services.db, m_services.session, page);
        grid->setObjectName(panel == PersonalPanel ? QStringLiteral("UDF1") : QStringLiteral("UDF2"));
        grid->setParentTable(panel == PersonalPanel ? QStringLiteral("clntudf") : QStringLiteral("clntudf2"));
        grid->setCurrentUserId(m_client.UserID);
        grid->AddCaptions();
        page->layout()->addWidget(grid);
        (panel == PersonalPanel ? UDF1 : UDF2) = grid;
    }
}

// ---- the child window's members ---------------------------------------------------------------

void Contacts::tbLoad(int, const QVariant&, const QVariant&)
{
    const bool projects = hasRight(shell::ShellRights::Projects);
    const bool accounts = hasRight(shell::ShellRights::Accounts);
    const bool billing = hasRight(shell::ShellRights::BillingAccounts);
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
    m_filling = true;
    txtEmployee->setId(shell::recordAccess().userId());
    m_filling = false;
}

void Contacts::GoMenu(shell::ActionMenus& menus)
{
    m_menus = menus;
    if (menus.mnActions1) {
        menus.mnActions1->setTitle(QStringLiteral("&Contact"));
        menus.mnActions1->menuAction()->setVisible(true);
    }
    if (menus.mnActions2) {
        menus.mnActions2->setTitle(QStringLiteral("&View"));
        menus.mnActions2->menuAction()->setVisible(false);
    }
    const struct {
        int slot;
        const char* caption;
        const char* key;
    } items[] = {{0, "&Find...", "Find"}, {1, "&New", "New"},   {2, "&Save", "Save"},     {3, "&Delete", "Delete"},
                 {4, "-", ""},            {5, "&Back", "Prev"}, {6, "&Forward", "Next"},  {7, "-", ""},
                 {11, "&List Membership...", "Lists"},          {13, "-", ""},            {14, "P&roperties...", "Properties"}};
    for (const auto& item : items)
        if (item.slot < menus.mnMenu.size())
            shell::SetMenuItem(menus.mnMenu, item.slot, QString::fromLatin1(item.caption), QString::fromLatin1(item.key));
    HandleScrollEnable();
}

void Contacts::GoReportsMenu(shell::ReportMenus& menus)
{
    if (m_services.fillReportsMenu)
        m_services.fillReportsMenu(menus);
    else if (menus.mnReports)
        menus.mnReports->menuAction()->setVisible(false);
}

void Contacts::tbReport(const QString& sMenuTag)
{
    // A report runs over the contact as stored: pending edits are not in it.
    if (sMenuTag.isEmpty()) {
        if (m_services.selectReports)
            m_services.selectReports(m_client.ID, m_client.Name, this);
        return;
    }
    bool ok = false;
    const qint32 reportId = sMenuTag.toInt(&ok);
    if (ok && m_services.runReport)
        m_services.runReport(reportId, m_client.ID, m_client.Name);
}

int Contacts::GetReportIDs(QStringList& asNames, QList<int>& alIDs)
{
    asNames.clear();
    alIDs.clear();
    if (m_client.ID == 0)
        return 0;
    asNames << m_client.Name;
    alIDs << m_client.ID;
    return 1;
}

void Contacts::GoTB(QToolBar* tb)
{
    m_toolbar = tb;
    if (!tb)
        return;
    const auto add = [tb](const QString& key, const QString& text, const QString& tip) {
        QAction* a = tb->addAction(text);
        a->setData(key);
        a->setToolTip(tip);
        return a;
    };
    tb->addSeparator();
    add(QStringLiteral("Find"), QStringLiteral("Find"), QStringLiteral("Find Contact"));
    add(QStringLiteral("Prev"), QStringLiteral("Back"), QStringLiteral("Back"))->setEnabled(canGoBack());
    add(QStringLiteral("Next"), QStringLiteral("Forward"), QStringLiteral("Forward"))->setEnabled(canGoForward());
    tb->addSeparator();
    add(QStringLiteral("New"), QStringLiteral("New"), QStringLiteral("Create New Contact"));
    add(QStringLiteral("Save"), QStringLiteral("Save"), QStringLiteral("Save Contact"));
    tb->addSeparator();
    add(QStringLiteral("Lists"), QStringLiteral("Lists"), QStringLiteral("List Membership"))->setEnabled(m_client.ID != 0);
    tb->addSeparator();
}

void Contacts::tbActivate()
{
    HandleScrollEnable();
    const auto moved = [this](QVariant& kept, ChangeKind kind) {
        const QVariant now = m_services.stamps.GetDataChanged(kind);
        if (now == kept)
            return false;
        kept = now;
        return true;
    };
    if (moved(m_stampUdf, ChangeKind::ContactUserFields)) {
        m_udfDefsChanged[PersonalPanel] = m_udfDefsChanged[FinancialPanel] = true;
        m_panelLoaded[PersonalPanel] = m_panelLoaded[FinancialPanel] = false;
    }
    const bool accounts = moved(m_stampAccounts, ChangeKind::Accounts);
    const bool projects = moved(m_stampProjects, ChangeKind::Projects);
    const bool billing = moved(m_stampBilling, ChangeKind::Billing);
    if (accounts || projects || billing)
        m_panelLoaded[FilesPanel] = false;
    if (moved(m_stampSetup, ChangeKind::Setup))
        Resetlists();
    LoadExtras(m_client.ID, true);
}

void Contacts::tbClick(const QString& sKey)
{
    if (sKey == QLatin1String("Find"))
        FindContact(0, false, true, false);
    else if (sKey == QLatin1String("New"))
        newContact();
    else if (sKey == QLatin1String("Save"))
        tbSave(false);
    else if (sKey == QLatin1String("Delete"))
        tbDelete();
    else if (sKey == QLatin1String("Lists"))
        tbList();
    else if (sKey == QLatin1String("Properties"))
        tbProperties();
    else if (sKey == QLatin1String("Prev"))
        goBack();
    else if (sKey == QLatin1String("Next"))
        goForward();
}

void Contacts::tbButtonMenuClick(int, const QString& sKey, const QString& sTag)
{
    tbClick(sTag.isEmpty() ? sKey : sTag);
}

void Contacts::Find(int lID, bool bInLoad, std::optional<bool> bShowNew, bool bForceNew, int)
{
    FindContact(lID, bInLoad, bShowNew.value_or(true), bForceNew);
}

int Contacts::StopUnload()
{
    return tbSave(true) ? 0 : 1;
}

void Contacts::LoadList(int, int, int, const QString&, int)
{
    AppMsgBox(QStringLiteral("Loading a list into the contact view is not available yet."), vbOKOnly);
}

void Contacts::StopListMode() {}

void Contacts::GotoRecordinScroll(int lID, int)
{
    for (int i = 0; i < m_scroll.size(); ++i)
        if (m_scroll[i].id == lID) {
            m_scrollPos = i;
            break;
        }
    m_client.ID = lID;
    ClientChange();
    HandleScrollEnable();
}

void Contacts::Resetlists()
{
    m_filling = true;
    LoadChoices(m_services.choices, QStringLiteral("persontypes"), true, true, true, cmbPersonType,
                hasRight(shell::ShellRights::ModifySetup));
    SelectComboText(cmbPersonType, m_client.PersType);
    m_filling = false;
}

// ---- finding and loading ----------------------------------------------------------------------

int Contacts::FindContact(int lID, bool bInLoad, bool bShowNew, bool bForceNew)
{
    if (!tbSave(true))
        return 0;
    if (bForceNew) {
        newContact();
        return 0;
    }
    int id = lID;
    if (id == 0) {
        int picked = 0;
        const int result = m_services.pickContact ? m_services.pickContact(picked, bShowNew, this) : -1;
        if (result < 0) {
            if (bInLoad)
                newContact();
            return -1;
        }
        if (result == 0) {
            newContact();
            return 0;
        }
        id = picked;
    }
    const int previous = m_client.ID;
    m_client.ID = id;
    if (!ClientChange()) {
        m_client.ID = previous;
        return 0;
    }
    AddToScroll(m_client.ID, txtName->text(), false, 0);
    return 0;
}

void Contacts::GoToContact(int lPerson)
{
    const int previous = m_client.ID;
    m_client.ID = lPerson;
    if (!ClientChange())
        m_client.ID = previous;
}

bool Contacts::ClientChange()
{
    std::optional<LoadedContact> loaded;
    try {
        loaded = LoadContact(m_services.db, m_client.ID, shell::recordAccess().visibility());
    } catch (const DbError& e) {
        AppMsgBox(e.text(), vbOKOnly);
        return false;
    }
    if (!loaded) {
        AppMsgBox(QStringLiteral("Either this contact has been deleted or you do not have access to his/her information."),
                  vbOKOnly | vbExclamation, QStringLiteral("Can't Load Contact"));
        return false;
    }
    if (!ShowContactPicture(loaded->record.HasImage ? loaded->record.Picture : QByteArray()) && loaded->record.HasImage) {
        // A stored picture that cannot be shown does not keep the contact out.
        picImage->setPixmap(silhouette());
    }
    m_loaded = std::move(*loaded);
    m_client = m_loaded.record;
    AssignClient();
    HandleAccess();
    setCaption(contactCaption(m_client.Name));
    ShowInfo();
    LoadExtras(m_client.ID, false);
    EnableHasContact(true);
    m_changed = false;
    return true;
}

void Contacts::AssignClient()
{
    m_filling = true;
    txtName->setText(m_client.Name);
    txtEmployee->setId(m_client.UserID);
    cmbAddress->setCurrentIndex(int(m_client.Addr_Use));
    for (int box = 0; box < PhoneBoxCount; ++box)
        showPhoneBox(box);
    for (int i = 0; i < 3; ++i)
        txtField[size_t(i)]->setText(i == 0 ? m_client.Field1 : i == 1 ? m_client.Field2 : m_client.Field3);
    SelectComboText(cmbPersonType, m_client.PersType);
    if (cmbPersonType->currentIndex() < 0 || cmbPersonType->currentText() != m_client.PersType)
        cmbPersonType->setCurrentIndex(cmbPersonType->count() > 0 ? 0 : -1);
    m_lastPersonType = cmbPersonType->currentText();
    LoadAddress();
    txtComments->setPlainText(m_client.Comments);
    m_filling = false;
}

void Contacts::LoadAddress()
{
    const bool wasFilling = m_filling;
    m_filling = true;
    const int kind = std::clamp(cmbAddress->currentIndex(), 0, AddressKindCount - 1);
    m_shownAddress = addressText(m_client.address(AddressKind(kind)));
    txtAddress->setPlainText(m_shownAddress);
    m_filling = wasFilling;
}

void Contacts::showPhoneBox(int box)
{
    const PhoneKind kind = m_client.PhoneBoxes[size_t(box)];
    QToolButton* button = tbPhones[size_t(box)];
    button->setText(phoneKindLabel(kind));
    button->setIcon(phoneIcon(isEmailKind(kind)));
    button->setToolTip(isEmailKind(kind) ? QStringLiteral("Send an e-mail") : QStringLiteral("Dial this number"));
    txtPhone[size_t(box)]->setText(m_client.phone(kind));
    // E-mail addresses take the width of their column; phone numbers 30.
    txtPhone[size_t(box)]->setMaxLength(isEmailKind(kind) ? 255 : PhoneWidth);
}

void Contacts::LoadExtras(int id, bool tabClick)
{
    CheckLoad(-1);
    if (!tabClick)
        m_panelLoaded.fill(false);
    if (id == 0)
        return;
    const int panel = currentPanel();
    try {
        switch (panel) {
        case FilesPanel:
            if (!m_panelLoaded[FilesPanel]) {
                m_panelLoaded[FilesPanel] = true;
                LoadFiles(id);
            }
            break;
        case HistoryPanel:
            ContactHistory1->setHasAccess(hasRight(right(ContactRight::History)));
            if (m_panelLoaded[HistoryPanel]) {
                ContactHistory1->CheckStatus();
            } else {
                m_panelLoaded[HistoryPanel] = true;
                ContactHistory1->SetOwnerid(id);
            }
            break;
        case CommitmentsPanel:
            if (!Tasks1 || !hasRight(shell::ShellRights::Planner))
                break;
            if (m_panelLoaded[CommitmentsPanel]) {
                Tasks1->CheckStatus();
            } else {
                m_panelLoaded[CommitmentsPanel] = true;
                Tasks1->showContact(id);
            }
            break;
        case PersonalPanel:
        case FinancialPanel: {
            controls::UDF* grid = panel == PersonalPanel ? UDF1 : UDF2;
            grid->setHasAccess(hasRight(right(ContactRight::UserFields)));
            if (m_panelLoaded[size_t(panel)]) {
                grid->CheckStatus();
            } else {
                if (m_udfDefsChanged[size_t(panel)]) {
                    grid->RefillStruct();
                    m_udfDefsChanged[size_t(panel)] = false;
                }
                m_panelLoaded[size_t(panel)] = true;
                grid->setCurrentUserId(m_client.UserID);
                grid->setId(id);
            }
            break;
        }
        default: break;
        }
    } catch (const DbError& e) {
        AppMsgBox(e.text(), vbOKOnly);
    }
}

void Contacts::LoadFiles(int id)
{
    lstFiles->clear();
    for (const shell::OwnerFile& file : shell::OwnerFiles(m_services.db, shell::recordAccess(), id)) {
        auto* item = new QTreeWidgetItem(lstFiles, {file.text});
        item->setData(0, Qt::UserRole, file.id);
    }
}

void Contacts::ShowInfo()
{
    if (m_client.ID == 0)
        return;
    try {
        const QVariant last = m_services.db.scalar(QStringLiteral("SELECT MAX(theDay) FROM history WHERE client_id = ?"),
                                                   {m_client.ID});
        QString text = QStringLiteral("&History");
        if (last.isValid() && !last.isNull())
            text += u' ' + QLocale().toString(last.toDate(), QLocale::ShortFormat);
        tabContacts->setTabText(tabContacts->indexOf(m_panelPages[HistoryPanel]), text);
    } catch (const DbError&) {
        // The caption is a hint; a failed read leaves it plain.
    }
}

// ---- new, save, delete ---------------------------------------------------------------------------

bool Contacts::newContact()
{
    if (!hasRight(int(ContactRight::CreateDelete)) && !hasRight(int(ContactRight::CreateDelete) + 6)) {
        m_services.showNoAccess(int(ContactRight::CreateDelete));
        return false;
    }
    if (!tbSave(true))
        return false;
    ClearPanels();
    EnableHasContact(false);
    m_client = NewContact(shell::recordAccess().userId(), m_services.defaults);
    m_loaded = LoadedContact{};
    m_loaded.record = m_client;
    picImage->setPixmap(silhouette());
    if (UDF1)
        UDF1->setCurrentUserId(m_client.UserID);
    if (UDF2)
        UDF2->setCurrentUserId(m_client.UserID);
    AssignClient();
    tabContacts->setTabText(tabContacts->indexOf(m_panelPages[HistoryPanel]), QStringLiteral("&History"));
    txtName->setFocus();
    setCaption(QStringLiteral("Contact - New"));
    HandleAccess();
    m_changed = false;
    return true;
}

bool Contacts::tbSave(bool bAsk)
{
    if (!m_changed)
        return true;
    if (bAsk) {
        const int answer = AppMsgBox(m_client.Name + QStringLiteral("'s record has changed.  Do you wish to save changes?"),
                                     vbYesNoCancel | vbQuestion, QStringLiteral("Save?"));
        if (answer == vbCancel)
            return false;
        if (answer == vbNo) {
            m_changed = false;
            return true;
        }
    }
    const bool wasNew = m_client.ID == 0;
    SaveResult result;
    try {
        HourglassOn();
        result = SaveContact(m_services.db, shell::recordAccess(), m_loaded, m_client);
        HourglassOff();
    } catch (const DbError& e) {
        HourglassOff();
        // The edits stay and the caller must not go on: closing the window
        // now would lose them.
        AppMsgBox(e.text(), vbOKOnly);
        return false;
    }
    switch (result.outcome) {
    case SaveOutcome::BlankName:
        AppMsgBox(QStringLiteral("You must enter a name to save."), vbOKOnly | vbExclamation, QStringLiteral("Notice"));
        txtName->setFocus();
        return false;
    case SaveOutcome::NoRight:
        m_services.showNoAccess(result.right);
        return false;
    case SaveOutcome::KeptOthers:
        m_changed = false;
        ClientChange();
        m_services.stamps.SetDataChanged(ChangeKind::Contacts);
        return true;
    case SaveOutcome::Saved: break;
    }
    m_services.stamps.SetDataChanged(ChangeKind::Contacts);
    m_changed = false;
    if (wasNew) {
        AddToScroll(m_client.ID, txtName->text(), false, 0);
        m_services.recent.AddToRecent(m_client.ID, m_client.Name, RecordKind::Contact);
        CheckLoad(PersonalPanel);
        CheckLoad(FinancialPanel);
        LoadExtras(m_client.ID, false);
        EnableHasContact(true);
    }
    setCaption(contactCaption(m_client.Name));
    ShowInfo();
    return true;
}

void Contacts::tbDelete()
{
    if (m_client.ID == 0)
        return;
    const int needed = right(ContactRight::CreateDelete);
    if (!hasRight(needed)) {
        m_services.showNoAccess(needed);
        return;
    }
    if (AppMsgBox(QStringLiteral("Are you sure you want to delete this contact, including ALL information (ie. accounts, "
                                 "reminders, correspondence) associated with him/her?"),
                  vbYesNo | vbCritical | vbDefaultButton2, QStringLiteral("Delete?"))
        != vbYes)
        return;
    DeleteResult result;
    try {
        HourglassOn();
        result = DeleteContact(m_services.db, shell::recordAccess(), m_services.stamps, m_services.recent, m_client.ID);
        HourglassOff();
    } catch (const DbError& e) {
        HourglassOff();
        AppMsgBox(QStringLiteral("The contact was not deleted: ") + e.text(), vbOKOnly | vbExclamation);
        return;
    }
    if (result.outcome == DeleteOutcome::NoRight) {
        m_services.showNoAccess(result.right);
        return;
    }
    if (result.outcome == DeleteOutcome::NotFound) {
        AppMsgBox(QStringLiteral("Either this contact has been deleted or you do not have access to his/her information."),
                  vbOKOnly | vbExclamation, QStringLiteral("Can't Load Contact"));
    }
    m_scroll.clear();
    m_scrollPos = -1;
    HandleScrollEnable();
    m_client.ID = 0;
    m_changed = false;
    newContact();
    FindContact(0, false, true, false);
}

void Contacts::tbList()
{
    if (m_client.ID == 0 || !m_services.listMembership)
        return;
    m_services.listMembership(m_client.ID, m_client.Name, this);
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
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
            sub->setWindowTitle(text);
            break;
        }
    emit captionChanged(text);
}

void Contacts::EnableHasContact(bool enable)
{
    for (int panel : {int(HistoryPanel), int(PersonalPanel), int(FinancialPanel)})
        tabContacts->setTabEnabled(tabContacts->indexOf(m_panelPages[size_t(panel)]), enable);
    lstFiles->setEnabled(enable);
    if (m_toolbar)
        for (QAction* a : m_toolbar->actions())
            if (a->data() == QLatin1String("Lists"))
                a->setEnabled(enable);
    if (m_menus.mnMenu.size() > 14) {
        m_menus.mnMenu[3]->setEnabled(enable);
        m_menus.mnMenu[11]->setEnabled(enable);
        m_menus.mnMenu[14]->setEnabled(enable);
    }
}

void Contacts::ClearPanels()
{
    lstFiles->clear();
    if (ContactHistory1)
        ContactHistory1->Clear();
    if (Tasks1)
        Tasks1->Clear();
    if (UDF1)
        UDF1->Clear();
    if (UDF2)
        UDF2->Clear();
    m_panelLoaded.fill(false);
}

void Contacts::HandleAccess()
{
    const bool name = hasRight(right(ContactRight::Name));
    const bool owner = hasRight(right(ContactRight::Owner));
    const bool address = hasRight(right(ContactRight::AddressPhones));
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

void Contacts::AddToScroll(int id, const QString& name, bool, int lListMemID)
{
    if (m_scrollPos >= 0 && m_scrollPos < m_scroll.size() && m_scroll[m_scrollPos].id == id)
        return;
    m_scroll.erase(m_scroll.begin() + (m_scrollPos + 1), m_scroll.end());
    m_scroll.append({id, name, lListMemID});
    while (m_scroll.size() > ScrollEntriesShown * 4)
        m_scroll.removeFirst();
    m_scrollPos = int(m_scroll.size()) - 1;
    HandleScrollEnable();
}

void Contacts::HandleScrollEnable()
{
    if (m_menus.mnMenu.size() > 6) {
        m_menus.mnMenu[5]->setEnabled(canGoBack());
        m_menus.mnMenu[6]->setEnabled(canGoForward());
    }
    if (m_toolbar)
        for (QAction* a : m_toolbar->actions()) {
            if (a->data() == QLatin1String("Prev"))
                a->setEnabled(canGoBack());
            else if (a->data() == QLatin1String("Next"))
                a->setEnabled(canGoForward());
        }
}

void Contacts::goBack()
{
    if (!canGoBack() || !tbSave(true))
        return;
    const int previous = m_client.ID;
    m_client.ID = m_scroll[m_scrollPos - 1].id;
    if (ClientChange())
        --m_scrollPos;
    else
        m_client.ID = previous;
    HandleScrollEnable();
}

void Contacts::goForward()
{
    if (!canGoForward() || !tbSave(true))
        return;
    const int previous = m_client.ID;
    m_client.ID = m_scroll[m_scrollPos + 1].id;
    if (ClientChange())
        ++m_scrollPos;
    else
        m_client.ID = previous;
    HandleScrollEnable();
}

int Contacts::currentPanel() const
{
    QWidget* page = tabContacts->currentWidget();
    for (int panel = 0; panel < PanelCount; ++panel)
        if (m_panelPages[size_t(panel)] == page)
            return panel;
    return FilesPanel;
}

void Contacts::setCurrentPanel(int panel)
{
    if (panel >= 0 && panel < PanelCount && m_panelPages[size_t(panel)])
        tabContacts->setCurrentWidget(m_panelPages[size_t(panel)]);
}

void Contacts::tabChosen(int)
{
    LoadExtras(m_client.ID, true);
}

bool Contacts::hasRight(int index) const
{
    return shell::hasRecordAccess() && shell::recordAccess().hasRight(index);
}

int Contacts::right(ContactRight pair) const
{
    return contactRight(pair, m_client.PersType);
}

// ---- the header's handlers -------------------------------------------------------------------

void Contacts::nameEdited(const QString& text)
{
    if (m_filling)
        return;
    m_changed = true;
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
    if (m_filling)
        return;
    if (txtName->text() != m_client.Name)
        nameEdited(txtName->text());
    // A new contact is written as soon as it has a name.
    if (!txtName->text().trimmed().isEmpty() && m_client.ID == 0 && m_changed)
        tbSave(false);
}

void Contacts::editName()
{
    const int needed = right(ContactRight::Name);
    if (!hasRight(needed)) {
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
    if (parts.person)
        rebuild = AppMsgBox(QStringLiteral("You have changed this contact's name.  Would you like to update the full "
                                           "name to reflect those changes?"),
                            vbYesNo | vbQuestion)
                  == vbYes;
    applyNameParts(m_client, parts, rebuild);
    m_changed = true;
    m_filling = true;
    txtName->setText(m_client.Name);
    m_filling = false;
}

void Contacts::editAddresses()
{
    HourglassOn();
    const bool locked = !hasRight(right(ContactRight::AddressPhones));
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
        for (QString* part : {&a.Address, &a.Apt, &a.City, &a.State, &a.Zip, &a.Country})
            *part = part->trimmed();
        m_client.address(AddressKind(kind)) = a;
    }
    m_changed = true;
    LoadAddress();
}

void Contacts::ownerChanged(int id)
{
    if (m_filling)
        return;
    m_changed = true;
    m_client.UserID = id;
    LoadExtras(m_client.ID, false);
}

void Contacts::personTypeChosen(int)
{
    if (m_filling)
        return;
    const int action = ChoiceComboAction(cmbPersonType);
    const auto restore = [this](const QString& text) {
        m_filling = true;
        SelectComboText(cmbPersonType, text);
        m_filling = false;
    };
    if (action == ChoiceCache::EditChoicesData) {
        shell::frmChoices editor(m_services.db, m_services.choices, this);
        editor.ShowForm(QStringLiteral("Person Types"), QStringLiteral("persontypes"));
        Resetlists();
        restore(m_lastPersonType);
        return;
    }
    if (action < 0) {
        restore(m_lastPersonType);
        return;
    }
    const QString chosen = cmbPersonType->currentText();
    const bool toClient = chosen == QLatin1String("Client");
    if (m_client.ID == 0) {
        if (toClient && !hasRight(int(ContactRight::CreateDelete))) {
            m_services.showNoAccess(int(ContactRight::CreateDelete));
            m_filling = true;
            cmbPersonType->setCurrentIndex(0);
            m_filling = false;
            m_client.PersType = cmbPersonType->currentText();
            m_lastPersonType = m_client.PersType;
            return;
        }
        if (!toClient && !hasRight(int(ContactRight::CreateDelete) + 6)) {
            m_services.showNoAccess(int(ContactRight::CreateDelete) + 6);
            restore(QStringLiteral("Client"));
            m_client.PersType = QStringLiteral("Client");
            m_lastPersonType = m_client.PersType;
            return;
        }
    }
    if (toClient && !m_client.isClient() && !hasRight(int(ContactRight::CreateDelete))) {
        AppMsgBox(QStringLiteral("You do not have access to change this person to a client."), vbOKOnly);
        restore(m_client.PersType);
        return;
    }
    m_changed = true;
    m_client.PersType = chosen;
    m_lastPersonType = chosen;
}

void Contacts::fieldEdited(int index, const QString& text)
{
    if (m_filling)
        return;
    m_changed = true;
    (index == 0 ? m_client.Field1 : index == 1 ? m_client.Field2 : m_client.Field3) = text;
}

void Contacts::addressKindChosen(int index)
{
    if (index < 0)
        return;
    LoadAddress();
    if (m_filling)
        return;
    // The address shown is the one in use: changing it needs the address right.
    if (!hasRight(right(ContactRight::AddressPhones))) {
        m_filling = true;
        cmbAddress->setCurrentIndex(int(m_client.Addr_Use));
        LoadAddress();
        m_filling = false;
        return;
    }
    m_changed = true;
    m_client.Addr_Use = AddressKind(index);
}

void Contacts::addressEdited()
{
    if (m_filling)
        return;
    m_changed = true;
    addressLeft();
}

void Contacts::addressLeft()
{
    const QString text = txtAddress->toPlainText();
    if (text == m_shownAddress)
        return;
    shell::AddressRec parsed;
    shell::ParseAddressBlock(text, parsed);
    ContactAddress& a = m_client.address(AddressKind(std::clamp(cmbAddress->currentIndex(), 0, AddressKindCount - 1)));
    a = ContactAddress{parsed.Address, parsed.Apt, parsed.City, parsed.State, parsed.Zip, parsed.Country};
    m_shownAddress = text;
    m_changed = true;
}

void Contacts::phoneEdited(int box, const QString& text)
{
    if (m_filling)
        return;
    m_changed = true;
    SetPhoneByType(tbPhones[size_t(box)]->text(), text);
}

void Contacts::SetPhoneByType(const QString& caption, const QString& text)
{
    const int kind = phoneKindByLabel(caption);
    if (kind >= 0)
        m_client.phone(PhoneKind(kind)) = text;
}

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
    m_filling = true;
    txtPhone[size_t(box)]->setText(formatted);
    m_filling = false;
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
    else
        AppMsgBox(QStringLiteral("No dialler is set up on this computer."), vbOKOnly | vbExclamation);
}

void Contacts::sendEmail(const QString& address)
{
    if (!SendEmail(m_services.db, m_services.stamps, shell::recordAccess().userId(), m_client.ID, address))
        return;
    tbActivate();
}

void Contacts::phoneKindChosen(int box, int kind)
{
    if (m_filling)
        return;
    if (!hasRight(right(ContactRight::AddressPhones))) {
        m_services.showNoAccess(right(ContactRight::AddressPhones));
        return;
    }
    m_client.PhoneBoxes[size_t(box)] = PhoneKind(kind);
    m_filling = true;
    showPhoneBox(box);
    m_filling = false;
    m_changed = true;
}

void Contacts::commentsEdited()
{
    if (m_filling)
        return;
    m_changed = true;
    m_client.Comments = txtComments->toPlainText();
}

bool Contacts::ShowContactPicture(const QByteArray& bytes)
{
    QImage image;
    if (bytes.isEmpty() || !image.loadFromData(bytes)) {
        picImage->setPixmap(silhouette());
        return false;
    }
    picImage->setPixmap(QPixmap::fromImage(image));
    return true;
}

void Contacts::pickPicture()
{
    if (!hasRight(right(ContactRight::AddressPhones))) {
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
    if (bytes.isEmpty() || !image.loadFromData(bytes)) {
        AppMsgBox(QStringLiteral("The file \"%1\" is no picture this program can show.").arg(path),
                  vbOKOnly | vbExclamation);
        return;
    }
    picImage->setPixmap(QPixmap::fromImage(image));
    m_client.Picture = bytes;
    m_client.HasImage = true;
    m_client.PictureChanged = true;
    m_changed = true;
}

bool Contacts::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == picImage && event->type() == QEvent::MouseButtonRelease) {
        pickPicture();
        return true;
    }
    if (event->type() == QEvent::FocusOut) {
        if (watched == txtAddress && !m_filling)
            addressLeft();
        for (int box = 0; box < PhoneBoxCount; ++box)
            if (watched == txtPhone[size_t(box)] && !m_filling)
                phoneLeft(box);
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tavrell::contacts
