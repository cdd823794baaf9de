/*
 * Checks the dialog that lets a user tick choices for a field and turns the ticks into one text.
 * prepare takes the choices, how many there are, the field's current text and whether a single
 * choice is allowed; GetSelections joins the ticked ones with a comma and a blank. Cancelled tells
 * the caller whether to use the result.
 */
#include "controls/ui/frmUDFSelection.h"
#include "support/QtPrinters.h"

#include <QCheckBox>
#include <QKeySequence>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::controls;

namespace {

const QStringList Colours{"Red", "Green", "Blue"};

// Clicks the box of a choice where its tick mark is drawn.
void tick(frmUDFSelection& dialog, int index)
{
    QCheckBox* box = dialog.chkSelection(index);
    // A QCheckBox reacts to clicks on its mark or its text, so the middle of a box wider than its
    // text could miss. Six pixels in, at half height, is on the mark.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

TEST(frmUDFSelectionTest, TheCurrentTextTicksExactChoices)
{
    struct Case {
        const char* name;
        const char* text;
        const char* selections;
    };
    // Choices match by exact case, and the separator is a comma with a blank, the form
    // GetSelections itself returns.
    const Case cases[] = {
        {"two", "Red, Blue", "Red, Blue"},
        {"case differs", "red, Blue", "Blue"},
        {"no blank after the comma", "Red,Blue", "Red"},
        {"unknown values dropped", "Purple, Green", "Green"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        frmUDFSelection dialog;
        dialog.prepare(Colours, 3, QString::fromLatin1(c.text), false);
        EXPECT_EQ(dialog.GetSelections(), QString::fromLatin1(c.selections)) << c.name;
    }
}

TEST(frmUDFSelectionTest, TheDialogShrinksToItsChoices)
{
    frmUDFSelection dialog;
    dialog.prepare(Colours, 3, {}, false);
    // At 15 twips to the pixel, 1305 / 15 = 87 and 870 / 15 = 58.
    EXPECT_EQ(dialog.height(), 87);                  // 1305 twips
    EXPECT_EQ(dialog.cmdOkay()->y(), 58);            // 870 twips
    // isVisibleTo answers for a dialog not yet shown. With three choices, boxes 0 to 2 stay and
    // box 3 exists but is hidden.
    EXPECT_TRUE(dialog.chkSelection(2)->isVisibleTo(&dialog));
    EXPECT_FALSE(dialog.chkSelection(3)->isVisibleTo(&dialog));
    // Cancelled starts out true, and a click on Okay clears it.
    EXPECT_TRUE(dialog.Cancelled);
}

TEST(frmUDFSelectionTest, SingleChoiceClearsTheOthers)
{
    frmUDFSelection dialog;
    dialog.prepare(Colours, 3, "Green", true);
    dialog.show();
    tick(dialog, 0);
    EXPECT_EQ(dialog.GetSelections(), "Red");
    // Unlike a radio button, the one ticked choice can be cleared again, leaving the field empty.
    tick(dialog, 0);
    EXPECT_EQ(dialog.GetSelections(), "");
    QTest::mouseClick(dialog.cmdOkay(), Qt::LeftButton);
    EXPECT_FALSE(dialog.Cancelled);
}

TEST(frmUDFSelectionTest, MultipleChoiceKeepsTheOthersAndEscapeCancels)
{
    frmUDFSelection dialog;
    dialog.prepare(Colours, 3, "Green", false);
    dialog.show();
    tick(dialog, 2);
    EXPECT_EQ(dialog.GetSelections(), "Green, Blue");
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.Cancelled);
    EXPECT_FALSE(dialog.isVisible());
}

// A choice with an ampersand ("R&D") is shown as defined, with no access
// key of its own, and goes back into the field as defined.
TEST(frmUDFSelectionTest, AChoiceWithAnAmpersandIsShownAndKeptAsDefined)
{
    const QStringList choices{"R&D", "Sales & Marketing", "&Other"};
    frmUDFSelection dialog;
    dialog.prepare(choices, 3, "R&D", false);
    dialog.show();
    // Qt takes the letter after a single ampersand as an access key; mnemonic gives an empty
    // sequence when there is none.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(QKeySequence::mnemonic(dialog.chkSelection(i)->text()).isEmpty()) << choices[i].toStdString();
    EXPECT_TRUE(dialog.chkSelection(0)->isChecked());
    tick(dialog, 1);
    tick(dialog, 2);
    EXPECT_EQ(dialog.GetSelections(), "R&D, Sales & Marketing, &Other");
}

} // namespace
