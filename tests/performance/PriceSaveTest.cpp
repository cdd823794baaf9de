/*
 * Runs DoPriceSave against a fixture database and checks the status, the row counts and the price
 * rows it leaves for one day. The tests seed products and older price rows first, then save, then
 * read the day back as text lines in id order, so results are compared by position. A repeat of
 * the save and a save stopped by its progress callbacks are covered as well.
 */
#include "performance/PriceSave.h"

#include "foundation/Currency.h"
#include "foundation/DBase.h"
#include "foundation/SqlDialect.h"
#include "support/DbFixture.h"

#include <QSqlQuery>

using namespace tavrell;
using namespace tavrell::performance;

namespace {

QDateTime priceSaveDay(const QDate& day, QTime time = QTime(0, 0))
{
    return QDateTime(day, time);
}

// A month end; the first test later saves 15 March too, to show that other days are accepted.
const QDate SavedDay(2024, 3, 31);

class PriceSaveTest : public test::DbTest {
protected:
    // A null price is stored as a database Null. Otherwise the text is parsed straight to a Price,
    // so it must be parseable: the result is dereferenced unchecked.
    qint32 addProduct(const QString& symbol, const char* price, double factor)
    {
        return qint32(db().insertReturningKey(
            "INSERT INTO products (symbol, price, factor) VALUES (?, ?, ?)",
            {symbol, price ? QVariant::fromValue(*Price::parse(QString::fromLatin1(price))) : QVariant(), factor}));
    }
    // The factor of 1 and the addedon date of 2020 are fixed, so a test can tell what a save
    // changed in an existing row and what it left.
    qint32 addPriceRow(qint32 product, const QDateTime& day, const char* price)
    {
        return qint32(db().insertReturningKey(
            "INSERT INTO price (prod_id, price_date, price, factor, addedon) VALUES (?, ?, ?, 1, ?)",
            {product, day, QVariant::fromValue(*Price::parse(QString::fromLatin1(price))),
             priceSaveDay(QDate(2020, 1, 1))}));
    }
    /// The rows of the day as "id product price factor", by id.
    QStringList rowsOfDay(const QDate& day)
    {
        QStringList rows;
        // The half-open range takes in a row at 9:15 and leaves out one at the next midnight.
        db().readRows("SELECT id, prod_id, price, factor FROM price WHERE price_date >= ? AND price_date < ? ORDER BY id",
                      {priceSaveDay(day), priceSaveDay(day.addDays(1))}, [&](QSqlQuery& q) {
                          while (q.next())
                              rows << QStringLiteral("%1 %2 %3 %4")
                                          .arg(q.value(0).toInt())
                                          .arg(q.value(1).toInt())
                                          .arg(SqlDialect::fromStorage(q.value(2), ColumnType::Price)
                                                   .value<Price>()
                                                   .toPlain())
                                          .arg(q.value(3).toDouble());
                      });
        return rows;
    }
};
TAVRELL_BOTH_ENGINES(PriceSaveTest);

TEST_P(PriceSaveTest, EveryProductsPriceGoesUnderTheDay)
{
    const qint32 bond = addProduct("BOND", "98.51562500", 0.75);
    const qint32 stock = addProduct("STOCK", "12.5", 1);
    const qint32 unpriced = addProduct("NOPRICE", nullptr, 1);
    const qint32 twice = addProduct("TWICE", "7", 1);
    const qint32 kept = addPriceRow(bond, priceSaveDay(SavedDay, QTime(9, 15)), "90");
    addPriceRow(stock, priceSaveDay(SavedDay.addDays(-1)), "11"); // another day stays
    // Two rows of one product on the same day: the save must keep the one with the higher id and
    // delete this one.
    const qint32 older = addPriceRow(twice, priceSaveDay(SavedDay), "6");
    const qint32 later = addPriceRow(twice, priceSaveDay(SavedDay), "6.5");

    PriceSaveResult result = DoPriceSave(db(), SavedDay);
    ASSERT_EQ(result.status, PriceSaveStatus::Done) << result.message.toStdString();
    // STOCK and NOPRICE get new rows, BOND and TWICE have one rewritten, and the older TWICE row
    // is removed.
    EXPECT_EQ(result.rowsAdded, 2);
    EXPECT_EQ(result.rowsReplaced, 2);
    EXPECT_EQ(result.rowsRemoved, 1);
    QStringList rows = rowsOfDay(SavedDay);
    ASSERT_EQ(rows.size(), 4) << rows.join(u'|').toStdString();
    EXPECT_EQ(rows[0], QStringLiteral("%1 %2 98.515625 0.75").arg(kept).arg(bond)) << "rewritten in place, exactly";
    EXPECT_EQ(rows[1], QStringLiteral("%1 %2 7 1").arg(later).arg(twice)) << "the row the valuations read";
    // A new row's id is not known beforehand, so only the end is compared; the leading space keeps
    // product 5 from matching 15.
    EXPECT_TRUE(rows[2].endsWith(QStringLiteral(" %1 12.5 1").arg(stock))) << rows[2].toStdString();
    // A product without a price is saved at 0, not skipped.
    EXPECT_TRUE(rows[3].endsWith(QStringLiteral(" %1 0 1").arg(unpriced))) << rows[3].toStdString();
    EXPECT_FALSE(db().scalar("SELECT id FROM price WHERE id = ?", {older}).isValid());
    // Rewriting keeps the row's addedon and sets lastedit to today.
    EXPECT_EQ(SqlDialect::dateFromStorage(db().scalar("SELECT addedon FROM price WHERE id = ?", {kept})),
              priceSaveDay(QDate(2020, 1, 1)));
    EXPECT_EQ(SqlDialect::dateFromStorage(db().scalar("SELECT lastedit FROM price WHERE id = ?", {kept})),
              priceSaveDay(QDate::currentDate()));

    // A second run adds nothing; a day that is not a month end is saved as asked.
    result = DoPriceSave(db(), SavedDay);
    EXPECT_EQ(result.rowsAdded, 0);
    // Now the two rows added by the first run are replaced too.
    EXPECT_EQ(result.rowsReplaced, 4);
    EXPECT_EQ(rowsOfDay(SavedDay).size(), 4);
    EXPECT_EQ(DoPriceSave(db(), QDate(2024, 3, 15)).rowsAdded, 4);
}

TEST_P(PriceSaveTest, CancelKeepsTheProductsDoneAndNoProductsIsSaid)
{
    PriceSaveResult result = DoPriceSave(db(), SavedDay);
    EXPECT_EQ(result.status, PriceSaveStatus::NoProduct);
    EXPECT_EQ(result.message, QStringLiteral("No products were accessible."));

    for (const char* symbol : {"A", "B", "C", "D"})
        addProduct(QString::fromLatin1(symbol), "1", 1);
    QStringList shown;
    PriceSaveProgress progress;
    progress.productSaved = [&](const QString& symbol) { shown << symbol; };
    // Turns true once productSaved has noted two symbols, so C and D are never reached.
    progress.cancelRequested = [&] { return shown.size() == 2; };
    result = DoPriceSave(db(), SavedDay, progress);
    EXPECT_EQ(result.status, PriceSaveStatus::Cancelled);
    EXPECT_EQ(shown, (QStringList{"A", "B"}));
    EXPECT_EQ(rowsOfDay(SavedDay).size(), 2);
}

} // namespace
