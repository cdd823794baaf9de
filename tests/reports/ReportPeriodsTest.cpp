/*
 * Checks the date arithmetic behind report periods: preset kinds become start and end dates, saved
 * text becomes a period and back, and a period becomes bound SQL criteria. The tests run tables of
 * cases in loops and label failures with the case, so one bad row does not hide the next.
 * GetPeriodDates and ParseSavedPeriod write through their arguments, so the tests fill these with
 * marker dates beforehand; a marker that survives shows that nothing was written. A null QDateTime
 * stands for an open start. The last test turns to the parameter object that carries items, report
 * ids and the start date.
 */
#include "reports/model/ReportPeriods.h"
#include "reports/model/ReportError.h"
#include "shell/ReportParameters.h"
#include "support/ScriptedMessages.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::reports;

namespace {

// Midnight in local time. EXPECT_EQ on QDateTime compares the time as well as the day, so a period
// function that returned another hour would fail against these values.
QDateTime periodDay(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0));
}

// Text for failure messages. A null date formats as an empty string, which would look like a
// missing message, so it is spelled out as "blank".
std::string shown(const QDateTime& d)
{
    return d.isNull() ? std::string("blank") : d.toString(Qt::ISODate).toStdString();
}

} // namespace

TEST(ReportPeriods, PresetsGiveTheirDates)
{
    struct Case {
        const char* name;
        QDate today;
        ReportPeriodKind kind;
        QDateTime start;  // null: blank
        QDateTime end;
    };
    // The three days cover different boundaries: in May the last full month and quarter lie in the
    // same year, in January both fall back into 2024, and from March 2024 the last month is a leap
    // February with 29 days.
    const QDate may15(2025, 5, 15);
    const QDate jan10(2025, 1, 10);
    const QDate mar20(2024, 3, 20);
    const Case cases[] = {
        {"May: last month", may15, ReportPeriodKind::LastMonth, periodDay(2025, 4, 1), periodDay(2025, 4, 30)},
        {"May: last quarter", may15, ReportPeriodKind::LastQuarter, periodDay(2025, 1, 1), periodDay(2025, 3, 31)},
        {"May: last year", may15, ReportPeriodKind::LastYear, periodDay(2024, 1, 1), periodDay(2024, 12, 31)},
        {"May: year to date", may15, ReportPeriodKind::YearToDate, periodDay(2025, 1, 1), periodDay(2025, 5, 15)},
        {"May: year to month", may15, ReportPeriodKind::YearToMonth, periodDay(2025, 1, 1), periodDay(2025, 4, 30)},
        {"May: inception to date", may15, ReportPeriodKind::InceptionToDate, {}, periodDay(2025, 5, 15)},
        {"May: inception to month", may15, ReportPeriodKind::InceptionToMonth, {}, periodDay(2025, 4, 30)},
        {"May: inception to quarter", may15, ReportPeriodKind::InceptionToQuarter, {}, periodDay(2025, 3, 31)},
        {"May: inception to year", may15, ReportPeriodKind::InceptionToYear, {}, periodDay(2024, 12, 31)},
        {"January: last month", jan10, ReportPeriodKind::LastMonth, periodDay(2024, 12, 1), periodDay(2024, 12, 31)},
        {"January: last quarter", jan10, ReportPeriodKind::LastQuarter, periodDay(2024, 10, 1), periodDay(2024, 12, 31)},
        {"January: year to month ends before it starts", jan10, ReportPeriodKind::YearToMonth, periodDay(2025, 1, 1),
         periodDay(2024, 12, 31)},
        {"leap March: last month", mar20, ReportPeriodKind::LastMonth, periodDay(2024, 2, 1), periodDay(2024, 2, 29)},
    };
    for (const Case& c : cases) {
        // No case expects 9 September 1999, so a date that GetPeriodDates leaves alone is noticed.
        // For the inception kinds this means the start must be set to null, not just left as it
        // came in.
        QDateTime start = periodDay(1999, 9, 9);
        QDateTime end = periodDay(1999, 9, 9);
        GetPeriodDates(c.kind, c.today, start, end);
        EXPECT_EQ(start, c.start) << c.name << ": start " << shown(start);
        EXPECT_EQ(end, c.end) << c.name << ": end " << shown(end);
    }
}

TEST(ReportPeriods, UserDefinedAndUnknownKindsKeepTheDates)
{
    // 9 is the code of UserDefined, as the saved texts below show; 10 and -1 match no preset of
    // the table above. All three must leave the caller's dates untouched.
    for (int kind : {9, 10, -1}) {
        QDateTime start = periodDay(2020, 1, 2);
        QDateTime end = periodDay(2020, 3, 4);
        GetPeriodDates(ReportPeriodKind{kind}, QDate(2025, 5, 15), start, end);
        EXPECT_EQ(start, periodDay(2020, 1, 2)) << "kind " << kind;
        EXPECT_EQ(end, periodDay(2020, 3, 4)) << "kind " << kind;
    }
}

TEST(ReportPeriods, LastDayOfMonthAndIsValidDay)
{
    // Collects the texts of the messages raised while it lives, so the test can compare them.
    test::ScriptedMessages messages;
    struct Case {
        const char* year;
        const char* month;
        int expected;
    };
    // The century years check the full leap rule: 2000 divides by 400 and has 29 February, while
    // 1900 divides by 100 only and ends on the 28th.
    const Case cases[] = {{"2024", "2", 29}, {"2023", "2", 28}, {"2025", "4", 30}, {"2025", "12", 31}, {"2000", "2", 29},
                          {"1900", "2", 28}};
    for (const Case& c : cases)
        EXPECT_EQ(LastDayOfMonth(QString::fromLatin1(c.year), QString::fromLatin1(c.month)), c.expected)
            << c.year << "-" << c.month;
    // A valid month must not raise a message as a side effect of being looked up.
    EXPECT_TRUE(messages.texts().isEmpty());

    // Out of range, zero, not a number and empty are handled alike: the result is 0 and exactly
    // one message appears. The list is cleared for each month because the whole list is compared.
    for (const char* month : {"13", "0", "x", ""}) {
        messages.clear();
        EXPECT_EQ(LastDayOfMonth(QStringLiteral("2025"), QString::fromLatin1(month)), 0) << "month " << month;
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Error in month control.")}) << "month " << month;
    }

    // Built from the numbers: a day-first locale reads the same days.
    const QLocale before;
    // The pair 12/13 is the telling one. Month 12 with day 13 is a real date, and month 13 with
    // day 12 is not; a check that went through locale text could read the second as 13 December
    // under the German order.
    for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German, QLocale::Germany)}) {
        QLocale::setDefault(locale);
        EXPECT_FALSE(IsValidDay(QStringLiteral("2"), QStringLiteral("2023"), 29)) << locale.name().toStdString();
        EXPECT_TRUE(IsValidDay(QStringLiteral("2"), QStringLiteral("2024"), 29)) << locale.name().toStdString();
        EXPECT_TRUE(IsValidDay(QStringLiteral("12"), QStringLiteral("2024"), 13)) << locale.name().toStdString();
        EXPECT_FALSE(IsValidDay(QStringLiteral("13"), QStringLiteral("2024"), 12)) << locale.name().toStdString();
        EXPECT_FALSE(IsValidDay(QStringLiteral("4"), QStringLiteral("2025"), 31)) << locale.name().toStdString();
        EXPECT_FALSE(IsValidDay(QStringLiteral("April"), QStringLiteral("2025"), 1)) << locale.name().toStdString();
    }
    // The default locale is shared by the whole process, so later tests would inherit the German
    // one. The checks in the loop are EXPECT, which do not return early, so this line is reached
    // even after a failure.
    QLocale::setDefault(before);
}

TEST(ReportPeriods, SavedPeriodTexts)
{
    struct Case {
        const char* name;
        const char* text;
        ReportPeriodKind kind;
        QDateTime start;
        QDateTime end;
    };
    // The two markers differ from each other, so a start written into the end, or the reverse,
    // cannot pass unnoticed.
    const QDateTime was1 = periodDay(1999, 1, 1);
    const QDateTime was2 = periodDay(1999, 2, 2);
    // Two-digit years go to the nearer century: 25 reads as 2025, 99 as 1999 and 00 as 2000. The
    // date 2/29/00 exists only because 2000 is a leap year. An empty, missing or unreadable date
    // keeps the caller's value, and the other date is still read.
    const Case cases[] = {
        {"kind alone", "3", ReportPeriodKind::YearToDate, was1, was2},
        {"both dates, older form", "9,1/1/2025,6/30/2025", ReportPeriodKind::UserDefined, periodDay(2025, 1, 1),
         periodDay(2025, 6, 30)},
        {"both dates, ISO", "9,2025-01-01,2025-06-30", ReportPeriodKind::UserDefined, periodDay(2025, 1, 1),
         periodDay(2025, 6, 30)},
        // An older form's two-digit years lie where a date box puts them.
        {"two-digit years, older form", "9,1/1/25,6/30/25", ReportPeriodKind::UserDefined, periodDay(2025, 1, 1),
         periodDay(2025, 6, 30)},
        {"two-digit years about the century", "9,12/31/99,2/29/00", ReportPeriodKind::UserDefined,
         periodDay(1999, 12, 31), periodDay(2000, 2, 29)},
        {"no start", "9,,6/30/2025", ReportPeriodKind::UserDefined, was1, periodDay(2025, 6, 30)},
        {"trailing comma", "9,1/1/2025,", ReportPeriodKind::UserDefined, periodDay(2025, 1, 1), was2},
        {"one comma", "9,1/1/2025", ReportPeriodKind::UserDefined, periodDay(2025, 1, 1), was2},
        {"dates of a preset ignored", "4,1/1/2020,2/1/2020", ReportPeriodKind::YearToMonth, was1, was2},
        {"unreadable date kept", "9,someday,2025-06-30", ReportPeriodKind::UserDefined, was1, periodDay(2025, 6, 30)},
        {"unreadable kind", "x", ReportPeriodKind::InceptionToDate, was1, was2},
    };
    for (const Case& c : cases) {
        // No case expects LastMonth, so the fallback of the unreadable kind to InceptionToDate is
        // seen to be written, not left over.
        ReportPeriodKind kind = ReportPeriodKind::LastMonth;
        QDateTime start = was1;
        QDateTime end = was2;
        ParseSavedPeriod(QString::fromLatin1(c.text), kind, start, end);
        EXPECT_EQ(code(kind), code(c.kind)) << c.name;
        EXPECT_EQ(start, c.start) << c.name << ": start " << shown(start);
        EXPECT_EQ(end, c.end) << c.name << ": end " << shown(end);
    }
    // Writing uses the ISO form, although reading also takes the older one. The text is the same
    // as in the ISO case above, so a saved period reads back as it was.
    EXPECT_EQ(SavedPeriodText(ReportPeriodKind::UserDefined, periodDay(2025, 1, 1), periodDay(2025, 6, 30)),
              QStringLiteral("9,2025-01-01,2025-06-30"));
    // A blank start leaves its place empty between the commas, which keeps the end date in third
    // position for the parser.
    EXPECT_EQ(SavedPeriodText(ReportPeriodKind::UserDefined, {}, periodDay(2025, 6, 30)), QStringLiteral("9,,2025-06-30"));
}

TEST(ReportPeriods, DateCriteriaBindTheDates)
{
    // Without a start there is no lower bound, so the criteria hold one placeholder and one value.
    // The number of question marks and of params must stay equal.
    const DateCriteria blank = BuildDateCriteria(QStringLiteral("charges.Date"), {}, periodDay(2024, 12, 31));
    EXPECT_EQ(blank.sql, QStringLiteral("charges.Date <= ?"));
    // Fatal on purpose: the next line indexes the list, which would be out of range if it were
    // empty.
    ASSERT_EQ(blank.params.size(), 1);
    // An end at midnight means the whole day, so it moves to 23:59:59; otherwise rows stamped
    // later on 31 December would be left out.
    EXPECT_EQ(blank.params[0].toDateTime(), QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59)));

    const DateCriteria zeroStart = BuildDateCriteria(QStringLiteral("charges.Date"), QDateTime(QDate(1899, 12, 30), QTime(0, 0)),
                                                     periodDay(2024, 12, 31));
    EXPECT_EQ(zeroStart.sql, QStringLiteral("charges.Date <= ?")) << "the zero date is a blank start";

    const QDateTime afternoon(QDate(2024, 12, 31), QTime(17, 30));
    const DateCriteria both = BuildDateCriteria(QStringLiteral("Date"), periodDay(2024, 1, 1), afternoon);
    EXPECT_EQ(both.sql, QStringLiteral("Date BETWEEN ? AND ?"));
    ASSERT_EQ(both.params.size(), 2);
    EXPECT_EQ(both.params[0].toDateTime(), periodDay(2024, 1, 1));
    EXPECT_EQ(both.params[1].toDateTime(), afternoon) << "an end with a time keeps it";

    // The column name becomes part of the SQL text, unlike the bound dates, so text that is more
    // than a column name throws instead of being built in.
    EXPECT_THROW(BuildDateCriteria(QStringLiteral("Date; DROP TABLE x"), {}, afternoon), ReportError);
}

TEST(ReportParameters, ItemsAndReportIds)
{
    shell::ReportParameters params;
    // The lists start filled so that the getters are seen to replace the contents. If they
    // appended, the old "x", 9 and 1 would still be there.
    QStringList names{QStringLiteral("x")};
    QList<int> ids{9};
    EXPECT_EQ(params.GetItems(names, ids), 0);
    EXPECT_TRUE(names.isEmpty());
    EXPECT_TRUE(ids.isEmpty());
    QList<int> reports{1};
    EXPECT_EQ(params.GetReportIDs(reports), 0);
    EXPECT_TRUE(reports.isEmpty());
    EXPECT_FALSE(params.ByUser);
    EXPECT_TRUE(shell::ReportParameters::isBlankStart(params.StartDate));

    // Three names meet two ids. Only complete pairs are kept, so the count is 2 and "extra" is
    // dropped.
    params.SetItems({QStringLiteral("Ann"), QStringLiteral("Bob"), QStringLiteral("extra")}, {4, 5});
    EXPECT_EQ(params.GetItems(names, ids), 2);
    EXPECT_EQ(names, (QStringList{QStringLiteral("Ann"), QStringLiteral("Bob")}));
    EXPECT_EQ(ids, (QList<int>{4, 5}));
    // 70000 does not fit into 16 bits, so the ids must be held in a wider type to come back
    // unchanged.
    params.SetReportIDs({70000, 3});
    EXPECT_EQ(params.GetReportIDs(reports), 2);
    EXPECT_EQ(reports, (QList<int>{70000, 3}));
}
