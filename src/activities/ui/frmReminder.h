#pragma once

#include "activities/ActivityEdit.h"
#include "activities/ActivityEditorRules.h"
#include "shell/ui/ShownRecord.h"

#include <QDialog>
#include <QHash>
#include <QPair>
#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;

namespace tavrell::controls {
class LUText;
class vText;
} // namespace tavrell::controls

namespace tavrell::activities {

class RecurrenceEditor;

/// The help page of the activity editor.
inline constexpr int ActivityEditorHelpContext = 900;

/// The activity editor "Schedule Commitment" / "Edit Commitment": the modal
/// dialog in which the user creates or changes one activity, a timed
/// commitment, a due-date-only to-do or a phase of a plan. It is the
/// `ActivityEditor` that AddActivity and EditActivity open; it writes nothing
/// to the database itself, only into the record it was given, and only when
/// OK passes every check (the last one the schedule conflict question).
///
/// `load()` fills the controls from a record, `ok()` runs the checks and
/// writes the record; `editActivity()` does both around `exec()`. The
/// controls are public for the tests, by the names the dialog carries.
class frmReminder : public QDialog, public ActivityEditor {
    Q_OBJECT
public:
    explicit frmReminder(const ActivityContext& ctx, QWidget* parent = nullptr);
    ~frmReminder() override;

    bool editActivity(ReminderRec& rec, WhereFrom whereFrom, bool readOnly) override;

    /// Fills the dialog from `rec`; `readOnly` opens it for reading only.
    void load(const ReminderRec& rec, WhereFrom whereFrom, bool readOnly);
    /// The OK button: runs the checks in order; on success writes the record
    /// and hides the dialog with `bCanceled` false. False when a check
    /// refused (its message shown, the focus on its control, nothing lost).
    bool ok();
    /// The record as OK last wrote it (as loaded before that).
    const ReminderRec& record() const { return m_rec; }

    /// False only after OK passed every check.
    bool bCanceled = true;
    WhereFrom nWhereFrom = WhereFrom::Ordinary;

    // The top frame.
    QRadioButton* optTimed;
    QRadioButton* optTask;
    QRadioButton* optPhase;
    controls::vText* txtDate;
    controls::vText* txtStartT;
    controls::vText* txtEndDT;
    QLineEdit* txtDuration;
    std::array<QLabel*, 3> Label1{};  ///< 0 start time / estimate, 1 "End Time", 2 the date's label
    QLabel* lblMinutes;
    QPlainTextEdit* txtTheText;
    QLabel* lblType;
    QLabel* lblPriority;
    QComboBox* cmbType;
    QComboBox* cmbPriority;
    QLabel* Label7;
    controls::LUText* txtEmployee;
    QLabel* lblEndDate;
    controls::vText* vtREndDate;
    QLineEdit* txtAttachment;
    QToolButton* cmdBrowse;
    QGroupBox* framePhase;
    QComboBox* cmbPhase;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

    QTabWidget* SSTab1;
    // References.
    controls::LUText* txtContact;
    QToolButton* cmdBusinessCard;
    QLabel* Label3;
    controls::LUText* txtProject;
    QComboBox* cmbProjectPhase;
    QLineEdit* txtList;
    QToolButton* cmdList;
    QComboBox* cmbListPhase;
    // Alarms.
    std::array<QComboBox*, AlarmSlots> cmbAlarm{};
    // Completion progress.
    QComboBox* cmbStatus;
    QLineEdit* txtPercentCompleted;
    QToolButton* upDownUp;
    QToolButton* upDownDown;
    // Recurrence.
    QCheckBox* chkRecurring;
    /// The pattern of a series.
    RecurrenceEditor* fraRecurrence;

    /// The up-down's value, 0 to 100 in steps of 25.
    int upDownValue() const { return m_upDown; }

    /// Lays the dialog out for a phase or for an ordinary activity.
    void HideShowPhase(bool show);
    /// Makes the dialog read-only for the rest of its life.
    void NoEdit();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildTopFrame();
    void buildReferences();
    void buildAlarms();
    void buildCompletion();
    void buildRecurrence();

    void kindChosen();
    void recurringClicked();
    void updateCaption(const QString& suffix);
    void durationLeft();
    void percentChanged();
    void statusChosen(int index);
    void stepUpDown(int direction);
    void setUpDown(int value);
    void contactChanged(int id);
    void projectChanged(int id);
    void pickList();
    void listTextEdited(const QString& text);
    void employeeChanged(int id);
    void browse();
    void showBusinessCard();
    void alarmChosen(int slot);

    void SetUpAlarm();
    void SaveAlarm(ReminderRec& rec) const;
    void LoadRecurrence();
    void SaveRecurrence(ReminderRec& rec) const;
    QDate enteredDate() const;

    void LoadPhases(WhereFrom kind, int selectId, bool parentPicker);
    const PhasePlan& phasePlan(WhereFrom kind, int ownerId);
    /// A refused check: the message, the focus on `focus`, false.
    bool refuse(const QString& text, QWidget* focus, int style = 0, const QString& title = {});
    /// True (told, the contact emptied) when the chosen contact was deleted since it was chosen.
    bool refuseDeletedContact();

    const ActivityContext& m_ctx;
    ReminderRec m_rec;
    RecurrencePattern m_loadedPattern;
    QString m_prefix;
    int m_listId = 0;
    int m_upDown = 0;
    bool m_editAllowed = true;
    bool m_loading = false;
    bool m_resettingEmployee = false;
    std::array<int, AlarmSlots> m_alarmChoice{};   ///< each picker's entry before a click
    /// The phases of the plans read while the dialog is open, by kind and owner.
    QHash<QPair<int, int>, PhasePlan> m_plans;
};

/// Opens the activity editor on a new activity of the logged-on user with
/// the defaults of `request` (today when it names no day), and adds the row
/// the user confirms: the Tools command "Schedule Commitment..." and a
/// contact's "Remind..." (with the contact, type and text of its entry).
/// Returns the saved record, or nothing when the user cancelled.
std::optional<ReminderRec> ScheduleCommitment(const ActivityContext& ctx, NewActivity request = {},
                                              QWidget* parent = nullptr);

/// The Tools command's activity editor: a new activity that starts with the
/// contact the active view shows (`shown`), else with no contact.
std::optional<ReminderRec> ScheduleCommitmentFrom(const ActivityContext& ctx,
                                                  const std::optional<shell::ShownRecord>& shown,
                                                  QWidget* parent = nullptr);

} // namespace tavrell::activities
