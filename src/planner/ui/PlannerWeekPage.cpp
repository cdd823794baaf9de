/*
 * Shows a run of days side by side, each as a schedule column under a clickable header. The
 * columns are made by `build`, not by the constructor, and until then `fill` and `setEmployee` do
 * nothing. The page keeps the first day but does not move it by itself: its buttons only ask for a
 * step by signal, and the new day comes in through `setStart`, with `fill` to show it. What the
 * columns report is passed on as the page's own signals.
 */
#include "planner/ui/PlannerPages.h"

#include "activities/ActivityQuery.h"
#include "activities/DaySchedule.h"
#include "controls/FieldEntry.h"
#include "shell/Reported.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tavrell::planner {

// Sets the first day without filling anything. The upper limit leaves room for the whole run: with
// five days ending on 31 December 9999, the first is 27 December at the latest. An invalid date is
// kept as it is, since clamping would turn it into a real day; `fill` then does nothing.
void PlannerWeekPage::setStart(const QDate& first)
{
    // A step past the last days a date field stores stops at them.
    m_start = first.isValid()
        ? std::clamp(first, controls::FirstFieldDay(), controls::LastFieldDay().addDays(1 - WeekDays))
        : first;
}

PlannerWeekPage::PlannerWeekPage(const activities::ScheduleServices& schedule, const DayClock& clock, QObject* watcher,
                                 QWidget* parent)
    : QWidget(parent), m_schedule(schedule), m_clock(clock), m_watcher(watcher)
{
    setObjectName(QStringLiteral("tabWeekly"));
    const auto weekButton = [this](const char* name, const char* text, const char* tip, int days) {
        auto* button = new QPushButton(QString::fromLatin1(text), this);
        button->setObjectName(QString::fromLatin1(name));
        button->setToolTip(QString::fromLatin1(tip));
        connect(button, &QPushButton::clicked, this, [this, days] { emit stepped(days); });
        return button;
    };
    cmdBackWeek = weekButton("cmdBackWeek", "&<< Previous Week", "Previous Week", -7);
    cmdBackDay = weekButton("cmdBackDay", "< Prev&ious Day", "Previous Day", -1);
    cmdForwardDay = weekButton("cmdForwardDay", "&Next Day >", "Next Day", 1);
    cmdForwardWeek = weekButton("cmdForwardWeek", "Next Week&>>", "Next Week", 7);
    auto* weekButtons = new QHBoxLayout;
    weekButtons->addWidget(cmdBackWeek);
    weekButtons->addWidget(cmdBackDay);
    weekButtons->addStretch(1);
    weekButtons->addWidget(cmdForwardDay);
    weekButtons->addWidget(cmdForwardWeek);
    auto* weekLayout = new QVBoxLayout(this);
    weekLayout->addLayout(weekButtons);
    m_columns = new QGridLayout;
    weekLayout->addLayout(m_columns);
}

void PlannerWeekPage::build(int employee)
{
    // A second call changes nothing, not even the employee; `setEmployee` is for that.
    if (!WeeklyDay.isEmpty())
        return;
    m_columns->setHorizontalSpacing(2);
    for (int i = 0; i < WeekDays; ++i) {
        auto* header = new QPushButton(this);
        header->setObjectName(QStringLiteral("lblWeekday%1").arg(i));
        header->setCursor(Qt::PointingHandCursor);
        header->setStyleSheet(
            QStringLiteral("QPushButton { color: white; background-color: grey; border: none; padding: 2px; }"));
        // The day is worked out at the click, so the header follows `m_start` as the week moves.
        connect(header, &QPushButton::clicked, this, [this, i] { emit dayChosen(m_start.addDays(i)); });
        activities::ScheduleServices services = m_schedule;
        auto* column = new activities::Schedule(std::move(services), this);
        column->setObjectName(QStringLiteral("WeeklyDay%1").arg(i));
        column->setPartofWeekly(true);
        column->setUserID(employee);
        column->setHelpContextIDKelv(PlannerHelpContext);
        connect(column, &activities::Schedule::RefillWeekly, this, &PlannerWeekPage::refillWanted);
        connect(column, &activities::Schedule::Changed, this, &PlannerWeekPage::changed);
        // The column is added to the signal, so that the receiver knows which one it came from.
        connect(column, &activities::Schedule::Valid, this, [this, column](bool selected, int person, int project, bool attached) {
            emit valid(column, selected, person, project, attached);
        });
        column->GetGrid()->installEventFilter(m_watcher);
        m_columns->addWidget(header, 0, i);
        m_columns->addWidget(column, 1, i);
        m_columns->setColumnStretch(i, 1);
        lblWeekday.append(header);
        WeeklyDay.append(column);
    }
}

void PlannerWeekPage::setEmployee(int employee)
{
    for (activities::Schedule* column : std::as_const(WeeklyDay))
        column->setUserID(employee);
}

void PlannerWeekPage::fill(int employee)
{
    if (WeeklyDay.isEmpty() || !m_start.isValid())
        return;
    const QDate today = m_clock.today();
    // One read for the five days; each column takes its day out of it.
    QList<activities::ReminderRec> week;
    // Stays false if the read fails; the columns are then given no rows, instead of keeping those
    // of another week under new headers.
    bool read = false;
    shell::RunReported(
        [&] {
            week = activities::ReadActivityRows(m_schedule.db, m_schedule.session,
                                                activities::WeekScheduleFilter(m_start, employee),
                                                activities::ScheduleOptions(), today);
            read = true;
        },
        vbOKOnly);
    const QLocale locale;
    for (int i = 0; i < WeeklyDay.size(); ++i) {
        const QDate shown = m_start.addDays(i);
        // Today and the day are set first, because the refill takes the column's day out of the
        // whole week's rows.
        WeeklyDay[i]->setToday(today);
        WeeklyDay[i]->setDay(shown);
        WeeklyDay[i]->RefillForWeekly(read ? week : QList<activities::ReminderRec>{});
        lblWeekday[i]->setText(locale.toString(shown, QStringLiteral("ddd")) + QLatin1Char(' ')
                               + locale.toString(shown, QLocale::ShortFormat));
        QFont font = lblWeekday[i]->font();
        // Set both ways, so a header loses its bold when it no longer stands for today.
        font.setBold(shown == today);
        lblWeekday[i]->setFont(font);
    }
}

} // namespace tavrell::planner
