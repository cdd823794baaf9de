#pragma once

#include "reports/designer/ControlPlacement.h"
#include "reports/designer/DesignDocument.h"
#include "reports/designer/DesignLayout.h"
#include "reports/model/ReportTypeMaps.h"

#include <QHash>
#include <QWidget>
#include <functional>
#include <optional>
#include <memory>
#include <vector>

class QLabel;
class QScrollBar;
class QStatusBar;
class QTimer;

namespace tavrell {
class DBase;
}

namespace tavrell::catalog {
class FieldMap;
}

namespace tavrell::reports {

class ReportDef;
class ReportControlWidget;
class frmRptCtlConfig;
class frmRptPageSetup;
class vSelect;

/// The commands of the design window, each run on the canvas. The canvas
/// says which it offers (`offers`); the window shows only those.
enum class DesignCommand {
    ReportProperties, PageSetup, Save, SaveAs, ExportText, Close,
    AddText, AddData, AddPicture, AddLine, AddChart, AddSummary, AddMathResult, AddReportField,
    DeleteControls, AlignLeft, AlignCenter, AlignRight, AlignTop, AlignMiddle, AlignBottom,
    SizeHeight, SizeWidth, SizeBoth, ControlProperties,
    AddSection, DeleteSection, SectionField, SectionColor, SectionCanShrink, SectionOnlyWithData,
};

/// The design canvas: one report definition as a stack of section bands on
/// a white page surface as wide as the printable page, a tray of section
/// labels at its left, scroll bars that run 1.5 inches past the surface's
/// ends, and a status bar. Clicking a band or its label selects the section.
///
/// Placed controls are `ReportControlWidget`s on the page surface. A press
/// selects one (Shift or Ctrl adds it to the selection with a further handle
/// frame); held for 250 ms it drags, snapped to a 50-twip grid, within or
/// across sections, and a drop past a section's end grows the section. The
/// handles of a single selection size it. Adding, deleting, aligning and
/// sizing work on the selection, which is the handle frames' controls; the
/// last one selected is the reference of aligning and sizing. A command
/// over many controls repaints the surface once.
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
    /// Writes the edited report as text to a file the user names (a report
    /// reworked here is kept that way); true when written. A file that
    /// cannot be written is told, and nothing is left of it.
    bool tbExportText();
    bool tbClose();
    void ClearDesigner();
    /// The report properties of the edited report; true when accepted.
    bool tbReportProperties();
    /// The margins, orientation and paper of the edited report; on OK the
    /// page surface takes the new printable width.
    void tbPageSetup();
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

    // The controls.
    void tbAddTextControl();
    void tbAddDataControl();
    void tbAddLogo();
    void tbAddSummaryControl();
    void tbAddMathResult();
    void tbAddReportField();
    void tbAddChart();
    void tbAddLine();
    void tbDeleteControl();
    void tbAlignLeft();
    void tbAlignCenter();
    void tbAlignRight();
    void tbAlignTop();
    void tbAlignMiddle();
    void tbAlignBottom();
    void tbSizeHeight();
    void tbSizeWidth();
    void tbSizeBoth();
    /// The control properties dialog for the selection: one control's data
    /// and look, or the look of several; a line's colour. True when the
    /// dialog was confirmed.
    bool tbControlProperties();
    /// The chart properties of the selected chart (handle frame 0): its
    /// type, the field it charts (a summary or a numeric field of any
    /// section), its legend field, titles and options. True when confirmed.
    bool tbGraphProperties();
    /// Places a new control of a kind in the selected section (the first
    /// when none is), growing the section when it does not fit, and makes it
    /// the selection.
    ReportControlWidget* AddReportControl(ReportControlKind kind);
    /// Hides the selected controls; nothing is selected afterwards.
    void DeleteSelectedControls();

    // The selection.
    void ClearSelection();
    /// Makes a control the single selection and selects its section.
    void SelectControl(ReportControlWidget* control);
    /// Puts handle frame `frame` (the next one) around one more control.
    void AddToSelection(int frame, ReportControlWidget* control);
    /// The selected controls in the order of their frames (a control
    /// selected twice appears twice).
    QList<ReportControlWidget*> selection() const;
    const QList<vSelect*>& handleFrames() const { return vSelect1; }
    /// The placed control at a document index; null when there is none.
    ReportControlWidget* control(int index) const;
    bool controlSelected() const { return m_controlSelected; }
    /// Status panel 1 or 2.
    QString statusPanel(int panel) const;
    /// The page surface the controls lie on, and the outline shown while dragging or sizing.
    QWidget* pageSurface() const { return picSections; }
    QWidget* outline() const { return shpSelect; }
    QTimer* dragTimer() const { return Timer1; }
    bool isDragging() const { return m_dragging; }
    /// A canvas position (twips) in the page surface's pixels.
    static QPoint surfacePixels(double x, double y);

    // The sections.
    /// Adds a group pair inside the existing groups (at most three) and asks
    /// its grouping field; a cancelled question removes the pair again.
    void tbAddSection();
    /// Removes the selected group section with its companion, and their
    /// controls after a question.
    void tbDeleteSection();
    /// The grouping field, keep-together, colour and height of the selected
    /// group section; true when the dialog was confirmed.
    bool tbSectionField();
    void tbSectionColor();
    void tbSectionCanShrink(bool bCanShrink);
    /// The selected section prints only when one of its fields shows something.
    void tbSectionOnlyWithData(bool onlyWithData);

    /// How the canvas shows its modal dialogs; tests answer them instead.
    std::function<void(frmRptCtlConfig&)> runPropertiesDialog;
    std::function<qint32(qint32 colour)> pickColor;
    /// The file "Export to Text..." writes, from the proposed name; empty when cancelled.
    std::function<QString(const QString& proposed)> exportFileName;
    /// The office whose reports are edited (the session's): "Export to
    /// Text..." never writes over its database file.
    std::function<const DBase*()> office;
    std::function<void(frmRptPageSetup&)> runPageSetup;

    // The layout.
    /// The page surface's width (and every drag bar's), twips.
    void SetPageWidth(qint32 width);
    /// Lays every band out from the top and ranges the scroll bars.
    void LayoutSections();
    /// Makes a section current and highlights its label.
    void SelectSection(int index);

    qint32 pageWidth() const { return m_printWidth; }
    /// The canvas width, in pixels, that shows the tray and the whole page
    /// width without scrolling sideways.
    int widthShowingPage() const;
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

    /// The line that shows where a dragged drag bar would go; hidden when idle.
    QWidget* sizingLine() const { return lnSizing; }
    /// The section whose drag bar is being dragged; -1 when none is.
    int draggedBar() const { return m_dragBar; }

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
    void OnlyWithDataState(bool checked);
    void ArrangeEnabled(bool bEnabled);
    void ReportSaved();
    void ReportNameChanged(const QString& sName);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    class Tray;
    class Area;
    class Surface;
    class Outline;
    friend class Tray;
    friend class Area;
    friend class Surface;

    // The controls on the surface.
    void loadControls();
    ReportControlWidget* makeControlWidget(int index);
    void placeControl(ReportControlWidget* control, const design::Box& box);
    /// Brings the controls reaching past a narrower page onto it and says
    /// how many: past the printable width they are neither shown nor printed.
    void keepControlsOnPage();
    void placeSectionControls();
    void addCommand(ReportControlKind kind);
    void arrangeSelection(design::Arrange how);
    void addWithProperties(ReportControlKind kind);
    void sizeLimits(frmRptCtlConfig& dialog) const;
    void fillFromControl(frmRptCtlConfig& dialog, const ReportControlWidget& control);
    void copyBack(const frmRptCtlConfig& dialog, ReportControlWidget& control, bool single);
    void takePictureSize(ReportControlWidget& picture);
    void keepOnPage(ReportControlWidget& control);
    /// The highest a control may be made: the page's height.
    qint32 mostControlHeight() const;
    QString udfTable() const;
    bool isNumericDataField(const ReportControl& control) const;
    void PlaceHandles(int frame, ReportControlWidget* control);
    void AssignControlSection(ReportControlWidget* control);
    void moveSelection(qint32 dx, qint32 dy);
    /// The summaries of the group pair at `header` (and the charts over them)
    /// after its field changed from `oldData`/`oldDesc` to the section's own.
    void regroupSummaries(int header, const QString& oldData, const QString& oldDesc);
    /// The math results naming a renamed field or summary (old and new
    /// description) name it anew, unless another still shows the old one.
    void followRenamedOperands(QList<std::pair<QString, QString>> renamed);
    /// Gives every control, and the section each chart charts from, the
    /// section index `renumbered` returns for its own (-1: the section is gone).
    void renumberSections(const std::function<qint32(qint32)>& renumbered);
    /// Takes the group pair of `header` out of the report, moving the later
    /// sections' controls up, and selects the section in its place.
    void removeGroupPair(int header);
    void ShowControlStatus(const design::Box& box, const ReportControl* control);
    void showOutline(const design::Box& box);
    design::Box boxOf(const ReportControlWidget* control) const;

    // The mouse.
    void controlPressed(ReportControlWidget* control, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPointF at);
    void controlReleased(ReportControlWidget* control);
    void startDrag();
    void dragOver(QPointF at);
    void dragEnd(std::optional<QPointF> dropAt);
    void surfacePressed(QPointF at);
    void framePressed(vSelect* frame, Qt::MouseButton button, QPointF at);
    void frameMoved(vSelect* frame, Qt::MouseButtons buttons, QPointF at);
    void frameReleased(vSelect* frame);
    bool onSurface(QPointF at) const;
    // Drag bars.
    bool barPressed(QPointF at);
    void barDragOver(QPointF at);
    void barDropped(QPointF at);
    void endBarDrag();
    void MoveSizingLine(qint32 y);

    void loadSectionBands();
    void arrange();
    void UpdateScrollBars();
    int sectionAt(qint32 y) const;
    void paintTray(QPainter& painter) const;
    void paintArea(QPainter& painter) const;
    void onCleared();

    DesignDocument* m_document;
    QWidget* picSections = nullptr;
    QWidget* shpSelect = nullptr;
    QWidget* lnSizing = nullptr;
    int m_dragBar = -1;       ///< nDragBar
    qint32 m_dragBarLimit = 0;
    QTimer* Timer1 = nullptr;
    QLabel* m_panel1 = nullptr;
    QLabel* m_panel2 = nullptr;
    QList<ReportControlWidget*> rptControls;
    QList<vSelect*> vSelect1;
    QHash<ReportControlWidget*, design::Box> m_boxes;
    ReportControlWidget* m_dragged = nullptr;  // ctlDragged
    QPointF m_grab;
    bool m_dragging = false;
    bool m_pointerEcho = false;  ///< the Changed a control raises after a pointer event is to be passed over
    bool m_controlSelected = false;
    design::Sizing m_sizing;
    design::Box m_outlineBox;
    std::vector<std::shared_ptr<const catalog::FieldMap>> m_fieldMaps;
    QWidget* m_tray = nullptr;
    QWidget* m_area = nullptr;
    design::BandLayout m_layout;
    qint32 m_printWidth = design::PortraitPageWidth;
    int m_currentSection = -1;
    bool m_groupSection = false;
};

} // namespace tavrell::reports
