/*
 * Lists the records of one kind under one letter tab, in a grid whose hidden first column carries
 * the record id as text. Choosing a kind or a tab leads to fillAddressBook, which remembers the
 * tab and the kind's change stamp; refreshIfChanged compares that stamp later to decide whether to
 * read again. Records and business cards open through the callbacks in m_services, after which
 * dropIfGone checks that the record is still listed. The kinds box stays empty until load has run,
 * and layoutPanel places the panel's parts by hand.
 */
#include "home/ui/AddressBookPanel.h"

#include "foundation/ChangeStamps.h"
#include "foundation/PlainTip.h"
#include "foundation/Session.h"
#include "foundation/Twips.h"
#include "foundation/Visibility.h"
#include "foundation/ui/WidgetHelpers.h"
#include "home/AddressBook.h"
#include "home/ui/HomeListKeys.h"
#include "shell/Reported.h"
#include "foundation/Rights.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>

namespace tavrell::home {

namespace {

/// The change stamp the views of `kind` move when they save or delete one.
ChangeKind stampOfKind(RecordKind kind)
{
    switch (kind) {
    case RecordKind::Account: return ChangeKind::Accounts;
    case RecordKind::Project: return ChangeKind::Projects;
    case RecordKind::BillingAccount: return ChangeKind::Billing;
    case RecordKind::Product: return ChangeKind::Products;
    // Contacts come through here, as does any kind without a case of its own.
    default: return ChangeKind::Contacts;
    }
}

} // namespace

AddressBookPanel::AddressBookPanel(AddressBookServices services, QWidget* parent)
    : QWidget(parent), m_services(std::move(services))
{
    setObjectName(QStringLiteral("addressBook"));
    cmbAddrBook = new QComboBox(this);
    cmbAddrBook->setObjectName(QStringLiteral("cmbAddrBook"));
    connect(cmbAddrBook, &QComboBox::currentIndexChanged, this, [this] { addressKindChanged(); });

    tbGoto = new QToolBar(this);
    tbGoto->setObjectName(QStringLiteral("tbGoto"));
    tbGoto->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_cardButton = tbGoto->addAction(QStringLiteral("Card"));
    m_cardButton->setData(QStringLiteral("BusinessCard"));
    m_cardButton->setToolTip(QStringLiteral("View Contact's Business Card..."));
    connect(m_cardButton, &QAction::triggered, this, &AddressBookPanel::DoBusinessCard);
    m_personButton = tbGoto->addAction(QStringLiteral("Go To"));
    m_personButton->setData(QStringLiteral("Person"));
    m_personButton->setToolTip(QStringLiteral("Go to Selected Contacts..."));
    connect(m_personButton, &QAction::triggered, this, &AddressBookPanel::openAddressRecord);

    m_addrModel = new QStandardItemModel(0, 2, this);
    gridAddrBook = new QTableView(this);
    gridAddrBook->setObjectName(QStringLiteral("gridAddrBook"));
    gridAddrBook->setModel(m_addrModel);
    gridAddrBook->verticalHeader()->hide();
    // The id column is hidden but still read by row, so code that sets the current cell uses
    // column 1, the visible one.
    gridAddrBook->setColumnHidden(0, true);
    gridAddrBook->horizontalHeader()->setStretchLastSection(true);
    gridAddrBook->horizontalHeader()->setSectionsClickable(false);
    gridAddrBook->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridAddrBook->setSelectionMode(QAbstractItemView::SingleSelection);
    gridAddrBook->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridAddrBook->setShowGrid(false);
    gridAddrBook->setTabKeyNavigation(false);
    gridAddrBook->verticalHeader()->setDefaultSectionSize(pixelsFromTwips(270));
    // Both need the filter: keys arrive at the grid itself, mouse events at its viewport.
    gridAddrBook->installEventFilter(this);
    gridAddrBook->viewport()->installEventFilter(this);
    setHelpContext(gridAddrBook, HomeHelpContext);
    connect(gridAddrBook, &QTableView::doubleClicked, this, [this] { openAddressRecord(); });

    tbAddrBook = new QWidget(this);
    tbAddrBook->setObjectName(QStringLiteral("tbAddrBook"));
    setHelpContext(tbAddrBook, HomeHelpContext);
    auto* tabsLayout = new QGridLayout(tbAddrBook);
    tabsLayout->setContentsMargins(0, 0, 0, 0);
    tabsLayout->setSpacing(1);
    m_tabs = new QButtonGroup(this);
    m_tabs->setExclusive(true);
    const QStringList tabs = AddressBookTabs();
    for (int i = 0; i < tabs.size(); ++i) {
        auto* tab = new QToolButton(tbAddrBook);
        tab->setText(tabs[i]);
        tab->setObjectName(QStringLiteral("tab_") + (tabs[i] == QLatin1String("*") ? QStringLiteral("all") : tabs[i]));
        tab->setCheckable(true);
        tab->setAutoRaise(true);
        tab->setFixedSize(22, 20);
        // The button's id is its place in AddressBookTabs, which tabButton relies on to find it
        // again.
        m_tabs->addButton(tab, i);
        // Thirteen tabs to a row: tab 12 ends the first row, tab 13 starts the second at column 0.
        tabsLayout->addWidget(tab, i / 13, i % 13);
    }
    // The captions are captured by value, as the local list is gone when a tab is clicked.
    connect(m_tabs, &QButtonGroup::idClicked, this, [this, tabs](int id) { fillAddressBook(tabs.value(id)); });
}

void AddressBookPanel::load(bool fillFirstTab)
{
    // Clearing the box and adding its first item change the current index, which calls
    // addressKindChanged in the middle of the work; the flag keeps it from reading records then.
    m_loading = true;
    // The kinds by the user's rights, each with its record kind.
    const Session& session = m_services.session;
    const std::tuple<const char*, RecordKind, Right> kinds[] = {
        {"Address Book", RecordKind::Contact, Right::Contacts},
        {"Accounts", RecordKind::Account, Right::Accounts},
        {"Projects", RecordKind::Project, Right::Projects},
        {"Billing Accounts", RecordKind::BillingAccount, Right::BillingAccounts},
        {"Products", RecordKind::Product, Right::Products}};
    cmbAddrBook->clear();
    // The kind travels as the item's data, where addressKind reads it back, so leaving out a kind
    // does not shift the others.
    for (const auto& [caption, kind, right] : kinds)
        if (session.Rights(right) && (!m_services.canOpen || m_services.canOpen(AddressBookArea(kind))))
            cmbAddrBook->addItem(QString::fromLatin1(caption), int(kind));
    tbAddrBook->setEnabled(cmbAddrBook->count() > 0);
    m_loading = false;
    // Called by hand because the calls made under the flag skipped the list; on a later load this
    // fills the tab shown before.
    addressKindChanged();
    if (cmbAddrBook->count() > 0 && fillFirstTab)
        fillAddressBook(QStringLiteral("a"));
}

QToolButton* AddressBookPanel::tabButton(const QString& caption) const
{
    const QStringList tabs = AddressBookTabs();
    // An unknown caption gives index -1, which no tab has as its id, so the result is null and
    // callers must check it.
    return qobject_cast<QToolButton*>(m_tabs->button(int(tabs.indexOf(caption))));
}

int AddressBookPanel::addressKind() const
{
    // The index is checked first because an empty box has no data, and toInt would turn that into
    // 0 instead of -1.
    return cmbAddrBook->currentIndex() >= 0 ? cmbAddrBook->currentData().toInt() : -1;
}

void AddressBookPanel::addressKindChanged()
{
    m_showTabs = false;
    m_cardButton->setEnabled(false);
    const int kind = addressKind();
    // A level that grants none of the kinds leaves nothing to list or open:
    // the empty model would otherwise head its column with its number.
    m_personButton->setEnabled(kind >= 0);
    if (kind < 0)
        m_addrModel->setHorizontalHeaderLabels({QString(), QString()});
    if (kind >= 0) {
        m_showTabs = true;
        m_addrModel->setHorizontalHeaderLabels({QString(), AddressBookHeading(RecordKind(kind), m_services.projectTerm)});
        m_cardButton->setEnabled(RecordKind(kind) == RecordKind::Contact);
        // The letter survives a change of kind: with "m" shown for contacts, choosing accounts
        // lists the accounts under "m".
        if (!m_loading && !m_tab.isEmpty())
            fillAddressBook(m_tab);
    }
    layoutPanel();
}

void AddressBookPanel::fillAddressBook(const QString& tab)
{
    // Only the rows go; clearing the whole model would take the columns and headings too. This
    // comes before the check, so an empty tab or no kind leaves an empty list.
    m_addrModel->removeRows(0, m_addrModel->rowCount());
    const int kind = addressKind();
    if (tab.isEmpty() || kind < 0)
        return;
    m_tab = tab;
    // Needed when the fill did not come from a click, as from load. setChecked does not raise
    // idClicked, so this does not call the fill again.
    if (QToolButton* button = tabButton(tab))
        button->setChecked(true);
    // Taken before the read: a change saved between the two moves the stamp past this one, and
    // refreshIfChanged reads again. Taken afterwards, it would hide that change.
    if (m_services.stamps)
        m_filledStamp = m_services.stamps->GetDataChanged(stampOfKind(RecordKind(kind)));
    QList<AddressEntry> entries;
    // If the read fails, entries stays empty and the grid is left without rows.
    shell::RunReported([&] { entries = ReadAddressBook(m_services.db, Visibility::of(m_services.session), RecordKind(kind), tab); },
                       vbOKOnly);
    for (const AddressEntry& e : std::as_const(entries)) {
        auto* id = new QStandardItem(QString::number(e.id));
        auto* text = new QStandardItem(e.text);
        text->setToolTip(plainToolTip(e.text));
        m_addrModel->appendRow({id, text});
    }
}

void AddressBookPanel::rereadAddressBook()
{
    if (!m_tab.isEmpty())
        fillAddressBook(m_tab);
}

void AddressBookPanel::refreshIfChanged()
{
    const int kind = addressKind();
    if (!m_services.stamps || m_tab.isEmpty() || kind < 0
        || m_services.stamps->GetDataChanged(stampOfKind(RecordKind(kind))) == m_filledStamp)
        return;
    const QModelIndex current = gridAddrBook->currentIndex();
    // The id is kept, not the row, since records added or deleted meanwhile move the rows.
    const QString selectedId = current.isValid() ? m_addrModel->item(current.row(), 0)->text() : QString();
    fillAddressBook(m_tab);
    if (selectedId.isEmpty())
        return;
    // An exact match on the id column, so 12 does not find 112. A record no longer under this tab
    // leaves nothing selected.
    const QList<QStandardItem*> found = m_addrModel->findItems(selectedId, Qt::MatchExactly, 0);
    if (!found.isEmpty())
        gridAddrBook->setCurrentIndex(m_addrModel->index(found.first()->row(), 1));
}

void AddressBookPanel::openAddressRecord()
{
    const QModelIndex current = gridAddrBook->currentIndex();
    if (!current.isValid())
        return;
    const int id = m_addrModel->item(current.row(), 0)->text().toInt();
    const ViewKind area = AddressBookArea(RecordKind(addressKind()));
    if (id != 0 && area != ViewKind::None && m_services.open) {
        m_services.open(area, id);
        // The id and row were taken before the area opened, so they still name the record asked
        // for if the list was filled again meanwhile.
        dropIfGone(id, current.row());
    }
}

void AddressBookPanel::dropIfGone(int id, int row)
{
    // A record deleted, or given to an owner out of sight, at another
    // workstation: its area has said why it cannot show it, and the list
    // lets it go instead of offering it again, the entry after it selected.
    const int kind = addressKind();
    if (kind < 0 || m_tab.isEmpty())
        return;
    // Starts as true so that a failed query counts as still listed and the list stays as it is.
    bool listed = true;
    shell::RunReported([&] { listed = AddressBookLists(m_services.db, Visibility::of(m_services.session), RecordKind(kind), id); },
                       vbOKOnly);
    if (listed)
        return;
    fillAddressBook(m_tab);
    // The entry after the dropped one now has its row number. Dropping row 1 of five selects row 1
    // again; dropping the last, row 4, gives min(4, 3) and selects row 3.
    if (const int count = m_addrModel->rowCount(); count > 0)
        gridAddrBook->setCurrentIndex(m_addrModel->index(std::min(row, count - 1), 1));
}

void AddressBookPanel::DoBusinessCard()
{
    const QModelIndex current = gridAddrBook->currentIndex();
    // Checked here as well as by disabling the Card button, because the right button and the menu
    // key call this directly for any kind.
    if (!current.isValid() || RecordKind(addressKind()) != RecordKind::Contact)
        return;
    const int id = m_addrModel->item(current.row(), 0)->text().toInt();
    if (id != 0 && m_services.businessCard) {
        m_services.businessCard(id, this);
        dropIfGone(id, current.row());
    }
}

void AddressBookPanel::addressKeyReleased(int key)
{
    const int count = m_addrModel->rowCount();
    if (count == 0 || (key != Qt::Key_Home && key != Qt::Key_End))
        return;
    // The empty list was turned away above, so count - 1 is a real row: with 12 entries End goes
    // to row 11.
    const QModelIndex index = m_addrModel->index(key == Qt::Key_Home ? 0 : count - 1, 1);
    gridAddrBook->setCurrentIndex(index);
    gridAddrBook->scrollTo(index, QAbstractItemView::PositionAtTop);
}

bool AddressBookPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == gridAddrBook) {
        if (homeListKeyEvent(
                event, [this] { openAddressRecord(); },
                [this] {
                    if (m_services.rebuildToday)
                        m_services.rebuildToday();
                },
                [this](int key, Qt::KeyboardModifiers) { addressKeyReleased(key); }))
            return true;
        // The menu key does over the selected row what the right button
        // does: a contact's business card, which the keyboard reached in no
        // other way (the panel's Card button takes no focus).
        if (event->type() == QEvent::ContextMenu
            && static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) {
            DoBusinessCard();
            return true;
        }
    } else if (watched == gridAddrBook->viewport()) {
        // The right button picks the row under it; its release shows the contact's card.
        if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
            // Looked up again, as the pointer may have moved since the press: pressed on row 2 and
            // released on row 5, it is row 5's card that shows. Below the last row rowAt gives -1
            // and no card is shown.
            const int row = gridAddrBook->rowAt(static_cast<QMouseEvent*>(event)->position().toPoint().y());
            if (row >= 0) {
                gridAddrBook->setCurrentIndex(m_addrModel->index(row, 1));
                DoBusinessCard();
            }
            return true;
        }
        if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
            const int row = gridAddrBook->rowAt(static_cast<QMouseEvent*>(event)->position().toPoint().y());
            if (row >= 0)
                gridAddrBook->setCurrentIndex(m_addrModel->index(row, 1));
            return true;
        }
        // A right click can also bring a context menu event, swallowed here because the release
        // has already done the work.
        if (event->type() == QEvent::ContextMenu)
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void AddressBookPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutPanel();
}

void AddressBookPanel::layoutPanel()
{
    // The panel's top is the Go To bar's; the kinds box stands 2 pixels lower.
    const int w = width();
    const int h = height();
    const int comboTop = 2;
    const QSize gotoSize = tbGoto->sizeHint();
    // The box takes what the toolbar leaves; the floor of 1 keeps a very narrow panel from giving
    // a negative width.
    const int comboWidth = std::max(w - gotoSize.width() - pixelsFromTwips(220), 1);
    cmbAddrBook->setGeometry(0, comboTop, comboWidth, cmbAddrBook->sizeHint().height());
    tbGoto->setGeometry(comboWidth + pixelsFromTwips(50), comboTop - 2, gotoSize.width(), gotoSize.height());
    // The grid starts below the taller of the two: a box 22 high beside a bar 26 high puts it at
    // 28 plus the gap.
    const int addrTop = comboTop + std::max(cmbAddrBook->sizeHint().height(), gotoSize.height()) + pixelsFromTwips(60);
    const int gridWidth = std::max(w - pixelsFromTwips(170), 1);
    tbAddrBook->setVisible(m_showTabs);
    if (m_showTabs) {
        const QSize tabsSize = tbAddrBook->sizeHint();
        // The tabs keep their full height and the grid gets the rest: with 300 in all, a top of 40
        // and tabs 62 high, that is 198 less the gaps.
        const int gridHeight = std::max(h - addrTop - pixelsFromTwips(240) - tabsSize.height(), 1);
        gridAddrBook->setGeometry(0, addrTop, gridWidth, gridHeight);
        // Centred under the grid, or cut to it when too wide. A row of 13 tabs is 13 * 22 + 12 =
        // 298 wide: a grid of 400 puts it at 51, while one of 250 puts it at 0 with a width of
        // 250.
        tbAddrBook->setGeometry(std::max((gridWidth - tabsSize.width()) / 2, 0), addrTop + gridHeight + pixelsFromTwips(120),
                                std::min(tabsSize.width(), gridWidth), tabsSize.height());
    } else {
        gridAddrBook->setGeometry(0, addrTop, gridWidth, std::max(h - addrTop - pixelsFromTwips(60), 1));
    }
}

} // namespace tavrell::home
