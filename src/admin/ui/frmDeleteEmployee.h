#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <optional>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace tavrell {
class DBase;
}

namespace tavrell::admin {

/// "Delete Employee": deletes one employee, either giving his contacts,
/// files, billing, lists and library documents to another employee or
/// deleting all of them; his schedule, settings, reports and links go
/// either way. The deletion runs in one transaction under a progress bar:
/// an error leaves everything as it was and is shown, the dialog staying open.
class frmDeleteEmployee : public QDialog {
    Q_OBJECT
public:
    /// An employee the data can go to, as the window lists them.
    struct Entry {
        QString name;
        int id = 0;
    };

    frmDeleteEmployee(DBase& db, int administratorId, QWidget* parent = nullptr);
    ~frmDeleteEmployee() override;

    /// Sets the dialog up for employee `id`: the other entries of
    /// `employees` (in their order) are offered as receivers; without any,
    /// only deleting all is possible.
    void load(int id, const QList<Entry>& employees);

    /// The employee to delete.
    int id = 0;
    /// True from the moment the dialog is loaded until the deletion has run.
    bool bCanceled = true;

    QRadioButton *optGive, *optAll;
    QLabel *lblGive, *lblAll;
    QComboBox* cmbEmployee;
    QPushButton *cmdOK, *cmdCancel;
    QProgressBar* prgDelete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ok();
    void cancel();
    /// The id kept with the entry the employee box names; nothing when its
    /// text names no entry.
    std::optional<int> chosenReceiver() const;

    DBase& m_db;
    int m_administratorId;
};

} // namespace tavrell::admin
