/*
 * Checks how SetMenuItem fills one slot of a list of actions, and that the Calculator command is
 * offered and started according to the programs on the PATH. The second test changes state shared
 * by the whole process, the PATH variable and the ToolsCommands instance, and restores the one and
 * clears the other at its end.
 */
#include "shell/ToolsCommands.h"
#include "shell/ui/ChildView.h"
#include "support/ScriptedMessages.h"

#include <QAction>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::shell;

TEST(SetMenuItemTest, CaptionShowsTheItemAndEmptyCaptionOnlyHidesIt)
{
    QAction a, b;
    QList<QAction*> items{&a, &b};
    // Starts checked and disabled, the opposite of what a new caption must leave behind.
    a.setCheckable(true);
    a.setChecked(true);
    a.setEnabled(false);
    SetMenuItem(items, 0, "&Save", "Save");
    EXPECT_TRUE(a.isVisible());
    EXPECT_TRUE(a.isEnabled());
    EXPECT_FALSE(a.isChecked());
    EXPECT_EQ(a.text(), QString("&Save"));
    EXPECT_EQ(a.data().toString(), QString("Save"));

    a.setChecked(true);
    // An empty caption hides the item and changes nothing else: the text, the key and the check
    // mark stay, and "Other" is not stored.
    SetMenuItem(items, 0, QString(), "Other");
    EXPECT_FALSE(a.isVisible());
    EXPECT_EQ(a.text(), QString("&Save"));
    EXPECT_EQ(a.data().toString(), QString("Save"));
    EXPECT_TRUE(a.isChecked());
    SetMenuItem(items, 5, "Beyond the menu", "X"); // no such item: nothing happens

    // "-" makes a separator line with no text beside it; a caption makes it an item again.
    SetMenuItem(items, 1, "-", QString());
    EXPECT_TRUE(b.isSeparator());
    EXPECT_TRUE(b.text().isEmpty());
    EXPECT_TRUE(b.isVisible());
    SetMenuItem(items, 1, "&Print...", "Print");
    EXPECT_FALSE(b.isSeparator());
    EXPECT_EQ(b.text(), QString("&Print..."));
}

TEST(ToolsCommandsTest, CalculatorIsOfferedOnlyWhenTheDesktopHasOne)
{
    QTemporaryDir dir;
    const QByteArray path = qgetenv("PATH");
    ToolsCommands::instance().remove("Calculator");

    // An empty folder as the whole PATH hides calculators installed on the machine.
    qputenv("PATH", dir.path().toLocal8Bit());
    addShellToolsCommands();
    EXPECT_FALSE(ToolsCommands::instance().has("Calculator"));

    // A calculator program on the path: the command starts it.
    const QString marker = dir.filePath("started");
    QFile script(dir.filePath("xcalc"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The script's one command creates the marker file, whose existence proves that the program
    // ran.
    script.write(QStringLiteral("#!/bin/sh\n: > '%1'\n").arg(marker).toLocal8Bit());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    addShellToolsCommands();
    EXPECT_TRUE(ToolsCommands::instance().has("Calculator"));
    test::ScriptedMessages messages;
    RunToolsCommand("Calculator", nullptr);
    // The program runs as its own process, so the marker may appear some time after the call
    // returns.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(marker); }, 5000));
    EXPECT_TRUE(messages.texts().isEmpty());

    qputenv("PATH", path);
    ToolsCommands::instance().remove("Calculator");
}
