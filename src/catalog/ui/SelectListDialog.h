#pragma once

#include "catalog/DataDictionary.h"
#include "catalog/ListSelection.h"

#include <QDialog>
#include <memory>

class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace tavrell::controls {
class LUText;
}
namespace tavrell {
class DBase;
class RecSet;
}
namespace tavrell::catalog {


/// The dialog through which the program picks one marketing list (pick
/// mode) or edits the lists a record belongs to (membership mode, when
/// `theID` is set). Set the public data, then `exec()`; in pick mode read
/// `Cancel()` and `ListId()` or `Lists()` afterwards. Membership changes are
/// stored as they are made.
class SelectListDialog : public QDialog {
    Q_OBJECT
public:
    /// The employee lookup offers "All" and the users the session may see
    /// (`lookupScope`), the logged-on user first and chosen at the start.
    SelectListDialog(DBase& db, const Visibility& visibility, std::function<void()> changed = {},
                     QWidget* parent = nullptr);
    ~SelectListDialog() override;

    qint32 theID = 0;
    QString theName;
    int nListType = 0;
    bool bOnly = false;

    bool Cancel() const { return m_cancel; }
    qint32 ListId() const { return m_listId; }
    qint32 UserID() const;
    /// The chosen row of lists after OK; nullptr otherwise. Owned by the dialog.
    RecSet* Lists() const { return m_lists.get(); }

    /// Fills the dialog from the public data; `exec()` calls it first.
    void load();
    int exec() override;

    // The controls, for the tests.
    controls::LUText* txtEmployee = nullptr;
    QLabel* lblSelect = nullptr;
    QListWidget* lstQueries[2] = {nullptr, nullptr};
    QLabel* txtStatus = nullptr;
    QComboBox* cmbStatus = nullptr;
    QPushButton* btnOkay = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    void fill();
    void itemClicked();
    void itemChanged(QListWidgetItem* item);
    void statusChosen(int index);
    /// Ticks or clears a list without writing it.
    void showTicked(QListWidgetItem* item, bool ticked);
    void accept() override;
    QListWidget* shown() const;

    DBase& m_db;
    ListSelection m_selection;
    std::unique_ptr<RecSet> m_lists;
    bool m_loading = false;
    bool m_filled = false;
    bool m_cancel = true;
    qint32 m_listId = 0;
};

} // namespace tavrell::catalog
