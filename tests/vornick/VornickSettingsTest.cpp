/*
 * Checks how the program's remembered paths and its spanning choice travel to the ini file and
 * back, and how a folder is cut from a path. Each settings test makes an `Installation` in a
 * temporary folder first, which gives the reads and writes an ini file of their own. Values are
 * stored as text, so reading has to cope with missing and malformed ones, and a failed write is
 * reported by key name.
 */
#include "foundation/IniFile.h"
#include "support/Installation.h"
#include "support/QtPrinters.h"
#include "vornick/VornickSettings.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::test;
using namespace tavrell::vornick;

TEST(VornickSettingsTest, FolderPaths)
{
    struct Case {
        const char* name;
        const char* path;
        const char* folder;
    };
    // The folder is what stands up to and including the last slash. "/data/data" gives "/data/",
    // which taking out the name "data" wherever it occurs would not; without a slash the result is
    // empty.
    const Case cases[] = {
        {"a file in a folder", "/data/office.db", "/data/"},
        {"the last name repeats an earlier one", "/data/data", "/data/"},
        {"a bare file name", "office.db", ""},
        {"a folder ending with its slash", "/data/", "/data/"},
        {"the root", "/", "/"},
        {"empty", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetFolderPath(QString::fromUtf8(c.path)), QString::fromUtf8(c.folder)) << c.name;
}

TEST(VornickSettingsTest, WithoutSettingsTheFieldsAreEmptyAndSpanningIsOff)
{
    QTemporaryDir dir;
    Installation installation(dir.path());
    const VornickSettings settings = VornickSettings::read();
    EXPECT_EQ(settings.database, "");
    EXPECT_EQ(settings.zipFile, "");
    EXPECT_FALSE(settings.spanDisks);
}

TEST(VornickSettingsTest, WrittenSettingsReadBack)
{
    QTemporaryDir dir;
    Installation installation(dir.path());
    VornickSettings settings;
    settings.database = QStringLiteral("/srv/office/office.db");
    settings.zipFile = QStringLiteral("/backups/office 2026.zip");
    settings.spanDisks = true;
    // The returned list names the keys that could not be written, so an empty list means success.
    EXPECT_EQ(settings.write(), QStringList());
    EXPECT_EQ(ReadIniValue(QStringLiteral("SpanDisks"), programSection()), "1");
    const VornickSettings back = VornickSettings::read();
    EXPECT_EQ(back.database, settings.database);
    EXPECT_EQ(back.zipFile, settings.zipFile);
    EXPECT_TRUE(back.spanDisks);
    // A value that is not a number counts as no spanning.
    ASSERT_TRUE(WriteIniFileValue(QStringLiteral("SpanDisks"), programSection(), QStringLiteral("yes")));
    EXPECT_FALSE(VornickSettings::read().spanDisks);
}

TEST(VornickSettingsTest, AFailedWriteIsReported)
{
    QTemporaryDir dir;
    Installation installation(dir.path());
    // The ini file's folder is a file: nothing can be written there.
    QFile blocker(dir.filePath(QStringLiteral("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The path is switched after `Installation` is made, so the settings under test go to the
    // blocked place.
    setIniFilePath(dir.filePath(QStringLiteral("blocked/ostavo.ini")));
    EXPECT_FALSE(WriteIniFileValue(QStringLiteral("ZipFile"), programSection(), QStringLiteral("/b.zip")));
    VornickSettings settings;
    // One failure does not stop the rest: each key is tried and listed, in the order of writing.
    EXPECT_EQ(settings.write(), QStringList({"Database", "ZipFile", "SpanDisks"}));
}

TEST(VornickSettingsTest, WritesGoToTheNamedFileAndTrimmedSection)
{
    QTemporaryDir dir;
    Installation installation(dir.path());
    const QString other = dir.filePath(QStringLiteral("remotedatabase.ini"));
    // The blanks around "Remote" are dropped on writing, so the plain name finds the value below.
    ASSERT_TRUE(WriteIniFileValue(QStringLiteral("Count"), QStringLiteral("  Remote  "), 3, other));
    EXPECT_EQ(ReadIniValue(QStringLiteral("Count"), QStringLiteral("Remote"), {}, other), "3");
    // The default ini file must not have received the value as well.
    EXPECT_EQ(ReadIniValue(QStringLiteral("Count"), QStringLiteral("Remote")), "");
}
