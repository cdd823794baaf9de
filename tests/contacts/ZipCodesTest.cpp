/*
 * Checks the lookup, paged reading and upkeep of the zip code table. What the user typed goes
 * through BuildZipCondition, which picks the fields to search by, and the condition then feeds
 * either FindZipRows or a ZipCodeList that reads in batches. The edit functions work on single
 * rows by id and trim what they store.
 */
#include "contacts/ZipCodes.h"
#include "foundation/RecSet.h"
#include "support/DbFixture.h"

#include <QSet>

using namespace tavrell;
using namespace tavrell::contacts;
using namespace tavrell::test;

namespace {

class ZipCodesTest : public DbTest {
protected:
    int add(const QString& zip, const QString& city, const QString& state, const QString& country = {})
    {
        return int(db().insertReturningKey(
            QStringLiteral("INSERT INTO defaddrs (zip, city, state, country) VALUES (?, ?, ?, ?)"),
            {zip, city, state, country}));
    }
    ZipCondition condition(const QString& zip, const QString& city, const QString& state, bool prefix)
    {
        // The condition is built for the dialect of the database under test, so it must be used
        // with that same database.
        return BuildZipCondition(db().dialect(), zip, city, state, prefix);
    }
    QStringList zips(const QList<ZipRow>& rows)
    {
        QStringList out;
        for (const ZipRow& r : rows)
            out << r.zip;
        return out;
    }
};
TAVRELL_BOTH_ENGINES(ZipCodesTest);

// A typed zip decides alone; without one, city and state count together, and otherwise whichever
// of the two is filled in.
TEST_P(ZipCodesTest, ConditionTakesTheFirstFieldThatAllowsOne)
{
    add("62701", "Springfield", "IL");
    add("62702", "Springfield", "IL");
    add("65801", "Springfield", "MO");
    add("63366", "O'Fallon", "MO");
    struct Case {
        const char* name;
        QString zip, city, state;
        ZipMatchKind kind;
        QStringList found;
    };
    // Lower case input has to find the capitalised rows. The MO rows are expected in zip order,
    // 63366 before 65801, although they were added the other way round.
    const Case cases[] = {
        {"zip wins over city and state", "62701", "Nowhere", "XX", ZipMatchKind::Zip, {"62701"}},
        {"city and state", "", "springfield", "il", ZipMatchKind::CityState, {"62701", "62702"}},
        {"state alone", "", "", "MO", ZipMatchKind::State, {"63366", "65801"}},
        {"city alone", "", "Springfield", "", ZipMatchKind::City, {"62701", "62702", "65801"}},
        {"apostrophe is plain text", "", "O'Fallon", "", ZipMatchKind::City, {"63366"}},
    };
    for (const Case& c : cases) {
        const ZipCondition cond = condition(c.zip, c.city, c.state, false);
        EXPECT_EQ(cond.kind, c.kind) << c.name;
        EXPECT_EQ(zips(FindZipRows(db(), cond, 10)), c.found) << c.name;
    }
    EXPECT_TRUE(condition("", "", "", false).isEmpty()) << "nothing typed";
}

TEST_P(ZipCodesTest, PrefixIsABeginsWithMatchAndWildcardsArePlainText)
{
    // The rows are chosen to expose a wrong match: 1627 contains 627 without beginning with it,
    // and 501 would be found by "5%" or "5_" if the typed sign acted as a wildcard.
    add("627", "A", "IL");
    add("62701", "B", "IL");
    add("5%1", "C", "IL");
    add("5_1", "D", "IL");
    add("501", "E", "IL");
    add("1627", "F", "IL");
    struct Case {
        const char* name;
        QString typed;
        QStringList found;
    };
    const Case cases[] = {
        {"prefix", "627", {"627", "62701"}},
        {"percent is a percent", "5%", {"5%1"}},
        {"underscore is an underscore", "5_", {"5_1"}},
        {"no match", "9", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zips(FindZipRows(db(), condition(c.typed, "", "", true), 10)), c.found) << c.name;
    // The exact search does not treat them as wildcards either.
    EXPECT_TRUE(FindZipRows(db(), condition("5%", "", "", false), 10).isEmpty());
}

TEST_P(ZipCodesTest, ListReadsBatchesOf41ToTheEndOnceEach)
{
    QList<QVariantList> rows;
    // The zips run from 10000 to 10099, so their order as text is also their order as numbers.
    for (int i = 0; i < 100; ++i)
        rows.append({QStringLiteral("1%1").arg(i, 4, 10, QChar(u'0')), QStringLiteral("Town %1").arg(i), "ST", ""});
    // Rows without a zip are left out by the query: they shorten no batch.
    for (int i = 0; i < 50; ++i)
        rows.append({"", "Nozip", "ST", ""});
    db().bulkInsert("defaddrs", {"zip", "city", "state", "country"}, rows);

    ZipCodeList list(db());
    const ZipCondition all = condition("", "", "ST", true);
    EXPECT_EQ(list.open(all), 41);
    // A full batch does not tell whether more rows follow, so the list is not complete yet.
    EXPECT_FALSE(list.complete());
    EXPECT_EQ(list.readBatch(), 41);
    // An edit in between changes a listed row's zip; reading goes on after
    // the last row read before it.
    ZipRow edited = list.rows()[3];
    // Row 3 held 10003 and now sorts behind 10099, ahead of the reading position once more.
    edited.zip = "19999";
    ASSERT_TRUE(UpdateZipCode(db(), edited));
    list.replaceAt(3, edited);
    // 100 rows less two batches of 41 leave 18. A result of 19 would mean that the edited row had
    // been read again under its new zip.
    EXPECT_EQ(list.readBatch(), 18);
    EXPECT_TRUE(list.complete());
    EXPECT_EQ(list.readBatch(), 0);
    QSet<int> ids;
    for (const ZipRow& r : list.rows())
        ids.insert(r.id);
    // The three batches add up to 100 rows, so 100 different ids mean that no row is missing and
    // none is doubled.
    EXPECT_EQ(ids.size(), 100) << "each row listed once";
    EXPECT_EQ(list.rows()[3].zip, "19999") << "the edited row keeps its place";
}

TEST_P(ZipCodesTest, AddEditAndDeleteTrimAndStamp)
{
    // The user has to be set before the row is added, because its id is what addedby is expected
    // to hold.
    db().setCurrentUserId(5);
    // The id 0 passed in is only a placeholder; the returned row carries the new key. A country of
    // one blank ends up empty.
    const ZipRow added = AddZipCode(db(), {0, " 63366 ", " O'Fallon ", "MO ", " "});
    EXPECT_EQ(added.zip, "63366");
    EXPECT_EQ(ZipRowById(db(), added.id), (ZipRow{added.id, "63366", "O'Fallon", "MO", ""}));
    EXPECT_EQ(db().scalar("SELECT addedby FROM defaddrs WHERE id = ?", {added.id}).toInt(), 5);
    EXPECT_EQ(FirstRowWithZip(db(), "63366")->id, added.id);

    ASSERT_TRUE(UpdateZipCode(db(), {added.id, "63367 ", "Ofallon", "MO", "USA"}));
    // Updating trims as well: "63367 " is stored without its blank.
    EXPECT_EQ(ZipRowById(db(), added.id)->zip, "63367");
    EXPECT_EQ(zipEntryText(*ZipRowById(db(), added.id)), "63367 - Ofallon, MO, USA");
    EXPECT_EQ(zipEntryText({0, "1", "C", "S", ""}), "1 - C, S") << "no country, no comma";

    DeleteZipCode(db(), added.id);
    EXPECT_FALSE(ZipRowById(db(), added.id));
    // The caller learns from false that the row is gone; updating must not bring it back.
    EXPECT_FALSE(UpdateZipCode(db(), {added.id, "1", "C", "S", ""})) << "a row deleted meanwhile is not written";
}

} // namespace
