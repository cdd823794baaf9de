#pragma once

#include "catalog/RptContainer.h"
#include "reports/render/EngineSection.h"
#include "reports/render/ReportChartData.h"
#include "reports/render/ReportField.h"
#include "reports/render/ReportFieldSource.h"
#include "reports/render/ReportPage.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace tavrell::shell {
class ReportParameters;
}

namespace tavrell::reports {

class ReportDef;

/// What a run knows beyond its definition: the period chosen and the texts of
/// the report fields that come from the session and the company data.
struct ReportRunInfo {
    QDate startDate;            ///< invalid: no start
    QDate endDate;              ///< invalid: no end
    QString employeeName;       ///< "Signature"
    QVariant disclaimer;        ///< may be Null
    QString companyName;
    QString address;
    QString phoneNumber;
    QString faxNumber;
    QString email;
    QString webAddress;
    QDateTime now = QDateTime::currentDateTime();  ///< print date and time
};

/// One control of a report to register with `ActiveReport1::AddControl`.
struct ControlEntry {
    QString section;           ///< the engine section
    QString control;           ///< the engine control's name
    QString field;             ///< "alias.field", a math expression, or a grouping column
    bool displayed = true;
    bool reportField = false;  ///< a field of the report-field map
    bool calculated = false;   ///< a summary
    bool groupField = false;   ///< the grouping column of a group header
    bool isSet = false;        ///< the creator sets the value
    bool operation = false;    ///< a math result
};

/// The run-time report of one report run: the engine's eleven sections with
/// their controls, the catalogue of `ReportField` descriptors per section
/// and of summaries, and the handlers of the engine's events, which fill the
/// report from `ReportData` one row per detail.
///
/// Build it (AddSection, SetSectionHeight, controls placed in `section()`
/// and registered with AddControl / AddSummaryControl), set `ReportData`,
/// `SourceReport` and `runInfo`, then hand it to a `ReportPaginator`, which
/// raises the events in the engine's order. After the run the descriptors
/// keep the values recorded for charts.
///
/// Nothing here traps errors. The catalogue operations throw ReportError for
/// a section without collections, a duplicate control name, a field the
/// report tables do not know; the event handlers throw ReportError for a
/// value that cannot be summed or computed, and CatalogError for a column the
/// container does not have. The paginator stops the run on the first.
class ActiveReport1 {
public:
    /// `fields` must outlive the report.
    explicit ActiveReport1(const ReportFieldSource& fields);
    ~ActiveReport1();
    ActiveReport1(const ActiveReport1&) = delete;
    ActiveReport1& operator=(const ActiveReport1&) = delete;

    catalog::RptContainer* ReportData = nullptr;       ///< the rows; not owned
    const ReportDef* SourceReport = nullptr;  ///< the definition run; not owned
    ReportRunInfo runInfo;
    PageSetup paper;
    /// A page that a group continues on heads with that group's header again,
    /// under the page header (the daily schedule's day on every page).
    bool repeatGroupHeaders = false;
    QString Caption;           ///< the definition's name, as the layout sets it
    qint32 PrintWidth = 0;     ///< twips; 0 until a layout sets it
    /// Sets the page `width` twips wide, never narrower than the paper's
    /// printable width. Past the paper, the headers' items set against the
    /// paper's right edge (the run date) move to the page's right edge: left
    /// where they were, they stood over the columns that run on past it.
    void widenPage(qint32 width);
    /// Where the report's tables' fields are described.
    const ReportFieldSource& fieldSource() const { return m_fields; }
    /// One row of report-field values, filled at report start; released at report end.
    catalog::RptContainer* ReportFieldData() const { return m_reportFieldData.get(); }

    // The engine.
    EngineSection& section(int index) { return m_sections[size_t(index)]; }
    const EngineSection& section(int index) const { return m_sections[size_t(index)]; }
    /// nullptr for a name that is not one of the eleven.
    EngineSection* section(const QString& name);

    // The catalogue.
    void SetSectionHeight(const QString& name, qint32 height);
    qint32 sectionHeightSetting(const QString& name) const;
    /// Creates the (empty) collections of a header section and its footer, or
    /// of the detail; footers and other names do nothing.
    void AddSection(const QString& name);
    void AddControl(const ControlEntry& entry);
    /// Registers a summary control, sets its summary settings, returns the summarized column.
    QString AddSummaryControl(const QString& section, const QString& formula, EngineControl& control,
                              bool displayed, FieldTypeCode type);
    bool FindReportField(const QString& field, ReportField*& found, bool findSummary) const;
    bool FindSummaryField(const QString& field, const QString& group, bool isPercent, ReportField*& found) const;
    /// The summary of that function, column and group.
    bool FindSummaryField(const SummaryExpr& summary, ReportField*& found) const;
    EngineControl* FindControl(const ReportField& field);
    /// Binds a chart to the control whose values it receives (a SUM chart to
    /// the report's non-percentage summary of that column and group, any
    /// other to the first control of `companionSection` showing its field)
    /// and appends it to the charts; a chart nothing matches stays unbound.
    void AddChart(std::shared_ptr<ReportChartData> chart, const QString& companionSection);
    const std::vector<std::shared_ptr<ReportChartData>>& Charts() const { return m_charts; }
    /// Gives `destination` the look and the data binding of `source`; not its
    /// name, left position or summary settings.
    static void CopyControlProperties(const EngineControl& source, EngineControl& destination);

    /// The descriptors of a section (RHControls ... GF3Controls, DTControls); nullptr before AddSection.
    FieldCollection* controls(const QString& sectionName) const;
    const FieldCollection* SummaryControls() const { return m_summaries.get(); }
    bool usesGroup(int level) const { return m_useGroup[size_t(level - 1)]; }
    bool summaryInHeader(int level) const { return m_summaryInHeader[size_t(level - 1)]; }
    qint32 detailCount() const { return m_detailCount; }

    // The engine's events; the paginator raises them.
    void ReportStart();
    void Format(int sectionIndex);
    void BeforePrint(int sectionIndex);
    void AfterPrint(int sectionIndex);
    void ReportEnd();
    /// The charts of the report header, drawn with the points the whole run
    /// gave them, by their control's name; the paginator puts them in place
    /// of the header's empty charts once the last row is printed.
    QHash<QString, QPicture> drawReportHeaderCharts();

    /// Works out the section's math results again from the controls as they
    /// now stand: a detail row that opens a group is formatted before the
    /// group's headers, so a result naming a header control must be redone
    /// once they show the new group.
    void RecomputeMathResults(int sectionIndex);

    /// The display text of a maturity-year value ("YearValue" or "YearValueSum"
    /// followed by the year): the row's quantity in that year, "" in another
    /// year, an empty value for any other control name.
    static QVariant GetMaturityYearValue(const catalog::RptContainer& container, const QString& controlName);

    /// What a run leaves out and goes on without (a picture that cannot be
    /// loaded, a math operand that names no control): each once, in the order
    /// met. The paginator shows them in one message when the run ends.
    void note(const QString& text);
    const QStringList& notes() const { return m_notes; }

    /// The run parameters, as the layout hands them on; not owned.
    const shell::ReportParameters* QMRParameters = nullptr;

private:
    FieldCollection* headerCollection(int level) const;
    void FillReportControls(const FieldCollection* collection, int sectionIndex, bool summariesOnly);
    void fillOne(const ReportField& d, EngineSection& sect, int sectionIndex, bool summariesOnly, bool showZero);
    void mathResult(const ReportField& d, EngineControl& target, bool showZero);
    static QVariant maturityYearAmount(const catalog::RptContainer& container, const QString& controlName);
    void applySpecialLines(EngineControl& control);
    void feedCharts(const ReportField& d, EngineSection& sect);
    void ShowSectionCharts(int sectionIndex);
    QString pointLabel(const QString& column) const;
    /// The control a chart's series receives its points from: the summary of
    /// a SUM expression, else the first control of the companion section
    /// showing the column; empty when there is none.
    QString chartControlOf(const QString& dataField, const QString& companionSection);
    void ComputeGrandTotals();
    void AccumulateSummaries();
    void CloseGroupSummaries(int level);
    bool CheckGroupBreak(bool force);
    ReportField* FindGroupingField(const FieldCollection* collection) const;
    void ApplySectionCanShrink(int sectionIndex);
    void RestoreFieldStyles(const FieldCollection* collection, int sectionIndex);
    ReportNumber summedValue(const ReportField& s) const;
    void ComputeShareTotals(const std::vector<ReportField*>& shares);
    /// The total of the share's group, or of the group of `level` (1 to 3), that the current row belongs to.
    std::optional<ReportNumber> shareTotal(const ReportField& share, int level) const;
    int groupLevelOf(const QString& column) const;
    QString groupingColumn(int level) const;
    QVariant cell(const QString& column) const;
    bool onRow() const;
    ReportFieldInfo fieldInfo(const QString& reference) const;
    void stepBack(bool& moved);
    void stepForward(bool moved);

    const ReportFieldSource& m_fields;
    std::array<EngineSection, SectionCount> m_sections;
    std::array<std::unique_ptr<FieldCollection>, SectionCount> m_collections;
    std::unique_ptr<FieldCollection> m_summaries;
    std::unique_ptr<catalog::RptContainer> m_reportFieldData;
    std::array<qint32, SectionCount> m_heights{};
    std::array<bool, 3> m_useGroup{};
    std::array<bool, 3> m_summaryInHeader{};
    bool m_firstG3Format = false;
    qint32 m_detailCount = 0;
    mutable QHash<QString, int> m_columnCache;
    QStringList m_notes;
    std::vector<std::shared_ptr<ReportChartData>> m_charts;
    /// Per SHARE summary: the level of its group (0: a column no header groups by) and, by row, the totals
    /// of the row's group at that level ([0]) and at the levels 1 to 3 ([1] to [3]).
    struct ShareTotals {
        int level = 0;
        std::array<std::vector<ReportNumber>, 4> byRow;
    };
    QHash<QString, ShareTotals> m_shareTotals;
};

/// The paper of a definition: its paper size, orientation and margins.
PageSetup pageSetupOf(const ReportDef& definition);

} // namespace tavrell::reports
