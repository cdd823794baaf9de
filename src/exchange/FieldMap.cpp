/*
 * Pairs each field of an import file's header with a target column, first by label and then by the
 * user's changes. Entries keep the header's order and number, so an index means the same field
 * throughout. An empty column is what marks an entry as unmapped, and the check for required
 * targets passes over such entries.
 */
#include "exchange/FieldMap.h"

#include "exchange/ImportFile.h"

namespace tavrell::exchange {

FieldMap::FieldMap(const QStringList& header, const ImportTargets& targets, ImportExportMode mode)
{
    const QList<const ImportTargetList*> lists = targets.listsForMode(mode);
    for (const QString& name : header) {
        FieldMapEntry entry;
        entry.name = name.isEmpty() ? QStringLiteral("BLANK") : name;
        for (const ImportTargetList* list : lists) {
            for (const ImportTarget& t : list->targets) {
                // A file names a target as a menu shows it, or as the contacts
                // export writes it: without the accelerator mark.
                if (t.label.compare(entry.name, Qt::CaseInsensitive) == 0
                    || ImportTargets::headerName(t.label).compare(entry.name, Qt::CaseInsensitive) == 0) {
                    // The search goes on after a match, so the order of the lists decides which
                    // target wins a shared label. Two header fields of one name both get the same
                    // target.
                    entry.column = t.column;
                    entry.label = t.label;
                    entry.table = qint16(t.table);
                    entry.kind = t.kind;
                }
            }
        }
        m_entries.append(entry);
    }
}

void FieldMap::map(int index, const ImportTarget& target)
{
    if (index < 0 || index >= size())
        return;
    FieldMapEntry& e = m_entries[index];
    e.column = target.column;
    e.label = target.label;
    e.table = qint16(target.table);
    e.kind = target.kind;
}

void FieldMap::clear(int index)
{
    if (index < 0 || index >= size())
        return;
    // Table and kind keep their old values, so ask `mapped()` before relying on them.
    m_entries[index].column.clear();
    m_entries[index].label.clear();
}

bool FieldMap::hasColumn(const QString& column, const QString& other) const
{
    for (const FieldMapEntry& e : m_entries)
        if (e.mapped() && (e.column == column || (!other.isEmpty() && e.column == other)))
            return true;
    return false;
}

QString FieldMap::missingRequired(ImportExportMode mode, const ImportTargets& targets) const
{
    const auto missing = [](const QString& name) { return QStringLiteral("You must map at least a ") + name + u'.'; };
    const QString contact = QStringLiteral("contact name or last name");
    // Returns at the first gap, so the user is told of one missing target at a time; a mode
    // without a case requires nothing.
    switch (mode) {
    case ImportExportMode::ImportContacts:
        if (!hasColumn(QStringLiteral("Name"), QStringLiteral("Surname")))
            return missing(contact);
        break;
    case ImportExportMode::ImportProjects:
        if (!hasColumn(QStringLiteral("Name"), QStringLiteral("Surname")))
            return missing(contact);
        // The project list must exist and hold at least one target, as its first label goes into
        // the message.
        if (!hasColumn(QStringLiteral("accnum")))
            return missing(targets.list(ImportTargetTable::Project)->targets.first().label);
        break;
    case ImportExportMode::ImportBillingAccounts:
        if (!hasColumn(QStringLiteral("Name"), QStringLiteral("Surname")))
            return missing(contact);
        if (!hasColumn(QStringLiteral("accnum")))
            return missing(QStringLiteral("Billing Account Name/#"));
        break;
    case ImportExportMode::ImportSchedule:
        if (!hasColumn(QStringLiteral("StartD")))
            return missing(QStringLiteral("commitment Date"));
        if (!hasColumn(QStringLiteral("TheText")))
            return missing(QStringLiteral("commitment Description"));
        break;
    default: break;
    }
    return {};
}

QString FieldMap::line(int index) const
{
    // Unlike `map` and `clear`, which ignore a bad index, this needs a valid one.
    const FieldMapEntry& e = m_entries.at(index);
    return ImportFileReader::Pad(e.name) + QStringLiteral("\t\t") + e.label;
}

} // namespace tavrell::exchange
