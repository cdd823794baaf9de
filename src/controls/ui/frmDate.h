#pragma once

#include <QDialog>
#include <QVariant>

class QCalendarWidget;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QListWidget;
class QPushButton;

namespace tavrell {
class OptionsStore;
}
namespace tavrell::controls {

class vText;

/// The dialog a date or time field's button opens. In date mode: a month
/// calendar and a "date from today" calculator (a count of days, weeks,
/// months or years, with the two weekend rules, which are remembered per
/// user); in time mode: the day's schedule slots.
///
/// Used for one pick: set `bIsDate` and `vDate` or `vTime`, call `ReSetDate`
/// or `ResetTime`, `exec()`, read `vDate` or `vTime`. Every way of closing
/// leaves the result in them; Cancel leaves what came in.
class frmDate : public QDialog {
    Q_OBJECT
public:
    explicit frmDate(QWidget* parent = nullptr);
    ~frmDate() override;

    /// In: the field's text (a valid date preselects the calendar); out: the chosen date.
    QVariant vDate;
    /// In: the field's time as a date-time, or unset; out: the chosen time,
    /// or 0 when no slot was chosen.
    QVariant vTime;
    bool bIsDate = true;

    /// The calendar on `vDate` when it is a date, else on today.
    void ReSetDate();
    /// Fills the slot list from the day start and end options and selects
    /// the slot of `vTime` (the first slot when `vTime` is not a time).
    /// Returns false when the day start or end cannot be read as a time.
    bool ResetTime();

    /// Where the weekend rules and the day's hours are read and saved; the
    /// session's options store unless set (tests use a store of their own).
    static void setOptionsStore(OptionsStore* store);

    QCalendarWidget* calendar() const { return MonthView1; }
    QListWidget* timeList() const { return lstTimes; }
    vText* countBox() const { return txtNum; }
    QComboBox* unitList() const { return cmbWhich; }
    QCheckBox* weekendBox() const { return chkWeekend; }
    QCheckBox* weekdayBox() const { return chkWeekday; }
    QPushButton* enterButton() const { return cmdEnter; }
    QPushButton* goToButton() const { return cmdApply; }
    QPushButton* todayButton() const { return cmdToday; }
    QPushButton* cancelButton() const { return cmdCancel; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void load();
    bool dateFromToday(QDate* result);
    void chooseSlot();

    QCalendarWidget* MonthView1;
    QListWidget* lstTimes;
    QPushButton* cmdCancel;
    QPushButton* cmdToday;
    QGroupBox* frame;
    vText* txtNum;
    QComboBox* cmbWhich;
    QPushButton* cmdEnter;
    QPushButton* cmdApply;
    QCheckBox* chkWeekend;
    QCheckBox* chkWeekday;
    bool m_loaded = false;
};

} // namespace tavrell::controls
