#pragma once

#include "foundation/Kinds.h"

namespace tavrell {
class ChangeStamps;
class DBase;
}
namespace tavrell::shell {

class RecentLists;

/// What a product's delete came to: a product that trades or an account's
/// cash still name stays.
enum class ProductDelete { Deleted, HasTransactions, IsAccountsCashFund, IsAccountsIndex };

/// Deleting a project, investment account or billing account (rows of
/// `files`) together with the rows it owns in other tables. Each delete is
/// one transaction: when any statement fails, nothing is removed, the error
/// (DbError) reaches the caller, and the record stays in its recent list.
/// The routines ask nothing and show nothing; the views confirm first.
class RecordDeletes {
public:
    RecordDeletes(DBase& db, ChangeStamps& stamps, RecentLists& recent);

    /// The project's activities, user-field values, related documents and
    /// people, its memberships in project lists, then the project. Its
    /// library entries stay in the library, filed under no project.
    void DeleteProjectRecord(int id);
    /// The account's user-field values, related people, balances,
    /// transactions, memberships in account lists, then the account. Its
    /// related documents stay.
    void DeleteAccountRecord(int id);
    /// The account's payment applications, unties the fund movements that
    /// mirror its invoices, its related people, invoices, charges, billing
    /// set-up, its own budgets and memberships in billing lists, then the account.
    void DeleteBillingAccount(int id);

    /// The product's user-field values, prices, splits, model targets and
    /// memberships in product lists, then the product. A product with rows
    /// of `trans`, or one an account keeps its cash in, is not deleted: the
    /// checks run inside the transaction, so a trade posted meanwhile stops
    /// it too.
    ProductDelete DeleteProductRecord(int id);

private:
    DBase& m_db;
    ChangeStamps& m_stamps;
    RecentLists& m_recent;
};

/// Queues, in the caller's transaction, what takes record `id` off the
/// lists of its kind: those lists' totals without it, then its memberships.
void QueueListMembershipDeletes(DBase& db, int id, RecordKind kind);

} // namespace tavrell::shell
