/*
 * Runs a small stopwatch window and passes the measured span on as a history entry or a charge.
 * The time is kept by m_clock; the QTimer only makes the label read it again. Starting, pausing
 * and resetting change the clock and then go through showState, which brings QTimer and label in
 * line with it. Both entry buttons pause a running clock, fill a plain struct and hand it to a
 * callback from m_services.
 */
#include "activities/ui/frmTimer.h"
#include "foundation/ui/WidgetHelpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

namespace tavrell::activities {

namespace {

QToolButton* timerButton(QWidget* parent, const char* name, QStyle::StandardPixmap icon, const QString& tip)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setIcon(parent->style()->standardIcon(icon));
    button->setToolTip(tip);
    button->setAutoRaise(false);
    return button;
}

} // namespace

// m_clock takes its clock from m_services, since the parameter has already been moved from. This
// relies on m_services being declared before m_clock in the class.
frmTimer::frmTimer(TimerServices services, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_services(std::move(services)), m_clock(m_services.clock)
{
    setObjectName(QStringLiteral("frmTimer"));
    setWindowTitle(QStringLiteral("Session Timer"));
    // Closing the window destroys it, so it has to be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    cmdStartTimer = timerButton(this, "cmdStartTimer", QStyle::SP_MediaPlay, QStringLiteral("Start Timer"));
    cmdStopTimer = timerButton(this, "cmdStopTimer", QStyle::SP_MediaPause, QStringLiteral("Pause Timer"));
    cmdReset = timerButton(this, "cmdReset", QStyle::SP_BrowserReload, QStringLiteral("Reset Timer"));
    lblTimer = new QLabel(QStringLiteral("0:00:00"), this);
    lblTimer->setObjectName(QStringLiteral("lblTimer"));
    lblTimer->setStyleSheet(QStringLiteral("color: rgb(0, 0, 128);"));
    lblTimer->setAlignment(Qt::AlignCenter);
    // Reserves room for three-digit hours, so the window, whose size follows its layout, does not
    // change width when the hours gain a digit.
    lblTimer->setMinimumWidth(lblTimer->fontMetrics().horizontalAdvance(QStringLiteral("000:00:00")) + 8);
    cmdCharge = timerButton(this, "cmdCharge", QStyle::SP_DialogSaveButton, QStringLiteral("Charge..."));
    cmdCharge->setVisible(bool(m_services.createCharge));
    cmdAddHistory = timerButton(this, "cmdAddHistory", QStyle::SP_FileDialogContentsView,
                                QStringLiteral("Create History..."));
    cmdAddHistory->setVisible(bool(m_services.createHistory));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);
    for (QWidget* w : {static_cast<QWidget*>(cmdStartTimer), static_cast<QWidget*>(cmdStopTimer),
                       static_cast<QWidget*>(cmdReset), static_cast<QWidget*>(lblTimer),
                       static_cast<QWidget*>(cmdCharge), static_cast<QWidget*>(cmdAddHistory)})
        layout->addWidget(w);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    TimerTimer = new QTimer(this);
    TimerTimer->setInterval(1000);
    connect(TimerTimer, &QTimer::timeout, this, &frmTimer::tick);
    connect(cmdStartTimer, &QToolButton::clicked, this, &frmTimer::startTimer);
    connect(cmdStopTimer, &QToolButton::clicked, this, &frmTimer::pauseTimer);
    connect(cmdReset, &QToolButton::clicked, this, &frmTimer::resetTimer);
    connect(cmdCharge, &QToolButton::clicked, this, &frmTimer::addCharge);
    connect(cmdAddHistory, &QToolButton::clicked, this, &frmTimer::addHistory);
}

void frmTimer::placeNear(const QWidget* owner)
{
    if (!owner)
        return;
    // The position below is worked out from width() and height(), which are not yet the layout's
    // size before the window is first shown.
    adjustSize();
    // With the owner's right edge at 1279 and a timer 200 wide, x becomes 1279 - 200 - 13 = 1066.
    const QRect area = owner->frameGeometry();
    // Near the bottom right corner of the main window (200 and 400 twips in).
    move(area.right() - width() - 13, area.bottom() - height() - 27);
    // A main window larger than the screen, or partly off it, leaves no
    // corner to stand in: the timer comes wholly onto the screen.
    KeepOnScreen(this);
}

void frmTimer::tick()
{
    lblTimer->setText(BuildTime(m_clock.elapsed()));
}

// Every change of the clock ends here. The label is refreshed at once, because after a pause or
// reset no further timeout would do it.
void frmTimer::showState()
{
    if (m_clock.running())
        TimerTimer->start();
    else
        TimerTimer->stop();
    tick();
}

void frmTimer::startTimer()
{
    m_clock.start();
    showState();
}

void frmTimer::pauseTimer()
{
    m_clock.pause();
    showState();
}

void frmTimer::resetTimer()
{
    m_clock.reset();
    showState();
}

// The clock is paused before the contact is picked, so the time spent in the dialogs is not
// counted. It stays paused when the user picks nobody.
void frmTimer::addHistory()
{
    if (m_clock.running())
        pauseTimer();
    if (!m_services.pickContact || !m_services.createHistory)
        return;
    const int contactId = m_services.pickContact(this);
    if (contactId == 0)
        return;
    TimedHistory entry;
    entry.contactId = contactId;
    entry.minutes = m_clock.historyMinutes();
    entry.startTime = m_clock.sessionStart().isValid() ? QVariant(m_clock.sessionStart()) : QVariant();
    // The day comes from the same clock source as the timing, so a test's clock governs both.
    const QDateTime now = m_services.clock ? m_services.clock() : QDateTime::currentDateTime();
    entry.day = now.date();
    m_services.createHistory(entry, this);
}

void frmTimer::addCharge()
{
    if (m_clock.running())
        pauseTimer();
    if (!m_services.createCharge)
        return;
    // The user picks the billing account in the charge editor.
    TimedCharge charge;
    charge.minutes = m_clock.chargeMinutes();
    charge.startTime = m_clock.sessionStart();
    charge.endTime = m_clock.endTime();
    m_services.createCharge(charge, this);
}

} // namespace tavrell::activities
