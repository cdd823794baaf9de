#include "admin/ui/frmAdmin.h"

#include "admin/AdminSession.h"
#include "admin/UserDeletes.h"
#include "admin/UserRows.h"
#include "admin/ui/AccessLevelsTab.h"
#include "admin/ui/UserFieldsTab.h"
#include "admin/ui/frmDeleteEmployee.h"
#include "admin/ui/frmEmployee.h"
#include "foundation/AppMsgBox.h"
#include "foundation/DBase.h"
#include "foundation/PlainTip.h"
#include "foundation/ui/LogonDialog.h"
#include "foundation/ui/WidgetHelpers.h"
#include "shell/Reported.h"
#include "shell/ui/HelpWindow.h"
#include "setup/RemoteSync.h"
#include "shell/ui/frmAbout.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace tavrell::admin {

namespace {

/// The columns of each list; the first is the row's name.
QStringList listColumns(UserKind kind)
{
    switch (kind) {
    case UserKind::Workgroup:
        return {QStringLiteral("Workgroup Name"), QStringLiteral("Number of Members"), QStringLiteral("Internal ID")};
    case UserKind::Equipment:
        return {QStringLiteral("Equipment Description"), QStringLiteral("Internal ID")};
    default:
        return {QStringLiteral("Employee"), QStringLiteral("Logon"), QStringLiteral("Access Level"),
                QStringLiteral("Internal ID"), QStringLiteral("Logged In")};
    }
}

QTreeWidget* makeList(UserKind kind, const QString& name, QWidget* parent)
{
    auto* list = new QTreeWidget(parent);
    list->setObjectName(name);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setHeaderLabels(listColumns(kind));
    list->header()->setSectionsClickable(true);
    list->header()->setSortIndicatorShown(false);
    // A column after the first keeps the default width, too narrow for a
    // caption such as "Number of Members".
    QHeaderView* header = list->header();
    for (int c = 1; c + 1 < header->count(); ++c)
        header->resizeSection(c, std::max(header->sectionSize(c), header->sectionSizeHint(c)));
    // A row is known by its name, of up to 50 characters: the name takes the
    // room the other columns do not need.
    header->setStretchLastSection(false);
    header->resizeSection(header->count() - 1, header->sectionSizeHint(header->count() - 1));
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    return list;
}

int itemId(const QTreeWidgetItem* item)
{
    return item ? item->data(0, Qt::UserRole).toInt() : 0;
}

QString yesNo(bool yes)
{
    return yes ? QStringLiteral("Yes") : QStringLiteral("No");
}

} // namespace

frmAdmin::frmAdmin(DBase& db, Session& session, QWidget* parent) : QMainWindow(parent), m_db(db), m_session(session)
{
    setObjectName(QStringLiteral("frmAdmin"));
    setWindowTitle(QStringLiteral("Administration"));
    // A fixed single border, without minimise or maximise.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    setHelpContext(this, AdministrationHelpContext);

    auto* central = new QWidget(this);
    tabAdmin = new QTabWidget(central);
    tabAdmin->setObjectName(QStringLiteral("tabAdmin"));
    lstEmployees = makeList(UserKind::Employee, QStringLiteral("lstEmployees"), tabAdmin);
    lstWorkGroups = makeList(UserKind::Workgroup, QStringLiteral("lstWorkGroups"), tabAdmin);
    lstEquipment = makeList(UserKind::Equipment, QStringLiteral("lstEquipment"), tabAdmin);
    QStyle* s = style();
    tabAdmin->addTab(lstEmployees, s->standardIcon(QStyle::SP_DirHomeIcon), QStringLiteral(" Employees"));
    tabAdmin->addTab(lstWorkGroups, s->standardIcon(QStyle::SP_DirIcon), QStringLiteral("Scheduling Workgroups"));
    tabAdmin->addTab(lstEquipment, s->standardIcon(QStyle::SP_DriveHDIcon), QStringLiteral("Equipment"));
    accessLevels = new AccessLevelsTab(db, session, tabAdmin);
    userFields = new UserFieldsTab(db, session, tabAdmin);
    tabAdmin->addTab(accessLevels, s->standardIcon(QStyle::SP_FileDialogDetailedView), QStringLiteral(" Access Levels"));
    tabAdmin->addTab(userFields, s->standardIcon(QStyle::SP_FileDialogInfoView), QStringLiteral("User Fields"));

    // Pictures with a word: a new user knows at once which does what.
    cmdNew = new QPushButton(s->standardIcon(QStyle::SP_FileIcon), QStringLiteral("New"), central);
    cmdNew->setObjectName(QStringLiteral("cmdNew"));
    cmdNew->setToolTip(QStringLiteral("New"));
    cmdNew->setAccessibleName(QStringLiteral("New"));
    cmdEdit = new QPushButton(s->standardIcon(QStyle::SP_FileDialogContentsView), QStringLiteral("Edit"), central);
    cmdEdit->setObjectName(QStringLiteral("cmdEdit"));
    cmdEdit->setToolTip(QStringLiteral("Edit"));
    cmdEdit->setAccessibleName(QStringLiteral("Edit"));
    cmdDelete = new QPushButton(s->standardIcon(QStyle::SP_TrashIcon), QStringLiteral("Delete"), central);
    cmdDelete->setObjectName(QStringLiteral("cmdDelete"));
    cmdDelete->setToolTip(QStringLiteral("Delete"));
    cmdDelete->setAccessibleName(QStringLiteral("Delete"));
    cmdSave = new QPushButton(QStringLiteral("&Save Changes"), central);
    cmdSave->setObjectName(QStringLiteral("cmdSave"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdNew);
    buttons->addWidget(cmdEdit);
    buttons->addWidget(cmdDelete);
    buttons->addStretch(1);
    buttons->addWidget(cmdSave);
    auto* layout = new QVBoxLayout(central);
    layout->addWidget(tabAdmin, 1);
    layout->addLayout(buttons);
    setCentralWidget(central);

    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    mnClearRTS = file->addAction(QStringLiteral("&Clear RTS"));
    file->addSeparator();
    mnExit = file->addAction(QStringLiteral("E&xit"));
    mnActions = menuBar()->addMenu(QStringLiteral("&Actions"));
    mnActions->setObjectName(QStringLiteral("mnActions"));
    mnNew = mnActions->addAction(QStringLiteral("&New..."));
    mnEdit = mnActions->addAction(QStringLiteral("&Edit..."));
    mnDelete = mnActions->addAction(QStringLiteral("&Delete"));
    mnActions->addSeparator();
    mnLogOff = mnActions->addAction(QStringLiteral("&Log User Off"));
    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    mnHelpTopics = help->addAction(QStringLiteral("&Help Topics"));
    mnAbout = help->addAction(QStringLiteral("&About..."));

    const auto reported = [this](void (frmAdmin::*command)()) {
        return [this, command] { shell::RunReported([this, command] { (this->*command)(); }); };
    };
    connect(cmdNew, &QPushButton::clicked, this, reported(&frmAdmin::newRow));
    connect(mnNew, &QAction::triggered, this, reported(&frmAdmin::newRow));
    connect(cmdEdit, &QPushButton::clicked, this, reported(&frmAdmin::editRow));
    connect(mnEdit, &QAction::triggered, this, reported(&frmAdmin::editRow));
    connect(cmdDelete, &QPushButton::clicked, this, reported(&frmAdmin::deleteRow));
    connect(mnDelete, &QAction::triggered, this, reported(&frmAdmin::deleteRow));
    connect(cmdSave, &QPushButton::clicked, this, reported(&frmAdmin::SaveAccesslevel));
    connect(mnLogOff, &QAction::triggered, this, reported(&frmAdmin::logUserOff));
    connect(mnClearRTS, &QAction::triggered, this, reported(&frmAdmin::clearRTS));
    connect(mnExit, &QAction::triggered, this, &QWidget::close);
    connect(mnHelpTopics, &QAction::triggered, this, &frmAdmin::showHelpTopics);
    connect(mnAbout, &QAction::triggered, this, &frmAdmin::showAbout);
    connect(tabAdmin, &QTabWidget::currentChanged, this, [this](int index) {
        shell::RunReported([this, index] { tabChanged(index); });
    });
    for (QTreeWidget* l : {lstEmployees, lstWorkGroups, lstEquipment}) {
        connect(l, &QTreeWidget::itemDoubleClicked, this, reported(&frmAdmin::editRow));
        l->installEventFilter(this);
        connect(l->header(), &QHeaderView::sectionClicked, this, [this, l](int column) { sortList(l, column); });
    }
    connect(userFields->lstUDF->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { sortList(userFields->lstUDF, column); });
    connect(lstEmployees, &QTreeWidget::currentItemChanged, this, &frmAdmin::updateCommands);
    connect(accessLevels, &AccessLevelsTab::levelSaved, this, &frmAdmin::levelRenamed);

    // The window's client area is 8940 by 5340 twips, wide enough for
    // every tab's caption in the font of this desktop.
    const int tabsWidth = tabAdmin->tabBar()->sizeHint().width() + 2 * layout->contentsMargins().left() + 8;
    setFixedSize(std::max(twipsToPixels(8940), tabsWidth), twipsToPixels(5340) + menuBar()->sizeHint().height());
    updateCommands();
}

frmAdmin::~frmAdmin() = default;

bool frmAdmin::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        auto* l = qobject_cast<QTreeWidget*>(watched);
        if (l && (key == Qt::Key_Return || key == Qt::Key_Enter) && l->currentItem()) {
            shell::RunReported([this] { editRow(); });
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

QTreeWidget* frmAdmin::list(UserKind kind) const
{
    switch (kind) {
    case UserKind::Workgroup:
        return lstWorkGroups;
    case UserKind::Equipment:
        return lstEquipment;
    default:
        return lstEmployees;
    }
}

std::optional<UserKind> frmAdmin::shownKind() const
{
    switch (tabAdmin->currentIndex()) {
    case Employees:
        return UserKind::Employee;
    case WorkGroups:
        return UserKind::Workgroup;
    case Equipment:
        return UserKind::Equipment;
    default:
        return std::nullopt;
    }
}

bool frmAdmin::StartSession(const QStringList& commandLine)
{
    bool started = false;
    shell::RunReported([&] {
        {
            LogonDialog logon(m_db, m_session, false, true);
            // This program sets no product title: the dialog names the program instead.
            logon.Label2Title->setText(QStringLiteral("Administration"));
            if (prepareLogon)
                prepareLogon(logon);
            if (!logon.ShowMe(commandLine))
                return;
        }
        if (!isAdministrator(m_session)) {
            HourglassOff();
            AppMsgBox(notAdministratorText(), vbOKOnly);
            return;
        }
        {
            WaitCursor wait;
            InitAdminConfig(m_session);
            setup::LoadReplicaMark(m_db, m_session);
            tabAdmin->setCurrentIndex(Employees);
            tabChanged(Employees);
            show();
        }
        // Only the administrator can mend them; told once the window shows.
        if (const QString shared = sharedLogonsText(sharedLogons(m_db)); !shared.isEmpty())
            AppMsgBox(shared, vbOKOnly | vbExclamation);
        started = true;
    }, vbOKOnly);
    return started;
}

void frmAdmin::tabChanged(int index)
{
    if (index < 0 || index >= int(m_tabLoaded.size()))
        return;
    if (!m_tabLoaded[index]) {
        if (const auto kind = shownKind())
            LoadUserlist(*kind);
        else if (index == AccessLevels)
            accessLevels->fill();
        else if (index == UserFields)
            userFields->fill();
        m_tabLoaded[index] = true;
    }
    updateCommands();
}

void frmAdmin::updateCommands()
{
    const std::optional<UserKind> kind = shownKind();
    for (QWidget* w : std::initializer_list<QWidget*>{cmdNew, cmdEdit, cmdDelete})
        w->setVisible(kind.has_value());
    cmdSave->setVisible(tabAdmin->currentIndex() == AccessLevels);
    mnActions->menuAction()->setVisible(kind.has_value());
    const bool rows = kind && list(*kind)->topLevelItemCount() > 0;
    for (QWidget* w : std::initializer_list<QWidget*>{cmdEdit, cmdDelete})
        w->setEnabled(rows);
    mnEdit->setEnabled(rows);
    mnDelete->setEnabled(rows);
    mnNew->setEnabled(kind.has_value());
    cmdNew->setEnabled(kind.has_value());
    mnLogOff->setEnabled(kind && lstEmployees->currentItem() != nullptr);
}

void frmAdmin::fillItem(QTreeWidgetItem* item, const UserRow& row) const
{
    item->setText(0, row.Name);
    // An employee's list leaves a name of 50 characters too little room.
    item->setToolTip(0, plainToolTip(row.Name));
    item->setData(0, Qt::UserRole, row.id);
    switch (row.type) {
    case UserKind::Workgroup:
        item->setText(1, QString::number(row.num));
        item->setText(2, QString::number(row.id));
        break;
    case UserKind::Equipment:
        item->setText(1, QString::number(row.id));
        break;
    default: {
        item->setText(1, row.Logon);
        item->setData(2, Qt::UserRole, row.accLevel);
        item->setText(2, levelText(row.accLevel));
        item->setText(3, QString::number(row.id));
        item->setText(4, yesNo(row.loggedIn));
        break;
    }
    }
}

QString frmAdmin::levelText(int accLevel) const
{
    // A level outside 1 to 10 has no name; it is shown by its number.
    const QString level = m_session.rights.LevelNames(accLevel);
    return level.isEmpty() ? QStringLiteral("Level %1").arg(accLevel) : level;
}

void frmAdmin::levelRenamed(int accLevel)
{
    // The employees of a level saved under a new name show it at once.
    for (int row = 0; row < lstEmployees->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = lstEmployees->topLevelItem(row);
        if (item->data(2, Qt::UserRole).toInt() == accLevel)
            item->setText(2, levelText(accLevel));
    }
    lstEmployees->resizeColumnToContents(2);
}

void frmAdmin::LoadUserlist(UserKind kind)
{
    WaitCursor wait;
    QTreeWidget* l = list(kind);
    const int selected = itemId(l->currentItem());
    const QList<UserRow> rows = LoadUserRows(m_db, kind);
    l->clear();
    QTreeWidgetItem* current = nullptr;
    for (const UserRow& row : rows) {
        auto* item = new QTreeWidgetItem(l);
        fillItem(item, row);
        if (row.id == selected)
            current = item;
    }
    // The list commands act on the selected row: one is always selected.
    if (!current && l->topLevelItemCount() > 0)
        current = l->topLevelItem(0);
    l->setCurrentItem(current);
    if (kind == UserKind::Employee)
        l->resizeColumnToContents(2);
    updateCommands();
}

void frmAdmin::sortList(QTreeWidget* l, int column)
{
    // One toggle serves every list: each click reverses the order of the click before it.
    m_sortToggle = m_sortToggle == 1 ? 0 : 1;
    const Qt::SortOrder order = m_sortToggle == 0 ? Qt::AscendingOrder : Qt::DescendingOrder;
    // By the text without regard to case, as the lists load ("bob Brown"
    // beside "Bob Brown"); the tree's own sort would put every capital first.
    QTreeWidgetItem* current = l->currentItem();
    QList<QTreeWidgetItem*> items;
    while (l->topLevelItemCount() > 0)
        items.append(l->takeTopLevelItem(0));
    std::stable_sort(items.begin(), items.end(), [column, order](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
        const int c = a->text(column).compare(b->text(column), Qt::CaseInsensitive);
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    l->addTopLevelItems(items);
    if (current)
        l->setCurrentItem(current);
    l->header()->setSortIndicatorShown(true);
    l->header()->setSortIndicator(column, order);
}

void frmAdmin::newRow()
{
    const std::optional<UserKind> kind = shownKind();
    if (!kind)
        return;
    if (refusedOnRemoteDatabase(m_session))
        return;
    HourglassOn();
    UserRow row;
    row.type = *kind;
    row.accLevel = 1;
    frmEmployee dialog(m_db, m_session, this);
    dialog.ShowForm(*kind, row, true);
    HourglassOff();
    if (dialog.bCanceled)
        return;
    const UserEdit& saved = dialog.saved();
    row.id = saved.id;
    row.Name = saved.name.trimmed();
    row.Logon = saved.logon.trimmed();
    row.accLevel = saved.accLevel;
    row.num = int(saved.members.size());
    row.loggedIn = false;
    QTreeWidget* l = list(*kind);
    auto* item = new QTreeWidgetItem(l);
    fillItem(item, row);
    // The level's name may be longer than those listed so far.
    if (*kind == UserKind::Employee)
        l->resizeColumnToContents(2);
    l->setCurrentItem(item);
    l->scrollToItem(item);
    updateCommands();
}

void frmAdmin::editRow()
{
    const std::optional<UserKind> kind = shownKind();
    if (!kind)
        return;
    QTreeWidget* l = list(*kind);
    QTreeWidgetItem* item = l->currentItem();
    if (!item)
        return;
    HourglassOn();
    const std::optional<UserRow> row = findUserRow(m_db, itemId(item), *kind);
    if (!row) {
        HourglassOff();
        AppMsgBox(QStringLiteral("%1 has been deleted by another user.").arg(item->text(0)));
        LoadUserlist(*kind);
        return;
    }
    frmEmployee dialog(m_db, m_session, this);
    dialog.ShowForm(*kind, *row, false);
    HourglassOff();
    if (!dialog.bCanceled || dialog.rowGone())
        LoadUserlist(*kind);
}

void frmAdmin::deleteRow()
{
    const std::optional<UserKind> kind = shownKind();
    if (!kind)
        return;
    QTreeWidgetItem* item = list(*kind)->currentItem();
    if (!item)
        return;
    if (refusedOnRemoteDatabase(m_session))
        return;
    if (*kind == UserKind::Employee)
        deleteEmployee(item);
    else
        deleteScheduleRow(*kind, item);
}

void frmAdmin::deleteEmployee(QTreeWidgetItem* item)
{
    const int id = itemId(item);
    if (id == m_session.userId()) {
        AppMsgBox(QStringLiteral("You cannot delete yourself from the employees list.  Logon as a different "
                                 "administrator to remove yourself."),
                  vbOKOnly);
        return;
    }
    QList<frmDeleteEmployee::Entry> employees;
    for (int row = 0; row < lstEmployees->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* e = lstEmployees->topLevelItem(row);
        employees.append({e->text(0), itemId(e)});
    }
    frmDeleteEmployee dialog(m_db, m_session.userId(), this);
    dialog.load(id, employees);
    dialog.exec();
    if (dialog.bCanceled)
        return;
    removeItem(lstEmployees, item);
    // His memberships went with him: a workgroup list already shown counts without him.
    if (m_tabLoaded[WorkGroups])
        LoadUserlist(UserKind::Workgroup);
}

void frmAdmin::deleteScheduleRow(UserKind kind, QTreeWidgetItem* item)
{
    const QString question =
        kind == UserKind::Workgroup
            ? QStringLiteral("Are you sure you want to delete this workgroup and any planner items associated with it?")
            : QStringLiteral("Are you sure you want to delete this equipment and any planner items associated with it?");
    if (AppMsgBox(question, vbYesNo | vbDefaultButton2) != vbYes)
        return;
    DeleteOutcome outcome;
    {
        WaitCursor wait;
        outcome = DeleteScheduleRow(m_db, itemId(item), int(kind), m_session.userId());
    }
    if (outcome == DeleteOutcome::Gone)
        AppMsgBox(QStringLiteral("%1 has been deleted by another user.").arg(item->text(0)));
    removeItem(list(kind), item);
}

void frmAdmin::removeItem(QTreeWidget* l, QTreeWidgetItem* item)
{
    const int row = l->indexOfTopLevelItem(item);
    delete l->takeTopLevelItem(row);
    // The list commands act on the selected row: one stays selected while there are rows.
    if (l->topLevelItemCount() > 0)
        l->setCurrentItem(l->topLevelItem(std::min(row, l->topLevelItemCount() - 1)));
    updateCommands();
}

void frmAdmin::SaveAccesslevel()
{
    accessLevels->SaveAccesslevel();
}

void frmAdmin::closeEvent(QCloseEvent* event)
{
    bool written = true;
    if (accessLevels->changesPending()
        && AppMsgBox(QStringLiteral("Save access level changes?"), vbYesNo) == vbYes
        && (!shell::RunReported([&] { written = accessLevels->SaveAccesslevel(); }) || !written)) {
        // Not written: the window stays, and so do the changes (or the level
        // another administrator saved meanwhile shows, for them to be made again).
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void frmAdmin::logUserOff()
{
    QTreeWidgetItem* item = lstEmployees->currentItem();
    if (!item)
        return;
    const int id = itemId(item);
    // The list is as it was read; whether he is logged on now is read with
    // his name, so the question is asked over what is so.
    const std::optional<UserRow> row = findUserRow(m_db, id, UserKind::Employee);
    const QString name = row ? row->Name : item->text(0);
    item->setText(4, yesNo(row && row->loggedIn));
    const int answer = AppMsgBox(QStringLiteral("This will invalidate any current working sessions of the Torvik "
                                                "Series for %1.  \r\nAre you SURE you want to continue?")
                                     .arg(name),
                                 vbYesNo);
    if (answer != vbYes)
        return;
    LogUserOff(m_db, id, m_session.userId());
    item->setText(4, yesNo(false));
}

void frmAdmin::clearRTS()
{
    const int answer = AppMsgBox(QStringLiteral("This will invalidate any current working sessions of the Torvik "
                                                "Series.  Anyone currently using the system will be disconnected."
                                                "\r\nAre you SURE you want to continue?"),
                                 vbYesNo);
    if (answer != vbYes)
        return;
    ClearSessions(m_db, m_session.userId());
    LoadUserlist(UserKind::Employee);
}

void frmAdmin::showAbout()
{
    shell::frmAbout about(m_db, m_session.userId(), this);
    about.exec();
}

void frmAdmin::showHelpTopics()
{
    shell::HelpWindow::showContents();
}

} // namespace tavrell::admin
