/*
 * Checks one dialog of two text boxes in its several uses: a date range, a named entry with a
 * code, a speed dial number and the schedule printing options. A flag set before the dialog is
 * shown picks the use; without one it asks for a date range. The tests then type into both boxes
 * and confirm or leave, and read the outcome from bCanceled, from whether the dialog is still
 * visible and from the messages collected by the fixture. Loops over cases clear those messages
 * and build a new dialog each time, so that no case sees the outcome of another.
 */
#include "controls/ui/vText.h"
#include "controls/ui/frmSelect.h"
#include "support/WidgetFixture.h"
#include "support/ScriptedMessages.h"
#include "support/UsLocale.h"

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace tavrell;
using namespace tavrell::controls;

namespace {

class TwoFieldDialog : public test::UsLocaleTest {
protected:
    void open(frmSelect& dialog)
    {
        // The dialog has to be the active window, since typing and the later hasFocus check depend
        // on keyboard focus.
        ASSERT_TRUE(test::showActive(&dialog));
    }

    // Taking the focus moves it out of the box typed in before, as a user going from one box to
    // the next would. The old text is cleared first, so an empty `text` leaves an empty box.
    static void type(vText* box, const QString& text)
    {
        box->field()->setFocus();
        box->field()->clear();
        for (const QChar c : text) {
            // QTest's keyClick turns an ASCII character into its key; it has no key for characters
            // beyond that range.
            if (c.unicode() < 0x80) {
                QTest::keyClick(box->field(), c.toLatin1());
                continue;
            }
            // A character no key of the test's keyboard gives: sent as a
            // keyboard with another layout (or an input method) sends it.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(box->field(), &press);
        }
    }

    /// Presses OK: without `message` the dialog closes accepted, else it
    /// shows that message and stays open.
    void pressOK(frmSelect& dialog, const QString& message, const char* name)
    {
        QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
        if (message.isEmpty()) {
            EXPECT_TRUE(messages.texts().isEmpty()) << name << ": " << messages.texts().join('|').toStdString();
            EXPECT_FALSE(dialog.bCanceled) << name;
            EXPECT_FALSE(dialog.isVisible()) << name;
        } else {
            // The whole list is compared, so a second message after the first would fail as well.
            EXPECT_EQ(messages.texts(), QStringList{message}) << name;
            EXPECT_TRUE(dialog.bCanceled) << name;
            EXPECT_TRUE(dialog.isVisible()) << name;
        }
    }

    test::ScriptedMessages messages;
};

} // namespace

TEST_F(TwoFieldDialog, DateRangeNeedsTwoDates)
{
    // A refused date stays as typed: the message names a box the user filled.
    struct Case { const char* name; QString start; QString end; QString message; bool shownAsTyped; };
    // A range that runs backwards is accepted here, unlike in the schedule options. The last row
    // shows that the date boxes also take short forms such as "3" and "+30".
    const Case cases[] = {
        {"start not a date", "soon", "7/5/2006", "Invalid start date.", true},
        {"start no such day", "31/31/2026", "7/5/2006", "Invalid start date.", true},
        {"end not a date", "7/5/2006", "", "Invalid end date.", false},
        {"end no such day", "7/5/2006", "abc", "Invalid end date.", true},
        {"end before start is accepted", "7/5/2006", "7/1/2006", "", false},
        {"typed short forms", "3", "+30", "", false},
    };
    for (const Case& c : cases) {
        messages.clear();
        frmSelect dialog;
        open(dialog);
        EXPECT_EQ(dialog.windowTitle(), "Select Date Range");
        type(dialog.txtStartDate, c.start);
        type(dialog.txtEndDate, c.end);
        pressOK(dialog, c.message, c.name);
        // Asked of refused rows where both boxes were filled. Accepted dates are left out, as the
        // box may show them in another form than the one typed.
        if (c.shownAsTyped) {
            EXPECT_EQ(dialog.txtStartDate->displayText(), c.start) << c.name;
            EXPECT_EQ(dialog.txtEndDate->displayText(), c.end) << c.name;
        }
    }
}

TEST_F(TwoFieldDialog, NamedEntryWithACode)
{
    struct Case { const char* name; QString entry; QString code; QString message; };
    // A code is exactly five digits from 0 to 9. "00012" passes with its leading zeros, while
    // "1234" is too short, "123456" too long and "12a45" no number. In the first row the code is
    // good, so the message can only come from the missing name.
    const Case cases[] = {
        {"no name, good code", "", "00012", "Invalid name."},
        {"four digits", "Gold", "1234", "Invalid code."},
        {"six digits", "Gold", "123456", "Invalid code."},
        {"not a number", "Gold", "12a45", "Invalid code."},
        // Digits of other scripts read as no number: the code would be stored as 0.
        {"full-width digits", "Gold", QString::fromUtf8("\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x90\xEF\xBC\x90\xEF\xBC\x90"), "Invalid code."},
        {"Arabic-Indic digits", "Gold", QString::fromUtf8("\xD9\xA1\xD9\xA2\xD9\xA0\xD9\xA0\xD9\xA0"), "Invalid code."},
        {"leading zeros", "Gold", "00012", ""},
    };
    for (const Case& c : cases) {
        messages.clear();
        frmSelect dialog;
        // In this use the caller supplies the title and the labels, as the speed dial does not
        // need to.
        dialog.bListEntry = true;
        dialog.setWindowTitle("New Entry");
        dialog.Label1[0]->setText("Entry:");
        dialog.Label1[1]->setText("Code");
        // Type 0 makes a box take plain text; left as they are for a date range, the boxes would
        // judge "Gold" as a date.
        dialog.txtStartDate->setTexttype(0);
        dialog.txtEndDate->setTexttype(0);
        open(dialog);
        type(dialog.txtStartDate, c.entry);
        type(dialog.txtEndDate, c.code);
        // Return in the second box has to act as OK, in the accepted rows as in the refused ones.
        QTest::keyClick(dialog.txtEndDate->field(), Qt::Key_Return);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(messages.texts().isEmpty()) << c.name;
            EXPECT_FALSE(dialog.bCanceled) << c.name;
        } else {
            EXPECT_EQ(messages.texts(), QStringList{c.message}) << c.name;
            EXPECT_TRUE(dialog.isVisible()) << c.name;
            // After a refusal the focus goes to the box the message is about, ready for retyping.
            const vText* expectedFocus = c.message == u"Invalid name." ? dialog.txtStartDate : dialog.txtEndDate;
            EXPECT_TRUE(expectedFocus->field()->hasFocus()) << c.name;
        }
    }
}

TEST_F(TwoFieldDialog, CancelKeepsWhatWasTyped)
{
    frmSelect dialog;
    open(dialog);
    type(dialog.txtStartDate, "7/5/2006");
    // Escape is pressed while a text box holds the focus, so the box must let the key reach the
    // dialog.
    QTest::keyClick(dialog.txtStartDate->field(), Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(dialog.bCanceled);
    EXPECT_EQ(dialog.txtStartDate->displayText(), "7/5/2006");
}

TEST_F(TwoFieldDialog, NoVerifyAndSpeedDial)
{
    frmSelect unchecked;
    unchecked.NoVerifyData = true;
    open(unchecked);
    // Both boxes are empty, which a date range would refuse; with NoVerifyData set, OK accepts
    // them as they are.
    QTest::mouseClick(unchecked.cmdOK, Qt::LeftButton);
    EXPECT_FALSE(unchecked.bCanceled);
    EXPECT_FALSE(unchecked.isVisible());

    frmSelect dial;
    dial.bSpeedDial = true;
    open(dial);
    EXPECT_EQ(dial.windowTitle(), "Program Speed Dial Number");
    EXPECT_EQ(dial.Label1[0]->text(), "Name:");
    EXPECT_EQ(dial.Label1[1]->text(), "Number:");
    // The speed dial switches its boxes to plain text itself; otherwise a name such as "Broker
    // desk" would be refused as a date.
    EXPECT_EQ(dial.txtStartDate->texttype(), 0);
    type(dial.txtStartDate, "Broker desk");
    type(dial.txtEndDate, "555-0100");
    QTest::mouseClick(dial.cmdOK, Qt::LeftButton);
    EXPECT_FALSE(dial.bCanceled);
    EXPECT_EQ(dial.txtEndDate->text().toString(), "555-0100");
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(TwoFieldDialog, ScheduleOptionsNeedTwoDaysInOrder)
{
    struct Case { const char* name; QString start; QString end; QString message; };
    // This use wants real days in order: "9:30" is a time without a day and is refused, and 7/5 to
    // 7/1 gets a message of its own. Equal dates pass, as a range of one day.
    const Case cases[] = {
        {"start not a date", "soon", "7/5/2006", "Invalid start date."},
        {"end no such day", "7/5/2006", "2/30/2026", "Invalid end date."},
        {"start only a time", "9:30", "7/5/2006", "Invalid start date."},
        {"end not a date", "7/5/2006", "", "Invalid end date."},
        {"start after end", "7/5/2006", "7/1/2006", "The start date is after the end date."},
        {"one day", "7/5/2006", "7/5/2006", ""},
    };
    for (const Case& c : cases) {
        messages.clear();
        frmSelect dialog;
        dialog.bScheduleOptions = true;
        open(dialog);
        EXPECT_TRUE(dialog.scheduleFrame->isVisible()) << c.name;
        EXPECT_FALSE(dialog.mainFrame->isVisible()) << c.name;
        // There is no Cancel button in this use; closing the window is the way out, as the next
        // test does.
        EXPECT_FALSE(dialog.cmdCancel->isVisible()) << c.name;
        EXPECT_EQ(dialog.scheduleFrame->title(), "Schedule Printing Options");
        // StartDate and EndDate are the boxes of the schedule frame, separate from the
        // txtStartDate and txtEndDate of the other uses.
        type(dialog.StartDate, c.start);
        type(dialog.EndDate, c.end);
        pressOK(dialog, c.message, c.name);
        // The rows are picked by words in their names, so a renamed row can drop out of this check
        // unnoticed. "start only a time" and "start after end" are not picked.
        if (QString(c.name).contains(u"not a date") || QString(c.name).contains(u"no such day")) {
            EXPECT_EQ(dialog.StartDate->displayText(), c.start) << c.name << ": as typed";
            EXPECT_EQ(dialog.EndDate->displayText(), c.end) << c.name << ": as typed";
        }
    }
}

TEST_F(TwoFieldDialog, ClosingTheScheduleOptionsCancels)
{
    frmSelect dialog;
    dialog.bScheduleOptions = true;
    open(dialog);
    // Both dates are valid and in order, so the cancelled result comes from closing alone.
    type(dialog.StartDate, "7/5/2006");
    type(dialog.EndDate, "7/6/2006");
    dialog.close();
    EXPECT_TRUE(dialog.bCanceled);
    EXPECT_FALSE(dialog.isVisible());
}
