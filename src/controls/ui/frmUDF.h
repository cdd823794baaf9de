#pragma once

#include <QDialog>
#include <QList>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;

namespace tavrell {
class DBase;
class Session;
}
namespace tavrell::controls {

class UDFMaster;

/// The small wizard in which a user defines a new user-defined field or
/// changes one: description, type, class, decimals, choices and (when
/// changing) the position in the list. Entries come from and go back to the
/// master's `UdfBuffer`; the form writes nothing to the database, it only
/// finds a free column for a new field.
///
/// Use: set `bEdit` and `sParent`, call `LoadForm`, set the order box's
/// range (or hide it), `exec`, then read `bCanceled` and `sNextAvailableCol`.
class frmUDF : public QDialog {
    Q_OBJECT
public:
    frmUDF(UDFMaster& master, DBase& db, const Session& session, QWidget* parent = nullptr);

    bool bCanceled = true;
    bool bEdit = false;
    QString sParent;
    QString sNextAvailableCol;

    /// Shows the buffer's entries on page 1.
    void LoadForm();
    /// The "Order in List" label, box and spin control.
    void setOrderVisible(bool visible);
    QSpinBox* spinOrder() const { return m_spin; }

    QLineEdit* txtDescription() const { return m_description; }
    QComboBox* cmbType() const { return m_type; }
    QComboBox* cmbClass() const { return m_class; }
    QComboBox* cmbDecimals() const { return m_decimals; }
    QLineEdit* txtOrder() const { return m_order; }
    QLineEdit* txtChoice(int index) const { return m_choices.at(index); }
    QPushButton* cmdCancel() const { return m_cancel; }
    QPushButton* cmdPrevious() const { return m_previous; }
    QPushButton* cmdNext() const { return m_next; }
    QPushButton* cmdFinish() const { return m_finish; }
    /// 0, 1 or 2: the page shown.
    int currentPage() const;

protected:
    /// Closing gives the focus back to the active view.
    void done(int result) override;

private:
    void typeChosen();
    void nextPage();
    void previousPage();
    void finish();
    /// True when no column is free (after saying so).
    bool CheckAvailability();
    /// Whether another field holds `description`: any field for a new one,
    /// for a changed one only when it is given a new name.
    bool nameTaken(const QString& description) const;
    bool hasNextPage() const;

    UDFMaster& m_master;
    DBase& m_db;
    const Session& m_session;
    QStackedWidget* m_pages;
    QLineEdit* m_description;
    QComboBox* m_type;
    QComboBox* m_class;
    QComboBox* m_decimals;
    QLabel* m_orderLabel;
    QLineEdit* m_order;
    QSpinBox* m_spin;
    QList<QLineEdit*> m_choices;
    QPushButton* m_cancel;
    QPushButton* m_previous;
    QPushButton* m_next;
    QPushButton* m_finish;
};

} // namespace tavrell::controls
