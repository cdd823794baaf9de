/*
 * Fills three choice lists of an office's database with their starting entries: the kinds of
 * person, the relations to a project and the relations to an account.
 */
#include "contacts/FactoryContent.h"

#include "foundation/DBase.h"
#include "foundation/OfficeContent.h"

namespace tavrell::contacts {

void writeFactoryContent(DBase& db)
{
    addFactoryChoices(db, QStringLiteral("persontypes"),
        factoryChoices({"Client", "Prospect", "Referral Source", "Professional Adviser", "Vendor", "Family Member",
            "Personal", "Other"}));
    addFactoryChoices(db, QStringLiteral("projrelations"),
        factoryChoices(
            {"Primary Contact", "Spouse", "Attorney", "Accountant", "Insurance Agent", "Consultant", "Other"}));
    // The related-files list looks up the relation between two contacts in this list as well, so
    // its entries serve both.
    addFactoryChoices(db, QStringLiteral("accountrelations"),
        factoryChoices({"Owner", "Joint Owner", "Beneficiary", "Trustee", "Custodian", "Power of Attorney",
            "Accountant", "Attorney", "Interested Party"}));
}

} // namespace tavrell::contacts
