/*
 * Hands addFactoryChoices two built-in lists, one call per list name, so an office that already
 * holds one of them can still receive the other. No transaction is opened here.
 */
#include "records/FactoryContent.h"

#include "foundation/DBase.h"
#include "foundation/OfficeContent.h"

namespace tavrell::records {

void writeFactoryContent(DBase& db)
{
    addFactoryChoices(db, QStringLiteral("acctypes"),
        factoryChoices({"Individual", "Joint", "IRA", "Roth IRA", "401(k)", "Trust", "Custodial", "Corporate",
            "Partnership", "Estate", "Foundation"}));
    addFactoryChoices(db, QStringLiteral("invobj"),
        factoryChoices(
            {"Capital Preservation", "Income", "Growth and Income", "Growth", "Aggressive Growth", "Speculation"}));
}

} // namespace tavrell::records
