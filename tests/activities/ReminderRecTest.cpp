/*
 * Checks how a ReminderRec travels between memory and a row of the reminder table, on a real
 * database opened by the DbTest base. Rows are made either with plain SQL, to fix exactly what the
 * columns hold, or with AddNew or Edit, WriteReminderRec and Update, in that order. Results are
 * then read back with ReadReminderRec, or column by column where the stored form itself matters.
 * The cases cover the conversion of dates and times, the different treatment of series and plain
 * activities, a write that fails, and copying a record in memory.
 */
#include "activities/ReminderRec.h"

#include "foundation/DBase.h"
#include "foundation/DateText.h"
#include "foundation/DbError.h"
#include "foundation/RecSet.h"
#include "support/DbFixture.h"

#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::activities;
using namespace tavrell::test;

namespace {

class ReminderRecTest : public DbTest {
protected:
    // Columns and values are matched by position: one "?" is made per value, so three values give
    // "?,?,?" and the column list must name three columns in the same order. Columns left out keep
    // the table's default, which lets a test leave an alarm or a name empty.
    int insert(const QString& columns, const QVariantList& values)
    {
        QStringList marks;
        for (int i = 0; i < values.size(); ++i)
            marks << QStringLiteral("?");
        return int(db().insertReturningKey(
            QStringLiteral("INSERT INTO reminder (%1) VALUES (%2)").arg(columns, marks.join(u',')), values));
    }
    std::unique_ptr<RecSet> row(int id)
    {
        return db().OpenRecordset(QStringLiteral("SELECT * FROM reminder WHERE id = ?"), {id});
    }
    ReminderRec read(int id)
    {
        ReminderRec rec;
        // The recordset from row is a temporary that lives to the end of this statement, long
        // enough for the read; the record must not be expected to keep a cursor open.
        ReadReminderRec(rec, *row(id));
        return rec;
    }
    QVariant stored(int id, const QString& column)
    {
        return row(id)->ColsWithNull(column);
    }
    // A series with the fields that the round trip compares. Alarm[0] and RHasEnd are left unset
    // on purpose: tests rely on an empty first alarm beside a filled second one, and on a series
    // that has no end.
    ReminderRec seriesRec()
    {
        ReminderRec rec;
        rec.IsRecurring = true;
        rec.RecurrenceType = int(RecurrenceType::Weekly);
        rec.Interval = 2;
        rec.DayOfWeekMask = 42;
        rec.SeriesStart = QDate(2026, 3, 2);
        rec.theText = QStringLiteral("Review O'Hara's file");
        rec.userid = 3;
        rec.Alarm[1] = QDateTime(QDate(2026, 3, 2), QTime(8, 45));
        return rec;
    }
    // Saves through the recordset instead of SQL, so WriteReminderRec is what fills the row. The
    // query only provides the table's columns; the row itself comes from AddNew. The key can be
    // asked for only after Update, and rec.id is not changed, so callers must use the returned
    // value.
    int add(const ReminderRec& rec)
    {
        auto rs = db().OpenRecordset(QStringLiteral("SELECT * FROM reminder WHERE id = 0"));
        rs->AddNew();
        WriteReminderRec(*rs, rec);
        rs->Update();
        return int(rs->newKey());
    }
};

TEST_P(ReminderRecTest, ReadingDropsTheDayOfTimesAndTheTimeOfDays)
{
    // StartD is given a time and EndT is given seconds, so the read has something to drop:
    // 2026-03-16 9:30 must come back as the bare day, and 14:35:50 as 14:35.
    const int id = insert("StartD, EndT, StartT, client_id, Type, theText",
                          {QDateTime(QDate(2026, 3, 16), QTime(9, 30)), QDateTime(ZeroDate(), QTime(14, 35, 50)),
                           QDateTime(ZeroDate(), QTime(9, 30)), 44, 5, "Meeting"});
    const ReminderRec rec = read(id);
    EXPECT_EQ(rec.StartD, QDate(2026, 3, 16));
    EXPECT_EQ(rec.EndT.time(), QTime(14, 35));
    EXPECT_EQ(rec.StartT.time(), QTime(9, 30));
    EXPECT_EQ(rec.client_id, 44);
    EXPECT_EQ(rec.Type, 5);
    EXPECT_EQ(rec.id, id);
    EXPECT_FALSE(rec.Alarm[0].isValid());
}

TEST_P(ReminderRecTest, DateAndTimeConversionsAreArithmeticNotRegionalText)
{
    // A two-digit-year short date would turn 2035 into 1935.
    struct C { const char* name; QVariant value; QVariant day; QVariant time; };
    // Each value is split into a day at midnight and a time on ZeroDate with the seconds cut, not
    // rounded: 16:20:59 gives 16:20. A value that lacks one half gets midnight or ZeroDate for it,
    // while null, unreadable text and a plain number give null for both. The number 42 is thus not
    // taken as a count of days.
    const C cases[] = {
        {"far year", QDateTime(QDate(2035, 7, 4), QTime(16, 20, 59)), QDateTime(QDate(2035, 7, 4), QTime(0, 0)),
         QDateTime(ZeroDate(), QTime(16, 20))},
        {"a date alone", QDate(1999, 12, 31), QDateTime(QDate(1999, 12, 31), QTime(0, 0)), QDateTime(ZeroDate(), QTime(0, 0))},
        {"a time alone", QTime(7, 5, 30), QDateTime(ZeroDate(), QTime(0, 0)), QDateTime(ZeroDate(), QTime(7, 5))},
        {"null", QVariant(), QVariant(), QVariant()},
        {"text", QStringLiteral("2035-07-04 16:20"), QDateTime(QDate(2035, 7, 4), QTime(0, 0)),
         QDateTime(ZeroDate(), QTime(16, 20))},
        {"not a date", QStringLiteral("soon"), QVariant(), QVariant()},
        {"number", 42, QVariant(), QVariant()},
    };
    for (const C& c : cases) {
        EXPECT_EQ(DateOrNull(c.value), c.day) << c.name;
        EXPECT_EQ(TimeOrNull(c.value), c.time) << c.name;
    }
}

TEST_P(ReminderRecTest, ASeriesRoundTripsThroughItsRow)
{
    ReminderRec rec = seriesRec();
    // The later day comes first on purpose: the list must keep its order in the stored text and
    // after reading, so nothing on the way may sort it.
    rec.RCompleted = {QDate(2026, 3, 16), QDate(2026, 3, 2)};
    rec.RHasEnd = true;
    rec.REndDate = QDate(2035, 12, 31);
    const int id = add(rec);
    EXPECT_EQ(stored(id, "RCompleted").toString(), "2026-03-16,2026-03-02");
    const ReminderRec back = read(id);
    EXPECT_TRUE(back.IsRecurring);
    EXPECT_EQ(back.SeriesStart, QDate(2026, 3, 2));
    // The record written had no StartD of its own; for a series the start day that comes back is
    // the series start.
    EXPECT_EQ(back.StartD, QDate(2026, 3, 2));
    EXPECT_EQ(back.REndDate, QDate(2035, 12, 31));
    EXPECT_EQ(back.RCompleted, rec.RCompleted);
    EXPECT_EQ(back.DayOfWeekMask, 42);
    EXPECT_EQ(back.Interval, 2);
    EXPECT_EQ(back.theText, rec.theText);
    EXPECT_EQ(back.Alarm[1], rec.Alarm[1]);
    EXPECT_FALSE(back.Alarm[0].isValid());
}

TEST_P(ReminderRecTest, ASeriesWithoutEndOrDoneDaysKeepsTheEndDateAndStoresNull)
{
    ReminderRec rec = seriesRec();
    // The row starts with both columns filled, so the test can tell a column that is left alone
    // from one that is overwritten. Without RHasEnd the stored end date stays, but an empty list
    // of done days replaces the old list with null.
    const int id = insert("REndDate, RCompleted", {QDateTime(QDate(2027, 1, 1), QTime(0, 0)), "2026-03-02"});
    auto rs = row(id);
    rs->Edit();
    WriteReminderRec(*rs, rec);
    rs->Update();
    EXPECT_EQ(stored(id, "REndDate").toDateTime().date(), QDate(2027, 1, 1));
    EXPECT_TRUE(stored(id, "RCompleted").isNull()) << stored(id, "RCompleted").toString().toStdString();
}

TEST_P(ReminderRecTest, AnActivityWritesZerosInThePatternAndKeepsEndAndDoneDays)
{
    const int id = insert("REndDate, RCompleted, IsRecurring, Interval, DayOfWeekMask",
                          {QDateTime(QDate(2027, 1, 1), QTime(0, 0)), "2026-03-02", true, 2, 42});
    // The record held a series before; reading a plain row clears only IsRecurring.
    ReminderRec rec = seriesRec();
    // The row is turned into a plain activity behind the record's back, so the record reads
    // IsRecurring as false while it still carries the interval 2 and the mask 42. The write must
    // go by IsRecurring and store zeros, not these leftovers.
    db().Execute("UPDATE reminder SET IsRecurring = ? WHERE id = ?", {false, id});
    ReadReminderRec(rec, *row(id));
    EXPECT_FALSE(rec.IsRecurring);
    EXPECT_EQ(rec.DayOfWeekMask, 42) << "the old pattern stays in the record";
    rec.StartD = QDate(2026, 4, 1);
    auto rs = row(id);
    rs->Edit();
    WriteReminderRec(*rs, rec);
    rs->Update();
    EXPECT_EQ(stored(id, "DayOfWeekMask").toInt(), 0);
    EXPECT_EQ(stored(id, "Interval").toInt(), 0);
    EXPECT_EQ(stored(id, "StartD").toDateTime().date(), QDate(2026, 4, 1));
    EXPECT_EQ(stored(id, "RCompleted").toString(), "2026-03-02");
    EXPECT_EQ(stored(id, "REndDate").toDateTime().date(), QDate(2027, 1, 1));
}

// A column that refuses its value fails the whole write: nothing of the
// half-written row can be saved by a caller that goes on with Update.
TEST_P(ReminderRecTest, AFailingColumnFailsTheWrite)
{
    const int id = insert("theText, Type", {"before", 1});
    ReminderRec rec = read(id);
    rec.theText = QStringLiteral("after");
    // 300 characters are more than the attachment column accepts, and that is what makes the write
    // throw.
    rec.attachment = QString(300, u'x');
    auto rs = row(id);
    rs->Edit();
    EXPECT_THROW(WriteReminderRec(*rs, rec), DbError);
    // The failed write has already given up the edit, so Update finds nothing pending and throws
    // too. Without this the new theText could reach the table without its attachment.
    EXPECT_FALSE(rs->editPending());
    EXPECT_THROW(rs->Update(), DbError);
    EXPECT_EQ(stored(id, "theText").toString(), "before");
}

TEST_P(ReminderRecTest, ClearPalmIdSendsTheRowAgain)
{
    const int id = insert("palmid, theText", {77, "x"});
    ReminderRec rec = read(id);
    auto rs = row(id);
    rs->Edit();
    // The first write is the control: with the flag unset, an ordinary save must leave palmid at
    // 77. Only then does the null after the second write prove anything about ClearPalmId.
    WriteReminderRec(*rs, rec);
    rs->Update();
    EXPECT_EQ(stored(id, "palmid").toInt(), 77);
    rec.ClearPalmId = true;
    rs = row(id);
    rs->Edit();
    WriteReminderRec(*rs, rec);
    rs->Update();
    EXPECT_TRUE(stored(id, "palmid").isNull());
}

TEST_P(ReminderRecTest, NamesComeFromTheParallelCursor)
{
    db().Execute("INSERT INTO clients (id, name) VALUES (?, ?)", {44, "Ann O'Hara"});
    const int id = insert("client_id", {44});
    auto items = row(id);
    // The second query selects the same reminder as items, so both cursors stand on the same
    // activity when they are read together. The names are found under the aliases clientname,
    // projectname and listname. This row has no accid, so its project name is null in the query
    // and must read as empty text.
    auto names = db().OpenRecordset(
        "SELECT (SELECT name FROM clients WHERE clients.id = client_id) AS clientname, "
        "(SELECT accnum FROM files WHERE files.id = accid) AS projectname, "
        "(SELECT listname FROM lists WHERE lists.id = reminder.listid) AS listname FROM reminder WHERE id = ?",
        {id});
    ReminderRec rec;
    ReadReminderRec(rec, *items, names.get());
    EXPECT_EQ(rec.ClientName, "Ann O'Hara");
    EXPECT_EQ(rec.ProjectName, "");
}

TEST_P(ReminderRecTest, CopiesInFullOrAsAnOccurrence)
{
    ReminderRec src = seriesRec();
    src.id = 12;
    src.RCompleted = {QDate(2026, 3, 2)};
    src.REndDate = QDate(2026, 12, 31);
    ReminderRec occurrence;
    // With true the copy becomes a single occurrence: it has no id yet, points to its series
    // through SeriesID, and loses the end date and done days that belong to the series. Its
    // displayKey is therefore 12, the id of the series, although its own id is 0.
    CopyReminderRec(src, occurrence, true);
    EXPECT_EQ(occurrence.id, 0);
    EXPECT_EQ(occurrence.SeriesID, 12);
    EXPECT_FALSE(occurrence.IsRecurring);
    EXPECT_FALSE(occurrence.REndDate.isValid());
    EXPECT_TRUE(occurrence.RCompleted.isEmpty());
    EXPECT_EQ(occurrence.theText, src.theText);
    EXPECT_EQ(occurrence.Alarm[1], src.Alarm[1]);
    EXPECT_EQ(occurrence.displayKey(), 12);

    ReminderRec full;
    // With false everything is taken over as it stands, so the copy keeps SeriesID 12 instead of
    // deriving a new one from the source's id, which is 0 here.
    CopyReminderRec(occurrence, full, false);
    EXPECT_EQ(full.SeriesID, 12);
    EXPECT_TRUE(full.RCompleted.isEmpty());

    QList<ReminderRec> items{src};
    for (int i = 0; i < 5; ++i)
        items << occurrence;
    // One series and five of its occurrences make 1: occurrences have IsRecurring cleared and do
    // not count.
    EXPECT_EQ(CountRecurring(items), 1);
}

} // namespace

// TEST_P cases run only when their suite is instantiated with parameters; without this line none
// of the cases above would run.
TAVRELL_BOTH_ENGINES(ReminderRecTest);
