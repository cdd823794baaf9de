#include "trading/LotReplay.h"
#include "trading/Posting.h"
#include "trading/HalfAway.h"
#include "trading/OpenLots.h"

#include "foundation/AppMsgBox.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/PgCopy.h"
#include "foundation/RecSet.h"
#include "foundation/Schema.h"
#include "foundation/RowReaders.h"
#include "foundation/SqlDialect.h"
#include "trading/PortfolioCodes.h"
#include "trading/TransactionRows.h"

#include <QLocale>
#include <QSqlQuery>
#include <algorithm>
#include <optional>
#include <cmath>
#include <functional>
#include <iterator>
#include <unordered_map>
#include <unordered_set>

namespace tavrell::trading {

namespace {

Price scaled(Price p, long double factor) { return Price::fromRaw(roundHalfAway(p.raw() * factor)); }
Currency scaled(Currency c, long double factor) { return Currency::fromRaw(roundHalfAway(c.raw() * factor)); }
Price minus(Price a, Price b) { return Price::fromRaw(a.raw() - b.raw()); }

QDate dayOf(const QDateTime& dt) { return dt.date(); }

const QString SplitColumns = QStringLiteral("id, prod_id, split_date, quantfactor, basisfactor, rounding, decimals");

/// The bound value of "split_date < ?" for the splits before `asOf`. A
/// bound date is stored to the second, so a moment with milliseconds (the
/// current time) would lose them and leave out a split dated at the whole
/// second just gone, today's split in the first second after midnight.
/// Split dates themselves are whole seconds: one lies before `asOf`
/// exactly when it lies before the next whole second.
QDateTime splitsBeforeBound(const QDateTime& asOf)
{
    const int ms = asOf.time().msec();
    return ms == 0 ? asOf : asOf.addMSecs(1000 - ms);
}

SplitRow splitOf(const QSqlQuery& q)
{
    SplitRow s;
    s.id = q.value(0).toInt();
    s.prodId = q.value(1).toInt();
    s.splitDate = storedMomentOf(q.value(2));
    s.quantFactor = q.value(3).toDouble();
    s.basisFactor = q.value(4).toDouble();
    s.rounding = q.value(5).toBool();
    s.decimals = q.value(6).toInt();
    return s;
}

void refuse(std::vector<qint32>* refused, const SplitRow& split)
{
    if (refused && std::find(refused->begin(), refused->end(), split.id) == refused->end())
        refused->push_back(split.id);
}

const Transaction& rowOf(const Transaction& t) { return t; }
const Transaction& rowOf(const Transaction* t) { return *t; }

/// The replay of one lot through the closes (rows or pointers to them, in
/// trade order); `splits` ascending.
template <typename Closes>
void replayLot(Transaction& lot, const Closes& closes, const QDateTime& asOf, bool reset,
               const std::vector<SplitRow>& splits, std::vector<qint32>* refused, const ReplayRules& rules = {})
{
    const QDate lotDay = dayOf(lot.TransDate);
    if (lotDay > dayOf(asOf))
        return;
    if (reset) {
        lot.fHeldAtHome = lot.nTypeOfTrans == int(TransType::DeliverInToClient) ? lot.fBuySellQuant : 0;
        lot.fQuanOnHand = lot.fBuySellQuant;
        lot.takeTradedFigures();
    }
    // Splits apply to a lot from the day after it was traded; the walk only
    // moves forwards, so each close is taken in the units of its own day.
    size_t next = 0;
    const auto applyThrough = [&](const QDate* until) {
        for (; next < splits.size(); ++next) {
            const SplitRow& s = splits[next];
            if (until && dayOf(s.splitDate) > *until)
                return;
            if (dayOf(s.splitDate) <= lotDay)
                continue;
            if (!s.isApplicable() && !rules.anyRatio) {
                refuse(refused, s);
                continue;
            }
            ApplySplitToTransaction(lot, s);
        }
    };
    // Every lot of a product walks the product's closes: the close's lot is
    // looked at before its day, which costs a date conversion.
    const QDate asOfDay = dayOf(asOf);
    for (const auto& row : closes) {
        const Transaction& close = rowOf(row);
        const TransType type = TransType(close.nTypeOfTrans);
        if (close.lBuyID != lot.lPurchaseID && type != TransType::CapitalReturn)
            continue;
        const QDate closeDay = dayOf(close.TransDate);
        if (closeDay > asOfDay)
            continue;
        applyThrough(&closeDay);
        switch (type) {
        case TransType::CapitalReturn:
            if (close.bIsShortFlag == lot.bIsShortFlag) {
                lot.fUnitPrice = minus(lot.fUnitPrice, close.fUnitPrice);
                lot.fCarryPrice = minus(lot.fCarryPrice, close.fUnitPrice);
                if (!splits.empty()) {
                    lot.fAdjUnitPrice = minus(lot.fAdjUnitPrice, close.fUnitPrice);
                    lot.fAdjCarryPrice = minus(lot.fAdjCarryPrice, close.fUnitPrice);
                }
            }
            break;
        case TransType::DeliverOutFromStreet:
            lot.fHeldAtHome += close.fBuySellQuant;
            break;
        case TransType::DeliverInToStreet:
            lot.fHeldAtHome -= close.fBuySellQuant;
            break;
        default:
            lot.fQuanOnHand -= close.fBuySellQuant;
            // What a close leaves within the tolerance of nothing is nothing,
            // as posting took it: no later close could take it (a lot holding
            // less is passed over), and it would stay listed as an open lot.
            if (std::fabs(lot.fQuanOnHand) < LotTolerance)
                lot.fQuanOnHand = 0;
            if (type == TransType::DeliverOutFromClient)
                lot.fHeldAtHome -= close.fBuySellQuant;
            break;
        }
    }
    applyThrough(nullptr);
}

std::vector<SplitRow> before(const std::vector<SplitRow>& splits, const QDateTime& asOf)
{
    std::vector<SplitRow> out;
    for (const SplitRow& s : splits)
        if (s.splitDate < asOf)
            out.push_back(s);
    return out;
}

} // namespace

double cutToDecimals(double value, int decimals)
{
    // Cut the shortest decimal text of the value, so that a value that reads
    // as 1.15 is not cut to 1.14 because its double lies just below.
    decimals = std::max(decimals, 0);
    // A whole number has no decimals to cut (its shortest text has no point):
    // most quantities a split or a round down meets, kept without the text.
    if (std::isfinite(value) && std::trunc(value) == value)
        return value;
    const QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    const qsizetype point = text.indexOf(u'.');
    if (point < 0 || text.size() - point - 1 <= decimals)
        return value;
    const QString kept = text.left(decimals > 0 ? point + 1 + decimals : point);
    const QStringView cutOff = QStringView(text).mid(point + 1 + decimals);
    const bool cutSomething =
        std::any_of(cutOff.begin(), cutOff.end(), [](QChar c) { return c >= u'1' && c <= u'9'; });
    double cut = kept.toDouble();
    if (value < 0 && cutSomething)
        cut -= std::pow(10.0, -decimals);
    // Back through the text once more, so that the result is the nearest double to its decimals.
    return QString::number(cut, 'f', decimals).toDouble();
}

QString splitRowColumns()
{
    return SplitColumns;
}

SplitRow splitRowOf(const QSqlQuery& row)
{
    return splitOf(row);
}

std::vector<SplitRow> BuildSplitRecSet(DBase& db, qint32 prodId, const QDateTime& date, bool after)
{
    std::vector<SplitRow> splits;
    try {
        const QString sql = after ? QStringLiteral("SELECT %1 FROM split WHERE prod_id = ? AND split_date > ?"
                                                   " ORDER BY split_date DESC, id DESC")
                                  : QStringLiteral("SELECT %1 FROM split WHERE prod_id = ? AND split_date < ?"
                                                   " ORDER BY split_date, id");
        db.readRows(sql.arg(SplitColumns), {prodId, after ? date : splitsBeforeBound(date)}, [&](QSqlQuery& q) {
            while (q.next())
                splits.push_back(splitOf(q));
        });
    } catch (const DbError& e) {
        AppMsgBox(QStringLiteral("Unable to Read a Product's Split Record. (%1)").arg(e.text()), vbOKOnly,
                  QStringLiteral("Split Accessing (BuildSplitRecSet)"));
        splits.clear();
    }
    return splits;
}

DBase::PlannedRead productSplitsRead(qint32 prodId)
{
    return {QStringLiteral("SELECT %1 FROM split WHERE prod_id = ? ORDER BY split_date, id").arg(SplitColumns), {prodId}};
}

std::optional<std::vector<SplitRow>> productSplits(DBase& db, qint32 prodId)
{
    std::vector<SplitRow> splits;
    try {
        const DBase::PlannedRead read = productSplitsRead(prodId);
        db.readRows(read.sql, read.params, [&](QSqlQuery& q) {
            while (q.next())
                splits.push_back(splitOf(q));
        });
    } catch (const DbError& e) {
        AppMsgBox(QStringLiteral("Unable to Read a Product's Split Record. (%1)").arg(e.text()), vbOKOnly,
                  QStringLiteral("Split Accessing (BuildSplitRecSet)"));
        return std::nullopt;
    }
    return splits;
}

std::vector<SplitRow> splitsBeside(const std::vector<SplitRow>& splits, const QDateTime& date, bool after)
{
    std::vector<SplitRow> out;
    if (after) {
        for (auto s = splits.rbegin(); s != splits.rend(); ++s)
            if (s->splitDate > date)
                out.push_back(*s);
    } else {
        for (const SplitRow& s : splits)
            if (s.splitDate < date)
                out.push_back(s);
    }
    return out;
}

void ApplySplitToTransaction(Transaction& lot, const SplitRow& split)
{
    lot.fQuanOnHand *= split.quantFactor;
    lot.fHeldAtHome *= split.quantFactor;
    if (split.rounding) {
        lot.fQuanOnHand = cutToDecimals(lot.fQuanOnHand, split.decimals);
        lot.fHeldAtHome = cutToDecimals(lot.fHeldAtHome, split.decimals);
    }
    long double factor = split.basisFactor;
    if (split.quantFactor != 0)
        factor /= split.quantFactor;
    lot.fAdjUnitPrice = scaled(lot.fAdjUnitPrice, factor);
    lot.fAdjCarryPrice = scaled(lot.fAdjCarryPrice, factor);
    lot.fAdjPerShareFees = scaled(lot.fAdjPerShareFees, factor);
}

void ApplySplitToLotRecord(Transaction& lot, const SplitRow& split)
{
    if (split.quantFactor != 0) {
        lot.fBuySellQuant /= split.quantFactor;
        lot.fQuanOnHand /= split.quantFactor;
        lot.fHeldAtHome /= split.quantFactor;
    }
    if (split.rounding) {
        lot.fBuySellQuant = cutToDecimals(lot.fBuySellQuant, split.decimals);
        lot.fQuanOnHand = cutToDecimals(lot.fQuanOnHand, split.decimals);
        lot.fHeldAtHome = cutToDecimals(lot.fHeldAtHome, split.decimals);
    }
    long double factor = split.quantFactor;
    if (split.basisFactor != 0)
        factor /= split.basisFactor;
    for (Price* p : {&lot.fUnitPrice, &lot.fCarryPrice, &lot.fAdjUnitPrice, &lot.fAdjCarryPrice})
        *p = scaled(*p, factor);
    for (Currency* c : {&lot.fCommissions, &lot.fMiscFees, &lot.fSecFees})
        *c = scaled(*c, factor);
}

void AdjustLotsForSplits(std::vector<Transaction>& lots, const std::vector<SplitRow>& splitsAfter,
                         std::vector<qint32>* refused)
{
    for (Transaction& lot : lots)
        for (const SplitRow& s : splitsAfter) {
            if (dayOf(s.splitDate) <= dayOf(lot.TransDate) || lot.fQuanOnHand <= 0)
                continue;
            if (!s.isApplicable()) {
                refuse(refused, s);
                continue;
            }
            ApplySplitToLotRecord(lot, s);
        }
}

void AdjustLotsForSplits(DBase& db, std::vector<Transaction>& lots, const QDateTime& date)
{
    if (lots.empty())
        return;
    AdjustLotsForSplits(lots, BuildSplitRecSet(db, lots.front().lProdID, date, /*after*/ true));
}

Price tradedPriceOnDate(const Transaction& lot, const std::vector<SplitRow>& splits, const QDateTime& date)
{
    Transaction carried;
    carried.fUnitPrice = lot.fUnitPrice;
    carried.takeTradedFigures();
    const QDate lotDay = dayOf(lot.TransDate);
    for (const SplitRow& s : splits)
        if (dayOf(s.splitDate) > lotDay && s.isApplicable() && !(s.splitDate > date))
            ApplySplitToTransaction(carried, s);
    return carried.fAdjUnitPrice;
}

void RecalcLots(std::vector<Transaction>& lots, const std::vector<Transaction>& closes, const QDateTime& asOf,
                bool reset, const std::vector<SplitRow>& splits, std::vector<qint32>* refused, const ReplayRules& rules)
{
    const std::vector<SplitRow> effective = before(splits, asOf);
    if (lots.size() < 2) {
        for (Transaction& lot : lots)
            replayLot(lot, closes, asOf, reset, effective, refused, rules);
        return;
    }
    // Each lot walks only its own closes and the capital returns, in the
    // order given (the rows' places in `closes`), rather than every close.
    std::unordered_map<qint32, std::vector<const Transaction*>> closesOf;
    std::vector<const Transaction*> returns;
    for (const Transaction& close : closes) {
        if (TransType(close.nTypeOfTrans) == TransType::CapitalReturn)
            returns.push_back(&close);
        else
            closesOf[close.lBuyID].push_back(&close);
    }
    static const std::vector<const Transaction*> none;
    std::vector<const Transaction*> walked;
    for (Transaction& lot : lots) {
        const auto own = closesOf.find(lot.lPurchaseID);
        const std::vector<const Transaction*>& ownCloses = own == closesOf.end() ? none : own->second;
        if (returns.empty()) {
            replayLot(lot, ownCloses, asOf, reset, effective, refused, rules);
            continue;
        }
        walked.clear();
        std::merge(ownCloses.begin(), ownCloses.end(), returns.begin(), returns.end(), std::back_inserter(walked),
                   std::less<const Transaction*>());
        replayLot(lot, walked, asOf, reset, effective, refused, rules);
    }
}

void RecalcLots(DBase& db, std::vector<Transaction>& lots, const std::vector<Transaction>& closes,
                const QDateTime& asOf, bool reset)
{
    if (lots.empty())
        return;
    RecalcLots(lots, closes, asOf, reset, BuildSplitRecSet(db, lots.front().lProdID, asOf, /*after*/ false));
}

void RecalcLotFromCloses(DBase& db, Transaction& lot, const std::vector<Transaction>& closes, const QDateTime& asOf,
                         bool reset)
{
    std::vector<Transaction> one{lot};
    RecalcLots(db, one, closes, asOf, reset);
    lot.Copy(one.front());
}

void GetLotQuantityOnDate(DBase& db, Transaction& lot, const QDateTime& date, qint32 leaveOutId)
{
    QString sql = QStringLiteral("SELECT * FROM trans WHERE ((buyid = ? AND %1) OR (prod_id = ? AND acc_id = ? AND typeoftrans = ?))")
                      .arg(QLatin1String(CloseCondition));
    QVariantList params{lot.lPurchaseID, lot.lProdID, lot.lAcctID, int(TransType::CapitalReturn)};
    if (leaveOutId != 0) {
        sql += QStringLiteral(" AND id <> ?");
        params << leaveOutId;
    }
    // Rows of one day in the order they were posted, so that a replay gives the same result every time.
    sql += QStringLiteral(" AND transdate < ? ORDER BY acc_id, transdate, id");
    params << date.date().addDays(1).startOfDay();
    auto rs = db.OpenRecordset(sql, params);
    std::vector<Transaction> closes;
    if (!rs->eof()) {
        rs->MoveLast();
        nXferTransRecSetToTransaction(*rs, closes, TransSelection::Closes);
    }
    RecalcLotFromCloses(db, lot, closes, date, /*reset*/ true);
}

namespace {

/// The columns a replay needs of lots and closes, read without a cursor.
const QString ReplayColumns = QStringLiteral(
    "id, acc_id, prod_id, typeoftrans, transdate, bsquant, qonhand, qathome, unitprice, carryprice, otherexp,"
    " miscfees, secfees, flags, buyid, UnitPriceAdj, CarryPriceAdj, currmortfactor, origmortfactor, carrydate");

using TakeReplayRow = std::function<void(const Transaction&, const Price&, const Price&)>;

/// One row of ReplayColumns, to `take` with its stored adjusted prices.
/// What a close of a lot and a lot both give a replay: id, account,
/// product, type, trade date and quantity in the first six columns, then the
/// unit price, flags and buyid at the columns given.
template <typename Row>
Transaction closeFieldsOf(const Row& r, int unitPrice, int flags, int buyId)
{
    Transaction t;
    t.lPurchaseID = r.integer(0);
    t.lAcctID = r.integer(1);
    t.lProdID = r.integer(2);
    t.nTypeOfTrans = r.integer(3);
    t.TransDate = r.date(4);
    t.fBuySellQuant = r.real(5);
    t.fUnitPrice = r.price(unitPrice);
    const qint32 bits = r.integer(flags);
    t.bIsShortFlag = (bits & TransFlags::IsShort) != 0;
    t.bHeldAtHomeFlag = (bits & TransFlags::HeldAtHome) != 0;
    t.lBuyID = r.integer(buyId);
    return t;
}

template <typename Row>
void replayRowOf(const Row& r, const TakeReplayRow& take)
{
    Transaction t = closeFieldsOf(r, 8, 13, 14);
    t.fQuanOnHand = r.real(6);
    t.fHeldAtHome = r.real(7);
    t.fCarryPrice = r.price(9);
    t.fCommissions = r.money(10);
    t.fMiscFees = r.money(11);
    t.fSecFees = r.money(12);
    t.fCurrMortFactor = r.real(17);
    t.fOrigMortFactor = r.real(18);
    t.sCarryDate = r.date(19);
    take(t, r.price(15), r.price(16));
}

/// The dates of a replay's rows: a date the workstation's zone skips is
/// taken at the first moment of its day (see storedMomentOf), none at all
/// as the zero date.
StoredDates replayDates()
{
    return StoredDates(transZeroDate(), SkippedTime::StartOfDay);
}

/// The rows of ReplayColumns of a read, each to `take`, in the engine's own
/// form: the driver's making a value of every column of them took most of
/// a replay's time.
void readReplayRows(DBase& db, const QString& sql, const QVariantList& params, const TakeReplayRow& take,
                    RowReader reader = RowReader::Fastest)
{
    StoredDates dates = replayDates();
    readTypedRows(db, sql, params, dates, [&](const auto& row) { replayRowOf(row, take); }, reader);
}

/// What a replay takes of a close of a lot (the lot it closes, its type,
/// day, quantity, price and flags): columns the index of closes holds, so
/// that a read of many lots' closes sends under half of a replay row.
const QString LotCloseColumns = QStringLiteral("id, acc_id, prod_id, typeoftrans, transdate, bsquant, unitprice, flags, buyid");

/// The closes of LotCloseColumns a read gives, each to `take`.
void readLotCloses(DBase& db, const QString& sql, const QVariantList& params,
                   const std::function<void(const Transaction&)>& take)
{
    StoredDates dates = replayDates();
    readTypedRows(db, sql, params, dates, [&](const auto& r) { take(closeFieldsOf(r, 6, 7, 8)); });
}

} // namespace

DBase::PlannedRead closesForReplayRead(const QString& condition, const QVariantList& params)
{
    return {QStringLiteral("SELECT %1 FROM trans WHERE %2 ORDER BY transdate, id").arg(ReplayColumns, condition), params};
}

std::vector<Transaction> closesForReplay(DBase& db, const QString& condition, const QVariantList& params,
                                         RowReader reader)
{
    std::vector<Transaction> closes;
    const DBase::PlannedRead read = closesForReplayRead(condition, params);
    readReplayRows(
        db, read.sql, read.params, [&](const Transaction& t, const Price&, const Price&) { closes.push_back(t); },
        reader);
    return closes;
}

namespace {

/// Every close of `lots`, just read by `lotCondition`, grouped by lot, in
/// trade-date order.
std::unordered_map<qint32, std::vector<Transaction>> closesOfLots(DBase& db, const std::vector<Transaction>& lots,
                                                                   const QString& lotCondition,
                                                                   const QVariantList& params)
{
    std::unordered_map<qint32, std::vector<Transaction>> closesOf;
    const auto takeClose = [&](const Transaction& t) { closesOf[t.lBuyID].push_back(t); };
    if (db.engine() == Engine::PostgreSQL) {
        // The lots by the ids just read: the server plans a subquery of a
        // widely held product's lots as a pass over every trade of the
        // office, where the index of closes finds each lot's closes directly.
        // The array goes in through a scalar subquery, so that the planner
        // does not weigh each of its ids against the column's statistics (a
        // product held in 50,000 lots spent 60 ms planning each read); the
        // index is used all the same. The condition of the index of closes,
        // which every close of a lot meets (a lot's id is never 0), lets the
        // server take the closes from that index.
        QVariantList ids;
        ids.reserve(qsizetype(lots.size()));
        for (const Transaction& lot : lots)
            ids << lot.lPurchaseID;
        readLotCloses(db,
                      QStringLiteral("SELECT %1 FROM trans WHERE buyid = ANY(CAST((SELECT CAST(? AS integer[])) AS integer[]))"
                                     " AND %2 ORDER BY buyid, transdate, id")
                          .arg(LotCloseColumns, QString::fromLatin1(CloseCondition)),
                      {arrayOfStored(ids)}, takeClose);
        return closesOf;
    }
    readLotCloses(db,
                  QStringLiteral("SELECT %1 FROM trans WHERE buyid IN (SELECT id FROM trans WHERE %2) AND %3"
                                 " ORDER BY buyid, transdate, id")
                      .arg(LotCloseColumns, lotCondition, QString::fromLatin1(CloseCondition)),
                  params, takeClose);
    return closesOf;
}

using ClosesOfLots = std::unordered_map<qint32, std::vector<Transaction>>;
using SplitsOfProducts = std::unordered_map<qint32, std::vector<SplitRow>>;

/// Replays `lots` from their traded figures through their closes and the
/// splits of their products (before `asOf`), and stores what changed of
/// what each held (`stored`, in the order of `lots`).
void rewriteLots(DBase& db, std::vector<Transaction>& lots, const std::vector<StoredLotFigures>& stored,
                 const ClosesOfLots& closesOf, const SplitsOfProducts& splitsOf, const QDateTime& asOf,
                 QuantityRecalc& result, HeldAtHomePart atHome = HeldAtHomePart::Kept)
{
    // The changed lots go back a few hundred at a time, each batch one
    // statement joining a list of values by id.
    const bool pg = db.engine() == Engine::PostgreSQL;
    const bool withAtHome = atHome == HeldAtHomePart::Replayed;
    const QString atHomeValue = !withAtHome ? QString() : pg ? QStringLiteral(", CAST(? AS double precision)") : QStringLiteral(", CAST(? AS REAL)");
    const QString oneRow = pg ? QStringLiteral("(CAST(? AS integer), CAST(? AS double precision), CAST(? AS bigint),"
                                               " CAST(? AS bigint)%1)").arg(atHomeValue)
                              : QStringLiteral("(CAST(? AS INTEGER), CAST(? AS REAL), CAST(? AS INTEGER), CAST(? AS INTEGER)%1)")
                                    .arg(atHomeValue);
    QString set = QStringLiteral("UPDATE trans SET qonhand = v.column2, UnitPriceAdj = v.column3,"
                                 " CarryPriceAdj = v.column4%1, lastedit = ?")
                      .arg(withAtHome ? QStringLiteral(", qathome = v.column5") : QString());
    QVariantList common{QDateTime::currentDateTime()};
    if (db.currentUserId() != 0) {
        set += QStringLiteral(", lastmodby = ?");
        common << db.currentUserId();
    }
    constexpr size_t PerStatement = 500;
    std::vector<const Transaction*> changed;
    size_t sent = 0;
    const auto sendBatch = [&](size_t n) {
        QVariantList values = common;
        for (size_t i = sent; i < sent + n; ++i) {
            const Transaction& lot = *changed[i];
            values << lot.lPurchaseID << lot.fQuanOnHand << QVariant::fromValue(lot.fAdjUnitPrice)
                   << QVariant::fromValue(lot.fAdjCarryPrice);
            if (withAtHome)
                values << lot.fHeldAtHome;
        }
        db.executeQueued(set + QStringLiteral(" FROM (VALUES ") + QStringList(qsizetype(n), oneRow).join(u',')
                             + QStringLiteral(") AS v WHERE trans.id = v.column1"),
                         values);
        sent += n;
    };
    // One statement is whole by itself; only several need a transaction (on
    // a posting's, a savepoint that costs two round trips). Nothing that
    // follows waits for the rewrite: inside a transaction it goes out with
    // the next statement or the commit. A full batch goes out as soon as a
    // lot beyond it changes, so that the server writes it while the rest
    // are replayed.
    std::optional<DBase::Transaction> tx;
    static const std::vector<Transaction> noCloses;
    static const std::vector<SplitRow> noSplits;
    for (size_t i = 0; i < lots.size(); ++i) {
        Transaction& lot = lots[i];
        const auto closes = closesOf.find(lot.lPurchaseID);
        const auto splits = splitsOf.find(lot.lProdID);
        replayLot(lot, closes == closesOf.end() ? noCloses : closes->second, asOf, /*reset*/ true,
                  splits == splitsOf.end() ? noSplits : splits->second, &result.refusedSplits);
        ++result.lots;
        const StoredLotFigures& was = stored[i];
        if (lot.fQuanOnHand < -LotTolerance && !(was.onHand < -LotTolerance))
            result.oversold.push_back({lot.lPurchaseID, lot.lAcctID, lot.TransDate, lot.fQuanOnHand});
        if (lot.fQuanOnHand == was.onHand && lot.fAdjUnitPrice == was.adjUnit && lot.fAdjCarryPrice == was.adjCarry
            && (!withAtHome || lot.fHeldAtHome == was.atHome))
            continue;
        if (changed.size() - sent == PerStatement) {
            if (!tx)
                tx.emplace(db);
            sendBatch(PerStatement);
        }
        changed.push_back(&lot);
    }
    if (changed.size() > sent)
        sendBatch(changed.size() - sent);
    result.rewritten = int(changed.size());
    if (tx)
        tx->commit();
}

/// How recalcLotsWhere reads the lots and their closes.
enum class LotsRead {
    Apart,    ///< two ordered queries, for any number of lots
    Together, ///< one query, for a few lots named by id: one round trip fewer
};

/// Replays the lots `lotCondition` selects and stores what changed.
QuantityRecalc recalcLotsWhere(DBase& db, const QString& lotCondition, const QVariantList& params, const QDateTime& asOf,
                               LotsRead read = LotsRead::Apart, const std::vector<SplitRow>* splitsOfOneProduct = nullptr,
                               HeldAtHomePart atHome = HeldAtHomePart::Kept)
{
    QuantityRecalc result;
    std::vector<Transaction> lots;
    std::vector<StoredLotFigures> stored;
    const auto takeLot = [&](const Transaction& t, const Price& adjUnit, const Price& adjCarry) {
        lots.push_back(t);
        stored.push_back({t.fQuanOnHand, adjUnit, adjCarry, t.fHeldAtHome});
    };
    ClosesOfLots closesOf;
    if (read == LotsRead::Together) {
        // The lots by id, then every close of them grouped by lot in
        // trade-date order: the two reads below as one, told apart by `part`.
        const TakeReplayRow lot = takeLot;
        const TakeReplayRow close = [&](const Transaction& t, const Price&, const Price&) {
            closesOf[t.lBuyID].push_back(t);
        };
        StoredDates dates = replayDates();
        readTypedRows(db,
                      QStringLiteral("SELECT %1, 0 AS part, id AS grp FROM trans WHERE %2"
                                     " UNION ALL SELECT %1, 1, buyid FROM trans WHERE buyid IN (SELECT id FROM trans WHERE %2)"
                                     " AND %3 ORDER BY part, grp, transdate, id")
                          .arg(ReplayColumns, lotCondition, QString::fromLatin1(CloseCondition)),
                      params + params, dates, [&](const auto& row) {
                          constexpr int Part = 20; // after the columns of ReplayColumns
                          replayRowOf(row, row.integer(Part) == 0 ? lot : close);
                      });
        if (lots.empty())
            return result;
    } else {
        readReplayRows(db, QStringLiteral("SELECT %1 FROM trans WHERE %2 ORDER BY id").arg(ReplayColumns, lotCondition),
                       params, takeLot);
        if (lots.empty())
            return result;
        // Every close of the selected lots, grouped by lot, in trade-date order.
        closesOf = closesOfLots(db, lots, lotCondition, params);
    }
    // The splits of the lots' products before the as-of time, oldest first.
    SplitsOfProducts splitsOf;
    if (splitsOfOneProduct)
        splitsOf[lots.front().lProdID] = splitsBeside(*splitsOfOneProduct, asOf, /*after*/ false);
    else
        db.readRows(QStringLiteral("SELECT %1 FROM split WHERE split_date < ? AND prod_id IN"
                                   " (SELECT prod_id FROM trans WHERE %2) ORDER BY prod_id, split_date, id")
                        .arg(SplitColumns, lotCondition),
                    QVariantList{splitsBeforeBound(asOf)} + params, [&](QSqlQuery& q) {
                        while (q.next()) {
                            const SplitRow s = splitOf(q);
                            splitsOf[s.prodId].push_back(s);
                        }
                    });

    rewriteLots(db, lots, stored, closesOf, splitsOf, asOf, result, atHome);
    return result;
}

} // namespace

namespace {

/// The key of an account's holding of a product.
qint64 holdingKey(qint32 acct, qint32 prod)
{
    return (qint64(acct) << 32) | quint32(prod);
}

using ReturnsOfHoldings = std::unordered_map<qint64, std::vector<Transaction>>;

/// Gives each of `lots` its position on the day `dateOf` gives for it,
/// replayed through its closes, the capital returns of its holding and the
/// splits of its product before that day (a lot bought after it holds nothing).
void positionLots(std::vector<Transaction>& lots, const ClosesOfLots& closesOf, const ReturnsOfHoldings& returnsOf,
                  const SplitsOfProducts& splitsOf, const std::function<QDate(const Transaction&)>& dateOf)
{
    static const std::vector<SplitRow> noSplits;
    static const std::vector<Transaction> noCloses;
    std::vector<Transaction> merged;
    for (Transaction& lot : lots) {
        const QDate day = dateOf(lot);
        if (!day.isValid() || dayOf(lot.TransDate) > day) {
            // Bought after its date: it held nothing on it.
            lot.fQuanOnHand = 0;
            lot.fHeldAtHome = 0;
            continue;
        }
        const auto closes = closesOf.find(lot.lPurchaseID);
        const std::vector<Transaction>* replayed = closes == closesOf.end() ? &noCloses : &closes->second;
        if (const auto returns = returnsOf.find(holdingKey(lot.lAcctID, lot.lProdID)); returns != returnsOf.end()) {
            // Only a holding with capital returns needs its own merged list.
            merged = *replayed;
            merged.insert(merged.end(), returns->second.begin(), returns->second.end());
            std::stable_sort(merged.begin(), merged.end(), [](const Transaction& a, const Transaction& b) {
                return a.TransDate != b.TransDate ? a.TransDate < b.TransDate : a.lPurchaseID < b.lPurchaseID;
            });
            replayed = &merged;
        }
        const auto splits = splitsOf.find(lot.lProdID);
        const QDateTime asOf = day.startOfDay();
        replayLot(lot, *replayed, asOf, /*reset*/ true,
                  before(splits == splitsOf.end() ? noSplits : splits->second, asOf), nullptr);
    }
}

/// The capital returns of the products of the lots `lotCondition` selects,
/// by holding, in trade order.
ReturnsOfHoldings capitalReturnsOf(DBase& db, const QString& lotCondition, const QVariantList& params)
{
    static_assert(int(TransType::CapitalReturn) == 17, "CapitalReturnCondition names the capital returns' code");
    ReturnsOfHoldings returnsOf;
    // The type in the words of the returns' own index rather than bound: a
    // plan the server keeps for any value (inside a posting run, after a few
    // runs of the read) cannot tell a bound type is the index's, and went
    // through every trade of the product instead, 25 to 80 ms of a spin-off
    // of a product in 100,000 trades that has no return at all.
    readReplayRows(db,
                   QStringLiteral("SELECT %1 FROM trans WHERE %2 AND prod_id IN"
                                  " (SELECT prod_id FROM trans WHERE %3) ORDER BY acc_id, prod_id, transdate, id")
                       .arg(ReplayColumns, QString::fromLatin1(CapitalReturnCondition), lotCondition),
                   params,
                   [&](const Transaction& t, const Price&, const Price&) {
                       returnsOf[holdingKey(t.lAcctID, t.lProdID)].push_back(t);
                   });
    return returnsOf;
}

/// Every split of the products of the lots `lotCondition` selects, oldest first.
SplitsOfProducts splitsOfLots(DBase& db, const QString& lotCondition, const QVariantList& params)
{
    SplitsOfProducts splitsOf;
    db.readRows(QStringLiteral("SELECT %1 FROM split WHERE prod_id IN (SELECT prod_id FROM trans WHERE %2)"
                               " ORDER BY prod_id, split_date, id")
                    .arg(SplitColumns, lotCondition),
                params, [&](QSqlQuery& q) {
                    while (q.next()) {
                        const SplitRow s = splitOf(q);
                        splitsOf[s.prodId].push_back(s);
                    }
                });
    return splitsOf;
}

} // namespace

std::vector<Transaction> lotsOnDates(DBase& db, const QString& lotCondition, const QVariantList& params,
                                     const std::function<QDate(const Transaction&)>& dateOf)
{
    std::vector<Transaction> lots;
    readReplayRows(db,
                   QStringLiteral("SELECT %1 FROM trans WHERE %2 ORDER BY acc_id, transdate, id").arg(ReplayColumns, lotCondition),
                   params, [&](const Transaction& t, const Price&, const Price&) { lots.push_back(t); });
    if (lots.empty())
        return lots;

    // The closes of the lots by lot, and the capital returns of their
    // accounts in their products (a return names no lot), in trade order.
    const ClosesOfLots closesOf = closesOfLots(db, lots, lotCondition, params);
    const ReturnsOfHoldings returnsOf = capitalReturnsOf(db, lotCondition, params);
    positionLots(lots, closesOf, returnsOf, splitsOfLots(db, lotCondition, params), dateOf);
    return lots;
}

QuantityRecalc RecalcQuantityOnHand(DBase& db, qint32 prodId, qint32 acctId, const QDateTime& asOf)
{
    QString lotCondition = QStringLiteral("typeoftrans BETWEEN 0 AND 5");
    QVariantList params;
    if (prodId >= 0 && acctId >= 0 && (prodId > 0 || acctId > 0)) {
        if (acctId > 0) {
            lotCondition += QStringLiteral(" AND acc_id = ?");
            params << acctId;
        }
        if (prodId > 0) {
            lotCondition += QStringLiteral(" AND prod_id = ?");
            params << prodId;
        }
        lotCondition += QStringLiteral(" AND qonhand > 0");
    }
    return recalcLotsWhere(db, lotCondition, params, asOf);
}

namespace {

/// Replays the lots of a product a change of its splits dated `changedFrom`
/// moves: those holding something, and those a close on or after that day
/// took from. The closes were entered in the units the splits gave them on
/// their days, so a split before such a close gives a lot it emptied units
/// back, or leaves it with more sold than it held. A lot emptied before the
/// day keeps its values; a null day takes every lot a close ever took from.
QuantityRecalc recalcAfterSplitChange(DBase& db, qint32 prodId, const QDate& changedFrom)
{
    QString closes = QStringLiteral("SELECT buyid FROM trans WHERE prod_id = ? AND %1").arg(QString::fromLatin1(CloseCondition));
    QVariantList params{prodId, prodId};
    if (changedFrom.isValid()) {
        closes += QStringLiteral(" AND transdate >= ?");
        params << changedFrom.startOfDay();
    }
    return recalcLotsWhere(db,
                           QStringLiteral("typeoftrans BETWEEN 0 AND 5 AND prod_id = ? AND (qonhand > 0 OR id IN (%1))")
                               .arg(closes),
                           params, QDateTime::currentDateTime());
}

} // namespace

QuantityRecalc productSplitsChanged(DBase& db, qint32 prodId, const QDate& changedFrom)
{
    DBase::Transaction tx(db);
    // The holders' accounts before their lots, the order every writer keeps.
    lockAccountsTrading(db, prodId);
    const qint64 splits =
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM split WHERE prod_id = ?"), {prodId}).toLongLong();
    db.Execute(QStringLiteral("UPDATE products SET beensplit = ? WHERE id = ?"), {splits > 0, prodId});
    QuantityRecalc result = recalcAfterSplitChange(db, prodId, changedFrom);
    tx.commit();
    return result;
}

ProductLots::ProductLots(DBase& db, qint32 prodId, const QDate& heldBefore) : m_prodId(prodId), m_day(heldBefore)
{
    // The highest id before the lots: a row committed between the two reads
    // is read again by the rewrite rather than missed.
    m_lastId = db.scalar(QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM trans")).toInt();
    const QString condition = QStringLiteral("prod_id = ? AND typeoftrans BETWEEN 0 AND 5 AND (transdate < ? OR qonhand > 0)");
    const QVariantList params{prodId, heldBefore.startOfDay()};
    // Which lots traded before the day, told by the engine as the holders'
    // own read tells them.
    const TakeReplayRow take = [&](const Transaction& t, const Price& adjUnit, const Price& adjCarry) {
        m_lots.push_back(t);
        m_stored.push_back({t.fQuanOnHand, adjUnit, adjCarry});
    };
    StoredDates dates = replayDates();
    readTypedRows(db,
                  QStringLiteral("SELECT %1, CASE WHEN transdate < ? THEN 1 ELSE 0 END AS held FROM trans WHERE %2"
                                 " ORDER BY acc_id, transdate, id")
                      .arg(ReplayColumns, condition),
                  QVariantList{heldBefore.startOfDay()} + params, dates, [&](const auto& row) {
                      constexpr int Held = 20; // after the columns of ReplayColumns
                      replayRowOf(row, take);
                      m_heldBefore.push_back(row.integer(Held) != 0);
                  });
    if (m_lots.empty())
        return;
    m_closesOf = closesOfLots(db, m_lots, condition, params);
    const QString ofProduct = QStringLiteral("prod_id = ?");
    m_returnsOf = capitalReturnsOf(db, ofProduct, {prodId});
    SplitsOfProducts splits = splitsOfLots(db, ofProduct, {prodId});
    m_splits = std::move(splits[prodId]);
}

std::vector<Transaction> ProductLots::positionsOnDay() const
{
    std::vector<Transaction> lots;
    for (size_t i = 0; i < m_lots.size(); ++i)
        if (m_heldBefore[i])
            lots.push_back(m_lots[i]);
    SplitsOfProducts splitsOf;
    if (!m_splits.empty())
        splitsOf[m_prodId] = m_splits;
    const QDate day = m_day;
    positionLots(lots, m_closesOf, m_returnsOf, splitsOf, [day](const Transaction&) { return day; });
    return lots;
}

QuantityRecalc ProductLots::splitsChanged(DBase& db) const
{
    DBase::Transaction tx(db);
    // The accounts trading the product are held since before the read.
    std::vector<SplitRow> splits;
    db.readRows(QStringLiteral("SELECT %1 FROM split WHERE prod_id = ? ORDER BY split_date, id").arg(SplitColumns),
                {m_prodId}, [&](QSqlQuery& q) {
                    while (q.next())
                        splits.push_back(splitOf(q));
                });
    db.Execute(QStringLiteral("UPDATE products SET beensplit = ? WHERE id = ?"), {!splits.empty(), m_prodId});

    // What was written since the read: new lots of the product are taken in;
    // a close of one of its lots (a sale from a cash fund of the product)
    // changed what the read holds, so the lots are read again.
    std::vector<Transaction> since;
    std::vector<StoredLotFigures> sinceStored;
    readReplayRows(db,
                   QStringLiteral("SELECT %1 FROM trans WHERE id > ? AND (prod_id = ? OR buyid <> 0) ORDER BY id")
                       .arg(ReplayColumns),
                   {m_lastId, m_prodId}, [&](const Transaction& t, const Price& adjUnit, const Price& adjCarry) {
                       since.push_back(t);
                       sinceStored.push_back({t.fQuanOnHand, adjUnit, adjCarry});
                   });
    const auto isLot = [this](const Transaction& t) {
        return t.lProdID == m_prodId && t.nTypeOfTrans >= 0 && t.nTypeOfTrans <= int(TransType::OptionWrite);
    };
    std::unordered_set<qint32> lotIds;
    lotIds.reserve(m_lots.size() + since.size());
    for (const Transaction& lot : m_lots)
        lotIds.insert(lot.lPurchaseID);
    std::unordered_set<qint32> sinceIds;
    for (const Transaction& t : since) {
        sinceIds.insert(t.lPurchaseID);
        if (isLot(t))
            lotIds.insert(t.lPurchaseID);
    }
    for (const Transaction& t : since)
        if (t.lBuyID != 0 && (t.lProdID == m_prodId || lotIds.count(t.lBuyID))) {
            QuantityRecalc result = recalcAfterSplitChange(db, m_prodId, m_day);
            tx.commit();
            return result;
        }

    // The lots as the rewrite's own read would select them, by id: the open
    // ones, and those traded before the day that a close on or after it took
    // from, whose closes the split now meets in other units.
    const auto closedFromTheDay = [this](const Transaction& lot) {
        const auto closes = m_closesOf.find(lot.lPurchaseID);
        return closes != m_closesOf.end()
               && std::any_of(closes->second.begin(), closes->second.end(),
                              [this](const Transaction& close) { return dayOf(close.TransDate) >= m_day; });
    };
    std::vector<std::pair<const Transaction*, const StoredLotFigures*>> open;
    for (size_t i = 0; i < m_lots.size(); ++i)
        if ((m_stored[i].onHand > 0 || (m_heldBefore[i] && closedFromTheDay(m_lots[i])))
            && !sinceIds.count(m_lots[i].lPurchaseID))
            open.emplace_back(&m_lots[i], &m_stored[i]);
    for (size_t i = 0; i < since.size(); ++i)
        if (isLot(since[i]) && sinceStored[i].onHand > 0)
            open.emplace_back(&since[i], &sinceStored[i]);
    std::sort(open.begin(), open.end(),
              [](const auto& a, const auto& b) { return a.first->lPurchaseID < b.first->lPurchaseID; });
    std::vector<Transaction> lots;
    std::vector<StoredLotFigures> stored;
    lots.reserve(open.size());
    stored.reserve(open.size());
    for (const auto& [lot, figures] : open) {
        lots.push_back(*lot);
        stored.push_back(*figures);
    }
    const QDateTime asOf = QDateTime::currentDateTime();
    SplitsOfProducts splitsOf;
    splitsOf[m_prodId] = splitsBeside(splits, asOf, /*after*/ false);
    QuantityRecalc result;
    rewriteLots(db, lots, stored, m_closesOf, splitsOf, asOf, result);
    tx.commit();
    return result;
}

namespace {

QuantityRecalc recalcLotsById(DBase& db, const QList<qint32>& lotIds, const QDateTime& asOf,
                              const std::vector<SplitRow>* splitsOfOneProduct, HeldAtHomePart atHome)
{
    if (lotIds.isEmpty())
        return {};
    QStringList marks;
    QVariantList params;
    for (qint32 id : lotIds) {
        marks << QStringLiteral("?");
        params << id;
    }
    if (db.engine() == Engine::PostgreSQL) {
        // One text for any number of lots, and ids the planner cannot weigh
        // against the statistics: inside a posting's transaction the server
        // then keeps the read's plan instead of planning it for every
        // posting's lot (the planning cost more than the read).
        return recalcLotsWhere(db,
                               QStringLiteral("typeoftrans BETWEEN 0 AND 5"
                                              " AND id = ANY(CAST((SELECT CAST(? AS integer[])) AS integer[]))"),
                               {arrayOfStored(params)}, asOf, LotsRead::Together, splitsOfOneProduct, atHome);
    }
    return recalcLotsWhere(db, QStringLiteral("typeoftrans BETWEEN 0 AND 5 AND id IN (%1)").arg(marks.join(u',')),
                           params, asOf, LotsRead::Together, splitsOfOneProduct, atHome);
}

} // namespace

QuantityRecalc RecalcQuantityOnHandOfLots(DBase& db, const QList<qint32>& lotIds, const QDateTime& asOf,
                                          HeldAtHomePart atHome)
{
    return recalcLotsById(db, lotIds, asOf, nullptr, atHome);
}

QuantityRecalc RecalcQuantityOnHandOfLots(DBase& db, const QList<qint32>& lotIds,
                                          const std::vector<SplitRow>& splitsOfTheirProduct, const QDateTime& asOf,
                                          HeldAtHomePart atHome)
{
    return recalcLotsById(db, lotIds, asOf, &splitsOfTheirProduct, atHome);
}

} // namespace tavrell::trading
