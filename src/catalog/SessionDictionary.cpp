/*
 * Keeps one data dictionary with its sources, so that a single map or code list can be refreshed
 * later without a full build.
 */
#include "catalog/SessionDictionary.h"

#include "catalog/DictionaryTables.h"

namespace tavrell::catalog {

void SessionDictionary::build(DictionarySources sources)
{
    // Cleared before a step can throw: a failed second build also disables the refreshes.
    m_built = false;
    m_sources = std::move(sources);
    m_dictionary.BuildFieldMaps(m_sources);
    m_built = true;
}

void SessionDictionary::rebuildUserFieldMap(const QString& table)
{
    if (!m_built)
        return;
    for (const dictionary::UserFieldMapRow& row : dictionary::UserFieldMaps) {
        if (table == QLatin1String(row.tableName)) {
            m_dictionary.RebuildUserFieldMap(table, m_sources);
            return;
        }
    }
}

void SessionDictionary::refreshCodeList(const QString& tag)
{
    if (m_built)
        m_dictionary.RefreshChoiceMap(tag, m_sources);
}

SessionDictionary& sessionDictionary()
{
    // Constructed on the first call, still unbuilt.
    static SessionDictionary dictionary;
    return dictionary;
}

} // namespace tavrell::catalog
