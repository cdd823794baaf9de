#include "exchange/ImportDriver.h"

#include "foundation/DBase.h"
#include "foundation/LargeCommit.h"
#include "foundation/Schema.h"
#include "support/DbFixture.h"
#include "ProbeImport.h"

#include <QFile>

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace tavrell;
using namespace tavrell::exchange;

namespace {

QList<ImportRecord> recordsOf(const QStringList& names)
{
    QList<ImportRecord> out;
    int n = 0;
    for (const QString& name : names)
        out.append({++n, n + 1, {name}});
    return out;
}

// The rows of impprobe the office's database file itself holds, leaving its
// write-ahead log unread; -1 when the file cannot be read.
qint64 probeRowsInFile(const QString& path)
{
    const QByteArray uri = "file:" + QFile::encodeName(path) + "?immutable=1";
    sqlite3* handle = nullptr;
    sqlite3_stmt* statement = nullptr;
    qint64 rows = -1;
    if (sqlite3_open_v2(uri.constData(), &handle, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(handle, "SELECT COUNT(*) FROM impprobe", -1, &statement, nullptr) == SQLITE_OK
        && sqlite3_step(statement) == SQLITE_ROW)
        rows = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    sqlite3_close(handle);
    return rows;
}

} // namespace

class ImportDriverTest : public test::DbTest {
protected:
    QList<TableDef> extraTables() const override { return {test::importProbeTable()}; }

    QStringList stored()
    {
        QStringList out;
        db().readRows(QStringLiteral("SELECT name FROM impprobe ORDER BY id"), {}, [&](QSqlQuery& q) {
            while (q.next())
                out.append(q.value(0).toString());
        });
        return out;
    }
};

TEST_P(ImportDriverTest, ARefusedRecordInsideABatchIsLeftOutAlone)
{
    test::ProbeWriter writer;
    QStringList status;
    ImportObserver observer;
    observer.status = [&](const QString& line) { status.append(line); };
    const ImportResult result = ImportDriver::ImportRecords(
        db(), recordsOf({"a", "b", "NULL", "d", "e"}), FieldMap(), writer, observer, 3);
    EXPECT_EQ(stored(), (QStringList{"a", "b", "d", "e"}));
    EXPECT_EQ(result.imported, 4);
    ASSERT_EQ(result.refused.size(), 1);
    EXPECT_EQ(result.refused.first().number, 3);
    const QString refusal = result.refused.first().text;
    EXPECT_TRUE(refusal.startsWith(QStringLiteral("3.  UNABLE TO IMPORT/UPDATE RECORD.  "))) << refusal.toStdString();
    EXPECT_EQ(refusal, refusal.toUpper()) << "the database's reason in capitals too";
    EXPECT_GT(refusal.size(), QStringLiteral("3.  UNABLE TO IMPORT/UPDATE RECORD.  ").size()) << "with the reason";
    EXPECT_EQ(status.value(2), refusal) << "the status box says it so";
    EXPECT_EQ(status.value(0), QStringLiteral("1.  Added a"));
    EXPECT_EQ(status.value(3), QStringLiteral("4.  Added d")) << status.join(u'\n').toStdString();
    EXPECT_EQ(db().transactionDepth(), 0);
}

TEST_P(ImportDriverTest, CancelRollsEverythingBack)
{
    test::ProbeWriter writer;
    ImportObserver observer;
    int asked = 0;
    observer.progress = [&](int done, int total) {
        ++asked;
        EXPECT_EQ(total, 5);
        return done < 4;   // cancel after the second batch
    };
    const ImportResult result = ImportDriver::ImportRecords(db(), recordsOf({"a", "b", "c", "d", "e"}), FieldMap(), writer,
                                                            observer, 2);
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(stored().isEmpty()) << stored().join(u',').toStdString();
    EXPECT_EQ(db().transactionDepth(), 0);
}

TEST_P(ImportDriverTest, BatchesWriteInOneTransaction)
{
    test::ProbeWriter writer;
    const ImportResult result = ImportDriver::ImportRecords(db(), recordsOf({"a", "b", "c", "d", "e"}), FieldMap(), writer,
                                                            ImportObserver{}, 2);
    EXPECT_EQ(result.imported, 5);
    EXPECT_EQ(writer.calls, 3);
    EXPECT_EQ(stored(), (QStringList{"a", "b", "c", "d", "e"}));
}

// A run long enough for the connection's checkpoint has its rows copied
// into the database file without the connection doing it, and the
// connection checkpoints its own long commits again afterwards.
TEST_P(ImportDriverTest, ALongRunReachesTheDatabaseFileAndTheConnectionKeepsItsCheckpoints)
{
    if (GetParam() != Engine::SQLite)
        GTEST_SKIP() << "the write-ahead log is SQLite's";
    db().Execute(QStringLiteral("PRAGMA wal_autocheckpoint = 8"));
    QStringList names;
    for (int i = 0; i < 3000; ++i)
        names.append(QStringLiteral("contact %1").arg(i));
    test::ProbeWriter writer;
    const ImportResult result = ImportDriver::ImportRecords(db(), recordsOf(names), FieldMap(), writer, ImportObserver{}, 500);
    ASSERT_EQ(result.imported, 3000);
    LargeCommit::waitForCheckpoints();
    EXPECT_EQ(probeRowsInFile(settings().path), 3000) << "the run's pages were copied from the log";
    EXPECT_EQ(db().scalar(QStringLiteral("PRAGMA wal_autocheckpoint")).toInt(), 8);

    // The connection's own long commit copies its pages again, at once.
    {
        QList<QVariantList> rows;
        for (int i = 0; i < 3000; ++i)
            rows.append({QStringLiteral("later %1").arg(i)});
        DBase::Transaction tx(db());
        db().bulkInsert(QStringLiteral("impprobe"), {QStringLiteral("name")}, rows);
        tx.commit();
    }
    EXPECT_EQ(probeRowsInFile(settings().path), 6000);
    EXPECT_EQ(stored().size(), 6000);
}

TAVRELL_BOTH_ENGINES(ImportDriverTest);
