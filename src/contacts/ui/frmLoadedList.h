#pragma once

#include "contacts/ListMode.h"

#include <QAbstractListModel>
#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;
class QListView;
class QPushButton;

namespace tavrell {
class ChangeStamps;
class DBase;
} // namespace tavrell

namespace tavrell::contacts {

/// The members of a loaded list, one row each, shown by name.
class LoadedListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    enum Roles { RecordIdRole = Qt::UserRole + 1, ListMemberIdRole };

    void setMembers(QList<ListModeMember> members);
    const QList<ListModeMember>& members() const { return m_members; }
    /// The row of the member (record `id`, list member `listMemberId`; 0
    /// matches on the record alone), -1 when it is not listed.
    int rowOf(int id, int listMemberId) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QList<ListModeMember> m_members;
};

/// The list navigator of list mode: a small window, on top of the main
/// window, listing the members of the loaded list. Choosing a row shows
/// that member in the view; the disposition combo sets the member's status;
/// "Close List" ends list mode. The caption is the list's name with the
/// member's place, "name (n of m)". The close box closes the list too.
class frmLoadedList : public QWidget {
    Q_OBJECT
public:
    frmLoadedList(DBase& db, ChangeStamps& stamps, QWidget* owner);
    ~frmLoadedList() override;

    QString sListName;
    /// 0 shows the disposition combo.
    int nListType = 0;
    int lListID = 0;
    /// Each row carries its list member id besides the record id.
    bool UseSecondaryIDs = true;

    /// The view's showing of a chosen member; true when the view refused
    /// the move (the user cancelled its save question).
    std::function<bool(int id, int listMemberId)> showMember;
    /// The view's leaving of list mode ("Close List").
    std::function<void()> closeList;

    /// Empties the member list.
    void ClearListView();
    /// Lists the members, in order.
    void setMembers(QList<ListModeMember> members);
    /// Makes row `row` the selected one and hands it to the view (`SelChange`).
    void selectRow(int row);
    /// Hands the selected member to the view, disabled meanwhile; reselects
    /// the previous row when the view refused it.
    void SelChange();
    /// Selects and shows the member's row without asking the view, and sets
    /// the caption.
    void SetSelbyIDContacts(int id, int listMemberId);
    int selectedRow() const { return m_row; }
    LoadedListModel* model() const { return m_model; }

    // The controls, for the tests.
    QListView* lstMembers = nullptr;
    QLabel* lblDisposition = nullptr;
    QComboBox* cmbDisposition = nullptr;
    QPushButton* cmdClose = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void currentChanged(const QModelIndex& current);
    void dispositionChosen(int index);
    /// Shows row `row` as selected without telling the view.
    void markRow(int row);

    DBase& m_db;
    ChangeStamps& m_stamps;
    LoadedListModel* m_model = nullptr;
    int m_row = -1;
    bool m_marking = false;
};

} // namespace tavrell::contacts
