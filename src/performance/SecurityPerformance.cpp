#include "performance/SecurityPerformance.h"

#include "catalog/RptContainer.h"
#include "foundation/DateText.h"
#include "foundation/DbError.h"
#include "performance/FlowWeighting.h"
#include "performance/HistoryReportRows.h"
#include "performance/PerformanceFromTransactions.h"
#include "performance/RealizedGains.h"
#include "positions/GetPortData.h"
#include "positions/TaxLotRows.h"
#include "trading/PortfolioLookups.h"

#include <cmath>
#include <stdexcept>

namespace tavrell::performance {

namespace {

using V = AccountHistoryValue;
using trading::TransType;

/// The first month's flows start here; only the trades of the opening month
/// end itself are counted in it.
const QDate SecurityFlowsFrom(1900, 1, 1);

/// Whether a trade of `type` moves a security's flows or income: opening and
/// closing trades but option exercises and assignments, capital returns,
/// capital gains distributions and income. Fees, expenses, funds, taxes and
/// the program's own types belong to no security.
bool isSecurityFlow(TransType type)
{
    switch (type) {
    case TransType::OptionExercise:
    case TransType::OptionAssignment:
    case TransType::DeliverInToStreet:
    case TransType::DeliverOutFromStreet:
        return false;
    case TransType::CapitalReturn:
    case TransType::CapGainsDist:
    case TransType::DividendIncome:
    case TransType::DividendShort:
    case TransType::InterestIncome:
    case TransType::InterestShort:
        return true;
    default:
        return trading::IsOpeningTrans(type) || trading::IsClosingTrans(type);
    }
}

qint32 monthNumber(const QDate& day)
{
    return day.year() * 12 + day.month();
}

QString securityRunError(const QString& reason)
{
    return QStringLiteral("An error has occurred in nFirstPerformanceBySecy.\n(%1)").arg(reason);
}

/// Gives the engine its lots as loaded and the prices of its set-up back
/// however the run ends.
class SetUpRestorer {
public:
    explicit SetUpRestorer(positions::GetPortData& engine)
        : m_engine(engine)
        , m_endIsToday(engine.endIsToday())
    {
    }
    ~SetUpRestorer()
    {
        if (!m_done)
            restore();
    }
    QString restore()
    {
        m_done = true;
        m_engine.RestoreLots();
        return RestoreSetUpPrices(m_engine, m_endIsToday);
    }

private:
    positions::GetPortData& m_engine;
    bool m_endIsToday = false;
    bool m_done = false;
};

/// Values one period of the run at the cursor of `values`: the flows of the
/// trades dated from `firstDay` (and from the opening month end) to
/// `monthEnd` and the opening lots held at `monthEnd`.
void valueSecurityMonth(positions::GetPortData& engine, PerfValues& values, const QDate& openingMonthEnd,
                        const QDate& firstDay, const QDate& monthEnd, qint32 period)
{
    const std::vector<positions::Product>& products = engine.products();
    const bool lastPeriod = period == values.periodCount() - 1;
    for (qint32 i = 0; i < engine.lotCount(); ++i) {
        const positions::LoadedLot& loaded = engine.compactLot(i);
        const QDate day = loaded.TransDate.date();
        if (day > monthEnd)
            continue;
        const TransType type = TransType(loaded.nTypeOfTrans);
        if (!isSecurityFlow(type))
            continue;
        if (loaded.nProdIndex < 0 || size_t(loaded.nProdIndex) >= products.size())
            throw std::runtime_error(QStringLiteral("The product %1 of trade %2 is not loaded.")
                                         .arg(loaded.lProdID)
                                         .arg(loaded.lPurchaseID)
                                         .toStdString());
        const positions::Product& product = products[size_t(loaded.nProdIndex)];
        if (IsCashLikeProduct(product.symbol))
            continue;
        const qint32 s = loaded.nProdIndex;
        // Signed and positioned on a copy: the engine's lots stay as loaded.
        trading::Transaction t = engine.workingLot(i);
        if (type == TransType::ShortSale || type == TransType::DeliverInShort || type == TransType::OptionWrite) {
            t.fBuySellQuant = std::abs(t.fBuySellQuant);
            t.fQuanOnHand = std::abs(t.fQuanOnHand);
        }
        if (day >= openingMonthEnd)
            CalcContribWithdrawal(t, values.ahv, firstDay, monthEnd, s);
        if (!trading::IsOpeningTrans(type))
            continue;

        engine.CalcLotPosition(t, positions::LotPositionMode::Full, monthEnd);
        const MonthEndValue value = CalcMonthEndValue(
            t, monthEnd, product, trading::GetBaseSecyType(product.prod_cat_sectype, engine.choices()));
        if (value.failed())
            throw std::runtime_error(value.error.toStdString());
        if (value.priceMissing())
            engine.missingPrices().AddMissingPrice(product.id, product.symbol, monthEnd);
        values.vAddValue(value.marketValue + value.accruedIncome, perfCode(V::MarketValue), s);
        values.vAddValue(value.accruedIncome, perfCode(V::AccruedInterest), s);
        if (period == 0)
            values.vAddValue(value.accruedIncome, PerfValueCode::StartAccruedIncome, s);
        if (lastPeriod)
            values.vAddValue(value.accruedIncome, PerfValueCode::EndAccruedIncome, s);
    }
}

/// The totals of every security over all periods, the capital base of each
/// period after the first (its start value plus the weighted flows, into
/// the capital-base correction) and their average.
void sumSecurityTotals(PerfValues& values)
{
    struct Total {
        V period;
        PerfValueCode total;
    };
    const Total totals[] = {
        {V::Contributions, PerfValueCode::TotalContributions}, {V::Withdrawals, PerfValueCode::TotalWithdrawals},
        {V::Fees, PerfValueCode::TotalFees},                   {V::Interest, PerfValueCode::TotalInterest},
        {V::Dividends, PerfValueCode::TotalDividends},         {V::CapitalGains, PerfValueCode::TotalCapGainsDist},
        {V::CapitalReturns, PerfValueCode::TotalCapitalReturns},
    };
    const qint32 periods = values.periodCount();
    for (qint32 s = 0; s < values.nNumSecys(); ++s) {
        Currency previousValue;
        Currency baseSum;
        for (qint32 m = 0; m < periods; ++m) {
            values.vSetMember(m);
            for (const Total& t : totals)
                values.vAddValue(values.dGetValue(perfCode(t.period), s), t.total, s);
            if (m > 0) {
                const Currency base = values.dGetValue(perfCode(V::CapBaseCorrection), s) + previousValue;
                values.vSetValue(base, perfCode(V::CapBaseCorrection), s);
                baseSum += base;
            }
            previousValue = values.dGetValue(perfCode(V::MarketValue), s);
        }
        if (periods > 1)
            baseSum = dividedByCount(baseSum, periods - 1);
        values.vSetValue(baseSum, PerfValueCode::AvgCapitalBase, s);
    }
    values.vSetMember(0);
}

} // namespace

SecurityPerformanceRun nFirstPerformanceBySecy(positions::GetPortData& engine, DBase& db,
                                               const PerformanceRequest& request)
{
    SecurityPerformanceRun run;
    engine.missingPrices().vClearList();
    // Nothing to measure: the report simply has no rows.
    if (engine.accounts().empty())
        return run;

    try {
        const QDate today = QDate::currentDate();
        run.end = engine.end();
        if (!run.end.isValid())
            throw std::runtime_error("The report period has no end date.");
        // Days still to come have no prices: the last period ends today,
        // valued at the current prices, and the user is told.
        if (run.end > today) {
            run.messages << QStringLiteral("The report period ends on %1, after today. The performance is "
                                           "measured up to today, %2.")
                                .arg(FormatShortDate(run.end), FormatShortDate(today));
            run.end = today;
        }
        run.askedStart = engine.start();
        if (!run.askedStart.isValid()) {
            for (const positions::Account& a : engine.accounts()) {
                if (!a.DateOpen.isValid())
                    throw std::runtime_error("An account of the report has no opening date.");
                if (!run.askedStart.isValid() || a.DateOpen < run.askedStart)
                    run.askedStart = a.DateOpen;
            }
        }
        run.openingMonthEnd = QDate(run.askedStart.year(), run.askedStart.month(), 1).addDays(-1);
        if (run.end <= run.openingMonthEnd)
            throw std::runtime_error("The report period ends before its first month.");
        run.periods = monthNumber(run.end) - monthNumber(run.openingMonthEnd) + 1;

        SetUpRestorer restorer(engine);
        if (!engine.LoadTransactions(positions::LotRequest::AllTransactions, QDate(), false)) {
            QStringList texts;
            for (const auto& m : engine.takeMessages())
                texts << m.text;
            throw std::runtime_error(texts.join(u'\n').toStdString());
        }
        if (!engine.splitsLoaded())
            engine.LoadSplits();

        QList<qint32> productIds;
        for (const positions::Product& p : engine.products())
            productIds << p.id;
        run.values.vInitializePerformance(run.periods, productIds);

        QDate firstDay = SecurityFlowsFrom;
        QDate monthEnd = run.openingMonthEnd;
        for (qint32 p = 0; p < run.periods; ++p) {
            run.values.vSetMember(p);
            // Each month end has its own prices; only a last period that
            // ends today takes the current ones.
            const bool endsToday = monthEnd == run.end && monthEnd == today;
            engine.setPriceState(positions::PriceState::Own);
            engine.setEndIsToday(endsToday);
            if (endsToday)
                engine.LoadCurrentPrices();
            else
                engine.LoadPricesForDate(monthEnd);
            valueSecurityMonth(engine, run.values, run.openingMonthEnd, firstDay, monthEnd, p);
            run.values.vSetDate(QDateTime(monthEnd, QTime(0, 0)));
            firstDay = monthEnd.addDays(1);
            monthEnd = monthNumber(firstDay) == monthNumber(run.end) ? run.end : lastDayOfMonthOf(firstDay);
        }
        const QString restored = restorer.restore();
        if (!restored.isEmpty())
            throw std::runtime_error(restored.toStdString());

        // Sales from the opening month end on: one on that very day is part
        // of period 0, as its flows are.
        const RealizedGains gains(engine, db, run.openingMonthEnd);
        gains.add(run.values, {.from = run.openingMonthEnd, .through = run.end}, GainSeries::Security);
        sumSecurityTotals(run.values);
        if (const std::optional<QString> failed =
                run.values.CalculatePerformanceBySecurity(request.withAssets, request.netOfFees))
            throw std::runtime_error(failed->toStdString());
        run.result = 1;
    } catch (const std::exception& e) {
        run.messages << securityRunError(QString::fromUtf8(e.what()));
        run.result = 0;
    }
    return run;
}

bool SecurityHasActivity(Currency startValue, Currency endValue, Currency capitalBase)
{
    return !startValue.isZero() || !endValue.isZero() || !capitalBase.isZero();
}

std::vector<PerfSummaryRow> SecuritySummaryRows(SecurityPerformanceRun& run)
{
    std::vector<PerfSummaryRow> rows;
    PerfValues& values = run.values;
    for (qint32 s = 0; s < values.nNumSecys(); ++s) {
        values.vSetMember(0);
        const Currency start = values.dGetValue(perfCode(V::MarketValue), s);
        values.vSetMember(-1);
        const Currency end = values.dGetValue(perfCode(V::MarketValue), s);
        if (!SecurityHasActivity(start, end, values.dGetValue(PerfValueCode::AvgCapitalBase, s)))
            continue;
        // The account's summary row holds the same unrealized gain: there
        // is no cash in a security's series.
        PerfSummaryRow row = FillPerfSummaryRow(values, s, run.openingMonthEnd, run.end, false);
        row.productId = values.GetProductID(s);
        rows.push_back(row);
    }
    values.vSetMember(0);
    return rows;
}

PerformancePeriod AssignPerformanceSecurity(catalog::RptContainer& rc, SecurityPerformanceRun& run,
                                            const positions::GetPortData& engine, qint32 reportKind,
                                            positions::ReportRecordColumns* records)
{
    const PerformancePeriod period{
        .start = reportKind == AssetReconciliationKind ? run.askedStart : run.openingMonthEnd,
        .end = run.end.isValid() ? run.end : engine.end()};
    // A failed run holds half its values: none of them is a figure to show.
    if (run.result != 1 || engine.accounts().empty())
        return period;
    for (const PerfSummaryRow& row : SecuritySummaryRows(run)) {
        rc.AddNew();
        if (records) {
            records->writeAccount(rc, 0, engine.accounts().front().market_val);
            records->writeProduct(rc, engine.productIndex(row.productId));
        }
        for (int c = 0; c < rc.FieldCount(); ++c) {
            const QString column = rc.fields(c);
            const qsizetype dot = column.indexOf(u'.');
            const QString field = dot < 0 ? column : column.mid(dot + 1);
            QVariant value;
            if (field == QLatin1String("withdrawals_sales"))
                value = QVariant::fromValue(-row.withdrawals);
            else if (field == QLatin1String("div_int_income"))
                value = QVariant::fromValue(row.divIncome + row.intIncome);
            else if (field == QLatin1String("twr"))
                value = row.twr;
            else if (field == QLatin1String("start_value") || field == QLatin1String("end_value")
                     || field == QLatin1String("real_gl") || field == QLatin1String("unreal_gl")
                     || field == QLatin1String("cap_base") || field == QLatin1String("contributions"))
                value = QVariant::fromValue(*row.amount(field));
            else
                continue;
            rc.setCols(c, value);
        }
    }
    return period;
}

} // namespace tavrell::performance
