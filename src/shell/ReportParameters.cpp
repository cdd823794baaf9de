#include "shell/ReportParameters.h"

namespace tavrell::shell {

int ReportParameters::GetItems(QStringList& asNames, QList<int>& alIDs) const
{
    asNames = m_names;
    alIDs = m_ids;
    return int(m_ids.size());
}

void ReportParameters::SetItems(const QStringList& asNames, const QList<int>& alIDs)
{
    m_names = asNames;
    m_ids = alIDs;
    while (m_names.size() < m_ids.size())
        m_names << QString();
}

} // namespace tavrell
