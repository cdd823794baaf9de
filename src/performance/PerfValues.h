#pragma once

#include "foundation/Currency.h"
#include "performance/AcctHistValues.h"
#include "positions/MissingPriceList.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace tavrell {
class DBase;
}

namespace tavrell::performance {

/// The value codes of a performance run. Codes 0 to 11 and 16 to 19 are the
/// account history codes (`AccountHistoryValue`) and go to the inner table.
enum class PerfValueCode : int {
    PeriodGain = 20,            ///< gain of the period, money
    PeriodReturn = 22,          ///< return of the period, a fraction (0.05 = 5 %)
    TotalContributions = 25,    ///< money, per series
    TotalWithdrawals = 26,      ///< money (a positive amount), per series
    TotalInterest = 28,         ///< money, per series
    TotalDividends = 29,        ///< money, per series
    TotalFees = 30,             ///< money (a positive amount), per series
    RealizedGainLoss = 31,      ///< money, per series
    TotalCapGainsDist = 32,     ///< money, per series
    TotalCapitalReturns = 33,   ///< money, per series
    StartAccruedIncome = 34,    ///< money, per series
    EndAccruedIncome = 35,      ///< money, per series
    AvgCapitalBase = 36,        ///< money, per series
    GrowthFactor = 37,          ///< product of (1 + period return), per series
    AnnualizedReturn = 38,      ///< percent, per series
    CumulativeReturn = 41,      ///< linked return through the period, percent
    IndexGrowthFactor = 50,     ///< per index slot
    IndexAnnualizedReturn = 51, ///< percent, per index slot
    IndexSymbol = 52,           ///< text, per index slot ("" = no index)
    IndexProductId = 53,        ///< per index slot (0 = none)
    IndexPrice = 54,            ///< price, per index slot and period
    IndexPeriodReturn = 55,     ///< fraction, per index slot and period
    IndexCumulativeReturn = 56, ///< percent, per index slot and period
};

constexpr PerfValueCode perfCode(AccountHistoryValue code)
{
    return PerfValueCode(int(code));
}

/// Up to four comparative indexes per account; the fourth may blend the others.
inline constexpr qint32 IndexSlotCount = 4;

/// What `nProcessPerformanceIndexes` answers: result 0 when the indexes were
/// computed or none is named, 1 when an index product is not found or lacks
/// a price on a period date, 2 after an error, whose text is in `message`.
struct IndexRunResult {
    qint32 result = 0;
    QString message;
    /// Each index product without a price row on a period end, with that
    /// day: the index is not computed, and the run lists what it lacked.
    QList<positions::MissingPrice> missingPrices;
};

/// The values of one performance run: the month-by-month account values (the
/// inner `ahv`), the gain and return of every period, the totals of the run,
/// the linked and annualized returns and up to four comparative indexes.
///
/// Every value is addressed by its code, a series (or index slot) and, for
/// per-period values, the period under the cursor, which this object and the
/// inner table move together. Money (codes 0 to 11, 20, 25 to 36) is exact;
/// returns, factors, targets and percentages are doubles, index prices are
/// prices. A code of the other kind, a series or slot outside the run is
/// ignored on write and reads 0, so readers need not check first.
class PerfValues {
public:
    /// The account's values period by period; read and written directly by the
    /// selectors as well.
    AcctHistValues ahv;

    /// Sizes the run to `periods` periods (at least 1): one series per product
    /// of `productIds`, in their order, or the six BalType series when there
    /// are none. Every value, the per-series totals included, starts at 0.
    void vInitializePerformance(qint32 periods, const QList<qint32>& productIds);
    /// Resizes the per-period values. With `preserve` a run that does not grow
    /// keeps its values; otherwise everything vClearAll clears is cleared. The
    /// inner table keeps its size. Both cursors go to period 0.
    void vSetCount(qint32 periods, bool preserve);

    bool bNextMember();
    bool bPrevMember();
    /// A period of the run, or -1 for the last; anything else leaves both cursors.
    void vSetMember(qint32 period);
    qint32 member() const { return m_cursor; }
    qint32 periodCount() const { return m_periods; }
    /// 0 in account mode.
    qint32 nNumSecys() const { return qint32(m_productIds.size()); }
    qint32 seriesCount() const { return m_series; }

    /// Money codes (0 to 11, 20, 25 to 36).
    void vSetValue(Currency value, PerfValueCode code, qint32 series);
    void vAddValue(Currency value, PerfValueCode code, qint32 series);
    Currency dGetValue(PerfValueCode code, qint32 series) const;

    /// Doubles: targets 16 to 19 (any series of the run), 22, 37, 38, 41 per
    /// series, 50, 51, 55, 56 per index slot.
    void vSetRatio(double value, PerfValueCode code, qint32 n);
    void vAddRatio(double value, PerfValueCode code, qint32 n);
    double dGetRatio(PerfValueCode code, qint32 n) const;

    void vSetIndexSymbol(qint32 slot, const QString& symbol);
    QString sGetIndexSymbol(qint32 slot) const;
    void vSetIndexProductId(qint32 slot, qint32 productId);
    qint32 indexProductId(qint32 slot) const;
    /// The index price of the period under the cursor.
    void vSetIndexPrice(qint32 slot, Price price);
    Price indexPrice(qint32 slot) const;
    /// False for a slot without an index and for one whose returns could not
    /// be computed (a product or a price missing): its returns are not figures
    /// to show, whatever they read.
    bool indexComputed(qint32 slot) const;

    /// The capital base of the period under the cursor (start value plus the
    /// weighted flows) as the last calculation used it.
    Currency capitalBase(qint32 series) const;

    void vSetDate(const QDateTime& date) { ahv.vSetDate(date); }
    QDateTime sGetDate() const { return ahv.sGetDate(); }
    bool sGetAssetsFlag() const { return m_assetClasses; }
    bool sGetFeesFlag() const { return m_net; }

    /// Clears the per-period values, the index values and the inner table;
    /// the per-series totals keep theirs. Both cursors to period 0.
    void vClearAll();

    AcctHistValues& ahvGetAHVClass() { return ahv; }

    /// Time-weighted returns of the whole account (and with `assetClasses` the
    /// five class series; every series in security mode): Modified Dietz over
    /// each period's capital base, net of fees with `net`, linked, the
    /// cumulative return per period, the totals, the average capital base and
    /// the annualized return. It recomputes everything it writes from the
    /// period values, so it may run any number of times with the same result.
    void CalculatePerformance(bool assetClasses, bool net);
    /// The same per security, on the market value alone over the capital base
    /// the selector left in cap_base_correction (its absolute value), totals
    /// untouched, annualized from the date of period 0 itself. Answers the
    /// error's text when the annualized return is out of range.
    std::optional<QString> CalculatePerformanceBySecurity(bool assetClasses, bool net);
    /// Prices, returns and growth of the comparative indexes named in the
    /// index product ids, over the run's period dates. Leaves both cursors on
    /// period 0.
    IndexRunResult nProcessPerformanceIndexes(DBase& db);

    /// The product of security series `series`; throws std::out_of_range
    /// outside 0 to nNumSecys() - 1 (always in account mode).
    qint32 GetProductID(qint32 series) const;

private:
    struct IndexSlot {
        double growthFactor = 0;
        double annualizedReturn = 0;
        QString symbol;
        qint32 productId = 0;
        bool computed = false;
    };
    struct PeriodSeries {
        Currency gain;
        Currency capitalBase;
        double periodReturn = 0;
        double cumulativeReturn = 0;
    };
    struct PeriodIndex {
        Price price;
        double periodReturn = 0;
        double cumulativeReturn = 0;
    };
    struct SeriesTotals {
        std::array<Currency, 12> money{}; ///< codes 25 to 36 (27 unused)
        double growthFactor = 0;
        double annualizedReturn = 0;
    };

    bool validSeries(qint32 series) const { return series >= 0 && series < m_series; }
    PeriodSeries& at(qint32 period, qint32 series) { return m_periodSeries[size_t(period) * size_t(m_series) + size_t(series)]; }
    PeriodIndex& indexAt(qint32 period, qint32 slot) { return m_periodIndexes[size_t(period) * IndexSlotCount + size_t(slot)]; }
    Currency* money(PerfValueCode code, qint32 series);
    double* ratio(PerfValueCode code, qint32 n);
    QDate periodDate(qint32 period);
    void moveCursors(qint32 period);

    qint32 m_periods = 1;
    qint32 m_series = BalTypeCount;
    qint32 m_cursor = 0;
    std::vector<qint32> m_productIds;
    bool m_assetClasses = false;
    bool m_net = false;
    std::vector<PeriodSeries> m_periodSeries = std::vector<PeriodSeries>(size_t(BalTypeCount));
    std::vector<PeriodIndex> m_periodIndexes = std::vector<PeriodIndex>(size_t(IndexSlotCount));
    std::vector<SeriesTotals> m_totals = std::vector<SeriesTotals>(size_t(BalTypeCount));
    std::array<IndexSlot, IndexSlotCount> m_indexes{};
};

/// The annualized return in percent of a growth factor over the inclusive
/// days `from` to `to`: 0 for a factor of 0 or below, and 0 when the rate
/// would be out of a double's range.
double AnnualizedPercent(double growthFactor, const QDate& from, const QDate& to);

/// `sum` divided by `count` (above 0), rounded half away from zero as every
/// amount of the program is: the average of amounts.
Currency dividedByCount(Currency sum, qint64 count);

} // namespace tavrell::performance
