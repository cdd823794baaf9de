/*
 * Lets the user pick a date from a calendar or by counting from today, or a time from a list of
 * slots, and hands the choice back in vDate or vTime. The mode flag bIsDate has to be set before
 * the first call that reaches load(), because load() lays the dialog out for one mode and runs
 * only once. Handlers that take a choice write the result first and then accept(). A count that
 * cannot be turned into a date keeps the dialog open. The two weekend boxes are read from the
 * options in load() and written back by the destructor, through a store shared by all instances.
 */
#include "controls/ui/frmDate.h"

#include "controls/FieldEntry.h"
#include "controls/ui/vText.h"
#include "foundation/AppMsgBox.h"
#include "foundation/DateMath.h"
#include "foundation/DateText.h"
#include "foundation/DecimalNumber.h"
#include "foundation/FieldFormat.h"
#include "foundation/Options.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <limits>

namespace tavrell::controls {

namespace {

// Not owned. While it is null, the free GetOption and SaveOption functions are used. A store set
// here must outlive the dialogs, since their destructor still saves through it.
OptionsStore* g_store = nullptr;

const QString PlannerSection = QStringLiteral("Planner");
const QString OptionsSection = QStringLiteral("Options");
constexpr int WeekendTag = 13;
constexpr int WeekdayTag = 14;
constexpr int DayStartTag = 11;
constexpr int DayEndTag = 12;

QVariant option(int tag, const QString& section, const QVariant& fallback)
{
    return g_store ? g_store->GetOption(tag, section, fallback) : GetOption(tag, section, fallback);
}

void saveOption(int tag, const QString& section, const QVariant& value)
{
    if (g_store)
        g_store->SaveOption(tag, section, value);
    else
        SaveOption(tag, section, value);
}

// Anything except "0" counts as checked, so an option that was never saved falls back to 1 and
// gives a checked box.
bool optionChecked(int tag)
{
    return option(tag, PlannerSection, 1).toString().trimmed() != u"0";
}

} // namespace

void frmDate::setOptionsStore(OptionsStore* store)
{
    g_store = store;
}

frmDate::frmDate(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint)
    , MonthView1(new QCalendarWidget(this))
    , lstTimes(new QListWidget(this))
    , cmdCancel(new QPushButton(QStringLiteral("&Cancel"), this))
    , cmdToday(new QPushButton(QStringLiteral("&Today"), this))
    , frame(new QGroupBox(QStringLiteral("Calculate Date from Today..."), this))
    , txtNum(new vText(frame))
    , cmbWhich(new QComboBox(frame))
    , cmdEnter(new QPushButton(QStringLiteral("&Enter"), frame))
    , cmdApply(new QPushButton(QStringLiteral("&Go To"), frame))
    , chkWeekend(new QCheckBox(QStringLiteral("Count Weekend D&ays"), frame))
    , chkWeekday(new QCheckBox(QStringLiteral("Move to Next &Weekday"), frame))
{
    setObjectName(QStringLiteral("frmDate"));
    MonthView1->setObjectName(QStringLiteral("MonthView1"));
    lstTimes->setObjectName(QStringLiteral("lstTimes"));
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdToday->setObjectName(QStringLiteral("cmdToday"));
    txtNum->setObjectName(QStringLiteral("txtNum"));
    cmbWhich->setObjectName(QStringLiteral("cmbWhich"));
    cmdEnter->setObjectName(QStringLiteral("cmdEnter"));
    cmdApply->setObjectName(QStringLiteral("cmdApply"));
    chkWeekend->setObjectName(QStringLiteral("chkWeekend"));
    chkWeekday->setObjectName(QStringLiteral("chkWeekday"));

    txtNum->setTexttype(1);
    txtNum->setNumberDecimals(0);
    {
        // Room for the widest count, as a box of one character's room takes
        // it: a count cut to its last digits reads as another number.
        QLineEdit* field = txtNum->field();
        // The lowest qint16, -32768, is measured because its sign makes it wider than 32767;
        // dateFromToday() accepts the same range.
        const QString widest = FormatFieldValue(std::numeric_limits<qint16>::min(), FieldType::Number, 0, true);
        const QFontMetrics metrics = field->fontMetrics();
        txtNum->setFixedWidth(std::max(40, field->minimumSizeHint().width() - metrics.maxWidth()
                                               + metrics.horizontalAdvance(widest)));
    }
    // The order matters: the index of the chosen unit goes straight to AddDateInterval, 0 for days
    // up to 3 for years.
    cmbWhich->addItems({QStringLiteral("Day(s)"), QStringLiteral("Week(s)"), QStringLiteral("Month(s)"),
                        QStringLiteral("Year(s)")});
    lstTimes->hide();
    // Push buttons in a QDialog are auto-default, so Enter could otherwise press one of them;
    // eventFilter() decides what Enter does in the list and the count box.
    cmdCancel->setAutoDefault(false);
    cmdToday->setAutoDefault(false);
    cmdEnter->setAutoDefault(false);
    cmdApply->setAutoDefault(false);

    auto* frameGrid = new QVBoxLayout(frame);
    auto* countRow = new QHBoxLayout;
    countRow->addWidget(txtNum);
    countRow->addWidget(cmbWhich, 1);
    countRow->addWidget(cmdEnter);
    frameGrid->addLayout(countRow);
    auto* applyRow = new QHBoxLayout;
    applyRow->addStretch(1);
    applyRow->addWidget(cmdApply);
    frameGrid->addLayout(applyRow);
    frameGrid->addWidget(chkWeekend);
    frameGrid->addWidget(chkWeekday);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdCancel);
    buttons->addWidget(cmdToday);
    buttons->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MonthView1);
    layout->addWidget(lstTimes);
    layout->addLayout(buttons);
    layout->addWidget(frame);
    // Makes the dialog follow its size hint, so it shrinks or grows when load() swaps the calendar
    // and frame for the slot list.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    MonthView1->setDateRange(FirstFieldDay(), LastFieldDay());

    connect(MonthView1, &QCalendarWidget::clicked, this, [this](QDate date) {
        vDate = date;
        accept();
    });
    // Covers choosing a day with the Enter key, for which clicked is not emitted.
    connect(MonthView1, &QCalendarWidget::activated, this, [this](QDate date) {
        vDate = date;
        accept();
    });
    connect(lstTimes, &QListWidget::itemClicked, this, [this] { chooseSlot(); });
    lstTimes->installEventFilter(this);
    txtNum->field()->installEventFilter(this);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Stores the full current date and time in either mode, whereas a slot chosen from the list
    // carries ZeroDate() as its date.
    connect(cmdToday, &QPushButton::clicked, this, [this] {
        (bIsDate ? vDate : vTime) = QDateTime::currentDateTime();
        accept();
    });
    connect(cmdEnter, &QPushButton::clicked, this, [this] {
        QDate date;
        if (!dateFromToday(&date))
            return;
        MonthView1->setSelectedDate(date);
        vDate = MonthView1->selectedDate();
        accept();
    });
    // Only moves the calendar: vDate stays as it was until a day is picked or another button
    // accepts.
    connect(cmdApply, &QPushButton::clicked, this, [this] {
        QDate date;
        if (dateFromToday(&date))
            MonthView1->setSelectedDate(date);
    });
}

// Without the m_loaded test, a dialog that was never loaded would overwrite both saved options
// with its unchecked boxes. The rules are saved after Cancel too.
frmDate::~frmDate()
{
    if (!m_loaded)
        return;
    saveOption(WeekendTag, PlannerSection, chkWeekend->isChecked() ? 1 : 0);
    saveOption(WeekdayTag, PlannerSection, chkWeekday->isChecked() ? 1 : 0);
}

// Reached from ReSetDate(), ResetTime() and showEvent(), whichever comes first; later calls return
// at once, so changes made to the weekend boxes are not overwritten.
void frmDate::load()
{
    if (m_loaded)
        return;
    m_loaded = true;
    HourglassOn();
    chkWeekend->setChecked(optionChecked(WeekendTag));
    chkWeekday->setChecked(optionChecked(WeekdayTag));
    if (bIsDate) {
        frame->show();
    } else {
        lstTimes->show();
        MonthView1->hide();
        frame->hide();
        cmdToday->setText(QStringLiteral("&Now"));
        setTabOrder(lstTimes, cmdCancel);
    }
    cmbWhich->setCurrentIndex(0);
    const auto dt = ReadDateTime(vDate);
    MonthView1->setSelectedDate(dt ? dt->date() : QDate::currentDate());
    HourglassOff();
}

void frmDate::ReSetDate()
{
    load();
    // Repeats the selection made in load(), so that a vDate changed after the first load is still
    // picked up.
    const auto dt = ReadDateTime(vDate);
    MonthView1->setSelectedDate(dt ? dt->date() : QDate::currentDate());
}

bool frmDate::ResetTime()
{
    load();
    HourglassOn();
    lstTimes->clear();
    const auto start = ReadDateTime(option(DayStartTag, OptionsSection, QStringLiteral("8:00 AM")).toString());
    const auto end = ReadDateTime(option(DayEndTag, OptionsSection, QStringLiteral("5:00 PM")).toString());
    // On failure the list stays empty and vTime keeps its value.
    if (!start || !end) {
        HourglassOff();
        return false;
    }
    const auto wanted = ReadDateTime(vTime);
    // Starts at no row when a time was given, so a time that matches no slot selects nothing;
    // without a time the first slot is taken.
    int select = wanted ? -1 : 0;
    for (const QTime& slot : DaySlots(start->time(), end->time(), SlotMinutes())) {
        auto* item = new QListWidgetItem(FormatMediumTime(slot), lstTimes);
        item->setData(Qt::UserRole, slot);
        // Seconds are ignored, so 9:00:45 matches the 9:00 slot. The item is already in the list
        // here: with slots 8:00, 8:30 and 9:00, the count is 3 at the match and the row is 2.
        if (wanted && slot.hour() == wanted->time().hour() && slot.minute() == wanted->time().minute())
            select = lstTimes->count() - 1;
    }
    // The upper bound matters when there are no slots at all and select is still 0.
    if (select >= 0 && select < lstTimes->count())
        lstTimes->setCurrentRow(select);
    else
        lstTimes->setCurrentRow(-1);
    HourglassOff();
    return true;
}

// Shared by a click and by Enter in the list. With no row selected it still accepts, handing back
// 0 instead of a time.
void frmDate::chooseSlot()
{
    const QListWidgetItem* item = lstTimes->currentItem();
    if (item && item->isSelected())
        vTime = QDateTime(ZeroDate(), item->data(Qt::UserRole).toTime());
    else
        vTime = 0;
    accept();
}

// Writes *result only when it returns true. An empty box counts as 0; text that does not parse, or
// an invalid computed date, returns false without a message.
bool frmDate::dateFromToday(QDate* result)
{
    txtNum->Check();
    const QString typed = txtNum->displayText().trimmed();
    qint64 count = 0;
    if (!typed.isEmpty()) {
        const auto n = DecimalNumber::parse(typed);
        if (!n)
            return false;
        count = static_cast<qint64>(n->rounded(0).toDouble());
    }
    // Tested while the count is still 64 bits wide, so the cast to int below cannot cut it: 32767
    // passes, 32768 is refused.
    if (count < std::numeric_limits<qint16>::min() || count > std::numeric_limits<qint16>::max()) {
        // Said in the words of a number box's own limits: the dialog stays
        // open with the count, to be corrected.
        AppMsgBox(QStringLiteral("Number must be between %1 and %2.")
                      .arg(std::numeric_limits<qint16>::min())
                      .arg(std::numeric_limits<qint16>::max()),
                  vbExclamation | vbOKOnly, QStringLiteral("Notice"));
        return false;
    }
    const QDateTime d = AddDateInterval(QDateTime::currentDateTime(), cmbWhich->currentIndex(),
                                       static_cast<int>(count), chkWeekend->isChecked(), chkWeekday->isChecked());
    if (!d.isValid())
        return false;
    if (d.date() < FirstFieldDay() || d.date() > LastFieldDay()) {
        // The calendar would hold its first or last day instead, and "&Enter"
        // hand that back as if it had been counted.
        AppMsgBox(QStringLiteral("The date calculated must be between %1 and %2.")
                      .arg(FormatShortDate(FirstFieldDay()), FormatShortDate(LastFieldDay())),
                  vbExclamation | vbOKOnly, QStringLiteral("Notice"));
        return false;
    }
    *result = d.date();
    return true;
}

void frmDate::showEvent(QShowEvent* event)
{
    // Must come before the focus is set, since the slot list is hidden until load() shows it.
    load();
    QDialog::showEvent(event);
    if (bIsDate)
        MonthView1->setFocus();
    else
        lstTimes->setFocus();
}

bool frmDate::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        if (enter && watched == lstTimes) {
            chooseSlot();
            return true;
        }
        if (enter && watched == txtNum->field()) {
            // Goes through the button's own handler, so a refused count leaves the dialog open
            // here as well. Returning true keeps the key from the box and the dialog.
            cmdEnter->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmDate::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || isActiveWindow())
        return;
    // Clicking away closes the picker, as a drop-down would; a window of its
    // own (a message, a popup list) opening over it does not.
    QTimer::singleShot(0, this, [this] {
        // A null active window means the focus went to another application, and the dialog stays.
        // isAncestorOf() covers only widgets within the same window, so a separate window parented
        // to this dialog needs the parentWidget() test.
        if (isVisible() && !isActiveWindow() && !QApplication::activePopupWidget()
            && QApplication::activeWindow() != nullptr && !isAncestorOf(QApplication::activeWindow())
            && QApplication::activeWindow()->parentWidget() != this)
            reject();
    });
}

} // namespace tavrell::controls
