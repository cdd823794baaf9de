#include "exchange/ImportDriver.h"

#include "foundation/DBase.h"
#include "foundation/Schema.h"
#include "support/DbFixture.h"
#include "ProbeImport.h"

#include <gtest/gtest.h>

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

TAVRELL_BOTH_ENGINES(ImportDriverTest);
