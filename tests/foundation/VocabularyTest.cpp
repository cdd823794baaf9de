/*
 * Pins the fixed word lists and their pictures by position, since callers look both up by a
 * numeric code.
 */
#include "foundation/Vocabulary.h"
#include "foundation/ui/SharedImages.h"

#include <gtest/gtest.h>

using namespace tavrell;

TEST(VocabularyTest, ActivityTypesAndProjectStatuses)
{
    EXPECT_EQ(Vocabulary::activityTypeCount(), 9);
    EXPECT_EQ(Vocabulary::activityTypeName(3), "E-Mail");
    EXPECT_EQ(Vocabulary::activityTypeName(8), "Other");
    // Codes run from 0 to 8, so 9 is the first one outside and gives an empty name instead of
    // failing.
    EXPECT_EQ(Vocabulary::activityTypeName(9), "");
    EXPECT_EQ(Vocabulary::activityTypeIndex("Other"), 8);
    EXPECT_EQ(Vocabulary::projectStatuses(),
              (QStringList{"Active", "Closed", "In Planning", "In Progress", "Completed", "Cancelled"}));
}

TEST(VocabularyTest, EveryActivityTypeHasAPicture)
{
    // Looping to the count makes a newly added type without a picture fail here.
    for (int code = 0; code < Vocabulary::activityTypeCount(); ++code)
        EXPECT_FALSE(SharedImages::activityTypeIcon(code).isNull()) << code;
    EXPECT_TRUE(SharedImages::activityTypeIcon(9).isNull());
    EXPECT_EQ(SharedImages::logo(48).size(), QSize(48, 48));
}
