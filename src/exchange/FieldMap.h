#pragma once

#include "exchange/ImportTargets.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tavrell::exchange {

/// One field of the import file's header and the target it is mapped to.
struct FieldMapEntry {
    QString name;            ///< the header name, "BLANK" for an empty one
    QString column;          ///< "" while unmapped
    QString label;           ///< "" while unmapped
    qint16 table = -1;       ///< ImportTargetTable, -1 until first mapped
    FieldTypeCode kind = -1; ///< -1 until first mapped

    bool mapped() const { return !column.isEmpty(); }
};

/// The field map of one import: an entry per header field in header order,
/// mapped automatically by label (case aside) to the targets of the chosen
/// mode and changed by the user on the wizard's Format page.
class FieldMap {
public:
    FieldMap() = default;
    /// Builds the entries of `header` and maps each to the last target of the
    /// mode's lists whose label equals its name without regard to case.
    FieldMap(const QStringList& header, const ImportTargets& targets, ImportExportMode mode);

    const QList<FieldMapEntry>& entries() const { return m_entries; }
    int size() const { return int(m_entries.size()); }
    const FieldMapEntry& at(int index) const { return m_entries.at(index); }

    /// Maps entry `index` to `target`.
    void map(int index, const ImportTarget& target);
    /// Unmaps entry `index`: its column and label become empty.
    void clear(int index);

    /// True when an entry has `column` or `other` as its target column (exact).
    bool hasColumn(const QString& column, const QString& other = {}) const;
    /// The message of the first required target of `mode` that no field is
    /// mapped to ("You must map at least a ..."); empty when all are mapped.
    QString missingRequired(ImportExportMode mode, const ImportTargets& targets) const;

    /// The Format page's line of an entry: the padded name, two tabs, the label.
    QString line(int index) const;

private:
    QList<FieldMapEntry> m_entries;
};

} // namespace tavrell::exchange
