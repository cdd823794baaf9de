#include "billing/BillingAccountStore.h"

#include "billing/BillingRefusal.h"
#include "billing/BillingRights.h"
#include "foundation/DBase.h"
#include "foundation/Kinds.h"
#include "foundation/RecSet.h"
#include "foundation/RowHolds.h"
#include "shell/FindSearch.h"
#include "shell/RecordAccess.h"
#include "shell/RecordDeletes.h"

namespace tavrell::billing {

namespace {

// The columns of the account the view writes, with the audit columns the
// properties show. The balances are left out: see LoadedBillingAccount.
const QString AccountColumns = QStringLiteral(
    "ownerid, alloc1, alloc2, alloc3, allochow, percent1, percent2, percent3, accnum, title, notes, addedon, "
    "addedby, lastedit, lastmodby, id, type, intype");

std::shared_ptr<RecSet> openAccountCursor(DBase& db, int id)
{
    return db.OpenRecordset(QStringLiteral("SELECT ") + AccountColumns + QStringLiteral(" FROM files WHERE id = ?"),
                            {id});
}

QString percentColumn(int i)
{
    return QStringLiteral("percent%1").arg(i + 1);
}

QString employeeColumn(int i)
{
    return QStringLiteral("alloc%1").arg(i + 1);
}

BillingAccountFields readFields(const RecSet& rs)
{
    BillingAccountFields f;
    f.number = rs.Cols(QStringLiteral("accnum")).toString();
    f.title = rs.Cols(QStringLiteral("title")).toString();
    f.ownerId = rs.Cols(QStringLiteral("ownerid")).toInt();
    f.notes = rs.Cols(QStringLiteral("notes")).toString();
    f.book = rs.Cols(QStringLiteral("type")).toInt();
    f.allocation = rs.Cols(QStringLiteral("allochow")).toInt() == 0 ? IncomeAllocation::SpecifiedPercentages
                                                                     : IncomeAllocation::PercentOfCharges;
    for (int i = 0; i < 3; ++i) {
        f.percents[i] = rs.Cols(percentColumn(i)).value<Currency>();
        f.employees[i] = rs.Cols(employeeColumn(i)).toInt();
    }
    return f;
}

void writeFields(const BillingAccountFields& f, RecSet& rs)
{
    rs.setCols(QStringLiteral("ownerid"), f.ownerId);
    rs.setCols(QStringLiteral("notes"), f.notes.isEmpty() ? QVariant() : QVariant(f.notes));
    rs.setText(QStringLiteral("title"), f.title);
    rs.setText(QStringLiteral("accnum"), f.number);
    rs.setCols(QStringLiteral("type"), f.book);
    rs.setCols(QStringLiteral("allochow"), int(f.allocation));
    for (int i = 0; i < 3; ++i)
        rs.setCols(percentColumn(i), QVariant::fromValue(f.percents[i]));
    for (int i = 0; i < 3; ++i)
        rs.setCols(employeeColumn(i), f.employees[i]);
}

// Whether anything but the number differs: the fields of right 38.
bool generalFieldsDiffer(BillingAccountFields a, const BillingAccountFields& b)
{
    a.number = b.number;
    return !(a == b);
}

/// `requireContactNow` told as the refusal of the save.
void requireContactKept(DBase& db, int contact)
{
    try {
        requireContactNow(db, contact);
    } catch (const ContactGone&) {
        throw BillingRefusal(contactGoneText());
    }
}

} // namespace

bool allocationExceeds100(const std::array<Currency, 3>& percents)
{
    return percents[0] + percents[1] + percents[2] > Currency::fromUnits(100);
}

std::optional<AccountCheckFailure> CheckBillingAccount(const BillingAccountFields& fields)
{
    if (fields.number.trimmed().isEmpty())
        return AccountCheckFailure{AccountField::Number, QStringLiteral("You must enter an account name/#.")};
    if (fields.ownerId == 0)
        return AccountCheckFailure{AccountField::Contact,
                                   QStringLiteral("You must select a 'Bill To Client' contact before saving.")};
    if (allocationExceeds100(fields.percents))
        return AccountCheckFailure{AccountField::Allocation,
                                   QStringLiteral("Income allocation percentage total cannot exceed 100%.")};
    return std::nullopt;
}

std::optional<LoadedBillingAccount> LoadBillingAccount(DBase& db, const shell::RecordAccess& access, int id)
{
    // Only a billing account whose contact the user may see: an id of
    // another kind of file, or of a hidden contact's account, loads nothing.
    if (id <= 0 || !shell::FindSearch::recordAvailable(db, access, RecordKind::BillingAccount, id))
        return std::nullopt;
    LoadedBillingAccount account;
    account.cursor = openAccountCursor(db, id);
    if (account.cursor->eof())
        return std::nullopt;
    account.id = id;
    account.fields = readFields(*account.cursor);
    shell::SnapshotRecord(account.snapshot, *account.cursor);
    auto balances = db.OpenRecordset(QStringLiteral("SELECT balance, fundsbal FROM files WHERE id = ?"), {id});
    if (!balances->eof()) {
        account.balances.receivable = balances->Cols(QStringLiteral("balance")).value<Currency>();
        account.balances.retainer = balances->Cols(QStringLiteral("fundsbal")).value<Currency>();
    }
    return account;
}

shell::CheckedSave SaveBillingAccount(DBase& db, const shell::RecordAccess& access, LoadedBillingAccount& account,
                                      const BillingAccountFields& fields, ArrangementOnSave arrangement)
{
    if (const auto failure = CheckBillingAccount(fields))
        throw BillingRefusal(failure->message);

    if (account.id == 0) {
        requireAccountCreateRight(access);
        std::shared_ptr<RecSet> rs = openAccountCursor(db, -1);
        DBase::Transaction tx(db);
        // A contact deleted at another workstation since it was chosen would
        // be billed as nobody, the account found by no window. Held here, a
        // delete under way ends first.
        requireContactKept(db, fields.ownerId);
        rs->AddNew();
        rs->setCols(QStringLiteral("intype"), int(RecordKind::BillingAccount));
        rs->setCols(QStringLiteral("balance"), QVariant::fromValue(Currency()));
        rs->setCols(QStringLiteral("fundsbal"), QVariant::fromValue(Currency()));
        writeFields(fields, *rs);
        rs->Update();
        const int id = int(rs->newKey());
        tx.commit();
        // The cursor of the new row, read back as stored.
        account.cursor = openAccountCursor(db, id);
        account.id = id;
        account.fields = fields;
        account.balances = {};
        shell::SnapshotRecord(account.snapshot, *account.cursor);
        return shell::CheckedSave::Saved;
    }

    // The rights are the operation's own, whatever the view let the user edit.
    if (fields.number != account.fields.number)
        requireAccountNumberRight(access);
    if (generalFieldsDiffer(fields, account.fields) || arrangement == ArrangementOnSave::DropOwn)
        requireAccountGeneralRight(access);

    const int id = account.id;
    const int newOwner = fields.ownerId != account.fields.ownerId ? fields.ownerId : 0;
    const shell::CheckedSave outcome = shell::SaveWithChangeCheck(
        db, account.snapshot, *account.cursor,
        [&](RecSet& rs) {
            rs.Edit();
            writeFields(fields, rs);
            rs.Update();
            if (arrangement == ArrangementOnSave::DropOwn)
                db.Execute(QStringLiteral("DELETE FROM billsetup WHERE accid = ?"), {id});
        },
        [&db, newOwner] { requireContactKept(db, newOwner); });
    if (outcome == shell::CheckedSave::Saved)
        account.fields = fields;
    return outcome;
}

void RefreshBalances(DBase& db, LoadedBillingAccount& account)
{
    if (account.id != 0)
        account.balances = RecomputeBalances(db, account.id);
}

bool DeleteBillingAccountChecked(DBase& db, const shell::RecordAccess& access, ChangeStamps& stamps,
                                 shell::RecentLists& recent, int id)
{
    requireAccountCreateRight(access);
    // Its contact given meanwhile to an employee whose records the user may
    // not see (another workstation), it is no longer his to delete.
    if (!shell::FindSearch::recordAvailable(db, access, RecordKind::BillingAccount, id))
        return false;
    shell::RecordDeletes(db, stamps, recent).DeleteBillingAccount(id);
    return true;
}

} // namespace tavrell::billing
