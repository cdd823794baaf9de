#pragma once

#include "catalog/DataDictionary.h"

namespace tavrell::catalog {

/// The session's one data dictionary, which the list engine and the report
/// catalogue read, with the sources it was built from. The program builds it
/// at logon and rebuilds the map of a user-field table whenever that table's
/// definitions change; readers look maps up when they need them.
class SessionDictionary {
public:
    DataDictionary& dictionary() { return m_dictionary; }
    const DictionarySources& sources() const { return m_sources; }
    bool isBuilt() const { return m_built; }

    /// Keeps the sources (the code lists and user-field definitions they
    /// point to must live as long as the session) and builds every map.
    /// Errors of a source reach the caller; the dictionary then counts as
    /// not built.
    void build(DictionarySources sources);
    /// Rebuilds the map of one user-field table from the kept sources;
    /// does nothing before the first build or for a table with no map.
    void rebuildUserFieldMap(const QString& table);
    /// Gives the fields of code list `tag` its entries as the cache holds
    /// them now; does nothing before the first build.
    void refreshCodeList(const QString& tag);

private:
    DataDictionary m_dictionary;
    DictionarySources m_sources;
    bool m_built = false;
};

/// The program's dictionary.
SessionDictionary& sessionDictionary();

} // namespace tavrell::catalog
