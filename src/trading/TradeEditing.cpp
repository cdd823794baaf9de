#include "trading/TradeEditing.h"

#include "foundation/AppMsgBox.h"
#include "foundation/BusyRetry.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/IdSets.h"
#include "foundation/RecSet.h"
#include "foundation/Schema.h"
#include "trading/LotReplay.h"
#include "trading/OpenLots.h"
#include "trading/PortfolioCodes.h"
#include "trading/PostingEntry.h"
#include "trading/TransactionRows.h"
#include "shell/ChangeCheck.h"

#include <functional>
#include <optional>
#include <vector>

namespace tavrell::trading {

namespace {

using T = TransType;

bool isLotType(int type) { return type >= int(T::Purchase) && type <= int(T::OptionWrite); }
bool isCloseType(int type) { return type >= int(T::DeliverInToStreet) && type <= int(T::OptionExpire); }
bool isCashType(int type) { return type >= int(T::FundsIn) && type <= int(T::MarginInterestPaid); }
/// The types whose edit is not supported: capital returns and the global events.
bool isUneditable(int type) { return type == int(T::CapitalReturn) || type >= int(T::Reinvestment); }

bool isFundRefusal(PostingResult r)
{
    return r == PostingResult::LotTooSmall || r == PostingResult::NoOpenLots || r == PostingResult::ExceedsOpenLots;
}

QDateTime endOfToday(const QDate& today) { return today.addDays(1).startOfDay().addSecs(-1); }

std::vector<Transaction> closesOfLot(DBase& db, qint32 lotId)
{
    return readTransRows(db, QStringLiteral("SELECT * FROM trans WHERE buyid = ? AND %1 ORDER BY transdate, id").arg(QLatin1String(CloseCondition)),
                        {lotId});
}

void setLotColumns(RecSet& rs, const Transaction& lot)
{
    rs.setCols(QStringLiteral("qonhand"), lot.fQuanOnHand);
    rs.setCols(QStringLiteral("qathome"), lot.fHeldAtHome);
    rs.setCols(QStringLiteral("UnitPriceAdj"), QVariant::fromValue(lot.fAdjUnitPrice));
    rs.setCols(QStringLiteral("CarryPriceAdj"), QVariant::fromValue(lot.fAdjCarryPrice));
    rs.setCols(QStringLiteral("AllFeesPerShareAdj"), QVariant::fromValue(lot.fAdjPerShareFees));
}

/// Replays lot `lotId` from its traded figures through its closes (without
/// `leaveOut`) and the splits up to today, and stores what it holds.
void replayLotRow(DBase& db, qint32 lotId, qint32 leaveOut, const QDate& today)
{
    if (lotId == 0)
        return;
    std::vector<Transaction> lots;
    std::vector<Transaction> closes;
    for (const Transaction& t : readTransRows(db,
                                           QStringLiteral("SELECT * FROM trans WHERE id = ? OR (buyid = ? AND %1 AND id <> ?)"
                                                          " ORDER BY transdate, id")
                                               .arg(QLatin1String(CloseCondition)),
                                           {lotId, lotId, leaveOut})) {
        if (t.lPurchaseID == lotId) {
            if (isLotType(t.nTypeOfTrans))
                lots.push_back(t);
        } else {
            closes.push_back(t);
        }
    }
    if (lots.empty())
        return;
    RecalcLots(db, lots, closes, endOfToday(today), /*reset*/ true);
    const Transaction& lot = lots.front();
    db.Execute(QStringLiteral("UPDATE trans SET qonhand = ?, qathome = ?, UnitPriceAdj = ?, CarryPriceAdj = ?,"
                              " AllFeesPerShareAdj = ? WHERE id = ?"),
               {lot.fQuanOnHand, lot.fHeldAtHome, QVariant::fromValue(lot.fAdjUnitPrice),
                QVariant::fromValue(lot.fAdjCarryPrice), QVariant::fromValue(lot.fAdjPerShareFees), lotId});
}

/// What an edit or delete did, told once its transaction has ended.
struct Outcome {
    PostingResult result = PostingResult::Done;
    bool fundShort = false;  ///< a fund sale was refused: the rest stands, the user is told
    qint32 tradeId = 0;
    bool keeps() const { return result == PostingResult::Done || fundShort; }
};

/// Deletes the fund rows of `trade` and gives the fund lots their sales
/// relieved their units back.
void deleteFundRowsOf(DBase& db, const PostingAccount& account, const Transaction& trade, const QDate& today)
{
    try {
        const DeletedFundRows rows = deleteCashFundRows(db, trade, account.cashFund);
        if (!rows.relievedLots.isEmpty())
            RecalcQuantityOnHandOfLots(db, rows.relievedLots, endOfToday(today));
    } catch (const FundPurchaseSold& sold) {
        throw detail::PostingStop{PostingResult::CashFundSold, sold.message(), QStringLiteral("Cash Fund")};
    }
}

/// The other pieces of the close `trade` is one of: a close by method that
/// relieved several lots is stored as one row per lot, entered at one moment,
/// and one fund row, linked to its last piece, carries the cash of them all.
std::vector<Transaction> otherPiecesOf(DBase& db, const Transaction& trade)
{
    if (!isCloseType(trade.nTypeOfTrans) || trade.lBuyID == 0 || trade.lPurchaseID == 0 || !trade.DateEntered.isValid())
        return {};
    return readTransRows(db,
                         QStringLiteral("SELECT * FROM trans WHERE acc_id = ? AND prod_id = ? AND typeoftrans = ?"
                                        " AND transdate = ? AND dateentered = ? AND id <> ? AND %1 ORDER BY id")
                             .arg(QLatin1String(CloseCondition)),
                         {trade.lAcctID, trade.lProdID, trade.nTypeOfTrans, trade.TransDate, trade.DateEntered,
                          trade.lPurchaseID});
}

/// Takes the cash of one piece of a close out of the account's cash fund.
/// The fund rows linked to the pieces carry the cash of every piece: they go,
/// and what they carried less this piece's cash comes back as one fund row
/// linked to the last piece that stays. Deleting the rows of the piece alone
/// took the other pieces' cash with them (or, for a piece without rows,
/// nothing at all). Nothing when no piece's cash rides on fund rows of
/// another: the piece's own rows are taken as any trade's.
std::optional<PostingResult> takeBackPieceCash(DBase& db, const PostingAccount& account, const Transaction& piece,
                                               const QDate& today)
{
    const std::vector<Transaction> others = otherPiecesOf(db, piece);
    if (others.empty())
        return std::nullopt;
    QList<qint32> group{piece.lPurchaseID};
    for (const Transaction& other : others)
        group << other.lPurchaseID;
    QList<qint32> carriers;
    Currency carried;
    db.readRows(QStringLiteral("SELECT cashofid, typeoftrans, bsquant FROM trans WHERE prod_id = ? AND acc_id = ?"
                               " AND %1 AND %2")
                    .arg(idAmong(db, QStringLiteral("cashofid")), QLatin1String(FundRowCondition)),
                {account.cashFund, piece.lAcctID, boundIdSet(db, group)}, [&](QSqlQuery& q) {
                    while (q.next()) {
                        if (!carriers.contains(q.value(0).toInt()))
                            carriers << q.value(0).toInt();
                        const Currency units = Currency::fromDouble(q.value(2).toDouble());
                        carried += q.value(1).toInt() == int(TransType::Purchase) ? units : -units;
                    }
                });
    // Rows entered together that each carry their own cash (a global
    // posting's closes, one a lot) are separate trades: each takes its own.
    if (carriers.isEmpty() || carriers.size() == group.size())
        return std::nullopt;
    for (qint32 carrier : carriers) {
        Transaction linked = piece;
        linked.lPurchaseID = carrier;
        deleteFundRowsOf(db, account, linked, today);
    }
    const Currency left = carried - CalcCashChange(piece, false);
    if (left.isZero())
        return PostingResult::Done;
    // The cash the other pieces still bring, as a movement of money at 1.0.
    Transaction rest = others.back();
    rest.nTypeOfTrans = int(left > Currency() ? TransType::FundsIn : TransType::FundsOut);
    rest.fBuySellQuant = (left > Currency() ? left : -left).toDouble();
    rest.fUnitPrice = rest.fCarryPrice = Price::fromRaw(Price::Scale);
    rest.fCommissions = rest.fNonCommissions = rest.fMiscFees = rest.fSecFees = Currency();
    rest.fOrigMortFactor = rest.fCurrMortFactor = 1.0;
    auto fundRows = db.openForNewRows(QStringLiteral("trans"));
    return detail::postCashFundTrade(db, *fundRows, rest, account.cashFund, today);
}

/// The cash of `trade` into the account, or out of it with `reverse`, inside
/// the caller's transaction. Returns Done or the refusal of a fund sale.
PostingResult changeCash(DBase& db, const PostingAccount& account, const Transaction& trade, bool reverse,
                         const QDate& today, const CashDebtIds& ids)
{
    if (!account.closedCash)
        return PostingResult::Done;
    if (account.keepsFreeCash(ids)) {
        addFreeCash(db, account, CalcCashChange(trade, reverse));
        return PostingResult::Done;
    }
    if (reverse) {
        if (const std::optional<PostingResult> r = takeBackPieceCash(db, account, trade, today))
            return *r;
        deleteFundRowsOf(db, account, trade, today);
        return PostingResult::Done;
    }
    auto fundRows = db.openForNewRows(QStringLiteral("trans"));
    return detail::postCashFundTrade(db, *fundRows, trade, account.cashFund, today);
}

/// The accrued-interest row of `trade` among `sharing`, the other rows of
/// its account, product and date entered at the same moment (cash-fund rows
/// left out): an "Interest Income" at 1.0 written after it. Rows are entered
/// to the second: where another row shares that moment (a second trade, a
/// piece of a close, a second interest row), which row is whose cannot be
/// told, and none is taken.
std::optional<Transaction> interestAmong(const Transaction& trade, const std::vector<Transaction>& sharing)
{
    const Price atOne = Price::fromCurrency(Currency::fromUnits(1));
    std::optional<Transaction> interest;
    for (const Transaction& row : sharing) {
        const bool interestRow = row.nTypeOfTrans == int(T::InterestIncome) && row.fUnitPrice == atOne
                                 && row.lPurchaseID > trade.lPurchaseID;
        if (!interestRow || interest)
            return std::nullopt;
        interest = row;
    }
    return interest;
}

bool mayHaveInterest(const Transaction& trade)
{
    return (isLotType(trade.nTypeOfTrans) || isCloseType(trade.nTypeOfTrans)) && trade.DateEntered.isValid()
           && trade.TransDate.isValid();
}

/// The accrued-interest row posting wrote beside `trade` (as stored), that
/// copies the moment the trade was entered.
std::optional<Transaction> accruedInterestRowOf(DBase& db, const Transaction& trade)
{
    if (!mayHaveInterest(trade))
        return std::nullopt;
    // The trade's date narrows the read to its day's rows in the index of
    // account, product and date (an account's history of one product runs to
    // thousands); two rows are enough to know, since rows written together in
    // bulk (an import) may share one moment by the thousand.
    return interestAmong(trade, readTransRows(db,
                                              QStringLiteral("SELECT * FROM trans WHERE acc_id = ? AND prod_id = ? AND transdate = ?"
                                                             " AND dateentered = ? AND id <> ? AND (cashofid IS NULL OR cashofid = 0)"
                                                             " LIMIT 2"),
                                              {trade.lAcctID, trade.lProdID, trade.TransDate, trade.DateEntered,
                                               trade.lPurchaseID}));
}

/// The accrued-interest rows of the closes of lot `lotId` (all of its
/// account and product), read at once.
std::vector<Transaction> accruedInterestRowsOfCloses(DBase& db, qint32 lotId, const std::vector<Transaction>& closes)
{
    if (closes.empty())
        return {};
    const std::vector<Transaction> candidates = readTransRows(
        db,
        QStringLiteral("SELECT * FROM trans WHERE acc_id = ? AND prod_id = ?"
                       " AND transdate IN (SELECT transdate FROM trans WHERE buyid = ? AND %1)"
                       " AND dateentered IN (SELECT dateentered FROM trans WHERE buyid = ? AND %1)"
                       " AND (cashofid IS NULL OR cashofid = 0)")
            .arg(QLatin1String(CloseCondition)),
        {closes.front().lAcctID, closes.front().lProdID, lotId, lotId});
    std::vector<Transaction> interests;
    for (const Transaction& close : closes) {
        if (!mayHaveInterest(close))
            continue;
        std::vector<Transaction> sharing;
        for (const Transaction& row : candidates)
            if (row.lPurchaseID != close.lPurchaseID && row.TransDate == close.TransDate
                && row.DateEntered == close.DateEntered)
                sharing.push_back(row);
        if (const std::optional<Transaction> interest = interestAmong(close, sharing))
            interests.push_back(*interest);
    }
    return interests;
}

/// Deletes a trade's accrued-interest row with its cash taken back from `account`.
void deleteInterestRow(DBase& db, const PostingAccount& account, const Transaction& interest, const QDate& today,
                       const CashDebtIds& ids)
{
    changeCash(db, account, interest, /*reverse*/ true, today, ids);
    db.Execute(QStringLiteral("DELETE FROM trans WHERE id = ?"), {interest.lPurchaseID});
}

/// The cash of several trades out of (or into) one account: free cash in one
/// update, fund rows one by one.
PostingResult changeCashOfAll(DBase& db, const PostingAccount& account, const std::vector<Transaction>& trades,
                              bool reverse, const QDate& today, const CashDebtIds& ids, Outcome& outcome)
{
    if (!account.closedCash || trades.empty())
        return PostingResult::Done;
    if (account.keepsFreeCash(ids)) {
        Currency total;
        for (const Transaction& t : trades)
            total += CalcCashChange(t, reverse);
        addFreeCash(db, account, total);
        return PostingResult::Done;
    }
    for (const Transaction& t : trades) {
        const PostingResult r = changeCash(db, account, t, reverse, today, ids);
        if (isFundRefusal(r))
            outcome.fundShort = true;
        else if (r != PostingResult::Done)
            return r;
    }
    return PostingResult::Done;
}

/// Deletes a lot's closes with their cash taken back from `account`, and
/// the accrued interest of each with it, as a close deleted by itself takes its own.
void deleteCloses(DBase& db, const PostingAccount& account, qint32 lotId, const std::vector<Transaction>& closes,
                  const QDate& today, const CashDebtIds& ids, Outcome& outcome)
{
    const std::vector<Transaction> interests = accruedInterestRowsOfCloses(db, lotId, closes);
    changeCashOfAll(db, account, closes, /*reverse*/ true, today, ids, outcome);
    db.Execute(QStringLiteral("DELETE FROM trans WHERE buyid = ? AND %1").arg(QLatin1String(CloseCondition)), {lotId});
    for (const Transaction& interest : interests)
        deleteInterestRow(db, account, interest, today, ids);
}

void tellFundShort(DBase& db, const Transaction& trade, qint32 tradeId)
{
    auto rs = db.OpenRecordset(QStringLiteral("SELECT * FROM trans WHERE id = ?"), {tradeId});
    nHandleCashPostingError(*rs, PostingResult::NoOpenLots, trade);
}

struct EditAccounts {
    PostingAccount before; ///< the trade's account before the edit
    PostingAccount after;  ///< its account after it
};

class TradeEdit {
public:
    TradeEdit(DBase& db, RecSet& rs, const Transaction& before, const Transaction& after, const QDate& today,
              const CashDebtIds& ids)
        : m_db(db), m_rs(rs), m_before(before), m_after(after), m_today(today), m_ids(ids)
    {
    }

    Outcome run()
    {
        // Two accounts are locked in the order of their ids, so that two edits
        // moving trades between them in opposite directions cannot deadlock.
        std::optional<PostingAccount> newAccount;
        std::optional<PostingAccount> oldAccount;
        if (moved() && m_before.lAcctID < m_after.lAcctID)
            oldAccount = readPostingAccount(m_db, m_before.lAcctID);
        newAccount = readPostingAccount(m_db, m_after.lAcctID);
        if (!moved())
            oldAccount = newAccount;
        else if (m_before.lAcctID > m_after.lAcctID)
            oldAccount = readPostingAccount(m_db, m_before.lAcctID);
        if (!newAccount || !oldAccount)
            return {PostingResult::AccountMissing};
        // The product the trade moves to, deleted from another window since
        // the edit began, would leave the row naming no product.
        if (m_after.lProdID != m_before.lProdID && !productExists(m_db, m_after.lProdID))
            return {PostingResult::ProductMissing};
        m_accounts = {*oldAccount, *newAccount};
        const int oldType = m_before.nTypeOfTrans;
        if (isLotType(oldType))
            return editLot();
        if (isCloseType(oldType))
            return editClose();
        if (isCashType(oldType)) {
            if (m_after.nTypeOfTrans == oldType && !m_accounts.after.performance)
                return {};
            return store();
        }
        return {PostingResult::EditNotSupported};
    }

private:
    bool moved() const { return m_after.lAcctID != m_before.lAcctID; }
    int newType() const { return m_after.nTypeOfTrans; }

    /// Whether the edit leaves the trade's cash as it was: same account, day,
    /// amount and close method. Its fund rows then stay as they are, also
    /// when later fund sales relieved them.
    bool cashUnchanged() const
    {
        return !moved() && m_after.TransDate.date() == m_before.TransDate.date()
               && m_after.nSubTypeOfTrans == m_before.nSubTypeOfTrans
               && CalcCashChange(m_after, false) == CalcCashChange(m_before, false);
    }

    /// The old trade's cash taken back, the new one's applied.
    Outcome cashStep(Outcome outcome)
    {
        if (cashUnchanged())
            return outcome;
        changeCash(m_db, m_accounts.before, m_before, /*reverse*/ true, m_today, m_ids);
        const PostingResult r = changeCash(m_db, m_accounts.after, m_after, /*reverse*/ false, m_today, m_ids);
        if (isFundRefusal(r))
            outcome.fundShort = true;
        else
            outcome.result = r;
        return outcome;
    }

    /// Stores the row as a new trade of its type would be stored, then moves the cash.
    Outcome store(Outcome outcome = {})
    {
        const PostingResult r = detail::storeTradeRow(m_db, m_rs, m_today, &outcome.tradeId);
        if (r != PostingResult::Done)
            return {r};
        return cashStep(outcome);
    }

    Outcome editLot()
    {
        const qint32 id = m_before.lPurchaseID;
        const std::vector<Transaction> closes = closesOfLot(m_db, id);
        if (closes.empty()) {
            if (isUneditable(newType()))
                return {PostingResult::EditNotSupported};
            if (isCloseType(newType()))
                m_rs.setCols(QStringLiteral("qonhand"), 0.0);
            // Without closes nothing moved home or away: what the lot holds
            // at home is what its new type brings (posting gives a Deliver
            // In To Client all of it), not what the old type held.
            m_rs.setCols(QStringLiteral("qathome"), 0.0);
            return store();
        }
        if (!isLotType(newType())) {
            // The user agreed to lose the closes: their cash leaves the account they were posted to.
            Outcome outcome;
            deleteCloses(m_db, m_accounts.before, id, closes, m_today, m_ids, outcome);
            if (isCloseType(newType()))
                m_rs.setCols(QStringLiteral("qonhand"), 0.0);
            return store(outcome);
        }
        // The lot keeps its closes, so it must be held on each close's day: a
        // lot moved past one of them would have closes it never held.
        const QDate lotDay = m_after.TransDate.date();
        for (const Transaction& close : closes)
            if (close.TransDate.date() < lotDay)
                return {PostingResult::EditLeavesClosesShort};
        // The lot keeps its closes: it is stored as they leave it, in today's units.
        Transaction lot = m_after;
        lot.lPurchaseID = id;
        RecalcLotFromCloses(m_db, lot, closes, endOfToday(m_today), /*reset*/ true);
        // A delivery to the street or out from the client needs the part
        // at home that the new type may no longer bring.
        if (lot.fQuanOnHand <= -LotTolerance || lot.fHeldAtHome <= -LotTolerance)
            return {PostingResult::EditLeavesClosesShort};
        if (lot.fHeldAtHome < 0)
            lot.fHeldAtHome = 0;
        if (lot.fQuanOnHand < 0)
            lot.fQuanOnHand = 0;
        setLotColumns(m_rs, lot);
        m_rs.Update();
        Outcome outcome = cashStep({PostingResult::Done, false, id});
        if (m_after.lProdID != m_before.lProdID || moved()) {
            m_db.Execute(QStringLiteral("UPDATE trans SET prod_id = ?, acc_id = ? WHERE buyid = ? AND %1").arg(QLatin1String(CloseCondition)),
                         {m_after.lProdID, m_after.lAcctID, id});
            if (moved()) {
                std::vector<Transaction> moving = closes;
                changeCashOfAll(m_db, m_accounts.before, moving, /*reverse*/ true, m_today, m_ids, outcome);
                for (Transaction& close : moving) {
                    close.lAcctID = m_after.lAcctID;
                    close.lProdID = m_after.lProdID;
                }
                const PostingResult r =
                    changeCashOfAll(m_db, m_accounts.after, moving, /*reverse*/ false, m_today, m_ids, outcome);
                if (r != PostingResult::Done)
                    outcome.result = r;
            }
        }
        return outcome;
    }

    Outcome editClose()
    {
        if (isUneditable(newType()))
            return {PostingResult::EditNotSupported};
        if (!isCloseType(newType()))
            m_rs.setCols(QStringLiteral("buyid"), 0);
        const PostingResult r = detail::storeTradeRow(m_db, m_rs, m_today);
        if (r != PostingResult::Done)
            return {r};
        // The lot the close relieved is replayed as the closes now stand.
        replayLotRow(m_db, m_before.lBuyID, 0, m_today);
        return cashStep({PostingResult::Done, false, m_before.lPurchaseID});
    }

    DBase& m_db;
    RecSet& m_rs;
    const Transaction& m_before;
    const Transaction& m_after;
    const QDate m_today;
    const CashDebtIds& m_ids;
    EditAccounts m_accounts;
};

} // namespace

bool DeleteTheTrade(DBase& db, RecSet& rs, const QDate& today, const CashDebtIds& ids)
{
    QString title = QStringLiteral("Account Accessing");
    Outcome outcome;
    try {
        const qint32 id = rs.Cols(QStringLiteral("id")).toInt();
        const std::vector<Transaction> rows = readTransRows(db, QStringLiteral("SELECT * FROM trans WHERE id = ?"), {id});
        const std::optional<PostingAccount> asked =
            rows.empty() ? std::nullopt : readPostingAccount(db, rows.front().lAcctID);
        if (!asked)
            return false;
        const qint32 acctId = rows.front().lAcctID;
        const auto askAboutCloses = [] {
            return AppMsgBox(QStringLiteral("This Open transaction has Close(s) posted against it.  They will be deleted "
                                            "as well.\n\nContinue?"),
                             vbYesNo | vbQuestion, QStringLiteral("Transaction Deleting"))
                   == vbYes;
        };
        const auto refuseFundRow = [](const QString& text) {
            AppMsgBox(text, vbOKOnly | vbExclamation, QStringLiteral("Transaction Deleting"));
            return false;
        };
        // A trade's fund row goes with its trade alone: deleted by itself it
        // would leave that trade's cash carried by nothing. Only a row of the
        // account's cash fund can be one (or a lot of it that one relieved).
        const auto fundRowRefusalOf = [&](const Transaction& row, const PostingAccount& account) {
            return row.lProdID == account.cashFund && !account.keepsFreeCash(ids) ? fundRowDeleteRefusal(db, id)
                                                                                   : std::nullopt;
        };
        if (const auto refusal = fundRowRefusalOf(rows.front(), *asked))
            return refuseFundRow(*refusal);
        // Asked before anything is locked.
        bool closesAgreed = false;
        if (isLotType(rows.front().nTypeOfTrans)
            && db.scalar(QStringLiteral("SELECT COUNT(*) FROM trans WHERE buyid = ? AND %1").arg(QLatin1String(CloseCondition)), {id}).toInt() > 0) {
            if (!askAboutCloses())
                return false;
            closesAgreed = true;
        }

        enum class Found { Deleted, Gone, NewCloses, FundRow } found = Found::Deleted;
        std::optional<QString> fundRowRefusal;
        for (;;) {
            runRetryingBusy(db, [&] {
                outcome = {};
                found = Found::Deleted;
                title = QStringLiteral("Account Accessing");
                DBase::Transaction tx(db);
                // The account first, then its trades: the order every writer keeps.
                const auto account = readPostingAccount(db, acctId);
                // The trade as stored now, read under the account's lock: one
                // another workstation deleted (or moved) meanwhile is not
                // deleted, nor its cash taken back, a second time.
                const std::vector<Transaction> now =
                    readTransRows(db, QStringLiteral("SELECT * FROM trans WHERE id = ? AND acc_id = ?"), {id, acctId});
                if (!account || now.empty()) {
                    found = Found::Gone;
                    return;
                }
                // Again under the account's lock: since the user was asked,
                // another workstation's trade may have been paid from this
                // fund lot, or the older rows' linking pass may have run.
                fundRowRefusal = fundRowRefusalOf(now.front(), *account);
                if (fundRowRefusal) {
                    found = Found::FundRow;
                    return;
                }
                const Transaction& trade = now.front();
                const int type = trade.nTypeOfTrans;
                // A bond trade's accrued interest goes with it.
                const std::optional<Transaction> interest = accruedInterestRowOf(db, trade);
                if (isLotType(type)) {
                    title = QStringLiteral("Transaction Deleting");
                    const std::vector<Transaction> closes = closesOfLot(db, id);
                    // Closes posted since the user was asked: asked first, after this transaction.
                    if (!closes.empty() && !closesAgreed) {
                        found = Found::NewCloses;
                        return;
                    }
                    deleteCloses(db, *account, id, closes, today, ids, outcome);
                } else if (isCloseType(type)) {
                    title = QStringLiteral("Amending Open Transaction");
                    replayLotRow(db, trade.lBuyID, id, today);
                }
                title = QStringLiteral("Account Accessing");
                changeCash(db, *account, trade, /*reverse*/ true, today, ids);
                if (interest)
                    deleteInterestRow(db, *account, *interest, today, ids);
                db.Execute(QStringLiteral("DELETE FROM trans WHERE id = ?"), {id});
                tx.commit();
            });
            if (found != Found::NewCloses)
                break;
            if (!askAboutCloses())
                return false;
            closesAgreed = true;
        }
        if (found == Found::FundRow)
            return refuseFundRow(*fundRowRefusal);
        if (found == Found::Gone)
            return false;
    } catch (const detail::PostingStop& stop) {
        detail::report(stop);
        return false;
    } catch (const DbError& e) {
        AppMsgBox(isBusy(e) ? busyRefusalText() : e.text(), vbOKOnly, title);
        return false;
    }
    return true;
}

namespace {

/// What an edit needs before its transaction: the new trade read from the
/// row, the account's number for messages, and the answer to "Continue?".
struct EditStart {
    Transaction after;
    QString accNum;
    std::optional<PostingResult> early; ///< set when the edit ends here
};

EditStart startEdit(DBase& db, RecSet& rs, const Transaction& before)
{
    EditStart start;
    try {
        if (rs.Cols(QStringLiteral("typeoftrans")).toInt() == int(T::Reinvestment)) {
            rs.setCols(QStringLiteral("typeoftrans"), int(T::Purchase));
            rs.setCols(QStringLiteral("flags"), rs.Cols(QStringLiteral("flags")).toInt() | TransFlags::Reinvest);
        }
        XferTransRecordToTransaction(rs, start.after);
        start.after.lPurchaseID = before.lPurchaseID;
        if (isUneditable(before.nTypeOfTrans)) {
            start.early = PostingResult::EditNotSupported;
            return start;
        }
        const auto account = readPostingAccount(db, start.after.lAcctID);
        if (!account || (start.after.lAcctID != before.lAcctID && !readPostingAccount(db, before.lAcctID))) {
            start.early = PostingResult::AccountMissing;
            return start;
        }
        start.accNum = account->accNum;
        // Asked before anything is locked.
        if (isLotType(before.nTypeOfTrans) && !isLotType(start.after.nTypeOfTrans)) {
            if (isUneditable(start.after.nTypeOfTrans)) {
                start.early = PostingResult::EditNotSupported;
                return start;
            }
            if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM trans WHERE buyid = ? AND %1").arg(QLatin1String(CloseCondition)),
                          {before.lPurchaseID})
                        .toInt()
                    > 0
                && AppMsgBox(QStringLiteral("The original 'Open' transaction has 'Closes' posted against it.  This "
                                            "transaction change will require the deletion of all closes.\n\nContinue?"),
                             vbYesNo | vbQuestion, QStringLiteral("Changed Transaction"))
                       != vbYes)
                start.early = PostingResult::Done;
        }
    } catch (const DbError& e) {
        start.early = detail::report({PostingResult::AccountFailed,
                                      QStringLiteral("Error accessing the Account %1. (%2)").arg(start.accNum, e.text()),
                                      QStringLiteral("Account Accessing (EditTheTrade)")});
    }
    return start;
}

/// The edit's step: the trade as stored now replaced by the row in edit;
/// null for the trade as the edit loaded it.
using EditStep = std::function<Outcome(const Transaction* storedNow)>;

/// Runs the edit through `inTransaction` (which opens the transaction and
/// calls the step it is given) and tells the user what came of it.
PostingResult finishEdit(DBase& db, const Transaction& before, const EditStart& start,
                         const std::function<void(const EditStep&)>& inTransaction, RecSet& rs, const QDate& today,
                         const CashDebtIds& ids, Currency accrued = Currency())
{
    Outcome outcome;
    try {
        inTransaction([&](const Transaction* storedNow) {
            const Transaction& stored = storedNow ? *storedNow : before;
            // Found before the edit gives the trade a new moment entered.
            const std::optional<Transaction> oldInterest = accruedInterestRowOf(db, stored);
            outcome = TradeEdit(db, rs, stored, start.after, today, ids).run();
            const qint32 tradeId = outcome.tradeId ? outcome.tradeId : before.lPurchaseID;
            if (outcome.keeps() && oldInterest) {
                if (!accrued.isZero()) {
                    // The interest entered with the edit replaces the trade's own.
                    const std::optional<PostingAccount> account = readPostingAccount(db, oldInterest->lAcctID);
                    if (account)
                        deleteInterestRow(db, *account, *oldInterest, today, ids);
                } else if (tradeId == stored.lPurchaseID && start.after.lAcctID == stored.lAcctID
                           && start.after.lProdID == stored.lProdID && start.after.TransDate == stored.TransDate) {
                    // Kept, it takes the trade's new moment entered, so that
                    // a later edit or delete still finds it. A trade moved to
                    // another account, product or day leaves it where it is.
                    db.Execute(QStringLiteral("UPDATE trans SET dateentered = (SELECT dateentered FROM trans WHERE id = ?)"
                                              " WHERE id = ?"),
                               {tradeId, oldInterest->lPurchaseID});
                }
            }
            if (outcome.keeps() && !accrued.isZero()) {
                // The interest row lands with the edit or neither does.
                Transaction edited = start.after;
                edited.lPurchaseID = tradeId;
                auto rows = db.openForNewRows(QStringLiteral("trans"));
                Transaction interest;
                bool fundShort = false;
                const PostingResult r =
                    detail::postAccruedInterest(db, *rows, edited, accrued, today, ids, interest, fundShort);
                if (fundShort)
                    outcome.fundShort = true;
                else if (r != PostingResult::Done)
                    outcome = {r};
            }
            return outcome;
        });
    } catch (const detail::PostingStop& stop) {
        return detail::report(stop);
    } catch (const DbError& e) {
        const bool lot = isLotType(before.nTypeOfTrans);
        return detail::report(detail::errorStop(
            lot ? PostingResult::StoreFailed : PostingResult::AccountFailed,
            lot ? QStringLiteral("Error accessing Closing Transactions.")
                : QStringLiteral("Error accessing the Account %1.").arg(start.accNum),
            lot ? QStringLiteral("Transaction Accessing (EditTheTrade)") : QStringLiteral("Account Accessing (EditTheTrade)"),
            e));
    }
    if (outcome.fundShort) {
        tellFundShort(db, start.after, outcome.tradeId ? outcome.tradeId : before.lPurchaseID);
        return PostingResult::CashFundTooSmall;
    }
    return outcome.result;
}

/// Thrown out of a checked save's write to roll back an edit that stored nothing.
struct EditNotKept {};

} // namespace

PostingResult EditTheTrade(DBase& db, RecSet& rs, const Transaction& before, const QDate& today,
                           const CashDebtIds& ids)
{
    const EditStart start = startEdit(db, rs, before);
    if (start.early)
        return *start.early;
    return finishEdit(
        db, before, start,
        [&db, &rs](const EditStep& step) {
            runRetryingBusy(
                db,
                [&] {
                    DBase::Transaction tx(db);
                    if (step(nullptr).keeps())
                        tx.commit();
                },
                {&rs});
        },
        rs, today, ids);
}

CheckedEdit EditTheTradeChecked(DBase& db, RecSet& rs, const Transaction& before, shell::RecordSnapshot& snapshot,
                                const QDate& today, const CashDebtIds& ids, Currency accrued)
{
    CheckedEdit edit;
    const EditStart start = startEdit(db, rs, before);
    if (start.early) {
        edit.result = *start.early;
        return edit;
    }
    edit.result = finishEdit(
        db, before, start,
        [&](const EditStep& step) {
            try {
                // The trade's accounts are locked before its row, as every
                // posting locks the account before the lots it relieves.
                const shell::CheckedSave saved = shell::SaveWithChangeCheck(
                    db, snapshot, rs,
                    [&](RecSet&) {
                        // The user may have agreed to overwrite another
                        // user's change of the trade: the cash taken back is
                        // that of the trade as stored now, under the lock,
                        // not as it was when the edit began.
                        const std::vector<Transaction> now =
                            readTransRows(db, QStringLiteral("SELECT * FROM trans WHERE id = ?"), {before.lPurchaseID});
                        if (!step(now.empty() ? nullptr : &now.front()).keeps())
                            throw EditNotKept{};
                    },
                    [&] { lockAccounts(db, {before.lAcctID, start.after.lAcctID}); },
                    // The trade's cash follows from the whole trade as written.
                    shell::OthersChanges::Overwrite);
                edit.declined = saved == shell::CheckedSave::Refused;
            } catch (const EditNotKept&) {
                // Nothing stored: the refusal is the step's result.
            }
        },
        rs, today, ids, accrued);
    return edit;
}

PostingResult nChangeAccountCash(DBase& db, const PostingAccount& account, const Transaction& trade, bool reverse,
                                 const QDate& today, const CashDebtIds& ids)
{
    const bool freeCash = account.keepsFreeCash(ids);
    PostingResult r = PostingResult::Done;
    try {
        runRetryingBusy(db, [&] {
            DBase::Transaction tx(db);
            lockAccounts(db, {account.id});
            r = changeCash(db, account, trade, reverse, today, ids);
            if (r == PostingResult::Done || isFundRefusal(r))
                tx.commit();
        });
    } catch (const detail::PostingStop& stop) {
        return detail::report(stop);
    } catch (const DbError& e) {
        if (isBusy(e) && db.transactionDepth() > 0)
            throw;
        return detail::report(detail::errorStop(
            PostingResult::StoreFailed,
            freeCash ? QStringLiteral("Error accessing the Account %1 while trying to update its free cash.")
                           .arg(account.accNum)
                     : QStringLiteral("Error Posting to Cash Fund."),
            freeCash ? QStringLiteral("Account Accessing (nChangeAccountCash)")
                     : QStringLiteral("Transaction Accessing (nChangeAccountCash)"),
            e));
    }
    if (isFundRefusal(r)) {
        tellFundShort(db, trade, trade.lPurchaseID);
        return PostingResult::CashFundTooSmall;
    }
    return r;
}

bool DeleteTheTradeAllowed(DBase& db, const shell::RecordAccess& access, RecSet& rs, const QDate& today,
                           const CashDebtIds& ids)
{
    std::optional<QString> refusal;
    try {
        refusal = postingRightsRefusal(db, access, rs.Cols(QStringLiteral("acc_id")).toInt());
    } catch (const DbError& e) {
        refusal = e.text();
    }
    if (refusal) {
        AppMsgBox(*refusal, vbOKOnly | vbExclamation);
        return false;
    }
    return DeleteTheTrade(db, rs, today, ids);
}

} // namespace tavrell::trading
