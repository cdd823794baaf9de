/*
 * Loads, checks, saves and deletes investment accounts, which are rows of `files`. LoadAccount
 * hands out a LoadedAccount holding the fields, the open cursor and a snapshot of the row.
 * SaveAccount compares the typed fields with the loaded ones to find the rights needed, checks the
 * entries, then writes and refreshes that same LoadedAccount, so it can be saved again. Which
 * right applies depends on whether the owning contact is a client. Refusals come back as results
 * naming a right or a box, while database errors other than a vanished contact or fund reach the
 * caller.
 */
#include "records/AccountStore.h"

#include "foundation/Currency.h"
#include "foundation/DBase.h"
#include "foundation/DecimalNumber.h"
#include "foundation/RecSet.h"
#include "foundation/RowHolds.h"
#include "foundation/Visibility.h"
#include "shell/FindSearch.h"
#include "shell/RecordAccess.h"
#include "shell/RecordDeletes.h"
#include "shell/TextParsing.h"

namespace tavrell::records {

namespace {

// The distance in the Right numbering from a right over clients' accounts to the same right over
// other contacts' accounts; accountRight relies on it holding for each pair.
constexpr int NonClientOffset = 7;

// The intype condition matters because `files` also holds projects and billing accounts: the id of
// one of those gives an empty cursor here, not a wrong record.
std::shared_ptr<RecSet> openAccountRow(DBase& db, int id)
{
    return db.OpenRecordset(QStringLiteral("SELECT * FROM files WHERE id = ? AND intype = ?"),
                            {id, int(RecordKind::Account)});
}

// A percent target in units of 10^-12: finer than anyone types, and summed
// without the rounding of binary floating point. Too large to hold: nullopt.
std::optional<WideInt> scaledPercent(const DecimalNumber& value)
{
    // With 12 decimals fixed, dropping the point multiplies by 10^12: "12.5" becomes
    // 12.500000000000 and then 12500000000000.
    QString digits = value.toFixed(12);
    const bool negative = digits.startsWith(u'-');
    if (negative)
        digits.remove(0, 1);
    digits.remove(u'.');
    // 30 digits leave 18 before the point. The limit is checked before the loop, so the
    // multiplication below never sees a longer number.
    if (digits.size() > 30)
        return std::nullopt;
    WideInt scaled = 0;
    for (const QChar c : digits)
        scaled = scaled * 10 + (c.unicode() - u'0');
    return negative ? -scaled : scaled;
}

// The entered targets of one frame: each must be a number, and their exact
// sum at most 100. A negative one too large to sum is no percent either: it
// passed, and "-1e400" was stored as minus infinity.
std::optional<AccountRefusal> checkTargets(const QString* texts, int count, AccountBox box, const QString& overMessage)
{
    WideInt sum = 0;
    bool tooLarge = false;
    // Goes through all the boxes even after one was too large, so that a later box that is no
    // number is still reported as invalid, with its own index.
    for (int i = 0; i < count; ++i) {
        const auto value = DecimalNumber::parse(texts[i].trimmed());
        if (!value)
            return AccountRefusal{QStringLiteral("Invalid entry."), {}, box, i};
        if (const auto scaled = scaledPercent(*value))
            sum += *scaled;
        else if (value->isNegative())
            return AccountRefusal{QStringLiteral("Invalid entry."), {}, box, i};
        else
            tooLarge = true;
    }
    // The limit is scaled like the entries: 100 becomes 10^14. Targets of 60 and 40 pass exactly,
    // while 60 and 40.01 are refused. The excess belongs to the whole frame, so the refusal points
    // at its first box.
    if (tooLarge || sum > *scaledPercent(*DecimalNumber::parse(QStringLiteral("100"))))
        return AccountRefusal{overMessage, {}, box, 0};
    return std::nullopt;
}

/// The Money Market Fund chosen was deleted at another workstation since.
struct CashFundGone {};

/// Holds the product chosen as the account's fund (none when 0) for the
/// save's transaction. An account naming a fund that is gone keeps no cash:
/// its trades are posted and their cash goes nowhere.
void requireCashFundNow(DBase& db, int fundId)
{
    // Fund 0 means none chosen and needs no row. Thrown as an exception so that it leaves the
    // transaction before its commit; SaveAccount turns it into a refusal at the fund's box.
    if (fundId != 0 && !HoldRowNow(db, "products", fundId))
        throw CashFundGone{};
}

// Tells whether anything other than the number and the owner differs, since those two have rights
// of their own. A new member of AccountFields must be added to this comparison, or changing it
// would not ask for the General right.
bool generalChanged(const AccountFields& a, const AccountFields& b)
{
    // Compares days, not times, so a differing time of day is no change. Null becomes an invalid
    // QDate, which equals another Null but no real date.
    const auto date = [](const QVariant& v) { return v.isNull() ? QDate() : v.toDateTime().date(); };
    // Compares targets by value: "12.5" against "12.50" is no change. Two texts that both fail to
    // parse count as equal, and one that parses against one that does not counts as changed.
    const auto numbers = [](const auto& x, const auto& y) {
        for (size_t i = 0; i < x.size(); ++i)
        {
            const auto u = DecimalNumber::parse(x[i].trimmed());
            const auto v = DecimalNumber::parse(y[i].trimmed());
            if (u.has_value() != v.has_value() || (u && u->compare(*v) != 0))
                return true;
        }
        return false;
    };
    return a.title != b.title || a.title2 != b.title2 || a.notes != b.notes || date(a.dateOpen) != date(b.dateOpen)
        || date(a.dateClose) != date(b.dateClose) || a.type != b.type || a.objective != b.objective
        || a.performance != b.performance || a.closedCash != b.closedCash || a.margin != b.margin
        || a.marketValue != b.marketValue || a.longValue != b.longValue || a.shortValue != b.shortValue
        || a.moneyFundValue != b.moneyFundValue || a.freeCash != b.freeCash || a.debt != b.debt
        || a.cashFund != b.cashFund || date(a.valuesDate) != date(b.valuesDate) || a.indexes != b.indexes
        || numbers(a.assetTargets, b.assetTargets) || numbers(a.riskTargets, b.riskTargets);
}

} // namespace

QString cashFundGoneText()
{
    return QStringLiteral("The Money Market Fund chosen has been deleted by another user.  Nothing was saved.");
}

// The enumerators of AccountRight carry the number of the client right. A pair numbered p gives
// Right p for a client's account and p + 7 for any other.
Right accountRight(AccountRight pair, bool client)
{
    return Right(int(pair) + (client ? 0 : NonClientOffset));
}

// An id of 0 or a contact that no longer exists gives false, so such an account falls under the
// non-client rights. The type must match "Client" exactly, including case.
bool isClientContact(DBase& db, int contactId)
{
    if (contactId == 0)
        return false;
    const QVariant type = db.scalar(QStringLiteral("SELECT perstype FROM clients WHERE id = ?"), {contactId});
    return type.toString() == QLatin1String("Client");
}

// Gives nothing for id 0, for a record not available to the user and for one that is no account.
std::optional<LoadedAccount> LoadAccount(DBase& db, const shell::RecordAccess& access, int id, ChoiceCache& choices)
{
    if (id == 0 || !shell::FindSearch::recordAvailable(db, access, RecordKind::Account, id))
        return std::nullopt;
    std::shared_ptr<RecSet> rs = openAccountRow(db, id);
    // The row may have disappeared between the availability check and this read.
    if (rs->eof())
        return std::nullopt;
    LoadedAccount account;
    account.id = id;
    account.cursor = rs;
    readAccountRow(*rs, account.fields, choices);
    account.client = isClientContact(db, account.fields.ownerId);
    // Taken from the same cursor as the fields, so that the later change check starts from the
    // values the user was shown.
    shell::SnapshotRecord(account.snapshot, *rs);
    return account;
}

// The join to the owner lets the visibility condition apply to clients.userid, so the search
// covers files whose owner passes it. currentId leaves out the account being saved, which would
// otherwise clash with itself; a new one passes 0.
bool AccountNumberExists(DBase& db, const Visibility& visibility, const QString& number, int currentId)
{
    // Every kind of file counts: projects and billing accounts share the numbers.
    // The number is stored without the blanks around it: "1001 " is no
    // other number than "1001" to anyone reading or looking it up.
    QString sql = QStringLiteral("SELECT files.id FROM files, clients WHERE files.accnum = ? AND clients.id = files.ownerid "
                                 "AND files.id <> ?");
    QVariantList params{number.trimmed(), currentId};
    Visibility::restrict(sql, params, visibility.condition(u"clients.userid"));
    // A valid result means at least one row was found; the id itself is not needed.
    return db.scalar(sql, params).isValid();
}

// Returns the first refusal in a fixed order: number, title, client, asset targets, risk targets.
// The blank number is caught before the duplicate search, so that search always has a number to
// look for.
std::optional<AccountRefusal> checkAccountFields(DBase& db, const Visibility& visibility, const AccountFields& f,
                                                 int currentId)
{
    if (f.number.trimmed().isEmpty())
        return AccountRefusal{QStringLiteral("You must enter an account number."), {}, AccountBox::Number, 0};
    if (AccountNumberExists(db, visibility, f.number, currentId))
        return AccountRefusal{QStringLiteral("An account with this number already exists.\r\n"
                                             "Please select a new account number"),
                              QStringLiteral("Duplicate Account Number"), AccountBox::Number, 0};
    // Trimmed for the test alone; the title is stored with its blanks as typed.
    if (f.title.trimmed().isEmpty())
        return AccountRefusal{QStringLiteral("You must enter a title."), {}, AccountBox::Title, 0};
    if (f.ownerId == 0)
        return AccountRefusal{QStringLiteral("You must select a client before saving."), {}, AccountBox::Client, 0};
    if (auto refusal = checkTargets(f.assetTargets.data(), AssetTargetCount, AccountBox::AssetTarget,
                                    QStringLiteral("Asset allocation targets exceed 100%.")))
        return refusal;
    return checkTargets(f.riskTargets.data(), RiskTargetCount, AccountBox::RiskTarget,
                        QStringLiteral("Risk allocation targets exceed 100%."));
}

// Returns the first right that is missing, or nothing when the save may go on. Unchanged parts ask
// for no right, so a user without the Number right can still save a new title.
std::optional<Right> missingAccountRight(const shell::RecordAccess& access, const LoadedAccount& account,
                                         const AccountFields& f)
{
    // For a new account either of the two create rights is enough. When both are missing, the
    // client one is named.
    if (account.id == 0) {
        for (bool client : {true, false})
            if (access.hasRight(accountRight(AccountRight::CreateDelete, client)))
                return std::nullopt;
        return accountRight(AccountRight::CreateDelete, true);
    }
    const AccountFields& before = account.fields;
    const auto need = [&](AccountRight pair) {
        // Uses the owner as loaded, not the one just chosen, so moving an account from a client to
        // another contact is judged by the client rights.
        const Right right = accountRight(pair, account.client);
        return access.hasRight(right) ? std::nullopt : std::optional(right);
    };
    if (f.number != before.number)
        if (const std::optional<Right> r = need(AccountRight::Number))
            return r;
    if (f.ownerId != before.ownerId)
        if (const std::optional<Right> r = need(AccountRight::Owner))
            return r;
    if (generalChanged(f, before))
        if (const std::optional<Right> r = need(AccountRight::General))
            return r;
    return std::nullopt;
}

// Rights come first, then the entries, then the write. On each refusal the LoadedAccount stays as
// it was, and the typed fields can be corrected and passed in again.
AccountSaveResult SaveAccount(DBase& db, const shell::RecordAccess& access, LoadedAccount& account,
                              const AccountFields& typed, ChoiceCache& choices)
{
    // The number is stored without the blanks around it, as a product's
    // symbol is: a blank typed after it is no change of number.
    AccountFields fields = typed;
    fields.number = fields.number.trimmed();
    if (const std::optional<Right> right = missingAccountRight(access, account, fields))
        return {AccountSaveOutcome::NoRight, right, {}};
    if (auto refusal = checkAccountFields(db, access.visibility(), fields, account.id))
        return {AccountSaveOutcome::Invalid, std::nullopt, *refusal};

    bool othersKept = false;
    try {
        if (account.id == 0) {
            // No row is meant to match; the cursor just supplies the columns of `files` for
            // AddNew.
            std::shared_ptr<RecSet> rs = db.OpenRecordset(QStringLiteral("SELECT * FROM files WHERE id = -1"));
            DBase::Transaction tx(db);
            // The client chosen may have been deleted at another workstation
            // since: the account would belong to nobody, and no window could
            // find it again. Held here, a delete under way ends first.
            requireContactNow(db, fields.ownerId);
            requireCashFundNow(db, fields.cashFund);
            rs->AddNew();
            rs->setCols(QStringLiteral("intype"), int(RecordKind::Account));
            writeAccountRow(fields, *rs);
            rs->Update();
            const int id = int(rs->newKey());
            // The account's row in `acctudf` shares its id and is added in the same transaction,
            // so neither is stored without the other.
            shell::AddRowWithID(db, id, QStringLiteral("acctudf"));
            tx.commit();
            // Set after the commit: if anything above throws, the account still counts as new and
            // the next save inserts it again.
            account.id = id;
        } else {
            // Just a newly chosen owner or fund is passed on to be held; 0 stands for unchanged.
            // Changing fund 12 to 15 checks 15, while leaving 12 in place checks nothing, so a
            // fund deleted long ago does not block an edit of the title.
            const int newOwner = fields.ownerId != account.fields.ownerId ? fields.ownerId : 0;
            const int newFund = fields.cashFund != account.fields.cashFund ? fields.cashFund : 0;
            // The first function writes the row, the second holds the chosen contact and fund. The
            // snapshot lets the save notice changes made by others since the account was loaded.
            const shell::CheckedSave outcome = shell::SaveWithChangeCheck(
                db, account.snapshot, *account.cursor,
                [&fields](RecSet& rs) {
                    rs.Edit();
                    writeAccountRow(fields, rs);
                    rs.Update();
                },
                [&db, newOwner, newFund] {
                    requireContactNow(db, newOwner);
                    requireCashFundNow(db, newFund);
                });
            // Returns before the reread below, so the old snapshot stays and a repeated save is
            // checked against the same state.
            if (outcome == shell::CheckedSave::Refused)
                return {AccountSaveOutcome::Refused, std::nullopt, {}};
            othersKept = outcome == shell::CheckedSave::SavedKeepingOthers;
        }
    } catch (const ContactGone&) {
        return {AccountSaveOutcome::Invalid, std::nullopt, AccountRefusal{contactGoneText(), {}, AccountBox::Client, 0}};
    } catch (const CashFundGone&) {
        return {AccountSaveOutcome::Invalid, std::nullopt,
                AccountRefusal{cashFundGoneText(), {}, AccountBox::CashFund, 0}};
    }
    // The cursor and snapshot of the row as stored, for the next save's check.
    account.cursor = openAccountRow(db, account.id);
    // If the row is already gone again, the fields and snapshot keep their earlier values.
    if (!account.cursor->eof()) {
        readAccountRow(*account.cursor, account.fields, choices);
        shell::SnapshotRecord(account.snapshot, *account.cursor);
    }
    // The save may have changed the owner, and with it the set of rights that applies to the next
    // save.
    account.client = isClientContact(db, account.fields.ownerId);
    AccountSaveResult saved;
    saved.othersKept = othersKept;
    return saved;
}

// An account the user may not see is reported as not found, before any right is looked at. The
// right needed follows from the owner stored now, read afresh from the row, not from a window's
// copy.
AccountDeleteResult DeleteAccount(DBase& db, const shell::RecordAccess& access, ChangeStamps& stamps,
                                  shell::RecentLists& recent, int id)
{
    if (id == 0 || !shell::FindSearch::recordAvailable(db, access, RecordKind::Account, id))
        return {AccountDeleteOutcome::NotFound, std::nullopt};
    const int owner = db.scalar(QStringLiteral("SELECT ownerid FROM files WHERE id = ?"), {id}).toInt();
    const Right right = accountRight(AccountRight::CreateDelete, isClientContact(db, owner));
    if (!access.hasRight(right))
        return {AccountDeleteOutcome::NoRight, right};
    shell::RecordDeletes(db, stamps, recent).DeleteAccountRecord(id);
    return {};
}

} // namespace tavrell::records
