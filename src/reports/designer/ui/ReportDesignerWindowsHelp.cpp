#include "reports/designer/ui/ReportDesignerWindowsHelp.h"

#include "reports/designer/ui/frmReportDesign.h"
#include "reports/designer/ui/frmReportProps.h"
#include "reports/designer/ui/frmRptCtlConfig.h"
#include "reports/designer/ui/frmRptPageSetup.h"
#include "reports/model/ReportKinds.h"
#include "shell/HelpTopics.h"

#include <QUrl>

namespace tavrell::reports {

void addReportDesignerWindowsHelp()
{
    shell::HelpTopics& help = shell::HelpTopics::instance();
    // The designer's window, its page setup and report properties have pages
    // of their own; the controls on its canvas answer with the report
    // window's page.
    help.addWindowPage(frmReportDesign::staticMetaObject,
                       {QStringLiteral("Designing a report"),
                        QUrl(QStringLiteral("qrc:/help/report-design.html")), {frmReportDesign::HelpContext}});
    help.addWindowPage(frmReportProps::staticMetaObject,
                       {QStringLiteral("Report Properties"),
                        QUrl(QStringLiteral("qrc:/help/report-settings.html#report-properties")),
                        {frmReportProps::HelpContext}});
    help.addWindowPage(frmRptPageSetup::staticMetaObject,
                       {QStringLiteral("Page Setup"),
                        QUrl(QStringLiteral("qrc:/help/report-settings.html#page-setup")),
                        {frmRptPageSetup::HelpContext}});
    // The properties dialog has a context per kind of control.
    QList<int> propertyTopics;
    for (int kind = 0; kind <= code(ReportControlKind::MathResult); ++kind)
        if (const int topic = frmRptCtlConfig::helpTopic(kind))
            propertyTopics << topic;
    help.addWindowPage(frmRptCtlConfig::staticMetaObject,
                       {QStringLiteral("Control, chart and section properties"),
                        QUrl(QStringLiteral("qrc:/help/control-properties.html")), propertyTopics});
}

} // namespace tavrell::reports
