/*
 * A dialog that dials a telephone number through a modem, with a keypad, eight speed-dial entries
 * and a list of recent numbers. Every way of dialling ends in dial(), which checks the entry,
 * starts one ModemDial attempt and returns; the attempt's signals then drive the label and the
 * messages, and attemptEnded() restores the dialog. While m_attempt is set, no second attempt
 * starts and Cancel stops the call instead of closing. Speed-dial entries and recent numbers live
 * in the options store under one section, addressed by tag numbers.
 */
#include "communication/ui/frmDial.h"

#include "controls/ui/frmSelect.h"
#include "controls/ui/vText.h"
#include "foundation/AppMsgBox.h"
#include "foundation/Options.h"
#include "foundation/PlainTip.h"
#include "shell/ToolsCommands.h"

#include <QApplication>
#include <algorithm>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrell::communication {

namespace {

const QString& dialerSection()
{
    static const QString section = QStringLiteral("Dialer");
    return section;
}

// Each constant is the first tag of a block: names take 6 to 13, numbers 14 to 21 and recent
// numbers 22 to 25. The blocks touch, so a ninth speed-dial entry or another block needs new tags.
constexpr int SpeedNameTag = 6;
constexpr int SpeedNumberTag = 14;
constexpr int RecentTag = 22;
constexpr int RecentCount = 4;

} // namespace

frmDial::frmDial(OptionsStore& options, const QString& person, QWidget* parent)
    : QDialog(parent), Person(person), m_options(options)
{
    setWindowTitle(Person.isEmpty() ? QStringLiteral("Auto Dialer") : QStringLiteral("Call ") + Person);
    cmbNumber = new QComboBox(this);
    cmbNumber->setEditable(true);
    cmbNumber->setInsertPolicy(QComboBox::NoInsert);
    cmbNumber->setMinimumWidth(220);
    lblDial = new QLabel(QStringLiteral("Idle"), this);
    cmdDial = new QPushButton(QStringLiteral("&Dial"), this);
    cmdDial->setDefault(true);
    cmdDial->setEnabled(false);
    cmdCancel = new QPushButton(QStringLiteral("Close"), this);
    cmdOptions = new QPushButton(QStringLiteral("&Options..."), this);
    // Buttons in a dialog become automatic defaults once focused; switching this off here and on
    // the keypad and speed-dial buttons keeps Enter on Dial.
    cmdOptions->setAutoDefault(false);
    // Stays hidden until showDialer() finds a command that can open the options.
    cmdOptions->hide();

    auto* keypad = new QGridLayout;
    // Captions, keys and cmdNum share one index: 0 to 9 are the digits themselves, 10 is "*" and
    // 11 is "#". Change the two tables together.
    static const char* const captions[12] = {"0", "1", "2 abc", "3 def", "4 ghi", "5 jkl",
                                             "6 mno", "7 pqrs", "8 tuv", "9 wxyz", "*", "#"};
    static const char keys[12] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '*', '#'};
    for (int k = 0; k < 12; ++k) {
        cmdNum[size_t(k)] = new QPushButton(QString::fromLatin1(captions[k]), this);
        cmdNum[size_t(k)]->setAutoDefault(false);
        const QChar key = QLatin1Char(keys[k]);
        // The key is appended to the end of the text wherever the cursor stands. The text change
        // enables Dial through numberChanged().
        connect(cmdNum[size_t(k)], &QPushButton::clicked, this,
                [this, key] { cmbNumber->setEditText(cmbNumber->currentText() + key); });
    }
    // The telephone's layout: 1 2 3 / 4 5 6 / 7 8 9 / * 0 #.
    for (int k = 1; k <= 9; ++k)
        keypad->addWidget(cmdNum[size_t(k)], (k - 1) / 3, (k - 1) % 3);
    keypad->addWidget(cmdNum[10], 3, 0);
    keypad->addWidget(cmdNum[0], 3, 1);
    keypad->addWidget(cmdNum[11], 3, 2);

    auto* speedFrame = new QGroupBox(QStringLiteral("Speed Dial"), this);
    auto* speedGrid = new QGridLayout(speedFrame);
    for (int e = 0; e < 8; ++e) {
        cmdSpeedDial[size_t(e)] = new QPushButton(speedFrame);
        cmdSpeedDial[size_t(e)]->setAutoDefault(false);
        cmdSpeedDial[size_t(e)]->setMinimumWidth(120);
        cmdEditNumber[size_t(e)] = new QPushButton(QStringLiteral(".."), speedFrame);
        cmdEditNumber[size_t(e)]->setAutoDefault(false);
        cmdEditNumber[size_t(e)]->setToolTip(QStringLiteral("Program Speed Dial Number"));
        speedGrid->addWidget(cmdSpeedDial[size_t(e)], e, 0);
        speedGrid->addWidget(cmdEditNumber[size_t(e)], e, 1);
        connect(cmdSpeedDial[size_t(e)], &QPushButton::clicked, this, [this, e] { speedDial(e); });
        connect(cmdEditNumber[size_t(e)], &QPushButton::clicked, this, [this, e] { editEntry(e); });
    }

    auto* left = new QVBoxLayout;
    left->addWidget(cmbNumber);
    left->addLayout(keypad);
    left->addWidget(lblDial);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdDial);
    buttons->addWidget(cmdCancel);
    buttons->addWidget(cmdOptions);
    left->addLayout(buttons);
    left->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addWidget(speedFrame);

    connect(cmbNumber, &QComboBox::editTextChanged, this, &frmDial::numberChanged);
    connect(cmbNumber, &QComboBox::currentIndexChanged, this, &frmDial::numberChanged);
    connect(cmdDial, &QPushButton::clicked, this, &frmDial::dial);
    connect(cmdCancel, &QPushButton::clicked, this, &frmDial::reject);
    // The settings are read again after the options close, so a new port or area code counts for
    // the next call without reopening the dialog.
    connect(cmdOptions, &QPushButton::clicked, this, [this] {
        if (!openOptions)
            return;
        openOptions(this);
        LoadOptions();
    });

    // This and the two hooks after it are replaceable functions with working defaults, so the
    // dialog can run without a message box, an entry form or a modem when others are put in.
    askPickUp = [](QWidget*) {
        QApplication::beep();
        AppMsgBox(QStringLiteral("Please pick up the phone and press OK to complete call."), vbOKOnly | vbInformation,
                  QStringLiteral("Ready"));
    };
    editSpeedDial = [](QString& name, QString& number, QWidget* owner) {
        // The selection form is reused for a name and a number: its start field carries the name,
        // its end field the number. On cancel the caller's strings are left as they were.
        controls::frmSelect entry(owner);
        entry.bSpeedDial = true;
        entry.txtStartDate->setText(name);
        entry.txtEndDate->setText(number);
        entry.exec();
        if (entry.bCanceled)
            return false;
        name = entry.txtStartDate->text().toString();
        number = entry.txtEndDate->text().toString();
        return true;
    };
    // The dialog is passed as parent, so an attempt still running when the dialog is destroyed
    // goes with it.
    makeAttempt = [](const DialerSettings& settings, QObject* parent) { return new ModemDial(settings, parent); };

    LoadOptions();
    if (Person.isEmpty())
        // SaveNumber keeps the newest number in the first value: all four are listed,
        // so that the number dialled last is offered again.
        for (int tag = RecentTag; tag < RecentTag + RecentCount; ++tag) {
            const QString number = m_options.GetOption(tag, dialerSection(), QString()).toString();
            if (!number.isEmpty())
                cmbNumber->addItem(number);
        }
    // Adding the first item to an empty box also selects it and fills in its text. Clearing that
    // makes the dialog open with no number and Dial disabled.
    cmbNumber->setEditText(QString());
}

frmDial::~frmDial() = default;

void frmDial::LoadOptions()
{
    // The settings are kept in m_settings for dial(), which does not read the store itself.
    m_settings = LoadDialerSettings(m_options);
    for (int e = 0; e < 8; ++e) {
        m_speedNames[size_t(e)] = m_options.GetOption(SpeedNameTag + e, dialerSection(), QString()).toString();
        m_speedNumbers[size_t(e)] = m_options.GetOption(SpeedNumberTag + e, dialerSection(), QString()).toString();
        // A name is shown as typed ("Smith & Jones"), not as an access key
        // that would take another button's.
        cmdSpeedDial[size_t(e)]->setText(plainMenuText(m_speedNames[size_t(e)]));
    }
}

void frmDial::SaveNumber()
{
    // The recent list belongs to the dialer opened without a person; calls to a named person leave
    // it unchanged.
    if (!Person.isEmpty())
        return;
    // The number just dialled first, then the others the box lists, each once.
    QStringList numbers;
    const QString current = cmbNumber->currentText().trimmed();
    if (!current.isEmpty())
        numbers << current;
    // With A, B, C, D listed and C dialled, the result is C, A, B, D; with a new number E it is E,
    // A, B, C, and D drops out.
    for (int i = 0; i < cmbNumber->count() && numbers.size() < RecentCount; ++i) {
        const QString n = cmbNumber->itemText(i).trimmed();
        if (!n.isEmpty() && !numbers.contains(n))
            numbers << n;
    }
    // All four tags are written each time, with empty text for unused places, so that no old
    // number lingers behind a shorter list.
    for (int i = 0; i < RecentCount; ++i)
        m_options.SaveOption(RecentTag + i, dialerSection(), i < numbers.size() ? numbers[i] : QString());
}

void frmDial::numberChanged()
{
    // During an attempt the button stays disabled whatever is typed; attemptEnded() calls this
    // again to catch up with the text.
    if (!m_attempt)
        cmdDial->setEnabled(!cmbNumber->currentText().isEmpty());
}

void frmDial::dial()
{
    // Speed-dial buttons stay enabled during a call and also end up here, so the running attempt
    // is tested and not just the Dial button's state.
    if (m_attempt || cmbNumber->currentText().isEmpty())
        return;
    // A name or a note typed into the box ("call John") kept no digit: the
    // modem went off the hook for an empty number and the dialog waited out
    // the time-out to say the port was wrong.
    const QString entry = WithKeypadDigits(WithoutExtension(NumberOfEntry(cmbNumber->currentText(), !Person.isEmpty())));
    if (!std::any_of(entry.cbegin(), entry.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; })) {
        AppMsgBox(QStringLiteral("\"%1\" holds no telephone number to dial.").arg(cmbNumber->currentText()),
                  vbExclamation, windowTitle());
        cmbNumber->setFocus();
        cmbNumber->lineEdit()->selectAll();
        return;
    }
    // A modem dials no "+": left out, "+44 20 7946 0958" dialled 442 079 460
    // 958, a number of the caller's own country. The international access
    // code is the caller's to write.
    if (entry.contains(u'+')) {
        AppMsgBox(QStringLiteral("\"%1\" is written with the international \"+\", which a modem cannot dial.  Write the "
                                 "international access code in its place (011 from North America, 00 from most other "
                                 "countries) and dial again.")
                      .arg(cmbNumber->currentText()),
                  vbExclamation, windowTitle());
        cmbNumber->setFocus();
        cmbNumber->lineEdit()->selectAll();
        return;
    }
    cmdDial->setEnabled(false);
    cmdOptions->setEnabled(false);
    cmdCancel->setText(QStringLiteral("Cancel"));
    lblDial->setText(QStringLiteral("Initializing Modem..."));
    // The local area code is taken off after the checks above, so they judge the number as it was
    // entered and not its shortened form.
    const QString number = WithoutLocalAreaCode(entry, m_settings.areaCode);
    m_attempt = makeAttempt(m_settings, this);
    // All signals are connected before dial() is called, so an attempt that fails at once still
    // reports its message and its end.
    connect(m_attempt, &ModemDial::waited, this, [this](int seconds) {
        lblDial->setText(QStringLiteral("Dialing   ") + QString::number(seconds) + QStringLiteral(" Seconds"));
    });
    connect(m_attempt, &ModemDial::answered, this, [this] {
        lblDial->setText(QStringLiteral("Success"));
        askPickUp(this);
        // The message box in askPickUp runs its own event loop, in which the attempt can end and
        // attemptEnded() clear the pointer; hence the second look before hanging up.
        if (m_attempt)
            m_attempt->hangUp();
    });
    // The handlers for a time-out and a failure only tell the user. The buttons and the label are
    // restored in attemptEnded(), which the finished signal reaches.
    connect(m_attempt, &ModemDial::timedOut, this, [this] {
        AppMsgBox(QStringLiteral("Unable to initialize and dial.  Make sure you have selected the correct serial port in options."));
    });
    connect(m_attempt, &ModemDial::failed, this, [](const QString& message) { AppMsgBox(message, vbExclamation); });
    connect(m_attempt, &ModemDial::finished, this, &frmDial::attemptEnded);
    m_attempt->dial(number);
}

void frmDial::attemptEnded(ModemDial::Outcome outcome)
{
    // This runs inside a signal of the attempt itself, so it is deleted later, from the event
    // loop, and not under its own feet.
    if (m_attempt)
        m_attempt->deleteLater();
    // Cleared before numberChanged() below, which would otherwise take the attempt as still
    // running and leave Dial disabled.
    m_attempt = nullptr;
    cmdCancel->setText(QStringLiteral("Close"));
    cmdOptions->setEnabled(true);
    if (outcome == ModemDial::Outcome::Answered) {
        // accept() does not pass through reject(), where the numbers are saved on closing, so the
        // answered call is saved here.
        SaveNumber();
        accept();
        return;
    }
    // An attempt that failed returns to "Idle"; the other outcomes that get this far show
    // "Canceled".
    lblDial->setText(outcome == ModemDial::Outcome::Failed ? QStringLiteral("Idle") : QStringLiteral("Canceled"));
    numberChanged();
}

void frmDial::reject()
{
    if (m_attempt) {
        // While dialling, Cancel (or Esc) only stops the attempt; the dialog stays.
        m_attempt->cancel();
        return;
    }
    // Closing stores the box's text too, even if it was never dialled, as the newest recent
    // number.
    SaveNumber();
    QDialog::reject();
}

void frmDial::speedDial(int entry)
{
    // The name decides whether an entry is in use: without one a click opens the editor. A named
    // entry with no number goes on to dial(), which returns on the empty text.
    if (m_speedNames[size_t(entry)].isEmpty()) {
        editEntry(entry);
        return;
    }
    cmbNumber->setEditText(m_speedNumbers[size_t(entry)]);
    dial();
}

void frmDial::editEntry(int entry)
{
    QString name = m_speedNames[size_t(entry)];
    QString number = m_speedNumbers[size_t(entry)];
    // The hook works on copies, so a cancelled edit leaves the button, the cached entry and the
    // store as they were.
    if (!editSpeedDial(name, number, this))
        return;
    m_speedNames[size_t(entry)] = name;
    m_speedNumbers[size_t(entry)] = number;
    cmdSpeedDial[size_t(entry)]->setText(plainMenuText(name));
    // A longer name widens the dialog now, as it would at the next opening,
    // instead of showing the middle of the name. The button tells only the
    // frame's grid; the dialog's layout keeps the frame's old size until the
    // frame itself says it changed.
    cmdSpeedDial[size_t(entry)]->parentWidget()->updateGeometry();
    if (layout())
        layout()->activate();
    // The dialog only grows: at 400 by 300 with a hint of 460 by 280 it becomes 460 by 300, so a
    // size the user enlarged is kept.
    resize(size().expandedTo(sizeHint()));
    // Name and number sit eight tags apart: entry 2 is stored under 8 and 16, where LoadOptions()
    // looks for them.
    m_options.SaveOption(SpeedNameTag + entry, dialerSection(), name);
    m_options.SaveOption(SpeedNumberTag + entry, dialerSection(), number);
}

void showDialer(const QString& person, const QString& number, QWidget* owner)
{
    frmDial dialog(sessionOptions(), person, owner);
    // The options button is offered only if the program has registered the command behind it. The
    // command is run by name, so this dialog does not depend on the options window.
    if (shell::ToolsCommands::instance().has(QStringLiteral("OptionsAutoDial"))) {
        dialog.openOptions = [](QWidget* owner) {
            shell::ToolsCommands::instance().run(QStringLiteral("OptionsAutoDial"), owner);
        };
        dialog.cmdOptions->show();
    }
    if (!number.isEmpty()) {
        dialog.cmbNumber->addItem(number);
        dialog.cmbNumber->setCurrentIndex(0);
    }
    // Runs modally and returns when the dialog has closed; the dialog lives on this stack frame,
    // and its hooks are gone with it.
    dialog.exec();
}

} // namespace tavrell::communication
