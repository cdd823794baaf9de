/*
 * Turns a calculated performance run into report rows, either one row per period after the opening
 * one or a single summary row. The container's own columns drive the output: each name is cut to
 * its field part and matched against known texts, and a column that matches nothing is left alone.
 * For the summary, the figures are first gathered per series into plain row structs, from which
 * the columns are then filled. The run's values are read through a shared cursor, so a period must
 * be selected before its figures are read, and the cursor stays moved afterwards.
 */
#include "performance/PerformanceRows.h"

#include "catalog/RptContainer.h"
#include "foundation/DBase.h"
#include "foundation/FieldFormat.h"
#include "performance/PerfValues.h"
#include "performance/PerformanceSelector.h"
#include "positions/GetPortData.h"
#include "positions/TaxLotRows.h"
#include "trading/PortfolioCodes.h"

#include <QHash>
#include <QSqlQuery>

namespace tavrell::performance {

namespace {

using V = AccountHistoryValue;

// Entry n belongs to name n of PerfSummaryAmountFields, as amount() looks up the position there
// and uses it here. For example, "fees" is at position 6 in both. A new amount has to go into both
// lists at the same place.
constexpr Currency PerfSummaryRow::*SummaryAmounts[] = {
    &PerfSummaryRow::startValue, &PerfSummaryRow::priorAccInterest, &PerfSummaryRow::contributions,
    &PerfSummaryRow::withdrawals, &PerfSummaryRow::divIncome, &PerfSummaryRow::intIncome,
    &PerfSummaryRow::fees, &PerfSummaryRow::realGL, &PerfSummaryRow::unrealGL,
    &PerfSummaryRow::accInterest, &PerfSummaryRow::endValue, &PerfSummaryRow::profit,
    &PerfSummaryRow::capBase,
};

/// The series of a column's asset-class prefix, and the prefix.
struct SeriesPrefix {
    const char* prefix;
    qint32 series;
};
// Series 0 stands for the whole account and for "no prefix found" in writeSummaryRow, so no entry
// here may map to 0.
constexpr SeriesPrefix SeriesPrefixes[] = {
    {"cash_", qint32(BalType::Cash)},
    {"fixed_", qint32(BalType::Fixed)},
    {"equity_", qint32(BalType::Equity)},
};

/// The field part of a container column: the text after its first dot.
QString fieldPart(const QString& column)
{
    // Only the first dot splits: "perf.cash_twr" gives "cash_twr", and a name without a dot is
    // used whole.
    const qsizetype dot = column.indexOf(u'.');
    return dot < 0 ? column : column.mid(dot + 1);
}

QVariant money(Currency amount)
{
    return QVariant::fromValue(amount);
}

QVariant optionalNumber(const std::optional<double>& value)
{
    // A missing number becomes an empty variant, which keeps "no figure" apart from a return of 0.
    return value ? QVariant(*value) : QVariant();
}

/// The value of the whole account's market value plus cash at the cursor.
Currency periodValue(const PerfValues& values, qint32 series)
{
    return values.dGetValue(perfCode(V::MarketValue), series) + values.dGetValue(perfCode(V::CashBalance), series);
}

/// The symbols of the products of `ids` (0 and unknown ids give none).
QHash<qint32, QString> symbolsOf(DBase& db, const std::array<qint32, IndexSlotCount>& ids)
{
    QVariantList params;
    for (qint32 id : ids)
        if (id > 0)
            params << id;
    QHash<qint32, QString> symbols;
    // Without an id the statement would end in an empty IN list, so the query is skipped.
    // Otherwise the text gets one placeholder per id, and their number must equal that of the
    // bound values.
    if (params.isEmpty())
        return symbols;
    db.readRows(QStringLiteral("SELECT id, symbol FROM products WHERE id IN (%1)")
                    .arg(QStringList(params.size(), QStringLiteral("?")).join(u',')),
                params, [&](QSqlQuery& q) {
                    while (q.next())
                        symbols.insert(q.value(0).toInt(), q.value(1).toString());
                });
    return symbols;
}

void writeDetailRows(catalog::RptContainer& rc, PerfValues& values, qint32 monthEnds)
{
    // Detail rows show only the first index slot. If its returns could not be computed, the index
    // columns are set to empty instead of the 0 that might be read.
    const bool indexShown = values.indexComputed(0);
    // Period 0 is the opening point and gets no row of its own: 13 month ends give 12 rows.
    for (qint32 p = 1; p < monthEnds; ++p) {
        rc.AddNew();
        values.vSetMember(p);
        for (int c = 0; c < rc.FieldCount(); ++c) {
            const QString field = fieldPart(rc.fields(c));
            // Period returns are stored as fractions and are multiplied by 100 here (0.05 shows as
            // 5), while the cumulative returns are already percentages and go out as they are.
            QVariant value;
            if (field == QLatin1String("end_date"))
                value = values.sGetDate();
            else if (field == QLatin1String("period_value"))
                value = money(periodValue(values, 0));
            else if (field == QLatin1String("period_profit"))
                value = money(values.dGetValue(PerfValueCode::PeriodGain, 0));
            else if (field == QLatin1String("avg_capital"))
                value = money(values.capitalBase(0));
            else if (field == QLatin1String("period_irr"))
                value = values.dGetRatio(PerfValueCode::PeriodReturn, 0) * 100.0;
            else if (field == QLatin1String("cum_twr"))
                value = values.dGetRatio(PerfValueCode::CumulativeReturn, 0);
            else if (field == QLatin1String("compindex_value"))
                value = indexShown ? QVariant::fromValue(values.indexPrice(0)) : QVariant();
            else if (field == QLatin1String("compindex_irr"))
                value = indexShown ? QVariant(values.dGetRatio(PerfValueCode::IndexPeriodReturn, 0) * 100.0)
                                   : QVariant();
            else if (field == QLatin1String("compindex_twr"))
                value = indexShown ? QVariant(values.dGetRatio(PerfValueCode::IndexCumulativeReturn, 0)) : QVariant();
            else
                continue;
            rc.setCols(c, value);
        }
    }
}

/// The value of a column of the summary without an asset-class prefix that
/// is not an amount: nothing for a column this row does not fill.
std::optional<QVariant> summaryColumn(const QString& field, const PerfSummaryRow& total,
                                      const std::array<QString, IndexSlotCount>& indexSymbols)
{
    if (field == QLatin1String("twr_ann"))
        return QVariant(total.twrAnn);
    if (field == QLatin1String("years"))
        return QVariant(FormatFieldValue(total.years, FieldType::Number, 3, true) + QStringLiteral(" Years"));
    // Column names count the slots from 1, so "index2_twr" is read as slot k = 1 and the measure
    // "twr".
    for (qint32 k = 0; k < IndexSlotCount; ++k) {
        const QString index = QStringLiteral("index%1_").arg(k + 1);
        if (!field.startsWith(index))
            continue;
        const QString what = field.mid(index.size());
        if (what == QLatin1String("sec"))
            return QVariant(indexSymbols[size_t(k)]);
        // The return is looked up by symbol and not by slot, because the entries of the row are
        // packed and their positions can differ from the slot numbers.
        if (what == QLatin1String("twr") || what == QLatin1String("ann"))
            return optionalNumber(GetIndexReturn(indexSymbols[size_t(k)], total, what == QLatin1String("ann")));
    }
    // No value tells the caller to leave the column untouched, whereas a returned empty variant is
    // still written to it.
    return std::nullopt;
}

void writeSummaryRow(catalog::RptContainer& rc, PerfValues& values, const PerformancePeriod& period,
                     const positions::GetPortData& engine, DBase& db, positions::ReportRecordColumns* records)
{
    // Series that the run did not calculate stay without a row, which is how the column loop knows
    // to skip their columns. Series 0 is filled in either case and is the only one that carries
    // the index entries.
    std::array<std::optional<PerfSummaryRow>, BalTypeCount> rows;
    const qint32 seriesCount = values.sGetAssetsFlag() ? BalTypeCount : 1;
    for (qint32 s = 0; s < seriesCount; ++s)
        rows[size_t(s)] = FillPerfSummaryRow(values, s, period.start, period.end, s == 0);
    const PerfSummaryRow& total = *rows[0];

    std::array<qint32, IndexSlotCount> indexIds{};
    for (qint32 k = 0; k < IndexSlotCount; ++k)
        indexIds[size_t(k)] = values.indexProductId(k);
    // The symbols shown come from the products table, while the index entries of the row carry the
    // symbols stored in the run. GetIndexReturn compares the two, so a return appears only where
    // they are equal.
    const QHash<qint32, QString> symbols = symbolsOf(db, indexIds);
    std::array<QString, IndexSlotCount> indexSymbols;
    for (qint32 k = 0; k < IndexSlotCount; ++k)
        indexSymbols[size_t(k)] = symbols.value(indexIds[size_t(k)]);

    rc.AddNew();
    // The record columns are written before the loop, so a column that both know ends up with the
    // loop's value. Taking the first account relies on AssignPerformanceData having turned away an
    // engine without accounts.
    if (records)
        records->writeAccount(rc, 0, engine.accounts().front().market_val);
    for (int c = 0; c < rc.FieldCount(); ++c) {
        const QString field = fieldPart(rc.fields(c));
        qint32 series = 0;
        QString measure = field;
        // "cash_start_value" becomes the cash series with the measure "start_value"; without a
        // known prefix the series stays 0 and the measure is the whole field.
        for (const SeriesPrefix& p : SeriesPrefixes) {
            if (field.startsWith(QLatin1String(p.prefix))) {
                series = p.series;
                measure = field.mid(qsizetype(qstrlen(p.prefix)));
                break;
            }
        }
        const bool prefixed = series != 0;
        if (measure == QLatin1String("twr") || PerfSummaryAmountFields().contains(measure)) {
            // A run without the asset-class series has nothing to show under
            // a class's prefix: the whole account's figures would mislead.
            const std::optional<PerfSummaryRow>& row = rows[size_t(series)];
            if (!row)
                continue;
            // The amount can be dereferenced because the condition above admits only "twr" and
            // names from the amount list.
            rc.setCols(c, measure == QLatin1String("twr") ? QVariant(row->twr) : money(*row->amount(measure)));
            continue;
        }
        // Annualized return, years and index figures exist for the whole account only, so a name
        // such as "cash_years" is not filled.
        if (prefixed)
            continue;
        if (const std::optional<QVariant> value = summaryColumn(field, total, indexSymbols))
            rc.setCols(c, *value);
    }
}

} // namespace

std::optional<Currency> PerfSummaryRow::amount(const QString& field) const
{
    const qsizetype at = PerfSummaryAmountFields().indexOf(field);
    if (at < 0)
        return std::nullopt;
    return this->*SummaryAmounts[at];
}

const QStringList& PerfSummaryAmountFields()
{
    static const QStringList fields{
        QStringLiteral("start_value"), QStringLiteral("prior_acc_interest"), QStringLiteral("contributions"),
        QStringLiteral("withdrawals"), QStringLiteral("div_income"),         QStringLiteral("int_income"),
        QStringLiteral("fees"),        QStringLiteral("real_gl"),            QStringLiteral("unreal_gl"),
        QStringLiteral("acc_interest"), QStringLiteral("end_value"),         QStringLiteral("profit"),
        QStringLiteral("cap_base"),
    };
    return fields;
}

PerfSummaryRow FillPerfSummaryRow(PerfValues& values, qint32 series, const QDate& start, const QDate& end,
                                  bool withIndexes)
{
    PerfSummaryRow row;
    // Start and end value are read at the first and last period, so the cursor has to move between
    // them. It is left on the last period; the totals read below are kept per series and do not
    // depend on it.
    values.vSetMember(0);
    row.startValue = periodValue(values, series);
    values.vSetMember(-1);
    row.endValue = periodValue(values, series);
    // Prior accrued income, withdrawals and fees are stored as positive amounts or totals and
    // turned negative here, so that the lines of the summary simply add up from start value to end
    // value.
    row.priorAccInterest = -values.dGetValue(PerfValueCode::StartAccruedIncome, series);
    row.contributions = values.dGetValue(PerfValueCode::TotalContributions, series);
    row.withdrawals = -values.dGetValue(PerfValueCode::TotalWithdrawals, series);
    row.divIncome = values.dGetValue(PerfValueCode::TotalDividends, series);
    row.intIncome = values.dGetValue(PerfValueCode::TotalInterest, series);
    row.fees = -values.dGetValue(PerfValueCode::TotalFees, series);
    row.realGL = values.dGetValue(PerfValueCode::RealizedGainLoss, series);
    row.accInterest = values.dGetValue(PerfValueCode::EndAccruedIncome, series);
    // The unrealized gain is the remainder that makes the lines add up. With start 1000,
    // contributions 100, withdrawals -50, dividends 20, fees -10, end 1100 and the rest 0, it is
    // 1100 + 10 - 20 + 50 - 100 - 1000 = 40. Any line added to the summary must be subtracted here
    // too.
    row.unrealGL = row.endValue - row.accInterest - row.realGL - row.fees - row.intIncome - row.divIncome
                   - row.withdrawals - row.contributions - row.priorAccInterest - row.startValue;
    row.profit = row.endValue - row.withdrawals - row.contributions - row.startValue;
    // The end value already bears the fees, so a run that is not net of fees adds them back. The
    // figures above give a profit of 50 net, and 50 - (-10) = 60 otherwise.
    if (!values.sGetFeesFlag())
        row.profit = row.profit - row.fees;
    row.capBase = values.dGetValue(PerfValueCode::AvgCapitalBase, series);
    // A growth factor of 1.08 gives 8 percent; the annualized return is stored as a percentage and
    // needs no conversion.
    row.twr = (values.dGetRatio(PerfValueCode::GrowthFactor, series) - 1.0) * 100.0;
    row.twrAnn = values.dGetRatio(PerfValueCode::AnnualizedReturn, series);
    row.years = trading::YearFraction(start, end, true);
    if (!withIndexes)
        return row;
    // Entries are filled without gaps: with only slots 0 and 2 named, slot 2 lands in entry 1.
    size_t entry = 0;
    for (qint32 k = 0; k < IndexSlotCount; ++k) {
        const QString symbol = values.sGetIndexSymbol(k);
        if (symbol.isEmpty())
            continue;
        PerfIndexEntry& e = row.indexes[entry++];
        e.symbol = symbol;
        // An index that was named but not computed keeps its symbol with both returns empty, so it
        // is not shown as a return of 0.
        if (values.indexComputed(k)) {
            e.twr = (values.dGetRatio(PerfValueCode::IndexGrowthFactor, k) - 1.0) * 100.0;
            e.annualized = values.dGetRatio(PerfValueCode::IndexAnnualizedReturn, k);
        } else {
            e.twr.reset();
            e.annualized.reset();
        }
    }
    return row;
}

std::optional<double> GetIndexReturn(const QString& symbol, const PerfSummaryRow& row, bool annualized)
{
    // An index slot the account does not use has no return, not one of 0.
    if (symbol.isEmpty())
        return std::nullopt;
    std::optional<double> found;
    bool matched = false;
    // The search runs through every entry, so if a symbol occurs twice the later entry decides,
    // even when its return is empty.
    for (const PerfIndexEntry& e : row.indexes) {
        if (e.symbol != symbol)
            continue;
        matched = true;
        found = annualized ? e.annualized : e.twr;
    }
    return matched ? found : std::nullopt;
}

PerformancePeriod AssignPerformanceData(catalog::RptContainer& rc, PerformanceRun& run,
                                        const positions::GetPortData& engine, DBase& db, bool summary,
                                        positions::ReportRecordColumns* records)
{
    // Each date falls back to the engine's on its own, so a run may set just one of them. The
    // period is returned even when no row is written.
    const PerformancePeriod period{.start = run.reportStart.isValid() ? run.reportStart : engine.start(),
                                   .end = run.reportEnd.isValid() ? run.reportEnd : engine.end()};
    // A run that computed nothing has no figures to show; its reason was
    // handed to the caller with the run.
    if (run.result != 1 || engine.accounts().empty())
        return period;
    if (summary)
        writeSummaryRow(rc, run.values, period, engine, db, records);
    else
        writeDetailRows(rc, run.values, run.monthEnds);
    return period;
}

} // namespace tavrell::performance
