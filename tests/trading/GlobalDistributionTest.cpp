#include "foundation/TypedEntries.h"
#include "support/RefusedWrites.h"
#include "support/ScriptedMessages.h"
#include "trading/GlobalDistribution.h"
#include "trading/TransAmounts.h"

#include "GlobalPostingTestSupport.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::trading;
using namespace tavrell::test;

namespace {

const QDate DistributionDay(2024, 6, 3);

QDateTime distributionTestDay(int year, int month, int d)
{
    return QDate(year, month, d).startOfDay();
}

/// The terms of a distribution of `original` on the test's day: row 0 at
/// `keep` shares and `keepPercent`, then the given rows.
DistributionTerms termsOf(qint32 original, double keep, double keepPercent, std::initializer_list<DistributionShare> rows,
                          RoundDown roundDown = std::nullopt)
{
    DistributionTerms terms;
    terms.originalProductId = original;
    terms.date = DistributionDay;
    terms.roundDown = roundDown;
    terms.rows[0] = {original, keep, keepPercent};
    int k = 1;
    for (const DistributionShare& row : rows)
        terms.rows[std::size_t(k++)] = row;
    return terms;
}

/// Everything a distribution may write, to compare before and after.
struct OfficeState {
    int trans = 0;
    int splits = 0;
    int flagged = 0;
    double onHand = 0;
    Currency cash;
    bool operator==(const OfficeState&) const = default;
};

std::ostream& operator<<(std::ostream& os, const OfficeState& s)
{
    return os << "trans " << s.trans << ", splits " << s.splits << ", flagged " << s.flagged << ", on hand "
              << s.onHand << ", cash " << s.cash.toString().toStdString();
}

class GlobalDistributionTest : public PostingDbTest {
protected:
    void SetUp() override
    {
        PostingDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        original = newProduct("ORIG");
    }

    PostingProduct newProduct(const char* symbol)
    {
        PostingProduct p;
        p.id = office->product(symbol);
        p.symbol = QString::fromLatin1(symbol);
        return p;
    }

    /// An account of user 5's client.
    qint32 holder()
    {
        const qint32 acct = office->account({});
        ownAccount(db(), acct, 5, "Client");
        return acct;
    }

    /// Posts a lot of `type` of the original product.
    qint32 lot(qint32 acct, double quantity, const char* unit, const QDateTime& date,
               TransType type = TransType::Purchase)
    {
        Transaction t = PostingOffice::trade(acct, original.id, type, quantity, unit, date);
        t.bIsShortFlag = type == TransType::ShortSale;
        EXPECT_EQ(office->post(t), PostingResult::Done);
        return lastTransId(db());
    }

    /// Sells `quantity` of the lot `lotId`.
    void sell(qint32 acct, qint32 lotId, double quantity, const QDateTime& date)
    {
        Transaction sale = PostingOffice::trade(acct, original.id, TransType::Sale, quantity, "11", date);
        sale.lBuyID = lotId;
        EXPECT_EQ(office->post(sale), PostingResult::Done);
    }

    /// Three holders of 10, 20 and 30 units.
    QList<qint32> threeHolders()
    {
        QList<qint32> accounts;
        for (int i = 0; i < 3; ++i) {
            accounts << holder();
            lot(accounts.back(), 10.0 * (i + 1), "10", distributionTestDay(2023, 1, 10));
        }
        return accounts;
    }

    GlobalPostingOutcome distribute(const DistributionTerms& terms)
    {
        if (!host.asks) {
            // The holders read in the run's transaction.
            GlobalPostingRun run(db(), access, host, PostingToday, office->ids);
            return distributeToHolders(db(), run, original, terms);
        }
        const DistributionHolding holding = readDistributionHolding(db(), original, distributionSplit(terms));
        GlobalPostingRun run(db(), access, host, PostingToday, office->ids);
        return distributeToHolders(db(), run, original, terms, holding);
    }

    OfficeState state()
    {
        OfficeState s;
        s.trans = office->rows();
        s.splits = db().scalar("SELECT COUNT(*) FROM split").toInt();
        s.flagged = db().scalar("SELECT COUNT(*) FROM products WHERE beensplit = ?", {true}).toInt();
        s.onHand = db().scalar("SELECT COALESCE(SUM(qonhand), 0) FROM trans").toDouble();
        QList<qint32> accounts;
        db().readRows("SELECT id FROM files", {}, [&](QSqlQuery& q) {
            while (q.next())
                accounts << q.value(0).toInt();
        });
        for (qint32 acct : accounts)
            s.cash += office->cash(acct);
        return s;
    }

    /// The basis of `acct`'s rows of `product` of the given types, each row
    /// at its unit price times its quantity.
    Currency rowsBasis(qint32 acct, qint32 product, const char* types)
    {
        Currency sum;
        auto rs = db().OpenRecordset(
            QStringLiteral("SELECT unitprice, bsquant FROM trans WHERE acc_id = ? AND prod_id = ? AND typeoftrans IN (%1)")
                .arg(QLatin1String(types)),
            {acct, product});
        for (; !rs->eof(); rs->MoveNext())
            sum += rs->Cols("unitprice").value<Price>().times(rs->Cols("bsquant").toDouble());
        return sum;
    }

    /// The basis the original product's lots of `acct` keep, replayed through
    /// the stored split as the position engine values them the day after.
    Currency keptBasis(qint32 acct)
    {
        const QDate after = DistributionDay.addDays(1);
        Currency sum;
        for (Transaction lot : lotsOnDates(db(), "acc_id = ? AND prod_id = ? AND typeoftrans BETWEEN 0 AND 5",
                                           {acct, original.id}, [after](const Transaction&) { return after; })) {
            lot.fUnitPrice = lot.fAdjUnitPrice;
            lot.fCarryPrice = lot.fAdjCarryPrice;
            sum += netValueOf(lot, AmountOptions::costBasis(QuantityBasis::OnHand), SecurityType::None);
        }
        return sum;
    }

    /// What a distribution may change of the office, row by row in one order, ids left out.
    QStringList storedState()
    {
        QStringList rows;
        const auto take = [&](const char* sql) {
            db().readRows(QString::fromLatin1(sql), {}, [&](QSqlQuery& q) {
                while (q.next()) {
                    QStringList values;
                    for (int i = 0; i < q.record().count(); ++i)
                        values << q.value(i).toString();
                    rows << values.join(u'|');
                }
            });
        };
        // A close names its lot by the lot's day and quantity: a lot written
        // in a rolled-back transaction takes another id on PostgreSQL.
        take("SELECT acc_id, prod_id, typeoftrans, transdate, bsquant, qonhand, qathome, unitprice, carryprice,"
             " UnitPriceAdj, CarryPriceAdj, otherexp, miscfees, flags, carrydate,"
             " (SELECT l.transdate FROM trans l WHERE l.id = trans.buyid) AS lotday,"
             " (SELECT l.bsquant FROM trans l WHERE l.id = trans.buyid) AS lotquantity FROM trans"
             " ORDER BY acc_id, prod_id, typeoftrans, transdate, bsquant, qonhand, lotday, lotquantity");
        take("SELECT prod_id, split_date, quantfactor, basisfactor, rounding, decimals, isnlk, wasnlk FROM split"
             " ORDER BY prod_id, split_date");
        take("SELECT id, beensplit FROM products ORDER BY id");
        take("SELECT id, cashbal FROM files ORDER BY id");
        return rows;
    }

    ScriptedMessages messages;
    GlobalPostingAccess access;
    ScriptedHost host;
    PostingProduct original;
};
TAVRELL_BOTH_ENGINES(GlobalDistributionTest);

TEST(GlobalDistributionTerms, RefusedTermsAndTheBasisQuestion)
{
    const QDate today(2024, 12, 31);
    struct Case {
        const char* name;
        QDate date;
        double keep;
        double keepPercent;
        double shares;
        double percent;
        const char* problem;  ///< "" when the terms may be posted
        bool asks;            ///< the percents do not add up to 100
    };
    const std::string largest = ("The Number of Shares per 1 Original Share and the Percent Basis may not be larger "
                                 "than the largest amount, " + largestAmountText() + ".").toStdString();
    const Case cases[] = {
        {"today", today, 1, 70, 1, 30, "", false},
        {"after today", today.addDays(1), 1, 70, 1, 30, "The Distribution Date must precede today's date.", false},
        {"no date", QDate(), 1, 70, 1, 30, "The Distribution Date is not a date.", false},
        {"99.9995", today, 1, 69.9995, 1, 30, "", false},
        {"100.0005", today, 1, 70.0005, 1, 30, "", false},
        {"99.99", today, 1, 69.99, 1, 30, "", true},
        {"100.01", today, 1, 70.01, 1, 30, "", true},
        {"row 0 ratio 0", today, 0, 70, 1, 30,
         "The Number of Shares per 1 Original Share of the Original Product must be more than 0.", false},
        {"row 0 ratio below 0", today, -1, 70, 1, 30,
         "The Number of Shares per 1 Original Share of the Original Product must be more than 0.", false},
        {"negative shares", today, 1, 70, -1, 30,
         "The Number of Shares per 1 Original Share and the Percent Basis may not be negative.", false},
        {"negative percent", today, 1, 130, 1, -30,
         "The Number of Shares per 1 Original Share and the Percent Basis may not be negative.", false},
        // As the split editor refuses them: every lot took 1e300 times its quantity.
        {"row 0 ratio past the largest", today, 1e300, 70, 1, 30, largest.c_str(), false},
        {"shares past the largest", today, 1, 70, 1e300, 30, largest.c_str(), false},
        {"percent past the largest", today, 1, 70, 1, 1e300, largest.c_str(), true},
    };
    for (const Case& c : cases) {
        DistributionTerms terms = termsOf(1, c.keep, c.keepPercent, {{2, c.shares, c.percent}});
        terms.date = c.date;
        EXPECT_EQ(distributionTermsProblem(terms, today).toStdString(), c.problem) << c.name;
        EXPECT_EQ(!percentBasisAddsUp(percentBasisTotal(terms)), c.asks) << c.name;
    }
    // A row without product counts for nothing.
    DistributionTerms terms = termsOf(1, 1, 70, {{0, 1, 30}, {2, 1, 30}});
    EXPECT_DOUBLE_EQ(percentBasisTotal(terms), 100);
    EXPECT_EQ(parseDistributionNumber(""), 0.0);
    EXPECT_EQ(parseDistributionNumber(" 0.3333 "), 0.3333);
    EXPECT_FALSE(parseDistributionNumber("abc"));
}

TEST_P(GlobalDistributionTest, TheWorkedExampleOfSixtyAndThirtyPercent)
{
    const PostingProduct spun = newProduct("SPUN");
    const qint32 acct = holder();
    lot(acct, 100, "10", distributionTestDay(2023, 1, 10));
    const qint32 before = lastTransId(db());

    const GlobalPostingOutcome outcome = distribute(termsOf(original.id, 1, 60, {{spun.id, 3, 30}}));
    ASSERT_EQ(outcome.end, GlobalPostingEnd::Finished) << outcome.error.toStdString();

    const std::vector<StoredRow> rows = storedRows(db(), 0, before);
    ASSERT_EQ(rows.size(), 2u) << describeRows(rows);
    // 300 new shares at 1.00 carry 300 of the 1,000.
    EXPECT_EQ(rows[0].prod, spun.id);
    EXPECT_EQ(rows[0].type, int(TransType::DeliverIn));
    EXPECT_EQ(rows[0].flags, TransFlags::FromDist);
    EXPECT_DOUBLE_EQ(rows[0].quantity, 300);
    EXPECT_EQ(rows[0].unitPrice, price("1"));
    // The unassigned 10% is income: 100 shares at 1.00.
    EXPECT_EQ(rows[1].prod, original.id);
    EXPECT_EQ(rows[1].type, int(TransType::DividendIncome));
    EXPECT_EQ(rows[1].flags, 0);
    EXPECT_DOUBLE_EQ(rows[1].quantity, 100);
    EXPECT_EQ(rows[1].unitPrice, price("1"));

    auto split = db().OpenRecordset("SELECT * FROM split WHERE prod_id = ?", {original.id});
    ASSERT_FALSE(split->eof());
    EXPECT_DOUBLE_EQ(split->Cols("basisfactor").toDouble(), 0.6);
    EXPECT_DOUBLE_EQ(split->Cols("quantfactor").toDouble(), 1);
    EXPECT_EQ(split->Cols("split_date").toDateTime().date(), DistributionDay);
    EXPECT_FALSE(split->Cols("isnlk").toBool());
    EXPECT_TRUE(split->Cols("wasnlk").toBool());
    EXPECT_TRUE(db().scalar("SELECT beensplit FROM products WHERE id = ?", {original.id}).toBool());
    EXPECT_EQ(keptBasis(acct), money("600"));
}

TEST_P(GlobalDistributionTest, NewLotsKeptShareAndIncomeAddUpToTheBasis)
{
    struct Case {
        const char* name;
        double quantity;
        const char* unitPrice;
        double keep;
        double keepPercent;
        double shares;
        double percent;
        RoundDown roundDown;
        const char* basis;  ///< quantity x unit price
        bool income;        ///< an income row is written
    };
    const Case cases[] = {
        {"1,234,567 shares, a third of a new share each, cut to whole shares", 1234567, "7.77", 1, 70, 0.3333, 30, 0,
         "9592585.59", true},
        {"1,234,567 shares split 1 for 3 with Round Down", 1234567, "7.77", 1.0 / 3, 50, 1, 50, 2, "9592585.59", true},
        {"percents short of 100", 1234567, "13.13", 1, 33.3333, 0.5, 33.3333, std::nullopt, "16209864.71", true},
        {"every percent assigned, nothing cut", 1000, "12.34", 1, 70, 1, 30, std::nullopt, "12340", false},
    };
    for (const Case& c : cases) {
        original = newProduct("ORIG");
        const PostingProduct spun = newProduct("SPUN");
        const qint32 acct = holder();
        lot(acct, c.quantity, c.unitPrice, distributionTestDay(2023, 1, 10));
        const DistributionTerms terms =
            termsOf(original.id, c.keep, c.keepPercent, {{spun.id, c.shares, c.percent}}, c.roundDown);
        const GlobalPostingOutcome outcome = distribute(terms);
        ASSERT_EQ(outcome.end, GlobalPostingEnd::Finished) << c.name << ": " << outcome.error.toStdString();

        const Currency delivered = rowsBasis(acct, spun.id, "1");
        const Currency income = rowsBasis(acct, original.id, "25");
        const Currency kept = keptBasis(acct);
        const Currency basis = money(c.basis);
        EXPECT_EQ(income > Currency(), c.income) << c.name << ": income " << income.toString().toStdString();
        // The income row's price per unit is the one rounding left: under a cent on any holding.
        const Currency off = delivered + kept + income - basis;
        EXPECT_LT(std::abs(off.raw()), 100) << c.name << ": new lots " << delivered.toString().toStdString()
                                            << ", kept " << kept.toString().toStdString() << ", income "
                                            << income.toString().toStdString() << ", basis "
                                            << basis.toString().toStdString();
    }
}

TEST_P(GlobalDistributionTest, WhoIsAHolderAndWhatItsRowsAre)
{
    const PostingProduct spun = newProduct("SPUN");
    const qint32 closedOut = holder();
    sell(closedOut, lot(closedOut, 50, "10", distributionTestDay(2023, 1, 10)), 50, distributionTestDay(2024, 2, 1));
    const qint32 lateBuyer = holder();
    lot(lateBuyer, 40, "10", DistributionDay.addDays(1).startOfDay());
    const qint32 sameDayBuyer = holder();
    lot(sameDayBuyer, 30, "10", DistributionDay.startOfDay());
    const qint32 shortOnly = holder();
    lot(shortOnly, 20, "10", distributionTestDay(2023, 5, 2), TransType::ShortSale);
    const qint32 last = holder();
    lot(last, 10, "10", distributionTestDay(2023, 5, 2));
    const qint32 before = lastTransId(db());

    const GlobalPostingOutcome outcome = distribute(termsOf(original.id, 1, 60, {{spun.id, 2, 30}}));
    ASSERT_EQ(outcome.end, GlobalPostingEnd::Finished) << outcome.error.toStdString();
    EXPECT_EQ(host.asked, (QList<qint32>{shortOnly, last})) << "only holders with a position before the day";

    struct Expected {
        qint32 acct;
        qint32 prod;
        int type;
        qint32 flags;
        double quantity;
    };
    const Expected expected[] = {
        {shortOnly, spun.id, int(TransType::DeliverInShort), TransFlags::FromDist | TransFlags::IsShort, 40},
        {shortOnly, original.id, int(TransType::DividendIncome), TransFlags::IsShort, 20},
        {last, spun.id, int(TransType::DeliverIn), TransFlags::FromDist, 20},
        {last, original.id, int(TransType::DividendIncome), 0, 10},
    };
    std::vector<StoredRow> rows = storedRows(db(), 0, before);
    // The income row's cash may bring rows of its own; only the distribution's rows count.
    std::erase_if(rows, [&](const StoredRow& r) { return r.prod != spun.id && r.prod != original.id; });
    ASSERT_EQ(rows.size(), std::size(expected)) << describeRows(rows);
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].acct, expected[i].acct) << i;
        EXPECT_EQ(rows[i].prod, expected[i].prod) << i;
        EXPECT_EQ(rows[i].type, expected[i].type) << i;
        EXPECT_EQ(rows[i].flags, expected[i].flags) << i;
        EXPECT_DOUBLE_EQ(rows[i].quantity, expected[i].quantity) << i;
    }
}

TEST_P(GlobalDistributionTest, NewLotsCarryTheOldestHeldLotsDate)
{
    const PostingProduct spun = newProduct("SPUN");
    struct Case {
        const char* name;
        bool firstSold;
        QDateTime carry;
    };
    const Case cases[] = {
        {"both lots held", false, distributionTestDay(2020, 1, 15)},
        {"the older lot sold", true, distributionTestDay(2022, 3, 1)},
    };
    for (const Case& c : cases) {
        const qint32 acct = holder();
        lot(acct, 10, "10", distributionTestDay(2022, 3, 1));
        const qint32 older = lot(acct, 5, "10", distributionTestDay(2020, 1, 15));
        if (c.firstSold)
            sell(acct, older, 5, distributionTestDay(2023, 4, 4));
    }
    const GlobalPostingOutcome outcome = distribute(termsOf(original.id, 1, 70, {{spun.id, 1, 30}}));
    ASSERT_EQ(outcome.end, GlobalPostingEnd::Finished) << outcome.error.toStdString();
    auto rs = db().OpenRecordset("SELECT carrydate FROM trans WHERE prod_id = ? ORDER BY acc_id", {spun.id});
    for (const Case& c : cases) {
        ASSERT_FALSE(rs->eof()) << c.name;
        EXPECT_EQ(rs->Cols("carrydate").toDateTime().date(), c.carry.date()) << c.name;
        rs->MoveNext();
    }
}

TEST_P(GlobalDistributionTest, AboveOneHundredPercentOnlyCutFractionsAreIncome)
{
    const PostingProduct spun = newProduct("SPUN");
    const qint32 acct = holder();
    lot(acct, 150, "10", distributionTestDay(2023, 1, 10));
    const GlobalPostingOutcome outcome = distribute(termsOf(original.id, 1, 80, {{spun.id, 0.333, 30}}, 0));
    ASSERT_EQ(outcome.end, GlobalPostingEnd::Finished) << outcome.error.toStdString();
    // 49.95 shares carry 450: the 0.95 cut off is 8.5586 of it.
    EXPECT_EQ(rowsBasis(acct, spun.id, "1"), money("441.4414"));
    EXPECT_EQ(rowsBasis(acct, original.id, "25"), money("8.5586"));
}

TEST_P(GlobalDistributionTest, WithoutHoldersTheSplitIsStillWritten)
{
    const PostingProduct spun = newProduct("SPUN");
    const GlobalPostingOutcome outcome = distribute(termsOf(original.id, 2, 70, {{spun.id, 1, 30}}));
    ASSERT_EQ(outcome.end, GlobalPostingEnd::Finished) << outcome.error.toStdString();
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM split WHERE prod_id = ?", {original.id}).toInt(), 1);
    EXPECT_TRUE(db().scalar("SELECT beensplit FROM products WHERE id = ?", {original.id}).toBool());
}

TEST_P(GlobalDistributionTest, EveryHolderTheLastIncludedAndTheirLotsSplit)
{
    const PostingProduct spun = newProduct("SPUN");
    const QList<qint32> accounts = threeHolders();
    const GlobalPostingOutcome outcome = distribute(termsOf(original.id, 2, 70, {{spun.id, 1, 30}}));
    ASSERT_EQ(outcome.end, GlobalPostingEnd::Finished) << outcome.error.toStdString();
    EXPECT_EQ(outcome.posted, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(office->rows(accounts[i], spun.id), 1) << i;
        // The original lots are doubled by the split, which the lots replay now holds.
        EXPECT_DOUBLE_EQ(db().scalar("SELECT qonhand FROM trans WHERE acc_id = ? AND prod_id = ? AND typeoftrans = 0",
                                     {accounts[i], original.id})
                             .toDouble(),
                         20.0 * (i + 1))
            << i;
    }
}

TEST_P(GlobalDistributionTest, NewLotsPricedBeyondAnyPriceWriteNothing)
{
    // A tiny ratio gives a holder a sliver of a share carrying half its
    // basis: a price per share no price can hold, never stored wrapped.
    const PostingProduct spun = newProduct("SPUN");
    threeHolders();
    const OfficeState was = state();
    const GlobalPostingOutcome outcome = distribute(termsOf(original.id, 1, 50, {{spun.id, 1e-12, 50}}));
    EXPECT_EQ(outcome.end, GlobalPostingEnd::Failed);
    EXPECT_EQ(outcome.error, amountTooLargeText(QStringLiteral("Amount")));
    EXPECT_EQ(outcome.posted, 0);
    EXPECT_EQ(state(), was);
}

TEST_P(GlobalDistributionTest, CancelErrorsAndForeignHoldersWriteNothing)
{
    const PostingProduct spun = newProduct("SPUN");
    const QList<qint32> accounts = threeHolders();
    struct Case {
        const char* name;
        std::function<void()> arrange;  ///< once for the case
        std::function<void()> answers;  ///< for each run, the host's answers
        bool asksOnly;                  ///< only a run that asks of each holder meets it
        GlobalPostingEnd end;
        const char* error;
    };
    const Case cases[] = {
        // A run that asks nothing of each holder checks for a cancel once, first.
        {"cancel after two holders", [] {}, [&] { host.cancelAtCheck = host.asks ? 2 : 0; }, false,
         GlobalPostingEnd::Cancelled, ""},
        {"an error at the last holder",
         [&] { refuseWrites(db(), "trans", QStringLiteral("NEW.acc_id = %1").arg(accounts.back())); }, [] {}, false,
         GlobalPostingEnd::Failed, "refused by the test"},
        // The split reaches every account, so a holder left out would lose basis.
        {"No to the second holder", [] {}, [&] { host.declined = {accounts[1]}; }, true, GlobalPostingEnd::Failed,
         "was left out"},
        {"a holder of another adviser's contact",
         [&] {
             const qint32 foreign = office->account({});
             ownAccount(db(), foreign, 9, "Client");
             lot(foreign, 5, "10", distributionTestDay(2023, 1, 10));
         },
         [] {}, false, GlobalPostingEnd::Failed, "not yours to post to"},
    };
    for (const Case& c : cases) {
        c.arrange();
        // Asked of each holder (the holders read before the run), and not (read in it).
        for (const bool asks : {true, false}) {
            if (c.asksOnly && !asks)
                continue;
            host = ScriptedHost{};
            host.asks = asks;
            c.answers();
            const OfficeState was = state();
            const GlobalPostingOutcome outcome = distribute(termsOf(original.id, 2, 60, {{spun.id, 1, 30}}, 0));
            EXPECT_EQ(outcome.end, c.end) << c.name << ", asks " << asks << ": " << outcome.error.toStdString();
            EXPECT_TRUE(outcome.error.contains(QLatin1String(c.error)))
                << c.name << ", asks " << asks << ": " << outcome.error.toStdString();
            EXPECT_EQ(outcome.posted, 0) << c.name << ", asks " << asks;
            EXPECT_EQ(state(), was) << c.name << ", asks " << asks;
        }
    }
}

} // namespace

namespace {

TEST_P(GlobalDistributionTest, EachHolderWaitsForTheServerOnlyToReadAndLock)
{
    // Holders with free cash and holders paid from a cash fund, each given a
    // new lot and the unassigned basis as income.
    const PostingProduct spun = newProduct("SPUN");
    AccountSetup inFund;
    inFund.inFund = true;
    QList<qint32> accounts;
    for (int i = 0; i < 4; ++i) {
        const qint32 acct = i % 2 ? office->account(inFund) : office->account({});
        ownAccount(db(), acct, 5, "Client");
        if (i % 2)
            office->fundLot(acct, 1000, distributionTestDay(2023, 1, 9));
        lot(acct, 10.0 * (i + 1), "10", distributionTestDay(2023, 1, 10));
        accounts << acct;
    }
    const DistributionTerms terms = termsOf(original.id, 1, 60, {{spun.id, 1, 30}});
    const DistributionHolding holding = readDistributionHolding(db(), original, distributionSplit(terms));
    ASSERT_EQ(holding.holders.size(), 4);
    GlobalPostingRun run(db(), access, host, PostingToday, office->ids);
    const qint64 before = db().roundTrips();
    const GlobalPostingOutcome outcome = distributeToHolders(db(), run, original, terms, holding);
    const qint64 trips = db().roundTrips() - before;
    ASSERT_EQ(outcome.end, GlobalPostingEnd::Finished) << outcome.error.toStdString();
    EXPECT_EQ(outcome.posted, 4);
    if (db().engine() == Engine::PostgreSQL) {
        // Per holder: the new lot (its row cursor, like the split row's,
        // reads nothing), the account's read under its lock (the income row and the cash go out with what follows); a
        // holder paid from a fund also its fund sale's savepoint and open
        // lots. The run is all or nothing, so a holder needs no savepoint of
        // its own: any refusal rolls the whole run back. The income posting keeps its rows in the
        // holder's savepoint, which a refusal rolls back whole, rather than in
        // a savepoint of its own. The split's rewrite of the lots reads
        // their closes by the statement the holders' read already prepared.
        // The fund sale's look for later splits prepares its text here: the
        // lots before were posted with it read ahead, by a text of its own.
        // The income row's product is read with its account.
        EXPECT_EQ(trips, 39) << "round trips of the whole distribution";
    }
    for (qint32 acct : accounts)
        EXPECT_EQ(rowsBasis(acct, original.id, "25") > Currency(), true) << acct;
}

} // namespace

namespace {

TEST_P(GlobalDistributionTest, HoldersReadInTheRunStoreWhatTheQuestionsStore)
{
    // The same distribution posted twice on one office, rolled back between:
    // with a question for each account (the holders read before the run)
    // and with none (read in the run, the one read serving the lots' rewrite).
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    const PostingProduct spun = newProduct("SPUN");
    const Case cases[] = {
        {"long and short holders, sold before and after the day, a lot bought after it",
         [&] {
             const qint32 a = holder();
             const qint32 first = lot(a, 10, "10", distributionTestDay(2023, 1, 10));
             sell(a, first, 4, distributionTestDay(2023, 6, 1));
             sell(a, first, 2, distributionTestDay(2024, 7, 1));
             lot(holder(), 5, "12", distributionTestDay(2023, 2, 1), TransType::ShortSale);
             const qint32 c = holder();
             lot(c, 30, "9", distributionTestDay(2023, 1, 10));
             lot(c, 7, "11", distributionTestDay(2024, 8, 1));
         }},
        {"holders whose cash fund is the product, the income bought into it",
         [&] {
             original.id = office->fund;
             original.symbol = QStringLiteral("MMF");
             AccountSetup inFund;
             inFund.inFund = true;
             for (int i = 0; i < 3; ++i) {
                 const qint32 acct = office->account(inFund);
                 ownAccount(db(), acct, 5, "Client");
                 office->fundLot(acct, 1000.0 * (i + 1), distributionTestDay(2023, 1, 9));
             }
         }},
    };
    for (const Case& c : cases) {
        c.arrange();
        const DistributionTerms terms = termsOf(original.id, 2, 50, {{spun.id, 0.5, 30}}, 2);
        QStringList stored[2];
        for (const bool asks : {true, false}) {
            DBase::Transaction undone(db());
            host = ScriptedHost{};
            host.asks = asks;
            const GlobalPostingOutcome outcome = distribute(terms);
            ASSERT_EQ(outcome.end, GlobalPostingEnd::Finished) << c.name << ": " << outcome.error.toStdString();
            EXPECT_EQ(host.asked.isEmpty(), !asks) << c.name;
            stored[asks] = storedState();
        }
        EXPECT_EQ(stored[false], stored[true]) << c.name;
    }
}

TEST_P(GlobalDistributionTest, ASaleOfAnotherWorkstationBeforeTheRunIsNotWrittenOver)
{
    // The sale is posted on another connection once the distribution was
    // started, before its transaction: the holder is read under the lock,
    // after the sale, so its new lot and its split lot both count the sale.
    const PostingProduct spun = newProduct("SPUN");
    const qint32 acct = holder();
    const qint32 bought = lot(acct, 10, "10", distributionTestDay(2023, 1, 10));
    host.asks = false;
    bool posted = false;
    host.atCheck = [&] {
        if (std::exchange(posted, true))
            return;
        Transaction sale = PostingOffice::trade(acct, original.id, TransType::Sale, 4, "11", distributionTestDay(2023, 6, 1));
        sale.lBuyID = bought;
        ASSERT_EQ(office->post(sale, &second()), PostingResult::Done);
    };
    const GlobalPostingOutcome outcome = distribute(termsOf(original.id, 2, 70, {{spun.id, 1, 30}}));
    ASSERT_EQ(outcome.end, GlobalPostingEnd::Finished) << outcome.error.toStdString();
    EXPECT_TRUE(host.asked.isEmpty());
    EXPECT_DOUBLE_EQ(db().scalar("SELECT qonhand FROM trans WHERE id = ?", {bought}).toDouble(), 12);
    EXPECT_DOUBLE_EQ(db().scalar("SELECT bsquant FROM trans WHERE acc_id = ? AND prod_id = ?", {acct, spun.id}).toDouble(), 6);
}

TEST_P(GlobalDistributionTest, LotsReadOnceRewriteWhatTheirOwnReadWould)
{
    // The product's lots read once in a transaction, then rows written in it,
    // then a split row: the rewrite from the read stores what the rewrite's
    // own read of the lots stores.
    struct Case {
        const char* name;
        std::function<void(qint32 acct, qint32 lotId)> write;
    };
    const Case cases[] = {
        {"nothing written", [](qint32, qint32) {}},
        {"a new lot of the product", [&](qint32 acct, qint32) { lot(acct, 3, "12", distributionTestDay(2024, 2, 1)); }},
        {"a sale of one of its lots", [&](qint32 acct, qint32 lotId) { sell(acct, lotId, 4, distributionTestDay(2024, 3, 1)); }},
        {"a lot and its sale", [&](qint32 acct, qint32) {
             sell(acct, lot(acct, 3, "12", distributionTestDay(2024, 2, 1)), 1, distributionTestDay(2024, 3, 1));
         }},
    };
    const qint32 acct = holder();
    const qint32 first = lot(acct, 10, "10", distributionTestDay(2023, 1, 10));
    lot(holder(), 5, "12", distributionTestDay(2023, 2, 1), TransType::ShortSale);
    lot(acct, 6, "11", distributionTestDay(2024, 8, 1));
    SplitRow split = distributionSplit(termsOf(original.id, 3, 80, {}, 1));
    for (const Case& c : cases) {
        QStringList stored[2];
        for (const bool once : {false, true}) {
            DBase::Transaction undone(db());
            std::optional<ProductLots> lots;
            if (once)
                lots.emplace(db(), original.id, DistributionDay);
            c.write(acct, first);
            db().Execute("INSERT INTO split (prod_id, split_date, quantfactor, basisfactor, decimals, rounding)"
                         " VALUES (?, ?, ?, ?, ?, ?)",
                         {split.prodId, split.splitDate, split.quantFactor, split.basisFactor, split.decimals,
                          split.rounding});
            if (once)
                lots->splitsChanged(db());
            else
                productSplitsChanged(db(), original.id, split.splitDate.date());
            stored[once] = storedState();
        }
        EXPECT_EQ(stored[true], stored[false]) << c.name;
    }
}

} // namespace

namespace {

TEST_P(GlobalDistributionTest, ADistributionLeavingALotOversoldIsRefused)
{
    // Sales are entered in the units the splits gave them on their days: a
    // distribution dated before a sale that keeps fewer units of the
    // original than the sale took is refused, nothing posted; within them
    // it is posted.
    struct Case {
        const char* name;
        double bought;
        double sold;
        QDateTime soldOn;
        double keep;
        RoundDown roundDown;
        bool refused;
        double onHand; ///< the lot's after a posted distribution
        double soldBefore = 0; ///< sold of the lot before the day, ahead of the sale above
    };
    const QDateTime afterTheDay = distributionTestDay(2024, 7, 1);
    const QDateTime beforeTheDay = distributionTestDay(2023, 6, 1);
    const Case cases[] = {
        {"half kept, more sold after the day than that", 10, 6, afterTheDay, 0.5, std::nullopt, true, 0},
        {"half kept, the sale after the day within it", 10, 4, afterTheDay, 0.5, std::nullopt, false, 1},
        {"rounded down below the sale after the day", 3, 1.5, afterTheDay, 0.5, 0, true, 0},
        {"half kept, sold before the day", 10, 8, distributionTestDay(2023, 6, 1), 0.5, std::nullopt, false, 1},
        {"doubled, sold after the day", 10, 6, afterTheDay, 2, std::nullopt, false, 14},
        // A lot a sale after the day emptied holds again, or is oversold.
        {"doubled, sold out after the day", 10, 10, afterTheDay, 2, std::nullopt, false, 10},
        {"half kept, sold out after the day", 10, 10, afterTheDay, 0.5, std::nullopt, true, 0},
        {"half kept, sold out after the day within it", 10, 5, afterTheDay, 0.5, std::nullopt, false, 0},
        {"half kept, sold out before the day", 10, 10, beforeTheDay, 0.5, std::nullopt, false, 0},
        {"doubled, sold out by sales either side of the day", 10, 6, afterTheDay, 2, std::nullopt, false, 6, 4},
        {"half kept, sold out by sales either side of the day", 10, 6, afterTheDay, 0.5, std::nullopt, true, 0, 4},
    };
    const PostingProduct spun = newProduct("SPUN");
    for (const Case& c : cases) {
        for (const bool asks : {true, false}) {
            DBase::Transaction undone(db());
            const qint32 acct = holder();
            const QString accNum = db().scalar("SELECT accnum FROM files WHERE id = ?", {acct}).toString();
            const qint32 bought = lot(acct, c.bought, "10", distributionTestDay(2023, 1, 10));
            if (c.soldBefore > 0)
                sell(acct, bought, c.soldBefore, beforeTheDay);
            sell(acct, bought, c.sold, c.soldOn);
            const auto lotRow = [&] {
                QStringList values;
                db().readRows("SELECT * FROM trans WHERE id = ?", {bought}, [&](QSqlQuery& q) {
                    while (q.next())
                        for (int i = 0; i < q.record().count(); ++i)
                            values << q.value(i).toString();
                });
                return values.join(u'|');
            };
            const QString lotWas = lotRow();
            host = ScriptedHost{};
            host.asks = asks;
            const OfficeState was = state();
            const GlobalPostingOutcome outcome = distribute(termsOf(original.id, c.keep, 70, {{spun.id, 1, 30}}, c.roundDown));
            if (c.refused) {
                EXPECT_EQ(outcome.end, GlobalPostingEnd::Failed) << c.name << ", asks " << asks;
                EXPECT_TRUE(outcome.error.contains(QStringLiteral("in account %1 with more sold than it holds").arg(accNum)))
                    << c.name << ", asks " << asks << ": " << outcome.error.toStdString();
                EXPECT_EQ(state(), was) << c.name << ", asks " << asks;
            } else {
                EXPECT_EQ(outcome.end, GlobalPostingEnd::Finished) << c.name << ", asks " << asks << ": "
                                                                   << outcome.error.toStdString();
                EXPECT_DOUBLE_EQ(db().scalar("SELECT qonhand FROM trans WHERE id = ?", {bought}).toDouble(), c.onHand)
                    << c.name << ", asks " << asks;
                // Emptied before the day, the lot is not written.
                if (c.soldOn < DistributionDay.startOfDay() && c.sold + c.soldBefore == c.bought) {
                    EXPECT_EQ(lotRow(), lotWas) << c.name << ", asks " << asks;
                }
            }
        }
    }
}

} // namespace
