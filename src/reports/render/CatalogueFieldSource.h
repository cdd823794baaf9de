#pragma once

#include "reports/render/ReportFieldSource.h"

namespace tavrell::reports {

class ReportFieldMaps;

/// The report field catalogue as a running report sees it: the program's
/// `ReportFieldSource`. A field's type, decimals, link and record kind come
/// from its map; the report-field map is the one under "reportfields".
/// Reads the maps as they stand at each call: build the catalogue
/// (`BuildReportFieldMaps`) before a run, not during it.
class CatalogueFieldSource : public ReportFieldSource {
public:
    /// `maps` must outlive the source.
    explicit CatalogueFieldSource(const ReportFieldMaps& maps) : m_maps(maps) {}

    std::optional<ReportFieldInfo> field(const QString& alias, const QString& name) const override;
    QList<ReportFieldColumn> reportFields() const override;
    QString codeText(const QString& alias, const QString& name, const QVariant& code) const override;
    /// Throws ReportError for a position outside the field's pictures.
    QImage codeImage(const QString& alias, const QString& name, int position) const override;
    QString description(const QString& alias, const QString& name) const override;

private:
    const ReportFieldMaps& m_maps;
};

} // namespace tavrell::reports
