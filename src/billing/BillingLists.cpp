#include "billing/BillingLists.h"

#include "foundation/DBase.h"
#include "foundation/Visibility.h"

namespace tavrell::billing {

namespace {

// Charges not yet on a bill, whatever their billable state.
constexpr auto PendingCharges = "(SELECT SUM(total) FROM charges WHERE accid = files.id AND iid = 0) > 0";

// The account's Bill To contact decides who sees it, as it does in Find: the
// file's own employee column is not kept by the billing account view.
void restrictToVisibleOwners(QString& sql, QVariantList& params, const Visibility& visibility)
{
    Visibility::restrict(sql, params, visibility.contactCondition(u"files.ownerid"));
    sql += QStringLiteral(" ORDER BY accnum, files.id");
}

} // namespace

QString BillingBuiltInListName(BillingBuiltInList list)
{
    switch (list) {
    case BillingBuiltInList::PendingCharges: return QStringLiteral("Accounts with Pending Charges");
    case BillingBuiltInList::Receivable: return QStringLiteral("Accounts Receivable");
    case BillingBuiltInList::PendingOrReceivable: return QStringLiteral("Accounts with Pending Charges or A/R");
    }
    return {};
}

QString BuildBillingListSQL(BillingBuiltInList list, const Visibility& visibility, QVariantList& params)
{
    QString sql = QStringLiteral("SELECT files.id, accnum FROM files WHERE intype = 3 AND ");
    switch (list) {
    case BillingBuiltInList::PendingCharges:
        sql += QLatin1String(PendingCharges);
        break;
    case BillingBuiltInList::Receivable:
        sql += QStringLiteral("balance > 0");
        break;
    case BillingBuiltInList::PendingOrReceivable:
        sql += QStringLiteral("(balance > 0 OR ") + QLatin1String(PendingCharges) + u')';
        break;
    }
    restrictToVisibleOwners(sql, params, visibility);
    return sql;
}

QList<recordview::ListModeMember> LoadBuiltInBillingList(DBase& db, BillingBuiltInList list, const Visibility& visibility)
{
    QVariantList params;
    const QString sql = BuildBillingListSQL(list, visibility, params);
    return recordview::ReadRecordListMembers(db, sql, params);
}

QList<recordview::ListModeMember> LoadBillingListMembers(DBase& db, int listId, const Visibility& visibility)
{
    QString sql = QStringLiteral("SELECT files.id, accnum FROM files WHERE intype = 3"
                                 " AND files.id IN (SELECT lstmemid FROM listmmbr WHERE listid = ?)");
    QVariantList params{listId};
    restrictToVisibleOwners(sql, params, visibility);
    return recordview::ReadRecordListMembers(db, sql, params);
}

} // namespace tavrell::billing
