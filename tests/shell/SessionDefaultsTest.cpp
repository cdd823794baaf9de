/*
 * Checks that session defaults are loaded from and saved to the options store, and that the phone
 * label list they index into keeps its order. In both database tests the store loads its options
 * before it is handed to SessionDefaults.
 */
#include "foundation/Options.h"
#include "shell/SessionDefaults.h"
#include "support/DbFixture.h"

using namespace tavrell;
using namespace tavrell::shell;
using namespace tavrell::test;

class SessionDefaultsTest : public DbTest {};
TAVRELL_BOTH_ENGINES(SessionDefaultsTest);

TEST_P(SessionDefaultsTest, UserWithoutDefaultsRowGetsTheFixedDefaults)
{
    OptionsStore options(db());
    options.LoadOptions(3);
    shell::SessionDefaults d;
    // Differs from the default, so the check below proves that loading overwrites it.
    d.PersonType = "changed";
    d.LoadDefaults(options);
    EXPECT_EQ(d.AddressToUse, 1);
    // The fields hold positions in PhoneLabels, not texts.
    EXPECT_EQ(shell::PhoneLabels().at(d.PhoneLabel1), "Home");
    EXPECT_EQ(shell::PhoneLabels().at(d.PhoneLabel2), "Office");
    EXPECT_EQ(shell::PhoneLabels().at(d.PhoneLabel3), "Fax");
    EXPECT_EQ(shell::PhoneLabels().at(d.PhoneLabel4), "E-mail");
    EXPECT_EQ(d.PersonType, "Prospect");
    EXPECT_EQ(d.NewActivityType, 1);
    EXPECT_EQ(d.NewHistoryType, 1);
}

TEST_P(SessionDefaultsTest, SavedDefaultsComeBackNextSession)
{
    OptionsStore options(db());
    options.LoadOptions(3);
    shell::SessionDefaults d;
    d.AddressToUse = 2;
    d.PhoneLabel4 = 21;
    d.PersonType = "Client";
    d.NewHistoryType = 4;
    EXPECT_TRUE(d.SaveDefaults(options));

    // A second store on the same database, so the values read have been through the database and
    // not just the first store's memory.
    OptionsStore next(db());
    next.LoadOptions(3);
    shell::SessionDefaults loaded;
    loaded.LoadDefaults(next);
    EXPECT_EQ(loaded.AddressToUse, 2);
    EXPECT_EQ(shell::PhoneLabels().at(loaded.PhoneLabel4), "Other 2");
    EXPECT_EQ(loaded.PersonType, "Client");
    EXPECT_EQ(loaded.NewHistoryType, 4);
    // Not assigned before the save, and it comes back as 0.
    EXPECT_EQ(loaded.PhoneLabel1, 0);
}

TEST(PhoneLabels, TwentyTwoSlotsInOrder)
{
    // Stops the test on a wrong size, before at(13) could read beyond a shorter list.
    ASSERT_EQ(shell::PhoneLabels().size(), 22);
    EXPECT_EQ(shell::PhoneLabels().first(), "Home");
    EXPECT_EQ(shell::PhoneLabels().at(13), "Fax 2");
    EXPECT_EQ(shell::PhoneLabels().last(), "Other 2");
}
