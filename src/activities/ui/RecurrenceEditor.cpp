/*
 * Builds the recurrence panel and carries a pattern between its boxes and a ReminderRec. The
 * constructor makes four frames, one for each kind, and wires the radio buttons to the Chosen
 * methods, which show the frame or enable the boxes of the choice and then fill in defaults from
 * the editor's date. load goes through the same methods with m_loading set, which holds those
 * defaults back so that the record's values stand. save reads the boxes of the chosen kind and
 * form, and boxOf uses the chosen kind to find the box a fault belongs to.
 */
#include "activities/ui/RecurrenceEditor.h"

#include "activities/ActivityEditorRules.h"
#include "activities/Recurrence.h"
#include "activities/ui/EditorWidgets.h"
#include "controls/ui/vText.h"
#include "foundation/DecimalNumber.h"
#include "foundation/FieldFormat.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

namespace tavrell::activities {

namespace {

// These numbers index optRecurrenceType and are what recurrenceTypeChosen receives. They are not
// the stored kinds: activities::RecurrenceType splits monthly and yearly into two each, by date
// and by weekday.
enum RecurrenceOption { DailyOption = 0, WeeklyOption = 1, MonthlyOption = 2, YearlyOption = 3 };

// A number box without limits of its own. The days of the month use it as it is; intervalField
// adds a range and more width.
controls::vText* numberField(QWidget* parent)
{
    auto* field = new controls::vText(parent);
    field->setTexttype(FieldType::Number);
    field->setMaximumWidth(70);
    return field;
}

/// The box of a series' interval (every n days, weeks, months or years).
/// The pattern keeps it in a 16-bit number, and 32,767 years already outruns
/// every date: past that a value was held at the 32-bit edge without a word.
/// 0 is let through for OK's own refusal of a series that never repeats.
controls::vText* intervalField(QWidget* parent)
{
    auto* field = numberField(parent);
    field->setLowLimit(0);
    field->setHighLimit(MaxRecurrenceInterval);
    // Room for the largest value as the box shows it, grouped.
    QLineEdit* edit = field->field();
    const int whole = edit->fontMetrics().horizontalAdvance(
        FormatFieldValue(QString::number(MaxRecurrenceInterval), FieldType::Number, 0, true));
    // Qt's minimum hint for a line edit is its frame and margins around one widest character, so
    // taking that character's width off leaves the frame.
    const int frame = edit->minimumSizeHint().width() - edit->fontMetrics().maxWidth();
    field->setMinimumWidth(std::max(field->minimumSizeHint().width(), whole + frame));
    // numberField capped the width at 70 pixels; the cap is lifted where the font makes the new
    // minimum wider than that.
    field->setMaximumWidth(std::max(field->maximumWidth(), field->minimumWidth()));
    return field;
}

// Stores values[i] as the data of entry i. Loading and saving go by this data and not by the
// entry's position, so values needs at least as many members as texts.
QComboBox* valueCombo(const QStringList& texts, const QList<int>& values, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    for (int i = 0; i < texts.size(); ++i)
        combo->addItem(texts[i], values[i]);
    return combo;
}

// The numbers 0 to n - 1, for lists whose stored value is the position: counting(5) gives 0, 1, 2,
// 3, 4.
QList<int> counting(int n)
{
    QList<int> values;
    for (int i = 0; i < n; ++i)
        values << i;
    return values;
}

/// A number field's value; values beyond the stored 32 bits are held at its edge.
int numberValue(const controls::vText* field)
{
    // Read as the box shows it: from 1,000 on the number is grouped, which a
    // plain conversion refuses, so every 1,000 days was taken for none.
    // A fraction still reads as no number at all.
    const auto number = DecimalNumber::parse(field->text().toString().trimmed());
    // Text that is no number gives 0, the same as a typed 0, so a caller cannot tell the two
    // apart.
    if (!number)
        return 0;
    const double n = number->toDouble();
    if (!std::isfinite(n) || n != std::trunc(n))
        return 0;
    // The clamp has to come before the cast, since converting a double outside the range of int is
    // undefined: 3,000,000,000 becomes 2,147,483,647.
    return int(std::clamp<double>(n, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

// No button is checked here, so no frame shows until load runs or a kind is clicked. The function
// day is kept and asked again whenever defaults are filled in, so they follow the date as it
// stands at that moment.
RecurrenceEditor::RecurrenceEditor(std::function<QDate()> day, QWidget* parent) : QGroupBox(parent), m_day(std::move(day))
{
    setObjectName(QStringLiteral("fraRecurrence"));
    auto* row = new QHBoxLayout(this);
    auto* options = new QVBoxLayout;
    const QStringList captions = {QStringLiteral("Daily"), QStringLiteral("Weekly"), QStringLiteral("Monthly"),
                                  QStringLiteral("Yearly")};
    for (int i = 0; i < 4; ++i) {
        optRecurrenceType[i] = new QRadioButton(captions[i], this);
        options->addWidget(optRecurrenceType[i]);
        // toggled also fires for the button that is switched off; acting on the one switched on
        // alone runs the method once for a change of kind.
        connect(optRecurrenceType[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                recurrenceTypeChosen(i);
        });
    }
    options->addStretch();
    row->addLayout(options);

    // One bit for each weekday in the order of weekdayNames(), with Sunday as bit 0: Sunday is 1,
    // Monday 2, Saturday 64. chkWeekdays and DayOfWeekMask use the same order.
    const QList<int> weekdayValues = {1, 2, 4, 8, 16, 32, 64};

    fraDaily = new QGroupBox(QStringLiteral("Daily"), this);
    {
        auto* g = new QGridLayout(fraDaily);
        optDailyNthDay = new QRadioButton(QStringLiteral("Every"), fraDaily);
        vtDailyNDays = intervalField(fraDaily);
        optDailyWeekdays = new QRadioButton(QStringLiteral("Every weekday"), fraDaily);
        g->addWidget(optDailyNthDay, 0, 0);
        g->addWidget(vtDailyNDays, 0, 1);
        g->addWidget(new QLabel(QStringLiteral("days"), fraDaily), 0, 2);
        g->addWidget(optDailyWeekdays, 1, 0, 1, 3);
        g->setColumnStretch(3, 1);
        connect(optDailyNthDay, &QRadioButton::toggled, this, [this](bool on) { if (on) dailyFormChosen(); });
        connect(optDailyWeekdays, &QRadioButton::toggled, this, [this](bool on) { if (on) dailyFormChosen(); });
    }
    fraWeekly = new QGroupBox(QStringLiteral("Weekly"), this);
    {
        auto* g = new QGridLayout(fraWeekly);
        vtWeeklyNWeeks = intervalField(fraWeekly);
        g->addWidget(new QLabel(QStringLiteral("Recur every"), fraWeekly), 0, 0);
        g->addWidget(vtWeeklyNWeeks, 0, 1);
        g->addWidget(new QLabel(QStringLiteral("week(s) on"), fraWeekly), 0, 2);
        auto* days = new QGridLayout;
        for (int k = 0; k < 7; ++k) {
            // Box k stands for bit k of DayOfWeekMask, so the order of the boxes must not change
            // apart from load and save.
            chkWeekdays[k] = new QCheckBox(weekdayNames()[k], fraWeekly);
            // Four boxes to a row: k = 5 goes to row 1, column 1.
            days->addWidget(chkWeekdays[k], k / 4, k % 4);
        }
        g->addLayout(days, 1, 0, 1, 4);
        g->setColumnStretch(3, 1);
    }
    fraMonthly = new QGroupBox(QStringLiteral("Monthly"), this);
    {
        auto* g = new QGridLayout(fraMonthly);
        optMonthlyByDate = new QRadioButton(QStringLiteral("Day"), fraMonthly);
        vtMonthlyDate = numberField(fraMonthly);
        vtMonthlyDateInterval = intervalField(fraMonthly);
        g->addWidget(optMonthlyByDate, 0, 0);
        g->addWidget(vtMonthlyDate, 0, 1);
        g->addWidget(new QLabel(QStringLiteral("of every"), fraMonthly), 0, 2);
        g->addWidget(vtMonthlyDateInterval, 0, 3);
        g->addWidget(new QLabel(QStringLiteral("month(s)"), fraMonthly), 0, 4);
        optMonthlyByDay = new QRadioButton(QStringLiteral("The"), fraMonthly);
        // The entries carry 0 to 4, the form in which Instance is stored and in which
        // WeekOfMonth's result is looked up.
        cmbMonthlyInstance = valueCombo(instanceNames(), counting(5), fraMonthly);
        cmbMonthlyDayOfWeek = valueCombo(weekdayNames(), weekdayValues, fraMonthly);
        vtMontlyInterval = intervalField(fraMonthly);
        g->addWidget(optMonthlyByDay, 1, 0);
        g->addWidget(cmbMonthlyInstance, 1, 1);
        g->addWidget(cmbMonthlyDayOfWeek, 1, 2);
        g->addWidget(new QLabel(QStringLiteral("of every"), fraMonthly), 1, 3);
        g->addWidget(vtMontlyInterval, 1, 4);
        g->addWidget(new QLabel(QStringLiteral("month(s)"), fraMonthly), 1, 5);
        connect(optMonthlyByDate, &QRadioButton::toggled, this, [this](bool on) { if (on) monthlyFormChosen(); });
        connect(optMonthlyByDay, &QRadioButton::toggled, this, [this](bool on) { if (on) monthlyFormChosen(); });
    }
    fraYearly = new QGroupBox(QStringLiteral("Yearly"), this);
    {
        auto* g = new QGridLayout(fraYearly);
        optYearlyByDate = new QRadioButton(fraYearly);
        // Months are stored from 0, so January is 0 and December 11, one less than QDate's month.
        cmbYearlyMonthByDate = valueCombo(monthNames(), counting(12), fraYearly);
        vtYearlyDayOfMonth = numberField(fraYearly);
        vtYearlyDateInterval = intervalField(fraYearly);
        g->addWidget(optYearlyByDate, 0, 0);
        g->addWidget(cmbYearlyMonthByDate, 0, 1);
        g->addWidget(vtYearlyDayOfMonth, 0, 2);
        g->addWidget(new QLabel(QStringLiteral("of every"), fraYearly), 0, 3);
        g->addWidget(vtYearlyDateInterval, 0, 4);
        g->addWidget(new QLabel(QStringLiteral("year(s)"), fraYearly), 0, 5);
        optYearlyByDay = new QRadioButton(QStringLiteral("The"), fraYearly);
        cmbYearlyInstance = valueCombo(instanceNames(), counting(5), fraYearly);
        cmbYearlyDayOfWeek = valueCombo(weekdayNames(), weekdayValues, fraYearly);
        cmbYearlyMonthByDay = valueCombo(monthNames(), counting(12), fraYearly);
        g->addWidget(optYearlyByDay, 1, 0);
        g->addWidget(cmbYearlyInstance, 1, 1);
        g->addWidget(cmbYearlyDayOfWeek, 1, 2);
        g->addWidget(new QLabel(QStringLiteral("of"), fraYearly), 1, 3);
        g->addWidget(cmbYearlyMonthByDay, 1, 4);
        connect(optYearlyByDate, &QRadioButton::toggled, this, [this](bool on) { if (on) yearlyFormChosen(); });
        connect(optYearlyByDay, &QRadioButton::toggled, this, [this](bool on) { if (on) yearlyFormChosen(); });
    }
    // Each set of options is one exclusive group: a click on the chosen
    // option keeps it chosen.
    exclusive(this, {optRecurrenceType[0], optRecurrenceType[1], optRecurrenceType[2], optRecurrenceType[3]});
    exclusive(this, {optDailyNthDay, optDailyWeekdays});
    exclusive(this, {optMonthlyByDate, optMonthlyByDay});
    exclusive(this, {optYearlyByDate, optYearlyByDay});
    // All four share the row with equal stretch; as one shows at a time, it gets the whole width
    // beside the options.
    for (QGroupBox* f : {fraDaily, fraWeekly, fraMonthly, fraYearly}) {
        row->addWidget(f, 1);
        f->hide();
    }
}

void RecurrenceEditor::load(const ReminderRec& rec)
{
    // Raised before the first button is checked, because setChecked runs the connected methods at
    // once and they would write the day's defaults into the boxes.
    m_loading = true;
    optRecurrenceType[DailyOption]->setChecked(true);
    // setChecked sends no signal when Daily is the chosen kind already; the direct call puts the
    // frames in step in either case.
    recurrenceTypeChosen(DailyOption);
    optDailyNthDay->setChecked(true);
    for (QComboBox* c : {cmbMonthlyInstance, cmbMonthlyDayOfWeek, cmbYearlyInstance, cmbYearlyDayOfWeek,
                         cmbYearlyMonthByDate, cmbYearlyMonthByDay})
        c->setCurrentIndex(0);
    // For an activity that does not recur, whatever pattern fields the record holds are not looked
    // at.
    if (rec.IsRecurring)
        loadPattern(rec);
    // From here on a click on a kind or form fills in its defaults again.
    m_loading = false;
}

// Called from load, with m_loading set. Each case checks the kind, then its form if it has
// several, then fills in the values; the form's method is called last to settle which boxes are
// enabled, whether or not the checks sent a signal.
void RecurrenceEditor::loadPattern(const ReminderRec& rec)
{
    switch (activities::RecurrenceType(rec.RecurrenceType)) {
    case activities::RecurrenceType::Daily:
        optRecurrenceType[DailyOption]->setChecked(true);
        // The mask alone tells the two daily forms apart: with any weekday bit set it is the
        // weekday form, and the interval is not shown.
        if (rec.DayOfWeekMask != 0) {
            optDailyWeekdays->setChecked(true);
        } else {
            optDailyNthDay->setChecked(true);
            vtDailyNDays->setText(rec.Interval);
        }
        dailyFormChosen();
        break;
    case activities::RecurrenceType::Weekly:
        optRecurrenceType[WeeklyOption]->setChecked(true);
        vtWeeklyNWeeks->setText(rec.Interval);
        // Bit k belongs to box k: a mask of 42, which is 2 + 8 + 32, checks boxes 1, 3 and 5,
        // Monday, Wednesday and Friday.
        for (int k = 0; k < 7; ++k)
            chkWeekdays[k]->setChecked((rec.DayOfWeekMask & (1 << k)) != 0);
        break;
    case activities::RecurrenceType::MonthlyByWeekday:
        optRecurrenceType[MonthlyOption]->setChecked(true);
        optMonthlyByDay->setChecked(true);
        selectByItemData(cmbMonthlyInstance, rec.Instance);
        // The entries hold one bit each, so a mask of several days, such as 6, matches none of
        // them and the first day is shown.
        selectByItemData(cmbMonthlyDayOfWeek, rec.DayOfWeekMask);
        vtMontlyInterval->setText(rec.Interval);
        monthlyFormChosen();
        break;
    case activities::RecurrenceType::MonthlyByDay:
        optRecurrenceType[MonthlyOption]->setChecked(true);
        optMonthlyByDate->setChecked(true);
        vtMonthlyDate->setText(rec.DayOfMonth);
        vtMonthlyDateInterval->setText(rec.Interval);
        monthlyFormChosen();
        break;
    case activities::RecurrenceType::YearlyByDate:
        optRecurrenceType[YearlyOption]->setChecked(true);
        optYearlyByDate->setChecked(true);
        selectByItemData(cmbYearlyMonthByDate, rec.MonthOfYear);
        vtYearlyDayOfMonth->setText(rec.DayOfMonth);
        vtYearlyDateInterval->setText(rec.Interval);
        yearlyFormChosen();
        break;
    case activities::RecurrenceType::YearlyByWeekday:
        optRecurrenceType[YearlyOption]->setChecked(true);
        optYearlyByDay->setChecked(true);
        selectByItemData(cmbYearlyInstance, rec.Instance);
        selectByItemData(cmbYearlyDayOfWeek, rec.DayOfWeekMask);
        selectByItemData(cmbYearlyMonthByDay, rec.MonthOfYear);
        yearlyFormChosen();
        break;
    // An unknown kind leaves the daily form that load has just chosen.
    default:
        break;
    }
}

// Writes the fields of the chosen form over those of rec and leaves others as they were: a monthly
// pattern, for one, does not touch MonthOfYear. Readers must therefore go by RecurrenceType first.
// Nothing is refused here; an interval that is no number goes into rec as 0.
void RecurrenceEditor::save(ReminderRec& rec) const
{
    if (optRecurrenceType[DailyOption]->isChecked()) {
        rec.RecurrenceType = int(activities::RecurrenceType::Daily);
        if (optDailyWeekdays->isChecked()) {
            // 2 + 4 + 8 + 16 + 32, Monday to Friday, with Sunday at bit 0.
            rec.DayOfWeekMask = 62;
        } else {
            rec.Interval = numberValue(vtDailyNDays);
            // The zero marks the form of every n days. A mask left over from an earlier pattern
            // would make loadPattern show the weekday form instead.
            rec.DayOfWeekMask = 0;
        }
    } else if (optRecurrenceType[WeeklyOption]->isChecked()) {
        rec.RecurrenceType = int(activities::RecurrenceType::Weekly);
        rec.Interval = numberValue(vtWeeklyNWeeks);
        // Monday and Wednesday checked give 2 | 8 = 10; with no box checked the mask stays 0.
        int mask = 0;
        for (int k = 0; k < 7; ++k)
            if (chkWeekdays[k]->isChecked())
                mask |= 1 << k;
        rec.DayOfWeekMask = mask;
    } else if (optRecurrenceType[MonthlyOption]->isChecked()) {
        if (optMonthlyByDay->isChecked()) {
            rec.RecurrenceType = int(activities::RecurrenceType::MonthlyByWeekday);
            rec.Instance = cmbMonthlyInstance->currentData().toInt();
            rec.DayOfWeekMask = cmbMonthlyDayOfWeek->currentData().toInt();
            rec.Interval = numberValue(vtMontlyInterval);
        } else {
            rec.RecurrenceType = int(activities::RecurrenceType::MonthlyByDay);
            rec.DayOfMonth = numberValue(vtMonthlyDate);
            rec.Interval = numberValue(vtMonthlyDateInterval);
        }
    } else if (optRecurrenceType[YearlyOption]->isChecked()) {
        if (optYearlyByDay->isChecked()) {
            rec.RecurrenceType = int(activities::RecurrenceType::YearlyByWeekday);
            rec.Instance = cmbYearlyInstance->currentData().toInt();
            rec.DayOfWeekMask = cmbYearlyDayOfWeek->currentData().toInt();
            rec.MonthOfYear = cmbYearlyMonthByDay->currentData().toInt();
        } else {
            rec.RecurrenceType = int(activities::RecurrenceType::YearlyByDate);
            rec.MonthOfYear = cmbYearlyMonthByDate->currentData().toInt();
            rec.DayOfMonth = numberValue(vtYearlyDayOfMonth);
            rec.Interval = numberValue(vtYearlyDateInterval);
        }
    }
}

// Goes by the chosen kind, and for a monthly interval by the form as well, since each monthly form
// has an interval box of its own. A fault the chosen kind has no box for, such as a day of the
// month in a weekly pattern, leaves the switch and gives the panel.
QWidget* RecurrenceEditor::boxOf(PatternFault fault)
{
    const bool monthly = optRecurrenceType[MonthlyOption]->isChecked();
    const bool yearly = optRecurrenceType[YearlyOption]->isChecked();
    switch (fault) {
    case PatternFault::Interval:
        if (optRecurrenceType[DailyOption]->isChecked())
            return vtDailyNDays;
        if (optRecurrenceType[WeeklyOption]->isChecked())
            return vtWeeklyNWeeks;
        if (monthly)
            return optMonthlyByDay->isChecked() ? vtMontlyInterval : vtMonthlyDateInterval;
        if (yearly)
            return vtYearlyDateInterval;
        break;
    case PatternFault::DayOfMonth:
        if (monthly)
            return vtMonthlyDate;
        if (yearly)
            return vtYearlyDayOfMonth;
        break;
    case PatternFault::Weekdays: return chkWeekdays[0];
    case PatternFault::None: break;
    }
    return this;
}

void RecurrenceEditor::recurrenceTypeChosen(int type)
{
    fraDaily->setVisible(type == DailyOption);
    fraWeekly->setVisible(type == WeeklyOption);
    fraMonthly->setVisible(type == MonthlyOption);
    fraYearly->setVisible(type == YearlyOption);
    // Tested after the frames are switched, because a loaded pattern needs its frame shown too;
    // just the defaults below are held back.
    if (m_loading)
        return;
    const QDate day = m_day();
    switch (type) {
    case DailyOption:
        // If this form was checked already, no signal comes and the direct call below is what
        // refills the boxes. If it was not, the method runs twice with the same result.
        optDailyNthDay->setChecked(true);
        dailyFormChosen();
        break;
    case WeeklyOption:
        vtWeeklyNWeeks->setText(1);
        // QDate counts Monday as 1 to Sunday as 7. The remainder by 7 turns Sunday into 0 and
        // leaves the others: for a Wednesday, 3, box 3 is checked and the other six are cleared.
        for (int k = 0; k < 7; ++k)
            chkWeekdays[k]->setChecked(k == day.dayOfWeek() % 7);
        break;
    case MonthlyOption:
        optMonthlyByDate->setChecked(true);
        monthlyFormChosen();
        break;
    case YearlyOption:
        optYearlyByDate->setChecked(true);
        yearlyFormChosen();
        break;
    default:
        break;
    }
}

void RecurrenceEditor::dailyFormChosen()
{
    // The interval belongs to the form of every n days. For the weekday form its box is disabled
    // but keeps its text; coming back to the first form by a click sets it to 1 again.
    const bool every = optDailyNthDay->isChecked();
    vtDailyNDays->setFieldEnabled(every);
    if (every && !m_loading)
        vtDailyNDays->setText(1);
}

void RecurrenceEditor::monthlyFormChosen()
{
    // One row of boxes is enabled and the other disabled. The disabled row keeps its values, which
    // does no harm, as save reads the row of the checked form.
    const bool byDate = optMonthlyByDate->isChecked();
    vtMonthlyDate->setFieldEnabled(byDate);
    vtMonthlyDateInterval->setFieldEnabled(byDate);
    cmbMonthlyInstance->setEnabled(!byDate);
    cmbMonthlyDayOfWeek->setEnabled(!byDate);
    vtMontlyInterval->setFieldEnabled(!byDate);
    // The enabling above must also happen during a load; from here on come the defaults, which
    // would overwrite the record's values.
    if (m_loading)
        return;
    const QDate day = m_day();
    if (byDate) {
        vtMonthlyDate->setText(day.day());
        vtMonthlyDateInterval->setText(1);
    } else {
        // The week of the date entered, not of today.
        selectByItemData(cmbMonthlyInstance, WeekOfMonth(day));
        // The entries hold masks, so the weekday is shifted into its bit: a Thursday, 4, gives 16,
        // and a Sunday, 7 % 7 = 0, gives 1.
        selectByItemData(cmbMonthlyDayOfWeek, 1 << (day.dayOfWeek() % 7));
        vtMontlyInterval->setText(1);
    }
}

// Works like monthlyFormChosen: enable the boxes of the checked form, stop there during a load,
// else fill them from the entered date.
void RecurrenceEditor::yearlyFormChosen()
{
    const bool byDate = optYearlyByDate->isChecked();
    cmbYearlyMonthByDate->setEnabled(byDate);
    vtYearlyDayOfMonth->setFieldEnabled(byDate);
    vtYearlyDateInterval->setFieldEnabled(byDate);
    cmbYearlyInstance->setEnabled(!byDate);
    cmbYearlyDayOfWeek->setEnabled(!byDate);
    cmbYearlyMonthByDay->setEnabled(!byDate);
    if (m_loading)
        return;
    const QDate day = m_day();
    if (byDate) {
        // From QDate's 1 to 12 to the stored 0 to 11: a day of 17 March selects the entry with 2
        // and puts 17 in the day box.
        selectByItemData(cmbYearlyMonthByDate, day.month() - 1);
        vtYearlyDayOfMonth->setText(day.day());
        vtYearlyDateInterval->setText(1);
    } else {
        selectByItemData(cmbYearlyInstance, WeekOfMonth(day));
        selectByItemData(cmbYearlyDayOfWeek, 1 << (day.dayOfWeek() % 7));
        selectByItemData(cmbYearlyMonthByDay, day.month() - 1);
    }
}

} // namespace tavrell::activities
