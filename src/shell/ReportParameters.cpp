/*
 * Keeps a report run's items and report ids, handing out copies, and decides which start dates
 * count as blank.
 */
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
    // Keeps both lists the same length, so an index fits both: three names with two ids lose the
    // last name, one name with two ids gains an empty one.
    m_names = asNames.mid(0, alIDs.size());
    m_ids = alIDs;
    while (m_names.size() < m_ids.size())
        m_names << QString();
}

int ReportParameters::GetReportIDs(QList<int>& alIDs) const
{
    alIDs = m_reportIds;
    return int(m_reportIds.size());
}

void ReportParameters::SetReportIDs(const QList<int>& alIDs)
{
    m_reportIds = alIDs;
}

bool ReportParameters::isBlankStart(const QDateTime& start)
{
    static const QDateTime zeroDate(QDate(1899, 12, 30), QTime(0, 0));
    return start.isNull() || !start.isValid() || start == zeroDate;
}

} // namespace tavrell::shell
