#pragma once

#include "reports/model/ReportKindRules.h"
#include "reports/model/ReportKinds.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace tavrell {
class DBase;
class Session;
}

namespace tavrell::reports {

class ReportGroups;

/// "Restore Reports": lists the factory reports of one group that the user
/// may use and copies each selected one, with its rows, as a new report
/// beside the existing ones (nothing is overwritten). Each report is copied
/// in one transaction. Restored reports are global reports: restoring needs
/// the right to create and delete global reports. The caller sets `nGroup`, calls
/// `LoadReportsforRestore`, shows the dialog modally and, when `bModified`,
/// reloads the group (see `RestoreFactoryReports`).
class frmReportRestore : public QDialog {
    Q_OBJECT
public:
    /// The right to create and delete global reports.

    frmReportRestore(DBase& db, const Session& session, QWidget* parent = nullptr);

    ReportGroupKind nGroup = ReportGroupKind::Internal;
    /// True once a report was restored, also when a later one failed.
    bool bModified = false;

    /// Fills the list with the group's factory reports; a failure is shown
    /// and the list keeps what was added.
    void LoadReportsforRestore();

    QTreeWidget* reportList() const { return lstReports; }
    QPushButton* restoreButton() const { return cmdRestore; }
    QPushButton* closeButton() const { return cmdClose; }

private:
    void restoreSelected();

    DBase& m_db;
    const Session& m_session;
    QLabel* Label1 = nullptr;
    QTreeWidget* lstReports = nullptr;
    QPushButton* cmdRestore = nullptr;
    QPushButton* cmdClose = nullptr;
};

/// Shows "Restore Reports" for a group over `parent`, as the report
/// selection does, and reloads the group when reports were restored.
/// Returns whether any was.
bool RestoreFactoryReports(ReportGroups& groups, ReportGroupKind group, QWidget* parent = nullptr);

} // namespace tavrell::reports
