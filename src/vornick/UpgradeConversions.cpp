#include "vornick/UpgradeConversions.h"

#include "reports/model/FactoryReports.h"
#include "vornick/UpgradeDriver.h"

namespace tavrell::vornick {

void Convert6To65(StagingOffice& staging, const UpgradeProgress& progress)
{
    const QString clients = QStringLiteral("clients");
    if (!staging.hasColumn(clients, QStringLiteral("HasImage"))) {
        ColumnDef hasImage{QStringLiteral("HasImage"), ColumnType::Boolean};
        hasImage.defaultSql = QStringLiteral("0");
        staging.addColumn(clients, hasImage);
    }
    if (!staging.hasColumn(clients, QStringLiteral("Image")))
        staging.addColumn(clients, {QStringLiteral("Image"), ColumnType::Binary});
    tellProgress(progress, QStringLiteral("Finishing..."));
}

void CopyDefaultReports(StagingOffice& staging, const UpgradeProgress&)
{
    for (const QString& table : {QStringLiteral("reportsdef"), QStringLiteral("rptcntlsdef")})
        if (const TableDef* t = staging.table(table))
            staging.db().Execute(QStringLiteral("DROP TABLE %1").arg(StagingOffice::quoted(t->name)));
    staging.refresh();
}

void CopyDefaultReportsIntoOffice(DBase& office)
{
    reports::CopyDefaultReports(office);
}

const QList<ConversionStep>& builtConversionSteps()
{
    static const QList<ConversionStep> steps = {
        {QStringLiteral("CopyDefaultReports"), QStringLiteral("Copying the factory reports..."), CopyDefaultReports,
         CopyDefaultReportsIntoOffice},
        {QStringLiteral("Convert6To65"), QStringLiteral("Converting 6 to 6.5..."), Convert6To65, {}},
    };
    return steps;
}

} // namespace tavrell::vornick
