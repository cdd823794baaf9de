/*
 * Binds Currency, Price and other values into statements on the trans table and checks which are
 * stored and which are refused with a TypeMismatch error. The first test gives a value a column of
 * its own and reads it back. The second puts values inside expressions and conditions, where no
 * column is directly assigned from them. The last needs no database: it checks BoundColumns::plan,
 * which pairs each placeholder of a statement with a column definition or with nullptr.
 */
#include "foundation/BoundColumns.h"
#include "foundation/Currency.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/RecSet.h"
#include "support/DbFixture.h"

#include <optional>

using namespace tavrell;
using namespace tavrell::test;

namespace {

/// Values bound through Execute are checked against the kind of the column
/// they go into: money into a price column is stored as that price, and a
/// kind the column cannot hold is refused naming it.
class BoundColumnsTest : public DbTest {};
TAVRELL_BOTH_ENGINES(BoundColumnsTest);

// Both helpers dereference the parse result at once, so they may only be given literals that
// parse.
QVariant money(const char* text) { return QVariant::fromValue(*Currency::parse(QString::fromLatin1(text))); }
QVariant unitPrice(const char* text) { return QVariant::fromValue(*Price::parse(QString::fromLatin1(text))); }

TEST_P(BoundColumnsTest, EachKindIntoEachColumnType)
{
    struct Case {
        const char* name;
        const char* column;   ///< of trans
        QVariant value;
        const char* stored;   ///< read back as the column's type, plain; nullptr: refused
    };
    // The rules are not symmetric: money may enter a price column, but a price is refused by a
    // money column even when, like 1.5, it would fit. Text is refused although 12.50 looks like a
    // number. A 64-bit integer bound to a price is taken as the stored form, scaled by
    // 100,000,000: 125000000 reads back as 1.25, whereas the double 1.25 is taken at face value.
    const Case cases[] = {
        {"money into money", "otherexp", money("12.3456"), "12.3456"},
        {"money into a price", "unitprice", money("12.3456"), "12.3456"},
        {"a price into a price", "unitprice", unitPrice("0.98515625"), "0.98515625"},
        {"a number into a price", "unitprice", QVariant(1.25), "1.25"},
        {"a price's stored form into a price", "unitprice", QVariant(qlonglong(125000000)), "1.25"},
        {"text into a price", "unitprice", QVariant(QStringLiteral("12.50")), nullptr},
        {"a date into a price", "unitprice", QVariant(QDateTime(QDate(2024, 1, 2), QTime(0, 0))), nullptr},
        {"a price into money", "otherexp", unitPrice("1.5"), nullptr},
        {"text into money", "otherexp", QVariant(QStringLiteral("1.50")), nullptr},
        {"money into a quantity", "bsquant", money("10"), nullptr},
        {"a price into a number of the type", "typeoftrans", unitPrice("1"), nullptr},
    };
    const QString readBack = QStringLiteral("SELECT %1 FROM trans WHERE id = ?");
    for (const Case& c : cases) {
        const QString column = QString::fromLatin1(c.column);
        for (const char* how : {"UPDATE", "INSERT"}) {
            const std::string name = std::string(c.name) + " (" + how + ")";
            // Each run starts from a new row. The UPDATE form changes that row; the INSERT form
            // adds a second one and overwrites id with its key, so the read below finds the row
            // that received the value. This insert stands outside the try block, so an error in it
            // is not mistaken for a refusal.
            qint32 id = qint32(db().insertReturningKey("INSERT INTO trans (acc_id) VALUES (?)", {7}));
            std::optional<DbError> error;
            try {
                if (QString::fromLatin1(how) == u"UPDATE")
                    db().Execute(QStringLiteral("UPDATE trans SET acc_id = ?, %1 = ? WHERE id = ?").arg(column), {8, c.value, id});
                else
                    id = qint32(db().insertReturningKey(QStringLiteral("INSERT INTO trans (acc_id, %1) VALUES (?, ?)").arg(column),
                                                        {8, c.value}));
            } catch (const DbError& e) {
                error = e;
            }
            if (!c.stored) {
                // This has to be an ASSERT, since the following lines dereference error.
                ASSERT_TRUE(error.has_value()) << name << ": not refused";
                EXPECT_EQ(error->kind(), DbError::Kind::TypeMismatch) << name;
                EXPECT_TRUE(error->text().contains("trans." + column)) << name << ": " << error->text().toStdString();
                continue;
            }
            // The message also dereferences error, but gtest evaluates it only when the assertion
            // fails, which is when error is set.
            ASSERT_FALSE(error.has_value()) << name << ": " << error->text().toStdString();
            auto rs = db().OpenRecordset(readBack.arg(column), {id});
            const QVariant v = rs->Cols(column);
            // The type of the returned variant selects the conversion. Price::toPlain gives no
            // trailing zeros (1.25), while Currency::toString shows four decimals, as in 4.0000 in
            // the next test.
            const QString got = v.userType() == qMetaTypeId<Price>() ? v.value<Price>().toPlain()
                                                                      : v.value<Currency>().toString();
            EXPECT_EQ(got, QString::fromLatin1(c.stored)) << name;
        }
    }
}

TEST_P(BoundColumnsTest, MoneyWhereItsColumnIsNotKnown)
{
    db().Execute("INSERT INTO trans (id, acc_id, unitprice, otherexp) VALUES (1, 7, ?, ?)", {unitPrice("2"), money("3")});
    struct Case { const char* name; const char* sql; QVariant value; bool refused; };
    // Money is refused as soon as a price column is involved, because the value itself has no
    // column to be matched to. The DELETE is aimed at id 2, which this test never inserts: the
    // refusal must come without a matching row, and row 1 remains for the final reads.
    const Case cases[] = {
        {"money beside a price column", "UPDATE trans SET unitprice = unitprice + ? WHERE id = 1", money("1"), true},
        {"money in a condition on a price", "DELETE FROM trans WHERE unitprice = ? AND id = 2", money("1"), true},
        {"a price beside a price column", "UPDATE trans SET unitprice = unitprice + ? WHERE id = 1", unitPrice("1"), false},
        {"money beside money columns only", "UPDATE trans SET otherexp = otherexp + ? WHERE id = 1", money("1"), false},
    };
    for (const Case& c : cases) {
        bool refused = false;
        try {
            db().Execute(QString::fromLatin1(c.sql), {c.value});
        } catch (const DbError& e) {
            // Another kind of DbError leaves the flag false. In a case that should succeed it
            // would pass unnoticed here, but the totals read after the loop would then be wrong.
            refused = e.kind() == DbError::Kind::TypeMismatch;
        }
        EXPECT_EQ(refused, c.refused) << c.name;
    }
    auto rs = db().OpenRecordset("SELECT unitprice, otherexp FROM trans WHERE id = 1");
    // Only the accepted updates may show: 2 + 1 gives 3 and 3 + 1 gives 4.0000. Had the refused
    // money update taken effect, the price would be 4.
    EXPECT_EQ(rs->Cols("unitprice").value<Price>().toPlain(), "3");
    EXPECT_EQ(rs->Cols("otherexp").value<Currency>().toString(), "4.0000");
}

TEST(BoundColumns, PlacesOfTheValues)
{
    struct Case { const char* name; const char* sql; QStringList columns; };
    // An empty string stands for a placeholder without a column. A column is found only where the
    // placeholder is the entire assigned value, so "? * 2", "qonhand - ?" and the WHERE conditions
    // yield none. A question mark inside a literal is not a placeholder and gets no entry, but an
    // unknown table still gives one per placeholder, which keeps the list aligned with the bound
    // values. With several rows the columns repeat for each row.
    const Case cases[] = {
        {"insert", "INSERT INTO trans (acc_id, unitprice) VALUES (?, ?)", {"acc_id", "unitprice"}},
        {"insert of several rows", "INSERT INTO trans (acc_id, unitprice) VALUES (?, ?), (?, ?)",
         {"acc_id", "unitprice", "acc_id", "unitprice"}},
        {"insert with an expression", "INSERT INTO trans (acc_id, unitprice) VALUES (?, ? * 2)", {"acc_id", ""}},
        {"update", "UPDATE trans SET unitprice = ?, qonhand = qonhand - ?, \"flags\" = ? WHERE id = ?",
         {"unitprice", "", "flags", ""}},
        {"a question mark in a literal", "UPDATE trans SET risk_cat = '?', unitprice = ? WHERE id = ?", {"unitprice", ""}},
        {"an unknown table", "UPDATE nowhere SET unitprice = ?", {""}},
        {"a delete", "DELETE FROM trans WHERE unitprice = ?", {""}},
    };
    for (const Case& c : cases) {
        const BoundColumns plan = BoundColumns::plan(Schema::office(), QString::fromLatin1(c.sql));
        QStringList got;
        // Names are lowered because the schema may spell them in another case than the SQL does.
        for (const ColumnDef* column : plan.columns)
            got << (column ? column->name.toLower() : QString());
        EXPECT_EQ(got, c.columns) << c.name << ": " << got.join(u',').toStdString();
    }
}

} // namespace
