#include "reports/model/ui/FactoryReportsInstall.h"

#include "foundation/DbError.h"
#include "reports/model/FactoryReports.h"
#include "reports/model/ReportError.h"
#include "shell/ui/ProgramContext.h"

namespace tavrell::reports {

void installFactoryReports(shell::ProgramContext& program)
{
    program.addOfficeContent(QStringLiteral("reports"), [](DBase& db) {
        try {
            writeFactoryReports(db);
        } catch (const ReportError& e) {
            // A set that does not read is the program's fault; the office is
            // not made (or not opened) rather than made without its reports.
            throw DbError(DbError::Kind::Other, e.text());
        }
    });
}

} // namespace tavrell::reports
