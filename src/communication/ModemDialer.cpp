#include "communication/ModemDialer.h"

#include "foundation/Options.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPort>

#include <algorithm>

namespace tavrell::communication {

namespace {

/// A modem command from the options, kept to one line of printable characters.
QByteArray commandText(const QString& text)
{
    QByteArray out;
    for (QChar c : text)
        if (c.unicode() >= 0x20 && c.unicode() < 0x7f)
            out += char(c.unicode());
    return out;
}

} // namespace

QString DialableNumber(const QString& number)
{
    static const QString allowed = QStringLiteral(" -(),*#WPT");
    QString out;
    for (QChar c : number)
        if ((c >= u'0' && c <= u'9') || allowed.contains(c))
            out += c;
    return out;
}

QString WithoutLocalAreaCode(const QString& number, const QString& areaCode)
{
    if (areaCode.isEmpty())
        return number;
    QString out = number;
    if (out.left(3) == areaCode)
        out.remove(0, 3);
    else if (out.left(4) == u'1' + areaCode)
        out.remove(0, 4);
    else if (out.left(5) == QStringLiteral("1-") + areaCode)
        out.remove(0, 5);
    else if (out.left(5) == u'(' + areaCode + u')')
        out.remove(0, 5);
    if (out.startsWith(u'-'))
        out.remove(0, 1);
    return out;
}

QString NumberOfEntry(const QString& entry, bool forPerson)
{
    if (!forPerson)
        return entry;
    const qsizetype colon = entry.indexOf(u':');
    return colon < 0 ? entry : entry.mid(colon + 1);
}

QString WithoutExtension(const QString& number)
{
    // The marker stands apart from a word ("TAXI" is no extension) and a
    // digit follows it; the number before it holds a digit.
    static const QRegularExpression extension(
        QStringLiteral("(?<![A-Za-z])(?:x|ext|extn|extension)\\.?\\s*[:#]?\\s*[0-9]"),
        QRegularExpression::CaseInsensitiveOption);
    for (QRegularExpressionMatchIterator it = extension.globalMatch(number); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QString before = number.left(m.capturedStart());
        if (std::none_of(before.cbegin(), before.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            continue;
        while (!before.isEmpty() && before.back().isSpace())
            before.chop(1);
        return before;
    }
    return number;
}

QString WithKeypadDigits(const QString& number)
{
    // The letters of the keypad, as the dialler's own buttons show them.
    static const char* const keys[26] = {"2", "2", "2", "3", "3", "3", "4", "4", "4", "5", "5", "5", "6",
                                         "6", "6", "7", "7", "7", "7", "8", "8", "8", "9", "9", "9", "9"};
    const auto isLetter = [](QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
    QString out = number;
    for (qsizetype i = 0; i < out.size();) {
        if (!isLetter(out[i])) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < out.size() && isLetter(out[end]))
            ++end;
        const QChar before = i > 0 ? out[i - 1] : QChar();
        const bool onTheNumber = (before >= u'0' && before <= u'9') || before == u'-' || before == u'.' || before == u'/';
        const QString run = out.mid(i, end - i);
        // The modem takes its dial characters in either case: "9w555-0123"
        // waits for the line as "9W555-0123" does, where its "w" dialled a 9.
        const bool dialCharacters = std::all_of(run.cbegin(), run.cend(), [](QChar c) {
            const QChar upper = c.toUpper();
            return upper == u'W' || upper == u'P' || upper == u'T';
        });
        for (qsizetype k = i; onTheNumber && k < end; ++k)
            out[k] = dialCharacters ? out[k].toUpper() : QLatin1Char(keys[out[k].toUpper().unicode() - u'A'][0]);
        i = end;
    }
    return out;
}

DialerSettings LoadDialerSettings(OptionsStore& options)
{
    const QString dialer = QStringLiteral("Dialer");
    const QString defaults = QStringLiteral("Defaults");
    DialerSettings s;
    s.port = options.GetOption(1, dialer, s.port).toString().trimmed();
    s.prefix = options.GetOption(2, dialer, QString()).toString();
    s.portSettings = options.GetOption(3, dialer, s.portSettings).toString();
    s.areaCode = options.GetOption(4, dialer, QString()).toString();
    s.timeout = options.GetOption(5, dialer, s.timeout).toString().trimmed();
    s.dialCommand = options.GetOption(24, defaults, s.dialCommand).toString();
    s.hangUpCommand = options.GetOption(25, defaults, s.hangUpCommand).toString();
    return s;
}

QString ResolvePortName(const QString& stored, const QStringList& available)
{
    bool number = false;
    const int n = stored.toInt(&number);
    if (!number) {
        // The options show a device name the system no longer lists (a USB
        // modem unplugged) as the first port, and that is the port dialled,
        // as for a place beyond the list. A path is a device set by hand,
        // which the options cannot show: it is dialled as it stands.
        if (available.isEmpty() || available.contains(stored) || stored.contains(u'/') || stored.contains(u'\\'))
            return stored;
        return available.first();
    }
    if (n >= 1 && n <= available.size())
        return available[n - 1];
    // The options show a place beyond the list (the default second port on a
    // computer with one) as the first port, and that is the port dialled.
    return available.value(0);
}

QStringList AvailablePortNames()
{
#if defined(Q_OS_WIN)
    QStringList ports;
    for (int n = 1; n <= 4; ++n)
        ports << QStringLiteral("COM%1").arg(n);
    return ports;
#else
    return serialPortsIn(QStringLiteral("/sys/class/tty"));
#endif
}

QStringList serialPortsIn(const QString& ttyClass)
{
    // The serial devices the kernel lists, those with hardware behind them.
    // The kernel keeps the standard UART lines (ttyS0 ... ttyS31) whether or
    // not a chip answers; an unanswered line has UART type 0, "unknown".
    QStringList ports;
    const QDir ttys(ttyClass);
    for (const QString& name : ttys.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name)) {
        if (!QFileInfo::exists(ttys.filePath(name + QStringLiteral("/device"))))
            continue;
        QFile type(ttys.filePath(name + QStringLiteral("/type")));
        if (type.open(QIODevice::ReadOnly) && type.readAll().trimmed() == "0")
            continue;
        ports << name;
    }
    return ports;
}

bool ApplyPortSettings(QSerialPort& port, const QString& settings)
{
    const QStringList parts = settings.split(u',');
    if (parts.size() != 4)
        return false;
    bool ok = false;
    const int baud = parts[0].trimmed().toInt(&ok);
    if (!ok || baud <= 0)
        return false;
    QSerialPort::Parity parity;
    const QString p = parts[1].trimmed().toLower();
    if (p == u"n")
        parity = QSerialPort::NoParity;
    else if (p == u"e")
        parity = QSerialPort::EvenParity;
    else if (p == u"o")
        parity = QSerialPort::OddParity;
    else if (p == u"m")
        parity = QSerialPort::MarkParity;
    else if (p == u"s")
        parity = QSerialPort::SpaceParity;
    else
        return false;
    const int bits = parts[2].trimmed().toInt(&ok);
    if (!ok || bits < 5 || bits > 8)
        return false;
    QSerialPort::StopBits stop;
    const QString st = parts[3].trimmed();
    if (st == u"1")
        stop = QSerialPort::OneStop;
    else if (st == u"1.5")
        stop = QSerialPort::OneAndHalfStop;
    else if (st == u"2")
        stop = QSerialPort::TwoStop;
    else
        return false;
    return port.setBaudRate(baud) && port.setParity(parity) && port.setDataBits(QSerialPort::DataBits(bits))
           && port.setStopBits(stop);
}

ModemDial::ModemDial(DialerSettings settings, QObject* parent) : QObject(parent), m_settings(std::move(settings))
{
    m_tick.setInterval(1000);
    connect(&m_tick, &QTimer::timeout, this, &ModemDial::tick);
}

ModemDial::~ModemDial()
{
    if (m_port && m_port->isOpen())
        m_port->close();
}

QString ModemDial::dialCommand(const QString& number) const
{
    return QString::fromLatin1(commandText(m_settings.dialCommand)) + DialableNumber(m_settings.prefix)
           + DialableNumber(number) + QStringLiteral(";\r");
}

bool ModemDial::isPortOpen() const
{
    return m_port && m_port->isOpen();
}

void ModemDial::afterPause(std::function<void()> next)
{
    QTimer::singleShot(m_pauseMs, this, std::move(next));
}

void ModemDial::dial(const QString& number)
{
    m_ending = false;
    m_answer.clear();
    bool ok = false;
    m_timeout = m_settings.timeout.toInt(&ok);
    if (!ok || m_timeout <= 0) {
        emit failed(QStringLiteral("The time-out \"") + m_settings.timeout
                    + QStringLiteral("\" is not a number of seconds. Change it in options."));
        finish(Outcome::Failed);
        return;
    }
    const QString name = ResolvePortName(m_settings.port, availablePorts ? availablePorts() : QStringList());
    bool numbered = false;
    m_settings.port.toInt(&numbered);
    // A device name is said as the port tried, the one the options show (a
    // device no longer listed is the first port).
    const QString notAvailable = (numbered ? QStringLiteral("Serial port ") + m_settings.port : name)
                                 + QStringLiteral(" : not available. Change the serial port in options to another port.");
    if (name.isEmpty()) {
        emit failed(notAvailable);
        finish(Outcome::Failed);
        return;
    }
    m_port = std::make_unique<QSerialPort>();
    m_port->setPortName(name);
    if (!ApplyPortSettings(*m_port, m_settings.portSettings)) {
        emit failed(QStringLiteral("The port settings \"") + m_settings.portSettings
                    + QStringLiteral("\" are not valid. Change them in options."));
        finish(Outcome::Failed);
        return;
    }
    connect(m_port.get(), &QSerialPort::readyRead, this, &ModemDial::readAnswer);
    const QByteArray command = dialCommand(number).toLatin1();
    afterPause([this, notAvailable, command] {
        if (m_ending)
            return;
        if (!m_port->open(QIODevice::ReadWrite)) {
            emit failed(notAvailable);
            finish(Outcome::Failed);
            return;
        }
        m_port->clear(QSerialPort::Input);
        afterPause([this, command] {
            if (m_ending)
                return;
            // Errors of the port from here on do not stop the attempt: the
            // hang-up and the closing are always tried.
            m_port->write(command);
            m_seconds = 0;
            m_waiting = true;
            m_tick.start();
            readAnswer();
        });
    });
}

void ModemDial::readAnswer()
{
    if (!m_port || !m_port->isOpen())
        return;
    m_answer += m_port->readAll();
    if (m_waiting && m_answer.contains("OK")) {
        m_waiting = false;
        m_tick.stop();
        emit answered();
    }
}

void ModemDial::tick()
{
    ++m_seconds;
    emit waited(m_seconds);
    if (m_seconds > m_timeout && m_waiting) {
        m_waiting = false;
        m_tick.stop();
        emit timedOut();
        finish(Outcome::TimedOut);
    }
}

void ModemDial::hangUp()
{
    finish(Outcome::Answered);
}

void ModemDial::cancel()
{
    finish(Outcome::Cancelled);
}

void ModemDial::finish(Outcome outcome)
{
    if (m_ending)
        return;
    m_ending = true;
    m_waiting = false;
    m_tick.stop();
    if (!m_port || !m_port->isOpen()) {
        emit finished(outcome);
        return;
    }
    afterPause([this, outcome] {
        m_port->write(commandText(m_settings.hangUpCommand) + '\r');
        m_port->flush();
        afterPause([this, outcome] {
            m_port->close();
            emit finished(outcome);
        });
    });
}

} // namespace tavrell::communication
