#pragma once

#include "exchange/ContactImport.h"

namespace tavrell::exchange {

/// The project import: after the record's contact (the contact import), a
/// project owned by it with its number, title, dates, notes, file storage,
/// status and type as texts, its class from the class code list (matched
/// without regard to case; a new class added once) and its user fields. A
/// record whose contact was refused adds no project; a record lands whole
/// or, refused by the database, not at all. Needs the projects right and
/// the right to create projects.
class ProjectImporter : public ImportRecordWriter {
public:
    explicit ProjectImporter(const ImportOptions& options, ValueChecks checks = ValueChecks());

    QStringList write(DBase& db, const QList<ImportRecord>& records, const FieldMap& map) override;

private:
    int classCode(DBase& db, const QString& text);

    ImportOptions m_options;
    ValueChecks m_checks;
    ContactImporter m_contacts;
    bool m_loaded = false;
    QHash<QString, int> m_classes;          // exact text -> code
    QHash<QString, int> m_pendingClasses;
    int m_nextCode = 1;
    int m_pendingCode = 1;
};

} // namespace tavrell::exchange
