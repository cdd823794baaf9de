/*
 * Keeps performance figures by period and series and derives returns, growth factors and
 * annualized rates from them. Account history amounts and targets are stored in `ahv`, the other
 * figures in the class's own arrays, and one cursor selects the period in both. A caller
 * initializes the object, fills in the periods and then runs a calculation, which leaves the
 * cursor on period 0. Period 0 supplies the opening values, so returns begin with period 1. The
 * comparative indexes follow the same pattern, with prices read from the database.
 */
#include "performance/PerfValues.h"

#include "foundation/DBase.h"
#include "foundation/SqlDialect.h"
#include "trading/PortfolioCodes.h"

#include <QHash>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace tavrell::performance {

namespace {

using V = AccountHistoryValue;
using C = PerfValueCode;

// Beyond this exponent e^x is no longer a double: the rate means nothing.
constexpr double ExponentLimit = 709.78;
// Prices and weights below this are taken as none.
constexpr double NegligibleAmount = 0.00001;

// Codes in this range are cast straight to AccountHistoryValue, so both enums must use the same
// numbers here.
bool isHistoryMoney(int code)
{
    return code >= 0 && code < AmountCodeCount;
}

// Relies on the target codes having consecutive numbers.
bool isTarget(int code)
{
    return code >= int(V::AssetClassTarget1) && code <= int(V::AssetClassTarget4);
}

bool validSlot(qint32 slot)
{
    return slot >= 0 && slot < IndexSlotCount;
}

// Takes the earlier result in percent and the new return as a fraction: 10 percent followed by
// 0.05 gives (1.1 x 1.05 - 1) x 100 = 15.5.
double linkedPercent(double previousPercent, double periodReturn)
{
    return ((previousPercent / 100 + 1) * (1 + periodReturn) - 1) * 100;
}

} // namespace

double AnnualizedPercent(double growthFactor, const QDate& from, const QDate& to)
{
    // Written as a negation so that NaN is refused together with zero and negative factors, which
    // have no finite logarithm.
    if (!(growthFactor > 0))
        return 0;
    // A growth factor of 1.21 over a year fraction of 2 gives 10 percent a year. The comparison
    // with the limit is also false for NaN, so that case answers 0 too.
    const double x = std::log(growthFactor) / trading::YearFraction(from, to, true);
    return x < ExponentLimit ? (std::exp(x) - 1) * 100 : 0;
}

void PerfValues::vInitializePerformance(qint32 periods, const QList<qint32>& productIds)
{
    // Without products there is one series per balance type; with products there is one per id, in
    // the order of the list.
    m_productIds.assign(productIds.begin(), productIds.end());
    m_series = m_productIds.empty() ? BalTypeCount : qint32(m_productIds.size());
    m_periods = 0;
    m_periodSeries.clear();
    // The series count must be known by now, because it sets the size of the period table.
    vSetCount(periods, false);
    m_totals.assign(size_t(m_series), SeriesTotals{});
    ahv = AcctHistValues();
    // The history is replaced only after vSetCount, which still works on the old one. Both sides
    // get at least one period.
    ahv.vInitializeAccountHistory(std::max<qint32>(periods, 1), nNumSecys());
}

void PerfValues::vSetCount(qint32 periods, bool preserve)
{
    periods = std::max<qint32>(periods, 1);
    // Values survive only when the count stays the same or shrinks; growing clears everything even
    // if `preserve` is set.
    const bool keep = preserve && periods <= m_periods;
    m_periods = periods;
    m_periodSeries.resize(size_t(periods) * size_t(m_series));
    m_periodIndexes.resize(size_t(periods) * IndexSlotCount);
    if (keep) {
        m_cursor = 0;
        ahv.vSetMember(0);
    } else {
        vClearAll();
    }
}

void PerfValues::moveCursors(qint32 period)
{
    // The own cursor and the one inside `ahv` must move together, or amounts and returns would
    // come from different periods.
    m_cursor = period;
    ahv.vSetMember(period);
}

bool PerfValues::bNextMember()
{
    // At the last period the cursor stays where it is, so a loop handles the current period first
    // and then calls this.
    if (m_cursor + 1 >= m_periods)
        return false;
    moveCursors(m_cursor + 1);
    return true;
}

bool PerfValues::bPrevMember()
{
    if (m_cursor <= 0)
        return false;
    moveCursors(m_cursor - 1);
    return true;
}

void PerfValues::vSetMember(qint32 period)
{
    // -1 selects the last period. Any other number out of range is ignored and the cursor does not
    // move.
    if (period == -1)
        moveCursors(m_periods - 1);
    else if (period >= 0 && period < m_periods)
        moveCursors(period);
}

// Finds where an amount outside the account history is stored. A null answer means an unknown code
// or series: the setters then do nothing and the getter answers zero.
Currency* PerfValues::money(PerfValueCode code, qint32 series)
{
    const int c = int(code);
    if (!validSeries(series))
        return nullptr;
    if (code == C::PeriodGain)
        return &at(m_cursor, series).gain;
    // The totals sit in an array indexed by the code's distance from TotalContributions. Code 27
    // is refused here, so it reads as zero and cannot be written.
    if (c >= int(C::TotalContributions) && c <= int(C::AvgCapitalBase) && c != 27)
        return &m_totals[size_t(series)].money[size_t(c - int(C::TotalContributions))];
    return nullptr;
}

// `n` is a series for the first four codes and an index slot for the four index codes. The period
// and cumulative returns are those of the cursor's period; growth factors and annualized returns
// cover the whole run.
double* PerfValues::ratio(PerfValueCode code, qint32 n)
{
    switch (code) {
    case C::PeriodReturn: return validSeries(n) ? &at(m_cursor, n).periodReturn : nullptr;
    case C::CumulativeReturn: return validSeries(n) ? &at(m_cursor, n).cumulativeReturn : nullptr;
    case C::GrowthFactor: return validSeries(n) ? &m_totals[size_t(n)].growthFactor : nullptr;
    case C::AnnualizedReturn: return validSeries(n) ? &m_totals[size_t(n)].annualizedReturn : nullptr;
    case C::IndexGrowthFactor: return validSlot(n) ? &m_indexes[size_t(n)].growthFactor : nullptr;
    case C::IndexAnnualizedReturn: return validSlot(n) ? &m_indexes[size_t(n)].annualizedReturn : nullptr;
    case C::IndexPeriodReturn: return validSlot(n) ? &indexAt(m_cursor, n).periodReturn : nullptr;
    case C::IndexCumulativeReturn: return validSlot(n) ? &indexAt(m_cursor, n).cumulativeReturn : nullptr;
    default: return nullptr;
    }
}

// Money codes of the account history go to `ahv` at its current period, the others through
// money(). An invalid series is ignored without an error.
void PerfValues::vSetValue(Currency value, PerfValueCode code, qint32 series)
{
    if (isHistoryMoney(int(code))) {
        if (validSeries(series))
            ahv.vSetValue(value, AccountHistoryValue(int(code)), series);
    } else if (Currency* m = money(code, series)) {
        *m = value;
    }
}

void PerfValues::vAddValue(Currency value, PerfValueCode code, qint32 series)
{
    if (isHistoryMoney(int(code))) {
        if (validSeries(series))
            ahv.vAddValue(value, AccountHistoryValue(int(code)), series);
    } else if (Currency* m = money(code, series)) {
        *m += value;
    }
}

Currency PerfValues::dGetValue(PerfValueCode code, qint32 series) const
{
    // The cast only allows money() to be reused from a const method; nothing is written through
    // the pointer.
    auto* self = const_cast<PerfValues*>(this);
    if (isHistoryMoney(int(code)))
        return validSeries(series) ? ahv.dGetValue(AccountHistoryValue(int(code)), series) : Currency();
    const Currency* m = self->money(code, series);
    return m ? *m : Currency();
}

void PerfValues::vSetRatio(double value, PerfValueCode code, qint32 n)
{
    // Targets are ratios too, but they are kept in `ahv`, so they are sorted out before ratio() is
    // asked.
    if (isTarget(int(code))) {
        if (validSeries(n))
            ahv.vSetTarget(value, AccountHistoryValue(int(code)), n);
    } else if (double* r = ratio(code, n)) {
        *r = value;
    }
}

void PerfValues::vAddRatio(double value, PerfValueCode code, qint32 n)
{
    if (isTarget(int(code))) {
        if (validSeries(n))
            ahv.vAddTarget(value, AccountHistoryValue(int(code)), n);
    } else if (double* r = ratio(code, n)) {
        *r += value;
    }
}

double PerfValues::dGetRatio(PerfValueCode code, qint32 n) const
{
    if (isTarget(int(code)))
        return validSeries(n) ? ahv.dGetTarget(AccountHistoryValue(int(code)), n) : 0;
    const double* r = const_cast<PerfValues*>(this)->ratio(code, n);
    return r ? *r : 0;
}

// nProcessPerformanceIndexes clears the symbols and reads them again from table products, so a
// symbol set here lasts only until that run.
void PerfValues::vSetIndexSymbol(qint32 slot, const QString& symbol)
{
    if (validSlot(slot))
        m_indexes[size_t(slot)].symbol = symbol;
}

QString PerfValues::sGetIndexSymbol(qint32 slot) const
{
    return validSlot(slot) ? m_indexes[size_t(slot)].symbol : QString();
}

// Product id 0 marks an unused slot, which the index run skips.
void PerfValues::vSetIndexProductId(qint32 slot, qint32 productId)
{
    if (validSlot(slot))
        m_indexes[size_t(slot)].productId = productId;
}

qint32 PerfValues::indexProductId(qint32 slot) const
{
    return validSlot(slot) ? m_indexes[size_t(slot)].productId : 0;
}

void PerfValues::vSetIndexPrice(qint32 slot, Price price)
{
    // The price belongs to the cursor's period, so the cursor has to be placed first.
    if (validSlot(slot))
        indexAt(m_cursor, slot).price = price;
}

Price PerfValues::indexPrice(qint32 slot) const
{
    return validSlot(slot) ? const_cast<PerfValues*>(this)->indexAt(m_cursor, slot).price : Price();
}

// True after an index run that found a price for every period; for a blend, a price for every
// period of each component used.
bool PerfValues::indexComputed(qint32 slot) const
{
    return validSlot(slot) && m_indexes[size_t(slot)].computed;
}

Currency PerfValues::capitalBase(qint32 series) const
{
    return validSeries(series) ? const_cast<PerfValues*>(this)->at(m_cursor, series).capitalBase : Currency();
}

// The index slots go back to their defaults as well, product ids included, so these must be set
// again after a clear.
void PerfValues::vClearAll()
{
    std::fill(m_periodSeries.begin(), m_periodSeries.end(), PeriodSeries{});
    std::fill(m_periodIndexes.begin(), m_periodIndexes.end(), PeriodIndex{});
    m_indexes.fill(IndexSlot{});
    ahv.vClearAll();
    m_cursor = 0;
}

// Unlike the other accessors this one throws on a bad series. Without a product list every series
// is bad.
qint32 PerfValues::GetProductID(qint32 series) const
{
    if (series < 0 || size_t(series) >= m_productIds.size())
        throw std::out_of_range("no security series " + std::to_string(series));
    return m_productIds[size_t(series)];
}

// Moves only the cursor inside `ahv`. Whoever calls this must bring both cursors together again
// with moveCursors.
QDate PerfValues::periodDate(qint32 period)
{
    ahv.vSetMember(period);
    return ahv.sGetDate().date();
}

void PerfValues::CalculatePerformance(bool assetClasses, bool net)
{
    m_assetClasses = assetClasses;
    m_net = net;
    // Securities take precedence over asset classes. With neither, only series 0 is calculated and
    // the other series keep what they had.
    const qint32 lastSeries = nNumSecys() != 0 ? nNumSecys() - 1 : (assetClasses ? BalTypeCount - 1 : 0);
    // The opening value stands at the end of its day, so the time measured begins a day later: an
    // opening on 31 December counts from 1 January.
    const QDate firstDay = periodDate(0).addDays(1);
    const QDate lastDay = periodDate(m_periods - 1);
    auto get = [this](V code, qint32 s) { return ahv.dGetValue(code, s); };

    for (qint32 s = 0; s <= lastSeries; ++s) {
        // Everything below is derived afresh from the period values, so a
        // second run gives the same figures instead of counting twice.
        SeriesTotals& totals = m_totals[size_t(s)];
        auto total = [&totals](C code) -> Currency& { return totals.money[size_t(int(code) - int(C::TotalContributions))]; };
        for (C code : {C::TotalContributions, C::TotalWithdrawals, C::TotalInterest, C::TotalDividends,
                       C::TotalFees, C::AvgCapitalBase})
            total(code) = Currency();
        // Growth is a running product and therefore starts at 1, while the cumulative percentage
        // starts at 0.
        totals.growthFactor = 1;
        at(0, s).cumulativeReturn = 0;

        for (qint32 i = 1; i < m_periods; ++i) {
            // The end of the period before is this period's start, so `ahv` is moved back one
            // period and then forward again. The flows are read after the second move.
            ahv.vSetMember(i - 1);
            const Currency start = get(V::MarketValue, s) + get(V::CashBalance, s);
            ahv.vSetMember(i);
            const Currency end = get(V::MarketValue, s) + get(V::CashBalance, s);
            const Currency contributions = get(V::Contributions, s);
            const Currency withdrawals = get(V::Withdrawals, s);
            const Currency fees = get(V::Fees, s);
            total(C::TotalContributions) += contributions;
            total(C::TotalWithdrawals) += withdrawals;
            total(C::TotalInterest) += get(V::Interest, s);
            total(C::TotalDividends) += get(V::Dividends, s);
            total(C::TotalFees) += fees;

            PeriodSeries& period = at(i, s);
            // The correction is added to the starting value. A start of 1,000 with a correction of
            // 100 gives a base of 1,100.
            period.capitalBase = get(V::CapBaseCorrection, s) + start;
            total(C::AvgCapitalBase) += period.capitalBase;
            // Money put in or taken out is not performance. With a start of 1,000, an end of 1,150
            // and a contribution of 100, the gain is 50.
            period.gain = (end - start) + withdrawals - contributions;
            // A gross figure gets the fees back: with fees of 5 the gain of 50 becomes 55, and on
            // a base of 1,100 the return is 0.05.
            if (!net)
                period.gain += fees;
            // A base of zero gives a return of 0 and avoids the division; the gain itself is kept.
            period.periodReturn =
                period.capitalBase.isZero() ? 0 : period.gain.toDouble() / period.capitalBase.toDouble();
            totals.growthFactor *= 1 + period.periodReturn;
            // Builds on the cumulative return of the period before, so the periods must be handled
            // in ascending order.
            period.cumulativeReturn = linkedPercent(at(i - 1, s).cumulativeReturn, period.periodReturn);
        }
        // There is one return fewer than there are periods: 13 month ends give 12 capital bases to
        // average.
        if (m_periods > 1)
            total(C::AvgCapitalBase) = dividedByCount(total(C::AvgCapitalBase), m_periods - 1);
        totals.annualizedReturn = AnnualizedPercent(totals.growthFactor, firstDay, lastDay);
    }
    // The loop moved only the cursor inside `ahv`, so both are set to period 0 here.
    moveCursors(0);
}

// Differs from CalculatePerformance in leaving out cash and in setting neither cumulative returns
// nor flow totals. A rate that is not finite is reported as "Overflow", but the remaining
// securities are still calculated.
std::optional<QString> PerfValues::CalculatePerformanceBySecurity(bool assetClasses, bool net)
{
    m_assetClasses = assetClasses;
    m_net = net;
    const QDate firstDay = periodDate(0);
    const QDate lastDay = periodDate(m_periods - 1);
    std::optional<QString> failure;
    for (qint32 s = 0; s < nNumSecys(); ++s) {
        SeriesTotals& totals = m_totals[size_t(s)];
        totals.growthFactor = 1;
        for (qint32 i = 1; i < m_periods; ++i) {
            ahv.vSetMember(i - 1);
            const Currency start = ahv.dGetValue(V::MarketValue, s);
            ahv.vSetMember(i);
            PeriodSeries& period = at(i, s);
            period.gain = (ahv.dGetValue(V::MarketValue, s) - start) + ahv.dGetValue(V::Withdrawals, s)
                - ahv.dGetValue(V::Contributions, s);
            if (!net)
                period.gain += ahv.dGetValue(V::Fees, s);
            // The selector has put the whole capital base here; a short
            // position's is negative, and its gain is measured on its size.
            period.capitalBase = ahv.dGetValue(V::CapBaseCorrection, s);
            // A base of -1,000 and a gain of 50 give 0.05, not -0.05.
            period.periodReturn = period.capitalBase.isZero()
                ? 0 : period.gain.toDouble() / std::abs(period.capitalBase.toDouble());
            totals.growthFactor *= 1 + period.periodReturn;
        }
        totals.annualizedReturn = 0;
        // A growth factor of zero or less has no usable logarithm; the rate stays 0 and this is
        // not reported as a failure.
        if (totals.growthFactor > 0 && firstDay <= lastDay) {
            const double rate =
                std::exp(std::log(totals.growthFactor) / trading::YearFraction(firstDay, lastDay, true));
            if (std::isfinite(rate))
                totals.annualizedReturn = (rate - 1) * 100;
            else if (!failure)
                failure = QStringLiteral("Overflow");
        }
    }
    moveCursors(0);
    return failure;
}

// Answers 0 when no product is named or all needed prices were found, 1 when no slot can be priced
// or a price is missing, and 2 with a message after a database error.
IndexRunResult PerfValues::nProcessPerformanceIndexes(DBase& db)
{
    IndexRunResult outcome;
    // Every way out goes through here, because periodDate leaves the cursor inside `ahv` on some
    // other period.
    const auto finish = [&](qint32 result) {
        moveCursors(0);
        outcome.result = result;
        return outcome;
    };
    // Cleared before the first return, so that no slot keeps a symbol or a computed mark from an
    // earlier run.
    for (IndexSlot& slot : m_indexes) {
        slot.symbol.clear();
        slot.computed = false;
    }
    QList<qint32> named;
    for (const IndexSlot& slot : m_indexes)
        if (slot.productId != 0 && !named.contains(slot.productId))
            named << slot.productId;
    if (named.isEmpty())
        return finish(0);

    try {
        const auto bound = [](const QList<qint32>& ids) {
            QVariantList params;
            for (qint32 id : ids)
                params << id;
            return params;
        };
        // Several slots may name the same product, so each row is compared with all of them.
        db.readRows(QStringLiteral("SELECT id, symbol FROM products WHERE id IN (%1)").arg(SqlDialect::boundMarks(named.size())),
                    bound(named), [&](QSqlQuery& q) {
                        while (q.next())
                            for (IndexSlot& slot : m_indexes)
                                if (slot.productId == q.value(0).toInt())
                                    slot.symbol = q.value(1).toString();
                    });

        // The last slot is the only one that can be a blend, and it is recognised by its symbol,
        // letter case included.
        constexpr qint32 BlendSlot = IndexSlotCount - 1;
        const bool blend = m_indexes[BlendSlot].symbol.contains(QStringLiteral("BLEND"));
        // The slots priced from table price: with a blend, its three
        // components; else every slot whose product was found.
        std::vector<qint32> priced;
        for (qint32 s = 0; s < (blend ? BlendSlot : IndexSlotCount); ++s)
            if (!m_indexes[size_t(s)].symbol.isEmpty())
                priced.push_back(s);
        if (priced.empty())
            return finish(1);

        // Two periods can end on the same day, so a day leads to a list of periods and one price
        // row serves them all.
        QHash<QDate, QList<qint32>> periodsOfDay;
        for (qint32 p = 0; p < m_periods; ++p)
            periodsOfDay[periodDate(p)] << p;
        QList<qint32> pricedIds;
        for (qint32 s : priced)
            if (!pricedIds.contains(m_indexes[size_t(s)].productId))
                pricedIds << m_indexes[size_t(s)].productId;
        QVariantList params = bound(pricedIds);
        // The upper bound is the midnight after the last period end and is excluded, so a price
        // saved with a time on that day still counts. The periods must run from the earliest to
        // the latest date.
        params << QDateTime(periodDate(0), QTime(0, 0)) << QDateTime(periodDate(m_periods - 1).addDays(1), QTime(0, 0));
        // Whether a price was found is kept apart from the price, because a price left by an
        // earlier run or a stored 0 could not tell a missing row.
        std::vector<bool> found(size_t(m_periods) * IndexSlotCount, false);
        db.readRows(QStringLiteral("SELECT prod_id, price, price_date FROM price WHERE prod_id IN (%1) "
                                   "AND price_date >= ? AND price_date < ? ORDER BY price_date, id")
                        .arg(SqlDialect::boundMarks(pricedIds.size())),
                    params, [&](QSqlQuery& q) {
                        while (q.next()) {
                            // Rows of days between the period ends are not
                            // period prices; on one day the later row wins.
                            const auto day = periodsOfDay.constFind(SqlDialect::dateFromStorage(q.value(2)).date());
                            if (day == periodsOfDay.cend())
                                continue;
                            const qint32 product = q.value(0).toInt();
                            const Price price = SqlDialect::fromStorage(q.value(1), ColumnType::Price).value<Price>();
                            for (qint32 s : priced) {
                                if (m_indexes[size_t(s)].productId != product)
                                    continue;
                                for (qint32 p : *day) {
                                    indexAt(p, s).price = price;
                                    found[size_t(p) * IndexSlotCount + size_t(s)] = true;
                                }
                            }
                        }
                    });

        bool complete = true;
        for (qint32 s : priced) {
            bool all = true;
            const IndexSlot& slot = m_indexes[size_t(s)];
            for (qint32 p = 0; p < m_periods; ++p) {
                if (found[size_t(p) * IndexSlotCount + size_t(s)])
                    continue;
                all = false;
                const positions::MissingPrice missing{slot.productId, slot.symbol, periodDate(p)};
                // A product used in two slots, or two periods on the same day, would otherwise
                // list the same missing price twice.
                if (!outcome.missingPrices.contains(missing))
                    outcome.missingPrices << missing;
            }
            m_indexes[size_t(s)].computed = all;
            complete = complete && all;
        }
        // The blend has no price of its own and counts as computed only when all its components
        // do.
        if (blend)
            m_indexes[BlendSlot].computed = complete;

        const std::array<double, 3> targets{ahv.dGetTarget(V::AssetClassTarget1, 0),
                                            ahv.dGetTarget(V::AssetClassTarget2, 0),
                                            ahv.dGetTarget(V::AssetClassTarget3, 0)};
        double weight = 0;
        if (blend) {
            // Only components whose product was found count, so their shares are scaled up to the
            // whole. Targets of 50 and 30 without a third component give a weight of 80.
            for (qint32 s : priced)
                weight += targets[size_t(s)];
            // Without usable targets a weight of 1 avoids a division by zero.
            if (!(weight > NegligibleAmount))
                weight = 1;
        }

        const QDate firstDay = periodDate(0).addDays(1);
        const QDate lastDay = periodDate(m_periods - 1);
        // The blend must come last: it reads the period returns that this loop has already stored
        // for its components.
        for (qint32 s = 0; s < IndexSlotCount; ++s) {
            IndexSlot& slot = m_indexes[size_t(s)];
            if (!slot.computed)
                continue;
            slot.growthFactor = 1;
            indexAt(0, s).periodReturn = 0;
            indexAt(0, s).cumulativeReturn = 0;
            for (qint32 r = 1; r < m_periods; ++r) {
                double periodReturn = 0;
                if (blend && s == BlendSlot) {
                    // With targets of 50 and 30 and returns of 0.04 and 0.02, the blend gets 0.04
                    // x 50 / 80 + 0.02 x 30 / 80 = 0.0325.
                    for (qint32 component : priced)
                        periodReturn += indexAt(r, component).periodReturn * targets[size_t(component)] / weight;
                } else {
                    // A price going from 100 to 103 gives a period return of 0.03.
                    const double now = indexAt(r, s).price.toDouble();
                    const double before = indexAt(r - 1, s).price.toDouble();
                    // No price to grow from: the period adds nothing rather
                    // than failing every index of the account.
                    if (now > NegligibleAmount && before > NegligibleAmount)
                        periodReturn = (now - before) / before;
                }
                indexAt(r, s).periodReturn = periodReturn;
                slot.growthFactor *= 1 + periodReturn;
                indexAt(r, s).cumulativeReturn = linkedPercent(indexAt(r - 1, s).cumulativeReturn, periodReturn);
            }
            slot.annualizedReturn = AnnualizedPercent(slot.growthFactor, firstDay, lastDay);
        }
        return finish(complete ? 0 : 1);
    } catch (const DbError& e) {
        // Both queries come before any slot is marked as computed, so after a database error no
        // slot is.
        outcome.message = QStringLiteral("An error has occurred while calculating performance on the account's "
                                         "Comparative Indexes.\n(%1)").arg(e.text());
        return finish(2);
    }
}

// Divides with half a unit rounded away from zero, in whole raw units so that no floating point
// error enters. `count` must be above 0.
Currency dividedByCount(Currency sum, qint64 count)
{
    const qint64 raw = sum.raw();
    const qint64 half = count / 2;
    // A raw sum of 7 over 2 gives (7 + 1) / 2 = 4. A negative sum is turned positive first, so -7
    // gives -4, because integer division cuts towards zero.
    return Currency::fromRaw(raw >= 0 ? (raw + half) / count : -((-raw + half) / count));
}

} // namespace tavrell::performance
