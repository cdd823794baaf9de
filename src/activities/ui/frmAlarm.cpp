#include "activities/ui/frmAlarm.h"

#include "foundation/AppMsgBox.h"
#include "foundation/DateText.h"
#include "foundation/ui/SharedImages.h"

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QPointer>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

namespace tavrell::activities {

namespace {

// A field that only shows a value: it never takes the focus, so the keyboard stays on "OK".
QLineEdit* shownValue(int widthPx)
{
    auto* edit = new QLineEdit;
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::NoFocus);
    edit->setMinimumWidth(widthPx);
    return edit;
}

QString timeText(const QDateTime& value)
{
    return value.isValid() ? FormatMediumTime(value.time()) : QString();
}

} // namespace

frmAlarm::frmAlarm(GoToContact goToContact, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_goToContact(std::move(goToContact))
{
    setObjectName(QStringLiteral("frmAlarm"));
    setWindowTitle(QStringLiteral("Alarm ! ! !"));
    // Modal over whatever the user is in, a dialog included: the alarm takes
    // the keys while it is shown, so that nothing typed for it lands in a
    // field of the window underneath.
    setModal(true);

    m_date = shownValue(80);
    m_startTime = shownValue(72);
    m_endTime = shownValue(72);
    m_person = shownValue(119);
    m_goTo = new QPushButton(QStringLiteral("Go To"));
    m_goTo->setEnabled(false);
    m_goTo->setAutoDefault(false);
    m_type = new QLabel;
    m_type->setAutoFillBackground(true);
    m_type->setStyleSheet(QStringLiteral("background: white"));
    m_type->setFixedSize(25, 21);
    m_type->setAlignment(Qt::AlignCenter);
    m_text = new QPlainTextEdit;
    m_text->setReadOnly(true);
    m_text->setMinimumSize(303, 85);

    auto* top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("Date")), 0, 0);
    top->addWidget(m_date, 0, 1);
    top->addWidget(new QLabel(QStringLiteral("Time")), 0, 2);
    auto* times = new QHBoxLayout;
    times->addWidget(m_startTime);
    times->addWidget(new QLabel(QStringLiteral("to")));
    times->addWidget(m_endTime);
    top->addLayout(times, 0, 3);
    top->addWidget(new QLabel(QStringLiteral("Person")), 1, 2);
    auto* person = new QHBoxLayout;
    person->addWidget(m_person, 1);
    person->addWidget(m_goTo);
    top->addLayout(person, 1, 3);

    auto* body = new QHBoxLayout;
    body->addWidget(m_type, 0, Qt::AlignTop);
    body->addWidget(m_text, 1);

    auto* frame = new QGroupBox;
    m_noRemind = new QRadioButton(QStringLiteral("Turn Alarm Off"));
    m_snooze = new QRadioButton(QStringLiteral("Snooze"));
    m_snoozeChoice = new QComboBox;
    m_snoozeChoice->addItems(Alarms::snoozeTexts());
    m_snoozeChoice->setCurrentIndex(0);
    m_snoozeChoice->setEnabled(false);
    m_noRemind->setChecked(true);
    auto* choices = new QGridLayout(frame);
    choices->addWidget(m_noRemind, 0, 0);
    choices->addWidget(m_snooze, 1, 0);
    choices->addWidget(m_snoozeChoice, 1, 1);
    m_ok = new QPushButton(QStringLiteral("OK"));
    m_ok->setDefault(true);
    m_ok->setMinimumSize(87, 30);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(frame);
    bottom->addStretch();
    bottom->addWidget(m_ok, 0, Qt::AlignBottom);

    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addLayout(body, 1);
    main->addLayout(bottom);

    connect(m_noRemind, &QRadioButton::clicked, this, [this] { m_snoozeChoice->setEnabled(false); });
    connect(m_snooze, &QRadioButton::clicked, this, [this] { m_snoozeChoice->setEnabled(true); });
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_goTo, &QPushButton::clicked, this, &frmAlarm::goTo);
    m_ok->setFocus();
}

void frmAlarm::showNotice(const AlarmNotice& notice, bool goToAllowed)
{
    m_date->setText(notice.day.isValid() ? FormatShortDate(notice.day) : QString());
    m_startTime->setText(timeText(notice.startTime));
    m_endTime->setText(timeText(notice.endTime));
    const QIcon icon = SharedImages::activityTypeIcon(notice.type);
    m_type->setPixmap(icon.isNull() ? QPixmap() : icon.pixmap(16, 16));
    m_text->setPlainText(notice.text);
    m_clientId = notice.clientId;
    m_person->setText(notice.clientId != 0 ? notice.clientName : QString());
    m_goTo->setEnabled(notice.clientId != 0 && goToAllowed);
    adjustSize();
    setFixedSize(sizeHint());
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    QApplication::beep();
}

AlarmAnswer frmAlarm::answer() const
{
    if (m_closedByBox)
        return {};
    return {m_noRemind->isChecked() || !m_snooze->isChecked(), m_snoozeChoice->currentIndex()};
}

void frmAlarm::reject()
{
    m_closedByBox = true;
    QDialog::reject();
}

void frmAlarm::goTo()
{
    if (m_clientId == 0)
        return;
    HourglassOn();
    // Closing ends the display; the choice in the window still counts.
    done(QDialog::Accepted);
    try {
        if (m_goToContact)
            m_goToContact(m_clientId);
    } catch (...) {
        // Opening the contact is a courtesy; the alarm is answered either way.
    }
    HourglassOff();
}

AlarmWindowPresenter::AlarmWindowPresenter(Alarms& alarms, Services services, QWidget* owner)
    : m_alarms(alarms), m_services(std::move(services)), m_owner(owner)
{
}

AlarmAnswer AlarmWindowPresenter::presentAlarm(const AlarmNotice& notice)
{
    const frmAlarm::GoToContact open = m_services.goToContact;
    // Owned by the dialog the user is in, when one is open, so that the alarm
    // stands over it rather than behind it under the main window.
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner)
        owner = m_owner;
    // The owner may close (the program ending) while the alarm waits for its
    // answer: the window is followed, never deleted twice.
    QPointer<frmAlarm> window = new frmAlarm(
        [this, open](int contactId) {
            m_alarms.setContactOpenedFromAlarm(contactId);
            if (open)
                open(contactId);
        },
        owner);
    const bool allowed = m_services.goToContact && (!m_services.goToAllowed || m_services.goToAllowed());
    window->showNotice(notice, allowed);
    if (m_services.runModal) {
        m_services.runModal(*window);
    } else {
        // The alarms are not checked again until this one is answered.
        QEventLoop answered;
        QObject::connect(window, &QDialog::finished, &answered, &QEventLoop::quit);
        QObject::connect(window, &QObject::destroyed, &answered, &QEventLoop::quit);
        window->show();
        window->raise();
        window->activateWindow();
        window->cmdOK()->setFocus();
        answered.exec();
    }
    const AlarmAnswer answer = window ? window->answer() : AlarmAnswer{};
    delete window.data();
    return answer;
}

} // namespace tavrell::activities
