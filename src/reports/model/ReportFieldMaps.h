#pragma once

#include "catalog/FieldMap.h"
#include "catalog/RptContainer.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace tavrell::catalog {
class DataDictionary;
struct DictionarySources;
}

namespace tavrell::reports {

/// The catalogue of everything a report can show: one `FieldMap` per report
/// table, keyed by the map's alias (case-blind). The designer offers its maps
/// as field groups, the loaders select and copy rows through them, the
/// engine formats, totals, sorts and links values by their fields, and a
/// report column "key.field" finds its value only when the map of that key
/// holds that field.
///
/// Maps copied from the session's data dictionary share its field objects,
/// and copies of report maps share those of their source: a value list or
/// sort order set through one shows through all of them. The catalogue is
/// built once and kept; a rebuild of the dictionary (a user field defined or
/// removed) makes the next `build` build it again, so its copies never offer
/// fields the dictionary no longer has. Look maps up after `build`, and do
/// not keep them across a call: a rebuild replaces them.
///
/// It also answers a result table's custom orders (`SortOrderSource`), so a
/// report sorted by `phases.ID` follows plan order.
class ReportFieldMaps : public catalog::SortOrderSource {
public:
    /// Builds the catalogue unless it is built already from this dictionary
    /// as it stands. A build that fails (a source that cannot be read, a map
    /// operation refused) throws CatalogError or the source's error and
    /// registers nothing: the maps built before stay, and the next call
    /// builds again.
    void build(catalog::DataDictionary& dictionary, const catalog::DictionarySources& sources);
    bool isBuilt() const { return m_built; }

    int count() const { return static_cast<int>(m_maps.size()); }
    /// The keys in registration order.
    QStringList keys() const;
    /// The map of a key, compared without regard to case; nullptr when absent.
    catalog::FieldMap* map(const QString& key) const;
    /// The same, for a holder that keeps the map beyond the next build.
    std::shared_ptr<catalog::FieldMap> sharedMap(const QString& key) const;

    bool sortOrder(const QString& alias, const QString& field, QList<qint32>& ids) const override;

private:
    std::vector<std::shared_ptr<catalog::FieldMap>> m_maps;
    QHash<QString, int> m_byKey; ///< lower-case key -> position
    const catalog::DataDictionary* m_dictionary = nullptr;
    quint64 m_generation = 0;
    bool m_built = false;
};

/// The program's catalogue.
ReportFieldMaps& sessionReportFieldMaps();

/// Builds the program's catalogue from the session's dictionary
/// (`sessionDictionary()`), when it is not built yet or the dictionary was
/// rebuilt since. Every reader of the catalogue calls it before its first look-up.
void BuildReportFieldMaps();

} // namespace tavrell::reports
