#pragma once

#include "reports/designer/DesignDocument.h"
#include "reports/designer/DesignLayout.h"
#include "reports/model/ReportTypeMaps.h"

#include <QWidget>
#include <memory>
#include <vector>

class QScrollBar;
class QStatusBar;

namespace tavrell::catalog {
class FieldMap;
}

namespace tavrell::reports {

class ReportDef;

/// The commands of the design window, each run on the canvas. The canvas
/// says which it offers (`offers`); the window shows only those.
enum class DesignCommand {
    ReportProperties, PageSetup, Save, SaveAs, Close,
    AddText, AddData, AddPicture, AddLine, AddChart, AddSummary, AddMathResult, AddReportField,
    DeleteControls, AlignLeft, AlignCenter, AlignRight, AlignTop, AlignMiddle, AlignBottom,
    SizeHeight, SizeWidth, SizeBoth, ControlProperties,
    AddSection, DeleteSection, SectionField, SectionColor, SectionCanShrink,
};

/// The design canvas: one report definition as a stack of section bands on
/// a white page surface as wide as the printable page, a tray of section
/// labels at its left, scroll bars that run 1.5 inches past the surface's
/// ends, and a status bar. Clicking a band or its label selects the section.
///
/// The document (`document()`) holds the edited copy of the definition and
/// its placed controls; the canvas draws them and turns the document's
/// state into the events its window shows as enabled and checked states.
/// Lengths are twips (15 to the pixel on screen).
class ReportDesign : public QWidget, public ReportFieldPicker {
    Q_OBJECT
public:
    explicit ReportDesign(DesignServices services, QWidget* parent = nullptr);
    ~ReportDesign() override;

    // The document (see DesignDocument).
    bool NewReport(ReportKind& RptType, ReportGroupKind RptGroup);
    bool EditReport(const ReportDef& def);
    bool tbSave(bool bSaveAs = false);
    bool tbSaveAs();
    bool tbClose();
    void ClearDesigner();
    /// The report properties of the edited report; true when accepted.
    bool tbReportProperties();
    void AddMap(std::shared_ptr<const catalog::FieldMap> map) override;
    const std::vector<std::shared_ptr<const catalog::FieldMap>>& fieldMaps() const { return m_fieldMaps; }
    QString ReportName() const { return m_document->ReportName(); }
    void setReportName(const QString& name) { m_document->setReportName(name); }
    ReportGroupKind ReportGroup() const { return m_document->ReportGroup(); }
    void setReportGroup(ReportGroupKind group) { m_document->setReportGroup(group); }
    DesignDocument& document() const { return *m_document; }

    /// Whether the canvas carries out a command.
    bool offers(DesignCommand command) const;
    /// Runs a command the canvas offers; `checked` is the new check state of a toggle.
    void run(DesignCommand command, bool checked = false);

    // The layout.
    /// The page surface's width (and every drag bar's), twips.
    void SetPageWidth(qint32 width);
    /// Lays every band out from the top and ranges the scroll bars.
    void LayoutSections();
    /// Makes a section current and highlights its label.
    void SelectSection(int index);

    qint32 pageWidth() const { return m_printWidth; }
    qint32 surfaceHeight() const { return m_layout.surfaceHeight; }
    const design::BandLayout& bands() const { return m_layout; }
    int sectionCount() const { return int(m_layout.bands.size()); }
    QString sectionCaption(int index) const;
    int currentSection() const { return m_currentSection; }
    bool groupSectionSelected() const { return m_groupSection; }
    /// Where section `index`'s label is drawn, in the tray's pixels.
    QRect labelRect(int index) const;
    /// Where section `index`'s band is drawn, in the design area's pixels.
    QRect bandRect(int index) const;

    QScrollBar* sbVertical = nullptr;
    QScrollBar* sbHorizontal = nullptr;
    QStatusBar* stsControl = nullptr;
    QWidget* sectionTray() const { return m_tray; }
    QWidget* designArea() const { return m_area; }

signals:
    void PropertiesEnabled(bool bEnabled);
    void SaveEnabled(bool bEnabled);
    void DeleteEnabled(bool bEnabled);
    void SectionCommandsEnabled(bool bEnabled);
    void AddSectionEnabled(bool bEnabled);
    void ChartsAllowed(bool bEnabled);
    void AutoShrinkState(bool bEnable, bool bChecked);
    void ArrangeEnabled(bool bEnabled);
    void ReportSaved();
    void ReportNameChanged(const QString& sName);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    class Tray;
    class Area;
    friend class Tray;
    friend class Area;

    void loadSectionBands();
    void arrange();
    void UpdateScrollBars();
    int sectionAt(qint32 y) const;
    void paintTray(QPainter& painter) const;
    void paintArea(QPainter& painter) const;
    void onCleared();

    DesignDocument* m_document;
    std::vector<std::shared_ptr<const catalog::FieldMap>> m_fieldMaps;
    QWidget* m_tray = nullptr;
    QWidget* m_area = nullptr;
    design::BandLayout m_layout;
    qint32 m_printWidth = design::PortraitPageWidth;
    int m_currentSection = -1;
    bool m_groupSection = false;
};

} // namespace tavrell::reports
