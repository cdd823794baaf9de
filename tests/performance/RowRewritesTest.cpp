/*
 * Checks that rewriteRowsById and insertRows store values unchanged and on the right rows, by
 * writing through them and reading the products table back. A shared list of awkward values, each
 * with its expected text, drives the rewrite test under both WriteEnd values and also heads the
 * rows of the insert test. Two tests use 6000 rows, to cover writes of a large batch.
 */
#include "performance/RowRewrites.h"

#include "foundation/Currency.h"
#include "foundation/DBase.h"
#include "support/DbFixture.h"

#include <QSqlQuery>

using namespace tavrell;
using namespace tavrell::performance;

namespace {

/// A product's values to write and the row then read back.
struct ValueCase {
    const char* name;
    QVariant symbol;
    // Kept as text and parsed to a Price, so that 99999.12345678 does not pass through a double on
    // its way in.
    const char* price;
    double factor;
    // Symbol, price and factor joined by bars, in the form productRow gives: eight decimals for
    // the price, up to 17 significant digits for the factor.
    QString expected;
};

// The symbols hold characters that could be mistaken for syntax if values were written as text.
// The last factor, 0.1 + 0.2, needs 17 digits to come back as the same double; with 15 it would
// read as 0.3.
QList<ValueCase> valueCases()
{
    return {
        {"plain", QStringLiteral("ABC"), "12.5", 0.25, QStringLiteral("ABC|12.50000000|0.25")},
        {"quotes and backslash", QStringLiteral("a\"b\\c"), "0", 1.0, QStringLiteral("a\"b\\c|0.00000000|1")},
        {"separators", QStringLiteral("{x, y}"), "-3", -2.5, QStringLiteral("{x, y}|-3.00000000|-2.5")},
        {"the word NULL", QStringLiteral("NULL"), "1", 1.0, QStringLiteral("NULL|1.00000000|1")},
        {"empty text", QString(""), "1", 1.0, QStringLiteral("|1.00000000|1")},
        {"a Null", QVariant(), "1", 1.0, QStringLiteral("<null>|1.00000000|1")},
        {"a factor to the last digit", QStringLiteral("F"), "99999.12345678", 0.1 + 0.2,
         QStringLiteral("F|99999.12345678|") + QString::number(0.1 + 0.2, 'g', 17)},
    };
}

class RowRewritesTest : public test::DbTest {
protected:
    qint32 addProduct(const QString& symbol)
    {
        return qint32(db().insertReturningKey("INSERT INTO products (symbol, price, factor) VALUES (?, ?, 1)",
                                              {symbol, QVariant::fromValue(*Price::parse(QStringLiteral("1")))}));
    }
    /// The product's symbol (or "<null>"), price and factor.
    QString productRow(qint32 id)
    {
        // Stays empty when no row has the id, so a lost row fails the comparison. A Null symbol
        // becomes "<null>", which keeps it apart from the text NULL.
        QString row;
        db().readRows(QStringLiteral("SELECT symbol, price, factor FROM products WHERE id = ?"), {id},
                      [&](QSqlQuery& q) {
                          if (q.next())
                              row = (q.value(0).isNull() ? QStringLiteral("<null>") : q.value(0).toString())
                                    + u'|' + SqlDialect::fromStorage(q.value(1), ColumnType::Price).value<Price>().toString()
                                    + u'|' + QString::number(q.value(2).toDouble(), 'g', 17);
                      });
        return row;
    }
};

TEST_P(RowRewritesTest, EveryValueIsWrittenAsItWasGivenWhateverItHolds)
{
    const QList<ValueCase> cases = valueCases();
    for (const WriteEnd end : {WriteEnd::Done, WriteEnd::Sent}) {
        const char* how = end == WriteEnd::Done ? "done" : "sent";
        QList<qint32> ids;
        QList<QVariantList> rows;
        for (const ValueCase& c : cases) {
            // Each product starts as OLD with price 1 and factor 1, so a row the rewrite missed
            // still shows its old symbol.
            const qint32 id = addProduct(QStringLiteral("OLD"));
            ids << id;
            // The id comes first, then the values in the order of the column names given to
            // rewriteRowsById.
            rows << QVariantList{id, c.symbol, QVariant::fromValue(*Price::parse(QString::fromLatin1(c.price))),
                                 c.factor};
        }
        // Its id is not among the rows, so it must come through the rewrite as it was.
        const qint32 untouched = addProduct(QStringLiteral("KEEP"));
        rewriteRowsById(db(), QStringLiteral("products"),
                        {QStringLiteral("symbol"), QStringLiteral("price"), QStringLiteral("factor")}, rows,
                        QDateTime(QDate(2024, 5, 1), QTime(9, 0)), end);
        for (qsizetype i = 0; i < cases.size(); ++i)
            EXPECT_EQ(productRow(ids[i]), cases[i].expected) << how << ", " << cases[i].name;
        EXPECT_EQ(productRow(untouched), QStringLiteral("KEEP|1.00000000|1")) << how;
        db().Execute(QStringLiteral("DELETE FROM products"));
    }
}

TEST_P(RowRewritesTest, ManyThousandRowsLandEachOnItsOwnId)
{
    QList<QVariantList> products;
    for (int i = 0; i < 6000; ++i)
        products << QVariantList{QStringLiteral("P%1").arg(i), 1.0};
    db().bulkInsert(QStringLiteral("products"), {QStringLiteral("symbol"), QStringLiteral("factor")}, products);
    QList<QVariantList> rows;
    db().readRows(QStringLiteral("SELECT id, symbol FROM products ORDER BY id"), {}, [&](QSqlQuery& q) {
        // The new factor is the row's own id. A value landing on another row then breaks factor =
        // id, and one count checks the whole table.
        while (q.next())
            rows << QVariantList{q.value(0).toInt(), q.value(1).toString() + QStringLiteral("-new"),
                                 double(q.value(0).toInt())};
    });
    rewriteRowsById(db(), QStringLiteral("products"), {QStringLiteral("symbol"), QStringLiteral("factor")}, rows,
                    QDateTime(QDate(2024, 5, 1), QTime(9, 0)));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM products WHERE factor = id AND symbol LIKE ?"),
                          {QStringLiteral("P%-new")})
                  .toInt(),
              6000);
}

TEST_P(RowRewritesTest, RowsAddedWithoutWaitingLandAsABulkInsertAddsThem)
{
    const QList<ValueCase> cases = valueCases();
    QList<QVariantList> rows;
    for (const ValueCase& c : cases)
        rows << QVariantList{c.symbol, QVariant::fromValue(*Price::parse(QString::fromLatin1(c.price))), c.factor};
    // More than one statement's worth, so that the second waits for the first.
    for (int i = 0; i < 6000; ++i)
        rows << QVariantList{QStringLiteral("P%1").arg(i), QVariant::fromValue(*Price::parse(QStringLiteral("2"))), 1.0};
    {
        // The rows are sent inside a transaction, and the reads below come after its commit.
        DBase::Transaction tx(db());
        insertRows(db(), QStringLiteral("products"),
                   {QStringLiteral("symbol"), QStringLiteral("price"), QStringLiteral("factor")}, rows, WriteEnd::Sent);
        tx.commit();
    }
    QList<qint32> ids;
    db().readRows(QStringLiteral("SELECT id FROM products ORDER BY id"), {}, [&](QSqlQuery& q) {
        while (q.next())
            ids << q.value(0).toInt();
    });
    // Stops here on a wrong count, since the ids are indexed by case next. Ids in ascending order
    // are matched to the rows in the order given.
    ASSERT_EQ(ids.size(), rows.size());
    for (qsizetype i = 0; i < cases.size(); ++i)
        EXPECT_EQ(productRow(ids[i]), cases[i].expected) << cases[i].name;
    // The last row given, i = 5999, must also have the highest id.
    EXPECT_EQ(productRow(ids.last()), QStringLiteral("P5999|2.00000000|1"));
}

TAVRELL_BOTH_ENGINES(RowRewritesTest);

} // namespace
