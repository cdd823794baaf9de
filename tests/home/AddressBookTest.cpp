/*
 * Fills a small office with contacts, files and products, then reads the address book by
 * visibility, record kind and letter tab and compares ids, texts and order. Contacts carry their
 * user's id, while files carry a contact's id, so a file is visible through its contact. The
 * headings, tabs and areas are tested without a database.
 */
#include "foundation/Visibility.h"
#include "home/AddressBook.h"

#include "support/DbFixture.h"

#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::home;
using namespace tavrell::test;

namespace {

class AddressBookTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it must
        // be asked for here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        const auto contact = [this](int id, const char* name, const char* surname, const char* first, int owner) {
            db().Execute("INSERT INTO clients (id, Name, Surname, FirstNme, userid) VALUES (?, ?, ?, ?, ?)",
                         {id, name, surname, first, owner});
        };
        contact(1, "Ann Smith", "Smith", "Ann", 1);
        contact(2, "Bob Adams", "Adams", "Bob", 1);
        contact(3, "Smithers Ltd", "Smithers", "", 1);
        contact(4, "Zed Other", "Other", "Zed", 2);
        contact(5, "Al Smith", "Smith", "Al", 2);
        const auto file = [this](int id, const char* number, const char* title, int kind, int owner) {
            db().Execute("INSERT INTO files (id, accnum, title, intype, ownerid) VALUES (?, ?, ?, ?, ?)",
                         {id, number, title, kind, owner});
        };
        // The last argument is a contact's id, not a user's. File 13 belongs to contact 2, whom
        // user 1 owns, so owners({1}) sees it; file 11 belongs to contact 4 of user 2 and stays
        // hidden. The small a in a300 shows that the tab and the order ignore case.
        file(10, "A100", "Smith IRA", 2, 1);
        file(11, "A200", "Other IRA", 2, 4);
        file(12, "P-7", "Plan", 1, 1);
        file(13, "a300", "Adams Trust", 2, 2);
        // Products are stored without an owner, so a restricted user finds them too.
        db().Execute("INSERT INTO products (id, symbol, secname) VALUES (20, 'MSFT', 'Microsoft'), (21, 'IBM', 'Intl Business Machines')");
    }
};

} // namespace

TEST_P(AddressBookTest, ListsTheKindByTheLetterForWhoeverMaySeeIt)
{
    struct Case {
        const char* name;
        Visibility visibility;
        RecordKind kind;
        QString tab;
        QList<AddressEntry> expected;
    };
    const Visibility all = Visibility::everyone();
    const Visibility ann = Visibility::owners({1});
    const Case cases[] = {
        {"every contact, by surname and first name", all, RecordKind::Contact, "*",
         {{2, "Adams, Bob"}, {4, "Other, Zed"}, {5, "Smith, Al"}, {1, "Smith, Ann"}, {3, "Smithers Ltd"}}},
        {"a letter: surnames beginning with it, the first name empty shows the full name", all, RecordKind::Contact, "s",
         {{5, "Smith, Al"}, {1, "Smith, Ann"}, {3, "Smithers Ltd"}}},
        {"only the owners the user may see", ann, RecordKind::Contact, "*", {{2, "Adams, Bob"}, {1, "Smith, Ann"}, {3, "Smithers Ltd"}}},
        {"accounts under a, number (title)", all, RecordKind::Account, "a",
         {{10, "A100 (Smith IRA)"}, {11, "A200 (Other IRA)"}, {13, "a300 (Adams Trust)"}}},
        {"accounts of visible contacts only", ann, RecordKind::Account, "a", {{10, "A100 (Smith IRA)"}, {13, "a300 (Adams Trust)"}}},
        {"projects are files of their own kind", all, RecordKind::Project, "p", {{12, "P-7 (Plan)"}}},
        {"products belong to nobody", ann, RecordKind::Product, "m", {{20, "MSFT (Microsoft)"}}},
        {"a letter nobody has", all, RecordKind::Contact, "q", {}},
        {"the letter is a value, not SQL", all, RecordKind::Contact, "' OR 1=1 --", {}},
        {"a wildcard is taken literally", all, RecordKind::Contact, "%", {}},
        {"no tab, nothing", all, RecordKind::Contact, "", {}},
    };
    for (const Case& c : cases) {
        const QList<AddressEntry> got = ReadAddressBook(db(), c.visibility, c.kind, c.tab);
        // The texts are gathered only to make a failure readable; the comparison itself is on the
        // entries, order included.
        QStringList texts;
        for (const AddressEntry& e : got)
            texts << QString::number(e.id) + " " + e.text;
        EXPECT_EQ(got, c.expected) << c.name << ": " << texts.join(" | ").toStdString();
    }
}

TEST(AddressBook, HeadingsTabsAndAreas)
{
    EXPECT_EQ(AddressBookHeading(RecordKind::Contact), "Name");
    EXPECT_EQ(AddressBookHeading(RecordKind::Project), "Project Number (Title)");
    EXPECT_EQ(AddressBookHeading(RecordKind::Account), "Account Number (Title)");
    EXPECT_EQ(AddressBookHeading(RecordKind::BillingAccount), "Account Name/# (Title)");
    EXPECT_EQ(AddressBookHeading(RecordKind::Product), "Product Symbol (Title)");
    const QStringList tabs = AddressBookTabs();
    // One "*", 26 letters and ten digits make 37. With "a" at 1 the digits begin at 27, and "0"
    // comes after "9" at the end.
    EXPECT_EQ(tabs.size(), 37);
    EXPECT_EQ(tabs.first(), "*");
    EXPECT_EQ(tabs[1], "a");
    EXPECT_EQ(tabs[27], "1");
    EXPECT_EQ(tabs.last(), "0");
    EXPECT_EQ(AddressBookArea(RecordKind::BillingAccount), ViewKind::Billing);
    // A document has no area of its own, which must come back as None.
    EXPECT_EQ(AddressBookArea(RecordKind::Document), ViewKind::None);
}

// A TEST_P suite runs nothing until it is instantiated with parameters.
TAVRELL_BOTH_ENGINES(AddressBookTest);
