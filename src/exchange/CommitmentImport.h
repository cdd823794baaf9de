#pragma once

#include "exchange/ExchangeOperations.h"
#include "exchange/ImportDriver.h"
#include "exchange/ValueChecks.h"

#include <QHash>

namespace tavrell::exchange {

/// The schedule import: one commitment of the importing user per record,
/// with its date, its times (an untimed to-do when the start time is empty
/// or not a time), its description, and the contact and project it names,
/// found by name and by number among the records the user may see (a name
/// not found leaves the link empty and warns). A record without a valid
/// date or without a description adds nothing and says so. Contacts and
/// projects are read once per run (those a batch names checked again before
/// it is written); rows go out through the bulk insert.
class CommitmentImporter : public ImportRecordWriter {
public:
    explicit CommitmentImporter(const ImportOptions& options, ValueChecks checks = ValueChecks());

    QStringList write(DBase& db, const QList<ImportRecord>& records, const FieldMap& map) override;

private:
    void loadRun(DBase& db);

    ImportOptions m_options;
    ValueChecks m_checks;
    bool m_loaded = false;
    QHash<QString, int> m_contacts;   // folded name -> first id
    QHash<QString, int> m_projects;   // folded number -> first id
};

} // namespace tavrell::exchange
