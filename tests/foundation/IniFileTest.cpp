/*
 * Writes values to ini files in a temporary folder and reads them back, through the functions that
 * work on the program's one ini file and through IniFile objects with a path of their own.
 * Sections are named after the program's folder, so several installations can share a file. Where
 * it matters what else the file holds, the tests compare its text or bytes instead of trusting the
 * reading functions. The last tests cover cutting a text at a NUL and the product title built from
 * the brand file.
 */
#include "foundation/Branding.h"
#include "foundation/IniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace tavrell;

namespace {

// Reads in text mode, where CR LF becomes a plain line feed; a test that compares line ends has to
// read the file without it.
QString readAll(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly | QIODevice::Text);
    return QString::fromUtf8(f.readAll());
}

void writeAll(const QString& path, const QString& text)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Text);
    f.write(text.toUtf8());
}

// Points the program's ini file into a folder of the test's own. The subfolder "config" is not
// made here, so the first successful write also shows that a missing folder is created.
class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        setIniFilePath(dir.filePath("config/ostavo.ini"));
    }
    void TearDown() override
    {
        // Both paths belong to the process, not to the test, and would otherwise still name the
        // removed temporary folder when the next test runs.
        setIniFilePath({});
        setProgramFolder({});
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(IniFileTest, MissingFileSectionOrKeyReadsTheDefault)
{
    // No file exists yet at this point. The reads after the first write cover a missing key
    // section and a missing key in a file that does exist.
    EXPECT_EQ(ReadIniValue("Database", "/opt/app/", "none"), "none");
    ASSERT_TRUE(WriteIniValue("LG", "/opt/app/", "ann"));
    EXPECT_EQ(ReadIniValue("Database", "/opt/app/", "none"), "none");
    EXPECT_EQ(ReadIniValue("LG", "/other/", "none"), "none");
    ASSERT_TRUE(WriteIniValue("WP", "/opt/app/", ""));
    EXPECT_EQ(ReadIniValue("WP", "/opt/app/", "dflt"), "dflt") << "an empty value reads as the default";
}

TEST_F(IniFileTest, ValuesRoundTripWhole)
{
    // 304 characters in all: 14 before the x's, 280 of them and 10 after, so a buffer of 255 would
    // cut it.
    const QString longPath = "/home/adviser/" + QString(280, u'x') + "/office.db";
    struct Case {
        const char* name;
        QString value;
    } cases[] = {
        {"long database path", longPath},
        {"blanks at both ends", "  padded  "},
        {"quoted", "\"quoted\""},
        {"equals sign and semicolon", "a=b;c"},
        {"non-ASCII", QString::fromUtf8("Zoë Ångström")},
        {"brackets", "[not a section]"},
    };
    // Every case writes the same key, so each one also replaces the value of the case before.
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteIniValue("Database", "/opt/app/", c.value)) << c.name;
        EXPECT_EQ(ReadIniValue("Database", "/opt/app/"), c.value) << c.name;
    }
}

TEST_F(IniFileTest, TwoProgramFoldersKeepTheirOwnValues)
{
    // The section comes from the program folder with a slash added at the end, as the last check
    // shows, so it has to be read after each change of folder.
    setProgramFolder("/opt/one");
    const QString one = programSection();
    setProgramFolder("/opt/two");
    const QString two = programSection();
    ASSERT_NE(one, two);
    WriteIniValue("Database", one, "/data/one.db");
    WriteIniValue("LG", one, "ann");
    WriteIniValue("Database", two, "/data/two.db");
    EXPECT_EQ(ReadIniValue("Database", one), "/data/one.db");
    EXPECT_EQ(ReadIniValue("Database", two), "/data/two.db");
    EXPECT_EQ(ReadIniValue("LG", two), "");
    EXPECT_EQ(one, "/opt/one/");
}

TEST_F(IniFileTest, SectionsAreTrimmedAndNamesIgnoreCase)
{
    // The blanks around the section are not stored as part of its name: the read without them, and
    // in capitals, finds the same value.
    WriteIniValue("Database", "  /opt/app/  ", "a.db");
    EXPECT_EQ(ReadIniValue("database", "/OPT/APP/"), "a.db");
    WriteIniValue("DATABASE", "/opt/app/", "b.db");
    EXPECT_EQ(ReadIniValue("Database", "/opt/app/"), "b.db");
    EXPECT_EQ(readAll(iniFilePath()).count("database=", Qt::CaseInsensitive), 1) << "the key is replaced, not added again";
}

TEST_F(IniFileTest, WritingKeepsOtherSectionsAndComments)
{
    IniFile file(dir.filePath("kept.ini"));
    // Two sections hold different keys, so the new LG has to go into the first one and leave the
    // LG of the second at "bob".
    writeAll(file.path(), "; written by hand\n[/opt/a/]\nDatabase=a.db\nZipFile=backup.zip\n\n[/opt/b/]\nLG=bob\n");
    ASSERT_TRUE(file.write("LG", "/opt/a/", "ann"));
    ASSERT_TRUE(file.write("Server", "/opt/c/", "srv"));
    const QString text = readAll(file.path());
    EXPECT_TRUE(text.startsWith("; written by hand\n")) << text.toStdString();
    EXPECT_EQ(file.read("ZipFile", "/opt/a/"), "backup.zip");
    EXPECT_EQ(file.read("LG", "/opt/a/"), "ann");
    EXPECT_EQ(file.read("LG", "/opt/b/"), "bob");
    EXPECT_EQ(file.read("Server", "/opt/c/"), "srv");
}

// A file edited elsewhere: another program's section in another encoding,
// lines ended in CR LF, a byte-order mark. A write of one key changes that
// key's line alone.
TEST_F(IniFileTest, WritingKeepsTheBytesOfEveryOtherLine)
{
    IniFile file(dir.filePath("edited.ini"));
    // The byte FC is a letter in Latin-1 but not valid UTF-8 on its own. Decoding the whole file
    // and writing it back would change it.
    const QByteArray latin1Section = "[C:\\Office\\]\r\nZipFile=C:\\B\xfcro\\backup.zip\r\n\r\n";
    {
        // The inner block closes the file, and so writes out its bytes, before IniFile opens it.
        QFile f(file.path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\xEF\xBB\xBF[/opt/a/]\r\nLG=ann\r\n\r\n" + latin1Section);
    }
    EXPECT_EQ(file.read("LG", "/opt/a/"), "ann") << "the byte-order mark is no part of the first section's name";
    ASSERT_TRUE(file.write("LG", "/opt/a/", "bob"));
    ASSERT_TRUE(file.write("Server", "/opt/c/", "srv"));
    QFile f(file.path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // Only "ann" has become "bob"; the mark at the start is kept, and the new section at the end
    // takes over the CR LF of the other lines.
    EXPECT_EQ(bytes, "\xEF\xBB\xBF[/opt/a/]\r\nLG=bob\r\n\r\n" + latin1Section + "[/opt/c/]\r\nServer=srv\r\n")
        << bytes.toStdString();
    EXPECT_EQ(file.read("LG", "/opt/a/"), "bob");
    EXPECT_EQ(file.read("Server", "/opt/c/"), "srv");
}

TEST_F(IniFileTest, ALineBreakIsRefusedAndLeavesTheFileAlone)
{
    WriteIniValue("Database", "/opt/app/", "a.db");
    const QString before = readAll(iniFilePath());
    // Written as it is, the value would end at the line break and its rest would be read as a
    // section and a key of their own.
    EXPECT_FALSE(WriteIniValue("Database", "/opt/app/", "b.db\n[evil]\nLG=x"));
    EXPECT_EQ(readAll(iniFilePath()), before);
}

TEST_F(IniFileTest, ReadOnlyFolderIsNotReportedButNotRemembered)
{
    // No folder can be made under /proc, whatever rights the test runs with, so the write fails;
    // it tells so by its result alone.
    setIniFilePath("/proc/no-such-folder/ostavo.ini");
    EXPECT_FALSE(WriteIniValue("LG", "/opt/app/", "ann"));
    EXPECT_EQ(ReadIniValue("LG", "/opt/app/", "none"), "none");
}

TEST_F(IniFileTest, StripNullsCutsAtTheFirstNul)
{
    // The NUL is added as a QChar because a C string literal would already end at it.
    EXPECT_EQ(StripNulls(QString("abc") + QChar(0) + "def"), "abc");
    EXPECT_EQ(StripNulls("abc"), "abc");
}

TEST_F(IniFileTest, BrandNameGoesBeforeTheProductName)
{
    setProgramFolder(dir.path());
    // The order matters: the title is put together from the brand name loaded before. The blank
    // between the two belongs to the brand name, so without a brand the title starts with a blank.
    LoadBrandNames();
    SetProductTitle();
    EXPECT_EQ(brandName(), " ") << "no brand file: a single blank";
    EXPECT_EQ(productTitle(), " Tavrell");

    writeAll(brandFilePath(), "[BrandName]\nLongBrand=Meridian\n");
    LoadBrandNames();
    SetProductTitle();
    EXPECT_EQ(brandName(), "Meridian ");
    EXPECT_EQ(productTitle(), "Meridian Tavrell");

    // The brand is the process's: later tests of the same process read the
    // captions without one.
    QFile::remove(brandFilePath());
    LoadBrandNames();
    SetProductTitle();
    EXPECT_EQ(productTitle(), " Tavrell");
}
