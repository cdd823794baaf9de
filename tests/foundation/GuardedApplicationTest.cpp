/*
 * Checks what happens when a slot throws while an event is delivered: the exception becomes one
 * message to the user and the event loop keeps running. Each case connects a button to a throwing
 * function, clicks it through guardedClick and reads the message from ScriptedMessages. The second
 * test makes sure that an event without an error passes through unchanged.
 */
#include "foundation/ui/GuardedApplication.h"

#include "foundation/Currency.h"
#include "foundation/DbError.h"
#include "support/GuardedClick.h"
#include "support/ScriptedMessages.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace tavrell;
using namespace tavrell::test;

// Runs three kinds of exception through the same steps, since an exception from the program's own
// classes and a plain std::runtime_error must both end in the same opening sentence followed by
// their own text.
TEST(GuardedApplication, AnErrorThrownByASlotIsToldAndTheProgramGoesOn)
{
    struct Case {
        const char* name;
        std::function<void()> thrower;
        QString told;  // a part of the message the user reads
    };
    const Case cases[] = {
        {"an amount out of range",
         [] {
             // The addition itself throws, one unit above the largest amount; the cast only keeps
             // the unused result from causing a warning.
             const Currency sum = Currency::largest() + Currency::fromUnits(1);
             (void)sum;
         },
         "larger than the largest amount the program can hold, " + largestAmountText()},
        {"a database error", [] { throw DbError(DbError::Kind::Other, QStringLiteral("no such table: nowhere")); },
         "no such table: nowhere"},
        {"another error", [] { throw std::runtime_error("the index is past the end"); }, "the index is past the end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Created anew for each case, so the counts of one and two messages below start from none.
        ScriptedMessages messages;
        QWidget window;
        auto* failing = new QPushButton(QStringLiteral("Run"), &window);
        auto* other = new QPushButton(QStringLiteral("Other"), &window);
        // Moved down so that the two buttons do not lie on top of each other.
        other->move(0, 40);
        int otherClicks = 0;
        QObject::connect(failing, &QPushButton::clicked, failing, c.thrower);
        QObject::connect(other, &QPushButton::clicked, other, [&otherClicks] { ++otherClicks; });
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Turned on as a command under way would have it, so that the later check of busy() shows
        // the error handling turned it off.
        HourglassOn();

        guardedClick(*failing);
        ASSERT_EQ(messages.texts().size(), 1) << "the error is told once";
        EXPECT_TRUE(messages.texts()[0].contains(c.told)) << messages.texts()[0].toStdString();
        EXPECT_TRUE(messages.texts()[0].startsWith("The command was stopped before it finished."))
            << messages.texts()[0].toStdString();
        EXPECT_EQ(messages.styles()[0], vbExclamation);
        EXPECT_FALSE(messages.busy()) << "the wait cursor is off";

        // The program goes on: its windows still take clicks and its timers run.
        QTest::mouseClick(other, Qt::LeftButton);
        EXPECT_EQ(otherClicks, 1);
        bool ticked = false;
        // A timer of zero length fires at the next pass of the event loop, so ticked shows that
        // events are still delivered after the exception.
        QTimer::singleShot(0, [&ticked] { ticked = true; });
        QCoreApplication::processEvents();
        EXPECT_TRUE(ticked);
        EXPECT_TRUE(window.isVisible());
        // The connection survived the error: the slot runs and throws again, and the second
        // message is added to the first.
        guardedClick(*failing);
        EXPECT_EQ(messages.texts().size(), 2) << "the same command fails again the same way, told again";
    }
}

TEST(GuardedApplication, AnEventWithoutErrorIsDeliveredAsUsual)
{
    ScriptedMessages messages;
    QPushButton button(QStringLiteral("Run"));
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, &button, [&clicks] { ++clicks; });
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    // Exactly one click is expected: none would mean the guard swallowed the event, two that it
    // delivered it twice.
    guardedClick(button);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(messages.texts().isEmpty());
}
