#pragma once

#include "activities/ActivityEdit.h"
#include "activities/ActivityEditorRules.h"

#include <QDate>
#include <QGroupBox>
#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QRadioButton;

namespace tavrell::controls {
class vText;
} // namespace tavrell::controls

namespace tavrell::activities {

/// The pattern of a recurring activity as the activity editor's Recurrence
/// tab shows it: daily, weekly, monthly or yearly, each with its forms (every
/// n days or every weekday; n weeks on chosen days; a day of the month or the
/// n-th weekday; a date or the n-th weekday of a month). Choosing a kind or a
/// form the user did not load fills it from the editor's entered date
/// (`day`), so the series starts where the user put it.
///
/// It reads and writes only the pattern's fields of a record; whether the
/// activity recurs, and its series dates, stay with the dialog.
class RecurrenceEditor : public QGroupBox {
    Q_OBJECT
public:
    RecurrenceEditor(std::function<QDate()> day, QWidget* parent = nullptr);

    /// Shows the pattern of `rec`: a daily one of every day unless it recurs.
    void load(const ReminderRec& rec);
    /// Writes the chosen pattern into `rec` (type, interval, days, instance, month).
    void save(ReminderRec& rec) const;
    /// The box of the chosen form that holds `fault`, where the user mends a
    /// refused pattern: its interval, its day of the month, its first
    /// weekday; the panel itself for none.
    QWidget* boxOf(PatternFault fault);

    std::array<QRadioButton*, 4> optRecurrenceType{};  ///< "Daily", "Weekly", "Monthly", "Yearly"
    QGroupBox* fraDaily;
    QGroupBox* fraWeekly;
    QGroupBox* fraMonthly;
    QGroupBox* fraYearly;
    QRadioButton* optDailyNthDay;
    QRadioButton* optDailyWeekdays;
    controls::vText* vtDailyNDays;
    controls::vText* vtWeeklyNWeeks;
    std::array<QCheckBox*, 7> chkWeekdays{};
    QRadioButton* optMonthlyByDay;
    QComboBox* cmbMonthlyInstance;
    QComboBox* cmbMonthlyDayOfWeek;
    controls::vText* vtMontlyInterval;
    QRadioButton* optMonthlyByDate;
    controls::vText* vtMonthlyDate;
    controls::vText* vtMonthlyDateInterval;
    QRadioButton* optYearlyByDate;
    QComboBox* cmbYearlyMonthByDate;
    controls::vText* vtYearlyDayOfMonth;
    controls::vText* vtYearlyDateInterval;
    QRadioButton* optYearlyByDay;
    QComboBox* cmbYearlyInstance;
    QComboBox* cmbYearlyDayOfWeek;
    QComboBox* cmbYearlyMonthByDay;

private:
    void recurrenceTypeChosen(int type);
    void dailyFormChosen();
    void monthlyFormChosen();
    void yearlyFormChosen();
    void loadPattern(const ReminderRec& rec);

    std::function<QDate()> m_day;
    /// While a record is shown the forms keep its values rather than the day's.
    bool m_loading = false;
};

} // namespace tavrell::activities
