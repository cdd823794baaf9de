/*
 * Seeds a new office's billing data: the retainer books through addFactoryChoices, and a proposed
 * bill number written only while sysinfo keeps none, so a second run leaves a kept number alone.
 */
#include "billing/FactoryContent.h"

#include "billing/BillSave.h"
#include "foundation/DBase.h"
#include "foundation/InvoiceType.h"
#include "foundation/OfficeContent.h"

namespace tavrell::billing {

namespace {

/// The proposal for an office that keeps none: after its last numbered bill,
/// else the first number.
QString numberToPropose(DBase& db)
{
    // Last means the highest id, not the largest number: bills 1050 and then 1007 propose the
    // number after 1007.
    const QVariant last = db.scalar(QStringLiteral("SELECT INumber FROM invoice WHERE INumber IS "
                                                   "NOT NULL AND INumber <> '' "
                                                   "AND type <> ? ORDER BY id DESC"),
        {int(InvoiceType::Estimate)});
    // A last number that NextBillNumber cannot continue falls through to firstBillNumber.
    if (last.isValid())
        if (const auto next = NextBillNumber(last.toString()))
            return *next;
    return firstBillNumber();
}

} // namespace

void writeFactoryContent(DBase& db)
{
    addFactoryChoices(db, QStringLiteral("fundsbooks"),
        {{QStringLiteral("General Retainer")}, {QStringLiteral("Trust Account")}, {QStringLiteral("Expense Advance")}});
    if (ProposedBillNumber(db).trimmed().isEmpty())
        db.Execute(QStringLiteral("UPDATE sysinfo SET invnum = ? WHERE invnum IS "
                                  "NULL OR invnum = ''"),
            {numberToPropose(db)});
}

} // namespace tavrell::billing
