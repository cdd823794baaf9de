#pragma once

#include "reports/model/ReportDefinition.h"

#include <QString>

namespace tavrell::reports {

/// The text form of a report definition: one readable file per report, in
/// the stored format's own terms, which reads back into exactly the
/// definition it was written from. The factory reports ship in it, and the
/// designer's "Export to Text..." writes it.
///
/// A file is a series of blocks, each a line naming the block followed by
/// indented "Key: value" lines; blank lines and lines starting with "#" are
/// left out:
///
///     report                      the header, under the `reports` column names
///         Name: Contact Directory
///         RptGroup: 1
///         ...
///     section ReportHeader        one per section, in section order
///         Height: 1440
///         ...
///     sort 1                      one per sort level with a field
///         SortField: clientswithaddresses.Surname
///     control field               one per control, in stored order: label,
///         Section: Detail         picture, field, chart, summary, reportfield,
///         Box: 0 0 2000 250       line or math; Box is left, top, width and
///         Data: clients.Name      height in twips within the section
///         DataDesc: Name
///
/// A control lists only what differs from a new control of its kind.
/// Colours are "#RRGGBB" (or the stored number when it is no RGB value),
/// flags "yes" or "no", numbers as the shortest text that reads back
/// exactly. A value keeps its line breaks and backslashes as "\r", "\n" and
/// "\\", and is quoted when it begins or ends with a blank.
namespace ReportDefinitionText {

/// The text of `definition`.
QString write(const ReportDefinition& definition);

/// Reads a text; `source` names it in errors (a file name). Throws
/// ReportError naming the source and the line for anything that is not the
/// format: an unknown block or key, a key the control's kind does not have,
/// a value that is not of its key's kind, a section that is not there, a
/// text a stored row could not keep (a colon in a field's `Data`).
ReportDefinition read(const QString& text, const QString& source);

} // namespace ReportDefinitionText

} // namespace tavrell::reports
