#include "shell/RecordDeletes.h"

#include "foundation/BusyRetry.h"
#include "foundation/DBase.h"
#include "foundation/ChangeStamps.h"
#include "shell/RecentLists.h"

namespace tavrell::shell {

namespace {

/// A statement bound to the record's id; none for its list memberships.
struct Step {
    const char* sql;
};

/// Queues the steps in their order. A record kind's number is also the list
/// type of its list memberships.
void queueSteps(DBase& db, int id, RecordKind kind, std::initializer_list<Step> steps)
{
    for (const Step& s : steps) {
        if (s.sql)
            db.executeQueued(QString::fromLatin1(s.sql), {id});
        else
            QueueListMembershipDeletes(db, id, kind);
    }
}

void run(DBase& db, int id, RecordKind kind, std::initializer_list<Step> steps)
{
    runRetryingBusy(db, [&] {
        DBase::Transaction tx(db);
        // An investment account's row before its trades: the order every
        // posting keeps, so that a delete and a posting to the account
        // never wait for each other in a circle. A project's row before its
        // activities: a workstation adding some under its hold on the row
        // (an import) commits first and they go with the project, where
        // taken last the row waited for it only after its activities had
        // been passed over. (Billing's writers take the bills first and the
        // account's balance last, as its delete does.)
        if ((kind == RecordKind::Account || kind == RecordKind::Project) && db.engine() == Engine::PostgreSQL)
            db.scalar(QStringLiteral("SELECT id FROM files WHERE id = ? FOR UPDATE"), {id});
        // Nobody reads what each step removed: the steps go out together
        // with the commit, in their order, rather than as a wait each.
        queueSteps(db, id, kind, steps);
        tx.commit();
    });
}

const Step ListMemberships{nullptr};
const Step FilesRow{"DELETE FROM files WHERE id = ?"};

} // namespace

void QueueListMembershipDeletes(DBase& db, int id, RecordKind kind)
{
    // The totals first, while the memberships still say which lists hold the record.
    db.executeQueued(QStringLiteral("UPDATE lists SET Total = (SELECT COUNT(*) FROM listmmbr WHERE listmmbr.ListID = lists.id) - 1 "
                                    "WHERE ListType = ? AND id IN (SELECT ListID FROM listmmbr WHERE LstMemID = ?)"),
                     {int(kind), id});
    db.executeQueued(QStringLiteral("DELETE FROM listmmbr WHERE LstMemID = ? AND ListID IN (SELECT id FROM lists WHERE ListType = ?)"),
                     {id, int(kind)});
}

RecordDeletes::RecordDeletes(DBase& db, ChangeStamps& stamps, RecentLists& recent)
    : m_db(db), m_stamps(stamps), m_recent(recent)
{
}

void RecordDeletes::DeleteProjectRecord(int id)
{
    m_stamps.SetDataChanged(ChangeKind::Projects);
    m_stamps.SetDataChanged(ChangeKind::Schedule);
    m_stamps.SetDataChanged(ChangeKind::Lists);
    run(m_db, id, RecordKind::Project,
        {{"DELETE FROM reminder WHERE accid = ?"},
         {"DELETE FROM projudf WHERE id = ?"},
         {"DELETE FROM reldocs WHERE accid = ?"},
         {"DELETE FROM relpple WHERE accid = ?"},
         // Its library documents belong to the library and stay; they are
         // filed under no project any more rather than under a row that is
         // gone (and whose id an imported or replicated project may take).
         {"UPDATE reflib SET FileID = 0 WHERE FileID = ?"},
         ListMemberships,
         FilesRow});
    m_recent.RemoveFromRecent(id, RecordKind::Project);
}

void RecordDeletes::DeleteAccountRecord(int id)
{
    m_stamps.SetDataChanged(ChangeKind::Accounts);
    m_stamps.SetDataChanged(ChangeKind::Lists);
    run(m_db, id, RecordKind::Account,
        {{"DELETE FROM acctudf WHERE id = ?"},
         {"DELETE FROM relpple WHERE accid = ?"},
         {"DELETE FROM balance WHERE accid = ?"},
         {"DELETE FROM trans WHERE acc_id = ?"},
         ListMemberships,
         FilesRow});
    m_recent.RemoveFromRecent(id, RecordKind::Account);
}

void RecordDeletes::DeleteBillingAccount(int id)
{
    m_stamps.SetDataChanged(ChangeKind::Billing);
    m_stamps.SetDataChanged(ChangeKind::Lists);
    // The first two select through the account's invoices, so they run
    // before the invoices go.
    run(m_db, id, RecordKind::BillingAccount,
        {{"DELETE FROM disburse WHERE paymentid IN (SELECT id FROM invoice WHERE accid = ?)"},
         {"UPDATE funds SET tiein = 0 WHERE tiein IN (SELECT id FROM invoice WHERE accid = ?)"},
         {"DELETE FROM relpple WHERE accid = ?"},
         {"DELETE FROM invoice WHERE accid = ?"},
         {"DELETE FROM charges WHERE accid = ?"},
         {"DELETE FROM billsetup WHERE accid = ?"},
         {"DELETE FROM budgets WHERE parentid = ? AND type = 0"},
         ListMemberships,
         FilesRow});
    m_recent.RemoveFromRecent(id, RecordKind::BillingAccount);
}

ProductDelete RecordDeletes::DeleteProductRecord(int id)
{
    {
        DBase::Transaction tx(m_db);
        // Held first on the server, so that a trade being posted to the
        // product is committed, and counted, before the product goes.
        if (m_db.engine() == Engine::PostgreSQL)
            m_db.scalar(QStringLiteral("SELECT id FROM products WHERE id = ? FOR UPDATE"), {id});
        if (m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM trans WHERE prod_id = ?"), {id}).toLongLong() > 0)
            return ProductDelete::HasTransactions;
        // An account whose Money Market Fund is gone keeps no cash: its
        // trades would post and their cash go nowhere.
        if (m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM files WHERE cash_fund = ?"), {id}).toLongLong() > 0)
            return ProductDelete::IsAccountsCashFund;
        // The comparison indexes name the product by its id as text: a gone
        // one left the accounts naming no product.
        if (m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM files WHERE index1 = ? OR index2 = ? OR index3 = ? "
                                       "OR index4 = ?"),
                        QVariantList(4, QString::number(id)))
                .toLongLong()
            > 0)
            return ProductDelete::IsAccountsIndex;
        // Model targets of the product level (3) name the product by its id as text.
        m_db.executeQueued(QStringLiteral("DELETE FROM modeling WHERE FieldType = 3 AND Field = ?"), {QString::number(id)});
        queueSteps(m_db, id, RecordKind::Product,
                   {{"DELETE FROM produdf WHERE id = ?"}, {"DELETE FROM price WHERE prod_id = ?"},
                    {"DELETE FROM split WHERE prod_id = ?"}, ListMemberships, {"DELETE FROM products WHERE id = ?"}});
        tx.commit();
    }
    m_stamps.SetDataChanged(ChangeKind::Products);
    m_stamps.SetDataChanged(ChangeKind::Lists);
    m_recent.RemoveFromRecent(id, RecordKind::Product);
    return ProductDelete::Deleted;
}

} // namespace tavrell::shell
