/*
 * Writes a contact's columns straight into the clients table, reads it back with ReadBusinessCard
 * and checks the text lines of the card. Phone1 to Phone4 hold numbers that choose which
 * telephone, fax or e-mail column each line shows.
 */
#include "ShellTestData.h"
#include "shell/BusinessCard.h"
#include "support/DbFixture.h"

using namespace tavrell;
using namespace tavrell::shell;
using namespace tavrell::test;

namespace {

class BusinessCardTest : public DbTest {};
TAVRELL_BOTH_ENGINES(BusinessCardTest);

TEST_P(BusinessCardTest, EntriesFollowTheShownSlots)
{
    OfficeRows rows{db()};
    const int c = rows.contact("Ann Smith", "Smith", "Acme", 5, "Client");
    db().Execute("UPDATE clients SET Dear = ?, PHome = ?, POffice = ?, PFax = ?, Email = ?, "
                 "Phone1 = 0, Phone2 = 1, Phone3 = 2, Phone4 = 5, HCity = ? WHERE id = ?",
                 {"Ann", "111", "222", "333", "ann@example.com", "Reno", c});
    // The slots 0, 1, 2 and 5 pick home, office, fax and e-mail in that order, so "111" becomes
    // "Home: 111" on the first line.
    const std::optional<shell::BusinessCardData> card = shell::ReadBusinessCard(db(), Visibility::everyone(), c);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->name, "Ann Smith");
    EXPECT_EQ(card->sSalute, "Ann");
    EXPECT_EQ(card->personType, "Client");
    EXPECT_EQ(card->company, "Acme");
    EXPECT_EQ(card->address, "  Reno,   ") << "the separators of the missing parts stay";
    EXPECT_EQ(card->phoneLines, (std::array<QString, 4>{"Home: 111", "Office: 222", "Fax: 333", "E-mail: ann@example.com"}));
    EXPECT_TRUE(card->hasEntries());
    EXPECT_TRUE(card->entries[3].isEmpty());
}

TEST_P(BusinessCardTest, NoAddressNoPhonesAndOddSlots)
{
    OfficeRows rows{db()};
    const int c = rows.contact("Bare", "Bare");
    // Slot 3 is the cellular number, still empty here, and 15 and 21 yield no line, so the card
    // has no entries until PCell is filled.
    db().Execute("UPDATE clients SET Phone1 = 3, Phone2 = 3, Phone3 = 15, Phone4 = 21 WHERE id = ?", {c});
    const std::optional<shell::BusinessCardData> card = shell::ReadBusinessCard(db(), Visibility::everyone(), c);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->address, "");
    EXPECT_FALSE(card->hasEntries());
    EXPECT_EQ(card->phoneLines, (std::array<QString, 4>{}));
    db().Execute("UPDATE clients SET PCell = ? WHERE id = ?", {"9", c});
    EXPECT_EQ(shell::ReadBusinessCard(db(), Visibility::everyone(), c)->phoneLines[1], "Cellular: 9") << "two slots of one kind show it twice";
    // No contact has this id, so the result holds no card.
    EXPECT_FALSE(shell::ReadBusinessCard(db(), Visibility::everyone(), c + 50));
}

} // namespace
