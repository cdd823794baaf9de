/*
 * Checks that chart item names come back as one list in the order of the keys asked for, with an
 * empty string wherever a key yields no name. The fixture inserts accounts and products and keeps
 * their generated keys, which the test then passes to the lookup under different item kinds and
 * visibilities. A table of small cases covers the rules, and one long list covers size.
 */
#include "foundation/Visibility.h"
#include "reports/render/ChartItemNames.h"
#include "support/DbFixture.h"

#include <gtest/gtest.h>

namespace tavrell::test {
namespace {

using namespace reports;

class ChartItemNamesTest : public DbTest {
protected:
    int account(const QString& number, int owner)
    {
        // The owner is stored on the contact, not on the account: the file row points at the
        // contact, whose userid is what a visibility by owner has to reach.
        const int contact = int(db().insertReturningKey(QStringLiteral("INSERT INTO clients (Name, userid) VALUES (?, ?)"),
                                                        {QStringLiteral("Owner"), owner}));
        return int(db().insertReturningKey(QStringLiteral("INSERT INTO files (accnum, intype, ownerid) VALUES (?, ?, ?)"),
                                           {number, 2, contact}));
    }
    int product(const QString& symbol)
    {
        return int(db().insertReturningKey(QStringLiteral("INSERT INTO products (symbol) VALUES (?)"), {symbol}));
    }
};

TEST_P(ChartItemNamesTest, NamesAreReadForAllItemsAtOnce)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const int first = account(QStringLiteral("100-1"), 7);
    // Same number and owner as the first account but a key of its own, so a lookup that merged
    // accounts by number would show.
    const int twin = account(QStringLiteral("100-1"), 7);
    // Owned by user 3, so a viewer limited to owner 7 gets an empty name for it, yet its place in
    // the list remains.
    const int hidden = account(QStringLiteral("900-9"), 3);
    const int ibm = product(QStringLiteral("IBM"));
    struct Case {
        const char* name;
        ReportItemKind kind;
        QVariantList keys;
        Visibility visibility;
        QStringList expected;
    };
    const Case cases[] = {
        {"accounts sharing a number", ReportItemKind::InvestmentAccounts, {first, twin}, Visibility::everyone(),
         {"100-1", "100-1"}},
        {"an account the viewer may not see", ReportItemKind::InvestmentAccounts, {first, hidden},
         Visibility::owners({7}), {"100-1", ""}},
        {"billing accounts are files too", ReportItemKind::BillingAccounts, {hidden}, Visibility::everyone(), {"900-9"}},
        {"products by symbol; an unknown key and Null", ReportItemKind::Products, {ibm, 99999, QVariant()},
         Visibility::everyone(), {"IBM", "", ""}},
        {"contacts have no item names", ReportItemKind::Contacts, {first}, Visibility::everyone(), {""}},
    };
    for (const Case& c : cases) {
        const QStringList names = chartItemNames(db(), c.visibility, c.kind, c.keys);
        EXPECT_EQ(names, c.expected) << c.name << ": " << names.join(u',').toStdString();
    }
    // Even positions hold the IBM key and odd ones a key no product has, so 1200 entries carry
    // just two distinct keys and the result must still have 1200.
    QVariantList many;
    for (int i = 0; i < 1200; ++i)
        many.append(i % 2 ? 987654 : ibm);
    const QStringList names = chartItemNames(db(), Visibility::everyone(), ReportItemKind::Products, many);
    // Stops the test on a wrong size, since the indexing below would run past the end of a shorter
    // list.
    ASSERT_EQ(names.size(), 1200);
    EXPECT_EQ(names[0], QStringLiteral("IBM"));
    EXPECT_EQ(names[1199], QString()) << "no product has that key";
}

TAVRELL_BOTH_ENGINES(ChartItemNamesTest);

} // namespace
} // namespace tavrell::test
