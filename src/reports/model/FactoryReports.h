#pragma once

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

} // namespace tavrell::reports
