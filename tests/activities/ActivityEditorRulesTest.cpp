/*
 * Checks the rules behind editing an activity: reading and showing durations, alarm presets and
 * custom alarm texts, recurrence patterns and their ends, the right to reassign, phase plans and
 * list names. Most tests fill a ReminderRec in memory, pass it to one rule and compare the result
 * with a table of cases. Rules that can refuse give back an empty text or no value when there is
 * nothing to object to. The tests on phases and list names go through a database, where the
 * fixture inserts rows that LoadPhasePlan and GetListName then read.
 */
#include "activities/ActivityAccess.h"
#include "activities/ActivityEditorRules.h"
#include "foundation/DBase.h"
#include "foundation/Session.h"
#include "support/DbFixture.h"
#include "support/UsLocale.h"

#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::activities;
using namespace tavrell::test;

namespace {

const QDate Friday(2026, 12, 18);
// Day zero of OLE Automation dates. A start time is held as a date-time on this day, of which only
// the time counts.
const QDate RulesZero(1899, 12, 30);

TEST(ActivityEditorRules, DurationTextsAfterLeavingTheBox)
{
    struct Case {
        const char* name;
        QString typed;
        QString shown;
    };
    // A plain number is split into hours and minutes: 31999 is 533 * 60 + 19. Text with a colon
    // keeps its parts as typed, so 1:90 is not carried over to 2 : 30. Input that cannot be read,
    // and 32000 itself, turns into 0 : 0 without an error.
    const Case cases[] = {
        {"minutes", "90", "1 : 30"},
        {"zero", "0", "0 : 0"},
        {"just below the limit", "31999", "533 : 19"},
        {"on the limit", "32000", "0 : 0"},
        {"hours and minutes as typed", "1:90", "1 : 90"},
        {"blanks around the parts", " 2 : 5 ", "2 : 5"},
        {"letters", "abc", "0 : 0"},
        {"colon with nothing before", ":30", "0 : 0"},
        {"colon with nothing after", "1:", "0 : 0"},
        {"empty", "", "0 : 0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShowDuration(c.typed), c.shown) << c.name << ": typed '" << c.typed.toStdString() << "'";
}

TEST(ActivityEditorRules, DurationsReadAtOk)
{
    struct Case {
        const char* name;
        QString text;
        int minutes;
        DurationError error;
    };
    // Unlike the text shown on leaving the box, a bad entry is reported here, and its minutes are
    // 0. Empty input is a valid zero. The range is that of a 32-bit int after multiplying:
    // 40000000 hours are 2,400,000,000 minutes, more than 2,147,483,647, although the hours alone
    // would fit.
    const Case cases[] = {
        {"empty", "", 0, DurationError::None},
        {"shown form", "1 : 30", 90, DurationError::None},
        {"typed form", "1:30", 90, DurationError::None},
        {"minutes", "90", 90, DurationError::None},
        {"nothing before the colon", ":30", 0, DurationError::Format},
        {"nothing after the colon", "1:", 0, DurationError::Format},
        {"letters", "an hour", 0, DurationError::Format},
        {"beyond 16 bits is kept", "40000", 40000, DurationError::None},
        {"the 32-bit edge", "2147483647", 2147483647, DurationError::None},
        {"beyond 32 bits", "2147483648", 0, DurationError::Range},
        {"hours beyond 32 bits", "40000000:0", 0, DurationError::Range},
        {"negative minutes", "-5", 0, DurationError::Range},
        {"negative hours", "-1:30", 0, DurationError::Range},
    };
    for (const Case& c : cases) {
        const ParsedDuration got = ParseDuration(c.text);
        EXPECT_EQ(int(got.error), int(c.error)) << c.name;
        EXPECT_EQ(got.minutes, c.minutes) << c.name;
    }
}

// The custom alarm text follows the regional date and time formats, so its expected strings hold
// only under US settings.
class AlarmPresetTest : public UsLocaleTest {};

TEST_F(AlarmPresetTest, PresetsAndHowTheyReadBack)
{
    ReminderRec timed;
    timed.StartD = Friday;
    timed.StartT = QDateTime(RulesZero, QTime(9, 0));
    // The base joins the day of StartD with the time of StartT, so the 1899 date of the latter
    // must not appear in it.
    const QDateTime base = AlarmBase(timed);
    ASSERT_EQ(base, QDateTime(Friday, QTime(9, 0)));

    struct Case {
        const char* name;
        AlarmPreset preset;
        QDateTime stored;
        AlarmPreset readBack;
    };
    // Each preset is taken off the base, so 4 hours before 9:00 is 5:00 on the same day. One month
    // goes by the calendar, from 18 December to 18 November, which is 30 days here; reading that
    // back gives Custom, so this preset does not survive a round trip.
    const Case cases[] = {
        {"at the time", AlarmPreset::AtTime, base, AlarmPreset::AtTime},
        {"15 minutes", AlarmPreset::Minutes15, QDateTime(Friday, QTime(8, 45)), AlarmPreset::Minutes15},
        {"4 hours", AlarmPreset::Hours4, QDateTime(Friday, QTime(5, 0)), AlarmPreset::Hours4},
        {"1 day", AlarmPreset::Days1, QDateTime(Friday.addDays(-1), QTime(9, 0)), AlarmPreset::Days1},
        {"1 week", AlarmPreset::Weeks1, QDateTime(Friday.addDays(-7), QTime(9, 0)), AlarmPreset::Weeks1},
        {"2 weeks", AlarmPreset::Weeks2, QDateTime(Friday.addDays(-14), QTime(9, 0)), AlarmPreset::Weeks2},
        {"a month comes back custom", AlarmPreset::Months1, QDateTime(QDate(2026, 11, 18), QTime(9, 0)),
         AlarmPreset::Custom},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AlarmAt(base, c.preset), c.stored) << c.name;
        EXPECT_EQ(int(AlarmPresetOf(base, c.stored)), int(c.readBack)) << c.name;
    }
    // A missing alarm reads as Off, and the two presets that name no distance give an invalid time
    // in return, so callers must test the result before using it.
    EXPECT_EQ(int(AlarmPresetOf(base, {})), int(AlarmPreset::Off));
    EXPECT_FALSE(AlarmAt(base, AlarmPreset::Off).isValid());
    EXPECT_FALSE(AlarmAt(base, AlarmPreset::Custom).isValid());
}

TEST_F(AlarmPresetTest, AlarmsOffThePresetsAreCustom)
{
    ReminderRec timed;
    timed.StartD = Friday;
    timed.StartT = QDateTime(RulesZero, QTime(9, 0));
    const QDateTime base = AlarmBase(timed);
    struct Case {
        const char* name;
        QDateTime alarm;
    };
    // Only an exact distance before the start matches a preset. Three hours is not among them, an
    // alarm after the start never matches whatever its distance, and 15 minutes and 20 seconds is
    // not rounded to 15 minutes.
    const Case cases[] = {
        {"3 hours before", base.addSecs(-3 * 3600)},
        // Read without sign it would come back as "5 Minutes Prior" and be
        // saved before the start.
        {"5 minutes after", base.addSecs(5 * 60)},
        {"1 day after", base.addDays(1)},
        {"seconds off a preset", base.addSecs(-15 * 60 - 20)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(int(AlarmPresetOf(base, c.alarm)), int(AlarmPreset::Custom)) << c.name;
}

// With no start time the base is 00:01 of the start day, so one day prior is 00:01 on Thursday the
// 17th. A record without a start day has no base at all.
TEST_F(AlarmPresetTest, AnUntimedActivityRingsFromOneMinutePastMidnight)
{
    ReminderRec task;
    task.StartD = Friday;
    task.IsTask = true;
    EXPECT_EQ(AlarmAt(AlarmBase(task), AlarmPreset::Days1), QDateTime(Friday.addDays(-1), QTime(0, 1)));
    EXPECT_FALSE(AlarmBase(ReminderRec{}).isValid());
}

TEST_F(AlarmPresetTest, CustomTextsReadBack)
{
    const QDateTime alarm(QDate(2026, 12, 17), QTime(9, 30));
    const QString text = CustomAlarmText(alarm);
    EXPECT_EQ(text, "Custom - 12/17/2026 09:30 AM");
    QDate day;
    QTime time;
    ASSERT_TRUE(CheckForCustomAlarm(text, day, time));
    EXPECT_EQ(QDateTime(day, time), alarm);

    // Regions whose short date holds blanks.
    ASSERT_TRUE(CheckForCustomAlarm("Custom - 17 Dec 2026 08:30 AM", day, time));
    // This date holds two blanks and the time one before AM, so neither the first nor the last
    // blank marks the border between them.
    EXPECT_EQ(QDateTime(day, time), QDateTime(QDate(2026, 12, 17), QTime(8, 30)));

    struct Case {
        const char* name;
        QString text;
    };
    // All of these begin like a custom alarm, so the prefix is not enough: a date and a time must
    // both be there and both be readable.
    const Case refused[] = {
        {"the empty entry", "Custom..."},
        {"ten characters", "Custom - 1"},
        {"no blank after the date", "Custom - 12/17/2026"},
        {"not a date", "Custom - soon 9:30 AM"},
        {"not a time", "Custom - 12/17/2026 later"},
    };
    for (const Case& c : refused)
        EXPECT_FALSE(CheckForCustomAlarm(c.text, day, time)) << c.name;
}

TEST(ActivityEditorRules, CompletedDaysFollowTheDaysOfTheSeries)
{
    ReminderRec series;
    series.IsRecurring = true;
    series.RecurrenceType = int(RecurrenceType::Weekly);
    series.Interval = 2;
    // The bits count from Sunday = 1, so this is Monday, Wednesday and Friday. The two done days
    // below are a Monday and a Wednesday of that pattern.
    series.DayOfWeekMask = 2 | 8 | 32;
    series.RHasEnd = true;
    series.REndDate = QDate(2027, 6, 30);
    series.SeriesStart = QDate(2026, 1, 5);
    const QList<QDate> done = {QDate(2026, 1, 5), QDate(2026, 1, 7)};
    series.RCompleted = done;
    // Taken before any change, as the editor's record is altered afterwards and KeepCompletedDays
    // needs the pattern it started from.
    const RecurrencePattern loaded = RecurrencePattern::of(series);

    struct Case {
        const char* name;
        std::function<void(ReminderRec&)> change;
        bool kept;
    };
    // Moving the start or the end leaves the done days alone. A change of interval, weekdays or
    // kind, or ending the recurrence, drops the whole list, even the days that would also fit the
    // new pattern.
    const Case cases[] = {
        {"unchanged", [](ReminderRec&) {}, true},
        {"another start", [](ReminderRec& r) { r.SeriesStart = QDate(2026, 2, 2); }, true},
        {"another end date", [](ReminderRec& r) { r.REndDate = QDate(2027, 12, 31); }, true},
        {"the end taken away", [](ReminderRec& r) { r.RHasEnd = false; }, true},
        {"another interval", [](ReminderRec& r) { r.Interval = 3; }, false},
        {"another weekday", [](ReminderRec& r) { r.DayOfWeekMask = 2 | 8; }, false},
        {"no longer recurring", [](ReminderRec& r) { r.IsRecurring = false; }, false},
        {"another kind", [](ReminderRec& r) { r.RecurrenceType = int(RecurrenceType::Daily); }, false},
    };
    for (const Case& c : cases) {
        // Works on a copy, so a change made by one case does not reach the next.
        ReminderRec r = series;
        c.change(r);
        KeepCompletedDays(r, loaded);
        EXPECT_EQ(r.RCompleted.size(), c.kept ? done.size() : 0) << c.name;
    }
}

// "Every weekday" and the yearly "The ..." form keep the interval another
// form left (as large as 32,767); they do not use it, and an alarm's
// occurrence was looked for as many years ahead, millions of days.
TEST(ActivityEditorRules, AnAlarmOfASeriesLooksAheadAsFarAsItsPatternUsesItsInterval)
{
    ReminderRec weekdays;
    weekdays.IsRecurring = true;
    weekdays.RecurrenceType = int(RecurrenceType::Daily);
    // 2 + 4 + 8 + 16 + 32, Monday to Friday. With this mask the daily form means every weekday,
    // and the interval set below has no say.
    weekdays.DayOfWeekMask = 62;
    weekdays.Interval = 32767;
    weekdays.SeriesStart = weekdays.StartD = QDate(2026, 12, 14);
    weekdays.StartT = QDateTime(RulesZero, QTime(9, 0));
    weekdays.RCompleted = {Friday};
    // Friday is done: the next one to ring for is Monday.
    EXPECT_EQ(NextAlarmBase(weekdays, Friday), QDateTime(QDate(2026, 12, 21), QTime(9, 0)));
    // Starting from a Saturday, which is no day of the series, the search moves on to Monday the
    // 21st.
    EXPECT_EQ(OccurrenceAlarmBase(weekdays, QDateTime(QDate(2026, 12, 19), QTime(9, 0))),
              QDateTime(QDate(2026, 12, 21), QTime(9, 0)));
    // Its OK asks whether it falls on a day before its end, however far.
    weekdays.RHasEnd = true;
    weekdays.REndDate = QDate(9999, 12, 31);
    EXPECT_EQ(SeriesEndRefusal(weekdays), QString());
    // One day before the start on the 14th, so no occurrence can fall within the series.
    weekdays.REndDate = QDate(2026, 12, 13);
    EXPECT_FALSE(SeriesEndRefusal(weekdays).isEmpty());
    // Cleared before the copy below, or the yearly series would inherit an end that lies before
    // its occurrences.
    weekdays.RHasEnd = false;

    // The copy keeps the interval of 32767 and the start time of 9:00, and the yearly form must
    // ignore the first of these.
    ReminderRec yearly = weekdays;
    yearly.RecurrenceType = int(RecurrenceType::YearlyByWeekday);
    yearly.Instance = 4;         // the last
    yearly.DayOfWeekMask = 32;   // Friday
    yearly.MonthOfYear = 11;     // of December
    yearly.SeriesStart = yearly.StartD = QDate(2025, 12, 26);
    yearly.RCompleted = {};
    // 18 December is a Friday but not the last one of the month, so the 25th is found.
    EXPECT_EQ(NextAlarmBase(yearly, Friday), QDateTime(QDate(2026, 12, 25), QTime(9, 0)));
    // The last Friday of December 2026 has passed by the 27th, so the answer is that of 2027, one
    // year on and not 32767.
    EXPECT_EQ(OccurrenceAlarmBase(yearly, QDateTime(QDate(2026, 12, 27), QTime(9, 0))),
              QDateTime(QDate(2027, 12, 31), QTime(9, 0)));
}

TEST(ActivityEditorRules, PatternsThatCannotBeSaved)
{
    auto pattern = [](RecurrenceType type, int interval, int day, int mask) {
        ReminderRec r;
        r.IsRecurring = true;
        r.RecurrenceType = int(type);
        r.Interval = interval;
        r.DayOfMonth = day;
        r.DayOfWeekMask = mask;
        return r;
    };
    struct Case {
        const char* name;
        ReminderRec rec;
        bool refused;
    };
    // Which fields count depends on the form. Daily with no weekday bits needs an interval of at
    // least 1, but with mask 62 it accepts 0, as does yearly by weekday. Weekly needs at least one
    // weekday, and the forms that go by a day of the month take day 31 but neither 0 nor 32.
    const Case cases[] = {
        {"every 3 days", pattern(RecurrenceType::Daily, 3, 0, 0), false},
        {"every 0 days", pattern(RecurrenceType::Daily, 0, 0, 0), true},
        {"every weekday keeps any interval", pattern(RecurrenceType::Daily, 0, 0, 62), false},
        {"weekly with no weekday", pattern(RecurrenceType::Weekly, 1, 0, 0), true},
        {"weekly on Monday", pattern(RecurrenceType::Weekly, 1, 0, 2), false},
        {"monthly every -1 months", pattern(RecurrenceType::MonthlyByWeekday, -1, 0, 32), true},
        {"day 0 of the month", pattern(RecurrenceType::MonthlyByDay, 1, 0, 0), true},
        {"day 31 of the month", pattern(RecurrenceType::MonthlyByDay, 1, 31, 0), false},
        {"day 32 of the month", pattern(RecurrenceType::YearlyByDate, 1, 32, 0), true},
        {"yearly by weekday needs no interval", pattern(RecurrenceType::YearlyByWeekday, 0, 0, 32), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(!RecurrenceRefusal(c.rec).isEmpty(), c.refused) << c.name;
    EXPECT_TRUE(RecurrenceRefusal(ReminderRec{}).isEmpty()) << "not recurring";
}

TEST(ActivityEditorRules, ASeriesCannotEndBeforeItStarts)
{
    // An invalid end date stands for a series without an end, so RHasEnd follows from it.
    auto series = [](bool recurring, QDate start, QDate end) {
        ReminderRec r;
        r.IsRecurring = recurring;
        r.SeriesStart = start;
        r.RHasEnd = end.isValid();
        r.REndDate = end;
        return r;
    };
    // A Sunday, on which the weekday cases further down depend.
    const QDate start(2026, 12, 20);
    struct Case {
        const char* name;
        ReminderRec rec;
        bool refused;
    };
    const Case cases[] = {
        {"ends the day before", series(true, start, start.addDays(-1)), true},
        {"ends a year before", series(true, start, start.addYears(-1)), true},
        {"ends on its start", series(true, start, start), false},
        {"ends later", series(true, start, start.addDays(30)), false},
        {"no end", series(true, start, QDate()), false},
        {"not recurring", series(false, start, start.addDays(-1)), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(!SeriesEndRefusal(c.rec).isEmpty(), c.refused) << c.name;

    // The end may lie after the start and still before the first day the
    // pattern gives; a day done already is a day of the series all the same.
    auto patterned = [&](RecurrenceType type, int interval, int day, int month, int mask, QDate end) {
        ReminderRec r = series(true, start, end);
        r.RecurrenceType = int(type);
        r.Interval = interval;
        r.DayOfMonth = day;
        r.MonthOfYear = month;
        r.DayOfWeekMask = mask;
        return r;
    };
    // A weekly series on Sundays that ends on its first day, with that day already done. It must
    // still count as having a day, or saving a finished series would be refused.
    ReminderRec done = patterned(RecurrenceType::Weekly, 1, 0, 0, 1, start);
    done.RCompleted = {start};
    done.status = 100;
    // Months count from 0, so 2 is March. From 20 December 2026 the first 15 March is in 2027: an
    // end in December leaves no day, while an end on that very day is enough, since the end day is
    // included. 29 February accepts an end on 28 February 2027, so in a common year the last day
    // of the month takes its place. Saturdays up to Friday the 25th miss the 26th by a day.
    const Case patterns[] = {
        {"15 March, ending in December", patterned(RecurrenceType::YearlyByDate, 1, 15, 2, 0, QDate(2026, 12, 31)), true},
        {"15 March, ending in March", patterned(RecurrenceType::YearlyByDate, 1, 15, 2, 0, QDate(2027, 3, 15)), false},
        {"29 February, ending in a common February", patterned(RecurrenceType::YearlyByDate, 1, 29, 1, 0, QDate(2027, 2, 28)), false},
        {"Mondays, from Sunday to Saturday", patterned(RecurrenceType::Weekly, 1, 0, 0, 2, start.addDays(6)), false},
        {"Saturdays, from Sunday to Friday", patterned(RecurrenceType::Weekly, 1, 0, 0, 64, start.addDays(5)), true},
        {"day 31 monthly, ending on the 30th", patterned(RecurrenceType::MonthlyByDay, 1, 31, 0, 0, QDate(2026, 12, 30)), true},
        {"day 10 every 1,000 months, far end", patterned(RecurrenceType::MonthlyByDay, 1000, 10, 0, 0, QDate(9999, 12, 31)), false},
        {"weekdays, a weekend", patterned(RecurrenceType::Daily, 0, 0, 0, 62, start), true},
        {"its done start day", done, false},
    };
    for (const Case& c : patterns)
        EXPECT_EQ(!SeriesEndRefusal(c.rec).isEmpty(), c.refused) << c.name;
}

TEST(ActivityEditorRules, WeekdayNamesAreSpelledOut)
{
    // Position 3 matches the weekday bits, where Wednesday is 1 << 3 = 8.
    EXPECT_EQ(weekdayNames().value(3), "Wednesday");
    // A preset added without a text, or the reverse, shows up here.
    EXPECT_EQ(alarmPresetTexts().size(), AlarmPresetCount);
}

TEST(ActivityEditorRules, ReassignmentNeedsTheRightOfTheNewOwner)
{
    Session session;
    session.VisibleUsers = {{"Ann", 1, 0, false}, {"Team", 2, 1, true}, {"Projector", 4, 2, false}};
    QString rights(245, u'1');
    session.rights.setLevelRights(rights);
    // No value means that the reassignment is allowed; otherwise the result names the right that
    // is missing.
    EXPECT_EQ(ReassignmentRefusal(session, 2), std::nullopt);
    struct Case {
        const char* name;
        Right missing;
        int userId;
    };
    const Case cases[] = {
        {"global", Right::ModifyGlobalCommitments, 0},
        {"workgroup", Right::ModifyWorkgroupCommitments, 2},
        {"equipment", Right::ModifyEquipmentCommitments, 4},
    };
    // Each pass withdraws a single right from the full set, so the refusal can come from that
    // right alone. User 1 is allowed in every pass, as none of the three concerns an employee.
    for (const Case& c : cases) {
        QString without = rights;
        without[rightIndex(c.missing)] = u'0';
        session.rights.setLevelRights(without);
        EXPECT_EQ(ReassignmentRefusal(session, c.userId), c.missing) << c.name;
        EXPECT_EQ(ReassignmentRefusal(session, 1), std::nullopt) << c.name << ": an employee";
    }
}

class PhasePlanTest : public DbTest {
protected:
    // Kind 2 makes a phase of a marketing list, with owner and parent in listid and listpar;
    // otherwise they go to accid and projpar. The pair not used is set to 0, so a phase belongs to
    // one side only.
    int phase(const QString& text, int kind, int owner, int parent, const QDate& start)
    {
        const bool list = kind == 2;
        return int(db().insertReturningKey(
            "INSERT INTO reminder (userid, theText, isphase, accid, listid, projpar, listpar, StartD) "
            "VALUES (1, ?, ?, ?, ?, ?, ?, ?)",
            {text, kind, list ? 0 : owner, list ? owner : 0, list ? 0 : parent, list ? parent : 0,
             QDateTime(start, QTime(0, 0))}));
    }
};

TEST_P(PhasePlanTest, PhasesOfOnePlanByStartDay)
{
    // Design is inserted before Plan although it starts later, so the expected order can come only
    // from the start days and not from the keys.
    const int design = phase("Design", 1, 7, 0, QDate(2026, 2, 1));
    const int plan = phase("Plan", 1, 7, 0, QDate(2026, 1, 1));
    const int sketch = phase("Sketch", 1, 7, design, QDate(2026, 2, 5));
    phase("Other project", 1, 8, 0, QDate(2026, 1, 1));
    // Uses the same number 7 as the project, so the two plans are told apart by the kind of owner
    // and not by its id.
    phase("A list phase", 2, 7, 0, QDate(2026, 1, 1));
    // Belongs to project 7 but has isphase 0, so it must not turn up among the phases.
    db().Execute("INSERT INTO reminder (userid, theText, isphase, accid, StartD) VALUES (1, 'item', 0, 7, ?)",
                 {QDateTime(QDate(2026, 1, 2), QTime(0, 0))});

    const PhasePlan got = LoadPhasePlan(db(), WhereFrom::Project, 7);
    QStringList texts;
    for (const auto& p : got.phases)
        texts << p.text;
    EXPECT_EQ(texts, QStringList({"Plan", "Design", "Sketch"}));
    EXPECT_EQ(LoadPhasePlan(db(), WhereFrom::MarketingList, 7).phases.size(), 1);
    EXPECT_TRUE(LoadPhasePlan(db(), WhereFrom::Project, 0).phases.isEmpty());

    struct Case {
        const char* name;
        int candidate;
        int phase;
        bool within;
    };
    // The answer is true when the second phase is the first one itself or lies above it. The
    // relation has a direction: Sketch is within Design, but Design is not within Sketch. The top
    // level, 0, is within no phase.
    const Case cases[] = {
        {"itself", design, design, true},
        {"its sub-phase", sketch, design, true},
        {"its parent", design, sketch, false},
        {"a sibling", plan, design, false},
        {"the top level", 0, design, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(got.isWithin(c.candidate, c.phase), c.within) << c.name;
}

TEST_P(PhasePlanTest, ALoopingPlanStillAnswers)
{
    const int a = phase("A", 1, 7, 0, QDate(2026, 1, 1));
    const int b = phase("B", 1, 7, a, QDate(2026, 1, 2));
    // A needs the id of B, which exists only after both inserts, so the loop is closed by an
    // update: A lies under B and B under A.
    db().Execute("UPDATE reminder SET projpar = ? WHERE id = ?", {b, a});
    const PhasePlan got = LoadPhasePlan(db(), WhereFrom::Project, 7);
    EXPECT_TRUE(got.isWithin(b, a));
    // No phase has this id, so a climb from B meets A, then B again, and would never end without a
    // stop for phases already seen.
    EXPECT_FALSE(got.isWithin(b, 999));
}

TEST_P(PhasePlanTest, ListNamesThroughTheVisibility)
{
    Session session;
    session.VisibleUsers = {{"Ann", 1, 0, false}};
    // No rights at all and a single visible user, so only a list of user 1 can be named.
    session.rights.setLevelRights(QString(245, u'0'));
    const int mine = int(db().insertReturningKey("INSERT INTO lists (ListName, ListType, UserID) VALUES (?, 0, 1)",
                                                 {"Spring mailing"}));
    const int hidden = int(db().insertReturningKey("INSERT INTO lists (ListName, ListType, UserID) VALUES (?, 0, 9)",
                                                   {"Someone else's"}));
    EXPECT_EQ(GetListName(db(), session, mine), "Spring mailing");
    EXPECT_EQ(GetListName(db(), session, 0), "");
    // An id without a row, the id 0 and a list of user 9 all give the same empty name, so the
    // caller cannot tell a hidden list from a missing one.
    EXPECT_EQ(GetListName(db(), session, 4711), "");
    EXPECT_EQ(GetListName(db(), session, hidden), "");
}

TAVRELL_BOTH_ENGINES(PhasePlanTest);

} // namespace
