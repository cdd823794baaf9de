#pragma once

#include <QtGlobal>

namespace tavrell::reports {

/// The report groups: a report's group decides which tab of the report
/// selection lists it and what its items are. Stored in `reports.RptGroup`.
enum class ReportGroupKind : qint32 {
    Internal = 0,      ///< on no tab
    Contact = 1,
    Project = 2,
    Billing = 3,
    Other = 4,
    Account = 5,
    Portfolio = 6,
    Product = 7,
    ToDo = 8,
    Daily = 9,
    Invoice = 10,
    Estimate = 11,
    TimeSheet = 12,
    Receipt = 13,
    RetainerReceipt = 14,
    Managerial = 15,
    TradeBlotter = 16,
};

/// The number of report groups, Internal included.
inline constexpr int ReportGroupCount = 17;

/// A report type (`reports.RptType`): what a report shows and where its data
/// come from. The codes run from 0 to 111; their names belong to the report
/// type list, so this is a typed code without named values.
enum class ReportKind : qint32 {};

/// What a report runs over; the report selection offers items of this kind.
enum class ReportItemKind : qint32 {
    Contacts = 0,
    Projects = 1,
    InvestmentAccounts = 2,
    BillingAccounts = 3,
    Products = 4,
    Employees = 5,
    MarketingLists = 6,
    RetainerBook = 7,
};

/// The kind of a stored report row (`rptcntls.ctltype`) and of a placed control.
enum class ReportControlKind : qint32 {
    Label = 0,        ///< a text label; line breaks are CR LF pairs
    Picture = 1,      ///< a picture; the file path in Data
    DataField = 2,    ///< a field of a report table, "alias.field:description"
    Section = 3,      ///< a section row, not a control
    Chart = 4,
    Summary = 5,      ///< a summary expression in Data, its description in text
    ReportField = 6,  ///< page number, title, dates, company data
    Line = 7,
    SortLevel = 8,    ///< a sort-level row, not a control
    MathResult = 9,   ///< a math expression in text
};

/// The chart types of a chart control (`Alignment` of its row).
enum class ReportChartKind : qint32 {
    Line = 1,
    HorizontalBar = 2,
    FitToCurve = 3,
    Markers = 4,
    Pie = 5,
    Area = 6,
    Pareto = 7,
    Scatter = 8,
    HiLow = 9,
    Surface = 10,
    Polar = 11,
    Cubes = 12,
    Doughnut = 13,
    Columns = 14,
};

/// How portfolio reports show positions (`reports.PortfolioParams`).
enum class PortfolioDisplayKind : qint32 {
    AggregatesByProduct = 0,  ///< "Aggregates by Product"
    TaxLots = 1,              ///< "Tax Lots"
    TotalsOnly = 2,           ///< "Totals Only"
};

constexpr int code(ReportGroupKind g) { return static_cast<int>(g); }
constexpr int code(ReportKind k) { return static_cast<int>(k); }
constexpr int code(ReportItemKind k) { return static_cast<int>(k); }
constexpr int code(ReportControlKind k) { return static_cast<int>(k); }
constexpr int code(ReportChartKind k) { return static_cast<int>(k); }
constexpr int code(PortfolioDisplayKind k) { return static_cast<int>(k); }

} // namespace tavrell::reports
