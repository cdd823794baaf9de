/*
 * Fills an office database with rows, runs OfficeEmptying::empty on it and checks which rows are
 * gone, which stay and how new rows are numbered. addRow builds its INSERT from the schema, so a
 * test need not know a table's columns, and rows counts what is left. The first tests cover the
 * whole list of tables, then the refusals, failures and stops that must lose no row. The later
 * ones cover what kept tables still say about deleted records; they remember a key, empty the
 * office, then add a row that must get the same key, since a leftover link would then name the
 * wrong record.
 */
#include "foundation/DBase.h"
#include "foundation/SqlDialect.h"
#include "foundation/OptionCatalogue.h"
#include "foundation/Options.h"
#include "setup/ChangeTracking.h"
#include "shell/RecentLists.h"
#include "support/DbFixture.h"
#include "support/QtPrinters.h"
#include "trading/ModelTargets.h"
#include "vornick/OfficeEmptying.h"
#include "vornick/OfficeFile.h"

#include <QDateTime>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::test;
using namespace tavrell::vornick;

namespace {

/// An office with rows in the tables emptying clears and in the tables it keeps.
class OfficeEmptyingTest : public DbTest {
protected:
    /// Writes a row into `table` with a value for every column that needs
    /// one; the key the database gave it.
    qint64 addRow(const QString& table)
    {
        const TableDef* def = db().schema().table(table);
        EXPECT_NE(def, nullptr) << table.toStdString();
        QStringList columns;
        QVariantList values;
        for (const ColumnDef& c : def->columns) {
            // A key the database generates stays out of the INSERT, so that the number comes from
            // the generator; the tests on restarted numbering depend on it.
            if (c.name.compare(def->key, Qt::CaseInsensitive) == 0 && def->autoKey())
                continue;
            // Nullable columns are left out, except when nothing has been listed yet: a table
            // whose columns may all be null still needs one column for the INSERT to be valid.
            if (!c.notNull && !columns.isEmpty())
                continue;
            columns << c.name;
            if (c.name.compare(def->key, Qt::CaseInsensitive) == 0) {
                // Keys the database does not generate come from one counter shared by all tables,
                // so two rows added to the same table never clash: the first gets 1, the next 2,
                // whichever tables they go to.
                values << ++m_nextKey;
                continue;
            }
            // The values only have to fit the column type. Numeric and other remaining types get
            // 1, so a link column that may not be null holds 1 rather than 0.
            switch (c.type) {
            case ColumnType::Text:
            case ColumnType::Memo: values << QStringLiteral("x"); break;
            case ColumnType::Date: values << QDateTime(QDate(2026, 1, 2), QTime(9, 0)); break;
            case ColumnType::Binary: values << QByteArray("x"); break;
            case ColumnType::Boolean: values << false; break;
            default: values << 1; break;
            }
        }
        // One placeholder per column, in the order the values were collected. Three columns give
        // "?,?,?"; the values are bound, and only the table and column names are put into the
        // text.
        QStringList marks;
        for (qsizetype i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        const QString sql =
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns.join(u','), marks.join(u','));
        if (def->autoKey())
            return db().insertReturningKey(sql, values, def->key);
        // Without a generated key there is none to read back, so the caller gets 0 and must not
        // use it as a record number.
        db().Execute(sql, values);
        return 0;
    }
    // Last key handed out by addRow for tables without a generated key. It starts at 0 for each
    // test, as googletest builds a new fixture object every time.
    int m_nextKey = 0;
    int rows(const QString& table) { return db().scalar(QStringLiteral("SELECT count(*) FROM %1").arg(table)).toInt(); }
};

} // namespace

TEST_P(OfficeEmptyingTest, BusinessDataGoesAndUsersSettingsCodesAndReportsStay)
{
    const QStringList kept = {"users", "options", "choices", "sysinfo", "reports", "rptcntls", "udfs"};
    // Row counts of the kept tables before emptying. Tables the schema does not name are left out
    // here and so are not compared at the end. Counting first allows for rows a new database
    // already has.
    QMap<QString, int> keptBefore;
    for (const QString& table : kept) {
        if (db().schema().table(table))
            keptBefore[table] = rows(table);
    }
    addRow(QStringLiteral("users"));
    // The count was taken before the user was added. With 1 user at the start, 2 are expected
    // after emptying, which shows that an added row stays as well.
    ++keptBefore["users"];
    for (const QString& table : OfficeEmptying::tables()) {
        if (db().schema().table(table)) {
            // Two rows in each table, so that a delete that removed just one would be noticed.
            addRow(table);
            addRow(table);
        }
    }
    int steps = 0;
    int lastTotal = 0;
    // The callback reports after steps that rise by one, 1, 2, 3 and so on up to 27. Its total is
    // kept from the last call and has to agree with the number of tables in the result.
    const EmptiedOffice emptied = OfficeEmptying::empty(db(), [&](int done, int total) {
        EXPECT_EQ(done, ++steps);
        lastTotal = total;
    });
    EXPECT_EQ(emptied.tables, 27);
    EXPECT_EQ(emptied.missing, QStringList());
    EXPECT_EQ(steps, 27);
    EXPECT_EQ(lastTotal, 27);
    for (const QString& table : OfficeEmptying::tables()) {
        if (db().schema().table(table)) {
            EXPECT_EQ(rows(table), 0) << table.toStdString();
        }
    }
    for (auto it = keptBefore.cbegin(); it != keptBefore.cend(); ++it)
        EXPECT_EQ(rows(it.key()), it.value()) << it.key().toStdString();
    // New rows are numbered from 1 again.
    for (const QString& table : {QStringLiteral("clients"), QStringLiteral("trans"), QStringLiteral("files")})
        EXPECT_EQ(addRow(table), 1) << table.toStdString();
}

TEST_P(OfficeEmptyingTest, AnOpenSessionRefusesAndDeletesNothing)
{
    addRow(QStringLiteral("clients"));
    // A row in rts is what counts as an open session. The client added before it is the witness
    // that the refusal comes before any delete.
    db().Execute(QStringLiteral("INSERT INTO rts (lt, uid) VALUES (?, ?)"), {QDateTime::currentDateTime(), 1});
    try {
        OfficeEmptying::empty(db());
        ADD_FAILURE() << "emptied an office with a session open";
    } catch (const OfficeFileError& e) {
        EXPECT_TRUE(e.text().startsWith("A session is open")) << e.text().toStdString();
    }
    EXPECT_EQ(rows(QStringLiteral("clients")), 1);
}

TEST_P(OfficeEmptyingTest, AFailingTableLeavesEveryTableAsItWas)
{
    addRow(QStringLiteral("clients"));
    addRow(QStringLiteral("trans"));
    // A table of the list that is gone from this office's database, though
    // the schema names it: the delete fails half way, and all of it is undone.
    db().Execute(QStringLiteral("DROP TABLE products"));
    // Any exception will do, because the error comes from the database and not from a rule of the
    // emptying. The two counts that follow prove the rollback.
    EXPECT_ANY_THROW(OfficeEmptying::empty(db()));
    EXPECT_EQ(rows(QStringLiteral("clients")), 1);
    EXPECT_EQ(rows(QStringLiteral("trans")), 1);
}

TEST_P(OfficeEmptyingTest, AStopPartWayUndoesEverythingDeletedBefore)
{
    addRow(QStringLiteral("reminder"));
    addRow(QStringLiteral("clients"));
    addRow(QStringLiteral("trans"));
    // Stopped before the first table, and after some tables are done.
    for (const int asked : {0, 5}) {
        // The counter starts afresh for each round, but the rows do not: the second round finds
        // its single rows only if the first one was undone.
        int calls = 0;
        // The second callback is asked whether to go on. With 0 the first answer is already no (0
        // < 0); with 5 the first five answers are yes and the sixth is no.
        EXPECT_ANY_THROW(OfficeEmptying::empty(db(), {}, [&] { return calls++ < asked; })) << asked;
        for (const char* table : {"reminder", "clients", "trans"})
            EXPECT_EQ(rows(QString::fromLatin1(table)), 1) << table << " after " << asked;
    }
}

TEST_P(OfficeEmptyingTest, ARemoteDatabaseIsRefusedSoTheMasterKeepsItsData)
{
    addRow(QStringLiteral("clients"));
    // Every delete in a replica is carried to the master by the next
    // synchronization: emptying one would empty the whole set.
    setup::ChangeTracking::switchOn(db(), setup::ChangeTracking::Role::Replica, QStringLiteral("master"));
    // The start of the message tells this refusal from the others, such as an open session, and
    // its end is the promise that the count of clients then checks.
    try {
        OfficeEmptying::empty(db());
        ADD_FAILURE() << "emptied a remote database";
    } catch (const OfficeFileError& e) {
        EXPECT_TRUE(e.text().startsWith("This database is a remote database.")) << e.text().toStdString();
        EXPECT_TRUE(e.text().endsWith("Nothing was deleted.")) << e.text().toStdString();
    }
    EXPECT_EQ(rows(QStringLiteral("clients")), 1);
}

TEST_P(OfficeEmptyingTest, MessagesAndLibraryStayButNoLongerNameARecordANewOneIsNumberedAs)
{
    const qint64 contact = addRow(QStringLiteral("clients"));
    const qint64 project = addRow(QStringLiteral("files"));
    // Second rows move the generators on. If the first contact is 1, this one is 2, and without a
    // restart the next would be 3, so getting the first number again proves the restart.
    addRow(QStringLiteral("clients"));
    addRow(QStringLiteral("files"));
    // The columns "when" and "to" are SQL keywords, so their names go through
    // SqlDialect::identifier to be quoted.
    const QString message = QStringLiteral("INSERT INTO message (clientid, %1, whofrom, message, %2, viewed) "
                                           "VALUES (?, ?, ?, ?, ?, ?)")
                                .arg(SqlDialect::identifier(QStringLiteral("when")),
                                     SqlDialect::identifier(QStringLiteral("to")));
    const QDateTime sent(QDate(2026, 12, 1), QTime(10, 0));
    db().Execute(message, {contact, sent, QStringLiteral("Karen"), QStringLiteral("Please call back."), 1, false});
    // A message that names no contact has 0 as its link. It must stay beside the linked one, whose
    // link is to become empty.
    db().Execute(message, {0, sent, QStringLiteral("Karen"), QStringLiteral("Staff meeting at noon."), 1, false});
    const QString library = QStringLiteral("INSERT INTO reflib (userid, title, FileID, DocID, ParentID, IsBook) "
                                           "VALUES (?, ?, ?, ?, ?, ?)");
    db().Execute(library, {1, QStringLiteral("Fee Schedule"), project, 1, 0, false});
    db().Execute(library, {1, QStringLiteral("Office Forms"), 0, 0, 0, true});
    OfficeEmptying::empty(db());
    // The key generators start again, so the first new contact and project
    // take the numbers the emptied ones had: what stays must not be theirs.
    ASSERT_EQ(addRow(QStringLiteral("clients")), contact);
    ASSERT_EQ(addRow(QStringLiteral("files")), project);
    const struct {
        const char* table;
        const char* link;
    } cases[] = {{"message", "clientid"}, {"reflib", "FileID"}};
    for (const auto& c : cases) {
        const QString table = QString::fromLatin1(c.table);
        EXPECT_EQ(rows(table), 2) << c.table;
        // Both rows must still be there, yet none may have a link. A NULL link is not counted
        // either, since NULL <> 0 is not true in SQL.
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 <> 0").arg(table, QLatin1String(c.link)))
                      .toInt(),
                  0)
            << c.table;
    }
}

TEST_P(OfficeEmptyingTest, AnEmptiedAccountsBillingCodesGoSoANewAccountNumberedAsItStartsWithNone)
{
    const qint64 account = addRow(QStringLiteral("files"));
    const QString code = QStringLiteral("INSERT INTO billcode (Code, Type, Rate, Descrpn, UserID, AccId) "
                                        "VALUES (?, ?, ?, ?, ?, ?)");
    // The four rows pair each kind of UserID with each kind of AccId. Only AccId decides: both
    // PLAN rows go, the one of employee 1 included, while REVIEW of the same employee stays
    // because its AccId is 0.
    db().Execute(code, {QStringLiteral("CONSULT"), 0, 150.0, QStringLiteral("Consulting"), 0, 0});
    db().Execute(code, {QStringLiteral("PLAN"), 0, 90.0, QStringLiteral("Planning, Smyth rate"), 0, account});
    db().Execute(code, {QStringLiteral("PLAN"), 0, 120.0, QStringLiteral("Planning, Karen"), 1, account});
    db().Execute(code, {QStringLiteral("REVIEW"), 0, 100.0, QStringLiteral("Review, Karen"), 1, 0});
    OfficeEmptying::empty(db());
    ASSERT_EQ(addRow(QStringLiteral("files")), account);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM billcode WHERE AccId = ?"), {account}).toInt(), 0);
    // The office's own codes and the employees' codes stay as they were.
    QStringList kept;
    db().readRows(QStringLiteral("SELECT Code, AccId FROM billcode ORDER BY Code"), {}, [&](QSqlQuery& r) {
        while (r.next())
            kept << r.value(0).toString() + u'/' + r.value(1).toString();
    });
    EXPECT_EQ(kept, QStringList({QStringLiteral("CONSULT/0"), QStringLiteral("REVIEW/0")}));
}

TEST_P(OfficeEmptyingTest, AModelsTargetsOfSecuritiesGoWithTheProductsSoANewProductNumberedAsOneHasNone)
{
    const qint64 product = addRow(QStringLiteral("products"));
    const QString target = QStringLiteral("INSERT INTO modeling (userid, modeltag, Field, FieldType, %1) "
                                          "VALUES (?, ?, ?, ?, ?)")
                               .arg(SqlDialect::identifier(QStringLiteral("Value")));
    const QString growth = QStringLiteral("2");
    db().Execute(target, {1, growth, QStringLiteral("Equities"), int(trading::ModelLevel::AssetClass), 60.0});
    db().Execute(target, {1, growth, QStringLiteral("3"), int(trading::ModelLevel::ProductType), 40.0});
    db().Execute(target, {1, growth, QStringLiteral("5"), int(trading::ModelLevel::IndustrySector), 25.0});
    // Field is text and holds the product's key at this level, but a code or a name at the others.
    // The level therefore has to be part of the choice of rows to delete: a code may be the same
    // number as a product.
    db().Execute(target, {1, growth, QString::number(product), int(trading::ModelLevel::Product), 30.0});
    OfficeEmptying::empty(db());
    ASSERT_EQ(addRow(QStringLiteral("products")), product);
    // The new product is in no model, and the levels of codes stay whole.
    QStringList kept;
    db().readRows(QStringLiteral("SELECT FieldType, Field FROM modeling ORDER BY FieldType"), {}, [&](QSqlQuery& r) {
        while (r.next())
            kept << r.value(0).toString() + u'/' + r.value(1).toString();
    });
    EXPECT_EQ(kept, QStringList({QStringLiteral("0/Equities"), QStringLiteral("1/3"), QStringLiteral("2/5")}));
}

TEST_P(OfficeEmptyingTest, TheRecentListsOfferNoEmptiedRecordAndTheOtherOptionsStay)
{
    const qint64 contact = addRow(QStringLiteral("clients"));
    const qint64 product = addRow(QStringLiteral("products"));
    {
        // The block ends the life of this store and its lists before the emptying, so that what is
        // read later comes from the database and not from memory.
        OptionsStore options(db());
        options.LoadOptions(1);
        ASSERT_TRUE(options.SaveOption(3, OptionSection::Options, QStringLiteral("kept")));
        shell::RecentLists recent;
        recent.AddToRecent(int(contact), QStringLiteral("Linda Smyth"), RecordKind::Contact);
        recent.AddToRecent(int(product), QStringLiteral("ACME"), RecordKind::Product);
        ASSERT_TRUE(recent.SaveRecentLists(options, false));
    }
    OfficeEmptying::empty(db());
    ASSERT_EQ(addRow(QStringLiteral("clients")), contact);
    OptionsStore options(db());
    options.LoadOptions(1);
    shell::RecentLists recent;
    recent.LoadRecentLists(options);
    // An entry may remain in a list, but with id 0 it leads to no record. An empty list passes
    // too.
    for (const RecordKind kind : {RecordKind::Contact, RecordKind::Product})
        for (const shell::RecentEntry& e : recent.list(kind))
            EXPECT_EQ(e.id, 0) << e.name.toStdString();
    // The default is an empty string, so a lost option could not be mistaken for the saved "kept".
    EXPECT_EQ(options.GetOption(3, OptionSection::Options, QString()).toString(), QStringLiteral("kept"));
}

// Tests written with TEST_P run only for the parameters of an instantiation; without this line
// none of the tests above would run.
TAVRELL_BOTH_ENGINES(OfficeEmptyingTest);
