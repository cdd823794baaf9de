/*
 * Table-driven checks of the contact record's free functions: phone text formatting, address text
 * assembly, the order of address blocks and the lookups of phone and address kinds. The tests call
 * the functions directly, with no database or widgets, and share no state, so their order does not
 * matter. Table rows carry a name that is printed on failure, and a failed row does not stop the
 * loop.
 */
#include "contacts/ClientRec.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace tavrell::contacts;

namespace {

TEST(ClientRecTest, PhoneTextsAreFormattedFromTheirLeadingDigits)
{
    struct Case {
        const char* name;
        const char* typed;
        const char* expected;
    };
    // The count of leading digits picks the layout: seven split 3-4, ten put the first three in
    // parentheses, eleven put one digit before those. Eight and nine keep the last seven as 3-4
    // and bracket the rest, so 12345678 gives (1) 234-5678. Six or twelve digits come back as
    // typed.
    const Case cases[] = {
        {"seven digits", "5551234", "555-1234"},
        {"seven with a leading zero keep it", "0551234", "055-1234"},
        {"ten with points", "555.123.4567", "(555) 123-4567"},
        {"eleven with dashes", "1-555-123-4567", "1 (555) 123-4567"},
        {"eleven with a leading zero", "05551234567", "0 (555) 123-4567"},
        {"eight digits", "12345678", "(1) 234-5678"},
        {"nine digits", "123456789", "(12) 345-6789"},
        {"an extension stays behind", "555-1234 ext 12", "555-1234 ext 12"},
        {"seven then text", "5551234 home", "555-1234 home"},
        {"parenthesis stops after three", "(555) 123-4567", "(555) 123-4567"},
        {"six digits unchanged", "555123", "555123"},
        {"twelve digits unchanged", "123456789012", "123456789012"},
        {"letters first unchanged", "ask operator", "ask operator"},
        {"empty", "", ""},
        {"slash skipped", "555/123/4567", "(555) 123-4567"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatPhoneText(QString::fromLatin1(c.typed)), QString::fromLatin1(c.expected)) << c.name;
}

TEST(ClientRecTest, AddressTextLeavesOutEmptyParts)
{
    struct Case {
        const char* name;
        ContactAddress address;
        const char* expected;
    };
    // The break after the street stands even when the street is empty, as long as something
    // follows it. The second line brings its own break only when filled, and a city keeps the
    // space meant for the zip.
    const Case cases[] = {
        {"full", {"1 Main St", "Suite 2", "Springfield", "IL", "62701", "USA"}, "1 Main St\nSuite 2\nSpringfield, IL 62701\nUSA"},
        {"zip only", {"", "", "", "", "62701", ""}, "\n 62701"},
        {"street and city", {"1 Main St", "", "Springfield", "", "", ""}, "1 Main St\nSpringfield "},
        {"city and state", {"", "", "Springfield", "IL", "", ""}, "\nSpringfield, IL "},
        {"empty", {}, ""},
        {"country only", {"", "", "", "", "", "France"}, "\nFrance"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(addressText(c.address), QString::fromLatin1(c.expected)) << c.name;
}

TEST(ClientRecTest, BlocksHoldTheAddressInUseFirstThenTheOthersInKindOrder)
{
    using K = AddressKind;
    struct Case {
        const char* name;
        K inUse;
        std::array<K, 3> blocks;
    };
    const Case cases[] = {
        {"home", K::Home, {K::Home, K::Office, K::Other}},
        {"office", K::Office, {K::Office, K::Home, K::Other}},
        {"other", K::Other, {K::Other, K::Home, K::Office}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(addressBlocks(c.inUse), c.blocks) << c.name;
}

TEST(ClientRecTest, PhoneKindsHaveTheirLabelsAndColumns)
{
    EXPECT_EQ(phoneKindLabel(PhoneKind::Home), "Home");
    EXPECT_EQ(phoneKindLabel(PhoneKind::Other2), "Other 2");
    EXPECT_EQ(phoneColumn(PhoneKind::EMail2), "EMail2");
    EXPECT_EQ(phoneColumn(PhoneKind::Corporate), "PCompany");
    // Labels match by exact case, and -1 means that none matched.
    EXPECT_EQ(phoneKindByLabel("Cellular 2"), int(PhoneKind::Cellular2));
    EXPECT_EQ(phoneKindByLabel("cellular 2"), -1);
    EXPECT_TRUE(isEmailKind(PhoneKind::EMail));
    EXPECT_TRUE(isEmailKind(PhoneKind::EMail2));
    EXPECT_FALSE(isEmailKind(PhoneKind::Fax));
    // 22 and -1 lie just outside the range that ends at 21, so the fallback is returned.
    EXPECT_EQ(phoneKindOr(22, PhoneKind::Fax), PhoneKind::Fax);
    EXPECT_EQ(phoneKindOr(-1, PhoneKind::Home), PhoneKind::Home);
    EXPECT_EQ(phoneKindOr(21, PhoneKind::Home), PhoneKind::Other2);
    // An address number out of range falls back to Office.
    EXPECT_EQ(addressKindOr(3), AddressKind::Office);
    EXPECT_EQ(addressKindOr(2), AddressKind::Other);
}

} // namespace
