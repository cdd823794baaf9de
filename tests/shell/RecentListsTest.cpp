/*
 * Checks the lists of recently used records kept for each kind: their order, their fixed number of
 * places and their way through the options table and back. The plain tests work on a RecentLists
 * in memory. The store tests run on both engines and save through one OptionsStore, then load
 * through a fresh one, so that the compared entries come from the database. Stored lists belong to
 * the user id given to LoadOptions, which is called before LoadRecentLists.
 */
#include "foundation/Options.h"
#include "shell/RecentLists.h"
#include "support/DbFixture.h"

using namespace tavrell;
using namespace tavrell::shell;
using namespace tavrell::test;

namespace {

// Ids from newest to oldest, with 0 for an empty place, so expected values must count the gaps
// too. The tests pass kind as a number: 0 for contacts, 2 for accounts, 4 for products.
QList<int> ids(const shell::RecentLists& r, int kind)
{
    QList<int> out;
    for (const shell::RecentEntry& e : r.list(RecordKind(kind)))
        out << e.id;
    return out;
}

} // namespace

TEST(RecentLists, TwentyFirstRecordDropsTheOldest)
{
    shell::RecentLists r;
    // With ids 1 to 21 added in turn, 21 stands in front and 2 at the back: twenty places, and id
    // 1 has fallen off.
    for (int id = 1; id <= 21; ++id)
        r.AddToRecent(id, QString("c%1").arg(id), RecordKind::Contact);
    EXPECT_EQ(r.list(RecordKind::Contact).front().id, 21);
    EXPECT_EQ(r.list(RecordKind::Contact).back().id, 2);
    EXPECT_FALSE(ids(r, 0).contains(1));
}

TEST(RecentLists, PickingAgainMovesToTheFrontUnderTheNewName)
{
    shell::RecentLists r;
    for (int id = 1; id <= 6; ++id)
        r.AddToRecent(id, QString("c%1").arg(id), RecordKind::Account);
    // Entry 5 (the fifth most recent) holds id 2.
    r.AddToRecent(2, "renamed", RecordKind::Account);
    EXPECT_EQ(ids(r, 2).mid(0, 6), QList<int>({2, 6, 5, 4, 3, 1}));
    EXPECT_EQ(r.list(RecordKind::Account).front().name, "renamed");
    EXPECT_EQ(ids(r, 2).count(2), 1);
}

TEST(RecentLists, RemovingLeavesAnEmptyEntryInPlace)
{
    shell::RecentLists r;
    r.AddToRecent(1, "a", RecordKind::Product);
    r.AddToRecent(2, "b", RecordKind::Product);
    r.AddToRecent(3, "c", RecordKind::Product);
    r.RemoveFromRecent(2, RecordKind::Product);
    // The first 0 is the hole that id 2 left between 3 and 1; the last is a place not filled yet.
    EXPECT_EQ(ids(r, 4).mid(0, 4), QList<int>({3, 0, 1, 0}));
    EXPECT_TRUE(r.list(RecordKind::Product)[1].isEmpty());
    r.AddToRecent(9, "z", RecordKind::Product);
    EXPECT_EQ(ids(r, 4).mid(0, 4), QList<int>({9, 3, 0, 1})); // empty entries keep their place in the order
}

TEST(RecentLists, OutOfRangeKindsAreIgnored)
{
    shell::RecentLists r;
    r.AddToRecent(1, "a", RecordKind::Document);
    r.AddToRecent(1, "a", RecordKind(-1));
    EXPECT_TRUE(r.list(RecordKind::Document).front().isEmpty());
}

class RecentListsStoreTest : public DbTest {};
TAVRELL_BOTH_ENGINES(RecentListsStoreTest);

TEST_P(RecentListsStoreTest, ListsSurviveTheSession)
{
    OptionsStore options(db());
    options.LoadOptions(3);
    shell::RecentLists r;
    r.LoadRecentLists(options);
    for (int k = 0; k < shell::RecentLists::ListCount; ++k)
        EXPECT_EQ(ids(r, k), QList<int>(shell::RecentLists::Entries, 0)) << "kind " << k;

    r.AddToRecent(11, "O'Brien, Pat", RecordKind::Contact);
    r.AddToRecent(12, "Smith", RecordKind::Contact);
    r.RemoveFromRecent(11, RecordKind::Contact);
    r.AddToRecent(7, "ACCT-7", RecordKind::Account);
    ASSERT_TRUE(r.SaveRecentLists(options, false));
    // An empty place is stored as the text "0": here the second place of list 0, where 11 was
    // removed behind 12, and the first place of list 5, which was not used.
    EXPECT_EQ(options.GetOption(2, "RecentID0").toString(), "0");
    EXPECT_EQ(options.GetOption(1, "RecentID5").toString(), "0");

    OptionsStore next(db());
    next.LoadOptions(3);
    shell::RecentLists loaded;
    loaded.LoadRecentLists(next);
    EXPECT_EQ(loaded.list(RecordKind::Contact)[0], (shell::RecentEntry{12, "Smith"}));
    EXPECT_TRUE(loaded.list(RecordKind::Contact)[1].isEmpty());
    EXPECT_EQ(loaded.list(RecordKind::Account)[0], (shell::RecentEntry{7, "ACCT-7"}));

    ASSERT_TRUE(loaded.SaveRecentLists(next, true));
    OptionsStore cleared(db());
    cleared.LoadOptions(3);
    shell::RecentLists none;
    none.LoadRecentLists(cleared);
    EXPECT_TRUE(none.list(RecordKind::Contact)[0].isEmpty());

    OptionsStore other(db());
    other.LoadOptions(4);
    shell::RecentLists theirs;
    theirs.LoadRecentLists(other);
    EXPECT_TRUE(theirs.list(RecordKind::Account)[0].isEmpty());
}

TEST_P(RecentListsStoreTest, ARowAnotherSessionAddedMeanwhileLosesNoList)
{
    OptionsStore options(db());
    options.LoadOptions(3);
    shell::RecentLists r;
    r.LoadRecentLists(options);
    // The same user's other session writes its first recent contact now.
    second().Execute("INSERT INTO options (userid, section, value1) VALUES (3, 'RecentID0', '99')");
    // The lists were loaded before the other session's row existed, so saving list 0 meets a row
    // this store has not seen. Id 100 must still replace the 99 in front, and the later lists must
    // be saved as well.
    for (int k = 0; k < shell::RecentLists::ListCount; ++k)
        r.AddToRecent(100 + k, QStringLiteral("Record %1").arg(k), RecordKind(k));
    EXPECT_TRUE(r.SaveRecentLists(options, false));

    OptionsStore next(db());
    next.LoadOptions(3);
    shell::RecentLists loaded;
    loaded.LoadRecentLists(next);
    for (int k = 0; k < shell::RecentLists::ListCount; ++k)
        EXPECT_EQ(loaded.list(RecordKind(k))[0], (shell::RecentEntry{100 + k, QStringLiteral("Record %1").arg(k)})) << "kind " << k;
}
