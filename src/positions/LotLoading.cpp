// The working lots of the position engine: which rows a request needs,
// whether the set held serves it, and the rows read into lots.

#include "positions/GetPortData.h"
#include "positions/HistoryLotReader.h"

#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/PgCopy.h"
#include "foundation/RowReaders.h"
#include "foundation/SqlDialect.h"
#include "trading/PortfolioCodes.h"
#include "trading/TransactionRows.h"

#include <QSet>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace tavrell::positions {

using trading::Transaction;

namespace {

/// The trans columns a lot is read from, in the order readLot reads them;
/// the index of open lots (ix_trans_open_lot_rows) carries every one.
const QString LotColumns = QStringLiteral(
    "id, acc_id, prod_id, typeoftrans, transsubcat, thecurrency, buyid, transdate, dateentered, bsquant, qonhand, "
    "qathome, unitprice, UnitPriceAdj, AllFeesPerShareAdj, otherexp, miscfees, secfees, carryprice, CarryPriceAdj, "
    "carrydate, origfactordate, currfactordate, origmortfactor, currmortfactor, ytm, ytc, flags");

/// Reads a row of LotColumns into `t`, a new lot.
template <typename Row>
void readLot(LoadedLot& t, const Row& r)
{
    t.lPurchaseID = r.integer(0);
    t.lAcctID = r.integer(1);
    t.lProdID = r.integer(2);
    t.nTypeOfTrans = r.integer(3);
    t.nSubTypeOfTrans = r.integer(4);
    t.nCurrency = r.integer(5);
    t.lBuyID = r.integer(6);
    t.TransDate = r.date(7);
    t.DateEntered = r.date(8);
    t.fBuySellQuant = r.real(9);
    t.fQuanOnHand = r.real(10);
    t.fHeldAtHome = r.real(11);
    t.fUnitPrice = r.price(12);
    t.fAdjUnitPrice = r.price(13);
    t.fAdjPerShareFees = r.price(14);
    t.fCommissions = r.money(15);
    t.fMiscFees = r.money(16);
    t.fSecFees = r.money(17);
    t.fCarryPrice = r.price(18);
    t.fAdjCarryPrice = r.price(19);
    t.sCarryDate = r.date(20);
    t.sOrigFactorDate = r.date(21);
    t.sCurrFactorDate = r.date(22);
    t.fOrigMortFactor = r.real(23);
    t.fCurrMortFactor = r.real(24);
    t.fYTM = r.real(25);
    t.fYTC = r.real(26);
    t.flags = quint8(r.integer(27));
}


/// A row that names an account or product the engine has not loaded.
struct UnloadedRow {
    QString text;
};

} // namespace

void GetPortData::clearLots()
{
    lotsChanged();
    m_lotsOfAccount.clear();
    m_fullLots.clear();
    m_savedLots.clear();
    m_lotSet = LotSet::None;
    m_lotSetStart = QDate();
    m_capReturnsLoaded = false;
    m_allCapReturnsLoaded = false;
    m_capGainsLoaded = false;
    m_incomeLoaded = false;
    m_aggregatedCurrent = false;
    m_lotsPositioned = false;
    forgetWhatIfRelief(true);
}

void GetPortData::RestoreLots()
{
    m_aggregatedCurrent = false;
    // A loaded row without a full record is the row as loaded.
    m_fullLots.clear();
    forgetWhatIfRelief(true);
    ReapplyWhatIfs();
}

void GetPortData::ReapplyWhatIfs()
{
    lotsChanged();
    forgetWhatIfRelief(false);
    dropFullLots(m_savedLots.size());
    for (size_t i = 0; i < m_whatIfLots.size(); ++i)
        m_fullLots.insert_or_assign(qint32(m_savedLots.size() + i), m_whatIfLots[i]);
}

void GetPortData::appendWhatIfLot(const Transaction& lot)
{
    m_whatIfLots.push_back(lot);
    m_whatIfCompact.push_back(LoadedLot::of(lot));
    m_fullLots.insert_or_assign(lotCount() - 1, lot);
}

void GetPortData::dropFullLots(size_t from)
{
    if (from == 0) {
        m_fullLots.clear();
        return;
    }
    std::erase_if(m_fullLots, [from](const auto& entry) { return size_t(entry.first) >= from; });
}

Transaction GetPortData::workingLot(qint32 i) const
{
    Transaction copy;
    return lotToRead(i, copy);
}

Transaction& GetPortData::fullLot(qint32 i)
{
    // The caller may write into it: the aggregates and a copy of the lots no longer match.
    m_aggregatedCurrent = false;
    ++m_lotsGeneration;
    auto full = m_fullLots.find(i);
    if (full == m_fullLots.end())
        full = m_fullLots.emplace(i, compactLot(i).toTransaction()).first;
    return full->second;
}

qint32 GetPortData::fullLotPosition(const Transaction& lot) const
{
    if (m_fullLots.empty())
        return -1;
    const qint32 at = lotBook().positionOf(lot.lPurchaseID);
    const auto full = at < 0 ? m_fullLots.end() : m_fullLots.find(at);
    return full != m_fullLots.end() && &full->second == &lot ? at : -1;
}

void GetPortData::keepLot(qint32 i, Transaction&& lot, const QDate& positionedThrough)
{
    m_aggregatedCurrent = false;
    ++m_lotsGeneration;
    const qint32 id = lot.lPurchaseID;
    m_fullLots.insert_or_assign(i, std::move(lot));
    // As positioning the full record in place would have noted it.
    if (positionedThrough.isValid() && !m_whatIfLots.empty())
        m_whatIfShown.insert(id, whatIfClosedOf(id, positionedThrough));
}

Transaction* GetPortData::positionHeldLot(qint32 i, const QDate& through)
{
    const bool fresh = !hasFullLot(i);
    Transaction copy;
    Transaction& lot = lotToPosition(i, copy);
    CalcLotPosition(lot, LotPositionMode::Full, through);
    if (std::abs(lot.fQuanOnHand) <= ClosedLotTolerance)
        return nullptr;
    if (fresh)
        keepLot(i, std::move(copy), through);
    return &fullLot(i);
}

const Transaction& GetPortData::lotToRead(qint32 i, Transaction& copy) const
{
    if (const auto full = m_fullLots.find(i); full != m_fullLots.end())
        return full->second;
    copy = compactLot(i).toTransaction();
    return copy;
}

Transaction& GetPortData::lotToPosition(qint32 i, Transaction& copy)
{
    if (hasFullLot(i))
        return fullLot(i);
    copy = compactLot(i).toTransaction();
    return copy;
}

const std::vector<Transaction>& GetPortData::lots() const
{
    if (m_lotsCopyGeneration != m_lotsGeneration || m_lotsCopy.size() != size_t(lotCount())) {
        // Written over in place where the number stays, so that a lot
        // looked at before shows what it holds now.
        m_lotsCopy.resize(size_t(lotCount()));
        for (qint32 i = 0; i < lotCount(); ++i)
            m_lotsCopy[size_t(i)] = workingLot(i);
        m_lotsCopyGeneration = m_lotsGeneration;
    }
    return m_lotsCopy;
}

bool GetPortData::LoadTransactions(LotRequest request, const QDate& start, bool useCarryDate)
{
    using T = trading::TransType;
    m_messages.clear();
    // Another selector's choice serves no request.
    if (m_lotSet == LotSet::Chosen)
        clearLots();
    const bool fromStart = start.isValid();
    const bool fullSet3 = m_lotSet == LotSet::AllTransactions && !m_lotSetStart.isValid();
    const bool partialSet3 = m_lotSet == LotSet::AllTransactions && m_lotSetStart.isValid();
    const bool positionSet = m_lotSet == LotSet::Positions || m_lotSet == LotSet::HoldingPositions;
    // A position set read from a start date lacks the trades before it.
    const bool partialPositions = positionSet && m_lotSetStart.isValid();

    QString types;
    QVariantList typeParams;
    bool load = false;
    switch (request) {
    case LotRequest::CapitalReturns:
    case LotRequest::CapitalGains:
    case LotRequest::IncomeExpense: {
        bool& loaded = request == LotRequest::CapitalReturns ? m_capReturnsLoaded
                     : request == LotRequest::CapitalGains   ? m_capGainsLoaded
                                                             : m_incomeLoaded;
        if (loaded)
            return true;
        loaded = true;
        if (request == LotRequest::CapitalReturns) {
            m_allCapReturnsLoaded = m_allCapReturnsLoaded || !fromStart;
            types = QStringLiteral(" AND typeoftrans = ?");
            typeParams << int(T::CapitalReturn);
        } else if (request == LotRequest::CapitalGains) {
            types = QStringLiteral(" AND typeoftrans = ?");
            typeParams << int(T::CapGainsDist);
        } else {
            types = QStringLiteral(" AND typeoftrans BETWEEN ? AND ?");
            typeParams << int(T::DividendIncome) << int(T::MarginInterestPaid);
        }
        load = true;
        break;
    }
    case LotRequest::Positions:
    case LotRequest::HoldingPositions: {
        const LotSet own = request == LotRequest::Positions ? LotSet::Positions : LotSet::HoldingPositions;
        const LotSet other = own == LotSet::Positions ? LotSet::HoldingPositions : LotSet::Positions;
        if (m_lotSet == LotSet::ClosedLots || m_lotSet == LotSet::OpenLots || partialSet3
            || (positionSet && m_lotSetStart != start))
            clearLots();
        if (m_lotSet == other) {
            RestoreLots();
            m_lotSet = own;
        }
        m_lotSetKind = own;
        if (m_lotSet == LotSet::None) {
            load = true;
            m_lotSet = own;
            m_lotSetStart = start;
            types = QStringLiteral(" AND typeoftrans BETWEEN ? AND ?");
            typeParams << int(T::Purchase) << int(m_allCapReturnsLoaded ? T::OptionExpire : T::CapitalReturn);
            m_capReturnsLoaded = true;
            m_allCapReturnsLoaded = m_allCapReturnsLoaded || !fromStart;
        }
        break;
    }
    case LotRequest::AllTransactions:
        if (fullSet3)
            return true;
        clearLots();
        load = true;
        m_lotSet = LotSet::AllTransactions;
        m_lotSetKind = LotSet::AllTransactions;
        m_lotSetStart = start;
        break;
    case LotRequest::ClosedLots:
        if (m_lotSet == LotSet::OpenLots || partialSet3 || partialPositions)
            clearLots();
        if (m_lotSet != LotSet::None && m_lotSetKind == LotSet::HoldingPositions)
            RestoreLots();
        m_lotSetKind = LotSet::ClosedLots;
        if (m_lotSet == LotSet::None) {
            load = true;
            m_lotSet = LotSet::ClosedLots;
            m_lotSetStart = start;
        }
        break;
    case LotRequest::OpenLots:
        if (m_lotSet == LotSet::ClosedLots || partialSet3 || partialPositions)
            clearLots();
        if (m_lotSet == LotSet::HoldingPositions) {
            RestoreLots();
            m_lotSet = LotSet::Positions;
        }
        m_lotSetKind = LotSet::Positions;
        if (m_lotSet == LotSet::None) {
            load = true;
            m_lotSet = LotSet::OpenLots;
            m_lotSetStart = start;
            types = QStringLiteral(" AND typeoftrans BETWEEN ? AND ? AND qonhand > 0.0");
            typeParams << int(T::Purchase) << int(T::OptionWrite);
        }
        break;
    }
    if (!load)
        return true;

    const QString dateColumn = useCarryDate ? QStringLiteral("carrydate") : QStringLiteral("transdate");
    QString dates;
    QVariantList dateParams;
    if (m_end.isValid()) {
        if (fromStart) {
            dates = QStringLiteral(" AND %1 >= ? AND %1 < ?").arg(dateColumn);
            dateParams << midnightOf(start);
        } else {
            dates = QStringLiteral(" AND %1 < ?").arg(dateColumn);
        }
        dateParams << midnightOf(m_end.addDays(1));
    }
    const QString order = useCarryDate ? QStringLiteral(" ORDER BY acc_id, prod_id, carrydate, typeoftrans, id")
                                       : QStringLiteral(" ORDER BY acc_id, prod_id, transdate, typeoftrans, id");

    // "%1" stands for the bound ids of a slice of the accounts; the slices
    // go up by id, so the rows stay in account order from slice to slice.
    QString sql;
    std::function<QVariantList(const QVariantList&)> paramsOf;
    if (request == LotRequest::ClosedLots) {
        const bool allReturns = m_allCapReturnsLoaded;
        m_capReturnsLoaded = true;
        m_allCapReturnsLoaded = allReturns || !fromStart;
        // The closing trades of the range, and every lot that a close in its
        // account names, whatever its date.
        sql = QStringLiteral("SELECT * FROM (SELECT %2 FROM trans WHERE acc_id IN (%1) AND typeoftrans BETWEEN ? AND ?%3"
                             " UNION ALL SELECT %2 FROM trans a WHERE a.acc_id IN (%1) AND EXISTS (SELECT 1 FROM trans d"
                             " WHERE d.buyid = a.id AND d.acc_id = a.acc_id AND d.typeoftrans BETWEEN ? AND ?"
                             " AND d.buyid <> 0)) u")
                  .arg(QStringLiteral("%1"), LotColumns, dates);
        const int lastClose = int(allReturns ? T::OptionExpire : T::CapitalReturn);
        paramsOf = [=](const QVariantList& ids) {
            return QVariantList() << ids << int(T::Sale) << lastClose << dateParams << ids
                                  << int(T::DeliverInToStreet) << int(T::OptionExpire);
        };
    } else {
        sql = QStringLiteral("SELECT %2 FROM trans WHERE acc_id IN (%1)%3%4").arg(QStringLiteral("%1"), LotColumns, types, dates);
        paramsOf = [=](const QVariantList& ids) { return QVariantList() << ids << typeParams << dateParams; };
    }
    // The closing trades and the lots they name may be one row twice.
    return SetTransactionValues(sql + order, paramsOf, accountIds(), request == LotRequest::ClosedLots);
}

bool GetPortData::LoadChosenLots(const QString& condition, const QVariantList& params, ChosenLotOrder order)
{
    m_messages.clear();
    clearLots();
    ReapplyWhatIfs();
    m_lotSet = LotSet::Chosen;
    m_lotSetKind = LotSet::Chosen;
    // The rows come as the database finds them and are put in order here:
    // its sorting every column of a tenth of an office's trades cost more
    // than reading them.
    const QString sql = QStringLiteral("SELECT %2 FROM trans WHERE acc_id IN (%1)%3").arg(QStringLiteral("%1"), LotColumns, condition);
    const QList<qint32> accounts = accountIds();
    try {
        if (m_db.engine() == Engine::PostgreSQL) {
            // Every account in one bound array, one statement: a slice of
            // accounts per statement has the server visit the chosen
            // products' rows once per slice.
            QVariantList ids;
            ids.reserve(accounts.size());
            for (qint32 id : accounts)
                ids << id;
            readLotRows(m_db,
                        {QStringLiteral("SELECT %1 FROM trans WHERE acc_id = ANY(CAST(? AS integer[]))%2")
                             .arg(LotColumns, condition),
                         QVariantList{arrayOfStored(ids)} << params},
                        m_savedLots);
        } else {
            for (qsizetype from = 0; from < accounts.size(); from += AccountsPerStatement) {
                const QList<qint32> slice = accounts.mid(from, AccountsPerStatement);
                QVariantList values;
                for (qint32 id : slice)
                    values << id;
                values << params;
                readLotRows(m_db, {sql.arg(QStringList(slice.size(), QStringLiteral("?")).join(u',')), values},
                            m_savedLots);
            }
        }
        sortLoadedLots(m_savedLots, order == ChosenLotOrder::ByDate ? LoadedLotOrder::ByDay
                                                                     : LoadedLotOrder::ByProductAndCarry);
        // Only an account named twice brings a row twice.
        placeReadLots(0, QSet<qint32>(accounts.begin(), accounts.end()).size() != accounts.size());
    } catch (const DbError& e) {
        clearLots();
        ReapplyWhatIfs();
        tell(QStringLiteral("Setting Transaction values\n(%1)").arg(e.text()));
        return false;
    }
    finishReadLots(0);
    return true;
}

const QString& GetPortData::lotColumns()
{
    return LotColumns;
}

bool GetPortData::loadAccountLots(qint32 account, const QString& condition, const QVariantList& params)
{
    const QString sql = QStringLiteral("SELECT %2 FROM trans WHERE acc_id IN (%1)%3"
                                       " ORDER BY acc_id, prod_id, transdate, typeoftrans, id")
                            .arg(QStringLiteral("%1"), LotColumns, condition);
    return SetTransactionValues(sql, [&](const QVariantList& ids) { return QVariantList() << ids << params; },
                                {account});
}

template <typename Lot>
void GetPortData::placeLot(Lot& t, qint32 accountAt, qint32 productAt) const
{
    t.nAcctIndex = accountAt;
    t.nProdIndex = productAt;
    if (t.nAcctIndex < 0)
        throw UnloadedRow{QStringLiteral("The account %1 of trade %2 is not loaded.").arg(t.lAcctID).arg(t.lPurchaseID)};
    if (t.nProdIndex < 0)
        throw UnloadedRow{QStringLiteral("The product %1 of trade %2 is not loaded.").arg(t.lProdID).arg(t.lPurchaseID)};
    const Product& p = m_products[size_t(t.nProdIndex)];
    t.nSecyType = p.prod_cat_sectype;
    t.nAssetClass = p.prod_cat_asset;
    t.nRiskCat = p.riskCategory();
    if (p.price_date.isValid()) {
        t.fCurrMortFactor = p.factor.toDouble();
        if (m_placedPriceDate != p.price_date) {
            m_placedPriceDate = p.price_date;
            m_placedPriceDay = QDateTime(p.price_date, QTime(0, 0));
        }
        t.sCurrFactorDate = m_placedPriceDay;
        t.fCurrPrice = p.price;
    }
}

template void GetPortData::placeLot(Transaction&, qint32, qint32) const;
template void GetPortData::placeLot(LoadedLot&, qint32, qint32) const;

void readLotRows(DBase& db, const LotStatement& statement, LoadedLots& out)
{
    StoredDates dates(trading::transZeroDate(), SkippedTime::Invalid);
    readTypedRows(db, statement.sql, statement.params, dates,
                  [&](const auto& row) { readLot(out.emplace_back(), row); });
}

void GetPortData::placeReadLots(size_t from, bool rowsMayRepeat)
{
    QSet<qint32> held;
    if (rowsMayRepeat) {
        held.reserve(qsizetype(m_savedLots.size()));
        for (size_t i = 0; i < from; ++i)
            held.insert(m_savedLots[i].lPurchaseID);
    }
    // The rows come by account and product: most rows find the positions
    // of the row before.
    qint32 lastAccount = 0;
    qint32 lastAccountAt = -1;
    qint32 lastProduct = 0;
    qint32 lastProductAt = -1;
    size_t kept = from;
    try {
        for (size_t i = from; i < m_savedLots.size(); ++i) {
            LoadedLot& t = m_savedLots[i];
            if (rowsMayRepeat) {
                if (held.contains(t.lPurchaseID))
                    continue; // read before: it keeps its place
                held.insert(t.lPurchaseID);
            }
            if (t.lAcctID != lastAccount || lastAccountAt < 0) {
                lastAccount = t.lAcctID;
                lastAccountAt = accountIndex(t.lAcctID);
            }
            if (t.lProdID != lastProduct || lastProductAt < 0) {
                lastProduct = t.lProdID;
                lastProductAt = productIndex(t.lProdID);
            }
            placeLot(t, lastAccountAt, lastProductAt);
            if (kept != i)
                m_savedLots[kept] = std::move(t);
            ++kept;
        }
    } catch (const UnloadedRow& e) {
        throw DbError(DbError::Kind::Other, e.text);
    }
    m_savedLots.resize(kept);
}

void GetPortData::finishReadLots(size_t loaded)
{
    m_aggregatedCurrent = false;
    // The loaded lots keep their places; the what-if trades follow the new
    // ones, as entered. A lot read now is its compact record.
    dropFullLots(loaded);
    ReapplyWhatIfs();
}

bool GetPortData::SetTransactionValues(const QString& sql,
                                       const std::function<QVariantList(const QVariantList&)>& paramsOf,
                                       const QList<qint32>& accounts, bool rowsMayRepeat)
{
    // Rows are read straight behind the loaded lots; a failure clears the set.
    const size_t loaded = m_savedLots.size();
    // Each account's rows come in one slice, so only an account named twice
    // could bring a row twice.
    rowsMayRepeat = rowsMayRepeat || loaded > 0 || QSet<qint32>(accounts.begin(), accounts.end()).size() != accounts.size();
    try {
        for (qsizetype from = 0; from < accounts.size(); from += AccountsPerStatement) {
            if (from > 0) {
                // The slices read so far tell how many rows the rest will
                // bring: room for them now spares growing the loaded lots
                // step by step, each step a fresh copy. Room not filled is
                // never touched.
                const double perAccount = double(m_savedLots.size() - loaded) / double(from);
                reserveLots(m_savedLots, m_savedLots.size() + size_t(perAccount * double(accounts.size() - from) * 1.125));
            }
            const QList<qint32> slice = accounts.mid(from, AccountsPerStatement);
            QVariantList ids;
            for (qint32 id : slice)
                ids << id;
            readLotRows(m_db, {sql.arg(QStringList(slice.size(), QStringLiteral("?")).join(u',')), paramsOf(ids)},
                        m_savedLots);
        }
        placeReadLots(loaded, rowsMayRepeat);
    } catch (const DbError& e) {
        clearLots();
        ReapplyWhatIfs();
        tell(QStringLiteral("Setting Transaction values\n(%1)").arg(e.text()));
        return false;
    }
    finishReadLots(loaded);
    return true;
}

} // namespace tavrell::positions

namespace tavrell::positions {

const LotBook& GetPortData::lotBook() const
{
    if (!m_lotBook)
        m_lotBook.emplace(m_savedLots, m_whatIfLots,
                          m_splitsLoaded ? std::span<const trading::SplitRow>(m_splits)
                                         : std::span<const trading::SplitRow>());
    return *m_lotBook;
}

Currency GetPortData::CalcLotPosition(Transaction& lot, LotPositionMode mode, const QDate& through)
{
    const Currency closed =
        lotBook().positionLot(lot, mode, through, baseTypeOf(lot) == trading::SecurityType::Mortgage);
    noteLotPositioned(lot, mode, through);
    if (mode == LotPositionMode::Full)
        ValueLot(lot);
    return closed;
}

ClosedLotResult GetPortData::CalcClosedLot(Transaction& close, qint32 closeIndex)
{
    return lotBook().closedLot(close, closeIndex, [this](const Transaction& t) { return baseTypeOf(t); });
}

} // namespace tavrell::positions
