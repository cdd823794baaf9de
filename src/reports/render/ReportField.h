#pragma once

#include "foundation/FieldFormat.h"
#include "reports/model/ReportFont.h"
#include "reports/model/ReportText.h"
#include "reports/render/ReportNumber.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace tavrell::reports {

/// The descriptor of one data-showing control of a running report (or of the
/// grouping column of a group header): what the control shows and how its
/// value is obtained, its running and grand totals, and the value and label
/// pairs recorded for charts as groups end.
class ReportField {
public:
    QString SectionName;  ///< the engine section; in the summaries: the group column, empty over the whole report
    QString FieldName;    ///< the column, report field, summarized column or math expression shown
    QString ControlName;  ///< the engine control, and the descriptor's key
    bool IsCalculated = false;
    bool IsReportField = false;
    bool IsDisplayed = true;
    bool IsGrouping = false;
    bool IsPercentage = false;  ///< a PERCENT summary (a share of the grand total)
    bool IsOperation = false;
    SummaryFunction Function = SummaryFunction::Sum;  ///< in the summaries: what the summary works out
    FieldTypeCode FieldType = 0;
    ReportNumber CalcValue;   ///< running value within the current group; exact
    ReportNumber GrandTotal;  ///< over all rows, from report start; exact
    bool IsSet = false;       ///< the creator sets the control's value; the filling leaves it alone
    qint32 ForeColor = 0;
    std::optional<ReportFont> Font;

    /// Appends one chart pair.
    void StoreValue(double value, const QString& label);
    /// The pairs in the order stored. Returns their number; with none the lists are left untouched.
    int GetStoredValues(QList<double>& values, QStringList& labels) const;

private:
    QList<double> m_values;
    QStringList m_labels;
};

/// Descriptors keyed by control name, in the order added. Owns them; a
/// descriptor's address stays valid while the collection lives.
class FieldCollection {
public:
    /// Adds under `field->ControlName`. Throws ReportError for a name already present.
    ReportField& add(std::unique_ptr<ReportField> field);
    ReportField* find(const QString& controlName) const;
    int count() const { return int(m_fields.size()); }
    bool isEmpty() const { return m_fields.empty(); }
    auto begin() const { return m_fields.begin(); }
    auto end() const { return m_fields.end(); }

private:
    std::vector<std::unique_ptr<ReportField>> m_fields;
    QHash<QString, int> m_byName;
};

} // namespace tavrell::reports
