#include "reports/designer/ui/ReportDesignerInstall.h"

#include "catalog/CatalogError.h"
#include "foundation/AppMsgBox.h"
#include "foundation/Session.h"
#include "reports/designer/ui/ReportTitleDialog.h"
#include "reports/designer/ui/frmReportDesign.h"
#include "reports/model/ReportDef.h"
#include "reports/model/ReportFieldMaps.h"
#include "reports/model/ReportGroups.h"
#include "reports/model/ReportTypeMaps.h"
#include "reports/window/ui/ReportWindowInstall.h"
#include "shell/HelpTopics.h"
#include "shell/ui/ProgramContext.h"

#include <QApplication>

namespace tavrell::reports {

namespace {

/// Hands the canvas the field tables of its report type; a catalogue that
/// cannot offer them is told, and the designer opens without them.
void offerTypeMaps(ReportDesign& canvas, ReportKind type)
{
    try {
        BuildReportFieldMaps();
        AddReportTypeMaps(canvas, type);
    } catch (const catalog::CatalogError& e) {
        AppMsgBox(e.text(), vbOKOnly | vbExclamation);
    }
}

bool designNew(ReportGroupKind group, QWidget* owner)
{
    frmReportDesign window(programDesignServices(owner), owner);
    ReportKind type{0};
    if (!window.ReportDesign1->NewReport(type, group))
        return false;
    offerTypeMaps(*window.ReportDesign1, type);
    window.exec();
    return window.Saved;
}

bool designStored(const ReportDef& definition, QWidget* owner)
{
    frmReportDesign window(programDesignServices(owner), owner);
    HourglassOn();
    const bool loaded = window.ReportDesign1->EditReport(definition);
    if (loaded)
        offerTypeMaps(*window.ReportDesign1, definition.ReportType());
    HourglassOff();
    if (!loaded)
        return false;
    window.exec();
    return window.Saved;
}

} // namespace

DesignServices programDesignServices(QWidget* owner)
{
    DesignServices services;
    services.groups = &reportGroups();
    services.session = &currentSession();
    services.reportProperties = [owner](ReportDef& definition, bool isNew) {
        (void)isNew;
        // Over the design window once it shows, over its opener before.
        QWidget* parent = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : owner;
        ReportTitleDialog dialog(ReportRights::of(currentSession().rights), parent);
        return dialog.edit(definition);
    };
    return services;
}

void installReportDesigner(shell::ProgramContext& program)
{
    (void)program;
    // Its help context is the report window's, whose page "Reports" answers
    // it and leads here; this page is listed and linked, claiming no context.
    shell::HelpTopics::instance().add({QStringLiteral("Designing a report"),
                                       QUrl(QStringLiteral("qrc:/help/report-design.html")), {}});
    setReportDesigner({.newReport = designNew, .editReport = designStored});
}

} // namespace tavrell::reports
