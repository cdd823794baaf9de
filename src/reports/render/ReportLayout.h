#pragma once

#include "reports/model/ReportControl.h"

#include <QList>
#include <QString>
#include <memory>

namespace tavrell::catalog {
class RptContainer;
}
namespace tavrell::shell {
class ReportParameters;
}

namespace tavrell::reports {

class ActiveReport1;
class ReportChartData;
class ReportDef;
struct EngineControl;

/// Draws the charts placed on reports. The layout builder registers each
/// chart row's hidden field, declares its columns, binds its
/// `ReportChartData` to the control that feeds it (`ActiveReport1::AddChart`)
/// and then hands the row here. A placer that gives the chart a `painter`
/// gets a chart control ("chtPicture" and the row's index) at the row's
/// place, which shows the points drawn each time the chart's section prints.
/// Without a placer the points are still collected, the chart is not drawn,
/// and the run says so.
class ReportChartPlacer {
public:
    virtual ~ReportChartPlacer() = default;
    virtual void placeChart(ActiveReport1& report, const ReportControl& row,
                            const std::shared_ptr<ReportChartData>& chart) const = 0;
};

/// What a report run hands the layout builder beside the definition.
struct ReportLayoutRequest {
    /// The container of an earlier report of the same window, handed in so
    /// that its loader reuses what it read; null for none.
    std::shared_ptr<catalog::RptContainer> sharedData;
    const shell::ReportParameters* parameters = nullptr;  ///< not owned
    const ReportChartPlacer* charts = nullptr;             ///< not owned; null: charts are left out
};

/// Turns a stored report definition into the run-time report: the sections
/// with their heights, colours and group settings; one engine control per
/// control row, named by kind and row index ("txtField0", "imgField1",
/// "dbField2", "rptsysField3", "lnField4", "chtField5", "mathField6") and
/// registered in the report's catalogue; the container's key columns, sort
/// keys and every column a control shows; and the page.
///
/// The definition must have been loaded (`ReportDef::Load`); its control rows
/// are read in memory, no query runs here. The report must be new. Returns
/// the container the run fills (the shared one, emptied, when it may be
/// reused; otherwise a new one) and sets it as the report's `ReportData`.
///
/// A data field whose field the report tables do not know is left out, and
/// so is its column. What else cannot be placed is left out with a note of
/// the report (`ActiveReport1::notes`) and the build goes on: a picture that
/// cannot be loaded (pictures are read from local files only), a control of
/// a group footer whose header the definition lacks, a summary over an
/// unknown column, a math operand that names no control, the drawing of a
/// chart when no placer is given. Runs straight through without yielding to the event loop.
/// Throws ReportError for a definition whose stored text breaks its format
/// and DbError when its rows cannot be read.
std::shared_ptr<catalog::RptContainer> BuildReportLayout(ReportDef& definition, ActiveReport1& report,
                                                          const ReportLayoutRequest& request = {});

/// What kind of control the text properties are for: a label takes the text
/// as caption, a summary its formula as data field, any other data field its text.
enum class TextPropertyKind { Label = 0, DataField = 2, Summary = 5 };

/// Copies the text formatting of a control row onto a label or data field:
/// colours (an opaque background unless white), alignment and font; a data
/// field grows with its text and is bound to `text`.
void ApplyTextProperties(EngineControl& control, const ReportControl& row, TextPropertyKind kind,
                         const QString& text);

/// Rewrites a math expression over the descriptions of other controls into
/// one over their data expressions: an operand that begins with SUM or
/// PERCENT becomes the formula of the summary row of that description; any
/// other the field of the first data-field row whose description it ends
/// (compared without regard to case). An operand that matches no row stays
/// as it is and is listed in `unresolved`. `percent` tells whether the
/// expression ends in "* 100" (which the result leaves off). Returns an empty
/// text for an expression that is not two parenthesised operands with an operator.
QString ResolveMathExpression(const QString& expression, bool& percent, const QList<ReportControl>& rows,
                              QStringList* unresolved = nullptr);

} // namespace tavrell::reports
