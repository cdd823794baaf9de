/*
 * Chart pairs sit in two lists that grow together, so equal positions belong together; descriptors
 * sit in a vector with a name index.
 */
#include "reports/render/ReportField.h"

#include "reports/model/ReportError.h"

namespace tavrell::reports {

void ReportField::StoreValue(double value, const QString& label)
{
    m_values.append(value);
    m_labels.append(label);
}

int ReportField::GetStoredValues(QList<double>& values, QStringList& labels) const
{
    if (!m_values.isEmpty()) {
        values = m_values;
        labels = m_labels;
    }
    return int(m_values.size());
}

ReportField& FieldCollection::add(std::unique_ptr<ReportField> field)
{
    if (m_byName.contains(field->ControlName))
        throw ReportError(QStringLiteral("The control %1 is placed twice in one section.").arg(field->ControlName));
    // The position is taken before the push, so it is that of the new descriptor. find() relies on
    // it, and the class offers no removal that would shift it.
    m_byName.insert(field->ControlName, int(m_fields.size()));
    m_fields.push_back(std::move(field));
    return *m_fields.back();
}

ReportField* FieldCollection::find(const QString& controlName) const
{
    const auto it = m_byName.constFind(controlName);
    return it == m_byName.constEnd() ? nullptr : m_fields[size_t(*it)].get();
}

} // namespace tavrell::reports
