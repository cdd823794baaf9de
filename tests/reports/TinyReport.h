#pragma once

#include "catalog/RptContainer.h"
#include "foundation/DBase.h"
#include "reports/model/ReportDef.h"
#include "reports/render/ActiveReport1.h"
#include "reports/render/ReportPaginator.h"

#include <QHash>
#include <QRect>
#include <QStringList>
#include <QVariantList>
#include <memory>
#include <vector>

namespace tavrell::test {

/// The few report fields the engine tests run on: table "t" (three grouping
/// columns, a name, an amount, a note, a linked id) and the report-field map "rf".
class TinyFields : public reports::ReportFieldSource {
public:
    TinyFields();
    std::optional<reports::ReportFieldInfo> field(const QString& alias, const QString& name) const override;
    QList<reports::ReportFieldColumn> reportFields() const override;
    QString codeText(const QString& alias, const QString& name, const QVariant& code) const override;
    QImage codeImage(const QString& alias, const QString& name, int position) const override;

    QHash<QString, reports::ReportFieldInfo> fields;
};

/// A report definition built in code over an in-memory container, with the
/// run-time report and a trace of the events the paginator raises
/// ("F Detail 2": Format of the detail with the cursor on row 2; B and A
/// for BeforePrint and AfterPrint).
struct TinyReport {
    explicit TinyReport(const QStringList& columns = {QStringLiteral("t.g1"), QStringLiteral("t.g2"),
                                                      QStringLiteral("t.name"), QStringLiteral("t.amount")});

    void row(const QVariantList& values);
    /// Adds a section of the definition and of the run (its collections and height).
    void section(const QString& name, qint32 height);
    /// A group level over a column: header and footer sections and the grouping descriptor.
    void group(int level, const QString& column, qint32 height = 300);
    reports::EngineControl& field(const QString& section, const QString& name, const QString& column,
                                  const QRect& box = QRect(0, 0, 2000, 250));
    reports::EngineControl& label(const QString& section, const QString& name, const QString& text,
                                  const QRect& box = QRect(0, 0, 2000, 250));
    reports::EngineControl& summary(const QString& section, const QString& name, const QString& formula,
                                    const QRect& box = QRect(3000, 0, 2000, 250));
    reports::EngineControl& reportField(const QString& section, const QString& name, const QString& column,
                                        const QRect& box = QRect(0, 0, 2000, 250));

    /// Runs to the end and keeps the pages and the trace.
    bool run();
    std::unique_ptr<reports::ReportPaginator> paginator();
    /// The traced events of one kind and section ("F Detail"), in order.
    int count(const QString& prefix) const;
    /// The texts of the Text items of every page, in drawing order.
    QStringList texts() const;

    TinyFields fields;
    DBase db;
    reports::ReportDef def{db};
    catalog::RptContainer data;
    reports::ActiveReport1 report{fields};
    QStringList trace;
    std::vector<reports::ReportPage> pages;
    QString error;
};

} // namespace tavrell::test
