/*
 * Ties three report windows to their help: each entry joins a window class's meta-object to a
 * title, an anchor in one shared help page and a help context id. The class's static meta-object
 * is the key, so no window has to exist when this runs.
 */
#include "reports/window/ui/ReportSelectionWindowsHelp.h"

#include "reports/model/ui/frmReportRestore.h"
#include "reports/render/ui/frmSelectItem.h"
#include "reports/window/ui/frmReportSelect.h"
#include "shell/HelpTopics.h"

#include <QUrl>

namespace tavrell::reports {

namespace {

// Help context ids of the windows that name none on themselves.
constexpr int SelectReportHelpContext = 1131;
constexpr int RestoreReportsHelpContext = 1132;
constexpr int SelectItemHelpContext = 1133;

} // namespace

void addReportSelectionWindowsHelp()
{
    shell::HelpTopics& help = shell::HelpTopics::instance();
    // The fragment after the # has to match an anchor in report-selection.html; the three windows
    // share that page and differ only in the fragment.
    help.addWindowPage(frmReportSelect::staticMetaObject,
                       {QStringLiteral("Select Report"),
                        QUrl(QStringLiteral("qrc:/help/report-selection.html#select-report")),
                        {SelectReportHelpContext}});
    help.addWindowPage(frmReportRestore::staticMetaObject,
                       {QStringLiteral("Restore Reports"),
                        QUrl(QStringLiteral("qrc:/help/report-selection.html#restore-reports")),
                        {RestoreReportsHelpContext}});
    help.addWindowPage(frmSelectItem::staticMetaObject,
                       {QStringLiteral("Select Item"),
                        QUrl(QStringLiteral("qrc:/help/report-selection.html#select-item")), {SelectItemHelpContext}});
}

} // namespace tavrell::reports
