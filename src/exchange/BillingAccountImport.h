#pragma once

#include "exchange/ContactImport.h"

namespace tavrell::exchange {

/// The billing-account import: after the record's contact (the contact
/// import), a billing account owned by it, allocated wholly to the importing
/// user, with its opening balance and opening retainer balance. A non-zero
/// opening balance is written as its opening row ("Transfer In": an Opening
/// Balance, or a credit adjustment for a negative one), and so is a non-zero
/// opening retainer balance (an Opening Balance entry, or a withdrawal for a
/// negative one); the account's balances are those of its rows. A record
/// whose contact was refused adds no account; a record lands whole (its
/// contact, account and opening rows) or, refused by the database, not at all.
class BillingAccountImporter : public ImportRecordWriter {
public:
    explicit BillingAccountImporter(const ImportOptions& options, ValueChecks checks = ValueChecks());

    QStringList write(DBase& db, const QList<ImportRecord>& records, const FieldMap& map) override;

private:
    ImportOptions m_options;
    ValueChecks m_checks;
    ContactImporter m_contacts;
};

} // namespace tavrell::exchange
