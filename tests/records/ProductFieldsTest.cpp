/*
 * Checks how writeProductRow and readProductRow carry a ProductFields value into a products row
 * and back. The tests start from generalFields, add type-specific values with the fill functions
 * or by hand, and go through the fixture's insert, save and load, which share one ChoiceCache. One
 * test saves over a row of old values to see which columns a type writes, clears or leaves alone.
 * Another stores and reloads a product of several types and compares the fields as text, and the
 * last covers Null, fields of another class and codes that are not listed.
 */
#include "foundation/Currency.h"
#include "foundation/RecSet.h"
#include "records/ProductFields.h"
#include "support/DbFixture.h"

#include "RecordsTestSupport.h"

#include <QMap>
#include <functional>

using namespace tavrell;
using namespace tavrell::records;
using namespace tavrell::test;

namespace {

using Codes = RecordsCodes;

// Every member as text, so a failing comparison prints what differs.
QMap<QString, QString> fieldTexts(const ProductFields& f)
{
    // A null date gets its own marker, so it differs from a date that is set but does not convert,
    // which prints as empty text. ISODate carries no milliseconds, so a difference below one
    // second would not show.
    const auto date = [](const QVariant& v) { return v.isNull() ? QStringLiteral("<null>") : v.toDateTime().toString(Qt::ISODate); };
    const auto flag = [](bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); };
    // The round-trip test sees only what is listed here: a new ProductFields member needs its own
    // entry, under a key not yet used, or its loss goes unnoticed.
    return {
        {"symbol", f.symbol}, {"updateSymbol", f.updateSymbol}, {"cusip", f.cusip},
        {"expirationDate", date(f.expirationDate)}, {"title", f.title}, {"title2", f.title2}, {"title3", f.title3},
        {"assetClass", QString::number(f.assetClass)}, {"productType", QString::number(f.productType)},
        {"investmentObjective", QString::number(f.investmentObjective)}, {"industry", QString::number(f.industry)},
        {"unitPrice", f.unitPrice}, {"factor", f.factor}, {"priceDate", date(f.priceDate)},
        {"beenSplit", flag(f.beenSplit)}, {"automatic", flag(f.automatic)},
        {"rating1Date", date(f.rating1Date)}, {"rating2Date", date(f.rating2Date)},
        {"rating1", QString::number(f.rating1)}, {"rating2", QString::number(f.rating2)},
        {"dividend", f.dividend}, {"payOn", date(f.payOn)}, {"notes", f.notes},
        {"frequency", QString::number(f.frequency)}, {"currentDividend", f.currentDividend},
        {"exDividendDate", date(f.exDividendDate)}, {"beta", f.beta}, {"marketCap", f.marketCap},
        {"priceEarnings", f.priceEarnings}, {"bondIssueDate", date(f.bondIssueDate)},
        {"bondIssuePrice", f.bondIssuePrice}, {"bondRedemptionValue", f.bondRedemptionValue},
        {"bondPreRefunded", flag(f.bondPreRefunded)}, {"bondCallPrice", f.bondCallPrice},
        {"bondCallDate", date(f.bondCallDate)}, {"bondParCallDate", date(f.bondParCallDate)},
        {"taxFederal", flag(f.taxFederal)}, {"taxState", flag(f.taxState)}, {"taxLocal", flag(f.taxLocal)},
        {"taxStateName", f.taxStateName}, {"taxLocalName", f.taxLocalName}, {"optionPut", flag(f.optionPut)},
        {"strikePrice", f.strikePrice}, {"underlying", f.underlying}, {"stockPrice", f.stockPrice},
        {"sharesPerContract", f.sharesPerContract}, {"fundEquity", f.fundEquity}, {"fundFixed", f.fundFixed},
        {"fundCash", f.fundCash}, {"fundDirect", f.fundDirect}, {"fundOther", f.fundOther},
        {"averageLife", f.averageLife}, {"poolNumber", f.poolNumber},
        {"mortgageIssueDate", date(f.mortgageIssueDate)}, {"projectedMaturity", date(f.projectedMaturity)},
        {"psaType", f.psaType}, {"collateral", f.collateral},
    };
}

// The header and general tab, filled.
ProductFields generalFields(int productType)
{
    // The values differ from blank and zero so that a column lost on the way shows. Texts are in
    // the form the reader gives back, because the round trip compares strings: a dividend of
    // "1.20" would not equal the "1.2" that is loaded.
    ProductFields f;
    f.symbol = "XYZ";
    f.updateSymbol = "XYZ.U";
    f.cusip = "123456789";
    f.expirationDate = recordsDay(12, 31, 2030);
    f.title = "Xyz Holdings";
    f.title2 = "Class A";
    f.title3 = "Line three";
    f.assetClass = 3;
    // Decides which class columns the writer touches; the fill functions leave it alone, so a case
    // can fill values its type is not supposed to store.
    f.productType = productType;
    f.investmentObjective = Codes::Objective;
    f.industry = Codes::Sector;
    // The saving test parses this same text for its eight-decimals case, so the two must change
    // together.
    f.unitPrice = "12.34567891";
    f.factor = "0.75";
    f.priceDate = recordsDay(3, 1);
    f.beenSplit = true;
    f.automatic = true;
    f.rating1Date = recordsDay(2, 1);
    f.rating2Date = recordsDay(2, 2);
    // The "risk category C" case has no edit of its own and depends on this rating.
    f.rating1 = Codes::RatingC;
    f.rating2 = Codes::Rating2;
    f.dividend = "1.2";
    f.payOn = recordsDay(6, 15);
    f.notes = "Some notes";
    f.frequency = 4;
    return f;
}

void fillStock(ProductFields& f)
{
    f.currentDividend = "0.3";
    f.exDividendDate = recordsDay(6, 1);
    // Differs from the 9.5 in addOldRow, which is how a case tells a written beta from one left
    // alone.
    f.beta = "1.25";
    f.marketCap = "1500";
    f.priceEarnings = "17.5";
}
void fillBond(ProductFields& f)
{
    f.bondIssueDate = recordsDay(1, 15, 2020);
    // Must not equal the 99 that addOldRow stores: preferred stock is expected to read 99.5 here,
    // common stock the old 99.
    f.bondIssuePrice = "99.5";
    f.bondRedemptionValue = "100";
    f.bondPreRefunded = true;
    f.bondCallPrice = "101.125";
    f.bondCallDate = recordsDay(1, 15, 2026);
    f.bondParCallDate = recordsDay(1, 15, 2027);
}
void fillTax(ProductFields& f)
{
    // The old row's federal flag is true as well, so a false read back after a save proves that
    // the writer cleared it, not that it skipped the column.
    f.taxFederal = true;
    f.taxState = true;
    f.taxLocal = true;
    // The names contrast with OLDST and OLDLOC: types outside the tax classes clear the flags but
    // leave the old names in place.
    f.taxStateName = "NY";
    f.taxLocalName = "Albany";
}

class ProductFieldsTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be asked for here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The codes go in before the cache is built on the same database, so they are there
        // whenever it reads them.
        Codes::add(db());
        choices = std::make_unique<ChoiceCache>(db());
    }

    // A row whose columns of every class hold old values.
    qint32 addOldRow()
    {
        // Type 0 with leftovers from several classes at once. The placeholders are, in order,
        // current dividend 3, bond issue price 99, federal tax flag true and strike price 77; the
        // expectations in the saving test repeat these numbers.
        return qint32(db().insertReturningKey(
            "INSERT INTO products (symbol, prod_cat_sectype, stk_beta, stk_current_dividend, bnd_issue_price, "
            "tax_status_fed, tax_free_state, tax_free_locality, opt_strike_price, mut_pc_equity, mbk_poolnumber) "
            "VALUES ('OLD', 0, 9.5, ?, ?, ?, 'OLDST', 'OLDLOC', ?, 55, 'OLDPOOL')",
            {QVariant::fromValue(Currency::fromUnits(3)), QVariant::fromValue(Currency::fromUnits(99)), true,
             QVariant::fromValue(Currency::fromUnits(77))}));
    }

    std::unique_ptr<RecSet> row(qint32 id) { return db().OpenRecordset("SELECT * FROM products WHERE id = ?", {id}); }

    void save(qint32 id, const ProductFields& f)
    {
        // The row must already exist. Edit opens it for change and Update stores it, so the writer
        // has to run between the two.
        auto rs = row(id);
        rs->Edit();
        writeProductRow(f, *rs, *choices);
        rs->Update();
    }

    qint32 insert(const ProductFields& f)
    {
        // The query is there for the columns, not for a row: AddNew provides the row, which the
        // same writer then fills as it does for an edit.
        auto rs = db().OpenRecordset("SELECT * FROM products WHERE id = -1");
        rs->AddNew();
        writeProductRow(f, *rs, *choices);
        rs->Update();
        // The key belongs to the row just stored, so it is read after Update.
        return qint32(rs->newKey());
    }

    ProductFields load(qint32 id, ProductFields f = {})
    {
        // The reader fills a copy of the caller's fields, so whatever it does not set keeps its
        // starting value. The temporary recordset lives until the call has ended.
        readProductRow(*row(id), f, *choices);
        return f;
    }

    // A pointer because it can be built only once SetUp has a database; it stays null when SetUp
    // returns early.
    std::unique_ptr<ChoiceCache> choices;
};
TAVRELL_BOTH_ENGINES(ProductFieldsTest);

// Each case gets its own old row, saves the general fields with its edit applied, and checks only
// the columns it names.
TEST_P(ProductFieldsTest, SavingFollowsTheClassOfTheType)
{
    const auto money = [](int units) { return QVariant::fromValue(Currency::fromUnits(units)); };
    struct Expect { const char* column; QVariant value; };
    struct Case {
        const char* name;
        int type;
        // May be empty, for a case that saves the general fields as they are; calling an empty
        // std::function would throw, hence the test before the call.
        std::function<void(ProductFields&)> edit;
        QList<Expect> expected;
    };
    const QVariant null;
    // The type of an expected value picks the comparison below, so 0.0 compares as a double and
    // int('C') as an integer. risk_cat holds a character code: 'A' is 65, 'C' is 67, and '@', 64,
    // the one before 'A', stands for no category. It follows the first rating alone: with rating1
    // at 0 and rating2 set, '@' is still expected.
    const Case cases[] = {
        {"empty notes store Null", Codes::Stock, [](ProductFields& f) { f.notes.clear(); }, {{"theText", null}}},
        {"blank date stores Null", Codes::Stock, [](ProductFields& f) { f.priceDate = QVariant(); },
         {{"price_date", null}}},
        {"blank number stores 0", Codes::Stock, [](ProductFields& f) { f.unitPrice = ""; f.factor = " "; },
         {{"price", QVariant::fromValue(Price())}, {"factor", 0.0}}},
        {"price keeps its eight decimals", Codes::Stock, {},
         {{"price", QVariant::fromValue(*Price::parse("12.34567891"))}, {"upper_secname", "XYZ HOLDINGS"}}},
        {"fund allocation text stores 0", Codes::Fund,
         [](ProductFields& f) { f.fundEquity = "lots"; f.fundFixed = "12.5"; },
         {{"mut_pc_equity", 0.0}, {"mut_pc_fixed", 12.5}}},
        {"risk category of the first rating", Codes::Stock, [](ProductFields& f) { f.rating1 = Codes::RatingA; },
         {{"risk_cat", int('A')}}},
        {"risk category C", Codes::Stock, {}, {{"risk_cat", int('C')}}},
        {"rating without category", Codes::Stock, [](ProductFields& f) { f.rating1 = Codes::RatingNone; },
         {{"risk_cat", int('@')}}},
        {"unspecified rating, second rating set", Codes::Stock,
         [](ProductFields& f) { f.rating1 = 0; f.rating2 = Codes::Rating2; }, {{"risk_cat", int('@')}}},
        {"class 0 clears the tax flags, keeps the names", Codes::Stock, fillTax,
         {{"tax_status_fed", false}, {"tax_status_state", false}, {"tax_free_local", false},
          {"tax_free_state", "OLDST"}, {"tax_free_locality", "OLDLOC"}}},
        {"class 2 clears the tax flags", Codes::Option, fillTax,
         {{"tax_status_fed", false}, {"tax_free_state", "OLDST"}}},
        {"class 4 clears the tax flags", Codes::Mortgage, fillTax,
         {{"tax_status_fed", false}, {"tax_free_state", "OLDST"}}},
        {"fixed income writes the tax columns", Codes::Bond, fillTax,
         {{"tax_status_fed", true}, {"tax_free_local", true}, {"tax_free_state", "NY"}}},
        {"preferred stock writes stock and bond", Codes::Preferred,
         [](ProductFields& f) { fillStock(f); fillBond(f); },
         {{"stk_beta", 1.25}, {"bnd_issue_price", QVariant::fromValue(*Currency::parse("99.5"))},
          {"bnd_prerefunded", true}}},
        {"common stock writes stock only", Codes::Stock, [](ProductFields& f) { fillStock(f); fillBond(f); },
         {{"stk_beta", 1.25}, {"bnd_issue_price", money(99)}, {"bnd_prerefunded", false}}},
        {"type 10 writes the tax columns", Codes::Uit, fillTax, {{"tax_status_fed", true}, {"tax_free_state", "NY"}}},
        {"type 11 writes the tax columns", Codes::MoneyMarket, fillTax,
         {{"tax_status_state", true}, {"tax_free_locality", "Albany"}}},
        {"other type writes no class column", Codes::Other, [](ProductFields& f) { fillTax(f); fillStock(f); },
         {{"tax_status_fed", false}, {"tax_free_state", "OLDST"}, {"stk_beta", 9.5}}},
        {"a changed class keeps the old columns", Codes::Mortgage, [](ProductFields& f) { f.poolNumber = "P1"; },
         {{"mbk_poolnumber", "P1"}, {"stk_beta", 9.5}, {"opt_strike_price", money(77)}, {"mut_pc_equity", 55.0}}},
        {"current dividend only for stocks", Codes::Fund, [](ProductFields& f) { f.currentDividend = "8"; },
         {{"stk_current_dividend", money(3)}}},
        {"current dividend of a stock", Codes::Stock, [](ProductFields& f) { f.currentDividend = "8"; },
         {{"stk_current_dividend", money(8)}}},
    };
    for (const Case& c : cases) {
        const qint32 id = addOldRow();
        ProductFields f = generalFields(c.type);
        if (c.edit)
            c.edit(f);
        save(id, f);
        // Opened again after the save, so the checks read what was stored and not the recordset
        // that wrote it.
        auto rs = row(id);
        for (const Expect& e : c.expected) {
            const QVariant got = rs->ColsWithNull(e.column);
            // Null has to be tested first: a null expectation has no type to match and would end
            // in the string comparison, where Null and empty text count as equal.
            if (e.value.isNull()) {
                EXPECT_TRUE(got.isNull()) << c.name << ": " << e.column << " = " << got.toString().toStdString();
            } else if (e.value.userType() == qMetaTypeId<Price>()) {
                // Price and Currency compare as their own types, so no digits are lost through a
                // double.
                EXPECT_EQ(rs->Cols(e.column).value<Price>(), e.value.value<Price>()) << c.name;
            } else if (e.value.userType() == qMetaTypeId<Currency>()) {
                EXPECT_EQ(rs->Cols(e.column).value<Currency>(), e.value.value<Currency>())
                    << c.name << ": " << e.column << " = " << rs->Cols(e.column).value<Currency>().toString().toStdString();
            } else if (e.value.typeId() == QMetaType::Bool) {
                // Converted to bool on both sides, so the form in which an engine returns a flag
                // does not matter.
                EXPECT_EQ(rs->Cols(e.column).toBool(), e.value.toBool()) << c.name << ": " << e.column;
            } else if (e.value.typeId() == QMetaType::Double) {
                EXPECT_DOUBLE_EQ(rs->Cols(e.column).toDouble(), e.value.toDouble()) << c.name << ": " << e.column;
            } else if (e.value.typeId() == QMetaType::Int) {
                EXPECT_EQ(rs->Cols(e.column).toInt(), e.value.toInt()) << c.name << ": " << e.column;
            } else {
                EXPECT_EQ(rs->Cols(e.column).toString(), e.value.toString()) << c.name << ": " << e.column;
            }
        }
    }
}

TEST_P(ProductFieldsTest, EveryColumnOfEachClassComesBack)
{
    struct Case { const char* name; int type; std::function<void(ProductFields&)> fill; };
    // Each filler sets the fields its type stores and no others. A field of another class would
    // not be written, would load as its default and would fail the comparison.
    const Case cases[] = {
        {"stock", Codes::Stock, fillStock},
        {"preferred stock", Codes::Preferred, [](ProductFields& f) { fillStock(f); fillBond(f); }},
        {"fixed income", Codes::Bond, [](ProductFields& f) { fillBond(f); fillTax(f); }},
        {"option", Codes::Option,
         [](ProductFields& f) {
             f.optionPut = true;
             f.strikePrice = "45.5";
             f.underlying = "IBM";
             f.stockPrice = "44.25";
             f.sharesPerContract = "100";
         }},
        {"mutual fund", Codes::Fund,
         [](ProductFields& f) {
             fillTax(f);
             // The five allocations add up to 100, and 30.5 and 4.5 show that fractions survive.
             f.fundEquity = "60";
             f.fundFixed = "30.5";
             f.fundCash = "4.5";
             f.fundDirect = "3";
             f.fundOther = "2";
         }},
        {"mortgage backed", Codes::Mortgage,
         [](ProductFields& f) {
             f.averageLife = "7.5";
             f.poolNumber = "FN-1234";
             f.mortgageIssueDate = recordsDay(4, 1, 2019);
             f.projectedMaturity = recordsDay(4, 1, 2049);
             f.psaType = "PSA 100";
             f.collateral = "GNMA";
         }},
        {"money market", Codes::MoneyMarket, fillTax},
        {"no class", Codes::Other, {}},
    };
    for (const Case& c : cases) {
        ProductFields f = generalFields(c.type);
        if (c.fill)
            c.fill(f);
        const qint32 id = insert(f);
        // Loading starts from default fields, so a column that is not read back appears as a
        // difference, by name, in the printed maps.
        EXPECT_EQ(fieldTexts(load(id)), fieldTexts(f)) << c.name;
    }
}

TEST_P(ProductFieldsTest, LoadingEdgeCases)
{
    // opt_put is a Boolean column: a put is true, anything else a call.
    ProductFields option = generalFields(Codes::Option);
    option.optionPut = true;
    const qint32 optionId = insert(option);
    EXPECT_TRUE(load(optionId).optionPut);
    // Set by SQL because the writer stores a plain bool, which cannot produce Null.
    db().Execute("UPDATE products SET opt_put = NULL WHERE id = ?", {optionId});
    EXPECT_FALSE(load(optionId).optionPut) << "Null loads as Call";

    // The current dividend box of another class keeps what it showed.
    ProductFields fund = generalFields(Codes::Fund);
    const qint32 fundId = insert(fund);
    ProductFields shown;
    // Stands for what the box showed before the load. The fund leaves 4.5 in place, while the
    // stock below replaces it with its own 0.3.
    shown.currentDividend = "4.5";
    EXPECT_EQ(load(fundId, shown).currentDividend, "4.5");
    ProductFields stock = generalFields(Codes::Stock);
    stock.currentDividend = "0.3";
    EXPECT_EQ(load(insert(stock), shown).currentDividend, "0.3");

    // Codes no longer listed read as stored (the boxes show the code) and
    // a save keeps them; the fixed vocabularies fall back to their first entry.
    db().Execute("UPDATE products SET prod_cat_sectype = 99, suitability = 98, ind_cat = 97, rating1 = 96, "
                 "rating2 = 95, prod_cat_asset = 12, div_freq = 40 WHERE id = ?", {fundId});
    // Two rules meet here: type, objective, industry and ratings come back as the unlisted
    // numbers, while asset class 12 and frequency 40 become 0.
    const ProductFields stale = load(fundId);
    EXPECT_EQ(stale.productType, 99);
    EXPECT_EQ(stale.investmentObjective, 98);
    EXPECT_EQ(stale.industry, 97);
    EXPECT_EQ(stale.rating1, 96);
    EXPECT_EQ(stale.rating2, 95);
    EXPECT_EQ(stale.assetClass, 0);
    EXPECT_EQ(stale.frequency, 0);
    save(fundId, stale);
    EXPECT_EQ(row(fundId)->Cols("prod_cat_sectype").toInt(), 99);
    EXPECT_EQ(row(fundId)->Cols("rating2").toInt(), 95);
    // The fund was inserted with RatingC. Rating 96 has no listed category, so the save works the
    // column out again and stores '@'.
    EXPECT_EQ(row(fundId)->Cols("risk_cat").toInt(), int('@'));
}

} // namespace
