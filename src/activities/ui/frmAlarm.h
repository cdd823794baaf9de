#pragma once

#include "activities/Alarms.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace tavrell::activities {

/// The alarm window "Alarm ! ! !": shows one due activity and lets the user
/// turn its alarm off, snooze it, or go to its contact. The fields only show
/// values; the answer is read with `answer()` once the window has closed.
class frmAlarm : public QDialog {
    Q_OBJECT
public:
    /// Opens the contact view on a contact, for "Go To".
    using GoToContact = std::function<void(int contactId)>;

    frmAlarm(GoToContact goToContact, QWidget* parent = nullptr);

    /// Fills the window; "Go To" is enabled when the activity names a contact
    /// and `goToAllowed` (the contact view exists and no dialog is in the way).
    void showNotice(const AlarmNotice& notice, bool goToAllowed);
    /// The choice in the window; closing it with its close box keeps the
    /// initial choice, "Turn Alarm Off".
    AlarmAnswer answer() const;
    /// The contact of the alarm shown.
    int ClientID() const { return m_clientId; }

    QLineEdit* txtDate() const { return m_date; }
    QLineEdit* txtStartTime() const { return m_startTime; }
    QLineEdit* txtEndTime() const { return m_endTime; }
    QLineEdit* txtPerson() const { return m_person; }
    QPushButton* cmdPerson() const { return m_goTo; }
    QLabel* picType() const { return m_type; }
    QPlainTextEdit* txtText() const { return m_text; }
    QRadioButton* optNoRemind() const { return m_noRemind; }
    QRadioButton* optSnooze() const { return m_snooze; }
    QComboBox* cmbSnooze() const { return m_snoozeChoice; }
    QPushButton* cmdOK() const { return m_ok; }

public slots:
    void reject() override;

private:
    void goTo();

    GoToContact m_goToContact;
    int m_clientId = 0;
    bool m_closedByBox = false;
    QLineEdit* m_date;
    QLineEdit* m_startTime;
    QLineEdit* m_endTime;
    QLineEdit* m_person;
    QPushButton* m_goTo;
    QLabel* m_type;
    QPlainTextEdit* m_text;
    QRadioButton* m_noRemind;
    QRadioButton* m_snooze;
    QComboBox* m_snoozeChoice;
    QPushButton* m_ok;
};

/// Shows each due alarm in a new modal `frmAlarm` over the window in use
/// (the main window, or the dialog open over it), which takes the keyboard
/// until it is answered, and waits for its answer.
class AlarmWindowPresenter : public AlarmPresenter {
public:
    struct Services {
        /// Opens the contact view on a contact ("Go To").
        frmAlarm::GoToContact goToContact;
        /// Whether "Go To" may be offered now: the contact view exists and no dialog is active.
        std::function<bool()> goToAllowed;
        /// Shows the window and returns when it closes; tests replace it.
        std::function<void(frmAlarm&)> runModal;
    };

    AlarmWindowPresenter(Alarms& alarms, Services services, QWidget* owner = nullptr);
    AlarmAnswer presentAlarm(const AlarmNotice& notice) override;

private:
    Alarms& m_alarms;
    Services m_services;
    QWidget* m_owner;
};

} // namespace tavrell::activities
