#pragma once

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace tavrell {
class DBase;
class RecSet;
}
namespace tavrell::catalog {
class DataDictionary;
}
namespace tavrell::lists {

/// "Split List:", the dialog that splits a marketing list into new lists:
/// by "Quantity" into lists of at most "Max List Size:" members, or by
/// "Status" into one list of the members with the ticked statuses. The
/// caller sets `Lists` to a row of table lists (which fills the dialog),
/// shows it modally and reads `Cancel`. OK runs the split through the list
/// engine (`catalog::ListMerge`), in one transaction; the list split never
/// changes. A size the box refuses is told at OK and keeps the dialog open.
class frmSplitList : public QDialog {
    Q_OBJECT
public:
    frmSplitList(DBase& db, catalog::DataDictionary& dictionary, QWidget* parent = nullptr);
    ~frmSplitList() override;

    /// The row of the list to split (not owned; it must outlive the dialog).
    void setLists(RecSet* lists);
    RecSet* Lists() const { return m_lists; }
    /// True once Cancel (or Esc) closed the dialog; false after OK.
    bool Cancel() const { return m_cancel; }

    /// The status set of the ticked statuses (bit i for status i); 0 for all.
    int statusMask() const;

    // The controls, for the tests.
    QRadioButton* optStatus = nullptr;
    QRadioButton* optQuantity = nullptr;
    QGroupBox* fraStatus = nullptr;
    QGroupBox* fraQuantity = nullptr;
    QListWidget* lstStatus = nullptr;
    QCheckBox* chkAll = nullptr;
    QLabel* lblListSize = nullptr;
    QLineEdit* txtMaxNumber = nullptr;
    QLabel* lblNumLists = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

private:
    void optionChosen();
    void allToggled(bool all);
    void sizeChanged();
    void ok();
    void reject() override;

    DBase& m_db;
    catalog::DataDictionary& m_dictionary;
    RecSet* m_lists = nullptr;
    qint32 m_listId = 0;
    qint32 m_size = 0;
    bool m_cancel = false;
};

} // namespace tavrell::lists
