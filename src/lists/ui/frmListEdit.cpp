/*
 * Runs the dialog that takes a list from its name and kind through its search conditions to a grid
 * of results, and then saves it. The constructor builds the widgets and picks the opening page;
 * Init then starts a new list or loads a stored one into them. ListWizard holds the list's data,
 * and the dialog turns clicks into calls on it and redraws its lists, menus and sort levels from
 * it afterwards. nextClicked steps through the pages kept in m_page, tbExecute runs the search and
 * tbSave stores the list. While m_loading is set, the handlers for name, employee and sort
 * direction write nothing back to the wizard.
 */
#include "lists/ui/frmListEdit.h"
#include "shell/ui/EmployeeBoxes.h"

#include "catalog/DataDictionary.h"
#include "catalog/ui/ListMemberGrid.h"
#include "controls/UDFMaster.h"
#include "controls/ui/LUText.h"
#include "controls/ui/vText.h"
#include "foundation/AppMsgBox.h"
#include "foundation/DbError.h"
#include "foundation/FieldFormat.h"
#include "foundation/PlainTip.h"
#include "foundation/RecSet.h"
#include "foundation/ui/WidgetHelpers.h"

#include <QApplication>
#include <algorithm>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMenu>
#include <QShowEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QButtonGroup>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tavrell::lists {

using namespace catalog;

namespace {

// Divisions by this are integer divisions and drop the remainder: 2500 / 15 gives 166 pixels.
constexpr int Twips = 15;  // twips per pixel at the system's 96 dots per inch

// Types whose value is picked from the field's own list of values. ShowValueControl shows the
// drop-down for them and SetConditionField fills it, so both must ask the same question here.
bool isCodedType(int type)
{
    return type == FieldType::ListCode || type == FieldType::FixedListCode || type == FieldType::IconCode;
}

// The wizard's field maps in the order of the Fields menu.
const char* const menuAliases[] = {"clients",  "clntudf", "clntudf2", "projects", "projudf", "billing", "history",
                                   "reminder", "library", "accounts", "acctudf",  "products", "produdf"};

/// The window `widget` stands in: its window within the workspace in
/// multiple-window mode, else its top-level window.
QWidget* ownerWindowOf(QWidget* widget)
{
    // The walk starts at the widget itself, so a sub-window passed in is its own answer. A null
    // widget skips the loop and gives null.
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w))
            return sub;
    }
    return widget ? widget->window() : nullptr;
}

} // namespace

// The dialog's Qt parent is the top-level window, while m_owner remembers the window the caller
// really stands in, for centring. bNew chooses only the page; the list's data comes with Init.
frmListEdit::frmListEdit(ListEditServices services, bool bNew, QWidget* parent)
    : QDialog(parent ? parent->window() : nullptr), m_services(std::move(services)), m_owner(ownerWindowOf(parent))
{
    setObjectName(QStringLiteral("frmListEdit"));
    setWindowTitle(QStringLiteral("Edit List"));
    // Created before the widgets because ShowMainView, called at the end of the constructor for an
    // existing list, already reads the output fields from it.
    m_wizard = std::make_unique<ListWizard>(m_services.db, m_services.store, m_services.maps, m_services.hasRight);

    lblInfo = new QLabel(this);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setWordWrap(true);

    lblName = new QLabel(QStringLiteral("List Name"), this);
    txtName = new controls::vText(this);
    txtName->setObjectName(QStringLiteral("txtName"));
    txtName->setTexttype(FieldType::Text);
    txtName->setMaxLength(ListNameLength);
    lblName->setBuddy(txtName->field());
    lblEmployee = new QLabel(QStringLiteral("&Employee:"), this);
    txtEmployee = new controls::LUText(m_services.db, this);
    txtEmployee->setObjectName(QStringLiteral("txtEmployee"));
    txtEmployee->setLookuptype(controls::LookupKind::Employee);
    lblEmployee->setBuddy(txtEmployee);

    lblListType = new QLabel(QStringLiteral("What would you like to search for?"), this);
    lstListType = new QListWidget(this);
    lstListType->setObjectName(QStringLiteral("lstListType"));

    // The conditions tab: the four numbered steps.
    tabPrimary = new QTabWidget(this);
    tabPrimary->setObjectName(QStringLiteral("tabPrimary"));
    auto* criteria = new QWidget(tabPrimary);
    btnFields = new QPushButton(QStringLiteral("&Fields"), criteria);
    btnFields->setObjectName(QStringLiteral("btnFields"));
    mnFields = new QMenu(this);
    mnFields->setObjectName(QStringLiteral("mnFields"));
    lblSelectedField = new QLabel(criteria);
    // Field descriptions can be typed by users, so the label must not take them for rich text. Its
    // text is also read back as the key of the chosen field.
    lblSelectedField->setTextFormat(Qt::PlainText);
    lblSelectedField->setObjectName(QStringLiteral("lblSelectedField"));
    lblSelectedField->setFrameShape(QFrame::StyledPanel);
    lblSelectedField->setMinimumWidth(2500 / Twips);
    cmbOperators = new QComboBox(criteria);
    cmbOperators->setObjectName(QStringLiteral("cmbOperators"));
    // These first entries carry no item data. addClicked therefore falls back to the row number
    // when an operator has no position stored with it.
    cmbOperators->addItems(InitialOperators());
    txtValue = new controls::vText(criteria);
    txtValue->setObjectName(QStringLiteral("txtValue"));
    txtValue->setTexttype(FieldType::Text);
    txtValue->setAllowWildCards(true);
    // A number box empties a pattern when it is left; the pattern typed is
    // kept, so that the refusal can show what it refused.
    connect(txtValue->field(), &QLineEdit::textEdited, this, [this](const QString& text) { m_typedValue = text; });
    cmbDropDown = new QComboBox(criteria);
    cmbDropDown->setObjectName(QStringLiteral("cmbDropDown"));
    cmbDropDown->hide();
    lutValues = new controls::LUText(m_services.db, criteria);
    lutValues->setObjectName(QStringLiteral("lutValues"));
    lutValues->setLookuptype(controls::LookupKind::Product);
    lutValues->hide();
    btnAdd = new QPushButton(QStringLiteral("&Add"), criteria);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    cmbAndOr = new QComboBox(criteria);
    cmbAndOr->setObjectName(QStringLiteral("cmbAndOr"));
    cmbAndOr->addItems({QStringLiteral("And"), QStringLiteral("Or")});
    // There is nothing to join until a first condition exists; afterConditionsChanged and
    // SetSearchCriteria open the box by the condition count.
    cmbAndOr->setEnabled(false);
    lstNewCriteria = new QListWidget(criteria);
    lstNewCriteria->setObjectName(QStringLiteral("lstNewCriteria"));
    btnRemove = new QPushButton(QStringLiteral("&Remove"), criteria);
    btnRemove->setObjectName(QStringLiteral("btnRemove"));
    btnRemove->setEnabled(false);
    optAll = new QRadioButton(QStringLiteral("Match A&ll"), criteria);
    optAny = new QRadioButton(QStringLiteral("&Match Any"), criteria);
    optAll->setEnabled(false);
    optAny->setEnabled(false);

    auto* steps = new QGridLayout;
    steps->addWidget(new QLabel(QStringLiteral("1. Select Field"), criteria), 0, 0);
    steps->addWidget(new QLabel(QStringLiteral("2. Set Condition"), criteria), 0, 1);
    steps->addWidget(new QLabel(QStringLiteral("3. Specify Value"), criteria), 0, 2);
    steps->addWidget(new QLabel(QStringLiteral("4. Add to List"), criteria), 0, 3);
    auto* field = new QHBoxLayout;
    field->addWidget(btnFields);
    field->addWidget(lblSelectedField, 1);
    steps->addLayout(field, 1, 0);
    steps->addWidget(cmbOperators, 1, 1);
    auto* value = new QHBoxLayout;
    value->addWidget(txtValue, 1);
    value->addWidget(cmbDropDown, 1);
    value->addWidget(lutValues, 1);
    steps->addLayout(value, 1, 2);
    steps->addWidget(btnAdd, 1, 3);
    steps->setColumnStretch(0, 3);
    steps->setColumnStretch(1, 2);
    steps->setColumnStretch(2, 3);
    auto* listRow = new QHBoxLayout;
    auto* listButtons = new QVBoxLayout;
    listButtons->addWidget(cmbAndOr);
    listButtons->addWidget(btnRemove);
    listButtons->addWidget(optAll);
    listButtons->addWidget(optAny);
    listButtons->addStretch(1);
    listRow->addWidget(lstNewCriteria, 1);
    listRow->addLayout(listButtons);
    auto* criteriaLayout = new QVBoxLayout(criteria);
    criteriaLayout->addLayout(steps);
    criteriaLayout->addLayout(listRow, 1);
    tabPrimary->addTab(criteria, QStringLiteral("  Search Criteria"));
    tabPrimary->addTab(buildOutputTab(), QStringLiteral("  Results Display"));
    tabPrimary->addTab(buildSortTab(), QStringLiteral("Sort Order"));
    tabPrimary->hide();

    chkContactsOnly = new QCheckBox(QStringLiteral("Save Only Contact Information"), this);
    chkContactsOnly->setObjectName(QStringLiteral("chkContactsOnly"));
    chkContactsOnly->setEnabled(false);
    flxResultsList = new ListMemberGrid(m_services.db, m_services.dictionary, this);
    flxResultsList->setObjectName(QStringLiteral("flxResultsList"));
    flxResultsList->setStatusSortable(false);

    cmdSearch = new QPushButton(QStringLiteral("Re&populate"), this);
    cmdSearch->setObjectName(QStringLiteral("cmdSearch"));
    cmdSearch->setToolTip(QStringLiteral("Populate List Based on Search Conditions"));
    btnOkay = new QPushButton(QStringLiteral("&Next >"), this);
    btnOkay->setObjectName(QStringLiteral("btnOkay"));
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto* nameRow = new QGridLayout;
    nameRow->addWidget(lblName, 0, 0);
    nameRow->addWidget(txtName, 0, 1);
    nameRow->addWidget(lblEmployee, 0, 2);
    nameRow->addWidget(txtEmployee, 0, 3);
    nameRow->setColumnStretch(1, 2);
    nameRow->setColumnStretch(3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdSearch);
    buttons->addWidget(btnOkay);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblInfo);
    layout->addLayout(nameRow);
    layout->addWidget(lblListType);
    layout->addWidget(lstListType, 1);
    layout->addWidget(tabPrimary, 2);
    layout->addWidget(chkContactsOnly);
    layout->addWidget(flxResultsList, 3);
    layout->addLayout(buttons);
    // In pixels this is 482 by 255, and later calls to resize cannot go below it.
    setMinimumSize(7230 / Twips, 3825 / Twips);

    // The groups have to exist before Init runs, since SetSearchCriteria makes the ones a loaded
    // list needs visible.
    buildFieldsMenu();

    connect(btnOkay, &QPushButton::clicked, this, &frmListEdit::nextClicked);
    // The flag is set before reject, so it already holds when the dialog's end is signalled.
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        m_cancelled = true;
        reject();
    });
    connect(cmdSearch, &QPushButton::clicked, this, [this] { StartSearch(true); });
    // A double-click on a kind counts as Next, but only on the name page.
    connect(lstListType, &QListWidget::itemDoubleClicked, this, [this] {
        if (m_page == NamePage)
            nextClicked();
    });
    connect(btnFields, &QPushButton::clicked, this,
            [this] { mnFields->popup(btnFields->mapToGlobal(QPoint(0, btnFields->height()))); });
    connect(cmbOperators, &QComboBox::currentIndexChanged, this, &frmListEdit::operatorChosen);
    // The choice is copied into the hidden text box, so addClicked reads the value from one place
    // whichever control is in view. Index -1, as after clearing, empties it.
    connect(cmbDropDown, &QComboBox::currentIndexChanged, this,
            [this](int index) { txtValue->setText(index >= 0 ? cmbDropDown->itemText(index) : QString()); });
    // Only the product's name goes to the text box; addClicked takes the id from lutValues itself.
    connect(lutValues, &controls::LUText::Changed, this, [this] { txtValue->setText(lutValues->theName()); });
    connect(btnAdd, &QPushButton::clicked, this, &frmListEdit::addClicked);
    connect(btnRemove, &QPushButton::clicked, this, &frmListEdit::removeClicked);
    connect(lstNewCriteria, &QListWidget::itemDoubleClicked, this, &frmListEdit::removeClicked);
    connect(lstNewCriteria, &QListWidget::itemSelectionChanged, this, &frmListEdit::EnableRemoveButton);
    connect(tabPrimary, &QTabWidget::tabBarClicked, this, [this] { EnableRemoveButton(); });
    // Coming to the output or sort tab gives the output list a current row if it has several
    // entries and none is current, so that the move and remove buttons have something to act on.
    connect(tabPrimary, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 0)
            EnableRemoveButton();
        else if (lstOutput->count() > 1 && lstOutput->currentRow() < 0)
            lstOutput->setCurrentRow(0);
    });
    connect(chkContactsOnly, &QCheckBox::clicked, this, &frmListEdit::contactsOnlyClicked);
    // Filling the box in Init would otherwise come back as an edit of the name just read from the
    // wizard.
    connect(txtName, &controls::vText::Changed, this, [this] {
        if (!m_loading)
            m_wizard->setName(txtName->displayText());
    });
    connect(txtEmployee, &controls::LUText::Changed, this, [this](int id) {
        if (!m_loading)
            m_wizard->setOwnerId(id);
    });
    // Focus goes to the inner line edit, so the filter that watches for an empty name must sit
    // there and not on the vText around it.
    txtName->field()->installEventFilter(this);

    if (bNew)
        ShowFirstView();
    else
        ShowMainView();
}

frmListEdit::~frmListEdit() = default;

QString frmListEdit::QueryName() const
{
    // A list has a name for the outside once it was loaded, or once a changed one was saved; until
    // then m_named is false.
    return m_named ? m_wizard->name() : QStringLiteral("New Query");
}

bool frmListEdit::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving an empty name gives the list the name "List".
    if (watched == txtName->field() && event->type() == QEvent::FocusOut && txtName->displayText().trimmed().isEmpty()) {
        txtName->setText(QStringLiteral("List"));
        // The wizard is told directly here, so its name does not depend on the box reporting the
        // text set by code.
        if (!m_loading)
            m_wizard->setName(QStringLiteral("List"));
    }
    // The event is passed on in either case, so the field still handles its loss of focus in the
    // usual way.
    return QDialog::eventFilter(watched, event);
}

void frmListEdit::closeEvent(QCloseEvent* event)
{
    // Set before the base class runs, because QDialog's handler rejects a visible dialog and the
    // flag must be up by then.
    m_cancelled = true;
    QDialog::closeEvent(event);
}

void frmListEdit::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Qt centres a dialog on its top-level parent, the main window; opened
    // from a window within the workspace it stands over that window.
    if (!m_placed && !event->spontaneous()) {
        // Done once per dialog. Later showings, and those that come from the window system such as
        // a restore after minimising, leave the window where the user put it.
        m_placed = true;
        CentreOnParent(this, m_owner);
    }
}

// ---- preparing ------------------------------------------------------------------------------------

bool frmListEdit::Init(bool blnNew, qint32 lngUser, qint32 listId)
{
    // Stays set until the controls are filled, so that their change signals do not write back.
    // Each failure path clears it before returning false; a caller gets true only when the list is
    // ready to show.
    m_loading = true;
    WaitCursor wait;
    try {
        if (blnNew) {
            m_wizard->startNew(lngUser);
        } else {
            m_wizard->load(listId);
            // Only a stored list has a name already; a new one gets m_named in tbSave.
            m_named = true;
        }
    } catch (const ListLocked&) {
        m_loading = false;
        // The wait cursor is taken down before each message, as the WaitCursor object lives on
        // until Init returns.
        HourglassOff();
        AppMsgBox(QStringLiteral("The list is currently in use by another user!  Please try again."), vbOKOnly,
                  QStringLiteral("List is locked"));
        return false;
    } catch (const ListError& e) {
        m_loading = false;
        HourglassOff();
        AppMsgBox(e.text(), vbExclamation, QStringLiteral("Error!"));
        return false;
    } catch (const DbError& e) {
        m_loading = false;
        HourglassOff();
        AppMsgBox(e.text(), vbExclamation, QStringLiteral("Error!"));
        return false;
    }
    txtName->setText(m_wizard->name());
    txtEmployee->setId(m_wizard->ownerId());
    SetSearchCriteria();
    // Must come before BuildFieldTree, which reads this box to choose its tables. setChecked does
    // not emit clicked, so contactsOnlyClicked and its question stay out of it.
    chkContactsOnly->setChecked(m_wizard->contactsOnly());
    BuildFieldTree();
    ShowOutputFields();
    showResultColumns();
    ShowSortLevels();
    EnableRemoveButton();
    m_loading = false;
    // Init still succeeds here, and the stored list keeps the condition until it is saved. The
    // separator closes and reopens the quotes: the fields Region and Grade read as "Region",
    // "Grade" in the message.
    if (!m_wizard->droppedConditions().isEmpty()) {
        HourglassOff();
        AppMsgBox(QStringLiteral("This list's condition on \"%1\" is left out: the field no longer exists. Save the list "
                                 "to store it without the condition.")
                      .arg(m_wizard->droppedConditions().join(QStringLiteral("\", \""))),
                  vbExclamation);
    }
    return true;
}

// Builds a submenu for each table that has a field map and hides them all; ShowFieldGroups brings
// up those the list can search. Choosing an entry leads to pickField with the table's description
// and the field's.
void frmListEdit::buildFieldsMenu()
{
    // Stands in the menu until ShowFieldGroups is first called, which hides it.
    QAction* notUsed = mnFields->addSeparator();
    notUsed->setObjectName(QStringLiteral("mnNotUsed"));
    for (const char* alias : menuAliases) {
        // value() gives a null pointer for an alias that is absent, and such a table gets no
        // group.
        const FieldMap* map = m_services.maps.value(QString::fromLatin1(alias));
        if (!map)
            continue;
        // Two leading spaces set the user-field tables in under the one before. Whoever compares
        // menu titles with table descriptions must therefore trim them.
        const QString caption = (map->IsUDF ? QStringLiteral("  ") : QString()) + map->TableDesc;
        QMenu* group = mnFields->addMenu(caption);
        // Numbered by the groups made so far, not by position in menuAliases: if "clntudf" had no
        // map, "clntudf2" would become mnGroup2.
        group->setObjectName(QStringLiteral("mnGroup%1").arg(m_groups.size() + 1));
        const QString desc = map->TableDesc.trimmed();
        // Type and description must both match; another field of the same type is treated like an
        // ordinary one.
        const auto isHoldings = [](const DataField& f) {
            return f.DataType() == FieldType::HoldingsCondition
                   && f.FieldDesc.compare(QLatin1String("Holdings"), Qt::CaseInsensitive) == 0;
        };
        // "Holdings" leads the accounts group; hidden fields are not offered.
        QStringList fields;
        // Fields in a map are counted from 1 up to and including ItemCount.
        for (int i = 1; i <= map->ItemCount(); ++i) {
            const auto f = map->GetField(i);
            // Tested before Hidden, so the holdings entry is offered even when its field is marked
            // hidden.
            if (isHoldings(*f))
                fields.prepend(f->FieldDesc);
            else if (!f->Hidden)
                fields.append(f->FieldDesc);
        }
        // A user field is named at its workstation: "Fees & Charges" reads as typed.
        for (const QString& fieldDesc : std::as_const(fields))
            group->addAction(plainMenuText(fieldDesc), this, [this, desc, fieldDesc] { pickField(desc, fieldDesc); });
        // A group without fields (no user fields defined) would open nothing.
        group->menuAction()->setEnabled(!fields.isEmpty());
        // Hidden now because which tables apply is known only from the wizard's table flags, after
        // a kind is chosen or a list is loaded.
        group->menuAction()->setVisible(false);
        m_groups.append(group);
    }
}

// Turns the wizard's table flags into visible groups. The menus keep no alias, so they are matched
// by their trimmed title, ignoring case. The aliases returned must have a map, since its
// description is read at once.
void frmListEdit::ShowFieldGroups(int flags)
{
    const QStringList aliases = FieldGroupAliases(flags, m_services.maps, m_services.hasRight);
    QStringList descriptions;
    for (const QString& alias : aliases)
        descriptions << m_services.maps.value(alias)->TableDesc.trimmed();
    // Groups are only ever shown: one shown stays while the wizard is open.
    for (QMenu* group : std::as_const(m_groups))
        if (descriptions.contains(group->title().trimmed(), Qt::CaseInsensitive))
            group->menuAction()->setVisible(true);
    for (QAction* a : mnFields->actions())
        if (a->objectName() == QLatin1String("mnNotUsed"))
            a->setVisible(false);
}

// ---- pages --------------------------------------------------------------------------------------

void frmListEdit::ShowFirstView()
{
    setWindowTitle(QStringLiteral("New List/Search Wizard"));
    m_page = NamePage;
    lblInfo->setText(QStringLiteral("Welcome to the List/Search Wizard.  Please specify a name for your list and select what "
                                    "type of information you want to search for and keep in your list."));
    lblInfo->show();
    lblName->setText(QStringLiteral("List Name"));
    // The employee, the tabs and the results wait for later pages; ShowMainView brings all of
    // these back.
    for (QWidget* w : std::initializer_list<QWidget*>{lblEmployee, txtEmployee, tabPrimary, chkContactsOnly,
                                                       flxResultsList, cmdSearch})
        w->hide();
    for (QWidget* w : std::initializer_list<QWidget*>{lblName, txtName, lblListType, lstListType})
        w->show();
    btnOkay->setText(QStringLiteral("&Next >"));
    btnOkay->setDefault(true);
    // Rows of lstListType and entries of m_kinds run in parallel, and nextClicked uses the row as
    // an index into m_kinds. Neither may be sorted or filtered without the other.
    m_kinds = ListKindChoices(m_services.hasRight, m_services.projectsTerm);
    lstListType->clear();
    for (const ListKindChoice& k : std::as_const(m_kinds))
        lstListType->addItem(k.text);
    lstListType->setCurrentRow(0);
    // This asks for 433 by 306, but the minimum width of 482 wins, so the page is at least 482
    // wide.
    resize(6500 / Twips, 4600 / Twips);
    txtName->setFocus();
}

// Lays out the results page, for an existing list straight from the constructor and for a new one
// after the conditions page. It fills the column list but runs no search.
void frmListEdit::ShowMainView()
{
    m_page = ResultsPage;
    cmdSearch->show();
    btnAdd->setDefault(false);
    btnOkay->setDefault(false);
    // Return now repopulates the list; saving and closing takes a deliberate press of the other
    // button.
    cmdSearch->setDefault(true);
    btnOkay->setText(QStringLiteral("&Save && Close"));
    lblName->setText(QStringLiteral("Name"));
    for (QWidget* w : std::initializer_list<QWidget*>{lblName, txtName, lblEmployee, txtEmployee, tabPrimary,
                                                       chkContactsOnly, flxResultsList})
        w->show();
    for (QWidget* w : std::initializer_list<QWidget*>{lblInfo, lblListType, lstListType})
        w->hide();
    // The conditions page hid the columns and sort tabs; they make sense once there are results to
    // arrange.
    tabPrimary->setTabVisible(1, true);
    tabPrimary->setTabVisible(2, true);
    ShowOutputFields();
    // The width can only grow, to at least 760. For the height, 6150 / 15 is 410, so 560 is what
    // is asked for.
    resize(std::max(width(), 760), std::max(6150 / Twips, 560));
}

// Handles the one button that is Next on the first two pages and Save & Close on the last. A case
// that returns early leaves the page as it was.
void frmListEdit::nextClicked()
{
    switch (m_page) {
    case NamePage: {
        const int row = lstListType->currentRow();
        // No kind is selected, or none was offered; without one the wizard would have no tables to
        // search.
        if (row < 0 || row >= m_kinds.size())
            return;
        m_wizard->setName(txtName->displayText());
        for (QWidget* w : std::initializer_list<QWidget*>{lblName, txtName, lblListType, lstListType})
            w->hide();
        tabPrimary->show();
        // Only the conditions tab is open at this stage, as there is no result yet whose columns
        // or order could be changed.
        tabPrimary->setTabVisible(1, false);
        tabPrimary->setTabVisible(2, false);
        m_page = ConditionsPage;
        lblInfo->setText(QStringLiteral("Next, for each condition you wish to specify for your search, follow the 4 steps "
                                        "numbered below.  Press Next to execute the search and display the results in the "
                                        "list details window."));
        // Wide enough for the four steps in the system's font.
        resize(std::max(8400 / Twips, 760), std::max(height(), 420));
        // Grown from the name page's size, it is centred again as at its
        // opening: grown to the right and down it stood partly off screen.
        CentreOnParent(this, m_owner);
        // Must precede the next two calls: both work from the table flags, which follow from the
        // kind chosen.
        m_wizard->chooseKind(m_kinds.at(row));
        ShowFieldGroups(m_wizard->tableFlags());
        BuildFieldTree();
        // Return adds the condition typed.
        btnOkay->setDefault(false);
        btnAdd->setDefault(true);
        btnFields->setFocus();
        break;
    }
    case ConditionsPage:
        // Any answer but Yes stays on this page. With Yes the default columns are set before
        // ShowMainView lists them.
        if (m_wizard->conditionCount() == 0) {
            if (AppMsgBox(QStringLiteral("You have not specified any search criteria.  Continuing without criteria will "
                                         "create a list with no members.  Continue?"),
                          vbYesNo | vbQuestion)
                != vbYes)
                return;
            m_wizard->SetDefaultOutputFields(chkContactsOnly->isChecked());
        }
        ShowMainView();
        // The results page stands centred on the screen, and wholly on it.
        CentreOnParent(this, nullptr);
        // The message about missing criteria is switched off, because a user without conditions
        // has just agreed to go on.
        tbExecute(false);
        cmdSearch->setDefault(true);
        break;
    case ResultsPage:
        // When saving fails or is called off, the dialog stays open with everything still in it.
        if (tbSave()) {
            m_cancelled = false;
            accept();
        }
        break;
    }
}

// ---- search and save ------------------------------------------------------------------------------

void frmListEdit::StartSearch(bool bNoCriteriaMessage)
{
    // Without field maps no search is tried, yet the list is still marked as changed below.
    if (!m_services.maps.isEmpty())
        tbExecute(bNoCriteriaMessage);
    m_wizard->markChanged();
}

// Gives the grid the wizard's current output fields as its columns, without fetching any members.
void frmListEdit::showResultColumns()
{
    flxResultsList->SetupMemberGrid(m_wizard->outputFields());
}

// Runs the search and shows what it found. It does not mark the list as changed: StartSearch does
// so for the Repopulate button, and other callers see to it themselves where needed.
void frmListEdit::tbExecute(bool bNoCriteriaMessage)
{
    // This only informs; the search goes on after it.
    if (bNoCriteriaMessage && m_wizard->conditionCount() == 0)
        AppMsgBox(QStringLiteral("You have clicked the Populate button without specifying any criteria for searching.\r\r"
                                 "To add criteria, select a field, operator, and value and then click the \"Add\" button\r\r"
                                 "Continuing without criteria will generate a list with no members."),
                  vbInformation);
    WaitCursor wait;
    MemberPageQuery result;
    // A search that could not run says why and leaves the shown result as it
    // was: it found nothing only when it ran.
    try {
        result = m_wizard->populate(ListMemberGrid::BatchSize);
    } catch (const ListError& e) {
        HourglassOff();
        AppMsgBox(e.text(), vbExclamation);
        ShowOutputFields();
        return;
    } catch (const DbError& e) {
        HourglassOff();
        AppMsgBox(e.text(), vbExclamation);
        ShowOutputFields();
        return;
    }
    // The columns are set up before FillListMembers puts rows under them, so the grid never shows
    // new rows below old headings.
    showResultColumns();
    ShowOutputFields();
    ShowSortLevels();
    noteDroppedSortLevels();
    setWindowTitle(QString::number(result.count) + QStringLiteral(" matches found."));
    // With no matches the grid keeps just its columns. The message for that case is skipped when
    // there are no conditions, where an empty list is the expected outcome.
    if (result.open && result.count > 0) {
        const int listType = ListTypeFromFlags(m_wizard->tableFlags());
        // A contacts-only list is shown as a contacts list whatever tables its conditions search.
        flxResultsList->FillListMembers(std::move(result.open), result.count, 0,
                                        m_wizard->contactsOnly() ? int(ltContacts) : listType, true, 0);
    } else if (m_wizard->conditionCount() > 0) {
        HourglassOff();
        AppMsgBox(QStringLiteral("No matches were found for the specified conditions."), vbOKOnly);
    }
}

// Returns true only when the list was stored. Each false leaves the dialog open: a refused
// employee, a cancelled question or a failed save.
bool frmListEdit::tbSave()
{
    // A list given to a user deleted since the box was filled would be no one's.
    if (shell::refuseDeletedEmployee(m_services.db, *txtEmployee))
        return false;
    // Asked when conditions changed and no result is loaded. Cancel goes back to the dialog, No
    // saves without searching, and Yes sets the default columns and searches first.
    if (m_wizard->notPopulated() && !m_wizard->resultLoaded()) {
        const int answer = AppMsgBox(QStringLiteral("You have changed the conditions for this list but not populated it.  "
                                                    "Would you like to populate the list before closing?"),
                                     vbYesNoCancel | vbQuestion, QStringLiteral("List Changed"));
        if (answer == vbCancel)
            return false;
        if (answer == vbYes) {
            m_wizard->SetDefaultOutputFields(chkContactsOnly->isChecked());
            StartSearch(true);
        }
    }
    // Gives the same fallback name as eventFilter, for a name that is still blank when the list is
    // saved.
    if (txtName->displayText().trimmed().isEmpty())
        txtName->setText(QStringLiteral("List"));
    m_wizard->setName(txtName->displayText());
    // Read before save, so that whatever save does to the flag cannot alter the answer.
    const bool wasChanged = m_wizard->changed();
    QString error;
    {
        WaitCursor wait;
        if (!m_wizard->save(&error)) {
            HourglassOff();
            // A failure without a text ends the save quietly; the caller still learns of it from
            // the return value.
            if (!error.isEmpty())
                AppMsgBox(error, vbExclamation);
            return false;
        }
    }
    // From here on QueryName gives the list's own name instead of the one for a new query.
    if (wasChanged)
        m_named = true;
    return true;
}

// ---- output columns and sort levels ---------------------------------------------------------------

QWidget* frmListEdit::buildOutputTab()
{
    auto* page = new QWidget(tabPrimary);
    tvwFields = new QTreeWidget(page);
    tvwFields->setObjectName(QStringLiteral("tvwFields"));
    tvwFields->setHeaderHidden(true);
    // BuildFieldTree opens the tree as soon as it has a table to put in it.
    tvwFields->setEnabled(false);
    lstOutput = new QListWidget(page);
    lstOutput->setObjectName(QStringLiteral("lstOutput"));
    btnright = new QPushButton(QStringLiteral("&Add >"), page);
    btnright->setObjectName(QStringLiteral("btnright"));
    btnLeft = new QPushButton(QStringLiteral("< Re&move"), page);
    btnLeft->setObjectName(QStringLiteral("btnLeft"));
    btnUp = new QPushButton(QStringLiteral("&Up"), page);
    btnUp->setObjectName(QStringLiteral("btnUp"));
    btnDown = new QPushButton(QStringLiteral("Do&wn"), page);
    btnDown->setObjectName(QStringLiteral("btnDown"));
    btnDefault = new QPushButton(QStringLiteral("&Reset"), page);
    btnDefault->setObjectName(QStringLiteral("btnDefault"));
    auto* middle = new QVBoxLayout;
    middle->addStretch(1);
    middle->addWidget(btnright);
    middle->addWidget(btnLeft);
    middle->addStretch(1);
    auto* right = new QVBoxLayout;
    right->addWidget(btnUp);
    right->addWidget(btnDown);
    right->addStretch(1);
    right->addWidget(btnDefault);
    auto* layout = new QHBoxLayout(page);
    layout->addWidget(tvwFields, 1);
    layout->addLayout(middle);
    layout->addWidget(lstOutput, 1);
    layout->addLayout(right);

    connect(btnright, &QPushButton::clicked, this, &frmListEdit::addOutputClicked);
    connect(tvwFields, &QTreeWidget::itemDoubleClicked, this, &frmListEdit::addOutputClicked);
    connect(btnLeft, &QPushButton::clicked, this, &frmListEdit::removeOutputClicked);
    connect(lstOutput, &QListWidget::itemDoubleClicked, this, &frmListEdit::removeOutputClicked);
    // The step is added to the row: -1 moves a column towards the top of the list, 1 towards the
    // bottom.
    connect(btnUp, &QPushButton::clicked, this, [this] { moveOutputClicked(-1); });
    connect(btnDown, &QPushButton::clicked, this, [this] { moveOutputClicked(1); });
    connect(btnDefault, &QPushButton::clicked, this, &frmListEdit::resetOutputClicked);
    return page;
}

QWidget* frmListEdit::buildSortTab()
{
    auto* page = new QWidget(tabPrimary);
    // One menu serves all three levels. The button pressed notes its level in m_sortLevel, and the
    // entry chosen reads it from there.
    mnSortFields = new QMenu(this);
    mnSortFields->setObjectName(QStringLiteral("mnSortFields"));
    const char* captions[] = {"Primary", "Secondary", "Tertiary"};
    const char* tips[] = {"Select the primary sort paramter.", "Select the secondary sort paramter.",
                          "Select the tertiary sort paramter."};
    auto* grid = new QGridLayout(page);
    for (int level = 0; level < 3; ++level) {
        QPushButton* button = new QPushButton(QString::fromLatin1(captions[level]), page);
        button->setObjectName(QStringLiteral("btnSortFields%1").arg(level));
        button->setToolTip(QString::fromLatin1(tips[level]));
        button->setEnabled(false);
        QLabel* label = new QLabel(page);
        label->setObjectName(QStringLiteral("lblSortField%1").arg(level));
        label->setFrameShape(QFrame::StyledPanel);
        label->setMinimumWidth(2500 / Twips);
        label->setTextFormat(Qt::PlainText);
        auto* ascend = new QRadioButton(QStringLiteral("Ascending"), page);
        auto* descend = new QRadioButton(QStringLiteral("Descending"), page);
        // Radio buttons with the same parent exclude one another by default. Without a group for
        // each level, only one of the six buttons on this page could be on.
        auto* group = new QButtonGroup(page);
        group->addButton(ascend);
        group->addButton(descend);
        // Checked before the toggled signal below is connected, and while m_wizard needs no word
        // of it: ascending is merely the starting look of the level.
        ascend->setChecked(true);
        btnSortFields[size_t(level)] = button;
        lblSortField[size_t(level)] = label;
        optAscend[size_t(level)] = ascend;
        optDescend[size_t(level)] = descend;
        grid->addWidget(button, level, 0);
        grid->addWidget(label, level, 1);
        grid->addWidget(ascend, level, 2);
        grid->addWidget(descend, level, 3);
        connect(button, &QPushButton::clicked, this, [this, level, button] {
            m_sortLevel = level;
            m_wizard->markChanged();
            mnSortFields->popup(button->mapToGlobal(QPoint(0, button->height())));
        });
        // Listening to one button of the pair is enough, since choosing Ascending switches
        // Descending off and arrives here with false.
        connect(descend, &QRadioButton::toggled, this, [this, level](bool on) {
            if (!m_loading)
                m_wizard->setSortDescending(level, on);
        });
    }
    lblSortNote = new QLabel(page);
    lblSortNote->setTextFormat(Qt::PlainText);
    lblSortNote->setObjectName(QStringLiteral("lblSortNote"));
    lblSortNote->setWordWrap(true);
    lblSortNote->hide();
    // Sits under the three levels, in row 3, and spans all four columns.
    grid->addWidget(lblSortNote, 3, 0, 1, 4);
    grid->setRowStretch(4, 1);
    grid->setColumnStretch(1, 1);
    return page;
}

// Refills the tree of output fields and the sort menu together. It must run again whenever the
// table flags or the contacts-only box change, because both decide which tables are offered.
void frmListEdit::BuildFieldTree()
{
    tvwFields->clear();
    tvwFields->setEnabled(false);
    mnSortFields->clear();
    for (QPushButton* b : btnSortFields)
        b->setEnabled(false);
    const QStringList aliases = FieldTreeAliases(m_wizard->tableFlags(), chkContactsOnly->isChecked(), m_services.maps);
    for (const QString& alias : aliases) {
        const FieldMap* map = m_services.maps.value(alias);
        tvwFields->setEnabled(true);
        auto* root = new QTreeWidgetItem(tvwFields, {map->TableDesc});
        // A field's node carries its table alias in UserRole and its field name in UserRole + 1;
        // addOutputClicked reads both back. A table's node has the alias alone.
        root->setData(0, Qt::UserRole, alias);
        // With fewer than two field maps in the services no sort groups are made. The sort menu
        // then stays empty and ShowSortLevels keeps the three buttons closed.
        QMenu* sortGroup = m_services.maps.size() >= 2 ? mnSortFields->addMenu(map->TableDesc.trimmed()) : nullptr;
        for (int i = 1; i <= map->ItemCount(); ++i) {
            const auto f = map->GetField(i);
            // A holdings condition can be searched by but is offered neither as a column nor for
            // sorting.
            if (f->Hidden || f->DataType() == FieldType::HoldingsCondition)
                continue;
            auto* node = new QTreeWidgetItem(root, {f->FieldDesc});
            node->setData(0, Qt::UserRole, alias);
            node->setData(0, Qt::UserRole + 1, f->FieldName);
            if (sortGroup) {
                const QString name = f->FieldName;
                // Alias and name are captured as copies because the entry outlives this loop.
                // m_sortLevel is read when the entry is chosen, not when the menu is built.
                sortGroup->addAction(plainMenuText(f->FieldDesc), this, [this, alias, name] { SortFieldChange(m_sortLevel, alias, name); });
            }
        }
        if (sortGroup)
            sortGroup->menuAction()->setEnabled(!sortGroup->actions().isEmpty());
        // As in the menus: a group without fields has nothing to add.
        root->setDisabled(root->childCount() == 0);
    }
    // The sort buttons were switched off at the top; this opens those that may be used again.
    ShowSortLevels();
}

void frmListEdit::SortFieldChange(int level, const QString& alias, const QString& fieldName)
{
    // Only levels 0 to 2 exist, and the level is used as an array index below.
    if (level < 0 || level > 2)
        return;
    m_wizard->setSortLevel(level, alias, fieldName);
    // Follows the field, so that the direction now shown for this level applies to the new field
    // too.
    m_wizard->setSortDescending(level, optDescend[size_t(level)]->isChecked());
    ShowSortLevels();
}

void frmListEdit::ShowSortLevels()
{
    // Setting the radio buttons by code would otherwise reach setSortDescending. The old value is
    // put back at the end, not simply false, because Init calls this while it is still loading.
    const bool wasLoading = m_loading;
    m_loading = true;
    // An empty sort menu closes all levels, whatever is stored in them.
    const bool any = !mnSortFields->actions().isEmpty();
    for (int level = 0; level < 3; ++level) {
        const QString desc = m_wizard->sortDescription(level);
        lblSortField[size_t(level)]->setText(desc);
        // A level without a field keeps its radio buttons as they were, so a direction chosen
        // earlier is still there when a field is picked.
        if (!desc.isEmpty()) {
            const bool descending = m_wizard->sort()[size_t(level)].descending;
            optDescend[size_t(level)]->setChecked(descending);
            optAscend[size_t(level)]->setChecked(!descending);
        }
        // A level can be chosen once the one before it is.
        const bool open = any && (level == 0 || !m_wizard->sortDescription(level - 1).isEmpty());
        // With a primary field set and no secondary one, the first two levels are open and the
        // third is closed.
        btnSortFields[size_t(level)]->setEnabled(open);
        lblSortField[size_t(level)]->setEnabled(open);
        optAscend[size_t(level)]->setEnabled(open);
        optDescend[size_t(level)]->setEnabled(open);
    }
    m_loading = wasLoading;
}

void frmListEdit::noteDroppedSortLevels()
{
    // With nothing dropped the method leaves the label alone, so an earlier note stays in view.
    const QStringList dropped = m_wizard->takeDroppedSortLevels();
    if (dropped.isEmpty())
        return;
    lblSortNote->setText(QStringLiteral("The list no longer searches the table of %1, so the list is no longer sorted by it.")
                             .arg(dropped.join(QStringLiteral(", "))));
    lblSortNote->show();
}

void frmListEdit::ShowOutputFields()
{
    // Clearing the list loses the current row, so it is noted first and put back at the end.
    const int row = lstOutput->currentRow();
    lstOutput->clear();
    const FieldMap& out = m_wizard->outputFields();
    // Many tables share field descriptions ("Internal ID #", "Last Modified"):
    // the table's own description tells the columns apart.
    for (int i = 1; i <= out.ItemCount(); ++i) {
        const auto field = out.GetField(i);
        // Maps are looked up by alias in lower case. A table without a map gets empty brackets;
        // otherwise a column reads like "Last Modified[Projects]".
        const FieldMap* map = m_services.maps.value(field->TableName.toLower());
        lstOutput->addItem(field->FieldDesc + QLatin1Char('[') + (map ? map->TableDesc.trimmed() : QString())
                           + QLatin1Char(']'));
    }
    // If row 4 was current and four entries remain, row 3 is taken; a former -1 becomes row 0.
    if (lstOutput->count() > 0)
        lstOutput->setCurrentRow(std::clamp(row, 0, lstOutput->count() - 1));
}

// Shows a change to the output columns. A loaded result is searched again, since its rows have to
// match the new columns; without one it is enough to change the headings.
void frmListEdit::RefreshOutputFields()
{
    ShowOutputFields();
    if (m_wizard->resultLoaded())
        tbExecute(false);
    else
        showResultColumns();
}

void frmListEdit::addOutputClicked()
{
    QTreeWidgetItem* node = tvwFields->currentItem();
    // Nodes without a parent stand for tables, which cannot be added as a column.
    if (!node || !node->parent())
        return;
    if (m_wizard->addOutputField(node->data(0, Qt::UserRole).toString(), node->data(0, Qt::UserRole + 1).toString())) {
        RefreshOutputFields();
        // The refresh restores the row that was current before, so the field just added is
        // selected afterwards.
        lstOutput->setCurrentRow(lstOutput->count() - 1);
    }
}

void frmListEdit::removeOutputClicked()
{
    const int row = lstOutput->currentRow();
    if (row < 0)
        return;
    // The wizard counts output fields from 1 and the list its rows from 0, hence the added 1.
    if (m_wizard->removeOutputField(row + 1))
        RefreshOutputFields();
}

void frmListEdit::moveOutputClicked(int step)
{
    const int row = lstOutput->currentRow();
    // The wizard decides whether the move is possible, so the row plus step is used only after it
    // agreed.
    if (row < 0 || !m_wizard->moveOutputField(row + 1, step))
        return;
    // The refresh keeps the current row by number, so the selection is moved first. For row 2 and
    // step -1 the wizard moves field 3, and row 1 is selected before and after the refresh.
    lstOutput->setCurrentRow(row + step);
    RefreshOutputFields();
    lstOutput->setCurrentRow(row + step);
}

void frmListEdit::resetOutputClicked()
{
    m_wizard->SetDefaultOutputFields(false);
    // RefreshOutputFields searches through tbExecute and not StartSearch, so the change has to be
    // marked here.
    m_wizard->markChanged();
    RefreshOutputFields();
}

// ---- conditions -----------------------------------------------------------------------------------

void frmListEdit::SetSearchCriteria()
{
    // Called by Init while it is loading, so the former state is restored at the end instead of
    // being cleared.
    const bool wasLoading = m_loading;
    m_loading = true;
    lstNewCriteria->clear();
    lstNewCriteria->addItems(m_wizard->conditionLines());
    // The name page keeps the wizard's own caption.
    if (m_page != NamePage)
        setWindowTitle(QStringLiteral("List: ") + m_wizard->name());
    // A new list shows its groups once its kind is chosen.
    if (m_wizard->tableFlags() != 0)
        ShowFieldGroups(m_wizard->tableFlags());
    cmbAndOr->setCurrentIndex(0);
    if (lstNewCriteria->count() > 0)
        lstNewCriteria->setCurrentRow(0);
    optAll->setEnabled(false);
    optAny->setEnabled(false);
    cmbAndOr->setEnabled(m_wizard->conditionCount() > 0);
    // A list already limited to contacts keeps the box open even if its tables no longer allow the
    // choice, so that it can still be unticked.
    chkContactsOnly->setEnabled(m_wizard->contactsOnlyAllowed() || m_wizard->contactsOnly());
    m_loading = wasLoading;
}

// The trimmed group and the text of the label together name the field from now on; operatorChosen
// and addClicked look it up by the same pair.
void frmListEdit::pickField(const QString& group, const QString& fieldDesc)
{
    lblSelectedField->setText(fieldDesc);
    m_currentGroup = group.trimmed();
    SetConditionField();
}

// Prepares operator and value controls for the field named by group and label. An unknown field
// leaves the controls as they are.
void frmListEdit::SetConditionField()
{
    // A pattern typed for the previous field must not be brought back by addClicked for this one.
    m_typedValue.clear();
    const auto field = m_wizard->fieldOf(m_currentGroup, lblSelectedField->text());
    if (!field)
        return;
    const int type = field->DataType();
    // Must come before operatorChosen, which decides by m_valueControl what to switch off.
    ShowValueControl(type);
    {
        // Filling the box makes its first entry current, which would run operatorChosen in the
        // middle of the loop.
        const QSignalBlocker block(cmbOperators);
        cmbOperators->clear();
        // A field may be offered only some of its operators, so the position travels with the
        // entry: if positions 0, 2 and 5 are offered, the third row stands for 5 and not for 2.
        for (const OfferedOperator& op : m_wizard->operatorsFor(*field))
            cmbOperators->addItem(op.description, op.position);
    }
    if (cmbOperators->count() > 0) {
        cmbOperators->setCurrentIndex(0);
        // Called by hand because row 0 is already current after the filling above, so setting it
        // again raises no signal.
        operatorChosen();
    }
    // For holdings the box holds the name of the product, so it has to accept plain text.
    txtValue->setTexttype(type == FieldType::HoldingsCondition ? FieldType::Text : type);
    const FieldMap* map = m_wizard->mapOfGroup(m_currentGroup);
    if (type == FieldType::SingleChoice || type == FieldType::MultipleChoice) {
        static const QStringList userFieldMaps = {QStringLiteral("clntudf"), QStringLiteral("clntudf2"),
                                                  QStringLiteral("projudf"), QStringLiteral("acctudf")};
        controls::UDFMaster* master = m_services.udfMaster;
        if (map && master && userFieldMaps.contains(map->TableAlias().toLower())) {
            txtValue->ClearSelections();
            // Only a definition found is read: the buffer may hold another field's.
            const int pos = master->FindUDFPos(map->TableAlias(), m_services.currentUser);
            if (master->FindRowPos(pos, field->FieldName) > 0) {
                master->FillMyUDF(map->TableAlias(), field->FieldName, m_services.currentUser);
                for (const QString& choice : master->UdfBuffer().Choices)
                    if (!choice.isEmpty())
                        txtValue->AddSelection(choice);
            }
        }
    } else if (isCodedType(type)) {
        const ValueList values = field->GetValues();
        // Keeps clear and addItem from writing passing values into the text box.
        const QSignalBlocker block(cmbDropDown);
        cmbDropDown->clear();
        for (int i = 0; i < values.count(); ++i)
            cmbDropDown->addItem(values.texts.value(i), values.ids.at(i));
        if (cmbDropDown->count() > 0) {
            cmbDropDown->setCurrentIndex(0);
            // The first entry became current while signals were blocked, so its text is copied
            // here instead of by the handler.
            txtValue->setText(cmbDropDown->itemText(0));
        }
    }
}

void frmListEdit::ShowValueControl(int type)
{
    const ValueControl wanted = isCodedType(type)                        ? ValueControl::DropDown
                                : type == FieldType::HoldingsCondition ? ValueControl::Lookup
                                                                       : ValueControl::Text;
    // The value is emptied only when the kind of control changes. Going from one text field to
    // another leaves it in the box.
    if (wanted != m_valueControl)
        txtValue->setText(QString());
    m_valueControl = wanted;
    txtValue->setVisible(wanted == ValueControl::Text);
    cmbDropDown->setVisible(wanted == ValueControl::DropDown);
    lutValues->setVisible(wanted == ValueControl::Lookup);
    if (wanted == ValueControl::Lookup)
        lutValues->setLookuptype(controls::LookupKind::Product);
}

// Opens or closes the value control by whether the chosen operator uses a value. The drop-down is
// left as it is.
void frmListEdit::operatorChosen()
{
    const auto field = m_wizard->fieldOf(m_currentGroup, lblSelectedField->text());
    if (!field || cmbOperators->currentIndex() < 0)
        return;
    const QVariant symbol = field->GetOperatorSymbol(cmbOperators->currentData().toInt());
    const bool usesValue = field->UsesValue(symbol.toString());
    if (m_valueControl == ValueControl::Lookup) {
        lutValues->setEnabled(usesValue);
    } else if (m_valueControl == ValueControl::Text) {
        // Both the box and the remembered typing are emptied, so an operator without a value
        // cannot carry along an old one.
        if (!usesValue) {
            txtValue->setText(QString());
            m_typedValue.clear();
        }
        txtValue->setFieldEnabled(usesValue);
    }
}

// Collects the entry from the controls and hands it to the wizard, which accepts or refuses it. On
// success the condition list and the menus that depend on it are rebuilt.
void frmListEdit::addClicked()
{
    // Stays off until the last line, also while a message is open, so the same entry cannot be
    // added twice by a second press.
    btnAdd->setEnabled(false);
    ConditionEntry entry;
    entry.group = m_currentGroup;
    entry.fieldDesc = lblSelectedField->text();
    // Within this method the name means this flag and hides the member function operatorChosen.
    const bool operatorChosen = cmbOperators->currentIndex() >= 0 && !cmbOperators->currentText().isEmpty();
    // Takes the stored position if there is one, else the row number for the initial entries
    // without data, else -1 for no operator at all.
    entry.operatorPosition = operatorChosen && cmbOperators->currentData().isValid() ? cmbOperators->currentData().toInt()
                             : operatorChosen                                         ? cmbOperators->currentIndex()
                                                                                      : -1;
    entry.firstOperator = cmbOperators->currentIndex() == 0;
    // A date or time the box emptied as unreadable is shown again as typed
    // and refused as no value, never taken for what the pattern check let by.
    entry.valueText = txtValue->restoreDropped() ? QString() : txtValue->displayText();
    const int valueType = txtValue->texttype();
    // If "12*" was typed into a number box and the box emptied it, the text is put back from
    // m_typedValue and passed on, so the wizard judges what was typed and not an empty value.
    if (m_valueControl == ValueControl::Text && (valueType == FieldType::Number || valueType == FieldType::Currency)
        && entry.valueText.trimmed().isEmpty()
        && (m_typedValue.contains(u'*') || m_typedValue.contains(u'?'))) {
        txtValue->field()->setText(m_typedValue);
        entry.valueText = m_typedValue;
    }
    // Zero for the other controls, even if lutValues still holds a product from before.
    entry.productId = m_valueControl == ValueControl::Lookup ? lutValues->id() : 0;
    const AddOutcome outcome = m_wizard->addCondition(entry, cmbAndOr->currentText());
    // A condition can bring a further table into the search, so field groups, tree and sort menu
    // are rebuilt from the new flags.
    if (outcome.added()) {
        lstNewCriteria->clear();
        lstNewCriteria->addItems(m_wizard->conditionLines());
        ClearConditionEntry();
        ShowFieldGroups(m_wizard->tableFlags());
        BuildFieldTree();
    } else {
        AppMsgBox(outcome.message, vbExclamation, ConditionRefusedTitle());
    }
    // A refused value keeps the whole entry in place and puts the cursor back in the value box, so
    // that only the value needs correcting.
    const bool valueRefused = outcome.refusal == AddRefusal::NoValue || outcome.refusal == AddRefusal::NotNumber
                              || outcome.refusal == AddRefusal::BadValue;
    if (valueRefused) {
        txtValue->field()->setFocus();
    } else {
        afterConditionsChanged();
    }
    if (lstNewCriteria->count() > 0)
        lstNewCriteria->setCurrentRow(lstNewCriteria->count() - 1);
    btnAdd->setEnabled(true);
}

void frmListEdit::afterConditionsChanged()
{
    optAll->setEnabled(false);
    optAny->setEnabled(false);
    cmbAndOr->setEnabled(m_wizard->conditionCount() > 0);
    // After an edit the box is open only while the conditions allow the choice.
    chkContactsOnly->setEnabled(m_wizard->contactsOnlyAllowed());
    // The tick is removed only if the wizard is not limited to contacts itself. Being set by code,
    // it does not run contactsOnlyClicked.
    if (!chkContactsOnly->isEnabled() && chkContactsOnly->isChecked() && !m_wizard->contactsOnly())
        chkContactsOnly->setChecked(false);
}

void frmListEdit::ClearConditionEntry()
{
    m_typedValue.clear();
    lblSelectedField->clear();
    {
        // The operators of the last field stay in the box. operatorChosen does not run for the
        // return to the first one, so the value box is opened again by hand below.
        const QSignalBlocker block(cmbOperators);
        cmbOperators->setCurrentIndex(0);
    }
    txtValue->setTexttype(FieldType::Text);
    txtValue->setText(QString());
    txtValue->setFieldEnabled(true);
}

// Puts a stored condition back into the entry controls. The order matters: the field fills the
// operators and picks the control, the operator opens or empties it, and the value comes last so
// that nothing wipes it.
void frmListEdit::loadEntry(const ConditionEntry& entry)
{
    m_currentGroup = entry.group;
    lblSelectedField->setText(entry.fieldDesc);
    SetConditionField();
    // Searches by stored position, as rows differ from positions. If the operator is no longer
    // offered, the first one stays chosen.
    for (int i = 0; i < cmbOperators->count(); ++i)
        if (cmbOperators->itemData(i).toInt() == entry.operatorPosition) {
            cmbOperators->setCurrentIndex(i);
            break;
        }
    // Needed when the wanted operator was already current, since no signal came then.
    operatorChosen();
    if (m_valueControl == ValueControl::DropDown) {
        // The whole text must match, without regard to case; a value that is gone falls back to
        // the first entry.
        const int at = cmbDropDown->findText(entry.valueText, Qt::MatchFixedString);
        cmbDropDown->setCurrentIndex(at >= 0 ? at : 0);
    } else if (m_valueControl == ValueControl::Lookup) {
        lutValues->setId(entry.productId);
        // Written after setId, so the name stored with the condition is what remains in the text
        // box.
        txtValue->setText(entry.valueText);
    } else if (txtValue->Enabled()) {
        // A box that was closed because its operator takes no value is left empty.
        txtValue->setText(entry.valueText);
    }
}

// One selected condition is loaded for editing and none gives a blank entry. With several
// selected, the controls keep what they have.
void frmListEdit::ShowSelectedCondition()
{
    const QList<QListWidgetItem*> selected = lstNewCriteria->selectedItems();
    if (selected.size() == 1) {
        loadEntry(m_wizard->entryOf(lstNewCriteria->row(selected.first())));
    } else if (selected.isEmpty()) {
        ShowValueControl(0);
        lblSelectedField->clear();
        txtValue->setTexttype(FieldType::Text);
        txtValue->setText(QString());
        cmbOperators->setCurrentIndex(0);
    }
}

void frmListEdit::removeClicked()
{
    const int p = lstNewCriteria->currentRow();
    if (p < 0)
        return;
    // Has to run before removeCondition, since it reads the condition from the wizard by its row.
    // The removed condition thus lands in the entry controls, where it can be changed and added
    // again.
    ShowSelectedCondition();
    btnRemove->setEnabled(false);
    m_wizard->removeCondition(p);
    lstNewCriteria->clear();
    lstNewCriteria->addItems(m_wizard->conditionLines());
    if (lstNewCriteria->count() > 0) {
        // The new row should not set off the selection signal; EnableRemoveButton is called
        // directly afterwards.
        const QSignalBlocker block(lstNewCriteria);
        // The row above takes over: after removing row 3 it is row 2, and after removing row 0 it
        // is the new row 0.
        lstNewCriteria->setCurrentRow(std::max(p - 1, 0));
    }
    EnableRemoveButton();
    afterConditionsChanged();
    // Without the condition a table may have left the search, so tree, columns and sort levels are
    // drawn again and lost sort levels are reported.
    BuildFieldTree();
    ShowOutputFields();
    ShowSortLevels();
    noteDroppedSortLevels();
}

void frmListEdit::EnableRemoveButton()
{
    btnRemove->setEnabled(!lstNewCriteria->selectedItems().isEmpty());
}

void frmListEdit::contactsOnlyClicked()
{
    // The box has already switched when this runs, so this is the new state; refusing the question
    // sets it back to the opposite.
    const bool on = chkContactsOnly->isChecked();
    if (m_wizard->resultLoaded()) {
        if (AppMsgBox(QStringLiteral("Changing the 'Contacts Only' check requires the list to be repopulated.  Do you wish "
                                     "to continue?"),
                      vbYesNo | vbExclamation)
            != vbYes) {
            const QSignalBlocker block(chkContactsOnly);
            chkContactsOnly->setChecked(!on);
            return;
        }
        // With a result on show, the default columns for the new choice replace the present ones
        // and the search runs at once. Without a result the choice is just recorded.
        m_wizard->setContactsOnly(on);
        m_wizard->SetDefaultOutputFields(on);
        tbExecute(true);
    } else {
        m_wizard->setContactsOnly(on);
    }
    // The tables offered as columns and sort fields depend on this box, so they are listed anew in
    // both cases.
    BuildFieldTree();
    ShowOutputFields();
}

} // namespace tavrell::lists
