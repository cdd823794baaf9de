#include "foundation/Currency.h"
#include "foundation/RecSet.h"
#include "foundation/Schema.h"
#include "foundation/SqlDialect.h"
#include "support/DbFixture.h"

#include <QMap>
#include <QSqlQuery>

using namespace tavrell;
using namespace tavrell::test;

namespace {

class SchemaUpgradeTest : public DbTest {
protected:
    /// Gives a column the declared type an earlier build of the program gave it.
    void declareAsBefore(const QString& table, const QString& column, const char* sqliteType, const char* pgType)
    {
        if (GetParam() == Engine::PostgreSQL) {
            db().Execute(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE %3").arg(table, column, QLatin1String(pgType)));
            return;
        }
        db().Execute(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(table, column));
        db().Execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(table, column, QLatin1String(sqliteType)));
    }
    /// Turns the new office database into one as an earlier build left it:
    /// prices kept as money (trans, price) or as a double (products), a trans
    /// table without its later columns and indexes, with an index of the lot
    /// every row names or not.
    void makeOlderFile()
    {
        db().Execute("DROP INDEX ix_trans_closes");
        // The open lots were found by an index of their keys alone then.
        db().Execute("DROP INDEX ix_trans_open_lot_rows");
        db().Execute("CREATE INDEX ix_trans_open_lots ON trans (acc_id, transdate, typeoftrans) "
                     "WHERE (qonhand > 0.00001 OR qonhand < -0.00001)");
        for (const char* c : {"unitprice", "AllFeesPerShareAdj", "carryprice", "UnitPriceAdj", "CarryPriceAdj"})
            declareAsBefore("trans", QString::fromLatin1(c), "INTEGER", "bigint");
        declareAsBefore("price", "price", "INTEGER", "bigint");
        declareAsBefore("products", "price", "REAL", "double precision");
        if (GetParam() == Engine::PostgreSQL)
            db().Execute("DROP DOMAIN unit_price");
        db().Execute("CREATE INDEX ix_trans_buyid ON trans (buyid)");
        db().Execute("ALTER TABLE trans DROP COLUMN sectype");
        db().Execute("INSERT INTO trans (id, acc_id, unitprice, carryprice) VALUES (1, 5, 123456, 98515625)");
        db().Execute("INSERT INTO price (id, prod_id, price) VALUES (1, 7, 12345)");
        db().Execute("INSERT INTO products (id, symbol, price) VALUES (7, 'BND', 0.98515625)");
    }
    Price priceIn(DBase& office, const QString& sql)
    {
        auto rs = office.OpenRecordset(sql);
        return rs->Cols(rs->fields().at(0).name).value<Price>();
    }
};
TAVRELL_BOTH_ENGINES(SchemaUpgradeTest);

TEST_P(SchemaUpgradeTest, AnOlderFileReadsItsPricesExactlyAfterOpening)
{
    makeOlderFile();
    db().CloseDB();

    DBase office;
    ASSERT_TRUE(office.DBInit(settings()));
    struct Case { const char* name; const char* sql; const char* price; };
    const Case cases[] = {
        {"a trade's money price", "SELECT unitprice FROM trans WHERE id = 1", "12.3456"},
        {"a money price beyond four places was never stored", "SELECT carryprice FROM trans WHERE id = 1", "9851.5625"},
        {"a price history row", "SELECT price FROM price WHERE id = 1", "1.2345"},
        {"a product's double price", "SELECT price FROM products WHERE id = 7", "0.98515625"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(priceIn(office, c.sql).toPlain(), c.price) << c.name;

    // The column the file lacked is there, and a bond price keeps its eight places.
    office.Execute("UPDATE trans SET sectype = 3, unitprice = ? WHERE id = 1", {QVariant::fromValue(*Price::parse("0.98515625"))});
    EXPECT_EQ(priceIn(office, "SELECT unitprice FROM trans WHERE id = 1").toString(), "0.98515625");
    EXPECT_EQ(office.scalar("SELECT sectype FROM trans WHERE id = 1").toInt(), 3);
    office.CloseDB();

    // A current file is left as it is.
    DBase again;
    ASSERT_TRUE(again.DBInit(settings()));
    EXPECT_EQ(priceIn(again, "SELECT unitprice FROM trans WHERE id = 1").toString(), "0.98515625");
    EXPECT_EQ(priceIn(again, "SELECT price FROM price WHERE id = 1").toPlain(), "1.2345");
    // The indexes it lacked are made; those it keeps no more are gone.
    const QString indexes = again.engine() == Engine::PostgreSQL
                                ? "SELECT count(*) FROM pg_indexes WHERE schemaname = current_schema() AND indexname = ?"
                                : "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = ?";
    for (const char* made : {"ix_trans_closes", "ix_trans_open_lot_rows"})
        EXPECT_EQ(again.scalar(indexes, {QString::fromLatin1(made)}).toInt(), 1) << made;
    for (const char* retired : {"ix_trans_open_lots", "ix_trans_buyid"})
        EXPECT_EQ(again.scalar(indexes, {QString::fromLatin1(retired)}).toInt(), 0) << retired;
}

// The logon refuses an office of another version, and the database utility
// or a newer program upgrades it from what it holds: opening it for the
// logon's version check must not rebuild it to this program's schema first.
TEST_P(SchemaUpgradeTest, AnOfficeOfAnotherVersionIsOpenedAsItIs)
{
    makeOlderFile();
    const QString indexes = GetParam() == Engine::PostgreSQL
                                ? "SELECT count(*) FROM pg_indexes WHERE schemaname = current_schema() AND indexname = ?"
                                : "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = ?";
    for (const char* version : {"6", "7", "6.6"}) {
        db().Execute("UPDATE sysinfo SET dbversion = ?", {QString::fromLatin1(version)});
        DBase office;
        ASSERT_TRUE(office.DBInit(settings())) << version;
        EXPECT_EQ(office.scalar("SELECT unitprice FROM trans WHERE id = 1").toLongLong(), 123456) << version;
        EXPECT_EQ(office.scalar(indexes, {QStringLiteral("ix_trans_buyid")}).toInt(), 1) << version;
        EXPECT_EQ(office.scalar(indexes, {QStringLiteral("ix_trans_closes")}).toInt(), 0) << version;
        office.CloseDB();
    }
    // Once it holds this version, the same office is brought up to date.
    db().Execute("UPDATE sysinfo SET dbversion = ?", {Schema::version()});
    DBase current;
    ASSERT_TRUE(current.DBInit(settings()));
    EXPECT_EQ(priceIn(current, "SELECT unitprice FROM trans WHERE id = 1").toPlain(), "12.3456");
    EXPECT_EQ(current.scalar(indexes, {QStringLiteral("ix_trans_buyid")}).toInt(), 0);
}

} // namespace

namespace {

TEST_P(SchemaUpgradeTest, AnOlderFileGetsTheHistoryKeyUniqueOnlyWhenItsRowsAllow)
{
    struct Case { const char* name; bool twoRowsOfOneKey; bool unique; };
    const Case cases[] = {
        {"rows of distinct keys", false, true},
        {"two rows of one account, month end and type stay", true, false},
    };
    for (const Case& c : cases) {
        DBase office;
        ASSERT_TRUE(office.DBInit(settings())) << c.name;
        office.Execute("DROP INDEX ix_balance_accid_end_date_bal_type");
        office.Execute("DELETE FROM balance");
        const QDateTime monthEnd(QDate(2024, 1, 31), QTime(0, 0));
        office.Execute("INSERT INTO balance (accid, end_date, bal_type) VALUES (5, ?, 0)", {monthEnd});
        office.Execute("INSERT INTO balance (accid, end_date, bal_type) VALUES (5, ?, ?)",
                       {monthEnd, c.twoRowsOfOneKey ? 0 : 1});
        office.CloseDB();

        DBase upgraded;
        ASSERT_TRUE(upgraded.DBInit(settings())) << c.name;
        const QString sql = upgraded.engine() == Engine::PostgreSQL
                                ? "SELECT indexdef FROM pg_indexes WHERE schemaname = current_schema() "
                                  "AND indexname = 'ix_balance_accid_end_date_bal_type'"
                                : "SELECT sql FROM sqlite_master WHERE type = 'index' "
                                  "AND name = 'ix_balance_accid_end_date_bal_type'";
        const QString definition = upgraded.scalar(sql).toString();
        ASSERT_FALSE(definition.isEmpty()) << c.name;
        EXPECT_EQ(definition.contains("UNIQUE", Qt::CaseInsensitive), c.unique) << c.name << ": " << definition.toStdString();
        EXPECT_EQ(upgraded.scalar("SELECT count(*) FROM balance").toInt(), 2) << c.name;
        upgraded.CloseDB();
    }
}

} // namespace

namespace {

TEST_P(SchemaUpgradeTest, AnOlderFileGetsTheLinkOfFundRowsToTheirTrades)
{
    {
        DBase office;
        ASSERT_TRUE(office.DBInit(settings()));
        office.Execute("DROP INDEX ix_trans_fund_rows");
        office.Execute("ALTER TABLE trans DROP COLUMN cashofid");
        office.Execute("ALTER TABLE sysinfo DROP COLUMN fundrowslinked");
        office.Execute("INSERT INTO trans (id, acc_id, prod_id, typeoftrans, bsquant) VALUES (1, 5, 7, 8, 100)");
        office.CloseDB();
    }
    DBase upgraded;
    ASSERT_TRUE(upgraded.DBInit(settings()));
    // Unlinked until the one-time pass links it; the pass has not run.
    EXPECT_TRUE(upgraded.OpenRecordset("SELECT cashofid FROM trans WHERE id = 1")->ColsWithNull("cashofid").isNull());
    EXPECT_TRUE(upgraded.OpenRecordset("SELECT fundrowslinked FROM sysinfo")->ColsWithNull("fundrowslinked").isNull());
    const QString indexes = upgraded.engine() == Engine::PostgreSQL
                                ? "SELECT count(*) FROM pg_indexes WHERE schemaname = current_schema() AND indexname = ?"
                                : "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = ?";
    EXPECT_EQ(upgraded.scalar(indexes, {QStringLiteral("ix_trans_fund_rows")}).toInt(), 1);
    upgraded.Execute("UPDATE trans SET cashofid = ? WHERE id = 1", {42});
    EXPECT_EQ(upgraded.scalar("SELECT id FROM trans WHERE cashofid <> 0 AND cashofid = ?", {42}).toInt(), 1);
}

} // namespace

namespace {

TEST_P(SchemaUpgradeTest, AnOlderFilesWholeFontSizesReadAsPointsAndTakeFractions)
{
    for (const char* table : {"rptcntls", "rptcntlsdef"})
        declareAsBefore(QString::fromLatin1(table), "FontSize", "INTEGER", "integer");
    db().Execute("INSERT INTO rptcntls (RptID, ctltype, FontSize) VALUES (1, 0, 10)");
    db().Execute("INSERT INTO rptcntlsdef (RptID, ctltype, FontSize) VALUES (1, 0, 8)");
    db().CloseDB();

    DBase office;
    ASSERT_TRUE(office.DBInit(settings()));
    struct Case { const char* name; const char* table; double older; };
    const Case cases[] = {{"a report's control", "rptcntls", 10}, {"a factory copy's control", "rptcntlsdef", 8}};
    for (const Case& c : cases) {
        const QString table = QString::fromLatin1(c.table);
        EXPECT_EQ(office.scalar(QStringLiteral("SELECT FontSize FROM %1 WHERE RptID = 1").arg(table)).toDouble(), c.older)
            << c.name;
        office.Execute(QStringLiteral("UPDATE %1 SET FontSize = ? WHERE RptID = 1").arg(table), {9.75});
        EXPECT_EQ(office.scalar(QStringLiteral("SELECT FontSize FROM %1 WHERE RptID = 1").arg(table)).toDouble(), 9.75)
            << c.name;
    }
}

} // namespace

namespace {

// Documents and pictures come compressed already: the server stores them as
// they come, in a new office and, once it is opened, in one an older build
// made with the server's default compression.
TEST_P(SchemaUpgradeTest, BinaryColumnsAreStoredAsTheyComeOnTheServer)
{
    if (GetParam() != Engine::PostgreSQL)
        GTEST_SKIP() << "SQLite keeps a blob as it comes";
    const QString storage = QStringLiteral(
        "SELECT a.attstorage::text FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
        "WHERE c.relnamespace = (SELECT oid FROM pg_namespace WHERE nspname = current_schema()) "
        "AND c.relname = ? AND a.attname = ?");
    const QList<QVariantList> columns = {{QStringLiteral("refdocuments"), QStringLiteral("document")},
                                         {QStringLiteral("clients"), QStringLiteral("image")}};
    {
        DBase office;
        ASSERT_TRUE(office.DBInit(settings()));
        for (const QVariantList& c : columns) {
            EXPECT_EQ(office.scalar(storage, c).toString(), "e") << "a new office: " << c[0].toString().toStdString();
            office.Execute(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 SET STORAGE EXTENDED")
                               .arg(c[0].toString(), c[1].toString()));
        }
        office.CloseDB();
    }
    DBase upgraded;
    ASSERT_TRUE(upgraded.DBInit(settings()));
    for (const QVariantList& c : columns)
        EXPECT_EQ(upgraded.scalar(storage, c).toString(), "e") << "an older office: " << c[0].toString().toStdString();
}

} // namespace

namespace {

/// Every index of the office's database with its definition, by name.
QMap<QString, QString> storedIndexDefinitions(DBase& office)
{
    QMap<QString, QString> found;
    QSqlQuery q = office.run(office.engine() == Engine::PostgreSQL
                                 ? QStringLiteral("SELECT indexname, indexdef FROM pg_indexes "
                                                  "WHERE schemaname = current_schema()")
                                 : QStringLiteral("SELECT name, coalesce(sql, '') FROM sqlite_master WHERE type = 'index'"),
                             {}, true);
    while (q.next())
        found.insert(q.value(0).toString().toLower(), q.value(1).toString());
    return found;
}

/// That `office` holds the indexes `made`, each as it was made.
void expectIndexes(DBase& office, const QMap<QString, QString>& made)
{
    const QMap<QString, QString> upgraded = storedIndexDefinitions(office);
    EXPECT_EQ(QStringList(upgraded.keys()), QStringList(made.keys()));
    for (auto i = made.cbegin(); i != made.cend(); ++i)
        EXPECT_EQ(upgraded.value(i.key()).toStdString(), i.value().toStdString()) << i.key().toStdString();
}

// An office an earlier build left, with the indexes of the trades (account,
// product, account and date), the month-end values (account, account and
// month end), the prices and the splits (product) that it made on both
// engines, with the index of the lot every trade names, and without those
// gained since, ends with the indexes of a new office, no more and no
// fewer, each defined alike.
TEST_P(SchemaUpgradeTest, AnOlderFileEndsWithTheIndexesOfANewOffice)
{
    const QMap<QString, QString> made = storedIndexDefinitions(db());
    ASSERT_TRUE(made.contains(QStringLiteral("ix_trans_acc_id_transdate_prod_id_typeoftrans")));
    const bool sqlite = GetParam() == Engine::SQLite;
    struct Earlier { const char* name; const char* table; const char* columns; };
    const Earlier earlier[] = {{"ix_trans_accidx", "trans", "acc_id"}, {"ix_trans_prodidx", "trans", "prod_id"},
                               {"ix_trans_acct_date_idx", "trans", "acc_id, transdate"},
                               {"ix_balance_accid", "balance", "accid"},
                               {"ix_balance_accid_end_date", "balance", "accid, end_date"},
                               {"ix_price_prod_id", "price", "prod_id"}, {"ix_split_prod_id", "split", "prod_id"}};
    for (const Earlier& e : earlier) {
        // SQLite keeps them for the order they hand their rows out in.
        EXPECT_EQ(made.contains(QString::fromLatin1(e.name)), sqlite) << e.name;
        if (!sqlite)
            db().Execute(QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                             .arg(QLatin1String(e.name), QLatin1String(e.table), QLatin1String(e.columns)));
    }
    EXPECT_FALSE(made.contains(QStringLiteral("ix_trans_open_lots")));
    EXPECT_FALSE(made.contains(QStringLiteral("ix_trans_buyid")));
    makeOlderFile();
    db().CloseDB();

    DBase office;
    ASSERT_TRUE(office.DBInit(settings()));
    expectIndexes(office, made);
}

TEST_P(SchemaUpgradeTest, AnOlderFileGetsTheTablesItLackedAsANewOfficeHasThem)
{
    // Tables a later build added: an office an earlier build made, or a
    // backup of one restored, has none of them.
    const QMap<QString, QString> made = storedIndexDefinitions(db());
    for (const char* table : {"DocumentPermissions", "RSSFeeds"})
        db().Execute(QStringLiteral("DROP TABLE %1").arg(QLatin1String(table)));
    db().CloseDB();

    DBase office;
    ASSERT_TRUE(office.DBInit(settings()));
    expectIndexes(office, made);
    office.Execute(QStringLiteral("INSERT INTO DocumentPermissions (DocID, userid, Permissions) VALUES (?, ?, ?)"), {4, 2, 7});
    EXPECT_EQ(office.scalar(QStringLiteral("SELECT Permissions FROM DocumentPermissions WHERE DocID = 4")).toInt(), 7);
    office.Execute(QStringLiteral("INSERT INTO RSSFeeds (Title, URL, userid) VALUES (?, ?, ?)"),
                   {QStringLiteral("Markets"), QStringLiteral("https://example.org/feed"), 2});
    EXPECT_EQ(office.scalar(QStringLiteral("SELECT count(*) FROM RSSFeeds")).toInt(), 1);
}

} // namespace

namespace {

// A plain index whose keys lead those of another index of its table, over
// the same rows, serves no read the other does not and costs every write:
// the trades (rewritten by the thousand by a posting), the contacts (loaded
// by the ten thousand by an import), the month-end values (saved for every
// account at once), the prices (imported by the thousand) and the splits
// keep none, on either engine.
// A key of SQLite's indexes ends in the row's key; one of PostgreSQL's
// does not, and its carried columns are no keys.
TEST(OfficeSchema, NoIndexOfTheTradesContactsValuesPricesOrSplitsIsLedByAnotherOfTheirs)
{
    for (const Engine engine : {Engine::SQLite, Engine::PostgreSQL}) {
        const SqlDialect dialect(engine);
        const bool sqlite = engine == Engine::SQLite;
        for (const char* name : {"trans", "clients", "clntudf", "clntudf2", "balance", "price", "split"}) {
            const TableDef* table = Schema::office().table(QString::fromLatin1(name));
            ASSERT_NE(table, nullptr) << name;
            const auto keys = [&](const IndexDef& index) {
                QStringList k = index.columns;
                if (sqlite)
                    k << index.carried << table->key;
                else if (index.search)
                    k = k.mid(0, 1);
                return k;
            };
            for (const IndexDef& shorter : table->indexes)
                for (const IndexDef& longer : table->indexes) {
                    if (&shorter == &longer || shorter.unique || shorter.search != longer.search
                        || shorter.where != longer.where || dialect.createIndexSql(*table, shorter).isEmpty()
                        || dialect.createIndexSql(*table, longer).isEmpty())
                        continue;
                    const QStringList s = keys(shorter);
                    const QStringList l = keys(longer);
                    // Two alike are told once.
                    if (s.size() > l.size() || (s.size() == l.size() && &longer < &shorter))
                        continue;
                    bool leads = true;
                    for (qsizetype i = 0; i < s.size() && leads; ++i)
                        leads = s[i].compare(l[i], Qt::CaseInsensitive) == 0;
                    // Only where the longer holds at least what the shorter carries.
                    for (const QString& c : shorter.carried)
                        leads = leads && (l.contains(c, Qt::CaseInsensitive) || longer.carried.contains(c, Qt::CaseInsensitive));
                    EXPECT_FALSE(leads) << (sqlite ? "SQLite: " : "PostgreSQL: ") << shorter.name.toStdString()
                                        << " leads " << longer.name.toStdString();
                }
        }
    }
}

} // namespace
