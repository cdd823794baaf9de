/*
 * Checks that a session's dictionary can be built from its sources, that rebuilding one user-field
 * map takes effect after a build and does nothing before it, and that a build which throws leaves
 * the session unbuilt but able to build again.
 */
#include "OfficeDictionary.h"
#include "catalog/SessionDictionary.h"

#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::catalog;

TEST(SessionDictionary, BuildsFromItsSourcesAndRebuildsAUserFieldTable)
{
    bench::OfficeDictionary office;
    SessionDictionary session;
    session.rebuildUserFieldMap(QStringLiteral("clntudf"));
    EXPECT_FALSE(session.isBuilt());
    EXPECT_EQ(session.dictionary().generation(), 0u) << "nothing rebuilt before the first build";

    session.build(office.sources);
    ASSERT_TRUE(session.isBuilt());
    EXPECT_EQ(session.dictionary().ContactUdfFieldMap().ItemCount(), 4);
    EXPECT_GT(session.dictionary().ContactFieldMap().ItemCount(), 0);
    const quint64 built = session.dictionary().generation();

    // The session was built from office.sources, yet a field appended to office.userFields
    // afterwards reaches the rebuild, taking the map from 4 items to 5.
    office.userFields.contact.append({QStringLiteral("udf5"), QStringLiteral("Spouse"), FieldType::Text});
    session.rebuildUserFieldMap(QStringLiteral("clntudf"));
    EXPECT_EQ(session.dictionary().ContactUdfFieldMap().ItemCount(), 5);
    EXPECT_GT(session.dictionary().generation(), built);

    const quint64 before = session.dictionary().generation();
    session.rebuildUserFieldMap(QStringLiteral("notes")); // a value table without a map
    EXPECT_EQ(session.dictionary().generation(), before);
}

TEST(SessionDictionary, AFailedBuildLeavesItNotBuilt)
{
    bench::OfficeDictionary office;
    // A copy is spoiled, so office.sources stays whole for the second build.
    DictionarySources sources = office.sources;
    sources.transTypeNames.clear();
    SessionDictionary session;
    EXPECT_ANY_THROW(session.build(sources));
    EXPECT_FALSE(session.isBuilt());
    session.build(office.sources);
    EXPECT_TRUE(session.isBuilt());
}
