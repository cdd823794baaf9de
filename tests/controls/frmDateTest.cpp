/*
 * Opens the date and time picker, works it by key presses and clicks, and checks the value it
 * leaves in vDate or vTime. A test sets the mode and the starting value first, then calls
 * ReSetDate or ResetTime, then shows the dialog. The count, the unit and the two check boxes
 * together give a date, which Enter hands back and Go To merely shows in the calendar. The slot
 * length and the options store reach the dialog from outside and outlast it, so the tests that
 * change them put them back.
 */
#include "controls/ui/frmDate.h"
#include "controls/ui/vText.h"
#include "foundation/DateMath.h"
#include "foundation/DBase.h"
#include "foundation/Options.h"
#include "support/WidgetFixture.h"
#include "support/DbFixture.h"
#include "support/ScriptedMessages.h"
#include "support/UsLocale.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTableView>
#include <QTest>

using namespace tavrell;
using namespace tavrell::controls;

namespace {

// Dates and times are typed and compared in US form, such as 7/5/2006 for 5 July 2006 and 08:00
// AM, hence the US locale base.
class DatePicker : public test::UsLocaleTest {
protected:
    // Shows a date-mode dialog as the field's picker does.
    std::unique_ptr<frmDate> openDate(const QVariant& text)
    {
        auto dialog = std::make_unique<frmDate>();
        dialog->bIsDate = true;
        dialog->vDate = text;
        // The mode and the text have to be in place before this call and the call before showing:
        // it is what turns 7/5/2006 into the day selected in the calendar.
        dialog->ReSetDate();
        EXPECT_TRUE(test::showActive(dialog.get()));
        return dialog;
    }

    // The time-mode counterpart of openDate. An empty variant stands for an empty field, for which
    // the list selects its first slot.
    std::unique_ptr<frmDate> openTime(const QVariant& time)
    {
        auto dialog = std::make_unique<frmDate>();
        dialog->bIsDate = false;
        dialog->vTime = time;
        // ResetTime answers false when the day's hours cannot be read, as
        // DayHoursComeFromTheOptions shows; here they must be readable.
        EXPECT_TRUE(dialog->ResetTime());
        EXPECT_TRUE(test::showActive(dialog.get()));
        return dialog;
    }

    // Types key by key, so the box handles the count as it would a user's. An empty count sends no
    // keys and leaves the box cleared.
    static void typeCount(frmDate& dialog, const QString& count)
    {
        QLineEdit* box = dialog.countBox()->field();
        box->setFocus();
        box->clear();
        QTest::keyClicks(box, count);
    }
};

} // namespace

TEST_F(DatePicker, CountsFromToday)
{
    const QDateTime now = QDateTime::currentDateTime();
    struct Case { const char* name; QString count; int unit; bool weekend; bool weekday; QDate expected; };
    // The unit is the row of the unit list: 0 days, 1 weeks, 2 months, 3 years. So "-1" with unit
    // 1 is seven days back. With the weekend box off, days are counted as working days; with the
    // weekday box on, AddDateInterval is given the same flag to work out the expected date.
    const Case cases[] = {
        {"ten working days", "10", 0, false, false, AddWorkdays(now, 10).date()},
        {"ten calendar days", "10", 0, true, false, now.date().addDays(10)},
        {"a month", "1", 2, true, false, now.date().addMonths(1)},
        {"a week back", "-1", 1, true, false, now.date().addDays(-7)},
        {"empty count is today", "", 0, true, true, AddDateInterval(now, 0, 0, true, true).date()},
        {"two years to a weekday", "2", 3, true, true, AddDateInterval(now, 3, 2, true, true).date()},
    };
    for (const Case& c : cases) {
        auto dialog = openDate(QString());
        dialog->unitList()->setCurrentIndex(c.unit);
        dialog->weekendBox()->setChecked(c.weekend);
        dialog->weekdayBox()->setChecked(c.weekday);
        typeCount(*dialog, c.count);
        // Return in the count box must do what the Enter button does: calculate, accept and close.
        QTest::keyClick(dialog->countBox()->field(), Qt::Key_Return);
        EXPECT_EQ(dialog->result(), QDialog::Accepted) << c.name;
        EXPECT_EQ(dialog->vDate.toDate(), c.expected) << c.name;
    }
}

TEST_F(DatePicker, GoToMovesTheCalendarOnly)
{
    auto dialog = openDate("7/5/2006");
    EXPECT_EQ(dialog->calendar()->selectedDate(), QDate(2006, 7, 5));
    dialog->weekendBox()->setChecked(true);
    // Weekends are counted and the weekday rule is off, so three days ahead is today plus 3 on
    // whichever day the test runs.
    dialog->weekdayBox()->setChecked(false);
    typeCount(*dialog, "3");
    QTest::mouseClick(dialog->goToButton(), Qt::LeftButton);
    EXPECT_TRUE(dialog->isVisible());
    const QDate target = QDate::currentDate().addDays(3);
    EXPECT_EQ(dialog->calendar()->selectedDate(), target);
    // The day grid of a QCalendarWidget is a table view inside it; Return goes there, as it does
    // when the user has the focus on a day. This hands back the day Go To selected.
    QTest::keyClick(dialog->calendar()->findChild<QTableView*>(), Qt::Key_Return);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->vDate.toDate(), target);
}

// The count is a 16-bit number: one past its range is refused, and said,
// where a click on Enter that does nothing left the user guessing.
TEST_F(DatePicker, ACountPastTheRangeIsRefusedWithItsLimits)
{
    test::ScriptedMessages messages;
    auto dialog = openDate("7/5/2006");
    typeCount(*dialog, "40000");
    QTest::mouseClick(dialog->enterButton(), Qt::LeftButton);
    EXPECT_TRUE(dialog->isVisible());
    // A refused count leaves the opening text in vDate, so the caller still has its old value.
    EXPECT_EQ(dialog->vDate.toString(), "7/5/2006");
    EXPECT_EQ(messages.texts(), QStringList({"Number must be between -32768 and 32767."}));
    typeCount(*dialog, "-40000");
    QTest::keyClick(dialog->countBox()->field(), Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible());
    // The list was not cleared after the first refusal, so two texts mean one message for each
    // attempt, by the button and by Return.
    EXPECT_EQ(messages.texts().size(), 2);
}

// A count of years within the 16-bit range can still reach past the years a
// date field takes: the calendar held its last day, and Enter handed back
// 12/31/9999 for 30,000 years ahead as if it had been counted.
TEST_F(DatePicker, ADatePastTheYearsADateTakesIsRefused)
{
    struct Case { const char* name; QString count; bool enter; };
    const Case cases[] = {
        {"thirty thousand years ahead, Enter", "30000", true},
        {"three thousand years back, Enter", "-3000", true},
        {"thirty thousand years ahead, Go To", "30000", false},
        {"three thousand years back, Go To", "-3000", false},
    };
    for (const Case& c : cases) {
        test::ScriptedMessages messages;
        auto dialog = openDate("7/5/2006");
        // Row 3 is years. 30000 and -3000 both fit in 16 bits, so the range check on the count
        // lets them through and the check on the resulting date has to stop them.
        dialog->unitList()->setCurrentIndex(3);
        typeCount(*dialog, c.count);
        QTest::mouseClick(c.enter ? dialog->enterButton() : dialog->goToButton(), Qt::LeftButton);
        EXPECT_TRUE(dialog->isVisible()) << c.name;
        EXPECT_EQ(dialog->vDate.toString(), "7/5/2006") << c.name;
        EXPECT_EQ(dialog->calendar()->selectedDate(), QDate(2006, 7, 5)) << c.name;
        EXPECT_EQ(messages.texts(), QStringList({"The date calculated must be between 1/1/0100 and 12/31/9999."}))
            << c.name;
    }
    // Within the years the count is taken as ever.
    auto dialog = openDate(QString());
    dialog->unitList()->setCurrentIndex(3);
    // Without the weekday rule the result is exactly 2000 years on, with no move off a weekend.
    dialog->weekdayBox()->setChecked(false);
    typeCount(*dialog, "2000");
    QTest::mouseClick(dialog->enterButton(), Qt::LeftButton);
    EXPECT_EQ(dialog->vDate.toDate(), QDate::currentDate().addYears(2000));
}

// The box is narrow beside the unit list, yet shows the widest count whole:
// "-32,768" cut to "32,76" reads as another number.
TEST_F(DatePicker, TheCountBoxShowsTheWidestCountWhole)
{
    auto dialog = openDate(QString());
    QLineEdit* box = dialog->countBox()->field();
    typeCount(*dialog, "-32768");
    // Check puts the typed count in its final form, adding the thousands separator. The widest
    // case has a sign, five digits and a comma, and measuring makes sense only once that text is
    // in the box.
    dialog->countBox()->Check();
    ASSERT_EQ(box->text(), "-32,768");
    // The option is filled as a line edit fills its own, so the style answers with the room left
    // inside the frame rather than the full width of the widget.
    QStyleOptionFrame option;
    option.initFrom(box);
    option.rect = box->rect();
    option.lineWidth = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box);
    const QRect contents = box->style()->subElementRect(QStyle::SE_LineEditContents, &option, box);
    // The 4 pixels taken off are the margin of two that QLineEdit keeps on either side of its
    // text.
    EXPECT_GE(contents.width() - 4, box->fontMetrics().horizontalAdvance(box->text()));
}

TEST_F(DatePicker, TodayAndCancel)
{
    auto dialog = openDate("7/5/2006");
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(dialog->vDate.toString(), "7/5/2006");

    dialog = openDate("7/5/2006");
    QTest::mouseClick(dialog->todayButton(), Qt::LeftButton);
    // Today replaces the opening text by a value that converts to a date and time, hence the
    // detour through toDateTime.
    EXPECT_EQ(dialog->vDate.toDateTime().date(), QDate::currentDate());
}

TEST_F(DatePicker, TimeSlotsOfTheDay)
{
    auto dialog = openTime(QVariant());
    QListWidget* list = dialog->timeList();
    // From 8:00 AM to 5:00 PM in steps of 30 minutes is 18 steps, and both ends are listed: 19
    // rows.
    ASSERT_EQ(list->count(), 19);
    EXPECT_EQ(list->item(0)->text(), "08:00 AM");
    EXPECT_EQ(list->item(18)->text(), "05:00 PM");
    EXPECT_EQ(list->currentRow(), 0) << "an empty field selects the day start";
    EXPECT_EQ(dialog->todayButton()->text(), "&Now");
    EXPECT_FALSE(dialog->calendar()->isVisible());
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(dialog->vTime.toDateTime().time(), QTime(8, 0));

    // 10:10 lies between two slots, so no row is selected, and Return without a selection gives
    // the number 0 instead of a time.
    dialog = openTime(QDateTime(QDate(2006, 7, 5), QTime(10, 10)));
    EXPECT_TRUE(dialog->timeList()->selectedItems().isEmpty());
    QTest::keyClick(dialog->timeList(), Qt::Key_Return);
    EXPECT_EQ(dialog->vTime, QVariant(0));

    const QTime before = QTime::currentTime();
    dialog = openTime(QVariant());
    QTest::mouseClick(dialog->todayButton(), Qt::LeftButton);
    // The second of slack allows for a time without its fraction: 10:00:05 would otherwise compare
    // as earlier than 10:00:05.700.
    EXPECT_GE(dialog->vTime.toDateTime().time(), before.addSecs(-1)) << "the present time, not a slot";
}

// The interval is stored as any number of minutes the office typed; one
// longer than the day lists the day's start alone, also where its
// milliseconds no longer fit in 32 bits.
TEST_F(DatePicker, AnIntervalLongerThanTheDayListsTheDayStartAlone)
{
    // 35791 minutes are 2,147,460,000 ms, just under the 32-bit limit of 2,147,483,647; 35792 are
    // 2,147,520,000, just over it.
    for (int minutes : {35791, 35792, 100000, 2147483646}) {
        SetSlotMinutes(minutes);
        auto dialog = openTime(QVariant());
        QListWidget* list = dialog->timeList();
        ASSERT_EQ(list->count(), 1) << minutes;
        EXPECT_EQ(list->item(0)->text(), "08:00 AM") << minutes;
    }
    // The slot length is not part of the dialog; TimeSlotsOfTheDay counts on 30 minutes.
    SetSlotMinutes(30);
}

namespace {

// Runs the dialog with a real options store for user 7. The dialog gets a bare pointer to it,
// while the fixture keeps the ownership.
class PickerOptions : public test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        store = std::make_unique<OptionsStore>(db());
        store->LoadOptions(7);
        frmDate::setOptionsStore(store.get());
    }
    void TearDown() override
    {
        // The dialog class must let go of the store before it is destroyed, and the store goes
        // before the database it was built on.
        frmDate::setOptionsStore(nullptr);
        store.reset();
        DbTest::TearDown();
    }
    std::unique_ptr<OptionsStore> store;
};

} // namespace

TAVRELL_BOTH_ENGINES(PickerOptions);

// Each dialog lives in its own block, so the second can learn of the cleared box only through the
// options. It runs in time mode, which shows that both modes share the rules.
TEST_P(PickerOptions, WeekendRulesAreRememberedPerUser)
{
    {
        frmDate dialog;
        dialog.ReSetDate();
        EXPECT_TRUE(dialog.weekendBox()->isChecked());
        EXPECT_TRUE(dialog.weekdayBox()->isChecked());
        dialog.weekendBox()->setChecked(false);
    }
    {
        frmDate dialog;
        dialog.bIsDate = false;
        dialog.ResetTime();
        EXPECT_FALSE(dialog.weekendBox()->isChecked());
        EXPECT_TRUE(dialog.weekdayBox()->isChecked());
    }
    // A second store on the same database, loaded for user 8, gets the default passed in, 1, and
    // not what user 7 left.
    OptionsStore other(db());
    other.LoadOptions(8);
    EXPECT_EQ(other.GetOption(13, "Planner", 1).toInt(), 1) << "another user keeps the default";
}

TEST_P(PickerOptions, DayHoursComeFromTheOptions)
{
    store->SaveOption(11, "Options", "9:00 AM");
    store->SaveOption(12, "Options", "10:00 AM");
    // Options 11 and 12 hold the day's start and end. 9:00 to 10:00 in steps of 15 minutes gives
    // 9:00, 9:15, 9:30, 9:45 and 10:00: five rows.
    SetSlotMinutes(15);
    frmDate dialog;
    dialog.bIsDate = false;
    ASSERT_TRUE(dialog.ResetTime());
    EXPECT_EQ(dialog.timeList()->count(), 5);
    SetSlotMinutes(30);

    // A start that is no time makes ResetTime fail and leaves the list empty, rather than falling
    // back on other hours.
    store->SaveOption(11, "Options", "breakfast");
    frmDate broken;
    broken.bIsDate = false;
    EXPECT_FALSE(broken.ResetTime());
    EXPECT_EQ(broken.timeList()->count(), 0);
}
