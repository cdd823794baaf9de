/*
 * Values one account on a past day again and again while the data behind it changes, and checks
 * each answer. The fixture files a lot of 100 priced at 20, and value() turns a calculation into
 * one string, so a test compares 2000.0000 with what the change should give. The changes go
 * through the fixture's connection, a second one, a transaction that is rolled back, another
 * visibility or a reloaded code list. A valuation has to come before each change, or no earlier
 * answer would exist that could wrongly be given again.
 */
#include "foundation/DBase.h"
#include "foundation/Visibility.h"
#include "records/AccountValues.h"

#include "AccountValuesFixture.h"

#include <functional>

using namespace tavrell;
using namespace tavrell::records;
using namespace tavrell::test;

namespace {

// The values of an account on a past day are kept between calculations; a
// change of anything they come from, made on this connection or another,
// must be seen by the very next calculation.
class KeptAccountValuesTest : public AccountValuesDbTest {
protected:
    void SetUp() override
    {
        AccountValuesDbTest::SetUp();
        // The base setup can skip or fail and still return here, so the rows are filed only after
        // it did neither.
        if (IsSkipped() || HasFatalFailure())
            return;
        account = rows().file(2, "K-1", client);
        lot = rows().purchase(account, stock, QDate(2022, 3, 1), 100, "10");
        price(db(), "20");
    }
    /// The stock's price row of the past day.
    void price(DBase& on, const char* value)
    {
        // This clears the stock's prices of every day, so the row inserted next is its single
        // price.
        on.Execute("DELETE FROM price WHERE prod_id = ?", {stock});
        on.Execute("INSERT INTO price (prod_id, price_date, price, factor) VALUES (?, ?, ?, 1)",
                   {stock, Day.startOfDay(), QVariant::fromValue(*Price::parse(QString::fromLatin1(value)))});
    }
    /// The market value on the past day, or the outcome when none was calculated.
    QString value(const Visibility& visibility = Visibility::owners({5}))
    {
        // An outcome comes back as words that no amount can equal, so a case can expect "not
        // loaded" just as it expects a figure.
        const AccountValuesResult r = CalculateAccountValues(db(), *choices, visibility, account, Day, Currency());
        if (r.outcome == AccountValuesOutcome::NotLoaded)
            return QStringLiteral("not loaded");
        if (r.outcome == AccountValuesOutcome::Failed)
            return QStringLiteral("failed");
        return r.values.marketValue.toString();
    }

    // Later than every purchase date used here, so each lot bought counts on it.
    static inline const QDate Day{2022, 6, 30};
    int account = 0, lot = 0;
};
TAVRELL_BOTH_ENGINES(KeptAccountValuesTest);

TEST_P(KeptAccountValuesTest, AChangeOnEitherConnectionIsSeenByTheNextCalculation)
{
    // The figures follow from 100 units at 20: 100 x 25 = 2500, 40 x 20 = 800, and (100 + 5) x 20
    // = 2100.
    const struct {
        const char* name;
        std::function<void(DBase&)> change;
        const char* after;
    } cases[] = {
        {"the day's price", [this](DBase& on) { price(on, "25"); }, "2500.0000"},
        {"the lot's quantity",
         [this](DBase& on) {
             on.Execute("UPDATE trans SET bsquant = 40, qonhand = 40 WHERE id = ?", {lot});
         },
         "800.0000"},
        {"a second lot",
         [this](DBase& on) {
             AccountRows{on}.purchase(account, stock, QDate(2022, 5, 2), 5, "10");
         },
         "2100.0000"},
        {"the lot deleted",
         [this](DBase& on) { on.Execute("DELETE FROM trans WHERE id = ?", {lot}); },
         "0.0000"},
        {"the client given to another employee",
         [this](DBase& on) {
             on.Execute("UPDATE clients SET userid = 9 WHERE id = ?", {client});
         },
         "not loaded"},
    };
    for (const bool fromSecond : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (fromSecond ? " on a second connection" : " on this connection"));
            // Each case starts from the same book, valued twice so that the
            // second answer is the one kept.
            db().Execute("DELETE FROM trans");
            // The last case leaves the client with user 9; without this the second round would
            // start at "not loaded".
            db().Execute("UPDATE clients SET userid = 5 WHERE id = ?", {client});
            // The changes read lot through this when they run, so they act on the row bought here
            // and not on the one just deleted.
            lot = rows().purchase(account, stock, QDate(2022, 3, 1), 100, "10");
            price(db(), "20");
            ASSERT_EQ(value(), "2000.0000");
            ASSERT_EQ(value(), "2000.0000");
            c.change(fromSecond ? second() : db());
            EXPECT_EQ(value(), QString::fromLatin1(c.after));
            // Asked twice, because the first answer after the change may itself be kept.
            EXPECT_EQ(value(), QString::fromLatin1(c.after));
        }
    }
}

TEST_P(KeptAccountValuesTest, WhatAnotherUserMaySeeIsValuedForThemAlone)
{
    EXPECT_EQ(value(Visibility::owners({5})), "2000.0000");
    // A value kept for owner 5 must not answer user 9, nor may this refusal replace the value of
    // owner 5 below.
    EXPECT_EQ(value(Visibility::owners({9})), "not loaded");
    EXPECT_EQ(value(Visibility::owners({5})), "2000.0000");
}

TEST_P(KeptAccountValuesTest, ARolledBackChangeLeavesNoValueBehind)
{
    ASSERT_EQ(value(), "2000.0000");
    {
        // tx is not committed, so the end of the block rolls the trade back. Inside it, 150 x 20 =
        // 3000.
        DBase::Transaction tx(db());
        rows().purchase(account, stock, QDate(2022, 5, 2), 50, "10");
        EXPECT_EQ(value(), "3000.0000") << "inside the transaction its own trade counts";
    }
    EXPECT_EQ(value(), "2000.0000") << "rolled back, the trade is gone from the values too";
    // A change of the same size from another connection must not meet a
    // value kept inside the transaction.
    AccountRows{second()}.purchase(account, stock, QDate(2022, 5, 2), 25, "10");
    // (100 + 25) x 20 = 2500; the 3000 from inside the transaction would show here if it had been
    // kept.
    EXPECT_EQ(value(), "2500.0000");
}

TEST_P(KeptAccountValuesTest, AProductTypeGivenAnotherClassCountsOnceTheCodeListsAreReadAgain)
{
    // Loaded before the table is changed, so that memory holds the old class of the stock.
    choices->LoadChoices(QStringLiteral("prodtypes"));
    const auto moneyFund = [&] {
        return CalculateAccountValues(db(), *choices, Visibility::owners({5}), account, Day, Currency())
            .values.moneyFundValue.toString();
    };
    ASSERT_EQ(moneyFund(), "0.0000");
    db().Execute("UPDATE choices SET Map = ? WHERE tag = 'prodtypes' AND idx = ?",
                 {int(trading::SecurityType::MoneyMarket), RecordsCodes::Stock});
    EXPECT_EQ(moneyFund(), "0.0000") << "the code lists in memory still say stocks";
    choices->LoadChoices(QStringLiteral("prodtypes"), /*reload*/ true);
    EXPECT_EQ(moneyFund(), "2000.0000") << "read again, the stock is in the money market";
}

} // namespace
