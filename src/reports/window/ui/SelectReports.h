#pragma once

#include "reports/window/ui/frmReportSelect.h"

#include <QList>
#include <QStringList>
#include <QVariant>
#include <memory>

class QObject;
class QWidget;

namespace tavrell::shell {
class ReportParameters;
}

namespace tavrell::reports {

/// How a report run is asked for.
struct SelectReportsRequest {
    /// Start from the items of the one who asks: a view's `GetReportIDs`,
    /// else the items below.
    bool askObject = false;
    QObject* caller = nullptr;
    QStringList names;   ///< items handed over with the request
    QList<int> ids;
    /// An employee to start from; negative for none. Without items and
    /// without an employee the selection starts on the last group used.
    int userId = -1;
    /// Whether Print may be offered (not when a report window changes its run).
    bool showPrint = true;
    QWidget* owner = nullptr;
};

/// The one way the program asks the user for a report run: shows "Select
/// Report" for `group` (replaced by the last Standard group used when the
/// selection starts from nothing), then fills a new `params` with the
/// group, the items or the employee (`ByUser`), the period, `PrintOnly`,
/// `Aggregate` and the ids of the selected reports. False when the dialog
/// was cancelled or no report was selected; `params` is new in every case.
bool SelectReports(ReportSelectServices services, QVariant& group, const SelectReportsRequest& request,
                   std::shared_ptr<shell::ReportParameters>& params);

} // namespace tavrell::reports
