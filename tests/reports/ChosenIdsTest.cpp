// Long lists of chosen items on both engines: past a few hundred ids the
// list is bound set-wise, and the loaders read exactly the chosen records.
#include "OfficeDictionary.h"
#include "catalog/RptContainer.h"
#include "foundation/DBase.h"
#include "reports/model/ReportFieldMaps.h"
#include "reports/render/ChosenIds.h"
#include "reports/render/RecordLoaders.h"
#include "support/DbFixture.h"

#include <QSet>
#include <QSqlQuery>

using namespace tavrell;
using namespace tavrell::reports;
using namespace tavrell::test;

namespace {

class ChosenIdsTest : public DbTest {
protected:
    // Returns the ids of the whole clients table, not just of the rows added here, so callers rely
    // on the table being empty beforehand. Ordering by id lets a position in the list stand for
    // the number in the name: ids[250] is expected to be C250.
    QList<qint32> contacts(int count)
    {
        QList<QVariantList> rows;
        for (int i = 0; i < count; ++i)
            rows << QVariantList{5, QStringLiteral("C%1").arg(i)};
        db().bulkInsert("clients", {"userid", "Name"}, rows);
        QList<qint32> ids;
        db().readRows("SELECT id FROM clients ORDER BY id", {}, [&](QSqlQuery& q) {
            while (q.next())
                ids << q.value(0).toInt();
        });
        return ids;
    }
    // Counts table rows that meet the condition, so an id chosen twice counts once and an id
    // without a row adds nothing.
    int matching(const ChosenIds& chosen)
    {
        const SqlCondition c = chosen.condition("clients");
        return db().scalar("SELECT COUNT(*) FROM clients WHERE " + c.sql, c.params).toInt();
    }
};
TAVRELL_BOTH_ENGINES(ChosenIdsTest);

TEST_P(ChosenIdsTest, ShortAndLongListsMatchExactlyTheChosen)
{
    const QList<qint32> all = contacts(6000);
    ASSERT_EQ(all.size(), 6000);
    struct Case { const char* name; QList<qint32> ids; int expected; };
    QList<qint32> every2nd;
    // Takes 5000 ids from 6000 contacts: i from 0 to 5998 gives the 3000 even positions, then 6000
    // to 9998 wraps round to 0 to 3998 and repeats 2000 of them. With the missing id added below,
    // 5001 entries match 3000 rows.
    for (qsizetype i = 0; i < 10000; i += 2)
        every2nd << all.value(i % all.size());
    const Case cases[] = {
        {"none", {}, 0},
        {"a few", all.mid(0, 3), 3},
        {"at the in-place limit", all.mid(0, ChosenIds::InPlaceLimit), int(ChosenIds::InPlaceLimit)},
        {"5,000", all.mid(500, 5000), 5000},
        {"repeated ids and a missing one", every2nd + QList<qint32>{all.last() + 1000}, 3000},
    };
    for (const Case& c : cases) {
        const ChosenIds chosen(db(), c.ids);
        EXPECT_EQ(matching(chosen), c.expected) << c.name;
        // Two lists alive at once keep apart.
        const ChosenIds other(db(), all.mid(0, 1000));
        // Counted again while the second list exists: if the two ran together, the empty case
        // would give 1000 instead of 0, and the 5,000 case 5500, as positions 500 to 999 are in
        // both.
        EXPECT_EQ(matching(chosen), c.expected) << c.name << " beside another list";
        EXPECT_EQ(matching(other), 1000) << c.name;
    }
}

TEST_P(ChosenIdsTest, ContactReportOf5000ChosenContacts)
{
    const QList<qint32> all = contacts(5500);
    bench::OfficeDictionary office;
    ReportFieldMaps maps;
    maps.build(office.dd, office.sources);
    catalog::RptContainer rc;
    rc.AddField("clientswithaddresses.Name");
    // Positions 250 to 5249 of 5500, leaving unchosen contacts on both sides so that a list cut or
    // shifted at either end shows.
    const QList<qint32> chosen = all.mid(250, 5000);
    // The visibility names user 5, the owner given to every inserted contact, so only the chosen
    // list narrows the result.
    ASSERT_TRUE(LoadContactsData(rc, chosen, {.db = &db(), .maps = &maps, .visibility = Visibility::owners({5})}));
    EXPECT_EQ(rc.RecordCount(), 5000);
    QSet<QString> names;
    for (rc.MoveFirst(); !rc.eof(); rc.MoveNext())
        names.insert(rc.Cols("clientswithaddresses.Name").toString());
    EXPECT_TRUE(names.contains("C250"));
    EXPECT_TRUE(names.contains("C5249"));
    // C249 and C5250 are in the table and visible, just outside the chosen range, so their absence
    // comes from the choice itself.
    EXPECT_FALSE(names.contains("C249"));
    EXPECT_FALSE(names.contains("C5250"));
}

} // namespace
