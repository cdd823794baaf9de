#pragma once

#include "exchange/ExchangeOperations.h"
#include "exchange/ImportDriver.h"
#include "exchange/ValueChecks.h"
#include "foundation/BulkRows.h"

#include <QDateTime>
#include <QHash>
#include <QVariantList>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tavrell::exchange {

/// The user-field columns a value table takes from the map, each once, in
/// first-mapped order (lower case). Throws DbError for a column the table
/// does not have: a user field's column comes from stored data.
QStringList userFieldColumns(const DBase& db, const QString& table, ImportTargetTable target, const FieldMap& map);
/// A user field's value as stored: checked for its kind (a bad value
/// replaced, with its warning), a date in any accepted form turned into
/// that date, then its sortable text.
QString userFieldValue(const ValueChecks& checks, const FieldMapEntry& entry, QString value, RecordWarnings& warnings);

/// What the contact import made of one record.
struct ContactOutcome {
    int id = 0;          ///< the contact added or updated; 0 when the record was refused
    QString line;        ///< its status line
};

/// The contact import: a new contact for every record, or, when the user
/// cleared "Create New Contact Even if Name is Found", the contact of that
/// name among those the user may see (without regard to case; with several
/// of that name a new one is added and the line says so). The full name is
/// split into its parts first; the mapped parts and the salutation are
/// applied after it, whatever their order in the file, and the full name is
/// rebuilt from the parts. The person type is the code list's entry of that
/// text without regard to case, a new one added to the list once. Each
/// address goes into the block that holds its kind; the contact's two rows
/// of user-field values get the mapped values in their sortable form.
///
/// Contacts, person types and the names matched are read once per run, set
/// wise; new contacts go out through the data layer's bulk insert, in the
/// driver's batch. A user lacking the right to add (or change) a contact of
/// the record's person type has that record refused.
class ContactImporter : public ImportRecordWriter {
public:
    explicit ContactImporter(const ImportOptions& options, ValueChecks checks = ValueChecks());

    QStringList write(DBase& db, const QList<ImportRecord>& records, const FieldMap& map) override;
    QStringList loadedTables() const override;

    /// Adds or updates the contacts of `records`, one outcome per record in
    /// order. What it learns (new person types, new names) is kept only when
    /// `keep` follows: the caller's savepoint may still undo the rows.
    /// Throws DbError when the database refuses a row.
    QList<ContactOutcome> importContacts(DBase& db, const QList<ImportRecord>& records, const FieldMap& map);
    /// Keeps what the last `importContacts` learnt (its rows were written).
    void keep();

private:
    struct Known {
        int id = 0;
        QString persType;
        int addrUse = 0;
        QString parts[5];   // Salute, FirstNme, Middle, Surname, Suffix
    };

    struct Work;
    struct UserFieldTable;
    struct Plan;

    void loadRun(DBase& db);
    // What each field of the map does, worked out once for all records.
    Plan planOf(DBase& db, const FieldMap& map) const;
    // Leaves out of the new rows the columns no field of the map writes.
    void leaveOutUnwritten(const DBase& db, Plan& plan) const;
    // The phases of one record: the contact it names (or a new one), the
    // parts of its full name, its mapped fields and addresses, the right it
    // lacks, if any.
    void matchContact(const Plan& plan, Work& w, const QString& key) const;
    // The folded name a record is matched by: its full name, else its parts'.
    QString matchKey(const Plan& plan, const Work& w) const;
    void applyFullName(const FieldMap& map, const Plan& plan, Work& w) const;
    void applyFields(DBase& db, const FieldMap& map, const Plan& plan, Work& w);
    std::optional<Right> missingRight(const Plan& plan, const Work& w) const;
    // The writing of the accepted records `from` to `to` (not included):
    // new contacts in one bulk insert, known ones updated row by row.
    void writeContacts(DBase& db, QList<Work>& work, qsizetype from, qsizetype to, int newCount, const Plan& plan,
                       const QDateTime& now, QList<ContactOutcome>& outcomes);
    // Fills `row`, a new row of the insert's columns, for a new contact,
    // all but its key.
    void newContactRow(Work& w, const Plan& plan, const QDateTime& stamp, QVariant* row);
    // The new contact's key into its row, its name among the run's.
    void keyNewContact(Work& w, const Plan& plan);
    void updateContact(DBase& db, const Work& w, const Plan& plan, const QDateTime& now);
    QString personType(DBase& db, const QString& value);
    QString personTypeOf(DBase& db, const QString& value);
    bool allowed(Right right) const { return !m_options.hasRight || m_options.hasRight(right); }

    ImportOptions m_options;
    ValueChecks m_checks;
    bool m_loaded = false;
    QHash<QString, int> m_sizes;                 // clients' text sizes by lower-case column
    QHash<QString, QString> m_types;             // person types by their exact text
    QHash<QString, QString> m_pendingTypes;
    QHash<QString, QString> m_typeByText;        // the person types found, by their text as typed
    int m_nextTypeCode = 1;
    int m_pendingTypeCode = 1;
    QHash<QString, QList<Known>> m_byName;       // visible contacts by folded name
    QHash<QString, QList<Known>> m_pendingNames;
    std::vector<std::optional<QString>> m_written;   // a record's values (see importContacts)
    std::vector<QString> m_udf[2];
    BulkRows m_newRows;                          // a batch's new contacts
    BulkRows m_newUserFieldRows[2];              // and their user-field rows
};

} // namespace tavrell::exchange
