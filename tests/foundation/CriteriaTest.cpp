/*
 * Checks that a criteria string is parsed and evaluated against one row without a database.
 * Criteria::parse reads the condition, and its matches() asks a callback for the value of a column
 * by name; the helper here runs both steps over one shared row. Text that cannot be read, or that
 * nests too deeply, ends in a DbError.
 */
#include "foundation/Criteria.h"
#include "foundation/Currency.h"
#include "foundation/DbError.h"
#include "support/LocalTimeZone.h"

#include <QDateTime>
#include <QHash>
#include <gtest/gtest.h>

using namespace tavrell;

namespace {

// The keys are in lower case because the lookup lowers the name it is asked for before searching.
const QHash<QString, QVariant> row = {
    {"id", 12},
    {"section", QString("Reports")},
    {"userid", 3},
    {"name", QString("O'Brien")},
    {"amount", QVariant::fromValue(*Currency::parse("1234.5"))},
    {"due", QDateTime(QDate(2007, 7, 4), QTime(0, 0))},
    {"done", true},
    {"note", QVariant()},
};

bool matches(const QString& text)
{
    return Criteria::parse(text).matches([](const QString& c) {
        const auto it = row.find(c.toLower());
        // An unknown column throws; returning Null would make it look like an empty field.
        if (it == row.end())
            throw DbError(DbError::Kind::MissingObject, "no column " + c);
        return *it;
    });
}

} // namespace

TEST(Criteria, EvaluatesTheFormsCallersWrite)
{
    struct Case { const char* criteria; bool expected; };
    // Text compares without regard to case, so it is userid that fails the case with 'reports'.
    // Both * and % stand for a run of characters in LIKE, and Null does not equal an empty text.
    // The prefix of clients.id has to be gone before the lookup, which knows the column as id.
    const Case cases[] = {
        {"id = 12", true},
        {"id = 13", false},
        {"section = 'Reports' AND userid = 3", true},
        {"section = 'reports' AND userid = 0", false},
        {"section = 'REPORTS'", true},
        {"name = 'O''Brien'", true},
        {"[name] LIKE 'o''b*'", true},
        {"name LIKE 'O%'", true},
        {"name NOT LIKE 'X*'", true},
        {"amount = 1234.50", true},
        {"amount > 1234.4999", true},
        {"due = #7/4/2007#", true},
        {"due < CDATE('2007-07-05')", true},
        {"done = True", true},
        {"done", true},
        {"NOT done", false},
        {"note IS NULL", true},
        {"note = ''", false},
        {"id IS NOT NULL AND (userid = 1 OR userid = 3)", true},
        {"id IN (1, 2, 12)", true},
        {"id NOT IN (1, 2)", true},
        {"id BETWEEN 10 AND 12", true},
        {"clients.id <> 12", false},
        {"id >= -5", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(matches(QString::fromUtf8(c.criteria)), c.expected) << c.criteria;
}

TEST(Criteria, RefusesWhatItCannotRead)
{
    for (const char* text : {"id =", "name = 'open", "id = 12 garbage", "(id = 1", "id ~ 3"})
        EXPECT_THROW(Criteria::parse(QString::fromUtf8(text)), DbError) << text;
}

TEST(Criteria, ValuesNeverActAsConditions)
{
    // A value holding SQL stays a value: it matches only itself.
    EXPECT_FALSE(matches("name = 'x'' OR ''1''=''1'"));
    // Parsing has no row to check names against, so this error comes from the lookup.
    EXPECT_THROW(matches("nosuch = 1"), DbError);
}

TEST(Criteria, DeepNestingIsRefusedAndLongRunsAreRead)
{
    const auto repeated = [](const char* part, int times) { return QString::fromLatin1(part).repeated(times); };
    struct Case { const char* name; QString criteria; bool refused; bool expected; };
    // Nesting is refused at 20,000 levels and read at 200, while 30,000 terms side by side add no
    // depth and must be read. An even number of NOTs cancels out, so 200 of them leave id = 12
    // true.
    const Case cases[] = {
        {"20,000 parentheses", repeated("(", 20000) + "id = 12" + repeated(")", 20000), true, false},
        {"100,000 NOTs", repeated("NOT ", 100000) + "id = 12", true, false},
        {"nested ORs", repeated("(id = 1 OR ", 20000) + "id = 12" + repeated(")", 20000), true, false},
        {"200 parentheses", repeated("(", 200) + "id = 12" + repeated(")", 200), false, true},
        {"200 NOTs", repeated("NOT ", 200) + "id = 12", false, true},
        {"30,000 ORs", repeated("id = 1 OR ", 30000) + "id = 12", false, true},
        {"30,000 ANDs", repeated("id = 12 AND ", 30000) + "id = 1", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.refused) {
            try {
                matches(c.criteria);
                ADD_FAILURE() << "not refused";
            } catch (const DbError& e) {
                EXPECT_TRUE(e.text().contains("nested")) << e.text().toStdString();
                // The first criterion is 40,007 characters long, so the message cannot quote it
                // whole.
                EXPECT_LT(e.text().size(), 400);
            }
        } else {
            EXPECT_EQ(matches(c.criteria), c.expected);
        }
    }
}

// Where summer time begins at midnight, that day's midnight is no local time:
// a row's date of that day, read as the day's first moment or held as its
// midnight, compares with the day written in a criterion as on any other day.
TEST(Criteria, ADayWhoseMidnightTheZoneSkipsComparesAsThatDay)
{
    const test::LocalTimeZone santiago("America/Santiago");
    const QDate skipped(2024, 9, 8);
    // The clock jumps from midnight to 01:00, so startOfDay() is 01:00; compared as a plain moment
    // it would not equal a day written as midnight.
    for (const QVariant& due : {QVariant(skipped.startOfDay()), QVariant(QDateTime(skipped, QTime(0, 0))), QVariant(skipped)}) {
        const auto matchesDue = [&due](const char* text) {
            return Criteria::parse(QString::fromLatin1(text)).matches([&due](const QString&) { return due; });
        };
        EXPECT_TRUE(matchesDue("due = #9/8/2024#")) << due.typeName();
        EXPECT_TRUE(matchesDue("due = CDATE('2024-09-08')")) << due.typeName();
        EXPECT_TRUE(matchesDue("due >= #9/8/2024# AND due < #9/9/2024#")) << due.typeName();
        // Catches a skipped midnight that slips back to 23:00 of the day before.
        EXPECT_FALSE(matchesDue("due < #9/8/2024#")) << due.typeName();
    }
}
