/*
 * Checks two text replacement functions, one making a single pass and one searching its own result
 * again, and the helpers that select entries in combo boxes and lists or measure whether a text
 * fits a width.
 */
#include "foundation/TextReplace.h"
#include "foundation/ui/WidgetHelpers.h"
#include "support/QtPrinters.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QListWidget>
#include <gtest/gtest.h>

using namespace tavrell;

// Inserted text is not searched again, or doubling a quote would never end. An empty search text
// leaves the input as it is.
TEST(TextReplaceTest, ReplaceText)
{
    EXPECT_EQ(ReplaceText("it's Bob's", "'", "''"), "it''s Bob''s");
    EXPECT_EQ(ReplaceText("aabab", "ab", "X"), "aXX");
    EXPECT_EQ(ReplaceText("AB ab", "ab", "X"), "AB X") << "case counts";
    EXPECT_EQ(ReplaceText("abc", "", "X"), "abc");
}

// The argument is changed in place, pass after pass: &amp;amp; becomes &amp; and then &.
TEST(TextReplaceTest, ReplaceTextNoCaseSearchesTheResultAgain)
{
    QString t = "&AMP;lt;";
    ReplaceTextNoCase(t, "&amp;", "&");
    EXPECT_EQ(t, "&lt;");
    t = "&amp;amp;";
    ReplaceTextNoCase(t, "&amp;", "&");
    EXPECT_EQ(t, "&");
    t = "aXa";
    ReplaceTextNoCase(t, "x", "xx");
    EXPECT_EQ(t, "axxa") << "a replacement holding the text ends after one pass";
}

TEST(WidgetHelpersTest, SelectionRoutines)
{
    QComboBox combo;
    // The last item carries 3 as well, giving the value two owners.
    for (int i = 0; i < 6; ++i)
        combo.addItem(QString("item %1").arg(i), i == 5 ? 3 : i);
    SelectByItemData(&combo, 3);
    EXPECT_EQ(combo.currentIndex(), 3) << "the first item carrying the value";
    // An unknown value falls back to the first item, not to no selection.
    SelectByItemData(&combo, 42);
    EXPECT_EQ(combo.currentIndex(), 0);
    // Moves the selection off the first item so that the reset by Null can be seen.
    SelectByItemData(&combo, 2);
    SelectByItemData(&combo, QVariant());
    EXPECT_EQ(combo.currentIndex(), 0) << "Null selects the first item";
    SelectComboText(&combo, "item 4");
    EXPECT_EQ(combo.currentIndex(), 4);
    SelectComboText(&combo, "ITEM 4");
    EXPECT_EQ(combo.currentIndex(), 0) << "texts compare exactly";

    QListWidget list;
    for (int i = 0; i < 4; ++i) {
        // Passing the list as parent both appends the item and gives the list ownership of it.
        auto* item = new QListWidgetItem(QString("row %1").arg(i), &list);
        item->setData(Qt::UserRole, i * 10);
    }
    SelectByItemData(&list, 20);
    EXPECT_EQ(list.currentRow(), 2);
    SelectByText(&list, "row 3");
    EXPECT_EQ(list.currentRow(), 3);
    SelectByText(&list, QVariant());
    EXPECT_EQ(list.currentRow(), 0);
}

TEST(WidgetHelpersTest, TextTooWideAllowsFiftyTwips)
{
    const QString text = "A fairly long cell text";
    QFont font = QApplication::font();
    // The width is measured at run time in the application's font, so the limits hold whatever
    // font is installed. The text may exceed the given width by the allowance: at measured + 50 it
    // fits, one twip less is too wide.
    const int measured = pixelsToTwips(QFontMetrics(font).horizontalAdvance(text));
    EXPECT_FALSE(TextTooWide(text, measured + 50, false)) << "on";
    EXPECT_TRUE(TextTooWide(text, measured + 49, false)) << "before";
    EXPECT_FALSE(TextTooWide(text, measured + 51, false)) << "after";
}
