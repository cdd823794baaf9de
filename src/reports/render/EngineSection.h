#pragma once

#include "foundation/FieldFormat.h"
#include "reports/model/ReportFont.h"
#include "reports/render/ReportPage.h"

#include <QHash>
#include <QImage>
#include <QPicture>
#include <QRect>
#include <QString>
#include <QVariant>
#include <array>
#include <vector>

namespace tavrell::reports {

/// The kinds of controls the engine draws.
enum class EngineControlKind : quint8 {
    Field,    ///< a data field: shows `DataValue`; reports its type name as "Field"
    Label,    ///< fixed text
    Line,
    Picture,
    Chart,    ///< a chart placed on the report: shows `ChartPicture`
};

/// One control of an engine section, as placed by the layout and changed by
/// the filling while a report runs. Lengths are twips relative to the
/// section's top-left corner; colours RGB with red in the low byte.
struct EngineControl {
    QString Name;
    EngineControlKind kind = EngineControlKind::Field;
    QRect box;
    QString DataField;        ///< the column a data field is bound to
    QString DataValue;        ///< a data field's text, or a label's caption
    /// The value a data field shows, kept beside its text: math results read
    /// their operands here, never back from the text. Invalid until filled.
    QVariant Value;
    /// How `Value` is to be read (its field type and decimals, -1 the
    /// regional default), so that exports write numbers and dates as such.
    FieldTypeCode ValueType = FieldType::Text;
    qint32 ValueDecimals = -1;
    QString Hyperlink;
    QImage Picture;
    /// A chart's last drawing, as vector commands at the box's size; empty until first drawn.
    QPicture ChartPicture;
    ReportFont Font;
    qint32 ForeColor = 0;
    qint32 BackColor = 0xFFFFFF;
    bool opaque = false;      ///< the background is painted
    qint32 Alignment = 0;     ///< 0 left, 1 right, 2 centre
    bool CanGrow = false;     ///< a data field grows downwards to show all of its text
    bool Visible = true;
    qint32 lineWidth = 15;
    qint32 BorderColor = 0;
    /// Line styles of the bottom, top, left and right border sides; 0 draws no side.
    std::array<qint32, 4> BorderStyle{};
    bool Shadow = false;
    PageCounter counter = PageCounter::None;  ///< "PageNumber" or "PageCount", filled by the engine
    qint32 SummaryType = 0;   ///< 1 whole report, 3 per group, 4 page count
    QString SummaryGroup;
    qint32 SummaryRunning = 0;

    QString typeName() const { return kind == EngineControlKind::Field ? QStringLiteral("Field") : QStringLiteral("Label"); }
};

/// One of the eleven sections of the engine. Its controls keep their order of
/// placement; names are unique within the section.
class EngineSection {
public:
    QString Name;
    qint32 Height = 0;
    qint32 BackColor = 0xFFFFFF;  ///< painted across the print width unless white
    bool Visible = true;
    bool CanShrink = false;
    bool KeepTogether = false;  ///< the layout switch: an instance is not split over two pages
    qint32 GrpKeepTogether = 0; ///< group headers: 2 the whole group on one page, 1 the header with the first detail
    bool NewPage = false;       ///< group headers: a group after the first starts on a page of its own
    bool OnlyWithData = false;  ///< printed only when one of its data fields shows something
    qint32 totals = 1;          ///< group headers: 0 in "Totals Only" reports

    /// Adds a control; throws ReportError when the section already has one of that name.
    EngineControl& addControl(const EngineControl& control);
    EngineControl* control(const QString& name);
    const EngineControl* control(const QString& name) const;
    std::vector<EngineControl>& controls() { return m_controls; }
    const std::vector<EngineControl>& controls() const { return m_controls; }

    /// Group headers: the value the group stands for. Setting it marks a group change.
    void setGroupValue(const QVariant& value) { m_groupValue = value; m_groupChanged = true; }
    const QVariant& groupValue() const { return m_groupValue; }
    bool takeGroupChange() { const bool changed = m_groupChanged; m_groupChanged = false; return changed; }

    /// The detail's row operation: the filling calls it once a row is in the controls.
    void NextRow() { m_rowTaken = true; }
    bool takeRow() { const bool taken = m_rowTaken; m_rowTaken = false; return taken; }

private:
    std::vector<EngineControl> m_controls;
    QHash<QString, int> m_index;
    QVariant m_groupValue;
    bool m_groupChanged = false;
    bool m_rowTaken = false;
};

/// The engine's section names in engine order (index 0 to 10).
inline constexpr int SectionCount = 11;
const std::array<QString, SectionCount>& sectionNames();
/// The engine index of a section name (exact match), -1 for any other name.
int sectionIndex(const QString& name);

namespace Section {
inline constexpr int ReportHeader = 0, PageHeader = 1, GroupHeader1 = 2, GroupHeader2 = 3, GroupHeader3 = 4,
                     Detail = 5, GroupFooter3 = 6, GroupFooter2 = 7, GroupFooter1 = 8, PageFooter = 9,
                     ReportFooter = 10;
constexpr int header(int level) { return GroupHeader1 + level - 1; }
constexpr int footer(int level) { return GroupFooter1 - level + 1; }
} // namespace Section

} // namespace tavrell::reports
