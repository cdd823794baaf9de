// The record loaders of report runs, on both engines: owners, chosen items,
// user-field rows, look-ups made once per run, the kept cursors.
#include "OfficeDictionary.h"
#include "catalog/FieldMap.h"
#include "catalog/RptContainer.h"
#include "foundation/DBase.h"
#include "foundation/FieldFormat.h"
#include "foundation/RecSet.h"
#include "reports/model/ReportFieldMaps.h"
#include "reports/render/RecordCopy.h"
#include "reports/render/RecordLoaders.h"
#include "support/DbFixture.h"

#include <QMap>
#include <QSet>
#include <functional>

using namespace tavrell;
using namespace tavrell::reports;
using namespace tavrell::test;
using tavrell::catalog::RptContainer;

namespace {

// Seeds four contacts before each test: two of owner 5, one of owner 6 and one of owner 0. A test
// adds the rows it needs, chooses columns on a container and passes it to a loader with a
// context(). Limiting the context to owner 5 leaves Ada and Bob visible, so rows hung on Cy are
// the ones that must stay out.
class RecordLoadersTest : public DbTest {
protected:
    bench::OfficeDictionary office;
    ReportFieldMaps maps;
    qint32 ada = 0;   // owner 5, with a user-field row
    qint32 bob = 0;   // owner 5, without one
    qint32 cy = 0;    // owner 6
    qint32 shared = 0; // owner 0
    QStringList notes;

    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or a failed ASSERT in the base SetUp() returns from that function alone. Without
        // this check the inserts below would go on with a database that may not be there.
        if (IsSkipped() || HasFatalFailure())
            return;
        maps.build(office.dd, office.sources);
        ada = contact("Ada", 5);
        bob = contact("Bob", 5);
        cy = contact("Cy", 6);
        shared = contact("Shared", 0);
        // Ada alone gets a clntudf row, with her own id as its key; the user-field checks rest on
        // Bob and Cy having none.
        db().Execute("INSERT INTO clntudf (id, udf4) VALUES (?, 'Ace')", {ada});
    }
    qint32 contact(const char* name, int owner)
    {
        return qint32(db().insertReturningKey("INSERT INTO clients (userid, Name, HAddress, HCity, HState, HZip) "
                                              "VALUES (?, ?, '1 Main', 'Town', 'ST', '00001')",
                                              {owner, QString::fromLatin1(name)}));
    }
    qint32 file(int intype, qint32 owner, const char* number)
    {
        // intype tells the kinds apart in the one table: 1 is read back as a project, 2 as an
        // account, 3 as a billing account. Type starts as 1 here, so a test on retainer books has
        // to set its own.
        return qint32(db().insertReturningKey("INSERT INTO files (intype, ownerid, accnum, Type) VALUES (?, ?, ?, 1)",
                                              {intype, owner, QString::fromLatin1(number)}));
    }
    RecordLoaderContext context(const Visibility& visibility = Visibility::everyone(), qint32 userId = 0)
    {
        // The database and the maps are borrowed by pointer and the note callback holds this, so a
        // context must not outlive its test. userId 0 runs the report for all users; another id
        // narrows it to that owner's contacts.
        return {.db = &db(),
                .maps = &maps,
                .visibility = visibility,
                .userId = userId,
                .employeeName = [](int id) { return id == 0 ? QStringLiteral("All Users") : QStringLiteral("User %1").arg(id); },
                .note = [this](const QString& message) { notes << message; }};
    }
    static void columns(RptContainer& rc, std::initializer_list<const char*> names)
    {
        for (const char* c : names)
            rc.AddField(QString::fromLatin1(c));
    }
    /// The rows' values of `column`, keyed by the rows' values of `key`.
    static QMap<QString, QString> byKey(RptContainer& rc, const char* key, const char* column)
    {
        // Rows with the same key fold into one entry that keeps the last value, so a check for
        // doubled rows needs RecordCount() as well. QMap returns its keys sorted, which makes the
        // load order irrelevant. The walk leaves the container at its end.
        QMap<QString, QString> values;
        for (rc.MoveFirst(); !rc.eof(); rc.MoveNext())
            values.insert(rc.Cols(QString::fromLatin1(key)).toString(), rc.Cols(QString::fromLatin1(column)).toString());
        return values;
    }
};
TAVRELL_BOTH_ENGINES(RecordLoadersTest);

TEST_P(RecordLoadersTest, ContactsOfTheRunsOwners)
{
    struct Case { const char* name; Visibility visibility; qint32 userId; QList<qint32> ids; QStringList expected; };
    // An empty id list means that no choice was made, not that no contact is wanted. The limits
    // add up: a contact must be visible, belong to the user of the run if one is set, and be among
    // the chosen ids if there are any. So {bob, cy} seen by 5 gives Bob. Shared, with owner 0,
    // shows up under everyone() but not under owners({5}).
    const Case cases[] = {
        {"sees all, all users", Visibility::everyone(), 0, {}, {"Ada", "Bob", "Cy", "Shared"}},
        {"sees 5, all users", Visibility::owners({5}), 0, {}, {"Ada", "Bob"}},
        {"sees all, run for 6", Visibility::everyone(), 6, {}, {"Cy"}},
        {"sees 5, run for 6", Visibility::owners({5}), 6, {}, {}},
        {"chosen, one not visible", Visibility::owners({5}), 0, {bob, cy}, {"Bob"}},
        {"chosen, none visible", Visibility::owners({5}), 0, {cy, shared}, {}},
    };
    for (const Case& c : cases) {
        RptContainer rc;
        columns(rc, {"clientswithaddresses.Name"});
        const bool added = LoadContactsData(rc, c.ids, context(c.visibility, c.userId));
        QStringList names = byKey(rc, "clientswithaddresses.Name", "clientswithaddresses.Name").keys();
        EXPECT_EQ(names, c.expected) << c.name;
        EXPECT_EQ(added, !c.expected.isEmpty()) << c.name;
        // Three cursors stay with the container although a single column is asked for, so the
        // number does not follow the columns. A load without rows must leave none behind.
        EXPECT_EQ(rc.RSCount(), added ? 3 : 0) << c.name << ": cursors are kept only for rows";
    }
}

TEST_P(RecordLoadersTest, ContactWithoutUserFieldRowShowsNoneOfAnothers)
{
    RptContainer rc;
    columns(rc, {"clientswithaddresses.Name", "clientswithaddresses.citystatezip", "clntudf.udf4",
                 "clientswithaddresses.udfs1", "clientswithaddresses.udfs2"});
    // Contacts with and without a clntudf row go through one load. Where the look-up finds
    // nothing, the fields have to be empty; otherwise Bob or Cy would show the Ace read for Ada.
    ASSERT_TRUE(LoadContactsData(rc, {ada, bob, cy}, context()));
    EXPECT_EQ(rc.RecordCount(), 3);
    const auto nickname = byKey(rc, "clientswithaddresses.Name", "clntudf.udf4");
    const auto block = byKey(rc, "clientswithaddresses.Name", "clientswithaddresses.udfs1");
    const auto secondBlock = byKey(rc, "clientswithaddresses.Name", "clientswithaddresses.udfs2");
    EXPECT_EQ(nickname.value("Ada"), "Ace");
    EXPECT_TRUE(block.value("Ada").contains(QStringLiteral("Nickname:  Ace"))) << block.value("Ada").toStdString();
    for (const char* other : {"Bob", "Cy"}) {
        EXPECT_EQ(nickname.value(other), "") << other;
        EXPECT_EQ(block.value(other), "") << other;
    }
    // The second table defines no fields: an empty block.
    EXPECT_EQ(secondBlock.value("Ada"), "");
    EXPECT_EQ(byKey(rc, "clientswithaddresses.Name", "clientswithaddresses.citystatezip").value("Ada"), "Town, ST 00001");
    EXPECT_TRUE(notes.isEmpty()) << notes.join('\n').toStdString();
}

TEST_P(RecordLoadersTest, SecondReportOfTheKindReadsTheKeptRows)
{
    RptContainer rc;
    columns(rc, {"clientswithaddresses.Name", "clntudf.udf4"});
    ASSERT_TRUE(LoadContactsData(rc, {}, context()));
    const auto before = byKey(rc, "clientswithaddresses.Name", "clntudf.udf4");
    // Whatever the tables hold now, the kept cursors answer.
    db().Execute("DELETE FROM clients");
    db().Execute("DELETE FROM clntudf");
    // Reset() readies the container for another report but leaves the kept cursors in place. If it
    // dropped them, the second load would query the emptied tables and return false.
    rc.Reset();
    columns(rc, {"clientswithaddresses.Name", "clntudf.udf4"});
    ASSERT_TRUE(LoadContactsData(rc, {}, context()));
    EXPECT_EQ(byKey(rc, "clientswithaddresses.Name", "clntudf.udf4"), before);
    // Guards the comparison above, which two empty maps would pass as well.
    EXPECT_EQ(before.value("Ada"), "Ace");
}

TEST_P(RecordLoadersTest, RecordKindsUnderTheirContact)
{
    // Several tables get a row under Cy beside those under Ada or Bob. Every load of this test
    // runs with owner 5 visible, so Cy's rows must be missing from the results.
    const qint32 project = file(1, ada, "P-1");
    const qint32 account = file(2, ada, "A-1");
    const qint32 otherAccount = file(2, cy, "A-2");
    const qint32 billing = file(3, bob, "B-1");
    constexpr int book = 9077; // a retainer-book code no row has as id
    // file() stored Type 1. The retainer-book case below finds B-1 through this value, while the
    // case after it takes the same number as a file id and must find nothing.
    db().Execute("UPDATE files SET Type = ? WHERE id = ?", {book, billing});
    const qint32 product = qint32(db().insertReturningKey("INSERT INTO products (symbol) VALUES ('ACME')", {}));
    // The userid of the entry points the other way from the owner of its contact: Ada's row has 6,
    // Cy's has 5. Expecting "called" and not "wrote" shows that the contact's owner decides what
    // is visible.
    db().Execute("INSERT INTO history (client_id, theText, userid) VALUES (?, 'called', 6), (?, 'wrote', 5)", {ada, cy});
    // Status 100 is the cut-off: of Ada's two reminders the one at 0 is loaded and the one at 100
    // is left out.
    db().Execute("INSERT INTO reminder (client_id, theText, status) VALUES (?, 'open', 0), (?, 'done', 100), "
                 "(?, 'other', 0)", {ada, ada, cy});
    // Documents of projects and accounts share this table, and accid alone links them. A load for
    // accounts with no ids chosen must therefore leave out plan.pdf, whose file is a project.
    db().Execute("INSERT INTO reldocs (accid, attach) VALUES (?, 'plan.pdf'), (?, 'form.pdf')", {project, account});
    db().Execute("INSERT INTO relpple (accid, clientid, thetext) VALUES (?, ?, 'spouse'), (?, ?, 'hidden')",
                 {account, bob, project, cy});
    db().Execute("INSERT INTO trans (acc_id, prod_id, typeoftrans) VALUES (?, ?, 0), (?, ?, 0), (?, ?, 0)",
                 {account, product, account, product, otherAccount, product});
    db().Execute("INSERT INTO balance (accid, bal_type) VALUES (?, 0), (?, 0)", {account, otherAccount});
    // Two prices for the one product: an audit trail that joined the price rows would turn Ada's
    // two trades into four rows.
    db().Execute("INSERT INTO price (prod_id, factor) VALUES (?, 1), (?, 1)", {product, product});
    db().Execute("INSERT INTO acctudf (id, udf1) VALUES (?, 'x')", {account});

    using Loader = std::function<bool(RptContainer&, const RecordLoaderContext&)>;
    struct Case {
        const char* name;
        Loader load;
        QList<const char*> columns;
        const char* key;
        const char* value;
        QMap<QString, QString> expected; // key -> value, every row
    };
    const QList<qint32> projects{project};
    const QList<qint32> accounts{account};
    const Case cases[] = {
        {"history of the visible contacts", [&](auto& rc, auto& c) { return LoadHistoryData(rc, {}, c); },
         {"clients.Name", "history.theText"}, "history.theText", "clients.Name", {{"called", "Ada"}}},
        {"commitments below 100", [&](auto& rc, auto& c) { return LoadRemindersData(rc, {}, c); },
         {"clients.Name", "reminder.theText"}, "reminder.theText", "clients.Name", {{"open", "Ada"}}},
        {"documents of projects carry the project", [&](auto& rc, auto& c) {
             return LoadRelatedData(rc, projects, "projects", "reldocs", c); },
         {"projects.accnum", "reldocs.attach"}, "reldocs.attach", "projects.accnum", {{"plan.pdf", "P-1"}}},
        {"documents of accounts carry the account", [&](auto& rc, auto& c) {
             return LoadRelatedData(rc, {}, "accounts", "reldocs", c); },
         {"accounts.accnum", "reldocs.attach"}, "reldocs.attach", "accounts.accnum", {{"form.pdf", "A-1"}}},
        {"related contact by name", [&](auto& rc, auto& c) {
             // The rows sit in relpple but are asked for, and addressed in the columns, as
             // relppleaccounts. The clientid column comes back as the contact's name, Bob, instead
             // of the stored number.
             return LoadRelatedData(rc, accounts, "accounts", "relppleaccounts", c); },
         {"relppleaccounts.clientid", "relppleaccounts.thetext"}, "relppleaccounts.thetext",
         "relppleaccounts.clientid", {{"spouse", "Bob"}}},
        {"audit trail: one row per trade, symbols", [&](auto& rc, auto& c) {
             return LoadAuditTrailData(rc, {}, c); },
         {"trans.id", "trans.prod_id", "accounts.accnum"}, "trans.id", "trans.prod_id", {}},
        {"balance history of visible accounts", [&](auto& rc, auto& c) { return LoadBalanceHistoryData(rc, {}, c); },
         {"accounts.accnum", "balance.bal_type"}, "accounts.accnum", "balance.bal_type", {{"A-1", "0"}}},
        {"accounts with their user fields", [&](auto& rc, auto& c) { return LoadAccountsData(rc, {}, c); },
         {"accounts.accnum", "clients.Name"}, "accounts.accnum", "clients.Name", {{"A-1", "Ada"}}},
        {"projects", [&](auto& rc, auto& c) { return LoadProjectsData(rc, {}, c); },
         {"projects.accnum", "clients.Name"}, "projects.accnum", "clients.Name", {{"P-1", "Ada"}}},
        {"retainer book by its code", [&](auto& rc, auto& c) { return LoadBillingAccountsData(rc, {book}, true, c); },
         {"billing.accnum", "clients.Name"}, "billing.accnum", "clients.Name", {{"B-1", "Bob"}}},
        {"the same code as a billing account id", [&](auto& rc, auto& c) {
             // With false the list holds file ids. No file here has the id 9077, so the load
             // returns no row.
             return LoadBillingAccountsData(rc, {book}, false, c); },
         {"billing.accnum"}, "billing.accnum", "billing.accnum", {}},
        {"products of every user", [&](auto& rc, auto& c) { return LoadProductsData(rc, {}, c); },
         {"products.symbol"}, "products.symbol", "products.symbol", {{"ACME", "ACME"}}},
    };
    for (const Case& c : cases) {
        RptContainer rc;
        for (const char* column : c.columns)
            rc.AddField(QString::fromLatin1(column));
        // Without this a note from an earlier case would be charged to the current one.
        notes.clear();
        const bool added = c.load(rc, context(Visibility::owners({5})));
        // The case is recognised by how its name begins. Under another name it would reach the
        // general checks, where two rows against an empty map fail.
        if (QByteArray(c.name).startsWith("audit")) {
            // Ada's two trades, the symbol made for each; Cy's account is not visible.
            EXPECT_EQ(rc.RecordCount(), 2) << c.name;
            for (rc.MoveFirst(); !rc.eof(); rc.MoveNext())
                EXPECT_EQ(rc.Cols(QStringLiteral("trans.prod_id")).toString(), "ACME") << c.name;
            continue;
        }
        EXPECT_EQ(byKey(rc, c.key, c.value), c.expected) << c.name;
        // byKey() folds rows with equal keys, so a row returned twice would be noticed here and
        // not above.
        EXPECT_EQ(rc.RecordCount(), c.expected.size()) << c.name;
        EXPECT_EQ(added, !c.expected.isEmpty()) << c.name;
        EXPECT_TRUE(notes.isEmpty()) << c.name << ": " << notes.join('\n').toStdString();
    }
}

// A billing account whose book was never chosen (its Type left empty, as
// accounts written outside the billing view have it) shows "Unspecified" in
// the view: the "Unspecified" book of a retainer-book run lists it beside
// those saved with code 0, and no other book does.
TEST_P(RecordLoadersTest, TheUnspecifiedRetainerBookHoldsTheAccountsWithoutABook)
{
    // Three billing accounts with NULL, 0 and 2 as their book. Their contacts both belong to owner
    // 5, so visibility plays no part and the book alone decides.
    db().Execute("INSERT INTO files (intype, ownerid, accnum, Type) VALUES (3, ?, 'B-none', NULL), "
                 "(3, ?, 'B-zero', 0), (3, ?, 'B-two', 2)",
                 {ada, bob, bob});
    // Book 0 takes in NULL as well as 0, book 2 just its own account, and 7 matches none. The
    // names stand in sorted order because they are compared with the keys of a QMap.
    const struct {
        QList<qint32> books;
        QStringList accounts;
    } cases[] = {
        {{0}, {"B-none", "B-zero"}},
        {{2}, {"B-two"}},
        {{0, 2}, {"B-none", "B-two", "B-zero"}},
        {{7}, {}},
    };
    for (const auto& c : cases) {
        RptContainer rc;
        columns(rc, {"billing.accnum", "billing.Type"});
        EXPECT_EQ(LoadBillingAccountsData(rc, c.books, true, context(Visibility::owners({5}))), !c.accounts.isEmpty());
        EXPECT_EQ(byKey(rc, "billing.accnum", "billing.accnum").keys(), c.accounts) << c.books.size();
        // The report groups by the book: both stand under the one "Unspecified".
        QSet<QString> books;
        for (rc.MoveFirst(); !rc.eof(); rc.MoveNext()) {
            const QVariant book = rc.Cols(QStringLiteral("billing.Type"));
            // The type name is part of the entry because values of different types can print
            // alike, such as a number 0 and the text 0, and would then pass as one. B-two is left
            // out, as it belongs to another book.
            if (rc.Cols(QStringLiteral("billing.accnum")).toString() != QLatin1String("B-two"))
                books << QString::fromLatin1(book.metaType().name()) + u' ' + book.toString();
        }
        EXPECT_LE(books.size(), 1) << books.values().join(u',').toStdString();
    }
    // Taken as billing account ids, 0 is no account at all.
    RptContainer rc;
    columns(rc, {"billing.accnum"});
    EXPECT_FALSE(LoadBillingAccountsData(rc, {0}, false, context(Visibility::owners({5}))));
}

TEST_P(RecordLoadersTest, PriceHistoryRepeatsTheProduct)
{
    const qint32 acme = qint32(db().insertReturningKey("INSERT INTO products (symbol) VALUES ('ACME')", {}));
    const qint32 bolt = qint32(db().insertReturningKey("INSERT INTO products (symbol) VALUES ('BOLT')", {}));
    const qint32 cog = qint32(db().insertReturningKey("INSERT INTO products (symbol) VALUES ('COG')", {}));
    const QVariant ten = QVariant::fromValue(*Price::parse(QStringLiteral("10")));
    // ACME has two prices, BOLT one, and COG one that is not asked for. Three rows are due, one
    // for each price of the chosen products, with the symbol repeated on ACME's second.
    db().Execute("INSERT INTO price (prod_id, price, factor) VALUES (?, ?, 0.5), (?, ?, 1), (?, ?, 1), (?, ?, 1)",
                 {acme, ten, acme, ten, bolt, ten, cog, ten});
    RptContainer rc;
    columns(rc, {"products.symbol", "price.factor"});
    ASSERT_TRUE(LoadProductDetailData(rc, {acme, bolt}, QStringLiteral("price"), context(Visibility::owners({5}))));
    QStringList symbols;
    for (rc.MoveFirst(); !rc.eof(); rc.MoveNext())
        symbols << rc.Cols(QStringLiteral("products.symbol")).toString();
    symbols.sort();
    EXPECT_EQ(symbols, QStringList({"ACME", "ACME", "BOLT"}));
    EXPECT_THROW(LoadProductDetailData(rc, {}, QStringLiteral("clients; --"), context()), std::exception);
}

TEST_P(RecordLoadersTest, FailingColumnIsReportedOncePerRun)
{
    const qint32 project = file(1, ada, "P-1");
    for (int batch = 0; batch < 10; ++batch) {
        QStringList values;
        QVariantList rows;
        for (int i = 0; i < 100; ++i) {
            values << QStringLiteral("(?, ?)");
            rows << project << QStringLiteral("doc %1").arg(batch * 100 + i);
        }
        db().Execute(QStringLiteral("INSERT INTO reldocs (accid, attach) VALUES ") + values.join(u','), rows);
    }
    // A budget sum is no look-up these loaders make.
    maps.map(QStringLiteral("reldocs"))->AddField(QStringLiteral("accid"), QStringLiteral("Probe"), FieldType::BillingTotal);
    RptContainer rc;
    columns(rc, {"reldocs.attach", "reldocs.accid"});
    ASSERT_TRUE(LoadRelatedData(rc, {project}, QStringLiteral("projects"), QStringLiteral("reldocs"), context()));
    EXPECT_EQ(rc.RecordCount(), 1000);
    // The added field fails on each of the 1000 rows, yet the run must tell of it once and still
    // deliver all the rows.
    ASSERT_EQ(notes.size(), 1) << notes.join('\n').toStdString();
    EXPECT_TRUE(notes.first().contains(QStringLiteral("reldocs.accid"))) << notes.first().toStdString();
    rc.MoveFirst();
    EXPECT_TRUE(rc.Cols(QStringLiteral("reldocs.attach")).toString().startsWith(QStringLiteral("doc ")))
        << "the rest of the row is copied";
}

TEST_P(RecordLoadersTest, AccountDescriptionsOnceEachAndPositionKept)
{
    for (const char* number : {"100", "100", "200"})
        file(2, ada, number);
    // The aliases run table and column together without a dot, which is the form the function
    // looks its columns up by.
    auto rs = db().OpenRecordset(
        "SELECT accnum AS accountsaccnum, title AS accountstitle FROM files WHERE intype = 2 ORDER BY id");
    rs->MoveFirst();
    rs->MoveNext();
    // The second 100 is dropped, and nothing follows the commas because file() sets no title. To
    // reach 200 the function has to move the cursor, hence the check that it is back on row 1,
    // counted from 0.
    EXPECT_EQ(GetAccountDescriptions(*rs), QStringLiteral("100,\r\n200,\r\n"));
    EXPECT_EQ(rs->AbsolutePosition(), 1);
}

TEST_P(RecordLoadersTest, BudgetSumsOfTheRowsWindow)
{
    const qint32 billingAccount = file(3, ada, "B-1");
    const auto money = [](const char* text) { return QVariant::fromValue(*Currency::parse(QString::fromLatin1(text))); };
    // Type 0 is time, 3 an expense; billable 0 is billable; iid marks a billed charge.
    db().Execute("INSERT INTO charges (accid, Type, total, date, billable, iid, userid) VALUES "
                 "(?, 0, ?, ?, 0, 7, 5), (?, 3, ?, ?, 0, 0, 5), (?, 0, ?, ?, 0, 7, 5)",
                 {billingAccount, money("10"), QDate(2026, 3, 2), billingAccount, money("0.5"), QDate(2026, 3, 3),
                  billingAccount, money("100"), QDate(2025, 1, 1)});
    struct Case { const char* field; QVariant start; QVariant end; const char* expected; };
    // The first digit picks by billing and the second by kind, with 0 for no restriction. Field 00
    // adds 10, 0.5 and 100 to 110.5; 30 leaves out the unbilled 0.5 and gives 110, or 10 once the
    // window of March 2026 drops the charge of 2025.
    const Case cases[] = {
        {"30", QDate(2026, 3, 1), QDate(2026, 3, 31), "10"},  // billed, in the window
        {"02", QString(), QString(), "0.5"},                  // all expenses, no bounds
        {"00", QString(), QString(), "110.5"},
        {"30", QString(), QString(), "110"},
    };
    RecordObjects objects;
    // The sum is handed over by hand because the test copies a single record itself instead of
    // calling a loader. A BillingTotal field needs this look-up.
    objects.budgetSum = ChargeBudgetSums(db());
    catalog::FieldMap budget;
    budget.TableName = QStringLiteral("budgets");
    budget.setTableAlias(QStringLiteral("accbudgets"));
    for (const char* f : {"00", "02", "30"})
        budget.AddField(QString::fromLatin1(f), QStringLiteral("Actual"), FieldType::BillingTotal);
    for (const Case& c : cases) {
        auto rs = db().OpenRecordset("SELECT ? AS accbudgetsparentid, ? AS accbudgetsstart, ? AS accbudgetsend",
                                     {billingAccount, c.start, c.end});
        RptContainer rc;
        rc.AddField(QStringLiteral("accbudgets.") + QString::fromLatin1(c.field));
        // AssignRecordToContainer() writes into the current row, so one has to be added first. The
        // container has one column, which is why the check can read Cols(0).
        rc.AddNew();
        AssignRecordToContainer(budget, rc, *rs, &objects);
        EXPECT_EQ(rc.Cols(0).value<Currency>().toString(), Currency::parse(QString::fromLatin1(c.expected))->toString())
            << c.field << " " << c.start.toString().toStdString();
    }
}

} // namespace

