/*
 * Tests two separate things: the list of visited entries behind Back and Forward, and the choice
 * of reports for selected related files. The history tests add entries, move the position and
 * compare the indexes before and after it, counted from 0. The report test passes in runners that
 * write down their calls, so that order and arguments can be compared as text.
 */
#include "recordview/BackForward.h"
#include "contacts/ui/ContactReports.h"

#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::contacts;
using namespace tavrell::recordview;

namespace {

/// Adds entries named "E0", "E1", ... with ids 100, 101, ...
BackForwardHistory historyOf(int count)
{
    BackForwardHistory history;
    for (int i = 0; i < count; ++i)
        history.add(100 + i, QStringLiteral("E%1").arg(i));
    return history;
}

QStringList names(const BackForwardHistory& history, const QList<qsizetype>& indexes)
{
    // The order of the indexes is kept, so the result also shows that the nearest entry comes
    // first.
    QStringList out;
    for (qsizetype i : indexes)
        out << history.entry(i).name;
    return out;
}

} // namespace

TEST(BackForwardHistoryTest, TheButtonsFollowThePosition)
{
    struct Case {
        const char* name;
        int count;
        int position;  // -1: the last
        bool back;
        bool forward;
    };
    const Case cases[] = {
        {"empty", 0, -1, false, false},        {"one entry", 1, -1, false, false},
        {"first of several", 3, 0, false, true}, {"between", 3, 1, true, true},
        {"last of several", 3, -1, true, false},
    };
    for (const Case& c : cases) {
        BackForwardHistory history = historyOf(c.count);
        // With -1 the position stays on the last entry, where adding has put it.
        if (c.position >= 0) {
            ASSERT_TRUE(history.moveTo(c.position)) << c.name;
        }
        EXPECT_EQ(history.canGoBack(), c.back) << c.name;
        EXPECT_EQ(history.canGoForward(), c.forward) << c.name;
    }
}

TEST(BackForwardHistoryTest, AContactFoundAfterSteppingBackIsAppendedAndTheOthersStay)
{
    BackForwardHistory history;
    history.add(1, "A");
    history.add(2, "B");
    history.add(3, "C");
    EXPECT_EQ(names(history, history.backList()), (QStringList{"B", "A"}));
    EXPECT_TRUE(history.forwardList().isEmpty());

    // Goes back to B. Adding D does not cut off C, as a browser's history would: D goes to the end
    // at index 3, so Back then offers C before B.
    ASSERT_TRUE(history.moveTo(1));
    history.add(4, "D");
    EXPECT_EQ(history.count(), 4);
    EXPECT_EQ(history.position(), 3);
    EXPECT_EQ(history.current().id, 4);
    EXPECT_FALSE(history.canGoForward());
    EXPECT_EQ(names(history, history.backList()), (QStringList{"C", "B", "A"}));
}

TEST(BackForwardHistoryTest, TheSameContactTwiceGivesTwoEntries)
{
    BackForwardHistory history;
    history.add(7, "Ann");
    history.add(7, "Ann");
    EXPECT_EQ(history.count(), 2);
    EXPECT_TRUE(history.canGoBack());
    EXPECT_EQ(history.entry(history.backList().first()).id, 7);
}

TEST(BackForwardHistoryTest, TheListsHoldTheSixteenNearestEntries)
{
    BackForwardHistory history = historyOf(30);
    QList<qsizetype> back;
    // With 30 entries the position is 29, and the sixteen nearest before it are 28 down to 13.
    // Entries 0 to 12 are not listed but stay in the history, as the move to 0 shows.
    for (qsizetype i = 28; i >= 13; --i)
        back << i;
    EXPECT_EQ(history.backList(), back);
    EXPECT_TRUE(history.forwardList().isEmpty());

    ASSERT_TRUE(history.moveTo(0));
    QList<qsizetype> forward;
    for (qsizetype i = 1; i <= 16; ++i)
        forward << i;
    EXPECT_EQ(history.forwardList(), forward);
    EXPECT_TRUE(history.backList().isEmpty());
}

TEST(BackForwardHistoryTest, ClearingEmptiesItAndAMoveOutsideChangesNothing)
{
    BackForwardHistory history = historyOf(5);
    // Five entries have the indexes 0 to 4, so both moves miss by one.
    EXPECT_FALSE(history.moveTo(5));
    EXPECT_FALSE(history.moveTo(-1));
    EXPECT_EQ(history.position(), 4);
    history.clear();
    EXPECT_EQ(history.count(), 0);
    // An empty history reports position 0, as does one standing on its first entry; count tells
    // them apart.
    EXPECT_EQ(history.position(), 0);
    EXPECT_FALSE(history.canGoBack());
    EXPECT_TRUE(history.backList().isEmpty());
    EXPECT_TRUE(history.forwardList().isEmpty());
}

TEST(BackForwardHistoryTest, MoreEntriesThanASixteenBitCountHoldDoNotWrap)
{
    BackForwardHistory history = historyOf(40000);
    EXPECT_EQ(history.count(), 40000);
    EXPECT_EQ(history.position(), 39999);
    EXPECT_TRUE(history.canGoBack());
    EXPECT_EQ(history.backList().first(), 39998);
    // The first index that a signed 16-bit number cannot hold. Ids start at 100, so this entry has
    // id 32868.
    ASSERT_TRUE(history.moveTo(32768));
    EXPECT_EQ(history.current().id, 100 + 32768);
    EXPECT_TRUE(history.canGoForward());
}

TEST(FileReportsTest, TheSelectedFilesRunTheReportsOfTheirKindsGroup)
{
    using reports::ReportGroupKind;
    const auto file = [](RelatedKind kind, int id, const char* name) {
        return RelatedFileRow{.kind = kind, .id = id, .name = QString::fromLatin1(name)};
    };
    struct Case {
        const char* name;
        QList<RelatedFileRow> files;
        bool select;
        // What the defaults runner returns. With 0, runFileReports goes on to the selection with
        // the same group, names and ids.
        int defaultsCount;
        QStringList expected;
    };
    // It has the kind of a billing account, so only the heading flag can keep it out.
    const RelatedFileRow heading{.heading = true, .kind = RelatedKind::BillingAccount, .name = "Bill. Acct(s)"};
    // An expected line holds the runner, the group number, the names and the ids. Billing accounts
    // give group 3, investment accounts 6 and projects 2; related contacts have no group, so
    // neither runner is called.
    const Case cases[] = {
        {"two billing accounts with defaults",
         {file(RelatedKind::BillingAccount, 4, "B-1"), file(RelatedKind::BillingAccount, 5, "B-2")}, false, 2,
         {"defaults 3 B-1,B-2 4,5"}},
        {"a group without defaults opens the selection",
         {file(RelatedKind::BillingAccount, 4, "B-1"), file(RelatedKind::BillingAccount, 5, "B-2")}, false, 0,
         {"defaults 3 B-1,B-2 4,5", "select 3 B-1,B-2 4,5"}},
        {"investment accounts use the portfolio group", {file(RelatedKind::Account, 8, "A-1")}, false, 1,
         {"defaults 6 A-1 8"}},
        {"projects", {file(RelatedKind::Project, 9, "P-1")}, true, 1, {"select 2 P-1 9"}},
        {"related contacts run nothing", {file(RelatedKind::Contact, 11, "Bob")}, false, 0, {}},
        {"related contacts select nothing", {file(RelatedKind::Contact, 11, "Bob")}, true, 0, {}},
        {"a heading is no item", {heading, file(RelatedKind::BillingAccount, 4, "B-1")}, true, 0, {"select 3 B-1 4"}},
    };
    for (const Case& c : cases) {
        QStringList calls;
        const auto line = [&calls](const char* what, ReportGroupKind group, const QStringList& names,
                                   const QList<int>& ids) {
            QStringList idTexts;
            for (int id : ids)
                idTexts << QString::number(id);
            calls << QStringLiteral("%1 %2 %3 %4").arg(QLatin1String(what)).arg(int(group)).arg(names.join(u',')).arg(idTexts.join(u','));
        };
        FileReportRunners runners;
        runners.defaults = [&](ReportGroupKind group, const QStringList& names, const QList<int>& ids) {
            line("defaults", group, names, ids);
            return c.defaultsCount;
        };
        runners.select = [&](ReportGroupKind group, const QStringList& names, const QList<int>& ids) {
            line("select", group, names, ids);
        };
        runFileReports(c.files, c.select, runners);
        // Comparing the whole list also catches an extra call, such as a selection opened after
        // defaults that did run.
        EXPECT_EQ(calls, c.expected) << c.name << ": " << calls.join(u';').toStdString();
    }
}
