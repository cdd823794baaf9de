/*
 * Runs RecSet cursors against a live database and checks what they read, write, find and stream,
 * with the same tests run on both engines. Rows usually go in by plain SQL, bulkInsert or AddNew,
 * setCols and Update, and come back through a new cursor or db().scalar, so a value left only in
 * the writing cursor's memory cannot pass for a stored one. db() and second() stand for two
 * workstations, which is how stale rows, locks and deletions made elsewhere are provoked. Expected
 * counts assume that a test starts with empty probe and plain tables. Where the engines differ, a
 * test branches on GetParam().
 */
#include "foundation/Currency.h"
#include "foundation/DBase.h"
#include "foundation/DateText.h"
#include "foundation/FieldFormat.h"
#include "foundation/RecSet.h"
#include "foundation/SqlDialect.h"
#include "support/DbFixture.h"
#include "support/FullDisk.h"
#include "support/LocalTimeZone.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <QRandomGenerator>
#include <algorithm>

using namespace tavrell;
using namespace tavrell::test;

namespace {

// A table with one column of every type, audit columns and a long binary column.
TableDef probeTable()
{
    // The tests lean on details of this definition: name is 20 wide for the width checks, id is
    // the key that edits need, and the last four columns are the ones stamped on Update. Changing
    // one of these changes what several tests prove.
    TableDef t;
    t.name = "probe";
    t.columns = {
        {"id", ColumnType::AutoId},     {"name", ColumnType::Text, 20}, {"notes", ColumnType::Memo},
        {"qty", ColumnType::Long},      {"small", ColumnType::Integer}, {"ratio", ColumnType::Double},
        {"amount", ColumnType::Currency}, {"flag", ColumnType::Boolean}, {"due", ColumnType::Date},
        {"image", ColumnType::Binary},
        {"addedon", ColumnType::Date},  {"addedby", ColumnType::Long},  {"lastedit", ColumnType::Date},
        {"lastmodby", ColumnType::Long},
    };
    return t;
}

TableDef plainTable()
{
    // Has a key but none of the audit columns, so an Update here shows that stamping is skipped
    // where there is nothing to stamp. KeptStatementsFollowTheTableAndFailCleanly also adds
    // columns to it and counts on starting from two.
    TableDef t;
    t.name = "plain";
    t.columns = {{"id", ColumnType::AutoId}, {"label", ColumnType::Text, 50}};
    return t;
}

// The i / 7 term keeps the bytes from repeating every 256: byte 0 is 0 and byte 256 is 36. The
// whole pattern repeats after 1792 bytes, and neither 1000 nor 1048576 is a multiple of that, so a
// piece written twice or in its neighbour's place shows up in a comparison.
QByteArray pattern(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 7) & 0xff);
    return bytes;
}

} // namespace

// Adds the two probe tables and small file helpers to the database fixture. The connections db()
// and second() reach the same data, so what one commits the other can read.
class RecSetTest : public DbTest {
protected:
    // The find tests also use an options table, which is not declared here and so has to be in the
    // fixture's own schema.
    QList<TableDef> extraTables() const override { return {probeTable(), plainTable()}; }

    // Goes round the cursor and names two columns only, so the audit columns are left unset and a
    // later Edit is what fills them.
    void addProbe(const QString& name, int qty)
    {
        db().Execute("INSERT INTO probe (name, qty) VALUES (?, ?)", {name, qty});
    }
    // A file that cannot be opened gives empty bytes, the same as an empty file. Tests that must
    // tell the two apart ask QFile::exists or the file size as well.
    QByteArray readFile(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // ASSERT macros return from the function they stand in, so this has to be void. A failure here
    // marks the test as failed but does not stop the test that called it.
    void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
};
// Instantiates the fixture once per engine; GetParam() then tells a test which one it is running
// on.
TAVRELL_BOTH_ENGINES(RecSetTest);

// Cols replaces a Null by the empty value of the column's type, except for dates and binaries,
// which stay Null. ColsWithNull keeps the Null, so code that must tell 0 from "not given" has to
// use that one.
TEST_P(RecSetTest, NullsReadByTheColumnsType)
{
    db().Execute("INSERT INTO probe (name) VALUES (NULL)");
    auto rs = db().OpenRecordset("SELECT * FROM probe");
    ASSERT_FALSE(rs->eof());
    // Compares the variant itself, not its text: an invalid QVariant would also turn into "" but
    // does not equal one that holds a QString.
    EXPECT_EQ(rs->Cols("name"), QVariant(QString()));
    EXPECT_EQ(rs->Cols("name").toString(), "");
    EXPECT_EQ(rs->Cols("notes").toString(), "");
    EXPECT_EQ(rs->Cols("qty").toInt(), 0);
    EXPECT_EQ(rs->Cols("small").toInt(), 0);
    EXPECT_EQ(rs->Cols("ratio").toDouble(), 0.0);
    EXPECT_EQ(rs->Cols("amount").value<Currency>(), Currency());
    EXPECT_EQ(rs->Cols("flag"), QVariant(false));
    EXPECT_TRUE(rs->Cols("due").isNull());
    EXPECT_TRUE(rs->Cols("image").isNull());
    EXPECT_TRUE(rs->ColsWithNull("name").isNull());
    EXPECT_TRUE(rs->ColsWithNull("qty").isNull());
}

// Writes through one cursor and reads through another. The ratio 0.125 is exactly an eighth, so it
// can be compared with == without rounding getting in the way.
TEST_P(RecSetTest, ValuesReadBackWithTheirTypes)
{
    auto rs = db().OpenRecordset("probe");
    rs->AddNew();
    rs->setCols("name", "O'Brien");
    rs->setCols("qty", 42);
    rs->setCols("ratio", 0.125);
    rs->setCols("amount", QVariant::fromValue(*Currency::parse("12345678.91")));
    rs->setCols("flag", true);
    rs->setCols("due", QDateTime(QDate(2007, 12, 25), QTime(9, 30, 15)));
    rs->Update();

    // The name is looked up in lower case although it was stored as O'Brien, so text equality in
    // queries has to ignore case on both engines. The apostrophe needs no quoting because the
    // value is bound.
    auto back = db().OpenRecordset("SELECT * FROM probe WHERE name = ?", {"o'brien"});
    ASSERT_FALSE(back->eof());
    EXPECT_EQ(back->Cols("name").toString(), "O'Brien");
    EXPECT_EQ(back->Cols("qty").toInt(), 42);
    EXPECT_EQ(back->Cols("ratio").toDouble(), 0.125);
    EXPECT_EQ(back->Cols("amount").value<Currency>().toString(2), "12345678.91");
    EXPECT_EQ(back->Cols("flag"), QVariant(true));
    EXPECT_EQ(back->Cols("due").toDateTime(), QDateTime(QDate(2007, 12, 25), QTime(9, 30, 15)));
}

// Where summer time begins at midnight, that day's midnight is no local time.
// A day given as a date, as its midnight (which callers make, invalid there)
// or as its first moment is stored as that day's midnight, as a workstation
// in any other zone stores it, and reads back as that day; elsewhere nothing
// changes.
TEST_P(RecSetTest, ADayWhoseMidnightTheZoneSkipsIsStoredAndReadAsThatDay)
{
    // Berlin and UTC are the control cases: Berlin changes its clocks on that day too, but at two
    // in the morning, so its midnight exists.
    struct Case { const char* zone; QDate day; };
    const Case cases[] = {
        {"America/Santiago", QDate(2024, 9, 8)}, {"America/Asuncion", QDate(2024, 10, 6)},
        {"America/Havana", QDate(2024, 3, 10)},  {"Asia/Beirut", QDate(2024, 3, 31)},
        {"Europe/Berlin", QDate(2024, 3, 31)},   {"UTC", QDate(2024, 9, 8)},
    };
    for (const Case& c : cases) {
        // Has to be in place before the values below are made, because QDateTime and startOfDay()
        // work in the local zone of the moment.
        const LocalTimeZone zone(c.zone);
        const std::string at = std::string(c.zone) + " " + c.day.toString(Qt::ISODate).toStdString();
        db().Execute("DELETE FROM probe");
        // For Santiago these are the plain date, a midnight the clock skips, and 01:00, the first
        // moment of that day. The three must end up as the same stored text, 2024-09-08 00:00:00.
        const QVariant values[] = {QVariant(c.day), QVariant(QDateTime(c.day, QTime(0, 0))), QVariant(c.day.startOfDay())};
        // Each form is stored once through setCols and once as a bound parameter, since the two
        // ways convert the value separately. Three forms by two ways make the six rows counted
        // below.
        for (int i = 0; i < 3; ++i) {
            auto rs = db().OpenRecordset("probe");
            rs->AddNew();
            rs->setCols("name", QStringLiteral("cursor %1").arg(i));
            rs->setCols("due", values[i]);
            rs->Update();
            db().Execute("INSERT INTO probe (name, due) VALUES (?, ?)", {QStringLiteral("bound %1").arg(i), values[i]});
        }

        const QString midnight = c.day.toString(Qt::ISODate) + QStringLiteral(" 00:00:00");
        // The cast returns the text as the engine holds it, before a date conversion on reading
        // could hide a wrong hour.
        auto stored = db().OpenRecordset("SELECT name, CAST(due AS TEXT) AS duetext FROM probe ORDER BY id");
        int rows = 0;
        for (; !stored->eof(); stored->MoveNext(), ++rows)
            EXPECT_EQ(stored->Cols("duetext").toString(), midnight) << at << " " << stored->Cols("name").toString().toStdString();
        EXPECT_EQ(rows, 6) << at;

        auto back = db().OpenRecordset("SELECT name, due FROM probe ORDER BY id");
        for (; !back->eof(); back->MoveNext()) {
            const QVariant due = back->Cols("due");
            const std::string row = at + " " + back->Cols("name").toString().toStdString();
            EXPECT_TRUE(due.toDateTime().isValid()) << row;
            EXPECT_EQ(due.toDateTime().date(), c.day) << row;
            // What is read back is the day's first moment, 01:00 in Santiago and 00:00 in UTC,
            // because a stored midnight that does not exist there cannot be given as a local time.
            EXPECT_EQ(due.toDateTime(), c.day.startOfDay()) << row;
            // The text form must still be the bare day: a first moment of 01:00 may not be shown
            // as a day with a time.
            EXPECT_EQ(VariantText(due), FormatShortDate(c.day)) << row;
        }

        // The driver's own value, as readers outside the cursors see it.
        const QVariant raw = db().scalar("SELECT due FROM probe WHERE name = ?", {QStringLiteral("bound 0")});
        const QDateTime moment = SqlDialect::dateFromStorage(raw);
        EXPECT_TRUE(moment.isValid()) << at;
        EXPECT_EQ(moment.date(), c.day) << at;
        QDate day;
        QTime time;
        // This form hands out day and time apart, so it can report 00:00 even where no local
        // QDateTime has that time.
        EXPECT_TRUE(SqlDialect::dateFromStorage(raw, &day, &time)) << at;
        EXPECT_EQ(day, c.day) << at;
        EXPECT_EQ(time, QTime(0, 0)) << at;
        EXPECT_EQ(SqlDialect::fromStorage(raw, ColumnType::Date).toDateTime().date(), c.day) << at;

        // Queries by the day find every row.
        EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM probe WHERE due = ?", {c.day}).toInt(), 6) << at;
        // A half-open range from one midnight to the next, as a day filter would bind it. In the
        // first zones the lower bound is itself a time that does not exist.
        EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM probe WHERE due >= ? AND due < ?",
                              {QDateTime(c.day, QTime(0, 0)), QDateTime(c.day.addDays(1), QTime(0, 0))})
                      .toInt(),
                  6)
            << at;
    }
}

// Columns that hold one value for a long run of rows, then others: every
// row reads back its own value, Nulls and empty texts apart, whichever way
// the cursor moves; a column that never changes costs next to nothing.
TEST_P(RecSetTest, LongRunsOfOneValueReadBackRowByRow)
{
    // Rows 0 to 299 are alike, row 300 changes every column but notes, row 301 is Null in all but
    // notes, and row 302 repeats the first values with an empty name. That puts a change, a Null
    // and an empty text directly after the long run.
    const QDateTime due(QDate(2026, 3, 31), QTime(0, 0));
    QList<QVariantList> rows;
    for (int i = 0; i < 300; ++i)
        rows.append({"same", 7, 0.5, QVariant::fromValue(Currency::fromUnits(1)), false, due, "fixed"});
    rows.append({"other", 8, 0.25, QVariant::fromValue(Currency::fromUnits(2)), true, due.addDays(1), "fixed"});
    rows.append({QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), "fixed"});
    rows.append({"", 7, 0.5, QVariant::fromValue(Currency::fromUnits(1)), false, due, "fixed"});
    db().bulkInsert("probe", {"name", "qty", "ratio", "amount", "flag", "due", "notes"}, rows);

    auto rs = db().OpenRecordset("SELECT * FROM probe ORDER BY id");
    // RecordCount covers the rows reached so far, so the cursor has to go to the end before 303
    // can be expected.
    rs->MoveLast();
    ASSERT_EQ(rs->RecordCount(), 303);
    auto expectRow = [&](int row) {
        const QVariantList& want = rows[row];
        SCOPED_TRACE(row);
        // An unset QVariant stands for Null here, so row 301 must give a Null while row 302 must
        // give an empty string. Cols could not tell those two apart.
        EXPECT_EQ(rs->ColsWithNull("name"), want[0].isNull() ? QVariant() : QVariant(want[0].toString()));
        EXPECT_EQ(rs->ColsWithNull("qty"), want[1].isNull() ? QVariant() : QVariant(want[1].toInt()));
        EXPECT_EQ(rs->ColsWithNull("ratio"), want[2].isNull() ? QVariant() : QVariant(want[2].toDouble()));
        EXPECT_EQ(rs->ColsWithNull("amount").isNull(), want[3].isNull());
        EXPECT_EQ(rs->Cols("amount").value<Currency>(), want[3].isNull() ? Currency() : want[3].value<Currency>());
        EXPECT_EQ(rs->ColsWithNull("flag"), want[4].isNull() ? QVariant() : QVariant(want[4].toBool()));
        EXPECT_EQ(rs->ColsWithNull("due"), want[5].isNull() ? QVariant() : QVariant(want[5].toDateTime()));
        EXPECT_EQ(rs->Cols("notes").toString(), "fixed");
    };
    // Jumps to the first and last row of the long run, then over its edge, so a row is also read
    // without its neighbours having been read just before.
    for (int row : {0, 299, 300, 301, 302}) {
        rs->Move(row);
        expectRow(row);
    }
    // Goes backwards from the end through the empty text, the Null and the changed row into the
    // long run, so the changes are met from the other side.
    rs->MoveLast();
    for (int row = 302; row >= 295; --row, rs->MovePrevious())
        expectRow(row);
    EXPECT_FALSE(rs->ColsWithNull("name").toString().isNull()) << "a stored empty text is not Null";
}

// Texts past the few thousand a column shares: a column of a text of its
// own per row (which stops sharing) whose later rows repeat the first ones,
// and a column of codes that keep coming back, then more distinct ones than
// it tracks, with long texts among them; every row reads back its own texts.
TEST_P(RecSetTest, TextsPastTheSharedFewThousandReadBackRowByRow)
{
    // Rows 6000 to 8999 bring back the names of rows 0 to 2999: row 6005 is "Name 5 é" again. By
    // then the column has seen 6000 different texts, and the repeated ones must still come out
    // right.
    constexpr int Rows = 9000;
    auto nameOf = [](int i) { return QStringLiteral("Name %1 \u00e9").arg(i < 6000 ? i : i - 6000); };
    // Every seventh row gets a long text of its own. Of the others, row 123 gets C23, one of fifty
    // codes that recur, and row 5001 gets D5001, which occurs once.
    auto notesOf = [](int i) {
        if (i % 7 == 0)
            return QString(100, QLatin1Char('x')) + QString::number(i);
        return i < 5000 ? QStringLiteral("C%1").arg(i % 50) : QStringLiteral("D%1").arg(i);
    };
    QList<QVariantList> rows;
    rows.reserve(Rows);
    for (int i = 0; i < Rows; ++i)
        rows.append({nameOf(i), i, notesOf(i)});
    db().bulkInsert("probe", {"name", "qty", "notes"}, rows);

    auto rs = db().OpenRecordset("SELECT name, qty, notes FROM probe ORDER BY id");
    int row = 0;
    for (; !rs->eof(); rs->MoveNext(), ++row) {
        SCOPED_TRACE(row);
        // qty holds the row's own number, so a cursor that has slipped by a row fails here, before
        // its texts are compared. ASSERT ends the test at the first bad row instead of reporting
        // thousands.
        ASSERT_EQ(rs->Cols("qty").toInt(), row);
        ASSERT_EQ(rs->Cols("name").toString(), nameOf(row));
        ASSERT_EQ(rs->Cols("notes").toString(), notesOf(row));
    }
    EXPECT_EQ(row, Rows);
}

// Cols raises for a name the cursor lacks, while ColsNoErr gives Null and so cannot tell a missing
// column from an empty one. FieldSize is the declared width, and 0 for a column declared without
// one.
TEST_P(RecSetTest, UnknownColumnRaisesButColsNoErrGivesNull)
{
    addProbe("a", 1);
    auto rs = db().OpenRecordset("SELECT id, name FROM probe");
    EXPECT_THROW(rs->Cols("nosuch"), DbError);
    EXPECT_TRUE(rs->ColsNoErr("nosuch").isNull());
    EXPECT_EQ(rs->FieldSize("name"), 20);
    EXPECT_EQ(rs->FieldSize("id"), 0);
    ASSERT_EQ(rs->fields().size(), 2);
    EXPECT_EQ(rs->fields().at(1).name.toLower(), "name");
}

// Move takes a position counted from 0, not a distance: Move(0) after Move(5) lands on the first
// row. The test also pins what happens past either end.
TEST_P(RecSetTest, NavigationAndPositions)
{
    for (int i = 0; i < 10; ++i)
        addProbe(QString("row %1").arg(i), i);
    auto rs = db().OpenRecordset("SELECT * FROM probe ORDER BY qty");
    EXPECT_FALSE(rs->BOF());
    // Ten rows match but one has been reached, so the count is 1 until MoveLast has read the rest.
    EXPECT_EQ(rs->RecordCount(), 1);
    EXPECT_EQ(rs->AbsolutePosition(), 0);
    rs->Move(5);
    EXPECT_EQ(rs->Cols("qty").toInt(), 5);
    EXPECT_EQ(rs->AbsolutePosition(), 5);
    rs->Move(0);
    EXPECT_EQ(rs->Cols("qty").toInt(), 0);
    rs->MoveLast();
    EXPECT_EQ(rs->RecordCount(), 10);
    EXPECT_EQ(rs->Cols("qty").toInt(), 9);
    rs->MoveNext();
    EXPECT_TRUE(rs->eof());
    // Stepping off the last row is allowed and sets eof; stepping on from there raises, as does
    // reading a column. A loop therefore has to test eof() before it reads.
    EXPECT_THROW(rs->MoveNext(), DbError);
    EXPECT_THROW(rs->Cols("qty"), DbError);
    // From eof one step back is the last row again, not the one before it.
    rs->MovePrevious();
    EXPECT_EQ(rs->Cols("qty").toInt(), 9);
    rs->MoveFirst();
    rs->MovePrevious();
    EXPECT_TRUE(rs->BOF());
    // A position past the end gives eof without raising, unlike MoveNext at eof.
    rs->Move(20);
    EXPECT_TRUE(rs->eof());
}

// With no rows both ends are reported at once and the position is -1. MoveLast and FindFirst must
// not raise here, so callers can use them without testing for rows first.
TEST_P(RecSetTest, EmptyCursorIsBothEofAndBof)
{
    auto rs = db().OpenRecordset("SELECT * FROM probe");
    EXPECT_TRUE(rs->eof());
    EXPECT_TRUE(rs->BOF());
    EXPECT_EQ(rs->RecordCount(), 0);
    EXPECT_EQ(rs->AbsolutePosition(), -1);
    rs->MoveLast();
    EXPECT_TRUE(rs->eof());
    EXPECT_FALSE(rs->FindFirst("id = 1"));
    EXPECT_TRUE(rs->NoMatch());
}

TEST_P(RecSetTest, NewRowStaysAtTheEndAndItsIdReadsBack)
{
    addProbe("first", 1);
    auto rs = db().OpenRecordset("SELECT * FROM probe ORDER BY name");
    rs->AddNew();
    rs->setCols("name", "aardvark"); // sorts first, but a new row stays at the end of the cursor
    rs->Update();
    EXPECT_EQ(rs->Cols("name").toString(), "first"); // the current row is the one before AddNew
    rs->MoveLast();
    EXPECT_EQ(rs->Cols("name").toString(), "aardvark");
    // The key has to agree in three places: in the cursor's copy of the new row, in newKey(), and
    // in the table itself.
    const qint64 id = rs->Cols("id").toLongLong();
    EXPECT_GT(id, 0);
    EXPECT_EQ(id, rs->newKey());
    EXPECT_EQ(db().scalar("SELECT name FROM probe WHERE id = ?", {id}).toString(), "aardvark");
    EXPECT_EQ(rs->RecordCount(), 2);
}

TEST_P(RecSetTest, ACursorForNewRowsReadsNothingAndStoresWhatTheEmptyReadsCursorStores)
{
    addProbe("already there", 1);
    db().setCurrentUserId(7);
    auto read = db().OpenRecordset("SELECT * FROM probe WHERE id = 0");
    // Taken after the ordinary cursor has been opened, so the comparison below covers
    // openForNewRows alone.
    const qint64 statements = db().statementsRun();
    auto fresh = db().openForNewRows("probe");
    EXPECT_EQ(db().statementsRun(), statements) << "nothing asked of the database";
    EXPECT_TRUE(fresh->eof());
    EXPECT_TRUE(fresh->BOF());
    EXPECT_EQ(fresh->RecordCount(), 0);
    EXPECT_EQ(fresh->baseTable(), "probe");
    // The same columns, with the same types, as the read of no row gives.
    const QList<FieldInfo> fields = fresh->fields();
    const QList<FieldInfo> readFields = read->fields();
    ASSERT_EQ(fields.size(), readFields.size());
    for (const FieldInfo& f : fields) {
        // Columns are paired by name without regard to case, so their order may differ between the
        // two cursors.
        const auto r = std::find_if(readFields.begin(), readFields.end(), [&](const FieldInfo& g) {
            return g.name.compare(f.name, Qt::CaseInsensitive) == 0;
        });
        ASSERT_NE(r, readFields.end()) << f.name.toStdString();
        EXPECT_EQ(f.type, r->type) << f.name.toStdString();
        EXPECT_EQ(f.size, r->size) << f.name.toStdString();
    }

    const QDateTime due(QDate(2024, 3, 9), QTime(14, 30));
    QList<qint64> ids;
    // The same writes go through both cursors, and the rows they leave are compared further down.
    // The cursor that did read is the yardstick for the one that did not.
    for (RecSet* rs : {read.get(), fresh.get()}) {
        rs->AddNew();
        rs->setCols("name", "new");
        rs->setCols("notes", "a memo");
        rs->setCols("qty", 123456);
        rs->setCols("ratio", 0.125);
        rs->setCols("amount", QVariant::fromValue(Currency::fromRaw(123456789)));
        rs->setCols("flag", true);
        rs->setCols("due", due);
        rs->Update();
        rs->MoveLast();
        ASSERT_FALSE(rs->eof());
        EXPECT_EQ(rs->Cols("name").toString(), "new");
        ids << rs->Cols("id").toLongLong();
        EXPECT_EQ(ids.back(), rs->newKey());
    }
    EXPECT_EQ(fresh->RecordCount(), 1);
    // addedon and lastedit are left out because they hold the time of each Update, which can
    // differ between the two rows.
    const QString stored = "SELECT name, notes, qty, small, ratio, amount, flag, due, image, addedby, lastmodby"
                           " FROM probe WHERE id = ?";
    auto first = db().OpenRecordset(stored, {ids[0]});
    auto second = db().OpenRecordset(stored, {ids[1]});
    ASSERT_FALSE(second->eof());
    for (const FieldInfo& f : first->fields())
        EXPECT_EQ(second->ColsWithNull(f.name), first->ColsWithNull(f.name)) << f.name.toStdString();

    // The row just added is in the table by now, yet a reread must not bring it in: this cursor
    // stays one for new rows.
    fresh->ReQuery();
    EXPECT_TRUE(fresh->eof()) << "read again, it still holds no row";
    // The table name is checked when the cursor is opened, not at the first Update.
    EXPECT_THROW(db().openForNewRows("no_such_table"), DbError);
}

// A new row gets both user columns and both times; a later Edit by another user changes lastmodby
// but leaves addedby as it was.
TEST_P(RecSetTest, AuditColumnsAreStamped)
{
    db().setCurrentUserId(7);
    auto rs = db().OpenRecordset("probe");
    // The second of slack allows for stamps kept in whole seconds: one taken at 10:00:00.400 and
    // stored as 10:00:00 is still later than 09:59:59.400.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    rs->AddNew();
    rs->setCols("name", "new");
    rs->Update();
    auto row = db().OpenRecordset("SELECT * FROM probe");
    EXPECT_EQ(row->Cols("addedby").toInt(), 7);
    EXPECT_EQ(row->Cols("lastmodby").toInt(), 7);
    EXPECT_GE(row->Cols("addedon").toDateTime(), before);
    // Both times of a new row must come from one reading of the clock, or a row never edited could
    // look as if it had been.
    EXPECT_EQ(row->Cols("lastedit").toDateTime(), row->Cols("addedon").toDateTime());

    db().setCurrentUserId(9);
    row->Edit();
    row->setCols("qty", 3);
    row->Update();
    auto again = db().OpenRecordset("SELECT * FROM probe");
    EXPECT_EQ(again->Cols("addedby").toInt(), 7);
    EXPECT_EQ(again->Cols("lastmodby").toInt(), 9);
    EXPECT_EQ(again->Cols("qty").toInt(), 3);
}

// No user id is set in this test, so there is nobody to name: the time is stamped and lastmodby
// stays Null instead of getting a made-up user.
TEST_P(RecSetTest, EditBeforeLogonStampsLastEditOnly)
{
    addProbe("x", 1);
    auto rs = db().OpenRecordset("probe");
    rs->Edit();
    rs->setCols("qty", 2);
    rs->Update();
    auto row = db().OpenRecordset("probe");
    EXPECT_FALSE(row->Cols("lastedit").isNull());
    EXPECT_TRUE(row->ColsWithNull("lastmodby").isNull());
}

// A user id is set on purpose, since without one there would be less to stamp and the test would
// prove less.
TEST_P(RecSetTest, TablesWithoutAuditColumnsTakeRowsSilently)
{
    db().setCurrentUserId(3);
    auto rs = db().OpenRecordset("plain");
    rs->AddNew();
    rs->setCols("label", "no audit here");
    EXPECT_NO_THROW(rs->Update());
    // The new row does not become the current one after Update, and this cursor had no row before
    // it, so it has to be moved to before Edit.
    rs->MoveLast();
    rs->Edit();
    rs->setCols("label", "changed");
    EXPECT_NO_THROW(rs->Update());
    EXPECT_EQ(db().scalar("SELECT label FROM plain").toString(), "changed");
}

TEST_P(RecSetTest, EditedValuesShowInTheCursorAndTheDatabase)
{
    addProbe("a", 1);
    addProbe("b", 2);
    auto rs = db().OpenRecordset("SELECT * FROM probe ORDER BY qty");
    rs->MoveNext();
    rs->Edit();
    rs->setCols("name", "bee");
    EXPECT_EQ(rs->Cols("name").toString(), "bee"); // pending value reads back
    rs->Update();
    // Leaving the row and coming back shows that Update put the value into the cursor's own copy
    // of the row, not just into the pending edit.
    rs->MoveFirst();
    rs->MoveNext();
    EXPECT_EQ(rs->Cols("name").toString(), "bee");
    EXPECT_EQ(db().scalar("SELECT name FROM probe WHERE qty = 2").toString(), "bee");
}

// CancelUpdate brings the old value back at once and ends the edit, so Update and setCols raise
// afterwards until Edit or AddNew is called again.
TEST_P(RecSetTest, CancelUpdateAndMovesAbandonPendingChanges)
{
    addProbe("a", 1);
    auto rs = db().OpenRecordset("probe");
    rs->Edit();
    rs->setCols("name", "changed");
    rs->CancelUpdate();
    EXPECT_EQ(rs->Cols("name").toString(), "a");
    EXPECT_THROW(rs->Update(), DbError);
    EXPECT_THROW(rs->setCols("name", "x"), DbError);
    EXPECT_EQ(db().scalar("SELECT name FROM probe").toString(), "a");
}

// Values are checked in setCols, not held back until Update. A refused value leaves the AddNew
// pending, which is why the same row can still be completed and stored.
TEST_P(RecSetTest, WritesAreCheckedAgainstTheColumn)
{
    auto rs = db().OpenRecordset("probe");
    rs->AddNew();
    EXPECT_THROW(rs->setCols("name", QString(21, 'x')), DbError);   // wider than the column
    EXPECT_NO_THROW(rs->setCols("name", QString(20, 'x')));
    EXPECT_THROW(rs->setCols("qty", "twelve"), DbError);
    EXPECT_THROW(rs->setCols("due", "not a date"), DbError);
    EXPECT_THROW(rs->setCols("nosuch", 1), DbError);
    rs->setCols("amount", "19.99");
    rs->Update();
    // Money is stored as a whole number of ten-thousandths: 19.99 * 10000 = 199900.
    EXPECT_EQ(db().scalar("SELECT amount FROM probe").toLongLong(), 199900);
}

TEST_P(RecSetTest, DeleteRemovesTheRowAndTheCursorSkipsIt)
{
    for (int i = 0; i < 3; ++i)
        addProbe(QString("r%1").arg(i), i);
    auto rs = db().OpenRecordset("SELECT * FROM probe ORDER BY qty");
    rs->MoveNext();
    rs->Delete();
    // After Delete the cursor still stands on the deleted row, which can no longer be read; it
    // takes a move to reach a row that can.
    EXPECT_THROW(rs->Cols("name"), DbError);
    rs->MoveNext();
    EXPECT_EQ(rs->Cols("qty").toInt(), 2);
    // Positions count the rows that are left: qty 2 was at position 2 and is now at 1.
    EXPECT_EQ(rs->AbsolutePosition(), 1);
    rs->MovePrevious();
    EXPECT_EQ(rs->Cols("qty").toInt(), 0);
    rs->MoveLast();
    EXPECT_EQ(rs->RecordCount(), 2);
    EXPECT_EQ(db().scalar("SELECT count(*) FROM probe").toInt(), 2);
}

TEST_P(RecSetTest, UpdateOfARowDeletedElsewhereFails)
{
    addProbe("a", 1);
    auto rs = db().OpenRecordset("probe");
    // The cursor has its row in memory by now, so Edit and setCols still succeed; it is Update
    // that finds no row left to change.
    second().Execute("DELETE FROM probe");
    rs->Edit();
    rs->setCols("name", "b");
    EXPECT_THROW(rs->Update(), DbError);
    // The edit survives the failure, so a caller can still read the pending values or cancel them.
    EXPECT_TRUE(rs->editPending());
}

// Without id in the select list the cursor cannot tell which row to write to, so Edit refuses at
// once instead of letting Update fail later.
TEST_P(RecSetTest, CursorWithoutKeyCannotEdit)
{
    addProbe("a", 1);
    auto rs = db().OpenRecordset("SELECT name FROM probe");
    // Caught by hand rather than with EXPECT_THROW, because the kind of the error is what matters
    // here.
    try {
        rs->Edit();
        FAIL() << "edited without a key";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbError::Kind::NotUpdatable);
    }
    // A computed column belongs to no table but must still be readable by its alias.
    auto computed = db().OpenRecordset("SELECT count(*) AS n FROM probe");
    EXPECT_EQ(computed->Cols("n").toInt(), 1);
}

TEST_P(RecSetTest, ReQueryShowsWhatAnotherConnectionWrote)
{
    addProbe("a", 1);
    auto rs = db().OpenRecordset("SELECT * FROM probe ORDER BY qty");
    second().Execute("INSERT INTO probe (name, qty) VALUES (?, ?)", {"from elsewhere", 2});
    second().Execute("UPDATE probe SET name = ? WHERE qty = 1", {"renamed"});
    // Even reading to the end does not bring in the row added by the other connection: the cursor
    // keeps what its query gave until ReQuery.
    rs->MoveLast();
    EXPECT_EQ(rs->RecordCount(), 1);
    rs->ReQuery();
    // ReQuery also puts the cursor back on the first row, so this reads the renamed row without a
    // MoveFirst.
    EXPECT_EQ(rs->Cols("name").toString(), "renamed");
    rs->MoveLast();
    EXPECT_EQ(rs->RecordCount(), 2);
    EXPECT_EQ(rs->Cols("name").toString(), "from elsewhere");
}

// A cursor the user has read only part of holds nothing open: the same
// connection still sees what other workstations wrote since, and its own
// writes are not refused as "database is locked".
TEST_P(RecSetTest, CursorReadPartWayHoldsNoSnapshotAndNoLock)
{
    // Enough rows that stopping at the third leaves most of the result unvisited, which is when a
    // statement still open would hold on to a snapshot or a lock.
    for (int i = 1; i <= 300; ++i)
        addProbe(QStringLiteral("row %1").arg(i), i);
    auto rs = db().OpenRecordset("SELECT * FROM probe ORDER BY qty");
    rs->MoveNext();
    rs->MoveNext();
    ASSERT_EQ(rs->Cols("qty").toInt(), 3);

    second().Execute("DELETE FROM probe WHERE qty = ?", {300});
    second().Execute("INSERT INTO probe (name, qty) VALUES (?, ?)", {"from elsewhere", 1000});
    EXPECT_EQ(db().scalar("SELECT count(*) FROM probe WHERE qty = ?", {300}).toInt(), 0);
    EXPECT_EQ(db().scalar("SELECT count(*) FROM probe WHERE qty = ?", {1000}).toInt(), 1);
    // From 299 up there are now two rows, 299 and 1000, since 300 was deleted by the other
    // connection.
    auto other = db().OpenRecordset("SELECT * FROM probe WHERE qty >= ? ORDER BY qty", {299});
    other->MoveLast();
    EXPECT_EQ(other->RecordCount(), 2);
    EXPECT_EQ(other->Cols("qty").toInt(), 1000);

    // Writes are tried from both connections: a read left open could block the other one just as
    // well as this one.
    EXPECT_NO_THROW(db().Execute("UPDATE probe SET name = ? WHERE qty = ?", {"changed here", 5}));
    EXPECT_NO_THROW(second().Execute("UPDATE probe SET name = ? WHERE qty = ?", {"changed there", 6}));
    // The part-way cursor still shows the rows it read, and moves on.
    EXPECT_EQ(rs->Cols("qty").toInt(), 3);
    rs->MoveNext();
    EXPECT_EQ(rs->Cols("qty").toInt(), 4);
    EXPECT_EQ(rs->AbsolutePosition(), 3);
}

TEST_P(RecSetTest, FindFirstFindNextAndFindRecord)
{
    db().Execute("INSERT INTO options (userid, section, value1) VALUES (0, 'Reports', 'shared')");
    db().Execute("INSERT INTO options (userid, section, value1) VALUES (3, 'Reports', 'mine')");
    db().Execute("INSERT INTO options (userid, section, value1) VALUES (3, 'Options', 'o')");
    // The order matters to what follows: Options of user 3, Reports of user 0 ("shared"), then
    // Reports of user 3 ("mine").
    auto rs = db().OpenRecordset("SELECT * FROM options ORDER BY section, userid");
    EXPECT_TRUE(rs->FindFirst("section = 'Reports'"));
    EXPECT_EQ(rs->Cols("value1").toString(), "shared");
    EXPECT_TRUE(rs->FindNext("section = 'Reports'"));
    EXPECT_EQ(rs->Cols("value1").toString(), "mine");
    EXPECT_FALSE(rs->FindNext("section = 'Reports'"));
    EXPECT_TRUE(rs->NoMatch());
    // The column and value pairs narrow the search beyond the criterion, so this skips the
    // "shared" row that the criterion alone would stop at.
    EXPECT_TRUE(rs->FindRecord("section = 'Reports'", "section", "Reports", "userid", 3));
    EXPECT_EQ(rs->Cols("value1").toString(), "mine");
    // The cursor stands on the row of user 3, and the wanted one lies before it, so FindRecord has
    // to search from the start. The criterion is in lower case and must still match Reports.
    EXPECT_TRUE(rs->FindRecord("section = 'reports'", "", {}, "userid", 0));
    EXPECT_EQ(rs->Cols("value1").toString(), "shared");
    EXPECT_FALSE(rs->FindFirst("section = 'Nothing'"));
    EXPECT_TRUE(rs->NoMatch());
    // A criterion that cannot be parsed raises; reporting it as no match would hide the mistake
    // from the caller.
    EXPECT_THROW(rs->FindFirst("section = "), DbError);
}

// The query matched nothing when it was opened, so the row found can only be the one this cursor
// added.
TEST_P(RecSetTest, FindSeesRowsAddedThroughTheCursor)
{
    auto rs = db().OpenRecordset("SELECT * FROM options WHERE userid = 5");
    rs->AddNew();
    rs->setCols("userid", 5);
    rs->setCols("section", "Planner");
    rs->Update();
    EXPECT_TRUE(rs->FindFirst("section = 'Planner' AND userid = 5"));
    EXPECT_EQ(rs->Cols("id").toLongLong(), rs->newKey());
}

TEST_P(RecSetTest, BlobToFileWritesThePieces)
{
    // Written first with the default piece size and then in pieces of 1000 bytes, 70 of them; the
    // file must be the same both times.
    const QByteArray bytes = pattern(70000);
    auto rs = db().OpenRecordset("probe");
    rs->AddNew();
    rs->setCols("image", bytes);
    rs->Update();
    rs->MoveLast();
    const QString out = tempPath("picture.bin");
    EXPECT_TRUE(rs->BlobToFile("image", out));
    EXPECT_EQ(readFile(out), bytes);
    EXPECT_TRUE(rs->BlobToFile("image", out, 70000, 1000));
    EXPECT_EQ(readFile(out), bytes);
    // A length that does not agree with the stored value is a damaged value:
    // no truncated file is left behind, and the whole one written before stays.
    EXPECT_FALSE(rs->BlobToFile("image", out, 50000, 1000));
    EXPECT_EQ(readFile(out), bytes);
    const QString fresh = tempPath("fresh.bin");
    EXPECT_FALSE(rs->BlobToFile("image", fresh, 50000, 1000));
    EXPECT_FALSE(QFile::exists(fresh));
}

// A document written onto a full disk: its last bytes waited in the file's
// buffer and went out only at the commit, whose failure went unseen, so a
// short copy was put in place and reported written.
TEST_P(RecSetTest, BlobToFileOntoAFullDiskLeavesNoShortFile)
{
    // Five times the limit of 1000 bytes set below, so the copy cannot fit.
    const QByteArray bytes = pattern(5000);
    auto rs = db().OpenRecordset("probe");
    rs->AddNew();
    rs->setCols("image", bytes);
    rs->Update();
    const qint64 id = rs->newKey();
    struct Case {
        const char* name;
        const char* sql;
    };
    // The first query selects image, so the value is in the cursor; the second does not, so
    // BlobToFile has to fetch it from the table by the row's id. Both paths must handle a failed
    // write alike.
    const Case cases[] = {
        {"read from the cursor", "SELECT * FROM probe WHERE id = ?"},
        {"streamed from the table", "SELECT id, name FROM probe WHERE id = ?"},
    };
    for (const Case& c : cases) {
        auto from = db().OpenRecordset(QString::fromLatin1(c.sql), {id});
        ASSERT_FALSE(from->eof()) << c.name;
        const QString out = tempPath("copy.bin");
        bool written = true;
        {
            // The braces end the limit right after the copy, so that the files this test writes
            // itself, and the database, are not held to it.
            test::FileSizeLimit disk(1000);
            written = from->BlobToFile("image", out);
        }
        EXPECT_FALSE(written) << c.name;
        EXPECT_FALSE(QFile::exists(out)) << c.name << ": " << QFileInfo(out).size() << " bytes";

        // A file already there is kept as it was, and the system says why.
        const QString older = tempPath("older.bin");
        writeFile(older, "the copy taken last week");
        QString reason;
        {
            test::FileSizeLimit disk(1000);
            written = from->BlobToFile("image", older, -1, 1048576, &reason);
        }
        EXPECT_FALSE(written) << c.name;
        EXPECT_EQ(readFile(older), QByteArray("the copy taken last week")) << c.name;
        // The limit is one on file size, for which the system's error is EFBIG. The caller must
        // get the system's own text for it.
        EXPECT_EQ(reason, QString::fromLocal8Bit(std::strerror(EFBIG))) << c.name;
    }
}

// A Null returns false like a failure, but here the old contents are replaced by an empty file,
// while a damaged value or a full disk leaves an existing file as it was.
TEST_P(RecSetTest, BlobToFileOfNullLeavesAnEmptyFile)
{
    addProbe("no picture", 1);
    auto rs = db().OpenRecordset("probe");
    const QString out = tempPath("none.bin");
    writeFile(out, "old contents");
    EXPECT_FALSE(rs->BlobToFile("image", out));
    EXPECT_TRUE(QFile::exists(out));
    EXPECT_EQ(QFileInfo(out).size(), 0);
}

TEST_P(RecSetTest, FileToBlobRoundTripsSmallAndLargeFiles)
{
    struct Case { const char* name; qsizetype size; };
    // 1048576 bytes is the largest size still handled as one value; one byte more takes the other
    // path. The last case, 3145745 bytes, ends in an incomplete piece of 17.
    const Case cases[] = {{"on the threshold", 1048576}, {"one byte more", 1048577}, {"several pieces", 3 * 1048576 + 17}};
    for (const Case& c : cases) {
        const QByteArray bytes = pattern(c.size);
        const QString in = tempPath("in.bin");
        writeFile(in, bytes);
        auto rs = db().OpenRecordset("probe");
        rs->AddNew();
        rs->setCols("name", QString::fromLatin1(c.name).left(20));
        ASSERT_TRUE(rs->FileToBlob(in, "image"));
        rs->Update();
        const qint64 id = rs->newKey();

        auto back = db().OpenRecordset("SELECT id, name FROM probe WHERE id = ?", {id}); // blob not selected: streamed
        const QString out = tempPath("out.bin");
        EXPECT_TRUE(back->BlobToFile("image", out)) << c.name;
        EXPECT_EQ(readFile(out), bytes) << c.name;

        // Reads the same value a second way, whole and through the cursor, so a fault in streaming
        // out cannot cancel out one in streaming in.
        auto full = db().OpenRecordset("SELECT * FROM probe WHERE id = ?", {id});
        EXPECT_EQ(full->Cols("image").toByteArray(), bytes) << c.name;
    }
}

// A file that cannot be read is an everyday event and gives false; a column that is not binary is
// a mistake in the program and raises, even when the file is missing too.
TEST_P(RecSetTest, FileToBlobReportsAnUnreadableFile)
{
    auto rs = db().OpenRecordset("probe");
    rs->AddNew();
    EXPECT_FALSE(rs->FileToBlob(tempPath("missing.bin"), "image"));
    EXPECT_THROW(rs->FileToBlob(tempPath("missing.bin"), "name"), DbError);
}

// At this size FileToBlob only notes the path, and the bytes are read during Update, so the file
// must stay in place until then. If it is gone, Update raises and the new row must not remain
// without its image.
TEST_P(RecSetTest, LargeFileThatVanishesBeforeUpdateStoresNothing)
{
    const QString in = tempPath("big.bin");
    writeFile(in, pattern(2 * 1048576));
    auto rs = db().OpenRecordset("probe");
    rs->AddNew();
    rs->setCols("name", "vanishing");
    ASSERT_TRUE(rs->FileToBlob(in, "image"));
    QFile::remove(in);
    EXPECT_THROW(rs->Update(), DbError);
    EXPECT_EQ(db().scalar("SELECT count(*) FROM probe").toInt(), 0);
}

TEST_P(RecSetTest, LargeFileWriteGivesThePageCacheBackItsSize)
{
    if (GetParam() != Engine::SQLite)
        GTEST_SKIP() << "the page cache is the embedded engine's";
    // cache_size belongs to the connection, so it is read and compared on db(), the one that does
    // the writing.
    const QVariant before = db().scalar("PRAGMA cache_size");
    struct Case { const char* name; bool vanishes; };
    // The size must be restored on the failing path as well, where Update is left through an
    // exception.
    for (const Case& c : {Case{"stored", false}, Case{"vanished before the write", true}}) {
        const QString in = tempPath("big.bin");
        writeFile(in, pattern(2 * 1048576));
        auto rs = db().OpenRecordset("probe");
        rs->AddNew();
        rs->setCols("name", "cache");
        ASSERT_TRUE(rs->FileToBlob(in, "image"));
        if (c.vanishes) {
            QFile::remove(in);
            EXPECT_THROW(rs->Update(), DbError) << c.name;
        } else {
            rs->Update();
        }
        EXPECT_EQ(db().scalar("PRAGMA cache_size"), before) << c.name;
    }
}

// A key given by hand does not move a PostgreSQL sequence on by itself, so a later autonumber
// could run into it. Update has to take care of that when id was set.
TEST_P(RecSetTest, ExplicitKeysDoNotCollideWithLaterAutonumbers)
{
    auto rs = db().OpenRecordset("plain");
    rs->AddNew();
    rs->setCols("id", 5);
    rs->setCols("label", "given five");
    rs->Update();
    EXPECT_EQ(rs->newKey(), 5);
    rs->AddNew();
    rs->setCols("label", "next");
    ASSERT_NO_THROW(rs->Update());
    EXPECT_GT(rs->newKey(), 5);

    // Plain SQL goes past the cursor, so here the caller must call syncKeyGenerator before the
    // next autonumber is drawn.
    db().Execute("INSERT INTO plain (id, label) VALUES (?, ?)", {40, "raw"});
    db().syncKeyGenerator("plain");
    EXPECT_GT(db().insertReturningKey("INSERT INTO plain (label) VALUES (?)", {"after raw"}), 40);
}

// The cursor takes most values straight from the engine's own row rather
// than through the driver: whatever the row holds, it must read exactly
// what the driver's value, typed by the column, reads.
TEST_P(RecSetTest, ValuesReadAsTheDriverReadsThem)
{
    // Seventy plain characters and one outside ASCII: long, and with more bytes in UTF-8 than it
    // has characters, so a length counted in the wrong unit would cut it.
    const QString longText = QString(70, u'x') + QStringLiteral("ü");
    // Goes to the limits of the types: 922337203685477.5807 in ten-thousandths is
    // 9223372036854775807, the largest 64-bit integer. The same texts turn up in different rows
    // and columns, next to empty ones and a row of Nulls.
    QList<QVariantList> rows = {
        {"Müller", "東京 office", 1, -1, 0.1, QVariant::fromValue(*Currency::parse("-922337203685477.5807")), true,
         QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59))},
        {"Müller", longText, std::numeric_limits<int>::max(), std::numeric_limits<int>::min(), -1e300,
         QVariant::fromValue(*Currency::parse("922337203685477.5807")), false, QDateTime(QDate(1900, 1, 1), QTime())},
        {"", "", 0, 0, 0.0, QVariant::fromValue(Currency()), false, QDateTime(QDate(9999, 12, 31), QTime(0, 0))},
        {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
        {longText, "Müller", 7, 7, 2.5, QVariant::fromValue(Currency::fromUnits(7)), true,
         QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59))},
    };
    db().bulkInsert("probe", {"name", "notes", "qty", "small", "ratio", "amount", "flag", "due"}, rows);
    if (GetParam() == Engine::SQLite) {
        // Forms an older or hand-edited office file can hold in SQLite's
        // untyped columns: money as a real or text, a date with
        // milliseconds or without leading zeros, a flag or count as text.
        db().Execute("INSERT INTO probe (name, notes, qty, small, ratio, amount, flag, due) "
                     "VALUES (12, 3.5, '42', 2.9, '0.75', 12.5, 'false', '2024-03-05T10:11:12.345')");
        db().Execute("INSERT INTO probe (name, notes, qty, small, ratio, amount, flag, due) "
                     "VALUES ('a', 'b', 'x', 1, 2, '12.5', 'yes', '2024-3-5')");
        db().Execute("INSERT INTO probe (name, amount, flag, due) VALUES ('c', X'0102', 0, '2024-02-30')");
    }

    const QStringList columns = {"id", "name", "notes", "qty", "small", "ratio", "amount", "flag", "due"};
    auto rs = db().OpenRecordset("SELECT * FROM probe ORDER BY id");
    // A plain driver query over the same rows in the same order, stepped along with the cursor, so
    // row n of one is compared with row n of the other.
    QSqlQuery q(db().connection());
    ASSERT_TRUE(q.exec("SELECT * FROM probe ORDER BY id"));
    const TableDef* table = db().schema().table("probe");
    ASSERT_NE(table, nullptr);
    int row = 0;
    for (; q.next(); ++row, rs->MoveNext()) {
        ASSERT_FALSE(rs->eof());
        for (const QString& column : columns) {
            SCOPED_TRACE(QStringLiteral("row %1, %2 = %3").arg(row).arg(column, q.value(column).toString()).toStdString());
            // fromStorage turns the driver's value into the column's type; that result, not the
            // literal inserted above, is what the cursor has to match.
            const QVariant driver = SqlDialect::fromStorage(q.value(column), table->column(column)->type);
            const QVariant cursor = rs->ColsWithNull(column);
            EXPECT_EQ(cursor.isNull(), driver.isNull());
            if (!driver.isNull()) {
                // The type is compared separately because QVariant can call values of different
                // types equal, such as an int and a double.
                EXPECT_EQ(cursor.userType(), driver.userType());
                EXPECT_EQ(cursor, driver);
            }
        }
    }
    EXPECT_TRUE(rs->eof());
    // Five rows come from bulkInsert and three more are inserted on SQLite, which makes eight
    // there.
    EXPECT_EQ(row, GetParam() == Engine::SQLite ? 8 : 5);
}

// Cursor statements are kept prepared between reads: a change of the
// table's columns shows in the next read, and a statement that fails while
// its rows are read leaves nothing open behind it.
TEST_P(RecSetTest, KeptStatementsFollowTheTableAndFailCleanly)
{
    db().Execute("INSERT INTO plain (label) VALUES ('one')");
    // The same text is read again after each change below, so a statement kept from this first
    // read would be reused with its two columns if nothing noticed the change.
    auto before = db().OpenRecordset("SELECT * FROM plain");
    EXPECT_EQ(before->fields().size(), 2);
    db().Execute("ALTER TABLE plain ADD COLUMN extra INTEGER");
    db().Execute("UPDATE plain SET extra = 5");
    auto after = db().OpenRecordset("SELECT * FROM plain");
    ASSERT_EQ(after->fields().size(), 3);
    EXPECT_EQ(after->ColsWithNull("extra").toInt(), 5);
    // The same from another workstation, which this connection is not told of.
    second().Execute("ALTER TABLE plain ADD COLUMN further INTEGER");
    auto elsewhere = db().OpenRecordset("SELECT * FROM plain");
    ASSERT_EQ(elsewhere->fields().size(), 4);
    EXPECT_EQ(elsewhere->ColsWithNull("extra").toInt(), 5);

    // Fails at the first row, not when prepared: on SQLite an integer
    // overflow, on PostgreSQL a division by zero.
    const QString failing = GetParam() == Engine::SQLite
                                ? QStringLiteral("SELECT abs(-9223372036854775807 - 1) FROM plain")
                                : QStringLiteral("SELECT 1 / (extra - 5) FROM plain");
    EXPECT_THROW(db().OpenRecordset(failing), DbError);
    EXPECT_THROW(db().OpenRecordset("SELECT * FROM no_such_table"), DbError);
    // A failed read left open could block this write from the other connection, or the one made
    // here at the end.
    EXPECT_NO_THROW(second().Execute("UPDATE plain SET label = ?", {"changed elsewhere"}));
    EXPECT_EQ(db().OpenRecordset("SELECT * FROM plain")->Cols("label").toString(), "changed elsewhere");
    EXPECT_NO_THROW(db().Execute("UPDATE plain SET label = ?", {"changed here"}));
}

TEST_P(RecSetTest, MoveToRowGoesStraightToAPosition)
{
    for (int i = 0; i < 5; ++i)
        addProbe(QStringLiteral("p%1").arg(i), i);
    auto rs = db().OpenRecordset("SELECT * FROM probe ORDER BY qty");
    struct Case { int position; bool eof; int qty; };
    // Position 5 is just past the last of the five rows and gives eof; -1 goes to the first row
    // instead of raising. The qty of -1 in the eof case is not compared.
    const Case cases[] = {{3, false, 3}, {0, false, 0}, {4, false, 4}, {5, true, -1}, {-1, false, 0}};
    for (const Case& c : cases) {
        rs->MoveToRow(c.position);
        EXPECT_EQ(rs->eof(), c.eof) << c.position;
        if (!c.eof) {
            EXPECT_EQ(rs->Cols("qty").toInt(), c.qty) << c.position;
        }
    }
    // With a row deleted the positions count the rows left.
    rs->MoveToRow(1);
    rs->Delete();
    // Rows 0, 2, 3 and 4 are left, so position 1 is now the row with qty 2.
    rs->MoveToRow(1);
    EXPECT_EQ(rs->Cols("qty").toInt(), 2);
    rs->MoveLast();
    EXPECT_EQ(rs->RecordCount(), 4) << "every row reached is counted";
}

// A move abandons a pending edit, this one as every other: the edit of one
// row was written over the row moved to.
TEST_P(RecSetTest, MoveToRowAbandonsAPendingEdit)
{
    for (int i = 0; i < 3; ++i)
        addProbe(QStringLiteral("p%1").arg(i), i);
    auto rs = db().OpenRecordset("SELECT * FROM probe ORDER BY qty");
    rs->Edit();
    rs->setCols("name", "edited");
    rs->MoveToRow(2);
    // The move has ended the edit, so Update has nothing to write and raises. The two queries
    // below check both sides: the edited text went nowhere, and the row moved to kept its name.
    EXPECT_THROW(rs->Update(), DbError);
    EXPECT_EQ(db().scalar("SELECT count(*) FROM probe WHERE name = 'edited'").toInt(), 0);
    EXPECT_EQ(db().scalar("SELECT name FROM probe WHERE qty = 2").toString(), "p2");
}

// A year of five digits was written and read back by neither engine as any
// date, and one before the common era written on SQLite alone: such a date
// is refused when it is set, and nothing is written.
TEST_P(RecSetTest, ADateOutsideTheYearsOneTo9999IsRefusedNotLost)
{
    for (const QDate& day : {QDate(10026, 3, 4), QDate(-44, 3, 15)}) {
        SCOPED_TRACE(day.toString().toStdString());
        auto rs = db().OpenRecordset("probe");
        rs->AddNew();
        rs->setCols("name", "far");
        try {
            rs->setCols("due", QDateTime(day, QTime(0, 0)));
            // ADD_FAILURE lets the test go on, so CancelUpdate still runs and the second date is
            // tried as well.
            ADD_FAILURE() << "the date was taken";
        } catch (const DbError& e) {
            EXPECT_EQ(e.kind(), DbError::Kind::TypeMismatch);
        }
        rs->CancelUpdate();
    }
    EXPECT_EQ(db().scalar("SELECT count(*) FROM probe").toInt(), 0);

    // Listed from earliest to latest because they are read back with ORDER BY due and compared in
    // that order; it also shows that the first and last years sort correctly as stored.
    const QDateTime ends[] = {QDateTime(QDate(1, 1, 1), QTime(0, 0)), QDateTime(QDate(1850, 5, 6), QTime(7, 8, 9)),
                              QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59))};
    auto rs = db().OpenRecordset("probe");
    for (const QDateTime& at : ends) {
        rs->AddNew();
        // Keeps the date as text beside the value, so a failure can name the row even if its date
        // came back wrong.
        rs->setCols("notes", at.toString(Qt::ISODate));
        rs->setCols("due", at);
        rs->Update();
    }
    auto back = db().OpenRecordset("SELECT notes, due FROM probe ORDER BY due");
    for (const QDateTime& at : ends) {
        ASSERT_FALSE(back->eof());
        EXPECT_EQ(back->Cols("due").toDateTime(), at) << back->Cols("notes").toString().toStdString();
        back->MoveNext();
    }
}
