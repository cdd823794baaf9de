#pragma once

#include "reports/model/ReportDefinition.h"
#include "reports/model/ReportKindRules.h"
#include "reports/model/ReportKinds.h"

#include <QList>
#include <QString>

namespace tavrell {
class DBase;
}

namespace tavrell::reports {

/// One factory report (a row of `reportsdef`) as the restore list offers it.
struct FactoryReport {
    qint32 id = 0;
    QString name;
    QString description;
};

/// The factory reports of a group whose type the user may use, in stored
/// order. Throws DbError when the query fails.
QList<FactoryReport> LoadReportsforRestore(DBase& db, ReportGroupKind group, const ReportRights& rights);

/// Copies factory report `factoryId` with its rows into `reports` and
/// `rptcntls` as a new report, in one transaction: all of it lands or none.
/// Every column but the key is copied; in the header a Null text reads as
/// empty, a Null number as 0 and a Null Yes/No as No, the rows keep their
/// Nulls. Returns the new report's id, or 0 when the factory report does not
/// exist. Throws ReportError for a type the user may not use (nothing is
/// written), DbError when the database fails.
qint32 RestoreFactoryReport(DBase& db, qint32 factoryId, const ReportRights& rights);

/// The standard reports the program ships: one text file per report in the
/// program's resources (`ReportDefinitionText`), and the version of the set,
/// which a release that adds reports raises.
struct FactoryReportSet {
    int version = 0;
    QList<ReportDefinition> reports;  ///< by group, then by file name
    QStringList files;                ///< the resource of each report, in the same order
};

/// The program's set, read from its resources once. Throws ReportError
/// naming the file and line of a text that does not read.
const FactoryReportSet& factoryReportSet();
/// Reads a set from the resource folder `folder` (its "set.txt" and every
/// ".report" below it). Throws ReportError.
FactoryReportSet readFactoryReportSet(const QString& folder);

/// The report model's part of a new office, run in the transaction that
/// creates it and again at every logon (`OfficeContent`). An office that
/// holds no report and no factory copy gets the set in `reports`/`rptcntls`
/// and in the factory copies `reportsdef`/`rptcntlsdef`, each group's
/// defaults marked as the office's (the shared "Reports" options). An
/// office whose copies come from an older set gets the reports it lacks
/// (by group and title) among its factory copies, and its factory copies of
/// the set's reports replaced by the set's (a release that lays a report out
/// anew), its other factory copies kept: the reports its users work with are
/// never touched. Either way the office then keeps the
/// set's version (`sysinfo.reportset`); an office at that version or a later
/// one costs one read. Everything lands in one transaction, through the bulk
/// insert. Returns the number of factory reports added. Throws DbError and
/// ReportError.
int writeFactoryReports(DBase& db, const FactoryReportSet& set = factoryReportSet());

/// Replaces the factory copies (`reportsdef`, `rptcntlsdef`) by the set the
/// program ships, in one transaction, and records its version; the office's
/// own reports stay as they are. The database upgrade runs it after
/// converting an older office. Throws DbError and ReportError.
void CopyDefaultReports(DBase& db, const FactoryReportSet& set = factoryReportSet());

} // namespace tavrell::reports
