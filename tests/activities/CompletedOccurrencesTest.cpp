/*
 * Checks how the completed days of a recurring activity are kept as comma-separated text in
 * RCompleted of the series row. Days are marked and unmarked by series id and the row is read
 * back, in one test through two connections. New text is written with ISO dates while older
 * regional dates must still be read, so the fixture fixes the default locale. Unmarking also
 * reopens a series that was complete as a whole.
 */
#include "activities/CompletedOccurrences.h"

#include "activities/ReminderRec.h"
#include "foundation/DBase.h"
#include "foundation/RecSet.h"
#include "support/DbFixture.h"
#include "support/UsLocale.h"

#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::activities;
using namespace tavrell::test;

namespace {

class CompletedOccurrencesTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_locale = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override
    {
        // This also runs when SetUp returned early. m_locale then still holds the default locale
        // it copied when the fixture was constructed, so setting it changes nothing.
        QLocale::setDefault(m_locale);
        DbTest::TearDown();
    }
    // Inserts a series and returns its key. Only status 100 fills CompletedOn and CompletedBy, so
    // that a reopening has something to clear.
    int series(const QVariant& completed, int status = 0)
    {
        return int(db().insertReturningKey(
            "INSERT INTO reminder (IsRecurring, RCompleted, status, CompletedOn, CompletedBy) VALUES (?, ?, ?, ?, ?)",
            {true, completed, status, status == 100 ? QVariant(QDateTime(QDate(2026, 3, 1), QTime(9, 0))) : QVariant(),
             status == 100 ? QVariant(3) : QVariant()}));
    }
    QVariant column(DBase& on, int id, const char* name)
    {
        return on.OpenRecordset("SELECT * FROM reminder WHERE id = ?", {id})->ColsWithNull(QString::fromLatin1(name));
    }
    QVariant completed(int id) { return column(db(), id, "RCompleted"); }

    QLocale m_locale;
};

const QDate March16(2026, 3, 16);
const QDate March2(2026, 3, 2);

TEST_P(CompletedOccurrencesTest, MarkingAddsEachDayOnceInOrder)
{
    const int id = series(QVariant());
    ASSERT_TRUE(MarkOccurrenceComplete(db(), id, March16));
    ASSERT_TRUE(MarkOccurrenceComplete(db(), id, March16));
    EXPECT_EQ(completed(id).toString(), "2026-03-16");
    ASSERT_TRUE(MarkOccurrenceComplete(db(), id, March2));
    // Days stay in the order they were marked, not by date: the 16th comes before the 2nd.
    EXPECT_EQ(completed(id).toString(), "2026-03-16,2026-03-02");
    EXPECT_TRUE(IsOccurrenceMarked(db(), id, March2));
    EXPECT_FALSE(IsOccurrenceMarked(db(), id, QDate(2026, 3, 3)));
}

TEST_P(CompletedOccurrencesTest, UnmarkingRemovesTheDayAndReopensTheSeries)
{
    struct C { const char* name; QVariant before; QDate day; QVariant after; };
    const C cases[] = {
        {"the only entry", "2026-03-16", March16, QVariant()},
        {"one of two", "2026-03-16,2026-03-02", March16, "2026-03-02"},
        {"a day not in the list", "2026-03-16", March2, "2026-03-16"},
        {"an empty text", "", March2, QVariant()},
        {"none", QVariant(), March2, QVariant()},
    };
    for (const C& c : cases) {
        // Each series starts complete, so the reopening is checked even where the day was not in
        // the list.
        const int id = series(c.before, 100);
        ASSERT_TRUE(UnmarkOccurrenceComplete(db(), id, c.day)) << c.name;
        // A NULL also turns into an empty string below, so only this line tells NULL from an empty
        // text.
        EXPECT_EQ(completed(id).isNull(), c.after.isNull()) << c.name;
        EXPECT_EQ(completed(id).toString(), c.after.toString()) << c.name;
        EXPECT_EQ(column(db(), id, "status").toInt(), 0) << c.name;
        EXPECT_TRUE(column(db(), id, "CompletedOn").isNull()) << c.name;
        EXPECT_TRUE(column(db(), id, "CompletedBy").isNull()) << c.name;
    }
}

TEST_P(CompletedOccurrencesTest, OlderRegionalEntriesReadAsTheSameDays)
{
    const int id = series("3/16/2026,03/02/2026,not a date");
    EXPECT_TRUE(IsOccurrenceMarked(db(), id, March16));
    EXPECT_TRUE(IsOccurrenceMarked(db(), id, March2));
    ASSERT_TRUE(MarkOccurrenceComplete(db(), id, March16));
    EXPECT_EQ(completed(id).toString(), "3/16/2026,03/02/2026,not a date") << "a day already there writes nothing";
    ASSERT_TRUE(MarkOccurrenceComplete(db(), id, QDate(2026, 3, 30)));
    // Adding a day rewrites the whole text: the two older entries become ISO dates and the one
    // that is no date is dropped.
    EXPECT_EQ(completed(id).toString(), "2026-03-16,2026-03-02,2026-03-30");
    // Year 26 reads as 2026, so both entries are the same day and it is returned once.
    EXPECT_EQ(ReadCompletedDays("3/16/26,2026-03-16"), QList<QDate>({March16}));
}

// Two workstations complete different occurrences of one series, each from
// the series row as it loaded it: both marks are kept.
TEST_P(CompletedOccurrencesTest, TwoWorkstationsKeepEachOthersMarks)
{
    const int id = series(QVariant());
    // Neither recordset is handed to the calls below, which go by id. The second mark has to add
    // to the text the first one stored: 2026-03-02 becomes 2026-03-02,2026-03-16.
    auto loadedHere = db().OpenRecordset("SELECT * FROM reminder WHERE id = ?", {id});
    auto loadedThere = second().OpenRecordset("SELECT * FROM reminder WHERE id = ?", {id});
    ASSERT_TRUE(MarkOccurrenceComplete(second(), id, March2));
    ASSERT_TRUE(MarkOccurrenceComplete(db(), id, March16));
    EXPECT_EQ(ReadCompletedDays(completed(id)), QList<QDate>({March2, March16}));
    ASSERT_TRUE(UnmarkOccurrenceComplete(second(), id, March2));
    EXPECT_EQ(completed(id).toString(), "2026-03-16");
}

TEST_P(CompletedOccurrencesTest, AMissingSeriesIsToldAndNotCreated)
{
    EXPECT_FALSE(MarkOccurrenceComplete(db(), 999, March2));
    EXPECT_FALSE(UnmarkOccurrenceComplete(db(), 999, March2));
    EXPECT_FALSE(IsOccurrenceMarked(db(), 999, March2));
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM reminder").toInt(), 0);
}

TEST_P(CompletedOccurrencesTest, ARecordIsDoneForItsDaysOrAsAWhole)
{
    ReminderRec rec;
    rec.RCompleted = {March16};
    EXPECT_EQ(IsOccurrenceCompleted(rec, March16), 100);
    EXPECT_EQ(IsOccurrenceCompleted(rec, March2), 0);
    // Status 100 covers days that RCompleted does not list, so March2 goes from 0 to 100.
    rec.status = 100;
    EXPECT_EQ(IsOccurrenceCompleted(rec, March2), 100);
    // No days give a null text and not an empty one, in line with the NULL that unmarking the only
    // entry leaves.
    EXPECT_TRUE(CompletedDaysText({}).isNull());
}

} // namespace

TAVRELL_BOTH_ENGINES(CompletedOccurrencesTest);
