/*
 * Shows the lists read for the employee picked, the number of members per status, and three tabs
 * for the chosen list: its marketing plan, its members and its user fields. tbLoad sets the view
 * up, FillListsView reads the lists into m_entries and picks a row, and chooseList loads the
 * picked list. Just the tab in front is loaded then; m_planStale and m_fieldsStale mark the plan
 * and the fields for loading when tabChosen opens them. m_loadedKey names the loaded list, and
 * chosenList finds its entry by it. userAction wraps handlers that may fail and turns list and
 * database errors into messages.
 */
#include "lists/ui/Lists.h"

#include "catalog/DataDictionary.h"
#include "catalog/ListMembers.h"
#include "catalog/ui/ListMemberGrid.h"
#include "recordview/ui/AutoRun.h"
#include "controls/ui/LUText.h"
#include "controls/ui/UDF.h"
#include "foundation/AppMsgBox.h"
#include "foundation/ChangeStamps.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/Options.h"
#include "foundation/RecSet.h"
#include "foundation/Session.h"
#include "lists/ListMemberQuery.h"
#include "lists/ListWizard.h"
#include "lists/ui/frmListEdit.h"
#include "foundation/Rights.h"
#include "shell/ui/RecordViewParts.h"
#include "shell/ui/WindowDispatcher.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDrag>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tavrell::lists {

using namespace catalog;

namespace {

// Rights of the view's tabs.
constexpr int ListsHelpContext = 163;

// The tab buttons, each with its own guard against a second click.
enum TabButton { AddButton, EditButton, DeleteButton, UdfNewButton, UdfPropsButton, UdfRemoveButton };

// A type outside the six cases reaches the last return and gets the plain file icon, the same as
// products.
QStyle::StandardPixmap listIcon(ListTypeCode type)
{
    switch (type) {
    case ltContacts: return QStyle::SP_DirHomeIcon;
    case ltProjects: return QStyle::SP_FileDialogDetailedView;
    case ltAccounts: return QStyle::SP_DriveHDIcon;
    case ltBillingAccounts: return QStyle::SP_FileDialogListView;
    case ltProducts: return QStyle::SP_FileIcon;
    case ltLibrary: return QStyle::SP_DirIcon;
    }
    return QStyle::SP_FileIcon;
}

// The value a column of the list of lists sorts by: the Total as a number,
// Modified as a time, never their texts ("20" after "100", "1/5/27" before
// "12/20/26").
constexpr int SortValueRole = Qt::UserRole + 1;

// A row of lvwLists that is ordered by the figures showFigures stores under SortValueRole.
// QTreeWidget sorts with operator<, so the rows must be made as ListItem, as FillListsView does; a
// plain QTreeWidgetItem would not look at these values.
class ListItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& other) const override
    {
        // An item outside a tree has no sort column and is compared by name.
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        const QVariant mine = data(column, SortValueRole);
        const QVariant theirs = other.data(column, SortValueRole);
        // Names without regard to case, as the lists are read: compared as
        // they stand, "adam" came after "Zed".
        if (column == 0)
            return text(0).toCaseFolded() < other.text(0).toCaseFolded();
        // A row is put into the sorted tree before showFigures has given it its figures; until
        // then it is compared by its texts.
        if (!mine.isValid() || !theirs.isValid())
            return QTreeWidgetItem::operator<(other);
        if (column == 1)
            return mine.toLongLong() < theirs.toLongLong();
        // Column 2 is the one left. The full time is compared although the column shows just the
        // date, so two lists changed on the same day still have an order.
        return mine.toDateTime() < theirs.toDateTime();
    }
};

// Shows a list's Total and modification, and what they sort by.
void showFigures(QTreeWidgetItem* item, qint32 total, const QDateTime& lastEdit)
{
    item->setText(1, QString::number(total));
    // Kept as a 64-bit number because operator< reads it back with toLongLong.
    item->setData(1, SortValueRole, qint64(total));
    item->setText(2, lastEdit.isValid() ? QLocale().toString(lastEdit.date(), QLocale::ShortFormat) : QString());
    // A list never modified sorts before every date.
    item->setData(2, SortValueRole, lastEdit.isValid() ? lastEdit : QDateTime(QDate(1, 1, 1), QTime(0, 0)));
}

QPushButton* tabButton(const QString& text, QWidget* parent, const char* name)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

} // namespace

// Builds the widgets, lays them out and connects their signals; the lists, statuses and employees
// come later with tbLoad. The widgets belong to their Qt parents, so the raw pointers kept here
// need no delete, while m_store is owned by its unique_ptr.
Lists::Lists(ListsServices services, QWidget* parent) : QWidget(parent), m_services(std::move(services))
{
    setObjectName(QStringLiteral("Lists"));
    m_store = std::make_unique<ListStore>(m_services.db, m_services.dictionary, Visibility::of(m_services.session),
                                          m_services.holdings);

    auto* lblLists = new QLabel(QStringLiteral("Lists"), this);
    lvwLists = new QTreeWidget(this);
    lvwLists->setObjectName(QStringLiteral("lvwLists"));
    lvwLists->setHeaderLabels({QStringLiteral("List"), QStringLiteral("Total"), QStringLiteral("Modified")});
    lvwLists->setRootIsDecorated(false);
    lvwLists->setSortingEnabled(true);
    lvwLists->sortByColumn(0, Qt::AscendingOrder);
    // Must come after setSortingEnabled, which turns the sort indicator on.
    lvwLists->header()->setSortIndicatorShown(false);
    // Integer division: 1000 / 15 gives 66 pixels and 1500 / 15 gives 100. The name column
    // stretches over what is left, which is why the last column is kept from stretching too.
    lvwLists->setColumnWidth(1, 1000 / 15);
    lvwLists->setColumnWidth(2, 1500 / 15);
    lvwLists->header()->setStretchLastSection(false);
    lvwLists->header()->setSectionResizeMode(0, QHeaderView::Stretch);

    auto* lblEmployee = new QLabel(QStringLiteral("Employee:"), this);
    txtEmployee = new controls::LUText(m_services.db, this);
    txtEmployee->setObjectName(QStringLiteral("txtEmployee"));
    lblEmployee->setBuddy(txtEmployee);
    lvwStatus = new QTreeWidget(this);
    lvwStatus->setObjectName(QStringLiteral("lvwStatus"));
    lvwStatus->setHeaderLabels({QStringLiteral("Status"), QStringLiteral("Number")});
    lvwStatus->setRootIsDecorated(false);
    // The counts fill their column, as wide as the employee's box above
    // them (a fixed width left a strip beside them), and never narrower than
    // their classic width.
    lvwStatus->setMinimumWidth(2655 / 15);
    // Ignored sideways, so the table's own size hint has no say and the employee box above sets
    // the column's width, down to the minimum of 2655 / 15 = 177 pixels.
    lvwStatus->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    lvwStatus->setColumnWidth(0, 1650 / 15);
    lvwStatus->header()->setStretchLastSection(true);
    lvwStatus->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    tabList = new QTabWidget(this);
    tabList->setObjectName(QStringLiteral("tabList"));

    // The plan tab: the list's activities.
    auto* plan = new QWidget(tabList);
    Tasks1 = new activities::Tasks(m_services.tasks, plan);
    Tasks1->setObjectName(QStringLiteral("Tasks1"));
    cmdAdd = tabButton(QStringLiteral("&Add"), plan, "cmdAdd");
    // Edit and the fields' Properties take letters the tabs do not: "E" is
    // the members' tab, "P" the plan's.
    cmdEdit = tabButton(QStringLiteral("Ed&it"), plan, "cmdEdit");
    cmdDelete = tabButton(QStringLiteral("&Delete"), plan, "cmdDelete");
    cmdProgress = tabButton(QStringLiteral("Pro&gress"), plan, "cmdProgress");
    chkShowPhases = new QCheckBox(QStringLiteral("Show Phases"), plan);
    chkShowPhases->setObjectName(QStringLiteral("chkShowPhases"));
    chkMultiLine = new QCheckBox(QStringLiteral("Multiple Line"), plan);
    chkMultiLine->setObjectName(QStringLiteral("chkMultiLine"));
    // They start disabled; planValid and chooseList enable them once there is a list to work on.
    for (QPushButton* b : {cmdAdd, cmdEdit, cmdDelete})
        b->setEnabled(false);
    auto* planButtons = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{cmdAdd, cmdEdit, cmdDelete, chkShowPhases, chkMultiLine})
        planButtons->addWidget(w);
    planButtons->addStretch(1);
    planButtons->addWidget(cmdProgress);
    auto* planLayout = new QVBoxLayout(plan);
    planLayout->addWidget(Tasks1, 1);
    planLayout->addLayout(planButtons);
    tabList->addTab(plan, QStringLiteral("Marketing &Plan"));

    // The member tab.
    auto* members = new QWidget(tabList);
    flxResultsList = new ListMemberGrid(m_services.db, m_services.dictionary, members);
    flxResultsList->setObjectName(QStringLiteral("flxResultsList"));
    flxResultsList->setEnabled(false);
    lblNote = new QLabel(members);
    // Plain text, so that a column caption holding markup characters is shown as it was typed.
    lblNote->setTextFormat(Qt::PlainText);
    lblNote->setObjectName(QStringLiteral("lblNote"));
    lblNote->setWordWrap(true);
    lblNote->hide();
    auto* membersLayout = new QVBoxLayout(members);
    membersLayout->addWidget(lblNote);
    membersLayout->addWidget(flxResultsList, 1);
    cmbStatus = new QComboBox(members);
    cmbStatus->setObjectName(QStringLiteral("cmbStatus"));
    // Hidden until placeStatusCombo lays it over the status cell of the selected member. It shares
    // the members page with the grid but is in no layout, so that it can be moved freely.
    cmbStatus->hide();
    tabList->addTab(members, QStringLiteral("M&embers"));

    // The user-field tab.
    auto* fields = new QWidget(tabList);
    UDF1 = new controls::UDF(m_services.udfMaster, m_services.db, m_services.session, fields);
    UDF1->setObjectName(QStringLiteral("UDF1"));
    cmdUDFNew = tabButton(QStringLiteral("&New Field"), fields, "cmdUDFNew");
    cmdUDFProps = tabButton(QStringLiteral("Pr&operties"), fields, "cmdUDFProps");
    cmdUDFRemove = tabButton(QStringLiteral("&Remove Field"), fields, "cmdUDFRemove");
    cmdUDFProps->setEnabled(false);
    cmdUDFRemove->setEnabled(false);
    auto* fieldButtons = new QHBoxLayout;
    for (QPushButton* b : {cmdUDFNew, cmdUDFProps, cmdUDFRemove})
        fieldButtons->addWidget(b);
    fieldButtons->addStretch(1);
    auto* fieldsLayout = new QVBoxLayout(fields);
    fieldsLayout->addWidget(UDF1, 1);
    fieldsLayout->addLayout(fieldButtons);
    tabList->addTab(fields, QStringLiteral("&User Fields"));

    auto* top = new QGridLayout;
    top->addWidget(lblLists, 0, 0);
    auto* employee = new QHBoxLayout;
    employee->addWidget(lblEmployee);
    employee->addWidget(txtEmployee, 1);
    top->addLayout(employee, 0, 1);
    top->addWidget(lvwLists, 1, 0);
    top->addWidget(lvwStatus, 1, 1);
    top->setColumnStretch(0, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 2);
    layout->addWidget(tabList, 3);

    // Creation: the plan shows every activity of the list, completed ones too.
    activities::TaskListSettings& s = Tasks1->settings();
    s.priorityFilter = -1;
    s.typeFilter = -1;
    s.showCompleted = 1;
    // No list is loaded at creation; chooseList and refreshPlanTab give Tasks1 the list's id
    // through setList.
    s.list = -1;
    Tasks1->setHasAccess(hasRight(Right::ModifyListPlannerItems));
    UDF1->setHasAccess(hasRight(Right::ModifyListUserDefinedFieldsData));
    Tasks1->setHelpContextIDKelv(ListsHelpContext);
    UDF1->setHelpContextIDKelv(ListsHelpContext);

    // The signal also comes while FillListsView clears and refills the tree, and with a null item
    // when the tree becomes empty. Both are passed over, as FillListsView picks the row itself.
    connect(lvwLists, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item && !m_filling)
            userAction([&] { chooseList(item->data(0, Qt::UserRole).toString()); });
    });
    connect(txtEmployee, &controls::LUText::Changed, this, &Lists::employeeChanged);
    connect(lvwStatus, &QTreeWidget::itemChanged, this, &Lists::statusChecked);
    connect(tabList, &QTabWidget::currentChanged, this, &Lists::tabChosen);
    connect(Tasks1, &activities::Tasks::Valid, this,
            [this](bool access, bool selected, int, int, bool) { planValid(access, selected); });
    connect(cmdAdd, &QPushButton::clicked, this, [this] { guarded(AddButton, [this] { Tasks1->Add(); }); });
    connect(cmdEdit, &QPushButton::clicked, this, [this] { guarded(EditButton, [this] { Tasks1->Edit(); }); });
    connect(cmdDelete, &QPushButton::clicked, this, [this] { guarded(DeleteButton, [this] { Tasks1->Delete(); }); });
    connect(cmdProgress, &QPushButton::clicked, this, [this] { Tasks1->tbProgress(); });
    connect(chkMultiLine, &QCheckBox::toggled, this, [this](bool on) { Tasks1->setFullView(on); });
    connect(chkShowPhases, &QCheckBox::toggled, this, &Lists::showPhasesClicked);
    connect(UDF1, &controls::UDF::Valid, this, [this](bool valid, bool add) {
        cmdUDFProps->setEnabled(valid);
        cmdUDFRemove->setEnabled(valid);
        cmdUDFNew->setEnabled(add);
    });
    // This view's own edit does not make it reload; other list views do.
    connect(UDF1, &controls::UDF::Changed, this,
            [this] { m_fieldsStamp = m_services.stamps.SetDataChanged(ChangeKind::ListUserFields); });
    connect(cmdUDFNew, &QPushButton::clicked, this, [this] { guarded(UdfNewButton, [this] { UDF1->Add(); }); });
    connect(cmdUDFProps, &QPushButton::clicked, this, [this] { guarded(UdfPropsButton, [this] { UDF1->Edit(); }); });
    connect(cmdUDFRemove, &QPushButton::clicked, this, [this] { guarded(UdfRemoveButton, [this] { UDF1->Delete(); }); });

    QTableView* grid = flxResultsList->view();
    // The status box follows the selected row. Scrolling moves the cells away from under it, so it
    // is hidden then and comes back with the next placeStatusCombo.
    connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { placeStatusCombo(); });
    connect(grid->verticalScrollBar(), &QScrollBar::valueChanged, cmbStatus, &QWidget::hide);
    connect(grid, &QTableView::doubleClicked, this, [this] { userAction([this] { tbGoto(); }); });
    connect(lvwLists, &QTreeWidget::itemDoubleClicked, this, [this] { tbClick(QStringLiteral("Edit")); });
    connect(cmbStatus, &QComboBox::activated, this, [this](int index) {
        if (!m_settingCombo)
            userAction([&] { setMemberStatus(index); });
    });
    // Several member rows can be chosen together, to drag onto another list.
    grid->setSelectionMode(QAbstractItemView::ContiguousSelection);
    // The view gets the key events and its viewport the mouse events, so both are watched. This
    // stands after the widgets are made, because eventFilter uses flxResultsList and lvwLists.
    grid->installEventFilter(this);
    grid->viewport()->installEventFilter(this);
    lvwLists->installEventFilter(this);
    lvwLists->viewport()->installEventFilter(this);
    // Member rows dragged from the grid drop onto another list.
    lvwLists->viewport()->setAcceptDrops(true);
}

Lists::~Lists() = default;

bool Lists::hasRight(Right right) const
{
    // The hasRight service, when set, decides in place of the session. The maps, the catalogue and
    // the access to the plan and the user fields all ask here, so they agree.
    return m_services.hasRight ? m_services.hasRight(right) : m_services.session.Rights(right);
}

void Lists::userAction(const std::function<void()>& action)
{
    // Qt does not support exceptions passing through its event loop, so a handler's list and
    // database errors end here as messages. The wait cursor is taken off first, because the failed
    // action may have stopped between HourglassOn and HourglassOff. A ListError can mean that the
    // list is gone, so that is looked into after the message.
    try {
        action();
    } catch (const ListError& e) {
        HourglassOff();
        AppMsgBox(e.text(), vbExclamation);
        dropListDeletedElsewhere();
    } catch (const DbError& e) {
        HourglassOff();
        AppMsgBox(e.text(), vbExclamation);
    }
}

void Lists::dropListDeletedElsewhere()
{
    // Deleted at another workstation or in another window: after its "no
    // longer exists" the list stayed listed, chosen, with its members, and
    // every command on it ended in the same message.
    const ListEntry* entry = chosenList();
    if (!entry)
        return;
    try {
        // The new reading no longer holds the list, so FillListsView falls back to the first row.
        // A list that still exists is left as it is, since the error then had another cause.
        if (m_services.db.scalar(QStringLiteral("SELECT COUNT(*) FROM lists WHERE id = ?"), {entry->id}).toInt() == 0)
            FillListsView(false, false, true);
    } catch (const DbError&) {
        // The message said has told the user enough.
    }
}

// Runs the command unless the same button's command is still running, as it can be when it shows a
// dialog or message that goes on handling clicks. Each button has its own flag, so a running Add
// does not hold back Edit. userAction deals with list and database errors, so the flag is cleared
// after those too.
void Lists::guarded(int button, const std::function<void()>& command)
{
    bool& running = m_running[size_t(button)];
    if (running)
        return;
    running = true;
    userAction(command);
    running = false;
}

// ---- loading -----------------------------------------------------------------------------------

void Lists::tbLoad(int, const QVariant&, const QVariant&)
{
    // The steps depend on their order: the maps are needed to load a list's columns, the statuses
    // to filter its members, and the employee to read the lists. FillListsView uses all of them
    // and therefore comes last.
    HourglassOn();
    shell::SetViewCaption(this, QStringLiteral("Lists and Marketing"));

    const RightCheck rights = [this](Right right) { return hasRight(right); };
    m_maps = ListMapCollection(m_services.dictionary, rights);
    // The wizard's accounts map carries the holdings field.
    if (const FieldMap* accounts = m_maps.value(QStringLiteral("accounts"))) {
        // m_maps holds pointers, so the extended accounts map lives in a member that stays valid
        // as long as they are used. The insert replaces the entry under the same alias.
        m_accountsWithHoldings = AccountMapWithHoldings(*accounts);
        m_maps.insert(QStringLiteral("accounts"), &m_accountsWithHoldings);
    }

    // The stored settings take effect without loading the plan twice.
    m_optionFlag = true;
    chkShowPhases->setChecked(m_services.options.GetOption(18, QStringLiteral("Options"), 1).toInt() != 0);
    chkMultiLine->setChecked(m_services.options.GetOption(12, QStringLiteral("Planner"), 0).toInt() != 0);
    // setChecked signals only a state that changes, so this method and setFullView are called
    // outright to apply a stored value equal to the one the box already had. While m_optionFlag is
    // on, showPhasesClicked skips its ReFill.
    showPhasesClicked();
    Tasks1->setFullView(chkMultiLine->isChecked());
    m_optionFlag = false;

    // Setting up the employee box can signal a change; with m_busy on, employeeChanged then keeps
    // the id and reads no lists.
    m_busy = true;
    UDF1->setParentTable(QStringLiteral("listudf"));
    UDF1->AddCaptions();
    // The stamps are taken before the lists are read, so a change that arrives in between still
    // counts as new at the next tbActivate.
    m_listsStamp = m_services.stamps.GetDataChanged(ChangeKind::Lists);
    m_fieldsStamp = m_services.stamps.GetDataChanged(ChangeKind::ListUserFields);

    // A name's position is its status number in both controls: placeStatusCombo sets the box by a
    // member's status, and GetStatusMask reads row k as status k.
    const QStringList names = InitListStatuses();
    cmbStatus->addItems(names);
    {
        // Each check mark set here would otherwise signal itemChanged and run statusChecked.
        const QSignalBlocker block(lvwStatus);
        for (const QString& name : names) {
            auto* item = new QTreeWidgetItem(lvwStatus, {name, QStringLiteral("0")});
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, Qt::Checked);
        }
    }
    // The employees the user may see, starting on the user.
    txtEmployee->setIncludeAll(1);
    txtEmployee->setLookuptype(controls::LookupKind::Employee);
    m_employee = txtEmployee->id();
    UDF1->setCurrentUserId(m_employee);

    FillListsView(true, false, true);
    HourglassOff();
    m_busy = false;
}

void Lists::employeeChanged(int id)
{
    // The id is kept even while m_busy is on. Later a new employee brings other lists, so the row
    // chosen before is not looked for and the first one is taken.
    m_employee = id;
    if (!m_busy)
        userAction([this] { FillListsView(false, true, true); });
}

// ---- the list of lists ---------------------------------------------------------------------------

const ListEntry* Lists::chosenList() const
{
    // The lookup goes by m_loadedKey and not by the tree's current row, so the answer is the list
    // whose data is loaded, or nullptr when none is. The pointer reaches into m_entries and must
    // not be kept across a FillListsView that reads them again.
    if (m_loadedKey.isEmpty())
        return nullptr;
    for (const ListEntry& e : m_entries)
        if (e.key() == m_loadedKey)
            return &e;
    return nullptr;
}

void Lists::clearMemberGrid()
{
    // Disabled before it is emptied: placeStatusCombo, run by the grid's selection signal, stops
    // at a disabled grid and leaves m_memberKey alone. FillMemberGrid can then select the same
    // member again.
    flxResultsList->setEnabled(false);
    flxResultsList->FillListMembers(nullptr, 0, 0, false, 0);
    cmbStatus->hide();
}

// requery reads the lists again, selectFirst forgets the current row, and reload has the
// remembered list loaded afresh. With list B current, (true, false, true) remembers B, clears
// m_loadedKey and ends in chooseList for B. With (false, true, true) the first row is taken, and
// if that list is the loaded one it is kept, with its member grid refilled when the members' tab
// is in front. A remembered list that is gone also gives way to the first row.
void Lists::FillListsView(bool reload, bool selectFirst, bool requery)
{
    HourglassOn();
    UDF1->setEnabled(false);
    QTreeWidgetItem* current = lvwLists->currentItem();
    // The key is copied before clear() deletes the tree's items.
    const QString remembered =
        !selectFirst && current && !current->text(0).isEmpty() ? current->data(0, Qt::UserRole).toString() : QString();

    m_filling = true;
    lvwLists->clear();
    if (requery) {
        try {
            m_entries = ReadListCatalogue(m_services.db, Visibility::of(m_services.session),
                                          [this](Right right) { return hasRight(right); }, m_employee);
        } catch (const DbError&) {
            // When the lists cannot be read the view goes on with none, and the branch for no
            // entries below empties the tabs.
            m_entries.clear();
        }
    }
    for (const ListEntry& e : std::as_const(m_entries)) {
        auto* item = new ListItem(lvwLists, {e.name});
        showFigures(item, e.total, e.lastEdit);
        item->setData(0, Qt::UserRole, e.key());
        item->setIcon(0, style()->standardIcon(listIcon(e.type)));
    }
    m_filling = false;

    clearMemberGrid();
    cmdUDFNew->setEnabled(false);

    if (!m_entries.isEmpty()) {
        QTreeWidgetItem* chosen = nullptr;
        for (int i = 0; i < lvwLists->topLevelItemCount() && !remembered.isEmpty(); ++i)
            if (lvwLists->topLevelItem(i)->data(0, Qt::UserRole).toString() == remembered)
                chosen = lvwLists->topLevelItem(i);
        // The tree keeps itself sorted, so row 0 is the first list in the order shown, which need
        // not be the first of m_entries.
        if (!chosen)
            chosen = lvwLists->topLevelItem(0);
        // Without this chooseList would return at once, taking the list for loaded.
        if (reload && !remembered.isEmpty())
            m_loadedKey.clear();
        const QString key = chosen->data(0, Qt::UserRole).toString();
        const bool staysLoaded = key == m_loadedKey;
        {
            // The signal is held back so that the list is loaded at most once, by the code below.
            const QSignalBlocker block(lvwLists);
            lvwLists->setCurrentItem(chosen);
        }
        if (staysLoaded) {
            // The list stays chosen and loaded: its member grid was emptied
            // above, so it is laid out and filled again here.
            flxResultsList->SetupMemberGrid(m_fieldMap);
            if (tabList->currentIndex() == MembersTab)
                userAction([this] { FillMemberGrid(false, true); });
            // Disabled at the top of this method; chooseList is not called in this case, so it is
            // enabled again here.
            UDF1->setEnabled(true);
        } else {
            userAction([&] { chooseList(key); });
        }
        lvwLists->scrollToItem(chosen);
    } else {
        // With no list there is nothing for chooseList to load, so the tabs and the status counts
        // are emptied one by one.
        flxResultsList->SetupMemberGrid(m_fieldMap);
        m_loadedKey.clear();
        UDF1->Clear();
        Tasks1->Clear();
        planValid(false, false);
        m_counts = {};
        showStatusCounts();
    }
    EnableListCommands();
    HourglassOff();
}

void Lists::chooseList(const QString& key)
{
    // The list already loaded is passed over, so a caller that wants it read again clears
    // m_loadedKey first, as FillListsView does for reload.
    if (key.isEmpty() || key == m_loadedKey || m_filling)
        return;
    // A disabled grid has no member to remember, and the key held so far is kept.
    if (flxResultsList->isEnabled())
        m_memberKey = currentMemberId();
    clearMemberGrid();
    const ListEntry* entry = nullptr;
    for (const ListEntry& e : std::as_const(m_entries))
        if (e.key() == key)
            entry = &e;
    if (!entry)
        return;
    HourglassOn();
    // What LoadListFieldMap puts in here is shown later by FillMemberGrid in lblNote, so the
    // previous list's columns must go first.
    m_droppedColumns.clear();
    m_fieldMap = LoadListFieldMap(*m_store, m_maps, entry->id, &m_droppedColumns);
    flxResultsList->SetupMemberGrid(m_fieldMap);
    m_counts = CountListStatuses(m_services.db, entry->id);
    // Set before the tab is filled: FillMemberGrid and EnableListCommands find the list through
    // chosenList, which goes by this key.
    m_loadedKey = key;
    // The tab in front is loaded now, and the plan and the user fields are marked stale when they
    // are not in front. The member grid needs no mark: clearMemberGrid emptied it, and tabChosen
    // fills a grid without rows.
    switch (tabList->currentIndex()) {
    case MembersTab:
        FillMemberGrid(true, true);
        m_planStale = m_fieldsStale = true;
        break;
    case UserFieldsTab:
        UDF1->setCurrentUserId(entry->ownerId);
        UDF1->setEnabled(true);
        UDF1->setId(entry->id);
        m_fieldsStale = false;
        m_planStale = true;
        break;
    default:
        Tasks1->setList(entry->id);
        Tasks1->ReFill(true);
        cmdAdd->setEnabled(Tasks1->HasAccess());
        m_planStale = false;
        m_fieldsStale = true;
        break;
    }
    showStatusCounts();
    // A Total that does not match the members is put right at once.
    if (entry->total != m_counts[8] || entry->total == 0) {
        if (CorrectListTotal(m_services.db, entry->id, m_counts[8])) {
            // The entry lies in m_entries, which is not const itself, so writing through the cast
            // is allowed. Corrected in place, the figure also holds when the tree is refilled
            // without reading the lists again.
            auto* corrected = const_cast<ListEntry*>(entry);
            corrected->total = m_counts[8];
            // Read back so that the Modified column shows what the list's row holds after the
            // correction.
            corrected->lastEdit = m_services.db.scalar(QStringLiteral("SELECT lastedit FROM lists WHERE id = ?"), {entry->id})
                                      .toDateTime();
            if (QTreeWidgetItem* item = lvwLists->currentItem())
                showFigures(item, corrected->total, corrected->lastEdit);
        }
    }
    EnableListCommands();
    HourglassOff();
}

void Lists::EnableListCommands()
{
    // The usable commands depend on whether a list is loaded, on its type and on whether the
    // member grid is enabled. This must run after a change to any of these, or the menus and
    // buttons keep their old state. "New" needs no list and is added in every case.
    const ListEntry* entry = chosenList();
    m_enabled = EnabledListCommands(entry != nullptr, entry ? entry->type : ltContacts, flxResultsList->isEnabled());
    m_enabled.insert(QStringLiteral("New"));
    // What the program cannot run is never enabled.
    m_enabled.removeIf([this](const QString& key) { return !offers(key); });
    lvwStatus->setEnabled(entry != nullptr);
    if (!entry)
        planValid(false, false);
    // An action's data holds its command key; an action without one, such as the two sub-menu
    // items below, is left as it is.
    const auto apply = [this](QAction* action) {
        if (action && !action->data().toString().isEmpty())
            action->setEnabled(m_enabled.contains(action->data().toString()));
    };
    for (const QPointer<QAction>& action : std::as_const(m_commandActions))
        apply(action);
    for (QAction* action : std::as_const(m_menus.mnMenu))
        apply(action);
    for (const QList<QAction*>* items : {&m_menus.mnMenu2, &m_menus.mnSubMenu, &m_menus.mnSubMenu2})
        for (QAction* action : *items)
            apply(action);
    // The two sub-menus open from keyless items.
    if (m_menus.mnMenu.size() > 10) {
        // Positions 8 and 10 exist only in a menu of at least 11 items, hence the check. The first
        // sub-menu follows the document merge, the second needs just a loaded list.
        m_menus.mnMenu[8]->setEnabled(m_enabled.contains(QStringLiteral("DocMerge")));
        m_menus.mnMenu[10]->setEnabled(entry != nullptr);
    }
    if (m_mergeMenu)
        for (QAction* action : m_mergeMenu->actions())
            action->setEnabled(m_enabled.contains(action->property("tag").toString()));
}

// ---- statuses and members --------------------------------------------------------------------

int Lists::GetStatusMask() const
{
    // Without rows, as before tbLoad has added the statuses, all eight count as ticked.
    // FillMemberGrid takes the value 255, all eight bits, as no filter.
    std::array<bool, 8> checked{};
    for (int k = 0; k < 8 && k < lvwStatus->topLevelItemCount(); ++k)
        checked[size_t(k)] = lvwStatus->topLevelItem(k)->checkState(0) == Qt::Checked;
    if (lvwStatus->topLevelItemCount() == 0)
        checked.fill(true);
    // The namespace is needed: inside the class the plain name would find this method and not the
    // free function.
    return lists::GetStatusMask(checked);
}

void Lists::showStatusCounts()
{
    // setText signals itemChanged too; the blocker spares statusChecked calls it would ignore, as
    // the numbers are in column 1.
    const QSignalBlocker block(lvwStatus);
    for (int k = 0; k < 8 && k < lvwStatus->topLevelItemCount(); ++k)
        lvwStatus->topLevelItem(k)->setText(1, QString::number(m_counts[size_t(k)]));
}

void Lists::statusChecked(QTreeWidgetItem*, int column)
{
    if (column == 0 && tabList->currentIndex() == MembersTab && chosenList())
        userAction([this] { FillMemberGrid(false, true); });
}

void Lists::FillMemberGrid(bool selectFirst, bool inBatches)
{
    // Shows the loaded list's members of the ticked statuses. With selectFirst the first one is
    // selected, otherwise the member remembered in m_memberKey.
    const ListEntry* entry = chosenList();
    clearMemberGrid();
    if (!entry)
        return;
    const int mask = GetStatusMask();
    // With all eight ticked the query gets an empty status list and the grid a mask of 0. With
    // only statuses 0 and 2 ticked the mask is 5, bit i standing for status i, and StatusesOfMask
    // turns it into the list the query filters by.
    const bool all = mask == 255;
    MemberPageQuery opened = OpenListMemberPages(m_services.db, *m_store, entry->id, m_fieldMap,
                                                 all ? QList<int>{} : StatusesOfMask(mask));
    // Columns dropped when the list was loaded and those dropped by this query go into one note,
    // and the label is hidden when there are none.
    OpenedMembers noted;
    noted.dropped = m_droppedColumns + opened.dropped;
    lblNote->setText(noted.note());
    lblNote->setVisible(!noted.dropped.isEmpty());
    const qint32 count = opened.count;
    // Every member shown: a batch now, more as the user scrolls. Under a
    // status filter the matching members come at once.
    flxResultsList->FillListMembers(std::move(opened.open), count, entry->id, entry->type, selectFirst, all ? 0 : mask,
                                    all && inBatches ? BatchSize : 0);
    // Without matching members the grid stays disabled, which EnableListCommands at the end takes
    // into account.
    if (count > 0) {
        flxResultsList->setEnabled(true);
        cmdUDFNew->setEnabled(UDF1->CanAdd());
    }
    if (!selectFirst)
        flxResultsList->selectMember(m_memberKey);
    if (flxResultsList->model()->rowCount() == 0)
        cmbStatus->hide();
    else
        placeStatusCombo();
    EnableListCommands();
}

qint32 Lists::currentMemberId() const
{
    const int row = flxResultsList->selectedRow();
    // 0 stands for no selected row.
    return row >= 0 ? flxResultsList->model()->memberRow(row).id : 0;
}

void Lists::placeStatusCombo()
{
    QTableView* grid = flxResultsList->view();
    const int row = flxResultsList->selectedRow();
    // The box has a place only over a visible cell of a selected member; with no row, a disabled
    // grid or, further down, a cell scrolled out of sight it is hidden instead.
    if (row < 0 || !flxResultsList->isEnabled()) {
        cmbStatus->hide();
        return;
    }
    // Remembered at each move, so that a later refill can select the same member again.
    m_memberKey = flxResultsList->model()->memberRow(row).id;
    const QRect cell = grid->visualRect(flxResultsList->model()->index(row, 1));
    if (!cell.isValid() || !grid->viewport()->rect().intersects(cell)) {
        cmbStatus->hide();
        return;
    }
    // The cell's position is in viewport coordinates and the box is placed in those of the members
    // page, hence the mapping. Its height is at least its own size hint, so a row of 20 pixels and
    // a hint of 24 give 24.
    const QPoint at = grid->viewport()->mapTo(cmbStatus->parentWidget(), cell.topLeft());
    cmbStatus->setGeometry(at.x(), at.y(), grid->columnWidth(1), std::max(cell.height(), cmbStatus->sizeHint().height()));
    m_settingCombo = true;
    cmbStatus->setCurrentIndex(flxResultsList->model()->memberRow(row).status);
    m_settingCombo = false;
    cmbStatus->show();
    cmbStatus->raise();
}

// ---- tabs ------------------------------------------------------------------------------------

void Lists::tabChosen(int index)
{
    const bool any = !m_entries.isEmpty();
    if (index == MembersTab) {
        if (any) {
            // Rows still in the grid belong to the loaded list, as chooseList empties the grid for
            // each new one. So it is filled here only when it has no rows, and otherwise the
            // selected member is remembered.
            if (flxResultsList->model()->rowCount() > 0)
                m_memberKey = currentMemberId();
            else
                userAction([this] { FillMemberGrid(false, true); });
        }
    } else if (index == UserFieldsTab) {
        if (any)
            cmdUDFNew->setEnabled(true);
        userAction([this] { refreshUserFieldsTab(true); });
    } else {
        if (any)
            cmdAdd->setEnabled(Tasks1->HasAccess());
        userAction([this] { refreshPlanTab(); });
    }
    EnableListCommands();
}

void Lists::refreshPlanTab()
{
    // A plan already filled for this list is not filled again; Tasks1 is asked to CheckStatus
    // instead.
    if (!m_planStale) {
        Tasks1->CheckStatus();
        return;
    }
    m_planStale = false;
    if (const ListEntry* entry = chosenList()) {
        Tasks1->setList(entry->id);
        Tasks1->ReFill(true);
    }
}

void Lists::refreshUserFieldsTab(bool onlyWhenStale)
{
    // tbActivate passes false and has the fields read again in any case; tabChosen passes true and
    // leaves a tab that is not stale to CheckStatus.
    if (!onlyWhenStale)
        m_fieldsStale = true;
    if (!m_fieldsStale) {
        UDF1->CheckStatus();
        return;
    }
    UDF1->RefillStruct();
    m_fieldsStale = false;
    if (const ListEntry* entry = chosenList()) {
        UDF1->setCurrentUserId(entry->ownerId);
        UDF1->setEnabled(true);
        UDF1->setId(entry->id);
    }
}

void Lists::refreshMembersTab()
{
    // chooseList returns at once when the current list is loaded already, and then all that is
    // left is to select the remembered member again.
    if (QTreeWidgetItem* item = lvwLists->currentItem())
        chooseList(item->data(0, Qt::UserRole).toString());
    flxResultsList->selectMember(m_memberKey);
}

void Lists::planValid(bool access, bool selected)
{
    // The arguments come from the Valid signal of Tasks1, while FillListsView and
    // EnableListCommands pass false to switch the plan off. Without any list, Add, the plan and
    // its two check boxes stay disabled whatever the access.
    const bool any = !m_entries.isEmpty();
    for (QWidget* w : std::initializer_list<QWidget*>{cmdAdd, Tasks1, chkMultiLine, chkShowPhases})
        w->setEnabled(any && access);
    cmdEdit->setEnabled(selected);
    cmdDelete->setEnabled(selected);
}

void Lists::showPhasesClicked()
{
    // whereFrom is set even while tbLoad applies the stored option, so that the first fill uses
    // it. The refill is for later clicks, with a list loaded.
    Tasks1->settings().whereFrom = chkShowPhases->isChecked() ? activities::WhereFrom::MarketingList
                                                               : activities::WhereFrom::Ordinary;
    if (!m_optionFlag && chosenList())
        userAction([this] { Tasks1->ReFill(true); });
}

void Lists::tbActivate()
{
    // A stamp that differs from the one last seen means that lists or user fields were changed
    // since. Changed lists are reloaded before the tab in front is refreshed, because the reload
    // may end on another list. This view's own field edits have already moved m_fieldsStamp along
    // and do not count.
    const QVariant lists = m_services.stamps.GetDataChanged(ChangeKind::Lists);
    if (lists != m_listsStamp) {
        m_listsStamp = lists;
        m_listsChanged = true;
    }
    const QVariant fields = m_services.stamps.GetDataChanged(ChangeKind::ListUserFields);
    if (fields != m_fieldsStamp) {
        m_fieldsStamp = fields;
        m_fieldsStale = true;
    }
    if (m_listsChanged) {
        FillListsView(true, false, true);
        m_listsChanged = false;
    }
    switch (tabList->currentIndex()) {
    case MembersTab: userAction([this] { refreshMembersTab(); }); break;
    case UserFieldsTab: userAction([this] { refreshUserFieldsTab(false); }); break;
    default: userAction([this] { refreshPlanTab(); }); break;
    }
    EnableListCommands();
    HourglassOff();
    setScriptsActive(true);
}

int Lists::StopUnload()
{
    // Number and name must stay the same as in tbLoad, 18 with "Options" and 12 with "Planner", or
    // the check boxes would come up with their defaults next time.
    m_services.options.SaveOption(18, QStringLiteral("Options"), chkShowPhases->isChecked() ? 1 : 0);
    m_services.options.SaveOption(12, QStringLiteral("Planner"), chkMultiLine->isChecked() ? 1 : 0);
    return 0;
}

bool Lists::eventFilter(QObject* watched, QEvent* event)
{
    // Sees the events of the grid, the list of lists and their viewports before those widgets do.
    // Returning true keeps an event from its widget; other events go on to the base class at the
    // end. Drops on the list of lists are offered to listDragEvent first.
    QTableView* grid = flxResultsList->view();
    if (watched == lvwLists->viewport() && listDragEvent(event))
        return true;
    if (watched == grid && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const int rows = flxResultsList->model()->rowCount();
        // Home and End go to the first and the last row loaded, the whole
        // row selected; in an empty grid they do nothing.
        if (key == Qt::Key_Home || key == Qt::Key_End) {
            // The move is made on the release, but the press is swallowed as well, since the grid
            // would otherwise make its own Home or End move.
            if (event->type() == QEvent::KeyRelease && rows > 0) {
                const int row = key == Qt::Key_Home ? 0 : rows - 1;
                grid->selectRow(row);
                grid->scrollTo(flxResultsList->model()->index(row, 1), key == Qt::Key_Home
                                                                          ? QAbstractItemView::PositionAtTop
                                                                          : QAbstractItemView::PositionAtBottom);
            }
            return true;
        }
        // Release only: acting on the press too would start the command twice for one keystroke.
        if (key == Qt::Key_Delete && event->type() == QEvent::KeyRelease)
            tbClick(QStringLiteral("DeleteMember"));
    } else if (watched == grid->viewport()) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (mouse->button() == Qt::RightButton) {
                const int row = grid->rowAt(mouse->position().toPoint().y());
                // rowAt gives -1 below the last row, and the selection then stays. Choosing the
                // row on the press means that the menu opened on the release acts on it.
                if (row >= 0)
                    grid->selectRow(row);
            } else if (mouse->button() == Qt::LeftButton) {
                m_dragFrom = mouse->position().toPoint();
                m_dragArmed = true;
                // A press inside a selection of several rows may start their
                // drag: the selection stays until the button comes up.
                const int row = grid->rowAt(m_dragFrom.y());
                // With rows 3 to 6 selected, a plain press on row 4 is kept from the grid, so all
                // four stay selected for a drag. A press with Ctrl or Shift, outside the selection
                // or on a single selected row goes to the grid as usual.
                m_pressInSelection = mouse->modifiers() == Qt::NoModifier && row >= 0
                                     && grid->selectionModel()->isRowSelected(row, {})
                                     && grid->selectionModel()->selectedRows().size() > 1;
                if (m_pressInSelection)
                    return true;
            }
            break;
        case QEvent::MouseMove:
            // A press turns into a drag only after the system's start distance, counted as the sum
            // of both directions. With a distance of 10, a move of 6 right and 5 down makes 11 and
            // starts it, while a slight tremble stays a click.
            if (m_dragArmed && (mouse->buttons() & Qt::LeftButton)
                && (mouse->position().toPoint() - m_dragFrom).manhattanLength() >= QApplication::startDragDistance()) {
                // Disarmed before the drag starts, so that mouse moves arriving while it runs do
                // not start another.
                m_dragArmed = false;
                m_pressInSelection = false;
                startMemberDrag();
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            m_dragArmed = false;
            if (m_pressInSelection && mouse->button() == Qt::LeftButton) {
                // No drag came of it: the click chooses its row alone.
                m_pressInSelection = false;
                const int row = grid->rowAt(mouse->position().toPoint().y());
                // The grid did not see the press, so its row is set here. With nothing current the
                // column is -1, and column 0 is taken instead.
                if (row >= 0)
                    grid->setCurrentIndex(grid->model()->index(row, std::max(grid->currentIndex().column(), 0)));
                return true;
            }
            if (mouse->button() == Qt::RightButton && m_menus.mnActions2) {
                // The states are worked out just before the menu opens, so they fit the list and
                // the members as they are now.
                EnableListCommands();
                m_menus.mnActions2->popup(mouse->globalPosition().toPoint());
            }
            break;
        default: break;
        }
    } else if (watched == lvwLists && event->type() == QEvent::KeyRelease
               && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        // In the list of lists the Delete key means the whole list, in the grid above the member.
        tbClick(QStringLiteral("Delete"));
    } else if (watched == lvwLists->viewport() && event->type() == QEvent::MouseButtonRelease
               && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton && m_menus.mnActions1) {
        EnableListCommands();
        m_menus.mnActions1->popup(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tavrell::lists
