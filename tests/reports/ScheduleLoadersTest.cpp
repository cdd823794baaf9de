// The to-do list and daily schedule loaders and the plan loaders, on both
// engines: rows of stored activities, occurrences, empty slots, their order,
// the completion rules, the options dialog's answer; plans as trees.
#include "OfficeDictionary.h"
#include "activities/ReminderRec.h"
#include "catalog/DataField.h"
#include "catalog/FieldMap.h"
#include "catalog/RptContainer.h"
#include "foundation/DBase.h"
#include "foundation/RecSet.h"
#include "foundation/Session.h"
#include "reports/model/ReportFieldMaps.h"
#include "reports/render/ScheduleLoaders.h"
#include "support/DbFixture.h"

#include <QDateTime>

using namespace tavrell;
using namespace tavrell::reports;
using namespace tavrell::test;
using tavrell::activities::ReminderRec;
using tavrell::catalog::RptContainer;

namespace {

// Runs the schedule and plan loaders against a real database and compares the filled container
// with rows written out as text. A test stores activities through the fixture, names the fields it
// wants, calls a loader with the records and services the fixture hands out, and then walks the
// container. The options dialog is replaced by a callback that counts its calls and returns a
// prepared answer, so a test sets that answer before loading. The fixture owns the session and the
// field maps that the loaders receive by pointer, so it has to outlive what it hands out.
const QDate ScheduleToday(2026, 6, 10); // a Wednesday
// Five days after ScheduleToday, so the printed periods that start here lie wholly in the future
// of the loaders' "today".
const QDate PrintMonday(2026, 6, 15);

// Fixture shared by the tests below. Ann, with user id 1, is the one user: store() files
// activities under her, period() asks for hers, and the database connection runs as her.
class ScheduleLoadersTest : public DbTest {
protected:
    bench::OfficeDictionary office;
    ReportFieldMaps maps;
    Session session;
    // Lets a test tell a loader that asked for options from one that went ahead without asking. It
    // lives in the fixture, so a test with several cases has to reset it between them.
    int dialogCalls = 0;
    std::optional<SchedulePrintOptions> dialogAnswer;

    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or fatal failure raised in the base SetUp returns from that function alone, so it
        // has to be checked here before the database is touched.
        if (IsSkipped() || HasFatalFailure())
            return;
        maps.build(office.dd, office.sources);
        session.VisibleUsers = {{"Ann", 1, 0, false}};
        session.rights.setLevelRights(QString(245, u'1'));
        // Clearing the table first keeps the insert of id 1 from meeting a row that is already
        // there, and leaves Ann as the sole user.
        db().Execute("DELETE FROM users");
        db().Execute("INSERT INTO users (id, Name, type) VALUES (1, 'Ann', 0)");
        db().setCurrentUserId(1);
    }

    // Inserts one activity and returns its new key, which tests use as the parent id of plan items
    // and in their expected rows. An activity without a user is given to Ann, because period()
    // asks for user 1.
    qint32 store(ReminderRec rec)
    {
        if (rec.userid == 0)
            rec.userid = 1;
        // The condition is meant to match no row: the recordset is opened for its columns, so that
        // AddNew can append to it.
        auto rs = db().OpenRecordset("SELECT * FROM reminder WHERE id = 0");
        rs->AddNew();
        activities::WriteReminderRec(*rs, rec);
        // The plan columns are set separately after the general write, and must be set before
        // Update, which stores the row.
        rs->setCols("isphase", rec.isphase);
        rs->setCols("projpar", rec.projpar);
        rs->setCols("listpar", rec.listpar);
        rs->Update();
        return qint32(rs->newKey());
    }
    // Builds a one-off activity. The third argument is its length, not the minute it starts: hour
    // 9 with 30 minutes runs from 9:00 to 9:30. Times sit on 1899-12-30, the zero day of OLE
    // dates, so StartT and EndT carry a time of day while StartD carries the date.
    static ReminderRec timed(const QDate& day, int hour, int minutes, const char* text)
    {
        ReminderRec rec;
        rec.StartD = day;
        rec.StartT = QDateTime(QDate(1899, 12, 30), QTime(hour, 0));
        rec.EndT = QDateTime(QDate(1899, 12, 30), QTime(hour, 0).addSecs(minutes * 60));
        rec.theText = QString::fromLatin1(text);
        rec.Type = 1;
        rec.Priority = 3;
        return rec;
    }
    // Turns a timed activity into a series that repeats each week on the weekday of its start
    // date. It starts at 9:00 and lasts 30 minutes.
    static ReminderRec weekly(const QDate& start, const char* text)
    {
        ReminderRec rec = timed(start, 9, 30, text);
        rec.IsRecurring = true;
        rec.RecurrenceType = int(activities::RecurrenceType::Weekly);
        rec.Interval = 1;
        // Bit 0 is Sunday. Qt numbers Monday 1 to Sunday 7, so the remainder turns Sunday into 0
        // and leaves the other days alone: a Monday start gives 1 << 1 = 2.
        rec.DayOfWeekMask = 1 << (start.dayOfWeek() % 7);
        rec.SeriesStart = start;
        return rec;
    }
    // Settings for a day from 8:00 to 12:00 in steps of 60 minutes. The expected rows count both
    // ends, so a free day has five slots: 8, 9, 10, 11 and 12 o'clock.
    ScheduleRunServices services(activities::ActivityOptions options = {})
    {
        ScheduleRunServices s;
        s.session = &session;
        s.options = options;
        s.settings.dayStart = QTime(8, 0);
        s.settings.dayEnd = QTime(12, 0);
        s.settings.slotMinutes = 60;
        s.today = ScheduleToday;
        // The callback captures the fixture by pointer to count calls and read dialogAnswer at the
        // time of the call, so an answer set after services() still takes effect.
        s.printOptions = [this](const SchedulePrintOptions& preset) -> std::optional<SchedulePrintOptions> {
            ++dialogCalls;
            if (!dialogAnswer)
                return std::nullopt;
            SchedulePrintOptions answer = *dialogAnswer;
            // An answer that names neither day takes over the period the loader proposed, so tests
            // need to state just the two check boxes. If one day is given, the answer is returned
            // as it stands.
            if (!answer.start.isValid() && !answer.end.isValid()) {
                answer.start = preset.start;
                answer.end = preset.end;
            }
            return answer;
        };
        return s;
    }
    RecordLoaderContext records()
    {
        return {.db = &db(), .maps = &maps, .visibility = Visibility::everyone(), .userId = 0};
    }
    // Both days belong to the period: Monday to Monday plus one covers two days. Invalid dates are
    // passed on unchanged, which the tests of refused and open periods rely on.
    static ScheduleReportParams period(const QDate& first, const QDate& last)
    {
        ScheduleReportParams p;
        p.first = first;
        p.last = last;
        p.userId = 1;
        return p;
    }
    static void columns(RptContainer& rc)
    {
        for (const char* c : {"schedule.StartD", "schedule.StartT", "schedule.EndT", "schedule.theText", "schedule.Type",
                              "schedule.status", "schedule.longstartd", "schedule.clientname", "schedule.clientphone",
                              "schedule.projectname", "schedule.listname"})
            rc.AddField(QString::fromLatin1(c));
    }
    /// "day time text id" per row, in container order.
    static QStringList rows(RptContainer& rc)
    {
        // Walks the container from the start and leaves it at the end, so a test that reads single
        // columns afterwards has to position it again. An empty slot has neither text nor id,
        // hence lines such as "06-15 08:00  #" with two spaces.
        QStringList lines;
        for (rc.MoveFirst(); !rc.eof(); rc.MoveNext()) {
            const QDateTime start = rc.Cols("schedule.StartT").toDateTime();
            lines << QStringLiteral("%1 %2 %3 #%4")
                         .arg(rc.Cols("schedule.StartD").toDateTime().date().toString("MM-dd"),
                              start.isValid() ? start.time().toString("HH:mm") : QStringLiteral("--"),
                              rc.Cols("schedule.theText").toString(), rc.Cols("schedule.id").toString());
        }
        return lines;
    }
};
TAVRELL_BOTH_ENGINES(ScheduleLoadersTest);

TEST_P(ScheduleLoadersTest, DailyScheduleRowsInTheirOrder)
{
    const qint32 call = store(timed(PrintMonday, 9, 60, "Call"));
    // The series began a week earlier, so what falls on the printed Monday is a computed
    // occurrence rather than the stored row. Such occurrences show id 0 in the expected rows.
    store(weekly(PrintMonday.addDays(-7), "Review"));
    dialogAnswer = SchedulePrintOptions{.overdue = false, .emptySlots = true};
    RptContainer rc;
    columns(rc);
    ASSERT_TRUE(LoadScheduleData(rc, period(PrintMonday, PrintMonday.addDays(1)), 33, records(), services()));
    EXPECT_EQ(dialogCalls, 1);
    // Stored, then the slots day by day (9:00 of Monday taken by the call
    // and the occurrence), then the occurrences.
    const QStringList expected = {
        QStringLiteral("06-15 09:00 Call #%1").arg(call),
        "06-15 08:00  #", "06-15 10:00  #", "06-15 11:00  #", "06-15 12:00  #",
        "06-16 08:00  #", "06-16 09:00  #", "06-16 10:00  #", "06-16 11:00  #", "06-16 12:00  #",
        "06-15 09:00 Review #0",
    };
    EXPECT_EQ(rows(rc), expected) << rows(rc).join('\n').toStdString();
    // rows() has run the container to its end. Going to the first row and one further lands on the
    // Monday 8:00 slot, just behind the stored call.
    rc.MoveFirst();
    rc.Move(1);
    EXPECT_EQ(rc.Cols("schedule.Type").toInt(), 8) << "an empty slot is of type Other";
    EXPECT_EQ(rc.Cols("schedule.EndT").toString(), "");
    EXPECT_FALSE(rc.Cols("schedule.longstartd").toString().isEmpty());
}

TEST_P(ScheduleLoadersTest, EmptyPeriodWithAndWithoutSlots)
{
    struct Case { const char* name; int kind; bool withSlots; bool added; int rowCount; int dialogs; };
    // Two days of five slots give the 10 rows of the first case. The return value tells whether
    // rows were added, so a dialog that was answered can still end in false. The last case ticks
    // the slots to show that the answer is not consulted for a to-do list.
    const Case cases[] = {
        {"daily schedule, slots ticked", 33, true, true, 10, 1},
        {"daily schedule, slots cleared", 33, false, false, 0, 1},
        {"to-do list: no dialog, no slots", 32, true, false, 0, 0},
    };
    for (const Case& c : cases) {
        dialogCalls = 0;
        dialogAnswer = SchedulePrintOptions{.overdue = false, .emptySlots = c.withSlots};
        RptContainer rc;
        columns(rc);
        const bool added = LoadScheduleData(rc, period(PrintMonday, PrintMonday.addDays(1)), c.kind, records(), services());
        EXPECT_EQ(added, c.added) << c.name;
        EXPECT_EQ(rc.RecordCount(), c.rowCount) << c.name;
        EXPECT_EQ(dialogCalls, c.dialogs) << c.name;
    }
}

TEST_P(ScheduleLoadersTest, CancelledOptionsPrintNothing)
{
    // This activity lies inside the period, so the empty result has to come from the cancelled
    // dialog and not from a lack of data.
    store(timed(PrintMonday, 9, 60, "Call"));
    dialogAnswer.reset();
    RptContainer rc;
    columns(rc);
    bool cancelled = false;
    EXPECT_FALSE(LoadScheduleData(rc, period(PrintMonday, PrintMonday), 33, records(), services(), &cancelled));
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(rc.RecordCount(), 0);
    EXPECT_EQ(rc.RSCount(), 0);
}

TEST_P(ScheduleLoadersTest, PeriodThatIsNoRangeIsRefused)
{
    // Would turn up if a missing start were taken as the beginning of time, so it gives the row
    // count below something to catch.
    store(timed(QDate(1990, 1, 1), 9, 60, "Ancient"));
    struct Case { const char* name; QDate start; QDate end; };
    // One missing day is refused, while two missing days mean all dates for a to-do list, as the
    // next test shows.
    const Case cases[] = {
        {"no start", {}, PrintMonday},
        {"no end", PrintMonday, {}},
        {"start after end", PrintMonday.addDays(1), PrintMonday},
    };
    for (const Case& c : cases) {
        RptContainer rc;
        columns(rc);
        EXPECT_ANY_THROW(LoadScheduleData(rc, period(c.start, c.end), 32, records(), services())) << c.name;
        EXPECT_EQ(rc.RecordCount(), 0) << c.name << ": nothing since 1900 is listed";
    }
}

TEST_P(ScheduleLoadersTest, ToDoListOfAllDatesHasNoWindow)
{
    // The planner's "All Dates" names neither day: every activity is listed,
    // the far past and the far future too.
    const qint32 ancient = store(timed(QDate(1990, 1, 1), 9, 60, "Ancient"));
    const qint32 later = store(timed(QDate(2031, 3, 4), 10, 60, "Later"));
    // The parameters go through their text form and back, so this also checks that two unset days
    // are still unset after the trip.
    const ScheduleReportParams p = ScheduleReportParams::fromItems(period({}, {}).toItems());
    RptContainer rc;
    columns(rc);
    ASSERT_TRUE(LoadScheduleData(rc, p, 32, records(), services()));
    EXPECT_EQ(rows(rc), (QStringList{QStringLiteral("01-01 09:00 Ancient #%1").arg(ancient),
                                     QStringLiteral("03-04 10:00 Later #%1").arg(later)}));
    EXPECT_EQ(dialogCalls, 0);

    // A daily schedule still asks for a range of days.
    dialogAnswer = SchedulePrintOptions{.overdue = false, .emptySlots = false};
    RptContainer daily;
    columns(daily);
    EXPECT_ANY_THROW(LoadScheduleData(daily, p, 33, records(), services()));
    EXPECT_EQ(daily.RecordCount(), 0);
}

TEST_P(ScheduleLoadersTest, WeeklySeriesOverTwoWeeks)
{
    // The series starts on June 1 and the period runs from June 15 to June 28. Mondays 15 and 22
    // fall inside, while 29 is the day after the end.
    store(weekly(PrintMonday.addDays(-14), "Standup"));
    RptContainer rc;
    columns(rc);
    ASSERT_TRUE(LoadScheduleData(rc, period(PrintMonday, PrintMonday.addDays(13)), 32, records(), services()));
    EXPECT_EQ(rows(rc), (QStringList{"06-15 09:00 Standup #0", "06-22 09:00 Standup #0"}));
}

TEST_P(ScheduleLoadersTest, CompletedOccurrencesFollowTheListsRules)
{
    ReminderRec series = weekly(PrintMonday, "Standup");
    // Marks just the first occurrence as done; the one on June 22 stays open and therefore appears
    // in each case below.
    series.RCompleted = {PrintMonday};
    store(series);
    struct Case {
        const char* name;
        activities::ActivityOptions options;
        int whereFrom;
        QStringList expected;
    };
    const activities::ActivityOptions hide{.hideCompletedTodos = true, .showCompletedOfContact = false};
    const activities::ActivityOptions show{.hideCompletedTodos = false, .showCompletedOfContact = false};
    // The third case repeats the hiding option of the first and changes whereFrom alone, so the
    // extra row is due to the plan.
    const Case cases[] = {
        {"completed hidden", hide, 0, {"06-22 09:00 Standup #0"}},
        {"completed shown", show, 0, {"06-15 09:00 Standup #0", "06-22 09:00 Standup #0"}},
        {"a plan keeps them", hide, 1, {"06-15 09:00 Standup #0", "06-22 09:00 Standup #0"}},
    };
    for (const Case& c : cases) {
        ScheduleReportParams p = period(PrintMonday, PrintMonday.addDays(7));
        p.whereFrom = c.whereFrom;
        RptContainer rc;
        columns(rc);
        LoadScheduleData(rc, p, 32, records(), services(c.options));
        EXPECT_EQ(rows(rc), c.expected) << c.name << ": " << rows(rc).join(" | ").toStdString();
    }
}

TEST_P(ScheduleLoadersTest, NamesOfContactProjectAndList)
{
    db().Execute("INSERT INTO clients (id, Name, POffice) VALUES (7, 'Smith', '555-0100')");
    db().Execute("INSERT INTO files (id, intype, ownerid, accnum, Type) VALUES (40, 1, 7, 'PRJ-1', 1)");
    db().Execute("INSERT INTO lists (id, ListName) VALUES (3, 'Gala')");
    ReminderRec stored = timed(PrintMonday, 9, 60, "Call");
    stored.client_id = 7;
    stored.accid = 40;
    store(stored);
    ReminderRec series = weekly(PrintMonday.addDays(-7), "Mailing");
    series.listid = 3;
    series.client_id = 7;
    store(series);
    RptContainer rc;
    columns(rc);
    ASSERT_TRUE(LoadScheduleData(rc, period(PrintMonday, PrintMonday), 32, records(), services()));
    // The loop below reads two rows by position, the stored call first and the occurrence second,
    // so the count has to be right before it starts.
    ASSERT_EQ(rc.RecordCount(), 2);
    struct Expect { const char* column; QString stored; QString occurrence; };
    const Expect expected[] = {
        {"schedule.clientname", "Smith", "Smith"},
        {"schedule.clientphone", "Office: 555-0100\r\n\r\n", "Office: 555-0100\r\n\r\n"},
        {"schedule.projectname", "PRJ-1", ""},
        {"schedule.listname", "", "Gala"},
    };
    for (const Expect& e : expected) {
        rc.MoveFirst();
        EXPECT_EQ(rc.Cols(e.column).toString(), e.stored) << e.column;
        rc.MoveNext();
        EXPECT_EQ(rc.Cols(e.column).toString(), e.occurrence) << e.column;
    }
}

TEST_P(ScheduleLoadersTest, ParamsReadFromTheirTexts)
{
    ScheduleReportParams p = period(PrintMonday, PrintMonday.addDays(4));
    p.oldTodos = true;
    p.listType = 2;
    p.contactId = 7;
    p.tagFilter = 3;
    const ScheduleReportParams back = ScheduleReportParams::fromItems(p.toItems());
    EXPECT_EQ(back.first, p.first);
    EXPECT_EQ(back.last, p.last);
    EXPECT_TRUE(back.oldTodos);
    // Left unset on purpose: it shows that the flag set beside it does not spill over when the
    // texts are read back.
    EXPECT_FALSE(back.oldTimed);
    EXPECT_EQ(back.listType, 2);
    EXPECT_EQ(back.contactId, 7);
    EXPECT_EQ(back.tagFilter, 3);
    // Missing or unreadable texts keep their initial values.
    const ScheduleReportParams few = ScheduleReportParams::fromItems({"x", "True"});
    EXPECT_EQ(few.whereFrom, 0);
    EXPECT_TRUE(few.oldTodos);
    EXPECT_FALSE(few.first.isValid());
    EXPECT_EQ(few.type, -1);
}

TEST_P(ScheduleLoadersTest, ProjectPlanAsATree)
{
    db().Execute("INSERT INTO clients (id, Name, userid) VALUES (7, 'Smith', 1)");
    db().Execute("INSERT INTO files (id, intype, ownerid, accnum, Type) VALUES (40, 1, 7, 'PRJ-1', 1)");
    // A phase of a project is an activity with isphase 1, and its items point to it through
    // projpar. A parent of 0 puts the entry at the top level.
    auto phase = [&](const char* text, const QDate& day, int parent) {
        ReminderRec rec = timed(day, 9, 30, text);
        rec.accid = 40;
        rec.isphase = 1;
        rec.projpar = parent;
        return store(rec);
    };
    auto item = [&](const char* text, int parent) {
        ReminderRec rec = timed(PrintMonday, 10, 30, text);
        rec.accid = 40;
        rec.projpar = parent;
        return store(rec);
    };
    // B is stored before A but starts five days later, so order by key and order by start date
    // differ, and the sort order checked below can tell them apart.
    const qint32 b = phase("B", PrintMonday.addDays(5), 0);
    const qint32 a = phase("A", PrintMonday, 0);
    item("a1", a);
    item("a2", a);
    RptContainer rc;
    for (const char* c : {"projects.accnum", "clients.Name", "phases.theText", "phases.ID", "projschedule.theText"})
        rc.AddField(QString::fromLatin1(c));
    ASSERT_TRUE(LoadPhasesData(rc, {40}, 1, records()));
    QStringList lines;
    for (rc.MoveFirst(); !rc.eof(); rc.MoveNext())
        lines << rc.Cols("projschedule.theText").toString() + "/" + rc.Cols("phases.theText").toString() + "/"
                     + rc.Cols("projschedule.projpar").toString() + "/" + rc.Cols("clients.Name").toString();
    // Sorting the lines leaves the container's row order out of the comparison; the order of the
    // phases is checked separately through the field map.
    lines.sort();
    // Phase B has no items and still yields a row: the item text is blank, while projpar holds the
    // id of B. The two items repeat the name of their phase A.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("/B/%1/Smith").arg(b), QStringLiteral("a1/A/%1/Smith").arg(a),
                                  QStringLiteral("a2/A/%1/Smith").arg(a)}))
        << lines.join(" | ").toStdString();
    QList<qint32> order;
    // Loading leaves the order of the phases in the shared field map, not in the container, so it
    // can be read here only after LoadPhasesData has run.
    maps.map("phases")->GetField("ID")->GetSortOrder(order);
    EXPECT_EQ(order, (QList<qint32>{a, b})) << "phases by start date";
    EXPECT_FALSE(LoadPhasesData(*std::make_unique<RptContainer>(), {41}, 1, records())) << "a project without a plan";
}

} // namespace

namespace {

TEST_P(ScheduleLoadersTest, ListPlanOfTheChosenListOnly)
{
    db().Execute("INSERT INTO lists (id, ListName, userid) VALUES (3, 'Gala', 1)");
    db().Execute("INSERT INTO lists (id, ListName, userid) VALUES (4, 'Other', 1)");
    // For lists the phase mark is 2 instead of 1, and the parent goes into listpar instead of
    // projpar. An isphase of 0 makes a plain item.
    auto add = [&](const char* text, int list, int isphase, int parent) {
        ReminderRec rec = timed(PrintMonday, 9, 30, text);
        rec.listid = list;
        rec.isphase = isphase;
        rec.listpar = parent;
        return store(rec);
    };
    const qint32 invitations = add("Invitations", 3, 2, 0);
    add("Print cards", 3, 0, invitations);
    const qint32 venue = add("Venue", 3, 2, 0);
    add("Loose item", 3, 0, 0);
    // Belongs to list 4 while the plan is loaded for list 3, so it must not appear among the
    // expected rows.
    add("Elsewhere", 4, 0, 0);
    RptContainer rc;
    for (const char* c : {"lists.ListName", "phases.theText", "listschedule.theText"})
        rc.AddField(QString::fromLatin1(c));
    ASSERT_TRUE(LoadPhasesData(rc, {3}, 2, records()));
    QStringList lines;
    for (rc.MoveFirst(); !rc.eof(); rc.MoveNext())
        lines << rc.Cols("lists.ListName").toString() + "/" + rc.Cols("listschedule.theText").toString() + "/"
                     + rc.Cols("phases.theText").toString() + "/" + rc.Cols("listschedule.listpar").toString();
    lines.sort();
    // Three shapes of row: a phase without items has a blank item text and its own id as listpar,
    // an item outside the phases has a blank phase and listpar 0, and an item in a phase shows
    // both. The phase Invitations gets no row of its own, since its item already brings it in.
    EXPECT_EQ(lines, (QStringList{"Gala//Venue/" + QString::number(venue), "Gala/Loose item//0",
                                  "Gala/Print cards/Invitations/" + QString::number(invitations)}))
        << lines.join(" | ").toStdString();
}

} // namespace
