#pragma once

#include <QString>
#include <QtGlobal>

namespace tavrell::reports {

/// The most sections a report has: its header and footer, the page's, three
/// groups' headers and footers and the detail.
inline constexpr int MostReportSections = 11;

/// One section of a report definition. `Number` equals its index in the
/// definition. A section that groups the report has its grouping field in
/// `Data` ("alias.field") and its description in `DataDesc`; any other
/// section carries a placeholder in `Data` and an empty `DataDesc`.
struct ReportSection {
    qint32 Height = 0;       ///< twips
    qint32 Top = 0;          ///< top in the designer's stack of sections, twips
    QString Data;
    qint32 Number = 0;
    QString DataDesc;
    QString Name;            ///< engine section name: "ReportHeader", "GroupHeader1", "Detail", ...
    qint32 BackColor = 0;
    bool CanShrink = false;
    bool KeepTogether = false;
    /// A group header: each group after the first starts a new page (one
    /// bill, one client per sheet). Stored in the row's italics column, which
    /// sections did not use, so older definitions read as no break.
    bool NewPage = false;
    /// The section prints only when one of its data fields shows something:
    /// a block with a heading of its own (an invoice's account activity) is
    /// left out whole when it has nothing to list. Stored in the row's
    /// strikethrough column; older definitions read as always printed.
    bool OnlyWithData = false;

    friend bool operator==(const ReportSection&, const ReportSection&) = default;
};

} // namespace tavrell::reports
