/*
 * Checks on both database engines that change stamps let a reader notice that some kind of data
 * has changed. Each test builds ChangeStamps over the fixture's connection, keeps a stamp as a
 * baseline, makes a change and compares. Most kinds are tested within one object, while the
 * schedule is also tested across two connections that share only the users table.
 */
#include "foundation/DBase.h"
#include "foundation/ChangeStamps.h"
#include "support/DbFixture.h"

using namespace tavrell;
using namespace tavrell::test;

class ChangeStampsTest : public DbTest {
protected:
    int addUser()
    {
        // The null ScheduleChanged gives a user whose schedule has never changed, which the
        // schedule test relies on for its first reading.
        return int(db().insertReturningKey("INSERT INTO users (ScheduleChanged) VALUES (?)", {QVariant()}));
    }
};
TAVRELL_BOTH_ENGINES(ChangeStampsTest);

TEST_P(ChangeStampsTest, EveryStampStartsAtTheLoadTime)
{
    ChangeStamps stamps(db());
    const QVariant first = stamps.GetDataChanged(ChangeKind::Billing);
    for (int kind = 0; kind < ChangeStamps::KindCount; ++kind)
        EXPECT_EQ(stamps.GetDataChanged(ChangeKind(kind)), first) << "kind " << kind;
    EXPECT_FALSE(stamps.GetDataChanged(ChangeKind(12)).isValid());
    EXPECT_FALSE(stamps.GetDataChanged(ChangeKind(-1)).isValid());
    EXPECT_FALSE(stamps.SetDataChanged(ChangeKind(12)).isValid());
}

TEST_P(ChangeStampsTest, EveryChangeMovesTheStampEvenWithinOneSecond)
{
    ChangeStamps stamps(db());
    const QVariant loaded = stamps.GetDataChanged(ChangeKind::Contacts);
    const QVariant first = stamps.SetDataChanged(ChangeKind::Contacts);
    const QVariant second = stamps.SetDataChanged(ChangeKind::Contacts);
    EXPECT_NE(loaded, first);
    EXPECT_NE(first, second);
    // No wait separates the two calls, so a stamp cut to whole seconds could come out equal and
    // fail here.
    EXPECT_GT(second.toDateTime(), first.toDateTime());
    EXPECT_EQ(stamps.GetDataChanged(ChangeKind::Contacts), second);
    // Other kinds do not move, and the unused kind keeps its start-up value for ever.
    EXPECT_EQ(stamps.GetDataChanged(ChangeKind::Unused), loaded);
}

TEST_P(ChangeStampsTest, ScheduleFollowsAChangeMadeOnAnotherWorkstation)
{
    const int me = addUser();
    // GetDataChanged takes no user id, so the current user set here decides whose schedule it
    // reports.
    db().setCurrentUserId(me);
    ChangeStamps mine(db());
    const QVariant loaded = mine.GetDataChanged(ChangeKind::Schedule);
    EXPECT_TRUE(mine.GetScheduleChanged(me).isNull());

    ChangeStamps theirs(second());
    theirs.SetScheduleChanged(me);
    const QVariant afterFirst = mine.GetDataChanged(ChangeKind::Schedule);
    EXPECT_NE(afterFirst, loaded);
    theirs.SetScheduleChanged(me); // a second change within the same second is seen too
    const QVariant afterSecond = mine.GetDataChanged(ChangeKind::Schedule);
    EXPECT_NE(afterSecond, afterFirst);
    // Once the user's row holds a stamp, the Schedule value is a list, with the date and time at
    // index 1.
    EXPECT_GT(mine.GetScheduleChanged(me).toDateTime(), afterFirst.toList().at(1).toDateTime());
}

TEST_P(ChangeStampsTest, MissingUserHasNoScheduleStamp)
{
    ChangeStamps stamps(db());
    EXPECT_TRUE(stamps.GetScheduleChanged(999).isNull());
    db().setCurrentUserId(999);
    EXPECT_TRUE(stamps.GetDataChanged(ChangeKind::Schedule).toDateTime().isValid());
    // With no users row to read, Schedule falls back to the plain load time that Billing still
    // holds.
    EXPECT_EQ(stamps.GetDataChanged(ChangeKind::Schedule), stamps.GetDataChanged(ChangeKind::Billing));
}
