/*
 * Checks date arithmetic, blank detection and the reading and showing of dates, mostly by running
 * tables of named cases through one loop. The arithmetic tables build start and expected result
 * with the same helper, so both carry one time of day and a lost time shows as a difference.
 * Reading and showing follow the default locale, and two tests change it to see both directions
 * move together. The last tests set a time zone first and build their local times afterwards,
 * because whether a local time exists depends on the zone in force.
 */
#include "foundation/DateMath.h"
#include "foundation/DateText.h"
#include "foundation/FieldFormat.h"
#include "support/LocalTimeZone.h"
#include "support/UsLocale.h"

using namespace tavrell;

namespace {

// The empty subclass gives these tests a suite name of their own while keeping the set-up of the
// base.
class DateMath : public test::UsLocaleTest {};

// A week of July 2006: Sunday the 2nd to Saturday the 8th.
QDateTime day(int d, int month = 7, int year = 2006)
{
    // A time other than midnight makes every comparison of whole values check as well that the
    // time of day was kept.
    return QDateTime(QDate(year, month, d), QTime(9, 15));
}

} // namespace

TEST_F(DateMath, AddsWorkingDays)
{
    // The count is a double because fractions are accepted and cut to whole days: 2.7 from Monday
    // the 3rd counts 2 and ends on Wednesday the 5th.
    struct Case { const char* name; QDateTime start; double count; QDateTime expected; };
    // Friday the 7th plus 6 takes five working days to Friday the 14th, and the sixth steps over
    // the weekend to Monday the 17th. From a weekend the first step lands on the nearest working
    // day in the direction of counting: Saturday the 8th plus 1 is Monday the 10th, Sunday the 9th
    // minus 1 is Friday the 7th. A count of zero moves nothing, not even off a Saturday.
    const Case cases[] = {
        {"friday +1", day(7), 1, day(10)},
        {"saturday +1", day(8), 1, day(10)},
        {"sunday +1", day(9), 1, day(10)},
        {"monday -1", day(10), -1, day(7)},
        {"sunday -1", day(9), -1, day(7)},
        {"friday +6", day(7), 6, day(17)},
        {"wednesday +5", day(5), 5, day(12)},
        {"monday -6", day(17), -6, day(7)},
        {"saturday +0 stays", day(8), 0, day(8)},
        {"fraction counts whole days", day(3), 2.7, day(5)},
        {"saturday +5 ends on friday", day(8), 5, day(14)},
    };
    for (const Case& c : cases) {
        const QDateTime got = AddWorkdays(c.start, c.count);
        // The case name has to be in the message, since all rows fail at the same place in the
        // source.
        EXPECT_EQ(got, c.expected) << c.name << ": got " << got.toString(Qt::ISODate).toStdString();
    }
}

TEST_F(DateMath, WorkdaysLeaveWhatIsNotADateAlone)
{
    // Text is handed back as it came, even when it would read as a date, so the result is still a
    // string.
    EXPECT_EQ(AddWorkdays(QVariant("7/7/2006"), QVariant(1)), QVariant("7/7/2006"));
    // A count that is no number leaves the date as it was.
    EXPECT_EQ(AddWorkdays(QVariant(QDate(2006, 7, 7)), QVariant("many")), QVariant(QDate(2006, 7, 7)));
    // A QDate goes in and a QDate is expected back, not a date with a time.
    EXPECT_EQ(AddWorkdays(QVariant(QDate(2006, 7, 7)), QVariant(1)), QVariant(QDate(2006, 7, 10)));
}

TEST_F(DateMath, AddsIntervals)
{
    // Units run from 0 for days through weeks and months to 3 for years. With weekend false only
    // working days are counted; with weekday true a result that falls on a weekend moves on to the
    // next working day.
    struct Case { const char* name; QDateTime start; int unit; int count; bool weekend; bool weekday; QDateTime expected; };
    // From Thursday the 6th, 3 calendar days end on Sunday the 9th, and the weekday flag moves
    // that to Monday the 10th; counting working days instead passes the 7th and 10th and ends on
    // the 11th. The move to a weekday may leave the month: 30 August plus a month is Saturday 30
    // September, which becomes Monday 2 October.
    const Case cases[] = {
        {"3 calendar days from thursday", day(6), 0, 3, true, false, day(9)},
        {"3 calendar days to next weekday", day(6), 0, 3, true, true, day(10)},
        {"3 working days from thursday", day(6), 0, 3, false, false, day(11)},
        {"2 weeks", day(6), 1, 2, true, false, day(20)},
        {"month clamps", day(31, 1, 2007), 2, 1, true, false, day(28, 2, 2007)},
        {"month clamps in a leap year", day(31, 1, 2008), 2, 1, true, false, day(29, 2, 2008)},
        {"month back", day(31, 3, 2007), 2, -1, true, false, day(28, 2, 2007)},
        {"month to weekday", day(30, 8, 2006), 2, 1, true, true, day(2, 10, 2006)},
        {"leap day plus a year", day(29, 2, 2008), 3, 1, true, false, day(28, 2, 2009)},
    };
    for (const Case& c : cases) {
        const QDateTime got = AddDateInterval(c.start, c.unit, c.count, c.weekend, c.weekday);
        EXPECT_EQ(got, c.expected) << c.name << ": got " << got.toString(Qt::ISODate).toStdString();
    }
    // An unknown unit gives an invalid value instead of the unchanged start, so a caller can tell
    // it from a real result.
    EXPECT_FALSE(AddDateInterval(day(6), 7, 1, true, true).isValid());
}

TEST_F(DateMath, AlignsToWeekday)
{
    const QDateTime wednesday = day(5);
    // Weekdays are numbered from Sunday as 1, so 2 is Monday. With a count of 0 the result stays
    // in the week of the start, even if that means going back, here from the 5th to the 3rd.
    EXPECT_EQ(AlignToWeekday(wednesday, 2, 0), day(3));
    EXPECT_EQ(AlignToWeekday(wednesday, 2, 1), day(17));
    // Monday of the start's week is the 3rd, and one week before that is 26 June, so the step back
    // may cross into another month.
    EXPECT_EQ(AlignToWeekday(wednesday, 2, -1), day(26, 6));
    EXPECT_EQ(AlignToWeekday(wednesday, 6, 0), day(7));
    EXPECT_EQ(AlignToWeekday(wednesday, 4, 1), day(12)) << "same weekday a week on";
}

TEST_F(DateMath, LeapYears)
{
    // The century years test the full Gregorian rule: 2000 divides by 400 and is a leap year,
    // while 1900 divides by 100 only and is not. A plain division by four would get 1900 wrong.
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_TRUE(IsLeapYear(2004));
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_FALSE(IsLeapYear(2006));
}

TEST_F(DateMath, BlankValues)
{
    struct Case { const char* name; QVariant value; bool blank; };
    // A time without a day counts as blank, whether it is a QTime or text, and so does the zero
    // date, 30 December 1899. The limit is exact: the following day is a real date. Text is not
    // trimmed first, so a single space is not blank.
    const Case cases[] = {
        {"empty", QVariant(), true},
        {"null", QVariant(QMetaType::fromType<QString>()), true},
        {"empty text", QString(""), true},
        {"zero date", QDate(1899, 12, 30), true},
        {"pure time", QVariant("10:30 AM"), true},
        {"time value", QTime(10, 30), true},
        {"single blank", QString(" "), false},
        {"day after the zero date", QDate(1899, 12, 31), false},
        {"a date", QDate(2006, 7, 5), false},
        {"a word", QString("x"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsBlankValue(c.value), c.blank) << c.name;
}

TEST_F(DateMath, ReadsDatesAsUsersTypeThem)
{
    // A text without a year is read into the current one, so that expected value has to be worked
    // out when the test runs.
    const int year = QDate::currentDate().year();
    struct Case { const char* name; QString text; QDateTime expected; };
    // A date without a time is read as midnight, and a time without a date is placed on
    // ZeroDate(). Two-digit years go to either century: 99 becomes 1999 and 05 becomes 2005.
    const Case cases[] = {
        {"short date", "7/5/2006", QDateTime(QDate(2006, 7, 5), QTime(0, 0))},
        {"dashes", "12-25-2007", QDateTime(QDate(2007, 12, 25), QTime(0, 0))},
        {"dots", "12.25.2007", QDateTime(QDate(2007, 12, 25), QTime(0, 0))},
        {"two-digit year late", "1/2/99", QDateTime(QDate(1999, 1, 2), QTime(0, 0))},
        {"two-digit year early", "1/2/05", QDateTime(QDate(2005, 1, 2), QTime(0, 0))},
        {"no year", "3/4", QDateTime(QDate(year, 3, 4), QTime(0, 0))},
        {"ISO", "2006-07-05", QDateTime(QDate(2006, 7, 5), QTime(0, 0))},
        {"ISO with time", "2006-07-05T14:30:00", QDateTime(QDate(2006, 7, 5), QTime(14, 30))},
        {"date and time", "7/5/2006 2:30 PM", QDateTime(QDate(2006, 7, 5), QTime(14, 30))},
        {"month name", "July 5, 2006", QDateTime(QDate(2006, 7, 5), QTime(0, 0))},
        {"long date", "Wednesday, July 5, 2006", QDateTime(QDate(2006, 7, 5), QTime(0, 0))},
        {"month name and time", "5 Jul 2006 02:30 PM", QDateTime(QDate(2006, 7, 5), QTime(14, 30))},
        {"month name and 24-hour time", "July 5, 2006 14:30:10", QDateTime(QDate(2006, 7, 5), QTime(14, 30, 10))},
        {"time", "2:30 pm", QDateTime(ZeroDate(), QTime(14, 30))},
        {"noon", "12:00 PM", QDateTime(ZeroDate(), QTime(12, 0))},
        {"midnight", "12:00 AM", QDateTime(ZeroDate(), QTime(0, 0))},
        {"24-hour time", "14:05:10", QDateTime(ZeroDate(), QTime(14, 5, 10))},
    };
    for (const Case& c : cases) {
        const auto got = ReadDateTimeText(c.text);
        // A failed read is an empty optional, so the test has to stop here before the value is
        // dereferenced.
        ASSERT_TRUE(got.has_value()) << c.name;
        EXPECT_EQ(*got, c.expected) << c.name;
    }
    // Bare and signed numbers are refused instead of being taken for a day. Texts of the right
    // shape are refused too when there is no such day or hour, as with 2/30/2007 and 25:00.
    for (const char* text : {"", "3", "0704", "+30", "13/45/2007", "2/30/2007", "a", "25:00", "1*"})
        EXPECT_FALSE(ReadDateTimeText(text).has_value()) << text;
}

TEST_F(DateMath, ADateAndTimeShownReadsBackInEveryLocale)
{
    // A date field shows a stored date and time and reads its own text back
    // when it checks it: a text it cannot read would leave the field blank.
    const QDateTime stored(QDate(2026, 12, 18), QTime(13, 35));
    // Hungarian and Korean write the year first with blanks after the dots
    // ("2026. 12. 18."), Bulgarian puts a word after the year ("18.12.2026 г."),
    // Serbian a dot ("18.12.2026."), Arabic and Persian their own digits with
    // direction marks between; each has its own designators of the afternoon.
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates),
                                  QLocale(QLocale::English, QLocale::UnitedKingdom),
                                  QLocale(QLocale::German, QLocale::Germany),
                                  QLocale(QLocale::Hungarian, QLocale::Hungary),
                                  QLocale(QLocale::Korean, QLocale::SouthKorea),
                                  QLocale(QLocale::Bulgarian, QLocale::Bulgaria),
                                  QLocale(QLocale::Japanese, QLocale::Japan),
                                  QLocale(QLocale::Serbian, QLocale::Serbia),
                                  QLocale(QLocale::Arabic, QLocale::SaudiArabia),
                                  QLocale(QLocale::Persian, QLocale::Iran)}) {
        // Showing and reading both take the default locale, so this one call governs both halves
        // of the round trip.
        QLocale::setDefault(locale);
        // The stored time is in the afternoon on purpose: if a twelve-hour locale lost its
        // designator, 13:35 would come back as 1:35. Day 18 cannot pass for a month, so a swapped
        // order would show as well.
        const QString shown = VariantText(stored);
        const auto read = ReadDateTimeText(shown);
        // An unread text becomes an invalid QDateTime here, so the comparison fails with the
        // locale and the text in the message and the loop goes on to the next locale.
        EXPECT_EQ(read.value_or(QDateTime()), stored) << locale.name().toStdString() << ": " << shown.toStdString();
        const QString shownDay = VariantText(stored.date());
        const auto day = ReadDateTimeText(shownDay);
        EXPECT_EQ(day.value_or(QDateTime()).date(), stored.date()) << locale.name().toStdString() << ": "
                                                                   << shownDay.toStdString();
    }
}

TEST_F(DateMath, ShowsFourDigitYears)
{
    // The usual US short pattern has a two-digit year; the shown text must have four, so that the
    // century is not left to be guessed when it is read back.
    EXPECT_EQ(FormatShortDate(QDate(2007, 12, 25)), "12/25/2007");
    EXPECT_EQ(FormatMediumTime(QTime(8, 30)), "08:30 AM");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    EXPECT_EQ(FormatShortDate(QDate(2007, 12, 25)), "25/12/2007");
    // Under the British locale the day comes first, in reading as in showing, and the two-digit
    // year still lands in 2007.
    EXPECT_EQ(ReadDateTimeText("25/12/07")->date(), QDate(2007, 12, 25));
}

namespace {

// Days whose midnight the zone skips (summer time begins at midnight), and a
// zone whose clocks change later in the night, where nothing changes.
struct ZoneDay {
    const char* zone;
    QDate day;
    bool midnightSkipped;
};
// A new row must be a Sunday, because the test below works out the Monday after it and expects one
// working day to lead there.
const ZoneDay zoneDays[] = {
    {"America/Santiago", QDate(2024, 9, 8), true}, {"America/Asuncion", QDate(2024, 10, 6), true},
    {"America/Havana", QDate(2024, 3, 10), true},  {"Asia/Beirut", QDate(2024, 3, 31), true},
    {"Europe/Berlin", QDate(2024, 3, 31), false},
};

} // namespace

TEST_F(DateMath, ADayWhoseMidnightTheZoneSkipsIsStillADate)
{
    for (const ZoneDay& c : zoneDays) {
        // This has to come before any local time is made in the pass, since the same date and time
        // can exist in one zone and be skipped in another.
        const test::LocalTimeZone zone(c.zone);
        // Confirms that the zone data on this computer agrees with the table; without that the
        // checks below would prove nothing about a skipped midnight.
        ASSERT_EQ(QDateTime(c.day, QTime(0, 0)).isValid(), !c.midnightSkipped) << c.zone;
        const QString shown = FormatShortDate(c.day);

        const auto typed = ReadDateTimeText(shown);
        ASSERT_TRUE(typed.has_value()) << c.zone;
        EXPECT_TRUE(typed->isValid()) << c.zone;
        EXPECT_EQ(typed->date(), c.day) << c.zone;
        // The first moment of the day is 01:00 where midnight is skipped and 00:00 in Berlin, and
        // a typed date must give exactly that moment.
        EXPECT_EQ(*typed, c.day.startOfDay()) << c.zone;
        // Here the text itself names the midnight that may not exist, and it must still be read as
        // a valid moment of the same day.
        const auto iso = ReadDateTimeText(c.day.toString(Qt::ISODate) + QStringLiteral(" 00:00:00"));
        ASSERT_TRUE(iso.has_value() && iso->isValid()) << c.zone;
        EXPECT_EQ(iso->date(), c.day) << c.zone;
        const auto named = ReadDateTimeText(FormatLongDate(c.day));
        ASSERT_TRUE(named.has_value() && named->isValid()) << c.zone;
        EXPECT_EQ(named->date(), c.day) << c.zone;

        // What callers hold for the day: the date, its midnight as they make
        // it (no local time where skipped), its first moment.
        for (const QVariant& value : {QVariant(c.day), QVariant(QDateTime(c.day, QTime(0, 0))),
                                      QVariant(c.day.startOfDay())}) {
            // In the zones that skip midnight the second value is not valid, yet it must be read
            // as its day and not turned away.
            const auto read = ReadDateTime(value);
            ASSERT_TRUE(read.has_value()) << c.zone << " " << value.typeName();
            EXPECT_EQ(read->date(), c.day) << c.zone;
            EXPECT_EQ(FormatFieldValue(value, FieldType::Date), shown) << c.zone;
            // The first moment may be 01:00, but it stands for the whole day and must be shown
            // without a time.
            EXPECT_EQ(VariantText(value), shown) << c.zone << " " << value.typeName();
        }
        // A genuine time of the day is still shown with its time.
        EXPECT_EQ(VariantText(QDateTime(c.day, QTime(9, 30))), shown + QStringLiteral(" 09:30 AM")) << c.zone;

        // Date arithmetic onto and from the day keeps to whole days.
        const QDateTime dayBefore(c.day.addDays(-1), QTime(0, 0));
        // Adding one day to the midnight before would reach the skipped midnight, so the result
        // has to move to a time that exists without leaving the day.
        const QDateTime next = AddDateInterval(dayBefore, int(DateUnit::Days), 1, true, false);
        EXPECT_TRUE(next.isValid()) << c.zone;
        EXPECT_EQ(next.date(), c.day) << c.zone;
        const QDateTime weekBefore(c.day.addDays(-7), QTime(0, 0));
        EXPECT_EQ(AddDateInterval(weekBefore, int(DateUnit::Weeks), 1, true, false).date(), c.day) << c.zone;
        const QDate monday = c.day.addDays(8 - c.day.dayOfWeek()); // each day is a Sunday
        EXPECT_EQ(AddWorkdays(QVariant(c.day), QVariant(1)).toDate(), monday) << c.zone;
        for (const DateUnit unit : {DateUnit::Days, DateUnit::Weeks, DateUnit::Months, DateUnit::Years}) {
            const QDateTime after = AddDateInterval(c.day.startOfDay(), int(unit), 1, true, false);
            // The start may be 01:00, but as the first moment it means the whole day; the day
            // reached must therefore begin at 00:00 and not carry the 01:00 along.
            EXPECT_EQ(after.time(), QTime(0, 0)) << c.zone << " unit " << int(unit);
            // Back again: a month clamps to the end of the shorter month.
            const QDate back = unit == DateUnit::Months ? c.day.addMonths(1).addMonths(-1) : c.day;
            // Going back ends on the first moment again. The months need their own expected day:
            // 31 March plus a month is 30 April, and a month back from there is 30 March.
            EXPECT_EQ(AddDateInterval(after, int(unit), -1, true, false), back.startOfDay()) << c.zone << " unit " << int(unit);
        }
        EXPECT_EQ(AddWorkdays(c.day.startOfDay(), 1), QDateTime(monday, QTime(0, 0))) << c.zone;
        // Unlike the first moment of the day, 9:30 is a real time and is carried to the next day
        // unchanged.
        EXPECT_EQ(AddDateInterval(QDateTime(c.day, QTime(9, 30)), int(DateUnit::Days), 1, true, false),
                  QDateTime(c.day.addDays(1), QTime(9, 30)))
            << c.zone;
    }
}

TEST_F(DateMath, ATimeOfDayTheClocksSkipOnTheDayReachedIsTheTimeAfterTheChange)
{
    // London's clocks go from 01:00 to 02:00 on Sunday 29 March 2026, New
    // York's from 02:00 to 03:00 on Sunday 8 March 2026: the time of day
    // carried onto that day does not exist there, and the date dialog,
    // counting from the time it is opened, calculated nothing in that hour.
    struct Case {
        const char* zone;
        QDate day;
        QTime skipped;
        // The same minutes past the hour, moved on by the length of the gap: 01:30 becomes 02:30
        // in London.
        QTime after;
    } cases[] = {
        {"Europe/London", QDate(2026, 3, 29), QTime(1, 30), QTime(2, 30)},
        {"America/New_York", QDate(2026, 3, 8), QTime(2, 15), QTime(3, 15)},
    };
    for (const Case& c : cases) {
        const test::LocalTimeZone zone(c.zone);
        // Makes sure the zone data really skips this time; otherwise the steps below would land on
        // an ordinary time.
        ASSERT_FALSE(QDateTime(c.day, c.skipped).isValid()) << c.zone;
        // Every step starts on a day where the time exists and ends on the day of the change, so
        // each unit meets the gap at its end. The last one starts on a Wednesday ten days later:
        // the Sunday of that week is seven days after the change, and one week back is the day
        // itself.
        struct Step {
            const char* name;
            QDateTime reached;
        } steps[] = {
            {"days", AddDateInterval(QDateTime(c.day.addDays(-3), c.skipped), int(DateUnit::Days), 3, true, false)},
            {"weeks", AddDateInterval(QDateTime(c.day.addDays(-14), c.skipped), int(DateUnit::Weeks), 2, true, false)},
            {"months", AddDateInterval(QDateTime(c.day.addMonths(-2), c.skipped), int(DateUnit::Months), 2, true, false)},
            {"years", AddDateInterval(QDateTime(c.day.addYears(-1), c.skipped), int(DateUnit::Years), 1, true, false)},
            {"back a day", AddDateInterval(QDateTime(c.day.addDays(1), c.skipped), int(DateUnit::Days), -1, true, false)},
            {"onto the weekday", AlignToWeekday(QDateTime(c.day.addDays(10), c.skipped), 1, -1)},
        };
        for (const Step& s : steps) {
            EXPECT_TRUE(s.reached.isValid()) << c.zone << " " << s.name;
            EXPECT_EQ(s.reached.date(), c.day) << c.zone << " " << s.name;
            EXPECT_EQ(s.reached.time(), c.after) << c.zone << " " << s.name;
        }
        // Working days from the Friday before land on the Monday, at the time carried.
        EXPECT_EQ(AddWorkdays(QDateTime(c.day.addDays(-2), c.skipped), 1), QDateTime(c.day.addDays(1), c.skipped))
            << c.zone;
    }
}
