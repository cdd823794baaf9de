// Copying record rows into a report's result table, and the position
// engine's rows written through the catalogue, on both engines.
#include "OfficeDictionary.h"
#include "catalog/RptContainer.h"
#include "foundation/CodeLists.h"
#include "foundation/DBase.h"
#include "foundation/RecSet.h"
#include "foundation/TransFlags.h"
#include "positions/GetPortData.h"
#include "reports/model/ReportError.h"
#include "reports/model/ReportFieldMaps.h"
#include "reports/render/EngineRecordColumns.h"
#include "reports/render/RecordCopy.h"
#include "support/DbFixture.h"

using namespace tavrell;
using namespace tavrell::reports;
using namespace tavrell::test;
using tavrell::catalog::FieldMap;
using tavrell::catalog::RptContainer;

namespace {

// The text must be a valid amount, since the parse result is dereferenced unchecked. Starting from
// text keeps the decimals exact.
Currency copyMoney(const char* text) { return *Currency::parse(QString::fromLatin1(text)); }
// Same precondition as copyMoney, for prices.
Price copyPrice(const char* text) { return *Price::parse(QString::fromLatin1(text)); }

// Gives each test the field maps and one client who owns one account, plus one product. Trades are
// added by the tests that need them.
class RecordCopyTest : public DbTest {
protected:
    bench::OfficeDictionary office;
    // Built from the dictionary's data in SetUp. Being declared after office, the maps are also
    // destroyed before it.
    ReportFieldMaps maps;
    qint32 contact = 0;
    qint32 account = 0;
    qint32 product = 0;

    // A fatal failure or skip in the base SetUp returns only from that function, so it has to be
    // checked here before the database is used.
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Must come before any call of map(), which looks its map up in here.
        maps.build(office.dd, office.sources);
        // The client goes in first because the account below stores its key as owner.
        contact = qint32(db().insertReturningKey(
            "INSERT INTO clients (userid, Name, HAddress, HApt, HCity, HState, HZip, PersType) "
            "VALUES (5, 'Ada Byron', '12 Elm St', 'Apt 4', 'Springfield', 'IL', '62701', 7)",
            {}));
        // The stored market value of 999 matches neither the cash of 500 nor the 625 the engine
        // works out later, so a test can tell a stored value from a computed one.
        account = qint32(db().insertReturningKey(
            "INSERT INTO files (intype, ownerid, accnum, Type, market_val, cashbal) VALUES (2, ?, 'A-1', 3, ?, ?)",
            {contact, QVariant::fromValue(copyMoney("999")), QVariant::fromValue(copyMoney("500"))}));
        // Priced at 12.5 as of today, the same day the engine test uses as the end of its period.
        product = qint32(db().insertReturningKey(
            "INSERT INTO products (symbol, prod_cat_sectype, price, factor, price_date) VALUES ('ACME', 1, ?, 1, ?)",
            {QVariant::fromValue(copyPrice("12.5")), QDateTime(QDate::currentDate(), QTime(0, 0))}));
    }
    // The key must name a map that was built, since the result is dereferenced without a check.
    FieldMap& map(const char* key) { return *maps.map(QString::fromLatin1(key)); }
    /// The row of `where` of a query over `table` under the map's alias, columns named as the loaders name them.
    std::unique_ptr<RecSet> rowOf(const FieldMap& m, const QString& table, qint32 id)
    {
        // AddFieldsFromMap needs a container to add its fields to, but only the column list it
        // returns is used; the container is dropped.
        RptContainer scratch;
        auto rs = db().OpenRecordset(QStringLiteral("SELECT %1 FROM %2 %3 WHERE %3.id = ?")
                                         .arg(m.AddFieldsFromMap(scratch), table, m.TableAlias()),
                                     {id});
        // Takes the column types from the map before a value is read.
        DeclareMapColumnTypes(*rs, m);
        // Callers get the record set standing on its row, ready to copy from.
        rs->MoveFirst();
        return rs;
    }
    // Adds the columns and then opens one row, so that values can be set or copied straight away.
    // Call it once per container, or a second row is begun.
    static void addColumns(RptContainer& rc, std::initializer_list<const char*> columns)
    {
        for (const char* c : columns)
            rc.AddField(QString::fromLatin1(c));
        rc.AddNew();
    }
};
TAVRELL_BOTH_ENGINES(RecordCopyTest);

// Copies three records into one row and checks what becomes of joined address parts, codes, flags,
// and columns that the copy must leave alone.
TEST_P(RecordCopyTest, ConvertsByFieldType)
{
    // Two flags are set so that the expected text covers a combination.
    const qint32 trade = qint32(db().insertReturningKey(
        "INSERT INTO trans (acc_id, prod_id, typeoftrans, flags) VALUES (?, ?, 0, ?)",
        {account, product, TransFlag::Modified | TransFlag::Reinvested}));
    RptContainer rc;
    addColumns(rc, {"clientswithaddresses.addresscombo", "clientswithaddresses.citystatezip",
                    "clientswithaddresses.PersType", "clientswithaddresses.udfs1", "accounts.Type", "trans.flags",
                    "other.Name"});
    // Values put in beforehand show what the copies leave alone: other.Name belongs to none of the
    // three maps, and udfs1 must survive although its prefix is that of a copied map.
    rc.setCols(QStringLiteral("other.Name"), QStringLiteral("untouched"));
    rc.setCols(QStringLiteral("clientswithaddresses.udfs1"), QStringLiteral("block"));

    // Each call fills the columns of its own map and leaves those written by the calls before it.
    AssignRecordToContainer(map("clientswithaddresses"), rc, *rowOf(map("clientswithaddresses"), "clients", contact));
    AssignRecordToContainer(map("accounts"), rc, *rowOf(map("accounts"), "files", account));
    AssignRecordToContainer(map("trans"), rc, *rowOf(map("trans"), "trans", trade));

    struct Case { const char* column; QVariant expected; };
    const Case cases[] = {
        {"clientswithaddresses.addresscombo", QStringLiteral("12 Elm St  Apt 4")},
        {"clientswithaddresses.citystatezip", QStringLiteral("Springfield, IL 62701")},
        // Codes stay codes: the report shows their texts through the catalogue.
        {"clientswithaddresses.PersType", 7},
        {"accounts.Type", 3},
        {"trans.flags", GetTransFlagsText(TransFlag::Modified | TransFlag::Reinvested)},
        {"clientswithaddresses.udfs1", QStringLiteral("block")},
        {"other.Name", QStringLiteral("untouched")},
    };
    for (const Case& c : cases) {
        const QVariant got = rc.Cols(QString::fromLatin1(c.column));
        // Compared as text, so a code matches whatever integer type the column came back with.
        EXPECT_EQ(got.toString(), c.expected.toString()) << c.column;
    }
    // The expected flags text comes from the same function, so if that returned nothing, the check
    // above would pass on an empty column.
    EXPECT_FALSE(GetTransFlagsText(TransFlag::Modified | TransFlag::Reinvested).isEmpty());
}

// Separators depend on which parts exist: a comma follows the city only when a state or zip comes
// after it, and parts made of blanks count as absent. Without a state the line reads "Springfield,
// 62701"; without a city it starts at "IL" with no comma.
TEST_P(RecordCopyTest, ACityLineHoldsOnlyThePartsThereAre)
{
    struct Case {
        const char* name;
        const char* city;
        const char* state;
        const char* zip;
        const char* line;
    };
    const Case cases[] = {
        {"whole", "Springfield", "IL", "62701", "Springfield, IL 62701"},
        {"no address", "", "", "", ""},
        {"blanks only", " ", "", " ", ""},
        {"city alone", "Springfield", "", "", "Springfield"},
        {"no state", "Springfield", "", "62701", "Springfield, 62701"},
        {"no city", "", "IL", "62701", "IL 62701"},
        {"no zip", "Springfield", "IL", "", "Springfield, IL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qint32 id = qint32(db().insertReturningKey(
            "INSERT INTO clients (userid, Name, HCity, HState, HZip) VALUES (5, ?, ?, ?, ?)",
            {QString::fromLatin1(c.name), QString::fromLatin1(c.city), QString::fromLatin1(c.state),
             QString::fromLatin1(c.zip)}));
        RptContainer rc;
        addColumns(rc, {"clientswithaddresses.citystatezip"});
        AssignRecordToContainer(map("clientswithaddresses"), rc, *rowOf(map("clientswithaddresses"), "clients", id));
        EXPECT_EQ(rc.Cols(QStringLiteral("clientswithaddresses.citystatezip")).toString(), QString::fromLatin1(c.line));
    }
}

// Copies the same two rows twice, first plain and then with objects that supply values. The second
// copy must overwrite market value, price and factor, yet leave the other columns as stored.
TEST_P(RecordCopyTest, EngineValuesReplaceStoredOnes)
{
    RptContainer rc;
    addColumns(rc, {"accounts.market_val", "accounts.accnum", "products.price", "products.factor", "products.symbol"});
    // Both record sets stay on their row through the two copies, so any change in the result comes
    // from the objects passed the second time.
    const auto accountRow = rowOf(map("accounts"), "files", account);
    const auto productRow = rowOf(map("products"), "products", product);

    AssignRecordToContainer(map("accounts"), rc, *accountRow);
    AssignRecordToContainer(map("products"), rc, *productRow);
    EXPECT_EQ(rc.Cols(QStringLiteral("accounts.market_val")).value<Currency>().toString(), copyMoney("999").toString());
    EXPECT_EQ(rc.Cols(QStringLiteral("products.price")).value<Price>().toPlain(), "12.5");

    // Only price and factor are set. The symbol is left unset, so the ACME expected below has to
    // come from the stored row.
    positions::Product held;
    held.price = copyPrice("12345678.12345678");
    held.factor = copyPrice("0.5");
    // An empty optional means that there is no value for the id. The account here has a real key,
    // so the amount is returned.
    const RecordObjects accountObjects{.marketValue = [](qint32 id) -> std::optional<Currency> {
        return id == 0 ? std::nullopt : std::optional(copyMoney("123456789.1234"));
    }};
    // Hands out a pointer to the local product, which must therefore outlive the copy that uses
    // it.
    const RecordObjects productObjects{.product = [&](qint32) { return &held; }};
    AssignRecordToContainer(map("accounts"), rc, *accountRow, &accountObjects, QStringLiteral("accounts"));
    AssignRecordToContainer(map("products"), rc, *productRow, &productObjects, QStringLiteral("products"));
    // A float near this size moves in steps of 8 and would turn 123456789.1234 into 123456792.
    EXPECT_EQ(rc.Cols(QStringLiteral("accounts.market_val")).value<Currency>().toString(),
              copyMoney("123456789.1234").toString()) << "exact, not single precision";
    EXPECT_EQ(rc.Cols(QStringLiteral("products.price")).value<Price>().toPlain(), "12345678.12345678");
    EXPECT_EQ(rc.Cols(QStringLiteral("products.factor")).value<Price>().toPlain(), "0.5");
    EXPECT_EQ(rc.Cols(QStringLiteral("products.symbol")).toString(), QStringLiteral("ACME"));
    EXPECT_EQ(rc.Cols(QStringLiteral("accounts.accnum")).toString(), QStringLiteral("A-1"));
}

// trans.prod_id holds the key of a product. Copying it must throw a ReportError, as the bare
// number would mean nothing in a report.
TEST_P(RecordCopyTest, LookupFieldsAreRefusedNotWrittenAsIds)
{
    const qint32 trade = qint32(db().insertReturningKey(
        "INSERT INTO trans (acc_id, prod_id, typeoftrans) VALUES (?, ?, 0)", {account, product}));
    RptContainer rc;
    addColumns(rc, {"trans.prod_id"});
    EXPECT_THROW(AssignRecordToContainer(map("trans"), rc, *rowOf(map("trans"), "trans", trade)), ReportError);
}

// Runs the whole path: the engine values the account from its trades, and its rows then reach the
// container through the catalogue's maps. The calls depend on each other in this order: SetUp, the
// appraisal, then AssignTaxLotData.
TEST_P(RecordCopyTest, EngineRowsThroughTheCatalogue)
{
    // Stored before the choice cache and the engine are created, so that both can find it.
    db().Execute("INSERT INTO choices (tag, Descrpn, idx, Map) VALUES ('prodtypes', 'Stock', 1, 1)");
    // One lot of ten units bought at 10, all still on hand. With today's price of 12.5 it is worth
    // 125.
    db().Execute("INSERT INTO trans (acc_id, prod_id, typeoftrans, transdate, carrydate, bsquant, qonhand, unitprice, "
                 "carryprice, UnitPriceAdj, CarryPriceAdj, origmortfactor, currmortfactor) "
                 "VALUES (?, ?, 0, ?, ?, 10, 10, ?, ?, ?, ?, 1, 1)",
                 {account, product, QDateTime(QDate(2024, 1, 2), QTime(0, 0)),
                  QDateTime(QDate(2024, 1, 2), QTime(0, 0)),
                  QVariant::fromValue(copyPrice("10")), QVariant::fromValue(copyPrice("10")),
                  QVariant::fromValue(copyPrice("10")), QVariant::fromValue(copyPrice("10"))});
    ChoiceCache choices(db());
    positions::GetPortData engine(db(), choices);
    positions::SetupRequest request;
    request.accounts = {account};
    request.end = QDate::currentDate();
    request.visibility = Visibility::everyone();
    // ASSERT is used for each engine step because the next one works on its result.
    ASSERT_EQ(engine.SetUp(request), positions::SetupResult::SetUp);
    ASSERT_EQ(engine.nFirstAppraisal(positions::AppraisalType::AllOpening, false, false), 1);

    RptContainer rc;
    // Only columns are added here, without a first row as addColumns would do; the engine adds the
    // rows itself.
    for (const char* c : {"clients.Name", "accounts.accnum", "accounts.market_val", "products.symbol", "products.price",
                          "products.secname2", "openpos.fQuanOnHand", "openpos.fMarketVal"})
        rc.AddField(QString::fromLatin1(c));
    EngineRecordColumns records(db(), engine, maps);
    ASSERT_TRUE(engine.AssignTaxLotData(rc, records, {.includeCash = true, .aggregate = true}));
    // The lot gives one row, and includeCash brings in the Cash and Debt rows checked below.
    ASSERT_EQ(rc.RecordCount(), 3);

    // marketValue is the value of the whole account, repeated on each row, so all three expect 625
    // and not the stored 999. The price is the row's own: 12.5 for ACME, 1 for Cash and Debt.
    struct Case { const char* symbol; const char* marketValue; const char* price; };
    // The account's value: its cash (500) and the lot (10 at 12.5).
    const Case cases[] = {{"ACME", "625", "12.5"}, {"Cash", "625", "1"}, {"Debt", "625", "1"}};
    rc.MoveFirst();
    // The cases stand in the order of the rows, so this loop checks that order as well.
    for (const Case& c : cases) {
        EXPECT_EQ(rc.Cols(QStringLiteral("clients.Name")).toString(), QStringLiteral("Ada Byron")) << c.symbol;
        EXPECT_EQ(rc.Cols(QStringLiteral("accounts.accnum")).toString(), QStringLiteral("A-1")) << c.symbol;
        EXPECT_EQ(rc.Cols(QStringLiteral("accounts.market_val")).value<Currency>().toString(),
                  copyMoney(c.marketValue).toString()) << c.symbol;
        EXPECT_EQ(rc.Cols(QStringLiteral("products.symbol")).toString(), QString::fromLatin1(c.symbol));
        EXPECT_EQ(rc.Cols(QStringLiteral("products.price")).value<Price>().toPlain(), QString::fromLatin1(c.price))
            << c.symbol;
        rc.MoveNext();
    }
    // Back to the ACME row, where the position's own value is 10 * 12.5 = 125, unlike the
    // account's 625.
    rc.MoveFirst();
    EXPECT_EQ(rc.Cols(QStringLiteral("openpos.fMarketVal")).value<Currency>().toString(), copyMoney("125").toString());
}

} // namespace
