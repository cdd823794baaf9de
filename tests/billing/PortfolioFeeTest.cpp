/*
 * Checks the fee calculation with plain values and the reading of its inputs from the database.
 * CalculateFee takes an arrangement, the accounts, a list of check marks in the same order and the
 * as-of text, and returns total, rate, fee, charge after discount and description. FeeAsOfDate and
 * missingBalancesText are tested as pure functions too. The PortfolioFeeReadTest part runs
 * ReadFeeAccounts and readFeeArrangement, which supply those inputs, on rows it inserts itself.
 */
#include "BillingTestData.h"
#include "billing/BillSetup.h"
#include "billing/PortfolioFee.h"
#include "foundation/RecSet.h"

using namespace tavrell;
using namespace tavrell::billing;
using namespace tavrell::test;

namespace {

/// Bounds 100,000 / 250,000 / 500,000 at 1.25, 1.00 and 0.75 %, 0.50 % beyond.
FeeArrangement threeTiers(const char* discount = "0")
{
    FeeArrangement a;
    a.bounds = {moneyText("100000"), moneyText("250000"), moneyText("500000"), {}, {}, {}};
    // Six bounds go with seven percents: the one at position i applies below bound i, and the last
    // applies beyond the bounds in use. The empty ones between are unused.
    a.percents = {moneyText("1.25"), moneyText("1.00"), moneyText("0.75"), {}, {}, {}, moneyText("0.50")};
    a.discount = moneyText(discount);
    return a;
}

FeeAccount valued(const char* number, const char* value)
{
    // The accounts share the id 1; the calculation matches check marks and results to them by
    // position.
    return {.id = 1, .number = QString::fromLatin1(number), .marketValue = moneyText(value)};
}

TEST(PortfolioFeeTest, TheWholeValueIsChargedAtTheTierItFallsIn)
{
    struct Case { const char* value; const char* percent; const char* fee; };
    const Case cases[] = {
        {"99999.99", "1.25", "1250.00"},   // 1,249.999875 to the cent
        {"100000.00", "1.00", "1000.00"},  // a bound belongs to the next tier
        {"249999.99", "1.00", "2500.00"},
        {"250000.00", "0.75", "1875.00"},
        {"499999.99", "0.75", "3750.00"},
        {"500000.00", "0.50", "2500.00"},  // the unused bounds (0) do not stop it
        {"600000.00", "0.50", "3000.00"},
        {"0", "1.25", "0.00"},
    };
    for (const Case& c : cases) {
        // One rate covers the whole value, not a rate per slice. 250,000 costs 0.75 % of it,
        // 1,875.00; slicing would charge 1,250 for the first 100,000 and 1,500 for the rest, 2,750
        // in all.
        const FeeFigures got = CalculateFee(threeTiers(), {valued("A-1", c.value)}, {true}, QStringLiteral("x"));
        EXPECT_EQ(got.percent, moneyText(c.percent)) << c.value;
        EXPECT_EQ(got.fee, moneyText(c.fee)) << c.value << ": got " << got.fee.toString(4).toStdString();
        // With a discount of 0 the amount charged equals the fee.
        EXPECT_EQ(got.charged, moneyText(c.fee)) << c.value;
    }
}

TEST(PortfolioFeeTest, TheDiscountComesOffTheFeeAndIsNamedInTheDescription)
{
    const FeeFigures got = CalculateFee(threeTiers("10"), {valued("A-1", "250000.00")}, {true},
                                        QStringLiteral("12/31/2026"));
    EXPECT_EQ(got.total, moneyText("250000.00"));
    EXPECT_EQ(got.percent, moneyText("0.75"));
    EXPECT_EQ(got.fee, moneyText("1875.00"));
    EXPECT_EQ(got.charged, moneyText("1687.50"));
    EXPECT_EQ(got.description,
              QStringLiteral("Account(s) A-1 valued as of 12/31/2026.  Discounted at 10.00 %."));
    ASSERT_EQ(got.perAccount.size(), 1);
    // The first amount is the account's fee before the discount, the second what is left after it:
    // 1,875.00 less 187.50.
    EXPECT_EQ(got.perAccount[0]->first, moneyText("1875.00"));
    EXPECT_EQ(got.perAccount[0]->second, moneyText("1687.50"));
}

TEST(PortfolioFeeTest, AHouseholdOfMillionsIsChargedToTheCent)
{
    // 12,345,678.91 at 0.50 % is 61,728.39455; less 10 % it is 55,555.555095.
    // Single precision holds only about seven digits and misses both cents.
    const QList<FeeAccount> accounts{valued("H-1", "12000000.00"), valued("H-2", "345678.91"),
                                     valued("H-3", "1.00")};
    const FeeFigures got = CalculateFee(threeTiers("10"), accounts, {true, true, false}, QStringLiteral("d"));
    EXPECT_EQ(got.total, moneyText("12345678.91"));
    EXPECT_EQ(got.fee, moneyText("61728.39"));
    // The discount comes off the fee before it is rounded to the cent. Taken from the rounded
    // 61,728.39 it would leave 55,555.551, which rounds to 55,555.55, one cent less.
    EXPECT_EQ(got.charged, moneyText("55555.56"));
    EXPECT_EQ(got.description, QStringLiteral("Account(s) H-1, H-2 valued as of d.  Discounted at 10.00 %."));
    EXPECT_FALSE(got.perAccount[2].has_value()) << "an unchecked account shows no fee";
}

TEST(PortfolioFeeTest, ValuesCountAsShownToTheCentAndNothingCheckedIsNoFee)
{
    // 0.005 and 0.005 shown as 0.01 each: the sum is what the list shows.
    const QList<FeeAccount> accounts{valued("A", "100.005"), valued("B", "100.005")};
    // Each value is rounded before it is added: 100.01 twice is 200.02, where the raw sum would be
    // 200.01.
    EXPECT_EQ(CalculateFee(threeTiers(), accounts, {true, true}, {}).total, moneyText("200.02"));

    const FeeFigures none = CalculateFee(threeTiers("10"), accounts, {false, false}, QStringLiteral("d"));
    EXPECT_EQ(none.total, Currency());
    EXPECT_EQ(none.charged, Currency());
    EXPECT_EQ(none.description, QString()) << "no value, no description";
    EXPECT_EQ(none.percent, moneyText("1.25")) << "the first tier for nothing";

    FeeAccount missing = valued("M", "0");
    // No value at all differs from a value of 0: both add nothing to the total, but the first is
    // what missingBalancesText reports.
    missing.marketValue.reset();
    EXPECT_EQ(CalculateFee(threeTiers(), {missing}, {true}, {}).total, Currency()) << "no month-end row counts 0";
}

TEST(PortfolioFeeTest, TheAsOfDayClosesTheLastCompletePeriod)
{
    struct Case { int cycle; QDate today; QDate expected; };
    // By the expected days, cycle 0 closes at the end of a year, 1 of a half-year, 2 of a quarter
    // and 3 of a month. The closing day itself does not count as complete: on June 30, 2026 the
    // last half-year is still the one ended December 31, 2025.
    const Case cases[] = {
        {0, {2027, 1, 15}, {2026, 12, 31}}, {1, {2027, 1, 15}, {2026, 12, 31}},
        {2, {2027, 1, 15}, {2026, 12, 31}}, {3, {2027, 1, 15}, {2026, 12, 31}},
        {0, {2026, 12, 31}, {2025, 12, 31}},
        {1, {2026, 6, 30}, {2025, 12, 31}}, {1, {2026, 7, 1}, {2026, 6, 30}},
        {2, {2026, 4, 1}, {2026, 3, 31}}, {2, {2026, 9, 30}, {2026, 6, 30}}, {2, {2026, 12, 1}, {2026, 9, 30}},
        {3, {2028, 3, 10}, {2028, 2, 29}},  // leap year
        {3, {2100, 3, 10}, {2100, 2, 28}},  // divisible by 100, not by 400
        {3, {2000, 3, 10}, {2000, 2, 29}},  // divisible by 400
        {3, {2026, 5, 2}, {2026, 4, 30}}, {3, {2026, 8, 2}, {2026, 7, 31}}, {3, {2026, 12, 2}, {2026, 11, 30}},
    };
    for (const Case& c : cases) {
        const auto got = FeeAsOfDate(c.cycle, c.today);
        // Ends the test before the dereference below if no day came back.
        ASSERT_TRUE(got.has_value()) << c.cycle;
        EXPECT_EQ(*got, c.expected) << "cycle " << c.cycle << " on " << c.today.toString(Qt::ISODate).toStdString();
    }
    // Takes the neighbours of the valid range 0 to 3 and one value further out; they give no day,
    // not a default.
    for (int cycle : {-1, 4, 7})
        EXPECT_FALSE(FeeAsOfDate(cycle, {2026, 5, 2}).has_value()) << "cycle " << cycle;
}

TEST(PortfolioFeeTest, OneMessageNamesEveryAccountWithoutAMonthEndRow)
{
    FeeAccount a = valued("A-1", "1"), b = valued("B-2", "1"), c = valued("C-3", "1");
    // With values present the text is empty, which means there is nothing to report. The wording
    // changes from "account" to "accounts" with the second missing one.
    EXPECT_EQ(missingBalancesText({a, b}), QString());
    b.marketValue.reset();
    EXPECT_EQ(missingBalancesText({a, b}),
              QStringLiteral("No month end balance found for account B-2.  Run the Month End balance saves utility "
                             "from the Tools menu."));
    c.marketValue.reset();
    EXPECT_EQ(missingBalancesText({a, b, c}),
              QStringLiteral("No month end balance found for accounts B-2, C-3.  Run the Month End balance saves "
                             "utility from the Tools menu."));
}

class PortfolioFeeReadTest : public BillingTest {
protected:
    int investment(int client, const QString& number)
    {
        // The owner is the client's contact, not the billing account, so callers pass
        // contactOf(billing).
        return int(db().insertReturningKey(
            QStringLiteral("INSERT INTO files (intype, accnum, ownerid) VALUES (2, ?, ?)"), {number, client}));
    }
    void monthEnd(int account, const QDateTime& end, int type, const char* value)
    {
        // Type 0 is the value of the whole account. The end is a full date and time, so that a row
        // can carry a time of day.
        db().Execute(QStringLiteral("INSERT INTO balance (accid, end_date, bal_type, market_val) VALUES (?, ?, ?, ?)"),
                     {account, end, type, bound(money(value))});
    }
};
TAVRELL_BOTH_ENGINES(PortfolioFeeReadTest);

TEST_P(PortfolioFeeReadTest, TheClientsInvestmentAccountsWithTheirWholeAccountValueOfTheDay)
{
    const int billing = account(5, "Bill-1");
    const int client = contactOf(billing);
    // Inserted as B, A, C on purpose: the result is expected in order of number, A-1 first.
    const int b = investment(client, QStringLiteral("B-2"));
    const int a = investment(client, QStringLiteral("A-1"));
    const int c = investment(client, QStringLiteral("C-3"));
    const int stranger = investment(contactOf(account(5, "Other")), QStringLiteral("Z-9"));
    const QDate day(2026, 3, 31);
    monthEnd(a, QDateTime(day, QTime(0, 0)), 0, "1000.25");
    monthEnd(a, QDateTime(day, QTime(0, 0)), 1, "999");          // an asset class, not the account
    monthEnd(a, QDateTime(day.addDays(-1), QTime(0, 0)), 0, "5"); // another day
    monthEnd(b, QDateTime(day, QTime(13, 5)), 0, "0");            // a time of day stored with it
    monthEnd(stranger, QDateTime(day, QTime(0, 0)), 0, "7");
    Q_UNUSED(c);

    const QList<FeeAccount> got = ReadFeeAccounts(db(), Visibility::owners({5}), billing, day);
    // Three rows and not four: the account of the other client stays out although its owner is
    // visible. The check also guards the indexing below.
    ASSERT_EQ(got.size(), 3);
    struct Row { const char* number; std::optional<Currency> value; };
    // B-2 has a stored 0 and C-3 has no row, and the two must stay apart as a zero and an empty
    // value.
    const Row expected[] = {{"A-1", money("1000.25")}, {"B-2", Currency()}, {"C-3", std::nullopt}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(got[i].number, QString::fromLatin1(expected[i].number)) << i;
        EXPECT_EQ(got[i].marketValue, expected[i].value) << expected[i].number;
    }

    struct Empty { const char* name; int account; QDate day; Visibility seen; };
    // The first two cases see everyone's accounts, so the empty result comes from the missing
    // account or day and not from visibility. In the third the account belongs to 5 while only 6
    // is visible.
    const Empty empties[] = {
        {"no billing account", 0, day, Visibility::everyone()},
        {"no day", billing, QDate(), Visibility::everyone()},
        {"a billing account the user may not see", billing, day, Visibility::owners({6})},
    };
    for (const Empty& e : empties)
        EXPECT_TRUE(ReadFeeAccounts(db(), e.seen, e.account, e.day).isEmpty()) << e.name;
}

TEST_P(PortfolioFeeReadTest, TheArrangementsFeeColumnsAsStored)
{
    const int billing = account();
    db().Execute("INSERT INTO billsetup (accid, range1, range2, percent1, percent2, percent7, discount, Cycle, "
                 "household) VALUES (?, ?, ?, ?, ?, ?, ?, 3, ?)",
                 {billing, bound(money("100000")), bound(money("250000")), bound(money("1.25")), bound(money("1")),
                  bound(money("0.5")), bound(money("10")), true});
    // The arrangement is read from the row's cursor, so the row is kept in a variable while that
    // happens.
    const BillSetupRow row = OpenBillSetup(db(), billing, BillSetupOf::InForce);
    const FeeArrangement got = readFeeArrangement(*row.cursor);
    EXPECT_EQ(got.bounds[0], money("100000"));
    EXPECT_EQ(got.bounds[1], money("250000"));
    // The insert leaves range3 out, and a column without a value reads as zero.
    EXPECT_EQ(got.bounds[2], Currency());
    EXPECT_EQ(got.percents[0], money("1.25"));
    // percent7 lands at position 6, the place CalculateFee uses beyond the last bound.
    EXPECT_EQ(got.percents[6], money("0.5"));
    EXPECT_EQ(got.discount, money("10"));
    EXPECT_EQ(got.cycle, 3);
    EXPECT_TRUE(got.household);
}

} // namespace
