#include "communication/ModemDialer.h"
#include "communication/ui/frmDial.h"
#include "foundation/Options.h"
#include "support/DbFixture.h"
#include "support/ScriptedMessages.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

using namespace tavrell;
using namespace tavrell::communication;

namespace {

TEST(DialableNumber, KeepsOnlyDigitsAndDialCharacters)
{
    const std::pair<const char*, const char*> cases[] = {
        {"555-0123", "555-0123"},
        {"(617) 555-0123", "(617) 555-0123"},
        {"9,,555*12#", "9,,555*12#"},
        {"W555P12T", "W555P12T"},
        {"555-0123\rATZ", "555-0123T"},  // no second command: the line break goes, A and Z go
        {"555;0123\n+ATH", "5550123T"},
        {"Home: 555-0123", " 555-0123"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(DialableNumber(in), out) << in;
}

TEST(WithoutLocalAreaCode, RemovesTheLocalCodeInItsFourForms)
{
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"617-555-0123", "617", "555-0123"},   {"1-617-555-0123", "617", "555-0123"},
        {"(617)555-0123", "617", "555-0123"},  {"1617555", "617", "555"},
        {"212-555-0123", "617", "212-555-0123"}, {"-555-0123", "", "-555-0123"},
        {"617", "617", ""},
    };
    for (const auto& [number, code, out] : cases)
        EXPECT_EQ(WithoutLocalAreaCode(number, code), out) << number << " / " << code;
}

TEST(NumberOfEntry, APersonsLabelledEntryDialsWhatFollowsTheColon)
{
    EXPECT_EQ(NumberOfEntry("Office: 555-0123", true), " 555-0123");
    EXPECT_EQ(NumberOfEntry("555-0123", true), "555-0123");
    EXPECT_EQ(NumberOfEntry("Office: 555-0123", false), "Office: 555-0123");
}

// A contact's office number is kept with its extension ("555-1234 ext 12",
// as the phone box formats it): its digits were dialled as part of the
// number, which then reached another line or none. A word number lost its
// letters on the way to the modem: "1-800-FLOWERS" dialled "1-800-W", and
// "1-800-flowers" "1-800-".
TEST(DialledPart, NoExtensionAndAWordNumbersLettersAsTheKeypadsDigits)
{
    struct Case {
        QString (*rule)(const QString&);
        const char* in;
        const char* out;
    };
    const auto ext = &WithoutExtension;
    const auto keys = &WithKeypadDigits;
    const Case cases[] = {
        {ext, "555-1234 ext 12", "555-1234"},         {ext, "555-1234 Ext. 12", "555-1234"},
        {ext, "555-1234x12", "555-1234"},             {ext, "(617) 555-1234 X 12", "(617) 555-1234"},
        {ext, "555-1234 extension 12", "555-1234"},   {ext, "555-1234 EXTN: 12", "555-1234"},
        {ext, "555-1234 ext #12", "555-1234"},        {ext, "1-800-TAXI-123", "1-800-TAXI-123"},
        {ext, "x12", "x12"},                          {ext, "555-1234 next 12", "555-1234 next 12"},
        {keys, "1-800-FLOWERS", "1-800-3569377"},     {keys, "1-800-flowers", "1-800-3569377"},
        {keys, "800-GO-FEDEX", "800-46-33339"},       {keys, "1-800-PET", "1-800-738"},
        {keys, "9W555-0123", "9W555-0123"},           {keys, "555-0123T", "555-0123T"},
        {keys, "9w555-0123", "9W555-0123"},           {keys, "555-0123p", "555-0123P"},
        {keys, "Home 555-0123", "Home 555-0123"},     {keys, "555-0123 ask for Bob", "555-0123 ask for Bob"},
        {keys, "call John", "call John"},             {keys, "555.CALL", "555.2255"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.rule(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
}

// A place beyond the list is dialled as the options show it, the first
// port: with one port and the default second place the dialler said the
// port was not available until OK was pressed in the options.
TEST(ResolvePortName, AStoredNumberIsThePlaceInTheSystemsList)
{
    const QStringList ports{"ttyS0", "ttyUSB0"};
    EXPECT_EQ(ResolvePortName("2", ports), "ttyUSB0");
    EXPECT_EQ(ResolvePortName("3", ports), "ttyS0");
    EXPECT_EQ(ResolvePortName("0", ports), "ttyS0");
    EXPECT_EQ(ResolvePortName("2", {"ttyUSB0"}), "ttyUSB0");
    EXPECT_EQ(ResolvePortName("2", {}), QString());
    EXPECT_EQ(ResolvePortName("/dev/ttyACM0", ports), "/dev/ttyACM0") << "a path as it stands";
    EXPECT_EQ(ResolvePortName("ttyUSB0", ports), "ttyUSB0");
}

// A device name the system no longer lists (a USB modem unplugged) is the
// first port, as the options show it: it was dialled as stored, failed as
// "not available" while the Comm Port showed the first port.
TEST(ResolvePortName, ADeviceNoLongerListedIsTheFirstPortAsTheOptionsShowIt)
{
    EXPECT_EQ(ResolvePortName("ttyUSB1", {"ttyS0", "ttyUSB0"}), "ttyS0");
    EXPECT_EQ(ResolvePortName("COM7", {"COM1", "COM2"}), "COM1");
    EXPECT_EQ(ResolvePortName("ttyUSB1", {}), "ttyUSB1") << "nothing listed: the stored port is kept";
}

TEST(SerialPorts, AreTheTtysWithADeviceThatAChipAnswers)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QDir dir(root.path());
    const auto tty = [&dir](const QString& name, bool device, const char* type) {
        ASSERT_TRUE(dir.mkpath(name));
        if (device) {
            ASSERT_TRUE(dir.mkpath(name + "/device"));
        }
        if (type) {
            QFile f(dir.filePath(name + "/type"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(type);
        }
    };
    tty("tty0", false, nullptr);     // a console: no device
    tty("ttyS0", true, "4\n");      // a 16550A
    tty("ttyS1", true, "0\n");      // a line no chip answers
    tty("ttyS2", true, "0\n");
    tty("ttyUSB0", true, nullptr);   // a USB adapter: no UART type
    EXPECT_EQ(serialPortsIn(root.path()), (QStringList{"ttyS0", "ttyUSB0"}));
}


/// A modem at the other end of a pseudo-terminal: it records what it is
/// sent and answers "OK" to each command line when told to.
class FakeModem {
public:
    FakeModem()
    {
        char name[128] = {};
        if (openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0)
            return;
        termios raw{};
        tcgetattr(m_master, &raw);
        cfmakeraw(&raw);
        tcsetattr(m_master, TCSANOW, &raw);
        fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
        m_port = QString::fromLocal8Bit(name);
        m_notifier = std::make_unique<QSocketNotifier>(m_master, QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { read(); });
    }
    ~FakeModem()
    {
        m_notifier.reset();
        if (m_slave >= 0)
            ::close(m_slave);
        if (m_master >= 0)
            ::close(m_master);
    }
    bool ok() const { return !m_port.isEmpty(); }
    const QString& port() const { return m_port; }
    QByteArray received;
    bool answers = true;

private:
    void read()
    {
        char buffer[256];
        ssize_t n = 0;
        while ((n = ::read(m_master, buffer, sizeof buffer)) > 0) {
            received.append(buffer, n);
            if (answers && QByteArray(buffer, int(n)).contains('\r'))
                (void)::write(m_master, "\r\nOK\r\n", 6);
        }
    }

    int m_master = -1;
    int m_slave = -1;
    QString m_port;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

class ModemDialTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!modem.ok())
            GTEST_SKIP() << "no pseudo-terminal";
        settings.port = modem.port();
        settings.prefix = "9,";
        settings.timeout = "2";
    }
    std::unique_ptr<ModemDial> make()
    {
        auto dial = std::make_unique<ModemDial>(settings);
        dial->availablePorts = [this] { return ports; };
        dial->setTickInterval(20);
        dial->setPauseInterval(5);
        return dial;
    }
    /// Runs one attempt on `number`; answered attempts are hung up at once.
    ModemDial::Outcome run(ModemDial& dial, const QString& number)
    {
        QSignalSpy finished(&dial, &ModemDial::finished);
        QObject::connect(&dial, &ModemDial::answered, &dial, [&dial] {
            answeredOpen = dial.isPortOpen();
            dial.hangUp();
        });
        dial.dial(number);
        if (finished.isEmpty()) {
            EXPECT_TRUE(finished.wait(3000));
        }
        QTest::qWait(20);  // the last bytes reach the fake modem
        return finished.isEmpty() ? ModemDial::Outcome::Failed
                                  : finished.first().first().value<ModemDial::Outcome>();
    }

    FakeModem modem;
    DialerSettings settings;
    QStringList ports;
    static inline bool answeredOpen = false;
};

TEST_F(ModemDialTest, DialsWaitsForOkAndHangsUp)
{
    auto dial = make();
    EXPECT_EQ(run(*dial, "555-0123"), ModemDial::Outcome::Answered);
    EXPECT_TRUE(answeredOpen);
    EXPECT_EQ(modem.received, QByteArray("ATDT9,555-0123;\rATH\r"));
    EXPECT_FALSE(dial->isPortOpen());
}

// The default second place on a computer listing one port dials that port,
// the one the options show: it said the port was not available until OK
// was pressed in the options.
TEST_F(ModemDialTest, AStoredPlaceBeyondTheListDialsTheFirstPort)
{
    ports = {modem.port()};
    settings.port = "2";
    auto dial = make();
    EXPECT_EQ(run(*dial, "555-0123"), ModemDial::Outcome::Answered);
    EXPECT_EQ(modem.received, QByteArray("ATDT9,555-0123;\rATH\r"));
}

// A stored device that is gone dials the port the options show for it.
TEST_F(ModemDialTest, AStoredDeviceNoLongerListedDialsTheFirstPort)
{
    ports = {modem.port()};
    settings.port = "ttyUSB0";
    auto dial = make();
    QSignalSpy failed(dial.get(), &ModemDial::failed);
    EXPECT_EQ(run(*dial, "555-0123"), ModemDial::Outcome::Answered);
    EXPECT_TRUE(failed.isEmpty());
    EXPECT_EQ(modem.received, QByteArray("ATDT9,555-0123;\rATH\r"));

    // The port tried is the one said when it cannot be opened.
    ports = {"/dev/no-such-modem"};
    auto second = make();
    QSignalSpy refused(second.get(), &ModemDial::failed);
    EXPECT_EQ(run(*second, "555-0123"), ModemDial::Outcome::Failed);
    ASSERT_EQ(refused.size(), 1);
    EXPECT_EQ(refused.first().first().toString(),
              "/dev/no-such-modem : not available. Change the serial port in options to another port.");
}

TEST_F(ModemDialTest, ANumberWithALineBreakSendsOneCommand)
{
    auto dial = make();
    run(*dial, "555-0123\rATZ");
    EXPECT_EQ(modem.received, QByteArray("ATDT9,555-0123T;\rATH\r"));
}

TEST_F(ModemDialTest, NoOkAtAllTimesOutHangsUpAndCloses)
{
    modem.answers = false;
    auto dial = make();
    QSignalSpy timedOut(dial.get(), &ModemDial::timedOut);
    QSignalSpy waited(dial.get(), &ModemDial::waited);
    EXPECT_EQ(run(*dial, "555"), ModemDial::Outcome::TimedOut);
    EXPECT_EQ(timedOut.size(), 1);
    EXPECT_EQ(waited.size(), 3) << "the time-out is passed at the tick after it";
    EXPECT_TRUE(modem.received.endsWith("ATH\r"));
    EXPECT_FALSE(dial->isPortOpen());
}

TEST_F(ModemDialTest, CancelWhileWaitingHangsUpAndCloses)
{
    modem.answers = false;
    settings.timeout = "100";
    auto dial = make();
    QTimer::singleShot(100, dial.get(), [&] { dial->cancel(); });
    EXPECT_EQ(run(*dial, "555"), ModemDial::Outcome::Cancelled);
    EXPECT_TRUE(modem.received.endsWith("ATH\r"));
    EXPECT_FALSE(dial->isPortOpen());
}

TEST_F(ModemDialTest, BadStoredValuesEndTheAttemptWithAMessageSendingNothing)
{
    struct Case {
        const char* name;
        QString port, portSettings, timeout;
        const char* message;
    };
    const Case cases[] = {
        {"no such device", "/dev/no-such-modem", "9600,n,8,1", "30", " : not available."},
        {"a number and no listed port", "99", "9600,n,8,1", "30", "Serial port 99 : not available."},
        {"settings", modem.port(), "fast,x,8,1", "30", "port settings"},
        {"time-out", modem.port(), "9600,n,8,1", "soon", "time-out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.port = c.port;
        settings.portSettings = c.portSettings;
        settings.timeout = c.timeout;
        auto dial = make();
        QSignalSpy failed(dial.get(), &ModemDial::failed);
        EXPECT_EQ(run(*dial, "555"), ModemDial::Outcome::Failed);
        ASSERT_EQ(failed.size(), 1);
        EXPECT_TRUE(failed.first().first().toString().contains(c.message)) << failed.first().first().toString().toStdString();
        EXPECT_FALSE(dial->isPortOpen());
    }
    EXPECT_TRUE(modem.received.isEmpty());
}

TEST_F(ModemDialTest, DestroyedMidAttemptClosesThePort)
{
    modem.answers = false;
    settings.timeout = "100";
    auto dial = make();
    dial->dial("555");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !modem.received.isEmpty(); }, 2000));
    ASSERT_TRUE(dial->isPortOpen());
    dial.reset();  // the port is closed with it; nothing is left waiting
    QTest::qWait(30);
}

/// The dialog, with the user's options in the office and the modem at a pseudo-terminal.
class frmDialTest : public test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (!modem.ok())
            GTEST_SKIP() << "no pseudo-terminal";
        options = std::make_unique<OptionsStore>(db());
        options->LoadOptions(7);
        options->SaveOption(1, "Dialer", modem.port());
        options->SaveOption(4, "Dialer", "617");
        options->SaveOption(23, "Dialer", "555-1111");
    }
    std::unique_ptr<frmDial> open(const QString& person = {})
    {
        auto dialog = std::make_unique<frmDial>(*options, person);
        dialog->askPickUp = [this](QWidget*) { ++pickUps; };
        dialog->makeAttempt = [](const DialerSettings& s, QObject* parent) {
            auto* dial = new ModemDial(s, parent);
            dial->setPauseInterval(5);
            dial->setTickInterval(20);
            return dial;
        };
        dialog->show();
        return dialog;
    }

    FakeModem modem;
    std::unique_ptr<OptionsStore> options;
    int pickUps = 0;
};

TEST_P(frmDialTest, TypedNumberIsDialledWithoutTheLocalCodeAndRemembered)
{
    auto dialog = open();
    EXPECT_EQ(dialog->windowTitle(), "Auto Dialer");
    EXPECT_EQ(dialog->cmbNumber->count(), 1) << "the recent number is listed";
    EXPECT_FALSE(dialog->cmdDial->isEnabled());
    QTest::keyClicks(dialog->cmbNumber->lineEdit(), "617-555-");
    EXPECT_TRUE(dialog->cmdDial->isEnabled());
    for (int key : {0, 1, 2, 3})
        QTest::mouseClick(dialog->cmdNum[size_t(key)], Qt::LeftButton);
    EXPECT_EQ(dialog->cmbNumber->currentText(), "617-555-0123");
    QTest::mouseClick(dialog->cmdDial, Qt::LeftButton);
    EXPECT_EQ(dialog->cmdCancel->text(), "Cancel");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->isVisible(); }, 3000));
    EXPECT_EQ(pickUps, 1);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    QTest::qWait(20);
    EXPECT_EQ(modem.received, QByteArray("ATDT555-0123;\rATH\r"));
    EXPECT_EQ(options->GetOption(22, "Dialer").toString(), "617-555-0123");
    EXPECT_EQ(options->GetOption(23, "Dialer").toString(), "555-1111");
}

// The numbers dialled last are offered again, the newest first.
TEST_P(frmDialTest, TheNumberDialledLastIsListedAtTheNextOpening)
{
    for (const char* typed : {"555-0123", "555-0456"}) {
        auto dialog = open();
        QTest::keyClicks(dialog->cmbNumber->lineEdit(), typed);
        QTest::mouseClick(dialog->cmdDial, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->isVisible(); }, 3000));
        QTest::qWait(20);
    }
    auto dialog = open();
    QStringList listed;
    for (int i = 0; i < dialog->cmbNumber->count(); ++i)
        listed << dialog->cmbNumber->itemText(i);
    EXPECT_EQ(listed, (QStringList{"555-0456", "555-0123", "555-1111"}));
    EXPECT_TRUE(dialog->cmbNumber->currentText().isEmpty());
}

TEST_P(frmDialTest, AContactsNumberWithAnExtensionDialsTheNumberAlone)
{
    auto dialog = open("Ann Smith");
    dialog->cmbNumber->addItem("617-555-1234 ext 12");
    dialog->cmbNumber->setCurrentIndex(0);
    QTest::mouseClick(dialog->cmdDial, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->isVisible(); }, 3000));
    EXPECT_EQ(pickUps, 1);
    QTest::qWait(20);
    EXPECT_EQ(modem.received, QByteArray("ATDT555-1234;\rATH\r"));
}

// A wait for the line typed in lower case ("9w") was taken for a word
// number's letter: the modem dialled 99555-0123, another number.
TEST_P(frmDialTest, AWordNumberDialsItsKeypadDigitsAndADialCharacterStaysOne)
{
    const struct {
        const char* typed;
        QByteArray sent;
    } cases[] = {{"1-800-FLOWERS", "ATDT1-800-3569377;\rATH\r"}, {"9w555-0123", "ATDT9W555-0123;\rATH\r"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        modem.received.clear();
        auto dialog = open();
        QTest::keyClicks(dialog->cmbNumber->lineEdit(), c.typed);
        QTest::mouseClick(dialog->cmdDial, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->isVisible(); }, 3000));
        QTest::qWait(20);
        EXPECT_EQ(modem.received, c.sent);
        EXPECT_EQ(options->GetOption(22, "Dialer").toString(), c.typed) << "remembered as typed";
    }
}

// The "+" of an international number was left out: the modem dialled its
// digits as a number of the caller's own country.
TEST_P(frmDialTest, AnInternationalPlusIsSaidAndNothingIsSent)
{
    test::ScriptedMessages messages;
    auto dialog = open("Ann Smith");
    dialog->cmbNumber->addItem("+44 20 7946 0958");
    dialog->cmbNumber->setCurrentIndex(0);
    QTest::mouseClick(dialog->cmdDial, Qt::LeftButton);
    EXPECT_EQ(dialog->attempt(), nullptr);
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts()[0].startsWith("\"+44 20 7946 0958\" is written with the international \"+\""))
        << messages.texts()[0].toStdString();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->cmdCancel->text(), "Close");
    QTest::qWait(30);
    EXPECT_TRUE(modem.received.isEmpty()) << modem.received.toStdString();

    dialog->cmbNumber->setEditText("011 44 20 7946 0958");
    QTest::mouseClick(dialog->cmdDial, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->isVisible(); }, 3000));
    QTest::qWait(20);
    EXPECT_EQ(modem.received, QByteArray("ATDT011 44 20 7946 0958;\rATH\r"));
}

TEST_P(frmDialTest, CancelDuringDiallingLeavesTheDialogOpen)
{
    modem.answers = false;
    options->SaveOption(5, "Dialer", "100");
    auto dialog = open("Ann Smith");
    EXPECT_EQ(dialog->windowTitle(), "Call Ann Smith");
    EXPECT_EQ(dialog->cmbNumber->count(), 0) << "no recent numbers for a person";
    dialog->cmbNumber->addItem("Office: 555-0123");
    dialog->cmbNumber->setCurrentIndex(0);
    QTest::mouseClick(dialog->cmdDial, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->lblDial->text().startsWith("Dialing   "); }, 2000));
    QTest::mouseClick(dialog->cmdCancel, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->lblDial->text() == "Canceled"; }, 2000));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->cmdCancel->text(), "Close");
    EXPECT_TRUE(dialog->cmdDial->isEnabled());
    EXPECT_EQ(dialog->attempt(), nullptr);
    EXPECT_EQ(modem.received, QByteArray("ATDT 555-0123;\rATH\r"));
    EXPECT_EQ(pickUps, 0);
}

TEST_P(frmDialTest, EmptySpeedDialProgramsTheEntryAndAFilledOneDials)
{
    auto dialog = open();
    int edits = 0;
    dialog->editSpeedDial = [&](QString& name, QString& number, QWidget*) {
        ++edits;
        name = "Office";
        number = "555-7777";
        return true;
    };
    QTest::mouseClick(dialog->cmdSpeedDial[2], Qt::LeftButton);
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(dialog->cmdSpeedDial[2]->text(), "Office");
    EXPECT_EQ(options->GetOption(8, "Dialer").toString(), "Office");
    EXPECT_EQ(options->GetOption(16, "Dialer").toString(), "555-7777");
    EXPECT_TRUE(modem.received.isEmpty());
    QTest::mouseClick(dialog->cmdSpeedDial[2], Qt::LeftButton);
    EXPECT_EQ(edits, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->isVisible(); }, 3000));
    QTest::qWait(20);
    EXPECT_EQ(modem.received, QByteArray("ATDT555-7777;\rATH\r"));
}

// A name longer than the button is shown whole once it is programmed, not
// cut at both ends until the dialog is opened again.
TEST_P(frmDialTest, AProgrammedSpeedDialNameIsShownWhole)
{
    auto dialog = open();
    // Laid out and on the screen, as the user finds it before programming an
    // entry: the widening was asked of a layout that had already settled.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    QTest::qWait(0);
    const int width = dialog->width();
    const QString name = "Dr. Maximilian Bartholomew-Featherstonehaugh";
    dialog->editSpeedDial = [&](QString& n, QString& number, QWidget*) {
        n = name;
        number = "555-7777";
        return true;
    };
    QTest::mouseClick(dialog->cmdEditNumber[0], Qt::LeftButton);
    QPushButton* button = dialog->cmdSpeedDial[0];
    ASSERT_EQ(button->text(), name);
    QTest::qWait(0);
    EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(name)) << "the name is cut";
    EXPECT_GT(dialog->width(), width);
}

// A name with an ampersand is shown as typed, at the opening and once
// programmed, and takes no access key from the dialog's own buttons.
TEST_P(frmDialTest, ASpeedDialNameWithAnAmpersandIsShownAsTyped)
{
    options->SaveOption(6, "Dialer", "Smith & Jones");
    options->SaveOption(14, "Dialer", "555-7777");
    auto dialog = open();
    EXPECT_TRUE(QKeySequence::mnemonic(dialog->cmdSpeedDial[0]->text()).isEmpty());
    dialog->editSpeedDial = [&](QString& n, QString& number, QWidget*) {
        EXPECT_EQ(n, "");
        n = "R&D";
        number = "555-8888";
        return true;
    };
    QTest::mouseClick(dialog->cmdEditNumber[1], Qt::LeftButton);
    EXPECT_TRUE(QKeySequence::mnemonic(dialog->cmdSpeedDial[1]->text()).isEmpty());
    EXPECT_EQ(options->GetOption(7, "Dialer").toString(), "R&D");
    // Programming the first again starts from its name as typed.
    QString offered;
    dialog->editSpeedDial = [&](QString& n, QString&, QWidget*) {
        offered = n;
        return false;
    };
    QTest::mouseClick(dialog->cmdEditNumber[0], Qt::LeftButton);
    EXPECT_EQ(offered, "Smith & Jones");
}

TEST_P(frmDialTest, AnUnavailablePortIsToldAndTheDialogStays)
{
    options->SaveOption(1, "Dialer", "/dev/no-such-modem");
    test::ScriptedMessages messages;
    auto dialog = open();
    dialog->cmbNumber->setEditText("555");
    QTest::mouseClick(dialog->cmdDial, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->attempt() == nullptr; }, 2000));
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts()[0].contains("not available"));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->cmdCancel->text(), "Close");
}

// A note typed where the number goes keeps no digit once the dial rules have
// taken out what a modem cannot dial: the modem was sent "ATDT;" and the
// dialog waited out the time-out to blame the port.
TEST_P(frmDialTest, AnEntryWithoutDigitsIsSaidAndNothingIsSent)
{
    test::ScriptedMessages messages;
    auto dialog = open();
    QTest::keyClicks(dialog->cmbNumber->lineEdit(), "call ");
    dialog->cmbNumber->lineEdit()->insert(QStringLiteral("Мария"));  // QTest types ASCII only
    ASSERT_TRUE(dialog->cmdDial->isEnabled());
    QTest::mouseClick(dialog->cmdDial, Qt::LeftButton);
    EXPECT_EQ(dialog->attempt(), nullptr);
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_EQ(messages.texts()[0], QStringLiteral("\"call Мария\" holds no telephone number to dial."));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->cmdDial->isEnabled()) << "the number can be corrected and dialled";
    QTest::qWait(30);
    EXPECT_TRUE(modem.received.isEmpty()) << modem.received.toStdString();

    dialog->cmbNumber->setEditText("555-0199");
    QTest::mouseClick(dialog->cmdDial, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->isVisible(); }, 3000));
    EXPECT_EQ(modem.received, QByteArray("ATDT555-0199;\rATH\r"));
}

TEST_P(frmDialTest, OptionsChangedFromTheDialogHoldForTheNextDial)
{
    auto dialog = open();
    EXPECT_FALSE(dialog->cmdOptions->isVisible()) << "no options dialog: no button";
    dialog->openOptions = [this](QWidget*) { options->SaveOption(4, "Dialer", "212"); };
    dialog->cmdOptions->show();
    QTest::mouseClick(dialog->cmdOptions, Qt::LeftButton);
    dialog->cmbNumber->setEditText("212-555-0123");
    QTest::mouseClick(dialog->cmdDial, Qt::LeftButton);
    EXPECT_FALSE(dialog->cmdOptions->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->isVisible(); }, 3000));
    QTest::qWait(20);
    EXPECT_EQ(modem.received, QByteArray("ATDT555-0123;\rATH\r"));
}

TAVRELL_BOTH_ENGINES(frmDialTest);

} // namespace
