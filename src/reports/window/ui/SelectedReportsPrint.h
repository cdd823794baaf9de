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

class CatalogueFieldSource;
class ReportChartDrawer;

/// What a run of the session's reports reads: the session's database,
/// catalogue, visibility, choices and report groups, the company's texts
/// and the program's chart drawing. Keeps what the services point to.
class SessionReportRunServices {
public:
    SessionReportRunServices();
    ~SessionReportRunServices();
    SessionReportRunServices(const SessionReportRunServices&) = delete;
    SessionReportRunServices& operator=(const SessionReportRunServices&) = delete;

    const ReportRunServices& services() const { return m_services; }

private:
    std::unique_ptr<CatalogueFieldSource> m_fields;
    std::unique_ptr<ChoiceCache> m_choices;
    std::unique_ptr<ReportChartDrawer> m_charts;
    ReportRunServices m_services;
};

/// Prints the reports of a print-only run without showing them: each
/// selected report once over all items when `Aggregate` (or with one item),
/// else once per item. The printer is asked for once; its choice serves the
/// whole run and a cancelled choice prints nothing. A report that fails is
/// told and the others still print. Returns the number of reports printed.
int PrintSelectedReports(const shell::ReportParameters& params, const ReportRunServices& run,
                         const ReportOutputServices& output);

} // namespace tavrell::reports
