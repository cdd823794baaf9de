#include "performance/ui/PerformanceWindowsHelp.h"

#include "performance/ui/frmMonthlySave.h"
#include "performance/ui/frmQVH.h"
#include "shell/HelpTopics.h"

#include <QUrl>

namespace tavrell::performance {

namespace {

// Help context ids of the windows that name none on themselves.
constexpr int CompositeHelpContext = 1061;

} // namespace

void addPerformanceWindowsHelp()
{
    shell::HelpTopics& help = shell::HelpTopics::instance();
    help.addWindow(frmMonthlySave::staticMetaObject, {MonthEndSaveHelpContext});
    // The criteria pages: block trading, cross reference, holdings acquired,
    // group composite.
    help.addWindowPage(frmQVH::staticMetaObject,
                       {QStringLiteral("Criteria of the managerial reports"),
                        QUrl(QStringLiteral("qrc:/help/report-criteria.html")), {211, 212, 213, CompositeHelpContext}});
}

} // namespace tavrell::performance
