#pragma once

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace tavrell::controls {

class vText;

/// A small modal dialog with two labelled validated fields. As designed it
/// asks for a date range; callers relabel it for a custom alarm, a model
/// target, a new code-list entry (optionally with a five-digit "Code"), a
/// merged list name, a speed-dial entry or the options of a schedule printout.
///
/// Set the public flags, captions, field types and preset texts; `exec()`;
/// act only when `bCanceled` is false, reading the two fields.
class frmSelect : public QDialog {
    Q_OBJECT
public:
    explicit frmSelect(QWidget* parent = nullptr);

    /// True until OK passes the checks.
    bool bCanceled = true;
    /// Speed-dial mode: "Name:" and "Number:", plain text, nothing checked.
    bool bSpeedDial = false;
    /// Named-entry mode: a name is required; with the second label "Code",
    /// the code must be five digits.
    bool bListEntry = false;
    /// OK accepts whatever was typed.
    bool NoVerifyData = false;
    /// The caller's own check of what was typed, run when OK has passed the
    /// dialog's checks: when it refuses (it has said why), the dialog stays
    /// open with what was typed, so that the user corrects it there.
    std::function<bool()> acceptCheck;
    /// Schedule mode: only the frame "Schedule Printing Options" is shown,
    /// without Cancel; OK requires two days, the start not after the end.
    /// Closing the window cancels.
    bool bScheduleOptions = false;

    vText* txtStartDate;
    vText* txtEndDate;
    /// 0 and 1 label the main fields, 3 and 2 the schedule frame's.
    QLabel* Label1[4];
    QComboBox* cmbType;
    QGroupBox* mainFrame;
    QGroupBox* scheduleFrame;
    vText* StartDate;
    vText* EndDate;
    QCheckBox* chkTimeSlots;
    QCheckBox* chkOverdue;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void load();
    void ok();
    bool m_loaded = false;
};

} // namespace tavrell::controls
