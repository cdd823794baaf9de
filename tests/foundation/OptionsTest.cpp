#include "foundation/DBase.h"
#include "foundation/OptionCatalogue.h"
#include "foundation/Options.h"
#include "foundation/RecSet.h"
#include "support/DbFixture.h"
#include "support/FullDisk.h"
#include "support/RefusedWrites.h"
#include "support/ScriptedMessages.h"

#include <QDir>
#include <QSet>

using namespace tavrell;
using namespace tavrell::test;

class OptionsTest : public DbTest {};
TAVRELL_BOTH_ENGINES(OptionsTest);

TEST_P(OptionsTest, MissingRowsAndEmptyValuesGiveTheDefault)
{
    db().Execute("INSERT INTO options (userid, section, value1) VALUES (4, 'Options', '')");
    OptionsStore store(db());
    store.LoadOptions(4);
    EXPECT_EQ(store.GetOption(1, "Options", 1).toInt(), 1);
    EXPECT_EQ(store.GetOption(3, "Planner", "dflt").toString(), "dflt");
}

TEST_P(OptionsTest, EachReaderGetsTheRowItAsksFor)
{
    db().Execute("INSERT INTO options (userid, section, value3) VALUES (0, 'GlobalSetup', '4.5')");
    db().Execute("INSERT INTO options (userid, section, value21) VALUES (0, 'Options', '0')");
    db().Execute("INSERT INTO options (userid, section, value1) VALUES (4, 'Options', '2')");
    OptionsStore store(db());
    store.LoadOptions(4);
    // A user without a GlobalSetup row still reads the shared values.
    EXPECT_EQ(store.GetOption(3, "GlobalSetup", 4, true).toString(), "4.5");
    // The user's own row lacks value 21: the caller's default, not the shared row's value.
    EXPECT_EQ(store.GetOption(21, "Options", 1, false).toInt(), 1);
    EXPECT_EQ(store.GetOption(21, "Options", 1, true).toString(), "0");
    EXPECT_EQ(store.GetOption(1, "Options", 1, false).toString(), "2");
}

TEST_P(OptionsTest, OtherUsersRowsAreNotSeen)
{
    db().Execute("INSERT INTO options (userid, section, value1) VALUES (5, 'Options', 'theirs')");
    OptionsStore store(db());
    store.LoadOptions(4);
    EXPECT_EQ(store.GetOption(1, "Options", "mine").toString(), "mine");
}

TEST_P(OptionsTest, FirstSaveAddsARowLaterSavesEditIt)
{
    OptionsStore store(db());
    store.LoadOptions(4);
    EXPECT_TRUE(store.SaveOption(5, "Planner", 12));
    EXPECT_EQ(store.GetOption(5, "Planner").toString(), "12");
    EXPECT_TRUE(store.SaveOption(6, "Planner", "x"));
    EXPECT_TRUE(store.SaveOption(1, "Planner", "shared", true));
    EXPECT_EQ(db().scalar("SELECT count(*) FROM options WHERE userid = 4").toInt(), 1);
    EXPECT_EQ(db().scalar("SELECT count(*) FROM options WHERE userid = 0").toInt(), 1);
    EXPECT_EQ(store.GetOption(1, "Planner", "none").toString(), "none");
    EXPECT_EQ(store.GetOption(1, "Planner", "none", true).toString(), "shared");

    OptionsStore later(db());
    later.LoadOptions(4);
    EXPECT_EQ(later.GetOption(5, "Planner").toString(), "12");
    EXPECT_EQ(later.GetOption(6, "Planner").toString(), "x");
}

TEST_P(OptionsTest, TagOutOfBoundsIsRefusedWithTheMessage)
{
    ScriptedMessages messages;
    OptionsStore store(db());
    store.LoadOptions(4);
    EXPECT_FALSE(store.SaveOption(26, "Options", "x"));
    EXPECT_FALSE(store.SaveOption(0, "Options", "x"));
    ASSERT_EQ(messages.texts().size(), 2);
    EXPECT_EQ(messages.texts().first(), "Error in saving options.  Option tag out of bounds.");
    EXPECT_EQ(db().scalar("SELECT count(*) FROM options").toInt(), 0);
}

TEST_P(OptionsTest, SectionWithAnApostropheIsAPlainValue)
{
    OptionsStore store(db());
    store.LoadOptions(4);
    EXPECT_TRUE(store.SaveOption(1, "O'Brien's", "v"));
    EXPECT_EQ(store.GetOption(1, "O'Brien's").toString(), "v");
}

TEST_P(OptionsTest, LongValuesSurvive)
{
    OptionsStore store(db());
    store.LoadOptions(4);
    const QString longValue = QString("1,2,3,").repeated(200);
    EXPECT_TRUE(store.SaveOption(1, "Reports", longValue));
    OptionsStore later(db());
    later.LoadOptions(4);
    EXPECT_EQ(later.GetOption(1, "Reports").toString(), longValue);
}

TEST_P(OptionsTest, TwoWorkstationsLoseNoValueAndTheLastWriterWins)
{
    // Both load before either has written: each one's first write to a
    // section meets the row the other added meanwhile.
    OptionsStore first(db());
    first.LoadOptions(4);
    OptionsStore other(second());
    other.LoadOptions(4);
    const int sections = 10;
    for (int i = 0; i < sections; ++i) {
        const QString section = QStringLiteral("Shared%1").arg(i);
        EXPECT_TRUE(first.SaveOption(1, section, "first", true)) << i;
        EXPECT_TRUE(other.SaveOption(2, section, "other", true)) << i;
        EXPECT_TRUE(first.SaveOption(3, section, "older", true)) << i;
        EXPECT_TRUE(other.SaveOption(3, section, "newer", true)) << i;
        EXPECT_TRUE(other.SaveOption(4, section, "mine")) << i;
        EXPECT_TRUE(first.SaveOption(5, section, "mine too")) << i;
    }
    OptionsStore later(db());
    later.LoadOptions(4);
    for (int i = 0; i < sections; ++i) {
        const QString section = QStringLiteral("Shared%1").arg(i);
        EXPECT_EQ(later.GetOption(1, section, {}, true).toString(), "first") << i;
        EXPECT_EQ(later.GetOption(2, section, {}, true).toString(), "other") << i;
        EXPECT_EQ(later.GetOption(3, section, {}, true).toString(), "newer") << i;
        EXPECT_EQ(later.GetOption(4, section).toString(), "mine") << i;
        EXPECT_EQ(later.GetOption(5, section).toString(), "mine too") << i;
    }
    EXPECT_EQ(db().scalar("SELECT count(*) FROM options").toInt(), 2 * sections);
}

TEST_P(OptionsTest, ARefusedWriteInsideATransactionKeepsTheOthers)
{
    refuseWrites(db(), "options", "NEW.section = 'Refused'");
    OptionsStore store(db());
    store.LoadOptions(4);
    {
        DBase::Transaction tx(db());
        EXPECT_TRUE(store.SaveOption(1, "Before", "b"));
        EXPECT_FALSE(store.SaveOption(1, "Refused", "r"));
        EXPECT_TRUE(store.SaveOption(1, "After", "a"));
        tx.commit();
    }
    EXPECT_EQ(store.GetOption(1, "Refused", "none").toString(), "none");
    OptionsStore later(db());
    later.LoadOptions(4);
    EXPECT_EQ(later.GetOption(1, "Before").toString(), "b");
    EXPECT_EQ(later.GetOption(1, "After").toString(), "a");
    EXPECT_EQ(later.GetOption(1, "Refused", "none").toString(), "none");
}

TEST_P(OptionsTest, SeveralValuesOfARowAreStoredWholeOrNotAtAll)
{
    OptionsStore store(db());
    store.LoadOptions(4);
    ASSERT_TRUE(store.SaveOptions("System", {{8, 1}, {9, 2}, {10, 3}}));
    refuseWrites(db(), "options", "NEW.value10 = '30'");
    EXPECT_FALSE(store.SaveOptions("System", {{8, 10}, {9, 20}, {10, 30}}));
    OptionsStore later(db());
    later.LoadOptions(4);
    EXPECT_EQ(later.GetOption(8, "System").toString(), "1");
    EXPECT_EQ(later.GetOption(9, "System").toString(), "2");
    EXPECT_EQ(later.GetOption(10, "System").toString(), "3");
}

// A refused write is told the user once, in words, however many values the
// caller goes on to save; after a write that lands, the next failure is told.
TEST_P(OptionsTest, ASaveThatFailsIsToldOnce)
{
    ScriptedMessages messages;
    OptionsStore store(db());
    store.LoadOptions(4);
    ASSERT_TRUE(store.SaveOption(1, "Kept", "before"));
    refuseWrites(db(), "options", "NEW.section = 'Refused'");
    EXPECT_FALSE(store.SaveOptions("Refused", {{8, 1}, {9, 2}}));
    EXPECT_FALSE(store.SaveOption(3, "Refused", "x"));
    ASSERT_EQ(messages.texts().size(), 1) << messages.texts().join(" | ").toStdString();
    EXPECT_TRUE(messages.texts().first().startsWith("Your settings could not be saved.")) << messages.texts().first().toStdString();
    EXPECT_TRUE(messages.texts().first().contains("write refused by the test")) << "the reason is given";

    ASSERT_TRUE(store.SaveOption(1, "Kept", "after"));
    EXPECT_FALSE(store.SaveOption(1, "Refused", "again"));
    EXPECT_EQ(messages.texts().size(), 2);
    EXPECT_EQ(store.GetOption(1, "Kept").toString(), "after");
    EXPECT_EQ(store.GetOption(8, "Refused", "none").toString(), "none");
}

// The main window's placement on a full disk: told once, and the office
// keeps every value it held.
TEST(OptionsFullDisk, APlacementThatCannotBeSavedIsToldAndTheOfficeStaysWhole)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("disk");
    ASSERT_TRUE(QDir().mkpath(folder));
    FullDisk disk(folder, "32m", false);
    if (!disk.mounted())
        GTEST_SKIP() << "a small disk can be mounted only with the right to mount";
    const QString path = folder + "/office.db";
    {
        DBase db;
        db.createDatabase(ConnectionSettings::sqlite(path));
        ScriptedMessages messages;
        OptionsStore store(db);
        store.LoadOptions(4);
        ASSERT_TRUE(store.SaveOptions("System", {{8, 2}, {9, 10}, {10, 20}}));
        // Nothing of the office waits in its journal: the next write must grow a file.
        db.Execute("PRAGMA wal_checkpoint(TRUNCATE)");
        disk.fill();
        EXPECT_FALSE(store.SaveOptions("System", {{8, 0}, {9, 30}, {10, 40}, {11, 500}, {12, 600}}));
        EXPECT_FALSE(store.SaveOption(1, "RecentID0", "17"));
        ASSERT_EQ(messages.texts().size(), 1) << messages.texts().join(" | ").toStdString();
        EXPECT_TRUE(messages.texts().first().startsWith("Your settings could not be saved."));
        db.CloseDB();
    }
    QFile::remove(folder + "/filler");
    DBase db;
    ASSERT_TRUE(db.DBInit(path));
    EXPECT_EQ(db.scalar("PRAGMA integrity_check").toString(), "ok");
    OptionsStore later(db);
    later.LoadOptions(4);
    EXPECT_EQ(later.GetOption(8, "System").toString(), "2");
    EXPECT_EQ(later.GetOption(10, "System").toString(), "20");
    EXPECT_EQ(later.GetOption(1, "RecentID0", "none").toString(), "none");
    db.CloseDB();
}

TEST(OptionCatalogue, ListsEachValueOnceWithItsDefault)
{
    QSet<QString> seen;
    for (const OptionEntry& e : optionCatalogue()) {
        const QString key = e.section.toLower() + u'/' + QString::number(e.tag);
        EXPECT_FALSE(seen.contains(key)) << "twice: " << key.toStdString();
        seen.insert(key);
        EXPECT_GE(e.tag, 1);
        EXPECT_LE(e.tag, 25);
        EXPECT_EQ(e.shared, e.section == OptionSection::GlobalSetup) << key.toStdString();
    }
    struct Case { QString section; int tag; QVariant expected; };
    const Case cases[] = {
        {"Options", 16, 30},
        {"Options", 11, "8:00 AM"},
        {"Options2", 6, "1.0"},
        {"Defaults", 10, "Prospect"},
        {"Dialer", 3, "9600,n,8,1"},
        {"GlobalSetup", 15, "0.6"},
        {"Planner", 7, 2},
    };
    for (const Case& c : cases) {
        const OptionEntry* e = findOption(c.section, c.tag);
        ASSERT_NE(e, nullptr) << c.section.toStdString() << c.tag;
        EXPECT_EQ(e->defaultValue.toString(), c.expected.toString()) << c.section.toStdString() << c.tag;
    }
    EXPECT_EQ(findOption("Options", 26), nullptr);
}

// Another workstation stores, or deletes, a row after this store loaded: the
// row read again is what is stored now; the user's other rows, and the same
// section's row of the other reader, stay as loaded.
TEST_P(OptionsTest, ARowReadAgainIsWhatIsStoredNow)
{
    db().Execute("INSERT INTO options (userid, section, value1) VALUES (0, 'GlobalSetup', 'loaded')");
    db().Execute("INSERT INTO options (userid, section, value1) VALUES (4, 'GlobalSetup', 'mine')");
    db().Execute("INSERT INTO options (userid, section, value1) VALUES (0, 'Reports', 'shared')");
    OptionsStore store(db());
    store.LoadOptions(4);
    db().Execute("UPDATE options SET value1 = 'stored since', value2 = 'new' WHERE userid = 0 AND section = 'GlobalSetup'");
    db().Execute("UPDATE options SET value1 = 'mine since' WHERE userid = 4");
    db().Execute("DELETE FROM options WHERE section = 'Reports'");

    store.reloadRow("GlobalSetup", true);
    EXPECT_EQ(store.GetOption(1, "GlobalSetup", {}, true).toString(), "stored since");
    EXPECT_EQ(store.GetOption(2, "GlobalSetup", {}, true).toString(), "new");
    EXPECT_EQ(store.GetOption(1, "GlobalSetup").toString(), "mine") << "the user's own row is not read again";
    EXPECT_EQ(store.GetOption(1, "Reports", {}, true).toString(), "shared") << "nor another section";

    store.reloadRow("Reports", true);
    EXPECT_EQ(store.GetOption(1, "Reports", "none", true).toString(), "none") << "a row gone";
    store.reloadRow("GlobalSetup");
    EXPECT_EQ(store.GetOption(1, "GlobalSetup").toString(), "mine since");
}
