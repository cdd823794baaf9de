/*
 * Runs account loading, saving, deleting and valuation against a real database, with each test
 * parameterised over the engine. Tests create rows either through SaveAccount or directly with the
 * AccountRows helper, then check both the returned outcome and the stored columns by SQL. A save
 * works on a LoadedAccount: a default one means a new account, a loaded one is the state that the
 * edited fields are compared with. Other workstations are imitated by raw SQL between the load and
 * the save, so the order of those steps is what such a test is about. The fixture's access object
 * decides which owners are visible and which rights are held, and several tests replace its rights
 * before they act.
 */
#include "support/RightNumber.h"
#include "foundation/ChangeStamps.h"
#include "foundation/DecimalNumber.h"
#include "foundation/CodeLists.h"
#include "foundation/Options.h"
#include "foundation/RecSet.h"
#include "foundation/RowHolds.h"
#include "records/AccountStore.h"
#include "records/AccountValues.h"
#include "records/ProductStore.h"
#include "shell/RecentLists.h"
#include "shell/SessionDefaults.h"
#include "shell/ui/frmFindFile.h"
#include "shell/ui/frmQuickEntry.h"
#include "support/DbFixture.h"
#include "support/ScriptedMessages.h"

#include "AccountTestSupport.h"
#include "RecordsTestSupport.h"

#include <QLineEdit>
#include <QTest>

using namespace tavrell;
using namespace tavrell::records;
using namespace tavrell::test;

namespace {

// Holds what the store functions take as arguments. The two caches need an open database, so they
// are pointers filled in SetUp rather than plain members.
class AccountStoreTest : public DbTest {
protected:
    // The base class must run first because everything after it uses db().
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be tested here; otherwise the lines below would use a database that was never opened.
        if (IsSkipped() || HasFatalFailure())
            return;
        rows().codes();
        choices = std::make_unique<ChoiceCache>(db());
        stamps = std::make_unique<ChangeStamps>(db());
        // Tests start with the account rights granted; those about rights overwrite access.rights
        // with a smaller set.
        access.grantAccountRights();
        // The client and the prospect share the number 5 and can be seen by the user of these
        // tests, while the contact under 9 cannot. The extra "Client" argument is what separates
        // the first two, and different rights apply to their accounts.
        client = rows().contact("Carla Client", 5, QStringLiteral("Client"));
        prospect = rows().contact("Pete Prospect", 5);
        stranger = rows().contact("Otto Other", 9);
    }
    // Gives an empty optional when the account may not be loaded, so callers check it before
    // dereferencing unless they have just saved the account themselves.
    std::optional<LoadedAccount> load(int id) { return LoadAccount(db(), access, id, *choices); }
    /// A saved account of `owner` with valid fields.
    int saved(const QString& number, int owner)
    {
        // SaveAccount fills in the id of the new row, which is how the helper can return it. The
        // check is an EXPECT because a gtest ASSERT cannot be used in a function that returns a
        // value; after a failed save the test goes on with whatever id is there.
        LoadedAccount account;
        AccountFields f = newAccountFields(QDate(2024, 3, 1), owner);
        f.number = number;
        f.title = number + QStringLiteral(" title");
        EXPECT_EQ(SaveAccount(db(), access, account, f, *choices).outcome, AccountSaveOutcome::Saved) << number.toStdString();
        return account.id;
    }

    ScriptedMessages messages;
    AccountAccess access;
    AccountRows rows() { return AccountRows{db()}; }
    std::unique_ptr<ChoiceCache> choices;
    std::unique_ptr<ChangeStamps> stamps;
    shell::RecentLists recent;
    int client = 0, prospect = 0, stranger = 0;
};
TAVRELL_BOTH_ENGINES(AccountStoreTest);

// Sets values that differ from field to field, so that two columns swapped in the save or the load
// would show up.
TEST_P(AccountStoreTest, FieldsGoToTheRowAndBack)
{
    LoadedAccount account;
    AccountFields f = newAccountFields(QDate(2024, 3, 1), client);
    f.number = "A-1";
    f.title = "Retirement";
    f.title2 = "Joint";
    f.type = 3;
    f.objective = RecordsCodes::Objective;
    f.margin = true;
    f.performance = false;
    f.marketValue = *Currency::parse("1234.5678");
    f.shortValue = *Currency::parse("10.0100");
    f.debt = *Currency::parse("77.2500");
    f.valuesDate = QDateTime(QDate(2024, 2, 29), QTime(0, 0));
    // The assets add up to 25.5 + 24.5 + 25 + 25 = 100 and the risks to 8 x 12.5 = 100, exactly
    // the limit, which the checks still accept.
    f.assetTargets = {"25.5", "24.5", "25", "25"};
    f.riskTargets = {"12.5", "12.5", "12.5", "12.5", "12.5", "12.5", "12.5", "12.5"};
    // The zeros stand between and after real ids to show that each index keeps its position
    // instead of moving up into a gap.
    f.indexes = {4, 0, 9, 0};
    ASSERT_EQ(SaveAccount(db(), access, account, f, *choices).outcome, AccountSaveOutcome::Saved);

    // The caller never sets the kind: the save itself writes 2, the kind that load accepts as an
    // investment account.
    EXPECT_EQ(db().scalar("SELECT intype FROM files WHERE id = ?", {account.id}).toInt(), 2);
    EXPECT_TRUE(db().scalar("SELECT Notes FROM files WHERE id = ?", {account.id}).isNull()) << "empty notes store Null";
    EXPECT_EQ(db().scalar("SELECT risk3 FROM files WHERE id = ?", {account.id}).toDouble(), 12.5);
    // A save writes two rows under one id, the account in files and its companion in acctudf.
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM acctudf WHERE id = ?", {account.id}).toInt(), 1);

    const auto back = load(account.id);
    ASSERT_TRUE(back);
    const AccountFields& g = back->fields;
    EXPECT_EQ(g.number, "A-1");
    EXPECT_EQ(g.title2, "Joint");
    EXPECT_EQ(g.ownerId, client);
    // This flag is not among the saved fields; it reflects the kind of contact that owns the
    // account.
    EXPECT_TRUE(back->client);
    EXPECT_EQ(g.type, 3);
    EXPECT_EQ(g.objective, RecordsCodes::Objective);
    EXPECT_TRUE(g.margin);
    EXPECT_FALSE(g.performance);
    // Not set above, so this is the default from newAccountFields surviving the round trip.
    EXPECT_TRUE(g.closedCash);
    EXPECT_EQ(g.marketValue.toString(), "1234.5678");
    EXPECT_EQ(g.shortValue.toString(), "10.0100");
    EXPECT_EQ(g.debt.toString(), "77.2500");
    EXPECT_EQ(g.valuesDate.toDateTime().date(), QDate(2024, 2, 29));
    EXPECT_EQ(g.dateOpen.toDateTime().date(), QDate(2024, 3, 1));
    EXPECT_TRUE(g.dateClose.isNull());
    EXPECT_EQ(g.assetTargets[0], "25.5");
    EXPECT_EQ(g.riskTargets[7], "12.5");
    EXPECT_EQ(g.indexes, (std::array<int, 4>{4, 0, 9, 0}));
}

// The row is written directly, past the checks of SaveAccount, to get codes and Nulls that a
// normal save would not produce here.
TEST_P(AccountStoreTest, OldAndNullColumnsReadAsTheBoxesShowThem)
{
    const int id = rows().file(2, "OLD", prospect);
    db().Execute("UPDATE files SET Type = 42, investobj = 99, market_val = NULL, cashbal = NULL WHERE id = ?", {id});
    auto account = load(id);
    ASSERT_TRUE(account);
    EXPECT_EQ(account->fields.type, 42) << "a type no longer listed reads as stored";
    EXPECT_EQ(account->fields.objective, 99);
    EXPECT_EQ(account->fields.marketValue.toString(), "0.0000");
    EXPECT_TRUE(account->fields.notes.isEmpty());

    AccountFields f = account->fields;
    // One unrelated field is changed so that the save has something to write, which shows that the
    // unlisted type is carried through and not replaced.
    f.title2 = "touched";
    ASSERT_EQ(SaveAccount(db(), access, *account, f, *choices).outcome, AccountSaveOutcome::Saved);
    EXPECT_EQ(db().scalar("SELECT Type FROM files WHERE id = ?", {id}).toInt(), 42) << "the save keeps it";
    EXPECT_EQ(rows().amount("market_val", id), "0.0000");
}

TEST_P(AccountStoreTest, OnlyVisibleInvestmentAccountsLoad)
{
    const int account = rows().file(2, "INV", client);
    // The rows are inserted while this table is being initialised, so all four exist before the
    // first case runs. The last id belongs to no row.
    const struct { const char* name; int id; bool loads; } cases[] = {
        {"investment account", account, true},
        {"project", rows().file(1, "PRJ", client), false},
        {"billing account", rows().file(3, "BIL", client), false},
        {"account of an unseen owner", rows().file(2, "HID", stranger), false},
        {"no such row", 987654, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(load(c.id).has_value(), c.loads) << c.name;

    // Deleting goes through the same door.
    const int hidden = cases[3].id;
    // These lines pick cases by position, 3 for the unseen owner and 2 for the billing account, so
    // reordering the table changes what is tested. Both report NotFound rather than a missing
    // right.
    EXPECT_EQ(DeleteAccount(db(), access, *stamps, recent, hidden).outcome, AccountDeleteOutcome::NotFound);
    EXPECT_EQ(DeleteAccount(db(), access, *stamps, recent, cases[2].id).outcome, AccountDeleteOutcome::NotFound);
    // The four rows of the table are all still there, so neither refused delete removed anything.
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM files").toInt(), 4);
}

TEST_P(AccountStoreTest, NumbersAreUniqueAcrossEveryKindOfFile)
{
    rows().file(1, "P-7", client);
    rows().file(3, "B\"'; DROP TABLE files; --", prospect);
    rows().file(2, "HIDDEN", stranger);
    const int own = rows().file(2, "MINE", client);
    // The field current is the id of the account being edited, which is left out of the search, or
    // 0 for a new account. That is why "MINE" is free for its own account but taken for a new one.
    // The search also stays within visible owners, so "HIDDEN" counts as free although a row has
    // it.
    const struct { const char* name; const char* number; int current; bool exists; } cases[] = {
        {"a project's number", "P-7", 0, true},
        {"case does not count", "p-7", 0, true},
        {"quotes are a value", "B\"'; DROP TABLE files; --", 0, true},
        {"the account's own number", "MINE", own, false},
        {"another's number for a new account", "MINE", 0, true},
        {"an unseen owner's number", "HIDDEN", 0, false},
        {"a fresh number", "NEW-1", 0, false},
        {"blanks around a number in use", " MINE  ", 0, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AccountNumberExists(db(), access.visibility(), QString::fromUtf8(c.number), c.current), c.exists)
            << c.name;
    // Had the quoted number been run as SQL instead of bound as a value, the table would be gone
    // and this count would fail.
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM files").toInt(), 4);
}

// A blank typed after a number made a second account of that number, which
// every list and lookup showed as the same number as the first.
TEST_P(AccountStoreTest, ANumberIsStoredWithoutTheBlanksAroundIt)
{
    const int first = saved("N-1", client);
    LoadedAccount account;
    AccountFields f = newAccountFields(QDate(2024, 3, 1), client);
    f.number = "N-1 ";
    f.title = "Second";
    // The blank is trimmed before the duplicate check, so "N-1 " collides with "N-1". The refusal
    // leaves the account object new, and the same object can be used for the next attempt.
    const AccountSaveResult refused = SaveAccount(db(), access, account, f, *choices);
    EXPECT_EQ(refused.outcome, AccountSaveOutcome::Invalid);
    EXPECT_EQ(refused.refusal.title, "Duplicate Account Number");
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM files").toInt(), 1);

    f.number = "  N-2 ";
    ASSERT_EQ(SaveAccount(db(), access, account, f, *choices).outcome, AccountSaveOutcome::Saved);
    EXPECT_EQ(db().scalar("SELECT accnum FROM files WHERE id = ?", {account.id}).toString(), "N-2");
    // The trimmed number is also put back into the loaded account, so the object in memory agrees
    // with the row after the save.
    EXPECT_EQ(account.fields.number, "N-2");

    // A blank typed after the number of a saved account is no change of it.
    LoadedAccount again = *load(first);
    AccountFields same = again.fields;
    same.number = "N-1 ";
    // Trimmed, the number equals the account's own, and its own row does not count as a duplicate.
    ASSERT_EQ(SaveAccount(db(), access, again, same, *choices).outcome, AccountSaveOutcome::Saved);
    EXPECT_EQ(db().scalar("SELECT accnum FROM files WHERE id = ?", {first}).toString(), "N-1");
}

// Each case starts from valid fields and breaks something. Where a case breaks two things, the
// expected message shows which check comes first: number before title, and title before client.
TEST_P(AccountStoreTest, ChecksRefuseInTheirOrder)
{
    rows().file(1, "PRJ-1", client);
    const auto valid = [&] {
        AccountFields f = newAccountFields(QDate(2024, 3, 1), client);
        f.number = "N-1";
        f.title = "T";
        return f;
    };
    const struct {
        const char* name;
        std::function<void(AccountFields&)> edit;
        // A null message marks a case that must pass.
        const char* message;
        AccountBox box;
        // For an invalid entry this is the position of that entry, such as 1 for an empty second
        // asset target. A total over 100 has no single culprit and reports 0.
        int index;
    } cases[] = {
        {"no number", [](AccountFields& f) { f.number.clear(); f.title.clear(); }, "You must enter an account number.",
         AccountBox::Number, 0},
        {"a project's number", [](AccountFields& f) { f.number = "PRJ-1"; },
         "An account with this number already exists.\r\nPlease select a new account number", AccountBox::Number, 0},
        {"no title", [](AccountFields& f) { f.title.clear(); f.ownerId = 0; }, "You must enter a title.",
         AccountBox::Title, 0},
        {"no client", [](AccountFields& f) { f.ownerId = 0; }, "You must select a client before saving.",
         AccountBox::Client, 0},
        {"assets 25 x 4", [](AccountFields& f) { f.assetTargets = {"25", "25", "25", "25"}; }, nullptr,
         AccountBox::None, 0},
        {"assets 25.5 in one", [](AccountFields& f) { f.assetTargets = {"25", "25", "25", "25.5"}; },
         "Asset allocation targets exceed 100%.", AccountBox::AssetTarget, 0},
        {"assets a hair over", [](AccountFields& f) { f.assetTargets = {"25", "25", "25", "25.0000001"}; },
         "Asset allocation targets exceed 100%.", AccountBox::AssetTarget, 0},
        {"an empty asset target", [](AccountFields& f) { f.assetTargets = {"25", "", "25", "25"}; }, "Invalid entry.",
         AccountBox::AssetTarget, 1},
        {"risk 12.5 x 8", [](AccountFields& f) { f.riskTargets.fill("12.5"); }, nullptr, AccountBox::None, 0},
        {"risk over", [](AccountFields& f) { f.riskTargets.fill("12.5"); f.riskTargets[7] = "12.6"; },
         "Risk allocation targets exceed 100%.", AccountBox::RiskTarget, 0},
        {"risk not a number", [](AccountFields& f) { f.riskTargets[2] = "x"; }, "Invalid entry.", AccountBox::RiskTarget, 2},
        // Stored as minus infinity.
        {"an asset target past the smallest", [](AccountFields& f) { f.assetTargets = {"25", "25", "-1e400", "25"}; },
         "Invalid entry.", AccountBox::AssetTarget, 2},
        {"a risk target past the smallest", [](AccountFields& f) { f.riskTargets[5] = "-1e20"; }, "Invalid entry.",
         AccountBox::RiskTarget, 5},
        {"assets a large negative one", [](AccountFields& f) { f.assetTargets = {"-1000000", "25", "25", "25"}; },
         nullptr, AccountBox::None, 0},
    };
    // The total is compared without tolerance: 25 + 25 + 25 + 25.0000001 is refused, while exactly
    // 100 passes. Negative targets are allowed down to a limit, so -1000000 passes and -1e20 is an
    // invalid entry.
    for (const auto& c : cases) {
        AccountFields f = valid();
        c.edit(f);
        const auto refusal = checkAccountFields(db(), access.visibility(), f, 0);
        if (!c.message) {
            // The streamed text is evaluated only when the expectation fails, which is when
            // refusal holds a value, so the dereference is valid.
            EXPECT_FALSE(refusal) << c.name << ": " << refusal->message.toStdString();
            continue;
        }
        // Must be an ASSERT, since the lines below dereference the refusal.
        ASSERT_TRUE(refusal) << c.name;
        EXPECT_EQ(refusal->message, QString::fromLatin1(c.message)) << c.name;
        EXPECT_EQ(refusal->box, c.box) << c.name;
        EXPECT_EQ(refusal->index, c.index) << c.name;
    }
}

// The cases share two saved accounts and run in order, so a save that succeeds is seen by the
// later ones. The case that gives the client's account to the prospect must come after the one
// that needs right 26, because from then on the account no longer belongs to a client.
TEST_P(AccountStoreTest, RightsAreCheckedInTheSave)
{
    const int ofClient = saved("C-1", client);
    const int ofProspect = saved("P-1", prospect);
    const struct {
        const char* name;
        int id;
        QSet<int> rights;
        std::function<void(AccountFields&)> edit;
        AccountSaveOutcome outcome;
        // The number of the right reported as missing, or -1 when the save goes through.
        int right;
    } cases[] = {
        {"title without 33", ofProspect, {22, 23, 24, 26, 29, 30, 31}, [](AccountFields& f) { f.title = "New"; },
         AccountSaveOutcome::NoRight, 33},
        {"title with 33", ofProspect, {33}, [](AccountFields& f) { f.title = "New"; }, AccountSaveOutcome::Saved, -1},
        {"client's title without 26", ofClient, {33}, [](AccountFields& f) { f.title = "New"; },
         AccountSaveOutcome::NoRight, 26},
        {"number without 30", ofProspect, {33}, [](AccountFields& f) { f.number = "P-2"; }, AccountSaveOutcome::NoRight, 30},
        {"owner without 31", ofProspect, {33, 30}, [&](AccountFields& f) { f.ownerId = client; },
         AccountSaveOutcome::NoRight, 31},
        {"client's owner with 24", ofClient, {24}, [&](AccountFields& f) { f.ownerId = prospect; },
         AccountSaveOutcome::Saved, -1},
        {"new with 29 alone", 0, {29}, [](AccountFields&) {}, AccountSaveOutcome::Saved, -1},
        {"new without 22 or 29", 0, {23, 26, 30, 33}, [](AccountFields&) {}, AccountSaveOutcome::NoRight, 22},
    };
    int n = 0;
    for (const auto& c : cases) {
        // The whole set is replaced, so nothing granted in SetUp or by an earlier case remains.
        access.rights = c.rights;
        LoadedAccount account;
        AccountFields f;
        if (c.id != 0) {
            // Loaded afresh for each case, so that an earlier successful save is not taken for a
            // change by another user.
            auto loaded = load(c.id);
            ASSERT_TRUE(loaded) << c.name;
            account = *loaded;
            f = account.fields;
        } else {
            f = newAccountFields(QDate(2024, 3, 1), client);
            // Each new account gets its own number. With a repeated one, the last case could be
            // refused as a duplicate instead of for the missing right.
            f.number = QStringLiteral("NEW-%1").arg(++n);
            f.title = "T";
        }
        c.edit(f);
        const AccountSaveResult result = SaveAccount(db(), access, account, f, *choices);
        EXPECT_EQ(result.outcome, c.outcome) << c.name;
        EXPECT_EQ(tavrell::test::rightNumber(result.right), c.right) << c.name;
    }
    // The refused title edit wrote nothing, and the later change of owner left the title alone.
    EXPECT_EQ(db().scalar("SELECT title FROM files WHERE id = ?", {ofClient}).toString(), "C-1 title");
}

TEST_P(AccountStoreTest, ARowChangedByAnotherUserAsksFirst)
{
    const int id = saved("R-1", prospect);
    auto account = load(id);
    ASSERT_TRUE(account);
    // Changes the row after it was loaded, so the save finds it different from the state it
    // started with.
    db().Execute("UPDATE files SET title = 'Theirs' WHERE id = ?", {id});
    AccountFields f = account->fields;
    f.title2 = "Mine";
    // The answer has to be queued before the save, because the question is asked while SaveAccount
    // runs.
    messages.answer(vbNo);
    EXPECT_EQ(SaveAccount(db(), access, *account, f, *choices).outcome, AccountSaveOutcome::Refused);
    EXPECT_EQ(db().scalar("SELECT title FROM files WHERE id = ?", {id}).toString(), "Theirs");
    // Name2 is the column behind title2. Answering no leaves the other user's row as it is, with
    // none of this user's edit mixed in.
    EXPECT_TRUE(db().scalar("SELECT Name2 FROM files WHERE id = ?", {id}).toString().isEmpty());
    // Exactly one question was asked for the conflict.
    ASSERT_EQ(messages.texts().size(), 1);
}

// The client or the Money Market Fund chosen may have been deleted at another
// workstation since: the account was written for nobody, or naming a fund
// that is gone, whose trades were then posted with their cash going nowhere
// ("not enough of the 'Cash Fund' to sell"). Nothing is written.
TEST_P(AccountStoreTest, AClientOrFundDeletedMeanwhileIsRefusedAndNothingIsWritten)
{
    const int kept = saved("G-1", prospect);
    const struct {
        const char* what;
        bool existing;
        bool fund; // the fund is gone, else the client
    } cases[] = {{"a new account for the client", false, false},
                 {"an account given the client as its owner", true, false},
                 {"a new account with the fund", false, true},
                 {"an account given the fund", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new contact or product is made in each pass, so the id is a real one that existed
        // until the DELETE below.
        const int gone = c.fund ? rows().product("GONEMF", RecordsCodes::Stock, "1") : rows().contact("Gary Gone", 5);
        LoadedAccount account;
        AccountFields f = newAccountFields(QDate(2024, 3, 1), prospect);
        // The same number can serve in every pass because none of the saves succeeds.
        f.number = "G-2";
        f.title = "Gone";
        if (c.existing) {
            account = *load(kept);
            f = account.fields;
        }
        (c.fund ? f.cashFund : f.ownerId) = gone;
        // Deleted at another workstation while the window still names it.
        db().Execute(c.fund ? "DELETE FROM products WHERE id = ?" : "DELETE FROM clients WHERE id = ?", {gone});
        const AccountSaveResult result = SaveAccount(db(), access, account, f, *choices);
        EXPECT_EQ(result.outcome, AccountSaveOutcome::Invalid);
        EXPECT_EQ(result.refusal.message, c.fund ? cashFundGoneText() : contactGoneText());
        EXPECT_EQ(result.refusal.box, c.fund ? AccountBox::CashFund : AccountBox::Client);
        EXPECT_EQ(db().scalar(c.fund ? "SELECT COUNT(*) FROM files WHERE cash_fund = ?"
                                     : "SELECT COUNT(*) FROM files WHERE ownerid = ?",
                              {gone})
                      .toInt(),
                  0);
        // Only the account saved at the start remains, so the refused new accounts left no row in
        // files.
        EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM files").toInt(), 1);
        // A save that stopped halfway could leave a companion row without its account; there must
        // be none.
        EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM acctudf WHERE id NOT IN (SELECT id FROM files)").toInt(), 0);
    }
    EXPECT_EQ(db().scalar("SELECT ownerid FROM files WHERE id = ?", {kept}).toInt(), prospect);

    // A fund the account already names is not this save's to refuse.
    const int fund = rows().product("OLDMF", RecordsCodes::Stock, "1");
    // The fund is set before the load and deleted after it, so the loaded account and the edited
    // fields name the same missing fund. The check applies only to a fund that this save changes,
    // and a plain change of title goes through.
    db().Execute("UPDATE files SET cash_fund = ? WHERE id = ?", {fund, kept});
    LoadedAccount account = *load(kept);
    db().Execute("DELETE FROM products WHERE id = ?", {fund});
    AccountFields f = account.fields;
    f.title = "Retitled";
    EXPECT_EQ(SaveAccount(db(), access, account, f, *choices).outcome, AccountSaveOutcome::Saved);
}

TEST_P(AccountStoreTest, DeleteNeedsTheRightOfTheClientsKind)
{
    const int ofClient = saved("D-1", client);
    const int ofProspect = saved("D-2", prospect);
    // Right 29 alone covers accounts of prospects, so the same set of rights refuses the first
    // delete and permits the second.
    access.rights = {29};
    const AccountDeleteResult refused = DeleteAccount(db(), access, *stamps, recent, ofClient);
    EXPECT_EQ(refused.outcome, AccountDeleteOutcome::NoRight);
    EXPECT_EQ(refused.right, Right::CreateDeleteClientAccounts);
    EXPECT_EQ(DeleteAccount(db(), access, *stamps, recent, ofProspect).outcome, AccountDeleteOutcome::Deleted);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM files WHERE id = ?", {ofProspect}).toInt(), 0);
    // The companion row goes together with the account.
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM acctudf WHERE id = ?", {ofProspect}).toInt(), 0);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM files WHERE id = ?", {ofClient}).toInt(), 1);
}

TEST_P(AccountStoreTest, ValuesComeFromTheWholeHistoryAndKeepTheDebt)
{
    // Read once, so the future trade and the valuation count from the same day even if midnight
    // passes during the test.
    const QDate today = QDate::currentDate();
    // The debt is handed in and must come back unchanged in every case, including the account that
    // cannot be loaded.
    const Currency debt = *Currency::parse("55.5000");
    const int bought = saved("V-1", client);
    const int stock = rows().product("STK", RecordsCodes::Stock, "12");
    rows().purchase(bought, stock, QDate(2023, 6, 1), 100, "10");
    const int empty = saved("V-2", client);
    const int future = saved("V-3", client);
    // Dated 30 days ahead, so a valuation as of today leaves it out of both the position and the
    // cash.
    rows().purchase(future, stock, today.addDays(30), 100, "10");
    const int hidden = rows().file(2, "V-4", stranger);

    // In the first case 100 shares at the current price of 12 give 1200, and buying them at 10
    // takes 1000 from an account without deposits, hence cash of -1000.
    const struct {
        const char* name;
        int id;
        AccountValuesOutcome outcome;
        const char* market;
        const char* cash;
    } cases[] = {
        {"100 shares priced 12", bought, AccountValuesOutcome::Calculated, "1200.0000", "-1000.0000"},
        {"no trades", empty, AccountValuesOutcome::Calculated, "0.0000", "0.0000"},
        {"only a trade after today", future, AccountValuesOutcome::Calculated, "0.0000", "0.0000"},
        {"an account the user may not see", hidden, AccountValuesOutcome::NotLoaded, "0.0000", "0.0000"},
    };
    for (const auto& c : cases) {
        const AccountValuesResult r =
            CalculateAccountValues(db(), *choices, access.visibility(), c.id, today, debt);
        EXPECT_EQ(r.outcome, c.outcome) << c.name;
        EXPECT_EQ(r.values.marketValue.toString(), QString::fromLatin1(c.market)) << c.name;
        // None of these accounts holds a short position, so the long value equals the market
        // value.
        EXPECT_EQ(r.values.longValue.toString(), QString::fromLatin1(c.market)) << c.name;
        EXPECT_EQ(r.values.shortValue.toString(), "0.0000") << c.name;
        EXPECT_EQ(r.values.cash.toString(), QString::fromLatin1(c.cash)) << c.name;
        EXPECT_EQ(r.values.debt.toString(), "55.5000") << c.name << ": the engine computes no debt";
        // A message comes with the result exactly when the values could not be calculated.
        EXPECT_EQ(r.message.isEmpty(), c.outcome == AccountValuesOutcome::Calculated) << c.name;
    }
}

// A product made by quick entry (a symbol typed in the posting dialog, the
// money-market fund or a comparison index) had no factor: the product view
// showed it as 0 and saved 0 with the price typed there, and every lot of the
// product was worth nothing.
TEST_P(AccountStoreTest, AProductMadeByQuickEntryIsWorthItsPrice)
{
    OptionsStore options(db());
    shell::RecentLists recent;
    shell::FindContext context{db(), options, recent, *choices, access};
    shell::frmQuickEntry entry(context, shell::SessionDefaults{});
    entry.nType = RecordKind::Product;
    // The symbol is preset before load() and the Return key then confirms it, which follows the
    // path of a user typing it in the dialog.
    entry.sDefault = QStringLiteral("qk");
    entry.load();
    entry.show();
    QTest::keyClick(entry.txtSymbol, Qt::Key_Return);
    // The id becomes nonzero only once the product is created; everything below depends on it.
    ASSERT_NE(entry.id, 0);
    // Priced later in the product view, as of today: the view shows the
    // factor the row holds and saves it with the price.
    std::optional<LoadedProduct> product = LoadProduct(db(), entry.id, *choices);
    ASSERT_TRUE(product);
    EXPECT_EQ(DecimalNumber::parse(product->fields.factor)->toDouble(), 1.0) << product->fields.factor.toStdString();
    // Only price and date are changed, so the factor goes back exactly as it was loaded. A zero
    // there would be saved again along with the price.
    ProductFields priced = product->fields;
    priced.unitPrice = QStringLiteral("12");
    priced.priceDate = QDateTime(QDate::currentDate(), QTime(0, 0));
    ASSERT_EQ(SaveProduct(db(), *product, priced, *choices), shell::CheckedSave::Saved);
    const int id = saved("Q-1", client);
    rows().purchase(id, entry.id, QDate(2023, 6, 1), 100, "10");
    const AccountValuesResult r =
        CalculateAccountValues(db(), *choices, access.visibility(), id, QDate::currentDate(), Currency());
    ASSERT_EQ(r.outcome, AccountValuesOutcome::Calculated);
    // 100 shares x price 12 x factor 1 = 1200. A factor of 0 would make this zero whatever the
    // price.
    EXPECT_EQ(r.values.marketValue.toString(), "1200.0000");
}

TEST_P(AccountStoreTest, AShortPositionIsAPositiveShortValue)
{
    const int id = saved("S-1", client);
    const int stock = rows().product("SHRT", RecordsCodes::Stock, "15");
    // Ten shares are sold short at 20, but the position is valued at the product's price of 15.
    rows().shortSale(id, stock, QDate(2023, 7, 1), 10, "20");
    const AccountValuesResult r =
        CalculateAccountValues(db(), *choices, access.visibility(), id, QDate::currentDate(), Currency());
    ASSERT_EQ(r.outcome, AccountValuesOutcome::Calculated);
    // 10 x 15 = 150. The short value is given as a positive amount, while the market value counts
    // the same position as negative, so the sign must not be applied twice when the two are used
    // together.
    EXPECT_EQ(r.values.shortValue.toString(), "150.0000");
    EXPECT_EQ(r.values.marketValue.toString(), "-150.0000");
}

} // namespace
