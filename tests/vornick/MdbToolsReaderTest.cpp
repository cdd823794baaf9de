/*
 * Reads three real database files, and altered or damaged copies of them, through MdbToolsReader.
 * Each fixture test works in its own temporary folder: a file is unpacked or written there,
 * constructing the reader checks it and lists its tables with mdb-ver and mdb-schema, and a row
 * stream then reads one table through mdb-export. To provoke hangs, crashes and bad output,
 * toolsWith() swaps one of those programs for a shell script. The schema test at the end needs
 * neither files nor programs, as it parses a listing held in memory.
 */
#include "OldOfficeFiles.h"
#include "support/QtPrinters.h"
#include "vornick/MdbToolsReader.h"
#include "vornick/OfficeFile.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>

using namespace tavrell;
using namespace tavrell::vornick;

namespace {

using Fixture = tavrell::test::OldOfficeFile;
// These are references, so &kUsers is the address of the shared fixture itself. The table list
// below relies on this when it matches fixtures by pointer.
const Fixture& kUsers = tavrell::test::kUsersMdb;
const Fixture& kStates = tavrell::test::kStatesMdb;
const Fixture& kFruit = tavrell::test::kFruitMdb;

/// The old office files of the tests, unpacked into a folder of their own.
class MdbToolsReaderTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs without its
    // folder.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    /// The unpacked file, its checksum checked.
    QString unpacked(const Fixture& fixture) { return tavrell::test::unpackOldOfficeFile(fixture, QDir(dir.path())); }

    QString written(const QString& name, const QByteArray& bytes)
    {
        // The QFile is closed when the function returns, so the bytes are on disk before the
        // caller can open the path.
        const QString path = dir.filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return path;
    }

    /// The message with which opening `path` is refused; empty when it opens.
    static QString refusal(const QString& path, const MdbToolsOptions& options = {})
    {
        // Only construction is tried, so this covers what the reader checks before a table is
        // read. Any exception other than OfficeFileError passes through and fails the test.
        try {
            MdbToolsReader reader(path, options);
        } catch (const OfficeFileError& e) {
            return e.text();
        }
        return {};
    }

    static QList<QVariantList> allRows(OldOfficeReader& reader, const QString& table)
    {
        QList<QVariantList> rows;
        // An error thrown by rows() or next() leaves this function and the rows gathered so far
        // are lost. Tests that need the rows before a failure drive the stream themselves.
        const std::unique_ptr<OldRowStream> stream = reader.rows(table);
        QVariantList row;
        while (stream->next(&row))
            rows.append(row);
        return rows;
    }

    // Deletes the folder and everything in it when the test object is destroyed.
    QTemporaryDir dir;
};

// The size is 4 for Long, 8 for DateTime and 1 for Boolean; for Text it is the declared length.
struct ExpectedColumn {
    const char* name;
    OldColumnType type;
    int size;
    bool nullable;
};

// Tables of one file must stand in kTables in the order the file lists them, because their names
// are compared as an ordered list.
struct ExpectedTable {
    const Fixture* fixture;
    const char* name;
    std::vector<ExpectedColumn> columns;
    int rows;
};

constexpr auto Long = OldColumnType::Long;
constexpr auto Text = OldColumnType::Text;

// Defined above kTables because objects at namespace scope in one source file are initialised in
// order, and kTables copies this one.
const std::vector<ExpectedColumn> kOneFruit = {{"Fruit", Text, 50, true}};

// Names are compared with case, so "Protien" and the lower-case "fruit" must stay spelled as they
// are in the files.
const ExpectedTable kTables[] = {
    {&kUsers, "Users",
     {{"UserId", Long, 4, true},
      {"UserName", Text, 255, false},
      {"UserSex", Text, 255, true},
      {"UserBirthday", OldColumnType::DateTime, 8, true},
      {"UserMarried", OldColumnType::Boolean, 1, false}},
     3},
    {&kStates, "states", {{"Ranking", Long, 4, true}, {"Population", Long, 4, true}, {"State", Text, 255, false}}, 51},
    {&kFruit, "Fruit",
     {{"Fruit", Text, 50, true},
      {"Fiber", Long, 4, true},
      {"Fat", Long, 4, true},
      {"Protien", Long, 4, true},
      {"Sugar", Long, 4, true},
      {"Vit A", Long, 4, true},
      {"Vit C", Long, 4, true},
      {"Vit B1", Long, 4, true},
      {"Vit B2", Long, 4, true},
      {"Vit B6", Long, 4, true},
      {"Vit E", Long, 4, true}},
     37},
    {&kFruit, "Fruit Salad", kOneFruit, 18},
    {&kFruit, "Veggie Salad", {{"fruit", Text, 50, true}}, 4},
    {&kFruit, "Muffin/Bread", {{"fruit", Text, 50, true}}, 13},
    {&kFruit, "Dried", kOneFruit, 12},
};

/// The expected tables of one file, in the file's order.
QStringList expectedTableNames(const Fixture* fixture)
{
    QStringList names;
    for (const ExpectedTable& t : kTables)
        if (t.fixture == fixture)
            names << QString::fromUtf8(t.name);
    return names;
}

// Midnight in UTC keeps the expected values the same whatever time zone the machine is set to.
QDateTime noZone(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0), Qt::UTC); }

/// A folder of stand-ins for the mdbtools programs: the real ones, but for
/// `name`, which runs `script` instead.
QString toolsWith(const QTemporaryDir& dir, const QString& name, const QByteArray& script)
{
    // Every call rebuilds the same folder, so a later call undoes the script of an earlier one and
    // at most one program is replaced at a time. Options that already point at the folder see the
    // change too.
    const QString folder = dir.filePath(QStringLiteral("tools"));
    QDir().mkpath(folder);
    for (const char* tool : {"mdb-ver", "mdb-schema", "mdb-export"}) {
        const QString path = QDir(folder).filePath(QLatin1String(tool));
        // The old entry may be a link into /usr/bin. Without removing it, opening the path for
        // writing would follow the link to the installed program, and making a new link would fail
        // because the name is taken.
        QFile::remove(path);
        if (name == QLatin1String(tool)) {
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("#!/bin/sh\n" + script + "\n");
            // Closing flushes the script to disk. The permissions are then set because a newly
            // written file is not executable, and the script could not be started.
            file.close();
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        } else {
            EXPECT_TRUE(QFile::link(QStringLiteral("/usr/bin/%1").arg(QLatin1String(tool)), path));
        }
    }
    return folder;
}

} // namespace

TEST_F(MdbToolsReaderTest, EachFileListsItsTablesColumnsAndRowsAsTheFileDeclaresThem)
{
    for (const Fixture* fixture : {&kUsers, &kStates, &kFruit}) {
        MdbToolsReader reader(unpacked(*fixture));
        QStringList names;
        for (const OldTable& t : reader.tables())
            names << t.name;
        // Comparing whole lists also catches a table too many, a missing one or a changed order.
        EXPECT_EQ(names, expectedTableNames(fixture)) << fixture->file;
    }
    for (const ExpectedTable& expected : kTables) {
        MdbToolsReader reader(unpacked(*expected.fixture));
        const OldTable* table = reader.table(QString::fromUtf8(expected.name));
        // These two checks are fatal because the lines below dereference the pointer and index the
        // columns by the expected count.
        ASSERT_NE(table, nullptr) << expected.name;
        ASSERT_EQ(table->columns.size(), qsizetype(expected.columns.size())) << expected.name;
        for (size_t i = 0; i < expected.columns.size(); ++i) {
            const OldColumn& got = table->columns[qsizetype(i)];
            const ExpectedColumn& want = expected.columns[i];
            const std::string where = std::string(expected.name) + '.' + want.name;
            EXPECT_EQ(got.name, QString::fromUtf8(want.name)) << where;
            // Comparing the type names rather than the enum values gives a readable message when
            // they differ.
            EXPECT_EQ(oldColumnTypeName(got.type), oldColumnTypeName(want.type)) << where;
            EXPECT_EQ(got.size, want.size) << where;
            EXPECT_EQ(got.nullable, want.nullable) << where;
        }
        const QList<QVariantList> rows = allRows(reader, table->name);
        EXPECT_EQ(rows.size(), expected.rows) << expected.name;
        // Null cells must still take their place in the row, or the later values would slide into
        // the wrong columns.
        for (const QVariantList& row : rows)
            ASSERT_EQ(row.size(), table->columns.size()) << expected.name;
    }
    // Reading leaves the files as they were.
    for (const Fixture* fixture : {&kUsers, &kStates, &kFruit}) {
        QFile file(dir.filePath(QLatin1String(fixture->file)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex().toStdString(),
                  std::string(fixture->sha256));
    }
}

TEST_F(MdbToolsReaderTest, UsersReadsItsChineseTextDatesAndBooleansExactly)
{
    MdbToolsReader reader(unpacked(kUsers));
    const QList<QVariantList> rows = allRows(reader, QStringLiteral("Users"));
    const QList<QVariantList> expected = {
        {1, QStringLiteral("Nuintun"), QStringLiteral("Male"), noZone(1989, 1, 25), true},
        {2, QStringLiteral("Angela"), QStringLiteral("Female"), noZone(1988, 12, 18), false},
        {3, QStringLiteral("张三"), QStringLiteral("男"), noZone(1986, 12, 18), true},
    };
    ASSERT_EQ(rows.size(), expected.size());
    for (qsizetype r = 0; r < rows.size(); ++r)
        for (qsizetype c = 0; c < expected[r].size(); ++c) {
            // QVariant equality converts between number types, so an int 1 would equal true. The
            // type is therefore compared separately, which tells UserMarried as a real boolean
            // from a mere number.
            EXPECT_EQ(rows[r][c].typeId(), expected[r][c].typeId()) << "row " << r << " column " << c;
            EXPECT_EQ(rows[r][c], expected[r][c]) << "row " << r << " column " << c;
        }
    // These look at the date and time as written, which equality of two QDateTime values does not,
    // since that compares points in time.
    EXPECT_EQ(rows[0][3].toDateTime().date(), QDate(1989, 1, 25));
    EXPECT_EQ(rows[0][3].toDateTime().time(), QTime(0, 0));
}

TEST_F(MdbToolsReaderTest, StatesReadsEveryRowAndEveryNumber)
{
    MdbToolsReader reader(unpacked(kStates));
    // The file spells this table "states", so the request also shows that rows() ignores case.
    const QList<QVariantList> rows = allRows(reader, QStringLiteral("STATES"));
    ASSERT_EQ(rows.size(), 51);
    EXPECT_EQ(rows.first(), (QVariantList{23, 4833722, QStringLiteral("Alabama")}));
    EXPECT_EQ(rows.last(), (QVariantList{51, 582658, QStringLiteral("Wyoming")}));
    qint64 rankings = 0, population = 0;
    for (const QVariantList& row : rows) {
        rankings += row[0].toInt();
        population += row[1].toInt();
    }
    // The rankings run from 1 to 51, so they add up to 51 * 52 / 2 = 1326. A lost row or a misread
    // number would shift this sum or the population total.
    EXPECT_EQ(rankings, 51 * 52 / 2);
    EXPECT_EQ(population, 316128839);
}

TEST_F(MdbToolsReaderTest, AThreadOfItsOwnReadsAsTheWindowThreadDoes)
{
    const QString states = unpacked(kStates);
    qsizetype rows = 0;
    QString failure;
    // The reader is built, used and destroyed inside the worker. Its error must be caught there
    // too, because an exception leaving a thread function ends the whole program.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            MdbToolsReader reader(states);
            rows = allRows(reader, QStringLiteral("states")).size();
        } catch (const OfficeFileError& e) {
            failure = e.text();
        }
    }));
    worker->start();
    // The lambda writes to rows and failure by reference, so they may be read only once the wait
    // has seen the thread finish.
    ASSERT_TRUE(worker->wait(60000));
    EXPECT_EQ(failure, QString());
    EXPECT_EQ(rows, 51);
}

TEST_F(MdbToolsReaderTest, FruitTablesAreFoundByTheirSpelledNamesWithoutCaseAndKeepNullsApartFromZero)
{
    MdbToolsReader reader(unpacked(kFruit));
    for (const char* name : {"Fruit Salad", "fruit salad", "MUFFIN/BREAD", "Veggie Salad"}) {
        const OldTable* table = reader.table(QString::fromUtf8(name));
        ASSERT_NE(table, nullptr) << name;
        // The column is spelled "Fruit" in some of these tables and "fruit" in others; the one
        // request must find both.
        EXPECT_EQ(table->columnIndex(QStringLiteral("FRUIT")), 0) << name;
    }
    EXPECT_EQ(reader.table(QStringLiteral("Muffin/Bread"))->name, "Muffin/Bread");
    EXPECT_EQ(reader.table(QStringLiteral("Fruit"))->columnIndex(QStringLiteral("vit e")), 10);
    // A name must match as a whole: "Fruit Salad" is only the beginning of this one.
    EXPECT_EQ(reader.table(QStringLiteral("Fruit Salads")), nullptr);

    const QList<QVariantList> bread = allRows(reader, QStringLiteral("muffin/bread"));
    ASSERT_EQ(bread.size(), 13);
    EXPECT_EQ(bread.first(), QVariantList{QStringLiteral("Banana")});

    const QList<QVariantList> fruit = allRows(reader, QStringLiteral("Fruit"));
    // Null arrives as an invalid QVariant, whose toInt() would give 0 and vanish in the sum, so it
    // is counted apart. Of the 37 * 10 = 370 number cells, 13 are Null and 357 are added. Column 0
    // holds the name and is left out.
    int nulls = 0, sum = 0;
    for (const QVariantList& row : fruit)
        for (qsizetype c = 1; c < row.size(); ++c) {
            if (!row[c].isValid())
                ++nulls;
            else
                sum += row[c].toInt();
        }
    EXPECT_EQ(nulls, 13);
    EXPECT_EQ(sum, 3988);
    // Indexes count from 0 with the name first, so 9 is "Vit B6" and 10 is "Vit E". This one row
    // holds both a stored zero and a Null side by side.
    const auto fig = std::find_if(fruit.begin(), fruit.end(),
                                  [](const QVariantList& row) { return row[0] == QStringLiteral("Fig"); });
    ASSERT_NE(fig, fruit.end());
    EXPECT_EQ((*fig)[9], QVariant(0)) << "Vit B6 of Fig is 0";
    EXPECT_FALSE((*fig)[10].isValid()) << "Vit E of Fig is Null";
    // The comma belongs to the value, so the row must not be split there.
    EXPECT_TRUE(std::any_of(fruit.begin(), fruit.end(), [](const QVariantList& row) {
        return row[0] == QStringLiteral("Grapefruit, Red");
    }));

    try {
        // The refusal comes from rows() itself, before any row is asked for.
        reader.rows(QStringLiteral("Vegetables"));
        ADD_FAILURE() << "a missing table opened";
    } catch (const OfficeFileError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("Vegetables"))) << e.text().toStdString();
    }
}

TEST_F(MdbToolsReaderTest, AFileThatIsNoWholeJet4DatabaseIsRefusedInWordsNamingIt)
{
    QFile file(unpacked(kUsers));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Both copies share their data with bytes until the first write, which detaches them, so bytes
    // stays whole for the cut files below.
    QByteArray jet3 = bytes, accdb = bytes;
    jet3[0x14] = 0;
    // The new text is 15 bytes long, the same as the stretch it replaces, so nothing after it
    // moves.
    accdb.replace(4, 15, "Standard ACE DB");
    struct Case {
        const char* name;
        QString path;
        const char* says;
    };
    // The first 4096 bytes are exactly one page, so that file gets as far as mdb-schema before it
    // is refused. A cut at 100000 falls inside a page, as 24 pages take 98304 bytes and 1696 are
    // left over.
    const Case cases[] = {
        {"the first 4 KB", written(QStringLiteral("first page.mdb"), bytes.left(4096)), "mdb-schema"},
        {"cut inside a page", written(QStringLiteral("cut.mdb"), bytes.left(100000)), "cut short"},
        {"a text file renamed", written(QStringLiteral("notes.mdb"), "Dear client,\nthis is no database.\n"),
         "not a Jet 4 database"},
        {"a Jet 3 file", written(QStringLiteral("jet3.mdb"), jet3), "Jet 3"},
        {"an Access 2007 file", written(QStringLiteral("new.accdb"), accdb), ".accdb"},
        {"an empty file", written(QStringLiteral("empty.mdb"), QByteArray()), "not a Jet 4 database"},
        {"a missing file", dir.filePath(QStringLiteral("missing.mdb")), "does not exist"},
        {"a folder", dir.path(), "no file"},
    };
    for (const Case& c : cases) {
        const QString message = refusal(c.path);
        // Checked for every case, so that a user who opens several files can tell which one was
        // refused.
        EXPECT_TRUE(message.contains(QDir::toNativeSeparators(c.path))) << c.name << ": " << message.toStdString();
        EXPECT_TRUE(message.contains(QLatin1String(c.says))) << c.name << ": " << message.toStdString();
    }
}

TEST_F(MdbToolsReaderTest, AToolThatHangsIsKilledAfterItsTimeAndOneThatCrashesFailsTheRead)
{
    const QString users = unpacked(kUsers);
    MdbToolsOptions options;
    // The longest silence allowed to a program, which is separate from the total time set by
    // listing further down.
    options.quiet = std::chrono::milliseconds(300);

    // An existing but empty folder, so the first program needed, mdb-ver, cannot be found.
    options.folder = dir.filePath(QStringLiteral("no tools"));
    QDir().mkpath(options.folder);
    EXPECT_TRUE(refusal(users, options).contains(QStringLiteral("the program mdb-ver of mdbtools is not installed")))
        << refusal(users, options).toStdString();

    // With exec, sleep takes over the process of the shell, so killing the process that was
    // started ends the sleep as well and leaves no child behind.
    options.folder = toolsWith(dir, QStringLiteral("mdb-ver"), "exec /bin/sleep 30");
    QElapsedTimer clock;
    clock.start();
    QString message = refusal(users, options);
    // Far above the 300 ms limit to allow for a slow machine, yet well below the 30 seconds of the
    // sleep, so passing means the program was stopped and not waited for.
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_TRUE(message.contains(QStringLiteral("mdb-ver wrote nothing for 300 ms and was stopped")))
        << message.toStdString();

    // Writing now and then does not keep a tool alive beyond its whole time.
    options.quiet = std::chrono::milliseconds(2000);
    // The script writes a line about every 100 ms, so the silence limit of 2000 ms is not reached
    // and only the total of 600 ms can end it.
    options.listing = std::chrono::milliseconds(600);
    options.folder = toolsWith(dir, QStringLiteral("mdb-schema"), "while :; do echo; /bin/sleep 0.1; done");
    clock.restart();
    message = refusal(users, options);
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_TRUE(message.contains(QStringLiteral("mdb-schema did not finish within 600 ms"))) << message.toStdString();

    // Back to the default limits, so that the short ones above cannot be the cause of the failure.
    options = MdbToolsOptions();
    // In the shell $$ is its own process number, so the script dies from a signal instead of
    // exiting with a code.
    options.folder = toolsWith(dir, QStringLiteral("mdb-schema"), "kill -SEGV $$");
    message = refusal(users, options);
    EXPECT_TRUE(message.contains(QStringLiteral("mdb-schema ended abnormally"))) << message.toStdString();

    // A table read that stops halfway is killed too, after the rows it gave.
    options.quiet = std::chrono::milliseconds(300);
    // Only mdb-export is replaced, so the reader below still opens the file and lists its tables
    // with the real programs.
    options.folder = toolsWith(dir, QStringLiteral("mdb-export"),
                               "echo '1,\"Nuintun\",\"Male\",\"1989-01-25 00:00:00\",1'; exec /bin/sleep 30");
    MdbToolsReader reader(users, options);
    const std::unique_ptr<OldRowStream> stream = reader.rows(QStringLiteral("Users"));
    QVariantList row;
    // The row is handed over while the program is still running, so the stream does not wait for
    // the whole output.
    ASSERT_TRUE(stream->next(&row));
    EXPECT_EQ(row[1], QStringLiteral("Nuintun"));
    clock.restart();
    try {
        // The stream has to throw here. Returning false would look like the normal end of the
        // table, and the caller would take one row for all of them.
        stream->next(&row);
        ADD_FAILURE() << "a hanging read gave a row";
    } catch (const OfficeFileError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("table Users"))) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains(QStringLiteral("stopped"))) << e.text().toStdString();
    }
    EXPECT_LT(clock.elapsed(), 10000);

    // A read given up halfway leaves no program behind.
    const QString pidFile = dir.filePath(QStringLiteral("export.pid"));
    // A generous silence limit, so that the program is still alive when the stream is dropped and
    // its end can only come from that.
    options.quiet = std::chrono::seconds(30);
    options.folder = toolsWith(dir, QStringLiteral("mdb-export"),
                               "echo $$ > '" + pidFile.toUtf8()
                                   + "'; echo '1,\"Nuintun\",\"Male\",\"1989-01-25 00:00:00\",1'; exec /bin/sleep 30");
    MdbToolsReader patient(users, options);
    std::unique_ptr<OldRowStream> halfway = patient.rows(QStringLiteral("Users"));
    ASSERT_TRUE(halfway->next(&row));
    QFile pid(pidFile);
    ASSERT_TRUE(pid.open(QIODevice::ReadOnly));
    // On Linux this folder exists for as long as the process does, including one that has ended
    // but has not been waited for.
    const QString proc = QStringLiteral("/proc/%1").arg(QString::fromLatin1(pid.readAll().trimmed()));
    EXPECT_TRUE(QFileInfo::exists(proc));
    // Destroying the stream must both kill the program and wait for its end before returning, as
    // the very next line looks for the process.
    halfway.reset();
    EXPECT_FALSE(QFileInfo::exists(proc));
}

TEST_F(MdbToolsReaderTest, ARowOfRubbishOrAWordOnTheErrorOutputFailsTheReadNamingTheColumn)
{
    const QString users = unpacked(kUsers);
    struct Case {
        const char* name;
        QByteArray script;
        const char* says;
    };
    // The warning case prints a complete row of five values, with a Null birthday, and exits with
    // 0, so the error output alone must fail it. The failure case prints nothing, which would
    // otherwise pass for an empty table. The last case uses printf because echo would add the line
    // feed that finishes the row.
    const Case cases[] = {
        {"a date in another form", "echo '1,\"a\",\"b\",\"01/25/89 00:00:00\",1'",
         "column UserBirthday of row 1 holds \"01/25/89 00:00:00\", which is no DateTime value"},
        {"too few values", "echo '1,\"a\"'", "row 1 has 2 values for 5 columns"},
        {"a warning", "echo '1,\"a\",\"b\",,1'; echo 'error: reading page 49 failed.' >&2",
         "mdb-export reported a problem (error: reading page 49 failed.)"},
        {"a failure", "exit 3", "mdb-export failed"},
        {"an unfinished row", "printf '1,\"a'", "ends inside a row"},
    };
    for (const Case& c : cases) {
        MdbToolsOptions options;
        options.folder = toolsWith(dir, QStringLiteral("mdb-export"), c.script);
        // Stands outside the try block because opening must succeed here; a refusal at this point
        // is a failure of the test and not the expected error.
        MdbToolsReader reader(users, options);
        try {
            // Reads to the end because the exit status and a row left unfinished are known only
            // once the program has ended.
            allRows(reader, QStringLiteral("users"));
            ADD_FAILURE() << c.name << ": read without complaint";
        } catch (const OfficeFileError& e) {
            EXPECT_TRUE(e.text().contains(QLatin1String(c.says))) << c.name << ": " << e.text().toStdString();
            EXPECT_TRUE(e.text().contains(users)) << c.name << ": " << e.text().toStdString();
        }
    }
}

TEST(MdbToolsSchemaTest, NamesKeepTheirSpellingInEveryScriptAndTypesTheirSizes)
{
    // Commas also end each column line, so "[Amount, due]" and "(18, 4)" show that the text cannot
    // simply be cut at commas. The table name holds a slash and spaces, and the last column has no
    // comma after it.
    const QByteArray ddl = "-- That file uses encoding UTF-8\n\n"
                           "CREATE TABLE [Клиенты / Kunden]\n"
                           " (\n"
                           "\t[Имя клиента]\t\t\tText (80) NOT NULL, \n"
                           "\t[Amount, due]\t\t\tCurrency, \n"
                           "\t[Rate]\t\t\tNumeric (18, 4), \n"
                           "\t[Notes]\t\t\tMemo/Hyperlink (255), \n"
                           "\t[Picture]\t\t\tOLE (255), \n"
                           "\t[Flag]\t\t\tBoolean NOT NULL, \n"
                           "\t[Odd]\t\t\tUnknown 0x0d\n"
                           ");\n\n";
    QList<OldTable> tables;
    QString error;
    ASSERT_TRUE(MdbToolsReader::parseSchema(ddl, &tables, &error)) << error.toStdString();
    ASSERT_EQ(tables.size(), 1);
    EXPECT_EQ(tables[0].name, QStringLiteral("Клиенты / Kunden"));
    const QList<OldColumn>& c = tables[0].columns;
    ASSERT_EQ(c.size(), 7);
    EXPECT_EQ(c[0].name, QStringLiteral("Имя клиента"));
    EXPECT_EQ(c[0].type, OldColumnType::Text);
    EXPECT_EQ(c[0].size, 80);
    EXPECT_FALSE(c[0].nullable);
    EXPECT_EQ(c[1].name, QStringLiteral("Amount, due"));
    EXPECT_EQ(c[1].type, OldColumnType::Currency);
    EXPECT_EQ(c[2].type, OldColumnType::Numeric);
    // For Numeric (18, 4) the pair in brackets goes to precision and scale.
    EXPECT_EQ(c[2].precision, 18);
    EXPECT_EQ(c[2].scale, 4);
    EXPECT_EQ(c[3].type, OldColumnType::Memo);
    // The 255 the listing gives for a memo is not taken over as a length; the size stays 0.
    EXPECT_EQ(c[3].size, 0);
    EXPECT_EQ(c[4].type, OldColumnType::OLE);
    EXPECT_EQ(c[5].type, OldColumnType::Boolean);
    // A type the parser does not know is kept with its original wording and does not fail the
    // listing, so the other columns stay readable.
    EXPECT_EQ(c[6].type, OldColumnType::Unknown);
    EXPECT_EQ(c[6].typeText, QStringLiteral("Unknown 0x0d"));
    // Case is ignored for Cyrillic letters as well, which a comparison that folds only ASCII would
    // miss.
    EXPECT_EQ(tables[0].columnIndex(QStringLiteral("имя КЛИЕНТА")), 0);

    // The closing bracket is missing, as when a listing breaks off. It must be refused, or a table
    // with only some of its columns would pass for whole.
    EXPECT_FALSE(MdbToolsReader::parseSchema("CREATE TABLE [t]\n (\n\t[a]\t\t\tLong Integer\n", &tables, &error));
    // Here the table is closed properly, but the line within it is no column; it must not be
    // skipped silently.
    EXPECT_FALSE(MdbToolsReader::parseSchema("CREATE TABLE [t]\n (\nsomething else\n);\n", &tables, &error));
}
