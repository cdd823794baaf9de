/*
 * Checks how typed SQL is read, run and reported, in three layers. The text tests split and
 * classify statements without a database. The engine tests call SqlStatement::run on a connection,
 * where a change is undone unless the caller asks to keep it and the row count still matches. The
 * window tests type into the form and follow the two-step path a user sees: a trial run that
 * yields the count or the kind of change, a question, and a second run that keeps it after Yes.
 * Refusals by the program arrive as OfficeFileError and failures in the engine as DbError, and
 * many tests rely on that difference.
 */
#include "vornick/OfficeFile.h"
#include "VornickTestOffice.h"
#include "vornick/OfficeFile.h"
#include "foundation/DBase.h"
#include "support/DbFixture.h"
#include "support/QtPrinters.h"
#include "support/ScriptedMessages.h"
#include "support/TextAsRead.h"
#include "support/WidgetFixture.h"
#include "vornick/OfficeFile.h"
#include "vornick/SqlStatement.h"
#include "vornick/ui/frmSQLStatement.h"

#include <QHelpEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::test;
using namespace tavrell::vornick;

namespace {
// The condition is false for every row, so success depends on the table being there and not on its
// contents. The name goes into the text unquoted and must be a plain identifier.
bool hasTable(DBase& db, const QString& name)
{
    QSqlQuery query(db.connection());
    return query.exec(QStringLiteral("SELECT 1 FROM %1 WHERE 1 = 0").arg(name));
}
} // namespace

TEST(SqlStatementText, TheKindAndTableOfAStatementAreRead)
{
    struct Case {
        const char* statement;
        const char* kind;
        const char* table;
    };
    // The kind comes back in capitals and without extras such as UNIQUE or OR IGNORE. The table
    // loses its quotes or brackets but keeps a schema prefix, as in main.scratch. It is empty
    // where no table is changed: a SELECT from users reports none. Words inside a text do not
    // count, so the INSERT that stores 'DROP TABLE x' stays an INSERT.
    const Case cases[] = {
        {"DROP TABLE history", "DROP TABLE", "history"},
        {"drop table if exists \"history\"", "DROP TABLE", "history"},
        {"ALTER TABLE users RENAME TO people", "ALTER TABLE", "users"},
        {"-- tidy up\nCREATE UNIQUE INDEX ix ON clients (id)", "CREATE INDEX", "clients"},
        {"CREATE TABLE IF NOT EXISTS main.scratch (a INTEGER)", "CREATE TABLE", "main.scratch"},
        {"CREATE TRIGGER t AFTER INSERT ON trans BEGIN SELECT 1; END", "CREATE TRIGGER", "trans"},
        {"DROP INDEX ix", "DROP INDEX", ""},
        {"UPDATE OR IGNORE users SET accLevel = 1", "UPDATE", "users"},
        {"DELETE FROM [history] WHERE id = 1", "DELETE", "history"},
        {"INSERT INTO choices (tag) VALUES ('DROP TABLE x')", "INSERT", "choices"},
        {"PRAGMA foreign_keys = OFF", "PRAGMA", ""},
        {"VACUUM", "VACUUM", ""},
        {"ATTACH '/tmp/x.db' AS x", "ATTACH", ""},
        {"SELECT * FROM users", "SELECT", ""},
    };
    for (const Case& c : cases) {
        const auto [kind, table] = SqlStatement::kindOf(QString::fromUtf8(c.statement));
        EXPECT_EQ(kind, QString::fromUtf8(c.kind)) << c.statement;
        EXPECT_EQ(table, QString::fromUtf8(c.table)) << c.statement;
    }
}

TEST(SqlStatementText, OneStatementIsTaken)
{
    struct Case {
        const char* name;
        const char* typed;
        const char* statement; ///< nullptr: refused
    };
    // What matters is where a quoted part ends. In LIKE'a\' the e belongs to the word LIKE, so the
    // text is a plain one, the backslash is an ordinary character and the quote after it closes
    // the text; the semicolon that follows then separates two statements. Likewise $1 is a
    // parameter and opens no dollar quote. Blanks or a lone comment give an empty statement, not a
    // refusal.
    const Case cases[] = {
        {"plain", "SELECT 1", "SELECT 1"},
        {"a final semicolon and blanks", "  UPDATE x SET a = 1;  \n", "UPDATE x SET a = 1"},
        {"a semicolon in a text", "UPDATE x SET a = 'a;b'", "UPDATE x SET a = 'a;b'"},
        {"a semicolon in a quoted name", "SELECT \"a;b\" FROM t", "SELECT \"a;b\" FROM t"},
        {"a semicolon in a bracketed name", "SELECT [a;b] FROM t", "SELECT [a;b] FROM t"},
        {"a semicolon in a backticked name", "SELECT `a;b` FROM t", "SELECT `a;b` FROM t"},
        {"a second one after a bracketed name", "SELECT [a;b] FROM t; DROP TABLE y", nullptr},
        {"a second one after a backticked name", "SELECT `a;b` FROM t; DROP TABLE y", nullptr},
        {"a quote inside a bracketed name", "SELECT [it's] FROM t; DROP TABLE y", nullptr},
        {"a semicolon in a comment", "SELECT 1 /* a; b */", "SELECT 1 /* a; b */"},
        {"a comment after the semicolon", "SELECT 1; -- done", "SELECT 1"},
        {"an escaped quote", "UPDATE x SET a = 'it''s; fine'", "UPDATE x SET a = 'it''s; fine'"},
        {"two statements", "DELETE FROM x; DROP TABLE y", nullptr},
        {"a second one after a comment", "DELETE FROM x; /* then */ DROP TABLE y", nullptr},
        // PostgreSQL's escaped and dollar-quoted texts end where it ends
        // them: read as plain texts, they hid a second statement it runs.
        {"a second one behind an escaped text", "SELECT E'\\''; DELETE FROM x; -- '", nullptr},
        {"a second one behind a dollar quote", "SELECT $$'$$; DELETE FROM x; -- '", nullptr},
        {"a plain text after a word ending in e", "SELECT 1 WHERE a LIKE'a\\'; DELETE FROM x; -- '", nullptr},
        {"a semicolon in an escaped text", "UPDATE x SET a = E'it\\'s; fine'", "UPDATE x SET a = E'it\\'s; fine'"},
        {"a semicolon in a dollar quote", "UPDATE x SET a = $t$a;b$t$", "UPDATE x SET a = $t$a;b$t$"},
        {"a numbered parameter", "SELECT $1; DELETE FROM x", nullptr},
        {"blanks", "   ", ""},
        {"a comment alone", "-- nothing", ""},
    };
    for (const Case& c : cases) {
        try {
            const QString got = SqlStatement::single(QString::fromUtf8(c.typed));
            // Both directions are checked: a statement that should be refused but is returned
            // fails here, and a refusal of a good one fails in the handler.
            if (!c.statement)
                ADD_FAILURE() << c.name << ": taken as " << got.toStdString();
            else
                EXPECT_EQ(got, QString::fromUtf8(c.statement)) << c.name;
        } catch (const OfficeFileError& e) {
            EXPECT_EQ(c.statement, nullptr) << c.name << ": refused: " << e.text().toStdString();
        }
    }
}

namespace {

// Runs against the engine given by GetParam(), with rows tagged 'sqltest' so that the counts leave
// other entries in choices aside.
class SqlStatementTest : public DbTest {
protected:
    // Rows are numbered from 5000: ten of them have idx 5000 to 5009 and the texts "row 0" to "row
    // 9". Conditions such as idx < 5004 in the tests depend on that start.
    void addRows(int count)
    {
        QList<QVariantList> rows;
        for (int i = 0; i < count; ++i)
            rows << QVariantList{QStringLiteral("sqltest"), QStringLiteral("row %1").arg(i), 5000 + i, 0};
        db().bulkInsert(QStringLiteral("choices"), {"tag", "Descrpn", "idx", "Map"}, rows);
    }
    // Counts the rows that carry 'z', the value the test updates write and addRows() never does.
    // Zero therefore means that an update was undone or did not run.
    int changed()
    {
        return db().scalar(QStringLiteral("SELECT count(*) FROM choices WHERE tag = ? AND Descrpn = ?"),
                           {QStringLiteral("sqltest"), QStringLiteral("z")})
            .toInt();
    }
};

} // namespace

TEST_P(SqlStatementTest, AChangeLandsOnlyWhenKeptAndUnchangedMeanwhile)
{
    addRows(10);
    // A change that gives its rows back is a change all the same.
    for (const char* typed : {"UPDATE choices SET Descrpn = 'z' WHERE tag = 'sqltest'",
                              "UPDATE choices SET Descrpn = 'z' WHERE tag = 'sqltest' RETURNING idx"}) {
        // The first round ends with 'z' kept in all ten rows. Without this reset the second would
        // start with changed() at 10, and its checks for 0 would fail.
        db().Execute(QStringLiteral("UPDATE choices SET Descrpn = 'a' WHERE tag = 'sqltest'"));
        const QString update = QString::fromUtf8(typed);
        // A trial run: the statement is really executed, which is how the 10 affected rows are
        // known, and then rolled back.
        const StatementOutcome tried = SqlStatement::run(db(), update, false);
        EXPECT_FALSE(tried.query) << typed;
        EXPECT_FALSE(tried.structure) << typed;
        EXPECT_EQ(tried.affected, 10) << typed;
        EXPECT_EQ(changed(), 0) << typed;

        // The rows changed since the user was told: undone.
        EXPECT_THROW(SqlStatement::run(db(), update, true, 9), OfficeFileError) << typed;
        EXPECT_EQ(changed(), 0) << typed;

        // With the expected count equal to the real one, the same statement is kept.
        EXPECT_EQ(SqlStatement::run(db(), update, true, 10).affected, 10) << typed;
        EXPECT_EQ(changed(), 10) << typed;
    }
}

TEST_P(SqlStatementTest, AQueryShowsItsFirstThousandRows)
{
    // Five rows more than are shown, so the result has to be cut off and `more` set.
    addRows(SqlStatement::ShownRows + 5);
    const StatementOutcome all = SqlStatement::run(
        db(), QStringLiteral("SELECT idx, Descrpn FROM choices WHERE tag = 'sqltest' ORDER BY idx"), false);
    EXPECT_TRUE(all.query);
    EXPECT_EQ(all.columns.size(), 2);
    EXPECT_EQ(all.rows.size(), SqlStatement::ShownRows);
    EXPECT_TRUE(all.more);
    EXPECT_EQ(all.rows.first(), QStringList({"5000", "row 0"}));

    // idx < 5002 matches 5000 and 5001, a result that fits whole, so `more` must stay false.
    const StatementOutcome few =
        SqlStatement::run(db(), QStringLiteral("SELECT idx FROM choices WHERE tag = 'sqltest' AND idx < 5002"), false);
    EXPECT_EQ(few.rows.size(), 2);
    EXPECT_FALSE(few.more);
}

// Both statements count x from 0 to 9 and break at x = 5. PostgreSQL then divides 10 by 5 - 5.
// SQLite gets abs() of 0 - 9223372036854775807 - 1, the smallest 64-bit integer, whose positive
// counterpart does not fit, and raises an overflow. The rows for 0 to 4 can be fetched first, so
// the error appears while reading and not at the start.
TEST_P(SqlStatementTest, AQueryThatFailsHalfWayIsAnErrorNotItsFirstRows)
{
    // The sixth row cannot be worked out: the rows before it are no answer.
    const QString statement = GetParam() == Engine::PostgreSQL
        ? QStringLiteral("SELECT x, 10 / (x - 5) FROM generate_series(0, 9) AS x")
        : QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM c WHERE x < 9) "
                         "SELECT x, abs(x - 5 - 9223372036854775807 - 1) FROM c");
    EXPECT_THROW(SqlStatement::run(db(), statement, false), DbError);
    // The connection works on.
    EXPECT_EQ(SqlStatement::run(db(), QStringLiteral("SELECT 1"), false).rows.size(), 1);
}

TEST_P(SqlStatementTest, ABinaryValueIsShownAsWhatItIsNotAsText)
{
    // Bytes of a picture (a PNG's signature) and of a document, an empty
    // value, no value at all, and text beside them.
    const bool postgres = GetParam() == Engine::PostgreSQL;
    // Each engine needs its own notation for the same five values. The first is ten bytes long and
    // includes a zero byte, which would cut it short if it were handled as a C string.
    const QString statement =
        postgres ? QStringLiteral("SELECT '\\x89504e470d0a1a0a00ff'::bytea, '\\x00'::bytea, ''::bytea, "
                                  "NULL::bytea, 'text'")
                 : QStringLiteral("SELECT x'89504e470d0a1a0a00ff', x'00', x'', CAST(NULL AS BLOB), 'text'");
    const StatementOutcome shown = SqlStatement::run(db(), statement, false);
    ASSERT_TRUE(shown.query);
    ASSERT_EQ(shown.rows.size(), 1);
    // An empty value and no value are told apart: the former reads "<binary, 0 bytes>", the latter
    // is an empty cell. One byte takes the singular.
    EXPECT_EQ(shown.rows.first(),
              QStringList({"<binary, 10 bytes>", "<binary, 1 byte>", "<binary, 0 bytes>", "", "text"}));
}

TEST_P(SqlStatementTest, AStatementIsInterruptedOnceItsCallerStopsAndUndone)
{
    if (GetParam() == Engine::PostgreSQL)
        GTEST_SKIP() << "the statement window works on office files";
    addRows(10);
    // A change behind a count that takes seconds, as a statement typed wrong would.
    const QString slow = QStringLiteral(
        "UPDATE choices SET Descrpn = 'z' WHERE tag = 'sqltest' AND (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL "
        "SELECT x + 1 FROM c WHERE x < 10000000) SELECT count(*) FROM c) > 0");
    // Answers true twice and false the third time, so the statement has to stop at the third
    // question. A further call would raise the counter to 4, which the checks for 3 would show.
    int asked = 0;
    // DbError is expected because the engine breaks the statement off; a row count that does not
    // match would give OfficeFileError instead. The statement runs with keeping asked for, so the
    // untouched rows show that the interruption itself undid it.
    EXPECT_THROW(SqlStatement::run(db(), slow, true, -1, [&asked] { return ++asked < 3; }), DbError);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(changed(), 0);
    // The connection works on, without being asked any more.
    EXPECT_EQ(SqlStatement::run(db(), QStringLiteral("UPDATE choices SET Descrpn = 'z' WHERE tag = 'sqltest'"), true, 10)
                  .affected,
              10);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(changed(), 10);
}

TEST_P(SqlStatementTest, TheEnginesErrorReachesTheCaller)
{
    // A misspelt word and an unknown table are left to the engine to find, in a trial run and in a
    // kept one, and its DbError passes through unchanged.
    EXPECT_THROW(SqlStatement::run(db(), QStringLiteral("SELEC 1"), false), DbError);
    EXPECT_THROW(SqlStatement::run(db(), QStringLiteral("UPDATE nosuchtable SET a = 1"), true), DbError);
}

TEST_P(SqlStatementTest, AChangeOfStructureIsToldAsSuchAndLandsOnlyWhenKept)
{
    // SQLite and PostgreSQL can both roll back a DROP TABLE, so even a change of structure can be
    // tried first and undone.
    const StatementOutcome tried = SqlStatement::run(db(), QStringLiteral("DROP TABLE history"), false);
    EXPECT_FALSE(tried.query);
    EXPECT_TRUE(tried.structure);
    EXPECT_EQ(tried.kind, "DROP TABLE");
    EXPECT_EQ(tried.table, "history");
    EXPECT_TRUE(hasTable(db(), QStringLiteral("history")));

    // A DELETE that matches no row is still a change of rows, not of structure.
    const StatementOutcome rows =
        SqlStatement::run(db(), QStringLiteral("DELETE FROM choices WHERE tag = 'none'"), false);
    EXPECT_FALSE(rows.structure);

    // Creating a table affects no rows, so 0 is the expected count that lets it be kept.
    EXPECT_TRUE(SqlStatement::run(db(), QStringLiteral("CREATE TABLE scratch (a INTEGER)"), true, 0).structure);
    EXPECT_TRUE(hasTable(db(), QStringLiteral("scratch")));
}

TEST_P(SqlStatementTest, AnotherDatabaseFileIsNeverAttached)
{
    QTemporaryDir folder;
    const QString other = folder.filePath(QStringLiteral("other.db"));
    // Letter case, leading blanks and a comment must not hide the word, and DETACH is refused
    // although nothing was attached.
    for (const QString& statement : {QStringLiteral("ATTACH DATABASE '%1' AS other").arg(other),
                                     QStringLiteral("  /* note */ attach '%1' as other").arg(other),
                                     QStringLiteral("DETACH other")}) {
        try {
            SqlStatement::run(db(), statement, true);
            ADD_FAILURE() << statement.toStdString() << ": ran";
        } catch (const OfficeFileError& e) {
            // The type of the exception counts: PostgreSQL has no ATTACH, and an error from the
            // engine would be a DbError that this handler does not catch.
            EXPECT_TRUE(e.text().contains(QStringLiteral("is refused"))) << e.text().toStdString();
        }
    }
    EXPECT_FALSE(QFileInfo::exists(other));
}

TEST_P(SqlStatementTest, AStatementThatEndsOrOpensATransactionIsRefused)
{
    addRows(3);
    // Let through, COMMIT or its synonym END would close the transaction that run() opened, and
    // the change could no longer be undone. Savepoints are refused along with them, also in lower
    // case and behind a comment.
    for (const char* typed : {"COMMIT", "end transaction", "ROLLBACK", "BEGIN", "SAVEPOINT mark", "RELEASE mark",
                              "/* undo */ rollback to mark"}) {
        try {
            SqlStatement::run(db(), QString::fromUtf8(typed), true);
            ADD_FAILURE() << typed << ": ran";
        } catch (const OfficeFileError& e) {
            EXPECT_TRUE(e.text().contains(QStringLiteral("is refused: each statement runs in a transaction of its own")))
                << typed << ": " << e.text().toStdString();
        }
    }
    // The next statement still runs in its own transaction, undone unless kept.
    EXPECT_EQ(SqlStatement::run(db(), QStringLiteral("UPDATE choices SET Descrpn = 'z' WHERE tag = 'sqltest'"), false)
                  .affected,
              3);
    EXPECT_EQ(changed(), 0);
}

TEST_P(SqlStatementTest, AChangeIsToldByWhatItDoesNotByItsFirstWord)
{
    addRows(10);
    const bool postgres = db().engine() == Engine::PostgreSQL;
    struct Case {
        const char* name;
        QString typed;
        bool query;
        int affected;
    };
    // Selects idx 5000 to 5003, which is where the 4 in the cases below comes from.
    const QString doomed = QStringLiteral("WITH doomed AS (SELECT idx FROM choices WHERE tag = 'sqltest' AND idx < 5004) ");
    QList<Case> cases{
        {"a query after WITH", doomed + QStringLiteral("SELECT idx FROM doomed ORDER BY idx"), true, 0},
        {"a delete after WITH", doomed + QStringLiteral("DELETE FROM choices WHERE tag = 'sqltest' AND idx IN (SELECT idx "
                                                        "FROM doomed) RETURNING idx"),
         false, 4},
        {"an update after WITH", doomed + QStringLiteral("UPDATE choices SET Descrpn = 'z' WHERE tag = 'sqltest' AND idx "
                                                         "IN (SELECT idx FROM doomed)"),
         false, 4},
    };
    // PostgreSQL alone allows a DELETE inside WITH. The statement ends in a SELECT and returns
    // rows, yet it counts as a change of 4 rows.
    if (postgres)
        cases << Case{"a delete inside WITH",
                      QStringLiteral("WITH gone AS (DELETE FROM choices WHERE tag = 'sqltest' AND idx < 5004 RETURNING "
                                     "idx) SELECT idx FROM gone"),
                      false, 4};
    for (const Case& c : cases) {
        const StatementOutcome tried = SqlStatement::run(db(), c.typed, false);
        EXPECT_EQ(tried.query, c.query) << c.name;
        EXPECT_FALSE(tried.structure) << c.name;
        EXPECT_EQ(tried.affected, c.affected) << c.name;
        // A change reports how many rows it affected and hands none back, even with RETURNING; the
        // query shows its 4.
        EXPECT_EQ(tried.rows.size(), c.query ? 4 : 0) << c.name;
        // Still ten after each case, as these are trial runs. The next case relies on it, since
        // the rows 5000 to 5003 must be there again.
        EXPECT_EQ(db().scalar("SELECT count(*) FROM choices WHERE tag = 'sqltest'").toInt(), 10) << c.name;
        EXPECT_EQ(changed(), 0) << c.name;
    }
    // Kept, the change lands as any other.
    EXPECT_EQ(SqlStatement::run(db(), cases[1].typed, true, 4).affected, 4);
    // The kept case is the DELETE after WITH: 10 rows less 4 leaves 6.
    EXPECT_EQ(db().scalar("SELECT count(*) FROM choices WHERE tag = 'sqltest'").toInt(), 6);
}

// googletest runs the TEST_P cases of a suite only once it is instantiated with parameters.
TAVRELL_BOTH_ENGINES(SqlStatementTest);

namespace {

/// The statement window over an office file of 20 test rows.
class frmSQLStatementTest : public ::testing::Test {
protected:
    // The file has to exist before the window is given its path. The window is made active so that
    // typed keys and clicks reach it.
    void SetUp() override
    {
        office = dir.filePath(QStringLiteral("office.db"));
        makeOffice(office, 20);
        window = std::make_unique<frmSQLStatement>(office);
        ASSERT_TRUE(showActive(window.get()));
    }
    /// Types `statement`, clicks Execute and waits for what it does.
    void execute(const QString& statement)
    {
        auto* text = window->findChild<QPlainTextEdit*>(QStringLiteral("txtSQLStatement"));
        // Keys are added to what the field holds, so the statement of an earlier call has to go
        // first.
        text->clear();
        QTest::keyClicks(text, statement);
        // Listening starts before the click, so that a run that ends quickly is not missed. Text
        // that is refused before any run leaves busy() false, and the loop is skipped. Answers to
        // questions must be queued before this call.
        QSignalSpy finished(window.get(), &frmSQLStatement::statementFinished);
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("cmdExecute")), Qt::LeftButton);
        // A second run (a kept change) ends with a second signal.
        while (window->busy())
            ASSERT_TRUE(finished.wait(60000));
    }
    QString result() const { return window->findChild<QLabel*>(QStringLiteral("lblResult"))->text(); }

    // Members are destroyed from the last to the first: the window lets go of the office file
    // before the folder that holds it is removed.
    QTemporaryDir dir;
    QString office;
    ScriptedMessages messages;
    std::unique_ptr<frmSQLStatement> window;
};

} // namespace

TEST_F(frmSQLStatementTest, WhatCannotRunIsSaid)
{
    struct Case {
        const char* name;
        const char* typed;
        const char* said;
        const char* title;
    };
    const Case cases[] = {
        {"nothing", "", "Please enter a valid SQL statement", "No SQL statement"},
        {"two statements", "DELETE FROM choices; DROP TABLE users", "Only one statement runs at a time",
         "Error Executing Statement"},
        {"a syntax error", "SELEC 1", "\nPlease check the SQL and try again", "Error Executing Statement"},
        {"the end of a transaction", "COMMIT", "COMMIT is refused: each statement runs in a transaction of its own",
         "Error Executing Statement"},
    };
    // The messages are cleared in each round because the check for exactly one would otherwise
    // count those of earlier cases.
    for (const Case& c : cases) {
        messages.clear();
        execute(QString::fromUtf8(c.typed));
        ASSERT_EQ(messages.texts().size(), 1) << c.name;
        EXPECT_TRUE(messages.texts().first().contains(QString::fromUtf8(c.said)))
            << c.name << ": " << messages.texts().first().toStdString();
        EXPECT_EQ(messages.titles().first(), c.title) << c.name;
    }
    // Twenty rows are left, so of the two statements typed together not even the first, a DELETE,
    // was run.
    EXPECT_EQ(countEntries(office), 20);
}

TEST_F(frmSQLStatementTest, AnUpdateAnsweredNoChangesNothingAndYesKeepsIt)
{
    auto* grid = window->findChild<QTableWidget*>(QStringLiteral("grdResult"));
    ASSERT_NE(grid, nullptr);
    // Ten rows each; a change that gives its rows back is asked about too,
    // not shown as a query's rows and dropped.
    const char* const deletes[] = {"DELETE FROM choices WHERE tag = 'vornicktest' AND idx <= 10",
                                   "DELETE FROM choices WHERE tag = 'vornicktest' AND idx > 10 RETURNING idx, Descrpn"};
    // The idx values run from 1 to 20, so the two conditions split the rows ten and ten: 20 falls
    // to 10 after the first Yes and to 0 after the second.
    int left = 20;
    for (const char* typed : deletes) {
        const QString update = QString::fromUtf8(typed);
        messages.clear();
        messages.answer(vbNo);
        execute(update);
        ASSERT_EQ(messages.texts().size(), 1) << typed;
        EXPECT_EQ(messages.texts().first(), "This statement changes 10 rows.  Do you wish to keep the change?") << typed;
        // The style is a set of bits, so the default button is masked out of it. With the second
        // button, No, as the default, a hasty Enter keeps nothing.
        EXPECT_EQ(messages.styles().first() & vbDefaultButton2, vbDefaultButton2) << typed;
        EXPECT_EQ(result(), "Nothing was changed.") << typed;
        EXPECT_FALSE(grid->isVisible()) << typed;
        // Counted in the file, not read from the window: after No the trial run must have left no
        // trace there.
        EXPECT_EQ(countEntries(office), left) << typed;

        messages.clear();
        // The same text is typed again and tried anew; after Yes it runs a second time and is
        // kept.
        messages.answer(vbYes);
        execute(update);
        EXPECT_EQ(result(), "10 rows changed.") << typed;
        left -= 10;
        EXPECT_EQ(countEntries(office), left) << typed;
    }
}

TEST_F(frmSQLStatementTest, AChangeBehindAWithIsAskedAboutAndKeptOnYes)
{
    auto* grid = window->findChild<QTableWidget*>(QStringLiteral("grdResult"));
    // idx > 15 picks 16 to 20, five rows. The statement starts with WITH and returns rows, two
    // things that could make it pass for a query, whose rows would be shown with nothing asked.
    const QString typed = QStringLiteral("WITH doomed AS (SELECT idx FROM choices WHERE tag = 'vornicktest' AND idx > 15) "
                                         "DELETE FROM choices WHERE tag = 'vornicktest' AND idx IN (SELECT idx FROM doomed) "
                                         "RETURNING idx");
    messages.answer(vbNo);
    execute(typed);
    EXPECT_EQ(messages.texts(), QStringList{"This statement changes 5 rows.  Do you wish to keep the change?"});
    EXPECT_EQ(result(), "Nothing was changed.");
    EXPECT_FALSE(grid->isVisible());
    EXPECT_EQ(countEntries(office), 20);

    messages.clear();
    messages.answer(vbYes);
    execute(typed);
    EXPECT_EQ(messages.texts().size(), 1);
    EXPECT_EQ(result(), "5 rows changed.");
    EXPECT_FALSE(grid->isVisible());
    // 20 less the five kept deletions.
    EXPECT_EQ(countEntries(office), 15);
}

TEST_F(frmSQLStatementTest, AChangeOfStructureIsSaidWithNoTheDefault)
{
    struct Case {
        const char* statement;
        const char* said;
    };
    const Case cases[] = {
        {"DROP TABLE history",
         "This statement changes the database's structure: DROP TABLE of the table history.  Do you wish to keep the "
         "change?"},
        {"ALTER TABLE users RENAME TO people",
         "This statement changes the database's structure: ALTER TABLE of the table users.  Do you wish to keep the "
         "change?"},
    };
    for (const Case& c : cases) {
        messages.clear();
        // Answered No, each statement is undone, so history and users are both expected under
        // their old names afterwards.
        messages.answer(vbNo);
        execute(QString::fromUtf8(c.statement));
        ASSERT_EQ(messages.texts().size(), 1) << c.statement;
        EXPECT_EQ(messages.texts().first(), c.said);
        EXPECT_EQ(messages.styles().first() & vbDefaultButton2, vbDefaultButton2) << c.statement;
        EXPECT_EQ(result(), "Nothing was changed.") << c.statement;
    }
    DBase db;
    ASSERT_TRUE(db.DBInit(office));
    EXPECT_TRUE(hasTable(db, QStringLiteral("history")));
    EXPECT_TRUE(hasTable(db, QStringLiteral("users")));
    // Closed before the window drops the table, so that this connection does not hold the file at
    // that moment.
    db.CloseDB();

    messages.clear();
    messages.answer(vbYes);
    execute(QStringLiteral("DROP TABLE history"));
    EXPECT_EQ(result(), "The database's structure was changed (DROP TABLE).");
    // Read as the file lies: opened as an office, it gets the schema's
    // tables it lacks made again.
    QString error;
    ASSERT_TRUE(db.openAsIs(ConnectionSettings::sqlite(office), &error)) << error.toStdString();
    EXPECT_FALSE(hasTable(db, QStringLiteral("history")));
    db.CloseDB();
}

TEST_F(frmSQLStatementTest, AnAttachIsRefusedInWords)
{
    const QString other = dir.filePath(QStringLiteral("other.db"));
    // No answer is queued, since a refusal asks nothing: one message and the matter ends.
    execute(QStringLiteral("ATTACH DATABASE '%1' AS other").arg(other));
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().first().contains(QStringLiteral("ATTACH is refused")))
        << messages.texts().first().toStdString();
    EXPECT_FALSE(QFileInfo::exists(other));
}

TEST_F(frmSQLStatementTest, CloseStopsAStatementUnderWayAndChangesNothing)
{
    // execute() would wait for the statement to end, so the typing and the click are done by hand
    // here.
    auto* text = window->findChild<QPlainTextEdit*>(QStringLiteral("txtSQLStatement"));
    // The count runs to a thousand million before the DELETE can be decided, which leaves plenty
    // of time to click Close.
    QTest::keyClicks(text, QStringLiteral("DELETE FROM choices WHERE tag = 'vornicktest' AND (WITH RECURSIVE c(x) AS "
                                          "(SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 1000000000) SELECT count(*) FROM c) > 0"));
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("cmdExecute")), Qt::LeftButton);
    // Were the statement already over, closing the window would prove nothing.
    ASSERT_TRUE(window->busy());
    // The count would take minutes: the window closes as soon as the statement stops.
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("cmdCancel")), Qt::LeftButton);
    // Nothing is waited for after the click: by the time it returns, the statement has stopped and
    // the window is gone. The interruption is the user's own wish, so it is not reported as an
    // error.
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->busy());
    EXPECT_EQ(messages.texts(), QStringList());
    EXPECT_EQ(countEntries(office), 20);
}

TEST_F(frmSQLStatementTest, AQueryFillsTheGrid)
{
    execute(QStringLiteral("SELECT idx, Descrpn FROM choices WHERE tag = 'vornicktest' ORDER BY idx"));
    auto* grid = window->findChild<QTableWidget*>(QStringLiteral("grdResult"));
    EXPECT_TRUE(grid->isVisible());
    EXPECT_EQ(grid->rowCount(), 20);
    EXPECT_EQ(grid->columnCount(), 2);
    // ORDER BY makes the first row certain: the lowest idx carries "entry 0".
    EXPECT_EQ(grid->item(0, 1)->text(), "entry 0");
    EXPECT_EQ(result(), "20 rows.");
    EXPECT_EQ(messages.texts(), QStringList());
    // A second query replaces the rows of the first instead of adding to them, and a single row is
    // told in the singular.
    execute(QStringLiteral("SELECT Descrpn FROM choices WHERE tag = 'vornicktest' AND idx = 3"));
    EXPECT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(result(), "1 row.");
}

// A narrow column cuts its values on one line with an ellipsis, as the
// program's other grids do, and a cut value shows whole as the cell's tool
// tip; they wrapped over lines (two in each row, the rest lost).
TEST_F(frmSQLStatementTest, ANarrowColumnShowsOneLinePerCellAndTheWholeValueAsToolTip)
{
    const QString longText = QStringLiteral("Called about the statement and asked for the transfer forms");
    // Two rows: the long text stands beside 'short', and a text with a line break, made by
    // char(10), beside 'x'. That gives cells with and without a reason for a tool tip in both
    // rows.
    execute(QStringLiteral("SELECT 'short' AS a, '%1' AS b UNION ALL SELECT 'two' || char(10) || 'lines', 'x'")
                .arg(longText));
    auto* grid = window->findChild<QTableWidget*>(QStringLiteral("grdResult"));
    ASSERT_TRUE(grid->isVisible());
    ASSERT_EQ(grid->rowCount(), 2);
    // 80 pixels are too few for the long sentence but enough for 'short' and 'x'.
    grid->setColumnWidth(0, 80);
    grid->setColumnWidth(1, 80);
    // Lets the grid lay itself out with the new widths before its heights and cells are measured.
    QCoreApplication::processEvents();
    // A cell wrapped over two lines would need at least twice the font's height, so a row below
    // that shows one line.
    const int line = grid->fontMetrics().height();
    for (int r = 0; r < 2; ++r)
        EXPECT_LT(grid->rowHeight(r), 2 * line) << r;
    EXPECT_EQ(grid->item(1, 0)->text(), QStringLiteral("two lines"));
    // Sends the event that a resting pointer would cause at the middle of the cell. The old tip is
    // hidden first, as its text would otherwise be taken for this cell's. An empty result means
    // that no tip came up.
    const auto tipAt = [&](int row, int column) {
        QToolTip::hideText();
        const QRect cell = grid->visualItemRect(grid->item(row, column));
        QHelpEvent help(QEvent::ToolTip, cell.center(), grid->viewport()->mapToGlobal(cell.center()));
        QCoreApplication::sendEvent(grid->viewport(), &help);
        return help.isAccepted() && QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(tipAt(0, 1), longText);
    EXPECT_EQ(tipAt(0, 0), QString());
    // The cell shows a blank where the value has its line break; the tip gives the break back.
    EXPECT_EQ(tipAt(1, 0), QStringLiteral("two\nlines"));
    EXPECT_EQ(tipAt(1, 1), QString());
}

// A stored value with markup in it reads in its tool tip as it is stored:
// the tip took it as HTML (a heading, a picture read from this computer).
TEST_F(frmSQLStatementTest, ACutValuesToolTipReadsMarkupAsStored)
{
    // Without a single quote in it, the value can be put straight into the SQL text below.
    const QString value = QStringLiteral("<h1>Heading</h1><img src=\"missing.png\"> and the rest of a long note");
    execute(QStringLiteral("SELECT '%1' AS b").arg(value));
    auto* grid = window->findChild<QTableWidget*>(QStringLiteral("grdResult"));
    ASSERT_TRUE(grid->isVisible());
    ASSERT_EQ(grid->rowCount(), 1);
    // Narrow enough to cut the value, which is what makes the tip appear.
    grid->setColumnWidth(0, 80);
    QCoreApplication::processEvents();
    const QRect cell = grid->visualItemRect(grid->item(0, 0));
    EXPECT_EQ(test::restPointer(grid->viewport(), cell.center()), value);
    // Tool tips belong to the whole application, so this one is taken down before another test
    // looks for its own.
    QToolTip::hideText();
}

TEST_F(frmSQLStatementTest, AClientsPictureShowsAsBinaryInTheGrid)
{
    {
        DBase db;
        ASSERT_TRUE(db.DBInit(office));
        // 16 bytes from the hexadecimal text and 2032 filler bytes make the 2048 that the grid has
        // to name. They are bound as a parameter, so they reach the column as binary.
        db.Execute(QStringLiteral("INSERT INTO clients (id, Surname, HasImage, Image) VALUES (900, 'Pictured', 1, ?)"),
                   {QByteArray::fromHex("89504e470d0a1a0a0000000d49484452") + QByteArray(2032, '\xff')});
        // The row is written and the connection closed before the window reads the same file.
        db.CloseDB();
    }
    execute(QStringLiteral("SELECT Surname, Image FROM clients WHERE id = 900"));
    auto* grid = window->findChild<QTableWidget*>(QStringLiteral("grdResult"));
    ASSERT_TRUE(grid->isVisible());
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->item(0, 0)->text(), "Pictured");
    EXPECT_EQ(grid->item(0, 1)->text(), "<binary, 2048 bytes>");
    EXPECT_EQ(messages.texts(), QStringList());
}

TEST_F(frmSQLStatementTest, AStatementThatFailsLeavesNoEarlierOutcomeStanding)
{
    // Three ways to fail: the engine rejects the text, the program refuses a second statement, and
    // nothing was typed.
    const char* failing[] = {"SELEC 1", "DELETE FROM choices; DROP TABLE users", ""};
    auto* grid = window->findChild<QTableWidget*>(QStringLiteral("grdResult"));
    for (const char* typed : failing) {
        messages.clear();
        // Each round first puts a good result on show, so there is something the failure has to
        // clear away.
        execute(QStringLiteral("SELECT idx FROM choices WHERE tag = 'vornicktest'"));
        // Without this certainty, a hidden grid and an empty label further down would prove
        // nothing.
        ASSERT_EQ(result(), "20 rows.");
        execute(QString::fromUtf8(typed));
        ASSERT_EQ(messages.texts().size(), 1) << typed;
        EXPECT_FALSE(grid->isVisible()) << typed;
        EXPECT_EQ(result(), QString()) << typed;
    }
    EXPECT_EQ(countEntries(office), 20);
}
