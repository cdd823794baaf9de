/*
 * Shows a report one page at a time while the rest of it is still being laid out. Zero-delay
 * timers run the paginator in short slices, and its growing page list, or a loaded document, is
 * read through `pages()`. `showPage` hands that list and an index to the page view, which paints
 * the page and finds links in it. Navigation, zoom and keys lead back to `showPage`, and
 * `updateControls` then brings buttons and caption into line. `setReport` must empty the view
 * whenever the list's owner changes, because the view holds only a pointer.
 */
#include "reports/render/ui/ReportViewer.h"

#include "reports/render/PagePainter.h"
#include "reports/render/ReportPaginator.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavrell::reports {

namespace {
// A slice of pagination keeps the window responsive: about one frame of work.
constexpr qint64 sliceMilliseconds = 15;
// The clock is read only between runs, so a slice can overrun its time by as much as one run
// takes.
constexpr int rowsPerRun = 50;
} // namespace

/// The drawn page: the paper at the viewer's zoom, with its hyperlink areas.
class ReportPageView : public QWidget {
public:
    explicit ReportPageView(QWidget* parent) : QWidget(parent)
    {
        // Qt no longer clears the background with this set, so `paintEvent` has to fill the whole
        // widget itself.
        setAttribute(Qt::WA_OpaquePaintEvent);
        // Without tracking, move events come only while a button is held, and the hand cursor
        // would not appear over links.
        setMouseTracking(true);
    }

    /// Shows page `index` of `pages`. The view keeps the list, not the page:
    /// the list grows while the rest of the report is laid out, and a growing
    /// vector moves its pages.
    void setPage(const std::vector<ReportPage>* pages, int index, double pixelsPerTwip)
    {
        m_pages = pages;
        m_index = index;
        m_scale = pixelsPerTwip;
        const ReportPage* shown = page();
        // A page wider than its paper (a maturity schedule of many years)
        // shows as it prints, brought within the paper, rather than cut at
        // the paper's edge.
        m_fit = shown ? PagePainter::fitToPaper(*shown) : 1.0;
        // The size follows the paper, not `m_fit`, which shrinks only the contents. The extra
        // pixel makes up for the truncation: 12250 twips at 1/15 pixel per twip are 816.67 pixels,
        // cut to 816, giving 817.
        const QSize size = shown ? QSize(int(shown->paper.width * m_scale) + 1, int(shown->paper.height * m_scale) + 1)
                                 : QSize(0, 0);
        setFixedSize(size);
        update();
    }

    /// The link under a point of the widget, "" when none.
    QString linkAt(const QPoint& point) const
    {
        const ReportPage* shown = page();
        const double scale = m_scale * m_fit;
        if (!shown || scale <= 0)
            return {};
        // Undoes the scale used for painting, including the fit. At 1/15 pixel per twip and a fit
        // of 0.5, pixel 80 lies at about 2400 twips.
        const QPoint twips(int(point.x() / scale), int(point.y() / scale));
        // Searched from the back, so where link boxes overlap the later item wins.
        for (auto it = shown->items.rbegin(); it != shown->items.rend(); ++it)
            if (it->kind == PageItemKind::Link && it->box.contains(twips))
                return it->text;
        return {};
    }

    std::function<void(const QString&)> onLink;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        if (const ReportPage* shown = page())
            PagePainter::paint(painter, *shown, m_scale * m_fit);
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        setCursor(linkAt(event->position().toPoint()).isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        // The link is taken from where the button is released, not from where it was pressed.
        const QString link = linkAt(event->position().toPoint());
        if (!link.isEmpty() && onLink)
            onLink(link);
    }

private:
    const ReportPage* page() const
    {
        // The negative test comes before the cast, which would turn -1 into a huge index. The page
        // is looked up afresh on each call, so no pointer to a page is kept while the list grows.
        return m_pages && m_index >= 0 && size_t(m_index) < m_pages->size() ? &(*m_pages)[size_t(m_index)] : nullptr;
    }

    const std::vector<ReportPage>* m_pages = nullptr;
    int m_index = -1;
    double m_scale = 1.0 / 15;
    double m_fit = 1.0;  ///< the page brought within its paper's width, as printed
};

ReportViewer::ReportViewer(QWidget* parent) : QWidget(parent)
{
    auto makeButton = [this](const QString& text, const QString& tip) {
        auto* button = new QToolButton(this);
        button->setText(text);
        button->setToolTip(tip);
        return button;
    };
    m_first = makeButton(QStringLiteral("|<"), tr("First page"));
    m_previous = makeButton(QStringLiteral("<"), tr("Previous page"));
    m_next = makeButton(QStringLiteral(">"), tr("Next page"));
    m_last = makeButton(QStringLiteral(">|"), tr("Last page"));
    m_zoomBox = new QComboBox(this);
    // Each entry carries its percent as data, so `setZoom` can find it by number instead of by its
    // label.
    for (int percent : {25, 50, 75, 100, 125, 150, 200, 300, 400})
        m_zoomBox->addItem(QStringLiteral("%1%").arg(percent), percent);
    m_zoomBox->setCurrentIndex(m_zoomBox->findData(100));
    m_caption = new QLabel(this);

    auto* bar = new QHBoxLayout;
    bar->addWidget(m_first);
    bar->addWidget(m_previous);
    bar->addWidget(m_next);
    bar->addWidget(m_last);
    bar->addWidget(m_zoomBox);
    bar->addWidget(m_caption, 1);

    m_scroll = new QScrollArea(this);
    m_scroll->setAlignment(Qt::AlignHCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_view = new ReportPageView(m_scroll);
    // The page view has no signals of its own, so clicks come back through this callback.
    m_view->onLink = [this](const QString& link) { openLink(link); };
    m_scroll->setWidget(m_view);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_scroll, 1);
    m_scroll->installEventFilter(this);

    connect(m_first, &QToolButton::clicked, this, [this] { showPage(0); });
    connect(m_previous, &QToolButton::clicked, this, [this] { showPage(m_current - 1); });
    connect(m_next, &QToolButton::clicked, this, [this] { showPage(m_current + 1); });
    // The last page is the report's: the pages not yet laid out are laid out first.
    connect(m_last, &QToolButton::clicked, this, [this] { showPage(int(allPages().size()) - 1); });
    // `activated` fires only on a user's choice, so the index that `setZoom` sets in the box does
    // not call back here.
    connect(m_zoomBox, &QComboBox::activated, this, [this](int index) { setZoom(m_zoomBox->itemData(index).toInt()); });
    updateControls();
}

// Defined here because the header only forward-declares `ReportPaginator`, and the `unique_ptr`
// needs the full type to delete it.
ReportViewer::~ReportViewer() = default;

void ReportViewer::setReport(std::unique_ptr<ReportPaginator> paginator)
{
    m_paginator = std::move(paginator);
    m_document.clear();
    m_current = -1;
    // The view may still point into the list just released, so it is emptied before control
    // returns to the event loop and a paint can follow.
    m_view->setPage(nullptr, -1, 0);
    updateControls();
    // A report laid out already (printed first) shows at once.
    if (m_paginator && m_paginator->finished() && !pages().empty()) {
        showPage(0);
        emit firstPageShown();
        emit paginationFinished();
        return;
    }
    // A slice still queued for the previous report reads `m_paginator` when it runs and so serves
    // the new one. A second timer would start a second chain of slices.
    if (m_paginator && !m_sliceQueued) {
        m_sliceQueued = true;
        QTimer::singleShot(0, this, [this] { paginateSlice(); });
    }
}

const std::vector<ReportPage>& ReportViewer::pages() const
{
    // A paginator takes precedence over a loaded document. `m_none` gives the returned reference
    // something to refer to when there is neither.
    return m_paginator ? m_paginator->pages() : m_document.empty() ? m_none : m_document;
}

const std::vector<ReportPage>& ReportViewer::allPages()
{
    // Runs the layout in one go, without returning to the event loop. A slice still queued finds
    // the paginator finished and does nothing.
    if (m_paginator && !m_paginator->finished()) {
        m_paginator->runToEnd();
        if (m_current < 0 && !pages().empty())
            showPage(0);
        updateControls();
        emit paginationFinished();
    }
    return pages();
}

void ReportViewer::showPages(std::vector<ReportPage> pages)
{
    // Must come first: it clears `m_document`, and a paginator left in place would hide the
    // document from `pages()`.
    setReport(nullptr);
    m_document = std::move(pages);
    updateControls();
    if (!m_document.empty())
        showPage(0);
}

bool ReportViewer::paginating() const
{
    return m_paginator && !m_paginator->finished();
}

QWidget* ReportViewer::pageView() const
{
    return m_view;
}

void ReportViewer::focusPage()
{
    m_scroll->setFocus(Qt::OtherFocusReason);
}

bool ReportViewer::eventFilter(QObject* watched, QEvent* event)
{
    // True swallows the key; otherwise it goes on to the scroll area, which scrolls as usual.
    if (watched == m_scroll && event->type() == QEvent::KeyPress && turnPage(*static_cast<QKeyEvent*>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

bool ReportViewer::turnPage(const QKeyEvent& key)
{
    if (m_current < 0)
        return false;
    QScrollBar* bar = m_scroll->verticalScrollBar();
    const bool control = key.modifiers() & Qt::ControlModifier;
    // During layout only completed pages count, the same limit `showPage` applies.
    const int available = m_paginator && !m_paginator->finished() ? m_paginator->completedPages() : int(pages().size());
    switch (key.key()) {
    case Qt::Key_PageDown:
        // Within a page the key scrolls as it always did; at its foot (or
        // with Ctrl) it goes on to the top of the next page.
        if (!control && bar->value() < bar->maximum())
            return false;
        // With no further page, Ctrl swallows the key so that the page does not scroll; the plain
        // key is left to the scroll area.
        if (m_current + 1 >= available)
            return control;
        showPage(m_current + 1);
        bar->setValue(bar->minimum());
        return true;
    case Qt::Key_PageUp:
        if (!control && bar->value() > bar->minimum())
            return false;
        if (m_current == 0)
            return control;
        showPage(m_current - 1);
        // Set after `showPage`, since the new page's height decides the bar's maximum. Going back
        // lands at the foot of the page, so reading upwards continues.
        bar->setValue(bar->maximum());
        return true;
    case Qt::Key_Home:
        showPage(0);
        bar->setValue(bar->minimum());
        return true;
    case Qt::Key_End:
        // As the last page button: the pages not yet laid out are laid out first.
        showPage(int(allPages().size()) - 1);
        bar->setValue(bar->minimum());
        return true;
    default:
        return false;
    }
}

void ReportViewer::paginateSlice()
{
    // Cleared before the early return; left set, it would keep a later `setReport` from queueing a
    // slice.
    m_sliceQueued = false;
    if (!m_paginator || m_paginator->finished())
        return;
    QElapsedTimer clock;
    clock.start();
    // Until the first page shows, lay out just what it needs.
    while (m_paginator->run(rowsPerRun)) {
        // Stops even with time left, so the first page is shown before more is laid out. Once
        // `m_current` is set, only the clock cuts a slice short.
        if (m_current < 0 && m_paginator->completedPages() >= 1)
            break;
        if (clock.elapsed() >= sliceMilliseconds)
            break;
    }
    const bool done = m_paginator->finished();
    // The second case shows a report that finishes while no page has yet been counted as
    // completed.
    if (m_current < 0 && (m_paginator->completedPages() >= 1 || (done && !pages().empty()))) {
        showPage(0);
        emit firstPageShown();
    }
    if (done) {
        m_view->update();
        updateControls();
        emit paginationFinished();
        return;
    }
    updateControls();
    m_sliceQueued = true;
    // A zero timer lets waiting input and paint events in between two slices.
    QTimer::singleShot(0, this, [this] { paginateSlice(); });
}

void ReportViewer::showPage(int index)
{
    const int available = m_paginator && !m_paginator->finished() ? m_paginator->completedPages() : int(pages().size());
    // Callers rely on this check: the buttons pass `m_current` plus or minus one unchecked, and an
    // empty report makes the last page -1. The shown page then stays.
    if (index < 0 || index >= available)
        return;
    m_current = index;
    // An inch has 1440 twips. At 96 dpi and 150 % this gives 0.1 pixel per twip, so an inch takes
    // 144 pixels.
    const double pixelsPerTwip = logicalDpiX() / 1440.0 * m_zoom / 100.0;
    m_view->setPage(&pages(), index, pixelsPerTwip);
    updateControls();
}

void ReportViewer::setZoom(int percent)
{
    // 5 becomes 10 and 1000 becomes 800. A percent without an entry in the box, such as 110, still
    // applies, and the box keeps its selection.
    m_zoom = std::clamp(percent, 10, 800);
    const int at = m_zoomBox->findData(m_zoom);
    if (at >= 0)
        m_zoomBox->setCurrentIndex(at);
    if (m_current >= 0)
        showPage(m_current);
}

QString ReportViewer::pageCaption() const
{
    if (m_current < 0)
        return {};
    // The total is unknown until layout ends, so index 0 reads "Page 1" first and, say, "Page 1 of
    // 12" afterwards.
    if (paginating())
        return tr("Page %1").arg(m_current + 1);
    return tr("Page %1 of %2").arg(m_current + 1).arg(pages().size());
}

void ReportViewer::updateControls()
{
    const int available = m_paginator && !m_paginator->finished() ? m_paginator->completedPages() : int(pages().size());
    m_first->setEnabled(m_current > 0);
    m_previous->setEnabled(m_current > 0);
    // With index 2 shown and three pages available, 2 + 1 < 3 fails and the button stays off until
    // a fourth page is completed.
    m_next->setEnabled(m_current >= 0 && m_current + 1 < available);
    m_last->setEnabled(m_current >= 0 && m_current + 1 < available);
    m_caption->setText(pageCaption());
}

void ReportViewer::openLink(const QString& link)
{
    emit hyperlinkClicked(link);
}

} // namespace tavrell::reports
