/*
 * Lets the user reconfigure the chart of a running report through the control properties dialog.
 * The report type's field maps pass through GraphMaps, which hands them to the dialog and keeps
 * them to judge which data fields are numeric. The definition's controls and sections then fill
 * the dialog's choices, and the chart's present settings are loaded last. The chart is written
 * only after the dialog was confirmed with a chart field; every earlier exit leaves it as it was.
 */
#include "reports/designer/ui/GraphEditor.h"

#include "catalog/CatalogError.h"
#include "catalog/FieldMap.h"
#include "foundation/AppMsgBox.h"
#include "foundation/FieldFormat.h"
#include "reports/designer/DesignLayout.h"
#include "reports/designer/ui/frmRptCtlConfig.h"
#include "reports/model/ReportDef.h"
#include "reports/model/ReportFieldMaps.h"
#include "reports/model/ReportText.h"
#include "reports/model/ReportTypeMaps.h"
#include "reports/render/ui/ChartControl.h"
#include "reports/render/ui/TSChart.h"

#include <QComboBox>
#include <vector>

namespace tavrell::reports {

namespace {

/// Hands the report type's maps to the dialog and keeps them, so the
/// charted fields' types are read from the same maps.
class GraphMaps : public ReportFieldPicker {
public:
    explicit GraphMaps(frmRptCtlConfig& dialog) : m_dialog(dialog) {}
    void AddMap(std::shared_ptr<const catalog::FieldMap> map) override
    {
        // The copy has to be stored before the move below empties the pointer.
        m_maps.push_back(map);
        m_dialog.AddMap(std::move(map));
    }
    // Splits the reference into field and alias and looks the alias up without regard to case.
    // Where several kept maps share an alias, the last one added wins. An unknown alias or field
    // counts as not numeric, so the control is simply not offered.
    bool numeric(const QString& reference) const
    {
        QString field;
        QString alias;
        SplitTableField(reference, field, alias);
        const catalog::FieldMap* map = nullptr;
        for (const auto& m : m_maps)
            if (m->TableAlias().compare(alias, Qt::CaseInsensitive) == 0)
                map = m.get();
        // An alias outside the report type's own maps may still be known to the session's maps.
        if (!map)
            map = sessionReportFieldMaps().map(alias);
        const auto found = map ? map->GetField(field) : nullptr;
        return found && IsNumericFieldType(found->DataType());
    }

private:
    // Held by reference, so the dialog must outlive this object; EditReportGraph declares the
    // dialog first for that.
    frmRptCtlConfig& m_dialog;
    // Shared ownership keeps the maps alive for the raw pointer that numeric works with.
    std::vector<std::shared_ptr<const catalog::FieldMap>> m_maps;
};

/// The stored controls of a definition, read from a copy so the cached
/// definition's reading position stays.
QList<ReportControl> storedControls(const ReportDef& definition)
{
    QList<ReportControl> controls;
    const std::unique_ptr<ReportDef> copy = definition.EditCopy();
    // StartLoad gives the number of controls; GetControl then reads the one at the current
    // position and NextControl moves on, so the two must stay paired in the loop.
    const int count = copy->StartLoad();
    for (int i = 0; i < count; ++i) {
        ReportControl control;
        copy->GetControl(control);
        controls.append(control);
        copy->NextControl();
    }
    return controls;
}

} // namespace

bool EditReportGraph(TSChart& chart, const ReportDef& definition, catalog::RptContainer* data, QWidget* owner,
                     const GraphEditorHooks& hooks)
{
    frmRptCtlConfig dialog(owner);
    dialog.setOnTheFlyGraph(true);
    GraphMaps maps(dialog);
    QList<ReportControl> controls;
    // Either kind of failure while reading maps or controls is shown to the user and ends the call
    // before the dialog opens.
    try {
        if (hooks.typeMaps) {
            hooks.typeMaps(maps, definition.ReportType());
        } else {
            BuildReportFieldMaps();
            AddReportTypeMaps(maps, definition.ReportType());
        }
        controls = storedControls(definition);
    } catch (const catalog::CatalogError& e) {
        AppMsgBox(e.text(), vbOKOnly | vbExclamation);
        return false;
    } catch (const std::exception& e) {
        AppMsgBox(QString::fromUtf8(e.what()), vbOKOnly | vbExclamation);
        return false;
    }
    dialog.AddLegendFields(data);
    // Only sections above Detail are offered as groupings: of 7 sections these are indexes 0 to 2.
    // Those with an empty description are passed over.
    const int detail = design::detailSection(definition.NumSections());
    for (int i = 0; i < detail; ++i)
        if (!definition.Sections(i).DataDesc.isEmpty())
            dialog.AddGrouping(definition.Sections(i).DataDesc, definition.Sections(i).Data);
    // A summary is offered whatever its field type, a data field only when its map says it is
    // numeric.
    for (const ReportControl& c : std::as_const(controls))
        if (c.ControlType == ReportControlKind::Summary
            || (c.ControlType == ReportControlKind::DataField && maps.numeric(c.Data)))
            dialog.AddChartField(c.Data, c.DataDesc, c.ContainerIndex);
    // Checked after the loop, since only the filled box tells whether anything can be charted.
    if (dialog.cmbGraphField->count() == 0) {
        AppMsgBox(QStringLiteral("The report \"%1\" has no summary or numeric field to chart.").arg(definition.Name()),
                  vbOKOnly | vbInformation);
        return false;
    }
    dialog.setGraphConfigure(true);
    dialog.setControlType(int(ReportControlKind::Chart));
    dialog.setData(chart.DataField);
    dialog.setChartType(code(chart.ChartType()));
    dialog.setChartGroup(chart.LabelField);
    dialog.setHGrid(chart.HorzGrid());
    dialog.setLegend(chart.ShowLegend());
    dialog.setDescriptions(chart.ShowTitles);
    dialog.setThreeD(chart.ThreeD());
    dialog.setControlBackColor(chart.ChartBackColor());
    dialog.setVGrid(chart.VertGrid());
    dialog.setBorderColor(0x800000);
    // The hook stands in for the modal call. Both ways are judged by the dialog's own state below,
    // so the result of exec is not needed.
    if (hooks.run)
        hooks.run(dialog);
    else
        dialog.exec();
    if (dialog.Cancel() || !dialog.hasChartField())
        return false;
    chart.DataField = dialog.Data();
    chart.FieldDesc = dialog.DataDesc();
    chart.LabelField = dialog.ChartGroup();
    // The type first: it replaces the whole type value, the legend flag included.
    chart.setChartType(ReportChartKind(dialog.ChartType()));
    chart.setShowLegend(dialog.Legend());
    chart.setHorzGrid(dialog.HGrid());
    chart.setVertGrid(dialog.VGrid());
    chart.setThreeD(dialog.ThreeD());
    chart.setChartBackColor(dialog.ControlBackColor());
    chart.setPrimaryColor(dialog.BorderColor());
    // The titles are taken over even when descriptions are switched off; ShowTitles carries that
    // choice separately.
    chart.LeftTitle = dialog.Title(design::LeftTitle);
    chart.RightTitle = dialog.Title(design::RightTitle);
    chart.TopTitle = dialog.Title(design::TopTitle);
    chart.BottomTitle = dialog.Title(design::BottomTitle);
    chart.ShowTitles = dialog.Descriptions();
    return true;
}

} // namespace tavrell::reports
