#pragma once

#include "recordview/ListMode.h"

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

namespace tavrell::recordview {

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
    /// Takes the member of `row` out of the list shown.
    void removeMember(int row);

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
/// Shift+Delete (or Shift+Backspace) takes the selected member off the
/// list and moves the view to the member now in its place; after the last
/// one the window says the list is empty and offers only "Close List".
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
    /// The same for a host whose rows are its records: the first row of record `id`.
    void SetSelbyID(int id) { SetSelbyIDContacts(id, 0); }
    /// Shows the selected member's status and place again.
    void UpdateMe();
    /// Shift+Delete: the selected member leaves the list (not a built-in
    /// list's, which is not stored: its row only goes), the list's Total is
    /// counted again, and the view moves to the member in its place.
    void removeSelectedMember();
    /// Whether every member was taken off the list.
    bool showsEmpty() const;
    int selectedRow() const { return m_row; }
    LoadedListModel* model() const { return m_model; }

    // The controls, for the tests.
    QListView* lstMembers = nullptr;
    QLabel* lblDisposition = nullptr;
    QComboBox* cmbDisposition = nullptr;
    QPushButton* cmdClose = nullptr;
    QLabel* lblEmpty = nullptr;

    /// Told when a member whose status was chosen had left the list meanwhile.
    static QString memberGoneText();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void currentChanged(const QModelIndex& current);
    void dispositionChosen(int index);
    /// Shows row `row` as selected without telling the view.
    void markRow(int row);
    /// Takes row `row` out and moves the view to the row now in its place.
    void dropRow(int row);

    DBase& m_db;
    ChangeStamps& m_stamps;
    LoadedListModel* m_model = nullptr;
    int m_row = -1;
    bool m_marking = false;
};

} // namespace tavrell::recordview
