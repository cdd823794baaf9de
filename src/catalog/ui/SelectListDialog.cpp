/*
 * Lets the user pick one list or tick the lists a record belongs to, with m_selection reading and
 * storing the data. exec() runs load(), which copies the public fields into m_selection and starts
 * the employee lookup; the lookup's Changed signal leads to fill(), which rebuilds the visible
 * list widget. From then on a tick or a status goes straight to m_selection, while accept() serves
 * picking only. m_loading is the shared guard: while it is set, fill() and the item and status
 * handlers return at once, so building the rows writes nothing back.
 */
#include "catalog/ui/SelectListDialog.h"

#include "catalog/ListMembers.h"
#include "controls/ui/LUText.h"
#include "foundation/AppMsgBox.h"
#include "foundation/DBase.h"
#include "foundation/RecSet.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <utility>

namespace tavrell::catalog {

namespace {
constexpr int IdRole = Qt::UserRole;
}

SelectListDialog::SelectListDialog(DBase& db, const Visibility& visibility, std::function<void()> changed, QWidget* parent)
    : QDialog(parent), m_db(db), m_selection(db, visibility, std::move(changed))
{
    setWindowTitle(QStringLiteral("Select List"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Employee"), this), 0, 0);
    txtEmployee = new controls::LUText(db, this);
    grid->addWidget(txtEmployee, 0, 1);
    lblSelect = new QLabel(QStringLiteral("Select List:"), this);
    // The prompt names the contact, whose name is shown as typed.
    lblSelect->setTextFormat(Qt::PlainText);
    grid->addWidget(lblSelect, 1, 0, 1, 2);
    for (int i = 0; i < 2; ++i) {
        lstQueries[i] = new QListWidget(this);
        grid->addWidget(lstQueries[i], 2, 0, 1, 2);
    }
    lstQueries[1]->hide();
    txtStatus = new QLabel(QStringLiteral("List Status"), this);
    cmbStatus = new QComboBox(this);
    grid->addWidget(txtStatus, 3, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmbStatus, 1);
    btnOkay = new QPushButton(QStringLiteral("OK"), this);
    btnOkay->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addWidget(btnOkay);
    buttons->addWidget(btnCancel);
    grid->addLayout(buttons, 4, 0, 1, 2);
    txtStatus->hide();
    cmbStatus->hide();

    connect(btnOkay, &QPushButton::clicked, this, &SelectListDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Connected here, before load() sets up the lookup, so that the first choice of an employee
    // already reaches fill().
    connect(txtEmployee, &controls::LUText::Changed, this, [this] { fill(); });
    for (QListWidget* list : lstQueries)
        connect(list, &QListWidget::currentItemChanged, this, [this] { itemClicked(); });
    connect(lstQueries[0], &QListWidget::itemDoubleClicked, this, [this] { accept(); });
    connect(lstQueries[1], &QListWidget::itemChanged, this, &SelectListDialog::itemChanged);
    // activated comes only from the user's choice, not from setCurrentIndex(), so showing a
    // member's status does not store it again.
    connect(cmbStatus, &QComboBox::activated, this, &SelectListDialog::statusChosen);
}

// Defined here because unique_ptr needs the whole RecSet type to delete it, and the header only
// declares that class.
SelectListDialog::~SelectListDialog() = default;

qint32 SelectListDialog::UserID() const
{
    return txtEmployee->id();
}

QListWidget* SelectListDialog::shown() const
{
    return lstQueries[theID != 0 ? 1 : 0];
}

int SelectListDialog::exec()
{
    load();
    return QDialog::exec();
}

void SelectListDialog::load()
{
    HourglassOn();
    // Stays true unless accept() gets past its check, so closing the dialog any other way reads as
    // cancelled.
    m_cancel = true;
    // m_selection works on these copies, while shown() reads theID itself: changing theID after
    // load() would make the two disagree.
    m_selection.theID = theID;
    m_selection.theName = theName;
    m_selection.nListType = nListType;
    m_selection.bOnly = bOnly;
    // Loading the employees chooses the logged-on user, which fills the
    // lists; with nobody to choose, "All" stands and is filled here.
    m_filled = false;
    txtEmployee->setIncludeAll(1);
    txtEmployee->setLookuptype(controls::LookupKind::Employee);
    if (!m_filled)
        fill();
    HourglassOff();
}

void SelectListDialog::fill()
{
    if (m_loading)
        return;
    m_loading = true;
    m_filled = true;
    if (m_selection.membershipMode()) {
        setWindowTitle(QStringLiteral("List Management"));
        if (m_selection.showsStatus()) {
            txtStatus->show();
            cmbStatus->show();
            // Emptied first, because fill() runs again for each employee chosen and would
            // otherwise add the statuses twice.
            cmbStatus->clear();
            cmbStatus->addItems(InitListStatuses());
        }
        lblSelect->setText(m_selection.prompt());
        btnCancel->setText(QStringLiteral("&Close"));
        btnOkay->hide();
        lstQueries[0]->hide();
        lstQueries[1]->show();
    }
    QListWidget* list = shown();
    list->clear();
    QList<ListSelection::Item> items;
    // After a DbError items stays empty, so the code below shows an empty list and disables the
    // controls.
    try {
        items = m_selection.fill(UserID());
    } catch (const DbError& e) {
        AppMsgBox(e.text(), vbExclamation);
    }
    for (const ListSelection::Item& item : items) {
        auto* entry = new QListWidgetItem(item.name, list);
        entry->setData(IdRole, item.id);
        if (m_selection.membershipMode()) {
            // The entry is already in the widget, so setting its check box sends itemChanged;
            // m_loading keeps that from being stored as a user's tick.
            entry->setFlags(entry->flags() | Qt::ItemIsUserCheckable);
            entry->setCheckState(item.ticked ? Qt::Checked : Qt::Unchecked);
        }
    }
    // Cleared before a row is made current, since itemClicked() does nothing while loading and the
    // status box would not follow the first row.
    m_loading = false;
    if (list->count() == 0) {
        btnOkay->setEnabled(false);
        cmbStatus->setEnabled(false);
        return;
    }
    list->setCurrentRow(0);
    itemClicked();
    btnOkay->setEnabled(true);
}

void SelectListDialog::itemClicked()
{
    if (m_loading || !m_selection.showsStatus())
        return;
    QListWidgetItem* item = shown()->currentItem();
    if (!item || item->checkState() != Qt::Checked) {
        cmbStatus->setEnabled(false);
        return;
    }
    cmbStatus->setEnabled(true);
    // The status serves directly as the row in cmbStatus, so the order of InitListStatuses()
    // matters. A status of 2 selects the third entry; a negative one shows the first.
    const int status = m_selection.memberStatus(item->data(IdRole).toInt());
    cmbStatus->setCurrentIndex(status < 0 ? 0 : status);
}

void SelectListDialog::itemChanged(QListWidgetItem* item)
{
    if (m_loading)
        return;
    const bool ticked = item->checkState() == Qt::Checked;
    try {
        m_selection.setMember(item->data(IdRole).toInt(), ticked);
    } catch (const DbError& e) {
        AppMsgBox(e.text(), vbExclamation);
        // Nothing was written: the box shows the membership as it stands.
        showTicked(item, !ticked);
        return;
    } catch (const ListError& e) {
        AppMsgBox(e.text(), vbExclamation);
        // A list deleted meanwhile goes from the dialog; the others show as
        // stored. Read again once the list has finished with the tick.
        QMetaObject::invokeMethod(this, &SelectListDialog::fill, Qt::QueuedConnection);
        return;
    }
    if (m_selection.showsStatus()) {
        cmbStatus->setCurrentIndex(0);
        // statusChosen() writes to the current row, so the box opens only if the changed item is
        // that row and is ticked.
        cmbStatus->setEnabled(ticked && shown()->currentItem() == item);
    }
}

void SelectListDialog::statusChosen(int index)
{
    QListWidgetItem* item = shown()->currentItem();
    if (m_loading || !item || item->checkState() != Qt::Checked)
        return;
    try {
        if (!m_selection.setStatus(item->data(IdRole).toInt(), index)) {
            // Another workstation took the record off the list: it shows as no member.
            AppMsgBox(QStringLiteral("The member is no longer on the list."), vbOKOnly | vbInformation);
            showTicked(item, false);
            cmbStatus->setCurrentIndex(0);
            cmbStatus->setEnabled(false);
        }
    } catch (const DbError& e) {
        AppMsgBox(e.text(), vbExclamation);
    } catch (const ListError& e) {
        AppMsgBox(e.text(), vbExclamation);
        fill();
    }
}

void SelectListDialog::showTicked(QListWidgetItem* item, bool ticked)
{
    // The old value is put back rather than false, so a call made during loading would not end the
    // guard early.
    const bool loading = std::exchange(m_loading, true);
    item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    m_loading = loading;
}

void SelectListDialog::accept()
{
    if (m_selection.membershipMode() || !lstQueries[0]->currentItem())
        return;
    HourglassOn();
    m_cancel = false;
    // The id and the record set are stored before QDialog::accept() ends exec(), because the
    // caller reads them right after it.
    m_listId = lstQueries[0]->currentItem()->data(IdRole).toInt();
    m_lists = m_db.OpenRecordset(QStringLiteral("SELECT * FROM lists WHERE id = ?"), {m_listId});
    HourglassOff();
    QDialog::accept();
}

} // namespace tavrell::catalog
