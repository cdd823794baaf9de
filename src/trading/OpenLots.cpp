#include "trading/OpenLots.h"

#include "foundation/AppMsgBox.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/RecSet.h"
#include "foundation/Schema.h"
#include "trading/LotReplay.h"
#include "trading/TransactionRows.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace tavrell::trading {

namespace {

using T = TransType;

QString codeList(const QList<TransType>& types)
{
    QStringList codes;
    for (TransType t : types)
        codes << QString::number(int(t));
    return codes.join(u',');
}

/// The closes (and capital returns, street deliveries) that the lots a
/// closing type relieves may have had: what replays those lots.
QList<TransType> closesOfRelievedLots(TransType closing)
{
    switch (closing) {
    case T::DeliverInToStreet: case T::DeliverOutFromStreet: case T::Sale: case T::DeliverOut:
    case T::DeliverOutFromClient: case T::OptionExercise:
        return {T::Sale, T::DeliverOut, T::CapitalReturn, T::OptionExercise, T::OptionExpire, T::DeliverInToStreet,
                T::DeliverOutFromStreet, T::DeliverOutFromClient};
    case T::ShortCover: case T::DeliverOutShort:
        return {T::ShortCover, T::DeliverOutShort, T::CapitalReturn};
    case T::OptionCover: case T::OptionAssignment:
        return {T::DeliverOutShort, T::OptionAssignment, T::OptionExpire, T::OptionCover};
    case T::OptionExpire:
        return {T::Sale, T::DeliverOut, T::DeliverOutShort, T::OptionExercise, T::OptionAssignment, T::OptionExpire,
                T::DeliverInToStreet, T::DeliverOutFromStreet, T::DeliverOutFromClient, T::OptionCover};
    default:
        return {};
    }
}

/// The end of a close's day: rows "on or before" a date are those before the next day.
QDateTime endOfDay(const QDateTime& date) { return date.date().addDays(1).startOfDay(); }

bool isOpening(const Transaction& t) { return IsOpeningTrans(TransType(t.nTypeOfTrans)); }
/// What relieves or changes a lot: closes, street deliveries, capital returns.
bool isClose(const Transaction& t)
{
    return t.nTypeOfTrans >= int(T::DeliverInToStreet) && t.nTypeOfTrans <= int(T::CapitalReturn);
}

/// The rows of a query over trans that `keep` keeps, in the query's order.
/// Throws DbError.
std::vector<Transaction> loadRows(DBase& db, const QString& sql, const QVariantList& params,
                                  bool (*keep)(const Transaction&))
{
    std::vector<Transaction> rows = readTransRows(db, sql, params);
    rows.erase(std::remove_if(rows.begin(), rows.end(), [keep](const Transaction& t) { return !keep(t); }), rows.end());
    return rows;
}

/// The reads of the edit form's lot list: the lots in full, and the
/// condition on trans of their closes, read with what a replay takes of them.
struct LotListReads {
    DBase::PlannedRead lots;
    QString closeCondition;
    QVariantList closeParams;
};

LotListReads lotListReads(TransType closingType, qint32 prodId, qint32 acctId, const QDateTime& closeDate, qint32 closeId)
{
    // The lots in full, their closes with what a replay takes of them: the
    // closes are only replayed, and an account's fund has thousands.
    QString lotSql = QStringLiteral("acc_id = ? AND prod_id = ?");
    QString closeSql = lotSql;
    QVariantList lotParams{acctId, prodId};
    QVariantList closeParams = lotParams;
    const QList<TransType> lotTypes = relievedLotTypes(closingType);
    if (!lotTypes.isEmpty()) {
        lotSql += QStringLiteral(" AND typeoftrans IN (%1) AND transdate < ?").arg(codeList(lotTypes));
        lotParams << endOfDay(closeDate);
        closeSql += QStringLiteral(" AND typeoftrans IN (%1)").arg(codeList(closesOfRelievedLots(closingType)));
        if (closeId == 0) {
            // A new close relieves only what the lots still hold: a lot
            // closed out keeps nothing however it is replayed, so neither it
            // nor its closes are read (an account trading one product for
            // years has thousands of them).
            lotSql += QStringLiteral(" AND qonhand > 0");
            closeSql += QStringLiteral(" AND (typeoftrans = ? OR (buyid IN (SELECT id FROM trans WHERE %1) AND %2))")
                            .arg(lotSql, QString::fromLatin1(CloseCondition));
            closeParams << int(T::CapitalReturn);
            closeParams += lotParams;
        }
    }
    if (closeId > 0) {
        const QString leaveOut = QStringLiteral(" AND id <> ?");
        lotSql += leaveOut;
        closeSql += leaveOut;
        lotParams << closeId;
        closeParams << closeId;
    }
    return {{QStringLiteral("SELECT * FROM trans WHERE %1 ORDER BY transdate, id").arg(lotSql), lotParams}, closeSql,
            closeParams};
}

/// The prices a list shows of its lots (`shownPrices`, when given): each
/// traded price in the units of the close's day, before the list takes the
/// later splits back out of the lots.
void listPrices(const std::vector<Transaction>& lots, const std::vector<SplitRow>& splits, const QDateTime& closeDate,
                std::vector<Price>* shownPrices)
{
    if (!shownPrices)
        return;
    shownPrices->clear();
    shownPrices->reserve(lots.size());
    for (const Transaction& lot : lots)
        shownPrices->push_back(tradedPriceOnDate(lot, splits, closeDate));
}

/// The lot list of the edit form; `replay` brings each lot up to date from
/// its traded figures first. The product's splits, when they were read, are
/// left in `splitsRead` for the caller's replay of the lots afterwards, and
/// the prices to show in `shownPrices`.
void listForEdit(DBase& db, std::vector<Transaction>& lots, TransType closingType, qint32 prodId, qint32 acctId,
                 const QDateTime& closeDate, qint32 closeId, bool replay, const QDate& today,
                 std::optional<std::vector<SplitRow>>* splitsRead = nullptr, std::vector<Price>* shownPrices = nullptr)
{
    const LotListReads reads = lotListReads(closingType, prodId, acctId, closeDate, closeId);
    lots = loadRows(db, reads.lots.sql, reads.lots.params, isOpening);
    if (lots.empty())
        return;
    const bool backDated = closeDate.date() < today;
    // The product's splits in one read, for the replay up to today, the
    // way back to the close's day and the prices shown alike.
    std::optional<std::vector<SplitRow>> splits;
    if (replay || backDated || shownPrices)
        splits = productSplits(db, prodId);
    static const std::vector<SplitRow> noSplits;
    const std::vector<SplitRow>& known = splits ? *splits : noSplits; // a read error was shown: none, as before
    if (replay) {
        std::vector<Transaction> closes = closesForReplay(db, reads.closeCondition, reads.closeParams);
        closes.erase(std::remove_if(closes.begin(), closes.end(), [](const Transaction& t) { return !isClose(t); }),
                     closes.end());
        const QDateTime endOfToday = today.addDays(1).startOfDay().addSecs(-1);
        RecalcLots(lots, closes, endOfToday, /*reset*/ true, splitsBeside(known, endOfToday, /*after*/ false));
    }
    listPrices(lots, known, closeDate, shownPrices);
    if (backDated)
        AdjustLotsForSplits(lots, splitsBeside(known, closeDate, /*after*/ true));
    if (splitsRead)
        *splitsRead = std::move(splits);
}

void reportListError(const DbError& e, const char* routine)
{
    AppMsgBox(QStringLiteral("Error accessing Transactions. (%1)").arg(e.text()), vbOKOnly,
              QStringLiteral("Transaction Accessing (%1)").arg(QLatin1String(routine)));
}

/// What is left after the held-at-home part went down: nothing below the
/// tolerance, refused below zero.
bool settleHeldAtHome(double& h)
{
    if (h < LotTolerance) {
        if (h < 0 && h <= -LotTolerance)
            return false;
        h = 0;
    }
    return true;
}

/// Checks the lot after `close` took its quantity `b` (already applied).
bool lotStillHolds(TransType type, double& q, double& h)
{
    switch (type) {
    case T::DeliverOutFromClient:
        if (q < LotTolerance) {
            if (q < 0 || h < 0)
                return false;
            q = 0;
        }
        return settleHeldAtHome(h);
    case T::DeliverInToStreet:
        return settleHeldAtHome(h);
    case T::DeliverOutFromStreet:
        if (std::fabs(q - h) < LotTolerance) {
            h = q;
            return true;
        }
        return q >= h;
    default:
        if (q < LotTolerance) {
            if (q < 0 || q < h)
                return false;
            q = 0;
        }
        return true;
    }
}

void takeClose(TransType type, double b, double& q, double& h)
{
    switch (type) {
    case T::DeliverOutFromClient:
        q -= b;
        h -= b;
        break;
    case T::DeliverInToStreet:
        h -= b;
        break;
    case T::DeliverOutFromStreet:
        h += b;
        break;
    default:
        q -= b;
        break;
    }
}

} // namespace

QList<TransType> relievedLotTypes(TransType closing)
{
    switch (closing) {
    case T::DeliverInToStreet: case T::DeliverOutFromStreet: case T::Sale: case T::DeliverOut:
    case T::DeliverOutFromClient: case T::OptionExercise:
        return {T::Purchase, T::DeliverIn, T::DeliverInToClient};
    case T::ShortCover: case T::DeliverOutShort:
        return {T::ShortSale, T::DeliverInShort};
    case T::OptionCover: case T::OptionAssignment:
        return {T::DeliverInShort, T::OptionWrite};
    case T::OptionExpire:
        return {T::Purchase, T::DeliverIn, T::DeliverInShort, T::DeliverInToClient, T::OptionWrite};
    default:
        return {};
    }
}

QList<DBase::PlannedRead> readsOfClose(const Transaction& close)
{
    if (close.lBuyID != 0)
        return {};
    const LotListReads reads =
        lotListReads(TransType(close.nTypeOfTrans), close.lProdID, close.lAcctID, close.TransDate, close.lPurchaseID);
    return {reads.lots, productSplitsRead(close.lProdID), closesForReplayRead(reads.closeCondition, reads.closeParams)};
}

bool takesHeldAtHome(TransType closing)
{
    return closing == T::DeliverInToStreet || closing == T::DeliverOutFromClient;
}

bool BuildListOfOpens(DBase& db, std::vector<Transaction>& lots, TransType closingType, qint32 prodId, qint32 acctId,
                      const QDateTime& closeDate, qint32 closeId, const QDate& today, std::vector<Price>* shownPrices)
{
    if (closeId > 0)
        return BuildListOfOpensForEdit(db, lots, closingType, prodId, acctId, closeDate, closeId, today, shownPrices);
    lots.clear();
    if (shownPrices)
        shownPrices->clear();
    try {
        QString sql = QStringLiteral("SELECT * FROM trans WHERE acc_id = ? AND prod_id = ?");
        QVariantList params{acctId, prodId};
        const QList<TransType> lotTypes = relievedLotTypes(closingType);
        if (!lotTypes.isEmpty()) {
            sql += QStringLiteral(" AND typeoftrans IN (%1) AND qonhand > 0 AND transdate < ?").arg(codeList(lotTypes));
            params << endOfDay(closeDate);
        }
        lots = loadRows(db, sql + QStringLiteral(" ORDER BY transdate, id"), params, isOpening);
        if (!lots.empty() && shownPrices) {
            // One read of the splits for the prices shown and the way back to the close's day.
            const std::optional<std::vector<SplitRow>> splits = productSplits(db, prodId);
            static const std::vector<SplitRow> noSplits;
            const std::vector<SplitRow>& known = splits ? *splits : noSplits; // a read error was shown
            listPrices(lots, known, closeDate, shownPrices);
            if (closeDate.date() < today)
                AdjustLotsForSplits(lots, splitsBeside(known, closeDate, /*after*/ true));
        } else if (!lots.empty() && closeDate.date() < today) {
            AdjustLotsForSplits(db, lots, closeDate);
        }
    } catch (const DbError& e) {
        reportListError(e, "BuildListOfOpens");
        lots.clear();
        if (shownPrices)
            shownPrices->clear();
    }
    return !lots.empty();
}

bool BuildListOfOpensForEdit(DBase& db, std::vector<Transaction>& lots, TransType closingType, qint32 prodId,
                             qint32 acctId, const QDateTime& closeDate, qint32 closeId, const QDate& today,
                             std::vector<Price>* shownPrices)
{
    try {
        listForEdit(db, lots, closingType, prodId, acctId, closeDate, closeId, closeId != 0, today, nullptr,
                    shownPrices);
    } catch (const DbError& e) {
        reportListError(e, "BuildListOfOpensForEdit");
        lots.clear();
        if (shownPrices)
            shownPrices->clear();
    }
    return !lots.empty();
}

PostingResult ApplyCloseToLot(DBase& db, Transaction& lot, const Transaction& close, const QDate& today)
{
    const TransType type = TransType(close.nTypeOfTrans);
    // A lot bought after the close's day held nothing on it: the replay would
    // leave such a lot as it stands and take the close from today's quantity.
    if (lot.TransDate.date() > close.TransDate.date())
        return PostingResult::LotTooSmall;
    bool fits = true;

    QString sql = QStringLiteral("SELECT * FROM trans WHERE buyid = ? AND %1").arg(QLatin1String(CloseCondition));
    QVariantList params{lot.lPurchaseID};
    if (close.lPurchaseID != 0) {
        sql += QStringLiteral(" AND id <> ?");
        params << close.lPurchaseID;
    }
    const std::vector<Transaction> earlier =
        loadRows(db, sql + QStringLiteral(" AND transdate < ? ORDER BY transdate, id"),
                 params << endOfDay(close.TransDate), isClose);
    RecalcLotFromCloses(db, lot, earlier, close.TransDate, /*reset*/ true);

    takeClose(type, close.fBuySellQuant, lot.fQuanOnHand, lot.fHeldAtHome);
    fits = lotStillHolds(type, lot.fQuanOnHand, lot.fHeldAtHome);

    if (fits && close.TransDate.date() < today) {
        QString laterSql = QStringLiteral("SELECT * FROM trans WHERE buyid = ? AND %1 AND transdate >= ?").arg(QLatin1String(CloseCondition));
        QVariantList laterParams{lot.lPurchaseID, endOfDay(close.TransDate)};
        if (close.lPurchaseID != 0) {
            laterSql += QStringLiteral(" AND id <> ?");
            laterParams << close.lPurchaseID;
        }
        const std::vector<Transaction> later =
            loadRows(db, laterSql + QStringLiteral(" ORDER BY transdate, id"), laterParams, isClose);
        // The lot is carried on from the close's day: splits after that day apply, earlier ones are in already.
        const QDateTime traded = lot.TransDate;
        lot.TransDate = close.TransDate;
        RecalcLotFromCloses(db, lot, later, today.addDays(1).startOfDay().addSecs(-1), /*reset*/ false);
        lot.TransDate = traded;
        fits = lotStillHolds(type, lot.fQuanOnHand, lot.fHeldAtHome);
    }
    return fits ? PostingResult::Done : PostingResult::LotTooSmall;
}

PostingResult ApplyClose(DBase& db, RecSet& rs, const QDate& today)
{
    DBase::Transaction tx(db);
    const PostingResult r = ApplyCloseInCallersTransaction(db, rs, today);
    if (r == PostingResult::Done)
        tx.commit();
    return r;
}

PostingResult ApplyCloseInCallersTransaction(DBase& db, RecSet& rs, const QDate& today)
{
    Transaction close;
    XferTransRecordToTransaction(rs, close);
    const TransType type = TransType(close.nTypeOfTrans);

    if (close.lBuyID != 0) {
        // The lot as a lot of the close's own account and product: one
        // another workstation moved away or made another kind of trade since
        // it was chosen is no lot the close can relieve.
        auto lotRow = db.OpenRecordset(QStringLiteral("SELECT * FROM trans WHERE id = ? AND acc_id = ? AND prod_id = ?"
                                                      " AND typeoftrans >= ? AND typeoftrans <= ?"),
                                       {close.lBuyID, close.lAcctID, close.lProdID, int(T::Purchase), int(T::OptionWrite)});
        if (lotRow->eof())
            return PostingResult::LotMissing;
        Transaction lot;
        XferTransRecordToTransaction(*lotRow, lot);
        if (ApplyCloseToLot(db, lot, close, today) != PostingResult::Done)
            return PostingResult::LotTooSmall;
        lotRow->Edit();
        lotRow->setCols(QStringLiteral("qonhand"), lot.fQuanOnHand);
        lotRow->setCols(QStringLiteral("qathome"), lot.fHeldAtHome);
        lotRow->setCols(QStringLiteral("UnitPriceAdj"), QVariant::fromValue(lot.fAdjUnitPrice));
        lotRow->setCols(QStringLiteral("CarryPriceAdj"), QVariant::fromValue(lot.fAdjCarryPrice));
        lotRow->setCols(QStringLiteral("AllFeesPerShareAdj"), QVariant::fromValue(lot.fAdjPerShareFees));
        lotRow->Update();
        // The close's key is read only when wanted: the insert goes out with
        // what the posting sends next.
        rs.updateQueued();
        rs.MoveLast();
        return PostingResult::Done;
    }

    // The lots as they stand, without this close, on the close's day.
    std::vector<Transaction> lots;
    std::optional<std::vector<SplitRow>> splits;
    listForEdit(db, lots, type, close.lProdID, close.lAcctID, close.TransDate, close.lPurchaseID, /*replay*/ true, today,
                &splits);
    if (lots.empty())
        return PostingResult::NoOpenLots;

    const bool atHome = takesHeldAtHome(type);
    double available = 0;
    for (const Transaction& lot : lots)
        available += atHome ? lot.fHeldAtHome : lot.fQuanOnHand - lot.fHeldAtHome;
    const double asked = close.fBuySellQuant;
    if (asked > available + LotTolerance)
        return PostingResult::ExceedsOpenLots;

    const bool lifo = close.nSubTypeOfTrans == int(CloseMethod::Lifo);
    if (lifo)
        std::reverse(lots.begin(), lots.end());
    double left = asked;
    Currency commissionLeft = close.fCommissions;
    Currency miscLeft = close.fMiscFees;
    QList<qint32> relieved;
    // A fund sale split over several lots is several rows of the one trade whose cash it carries.
    const QVariant fundOf = rs.ColsNoErr(QStringLiteral("cashofid"));
    for (Transaction& lot : lots) {
        if (left == 0)
            break;
        const double lotAvailable = atHome ? lot.fHeldAtHome : lot.fQuanOnHand - lot.fHeldAtHome;
        if (lotAvailable <= LotTolerance)
            continue;
        const double taken = lotAvailable + 0.000001 >= left ? left : lotAvailable;
        left -= taken;
        if (left < LotTolerance)
            left = 0;
        // Each piece carries its share of the fees; the last takes what is left, so the pieces add up exactly.
        const Currency commission = left == 0 ? commissionLeft : close.fCommissions.times(taken / asked);
        const Currency misc = left == 0 ? miscLeft : close.fMiscFees.times(taken / asked);
        commissionLeft -= commission;
        miscLeft -= misc;
        rs.setCols(QStringLiteral("buyid"), lot.lPurchaseID);
        rs.setCols(QStringLiteral("bsquant"), taken);
        rs.setCols(QStringLiteral("otherexp"), QVariant::fromValue(commission));
        rs.setCols(QStringLiteral("miscfees"), QVariant::fromValue(misc));
        // Not waited for: the replay of the relieved lots reads after it.
        rs.updateQueued();
        rs.MoveLast();
        if (left != 0) {
            // A piece that could not be filled is not stored: nothing of the close is kept.
            if (!nXferContainerToTransRecSet(rs, close, /*addNew*/ true))
                return PostingResult::StoreFailed;
            if (fundOf.toInt() != 0)
                rs.setCols(QStringLiteral("cashofid"), fundOf);
        }

        if (type == T::DeliverInToStreet || type == T::DeliverOutFromClient) {
            lot.fHeldAtHome -= taken;
            if (lot.fHeldAtHome <= LotTolerance)
                lot.fHeldAtHome = 0;
            if (lot.fHeldAtHome == 0 && lot.bHeldAtHomeFlag) {
                lot.bHeldAtHomeFlag = false;
                db.executeQueued(QStringLiteral("UPDATE trans SET flags = ? WHERE id = ?"),
                           {transFlagsOf(lot, /*withWhatIf*/ false, false), lot.lPurchaseID});
            }
        } else if (type == T::DeliverOutFromStreet && !lot.bHeldAtHomeFlag) {
            lot.bHeldAtHomeFlag = true;
            db.executeQueued(QStringLiteral("UPDATE trans SET flags = ? WHERE id = ?"),
                       {transFlagsOf(lot, /*withWhatIf*/ false, true), lot.lPurchaseID});
        }
        relieved << lot.lPurchaseID;
    }
    // The relieved lots are replayed through every close, the new ones
    // included, so that what they keep is in today's units also when the
    // close was dated before a split. A close that moves part of them
    // between home and the street stores the part at home as well.
    const HeldAtHomePart atHomePart = atHome || type == T::DeliverOutFromStreet ? HeldAtHomePart::Replayed
                                                                                : HeldAtHomePart::Kept;
    const QDateTime now = QDateTime::currentDateTime();
    if (!relieved.isEmpty()) {
        if (splits)
            RecalcQuantityOnHandOfLots(db, relieved, *splits, now, atHomePart);
        else
            RecalcQuantityOnHandOfLots(db, relieved, now, atHomePart);
    }
    return PostingResult::Done;
}

} // namespace tavrell::trading
