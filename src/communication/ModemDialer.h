#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

class QSerialPort;

namespace tavrell {
class OptionsStore;
}

namespace tavrell::communication {

/// The number as a modem may take it: only digits, blanks and the dial
/// characters "-", "(", ")", ",", "*", "#", "W", "P" and "T" are kept, so
/// that nothing of a stored number (a carriage return, "AT") can end the
/// dial command or add another one.
QString DialableNumber(const QString& number);

/// The number without the local area code `areaCode` in front ("617-",
/// "1617", "1-617", "(617)"), then without one leading "-". Unchanged when
/// no area code is set.
QString WithoutLocalAreaCode(const QString& number, const QString& areaCode);

/// What is dialled of a number box entry: for a call to a person, the text
/// after the first ":" (a labelled entry such as "Home: 555-0123"), else all of it.
QString NumberOfEntry(const QString& entry, bool forPerson);

/// The number without an extension written after it ("555-1234 ext 12",
/// "x12", "Ext. 12", "extension 12"): the extension is asked for or keyed
/// once the call is answered; dialled with the number, its digits became
/// part of another number. Unchanged when no extension follows a digit.
QString WithoutExtension(const QString& number);

/// The number with the letters of a word number as the keypad's digits
/// ("1-800-FLOWERS" dials 1-800-3569377): a run of letters written onto the
/// number (after a digit, "-", "." or "/") that is more than the modem's dial
/// characters W, P and T. Letters apart from the number ("Home 555-0123",
/// "555-0123 ask for Bob") stay, to be left out as before.
QString WithKeypadDigits(const QString& number);

/// The dialler's stored settings (the "Dialer" and "Defaults" options).
struct DialerSettings {
    QString port = QStringLiteral("2");           ///< a device, or the place of one in the system's list
    QString portSettings = QStringLiteral("9600,n,8,1");
    QString timeout = QStringLiteral("30");     ///< seconds, as stored
    QString prefix;
    QString areaCode;
    QString dialCommand = QStringLiteral("ATDT");
    QString hangUpCommand = QStringLiteral("ATH");
};

/// Reads the user's settings afresh from `options`.
DialerSettings LoadDialerSettings(OptionsStore& options);

/// The serial port a stored value names: a number n is the n-th port the
/// system lists (`available`, counted from 1), a device name the port of that
/// name, a path the device as it stands. A number beyond the list and a name
/// the system no longer lists name the first listed port, as the options show
/// them; empty only for a number when nothing is listed.
QString ResolvePortName(const QString& stored, const QStringList& available);

/// The serial ports the system lists ("ttyS0", "ttyUSB0", "COM1" ...), in
/// its order: what the options offer and what a stored place counts in.
QStringList AvailablePortNames();
/// The serial ports of a kernel's tty class folder (`/sys/class/tty`): the
/// entries with a device, less the UART lines no chip answers (type 0).
QStringList serialPortsIn(const QString& ttyClass);

/// One dial attempt on a modem: opens the port, sends the dial command with
/// the number (ending in ";" so that the modem returns to command mode),
/// waits for its "OK" as the answer arrives, and hangs up. The port is
/// closed on every path, also when the attempt is destroyed mid-way.
class ModemDial : public QObject {
    Q_OBJECT
public:
    enum class Outcome { Answered, Cancelled, TimedOut, Failed };

    explicit ModemDial(DialerSettings settings, QObject* parent = nullptr);
    ~ModemDial() override;

    /// Starts dialling `number` (made dialable first). A port or setting the
    /// system refuses ends the attempt at once with `failed`.
    void dial(const QString& number);
    /// After `answered`: sends the disconnect command and closes the port.
    void hangUp();
    /// Stops waiting for the modem; the attempt ends as cancelled.
    void cancel();

    /// The text sent to dial `number`.
    QString dialCommand(const QString& number) const;
    bool isPortOpen() const;

    /// The length of one tick of the time-out (one second; shorter in tests).
    void setTickInterval(int ms) { m_tick.setInterval(ms); }
    /// The pause between port operations.
    void setPauseInterval(int ms) { m_pauseMs = ms; }

    /// The ports a stored place counts in (the system's; a test's own).
    std::function<QStringList()> availablePorts = AvailablePortNames;

signals:
    /// Seconds waited so far for the modem.
    void waited(int seconds);
    /// The modem answered "OK": the user picks up the phone, then `hangUp`.
    void answered();
    /// The modem did not answer within the time-out.
    void timedOut();
    /// The port could not be used (`message` says why); nothing was sent.
    void failed(const QString& message);
    /// The attempt is over and the port closed.
    void finished(tavrell::communication::ModemDial::Outcome outcome);

private:
    void readAnswer();
    void tick();
    void finish(Outcome outcome);
    void afterPause(std::function<void()> next);

    DialerSettings m_settings;
    std::unique_ptr<QSerialPort> m_port;
    QTimer m_tick;
    int m_pauseMs = 150;
    int m_timeout = 30;
    int m_seconds = 0;
    QByteArray m_answer;
    bool m_waiting = false;
    bool m_ending = false;
};

/// Applies a settings text such as "9600,n,8,1" (baud rate, parity n/e/o/m/s,
/// data bits 5-8, stop bits 1, 1.5 or 2) to `port`; false for a text it
/// cannot read or the port refuses.
bool ApplyPortSettings(QSerialPort& port, const QString& settings);

} // namespace tavrell::communication
