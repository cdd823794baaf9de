/*
 * Flags invoices as mailed in batches under one transaction, and stamps billing as changed only
 * after the commit.
 */
#include "reports/render/InvoiceMailing.h"

#include "foundation/ChangeStamps.h"
#include "foundation/DBase.h"
#include "reports/model/ReportText.h"

namespace tavrell::reports {

namespace {
/// Ids bound per statement: well within every engine's limit of bound values.
constexpr qsizetype MailedIdsPerStatement = 500;
}

int MarkInvoicesMailed(DBase& db, ChangeStamps& stamps, const QList<int>& ids)
{
    // Returning here also leaves the billing stamp unmoved.
    if (ids.isEmpty())
        return 0;
    int marked = 0;
    {
        DBase::Transaction transaction(db);
        // 1200 ids take three statements, of 500, 500 and 200 ids.
        for (qsizetype from = 0; from < ids.size(); from += MailedIdsPerStatement) {
            const SqlCondition in = BuildIDInList(ids.mid(from, MailedIdsPerStatement), QStringLiteral("invoice"));
            // The flag's placeholder precedes those of the id condition, so its value must come
            // first.
            QVariantList params{true};
            params += in.params;
            marked += db.Execute(QStringLiteral("UPDATE invoice SET mailed = ? WHERE ") + in.sql, params);
        }
        transaction.commit();
    }
    stamps.SetDataChanged(ChangeKind::Billing);
    return marked;
}

} // namespace tavrell::reports
