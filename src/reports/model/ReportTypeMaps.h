#pragma once

#include "reports/model/ReportKinds.h"

#include <QStringList>
#include <memory>

namespace tavrell::catalog {
class FieldMap;
}

namespace tavrell::reports {

class ReportFieldMaps;

/// What offers report fields to the user grouped by map: the designer
/// canvas and the chart properties dialog. Each appends the maps it is
/// given to its own list and offers them in that order.
class ReportFieldPicker {
public:
    virtual ~ReportFieldPicker() = default;
    virtual void AddMap(std::shared_ptr<const catalog::FieldMap> map) = 0;
};

/// The keys of the catalogue maps a report type offers, in offering order:
/// the contact map, the record map of its group, then the map of the
/// report's own rows (portfolio reports put `products` before it). Empty
/// for a type with no maps (24, 39, 80 to 99, anything outside 0 to 111).
QStringList ReportTypeMapKeys(ReportKind type);

/// Hands `target` the maps of `type` in order, each once per call (a second
/// call adds them again). Looks every map up before handing any: throws
/// CatalogError when `maps` lacks one (it is not built), and the target
/// then has none of them. A type with no maps adds nothing.
void AddReportTypeMaps(const ReportFieldMaps& maps, ReportFieldPicker& target, ReportKind type);
/// The same from the program's catalogue, which its caller has built
/// (`BuildReportFieldMaps`) when it opened.
void AddReportTypeMaps(ReportFieldPicker& target, ReportKind type);

} // namespace tavrell::reports
