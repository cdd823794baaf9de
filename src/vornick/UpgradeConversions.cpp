#include "vornick/UpgradeConversions.h"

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

const QList<ConversionStep>& builtConversionSteps()
{
    static const QList<ConversionStep> steps = {
        {QStringLiteral("Convert6To65"), QStringLiteral("Converting 6 to 6.5..."), Convert6To65},
    };
    return steps;
}

} // namespace tavrell::vornick
