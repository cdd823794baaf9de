#pragma once

#include "recordview/ListMode.h"

#include <QList>
#include <QString>
#include <QVariantList>

namespace tavrell {
class DBase;
class Visibility;
} // namespace tavrell

namespace tavrell::billing {

/// The lists of billing accounts the billing account view loads without a
/// stored list (`nBuitinList`).
enum class BillingBuiltInList : int {
    PendingCharges = 0,    ///< accounts with pending charges
    Receivable = 1,        ///< accounts with a balance owed
    PendingOrReceivable = 2,
};

/// The name of a built-in list as the view shows it in its caption.
QString BillingBuiltInListName(BillingBuiltInList list);

/// The members of a built-in list whose Bill To contact the user may see, by
/// account number: the account's id, its number, and its id as the list
/// member. The pending charges are summed exactly, whatever their size.
/// Throws DbError when the read fails.
QList<recordview::ListModeMember> LoadBuiltInBillingList(DBase& db, BillingBuiltInList list, const Visibility& visibility);

/// The billing accounts of marketing list `listId` whose Bill To contact
/// the user may see, by account number. Members that are no billing
/// accounts are left out.
QList<recordview::ListModeMember> LoadBillingListMembers(DBase& db, int listId, const Visibility& visibility);

} // namespace tavrell::billing
