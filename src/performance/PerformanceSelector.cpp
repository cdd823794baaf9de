#include "performance/PerformanceSelector.h"

#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/SqlDialect.h"
#include "positions/GetPortData.h"
#include "trading/HalfAway.h"
#include "trading/PortfolioLookups.h"
#include "trading/TransAmounts.h"

#include <QHash>
#include <QSqlQuery>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

namespace tavrell::performance {

namespace {

using V = AccountHistoryValue;
using trading::TransType;

/// Ids go into IN lists in slices of this many bound values.
constexpr qsizetype IdSlice = 500;

QDate monthEndOf(const QDate& day)
{
    return QDate(day.year(), day.month(), day.daysInMonth());
}

/// The last day of the month before `day`'s month.
QDate monthEndBefore(const QDate& day)
{
    return QDate(day.year(), day.month(), 1).addDays(-1);
}

qint32 monthIndex(const QDate& day)
{
    return day.year() * 12 + day.month();
}

QDateTime midnight(const QDate& day)
{
    return QDateTime(day, QTime(0, 0));
}

QString boundMarks(qsizetype n)
{
    return QStringList(n, QStringLiteral("?")).join(u',');
}

/// Runs `read` once per slice of `ids`, with the slice's bound values first.
void forIdSlices(const QList<qint32>& ids, const std::function<void(qsizetype count, QVariantList params)>& read)
{
    for (qsizetype at = 0; at < ids.size(); at += IdSlice) {
        QVariantList params;
        for (qsizetype i = at; i < std::min(ids.size(), at + IdSlice); ++i)
            params << ids[i];
        read(params.size(), params);
    }
}

Currency absolute(Currency amount)
{
    return amount < Currency() ? -amount : amount;
}

Currency moneyOf(const QVariant& stored)
{
    return SqlDialect::fromStorage(stored, ColumnType::Currency).value<Currency>();
}

/// One row of `balance` as the run reads it.
struct HistoryRow {
    qint32 account = 0;
    QDate endDate;
    qint32 balType = 0;
    std::array<Currency, AmountCodeCount> amounts{};
    std::array<double, 4> targets{};
};

const char* const HistoryAmountColumns[AmountCodeCount] = {
    "cash_balance", "market_val",     "contributions", "withdrawals", "cap_base_correction", "fees",
    "interest_paid", "dividends_paid", "accrued_int",   "accrued_div", "capital_gains",       "capital_returns",
};

/// Every row of the accounts between the two month ends (a stored time of
/// day included), by account, month end and series: one read per slice of
/// accounts, so no save in between can make the rows disagree with a count.
std::vector<HistoryRow> readHistory(DBase& db, const QList<qint32>& accounts, const QDate& opening,
                                    const QDate& closing, bool withAssets)
{
    QStringList columns{QStringLiteral("accid"), QStringLiteral("end_date"), QStringLiteral("bal_type")};
    for (const char* c : HistoryAmountColumns)
        columns << QString::fromLatin1(c);
    for (int n = 1; n <= 4; ++n)
        columns << QStringLiteral("asset_class_target%1").arg(n);
    std::vector<HistoryRow> rows;
    forIdSlices(accounts, [&](qsizetype count, QVariantList params) {
        params << midnight(opening) << midnight(closing.addDays(1));
        QString sql = QStringLiteral("SELECT %1 FROM balance WHERE accid IN (%2) AND end_date >= ? AND end_date < ?")
                          .arg(columns.join(u','), boundMarks(count));
        if (!withAssets)
            sql += QStringLiteral(" AND bal_type = 0");
        sql += QStringLiteral(" ORDER BY accid, end_date, bal_type");
        db.readRows(sql, params, [&](QSqlQuery& q) {
            while (q.next()) {
                HistoryRow row;
                row.account = q.value(0).toInt();
                QTime time;
                SqlDialect::dateFromStorage(q.value(1), &row.endDate, &time);
                row.balType = q.value(2).toInt();
                for (int c = 0; c < AmountCodeCount; ++c)
                    row.amounts[size_t(c)] = moneyOf(q.value(3 + c));
                for (int t = 0; t < 4; ++t)
                    row.targets[size_t(t)] = q.value(3 + AmountCodeCount + t).toDouble();
                rows.push_back(row);
            }
        });
    });
    return rows;
}

/// Whether the rows hold exactly one row of every account, month end and
/// series the run needs and nothing else: a duplicate of one key never
/// makes up for a key missing elsewhere.
bool historyComplete(const std::vector<HistoryRow>& rows, const QList<qint32>& accounts, const QDate& opening,
                     qint32 monthEnds, qint32 series)
{
    QHash<qint32, qint32> accountAt;
    for (qint32 i = 0; i < accounts.size(); ++i)
        accountAt.insert(accounts[i], i);
    std::vector<quint8> seen(size_t(accounts.size()) * size_t(monthEnds) * size_t(series), 0);
    for (const HistoryRow& row : rows) {
        const qint32 period = monthIndex(row.endDate) - monthIndex(opening);
        if (!row.endDate.isValid() || row.endDate != monthEndOf(row.endDate) || period < 0 || period >= monthEnds
            || row.balType < 0 || row.balType >= series || !accountAt.contains(row.account))
            return false;
        quint8& slot = seen[(size_t(accountAt.value(row.account)) * size_t(monthEnds) + size_t(period)) * size_t(series)
                            + size_t(row.balType)];
        if (slot != 0)
            return false;
        slot = 1;
    }
    return rows.size() == seen.size();
}

/// Adds the rows into the run, each in the period of its own month end.
void fillFromHistory(PerfValues& values, const std::vector<HistoryRow>& rows, const QDate& opening, qint32 monthEnds)
{
    const V targetCodes[4] = {V::AssetClassTarget1, V::AssetClassTarget2, V::AssetClassTarget3, V::AssetClassTarget4};
    const auto amount = [](const HistoryRow& row, V code) { return row.amounts[size_t(code)]; };
    for (const HistoryRow& row : rows) {
        const qint32 period = monthIndex(row.endDate) - monthIndex(opening);
        values.vSetMember(period);
        const qint32 s = row.balType;
        values.vAddValue(amount(row, V::MarketValue), perfCode(V::MarketValue), s);
        values.vAddValue(amount(row, V::CashBalance), perfCode(V::CashBalance), s);
        values.vAddValue(absolute(amount(row, V::Contributions)), perfCode(V::Contributions), s);
        values.vAddValue(absolute(amount(row, V::Withdrawals)), perfCode(V::Withdrawals), s);
        values.vAddValue(amount(row, V::CapBaseCorrection), perfCode(V::CapBaseCorrection), s);
        values.vAddValue(amount(row, V::Fees), perfCode(V::Fees), s);
        const Currency accrued = amount(row, V::AccruedDividends) + amount(row, V::AccruedInterest);
        if (period == 0) {
            // The opening month end is the run's starting point: its income
            // belongs to the month before the run.
            values.vAddValue(accrued, PerfValueCode::StartAccruedIncome, s);
            continue;
        }
        values.vAddValue(amount(row, V::Interest), perfCode(V::Interest), s);
        values.vAddValue(amount(row, V::Dividends), perfCode(V::Dividends), s);
        values.vAddValue(amount(row, V::CapitalGains), perfCode(V::CapitalGains), s);
        values.vAddValue(amount(row, V::CapitalReturns), perfCode(V::CapitalReturns), s);
        if (period == monthEnds - 1) {
            values.vAddValue(accrued, PerfValueCode::EndAccruedIncome, s);
            if (s == 0)
                for (int t = 0; t < 4; ++t)
                    values.vAddRatio(row.targets[size_t(t)] / 100.0, perfCode(targetCodes[t]), 0);
        }
    }
    values.vSetMember(0);
}

/// A stored index column as a product id: anything but a positive whole
/// number (a fraction, a text) names no index rather than ending the report.
qint32 indexIdOf(const QVariant& stored)
{
    bool ok = false;
    const double id = stored.toDouble(&ok);
    if (!ok || id <= 0 || id > double(std::numeric_limits<qint32>::max()) || id != std::trunc(id))
        return 0;
    return qint32(id);
}

/// The comparative index products of an account (index1 to index4).
std::array<qint32, IndexSlotCount> indexesOf(DBase& db, qint32 account)
{
    std::array<qint32, IndexSlotCount> ids{};
    db.readRows(QStringLiteral("SELECT index1, index2, index3, index4 FROM files WHERE id = ?"), {account},
                [&](QSqlQuery& q) {
                    if (q.next())
                        for (int k = 0; k < IndexSlotCount; ++k)
                            ids[size_t(k)] = indexIdOf(q.value(k));
                });
    return ids;
}

QString runError(const QString& reason)
{
    return QStringLiteral("An error has occurred in nFirstPerformance.\n(%1)").arg(reason);
}

bool isHandledClose(qint32 type)
{
    switch (TransType(type)) {
    case TransType::Sale:
    case TransType::DeliverOut:
    case TransType::ShortCover:
    case TransType::DeliverOutShort:
    case TransType::DeliverOutFromClient:
    case TransType::OptionCover:
    case TransType::OptionExpire:
        return true;
    default:
        return false;
    }
}

/// How many units one unit held after `after` became by `through`.
long double splitRatio(const positions::GetPortData& engine, qint32 prodId, const QDate& after, const QDate& through)
{
    long double ratio = 1;
    for (const trading::SplitRow& split : engine.splitsOf(prodId)) {
        const QDate day = split.splitDate.date();
        if (split.isApplicable() && day > after && day <= through)
            ratio *= split.quantFactor;
    }
    return ratio;
}

struct StartPrice {
    Price price;
    double factor = 1;
};

} // namespace

bool CalcRealizedGainLoss(positions::GetPortData& engine, DBase& db, PerfValues& values, const QDate& openingMonthEnd,
                          const QDate& closingMonthEnd)
{
    QList<qint32> productIds;
    for (const positions::Product& p : engine.products())
        productIds << p.id;

    // Of two rows of one product on the day, the later one counts, as in
    // every other valuation.
    QHash<qint32, StartPrice> startPrices;
    forIdSlices(productIds, [&](qsizetype count, QVariantList params) {
        params << midnight(openingMonthEnd) << midnight(openingMonthEnd.addDays(1));
        db.readRows(QStringLiteral("SELECT prod_id, price, factor FROM price WHERE prod_id IN (%1) "
                                   "AND price_date >= ? AND price_date < ? ORDER BY id")
                        .arg(boundMarks(count)),
                    params, [&](QSqlQuery& q) {
                        while (q.next())
                            startPrices.insert(q.value(0).toInt(),
                                               {SqlDialect::fromStorage(q.value(1), ColumnType::Price).value<Price>(),
                                                q.value(2).toDouble()});
                    });
    });
    if (startPrices.isEmpty()) {
        for (const positions::Product& p : engine.products())
            engine.missingPrices().AddMissingPrice(p.id, p.symbol, openingMonthEnd);
        return false;
    }

    if (!engine.splitsLoaded())
        engine.LoadSplits();
    const QDate firstDay = openingMonthEnd.addDays(1);
    const std::vector<trading::Transaction>& lots = engine.lots();
    QHash<qint32, qint32> lotOfPurchase; // the first lot of each purchase id
    for (qint32 i = qint32(lots.size()) - 1; i >= 0; --i)
        lotOfPurchase.insert(lots[size_t(i)].lPurchaseID, i);

    const trading::AmountOptions valueMode = trading::AmountOptions::listing();
    for (const trading::Transaction& sale : lots) {
        const QDate saleDay = sale.TransDate.date();
        if (!isHandledClose(sale.nTypeOfTrans) || saleDay < firstDay || saleDay > closingMonthEnd)
            continue;
        const positions::Product* product = engine.product(sale.lProdID);
        if (!product)
            continue;
        const qint32 series = qint32(AssetClassToValueType(product->prod_cat_asset));
        const TransType saleType = TransType(sale.nTypeOfTrans);
        const bool shortClose = saleType == TransType::ShortCover || saleType == TransType::DeliverOutShort
                                || saleType == TransType::OptionCover || sale.bIsShortFlag;
        // Closing a short position pays its net amount: it enters the gain
        // with the sign of the negated quantity and cost it is set against.
        Currency proceeds =
            trading::netValueOf(sale, valueMode, trading::GetBaseSecyType(sale.nSecyType, engine.choices()));
        if (shortClose)
            proceeds = -proceeds;
        const double quantity = shortClose ? -sale.fBuySellQuant : sale.fBuySellQuant;

        std::optional<Currency> gain;
        const auto opening = lotOfPurchase.constFind(sale.lBuyID);
        if (opening != lotOfPurchase.cend() && lots[size_t(*opening)].TransDate.date() >= firstDay) {
            const trading::Transaction& lot = lots[size_t(*opening)];
            const TransType lotType = TransType(lot.nTypeOfTrans);
            Currency cost = trading::netValueOf(lot, valueMode, trading::GetBaseSecyType(lot.nSecyType, engine.choices()));
            if (lotType == TransType::ShortSale || lotType == TransType::DeliverInShort
                || lotType == TransType::OptionWrite || sale.bIsShortFlag)
                cost = -cost;
            // The sale's quantity is in units after any split since the
            // purchase: the lot's share sold is taken in the same units.
            const long double lotUnits =
                static_cast<long double>(lot.fBuySellQuant) * splitRatio(engine, lot.lProdID, lot.TransDate.date(), saleDay);
            if (lotUnits != 0)
                cost = Currency::fromRaw(trading::roundHalfAway(cost.raw() * (sale.fBuySellQuant / lotUnits)));
            gain = proceeds - cost;
        } else if (const auto start = startPrices.constFind(sale.lProdID); start != startPrices.cend()) {
            // The start price is per unit held at the opening month end.
            const long double unitsAtStart =
                quantity / splitRatio(engine, sale.lProdID, openingMonthEnd, saleDay);
            const long double value =
                static_cast<long double>(start->price.raw()) / Price::Scale * unitsAtStart * start->factor;
            gain = proceeds - Currency::fromRaw(trading::roundHalfAway(value * Currency::Scale));
        } else {
            engine.missingPrices().AddMissingPrice(product->id, product->symbol, openingMonthEnd);
        }
        if (!gain)
            continue;
        if (series != 0)
            values.vAddValue(*gain, PerfValueCode::RealizedGainLoss, series);
        values.vAddValue(*gain, PerfValueCode::RealizedGainLoss, 0);
    }
    return true;
}

PerformanceRun nFirstPerformance(positions::GetPortData& engine, DBase& db, const PerformanceRequest& request,
                                 const TransactionFill& fromTransactions)
{
    PerformanceRun run;
    engine.missingPrices().vClearList();
    const std::vector<positions::Account>& accounts = engine.accounts();
    // Nothing to measure: the report simply has no rows.
    if (accounts.empty())
        return run;

    try {
        const QDate end = engine.end();
        if (!end.isValid())
            throw std::runtime_error("The report period has no end date.");
        run.closingMonthEnd = end == monthEndOf(end) ? end : monthEndBefore(end);

        QList<qint32> ids;
        QDate earliestOpen;
        for (const positions::Account& a : accounts) {
            ids << a.id;
            if (!engine.start().isValid()) {
                if (!a.DateOpen.isValid())
                    throw std::runtime_error("An account of the report has no opening date.");
                if (!earliestOpen.isValid() || a.DateOpen < earliestOpen)
                    earliestOpen = a.DateOpen;
            }
        }
        // Every run starts from the start its set-up was given, so a reload
        // measures the same months.
        const QDate start = engine.start().isValid() ? engine.start() : earliestOpen;
        run.openingMonthEnd = monthEndBefore(start);
        run.reportStart = run.openingMonthEnd.addDays(1);
        run.monthEnds = monthIndex(run.closingMonthEnd) - monthIndex(run.openingMonthEnd) + 1;
        if (run.monthEnds < 1)
            throw std::runtime_error("The report period ends before its first month end.");

        run.values.vInitializePerformance(run.monthEnds, {});
        for (qint32 p = 0; p < run.monthEnds; ++p) {
            run.values.vSetMember(p);
            run.values.vSetDate(midnight(monthEndOf(run.openingMonthEnd.addMonths(p))));
        }
        run.values.vSetMember(0);
        const std::array<qint32, IndexSlotCount> indexes = indexesOf(db, accounts.front().id);
        for (qint32 k = 0; k < IndexSlotCount; ++k)
            run.values.vSetIndexProductId(k, indexes[size_t(k)]);

        const qint32 series = request.withAssets ? BalTypeCount : 1;
        const std::vector<HistoryRow> rows =
            readHistory(db, ids, run.openingMonthEnd, run.closingMonthEnd, request.withAssets);
        if (historyComplete(rows, ids, run.openingMonthEnd, run.monthEnds, series)) {
            fillFromHistory(run.values, rows, run.openingMonthEnd, run.monthEnds);
            if (!engine.LoadTransactions(positions::LotRequest::ClosedLots, run.reportStart, true)) {
                for (const auto& m : engine.takeMessages())
                    run.messages << m.text;
                return run;
            }
            run.fromHistory = true;
        } else {
            run.historyIncomplete = true;
            if (!fromTransactions)
                return run;
            run.messages << QStringLiteral("Missing some or all of the necessary Account History files to compute "
                                           "Performance.  Transaction records will be used.");
            const QString failed = fromTransactions(engine, run.values, run.openingMonthEnd, run.closingMonthEnd);
            if (!failed.isEmpty()) {
                run.messages << runError(failed);
                return run;
            }
        }

        CalcRealizedGainLoss(engine, db, run.values, run.openingMonthEnd, run.closingMonthEnd);
        run.values.CalculatePerformance(request.withAssets, request.netOfFees);
        run.indexes = run.values.nProcessPerformanceIndexes(db);
        if (run.indexes.result == 2)
            run.messages << run.indexes.message;
        run.result = 1;
    } catch (const std::exception& e) {
        run.messages << runError(QString::fromUtf8(e.what()));
        run.result = 0;
    }
    return run;
}

} // namespace tavrell::performance
