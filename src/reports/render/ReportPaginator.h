#pragma once

#include "reports/render/EngineSection.h"
#include "reports/render/ReportPage.h"

#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tavrell::reports {

class ActiveReport1;
class TextMeasure;

/// The section events the engine raises, in their order for one instance.
enum class ReportEvent { Format, BeforePrint, AfterPrint };

/// Runs an `ActiveReport1` over its `ReportData` and lays it out into pages.
///
/// It raises the report's events in the engine's order: report start; the
/// report header; the page header at the top of every page; the group headers
/// outer to inner; the detail once per formatting until a formatting takes no
/// row; on a group change the footers from level 3 out to the outermost level
/// that changed, then the headers from that level in to level 3, then the
/// detail that opened the group; at the end the footers 3 to 1 and the report
/// footer; the page footer at the foot of every page; for every section
/// instance Format, BeforePrint, AfterPrint; report end last.
///
/// Layout: data fields that may grow are wrapped and grow downwards; a
/// section that may shrink ends below its last control that shows anything;
/// an instance whose layout switch is on moves whole to the next page when it
/// does not fit; a group header kept with its group holds the whole group
/// (or, kept with its first detail, the header and that detail) together; a
/// header that shows its own group's summaries is printed once its group has
/// been formatted. "PageNumber" is filled as pages are made, "PageCount" by a
/// second pass once the last page is known. Groups that start on a new page
/// are numbered on their own: each bill of a run reads "Page 1 of n" of its
/// own pages.
///
/// Work comes in slices (`run`), so that a viewer can show the first page
/// while the rest is made from its event loop. The first error stops the run:
/// one message names the report and the section, and the pages made so far
/// stay.
class ReportPaginator {
public:
    /// The report must outlive the paginator.
    explicit ReportPaginator(ActiveReport1& report);
    ~ReportPaginator();
    ReportPaginator(const ReportPaginator&) = delete;
    ReportPaginator& operator=(const ReportPaginator&) = delete;

    /// Formats up to `rows` more detail rows (at least one step). Returns true while work remains.
    bool run(int rows);
    /// Runs to the end; returns true when the report ended without error.
    bool runToEnd();

    bool finished() const { return m_phase == Phase::Done; }
    bool failed() const { return !m_error.isEmpty(); }
    /// The message of the error that stopped the run; empty otherwise.
    const QString& errorText() const { return m_error; }
    /// What the run left out and went on without, in one text; empty when nothing was.
    const QString& notesText() const { return m_notesText; }
    /// Whether a failure is shown with AppMsgBox (the default) or only kept in errorText().
    void setShowErrors(bool show) { m_showErrors = show; }

    /// Called after each section event with the section, the event and the
    /// container row the cursor was on when the event was raised.
    using EventObserver = std::function<void(int section, ReportEvent event, int row)>;
    void setEventObserver(EventObserver observer) { m_observer = std::move(observer); }

    /// Every page made so far; the last may still be filling until `completedPages`.
    const std::vector<ReportPage>& pages() const { return m_pages; }
    /// Pages whose layout is final ("PageCount" is filled once `finished`).
    int completedPages() const;
    std::vector<ReportPage> takePages() { return std::move(m_pages); }

private:
    enum class Phase { Start, Band, Done };
    struct Instance;

    void step();
    void startReport();
    void bandStep();
    void endReport();
    void fail(const QString& text);
    void showNotes();
    static void addBorder(const EngineControl& control, const QRect& box, std::vector<PageItem>& items);

    void raise(int sectionIndex, ReportEvent event);

    // Section instances.
    void process(int sectionIndex);
    std::optional<Instance> formatAndPrint(int sectionIndex);
    std::optional<Instance> printOnly(int sectionIndex);
    void printFormatted(int sectionIndex);
    Instance layoutInstance(int sectionIndex) const;
    void resolveDeferred(int level);
    void footer(int level);
    void header(int level);

    // Placement.
    void add(Instance instance);
    void flush(bool force = false);
    void placeBlock(std::vector<Instance>& block);
    void place(Instance& instance);
    void putItems(std::vector<PageItem>& items, qint32 top, qint32 height);
    void putFixed(std::vector<PageItem>& items, qint32 top);
    void startPage();
    void pageHeader();
    /// Opens a page; `continuing` open groups (outer first) continue on it
    /// and, when headers repeat, head it again.
    void openPage(int continuing = 0);
    void closePage();
    /// What a page continued while `section` is placed repeats: the open
    /// groups outside a header, every open group otherwise.
    static int continuedLevels(int section);
    qint32 bodyBottom() const;

    ActiveReport1& m_report;
    std::unique_ptr<TextMeasure> m_measure;
    Phase m_phase = Phase::Start;
    int m_currentSection = -1;
    QString m_error;
    QString m_notesText;
    QString m_reportName;
    bool m_showErrors = true;
    EventObserver m_observer;

    std::vector<ReportPage> m_pages;
    bool m_pageOpen = false;
    bool m_bodyStarted = false;
    qint32 m_y = 0;
    qint32 m_bodyTop = 0;
    qint32 m_firstBodyTop = 0;  ///< below the page's header and the headings it repeats
    std::vector<Instance> m_pending;
    int m_groupHold = 0;
    /// The last placed header of each open group level (items as laid out,
    /// before placing) and its height, for pages the group continues on.
    struct PlacedHeader {
        std::vector<PageItem> items;
        qint32 height = 0;
    };
    std::array<std::optional<PlacedHeader>, 3> m_openHeaders;
    int m_placing = -1;  ///< the section whose instance is being placed
    /// Where the lines a group footer takes along begin on the current page:
    /// the group's last detail (with the footers of inner groups after it),
    /// or its header when that detail is the group's first.
    struct TailMark {
        std::size_t item = 0;   ///< the first item of the tail on the page
        qint32 top = 0;         ///< where the tail's first instance was placed
        int continuing = 0;     ///< the open groups a page the tail moves onto continues
    };
    std::optional<TailMark> m_headerMark;  ///< before the headers just placed
    std::optional<TailMark> m_tailMark;    ///< before the tail a footer would take along
    int m_lastPlaced = -1;                 ///< the section placed last on the current page
    void noteTail(int section, const TailMark& before, bool wholeOnPage);
    bool carryTail(qint32 footerHeight);
    std::vector<int> m_numberingStarts{0};  ///< the first page of each run of pages numbered on its own

    int pageNumberOf(std::size_t page) const;
    void fillPageCounts();
    /// Draws the report header's charts into their places on the pages.
    void fillReportHeaderCharts();
};

} // namespace tavrell::reports
