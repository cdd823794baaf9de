#pragma once

#include "reports/render/ReportRun.h"
#include "reports/render/ui/ReportOutput.h"

#include <functional>
#include <memory>

class QWidget;

namespace tavrell::shell {
class ReportParameters;
}

namespace tavrell::reports {

/// Prints the reports of a print-only run without showing them: each
/// selected report once over all items when `Aggregate` (or with one item),
/// else once per item. The printer is asked for once; its choice serves the
/// whole run and a cancelled choice prints nothing. A report that fails is
/// told and the others still print. Returns the number of reports printed.
int PrintSelectedReports(const shell::ReportParameters& params, const ReportRunServices& run,
                         const ReportOutputServices& output);

} // namespace tavrell::reports
