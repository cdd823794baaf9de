#pragma once

#include "communication/ModemDialer.h"

#include <QDialog>
#include <QPointer>
#include <array>
#include <functional>

class QComboBox;
class QLabel;
class QPushButton;

namespace tavrell {
class OptionsStore;
}

namespace tavrell::communication {

/// "Auto Dialer": dials a number through the modem so that the user can
/// pick up the handset and talk. Opened from Tools with an empty number
/// box (the recent numbers listed), or for a person with the chosen number.
/// Eight speed-dial entries and the recent numbers are kept in the user's
/// "Dialer" options.
class frmDial : public QDialog {
    Q_OBJECT
public:
    /// `person` empty: the Tools dialler. The settings and numbers are the
    /// user's in `options`.
    frmDial(OptionsStore& options, const QString& person = {}, QWidget* parent = nullptr);
    ~frmDial() override;

    QString Person;
    QComboBox* cmbNumber;
    QLabel* lblDial;
    QPushButton* cmdDial;
    QPushButton* cmdCancel;
    /// The user's options, where the dial parameters are; shown only when
    /// the program has the options dialog.
    QPushButton* cmdOptions;
    std::array<QPushButton*, 12> cmdNum{};
    std::array<QPushButton*, 8> cmdSpeedDial{};
    std::array<QPushButton*, 8> cmdEditNumber{};

    /// Reads the dial settings and the speed-dial entries afresh.
    void LoadOptions();
    /// Stores the recent numbers (not for a person).
    void SaveNumber();
    /// The attempt running, if any.
    ModemDial* attempt() const { return m_attempt; }

    /// Asks the user to pick up the phone; tests replace it.
    std::function<void(QWidget* owner)> askPickUp;
    /// Programs a speed-dial entry (name, number); false when cancelled. Tests replace it.
    std::function<bool(QString& name, QString& number, QWidget* owner)> editSpeedDial;
    /// Opens the options dialog; unset: no Options button.
    std::function<void(QWidget* owner)> openOptions;
    /// Makes the attempt for the settings (tests shorten its ticks and pauses).
    std::function<ModemDial*(const DialerSettings&, QObject* parent)> makeAttempt;

protected:
    void reject() override;

private:
    void numberChanged();
    void dial();
    void attemptEnded(ModemDial::Outcome outcome);
    void speedDial(int entry);
    void editEntry(int entry);

    OptionsStore& m_options;
    DialerSettings m_settings;
    std::array<QString, 8> m_speedNames;
    std::array<QString, 8> m_speedNumbers;
    QPointer<ModemDial> m_attempt;
};

/// Opens the dialler for `person` (empty: the Tools dialler) with `number`
/// as the only entry of the number box, modally.
void showDialer(const QString& person, const QString& number, QWidget* owner);

} // namespace tavrell::communication
