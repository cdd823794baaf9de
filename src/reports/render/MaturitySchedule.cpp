#include "reports/render/MaturitySchedule.h"

#include "catalog/RptContainer.h"
#include "foundation/AppMsgBox.h"
#include "foundation/FieldFormat.h"
#include "reports/render/ActiveReport1.h"

#include <algorithm>
#include <exception>
#include <optional>

namespace tavrell::reports {

namespace {

const QString YearColumn = QStringLiteral("maturitypos.nMaturityYear");
const QString ValueColumn = QStringLiteral("maturitypos.fDispQuant");
constexpr qint32 ColumnGap = 20;
/// The most years after the first that get columns. The longest bonds
/// issued run a century, so a real schedule stays inside; past it the
/// widened page would be scaled to a fraction of a column's legible width,
/// and a slip such as 9999 for a year builds thousands of columns per row
/// that take minutes and gigabytes to fill and draw.
constexpr int MaxYearSpan = 100;

/// A template control: its descriptor's section and a copy of the control
/// (the section's controls move when copies are added).
struct MaturityTemplate {
    QString section;
    QString field;
    EngineControl control;
};

std::optional<MaturityTemplate> findTemplate(ActiveReport1& report, const QString& column, bool summary)
{
    ReportField* found = nullptr;
    if (!report.FindReportField(column, found, summary))
        return std::nullopt;
    EngineControl* control = report.FindControl(*found);
    if (!control)
        return std::nullopt;
    return MaturityTemplate{found->SectionName, found->FieldName, *control};
}

/// Where the copy of `t` for year offset `k` stands.
QRect columnBox(const MaturityTemplate& t, int k)
{
    return t.control.box.translated((t.control.box.width() + ColumnGap) * k, 0);
}

/// Adds the copy of `t` for year offset `k` under `name`; returns it placed.
EngineControl& copyFor(ActiveReport1& report, const MaturityTemplate& t, const QString& name, int k)
{
    EngineControl copy;
    copy.Name = name;
    copy.kind = EngineControlKind::Field;
    ActiveReport1::CopyControlProperties(t.control, copy);
    copy.box.moveLeft(columnBox(t, k).left());
    return report.section(t.section)->addControl(copy);
}

void hideTemplate(ActiveReport1& report, const MaturityTemplate& t)
{
    if (EngineControl* c = report.section(t.section)->control(t.control.Name))
        c->Visible = false;
}

} // namespace

bool ConfigureForMaturitySchedule(ActiveReport1& report, catalog::RptContainer& rc, int firstYear, int lastYear)
{
    try {
        const auto year = findTemplate(report, YearColumn, false);
        const auto value = findTemplate(report, ValueColumn, false);
        if (!year || !value) {
            AppMsgBox(QStringLiteral("The Maturity Schedule report is not configure properly.  It MUST contain a data "
                                     "field representing both maturity Year and Value!"),
                      vbOKOnly);
            return false;
        }
        if (lastYear - firstYear > MaxYearSpan) {
            AppMsgBox(QStringLiteral("The maturity schedule cannot show maturities up to %1: it shows one column a "
                                     "year for at most %2 years after the first maturity (%3). Check the expiration "
                                     "dates.")
                          .arg(lastYear)
                          .arg(MaxYearSpan)
                          .arg(firstYear),
                      vbOKOnly);
            return false;
        }
        const auto sum = findTemplate(report, ValueColumn, true);

        // Landscape, and wide enough for the last year: a page wider than the
        // paper is scaled to the paper when printed, never cut. Widened before
        // the years' columns are added, so that only what the definition set
        // against the paper's right edge follows the page's.
        PageSetup& paper = report.paper;
        if (paper.width < paper.height)
            std::swap(paper.width, paper.height);
        if (lastYear >= firstYear) {
            const int k = lastYear - firstYear;
            report.widenPage(std::max(columnBox(*year, k).right(), columnBox(*value, k).right()) + 1);
        } else {
            report.widenPage(0);
        }

        for (int y = firstYear; y <= lastYear; ++y) {
            const int k = y - firstYear;
            const QString digits = QString::number(y);
            EngineControl& yearCopy = copyFor(report, *year, QStringLiteral("Year") + digits, k);
            yearCopy.DataValue = FormatFieldValue(y, FieldType::YearNumber, 0, true);
            yearCopy.Value = y;
            report.AddControl({.section = year->section, .control = yearCopy.Name, .field = year->field,
                               .displayed = true, .isSet = true});

            EngineControl& valueCopy = copyFor(report, *value, QStringLiteral("YearValue") + digits, k);
            report.AddControl({.section = value->section, .control = valueCopy.Name, .field = value->field});

            if (sum) {
                EngineControl& sumCopy = copyFor(report, *sum, QStringLiteral("YearValueSum") + digits, k);
                const QString summed =
                    report.AddSummaryControl(sum->section, sumCopy.DataField, sumCopy, true, FieldType::QuantityAmount);
                report.AddControl({.section = sum->section, .control = sumCopy.Name, .field = summed,
                                   .displayed = true, .calculated = true});
                rc.AddField(summed, false, true);
                // A chart of the sums charts each year's.
                for (const auto& chart : report.Charts())
                    if (chart->ReportControl == sum->control.Name)
                        chart->BoundControls.append({sumCopy.Name, digits});
            }
        }

        hideTemplate(report, *year);
        hideTemplate(report, *value);
        if (sum) {
            hideTemplate(report, *sum);
            // The hidden sum of all years is no point of its own.
            for (const auto& chart : report.Charts())
                if (chart->ReportControl == sum->control.Name)
                    chart->ReportControl.clear();
        }
        return true;
    } catch (const std::exception& e) {
        AppMsgBox(QString::fromUtf8(e.what()), vbOKOnly);
        return false;
    }
}

} // namespace tavrell::reports
