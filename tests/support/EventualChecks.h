#pragma once

// Checks of what comes about a little later (a search after its pause, a
// reply from a local server), for GoogleTest. Qt's own QTRY_ macros report
// to a test framework these suites do not run: a failing one only returns
// from the test body, which then passes with the rest of it unchecked.
#include <QTest>
#include <gtest/gtest.h>

/// Processes events until `actual == expected` (at most `timeoutMs`), then
/// checks it as EXPECT_EQ does, printing both values when they differ.
#define TAVRELL_EXPECT_EVENTUALLY_EQ_WITHIN(actual, expected, timeoutMs)                                              \
    do {                                                                                                             \
        static_cast<void>(QTest::qWaitFor([&] { return (actual) == (expected); }, (timeoutMs)));                                     \
        EXPECT_EQ(actual, expected);                                                                                 \
    } while (false)
#define TAVRELL_EXPECT_EVENTUALLY_EQ(actual, expected) TAVRELL_EXPECT_EVENTUALLY_EQ_WITHIN(actual, expected, 5000)

/// Processes events until `condition` holds (at most `timeoutMs`), then checks it.
#define TAVRELL_EXPECT_EVENTUALLY_WITHIN(condition, timeoutMs)                                                        \
    do {                                                                                                             \
        static_cast<void>(QTest::qWaitFor([&] { return bool(condition); }, (timeoutMs)));                                            \
        EXPECT_TRUE(condition);                                                                                      \
    } while (false)
#define TAVRELL_EXPECT_EVENTUALLY(condition) TAVRELL_EXPECT_EVENTUALLY_WITHIN(condition, 5000)
