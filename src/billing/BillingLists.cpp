#include "billing/BillingLists.h"

#include "billing/BillingLookups.h"
#include "foundation/DBase.h"
#include "foundation/Visibility.h"

#include <QSqlQuery>

namespace tavrell::billing {

namespace {

// The account's Bill To contact decides who sees it, as it does in Find: the
// file's own employee column is not kept by the billing account view.
void restrictToVisibleOwners(QString& sql, QVariantList& params, const Visibility& visibility)
{
    Visibility::restrict(sql, params, visibility.contactCondition(u"files.ownerid"));
    sql += QStringLiteral(" ORDER BY files.accnum, files.id");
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

QList<recordview::ListModeMember> LoadBuiltInBillingList(DBase& db, BillingBuiltInList list, const Visibility& visibility)
{
    QVariantList params;
    if (list == BillingBuiltInList::Receivable) {
        QString sql = QStringLiteral("SELECT files.id, files.accnum FROM files WHERE files.intype = 3 AND files.balance > 0");
        restrictToVisibleOwners(sql, params, visibility);
        return recordview::ReadRecordListMembers(db, sql, params);
    }
    // The pending charges (not yet on a bill, whatever their billable state)
    // are summed here, exactly, as the budget sums are: the engine's sum past
    // the largest amount stopped the list with an error in its own words.
    // One read: each account with its pending charges, which come together.
    QString sql = QStringLiteral("SELECT files.id, files.accnum, files.balance, c.total FROM files %1 JOIN charges c "
                                 "ON c.accid = files.id AND c.iid = 0 WHERE files.intype = 3")
                      .arg(list == BillingBuiltInList::PendingCharges ? QStringLiteral("INNER") : QStringLiteral("LEFT"));
    restrictToVisibleOwners(sql, params, visibility);
    QList<recordview::ListModeMember> out;
    db.readRows(sql, params, [&](QSqlQuery& q) {
        int id = 0;
        QString number;
        bool owes = false;
        WideSum pending;
        const auto take = [&] {
            if (id != 0 && (owes || pending.positive()))
                out.append({id, number, id});
        };
        while (q.next()) {
            const int rowId = q.value(0).toInt();
            if (rowId != id) {
                take();
                id = rowId;
                number = q.value(1).toString();
                owes = list == BillingBuiltInList::PendingOrReceivable && q.value(2).toLongLong() > 0;
                pending = WideSum();
            }
            if (!q.value(3).isNull())
                pending.add(q.value(3).toLongLong());
        }
        take();
    });
    return out;
}

QList<recordview::ListModeMember> LoadBillingListMembers(DBase& db, int listId, const Visibility& visibility)
{
    QString sql = QStringLiteral("SELECT files.id, files.accnum FROM files WHERE files.intype = 3"
                                 " AND files.id IN (SELECT lstmemid FROM listmmbr WHERE listid = ?)");
    QVariantList params{listId};
    restrictToVisibleOwners(sql, params, visibility);
    return recordview::ReadRecordListMembers(db, sql, params);
}

} // namespace tavrell::billing
