/*
 * Gathers the titles and the points of the charts drawn for the portfolio report kinds. One table
 * ties each kind to its titles, chart type, number of series and source of values;
 * SetupPortfolioChart answers from that table alone, while GetPortfolioValues also runs the reader
 * the source names. The readers take their numbers from the report's summaries, found by
 * expression, or from the rows of the data container, whose cursor they move. Series 0 of a
 * distribution chart must be read before its target series into the same PortfolioValues, because
 * most target series are placed by the labels it left there.
 */
#include "reports/render/PortfolioCharts.h"

#include "catalog/CatalogError.h"
#include "catalog/RptContainer.h"
#include "foundation/FieldFormat.h"
#include "reports/model/ReportError.h"
#include "reports/model/ReportText.h"
#include "reports/render/ReportField.h"
#include "reports/render/ReportFieldSource.h"
#include "reports/render/ReportNumber.h"

#include <array>
#include <initializer_list>

namespace tavrell::reports {

namespace {

using ChartKind = ReportChartKind;

/// How a kind's values are gathered.
enum class PortfolioSource : quint8 {
    MarketValue,   ///< by product type, or current yield
    MonthlyIrr,    ///< one point per row
    Maturity,      ///< one point per yearly sum
    // One cost or value measure per series, summed by product type.
    CashAccounting,
    Distribution,  ///< percentages and targets
    // Twelve fixed points, taken from the report-wide income sums.
    Months,
    Performance,   ///< five returns from the first row
    // Cost summed by transaction type.
    Capital,
};

struct PortfolioChartRow {
    std::initializer_list<int> kinds;
    const char* left;
    const char* top;  ///< for a pair of kinds, the second kind's title follows after a '|'
    const char* bottom;
    ChartKind type;
    int series;
    PortfolioSource source;
};

// A kind number stands in one row only, so the order of the rows doesn't matter. The order of the
// kinds inside a row does where the title holds a '|': 58 takes the text before it and 59 the text
// after it.
const PortfolioChartRow portfolioChartTable[] = {
    {{3, 61, 63, 64, 65, 66}, "", "Graph of Market Value by Product Type", "", ChartKind::Pie, 1, PortfolioSource::MarketValue},
    {{6}, "Period IRR", "Graph of Performance - Monthly IRR", "Period End Date", ChartKind::Columns, 1,
     PortfolioSource::MonthlyIrr},
    {{52}, "Thousands", "Graph of Maturity Schedule", "Year", ChartKind::Columns, 1, PortfolioSource::Maturity},
    {{53}, "Thousands", "Graph of Gain/Loss with Dividend Reinvestment", "Product Type", ChartKind::Columns, 3,
     PortfolioSource::CashAccounting},
    {{55}, "", "Graph of Asset Distribution", "Asset Class", ChartKind::Columns, 2, PortfolioSource::Distribution},
    {{56}, "", "Graph of Risk Distribution", "Risk Targets", ChartKind::Columns, 2, PortfolioSource::Distribution},
    {{57}, "Thousands", "Graph of Monthly Income Schedule", "", ChartKind::Columns, 1, PortfolioSource::Months},
    {{58, 59}, "Total", "Graph of Performance - Net of Fees|Graph of Performance - Gross of Fees", "", ChartKind::Columns, 1,
     PortfolioSource::Performance},
    {{70}, "Amount (Thousands)", "Graph of Capital Transactions", "Transaction Types", ChartKind::Columns, 1,
     PortfolioSource::Capital},
    {{71, 72}, "Total",
     "Graph of Performance by Asset Class - Net of Fees|Graph of Performance by Asset Class - Gross of Fees", "",
     ChartKind::Columns, 1, PortfolioSource::Performance},
    {{76}, "", "Graph of Model by Asset Class", "Asset Class", ChartKind::Columns, 2, PortfolioSource::Distribution},
    {{77}, "", "Graph of Model by Product Type", "Product Type", ChartKind::Columns, 2, PortfolioSource::Distribution},
    {{78}, "", "Graph of Model by Security", "Product Type", ChartKind::Columns, 2, PortfolioSource::Distribution},
};

// Finds the row that lists `kind` and reports through `position` the kind's place in that list,
// which selects its title. For kind 72 the place is 1. A kind without a row gives null and leaves
// `position` as it was.
const PortfolioChartRow* portfolioChartRow(ReportKind kind, int* position = nullptr)
{
    for (const PortfolioChartRow& row : portfolioChartTable) {
        int i = 0;
        for (int k : row.kinds) {
            if (k == code(kind)) {
                if (position)
                    *position = i;
                return &row;
            }
            ++i;
        }
    }
    return nullptr;
}

/// A summary the kind needs is missing: the reading ends quietly.
struct MissingSummary {};

// What a summary must be besides matching field and group: Calculated asks for IsCalculated,
// Percentage for both IsCalculated and IsPercentage.
enum class SummaryNeed : quint8 { Any, Calculated, Percentage };

// Returns the first summary whose field and group match the expression, or throws MissingSummary,
// so callers need no null check. The function word of the expression is not compared: PERCENT and
// SUM over the same field and group can find the same summary, and only `need` tells them apart.
// The reference points into `in.summaries` and must not outlive it.
const ReportField& requiredSummary(const PortfolioChartInput& in, const QString& expression, SummaryNeed need)
{
    QString field;
    QString group;
    ParseSummaryExpr(expression, field, group);
    if (in.summaries) {
        for (const auto& d : *in.summaries) {
            // Counts and shares can stand on the same field and group as the sum, but their stored
            // values are not the amounts to chart.
            if (d->FieldName != field || d->SectionName != group || d->Function == SummaryFunction::Count
                || d->Function == SummaryFunction::Share)
                continue;
            if (need != SummaryNeed::Any && !d->IsCalculated)
                continue;
            if (need == SummaryNeed::Percentage && !d->IsPercentage)
                continue;
            return *d;
        }
    }
    throw MissingSummary{};
}

// Reads a cell of the container's current row, so the caller must have placed the cursor. A cell
// that gives no number ends the whole reading with a ReportError, whose text GetPortfolioValues
// passes on in `out.error`.
double cellNumber(const catalog::RptContainer& data, const QString& column)
{
    const QVariant cell = data.Cols(column);
    const auto number = ReportNumber::fromCell(cell);
    if (!number)
        throw ReportError(QStringLiteral("The column %1 holds \"%2\", which cannot be charted: not a number.")
                              .arg(column, VariantText(cell)));
    return number->toDouble();
}

// Turns a stored code into the text shown for it; without a field source the plain text of the
// value has to do.
QString codeTextOf(const PortfolioChartInput& in, const QString& alias, const QString& field, const QVariant& value)
{
    return in.fields ? in.fields->codeText(alias, field, value) : VariantText(value);
}

QString descriptionOf(const PortfolioChartInput& in, const QString& alias, const QString& field)
{
    return in.fields ? in.fields->description(alias, field) : QString();
}

// Copies a summary's recorded group values over the first points of `out` and appends what doesn't
// fit. Points beyond them stay: with 5 points present and 3 recorded, points 0 to 2 are replaced,
// 3 and 4 are kept, and 3 is returned. The returned count, not the list's size, is therefore the
// number of points of this series.
int storedValues(const ReportField& d, PortfolioValues& out)
{
    QList<double> values;
    QStringList labels;
    const int n = d.GetStoredValues(values, labels);
    for (int i = 0; i < n; ++i) {
        if (i < out.values.size()) {
            out.values[i] = values[i];
            out.labels[i] = labels[i];
        } else {
            out.values.append(values[i]);
            out.labels.append(labels[i]);
        }
    }
    return n;
}

// Only ever lengthens the lists. The loop looks at `values` alone, so both lists must be equally
// long on entry for the labels to keep pace.
void ensurePoints(PortfolioValues& out, int count)
{
    while (out.values.size() < count) {
        out.values.append(0);
        out.labels.append(QString());
    }
}

// Charts market value by product type, or the current yield when the data holds both the market
// value and the twelve-month income column. Without any summaries there are no points.
int marketValues(const PortfolioChartInput& in, PortfolioValues& out)
{
    if (!in.summaries || in.summaries->isEmpty())
        return 0;
    const bool withIncome = in.data && in.data->columnIndex(QStringLiteral("openpos.fMarketVal")) >= 0
                         && in.data->columnIndex(QStringLiteral("openpos.afIncome12")) >= 0;
    if (!withIncome)
        return storedValues(requiredSummary(in, QStringLiteral("PERCENT({openpos.fMarketVal},{products.prod_cat_sectype})"),
                                            SummaryNeed::Any),
                            out);
    // Set before the summaries are looked up, so the yield titles apply even when one of them
    // turns out to be missing.
    out.retitle = PortfolioChartSetup{.leftTitle = QStringLiteral("Current Yield"),
                                      .topTitle = QStringLiteral("Graph of Current Yield by Product Type"),
                                      .type = ChartKind::Columns};
    const ReportField& market =
        requiredSummary(in, QStringLiteral("SUM({openpos.fMarketVal},{products.prod_cat_sectype})"), SummaryNeed::Any);
    QList<double> marketValues;
    QStringList types;
    const int n = market.GetStoredValues(marketValues, types);
    ensurePoints(out, n);
    const ReportField& income =
        requiredSummary(in, QStringLiteral("SUM({openpos.afIncome12},{products.prod_cat_sectype})"), SummaryNeed::Any);
    QList<double> incomes;
    QStringList incomeTypes;
    income.GetStoredValues(incomes, incomeTypes);
    // The two summaries are joined by product type name, not by position, as their groups need not
    // line up. An income of 2,000 on a market value of 50,000 gives 100 * 2,000 / 50,000 = 4.
    for (int i = 0; i < n; ++i) {
        const qsizetype at = incomeTypes.indexOf(types[i]);
        // A type without recorded income keeps its place as an unlabelled zero, so the later
        // points don't shift.
        if (at < 0) {
            out.values[i] = 0;
            out.labels[i] = QString();
            continue;
        }
        // A product type worth nothing yields nothing rather than a division by zero.
        out.values[i] = marketValues[i] == 0 ? 0 : 100 * incomes[at] / marketValues[i];
        out.labels[i] = types[i];
    }
    return n;
}

// Makes one point of each row, in row order, labelled with the period's end date. The points are
// created up front because the loop writes by index, and the cursor is put back on the first row
// for whoever reads the data next.
int monthlyIrr(const PortfolioChartInput& in, PortfolioValues& out)
{
    if (!in.data)
        return 0;
    const int rows = in.data->RecordCount();
    ensurePoints(out, rows);
    in.data->MoveFirst();
    for (int row = 0; row < rows; ++row) {
        out.values[row] = cellNumber(*in.data, QStringLiteral("perfmonthlyirr.period_irr"));
        out.labels[row] = VariantText(in.data->Cols(QStringLiteral("perfmonthlyirr.end_date")));
        in.data->MoveNext();
    }
    in.data->MoveFirst();
    return rows;
}

// Finds the yearly sum columns by the start of their control name and adds a point for each, in
// the order of the summaries.
int maturityYears(const PortfolioChartInput& in, PortfolioValues& out)
{
    int n = 0;
    if (!in.summaries)
        return 0;
    for (const auto& d : *in.summaries) {
        if (!d->ControlName.startsWith(QStringLiteral("YearValueSum")))
            continue;
        ensurePoints(out, n + 1);
        // A year summed per group (the shipped schedule sums per account) is
        // set back to 0 as each group ends: the run's total of the year is
        // what its groups recorded.
        double value = d->CalcValue.toDouble();
        // With 0 left in the field and groups that recorded 1,000 and 2,500, the year's point is
        // 3,500. A sum without a group uses its own value alone.
        QList<double> groups;
        QStringList labels;
        if (!d->SectionName.isEmpty() && d->GetStoredValues(groups, labels) > 0)
            for (double g : groups)
                value += g;
        out.values[n] = value;
        // The year is the tail of the control's name: "YearValueSum2031" is labelled "2031".
        out.labels[n] = d->ControlName.right(4);
        ++n;
    }
    return n;
}

// Builds the label a risk code has among the points already read, so that a row can be matched to
// its point. Code 100 stands for the last label; any other code is taken as a character code, so
// 66 gives "Risk Group B".
QString riskLabel(int riskCode, const QStringList& labels)
{
    if (riskCode == 100)
        return labels.isEmpty() ? QString() : labels.last();
    return QStringLiteral("Risk Group ") + QChar(riskCode);
}

// Series 0 gives each group's percentage of the whole, any other series the targets to set beside
// it.
int distribution(const PortfolioChartInput& in, ReportKind kind, int series, PortfolioValues& out)
{
    const int k = code(kind);
    if (series == 0) {
        out.seriesLabel = QStringLiteral("Percent of Assets");
        const QString expression =
            k == 55 ? QStringLiteral("PERCENT({openpos.fMarketVal},{products.prod_cat_asset})")
          : k == 56 ? QStringLiteral("PERCENT({openpos.fMarketVal},{products.risk_cat})")
          : k == 76 ? QStringLiteral("PERCENT({model.fMarketVal},{products.prod_cat_asset})")
                    : QStringLiteral("PERCENT({model.fMarketVal},{products.prod_cat_sectype})");
        const ReportField& d = requiredSummary(in, expression, SummaryNeed::Percentage);
        // The grand total is read from the entry found under the summary's control name. A group
        // of 30,000 in a total of 120,000 becomes 25; without a total, or with one of 0, the
        // points are 0 rather than a division by zero.
        const ReportField* total = in.summaries->find(d.ControlName);
        const double grand = total ? total->GrandTotal.toDouble() : 0;
        const int n = storedValues(d, out);
        for (int i = 0; i < n; ++i)
            out.values[i] = grand == 0 ? 0 : 100 * out.values[i] / grand;
        return n;
    }
    out.seriesLabel = QStringLiteral("Target");
    // This kind's targets come from a summary, recorded values and labels together, so it neither
    // walks the rows nor matches labels.
    if (k == 78)
        return storedValues(requiredSummary(in, QStringLiteral("SUM({model.target},{products.prod_cat_sectype})"),
                                            SummaryNeed::Any),
                            out);
    // From here on the labels left by series 0 decide how many points there are and where each
    // target goes.
    const int n = int(out.labels.size());
    if (!in.data)
        return n;
    const QString codeField = k == 56 ? QStringLiteral("risk_cat")
                            : k == 77 ? QStringLiteral("prod_cat_sectype")
                                      : QStringLiteral("prod_cat_asset");
    const QString codeColumn = QStringLiteral("products.") + codeField;
    const QString targetColumn = k == 55 ? QStringLiteral("products.asset_target")
                               : k == 56 ? QStringLiteral("products.risk_target")
                                         : QStringLiteral("model.target");
    in.data->MoveFirst();
    for (; !in.data->eof(); in.data->MoveNext()) {
        // Rows hold codes while the points are labelled with texts, so each code is translated
        // before it is looked up. A row whose label has no point is passed over, and of several
        // rows with one label the last sets the target.
        const QVariant codeValue = in.data->Cols(codeColumn);
        const QString label = k == 56 ? riskLabel(codeValue.toInt(), out.labels)
                                      : codeTextOf(in, QStringLiteral("products"), codeField, codeValue);
        const qsizetype at = out.labels.indexOf(label);
        if (at >= 0 && at < n)
            out.values[at] = cellNumber(*in.data, targetColumn);
    }
    in.data->MoveFirst();
    return n;
}

// Starts from twelve fresh zero points instead of reusing the lists, so a month without a sum
// still has its place, and the count is 12 even without summaries.
int months(const PortfolioChartInput& in, PortfolioValues& out)
{
    constexpr int monthCount = 12;
    out.values = QList<double>(monthCount, 0);
    out.labels = QStringList(monthCount, QString());
    if (!in.summaries)
        return monthCount;
    const QString prefix = QStringLiteral("openpos.afIncome");
    for (const auto& d : *in.summaries) {
        // Only sums over the whole report count; a sum with a section name covers just one group.
        if (!d->SectionName.isEmpty() || !d->FieldName.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        bool ok = false;
        // The digits after the prefix are the month's index: "openpos.afIncome3" fills point 3. A
        // field with anything but a number there is skipped.
        const int month = d->FieldName.mid(prefix.size()).toInt(&ok);
        if (!ok || month < 0 || month >= monthCount)
            continue;  // month 12 is the annual total
        out.values[month] = d->CalcValue.toDouble();
        out.labels[month] = descriptionOf(in, QStringLiteral("openpos"), QStringLiteral("afIncome%1").arg(month));
    }
    return monthCount;
}

// Reads the first row only: its five returns, the account's own and those of four indexes, become
// five points labelled with the fields' descriptions.
int performance(const PortfolioChartInput& in, ReportKind kind, PortfolioValues& out)
{
    static constexpr std::array<const char*, 5> measures = {"twr", "index1_twr", "index2_twr", "index3_twr",
                                                            "index4_twr"};
    // The same measures stand under a different alias for the kinds by asset class: "perffees.twr"
    // for 58 and 59, "assetperffees.twr" for 71 and 72.
    const QString alias = code(kind) == 58 || code(kind) == 59 ? QStringLiteral("perffees")
                                                               : QStringLiteral("assetperffees");
    if (!in.data || in.data->RecordCount() == 0)
        return 0;
    in.data->MoveFirst();
    ensurePoints(out, int(measures.size()));
    int n = 0;
    for (const char* measure : measures) {
        const QString field = QString::fromLatin1(measure);
        out.values[n] = cellNumber(*in.data, alias + u'.' + field);
        out.labels[n] = descriptionOf(in, alias, field);
        ++n;
    }
    return n;
}

// Hands the work to the reader of the row's source and returns its number of points. Where amounts
// are charted in thousands, the divisor is set before the reader runs, so it also holds for points
// kept after a failure; the values themselves are stored undivided.
int portfolioValues(const PortfolioChartInput& in, ReportKind kind, const PortfolioChartRow& row, int series,
                    PortfolioValues& out)
{
    switch (row.source) {
    case PortfolioSource::MarketValue:
        return marketValues(in, out);
    case PortfolioSource::MonthlyIrr:
        return monthlyIrr(in, out);
    case PortfolioSource::Maturity:
        out.divisor = 1000;
        return maturityYears(in, out);
    case PortfolioSource::CashAccounting: {
        static constexpr std::array<const char*, 3> names = {"Original Cost", "Total Tax Cost", "Current Value"};
        static constexpr std::array<const char*, 3> fields = {"fBasisCost", "fTaxCost", "fMarketVal"};
        out.divisor = 1000;
        // The series number indexes the two arrays below, so anything outside 0 to 2 must leave
        // first.
        if (series < 0 || series > 2)
            return 0;
        out.seriesLabel = QString::fromLatin1(names[size_t(series)]);
        return storedValues(requiredSummary(in,
                                            QStringLiteral("SUM({cashaccounting.%1},{products.prod_cat_sectype})")
                                                .arg(QString::fromLatin1(fields[size_t(series)])),
                                            SummaryNeed::Calculated),
                            out);
    }
    case PortfolioSource::Distribution:
        return distribution(in, kind, series, out);
    case PortfolioSource::Months:
        out.divisor = 1000;
        return months(in, out);
    case PortfolioSource::Performance:
        return performance(in, kind, out);
    case PortfolioSource::Capital:
        out.divisor = 1000;
        return storedValues(requiredSummary(in, QStringLiteral("SUM({openpos.fBasisCost},{openpos.nTypeOfTrans})"),
                                            SummaryNeed::Calculated),
                            out);
    }
    return 0;
}

} // namespace

// Needs no report data, so a chart can be set up before its values are read. Nothing is returned
// for a kind that has no portfolio chart.
std::optional<PortfolioChartSetup> SetupPortfolioChart(ReportKind kind)
{
    int position = 0;
    const PortfolioChartRow* row = portfolioChartRow(kind, &position);
    if (!row)
        return std::nullopt;
    const QStringList tops = QString::fromLatin1(row->top).split(u'|');
    // A row with a single title serves all its kinds: kind 63 has place 2, which the split list
    // lacks, and so falls back to the first title. Kind 72 has place 1 and gets the second.
    return PortfolioChartSetup{.leftTitle = QString::fromLatin1(row->left),
                               .topTitle = tops.value(position, tops.first()),
                               .bottomTitle = QString::fromLatin1(row->bottom),
                               .type = row->type,
                               .seriesCount = row->series,
                               .percentAxis = row->source == PortfolioSource::Distribution};
}

// Clears what belongs to one series but leaves the values and labels alone, as the next series may
// build on them. A missing summary ends the reading without an error text, while report and
// catalog errors leave theirs in `out.error`; none of these three reaches the caller as an
// exception. A kind without a row gives 0 points and no error.
int GetPortfolioValues(const PortfolioChartInput& input, ReportKind kind, int series, PortfolioValues& out)
{
    out.seriesLabel.clear();
    out.error.clear();
    out.retitle.reset();
    out.divisor = 1;
    const PortfolioChartRow* row = portfolioChartRow(kind);
    if (!row)
        return 0;
    try {
        return portfolioValues(input, kind, *row, series, out);
    } catch (const MissingSummary&) {
    } catch (const ReportError& e) {
        out.error = e.text();
    } catch (const catalog::CatalogError& e) {
        out.error = QString::fromStdString(e.what());
    }
    // The points known when a failure stopped the reading stay.
    return int(out.values.size());
}

} // namespace tavrell::reports
