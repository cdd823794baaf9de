#pragma once

#include "catalog/RptContainer.h"
#include "reports/render/ReportField.h"
#include "reports/render/ReportFieldSource.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QVariantList>
#include <memory>

namespace tavrell::test {

/// A container with `columns` holding `rows`, left on its first row.
std::unique_ptr<catalog::RptContainer> chartRows(const QStringList& columns, const QList<QVariantList>& rows);

/// One summary descriptor as the report leaves it after a run: its field,
/// group, kind, grand total or running value, and the stored group amounts.
struct ChartSummary {
    QString control;
    QString field;
    QString group;  ///< "" over the whole report
    bool calculated = true;
    bool percentage = false;
    double total = 0;  ///< the grand total, and the running value
    QList<double> values = {};
    QStringList labels = {};
};

std::unique_ptr<reports::FieldCollection> chartSummaries(const QList<ChartSummary>& summaries);

/// The report fields the chart tests label their points with: code texts
/// by table and value, descriptions by "alias.field".
class ChartFields : public reports::ReportFieldSource {
public:
    std::optional<reports::ReportFieldInfo> field(const QString& alias, const QString& name) const override;
    QList<reports::ReportFieldColumn> reportFields() const override { return {}; }
    QString codeText(const QString& alias, const QString& name, const QVariant& code) const override;
    QImage codeImage(const QString&, const QString&, int) const override { return {}; }
    QString description(const QString& alias, const QString& name) const override;

    QHash<QString, reports::ReportFieldInfo> types;      ///< "alias.field"
    QHash<QString, QString> codes;                       ///< "alias.field=code" to text
    QHash<QString, QString> descriptions;                ///< "alias.field" to description
};

} // namespace tavrell::test
