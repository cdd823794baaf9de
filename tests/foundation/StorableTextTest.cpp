/*
 * Sends difficult texts through several ways of writing a row and checks that each is either
 * refused as a whole or read back unchanged. The path table is crossed with a table of texts, and
 * each path puts the text into the label column of a small table that the fixture creates with one
 * row, labelled "before". Refusals arrive as DbError, and the list of stored labels then shows
 * whether anything landed. A last test needs no database and checks how a placeholder in an SQL
 * statement is matched to its column name.
 */
#include "foundation/DBase.h"
#include "foundation/RecSet.h"
#include "foundation/StorableText.h"
#include "support/DbFixture.h"

#include <functional>

using namespace tavrell;
using namespace tavrell::test;

namespace {

// Only label takes the text under test in the path table; notes is there so that a write can also
// carry a harmless value. The sample texts fit the 50 characters, so a refusal cannot come from
// their length.
TableDef writesTable()
{
    TableDef t;
    t.name = "writes";
    t.columns = {{"id", ColumnType::AutoId}, {"label", ColumnType::Text, 50}, {"notes", ColumnType::Memo}};
    return t;
}

// The function returns nothing, so a path can report a refusal only by throwing.
struct WritePath {
    const char* name;
    std::function<void(DBase&, const QString&)> write;
};

// Every way a value reaches a row: each writes `text` into column label,
// either over row 1 or as a new row.
const WritePath writePaths[] = {
    {"cursor insert",
     [](DBase& db, const QString& text) {
         // The harmless column is set first, so the tested text meets a row that already holds an
         // accepted value.
         auto rs = db.OpenRecordset("writes");
         rs->AddNew();
         rs->setCols("notes", "fine");
         rs->setCols("label", text);
         rs->Update();
     }},
    {"cursor edit",
     [](DBase& db, const QString& text) {
         // Row 1 is the one the fixture inserted; a write that slips through here changes "before"
         // instead of adding a label.
         auto rs = db.OpenRecordset("SELECT * FROM writes WHERE id = ?", {1});
         rs->Edit();
         rs->setCols("label", text);
         rs->Update();
     }},
    {"Execute update",
     [](DBase& db, const QString& text) { db.Execute("UPDATE writes SET notes = ?, label = ? WHERE id = ?", {"x", text, 1}); }},
    {"Execute insert",
     [](DBase& db, const QString& text) { db.Execute("INSERT INTO writes (notes, label) VALUES (?, ?)", {"fine", text}); }},
    {"insert returning key",
     [](DBase& db, const QString& text) { (void)db.insertReturningKey("INSERT INTO writes (label) VALUES (?)", {text}); }},
    {"bulk insert",
     [](DBase& db, const QString& text) {
         (void)db.bulkInsert("writes", {"notes", "label"}, {{"first", "fine"}, {"second", text}});
     }},
    {"bulk insert of many rows",
     [](DBase& db, const QString& text) {
         // The text sits at index 20 of 40 rows, with good rows on both sides. A load that stored
         // its rows up to the bad one would leave extra labels behind.
         QList<QVariantList> rows;
         for (int i = 0; i < 40; ++i)
             rows.append({QStringLiteral("row %1").arg(i), i == 20 ? text : QStringLiteral("fine %1").arg(i)});
         (void)db.bulkInsert("writes", {"notes", "label"}, rows);
     }},
};

struct HostileText {
    const char* name;
    QString text;
};

// UTF-16 needs a high surrogate (D800 to DBFF) directly followed by a low one (DC00 to DFFF);
// these rows break that rule or hold a null character. The explicit length 6 keeps fromUtf16 from
// stopping at the embedded null, which would leave just "Sm".
const HostileText unstorable[] = {
    {"null in the middle", QString::fromUtf16(u"Sm\u0000ith", 6)},
    {"null alone", QString(QChar(u'\0'))},
    {"lone high surrogate", QString(QChar(0xd800)) + QStringLiteral("x")},
    {"high surrogate at the end", QStringLiteral("Smith") + QChar(0xdbff)},
    {"lone low surrogate", QStringLiteral("a") + QChar(0xdc00) + QStringLiteral("b")},
    {"pair reversed", QString(QChar(0xde00)) + QChar(0xd83d)},
};

// The literal for "Renée" is split after \xA9 because the following e is a hex digit and would be
// read as part of the escape. The four-byte character becomes the pair D83D DE00, the valid order
// of the reversed pair in the table above.
const HostileText storable[] = {
    {"quote", QStringLiteral("O'Brien")},
    {"statement text", QStringLiteral("'); DROP TABLE writes; --")},
    {"backslash and wildcards", QStringLiteral("a\\b%c_d*e?f")},
    {"surrogate pair", QString::fromUtf8("smile \xF0\x9F\x98\x80 end")},
    {"accents", QString::fromUtf8("Ren\xC3\xA9" "e M\xC3\xBC" "ller")},
    // Past eight plain characters, where a load's texts stop being copied a
    // byte a character: in the next eight, a pair just after them, the last.
    {"accent after eight", QString::fromUtf8("Lastname, Fran\xC3\xA7oise")},
    {"pair after eight", QString::fromUtf8("12345678\xF0\x9F\x98\x80")},
    {"accent last", QString::fromUtf8("abcdefghij\xC3\xA9")},
    {"tabs and line feeds", QStringLiteral("one\ttwo\nthree\r\n")},
    {"empty", QString("")},
};

} // namespace

class StorableTextTest : public DbTest {
protected:
    QList<TableDef> extraTables() const override { return {writesTable()}; }
    void SetUp() override
    {
        // The base set-up has to come first, since the insert below needs an open database holding
        // the writes table.
        DbTest::SetUp();
        // A skip or fatal failure in the base set-up only returns from that function, so without
        // this check the insert would run with no database ready.
        if (IsSkipped() || HasFatalFailure())
            return;
        // As the first row of a new table this gets id 1, which the edit and update paths and the
        // clean-up between texts rely on.
        db().Execute("INSERT INTO writes (label, notes) VALUES (?, ?)", {"before", "kept"});
    }
    QStringList storedLabels()
    {
        QStringList labels;
        auto rs = db().OpenRecordset("SELECT label FROM writes ORDER BY id");
        for (; !rs->eof(); rs->MoveNext())
            labels << rs->ColsWithNull("label").toString();
        return labels;
    }
};
TAVRELL_BOTH_ENGINES(StorableTextTest);

// A text that cannot be stored as typed is refused in words naming the field,
// on every write path, and nothing of the write lands.
TEST_P(StorableTextTest, UnstorableTextIsRefusedOnEveryWritePath)
{
    // Nothing is reset between combinations: each starts from the single "before" row because the
    // previous one must have stored nothing. One leaked row therefore makes the later checks fail
    // too, and the first failure is the one to look at.
    for (const WritePath& path : writePaths) {
        for (const HostileText& hostile : unstorable) {
            SCOPED_TRACE(std::string(path.name) + " / " + hostile.name);
            // Without the flag, a write that throws nothing would skip the catch block and its
            // checks unnoticed.
            bool refused = false;
            try {
                path.write(db(), hostile.text);
            } catch (const DbError& e) {
                refused = true;
                EXPECT_EQ(e.kind(), DbError::Kind::TypeMismatch) << e.text().toStdString();
                EXPECT_TRUE(e.text().startsWith("The field label contains")) << e.text().toStdString();
                EXPECT_TRUE(e.text().contains("cannot be stored")) << e.text().toStdString();
            }
            EXPECT_TRUE(refused);
            // One comparison covers both kinds of write: an update that landed would change
            // "before", an insert or part of a load would add labels.
            EXPECT_EQ(storedLabels(), QStringList{"before"});
        }
    }
}

// A load whose rows bring both a key the table holds and, later, a text that
// cannot be stored is refused for the text, whichever the database would
// have met first.
TEST_P(StorableTextTest, ALoadIsRefusedForItsTextBeforeItsKey)
{
    for (const HostileText& hostile : unstorable) {
        SCOPED_TRACE(hostile.name);
        // Key 1 already belongs to the fixture's row, so the first row alone would be a duplicate.
        // The bad text comes 31 rows later, and the expected kind shows that texts are examined
        // before the key clash is reported.
        QList<QVariantList> rows = {{1, "taken", "fine"}};
        for (int i = 0; i < 40; ++i)
            rows.append({100 + i, "row", i == 30 ? hostile.text : QStringLiteral("fine %1").arg(i)});
        try {
            db().bulkInsert("writes", {"id", "notes", "label"}, rows);
            ADD_FAILURE() << "the load was stored";
        } catch (const DbError& e) {
            EXPECT_EQ(e.kind(), DbError::Kind::TypeMismatch) << e.text().toStdString();
            EXPECT_TRUE(e.text().startsWith("The field label contains")) << e.text().toStdString();
        }
        EXPECT_EQ(storedLabels(), QStringList{"before"});
    }
}

// A text given for a column of another type (a key here) is checked as a
// text all the same, wherever in the load it comes.
TEST_P(StorableTextTest, ALoadIsRefusedForATextGivenForAColumnOfAnotherType)
{
    for (const HostileText& hostile : unstorable) {
        SCOPED_TRACE(hostile.name);
        QList<QVariantList> rows;
        // Both branches are wrapped in QVariant because the conditional operator needs one common
        // type for a text and a number. The other keys, from 100 up, are free, leaving the text at
        // index 25 as the only cause for refusal.
        for (int i = 0; i < 40; ++i)
            rows.append({i == 25 ? QVariant(hostile.text) : QVariant(100 + i), QStringLiteral("row %1").arg(i)});
        try {
            db().bulkInsert("writes", {"id", "label"}, rows);
            ADD_FAILURE() << "the load was stored";
        } catch (const DbError& e) {
            EXPECT_EQ(e.kind(), DbError::Kind::TypeMismatch) << e.text().toStdString();
            EXPECT_TRUE(e.text().startsWith("The field id contains")) << e.text().toStdString();
        }
        EXPECT_EQ(storedLabels(), QStringList{"before"});
    }
}

// Texts that merely look dangerous are stored exactly as given.
TEST_P(StorableTextTest, OtherTextsReadBackAsTyped)
{
    for (const WritePath& path : writePaths) {
        for (const HostileText& text : storable) {
            SCOPED_TRACE(std::string(path.name) + " / " + text.name);
            // These writes do land, so the table is brought back to its single "before" row ahead
            // of each one; otherwise a label left by an earlier path could satisfy the check.
            db().Execute("DELETE FROM writes WHERE id <> 1");
            db().Execute("UPDATE writes SET label = 'before' WHERE id = 1");
            ASSERT_NO_THROW(path.write(db(), text.text));
            const QStringList labels = storedLabels();
            // The paths leave different numbers of rows, one after an edit and 41 after the long
            // load, so the test looks for the text among the labels instead of comparing whole
            // lists.
            EXPECT_TRUE(labels.contains(text.text)) << labels.join(" | ").toStdString();
        }
    }
}

// The index counts placeholders from 0, and a question mark inside a quoted literal is not one. In
// an insert of several rows the columns repeat: index 3 with two columns is the second value of
// the second row, hence value1. A qualified name loses its table, and an empty result means that
// no column belongs to the value.
TEST(StorableTextColumns, TheColumnOfEachBoundValue)
{
    struct Case {
        const char* name;
        QString sql;
        int index;
        QString expected;
    };
    const Case cases[] = {
        {"insert, first", "INSERT INTO clients (Surname, FirstNme) VALUES (?, ?)", 0, "Surname"},
        {"insert, second", "INSERT INTO clients (Surname, FirstNme) VALUES (?, ?)", 1, "FirstNme"},
        {"insert, second row", "INSERT INTO options (section, value1) VALUES (?, ?), (?, ?)", 3, "value1"},
        {"insert, literal before", "INSERT INTO options (userid, section, value1) VALUES ('x,?', ?, ?)", 1, "value1"},
        {"update set", "UPDATE options SET value1 = ?, value2 = ? WHERE id = ?", 1, "value2"},
        {"update key", "UPDATE options SET value1 = ? WHERE id = ?", 1, "id"},
        {"qualified condition", "UPDATE users SET Name = 'x' WHERE users.Logon <> ?", 0, "Logon"},
        {"like", "DELETE FROM clients WHERE Surname LIKE ?", 0, "Surname"},
        {"function", "INSERT INTO options (section) SELECT max(?) FROM users", 0, ""},
        {"out of range", "UPDATE options SET value1 = ?", 1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StorableText::boundColumn(c.sql, c.index, Schema::office()), c.expected) << c.name;
}
