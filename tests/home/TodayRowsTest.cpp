/*
 * Checks the parts of the day's list that need no database: how a line becomes a row, which
 * commands a row allows, how the model draws rows, and when the news is due for a refresh. A
 * TodayLine goes into TodayRows, which writes the visible text and the hidden columns;
 * TodayCommands reads those columns, and TodayModel shows the same rows through Qt's roles. The
 * news ticker stands apart and works from a count of ticks alone. Expected dates and times are in
 * United States form, so tests that compare them set that locale first.
 */
#include "home/NewsTicker.h"
#include "home/TodayModel.h"
#include "home/TodayRows.h"

#include <QAbstractItemModelTester>
#include <QLocale>
#include <QFont>

#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::home;

namespace {

// The day the rows are made for. Lines dated before it can be overdue, and its year decides
// whether a date prefix shows the year: 12 March 2026 reads "(3/12)", 30 December 2025 reads
// "(12/30/2025)".
const QDate Day(2026, 3, 15);

/// United States dates and times for one test, so expected texts can be written out.
class RowsUsLocale {
public:
    // The member m_previous is constructed before this body runs, and a default-constructed
    // QLocale takes the default of that moment, so it holds the locale to put back.
    RowsUsLocale() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    ~RowsUsLocale() { QLocale::setDefault(m_previous); }

private:
    QLocale m_previous;
};
// A time of day, carried on a fixed date that is not the activity's own. The day comes from the
// line's date field, so the two must be given separately.
QDateTime timeOf(int hour, int minute = 0)
{
    return QDateTime(QDate(1899, 12, 30), QTime(hour, minute));
}

// One line put in, with the text and the two marks expected of its row.
struct LineCase {
    const char* name;
    TodayLine line;
    QString text;
    bool overdue;
    bool struck;
};

} // namespace

TEST(TodayRows, AnItemReadsAsItsPrefixesNamesAndText)
{
    RowsUsLocale us;
    // The first case shows the order of the parts: "02:00 PM : " from the start, "50% Complete "
    // from the status, "Ann Lee - " for the contact, "(P) P-17 - " for the project, then the text.
    // A row is overdue when its date is before Day and it is not done, so the item of 1 March with
    // status 100 is struck but not overdue.
    const LineCase cases[] = {
        {"the worked example: a timed meeting half done",
         {.type = 6, .text = "Review", .id = "5", .date = Day, .start = timeOf(14), .person = 7, .project = 9,
          .status = 50, .clientName = "Ann Lee", .projectName = "P-17"},
         "02:00 PM : 50% Complete Ann Lee - (P) P-17 - Review", false, false},
        {"untimed, past due this year",
         {.type = 7, .text = "Call back", .id = "6", .date = QDate(2026, 3, 12), .isTask = true, .inTasks = true},
         "(3/12) Call back", true, false},
        {"untimed, past due in an earlier year",
         {.type = 7, .text = "Old", .id = "6", .date = QDate(2025, 12, 30), .isTask = true, .inTasks = true},
         "(12/30/2025) Old", true, false},
        {"timed but past due: listed as due, so the date shows, not the time",
         {.type = 5, .text = "Lunch", .id = "6", .date = QDate(2026, 3, 14), .start = timeOf(12), .inTasks = true},
         "(3/14) Lunch", true, false},
        {"untimed today: no prefix, normal colour",
         {.type = 7, .text = "Today", .id = "6", .date = Day, .isTask = true, .inTasks = true}, "Today", false, false},
        {"done: struck through and never red",
         {.type = 7, .text = "Done", .id = "6", .date = QDate(2026, 3, 1), .isTask = true, .status = 100, .inTasks = true},
         "(3/1) Done", false, true},
        {"status 0 and 100 give no percent; 99 does",
         {.type = 7, .text = "Nearly", .id = "6", .date = Day, .isTask = true, .status = 99, .inTasks = true},
         "99% Complete Nearly", false, false},
        {"a phone call of several lines shows its first",
         {.type = 1, .text = "Ring Bob\nabout the fee", .id = "6", .date = Day, .isTask = true, .inTasks = true},
         "Ring Bob (more...)", false, false},
        {"a meeting of several lines shows them all",
         {.type = 6, .text = "Agenda\nfees", .id = "6", .date = Day, .isTask = true, .inTasks = true}, "Agenda\nfees",
         false, false},
        {"a marketing list",
         {.type = 2, .text = "Mailing", .id = "6", .date = Day, .isTask = true, .list = 3, .inTasks = true,
          .listName = "Spring"},
         "(L) Spring - Mailing", false, false},
        {"a message about a contact", {.type = TodayType::Message, .text = "Call her", .id = "4", .person = 7, .clientName = "Smith"},
         "Smith - Call her", false, false},
        {"a message about nobody", {.type = TodayType::Message, .text = "Lunch?", .id = "4"}, "Lunch?", false, false},
    };
    for (const LineCase& c : cases) {
        // New rows for each case, so that the single row looked at is the one just added.
        TodayRows rows(Day);
        rows.AddLine(c.line);
        ASSERT_EQ(rows.rows().size(), 1) << c.name;
        const TodayRow& row = rows.rows().first();
        EXPECT_EQ(row.text, c.text) << c.name;
        EXPECT_EQ(row.overdue, c.overdue) << c.name;
        EXPECT_EQ(row.struck, c.struck) << c.name;
        EXPECT_EQ(row.height, TodayHeight::Line) << c.name;
    }
}

TEST(TodayRows, TheHiddenColumnsCarryWhatTheCommandsRead)
{
    TodayRows rows(Day);
    rows.AddLine({.type = 5, .text = "Visit", .id = "12", .date = Day, .start = timeOf(9), .person = 7, .project = 9,
                  .attachment = "/tmp/a.pdf"});
    rows.AddLine({.type = TodayType::News, .text = "Rates fall", .id = "https://news.example/1"});
    rows.AddLine({.type = TodayType::Message, .text = "Hello", .id = "3"});
    // A heading adds two rows, the spacer above it and the heading itself, so three lines and one
    // heading leave the next free row at 5.
    rows.AddHeader("Due Today");

    const TodayRow& visit = rows.rows()[0];
    EXPECT_EQ(visit.key, "12");
    EXPECT_EQ(visit.person, "7");
    EXPECT_EQ(visit.project, "9");
    EXPECT_EQ(visit.date, Day);
    EXPECT_EQ(visit.attachment, "/tmp/a.pdf");
    EXPECT_EQ(visit.type, "5");
    EXPECT_EQ(visit.picture, TodayPicture::ActivityType);
    EXPECT_TRUE(visit.isCommitment());

    // A headline keeps its link where an activity keeps its number, so code that reads the key has
    // to look at the type first.
    const TodayRow& news = rows.rows()[1];
    EXPECT_EQ(news.key, "https://news.example/1");
    EXPECT_EQ(news.person, "0");
    EXPECT_EQ(news.picture, TodayPicture::None);
    EXPECT_EQ(news.itemType(), TodayType::News);

    EXPECT_EQ(rows.rows()[2].picture, TodayPicture::Message);
    EXPECT_TRUE(rows.rows()[2].isMessage());

    // Spacer and heading differ in their hidden cells: the spacer has "0" for project and type,
    // the heading leaves them empty. Both have the key "0", and both must read as kind 0.
    const TodayRow& spacer = rows.rows()[3];
    EXPECT_EQ(spacer.height, TodayHeight::Spacer);
    EXPECT_EQ(spacer.key, "0");
    EXPECT_EQ(spacer.person, "0");
    EXPECT_EQ(spacer.project, "0");
    EXPECT_EQ(spacer.type, "0");
    EXPECT_FALSE(spacer.hasItem());
    const TodayRow& header = rows.rows()[4];
    EXPECT_TRUE(header.header);
    EXPECT_EQ(header.height, TodayHeight::Header);
    EXPECT_EQ(header.text, "Due Today");
    EXPECT_EQ(header.key, "0");
    EXPECT_EQ(header.project, "");
    EXPECT_EQ(header.type, "");
    EXPECT_EQ(header.itemType(), 0) << "an empty kind reads as 0";
    EXPECT_EQ(rows.nextRow(), 5);
}

TEST(TodayRows, TheCommandsFollowTheKindOfTheRow)
{
    struct Case {
        const char* name;
        TodayRow row;
        bool mailProgram;
        TodayCommands expected;
    };
    // Builds a row from its hidden cells alone; the text plays no part in which commands are
    // allowed.
    const auto row = [](QString key, QString person, QString project, QString attachment, QString type) {
        TodayRow r;
        r.key = key;
        r.person = person;
        r.project = project;
        r.attachment = attachment;
        r.type = type;
        return r;
    };
    // A key of "0" allows nothing, even with a kind such as "-1". Contact and project each need a
    // value other than "0", and mailing an attachment needs both the attachment and the mail
    // program. A headline has a key too, but can only be opened.
    const Case cases[] = {
        {"a heading", row("0", "0", "", "", ""), true, {}},
        {"a spacer", row("0", "0", "0", "", "0"), true, {}},
        {"a business-development alert", row("0", "0", "0", "", "-1"), true, {}},
        {"a message without a contact", row("4", "0", "0", "", "-3"), true, {.edit = true, .complete = true}},
        {"a message about a contact", row("4", "7", "0", "", "-3"), true, {.edit = true, .complete = true, .contact = true}},
        {"an activity with a project and no contact", row("9", "0", "12", "", "5"), true,
         {.edit = true, .complete = true, .item = true, .project = true}},
        {"an activity with a contact", row("9", "7", "0", "", "5"), true, {.edit = true, .complete = true, .item = true, .contact = true}},
        {"an attachment mailed through links", row("9", "0", "0", "/a.pdf", "5"), false,
         {.edit = true, .complete = true, .item = true, .attach = true}},
        {"an attachment with the mail program", row("9", "0", "0", "/a.pdf", "5"), true,
         {.edit = true, .complete = true, .item = true, .attach = true, .emailAttach = true}},
        {"a news headline: only opened", row("https://x.example/", "0", "0", "", "-2"), true, {.edit = true}},
    };
    for (const Case& c : cases) {
        const TodayCommands got = TodayCommands::forRow(&c.row, c.mailProgram);
        // The fields are written out one by one so that a failure tells which command is wrong.
        EXPECT_EQ(got, c.expected) << c.name << ": edit " << got.edit << " complete " << got.complete << " item " << got.item << " attach " << got.attach
                                   << " mail " << got.emailAttach << " project " << got.project << " contact " << got.contact;
    }
    EXPECT_EQ(TodayCommands::forRow(nullptr, true), TodayCommands{}) << "no row";
}

TEST(TodayModel, ShowsTheRowsAsTheListDrawsThem)
{
    RowsUsLocale us;
    TodayModel model;
    // Qt's tester listens to the model's signals and ends the program at the first breach of the
    // model rules. It is made before the rows are set, so that it watches every change below.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    TodayRows rows(Day);
    rows.AddHeader("Messages");
    rows.AddLine({.type = 7, .text = "Late", .id = "3", .date = QDate(2026, 3, 2), .isTask = true, .inTasks = true});
    rows.AddLine({.type = 7, .text = "Done", .id = "4", .date = Day, .isTask = true, .status = 100, .inTasks = true});
    model.setRows(rows.rows());
    // Spacer 0, heading 1, "Late" 2 and "Done" 3: the rows are addressed by these numbers from
    // here on.
    ASSERT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.columnCount(), 8);

    const QModelIndex header = model.index(1, TodayModel::Text);
    EXPECT_EQ(header.data().toString(), "Messages");
    EXPECT_TRUE(header.data(Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(header.data(Qt::BackgroundRole).value<QBrush>().color(), QColor(0x80, 0x80, 0x80));
    EXPECT_EQ(model.index(2, TodayModel::Text).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(255, 0, 0));
    EXPECT_EQ(model.index(2, TodayModel::Date).data().toString(), "3/2/2026");
    EXPECT_EQ(model.index(2, TodayModel::Item).data().toString(), "3");
    EXPECT_EQ(model.index(2, TodayModel::Text).data(Qt::ToolTipRole).toString(), "(3/2) Late") << "the whole text";
    EXPECT_TRUE(model.index(3, TodayModel::Text).data(Qt::FontRole).value<QFont>().strikeOut());
    EXPECT_EQ(model.rowOfKey("4"), 3);

    // Marking a row done changes its looks without setting the rows again: it gains the
    // strike-through, and its colour goes back to the view's own.
    model.restyleRow(2, true);
    EXPECT_TRUE(model.index(2, TodayModel::Text).data(Qt::FontRole).value<QFont>().strikeOut());
    EXPECT_FALSE(model.index(2, TodayModel::Text).data(Qt::ForegroundRole).isValid()) << "done rows lose their red";
    // Hiding sets the height to 0 and keeps the row, so the numbers of the others do not move. A
    // search by key passes over it.
    model.hideRow(3);
    EXPECT_EQ(model.index(3, 0).data(TodayModel::HeightRole).toInt(), 0);
    EXPECT_EQ(model.index(3, TodayModel::Item).data().toString(), "4") << "a hidden row keeps its cells";
    EXPECT_EQ(model.rowOfKey("4"), -1);

    // Everything from row 2 on is replaced by nothing, the hidden row included, which leaves the
    // spacer and the heading.
    model.replaceFrom(2, {});
    EXPECT_EQ(model.rowCount(), 2);
}

TEST(NewsTicker, RefreshesAtTheFirstTickAndEveryDelay)
{
    struct Case {
        const char* name;
        int delay;
        std::uint32_t start;
        int ticks;
        bool hasNews;
        QList<std::uint32_t> refreshedAt;  ///< the counts at which a refresh was due
    };
    // A refresh is due when the count before the tick is a multiple of the delay. For delay 7 from
    // 65,530, the only multiple within ten ticks is 65,534, which is 7 times 9,362. Delays below 1
    // are taken as 1.
    const Case cases[] = {
        {"delay 5: the 1st, 6th, 11th minute", 5, 0, 12, true, {0, 5, 10}},
        {"delay 1: every minute", 1, 0, 3, true, {0, 1, 2}},
        {"delay 0 counts as one minute", 0, 0, 3, true, {0, 1, 2}},
        {"a negative delay counts as one minute", -4, 0, 2, true, {0, 1}},
        {"no news section: never", 5, 0, 12, false, {}},
        {"past 32,767 the rhythm goes on", 5, 32760, 12, true, {32760, 32765, 32770}},
        {"far past 65,535 too", 7, 65530, 10, true, {65534}},
    };
    for (const Case& c : cases) {
        NewsTicker ticker(c.delay, c.start);
        QList<std::uint32_t> got;
        for (int i = 0; i < c.ticks; ++i) {
            // Read before the tick, because the tick itself moves the count on by one.
            const std::uint32_t count = ticker.tickCount();
            if (ticker.tick(c.hasNews, false))
                got << count;
        }
        EXPECT_EQ(got, c.refreshedAt) << c.name;
        // The count moves on even where there is no news to refresh, so the rhythm does not depend
        // on it.
        EXPECT_EQ(ticker.tickCount(), c.start + std::uint32_t(c.ticks)) << c.name;
        EXPECT_GE(ticker.delay(), 1) << c.name;
    }
}

TEST(NewsTicker, ATickDuringARebuildIsSkippedButCounted)
{
    // The second argument says that the list is being rebuilt. With a delay of 1 each count is
    // due, so the first tick is refused for the rebuild alone and the next one refreshes.
    NewsTicker ticker(1);
    EXPECT_FALSE(ticker.tick(true, true));
    EXPECT_EQ(ticker.tickCount(), 1u);
    EXPECT_TRUE(ticker.tick(true, false));
}
