/*
 * Checks the lists, products and bill number that an office starts with. ProgramContent registers
 * the subsystems' write steps with the shared OfficeContent registry, and the tests then run them
 * in three ways: directly in a transaction, through createDatabase, and through LoadSysInfo at
 * logon. The fixture reads the result back from the choices and products tables. The guard has to
 * be alive while content is written, since its destructor takes the steps out again.
 */
#include "billing/BillSave.h"
#include "billing/FactoryContent.h"
#include "contacts/FactoryContent.h"
#include "foundation/CodeLists.h"
#include "foundation/DbError.h"
#include "foundation/InvoiceType.h"
#include "foundation/OfficeContent.h"
#include "foundation/RecSet.h"
#include "foundation/Session.h"
#include "foundation/SysInfo.h"
#include "records/FactoryContent.h"
#include "shell/FactoryContent.h"
#include "support/DbFixture.h"
#include "support/ScriptedMessages.h"
#include "trading/CashOfTrade.h"
#include "trading/FactoryContent.h"
#include "trading/PortfolioCodes.h"
#include "trading/PortfolioLookups.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlQuery>

using namespace tavrell;
using namespace tavrell::test;

namespace {

/// The factory content of every subsystem, registered as the program's
/// install functions register it, for one test.
class ProgramContent {
public:
    ProgramContent()
    {
        add(QStringLiteral("shell"), &shell::writeFactoryContent);
        add(QStringLiteral("contacts"), &contacts::writeFactoryContent);
        add(QStringLiteral("trading"), &trading::writeFactoryContent);
        add(QStringLiteral("records"), &records::writeFactoryContent);
        add(QStringLiteral("billing"), &billing::writeFactoryContent);
    }
    // The registry outlives the test, so the steps are removed by name; left behind, they would
    // also run in later tests of the same process.
    ~ProgramContent()
    {
        for (const QString& name : m_names)
            OfficeContent::instance().remove(name);
    }
    // Two copies would hold the same names, and the first one destroyed would remove the steps
    // while the other still needs them.
    ProgramContent(const ProgramContent&) = delete;
    ProgramContent& operator=(const ProgramContent&) = delete;

private:
    // Goes through one place so that a registered name is also remembered for the destructor.
    void add(const QString& name, OfficeContent::Step step)
    {
        OfficeContent::instance().add(name, std::move(step));
        m_names << name;
    }
    QStringList m_names;
};

// The tags in choices that a new office has to fill. A list added to the factory content is
// covered by the loops over this array once its tag stands here.
const char* const everyList[] = {"persontypes", "projtypes", "projsubtypes", "acctypes", "invobj", "fundsbooks",
                                 "prodtypes", "indsecs", "rating1", "rating2", "projrelations", "accountrelations"};

// One row of the choices table: Descrpn, idx and Map.
struct Entry {
    QString text;
    int code = 0;
    // The meaning depends on the list: the base security type for "prodtypes", the five-digit
    // sector code for "indsecs", the category number from 1 for "rating1".
    qint32 map = 0;
};

// Reads an office back through plain queries. The helpers that take a DBase also serve offices
// opened by a test itself, not just the fixture's database.
class FactoryContentTest : public DbTest {
protected:
    QList<Entry> entries(DBase& db, const char* tag)
    {
        QList<Entry> out;
        // The order by idx matters: expectNewOfficeContent compares the position of an entry with
        // its code.
        QSqlQuery q = db.run(QStringLiteral("SELECT Descrpn, idx, Map FROM choices WHERE tag = ? ORDER BY idx"),
                             {QString::fromLatin1(tag)}, true);
        while (q.next())
            out.append({q.value(0).toString(), q.value(1).toInt(), q.value(2).toInt()});
        return out;
    }
    QList<Entry> entries(const char* tag) { return entries(db(), tag); }
    // Finds an entry by its exact text and gives no value when there is none, so a caller has to
    // test the result or rely on the entry being there.
    std::optional<Entry> entry(const char* tag, const QString& text)
    {
        for (const Entry& e : entries(tag))
            if (e.text == text)
                return e;
        return std::nullopt;
    }
    int count(const QString& sql, const QVariantList& params = {})
    {
        return db().scalar(sql, params).toInt();
    }
    /// Writes the factory content as the transaction that creates an office does.
    void writeContent(DBase& db)
    {
        // If a step throws, commit is not reached and the content written so far is not kept.
        DBase::Transaction tx(db);
        OfficeContent::instance().write(db);
        tx.commit();
    }
    /// What the office holds, every list and product counted.
    QString snapshot(DBase& db)
    {
        QStringList out;
        // Sorted, so that two snapshots of the same content are equal as text whatever order the
        // rows were stored in.
        QSqlQuery q = db.run(QStringLiteral("SELECT tag, Descrpn, idx, Map FROM choices ORDER BY tag, idx, Descrpn"), {},
                             true);
        while (q.next())
            out << QStringLiteral("%1/%2/%3/%4").arg(q.value(0).toString(), q.value(1).toString(),
                                                     q.value(2).toString(), q.value(3).toString());
        QSqlQuery p = db.run(QStringLiteral("SELECT symbol, secname FROM products ORDER BY symbol"), {}, true);
        while (p.next())
            out << p.value(0).toString() + u'/' + p.value(1).toString();
        out << billing::ProposedBillNumber(db);
        return out.join(u'\n');
    }
    /// Checks what a new office holds; `where` names the office.
    void expectNewOfficeContent(DBase& db, const char* where)
    {
        for (const char* tag : everyList) {
            const QList<Entry> list = entries(db, tag);
            EXPECT_GE(list.size(), 3) << where << ": " << tag;
            // Codes run from 1 without gaps: the third entry of a list has code 3.
            for (int i = 0; i < list.size(); ++i)
                EXPECT_EQ(list[i].code, i + 1) << where << ": " << tag << " " << list[i].text.toStdString();
        }
        const QVariant cash = db.scalar(QStringLiteral("SELECT id FROM products WHERE symbol = '***CASH***'"));
        // Returns from this helper alone, not from the calling test; it keeps the lines below from
        // comparing with an id that was not found.
        ASSERT_TRUE(cash.isValid()) << where;
        EXPECT_EQ(trading::GetCashFundId(db, 0), cash.toInt()) << where;
        trading::CashDebtIds ids;
        // Found needs more than the cash product: the debt product has to be there as well.
        EXPECT_EQ(trading::LoadCashDebtIds(db, ids), trading::CashDebtLookup::Found) << where;
        EXPECT_EQ(billing::ProposedBillNumber(db), billing::firstBillNumber()) << where;
    }

    // Collects the message texts, which the logon test prints when LoadSysInfo fails.
    ScriptedMessages messages;
};
TAVRELL_BOTH_ENGINES(FactoryContentTest);

TEST_P(FactoryContentTest, ANewOfficeHoldsEveryListTheCashProductAndTheFirstNumber)
{
    ProgramContent content;
    writeContent(db());
    expectNewOfficeContent(db(), "new office");

    const QStringList people = [&] {
        QStringList out;
        for (const Entry& e : entries("persontypes"))
            out << e.text;
        return out;
    }();
    EXPECT_TRUE(people.contains(QStringLiteral("Client"))) << people.join(u',').toStdString();
    EXPECT_TRUE(people.contains(QStringLiteral("Prospect"))) << people.join(u',').toStdString();

    // The product types a new user reaches for, each on the base type that
    // values it: a bond is fixed income, a fund carries its mix.
    using S = trading::SecurityType;
    struct Case {
        const char* type;
        S base;
    };
    const Case cases[] = {{"Stock", S::CommonStock},        {"Corporate Bond", S::CorporateBond},
                          {"Government Bond", S::Treasury}, {"Treasury Bill", S::Treasury},
                          {"CD", S::CD},                    {"Mortgage-Backed", S::Mortgage},
                          {"Mutual Fund", S::MutualFund},   {"Money Market", S::MoneyMarket},
                          {"Option", S::Option},            {"Cash", S::MoneyMarket},
                          {"Other", S::Other}};
    for (const Case& c : cases) {
        const auto e = entry("prodtypes", QString::fromLatin1(c.type));
        // Stops before the entry is dereferenced when the type is not in the list.
        ASSERT_TRUE(e.has_value()) << c.type;
        EXPECT_EQ(e->map, qint32(c.base)) << c.type;
    }
    // Created after the content is written, so that LoadProductTypes finds the entries.
    ChoiceCache cache(db());
    trading::LoadProductTypes(cache);
    // Follows the chain the program uses: the code in the list leads to the base type, and the
    // base type to the class.
    EXPECT_EQ(trading::GetSecyClass(trading::GetBaseSecyType(entry("prodtypes", "Corporate Bond")->code, cache)),
              trading::SecurityClass::FixedIncome);

    // The sectors: five-digit codes in their text and map, top entries and
    // one level below them.
    int top = 0, below = 0;
    // A code that is a multiple of 10,000 is a top entry. 71000 leaves 1000 on division, so
    // "Software (71000)" counts as below and is expected with an indent of three spaces.
    for (const Entry& e : entries("indsecs")) {
        EXPECT_TRUE(e.map >= 10000 && e.map <= 99999) << e.text.toStdString();
        EXPECT_TRUE(e.text.endsWith(QStringLiteral(" (%1)").arg(e.map))) << e.text.toStdString();
        (e.map % 10000 == 0 ? top : below) += 1;
    }
    EXPECT_GE(top, 5);
    EXPECT_GE(below, top);
    EXPECT_EQ(ChoiceCache::sectorIndent(entry("indsecs", "Software (71000)")->map), QStringLiteral("   "));

    // The first rating scale: the categories "A" to "H" in map and text.
    const QList<Entry> ratings = entries("rating1");
    // Has to hold before the loop, which uses the position in the list as an index into the
    // category letters.
    ASSERT_EQ(ratings.size(), trading::RiskCategoryCount);
    for (int k = 0; k < ratings.size(); ++k) {
        // The map counts from 1 while the letters count from 0: map 1 belongs to the text ending
        // in "(A)".
        EXPECT_EQ(ratings[k].map, k + 1) << ratings[k].text.toStdString();
        EXPECT_TRUE(ratings[k].text.endsWith(QStringLiteral("(%1)").arg(trading::riskCategoryLetters().at(k))))
            << ratings[k].text.toStdString();
    }

    // The cash product: a cash position priced at 1 in the "Cash" type.
    auto cash = db().OpenRecordset(QStringLiteral("SELECT * FROM products WHERE symbol = '***CASH***'"));
    EXPECT_EQ(cash->Cols(QStringLiteral("price")).value<Price>(), *Price::parse(QStringLiteral("1")));
    EXPECT_EQ(cash->Cols(QStringLiteral("prod_cat_asset")).toInt(), int(trading::AssetClass::Cash));
    // The product stores the code of the "Cash" entry in this office's list, not the base security
    // type.
    EXPECT_EQ(cash->Cols(QStringLiteral("prod_cat_sectype")).toInt(), entry("prodtypes", "Cash")->code);
}

TEST_P(FactoryContentTest, ANewOfficeIsCreatedWithItInOneGo)
{
    ProgramContent content;
    ConnectionSettings s = settings();
    QString schema;
    // The new office needs a place of its own: a separate file on SQLite, a separate schema in the
    // same database on PostgreSQL.
    if (GetParam() == Engine::SQLite) {
        s.path = tempPath(QStringLiteral("new-office.db"));
    } else {
        // 64 random bits written in hexadecimal keep runs that share a server apart. A schema name
        // cannot be bound as a parameter, so it is put into the statement as text.
        schema = QStringLiteral("t_new_%1").arg(QRandomGenerator::global()->generate64(), 0, 16);
        db().Execute(QStringLiteral("CREATE SCHEMA %1").arg(schema));
        s.schema = schema;
    }
    {
        DBase office;
        office.createDatabase(s);
        expectNewOfficeContent(office, "created office");
    }
    // A step that fails leaves no office behind (the file) and nothing
    // written (the server's database).
    OfficeContent::instance().add(QStringLiteral("failing"), [](DBase&) {
        // Stands for a subsystem that fails while the office is being created; the error has to
        // come out of createDatabase.
        throw DbError(DbError::Kind::Other, QStringLiteral("no room"));
    });
    // Copies the working settings and changes the location alone, so the failure can be put down
    // to the added step.
    ConnectionSettings failing = s;
    if (GetParam() == Engine::SQLite) {
        failing.path = tempPath(QStringLiteral("failed-office.db"));
    } else {
        failing.schema = schema + QStringLiteral("_f");
        db().Execute(QStringLiteral("CREATE SCHEMA %1").arg(failing.schema));
    }
    {
        DBase office;
        EXPECT_THROW(office.createDatabase(failing), DbError);
    }
    // This step was added directly and ProgramContent does not know its name, so it has to be
    // removed here or later writes of the content would fail.
    OfficeContent::instance().remove(QStringLiteral("failing"));
    if (GetParam() == Engine::SQLite) {
        EXPECT_FALSE(QFileInfo::exists(failing.path));
    } else {
        // The test made the schema itself, so the schema remains; what must be absent are tables
        // inside it.
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM information_schema.tables WHERE table_schema = ?"),
                        {failing.schema}),
                  0);
        // CASCADE is needed because the first schema holds the tables of the office that was
        // created.
        for (const QString& name : {schema, failing.schema})
            db().Execute(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(name));
    }
}

TEST_P(FactoryContentTest, AnExistingOfficeGetsWhatItLacksAndKeepsWhatItHas)
{
    // The office's own: one person type, its own cash product, its own numbering.
    db().Execute(QStringLiteral("INSERT INTO choices (tag, Descrpn, idx, Map) VALUES ('persontypes', 'Member', 4, 0)"));
    db().Execute(QStringLiteral("INSERT INTO products (symbol, secname) VALUES ('***CASH***', 'Office cash')"));
    db().Execute(QStringLiteral("UPDATE sysinfo SET invnum = 'X-7'"));
    ProgramContent content;
    writeContent(db());

    // A list that already has an entry is left alone as a whole: "Member" stays the one person
    // type, and no factory entries are mixed in.
    ASSERT_EQ(entries("persontypes").size(), 1);
    EXPECT_EQ(entries("persontypes").front().text, QStringLiteral("Member"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM products WHERE symbol = '***CASH***'")), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT secname FROM products WHERE symbol = '***CASH***'")).toString(),
              QStringLiteral("Office cash"));
    EXPECT_EQ(billing::ProposedBillNumber(db()), QStringLiteral("X-7"));
    for (const char* tag : everyList)
        EXPECT_FALSE(entries(tag).isEmpty()) << tag;
    // Products are filled in one by one: the office had cash but no debt product, so debt is added
    // beside its own cash.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM products WHERE symbol = '***DEBT***'")), 1);

    // Again: nothing more.
    const QString before = snapshot(db());
    // The content is written again at later logons, so a second run must add no duplicates and
    // must not move the bill number on.
    writeContent(db());
    EXPECT_EQ(snapshot(db()), before);
}

TEST_P(FactoryContentTest, AnOfficeWithBillsButNoProposalIsProposedTheNumberAfterItsLast)
{
    const char* insert = "INSERT INTO invoice (accid, type, INumber, date) VALUES (1, ?, ?, ?)";
    // The number to continue from: 0041 is read as 41, and the next is proposed as INV-42, without
    // the leading zeros.
    db().Execute(QString::fromLatin1(insert), {int(InvoiceType::Invoice), QStringLiteral("INV-0041"), QDate(2026, 1, 5)});
    // Dated after the invoice on purpose. Neither this estimate nor the payment without a number
    // below may become the basis of the proposal.
    db().Execute(QString::fromLatin1(insert), {int(InvoiceType::Estimate), QStringLiteral("EST-9"), QDate(2026, 1, 6)});
    db().Execute(QString::fromLatin1(insert), {int(InvoiceType::Payment), QString(), QDate(2026, 1, 7)});
    ProgramContent content;
    writeContent(db());
    EXPECT_EQ(billing::ProposedBillNumber(db()), QStringLiteral("INV-42"));
}

TEST_P(FactoryContentTest, TheLogonAddsWhatAnOlderOfficeLacks)
{
    // The office was made before any factory content existed.
    ASSERT_TRUE(entries("persontypes").isEmpty());
    ProgramContent content;
    Session session;
    std::unique_ptr<RecSet> sysinfo;
    // The test does not call writeContent; the logon itself has to run the registered steps.
    ASSERT_TRUE(LoadSysInfo(db(), session, sysinfo)) << messages.texts().join(u'|').toStdString();
    expectNewOfficeContent(db(), "older office after logon");
}

} // namespace
