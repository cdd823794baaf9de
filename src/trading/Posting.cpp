#include "trading/Posting.h"

#include "foundation/AppMsgBox.h"
#include "foundation/BusyRetry.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/RecSet.h"
#include "foundation/Schema.h"
#include "trading/LotReplay.h"
#include "trading/OpenLots.h"
#include "trading/PortfolioCodes.h"
#include "trading/TransactionRows.h"

#include <QSqlQuery>
#include <algorithm>
#include <functional>
#include <optional>

namespace tavrell::trading {

namespace {

using T = TransType;

bool between(int type, T first, T last) { return type >= int(first) && type <= int(last); }

bool isMarketTrade(int type)
{
    switch (T(type)) {
    case T::Purchase: case T::ShortSale: case T::OptionWrite: case T::Sale: case T::ShortCover:
    case T::OptionCover: case T::Reinvestment:
        return true;
    default:
        return false;
    }
}

/// Deliveries in and out, street deliveries and option events: they move cash but not the date of last trade.
bool isDeliveryOrOptionEvent(int type)
{
    return between(type, T::DeliverIn, T::OptionExpire) && !isMarketTrade(type);
}

/// A Reinvestment is kept as a Purchase flagged Reinvest.
void storeReinvestmentAsPurchase(RecSet& rs)
{
    if (rs.Cols(QStringLiteral("typeoftrans")).toInt() != int(T::Reinvestment))
        return;
    rs.setCols(QStringLiteral("typeoftrans"), int(T::Purchase));
    rs.setCols(QStringLiteral("flags"), rs.Cols(QStringLiteral("flags")).toInt() | TransFlags::Reinvest);
}

/// The read of a new lot dated before today: a split of its product after its day.
DBase::PlannedRead laterSplitRead(qint32 prodId, const QDateTime& traded)
{
    return {QStringLiteral("SELECT id FROM split WHERE prod_id = ? AND split_date >= ?"),
            {prodId, traded.date().addDays(1).startOfDay()}};
}

/// A new lot: everything on hand, adjusted figures as traded, and, when it
/// is dated before a split of its product, replayed through the splits.
void openLot(DBase& db, RecSet& rs, const QDate& today)
{
    Transaction lot;
    XferTransRecordToTransaction(rs, lot);
    lot.fQuanOnHand = lot.fBuySellQuant;
    lot.takeTradedFigures();
    lot.fHeldAtHome = lot.nTypeOfTrans == int(T::DeliverInToClient) ? lot.fQuanOnHand
                                                                     : rs.Cols(QStringLiteral("qathome")).toDouble();
    const auto splitLater = [&] {
        const DBase::PlannedRead read = laterSplitRead(lot.lProdID, lot.TransDate);
        return db.scalar(read.sql, read.params).isValid();
    };
    if (lot.TransDate.date() < today && splitLater())
        RecalcLotFromCloses(db, lot, {}, today.addDays(1).startOfDay().addSecs(-1), /*reset*/ false);
    rs.setCols(QStringLiteral("qonhand"), lot.fQuanOnHand);
    rs.setCols(QStringLiteral("qathome"), lot.fHeldAtHome);
    rs.setCols(QStringLiteral("UnitPriceAdj"), QVariant::fromValue(lot.fAdjUnitPrice));
    rs.setCols(QStringLiteral("CarryPriceAdj"), QVariant::fromValue(lot.fAdjCarryPrice));
    rs.setCols(QStringLiteral("AllFeesPerShareAdj"), QVariant::fromValue(lot.fAdjPerShareFees));
    // Nothing of the posting waits for the new row unless it needs its key:
    // inside a transaction the insert goes out with the next statement.
    rs.updateQueued();
    rs.MoveLast();
}

PostingResult storeRow(DBase& db, RecSet& rs, const QDate& today)
{
    storeReinvestmentAsPurchase(rs);
    const int type = rs.Cols(QStringLiteral("typeoftrans")).toInt();
    if (between(type, T::Purchase, T::OptionWrite)) {
        openLot(db, rs, today);
        return PostingResult::Done;
    }
    if (between(type, T::CapitalReturn, T::MarginInterestPaid)) {
        rs.setCols(QStringLiteral("qonhand"), 0.0);
        rs.setCols(QStringLiteral("qathome"), 0.0);
        rs.updateQueued();
        rs.MoveLast();
        return PostingResult::Done;
    }
    if (between(type, T::DeliverInToStreet, T::OptionExpire))
        return ApplyCloseInCallersTransaction(db, rs, today); // storeTradeRow's transaction or the posting's
    return PostingResult::Done;
}

/// The audit columns an edit of the account row stamps, as the cursor's Edit
/// does: the assignments to append to a SET list, their values added to `params`.
QString auditStamp(const DBase& db, QVariantList& params)
{
    params << QDateTime::currentDateTime();
    if (db.currentUserId() == 0)
        return QStringLiteral(", lastedit = ?");
    params << db.currentUserId();
    return QStringLiteral(", lastedit = ?, lastmodby = ?");
}

detail::PostingStop accountStop(const QString& accNum, const DbError& e)
{
    // The trade's row is not waited for when it is stored: its refusal may
    // come with a later statement or the commit, and is still the row's.
    if (detail::isTradeRowInsert(e))
        return detail::storeStop(e);
    const QString account = accNum.isEmpty() ? QStringLiteral("Error accessing the Account")
                                             : QStringLiteral("Error accessing the Account ") + accNum;
    return detail::errorStop(PostingResult::AccountFailed, account + u'.',
                             QStringLiteral("Account Accessing (PostTheTrade)"), e);
}

/// Moves the account's date of last trade to the trade's day when that is
/// later (or the date is Null), where the database holds it.
void moveLastTrade(DBase& db, qint32 acctId, const QDateTime& tradeDate)
{
    QVariantList params{tradeDate};
    const QString stamp = auditStamp(db, params);
    db.executeQueued(QStringLiteral("UPDATE files SET last_trade = ?%1 WHERE id = ? AND (last_trade IS NULL OR last_trade < ?)")
                   .arg(stamp),
               params << acctId << tradeDate.date().startOfDay());
}

/// A market trade's date of last trade and free cash, in one statement where both change.
void moveLastTradeAndFreeCash(DBase& db, const PostingAccount& account, const QDateTime& tradeDate, Currency change)
{
    if (change.isZero())
        return moveLastTrade(db, account.id, tradeDate);
    [[maybe_unused]] const Currency after = account.cashBal + change; // throws rather than store a wrapped cash
    QVariantList params{QVariant::fromValue(change), tradeDate.date().startOfDay(), tradeDate};
    const QString stamp = auditStamp(db, params);
    db.executeQueued(QStringLiteral("UPDATE files SET cashbal = COALESCE(cashbal, 0) + ?,"
                              " last_trade = CASE WHEN last_trade IS NULL OR last_trade < ? THEN ? ELSE last_trade END%1"
                              " WHERE id = ?")
                   .arg(stamp),
               params << account.id);
}

struct Posted {
    PostingResult result = PostingResult::Done;
    bool fundShort = false; ///< the fund sale was refused: tell the user after the transaction
};

/// The cash of a trade already stored: free cash or the cash fund, whose
/// row is linked to the trade by the key `tradeKey` gives.
Posted moveCash(DBase& db, RecSet& rs, const PostingAccount& account, Transaction& trade, const QDate& today,
                const CashDebtIds& ids, bool checkFund, const std::function<qint32()>& tradeKey)
{
    if (account.keepsFreeCash(ids)) {
        addFreeCash(db, account, CalcCashChange(trade, /*reverse*/ false));
        return {};
    }
    trade.lPurchaseID = tradeKey();
    const PostingResult r = detail::postCashFundTrade(db, rs, trade, account.cashFund, today);
    const bool refused = r == PostingResult::LotTooSmall || r == PostingResult::NoOpenLots
                         || r == PostingResult::ExceedsOpenLots;
    return {r, refused && checkFund};
}

DBase::PlannedRead postingAccountRead(const DBase& db, qint32 acctId)
{
    QString sql = QStringLiteral("SELECT id, accnum, performance, closedcash, cashbal, cash_fund, last_trade FROM files WHERE id = ?");
    if (db.engine() == Engine::PostgreSQL && db.transactionDepth() > 0)
        sql += QStringLiteral(" FOR UPDATE");
    return {sql, {acctId}};
}

/// The trade's product, on the server under a key-share lock: a delete of the
/// product from another workstation waits for the posting and then finds its
/// trade, or the posting finds the product gone; an edit of its fields does
/// not wait.
DBase::PlannedRead postingProductRead(const DBase& db, qint32 prodId)
{
    QString sql = QStringLiteral("SELECT id FROM products WHERE id = ?");
    if (db.engine() == Engine::PostgreSQL && db.transactionDepth() > 0)
        sql += QStringLiteral(" FOR KEY SHARE");
    return {sql, {prodId}};
}

/// What posting `trade` reads, in order, up to its first write: the account
/// under its lock and its product, then a new lot's later splits or the lots
/// a close relieves.
QList<DBase::PlannedRead> readsOfPosting(const DBase& db, const Transaction& trade, const QDate& today)
{
    QList<DBase::PlannedRead> reads{postingAccountRead(db, trade.lAcctID), postingProductRead(db, trade.lProdID)};
    const int type = trade.nTypeOfTrans == int(T::Reinvestment) ? int(T::Purchase) : trade.nTypeOfTrans;
    if (between(type, T::Purchase, T::OptionWrite) && trade.TransDate.date() < today)
        reads << laterSplitRead(trade.lProdID, trade.TransDate);
    else if (between(type, T::DeliverInToStreet, T::OptionExpire))
        reads += readsOfClose(trade);
    return reads;
}

Posted postInTransaction(DBase& db, RecSet& rs, Transaction& trade, const QDate& today, const CashDebtIds& ids,
                         QString& accNum)
{
    const int type = trade.nTypeOfTrans;
    // The reads that follow the account's go to the server with it.
    db.readAhead(readsOfPosting(db, trade, today));
    const std::optional<PostingAccount> found = readPostingAccount(db, trade.lAcctID);
    if (!found)
        return {PostingResult::AccountMissing};
    const PostingAccount& account = *found;
    accNum = account.accNum;
    const bool productFound = productExists(db, trade.lProdID);

    const bool market = isMarketTrade(type);
    const bool cashOnly = between(type, T::FundsIn, T::MarginInterestPaid);
    if (!market && !cashOnly && !isDeliveryOrOptionEvent(type) && type != int(T::CapitalReturn))
        return {};
    if (cashOnly && !account.performance)
        return {PostingResult::CashOnlyNotPosted};
    // A product deleted from another window since the trade was entered:
    // the row would name no product.
    if (!productFound)
        return {PostingResult::ProductMissing};

    if (type == int(T::Reinvestment)) {
        trade.nTypeOfTrans = int(T::Purchase);
        trade.bReinvestFlag = true;
    }
    // The key of a new row is waited for only by the cash fund's row, which
    // is linked to it: a trade with free cash goes to the server with the
    // account's update and the commit.
    const qint32 editedId = rs.Cols(QStringLiteral("id")).toInt();
    const PostingResult stored = detail::storeTradeRow(db, rs, today, nullptr, detail::StoreScope::PostingTransaction);
    if (stored != PostingResult::Done)
        return {stored};
    const auto tradeKey = [&rs, editedId] { return detail::storedKey(rs, editedId); };

    try {
        const bool movesCash = account.closedCash && !(market && trade.lProdID == account.cashFund);
        if (market && movesCash && account.keepsFreeCash(ids)) {
            moveLastTradeAndFreeCash(db, account, trade.TransDate, CalcCashChange(trade, /*reverse*/ false));
            return {};
        }
        if (market)
            moveLastTrade(db, account.id, trade.TransDate);
        if (!movesCash)
            return {};
        return moveCash(db, rs, account, trade, today, ids, /*checkFund*/ type != int(T::CapitalReturn), tradeKey);
    } catch (const DbError& e) {
        if (isBusy(e))
            throw; // the whole posting is run again
        throw accountStop(accNum, e);
    }
}

} // namespace

std::optional<PostingAccount> readPostingAccount(DBase& db, qint32 acctId)
{
    const DBase::PlannedRead read = postingAccountRead(db, acctId);
    std::optional<PostingAccount> account;
    db.readRows(read.sql, read.params, [&](QSqlQuery& q) {
        if (!q.next())
            return;
        PostingAccount a;
        a.id = q.value(0).toInt();
        a.accNum = q.value(1).toString();
        a.performance = SqlDialect::fromStorage(q.value(2), ColumnType::Boolean).toBool();
        a.closedCash = SqlDialect::fromStorage(q.value(3), ColumnType::Boolean).toBool();
        a.cashBal = SqlDialect::fromStorage(q.value(4), ColumnType::Currency).value<Currency>();
        a.cashFund = q.value(5).toInt();
        a.lastTrade = SqlDialect::dateFromStorage(q.value(6));
        account = a;
    });
    return account;
}

bool productExists(DBase& db, qint32 prodId)
{
    const DBase::PlannedRead read = postingProductRead(db, prodId);
    return db.scalar(read.sql, read.params).isValid();
}

void lockAccounts(DBase& db, const QList<qint32>& acctIds)
{
    if (db.engine() != Engine::PostgreSQL || db.transactionDepth() == 0 || acctIds.isEmpty())
        return;
    // Ids bound a few hundred to a statement; the slices follow each other in
    // id order, and each is locked in id order (the sort is below the lock).
    QList<qint32> ids = acctIds;
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    constexpr qsizetype PerStatement = 500;
    for (qsizetype first = 0; first < ids.size(); first += PerStatement) {
        const qsizetype n = std::min(PerStatement, ids.size() - first);
        QVariantList params;
        for (qsizetype i = first; i < first + n; ++i)
            params << ids[i];
        db.readRows(QStringLiteral("SELECT id FROM files WHERE id IN (%1) ORDER BY id FOR UPDATE")
                        .arg(SqlDialect::boundMarks(n)),
                    params, [](QSqlQuery& q) {
                        while (q.next()) {
                        }
                    });
    }
}

void lockAccountsTrading(DBase& db, qint32 prodId)
{
    if (db.engine() != Engine::PostgreSQL || db.transactionDepth() == 0)
        return;
    db.readRows(QStringLiteral("SELECT id FROM files WHERE id IN (SELECT acc_id FROM trans WHERE prod_id = ?)"
                               " ORDER BY id FOR UPDATE"),
                {prodId}, [](QSqlQuery& q) {
                    while (q.next()) {
                    }
                });
}

void addFreeCash(DBase& db, const PostingAccount& account, Currency change)
{
    if (change.isZero())
        return;
    [[maybe_unused]] const Currency after = account.cashBal + change; // throws rather than store a wrapped cash
    const qint32 acctId = account.id;
    QVariantList params{QVariant::fromValue(change)};
    const QString stamp = auditStamp(db, params);
    db.executeQueued(QStringLiteral("UPDATE files SET cashbal = COALESCE(cashbal, 0) + ?%1 WHERE id = ?").arg(stamp),
               params << acctId);
}


Transaction AccruedInterestTrade(const Transaction& trade, Currency accrued)
{
    Transaction interest = trade;
    const int type = trade.nTypeOfTrans;
    const bool paid = type == int(T::Purchase) || type == int(T::DeliverIn) || type == int(T::DeliverInToClient);
    interest.lPurchaseID = 0;
    interest.fBuySellQuant = (paid ? -accrued : accrued).toDouble();
    interest.fQuanOnHand = 0;
    interest.fHeldAtHome = 0;
    interest.nTypeOfTrans = int(T::InterestIncome);
    interest.fUnitPrice = Price::fromCurrency(Currency::fromUnits(1));
    interest.fCarryPrice = interest.fUnitPrice;
    interest.fCommissions = Currency();
    interest.fMiscFees = Currency();
    interest.fSecFees = Currency();
    interest.lBuyID = 0;
    interest.fOrigMortFactor = 1.0;
    interest.fYTM = 0;
    interest.fYTC = 0;
    return interest;
}

namespace {

PostingResult postTrade(DBase& db, RecSet& rs, Currency accrued, const QDate& today, const CashDebtIds& ids,
                        PostingScope scope)
{
    Transaction trade;
    Transaction interest;
    QString accNum;
    Posted posted;
    Posted interestPosted;
    try {
        runRetryingBusy(
            db,
            [&] {
                trade = Transaction();
                interest = Transaction();
                posted = {};
                interestPosted = {};
                // Joining the caller's savepoint saves the round trips of a
                // savepoint per posting; the caller rolls back what a refusal stored.
                std::optional<DBase::Transaction> tx;
                if (scope == PostingScope::OwnTransaction || db.transactionDepth() == 0) {
                    tx.emplace(db);
                    db.reusePlansInTransaction();
                }
                try {
                    XferTransRecordToTransaction(rs, trade);
                    posted = postInTransaction(db, rs, trade, today, ids, accNum);
                    const bool stored = posted.result == PostingResult::Done || posted.fundShort;
                    if (stored && !accrued.isZero())
                        interestPosted.result = detail::postAccruedInterest(db, rs, trade, accrued, today, ids,
                                                                            interest, interestPosted.fundShort);
                } catch (const DbError& e) {
                    if (isBusy(e))
                        throw;
                    throw accountStop(accNum, e);
                }
                const bool tradeKept = posted.result == PostingResult::Done || posted.fundShort;
                const bool interestKept = interestPosted.result == PostingResult::Done || interestPosted.fundShort;
                if (tradeKept && interestKept) {
                    // Where the commit would wait for what was queued: a row
                    // the engine refuses is the posting's error, said as such.
                    if (tx)
                        tx->commit();
                    else
                        db.awaitSent();
                } else if (tradeKept)
                    posted = interestPosted; // the interest row was refused: neither row is kept
            },
            {&rs});
    } catch (const detail::PostingStop& stop) {
        return detail::report(stop);
    } catch (const DbError& e) {
        // Inside a caller's transaction a busy refusal is the caller's to run again.
        if (isBusy(e) && db.transactionDepth() > 0)
            throw;
        // The commit itself was refused, or the retries were: nothing of the posting is kept.
        return detail::report(accountStop(accNum, e));
    }
    if ((posted.fundShort || interestPosted.fundShort) && db.transactionDepth() > 0) {
        // Inside a caller's transaction (a global posting) nothing is shown
        // while it holds its locks: the caller tells the user afterwards.
        if (rs.editPending())
            rs.CancelUpdate();
        return PostingResult::CashFundTooSmall;
    }
    if (posted.fundShort)
        return nHandleCashPostingError(rs, posted.result, trade);
    if (interestPosted.fundShort)
        return nHandleCashPostingError(rs, interestPosted.result, interest);
    return posted.result;
}

} // namespace

PostingResult PostTheTrade(DBase& db, RecSet& rs, const QDate& today, const CashDebtIds& ids)
{
    return postTrade(db, rs, Currency(), today, ids, PostingScope::OwnTransaction);
}

PostingResult PostTheTrade(DBase& db, RecSet& rs, const QDate& today, const CashDebtIds& ids, PostingScope scope)
{
    return postTrade(db, rs, Currency(), today, ids, scope);
}

PostingResult PostTheTradeWithInterest(DBase& db, RecSet& rs, Currency accrued, const QDate& today,
                                       const CashDebtIds& ids)
{
    return postTrade(db, rs, accrued, today, ids, PostingScope::OwnTransaction);
}

PostingResult post_trade(DBase& db, RecSet& rs, const QDate& today)
{
    PostingResult r = PostingResult::Done;
    try {
        runRetryingBusy(db, [&] { r = detail::storeTradeRow(db, rs, today); }, {&rs});
    } catch (const detail::PostingStop& stop) {
        return detail::report(stop);
    } catch (const DbError& e) {
        if (db.transactionDepth() > 0)
            throw;
        return detail::report(detail::errorStop(PostingResult::StoreFailed, QStringLiteral("Unable to Post a Trade."),
                                                QStringLiteral("Transaction Accessing (post_trade)"), e));
    }
    return r;
}

namespace detail {

PostingStop storeStop(const DbError& e)
{
    return errorStop(PostingResult::StoreFailed, QStringLiteral("Unable to Post a Trade."),
                     QStringLiteral("Transaction Accessing (post_trade)"), e);
}

PostingResult storeTradeRow(DBase& db, RecSet& rs, const QDate& today, qint32* storedId, StoreScope scope)
{
    try {
        // A row in edit keeps its id; a begun one gets the key its insert returns.
        const qint32 editedId = rs.Cols(QStringLiteral("id")).toInt();
        std::optional<DBase::Transaction> tx;
        if (scope == StoreScope::OwnSavepoint)
            tx.emplace(db);
        const PostingResult r = storeRow(db, rs, today);
        if (r == PostingResult::Done && tx)
            tx->commit();
        if (storedId && r == PostingResult::Done)
            *storedId = editedId != 0 ? editedId : qint32(rs.newKey());
        return r;
    } catch (const DbError& e) {
        if (isBusy(e))
            throw; // the outermost operation runs again
        throw storeStop(e);
    }
}

qint32 storedKey(RecSet& rs, qint32 editedId)
{
    if (editedId != 0)
        return editedId;
    try {
        return qint32(rs.newKey()); // waits for the insert, whose refusal is the row's
    } catch (const DbError& e) {
        if (isBusy(e))
            throw;
        throw storeStop(e);
    }
}

bool isTradeRowInsert(const DbError& e)
{
    return e.sql().startsWith(QLatin1String("INSERT INTO trans "), Qt::CaseInsensitive);
}

PostingResult postCashFundTrade(DBase& db, RecSet& rs, const Transaction& trade, qint32 cashFund, const QDate& today)
{
    if (!MakeCashFundTrans(rs, trade, cashFund))
        return PostingResult::Done;
    return storeTradeRow(db, rs, today);
}

PostingStop errorStop(PostingResult result, const QString& what, const QString& title, const DbError& e)
{
    if (isBusy(e))
        return {result, busyRefusalText(), title};
    return {result, QStringLiteral("%1 (%2)").arg(what, e.text()), title};
}

PostingResult postAccruedInterest(DBase& db, RecSet& rs, const Transaction& trade, Currency accrued,
                                  const QDate& today, const CashDebtIds& ids, Transaction& interest, bool& fundShort)
{
    interest = AccruedInterestTrade(trade, accrued);
    QString accNum;
    Posted posted;
    try {
        // A row that could not be filled is not posted; the routine has said why.
        if (!nXferContainerToTransRecSet(rs, interest, /*addNew*/ true))
            throw PostingStop{PostingResult::StoreFailed, {}, {}};
        posted = postInTransaction(db, rs, interest, today, ids, accNum);
    } catch (const DbError& e) {
        if (isBusy(e))
            throw; // the outermost operation runs again
        throw accountStop(accNum, e);
    }
    if (posted.result == PostingResult::CashOnlyNotPosted) {
        // The account records no flows: the trade stands without its interest row.
        if (rs.editPending())
            rs.CancelUpdate();
        posted = {};
    }
    fundShort = posted.fundShort;
    return posted.result;
}

PostingResult report(const PostingStop& stop)
{
    if (!stop.text.isEmpty())
        AppMsgBox(stop.text, vbOKOnly, stop.title);
    return stop.result;
}

} // namespace detail

} // namespace tavrell::trading
