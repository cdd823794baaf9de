/*
 * Opens the modal report design window for a new or a stored report and passes these entry points,
 * with the chart editor, to setReportDesigner. Each entry puts its own window on the stack, loads
 * the canvas, offers it the field tables of the report type and only then runs the dialog. Its
 * result is the window's Saved flag, not the dialog's result code. The design services point at
 * the program's groups and session and carry a callback that opens the report properties.
 */
#include "reports/designer/ui/ReportDesignerInstall.h"

#include "catalog/CatalogError.h"
#include "foundation/AppMsgBox.h"
#include "foundation/DBase.h"
#include "foundation/Session.h"
#include "reports/designer/ui/GraphEditor.h"
#include "reports/designer/ui/frmRptCtlConfig.h"
#include "reports/designer/ui/frmReportProps.h"
#include "reports/designer/ui/frmReportDesign.h"
#include "reports/model/ReportDef.h"
#include "reports/model/ReportFieldMaps.h"
#include "reports/model/ReportGroups.h"
#include "reports/model/ReportTypeMaps.h"
#include "reports/window/ui/ReportWindowInstall.h"
#include "reports/designer/ui/ReportDesignerWindowsHelp.h"
#include "shell/ui/ProgramContext.h"

#include <QApplication>

namespace tavrell::reports {

namespace {

/// Hands the canvas the field tables of its report type; a catalogue that
/// cannot offer them is told, and the designer opens without them.
void offerTypeMaps(ReportDesign& canvas, ReportKind type)
{
    try {
        // Both calls stay inside the try, so a catalogue error from either ends in the message box
        // and the caller still goes on to show the window.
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
    // A false result returns before exec, so the window is never shown.
    if (!window.ReportDesign1->NewReport(type, group))
        return false;
    offerTypeMaps(*window.ReportDesign1, type);
    window.exec();
    // A report saved once counts as saved even if the window is later left with Escape.
    return window.Saved;
}

bool designStored(const ReportDef& definition, QWidget* owner)
{
    frmReportDesign window(programDesignServices(owner), owner);
    HourglassOn();
    const bool loaded = window.ReportDesign1->EditReport(definition);
    if (loaded)
        offerTypeMaps(*window.ReportDesign1, definition.ReportType());
    // Switched off before the failure check, so a failed load gets its normal cursor back too.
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
    // `owner` is captured as a plain pointer and must outlive the services.
    services.reportProperties = [owner](ReportDef& definition, bool isNew) {
        // Over the design window once it shows, over its opener before.
        QWidget* parent = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : owner;
        // The sort levels are chosen among the fields of the report type's tables.
        std::vector<std::shared_ptr<const catalog::FieldMap>> maps;
        // For a new report `maps` is passed on empty.
        if (!isNew) {
            // Takes the canvas's place as field picker, so AddReportTypeMaps can fill a plain
            // list. It holds a reference to `maps`, which is declared before it and outlives it.
            class Collect : public ReportFieldPicker {
            public:
                explicit Collect(std::vector<std::shared_ptr<const catalog::FieldMap>>& into) : m_into(into) {}
                void AddMap(std::shared_ptr<const catalog::FieldMap> map) override { m_into.push_back(std::move(map)); }

            private:
                std::vector<std::shared_ptr<const catalog::FieldMap>>& m_into;
            } collect(maps);
            try {
                BuildReportFieldMaps();
                AddReportTypeMaps(collect, definition.ReportType());
            } catch (const catalog::CatalogError& e) {
                AppMsgBox(e.text(), vbOKOnly | vbExclamation);
            }
        }
        // Reached after a catalogue error too; the dialog then gets whatever maps were collected
        // before it.
        return EditReportProperties(definition, isNew, DBase::Current(), currentSession(), maps, parent);
    };
    return services;
}

void installReportDesigner(shell::ProgramContext& program)
{
    (void)program;
    addReportDesignerWindowsHelp();
    setReportDesigner({.newReport = designNew,
                       .editReport = designStored,
                       .editGraph = [](TSChart& chart, const ReportDef& definition, catalog::RptContainer* data,
                                       QWidget* owner) { return EditReportGraph(chart, definition, data, owner); }});
}

} // namespace tavrell::reports
