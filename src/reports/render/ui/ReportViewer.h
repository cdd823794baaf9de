#pragma once

#include "reports/render/ReportPage.h"

#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

class QComboBox;
class QKeyEvent;
class QLabel;
class QScrollArea;
class QToolButton;

namespace tavrell::reports {

class ReportPaginator;
class ReportPageView;

/// The report viewer: shows the pages of a running report one at a time,
/// with page navigation and a zoom (100 % at start). The first page shows as
/// soon as it is laid out; the rest is paginated in short slices from the
/// event loop, and the caption "Page n of m" is completed once the last
/// page is known. Clicking a hyperlink area emits its text ("kind:id").
class ReportViewer : public QWidget {
    Q_OBJECT
public:
    explicit ReportViewer(QWidget* parent = nullptr);
    ~ReportViewer() override;

    /// Shows the report the paginator runs (the viewer owns it; the report
    /// itself must outlive the viewer or a later `setReport`).
    void setReport(std::unique_ptr<ReportPaginator> paginator);

    /// The pages made so far.
    const std::vector<ReportPage>& pages() const;
    /// Lays the rest of the report out now and gives every page: printing
    /// and exports need them whole.
    const std::vector<ReportPage>& allPages();
    /// Shows `pages` (a loaded report document) in place of the report
    /// until the next `setReport`.
    void showPages(std::vector<ReportPage> pages);
    bool paginating() const;
    /// The shown page, from 0; -1 before the first page is ready.
    int currentPage() const { return m_current; }
    void showPage(int index);
    int zoom() const { return m_zoom; }
    void setZoom(int percent);
    QString pageCaption() const;

    /// The page view, for tests that click on it.
    QWidget* pageView() const;
    /// Gives the page the keys: the arrows and Page Up/Down scroll it, Page
    /// Down at a page's foot goes to the next page and Page Up at its top to
    /// the one before (with Ctrl from anywhere in the page), Home and End go
    /// to the first and the last page; Tab goes on to the page buttons and
    /// the zoom.
    void focusPage();

signals:
    void hyperlinkClicked(const QString& link);
    void firstPageShown();
    void paginationFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// The page keys of the page view; false leaves the key to the scrolling.
    bool turnPage(const QKeyEvent& key);
    void paginateSlice();
    void updateControls();
    void openLink(const QString& link);

    std::unique_ptr<ReportPaginator> m_paginator;
    std::vector<ReportPage> m_none;
    std::vector<ReportPage> m_document;
    int m_current = -1;
    int m_zoom = 100;
    bool m_sliceQueued = false;
    QToolButton* m_first = nullptr;
    QToolButton* m_previous = nullptr;
    QToolButton* m_next = nullptr;
    QToolButton* m_last = nullptr;
    QComboBox* m_zoomBox = nullptr;
    QLabel* m_caption = nullptr;
    QScrollArea* m_scroll = nullptr;
    ReportPageView* m_view = nullptr;
};

} // namespace tavrell::reports
