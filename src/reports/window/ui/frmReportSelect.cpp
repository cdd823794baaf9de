/*
 * Builds and drives the modal dialog for picking reports, the items or employee to report on, and
 * a period. Two tab sets, Standard and Advanced, share the same report lists. Choosing a tab leads
 * to `setReportGroup`, which loads the group, fills the list, ticks the defaults and restores the
 * period; clicks and ticks then lead to `ApplySelectionType` and `UpdateRunCommands`. `m_filling`
 * mutes list signals while code changes a list, and `m_busy` keeps tab changes made by code from
 * loading a group or storing defaults. View and Print meet in `run`, which checks the input and
 * closes the dialog.
 */
#include "reports/window/ui/frmReportSelect.h"

#include "controls/ui/LookupBox.h"
#include "controls/ui/LUText.h"
#include "controls/ui/vText.h"
#include "foundation/AppMsgBox.h"
#include "foundation/CodeLists.h"
#include "foundation/DateText.h"
#include "foundation/Options.h"
#include "foundation/PlainTip.h"
#include "foundation/Session.h"
#include "foundation/Visibility.h"
#include "reports/model/ReportDef.h"
#include "reports/model/ReportGroups.h"
#include "reports/window/ReportOptionTags.h"
#include "reports/window/ui/ReportParent.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QSet>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace tavrell::reports {

namespace {

constexpr int DateFieldType = 3;
// Role under which column 0 of a report row holds the report id. Row numbers cannot stand in for
// it, since reports the user may not use are left out of the list.
constexpr int IdRole = Qt::UserRole;

/// Twips to pixels at the program's 15 twips a pixel.
constexpr int px(int twips)
{
    // Integer division drops the rest: 2655 twips give 177 pixels, 8840 give 589.
    return twips / 15;
}

// Text is not parsed: a value that is neither a `QDateTime` nor a `QDate` gives an invalid date,
// the same as null.
QDate dateOf(const QVariant& value)
{
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().date();
    if (value.typeId() == QMetaType::QDate)
        return value.toDate();
    return {};
}

// An invalid day gives an invalid `QDateTime`, which `showDates` turns into an empty box.
QDateTime midnight(const QDate& day)
{
    return day.isValid() ? QDateTime(day, QTime(0, 0)) : QDateTime();
}

/// A report list whose check boxes only tick: a click on an entry's box
/// leaves the other chosen entries chosen (a plain click would choose that
/// entry alone), so that the reports ticked one after the other all run.
class ReportList : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;

protected:
    // A press on a box is kept from the base class, which would change the selection; the tick
    // itself is made on release.
    void mousePressEvent(QMouseEvent* event) override
    {
        if (onCheckBox(event))
            return event->accept();
        QTreeWidget::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (QTreeWidgetItem* item = onCheckBox(event)) {
            event->accept();
            // This raises `itemChanged`, through which `reportCheckChanged` selects or deselects
            // the row to match its tick.
            item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
            return;
        }
        QTreeWidget::mouseReleaseEvent(event);
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        // A quick second click on a box is a second tick, never an Edit.
        if (onCheckBox(event))
            return event->accept();
        QTreeWidget::mouseDoubleClickEvent(event);
    }

private:
    /// The checkable entry whose box the left button is on.
    QTreeWidgetItem* onCheckBox(const QMouseEvent* event) const
    {
        if (event->button() != Qt::LeftButton)
            return nullptr;
        const QModelIndex index = indexAt(event->position().toPoint());
        QTreeWidgetItem* item = itemFromIndex(index);
        // Column 1 and rows without a check box, such as those of the Other group, get the tree's
        // usual mouse handling.
        if (!item || index.column() != 0 || !(item->flags() & Qt::ItemIsUserCheckable))
            return nullptr;
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        option.rect = visualRect(index);
        option.index = index;
        // The option is not filled from the item here, so the feature that makes the style lay out
        // a check box is set by hand.
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        const QRect box = style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this);
        return box.contains(event->position().toPoint()) ? item : nullptr;
    }
};

} // namespace

// Builds the widgets, then sets the starting state with `m_loading` on, so that it does not count
// as a change by the user. `m_cancel` starts true: the dialog reads as cancelled until `run`
// accepts it. The report lists stay empty here, so `setReportGroup` has to be called before the
// dialog is shown.
frmReportSelect::frmReportSelect(ReportSelectServices services, QWidget* parent)
    : QDialog(parent), m_services(std::move(services))
{
    setWindowTitle(QStringLiteral("Select Report"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    if (m_services.session) {
        m_rights = ReportRights::of(m_services.session->rights);
        m_maintenance = ReportMaintenanceRights::of(m_services.session->rights);
    }

    auto* layout = new QVBoxLayout(this);

    tabType = new QTabWidget(this);
    tabType->setObjectName(QStringLiteral("tabType"));
    const QStringList names = GetReportGroupNames(m_services.projectTerm);
    // A list sits in `lstReports` at the index of its tab, so the two numbers are interchangeable.
    // The tab sets share these lists; a change of set refills them and does not create new ones.
    for (int tab = 0; tab < TabCount; ++tab) {
        auto* list = new ReportList(tabType);
        list->setObjectName(QStringLiteral("lstReports%1").arg(tab));
        list->setColumnCount(2);
        list->setHeaderLabels({QStringLiteral("Title"), QStringLiteral("Description")});
        list->setColumnWidth(0, px(2655));
        list->setColumnWidth(1, px(8840));
        list->setRootIsDecorated(false);
        list->setUniformRowHeights(true);
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        connect(list, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { reportClicked(item); });
        connect(list, &QTreeWidget::itemChanged, this, &frmReportSelect::reportCheckChanged);
        // Selections made by code under `m_filling` are skipped: a half-filled list would
        // otherwise decide the run commands, and `UpdateRunCommands` selects a row itself.
        connect(list, &QTreeWidget::itemSelectionChanged, this, [this] {
            if (!m_filling)
                UpdateRunCommands();
        });
        lstReports[std::size_t(tab)] = list;
        // These are the captions of the Standard set; `SetupReports` writes them anew when the set
        // changes.
        tabType->addTab(list, names.value(code(GetGroupForTab(tab, false))));
    }
    tabType->setMinimumHeight(px(2100));
    // All eight tabs and both columns in sight.
    tabType->setMinimumWidth(px(2655 + 8840) + 20);
    layout->addWidget(tabType, 1);
    lblUnaccessible = new QLabel(QStringLiteral("There are no accessible reports groups to view"), this);
    lblUnaccessible->setAlignment(Qt::AlignCenter);
    lblUnaccessible->setMinimumHeight(px(2100));
    lblUnaccessible->setAutoFillBackground(true);
    lblUnaccessible->hide();
    layout->addWidget(lblUnaccessible, 1);

    // The items and the period.
    frmReportParameters = new QWidget(this);
    auto* parameters = new QHBoxLayout(frmReportParameters);
    parameters->setContentsMargins(0, 0, 0, 0);
    auto* items = new QGridLayout;
    m_options = new QButtonGroup(this);
    optSpecific[0] = new QRadioButton(QStringLiteral("&Select Contact(s) for Reporting"), frmReportParameters);
    optSpecific[1] = new QRadioButton(QStringLiteral("Select &Employee for Reporting"), frmReportParameters);
    m_options->addButton(optSpecific[0], 0);
    m_options->addButton(optSpecific[1], 1);
    optSpecific[0]->setChecked(true);
    // `idClicked` comes from the user's clicks and not from `setChecked`, so code that changes the
    // option calls `optionClicked` itself.
    connect(m_options, &QButtonGroup::idClicked, this, [this] { optionClicked(); });
    // Without a database there is no employee box. Its uses test for null, and the employee id
    // then reads as 0.
    LUText1 = m_services.db ? new controls::LUText(*m_services.db, frmReportParameters) : nullptr;
    lstIDs = new QListWidget(frmReportParameters);
    lstIDs->setSelectionMode(QAbstractItemView::ExtendedSelection);
    cmdAddID = new QPushButton(QStringLiteral("&Add"), frmReportParameters);
    cmdRemoveID = new QPushButton(QStringLiteral("&Remove"), frmReportParameters);
    cmdListIDs = new QPushButton(QStringLiteral("&From List"), frmReportParameters);
    lblSelect = new QLabel(QStringLiteral("Select Retainer Book for Reporting"), frmReportParameters);
    cmbSelect = new QComboBox(frmReportParameters);
    lblSelect->setBuddy(cmbSelect);
    items->addWidget(optSpecific[0], 0, 0, 1, 2);
    items->addWidget(lstIDs, 1, 0, 3, 1);
    items->addWidget(cmdAddID, 1, 1);
    items->addWidget(cmdRemoveID, 2, 1);
    items->addWidget(cmdListIDs, 3, 1);
    items->addWidget(optSpecific[1], 4, 0, 1, 2);
    if (LUText1)
        items->addWidget(LUText1, 5, 0, 1, 2);
    items->addWidget(lblSelect, 6, 0, 1, 2);
    items->addWidget(cmbSelect, 7, 0, 1, 2);
    lstIDs->setMaximumHeight(px(1300));
    parameters->addLayout(items, 3);

    frmReportPeriod = new QGroupBox(QStringLiteral("Reporting Period"), frmReportParameters);
    auto* period = new QGridLayout(frmReportPeriod);
    cmbPeriod = new QComboBox(frmReportPeriod);
    // Kinds are added in the order of their codes from 0, so a row's index equals its code. The
    // calls that pass `code(kind)` to `setCurrentIndex` rely on this.
    for (int k = 0; k <= code(ReportPeriodKind::UserDefined); ++k)
        cmbPeriod->addItem(ReportPeriodName(ReportPeriodKind{k}), k);
    lblStartDate = new QLabel(QStringLiteral("Begin"), frmReportPeriod);
    lblEndDate = new QLabel(QStringLiteral("End"), frmReportPeriod);
    vtxtStartDate = new controls::vText(frmReportPeriod);
    vtxtEndDate = new controls::vText(frmReportPeriod);
    vtxtStartDate->setTexttype(DateFieldType);
    vtxtEndDate->setTexttype(DateFieldType);
    period->addWidget(cmbPeriod, 0, 0, 1, 2);
    period->addWidget(lblStartDate, 1, 0);
    period->addWidget(vtxtStartDate, 1, 1);
    period->addWidget(lblEndDate, 2, 0);
    period->addWidget(vtxtEndDate, 2, 1);
    period->setRowStretch(3, 1);
    parameters->addWidget(frmReportPeriod, 2);
    layout->addWidget(frmReportParameters);
    // `activated` is raised by the user's choice, not by `setCurrentIndex`; after a change in code
    // `periodChosen` has to be called for the dates to follow.
    connect(cmbPeriod, &QComboBox::activated, this, [this] { periodChosen(); });
    connect(cmdAddID, &QPushButton::clicked, this, &frmReportSelect::addItems);
    connect(cmdRemoveID, &QPushButton::clicked, this, &frmReportSelect::removeItems);
    connect(cmdListIDs, &QPushButton::clicked, this, &frmReportSelect::addFromList);

    // The commands.
    auto* buttons = new QHBoxLayout;
    cmdView = new QPushButton(QStringLiteral("&View"), this);
    cmdPrint = new QPushButton(QStringLiteral("&Print"), this);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdApply = new QPushButton(QStringLiteral("&Save Defaults"), this);
    cmdConfigure = new QPushButton(QStringLiteral("&Configure >>"), this);
    cmdView->setDefault(true);
    cmdView->setEnabled(false);
    cmdPrint->setEnabled(false);
    cmdApply->setEnabled(false);
    for (QPushButton* b : {cmdView, cmdPrint, cmdCancel})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(cmdApply);
    buttons->addWidget(cmdConfigure);
    layout->addLayout(buttons);
    connect(cmdView, &QPushButton::clicked, this, &frmReportSelect::view);
    connect(cmdPrint, &QPushButton::clicked, this, &frmReportSelect::print);
    connect(cmdCancel, &QPushButton::clicked, this, &frmReportSelect::cancel);
    connect(cmdApply, &QPushButton::clicked, this, [this] { SaveReportDefaults(currentTab()); });
    connect(cmdConfigure, &QPushButton::clicked, this, &frmReportSelect::toggleConfigure);

    // Report maintenance; New and Edit only in a program with the report designer.
    frmConfigure = new QGroupBox(QStringLiteral("Configure"), this);
    auto* configure = new QHBoxLayout(frmConfigure);
    // Keys no other caption of the dialog holds: "E" is the employee's
    // choice, and every letter of Delete is taken ("D" by Advanced), so it
    // has none rather than one that presses nothing.
    cmdNew = new QPushButton(QStringLiteral("&New"), frmConfigure);
    cmdEdit = new QPushButton(QStringLiteral("Ed&it"), frmConfigure);
    cmdNew->setVisible(bool(m_services.newReport));
    cmdEdit->setVisible(bool(m_services.editReport));
    configure->addWidget(cmdNew);
    configure->addWidget(cmdEdit);
    cmdDelete = new QPushButton(QStringLiteral("Delete"), frmConfigure);
    cmdRestore = new QPushButton(QStringLiteral("Restore Reports"), frmConfigure);
    cmdAdvanced = new QPushButton(QStringLiteral("A&dvanced"), frmConfigure);
    configure->addWidget(cmdDelete);
    configure->addStretch(1);
    configure->addWidget(cmdRestore);
    configure->addWidget(cmdAdvanced);
    layout->addWidget(frmConfigure);
    frmConfigure->hide();
    connect(cmdDelete, &QPushButton::clicked, this, &frmReportSelect::deleteReports);
    connect(cmdNew, &QPushButton::clicked, this, &frmReportSelect::newReport);
    connect(cmdEdit, &QPushButton::clicked, this, &frmReportSelect::editReport);
    connect(cmdRestore, &QPushButton::clicked, this, &frmReportSelect::restoreReports);
    connect(cmdAdvanced, &QPushButton::clicked, this, &frmReportSelect::switchSet);

    // Loading.
    cmdRestore->setEnabled(m_maintenance.canRestore() && bool(m_services.restoreReports));
    cmdDelete->setEnabled(false);
    cmdEdit->setEnabled(false);
    cmdNew->setEnabled(m_maintenance.canCreate());
    m_loading = true;
    m_cancel = true;
    m_advanced = false;
    SetupReports(false);
    // Connected after `SetupReports`, so that showing and hiding tabs during construction does not
    // start loading a group.
    connect(tabType, &QTabWidget::currentChanged, this, &frmReportSelect::tabChanged);
    // `currentChanged` tells just the new tab, while `tabChanged` has to store the defaults of the
    // one being left.
    m_shownTab = tabType->currentIndex();

    // Stays the first row with id 0, so the retainer choice has a row to stand on even without a
    // database.
    cmbSelect->addItem(QStringLiteral("Unspecified"), 0);
    if (m_services.db) {
        ChoiceCache choices(*m_services.db);
        const ChoiceList& books = choices.LoadChoices(QStringLiteral("fundsbooks"));
        for (int i = 0; i < books.count(); ++i)
            cmbSelect->addItem(books.texts[i], books.codes[i]);
    }
    lblSelect->hide();
    cmbSelect->hide();
    cmbPeriod->setCurrentIndex(code(ReportPeriodKind::InceptionToDate));
    // `m_loading` is still on, so this fills the date boxes without enabling Save Defaults.
    periodChosen();
    if (LUText1) {
        LUText1->setLookuptype(controls::LookupKind::Employee);
        LUText1->setEnabled(!optSpecific[0]->isChecked());
    }
    m_loading = false;
}

frmReportSelect::~frmReportSelect() = default;

QDate frmReportSelect::today() const
{
    // The services may supply the date; without that the system's date is used.
    return m_services.today ? m_services.today() : QDate::currentDate();
}

QTreeWidget* frmReportSelect::currentList() const
{
    return lstReports[std::size_t(currentTab())];
}

int frmReportSelect::currentTab() const
{
    // Without a current tab this answers 0, so that `currentList` still has a list to return.
    const int tab = tabType->currentIndex();
    return tab < 0 ? 0 : tab;
}

// ---- tab sets and groups -------------------------------------------------------------------------

void frmReportSelect::SetupReports(bool advanced)
{
    // Retitles the tabs for one set and shows those whose group the rights allow. `m_anyGroup`
    // ends true when at least one of them is visible; otherwise a notice takes the place of the
    // tabs, and New, Edit and Delete go off.
    m_anyGroup = false;
    const QStringList names = GetReportGroupNames(m_services.projectTerm);
    for (int g = 0; g < ReportGroupCount; ++g) {
        const ReportGroupKind group{g};
        const int tab = ReportGroupTab(group);
        // A negative tab marks a group that has no tab. Form report groups make up the Advanced
        // set, the others the Standard set.
        if (tab < 0 || IsFormReportGroup(group) != advanced)
            continue;
        tabType->setTabText(tab, names.value(g));
        const bool visible = CanViewReportGroup(group, m_rights);
        tabType->setTabVisible(tab, visible);
        m_anyGroup = m_anyGroup || visible;
    }
    cmdAdvanced->setText(advanced ? QStringLiteral("S&tandard") : QStringLiteral("A&dvanced"));
    cmdConfigure->setVisible(!advanced);
    // The Advanced set always shows its maintenance commands.
    if (advanced)
        frmConfigure->show();
    else
        frmConfigure->setVisible(m_configureOpen);
    tabType->setVisible(m_anyGroup);
    lblUnaccessible->setVisible(!m_anyGroup);
    if (!m_anyGroup) {
        cmdDelete->setEnabled(false);
        cmdEdit->setEnabled(false);
    }
    cmdNew->setEnabled(m_anyGroup && m_maintenance.canCreate());
    frmReportParameters->setVisible(!advanced);
    // Hidden by itself and not just along with its parent: `run` asks the period box with
    // `isHidden()`, which does not look at parent widgets.
    frmReportPeriod->setVisible(!advanced);
    adjustSize();
}

// Shows a group from start to end: finds one the rights allow, changes the set if needed, loads
// it, moves to its tab, fills the list, ticks the defaults and restores the period. `m_busy` is
// held throughout, so the tab change made here does not come back into this method or store
// defaults. Each early return must turn it off again, or later tab changes and saves would be
// ignored.
void frmReportSelect::setReportGroup(ReportGroupKind group)
{
    m_busy = true;
    // The rights may put another group in place of the one asked for. With none allowed the list
    // is emptied and `m_group` keeps its value.
    const std::optional<ReportGroupKind> visible = VisibleReportGroup(group, m_rights);
    if (!visible) {
        m_filling = true;
        currentList()->clear();
        m_filling = false;
        m_busy = false;
        return;
    }
    group = *visible;
    if (IsFormReportGroup(group) && !m_advanced) {
        setConfigureOpen(true);
        // With `m_busy` on, the switch changes the tabs and leaves the loading to this method.
        switchSet();
    }
    if (m_services.groups) {
        try {
            // Loading happens here, inside the `try`; `fillList` and `MarkDefaultReports` work on
            // the group just when `isLoaded` says so. After a failure `m_group` still names the
            // group before.
            m_services.groups->LoadReportGroup(group);
        } catch (const std::exception& e) {
            AppMsgBox(QString::fromUtf8(e.what()), vbOKOnly | vbCritical);
            m_busy = false;
            return;
        }
    }
    // Set before the tab moves, because `handleNewTab` decides by `m_group` what to reset.
    m_group = group;
    const int tab = ReportGroupTab(group);
    if (!m_advanced || tabType->isTabVisible(tab)) {
        // Moving to another tab raises `tabChanged`, which ends in `handleNewTab`. On the same tab
        // no signal comes, so it is called directly.
        if (tabType->currentIndex() != tab)
            tabType->setCurrentIndex(tab);
        else
            handleNewTab();
    } else {
        tabType->setTabText(0, GetReportGroupNames(m_services.projectTerm).value(code(group)));
    }
    fillList(group);
    if (currentList()->topLevelItemCount() == 0)
        cmdDelete->setEnabled(false);
    MarkDefaultReports(group);
    // The Other tab runs one report at a time: its first report is the chosen one.
    if (group == ReportGroupKind::Other && currentList()->topLevelItemCount() > 0) {
        QTreeWidgetItem* first = currentList()->topLevelItem(0);
        currentList()->setCurrentItem(first);
        reportClicked(first);
    }
    // The period kind is restored first; `ApplySelectionType` then calls `periodChosen`, which
    // works out its dates. As `m_busy` is still on, this does not enable Save Defaults.
    restoreSavedPeriod();
    UpdateReportCommands();
    ApplySelectionType();
    m_busy = false;
}

// Rebuilds the current tab's list from the loaded group and leaves it empty when the group is not
// loaded. `m_currentItem` is dropped before `clear` deletes the row it may point to, and
// `m_freshTab` lets `UpdateRunCommands` take a new current report. The Other group gets single
// selection and no check boxes.
void frmReportSelect::fillList(ReportGroupKind group)
{
    QTreeWidget* list = currentList();
    const bool checkable = group != ReportGroupKind::Other;
    m_filling = true;
    m_currentItem = nullptr;
    m_freshTab = true;
    list->clear();
    list->setSelectionMode(checkable ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    if (m_services.groups && m_services.groups->isLoaded(group)) {
        const reports::ReportGroup& reports = m_services.groups->LoadReportGroup(group);
        QList<QTreeWidgetItem*> items;
        items.reserve(reports.Count());
        // `Item` counts from 1, unlike the rows of the tree.
        for (int i = 1; i <= reports.Count(); ++i) {
            const ReportDef& def = reports.Item(i);
            if (!CanUseReportType(def.ReportType(), m_rights))
                continue;
            auto* item = new QTreeWidgetItem(QStringList{def.Name(), def.Description});
            item->setData(0, IdRole, def.id());
            // A description longer than its column ends in "..." on the list:
            // the pointer over it reads it whole.
            item->setToolTip(1, plainToolTip(def.Description));
            if (checkable) {
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                item->setCheckState(0, Qt::Unchecked);
            }
            items << item;
        }
        list->addTopLevelItems(items);
    }
    // A title is what the user picks by, and titles of one group may differ
    // only at their end: each is shown whole, up to half the list, and the
    // descriptions take what is left.
    list->resizeColumnToContents(0);
    // The bounds are 177 and 383 pixels out of 766. A longest title of 250 pixels gives columns of
    // 250 and 516; one of 500 is held to 383, which leaves 383 for the descriptions.
    const int titles = std::clamp(list->columnWidth(0), px(2655), px(2655 + 8840) / 2);
    list->setColumnWidth(0, titles);
    list->setColumnWidth(1, px(2655 + 8840) - titles);
    m_filling = false;
}

// Ticks and selects the group's default reports and makes the first of them current. It has to
// follow `fillList`, which creates the rows unticked. When no default is listed, nothing is
// selected and no current report is set here.
void frmReportSelect::MarkDefaultReports(ReportGroupKind group)
{
    int tab = ReportGroupTab(group);
    if (tab < 0 || !tabType->isTabVisible(tab))
        tab = 0;
    QTreeWidget* list = lstReports[std::size_t(tab)];
    if (!m_services.groups || !m_services.groups->isLoaded(group))
        return;
    QList<qint32> defaults;
    m_services.groups->LoadReportGroup(group).GetDefaults(defaults);
    QHash<qint32, QTreeWidgetItem*> byId;
    QList<qint32> listed;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list->topLevelItem(i);
        const qint32 id = item->data(0, IdRole).toInt();
        byId.insert(id, item);
        listed << id;
    }
    m_filling = true;
    list->clearSelection();
    QTreeWidgetItem* first = nullptr;
    // A default that is no longer listed is passed over; the later ones are still marked.
    for (qint32 id : DefaultReportsToMark(defaults, listed)) {
        QTreeWidgetItem* item = byId.value(id);
        // Rows of the Other group have no box, so a default there is selected without a tick.
        if (item->flags() & Qt::ItemIsUserCheckable)
            item->setCheckState(0, Qt::Checked);
        item->setSelected(true);
        if (!first)
            first = item;
    }
    m_filling = false;
    if (first) {
        list->scrollToItem(first);
        // `NoUpdate` moves the focus alone; a plain `setCurrentItem` would reduce the selection to
        // this one row and drop the other defaults from the run.
        list->setCurrentItem(first, 0, QItemSelectionModel::NoUpdate);
        reportClicked(first);
    }
}

// A tab chosen by the user goes on to `setReportGroup`; one changed by code, with `m_busy` on,
// gets just the reset in `handleNewTab`, because the caller does the loading.
void frmReportSelect::tabChanged(int tab)
{
    const int left = m_shownTab;
    m_shownTab = tab;
    m_currentItem = nullptr;
    // Has to come before `setReportGroup`: the ticks are read from the list being left but stored
    // under `m_group`, which must still be that list's group.
    SaveReportDefaults(left);
    if (!m_busy) {
        setReportGroup(GetGroupForTab(tab, m_advanced));
        return;
    }
    handleNewTab();
}

// Resets what belonged to the group before: the chosen items go, and Portfolio, Product and
// Managerial start on specific items even if an employee was chosen until now.
void frmReportSelect::handleNewTab()
{
    m_freshTab = true;
    lstIDs->clear();
    QTreeWidget* list = currentList();
    if (m_group == ReportGroupKind::Other) {
        m_filling = true;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = list->topLevelItem(i);
            // Qt draws a check box as long as the item holds a check state, so the state is
            // removed along with the flag.
            item->setData(0, Qt::CheckStateRole, QVariant());
            item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
        }
        list->clearSelection();
        m_filling = false;
        if (list->topLevelItemCount() > 0) {
            list->setCurrentItem(list->topLevelItem(0));
            reportClicked(list->topLevelItem(0));
        }
    } else if ((m_group == ReportGroupKind::Portfolio || m_group == ReportGroupKind::Product
                || m_group == ReportGroupKind::Managerial)
               && optSpecific[1]->isChecked()) {
        optSpecific[0]->setChecked(true);
        optionClicked();
    }
    ApplySelectionType();
    UpdateRunCommands();
}

// Changes between the Standard and the Advanced set and goes back to the tab last shown in the
// other one. Defaults are stored first, while the tabs and `m_group` still describe the old set.
// `m_busy` is forced on for the tab moves and then put back to what it was, so a call from
// `setReportGroup` does not load a group twice.
void frmReportSelect::switchSet()
{
    SaveReportDefaults(currentTab());
    const bool wasBusy = m_busy;
    m_busy = true;
    const int thisSetTab = currentTab();
    // View must be off on entering the Advanced set: `UpdateRunCommands` takes an enabled View
    // there as a run bound to its group and hides the other tabs.
    if (!m_advanced)
        SetRunEnabled(false);
    m_advanced = !m_advanced;
    SetupReports(m_advanced);
    int tab = m_otherSetTab;
    // The remembered tab may be hidden by the rights in this set; the first visible one then takes
    // its place.
    if (!tabType->isTabVisible(tab))
        for (int t = 0; t < TabCount; ++t)
            if (tabType->isTabVisible(t)) {
                tab = t;
                break;
            }
    // Leaving Standard on tab 3 stores 3 here, and the next switch goes back to it.
    m_otherSetTab = thisSetTab;
    if (tabType->currentIndex() != tab)
        tabType->setCurrentIndex(tab);
    m_busy = wasBusy;
    // The new set's tab is taken as a newly chosen one, without storing defaults again.
    m_currentItem = nullptr;
    if (!m_busy && m_anyGroup) {
        setReportGroup(GetGroupForTab(tab, m_advanced));
        return;
    }
    if (!m_busy)
        handleNewTab();
}

void frmReportSelect::toggleConfigure()
{
    setConfigureOpen(!m_configureOpen);
}

// The open state is kept apart from what is shown: the Advanced set shows the box either way, and
// `SetupReports` goes back to the stored state on return to Standard.
void frmReportSelect::setConfigureOpen(bool open)
{
    m_configureOpen = open;
    cmdConfigure->setText(open ? QStringLiteral("<< &Configure") : QStringLiteral("&Configure >>"));
    frmConfigure->setVisible(open || m_advanced);
    adjustSize();
}

// ---- report lists --------------------------------------------------------------------------------

void frmReportSelect::reportClicked(QTreeWidgetItem* item)
{
    // Makes a row the current report and fits the rest of the dialog to it; null and rows of
    // another tab's list are ignored. `m_freshTab` goes off because a report is now chosen, so
    // `UpdateRunCommands` need not find one.
    if (!item || item->treeWidget() != currentList())
        return;
    m_currentItem = item;
    m_freshTab = false;
    if (m_group == ReportGroupKind::Other && m_services.groups && m_services.groups->isLoaded(m_group)) {
        const reports::ReportGroup& reports = m_services.groups->LoadReportGroup(m_group);
        const qint32 id = item->data(0, IdRole).toInt();
        if (reports.contains(id)) {
            const ReportKind type = reports.ItemByID(id).ReportType();
            // Items chosen for one kind of report do not carry over to another kind.
            if (type != m_reportType)
                lstIDs->clear();
            // Muted, because a selection signal here would update the commands while
            // `m_reportType` still holds the previous report's type.
            m_filling = true;
            currentList()->clearSelection();
            item->setSelected(true);
            m_filling = false;
            m_reportType = type;
        }
    }
    UpdateReportCommands();
    // Comes after `m_reportType` is set, since the type decides which items and period are
    // offered.
    ApplySelectionType();
}

void frmReportSelect::reportCheckChanged(QTreeWidgetItem* item, int column)
{
    // `itemChanged` is raised for changes of text and data as well. The box sits in column 0, and
    // boxes set by code come with `m_filling` or `m_loading` on.
    if (column != 0 || m_filling || m_loading)
        return;
    cmdApply->setEnabled(true);
    QTreeWidget* list = currentList();
    if (!item || item->treeWidget() != list || !(item->flags() & Qt::ItemIsUserCheckable))
        return;
    // A ticked report is one to run, as the defaults ticked at the start
    // are; a report ticked off no longer runs.
    const bool ticked = item->checkState(0) == Qt::Checked;
    m_filling = true;
    item->setSelected(ticked);
    m_filling = false;
    if (ticked) {
        reportClicked(item);
    } else if (m_currentItem == item || !m_currentItem || !m_currentItem->isSelected()) {
        // When the current report is ticked off, the first report still selected takes over. With
        // none left the row stays current but unselected, which `UpdateRunCommands` passes on as
        // no report chosen.
        const QList<QTreeWidgetItem*> chosen = list->selectedItems();
        if (!chosen.isEmpty())
            reportClicked(chosen.front());
        else
            m_currentItem = item;
    }
    UpdateRunCommands();
}

// Tries the report clicked last, then the row the tree has in focus, then the first row; null
// comes back for an empty list.
QTreeWidgetItem* frmReportSelect::currentItemOf(QTreeWidget* list) const
{
    if (m_currentItem && m_currentItem->treeWidget() == list)
        return m_currentItem;
    if (QTreeWidgetItem* item = list->currentItem())
        return item;
    return list->topLevelItemCount() > 0 ? list->topLevelItem(0) : nullptr;
}

// Delete and Edit need a selection, a loaded group and the right to change the current report,
// which depends on its owner. Other selected reports may have other owners, so `deleteReports`
// checks the right again for each of them.
void frmReportSelect::UpdateReportCommands()
{
    QTreeWidget* list = currentList();
    if (!m_currentItem || m_currentItem->treeWidget() != list)
        m_currentItem = list->currentItem();
    bool canDelete = false;
    if (m_currentItem && !list->selectedItems().isEmpty() && m_anyGroup && m_services.groups
        && m_services.groups->isLoaded(m_group)) {
        const reports::ReportGroup& reports = m_services.groups->LoadReportGroup(m_group);
        const qint32 id = m_currentItem->data(0, IdRole).toInt();
        canDelete = reports.contains(id) && m_maintenance.canChange(reports.ItemByID(id).ownerId());
    }
    cmdDelete->setEnabled(canDelete);
    // Edit works on one report: the one clicked last.
    cmdEdit->setEnabled(canDelete);
}

// Stores the ticked ids of one tab as comma-separated text: ticks on 12 and 40 give "12,40", no
// ticks give an empty text. The ids come from `tab` but the option's key from `m_group`, so the
// caller must pass the tab on which `m_group` is shown. The period is stored along with them, the
// last group used just for Standard groups. Nothing happens while `m_busy` is on.
void frmReportSelect::SaveReportDefaults(int tab)
{
    if (m_busy || tab < 0 || tab >= TabCount || !isReportGroup(code(m_group)) || m_group == ReportGroupKind::Internal)
        return;
    QStringList ids;
    const QTreeWidget* list = lstReports[std::size_t(tab)];
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        if ((item->flags() & Qt::ItemIsUserCheckable) && item->checkState(0) == Qt::Checked)
            ids << QString::number(item->data(0, IdRole).toInt());
    }
    const QString defaults = ids.join(u',');
    // The loaded group gets the same text as the options, so that the two agree without loading
    // the group again.
    if (m_services.groups && m_services.groups->isLoaded(m_group))
        m_services.groups->LoadReportGroup(m_group).Defaults = defaults;
    if (m_services.options) {
        const QDateTime start = midnight(dateOf(vtxtStartDate->text()));
        const QDateTime end = midnight(dateOf(vtxtEndDate->text()));
        QList<std::pair<int, QVariant>> values{{code(m_group), defaults},
                                               {SavedPeriodTag, SavedPeriodText(PeriodType(), start, end)}};
        if (!IsFormReportGroup(m_group))
            values.append({LastGroupTag, code(m_group)});
        m_services.options->SaveOptions(ReportsOptionSection, values);
    }
    cmdApply->setEnabled(false);
}

// Deletes the selected reports one by one; a refused or failing one is told and passed over, and
// the others still go. `m_filling` is on during the removal, so the commands are brought up to
// date once, at the end.
void frmReportSelect::deleteReports()
{
    if (!m_services.groups || !m_services.groups->isLoaded(m_group))
        return;
    reports::ReportGroup& reports = m_services.groups->LoadReportGroup(m_group);
    QTreeWidget* list = currentList();
    // The selection is taken once: removing an entry must not select another for deletion.
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    m_filling = true;
    m_freshTab = false;
    // Runs backwards, so that removing a row does not shift those still to be visited.
    for (int i = list->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* item = list->topLevelItem(i);
        // `selected` goes on holding pointers to rows already deleted; they may be compared, as
        // here, but not followed.
        if (!selected.contains(item))
            continue;
        const qint32 id = item->data(0, IdRole).toInt();
        if (!reports.contains(id))
            continue;
        // The right is the operation's own: a selection may mix personal and global reports.
        const int owner = reports.ItemByID(id).ownerId();
        if (!m_maintenance.canChange(owner)) {
            ShowNoAccess(ReportMaintenanceRights::rightFor(owner));
            continue;
        }
        try {
            if (!reports.Delete(id))
                continue;
        } catch (const std::exception& e) {
            AppMsgBox(QString::fromUtf8(e.what()), vbOKOnly | vbCritical);
            continue;
        }
        // A window showing it would go on printing a report that is gone.
        ReportParent::designDeleted(m_group, id);
        // Has to be cleared before the row is deleted, because later calls read through this
        // pointer.
        if (m_currentItem == item)
            m_currentItem = nullptr;
        delete item;
    }
    // Entries the user kept stay selected; none other is selected by the removal.
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (!selected.contains(list->topLevelItem(i)))
            list->topLevelItem(i)->setSelected(false);
    m_filling = false;
    UpdateReportCommands();
    // Takes the deleted ids out of the stored defaults, and with that also stores ticks and a
    // period not saved until now.
    SaveReportDefaults(currentTab());
    UpdateRunCommands();
}

void frmReportSelect::newReport()
{
    if (!m_services.newReport)
        return;
    if (!m_maintenance.canCreate()) {
        ShowNoAccess(Right::CreateDeletePersonalReports);
        return;
    }
    // The list is read again just when the designer reports success.
    if (!m_services.newReport(m_group) || !m_services.groups)
        return;
    fillList(m_group);
    // The rows are new, so ticks that were not saved give way to the group's defaults.
    MarkDefaultReports(m_group);
    UpdateReportCommands();
    UpdateRunCommands();
}

void frmReportSelect::editReport()
{
    if (!m_services.editReport || !m_services.groups || !m_services.groups->isLoaded(m_group))
        return;
    QTreeWidget* list = currentList();
    QTreeWidgetItem* item = currentItemOf(list);
    if (!item)
        return;
    const qint32 id = item->data(0, IdRole).toInt();
    const reports::ReportGroup& reports = m_services.groups->LoadReportGroup(m_group);
    if (!reports.contains(id))
        return;
    // The editor call is the last use of this reference. Afterwards the report is found again by
    // its id, since `fillList` replaces the rows.
    const ReportDef& definition = reports.ItemByID(id);
    // The right is the operation's own, not only the button's.
    if (!m_maintenance.canChange(definition.ownerId())) {
        ShowNoAccess(ReportMaintenanceRights::rightFor(definition.ownerId()));
        return;
    }
    // The result is not looked at: the list is read again whether or not the design was saved.
    m_services.editReport(definition);
    // The title or description may have changed: the list is read again and the report chosen again.
    fillList(m_group);
    MarkDefaultReports(m_group);
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* entry = list->topLevelItem(i);
        if (entry->data(0, IdRole).toInt() == id) {
            list->setCurrentItem(entry);
            entry->setSelected(true);
            m_currentItem = entry;
            break;
        }
    }
    UpdateReportCommands();
    UpdateRunCommands();
}

void frmReportSelect::restoreReports()
{
    if (!m_maintenance.canRestore()) {
        ShowNoAccess(Right::CreateDeleteGlobalReports);
        return;
    }
    // The whole of `setReportGroup` runs again, so list, defaults and commands match the restored
    // reports.
    if (m_services.restoreReports && m_services.restoreReports(m_group))
        setReportGroup(m_group);
}

// ---- period --------------------------------------------------------------------------------------

ReportPeriodKind frmReportSelect::PeriodType() const
{
    // Without a chosen row the period counts as InceptionToDate.
    return ReportPeriodKind{cmbPeriod->currentIndex() < 0 ? code(ReportPeriodKind::InceptionToDate)
                                                          : cmbPeriod->currentData().toInt()};
}

// An invalid date goes in as a null value, which leaves the box without a date.
void frmReportSelect::showDates(const QDateTime& start, const QDateTime& end)
{
    vtxtStartDate->setText(start.isValid() ? QVariant(FormatShortDate(start.date())) : QVariant());
    vtxtEndDate->setText(end.isValid() ? QVariant(FormatShortDate(end.date())) : QVariant());
}

// Works out both dates from the chosen kind and today's date. UserDefined keeps the dates already
// in the boxes and puts today in place of a missing one: a typed begin with an empty end gives
// that begin and today. It also runs when the report or group changes, not just on the user's
// choice.
void frmReportSelect::periodChosen()
{
    const ReportPeriodKind kind = PeriodType();
    QDateTime start;
    QDateTime end;
    if (kind == ReportPeriodKind::UserDefined) {
        const QDate typedStart = dateOf(vtxtStartDate->text());
        const QDate typedEnd = dateOf(vtxtEndDate->text());
        start = midnight(typedStart.isValid() ? typedStart : today());
        end = midnight(typedEnd.isValid() ? typedEnd : today());
        // `ApplySelectionType` turns the period box off for reports that take no period; the date
        // boxes then stay closed as well.
        vtxtStartDate->setFieldEnabled(cmbPeriod->isEnabled());
        vtxtEndDate->setFieldEnabled(cmbPeriod->isEnabled());
    } else {
        vtxtStartDate->setFieldEnabled(false);
        vtxtEndDate->setFieldEnabled(false);
        GetPeriodDates(kind, today(), start, end);
    }
    showDates(start, end);
    // The user's choice (not the dialog choosing a group) is a change to store.
    if (!m_loading && !m_busy)
        cmdApply->setEnabled(true);
}

// Reads the stored period into the dialog without working out its dates; `setReportGroup` has that
// done afterwards through `ApplySelectionType`.
void frmReportSelect::restoreSavedPeriod()
{
    if (!m_services.options)
        return;
    ReportPeriodKind kind = ReportPeriodKind::InceptionToDate;
    QDateTime start;
    QDateTime end;
    GetSavedPeriod(*m_services.options, kind, start, end);
    // The code is used as a row index below, so one outside the known kinds is replaced by
    // InceptionToDate.
    if (code(kind) < 0 || code(kind) > code(ReportPeriodKind::UserDefined))
        kind = ReportPeriodKind::InceptionToDate;
    // The stored dates go into the boxes first, because `periodChosen` later takes over what it
    // finds there as the user's dates.
    if (kind == ReportPeriodKind::UserDefined)
        showDates(start, end);
    cmbPeriod->setCurrentIndex(code(kind));
}

// ---- items ---------------------------------------------------------------------------------------

bool frmReportSelect::retainerChoiceApplies() const
{
    // The group is tested as well, because `m_reportType` keeps its value after the Other group is
    // left. Where this holds, `GetIDs` answers with the retainer book, and `run` does not ask for
    // listed items.
    return m_group == ReportGroupKind::Other && code(m_reportType) == 45;
}

bool frmReportSelect::retainerShown() const
{
    // `isHidden()` tells whether the box itself was hidden, so the answer is right even before the
    // dialog is on screen.
    return !cmbSelect->isHidden() && cmbSelect->isEnabled();
}

// Asks what the current report takes and lays out the lower part to match: an item list with an
// employee as the alternative, an employee alone, or a retainer book alone. The request starts
// from the last period and item kind, so whatever the call leaves untouched carries over;
// `allowsMany` starts as true each time.
void frmReportSelect::ApplySelectionType()
{
    ReportSelection selection{.takesPeriod = m_takesPeriod, .itemKind = m_itemKind, .allowsMany = true};
    GetReportSelectionType(m_group, m_reportType, selection);
    m_takesPeriod = selection.takesPeriod;
    m_itemKind = selection.itemKind;
    m_allowsMany = selection.allowsMany;

    frmReportPeriod->setEnabled(m_takesPeriod);
    cmbPeriod->setEnabled(m_takesPeriod);
    lblStartDate->setEnabled(m_takesPeriod);
    lblEndDate->setEnabled(m_takesPeriod);
    // Runs after `cmbPeriod` was switched, because it reads that state to decide whether the date
    // boxes may be typed in.
    periodChosen();
    if (!m_takesPeriod) {
        vtxtStartDate->setFieldEnabled(false);
        vtxtEndDate->setFieldEnabled(false);
    }

    const bool listKind = m_itemKind != ReportItemKind::Employees && m_itemKind != ReportItemKind::RetainerBook;
    // Only the retainer books list choices; the Find dialog and the list picker need their services.
    if (listKind) {
        optSpecific[0]->setText(ReportItemCaption(m_itemKind, m_services.projectTerm));
        optSpecific[0]->show();
        optSpecific[1]->setText(QStringLiteral("Select &Employee for Reporting"));
        optSpecific[1]->show();
        lstIDs->show();
        cmdAddID->show();
        cmdRemoveID->show();
        // From List shows whenever a list picker exists, but works just for item kinds that lists
        // can supply and while specific items are chosen.
        const bool fromList = ReportItemsFromList(m_itemKind) && bool(m_services.pickList);
        cmdListIDs->setVisible(bool(m_services.pickList));
        cmdListIDs->setEnabled(fromList && optSpecific[0]->isChecked());
        lblSelect->hide();
        cmbSelect->hide();
    } else if (m_itemKind == ReportItemKind::Employees) {
        optSpecific[0]->setText(ReportItemCaption(ReportItemKind::Contacts, m_services.projectTerm));
        optSpecific[1]->setText(ReportItemCaption(ReportItemKind::Employees));
        optSpecific[0]->hide();
        optSpecific[1]->show();
        // The items are hidden in this layout, so the employee option is forced; `GetIDs` then
        // passes over whatever `lstIDs` still holds.
        optSpecific[1]->setChecked(true);
        optionClicked();
        for (QWidget* w : std::initializer_list<QWidget*>{lstIDs, cmdAddID, cmdRemoveID, cmdListIDs, lblSelect, cmbSelect})
            w->hide();
    } else {
        lblSelect->setText(ReportItemCaption(ReportItemKind::RetainerBook));
        // Goes back to the first row each time this layout is applied.
        if (cmbSelect->count() > 0)
            cmbSelect->setCurrentIndex(0);
        for (QWidget* w : std::initializer_list<QWidget*>{optSpecific[0], optSpecific[1], lstIDs, cmdAddID,
                                                          cmdRemoveID, cmdListIDs})
            w->hide();
        if (LUText1)
            LUText1->hide();
        lblSelect->show();
        cmbSelect->show();
        cmbSelect->setEnabled(true);
        UpdateRunCommands();
        // Returns here because the lines below would show the employee box again.
        return;
    }
    if (LUText1) {
        LUText1->show();
        // The chosen employee is read before the box is loaded again and put back after it, so
        // that a change of report does not lose the choice.
        const int kept = LUText1->id();
        LUText1->setIncludeAll(m_allowsMany ? 1 : -1);
        LUText1->LoadEmployeeCombo();
        LUText1->setId(kept);
    }
    UpdateRunCommands();
}

// Enables the controls of the chosen side and disables those of the other. The listed items are
// not cleared, so they are there again when the user comes back from the employee option.
void frmReportSelect::optionClicked()
{
    const bool specific = optSpecific[0]->isChecked();
    cmdAddID->setEnabled(specific);
    cmdRemoveID->setEnabled(specific);
    cmdListIDs->setEnabled(specific && ReportItemsFromList(m_itemKind) && bool(m_services.pickList));
    if (LUText1)
        LUText1->setEnabled(!specific);
    UpdateRunCommands();
}

// Item kinds that have a record kind go through the record picker. For marketing lists the picked
// list is itself the item, so its own id is added and not those of its members. Without the needed
// service nothing happens.
void frmReportSelect::addItems()
{
    if (const std::optional<RecordKind> kind = ReportItemRecordKind(m_itemKind)) {
        if (!m_services.pickRecords)
            return;
        QList<int> ids;
        QStringList names;
        if (m_services.pickRecords(*kind, ids, names) && !ids.isEmpty())
            AddItems(names, ids);
        return;
    }
    if (m_itemKind == ReportItemKind::MarketingLists && m_services.pickList)
        if (const std::optional<PickedReportList> list = m_services.pickList(0, true))
            AddItems({list->name}, {list->id});
}

void frmReportSelect::removeItems()
{
    if (!lstIDs->currentItem())
        return;
    const int position = lstIDs->currentRow();
    // Backwards, since taking a row out shifts the ones after it. `takeItem` hands the item over
    // to the caller, hence the `delete`.
    for (int i = lstIDs->count() - 1; i >= 0; --i)
        if (lstIDs->item(i)->isSelected())
            delete lstIDs->takeItem(i);
    // With five items, the current row at 3 and rows 3 and 4 removed, three remain and row 2
    // becomes current. A single item left becomes current, and an empty list has no current row.
    if (lstIDs->count() < 2)
        lstIDs->setCurrentRow(lstIDs->count() > 0 ? 0 : -1);
    else
        lstIDs->setCurrentRow(std::min(position, lstIDs->count() - 1));
    UpdateRunCommands();
}

void frmReportSelect::addFromList()
{
    if (!ReportItemsFromList(m_itemKind) || !m_services.pickList || !m_services.db || !m_services.session)
        return;
    // Contacts may come from a list of any type; other kinds ask for lists of their own type. The
    // type of the list actually picked then goes on to `ReportItemsOfList`.
    const std::optional<PickedReportList> list =
        m_services.pickList(code(m_itemKind), m_itemKind == ReportItemKind::Contacts);
    if (!list)
        return;
    HourglassOn();
    QStringList names;
    QList<int> ids;
    try {
        ReportItemsOfList(*m_services.db, list->id, list->listType, m_itemKind,
                          Visibility::of(*m_services.session), names, ids);
    } catch (const std::exception& e) {
        // The hourglass goes off before the message, and on this path too, because the call at the
        // end is not reached.
        HourglassOff();
        AppMsgBox(QString::fromUtf8(e.what()), vbOKOnly | vbCritical);
        return;
    }
    AddItems(names, ids);
    HourglassOff();
}

void frmReportSelect::AddItems(const QStringList& names, const QList<int>& ids)
{
    const bool asGiven = m_group == ReportGroupKind::ToDo || m_group == ReportGroupKind::Daily
                         || m_group == ReportGroupKind::TradeBlotter;
    if (!asGiven && retainerChoiceApplies())
        return;
    QSet<int> listed;
    for (int i = 0; i < lstIDs->count(); ++i)
        listed.insert(lstIDs->item(i)->data(Qt::UserRole).toInt());
    for (int i = 0; i < ids.size(); ++i) {
        if (!asGiven && listed.contains(ids[i]))
            continue;
        // Naming the list as parent appends the item and makes the list its owner. A missing name
        // gives an empty text and no failure.
        auto* item = new QListWidgetItem(names.value(i), lstIDs);
        item->setData(Qt::UserRole, ids[i]);
        // Noted at once, so that an id repeated within `ids` is passed over too.
        listed.insert(ids[i]);
    }
    if (lstIDs->count() > 0)
        lstIDs->setCurrentRow(0);
    optSpecific[0]->setChecked(true);
    optionClicked();
}

// Gives one of three answers: the retainer book as a single item, an employee in `userId` with a
// count of 0, or the listed items with `userId` 0. A count of 0 is therefore no failure in itself;
// `SelectReports` takes it as a run by employee.
int frmReportSelect::GetIDs(QStringList& names, QList<int>& ids, int& userId) const
{
    names.clear();
    ids.clear();
    if (retainerChoiceApplies()) {
        names << cmbSelect->currentText();
        ids << cmbSelect->currentData().toInt();
        userId = 0;
        return 1;
    }
    if (!optSpecific[0]->isChecked()) {
        userId = LUText1 ? LUText1->id() : 0;
        return 0;
    }
    for (int i = 0; i < lstIDs->count(); ++i) {
        names << lstIDs->item(i)->text();
        ids << lstIDs->item(i)->data(Qt::UserRole).toInt();
    }
    userId = 0;
    return int(ids.size());
}

int frmReportSelect::UserID() const
{
    if (retainerShown())
        return cmbSelect->currentIndex();
    return LUText1 ? LUText1->id() : 0;
}

void frmReportSelect::setUserID(int userId)
{
    if (LUText1)
        LUText1->setId(userId);
}

void frmReportSelect::setIsUserID(bool byUser)
{
    optSpecific[byUser ? 1 : 0]->setChecked(true);
    optionClicked();
}

// ---- the run -------------------------------------------------------------------------------------

qint32 frmReportSelect::ReportID(int index, int tab) const
{
    // `index` counts from 1, and a `tab` out of range means the current one. Where there is no
    // such row the id is 0.
    const QTreeWidget* list = lstReports[std::size_t(tab < 0 || tab >= TabCount ? currentTab() : tab)];
    const QTreeWidgetItem* item = list->topLevelItem(index - 1);
    return item ? item->data(0, IdRole).toInt() : 0;
}

QString frmReportSelect::ReportName() const
{
    const QList<QTreeWidgetItem*> selected = currentList()->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text(0);
}

// Selection, not ticks, decides what runs. The rows are walked from the top, so the ids come in
// the order of the list and not in the order of the user's clicks.
QList<qint32> frmReportSelect::selectedReportIds() const
{
    QList<qint32> ids;
    const QTreeWidget* list = currentList();
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->isSelected())
            ids << list->topLevelItem(i)->data(0, IdRole).toInt();
    return ids;
}

// Collects the state of the dialog and lets `RunCommandsState` decide whether View and Print are
// enabled, disabled, hidden or left as they are. Before that, a freshly filled list without a
// current report is given one, so that a new tab can be run straight away.
void frmReportSelect::UpdateRunCommands()
{
    QTreeWidget* list = currentList();
    if (m_freshTab && (!m_currentItem || m_currentItem->treeWidget() != list)) {
        // Right after a tab change the list's focused entry is the current report, ready to run.
        if (QTreeWidgetItem* item = currentItemOf(list)) {
            m_currentItem = item;
            if (list->selectedItems().isEmpty()) {
                // Without this the selection signal would call this method again from within
                // itself.
                m_filling = true;
                item->setSelected(true);
                m_filling = false;
            }
            UpdateReportCommands();
        }
    }
    RunCommandInputs in;
    in.group = m_group;
    in.advancedSet = m_advanced;
    in.listEmpty = list->topLevelItemCount() == 0;
    in.currentSelected = m_currentItem && m_currentItem->isSelected();
    in.retainerShown = retainerShown();
    // `ApplySelectionType` may hide this option while it is still checked, so both are asked.
    in.specificItems = !optSpecific[0]->isHidden() && optSpecific[0]->isChecked();
    in.employeeChosen = optSpecific[1]->isChecked();
    in.itemCount = lstIDs->count();
    switch (RunCommandsState(in)) {
    case RunCommandState::Enabled: SetRunEnabled(true); break;
    case RunCommandState::Disabled: SetRunEnabled(false); break;
    case RunCommandState::Hidden:
        cmdView->hide();
        cmdPrint->hide();
        break;
    case RunCommandState::Unchanged: break;
    }
    // Has to follow the switch above, because whether the run is bound depends on View being
    // enabled.
    if (m_advanced) {
        // A run in the Advanced set is bound to the group its items came for.
        const bool bound = cmdView->isEnabled() || lstIDs->count() > 0;
        cmdAdvanced->setVisible(!bound);
        if (bound)
            for (int t = 0; t < TabCount; ++t)
                if (t != currentTab())
                    tabType->setTabVisible(t, false);
    } else {
        cmdAdvanced->setVisible(true);
        cmdAdvanced->setEnabled(true);
    }
}

// Shows both buttons first, which undoes an earlier Hidden state. Print also needs `ShowPrint`;
// without it the button stays in sight but disabled.
void frmReportSelect::SetRunEnabled(bool enabled)
{
    cmdView->show();
    cmdPrint->show();
    cmdView->setEnabled(enabled);
    cmdPrint->setEnabled(enabled && ShowPrint);
}

void frmReportSelect::view()
{
    // View previews, whatever an earlier Print that stopped at a check asked for.
    PrintOnly = false;
    run();
}

// Common end of View and Print: checks the number of reports, the items and the period, then sets
// the dates and closes as accepted. A failed check tells the user, leaves the dialog open and
// returns false. The defaults are stored before the period is checked, so they are kept even when
// the dates are refused.
bool frmReportSelect::run()
{
    if (selectedReportIds().size() > MaxReportsPerRun) {
        AppMsgBox(TooManyReportsMessage, vbOKOnly);
        return false;
    }
    // Specific items chosen but none listed: there would be nothing to report on.
    QStringList names;
    QList<int> ids;
    int userId = 0;
    // Here `GetIDs` serves just for its count; `SelectReports` reads the items again once the
    // dialog has closed. A run by employee or by retainer book is not held up by an empty item
    // list.
    if (!retainerChoiceApplies() && !optSpecific[0]->isHidden() && optSpecific[0]->isChecked()
        && GetIDs(names, ids, userId) == 0) {
        AppMsgBox(NoReportItemsMessage(m_itemKind, m_services.projectTerm), vbOKOnly | vbExclamation);
        return false;
    }
    SaveReportDefaults(currentTab());
    // For a report without a period, and in the Advanced set, `StartDate` and `EndDate` are left
    // as they are.
    if (frmReportPeriod->isEnabled() && !frmReportPeriod->isHidden()) {
        const QDate start = dateOf(vtxtStartDate->text());
        const QDate end = dateOf(vtxtEndDate->text());
        // The dates of the other kinds were worked out by `periodChosen`, so just those the user
        // typed are checked.
        if (PeriodType() == ReportPeriodKind::UserDefined) {
            // A date that does not read is refused as typed, not as an
            // empty box.
            for (controls::vText* box : {vtxtStartDate, vtxtEndDate})
                box->restoreDropped();
            const PeriodProblem problem = CheckUserPeriod(start, end);
            if (problem != PeriodProblem::None) {
                AppMsgBox(PeriodProblemMessage(problem), vbOKOnly);
                (problem == PeriodProblem::BadStart ? vtxtStartDate : vtxtEndDate)->setFocus();
                return false;
            }
        }
        StartDate = midnight(start);
        EndDate = midnight(end);
    }
    // The one place where the flag is cleared, after the checks have passed; closing in another
    // way still reads as cancelled.
    m_cancel = false;
    hide();
    accept();
    return true;
}

// Settles `Aggregate`, then closes through `run` with `PrintOnly` set. The user is asked just when
// two or more specific items are listed, since one item or an employee leaves nothing to combine;
// TradeBlotter combines without asking. Cancelling the question leaves the dialog open.
void frmReportSelect::print()
{
    if (m_group == ReportGroupKind::TradeBlotter) {
        Aggregate = true;
    } else if (lstIDs->count() < 2 || optSpecific[0]->isHidden() || !optSpecific[0]->isChecked()) {
        Aggregate = false;
    } else {
        switch (AppMsgBox(AggregateQuestion(m_itemKind, m_services.projectTerm), vbYesNoCancel | vbQuestion,
                          AggregateQuestionTitle)) {
        case vbYes: Aggregate = true; break;
        case vbNo: Aggregate = false; break;
        default: return;
        }
    }
    // Print asks for printing only for this close: a View after a refused
    // Print previews.
    PrintOnly = true;
    if (!run())
        PrintOnly = false;
}

void frmReportSelect::cancel()
{
    m_cancel = true;
    hide();
    reject();
}

// Covers the close button of the title bar, which does not pass through `cancel`.
void frmReportSelect::closeEvent(QCloseEvent* event)
{
    m_cancel = true;
    QDialog::closeEvent(event);
}

void frmReportSelect::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    HourglassOff();
    // Done on showing and not in the constructor, because the caller may have moved to another tab
    // in between.
    currentList()->setFocus();
}

} // namespace tavrell::reports
