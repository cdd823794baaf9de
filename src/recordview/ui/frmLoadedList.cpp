#include "recordview/ui/frmLoadedList.h"

#include "catalog/ListMembers.h"
#include "foundation/AppMsgBox.h"
#include "foundation/ChangeStamps.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"

#include <algorithm>

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrell::recordview {

void LoadedListModel::setMembers(QList<ListModeMember> members)
{
    beginResetModel();
    m_members = std::move(members);
    endResetModel();
}

int LoadedListModel::rowOf(int id, int listMemberId) const
{
    for (qsizetype row = 0; row < m_members.size(); ++row)
        if (m_members[row].id == id && (listMemberId == 0 || m_members[row].listMemberId == listMemberId))
            return int(row);
    return -1;
}

void LoadedListModel::removeMember(int row)
{
    if (row < 0 || row >= m_members.size())
        return;
    beginRemoveRows({}, row, row);
    m_members.removeAt(row);
    endRemoveRows();
}

int LoadedListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_members.size());
}

QVariant LoadedListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ListModeMember& m = m_members[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return m.name;
    case RecordIdRole:
        return m.id;
    case ListMemberIdRole:
        return m.listMemberId;
    default:
        return {};
    }
}

frmLoadedList::frmLoadedList(DBase& db, ChangeStamps& stamps, QWidget* owner)
    : QWidget(owner, Qt::Tool), m_db(db), m_stamps(stamps)
{
    m_model = new LoadedListModel(this);
    lstMembers = new QListView(this);
    lstMembers->setModel(m_model);
    lstMembers->setSelectionMode(QAbstractItemView::SingleSelection);
    lstMembers->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Every row is one line: the view need not measure 50,000 names.
    lstMembers->setUniformItemSizes(true);
    lblDisposition = new QLabel(QStringLiteral("Disposition"), this);
    cmbDisposition = new QComboBox(this);
    cmbDisposition->addItems(catalog::InitListStatuses());
    cmdClose = new QPushButton(QStringLiteral("Close List"), this);
    lblEmpty = new QLabel(QStringLiteral("The list has no members left."), this);
    lblEmpty->setWordWrap(true);
    lblEmpty->setAlignment(Qt::AlignCenter);
    lblEmpty->hide();

    auto* row = new QHBoxLayout;
    row->addWidget(lblDisposition);
    row->addWidget(cmbDisposition, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(lstMembers, 1);
    layout->addWidget(lblEmpty, 1);
    layout->addLayout(row);
    layout->addWidget(cmdClose);
    resize(240, 320);

    lstMembers->installEventFilter(this);
    lstMembers->viewport()->installEventFilter(this);
    connect(lstMembers->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { currentChanged(current); });
    connect(cmbDisposition, &QComboBox::activated, this, &frmLoadedList::dispositionChosen);
    connect(cmdClose, &QPushButton::clicked, this, [this] {
        if (closeList)
            closeList();
    });
}

frmLoadedList::~frmLoadedList() = default;

void frmLoadedList::closeEvent(QCloseEvent* event)
{
    // A navigator closed away would leave list mode on with no way to step
    // or leave: the close box ends list mode as "Close List" does.
    event->ignore();
    if (closeList)
        closeList();
}

QString frmLoadedList::memberGoneText()
{
    return QStringLiteral("The member is no longer on the list.");
}

bool frmLoadedList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lstMembers->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            // The list makes a pressed row current first and selects it only
            // after the move has run: a move the view refused (its save
            // question cancelled) left the pressed row lit over the member
            // still shown. The click moves the view itself; the list then
            // selects the row of the member shown, and nothing else.
            const auto* press = static_cast<QMouseEvent*>(event);
            const QModelIndex index = lstMembers->indexAt(press->position().toPoint());
            if (!index.isValid())
                return false;
            if (press->button() == Qt::LeftButton && index.row() != m_row)
                lstMembers->setCurrentIndex(index);
            lstMembers->setFocus();
            return true;
        }
        case QEvent::MouseMove:
            // Dragged over with the button held, each row passed would be a move.
            return static_cast<QMouseEvent*>(event)->buttons() != Qt::NoButton;
        default:
            return QWidget::eventFilter(watched, event);
        }
    }
    if (watched == lstMembers && event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace) && !key->isAutoRepeat()
            && (key->modifiers() & Qt::ShiftModifier)) {
            removeSelectedMember();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool frmLoadedList::showsEmpty() const
{
    return lblEmpty->isVisibleTo(this);
}

void frmLoadedList::ClearListView()
{
    setMembers({});
}

void frmLoadedList::setMembers(QList<ListModeMember> members)
{
    m_marking = true;
    m_model->setMembers(std::move(members));
    m_row = -1;
    m_marking = false;
    const bool disposition = nListType == 0;
    lblDisposition->setVisible(disposition);
    cmbDisposition->setVisible(disposition);
    lstMembers->setVisible(true);
    lblEmpty->setVisible(false);
}

void frmLoadedList::selectRow(int row)
{
    markRow(row);
    SelChange();
}

void frmLoadedList::currentChanged(const QModelIndex& current)
{
    if (m_marking || !current.isValid() || current.row() == m_row)
        return;
    SelChange();
}

void frmLoadedList::SelChange()
{
    const QModelIndex current = lstMembers->currentIndex();
    if (!current.isValid())
        return;
    const int previous = m_row;
    // A second click must not overtake the member being shown.
    setEnabled(false);
    const bool refused = showMember ? showMember(current.data(LoadedListModel::RecordIdRole).toInt(),
                                                 current.data(LoadedListModel::ListMemberIdRole).toInt())
                                    : true;
    setEnabled(true);
    // Disabling took the focus away: the keys (Shift+Delete) go to the list again.
    lstMembers->setFocus();
    if (refused)
        markRow(previous);
}

void frmLoadedList::SetSelbyIDContacts(int id, int listMemberId)
{
    const int row = m_model->rowOf(id, UseSecondaryIDs ? listMemberId : 0);
    if (row < 0)
        return;
    markRow(row);
}

void frmLoadedList::UpdateMe()
{
    markRow(m_row);
}

void frmLoadedList::removeSelectedMember()
{
    const QModelIndex current = m_model->index(m_row, 0);
    if (!current.isValid())
        return;
    if (lListID != 0) {
        try {
            RemoveListModeMember(m_db, lListID, current.data(LoadedListModel::ListMemberIdRole).toInt());
        } catch (const DbError& e) {
            AppMsgBox(e.text(), vbOKOnly);
            return;
        }
        m_stamps.SetDataChanged(ChangeKind::Lists);
    }
    dropRow(m_row);
}

void frmLoadedList::dropRow(int row)
{
    m_marking = true;
    m_model->removeMember(row);
    m_row = -1;
    m_marking = false;
    const int count = m_model->rowCount();
    if (count == 0) {
        // Nothing left to step through: only leaving the list remains.
        lstMembers->hide();
        lblDisposition->hide();
        cmbDisposition->hide();
        lblEmpty->show();
        setWindowTitle(sListName + QStringLiteral(" (no members)"));
        cmdClose->setFocus();
        return;
    }
    // The row now in its place: the first for the first, the new last for the last.
    m_marking = true;
    lstMembers->setCurrentIndex(m_model->index(std::min(row, count - 1), 0));
    m_marking = false;
    SelChange();
    UpdateMe();
}

void frmLoadedList::markRow(int row)
{
    m_marking = true;
    m_row = row;
    const QModelIndex index = m_model->index(row, 0);
    if (index.isValid()) {
        lstMembers->setCurrentIndex(index);
        lstMembers->scrollTo(index);
        setWindowTitle(QStringLiteral("%1 (%2 of %3)").arg(sListName, QString::number(row + 1), QString::number(m_model->rowCount())));
        // Another workstation may have changed the status since the list was loaded.
        try {
            cmbDisposition->setCurrentIndex(
                ListMemberStatusOf(m_db, lListID, index.data(LoadedListModel::ListMemberIdRole).toInt()));
        } catch (const DbError& e) {
            AppMsgBox(e.text(), vbOKOnly);
        }
    } else {
        lstMembers->clearSelection();
        setWindowTitle(sListName);
    }
    m_marking = false;
}

void frmLoadedList::dispositionChosen(int index)
{
    const QModelIndex current = m_model->index(m_row, 0);
    if (!current.isValid())
        return;
    bool stored = false;
    try {
        stored = SetListMemberStatus(m_db, lListID, current.data(LoadedListModel::ListMemberIdRole).toInt(), index);
    } catch (const DbError& e) {
        AppMsgBox(e.text(), vbOKOnly);
        return;
    }
    if (!stored) {
        // Another workstation took the member off the list: its row goes too.
        AppMsgBox(memberGoneText(), vbOKOnly | vbInformation);
        dropRow(m_row);
        return;
    }
    m_stamps.SetDataChanged(ChangeKind::Lists);
}

} // namespace tavrell::recordview
