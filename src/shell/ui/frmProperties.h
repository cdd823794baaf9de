#pragma once

#include "shell/ChangeCheck.h"

#include <QDialog>
#include <array>

class QLabel;
class QPushButton;
class QWidget;

namespace tavrell {
class DBase;
class RecSet;
}
namespace tavrell::shell {

class RecordAccess;

/// The "Properties" dialog: when a row was created and last changed, by
/// whom, its internal id, its kind and its owner.
class frmProperties : public QDialog {
    Q_OBJECT
public:
    explicit frmProperties(QWidget* parent = nullptr);
    void fill(const RecordProperties& p);

    /// Caption labels and values, by the classic order of the value labels:
    /// 0 created, 1 last modified, 2 created by, 3 owner, 4 internal id,
    /// 5 data type, 6 last modified by.
    std::array<QLabel*, 7> Label1{};
    std::array<QLabel*, 7> lblProp{};
    QWidget* frameProps = nullptr;
    QPushButton* cmdClose = nullptr;

    /// Turns the dialog into the "Progress Summary" of a list of commitments:
    /// the properties are hidden and the progress table shown.
    void showProgress();
    /// The progress table, hidden unless shown: counts under "Scheduled
    /// Commitments" and times under "Scheduled Time", rows 0 "Total",
    /// 1 "Partially Complete", 2 "Completed", 3 "Incomplete".
    QWidget* frameProgress = nullptr;
    std::array<QLabel*, 4> lblCommitments{};
    std::array<QLabel*, 4> lblTime{};
};

/// Shows the properties of the cursor's current row, modally; users are
/// named as the logged-on user sees them.
void ShowRecordProperties(const RecSet& rs, const QString& dataType, QWidget* owner = nullptr);
void ShowRecordProperties(const RecSet& rs, const QString& dataType, const RecordAccess& access,
                          QWidget* owner = nullptr);
/// The same for the row as `db` holds it now (ReadStoredRecordProperties);
/// a row deleted since is refused in a message.
void ShowStoredRecordProperties(DBase& db, const RecSet& rs, const QString& dataType, const RecordAccess& access,
                                QWidget* owner = nullptr);

/// Gives the focus to the main window's active child window; does nothing
/// when there is none.
void FocusActiveView();

} // namespace tavrell::shell
