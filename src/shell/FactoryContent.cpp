/*
 * Hands the starting entries of two code lists, projtypes and projsubtypes, to addFactoryChoices
 * for the given database, in one independent call per list.
 */
#include "shell/FactoryContent.h"

#include "foundation/DBase.h"
#include "foundation/OfficeContent.h"

namespace tavrell::shell {

void writeFactoryContent(DBase& db)
{
    addFactoryChoices(db, QStringLiteral("projtypes"),
        factoryChoices({"Financial Plan", "Retirement Plan", "Estate Plan", "Education Plan", "Insurance Review",
            "Tax Planning", "Administration"}));
    addFactoryChoices(
        db, QStringLiteral("projsubtypes"), factoryChoices({"Initial", "Annual Review", "Update", "Special Request"}));
}

} // namespace tavrell::shell
