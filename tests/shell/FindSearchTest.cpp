/*
 * Runs record searches through FindSearch against a seeded office and compares the lines, names
 * and ids that come back with literal expectations. SetUp enters contacts, files, charges and
 * products before each test and keeps the ids that later checks need. A test calls find(), which
 * takes the record kind and the column as plain numbers, and flattens the rows with lines() or
 * names(), so that in most comparisons the order counts as much as the content. Tests that enter
 * more rows do so on top of the seed, so their texts and expected lists must allow for the seeded
 * records.
 */
#include "ShellTestData.h"
#include "foundation/DBase.h"
#include "shell/FindSearch.h"
#include "foundation/DbError.h"
#include "support/DbFixture.h"

#include <QRegularExpression>
#include <limits>

using namespace tavrell;
using namespace tavrell::shell;
using namespace tavrell::test;

namespace {

// Takes each row as FoundRow::line() words it, in the order found: a list with the right records
// in the wrong order fails the comparison.
QStringList lines(const QList<shell::FoundRow>& rows)
{
    QStringList out;
    for (const shell::FoundRow& r : rows)
        out << r.line();
    return out;
}

// The name can differ from what the line shows first. A company search leads with the company and
// puts the contact's name, which is what comes back here, in parentheses.
QStringList names(const QList<shell::FoundRow>& rows)
{
    QStringList out;
    for (const shell::FoundRow& r : rows)
        out << r.name;
    return out;
}

// One search of a table of them, and the lines it must list.
struct SearchCase {
    // Printed when a comparison fails; the cases run in one loop, so the source line alone would
    // not tell which of them it was.
    const char* name;
    // The column number counts within the kind, so the same number means different things: 1 is
    // the full name for contacts, the title for accounts and the name for products.
    int kind, by;
    QString text;
    QStringList expected;
};

// GoogleTest builds a new fixture object for every test, so the ids and the access object start
// over even when a test has changed what is visible.
class FindSearchTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip in the base class ends only the base SetUp, not this one. The return keeps the
        // seeding below from running for a skipped test.
        if (IsSkipped())
            return;
        OfficeRows rows{db()};
        oneil = rows.contact("Kate O'Neil", "O'Neil", "Harbor & Co");
        // The percent sign here and the underscore in a company further down are wildcards to
        // SQL's LIKE. The cases that expect them to be taken literally rest on these two names.
        rows.contact("Ted Oneida", "Oneida", "50% Partners");
        rows.contact("Ann Smith", "Smith", "Acme", 5, "Client");
        rows.contact("Bob Smithers", "Smithers", "Beta_Works");
        rows.contact("Cy Smyth", "Smyth", "Acme");
        // Belongs to user 9, whom the default access does not see, while the 5 given above is a
        // user it does see. The contact after it has 0 for its user and is not listed by default
        // either.
        hidden = rows.contact("Hal Smith", "Smith", "Hidden", 9);
        rows.contact("Gus Global", "Global", "", 0);
        acct100 = rows.file(2, "100", "Growth", oneil);
        rows.file(2, "200", "Income", oneil);
        // A file is given no user of its own. This account appears in a search only once the user
        // of its contact is visible.
        rows.file(2, "150", "Hidden", hidden);
        rows.file(3, "B-1", "Retainer", oneil, {}, 250);
        wip = rows.file(3, "B-2", "Hourly", oneil);
        rows.file(1, "P-1", "Plan", oneil, "Active");
        rows.file(1, "P-2", "Old plan", oneil, "Cancelled");
        // An iid of 0 marks the charge as pending, so this one gives B-2 work in progress. Charges
        // with an iid of 1 are billed ones and do not count towards it.
        db().Execute("INSERT INTO charges (accid, iid, total) VALUES (?, 0, ?)", {wip, 1250000});
        msft = rows.product("MSFT", "Microsoft Corp", "594918104");
        rows.product("MS", "Morgan Stanley", "617446448");
    }
    // Filter 0 applies no filter, whatever filterText holds. The numbers are passed on unchecked,
    // which lets a test ask for a column that does not exist, and access is read at each call, so
    // a test changes the visible users by assigning to it first.
    QList<shell::FoundRow> find(int kind, int by, const QString& text, int filter = 0, const QString& filterText = {})
    {
        return shell::FindSearch::search(db(), access, RecordKind(kind), by, filter, filterText, text);
    }
    TestAccess access;
    int oneil = 0, hidden = 0, acct100 = 0, wip = 0, msft = 0;
};
TAVRELL_BOTH_ENGINES(FindSearchTest);

// Texts neither engine can compare with as typed are refused with a message
// that says why, before any SQL runs.
TEST_P(FindSearchTest, TextsTheEnginesCannotHoldAreRefused)
{
    struct Case { const char* name; QString text; const char* start; };
    // The null is appended as a QChar because inside a C string literal it would end the text at
    // "Sm". A surrogate is half of a UTF-16 pair, so a high one with nothing after it and a low
    // one with nothing before it are no characters. The last text has 1,048,576 letters.
    const QList<Case> cases = {
        {"a null character", QString("Sm") + QChar(0) + "xyz", "The text to find contains a null character"},
        {"a lone high surrogate", QString("Sm") + QChar(0xD800), "The text to find contains an incomplete character"},
        {"a lone low surrogate", QString(QChar(0xDC00)) + "Sm", "The text to find contains an incomplete character"},
        {"a megabyte", QString(1 << 20, u'a'), "The text to find is too long"},
    };
    for (const Case& c : cases) {
        try {
            const QList<shell::FoundRow> rows = find(0, 0, c.text);
            // Reached only when nothing was thrown. A search that quietly returns an empty list is
            // a failure here too.
            ADD_FAILURE() << c.name << ": searched and found " << rows.size();
        } catch (const DbError& e) {
            EXPECT_TRUE(e.text().startsWith(c.start)) << c.name << ": " << e.text().toStdString();
        }
    }
    // D83D followed by DE00 is the single code point U+1F600 in two UTF-16 units. A check that
    // refused surrogates unit by unit would turn it away.
    const QString pair = QString("Sm") + QChar(0xD83D) + QChar(0xDE00);
    EXPECT_NO_THROW(find(0, 0, pair)) << "a whole pair is a character like any other";
}

TEST_P(FindSearchTest, TypedCharactersAreTakenAsTheUserMeansThem)
{
    struct Case {
        const char* name;
        int by;
        QString text;
        QStringList expected;
    };
    // The text must match from the start of the column, and what follows is left open: "Sm*th"
    // finds Smithers because "Smith" is enough. "Smith?" asks for one more character after the h,
    // so it drops Smith and keeps Smithers. "5%" and "Acm_" would find "50% Partners" and "Acme"
    // if their last character were a wildcard, so their empty lists prove that it is not.
    const QList<Case> cases = {
        {"apostrophe is a plain character", 0, "O'Neil", {"Kate O'Neil"}},
        {"two apostrophes keep both", 0, "O''", {}},
        {"star matches any run", 0, "Sm*th", {"Ann Smith", "Bob Smithers", "Cy Smyth"}},
        {"question mark matches one character", 0, "Sm?th", {"Ann Smith", "Bob Smithers", "Cy Smyth"}},
        {"question mark needs a character", 0, "Smith?", {"Bob Smithers"}},
        {"percent is literal", 2, "50%", {"50% Partners   (Ted Oneida)"}},
        {"percent does not match anything", 2, "5%", {}},
        {"underscore is literal", 2, "Beta_", {"Beta_Works   (Bob Smithers)"}},
        {"underscore does not match one character", 2, "Acm_", {}},
        {"case does not matter", 0, "SMITH", {"Ann Smith", "Bob Smithers"}},
        {"full name", 1, "ann", {"Ann Smith"}},
        {"empty text lists every visible contact", 0, "", {"Kate O'Neil", "Ted Oneida", "Ann Smith", "Bob Smithers", "Cy Smyth"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lines(find(0, c.by, c.text)), c.expected) << c.name;
}

TEST_P(FindSearchTest, ListsAreInTheOrderOfTheLettersWhateverTheirCase)
{
    // The new records mix capitals and small letters so that an order by character code would
    // show. There capitals come first, and "SMA-2" would stand before "sma-1".
    OfficeRows rows{db()};
    rows.contact("bea Smale", "Smale", "sma co");
    rows.contact("Zed SMALL", "SMALL", "SMA Partners");
    rows.contact("Al Smale", "smale", "Sma Bank");
    rows.file(2, "SMA-2", "small cap", oneil);
    rows.file(2, "sma-1", "SMALL value", oneil);
    rows.product("smab", "small fund");
    rows.product("SMAC", "SMALL CORP");
    struct Case {
        const char* name;
        int kind, by;
        QStringList expected;
    };
    // Smale and smale count as the same surname, so the name decides and "Al" comes before "bea"
    // although it was entered later. The full name finds nothing because "sma" begins only the
    // surname, and a search looks at the start of the column.
    const QList<Case> cases = {
        {"surname, then name", 0, 0, {"Al Smale", "bea Smale", "Zed SMALL"}},
        {"full name, by surname", 0, 1, {}},
        {"company", 0, 2, {"Sma Bank   (Al Smale)", "sma co   (bea Smale)", "SMA Partners   (Zed SMALL)"}},
        {"account number", 2, 0, {"sma-1", "SMA-2"}},
        {"account title", 2, 1, {"small cap   (SMA-2)", "SMALL value   (sma-1)"}},
        {"product symbol", 4, 0, {"smab", "SMAC"}},
        {"product name", 4, 1, {"SMALL CORP   (SMAC)", "small fund   (smab)"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lines(find(c.kind, c.by, "sma")), c.expected) << c.name;
}

// Letters beyond ASCII sort by their lower case on both engines, as the
// ASCII letters do, and names equal but for case stand in the order they
// were entered, at every search.
TEST_P(FindSearchTest, AnOfficeOnEitherEngineListsAccentedNamesInOneOrder)
{
    OfficeRows rows{db()};
    // E9 and C9, like F8 and D8, are the small and capital form of one letter. Building them from
    // their codes keeps the encoding of the source file out of the test.
    const QString eacute = QString(QChar(0xE9)), Eacute = QString(QChar(0xC9));
    const QString oslash = QString(QChar(0xF8)), Oslash = QString(QChar(0xD8));
    rows.contact("Zo " + Eacute + "bert", Eacute + "bert", Eacute + "cole");
    rows.contact("Al " + eacute + "a", eacute + "a", eacute + "a co");
    rows.contact("Cy " + eacute + "b", eacute + "b", Eacute + "b co");
    rows.contact("Fa " + Oslash + "st", Oslash + "st", "");
    rows.contact("Ga " + oslash + "sa", oslash + "sa", "");
    const int first = rows.contact("Ed Same", "Same", "");
    const int second = rows.contact("ed same", "same", "");
    const int third = rows.contact("Ed Same", "Same", "");
    rows.file(2, Eacute + "T-2", oslash + "ber", oneil);
    rows.file(2, eacute + "t-1", Oslash + "ak", oneil);
    rows.product(Eacute + "B", Oslash + "RE FUND");
    rows.product(eacute + "a", oslash + "l fund");
    // Billing accounts with work in progress and one whose pending charges
    // add up to nothing: each keeps its own sum through the sort.
    for (const QString& account : {Eacute + "B-1", eacute + "a-2", eacute + "c-3"}) {
        const int id = rows.file(3, account, "Hourly", oneil);
        // Only the account ending in 2 gets two charges, 500 and -500, which add up to zero. The
        // other two get a single 500.
        for (int total : account.endsWith("2") ? QList<int>{500, -500} : QList<int>{500})
            db().Execute("INSERT INTO charges (accid, iid, total) VALUES (?, 0, ?)", {id, total});
    }
    // By character code the capital C9 comes before the small E9, so the surname ending in "bert"
    // would lead the first list. By lower case it comes last, since a "b" with more letters after
    // it sorts behind a bare "b".
    const QList<SearchCase> cases = {
        {"surname", 0, 0, eacute, {"Al " + eacute + "a", "Cy " + eacute + "b", "Zo " + Eacute + "bert"}},
        {"surname typed in capitals", 0, 0, Eacute, {"Al " + eacute + "a", "Cy " + eacute + "b", "Zo " + Eacute + "bert"}},
        {"surname beyond e", 0, 0, oslash, {"Ga " + oslash + "sa", "Fa " + Oslash + "st"}},
        {"company", 0, 2, eacute,
         {eacute + "a co   (Al " + eacute + "a)", Eacute + "b co   (Cy " + eacute + "b)", Eacute + "cole   (Zo " + Eacute + "bert)"}},
        {"account number", 2, 0, eacute, {eacute + "t-1", Eacute + "T-2"}},
        {"account title", 2, 1, "*", {Oslash + "ak   (" + eacute + "t-1)", oslash + "ber   (" + Eacute + "T-2)"}},
        {"product symbol", 4, 0, eacute, {eacute + "a", Eacute + "B"}},
        {"product name", 4, 1, oslash, {oslash + "l fund   (" + eacute + "a)", Oslash + "RE FUND   (" + Eacute + "B)"}},
    };
    for (const SearchCase& c : cases) {
        QStringList found = lines(find(c.kind, c.by, c.text));
        // The title search for "*" also brings back the seeded accounts. The filter keeps the
        // lines that do not begin with an ASCII letter, which leaves the two accounts entered
        // here.
        if (c.kind == 2 && c.by == 1)
            found = found.filter(QRegularExpression("^[^A-Za-z]"));
        EXPECT_EQ(found, c.expected) << c.name;
    }
    EXPECT_EQ(names(find(3, 0, eacute)), QStringList({eacute + "a-2", Eacute + "B-1", eacute + "c-3"}));
    // The account with a zero sum was entered second but is first in sorted order. If a sum were
    // matched to its row by position, another account would drop out instead.
    EXPECT_EQ(names(find(3, 0, eacute, 2, "With WIP")), QStringList({Eacute + "B-1", eacute + "c-3"}));
    // The first two rounds repeat one text and the third reaches the same contacts through a
    // wildcard, so an order that changes between runs or with the pattern is caught.
    for (int search = 0; search < 3; ++search) {
        QList<int> same;
        for (const shell::FoundRow& row : find(0, 1, search == 2 ? "*same" : "ed s"))
            same << row.id;
        EXPECT_EQ(same, QList<int>({first, second, third})) << "search " << search;
    }
}

// Turkish names begin with a dotted capital I, whose lower case is two
// letters to Qt and one to a server: typed as stored, it finds the name on
// both engines.
TEST_P(FindSearchTest, ANameBeginningWithTheDottedCapitalIIsFoundAsTyped)
{
    OfficeRows rows{db()};
    const QString Idot = QString(QChar(0x130));
    rows.contact(Idot + "smail " + Idot + "nce", Idot + "nce", Idot + "zmir Ltd");
    rows.file(2, Idot + "Z-1", Idot + "zmir fund", oneil);
    rows.product(Idot + "ZM", Idot + "zmir Growth");
    // If the typed text were lowered by Qt and the column by a server, the pattern would hold two
    // characters where the column holds one, and none of these would be found.
    const QList<SearchCase> cases = {
        {"surname", 0, 0, Idot, {Idot + "smail " + Idot + "nce"}},
        {"surname in full", 0, 0, Idot + "nce", {Idot + "smail " + Idot + "nce"}},
        {"full name", 0, 1, Idot + "smail", {Idot + "smail " + Idot + "nce"}},
        {"company", 0, 2, Idot + "zmir", {Idot + "zmir Ltd   (" + Idot + "smail " + Idot + "nce)"}},
        {"account number", 2, 0, Idot, {Idot + "Z-1"}},
        {"product symbol", 4, 0, Idot, {Idot + "ZM"}},
        {"product name", 4, 1, Idot + "zmir", {Idot + "zmir Growth   (" + Idot + "ZM)"}},
    };
    for (const SearchCase& c : cases)
        EXPECT_EQ(lines(find(c.kind, c.by, c.text)), c.expected) << c.name;
}

TEST_P(FindSearchTest, CompanySearchShowsTheNameInParenthesesAndHandsBackTheName)
{
    // Two contacts share this company, and the search gives a row for each contact rather than one
    // for the company.
    const QList<shell::FoundRow> rows = find(0, 2, "acme");
    EXPECT_EQ(lines(rows), QStringList({"Acme   (Ann Smith)", "Acme   (Cy Smyth)"}));
    EXPECT_EQ(names(rows), QStringList({"Ann Smith", "Cy Smyth"}));
}

TEST_P(FindSearchTest, OtherUsersAndGlobalContactsAreNotListed)
{
    EXPECT_EQ(names(find(0, 0, "")).contains("Hal Smith"), false);
    EXPECT_EQ(names(find(0, 0, "Global")), QStringList());
    access.visible = {5, 9};
    EXPECT_TRUE(names(find(0, 0, "")).contains("Hal Smith"));
    // 100 and 150 begin with "1" and 200 does not. 150 belongs to the contact of user 9, so it is
    // here only because of the wider access set above.
    EXPECT_EQ(names(find(2, 0, "1")), QStringList({"100", "150"}));
}

TEST_P(FindSearchTest, PersonTypeFilter)
{
    // Three visible surnames begin with "Sm", and one of those contacts was entered as "Client".
    // The second search names the same type but passes filter 0, so all three return.
    EXPECT_EQ(names(find(0, 0, "Sm", 1, "Client")), QStringList({"Ann Smith"}));
    EXPECT_EQ(names(find(0, 0, "Sm", 0, "Client")).size(), 3);
}

TEST_P(FindSearchTest, FileSearchesByEveryColumn)
{
    // What stands in parentheses depends on the column: nothing for the number, the number for a
    // title, the contact's full name for either of the owner's names, and the company for a
    // company.
    const QList<SearchCase> cases = {
        {"account number", 2, 0, "", {"100", "200"}},
        {"account title", 2, 1, "inc", {"Income   (200)"}},
        {"owner's last name", 2, 2, "o'n", {"100   (Kate O'Neil)", "200   (Kate O'Neil)"}},
        {"owner's full name", 2, 3, "Kate", {"100   (Kate O'Neil)", "200   (Kate O'Neil)"}},
        {"owner's company", 2, 4, "Harbor", {"100   (Harbor & Co)", "200   (Harbor & Co)"}},
        {"projects only", 1, 0, "", {"P-1", "P-2"}},
        {"billing accounts only", 3, 0, "", {"B-1", "B-2"}},
    };
    for (const SearchCase& c : cases)
        EXPECT_EQ(lines(find(c.kind, c.by, c.text)), c.expected) << c.name;
    EXPECT_EQ(find(2, 0, "100").front().id, acct100);
}

TEST_P(FindSearchTest, FileFilters)
{
    EXPECT_EQ(names(find(1, 0, "", 6, "Cancelled")), QStringList({"P-2"}));
    // B-1 was entered with 250 and has no charge, while B-2 has only a pending charge. Each of the
    // two filters therefore keeps exactly one of them.
    EXPECT_EQ(names(find(3, 0, "", 1, "Accounts Receivable")), QStringList({"B-1"}));
    EXPECT_EQ(names(find(3, 0, "", 2, "With WIP")), QStringList({"B-2"}));
}

// "With WIP" keeps the accounts whose pending charges add up above zero,
// exactly, whatever their size: charges of ordinary size are summed by the
// engine, an account with a larger one (either way) from its charges, and
// one search meets both kinds of account.
TEST_P(FindSearchTest, WithWipSumsOrdinaryAndLargeChargesAlike)
{
    // W-ATBOUND uses charges of exactly this size, 4,294,967,296, and W-PASTBOUND charges one
    // beyond it in both directions, so both sides of the edge are covered.
    const qint64 bound = qint64(1) << 32;
    const qint64 most = std::numeric_limits<qint64>::max();
    // least + most is -1, so adding 1 gives 0 and adding 2 gives 1: one account is dropped and the
    // other kept. In doubles most rounds up to 2^63, and the first sum would wrongly come out as
    // 1. Two charges of most exceed 64 bits, where a wrapped sum would be -2 and lose the account.
    const qint64 least = std::numeric_limits<qint64>::min();
    const struct {
        const char* account;
        // An empty QVariant stands for a charge whose total is NULL. It adds nothing: alone it
        // leaves the account out, and beside a 1 the sum is still 1.
        QVariantList pending;
        bool kept;
    } accounts[] = {
        {"W-ABOVE", {100, -50}, true},
        {"W-ZERO", {100, -100}, false},
        {"W-BELOW", {-100, 99}, false},
        {"W-ATBOUND", {bound, -bound, 1}, true},
        {"W-PASTBOUND", {bound + 1, -bound - 1, -1}, false},
        {"W-LARGEUP", {-bound - 1, bound, 2}, true},
        {"W-LEASTEVEN", {least, most, 1}, false},
        {"W-LEASTUP", {least, most, 2}, true},
        {"W-PASTLARGEST", {most, most}, true},
        {"W-NULL", {QVariant()}, false},
        {"W-NULLUP", {QVariant(), 1}, true},
    };
    OfficeRows rows{db()};
    // B-2 comes from the seed, and its pending 1,250,000 passes the filter as well.
    QStringList expected{"B-2"};
    // Each account also gets a billed charge whose sign goes against its verdict. W-ABOVE adds up
    // to 50 and gets -most, W-ZERO adds up to 0 and gets most; counting the billed charge would
    // reverse both.
    for (const auto& a : accounts) {
        const int id = rows.file(3, a.account, "Hourly", oneil);
        for (const QVariant& total : a.pending)
            db().Execute("INSERT INTO charges (accid, iid, total) VALUES (?, 0, ?)", {id, total});
        // Billed charges count for nothing.
        db().Execute("INSERT INTO charges (accid, iid, total) VALUES (?, 1, ?)", {id, a.kept ? -most : most});
        if (a.kept)
            expected << a.account;
    }
    // Both lists are put into the same QString order, so this comparison is about which accounts
    // are kept. The search after it compares the order too.
    expected.sort();
    QStringList found = names(find(3, 0, "", 2, "With WIP"));
    found.sort();
    EXPECT_EQ(found, expected);
    // The text leaves W-LARGEUP, W-LEASTEVEN and W-LEASTUP, and the filter then drops the middle
    // one, whose sum is 0. Text and filter must both hold.
    EXPECT_EQ(names(find(3, 0, "W-L", 2, "With WIP")), QStringList({"W-LARGEUP", "W-LEASTUP"}));
}

TEST_P(FindSearchTest, ProductsAreFoundByNameInAnyCase)
{
    EXPECT_EQ(lines(find(4, 1, "micro")), QStringList({"Microsoft Corp   (MSFT)"}));
    // The shorter symbol comes before the longer one that begins with it, although it was entered
    // later.
    EXPECT_EQ(names(find(4, 0, "ms")), QStringList({"MS", "MSFT"}));
    EXPECT_EQ(lines(find(4, 2, "5949")), QStringList({"594918104   (MSFT)"}));
    EXPECT_EQ(find(4, 1, "micro").front().id, msft);
}

TEST_P(FindSearchTest, AStoredSearchByThatIsNoEntryCountsAsTheFirst)
{
    // The 7 reaches search() unchanged, so the fall-back to column 0 is made there and not by the
    // caller.
    EXPECT_EQ(names(find(0, 7, "Smith")), names(find(0, 0, "Smith")));
}

TEST_P(FindSearchTest, RecentRecordMustExistBeOfTheKindAndBeVisible)
{
    EXPECT_TRUE(shell::FindSearch::recordAvailable(db(), access, RecordKind::Contact, oneil));
    EXPECT_FALSE(shell::FindSearch::recordAvailable(db(), access, RecordKind::Contact, hidden)) << "another user's contact";
    EXPECT_TRUE(shell::FindSearch::recordAvailable(db(), access, RecordKind::Account, acct100));
    EXPECT_FALSE(shell::FindSearch::recordAvailable(db(), access, RecordKind::BillingAccount, acct100)) << "an account is no billing account";
    EXPECT_TRUE(shell::FindSearch::recordAvailable(db(), access, RecordKind::Product, msft));
    // The check just above has shown that the id was good, so the false after this DELETE can come
    // only from the missing row. The account below is treated the same way.
    db().Execute("DELETE FROM products WHERE id = ?", {msft});
    EXPECT_FALSE(shell::FindSearch::recordAvailable(db(), access, RecordKind::Product, msft));
    db().Execute("DELETE FROM files WHERE id = ?", {acct100});
    EXPECT_FALSE(shell::FindSearch::recordAvailable(db(), access, RecordKind::Account, acct100));
}

TEST_P(FindSearchTest, AvailableRecordsAreReadForAWholeList)
{
    using shell::FindSearch::availableRecords;
    // The answer is a set, so an id given twice comes back once. The contact of another user and
    // an id that was never entered are left out without an error.
    EXPECT_EQ(availableRecords(db(), access, RecordKind::Contact, {oneil, hidden, oneil, 999999}), QSet<int>{oneil});
    EXPECT_EQ(availableRecords(db(), access, RecordKind::Account, {acct100, oneil}), QSet<int>{acct100});
    EXPECT_TRUE(availableRecords(db(), access, RecordKind::BillingAccount, {acct100}).isEmpty());
    EXPECT_TRUE(availableRecords(db(), access, RecordKind::Product, {}).isEmpty());
    // More than one statement's worth of ids.
    QList<int> many;
    // These 1,200 ids belong to no product entered here, and the one real id is added last. If the
    // list is read in portions it falls into the final one, which a loop that ends early would
    // miss.
    for (int i = 0; i < 1200; ++i)
        many << 100000 + i;
    many << msft;
    EXPECT_EQ(availableRecords(db(), access, RecordKind::Product, many), QSet<int>{msft});
}

TEST(FindSearch, QuotationMarksAndLines)
{
    EXPECT_TRUE(shell::FindSearch::hasQuotationMark("say \"hi"));
    EXPECT_FALSE(shell::FindSearch::hasQuotationMark("O'Neil"));
    // With the third field empty the line is the second field alone, with no empty parentheses
    // after it, and the "x" in the fourth does not show.
    EXPECT_EQ((shell::FoundRow{1, "Acme", "", "x"}).line(), "Acme");
    // The word handed in goes into the caption, not the name of the kind: Project with "Matter"
    // gives "Find Matter".
    EXPECT_EQ(shell::FindSearch::caption(RecordKind::Project, "Matter"), "Find Matter");
    EXPECT_EQ(shell::FindSearch::searchByEntries(RecordKind::Project, "Project").first(), "Project Name/#");
}

} // namespace
