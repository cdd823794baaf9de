/*
 * Follows the fund rows a trade leaves on an account that keeps its cash in a fund, through
 * posting, editing and deleting. Posting a purchase sells fund units lot by lot, while a sale or
 * deposit buys a new fund lot; a linked row holds its trade's id in cashofid. The fixture's
 * helpers run the real operations on the shared `office` and turn the resulting fund rows into
 * short texts, which the tests compare. Other tests clear or omit the links to imitate older data
 * and have them rebuilt, or add accrued interest, which is stored as a row of its own.
 */
#include "foundation/RecSet.h"
#include "shell/ChangeCheck.h"
#include "support/DbFixture.h"
#include "support/RefusedWrites.h"
#include "support/ScriptedMessages.h"
#include "trading/FundRowLinks.h"
#include "trading/TradeEditing.h"

#include "PostingTestSupport.h"

#include <functional>
#include <vector>

using namespace tavrell;
using namespace tavrell::trading;
using namespace tavrell::test;

namespace {

/// The fund rows of trades on an account that keeps its cash in a fund: found
/// by their link to the trade, however the posting split them.
class FundRowsTest : public PostingDbTest {
public:
    qint32 post(qint32 acct, TransType type, double quantity, const char* unit, const QDateTime& date,
                const QDateTime& entered = {})
    {
        Transaction t = PostingOffice::trade(acct, office->stock, type, quantity, unit, date);
        if (entered.isValid())
            t.DateEntered = entered;
        auto rs = db().OpenRecordset("SELECT * FROM trans WHERE id = 0");
        EXPECT_TRUE(nXferContainerToTransRecSet(*rs, t, /*addNew*/ true));
        EXPECT_EQ(PostTheTrade(db(), *rs, PostingToday, office->ids), PostingResult::Done);
        // Posting also adds fund rows, which may have higher ids, so the newest row is sought
        // among the stock's rows only.
        return db().scalar("SELECT MAX(id) FROM trans WHERE acc_id = ? AND prod_id = ?", {acct, office->stock}).toInt();
    }
    bool remove(qint32 id)
    {
        auto rs = db().OpenRecordset("SELECT * FROM trans WHERE id = ?", {id});
        return DeleteTheTrade(db(), *rs, PostingToday, office->ids);
    }
    PostingResult editPrice(qint32 id, const char* unit)
    {
        auto rs = db().OpenRecordset("SELECT * FROM trans WHERE id = ?", {id});
        // `before` has to be read ahead of the changes: EditTheTrade gets the stored trade through
        // it and the new values through the recordset.
        Transaction before;
        XferTransRecordToTransaction(*rs, before);
        rs->Edit();
        rs->setCols("unitprice", QVariant::fromValue(price(unit)));
        // The carry price has to change as well, since that is the price the cash amount comes
        // from.
        rs->setCols("carryprice", QVariant::fromValue(price(unit)));
        return EditTheTrade(db(), *rs, before, PostingToday, office->ids);
    }
    /// Edits the trade's price in the posting dialog's way, with `accrued` entered.
    CheckedEdit editPriceWithInterest(qint32 id, const char* unit, Currency accrued)
    {
        auto rs = db().OpenRecordset("SELECT * FROM trans WHERE id = ?", {id});
        Transaction before;
        XferTransRecordToTransaction(*rs, before);
        shell::RecordSnapshot snapshot;
        // Taken before Edit, so that the snapshot holds the stored values and not the ones set
        // next.
        shell::SnapshotRecord(snapshot, *rs);
        rs->Edit();
        rs->setCols("unitprice", QVariant::fromValue(price(unit)));
        rs->setCols("carryprice", QVariant::fromValue(price(unit)));
        const CheckedEdit edit = EditTheTradeChecked(db(), *rs, before, snapshot, PostingToday, office->ids, accrued);
        // An edit that was declined or failed can leave the record pending; it is dropped here so
        // that nothing of it is stored later.
        if (rs->editPending())
            rs->CancelUpdate();
        return edit;
    }
    PostingResult editYield(qint32 id)
    {
        auto rs = db().OpenRecordset("SELECT * FROM trans WHERE id = ?", {id});
        Transaction before;
        XferTransRecordToTransaction(*rs, before);
        rs->Edit();
        // The yield has no part in the cash amount, so this edit changes the trade but not what
        // its fund rows stand for.
        rs->setCols("ytm", 4.5);
        return EditTheTrade(db(), *rs, before, PostingToday, office->ids);
    }
    /// The account's fund rows as "type:units@lot>trade" in id order, lots with what they hold.
    std::vector<QString> fundRows(qint32 acct)
    {
        std::vector<QString> rows;
        auto rs = db().OpenRecordset("SELECT * FROM trans WHERE acc_id = ? AND prod_id = ? ORDER BY id", {acct, office->fund});
        for (; !rs->eof(); rs->MoveNext()) {
            // A sale reads "sale 100"; a row of another type is taken as a lot and reads "lot 200
            // holds 150", the units bought and those still on hand. The expected lists depend on
            // the id order, which puts older rows first.
            const bool sale = rs->Cols("typeoftrans").toInt() == int(TransType::Sale);
            rows.push_back(sale ? QStringLiteral("sale %1").arg(rs->Cols("bsquant").toDouble())
                                : QStringLiteral("lot %1 holds %2")
                                      .arg(rs->Cols("bsquant").toDouble())
                                      .arg(rs->Cols("qonhand").toDouble()));
        }
        return rows;
    }
    static std::string joined(const std::vector<QString>& rows)
    {
        QStringList list(rows.begin(), rows.end());
        return list.join(QStringLiteral(", ")).toStdString();
    }
    int linkedTo(qint32 trade)
    {
        // A fund sale taken from several lots is stored as one row for each lot, and each of them
        // carries the trade's id, so the count shows the split.
        return db().scalar("SELECT COUNT(*) FROM trans WHERE cashofid = ?", {trade}).toInt();
    }
};
TAVRELL_BOTH_ENGINES(FundRowsTest);

TEST_P(FundRowsTest, DeletingOrEditingATradeTakesExactlyItsFundRows)
{
    struct Case {
        const char* name;
        std::vector<double> fundLots; ///< on hand before the trades, one a day from January 2
        /// Posts and then deletes or edits; true when the change was made.
        std::function<bool(FundRowsTest&, qint32 acct)> change;
        bool made;
        std::vector<QString> left; ///< the fund rows after the change
        int messages;
    };
    // Fund units cost 1.00, so a trade's cash is also the number of units moved: 10 at 10 sells
    // 100. Lots are listed with what remains of them, and a delete must restore the lots its sales
    // had drawn on.
    const Case cases[] = {
        {"one fund lot", {1000},
         [](FundRowsTest& t, qint32 acct) { return t.remove(t.post(acct, TransType::Purchase, 10, "10", day(2, 1))); },
         true, {QStringLiteral("lot 1000 holds 1000")}, 0},
        {"a fund sale split over two lots", {60, 60},
         [](FundRowsTest& t, qint32 acct) {
             // The first lot gives its 60 and the second the other 40. Both sales have to go, and
             // each lot gets back its own share, or the lots would not hold 60 again.
             const qint32 id = t.post(acct, TransType::Purchase, 10, "10", day(2, 1));
             EXPECT_EQ(t.linkedTo(id), 2) << "60 and 40";
             return t.remove(id);
         },
         true, {QStringLiteral("lot 60 holds 60"), QStringLiteral("lot 60 holds 60")}, 0},
        {"a fund sale split over three lots", {40, 40, 40},
         [](FundRowsTest& t, qint32 acct) {
             const qint32 id = t.post(acct, TransType::Purchase, 10, "10", day(2, 1));
             EXPECT_EQ(t.linkedTo(id), 3) << "40, 40 and 20";
             return t.remove(id);
         },
         true, {QStringLiteral("lot 40 holds 40"), QStringLiteral("lot 40 holds 40"), QStringLiteral("lot 40 holds 40")}, 0},
        {"two equal trades on one day", {1000},
         [](FundRowsTest& t, qint32 acct) {
             const qint32 first = t.post(acct, TransType::Purchase, 10, "10", day(2, 1));
             const qint32 second = t.post(acct, TransType::Purchase, 10, "10", day(2, 1));
             // Both trades sold 100 of the fund on the same day, so their fund rows look alike but
             // for the link. Removing the first brings the lot from 800 back to 900.
             const bool removed = t.remove(first);
             EXPECT_EQ(t.linkedTo(second), 1) << "the second trade keeps its own fund row";
             return removed;
         },
         true, {QStringLiteral("lot 1000 holds 900"), QStringLiteral("sale 100")}, 0},
        {"a fund purchase a later sale relieved is refused", {100},
         [](FundRowsTest& t, qint32 acct) {
             t.post(acct, TransType::Purchase, 10, "10", day(2, 1));        // sells the fund lot of 100
             const qint32 sale = t.post(acct, TransType::Sale, 10, "20", day(3, 1)); // buys 200 of the fund
             t.post(acct, TransType::Purchase, 5, "10", day(4, 1));         // sells 50 of those
             // The sale's own fund row is the lot of 200, of which 50 are already sold. Taking the
             // lot away would leave that later fund sale without its source, so the delete is
             // refused and the four rows stay.
             return t.remove(sale);
         },
         false,
         {QStringLiteral("lot 100 holds 0"), QStringLiteral("sale 100"), QStringLiteral("lot 200 holds 150"),
          QStringLiteral("sale 50")},
         1},
        {"an edit that changes the amount", {60, 60},
         [](FundRowsTest& t, qint32 acct) {
             const qint32 id = t.post(acct, TransType::Purchase, 10, "10", day(2, 1));
             // The old sales of 60 and 40 are taken back, and 110 is sold anew: 60 from the first
             // lot and 50 from the second, which keeps 10.
             const bool made = t.editPrice(id, "11") == PostingResult::Done;
             EXPECT_EQ(t.linkedTo(id), 2) << "the new fund sale of 110 over both lots";
             return made;
         },
         true,
         {QStringLiteral("lot 60 holds 0"), QStringLiteral("lot 60 holds 10"), QStringLiteral("sale 60"),
          QStringLiteral("sale 50")},
         0},
        {"an edit that leaves the cash keeps the fund rows", {100},
         [](FundRowsTest& t, qint32 acct) {
             t.post(acct, TransType::Purchase, 10, "10", day(2, 1));
             // Same setup as the refused delete above, with 50 of the 200 sold. If the edit took
             // the fund rows back in spite of equal cash, it would run into the same refusal.
             const qint32 sale = t.post(acct, TransType::Sale, 10, "20", day(3, 1));
             t.post(acct, TransType::Purchase, 5, "10", day(4, 1));
             // The same cash on the same day: the relieved fund purchase stays where it is.
             return t.editYield(sale) == PostingResult::Done;
         },
         true,
         {QStringLiteral("lot 100 holds 0"), QStringLiteral("sale 100"), QStringLiteral("lot 200 holds 150"),
          QStringLiteral("sale 50")},
         0},
    };
    for (const Case& c : cases) {
        // A fresh presenter and account for each case keep its messages and fund rows apart from
        // those of the cases before.
        ScriptedMessages messages;
        const qint32 acct = office->account({.inFund = true});
        int n = 0;
        for (double units : c.fundLots)
            office->fundLot(acct, units, day(1, 2 + n++));
        EXPECT_EQ(c.change(*this, acct), c.made) << c.name;
        const std::vector<QString> left = fundRows(acct);
        EXPECT_EQ(left, c.left) << c.name << ": " << joined(left);
        EXPECT_EQ(messages.texts().size(), c.messages) << c.name << ": " << messages.texts().join(u'|').toStdString();
        if (c.messages > 0) {
            const QString text = messages.texts().front();
            EXPECT_TRUE(text.contains("later trades sold") && text.contains("50.0000 units sold for a Purchase of STK"))
                << c.name << ": " << text.toStdString();
        }
    }
}

TEST_P(FundRowsTest, AnOlderOfficesFundRowsAreLinkedOnce)
{
    ScriptedMessages messages;
    const qint32 acct = office->account({.inFund = true});
    // The 100 of the split purchase take all 60 of the first lot and 40 of the second. The second
    // then has 60 left, enough for the later payments of 30, 7 and 8, so each of those stays one
    // row.
    office->fundLot(acct, 60, day(1, 2));
    office->fundLot(acct, 100, day(1, 3));
    office->fundLot(acct, 1000, day(1, 4));
    // Entered at different times: the split fund sale is told apart by the time.
    const qint32 split = post(acct, TransType::Purchase, 10, "10", day(2, 1), day(2, 1).addSecs(60));
    const qint32 other = post(acct, TransType::Purchase, 3, "10", day(2, 1), day(2, 1).addSecs(120));
    // Entered together with an equal amount: nothing tells their fund rows apart.
    const qint32 twinA = post(acct, TransType::FundsIn, 1, "10", day(3, 1), day(3, 1));
    const qint32 twinB = post(acct, TransType::FundsIn, 1, "10", day(3, 1), day(3, 1));
    // Entered together with other amounts: each amount is one trade's.
    const qint32 byAmountA = post(acct, TransType::Purchase, 1, "7", day(4, 1), day(4, 1));
    const qint32 byAmountB = post(acct, TransType::Purchase, 1, "8", day(4, 1), day(4, 1));
    // As an older build left them.
    db().Execute("UPDATE trans SET cashofid = NULL");
    // The mark has to be cleared as well, because linkFundRows does its work only while the office
    // has none.
    db().Execute("UPDATE sysinfo SET fundrowslinked = NULL");

    const FundRowLinking linking = linkFundRows(db(), office->ids);
    EXPECT_TRUE(linking.ran);
    struct Linked { const char* name; qint32 trade; int rows; };
    const Linked linked[] = {
        {"the split sale", split, 2}, {"the other sale of the day", other, 1}, {"the twin A", twinA, 0},
        {"the twin B", twinB, 0},     {"amount 7", byAmountA, 1},              {"amount 8", byAmountB, 1},
    };
    for (const Linked& l : linked)
        EXPECT_EQ(linkedTo(l.trade), l.rows) << l.name;
    // Two rows of the split sale and one each for the other sale, amount 7 and amount 8.
    EXPECT_EQ(linking.linked, 5);
    ASSERT_EQ(linking.ambiguous.size(), 2) << "the twins' fund purchases";
    for (const UnlinkedFundRow& row : linking.ambiguous) {
        EXPECT_EQ(row.type, TransType::Purchase);
        EXPECT_DOUBLE_EQ(row.units, 10);
        EXPECT_EQ(row.date, day(3, 1));
    }
    const QString message = unlinkedFundRowsMessage(linking.ambiguous);
    EXPECT_TRUE(message.contains("A-1") && message.contains("Purchase of 10.0000 units")) << message.toStdString();

    // Linked, the split sale leaves with its trade; a twin still finds one row by its amount.
    EXPECT_TRUE(remove(split));
    EXPECT_TRUE(remove(twinA));
    // Ten fund rows existed; the split trade took two with it and the twin one, which leaves
    // seven.
    EXPECT_EQ(office->rows(acct, office->fund), 3 + 1 + 1 + 2) << "three lots, the other sale, a twin's, two by amount";

    EXPECT_FALSE(linkFundRows(db(), office->ids).ran) << "once per office";
}

TEST_P(FundRowsTest, AnEditedBondTradeKeepsItsInterestOrNeither)
{
    // This account does not keep its cash in a fund, so the payments show in its cash balance:
    // 1000 at 0.98 makes -980.
    const qint32 acct = office->account({});
    const qint32 bond = office->product("BOND");
    Transaction t = PostingOffice::trade(acct, bond, TransType::Purchase, 1000, "0.98", day(2, 1));
    auto posting = db().OpenRecordset("SELECT * FROM trans WHERE id = 0");
    EXPECT_TRUE(nXferContainerToTransRecSet(*posting, t, /*addNew*/ true));
    ASSERT_EQ(PostTheTrade(db(), *posting, PostingToday, office->ids), PostingResult::Done);
    const qint32 id = db().scalar("SELECT MAX(id) FROM trans").toInt();
    const Currency cashBefore = office->cash(acct);

    struct Case { const char* name; bool refuseInterest; PostingResult result; const char* unitPrice; int interestRows; const char* cash; };
    // The refused case runs first and has to leave price and cash as they were, since the second
    // case edits the same trade. There 990 for the bond and 12.50 of interest make -1002.5.
    const Case cases[] = {
        {"the interest row refused", true, PostingResult::StoreFailed, "0.98", 0, "-980"},
        {"both stored", false, PostingResult::Done, "0.99", 1, "-1002.5"},
    };
    for (const Case& c : cases) {
        ScriptedMessages messages;
        // Only the interest row is refused, so the price change alone could be stored. That the
        // old price is still there afterwards shows that the two succeed or fail together.
        if (c.refuseInterest)
            refuseWrites(db(), "trans", "NEW.typeoftrans = 27");
        const CheckedEdit edit = editPriceWithInterest(id, "0.99", money("12.50"));
        EXPECT_FALSE(edit.declined) << c.name;
        EXPECT_EQ(edit.result, c.result) << c.name;
        EXPECT_EQ(db().OpenRecordset("SELECT unitprice FROM trans WHERE id = ?", {id})->Cols("unitprice").value<Price>(),
                  price(c.unitPrice))
            << c.name;
        EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM trans WHERE typeoftrans = 27").toInt(), c.interestRows) << c.name;
        EXPECT_EQ(office->cash(acct), money(c.cash)) << c.name << ": " << office->cash(acct).toString().toStdString();
        if (c.refuseInterest) {
            EXPECT_EQ(messages.texts().size(), 1) << c.name;
            // The refusal would otherwise hit the next case too. It consists of two triggers on
            // SQLite and one on PostgreSQL, so each engine has its own statements to drop them.
            if (db().engine() == Engine::SQLite) {
                db().Execute("DROP TRIGGER refuse_trans_INSERT");
                db().Execute("DROP TRIGGER refuse_trans_UPDATE");
            } else {
                db().Execute("DROP TRIGGER refuse_trans ON trans");
            }
        }
    }
    EXPECT_EQ(cashBefore, money("-980"));
}

} // namespace

namespace {

TEST_P(FundRowsTest, ABondTradesInterestGoesWithItsFundRows)
{
    ScriptedMessages messages;
    const qint32 acct = office->account({.inFund = true});
    office->fundLot(acct, 5000, day(1, 2));
    const qint32 bond = office->product("BOND");
    Transaction t = PostingOffice::trade(acct, bond, TransType::Purchase, 1000, "0.98", day(2, 1));
    auto posting = db().OpenRecordset("SELECT * FROM trans WHERE id = 0");
    EXPECT_TRUE(nXferContainerToTransRecSet(*posting, t, /*addNew*/ true));
    ASSERT_EQ(PostTheTradeWithInterest(db(), *posting, money("12.50"), PostingToday, office->ids), PostingResult::Done);
    // The interest row belongs to the bond too and is stored after the trade, so the lowest id is
    // the trade's.
    const qint32 trade = db().scalar("SELECT MIN(id) FROM trans WHERE acc_id = ? AND prod_id = ?", {acct, bond}).toInt();
    // The interest paid is a fund row of its own, linked to the interest row.
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM trans WHERE acc_id = ? AND prod_id = ?", {acct, office->fund}).toInt(), 3)
        << joined(fundRows(acct));

    EXPECT_TRUE(remove(trade));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM trans WHERE acc_id = ? AND prod_id = ?", {acct, bond}).toInt(), 0)
        << "the interest row goes with the trade";
    EXPECT_EQ(fundRows(acct), std::vector<QString>{QStringLiteral("lot 5000 holds 5000")}) << joined(fundRows(acct));
}

TEST_P(FundRowsTest, RowsAnOlderBuildWroteAreLinkedOrListed)
{
    const qint32 acct = office->account({.inFund = true});
    // As an older build wrote them: no link, factors of 1, the fund row entered with its trade.
    const char* insert = "INSERT INTO trans (acc_id, prod_id, typeoftrans, bsquant, qonhand, unitprice, carryprice,"
                         " transdate, dateentered, buyid, origmortfactor, currmortfactor)"
                         " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 1, 1)";
    // At a price of 1 the units are the cash: the 500 of a deposit match the 500 of its fund
    // purchase.
    const QVariant one = QVariant::fromValue(price("1"));
    const QDateTime entered = day(3, 1).addSecs(9 * 3600);
    // Two identical pairs of deposit and fund purchase, with the same day, time and amount.
    // Nothing stored tells which purchase belongs to which deposit, so both purchases must end up
    // listed and unlinked.
    for (int i = 0; i < 2; ++i) {
        db().Execute(insert, {acct, office->stock, int(TransType::FundsIn), 500.0, 0.0, one, one, day(3, 1), entered});
        db().Execute(insert, {acct, office->fund, int(TransType::Purchase), 500.0, 500.0, one, one, day(3, 1), entered});
    }
    const qint32 deposit = qint32(db().insertReturningKey(
        insert, {acct, office->stock, int(TransType::FundsIn), 250.0, 0.0, one, one, day(4, 2), day(4, 2).addSecs(60)}));
    db().Execute(insert, {acct, office->fund, int(TransType::Purchase), 250.0, 250.0, one, one, day(4, 2), day(4, 2).addSecs(60)});
    db().Execute("UPDATE sysinfo SET fundrowslinked = NULL");

    const FundRowLinking linking = linkFundRows(db(), office->ids);
    EXPECT_EQ(linking.linked, 1);
    EXPECT_EQ(linkedTo(deposit), 1);
    EXPECT_EQ(linking.ambiguous.size(), 2) << "the two deposits entered together";
}

} // namespace

namespace {

/// The accrued interest a bond purchase pays leaves a fund account as every
/// other payment does, by a sale of the fund, through its posting, its edit
/// and its delete; a fund too small to pay it is told.
TEST_P(FundRowsTest, ABondPurchasesInterestSellsTheFund)
{
    struct Case {
        const char* name;
        double fundUnits;
        PostingResult posted;
        const char* afterPosting;
        const char* afterEdit;
    };
    // 5000 less 980 and 12.5 leaves 4007.5, and after the edit 5000 less 990 and 12.5 leaves
    // 3997.5. The fund of 985 has 5 left after the bond, too little for 12.5, so the sale of 980
    // stays while none is made for the interest.
    const Case cases[] = {
        {"a fund that pays both", 5000, PostingResult::Done, "lot 5000 holds 4007.5, sale 980, sale 12.5",
         "lot 5000 holds 3997.5, sale 990, sale 12.5"},
        {"a fund too small for the interest", 985, PostingResult::CashFundTooSmall, "lot 985 holds 5, sale 980",
         nullptr},
    };
    const qint32 bond = office->product("BOND");
    for (const Case& c : cases) {
        ScriptedMessages messages;
        // Each case has its own account but the bond is shared, which is why the queries below ask
        // for the account as well.
        const qint32 acct = office->account({.inFund = true});
        office->fundLot(acct, c.fundUnits, day(1, 2));
        Transaction t = PostingOffice::trade(acct, bond, TransType::Purchase, 1000, "0.98", day(2, 1));
        auto posting = db().OpenRecordset("SELECT * FROM trans WHERE id = 0");
        EXPECT_TRUE(nXferContainerToTransRecSet(*posting, t, /*addNew*/ true));
        EXPECT_EQ(PostTheTradeWithInterest(db(), *posting, money("12.50"), PostingToday, office->ids), c.posted)
            << c.name;
        EXPECT_EQ(joined(fundRows(acct)), c.afterPosting) << c.name;
        // Interest could also balance as a purchase of -12.5 units; this makes sure it is not
        // stored that way.
        EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM trans WHERE acc_id = ? AND prod_id = ? AND bsquant < 0",
                              {acct, office->fund})
                      .toInt(),
                  0)
            << c.name << ": no fund row of negative units";
        if (c.posted != PostingResult::Done) {
            EXPECT_EQ(messages.texts().size(), 1) << c.name;
            // The case ends here: its afterEdit is null and must not be compared.
            continue;
        }
        const qint32 trade =
            db().scalar("SELECT MIN(id) FROM trans WHERE acc_id = ? AND prod_id = ?", {acct, bond}).toInt();

        // An edit with the interest entered again replaces the row and its fund sale.
        EXPECT_EQ(editPriceWithInterest(trade, "0.99", money("12.50")).result, PostingResult::Done) << c.name;
        EXPECT_EQ(joined(fundRows(acct)), c.afterEdit) << c.name;

        EXPECT_TRUE(remove(trade)) << c.name;
        // After the delete the lot must hold all it was bought with, so no sale of 980, 990 or
        // 12.5 may be left over, neither from the posting nor from the edit.
        EXPECT_EQ(joined(fundRows(acct)), QStringLiteral("lot %1 holds %1").arg(c.fundUnits).toStdString()) << c.name;
        EXPECT_TRUE(messages.texts().isEmpty()) << c.name << ": " << messages.texts().join(u'|').toStdString();
    }
}

} // namespace
