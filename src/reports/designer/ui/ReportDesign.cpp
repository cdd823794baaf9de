// The canvas's document, commands, layout and placed controls. Its widgets
// and drawing are in ReportDesignPainting.cpp, the selection, dragging and
// sizing in ReportDesignSelection.cpp, the section commands in
// ReportDesignSections.cpp and the control properties in
// ReportDesignProperties.cpp.

#include "reports/designer/ui/ReportDesign.h"

#include "foundation/ui/FileDialogs.h"
#include "foundation/AppMsgBox.h"
#include "foundation/DBase.h"
#include "foundation/OfficeLocation.h"
#include "foundation/WholeFile.h"
#include "reports/designer/PageSetup.h"
#include "reports/designer/ui/ReportControlWidget.h"
#include "reports/designer/ui/ReportDesignParts.h"
#include "reports/designer/ui/frmRptCtlConfig.h"
#include "reports/designer/ui/frmRptPageSetup.h"
#include "reports/model/ui/PickColor.h"
#include "reports/model/ReportDef.h"
#include "reports/model/ReportKindRules.h"
#include "reports/render/ReportExport.h"

#include <QFileDialog>
#include <QLabel>
#include <QSaveFile>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <cmath>
#include <utility>

namespace tavrell::reports {

using namespace canvas;

namespace {

// In pixels. arrange and widthShowingPage both subtract or add it, so the two stay in step only
// while they share this value.
constexpr int BarThickness = 17;  // 255 twips

// AssignControlSection shows this after a Math Operation control has landed in a different
// section; the move itself stands.
const QString MathMoved = QStringLiteral("Moving a Math Operation control into a different section than its component "
                                         "fields may invalidate the desired calculation!");

} // namespace

// Builds the child widgets, installs the default dialogs and connects the document's signals. The
// document is made first because the later steps connect to it. SetPageWidth comes near the end
// because it resizes the surface and sets up both scroll bars, which must exist by then.
ReportDesign::ReportDesign(DesignServices services, QWidget* parent)
    : QWidget(parent), m_document(new DesignDocument(std::move(services), this))
{
    setObjectName(QStringLiteral("ReportDesign"));
    // Tab reaches the canvas too: its keys (Delete, Escape) serve a keyboard user.
    setFocusPolicy(Qt::StrongFocus);
    // Creation order follows the parents: the surface lives in the area and scrolls inside it,
    // while the outline and the handle frames live on the surface and so move along with it.
    m_area = new Area(*this);
    picSections = new Surface(*this, m_area);
    shpSelect = new Outline(picSections);
    lnSizing = new BarSizingLine(m_area);
    picSections->setMouseTracking(true);
    vSelect1.append(new vSelect(picSections));
    vSelect1.first()->setObjectName(QStringLiteral("vSelect1_0"));
    // These function members hold the default way to run each dialog, pick a colour or choose a
    // file. The canvas calls the member rather than the dialog, so a replacement set later takes
    // effect at the next call.
    runPropertiesDialog = [](frmRptCtlConfig& dialog) { dialog.exec(); };
    runPageSetup = [](frmRptPageSetup& dialog) { dialog.exec(); };
    pickColor = [this](qint32 colour) { return PickColor(colour, this); };
    // A cancelled file dialog gives an empty string, which tbExportText takes as a request to stop
    // without a message.
    exportFileName = [this](const QString& proposed) {
        const QString chosen = QFileDialog::getSaveFileName(this, QStringLiteral("Export to Text"),
                                                            FileDialogStartPath(proposed),
                                                            QStringLiteral("Report texts (*.report);;All files (*)"));
        RememberFileDialogFolder(chosen);
        return chosen;
    };
    // The current database is looked up at each call, so an export compares against the one in use
    // then, not the one in use when the canvas was built.
    office = [] { return &DBase::Current(); };
    // Turns a held press into a drag after a delay. While m_dragged is set and m_dragging is not,
    // a drag is only pending; the timeout makes it real, once per start because the timer is
    // single-shot.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    Timer1->setInterval(design::DragDelayMs);
    connect(Timer1, &QTimer::timeout, this, [this] {
        // A release may have come while the timer's event waited.
        if (m_dragged && !m_dragging)
            startDrag();
    });
    // The handlers look up the first frame when the event arrives instead of capturing a pointer.
    // vSelect1 therefore has to keep at least one frame for as long as the canvas lives, since
    // first() on an empty list is not allowed.
    connect(vSelect1.first(), &vSelect::MouseDown, this,
            [this](Qt::MouseButton b, Qt::KeyboardModifiers, QPointF at) { framePressed(vSelect1.first(), b, at); });
    connect(vSelect1.first(), &vSelect::MouseMove, this,
            [this](Qt::MouseButtons b, Qt::KeyboardModifiers, QPointF at) { frameMoved(vSelect1.first(), b, at); });
    connect(vSelect1.first(), &vSelect::MouseUp, this,
            [this](Qt::MouseButton, Qt::KeyboardModifiers, QPointF) { frameReleased(vSelect1.first()); });
    m_tray = new Tray(*this);
    sbVertical = new QScrollBar(Qt::Vertical, this);
    sbVertical->setObjectName(QStringLiteral("sbVertical"));
    sbHorizontal = new QScrollBar(Qt::Horizontal, this);
    sbHorizontal->setObjectName(QStringLiteral("sbHorizontal"));
    stsControl = new QStatusBar(this);
    stsControl->setObjectName(QStringLiteral("stsControl"));
    stsControl->setSizeGripEnabled(false);
    m_panel1 = new QLabel(stsControl);
    m_panel1->setObjectName(QStringLiteral("panel1"));
    m_panel2 = new QLabel(stsControl);
    m_panel2->setObjectName(QStringLiteral("panel2"));
    // A label's text, a field's or summary's description is shown as typed, never read as markup.
    m_panel1->setTextFormat(Qt::PlainText);
    m_panel2->setTextFormat(Qt::PlainText);
    stsControl->addWidget(m_panel1, 3);
    stsControl->addWidget(m_panel2, 2);
    // Scroll values are twips, and a larger value moves the surface up or left, hence the minus
    // signs. The tray does not move with the surface: labelRect subtracts the vertical scroll
    // value, so the tray must be redrawn instead.
    const auto scrolled = [this] {
        picSections->move(-pixelsOf(sbHorizontal->value()), -pixelsOf(sbVertical->value()));
        m_tray->update();
    };
    connect(sbVertical, &QScrollBar::valueChanged, this, scrolled);
    connect(sbHorizontal, &QScrollBar::valueChanged, this, scrolled);

    // The first four signals are passed straight on, so the owner can listen to the canvas alone
    // and need not know the document.
    connect(m_document, &DesignDocument::SaveEnabled, this, &ReportDesign::SaveEnabled);
    connect(m_document, &DesignDocument::ChartsAllowed, this, &ReportDesign::ChartsAllowed);
    connect(m_document, &DesignDocument::ReportSaved, this, &ReportDesign::ReportSaved);
    connect(m_document, &DesignDocument::ReportNameChanged, this, &ReportDesign::ReportNameChanged);
    // Fills the canvas for a report just loaded. The order matters: the page width sizes the
    // surface, the bands give m_layout, and loadControls places each control by that layout. The
    // margin message comes last, when the whole report already stands behind it.
    connect(m_document, &DesignDocument::Loaded, this, [this] {
        design::OpeningWidth opening;
        if (const ReportDef* def = m_document->rpt()) {
            opening = design::openingWidth(*def);
            SetPageWidth(opening.width);
        }
        loadSectionBands();
        loadControls();
        // Before the window shows, a new report's properties dialog already sees the bands.
        SelectSection(0);
        if (!opening.ownMargins)
            AppMsgBox(QStringLiteral("This report's left and right margins leave less than an inch of its page to "
                                     "print on. It is shown with margins of %1 inch; choose its margins in Page "
                                     "Setup.")
                          .arg(design::marginText(design::NewSideMargin)),
                      vbOKOnly | vbExclamation);
    });
    connect(m_document, &DesignDocument::Cleared, this, &ReportDesign::onCleared);

    setMinimumSize(200, 150);
    // Gives m_printWidth and the surface a usable size while no report is loaded; loading one
    // replaces it.
    SetPageWidth(design::PortraitPageWidth);
    // Nothing is selected on a fresh canvas: the commands that need a selection start off.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Queued, so these are raised when the event loop next runs. Raised directly in the
            // constructor they would reach nobody, because the owner can connect to the canvas
            // only after it has been built.
            emit SectionCommandsEnabled(false);
            emit PropertiesEnabled(false);
            emit DeleteEnabled(false);
            emit ArrangeEnabled(false);
        },
        Qt::QueuedConnection);
}

ReportDesign::~ReportDesign() = default;

// ---- the document ------------------------------------------------------------------------------

bool ReportDesign::NewReport(ReportKind& RptType, ReportGroupKind RptGroup)
{
    // The widgets are not made here: the Loaded handler connected in the constructor builds the
    // bands and controls.
    return m_document->NewReport(RptType, RptGroup);
}

bool ReportDesign::EditReport(const ReportDef& def)
{
    return m_document->EditReport(def);
}

bool ReportDesign::tbSave(bool bSaveAs)
{
    return m_document->tbSave(bSaveAs);
}

bool ReportDesign::tbSaveAs()
{
    return m_document->tbSaveAs();
}

// Writes the report's text to a file the user picks. It returns true only once the file is
// complete; an empty text, a cancelled choice, a refused target and a failed write all return
// false. Both target checks come before the file is opened.
bool ReportDesign::tbExportText()
{
    const QString text = m_document->exportText();
    if (text.isEmpty())
        return false;
    QString proposed = ReportName();
    // A slash in the title would be read as a folder: "Sales 1/2" is proposed as "Sales
    // 1_2.report".
    proposed.replace(u'/', u'_');
    // A report may be titled with nothing: ".report" would be a hidden
    // file, not shown in the folder the user wrote it to.
    if (proposed.trimmed().isEmpty())
        proposed = QStringLiteral("Untitled");
    const QString path = exportFileName(proposed + QStringLiteral(".report"));
    if (path.isEmpty())
        return false;
    // The office's own database, picked by mistake: the text would be
    // renamed over the file the program has open.
    if (const DBase* db = office ? office() : nullptr) {
        if (const QString problem = officeFileOverwriteProblem(db->settings(), path, QStringLiteral("a report"));
            !problem.isEmpty()) {
            AppMsgBox(problem, vbOKOnly | vbExclamation);
            return false;
        }
    }
    // A text the user marked read-only is kept, as every report file is.
    if (const QString problem = readOnlyFileProblem(path); !problem.isEmpty()) {
        AppMsgBox(QStringLiteral("The report could not be written to %1.\n\n%2").arg(path, problem),
                  vbOKOnly | vbExclamation);
        return false;
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failure on
    // the way leaves an existing file as it was.
    QSaveFile file(path);
    // Only commitWhole can fill this. When opening or writing fails it stays empty, and the
    // message falls back to the file's own error text.
    QString reason;
    if (!file.open(QIODevice::WriteOnly) || !writeWhole(file, text.toUtf8()) || !commitWhole(file, &reason)) {
        AppMsgBox(QStringLiteral("The report could not be written to %1.\n\n%2")
                      .arg(path, reason.isEmpty() ? file.errorString() : reason),
                  vbOKOnly | vbExclamation);
        return false;
    }
    return true;
}

bool ReportDesign::tbClose()
{
    return m_document->tbClose();
}

void ReportDesign::ClearDesigner()
{
    m_document->ClearDesigner();
}

// Runs when the document drops its report. The selection goes first because the handle frames
// point at the control widgets, which are deleted right below; m_dragged is reset and m_boxes,
// keyed by widget pointer, is emptied for the same reason. Afterwards the canvas has no bands and
// no current section, ready for loadControls to append anew.
void ReportDesign::onCleared()
{
    ClearSelection();
    m_dragging = false;
    m_dragged = nullptr;
    shpSelect->hide();
    qDeleteAll(rptControls);
    rptControls.clear();
    m_boxes.clear();
    m_fieldMaps.clear();
    m_layout = {};
    m_currentSection = -1;
    m_groupSection = false;
    m_area->update();
    m_tray->update();
}

// The service edits the report definition in place. False covers no report, no service and a
// dialog that was not accepted, and then nothing is marked or announced.
bool ReportDesign::tbReportProperties()
{
    ReportDef* def = m_document->rpt();
    const DesignServices& services = m_document->services();
    if (!def || !services.reportProperties || !services.reportProperties(*def, m_document->isNewReport()))
        return false;
    m_document->markChanged();
    // The definition was edited behind the document's back, so the name and the chart permission
    // are announced from here.
    emit ReportNameChanged(def->Name());
    emit ChartsAllowed(ReportAllowsCharts(*def));
    return true;
}

// Works on the dialog's own copy of the margins, orientation and paper; the definition is written
// only after the dialog was accepted, so cancelling leaves the report and the layout alone.
void ReportDesign::tbPageSetup()
{
    ReportDef* def = m_document->rpt();
    if (!def)
        return;
    frmRptPageSetup dialog(this);
    dialog.setMargins({def->TopMargin, def->BottomMargin, def->LeftMargin, def->RightMargin});
    dialog.setPaperOrientation(def->Orientation);
    dialog.setPaperSize(def->PaperSize);
    runPageSetup(dialog);
    if (dialog.Cancel())
        return;
    const design::Margins margins = dialog.margins();
    def->TopMargin = margins[design::TopMarginBox];
    def->BottomMargin = margins[design::BottomMarginBox];
    def->LeftMargin = margins[design::LeftMarginBox];
    def->RightMargin = margins[design::RightMarginBox];
    def->Orientation = dialog.PaperOrientation();
    // A paper list without a choice keeps the printer's paper.
    def->PaperSize = std::max(0, dialog.PaperSize());
    // The new width must be in m_printWidth before keepControlsOnPage runs, because that method
    // measures each control against it.
    SetPageWidth(design::printableWidth(def->Orientation, def->LeftMargin, def->RightMargin, def->PaperSize));
    keepControlsOnPage();
    // A new page is a change like any other: closing asks to save it.
    m_document->markChanged();
}

// Brings controls back inside m_printWidth after the page changed. All visible controls are handed
// over together, since one moved inward may need others to step aside. The answer has one entry
// per control, in the same order: a new left and width, or nothing when the control stays put.
void ReportDesign::keepControlsOnPage()
{
    int moved = 0;
    std::vector<ReportControlWidget*> shown;
    std::vector<design::SectionPlace> places;
    for (ReportControlWidget* widget : std::as_const(rptControls)) {
        // Deleted controls remain in both lists, only hidden; they must not take up room or be
        // counted.
        if (!m_document->controls().at(widget->index()).visible)
            continue;
        const ReportControl& c = widget->settings();
        shown.push_back(widget);
        places.push_back({c.ContainerIndex, c.RelTop, c.Height, c.RelLeft, c.Width});
    }
    const auto keptPlaces = design::keptOnPage(places, m_printWidth);
    picSections->setUpdatesEnabled(false);
    for (size_t i = 0; i < shown.size(); ++i) {
        ReportControlWidget* widget = shown[i];
        const ReportControl& c = widget->settings();
        const auto& kept = keptPlaces[i];
        if (!kept)
            continue;
        // The message counts the controls that were off the page, not the
        // ones stepping aside for them.
        const bool past = qint64(c.RelLeft) + c.Width > m_printWidth;
        // c refers to the live settings, so past was worked out before these calls change them.
        // For example, a left of 10000 and a width of 2000 end at 12000 and count as past a page
        // 11000 wide. An unchanged width is not written again.
        if (kept->second != c.Width)
            widget->setSize(kept->second, c.Height);
        // setRelLeft changes only the stored number; placeControl then moves the widget to match
        // it.
        widget->setRelLeft(kept->first);
        placeControl(widget, design::boxOf(m_layout, widget->settings()));
        moved += past ? 1 : 0;
    }
    // The frames are separate widgets and do not follow their controls by themselves. A frame
    // without a control is skipped.
    for (int i = 0; i < vSelect1.size(); ++i)
        if (ReportControlWidget* widget = vSelect1[i]->SelectedControl)
            PlaceHandles(i, widget);
    // Painting is on again before the message opens, so the user sees the moved controls behind
    // it.
    picSections->setUpdatesEnabled(true);
    if (moved > 0)
        AppMsgBox(QStringLiteral("The page is narrower now: %1 that reached past its width %2 moved onto it, "
                                 "at its right edge.")
                      .arg(moved == 1 ? QStringLiteral("1 control") : QStringLiteral("%1 controls").arg(moved),
                           moved == 1 ? QStringLiteral("was") : QStringLiteral("were")),
                  vbOKOnly | vbInformation);
}

// Takes a share in the map and holds it until the report is cleared.
void ReportDesign::AddMap(std::shared_ptr<const catalog::FieldMap> map)
{
    m_fieldMaps.push_back(std::move(map));
}

// Tells which commands belong to this canvas; one that is not listed gets false.
bool ReportDesign::offers(DesignCommand command) const
{
    switch (command) {
    case DesignCommand::ReportProperties:
    case DesignCommand::PageSetup:
    case DesignCommand::Save:
    case DesignCommand::SaveAs:
    case DesignCommand::ExportText:
    case DesignCommand::Close:
    case DesignCommand::AddText:
    case DesignCommand::AddData:
    case DesignCommand::AddPicture:
    case DesignCommand::AddLine:
    case DesignCommand::AddChart:
    case DesignCommand::AddSummary:
    case DesignCommand::AddMathResult:
    case DesignCommand::AddReportField:
    case DesignCommand::DeleteControls:
    case DesignCommand::AlignLeft:
    case DesignCommand::AlignCenter:
    case DesignCommand::AlignRight:
    case DesignCommand::AlignTop:
    case DesignCommand::AlignMiddle:
    case DesignCommand::AlignBottom:
    case DesignCommand::SizeHeight:
    case DesignCommand::SizeWidth:
    case DesignCommand::SizeBoth:
    case DesignCommand::ControlProperties:
    case DesignCommand::AddSection:
    case DesignCommand::DeleteSection:
    case DesignCommand::SectionField:
    case DesignCommand::SectionColor:
    case DesignCommand::SectionCanShrink:
    case DesignCommand::SectionOnlyWithData:
        return true;
    default:
        return false;
    }
}

// Maps a command to its method. Only the two section switches, shrinking and printing with data,
// read checked. Results of the called methods are dropped, and a command without a case does
// nothing.
void ReportDesign::run(DesignCommand command, bool checked)
{
    switch (command) {
    case DesignCommand::ReportProperties:
        tbReportProperties();
        break;
    case DesignCommand::PageSetup:
        tbPageSetup();
        break;
    case DesignCommand::Save:
        tbSave(false);
        break;
    case DesignCommand::SaveAs:
        tbSaveAs();
        break;
    case DesignCommand::ExportText:
        tbExportText();
        break;
    case DesignCommand::AddText:
        tbAddTextControl();
        break;
    case DesignCommand::AddData:
        tbAddDataControl();
        break;
    case DesignCommand::AddPicture:
        tbAddLogo();
        break;
    case DesignCommand::AddLine:
        tbAddLine();
        break;
    case DesignCommand::AddChart:
        tbAddChart();
        break;
    case DesignCommand::AddSummary:
        tbAddSummaryControl();
        break;
    case DesignCommand::AddMathResult:
        tbAddMathResult();
        break;
    case DesignCommand::AddReportField:
        tbAddReportField();
        break;
    case DesignCommand::DeleteControls:
        tbDeleteControl();
        break;
    case DesignCommand::AlignLeft:
        tbAlignLeft();
        break;
    case DesignCommand::AlignCenter:
        tbAlignCenter();
        break;
    case DesignCommand::AlignRight:
        tbAlignRight();
        break;
    case DesignCommand::AlignTop:
        tbAlignTop();
        break;
    case DesignCommand::AlignMiddle:
        tbAlignMiddle();
        break;
    case DesignCommand::AlignBottom:
        tbAlignBottom();
        break;
    case DesignCommand::SizeHeight:
        tbSizeHeight();
        break;
    case DesignCommand::SizeWidth:
        tbSizeWidth();
        break;
    case DesignCommand::SizeBoth:
        tbSizeBoth();
        break;
    case DesignCommand::ControlProperties:
        tbControlProperties();
        break;
    case DesignCommand::AddSection:
        tbAddSection();
        break;
    case DesignCommand::DeleteSection:
        tbDeleteSection();
        break;
    case DesignCommand::SectionField:
        tbSectionField();
        break;
    case DesignCommand::SectionColor:
        tbSectionColor();
        break;
    case DesignCommand::SectionCanShrink:
        tbSectionCanShrink(checked);
        break;
    case DesignCommand::SectionOnlyWithData:
        tbSectionOnlyWithData(checked);
        break;
    default:
        break;
    }
}

// ---- layout ------------------------------------------------------------------------------------

QString ReportDesign::sectionCaption(int index) const
{
    return design::sectionCaption(index, sectionCount());
}

// Takes the printable width in twips. The surface is kept at least one pixel wide and high, even
// with no bands. Controls are not moved here; a caller that narrows the page has to call
// keepControlsOnPage afterwards.
void ReportDesign::SetPageWidth(qint32 width)
{
    m_printWidth = width;
    picSections->resize(std::max(1, pixelsOf(m_printWidth)), std::max(1, pixelsOf(m_layout.surfaceHeight)));
    UpdateScrollBars();
    picSections->update();
}

void ReportDesign::loadSectionBands()
{
    LayoutSections();
}

// Rebuilds the bands from the section heights and puts the controls back under their sections. Run
// it after a height or the number of sections changes, or boxes, labels and scroll ranges keep the
// old layout. It also ends the selection, through placeSectionControls. Without a report it lays
// out an empty list.
void ReportDesign::LayoutSections()
{
    ReportDef* def = m_document->rpt();
    QList<qint32> heights;
    if (def) {
        for (int i = 0; i < def->NumSections(); ++i) {
            ReportSection& section = def->Sections(i);
            // A section lower than the least height is shown and kept at it.
            if (section.Height < design::MinSectionHeight)
                section.Height = design::MinSectionHeight;
            heights.append(section.Height);
        }
    }
    // Must be set before the steps below: the surface height, the controls' boxes and the scroll
    // ranges are all read from it.
    m_layout = design::layoutBands(heights);
    picSections->resize(std::max(1, pixelsOf(m_printWidth)), std::max(1, pixelsOf(m_layout.surfaceHeight)));
    placeSectionControls();
    // Goes off as soon as the report holds MostSections sections, and on again after one is
    // removed.
    emit AddSectionEnabled(int(heights.size()) < design::MostSections);
    UpdateScrollBars();
    picSections->update();
    m_tray->update();
}

// Makes a section current and announces its state. An index out of range is ignored and the
// earlier choice stays. AddReportControl puts new controls into the section chosen here.
void ReportDesign::SelectSection(int index)
{
    const int count = sectionCount();
    if (index < 0 || index >= count)
        return;
    m_currentSection = index;
    const ReportDef* def = m_document->rpt();
    emit AutoShrinkState(true, def && def->Sections(index).CanShrink);
    emit OnlyWithDataState(def && def->Sections(index).OnlyWithData);
    m_groupSection = design::isGroupSection(index, count);
    emit SectionCommandsEnabled(m_groupSection);
    m_tray->update();
}

// Takes a height in twips on the surface, scrolling not included, and gives -1 above the first
// band, below the last or without sections.
int ReportDesign::sectionAt(qint32 y) const
{
    // A band reaches down to the next one's top line, its drag bar included.
    if (sectionCount() == 0 || y < 0 || y >= m_layout.surfaceHeight)
        return -1;
    return design::sectionAtY(m_layout, y, 0);
}

// Pixel rectangle of a section's label in the tray. Only the vertical scroll is subtracted,
// because labels stay in place when the page moves sideways; bandRect subtracts both. A bad index
// gives an empty rectangle, a valid one is at least one pixel high.
QRect ReportDesign::labelRect(int index) const
{
    if (index < 0 || index >= sectionCount())
        return {};
    const design::Band& band = m_layout.bands[index];
    return QRect(0, px(band.labelTop - sbVertical->value()), px(design::LabelWidth), std::max(1, px(band.height)));
}

QRect ReportDesign::bandRect(int index) const
{
    if (index < 0 || index >= sectionCount())
        return {};
    const design::Band& band = m_layout.bands[index];
    return QRect(px(-sbHorizontal->value()), px(band.top - sbVertical->value()), px(m_printWidth),
                 std::max(1, px(band.height)));
}

// Fits both bars to the surface and the visible area. The null check covers a call that arrives
// before the constructor has made the bars.
void ReportDesign::UpdateScrollBars()
{
    if (!sbVertical)
        return;
    // A hidden bar gets the range 0 to 0. Qt then pulls its value back to 0, and the resulting
    // valueChanged moves the surface to its start, so no part of the page stays out of reach.
    const auto apply = [](QScrollBar* bar, const design::ScrollRange& range) {
        bar->setVisible(range.shown);
        bar->setRange(0, range.shown ? range.maximum : 0);
        bar->setSingleStep(std::max(1, range.smallStep));
        bar->setPageStep(std::max(1, range.largeStep));
    };
    apply(sbHorizontal, design::scrollRange(m_printWidth, twipsOf(m_area->width())));
    apply(sbVertical, design::scrollRange(m_layout.surfaceHeight, twipsOf(m_area->height())));
}

// Places the tray, area, bars and status bar by hand. Room for both bars is reserved even while
// they are hidden. With a width of 1000 and a tray of 100, the area is 1000 - 100 - 17 = 883
// pixels wide.
void ReportDesign::arrange()
{
    const int status = stsControl->sizeHint().height();
    const int trayWidth = px(design::TrayWidth);
    const int areaWidth = std::max(1, width() - trayWidth - BarThickness);
    const int areaHeight = std::max(1, height() - status - BarThickness);
    m_tray->setGeometry(0, 0, trayWidth, areaHeight);
    m_area->setGeometry(trayWidth, 0, areaWidth, areaHeight);
    sbHorizontal->setGeometry(trayWidth, areaHeight, areaWidth, BarThickness);
    sbVertical->setGeometry(trayWidth + areaWidth, 0, BarThickness, areaHeight);
    stsControl->setGeometry(0, height() - status, width(), status);
    // Each new arrangement starts at the page's top left corner. The ranges come after the
    // geometry because they are measured from the area's new size.
    sbHorizontal->setValue(0);
    sbVertical->setValue(0);
    UpdateScrollBars();
}

// The reverse of arrange: tray, page with overrun, one spare pixel and the upright bar add up to a
// canvas width at which the whole page fits.
int ReportDesign::widthShowingPage() const
{
    // The sideways bar shows until the area holds the surface and its overrun.
    return px(design::TrayWidth) + px(m_printWidth + design::ScrollOverrun) + 1 + BarThickness;
}

void ReportDesign::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange();
}

// Showing the canvas also scrolls it back to the start, as arrange does on every call.
void ReportDesign::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    arrange();
}

// ---- the placed controls ----------------------------------------------------------------------

QPoint ReportDesign::surfacePixels(double x, double y)
{
    return {pixelsOf(x), pixelsOf(y)};
}

// The position in rptControls equals the control's index in the document. Deleted controls are
// still returned, hidden; an index out of range gives null.
ReportControlWidget* ReportDesign::control(int index) const
{
    return index >= 0 && index < rptControls.size() ? rptControls[index] : nullptr;
}

// Makes the widget for the document's control at this index, connects it and appends it. Call it
// in index order, after the document holds the control, or rptControls and the document no longer
// line up. The widget stays until onCleared deletes it.
ReportControlWidget* ReportDesign::makeControlWidget(int index)
{
    auto* widget = new ReportControlWidget(*m_document, index, m_document->services().session, picSections);
    // A control raises Changed after each press, release and double click
    // of the mouse as well: a click that only selects, or a dialog cancelled,
    // changed nothing, and closing asked to save the report. What the pointer
    // did change (a drop, a sizing, the dialog's choices) is marked as it is
    // made; the echo that follows the pointer's event is passed over.
    connect(widget, &ReportControlWidget::Changed, this, [this] {
        // The flag covers exactly one Changed. A click goes: MouseDown sets it, the following
        // Changed clears it and marks nothing. A later setter's Changed finds it clear and marks
        // the report.
        if (std::exchange(m_pointerEcho, false))
            return;
        m_document->markChanged();
    });
    connect(widget, &ReportControlWidget::MouseDown, this,
            [this, widget](Qt::MouseButton b, Qt::KeyboardModifiers m, QPointF at) {
                controlPressed(widget, b, m, at);
                // Set after the handler, not before: a setter called inside controlPressed raises
                // its own Changed, which must still mark the report. With the flag already up,
                // that one would be swallowed and the echo would mark instead.
                m_pointerEcho = true;
            });
    connect(widget, &ReportControlWidget::MouseMove, this, [this, widget](Qt::MouseButtons, Qt::KeyboardModifiers, QPointF at) {
        // Event positions start at the control's corner, so its place is added to get surface
        // twips: a control at left 1440, top 300 with the pointer at 100, 50 gives 1540, 350. No
        // echo flag is needed, since a move raises no Changed.
        if (m_dragging)
            dragOver(at + QPointF(boxOf(widget).left, boxOf(widget).top));
    });
    connect(widget, &ReportControlWidget::MouseUp, this,
            [this, widget](Qt::MouseButton, Qt::KeyboardModifiers, QPointF at) {
                // A release either ends a running drag, at a surface position, or finishes a plain
                // click.
                if (m_dragging)
                    dragEnd(at + QPointF(boxOf(widget).left, boxOf(widget).top));
                else
                    controlReleased(widget);
                m_pointerEcho = true;
            });
    connect(widget, &ReportControlWidget::DblClick, this, [this] {
        // Otherwise a pending drag could start while the properties dialog runs its own event
        // loop.
        Timer1->stop();
        tbControlProperties();
        m_pointerEcho = true;
    });
    rptControls.append(widget);
    return widget;
}

// Makes one widget per stored control, hidden ones included, so that positions and indexes agree.
// It appends without emptying first and relies on onCleared having run, and on m_layout being up
// to date.
void ReportDesign::loadControls()
{
    picSections->setUpdatesEnabled(false);
    const QList<PlacedControl>& placed = m_document->controls();
    for (int i = 0; i < placed.size(); ++i) {
        ReportControlWidget* widget = makeControlWidget(i);
        placeControl(widget, design::boxOf(m_layout, placed[i].settings));
        widget->setVisible(placed[i].visible);
    }
    picSections->setUpdatesEnabled(true);
}

// A control not yet placed gets a default place with its own size. The cast is needed only because
// the map's keys are non-const pointers; nothing is changed through it.
design::Box ReportDesign::boxOf(const ReportControlWidget* control) const
{
    // The place is the canvas's, the size the control's own (a dialog may have changed it).
    design::Box box = m_boxes.value(const_cast<ReportControlWidget*>(control));
    box.width = control->settings().Width;
    box.height = control->settings().Height;
    return box;
}

// Moves and sizes a control on the canvas and remembers the exact box. The size is stored with the
// settings, but RelTop, RelLeft and the section are not; a caller that means to keep a new place
// follows with AssignControlSection or sets them itself.
void ReportDesign::placeControl(ReportControlWidget* control, const design::Box& box)
{
    m_boxes.insert(control, box);
    const ReportControl& c = control->settings();
    const qint32 width = qint32(std::lround(box.width));
    const qint32 height = qint32(std::lround(box.height));
    // setSize raises Changed, so writing an equal size would mark the report on every layout. A
    // box width of 1439.6 rounds to 1440 and is not written when 1440 is already stored.
    if (c.Width != width || c.Height != height)
        control->setSize(width, height);
    control->setGeometry(pixelsOf(box.left), pixelsOf(box.top), std::max(1, pixelsOf(box.width)),
                         std::max(1, pixelsOf(box.height)));
}

void ReportDesign::placeSectionControls()
{
    // Every layout ends the selection; controls follow their sections' top lines.
    ClearSelection();
    // Hidden controls need no place, and the one being dragged follows the pointer rather than its
    // stored section.
    for (ReportControlWidget* widget : std::as_const(rptControls)) {
        if (!m_document->controls().at(widget->index()).visible || (m_dragging && widget == m_dragged))
            continue;
        placeControl(widget, design::boxOf(m_layout, widget->settings()));
    }
}

// Adds a control to the current section, selects it and returns it; null when there is no report
// or no section.
ReportControlWidget* ReportDesign::AddReportControl(ReportControlKind kind)
{
    ReportDef* def = m_document->rpt();
    if (!def || sectionCount() == 0)
        return nullptr;
    ClearSelection();
    // A new control is always a fresh one: nothing of a deleted control carries over.
    const int index = int(m_document->controls().size());
    // Without a usable current section, such as -1 after clearing or 5 when only sections 0 to 4
    // exist, the control goes into the first one.
    const int section = m_currentSection > 0 && m_currentSection < sectionCount() ? m_currentSection : 0;
    const ReportControl fresh = design::newControl(kind, index, section);
    // A section too low for the new control grows first. The layout is redone before the control
    // is placed, so its box below is taken from the final bands.
    if (const auto grown = design::grownForNewControl(m_layout.bands[section], fresh.RelTop, fresh.Height)) {
        def->Sections(section).Height = *grown;
        LayoutSections();
    }
    // The document must hold the control before its widget is made, because the widget reads its
    // settings there by index.
    m_document->addControl(fresh);
    ReportControlWidget* widget = makeControlWidget(index);
    placeControl(widget, design::boxOf(m_layout, fresh));
    widget->show();
    // addCommand depends on this: both its dialog and a removal after cancelling act on the
    // selected control.
    SelectControl(widget);
    m_document->markChanged();
    return widget;
}

void ReportDesign::addCommand(ReportControlKind kind)
{
    // A line starts with its kind's defaults; the other kinds ask their
    // content at once, and a cancelled question takes the control away.
    if (kind == ReportControlKind::Line) {
        AddReportControl(kind);
        return;
    }
    if (!AddReportControl(kind))
        return;
    // A chart asks for its graph settings, the other kinds for the general properties. Both return
    // false when the question was not confirmed.
    const bool confirmed = kind == ReportControlKind::Chart ? tbGraphProperties() : tbControlProperties();
    if (!confirmed)
        DeleteSelectedControls();
}

void ReportDesign::tbAddTextControl()
{
    addCommand(ReportControlKind::Label);
}

void ReportDesign::tbAddDataControl()
{
    addCommand(ReportControlKind::DataField);
}

void ReportDesign::tbAddLogo()
{
    addCommand(ReportControlKind::Picture);
}

void ReportDesign::tbAddSummaryControl()
{
    addCommand(ReportControlKind::Summary);
}

void ReportDesign::tbAddMathResult()
{
    addCommand(ReportControlKind::MathResult);
}

void ReportDesign::tbAddReportField()
{
    addCommand(ReportControlKind::ReportField);
}

void ReportDesign::tbAddChart()
{
    addCommand(ReportControlKind::Chart);
}

void ReportDesign::tbAddLine()
{
    addCommand(ReportControlKind::Line);
}

// Hides the selected controls, both widget and document entry, instead of removing them. Removing
// one would shift the indexes that the later widgets hold. The selection is cleared after the
// loop, which still reads it.
void ReportDesign::DeleteSelectedControls()
{
    picSections->setUpdatesEnabled(false);
    for (ReportControlWidget* widget : selection()) {
        widget->hide();
        m_document->hideControl(widget->index());
    }
    ClearSelection();
    m_document->markChanged();
    picSections->setUpdatesEnabled(true);
}

void ReportDesign::tbDeleteControl()
{
    DeleteSelectedControls();
}

// Aligns or sizes the selected controls to the last one selected, which itself stays as it is.
// Fewer than two frames, or a last frame without a control, means there is nothing to compare
// with.
void ReportDesign::arrangeSelection(design::Arrange how)
{
    if (vSelect1.size() < 2)
        return;
    ReportControlWidget* reference = vSelect1.last()->SelectedControl;
    if (!reference)
        return;
    const design::Box target = boxOf(reference);
    // One repaint for the whole command, however many controls move.
    picSections->setUpdatesEnabled(false);
    // Stops one short of the end to leave out the reference: with three frames only 0 and 1 are
    // changed.
    for (int i = 0; i + 1 < vSelect1.size(); ++i) {
        ReportControlWidget* widget = vSelect1[i]->SelectedControl;
        if (!widget)
            continue;
        // Sized as a wide reference near the page's edge, a control would reach past it.
        placeControl(widget, design::onPage(design::arrange(how, boxOf(widget), target), m_printWidth));
        PlaceHandles(i, widget);
        // Runs after placeControl because it reads the new box. Lining up tops or bottoms can
        // carry a control into another section, and this stores that.
        AssignControlSection(widget);
    }
    picSections->setUpdatesEnabled(true);
}

void ReportDesign::tbAlignLeft()
{
    arrangeSelection(design::Arrange::Left);
}

void ReportDesign::tbAlignCenter()
{
    arrangeSelection(design::Arrange::Center);
}

void ReportDesign::tbAlignRight()
{
    arrangeSelection(design::Arrange::Right);
}

void ReportDesign::tbAlignTop()
{
    arrangeSelection(design::Arrange::Top);
}

void ReportDesign::tbAlignMiddle()
{
    arrangeSelection(design::Arrange::Middle);
}

void ReportDesign::tbAlignBottom()
{
    arrangeSelection(design::Arrange::Bottom);
}

void ReportDesign::tbSizeHeight()
{
    arrangeSelection(design::Arrange::Height);
}

void ReportDesign::tbSizeWidth()
{
    arrangeSelection(design::Arrange::Width);
}

void ReportDesign::tbSizeBoth()
{
    arrangeSelection(design::Arrange::Both);
}

// Turns a control's place on the canvas into the stored form: a section, the distance below its
// top line and the distance from the left edge. Call it after the control has been moved, or the
// old place is stored again.
void ReportDesign::AssignControlSection(ReportControlWidget* widget)
{
    const design::Box box = boxOf(widget);
    // Read before the section is assigned, since the warning below compares the two.
    const qint32 before = widget->settings().ContainerIndex;
    const design::Place place = design::placeOf(m_layout, box.top, box.left, m_currentSection);
    // This setter raises Changed and so marks the report. setRelTop and setRelLeft raise nothing,
    // so they could not do it alone.
    widget->setContainerIndex(place.section);
    if (widget->settings().ControlType == ReportControlKind::MathResult && place.section != before)
        AppMsgBox(MathMoved, vbOKOnly | vbInformation);
    widget->setRelTop(place.relTop);
    widget->setRelLeft(place.relLeft);
    // The control stands where its stored place puts it, in whole twips.
    placeControl(widget, design::boxOf(m_layout, widget->settings()));
}

// Fits one handle frame around a control; an unknown frame number is ignored. A control at 1000,
// 1000 sized 1440 by 300 gets a frame at 900, 880 sized 1650 by 510, all in twips.
void ReportDesign::PlaceHandles(int frame, ReportControlWidget* widget)
{
    if (frame < 0 || frame >= vSelect1.size())
        return;
    const design::Box f = design::handleFrame(boxOf(widget));
    vSelect1[frame]->setGeometry(pixelsOf(f.left), pixelsOf(f.top), std::max(1, pixelsOf(f.width)),
                                 std::max(1, pixelsOf(f.height)));
}

} // namespace tavrell::reports
