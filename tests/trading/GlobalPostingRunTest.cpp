/*
 * Runs GlobalPostingRun over a list of holders and checks which accounts keep their rows when a
 * run finishes, is cancelled, refuses a holder or fails. The fixture supplies the access rights, a
 * scripted host that answers the questions, the product and the holders; a test changes these
 * first and then calls run(), which hands a row-writing callback to post(). A callback that
 * returns a result other than Done costs only that holder its rows, while a thrown error undoes
 * the whole run. Later tests use a second connection and a short cash fund to check that questions
 * and messages stay clear of the run's transaction.
 */
#include "support/RefusedWrites.h"
#include "support/ScriptedMessages.h"
#include "trading/GlobalPostingRun.h"

#include "GlobalPostingTestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::trading;
using namespace tavrell::test;

namespace {

/// A dividend of 0.5 per unit, as the income postings write it.
PostingResult dividendRows(GlobalPostingRows& rows, HolderPosition&)
{
    // The holder argument is not needed here, because the rows object is already built around one
    // holder.
    return rows.PostIncomeTrans(QDate(2024, 3, 1), price("0.5"), TransType::DividendIncome, TransType::DividendShort);
}

class GlobalPostingRunTest : public PostingDbTest {
protected:
    void SetUp() override
    {
        PostingDbTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it must be
        // tested here before office is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        product.id = office->stock;
        product.symbol = QStringLiteral("STK");
        for (int i = 0; i < 4; ++i) {
            const qint32 acct = office->account({});
            ownAccount(db(), acct, 5, "Client");
            // Holdings of 100, 200, 300 and 400 make the dividends 50, 100, 150 and 200, so a
            // balance shows which holder was paid.
            holders.append({.acctId = acct, .longQty = 100.0 * (i + 1)});
        }
    }

    GlobalPostingOutcome run(const GlobalPostingRun::HolderRows& rows = dividendRows)
    {
        // A new run is built on each call from the fixture's current members, so changes made to
        // them beforehand take effect.
        GlobalPostingRun posting(db(), access, host, PostingToday, office->ids);
        return posting.post(product, holders, rows);
    }

    /// The accounts with a stored row of the product, in account order.
    QList<qint32> postedAccounts()
    {
        QList<qint32> accounts;
        for (const StoredRow& r : storedRows(db(), office->stock))
            if (!accounts.contains(r.acct))
                accounts << r.acct;
        std::sort(accounts.begin(), accounts.end());
        return accounts;
    }
    // Keeps the order of the indexes given. Comparing it with the sorted postedAccounts therefore
    // counts on account ids rising in the order the accounts were created.
    QList<qint32> accountsOf(std::initializer_list<int> indexes) const
    {
        QList<qint32> ids;
        for (int i : indexes)
            ids << holders[i].acctId;
        return ids;
    }

    ScriptedMessages messages;
    GlobalPostingAccess access;
    ScriptedHost host;
    PostingProduct product;
    QList<HolderPosition> holders;
};
TAVRELL_BOTH_ENGINES(GlobalPostingRunTest);

TEST_P(GlobalPostingRunTest, PostsEveryHolderInOneRun)
{
    const GlobalPostingOutcome outcome = run();
    EXPECT_EQ(outcome.end, GlobalPostingEnd::Finished);
    EXPECT_EQ(outcome.posted, 4);
    EXPECT_TRUE(outcome.refused.isEmpty());
    EXPECT_EQ(postedAccounts(), accountsOf({0, 1, 2, 3}));
    // 400 units at 0.5.
    EXPECT_EQ(office->cash(holders[3].acctId), money("200"));
    EXPECT_EQ(host.progress, 4);
    EXPECT_EQ(host.maximum, 4);
}

TEST_P(GlobalPostingRunTest, AnErrorAtTheThirdHolderLeavesNothing)
{
    // The condition matches only the third holder's account, so two holders have already been
    // written when the error comes.
    refuseWrites(db(), QStringLiteral("trans"), QStringLiteral("NEW.acc_id = %1").arg(holders[2].acctId));
    const GlobalPostingOutcome outcome = run();
    EXPECT_EQ(outcome.end, GlobalPostingEnd::Failed);
    EXPECT_FALSE(outcome.error.isEmpty());
    EXPECT_EQ(office->rows(), 0) << "the holders before the error are rolled back too";
    // The cash balance lives in files, not trans, so it is checked separately to show that it is
    // rolled back too.
    EXPECT_EQ(office->cash(holders[0].acctId), money("0"));
}

TEST_P(GlobalPostingRunTest, AnErrorOutsideTheEngineLeavesNothing)
{
    int calls = 0;
    const GlobalPostingOutcome outcome = run([&calls](GlobalPostingRows& rows, HolderPosition& holder) {
        // Thrown from the callback before the third holder writes anything; the run must turn the
        // exception into a Failed outcome that carries its text.
        if (++calls == 3)
            throw DbError(DbError::Kind::DiskFull, QStringLiteral("disk full"));
        return dividendRows(rows, holder);
    });
    EXPECT_EQ(outcome.end, GlobalPostingEnd::Failed);
    EXPECT_EQ(outcome.error.toStdString(), "disk full");
    EXPECT_EQ(office->rows(), 0);
}

TEST_P(GlobalPostingRunTest, AnAmountTooLargeAtTheThirdHolderLeavesNothing)
{
    // The third holder's account already holds nearly the largest cash.
    db().Execute("UPDATE files SET cashbal = ? WHERE id = ?",
                 {QVariant::fromValue(money("922337203685477")), holders[2].acctId});
    // The third dividend is 300 x 0.5 = 150, which takes the balance past the maximum. Unlike a
    // refused holder, this ends the whole run.
    const GlobalPostingOutcome outcome = run();
    EXPECT_EQ(outcome.end, GlobalPostingEnd::Failed);
    EXPECT_EQ(outcome.error.toStdString(),
              "\"Amount\" is larger than the office can hold: the largest amount is 922,337,203,685,477.58.");
    EXPECT_EQ(office->rows(), 0) << "no holder keeps a row";
    EXPECT_EQ(office->cash(holders[0].acctId), money("0"));
    EXPECT_EQ(office->cash(holders[2].acctId), money("922337203685477"));
}

TEST_P(GlobalPostingRunTest, CancelKeepsTheHoldersPostedBefore)
{
    // Checks count from 0 and come before each holder is posted, so the first two pass and the
    // third stops the run. Cancelling keeps finished holders, where an error would remove them.
    host.cancelAtCheck = 2;
    const GlobalPostingOutcome outcome = run();
    EXPECT_EQ(outcome.end, GlobalPostingEnd::Cancelled);
    EXPECT_EQ(outcome.posted, 2);
    EXPECT_EQ(postedAccounts(), accountsOf({0, 1}));
}

TEST_P(GlobalPostingRunTest, ARefusedHolderIsRolledBackAloneAndNamed)
{
    // Income is a cash entry, which an account outside performance does not take.
    db().Execute("UPDATE files SET performance = ? WHERE id = ?", {false, holders[1].acctId});
    // A holder posted in two steps: the first stored, the second refused.
    const GlobalPostingOutcome outcome = run([this](GlobalPostingRows& rows, HolderPosition& holder) {
        // The third holder's dividend of 150 goes in first, and then closing a lot that does not
        // exist is refused. Returning that result, rather than throwing, lets the run undo this
        // holder and go on to the fourth.
        if (holder.acctId == holders[2].acctId) {
            const PostingResult first = dividendRows(rows, holder);
            if (first != PostingResult::Done)
                return first;
            Transaction gone;
            gone.lAcctID = holder.acctId;
            gone.lProdID = office->stock;
            gone.lPurchaseID = 99999;
            gone.fQuanOnHand = 1;
            return rows.PostClosingTrans(gone, QDate(2024, 3, 1), price("1"));
        }
        return dividendRows(rows, holder);
    });
    EXPECT_EQ(outcome.end, GlobalPostingEnd::Finished);
    EXPECT_EQ(outcome.posted, 2);
    // Fatal on a wrong size, because the lines below index into the list.
    ASSERT_EQ(outcome.refused.size(), 2);
    EXPECT_EQ(outcome.refused[0].acctId, holders[1].acctId);
    EXPECT_EQ(outcome.refused[0].result, PostingResult::CashOnlyNotPosted);
    EXPECT_EQ(outcome.refused[0].accNum.toStdString(), "A-2");
    EXPECT_EQ(outcome.refused[1].acctId, holders[2].acctId);
    EXPECT_EQ(postedAccounts(), accountsOf({0, 3}));
    EXPECT_EQ(office->cash(holders[2].acctId), money("0")) << "the stored half of the refused holder is rolled back";
}

TEST_P(GlobalPostingRunTest, OnlyVisibleHoldersTheUserMayPostTo)
{
    const qint32 hidden = office->account({});
    ownAccount(db(), hidden, 6, "Client");
    const qint32 other = office->account({});
    ownAccount(db(), other, 5, "Prospect");
    // Replaces the four holders with three: one visible client, one account of user 6, and one
    // visible account whose owner is not a client.
    holders = {{.acctId = holders[0].acctId, .longQty = 10}, {.acctId = hidden, .longQty = 10},
               {.acctId = other, .longQty = 10}};
    struct Case {
        const char* name;
        QSet<int> rights;
        QList<qint32> posted;
    };
    using R = QSet<int>;
    const Case cases[] = {
        {"clients and others", R{81, 27, 34}, {holders[0].acctId, other}},
        {"clients only", R{81, 27}, {holders[0].acctId}},
        {"others only", R{81, 34}, {other}},
        {"no trade rights", R{81}, {}},
        {"no posting right", R{27, 34}, {}},
    };
    for (const Case& c : cases) {
        // postedAccounts reads all stored rows of the product, so rows from the previous case have
        // to go first.
        db().Execute("DELETE FROM trans");
        access.rights = c.rights;
        const GlobalPostingOutcome outcome = run();
        // Without right 81 the run does not start. With it but without 27 or 34, the run finishes
        // normally and simply posts to nobody.
        EXPECT_EQ(outcome.end, c.rights.contains(81) ? GlobalPostingEnd::Finished : GlobalPostingEnd::NotAllowed)
            << c.name;
        EXPECT_EQ(postedAccounts(), c.posted) << c.name;
        // The host's list of questions is never cleared between cases, so this covers the earlier
        // cases as well.
        EXPECT_FALSE(host.asked.contains(hidden)) << c.name << ": an invisible holder is never named";
    }
}

// Neither a declined holder nor an empty one counts as refused; both are passed over, and the run
// still ends as Finished.
TEST_P(GlobalPostingRunTest, DeclinedAndEmptyHoldersAreSkipped)
{
    host.declined = {holders[1].acctId};
    holders[2].longQty = 0;
    const GlobalPostingOutcome outcome = run();
    EXPECT_EQ(outcome.end, GlobalPostingEnd::Finished);
    EXPECT_EQ(outcome.posted, 2);
    EXPECT_TRUE(outcome.refused.isEmpty());
    EXPECT_EQ(postedAccounts(), accountsOf({0, 3}));
    EXPECT_EQ(host.asked, accountsOf({0, 1, 3})) << "a holder with nothing on the date is not asked about";
}

TEST_P(GlobalPostingRunTest, PostingsReadOnlyTheLotsOfVisibleHolders)
{
    const qint32 hidden = office->account({});
    ownAccount(db(), hidden, 6, "Client");
    // Both accounts get a lot, so the hidden one can be missing from the result only because of
    // the condition.
    for (qint32 acct : {holders[0].acctId, hidden})
        ASSERT_EQ(office->post(PostingOffice::trade(acct, office->stock, TransType::Purchase, 5, "10", day(2, 1))),
                  PostingResult::Done);
    GlobalPostingRun posting(db(), access, host, PostingToday, office->ids);
    QString sql = QStringLiteral("SELECT DISTINCT t.acc_id FROM trans t WHERE t.prod_id = ?");
    QVariantList params{office->stock};
    // Extends the statement and its parameters in place, so it has to come before the recordset is
    // opened.
    Visibility::restrict(sql, params, posting.holderCondition(u"t.acc_id"));
    QList<qint32> read;
    for (auto rs = db().OpenRecordset(sql, params); !rs->eof(); rs->MoveNext())
        read << rs->Cols("acc_id").toInt();
    EXPECT_EQ(read, QList<qint32>{holders[0].acctId});
}

TEST_P(GlobalPostingRunTest, AccountNumberIsReadByBoundId)
{
    EXPECT_EQ(readAccountNumber(db(), holders[0].acctId), std::optional<QString>(QStringLiteral("A-1")));
    // An unknown id gives no value, which a caller can tell apart from an empty account number.
    EXPECT_EQ(readAccountNumber(db(), 99999), std::nullopt);
}

} // namespace

namespace {

/// A host whose user takes a while over each question, during which
/// another workstation posts to one of the run's accounts.
class SlowHost : public ScriptedHost {
public:
    // Called before the counter goes up, so the first question is number 0 and the number doubles
    // as the index of the holder being asked about.
    std::function<void(int question)> whileAsking;
    int questions = 0;
    bool ConfirmAccount(const HolderPosition& holder, const QString& symbol) override
    {
        if (whileAsking)
            whileAsking(questions);
        ++questions;
        return ScriptedHost::ConfirmAccount(holder, symbol);
    }
};

TEST_P(GlobalPostingRunTest, NoOtherWorkstationWaitsForTheAnswers)
{
    // Short waits: a posting kept waiting by the run's questions would be
    // refused as busy instead of hanging the test.
    ConnectionSettings s = settings();
    s.busyTimeoutMs = 200;
    DBase other;
    ASSERT_TRUE(other.DBInit(s));
    QList<PostingResult> meanwhile;
    SlowHost slow;
    slow.whileAsking = [&](int question) {
        // At each question another workstation posts to the holder asked
        // before (already answered) and to the one being asked.
        for (int holder : {std::max(question - 1, 0), question}) {
            // No row matches, which gives an empty recordset to add the new trade to. The trade is
            // in the fund, so it does not show up in postedAccounts, which looks only at the
            // stock.
            auto rs = other.OpenRecordset("SELECT * FROM trans WHERE id = 0");
            ASSERT_TRUE(nXferContainerToTransRecSet(
                *rs, PostingOffice::trade(holders[holder].acctId, office->fund, TransType::Purchase, 1, "1",
                                      QDateTime(QDate(2024, 2, 1), QTime(0, 0))),
                /*addNew*/ true));
            meanwhile << PostTheTrade(other, *rs, PostingToday, office->ids);
        }
    };
    GlobalPostingRun posting(db(), access, slow, PostingToday, office->ids);
    const GlobalPostingOutcome outcome = posting.post(product, holders, dividendRows);
    EXPECT_EQ(outcome.end, GlobalPostingEnd::Finished);
    EXPECT_EQ(outcome.posted, 4);
    EXPECT_EQ(slow.questions, 4);
    // Four questions with two postings each; at question 0 both go to the first holder. One
    // posting kept waiting by a lock held during a question would show up here as something other
    // than Done.
    EXPECT_EQ(meanwhile, QList<PostingResult>(8, PostingResult::Done));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(" | ").toStdString();
    EXPECT_EQ(postedAccounts(), accountsOf({0, 1, 2, 3}));
    // Each holder's dividend (0.5 a unit) and the other workstation's
    // purchases (1 each: three for the first holder, one for the last) count.
    const char* cash[] = {"47", "98", "148", "199"};
    // The second holder, for example, gets 200 x 0.5 = 100 and pays for two purchases, leaving 98.
    // A run that read balances before asking and wrote them back afterwards would lose the other
    // workstation's purchases.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(office->cash(holders[i].acctId), money(cash[i])) << "holder " << i;
}

} // namespace

namespace {

// The short holder owes 100 x 0.5 = 50. The shortfall is reported as an account number in
// fundShort instead of a message, and it neither refuses the holder nor lowers the posted count.
// The account is A-5 because SetUp has already opened four.
TEST_P(GlobalPostingRunTest, AFundTooSmallIsToldAfterTheRun)
{
    // A short holder pays the dividend from a cash fund that holds nothing.
    AccountSetup inFund;
    inFund.inFund = true;
    const qint32 acct = office->account(inFund);
    ownAccount(db(), acct, 5, "Client");
    holders = {{.acctId = acct, .shortQty = 100}};
    const GlobalPostingOutcome outcome = run();
    EXPECT_EQ(outcome.end, GlobalPostingEnd::Finished);
    EXPECT_EQ(outcome.posted, 1);
    EXPECT_EQ(outcome.fundShort, QStringList{"A-5"});
    EXPECT_TRUE(messages.texts().isEmpty()) << "nothing is shown while the run's transaction holds its locks: "
                                            << messages.texts().join(" | ").toStdString();
    EXPECT_EQ(postedAccounts(), QList<qint32>{acct}) << "the dividend is stored all the same";
}

} // namespace
