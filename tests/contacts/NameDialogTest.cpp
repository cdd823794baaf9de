/*
 * Checks how a person's name is typed, shortened and stored, and how history dates and durations
 * are made ready for storage. The dialog tests show a real frmName and work it with keys, clicks
 * and focus changes, since the salutation is proposed when the focus leaves the last name, and
 * read the boxes or parts() afterwards. The remaining tests call the conversion functions
 * directly, without a window. Text limits count UTF-16 units throughout, but a cut must not split
 * a character that takes two of them.
 */
#include "contacts/ClientRec.h"
#include "contacts/HistoryRows.h"
#include "contacts/PersonName.h"
#include "contacts/ui/frmName.h"
#include "support/WidgetFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::contacts;
using namespace tavrell::test;

namespace {

class NameDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dialog = std::make_unique<frmName>();
        // Focus changes reach the boxes only in an active window. If the dialog cannot be shown
        // that way, the fatal failure here keeps the test body from running.
        ASSERT_TRUE(showActive(dialog.get()));
    }
    // Types at the cursor and does not empty the box first, so a test that uses a box again has to
    // clear it, as the salutation test does with setParts({}).
    void type(QWidget* box, const QString& text)
    {
        box->setFocus();
        QTest::keyClicks(box, text);
    }

    std::unique_ptr<frmName> dialog;
};

TEST_F(NameDialogTest, LeavingTheLastNameProposesASalutation)
{
    struct Case {
        const char* name;
        QString title, first, last, dear;
        QString expected;
    };
    const Case cases[] = {
        {"title and last name", "Dr.", "Ann", "Smith", "", "Dr. Smith"},
        {"first and last name", "", "Ann", "Smith", "", "Ann Smith"},
        {"no title, no first name", "", "", "Smith", "", ""},
        {"a typed salutation stays", "Dr.", "Ann", "Smith", "Dear Ann", "Dear Ann"},
    };
    for (const Case& c : cases) {
        dialog->setParts({});
        type(dialog->txtTitle->lineEdit(), c.title);
        type(dialog->txtFirst, c.first);
        type(dialog->txtDear, c.dear);
        // The last name is typed last, so title, first name and salutation are already there when
        // its box loses the focus on the next line. A title wins over the first name; with
        // neither, nothing is proposed, and a salutation already typed is kept.
        type(dialog->txtLast, c.last);
        dialog->txtSuffix->setFocus();
        QApplication::processEvents();
        EXPECT_EQ(dialog->txtDear->text(), c.expected) << c.name;
    }
}

// First name and surname together run past the salutation's 80 units; the
// box cut the proposal through an emoji and half of it was stored.
TEST_F(NameDialogTest, ALongProposedSalutationIsCutAtAWholeCharacter)
{
    const QString smile = QStringLiteral("\U0001F600"); // two UTF-16 units
    // 50 units. With the blank, the S and 27 letters m the text reaches 79, so an emoji would take
    // units 80 and 81 and is dropped whole. With 26 letters m it takes units 79 and 80 and stays,
    // and the x after it goes.
    const QString first = u'A' + QString(49, u'n');
    const struct {
        const char* name;
        QString last;
        QString expected;
    } cases[] = {
        {"an emoji across the 80th unit", u'S' + QString(27, u'm') + smile, first + u' ' + u'S' + QString(27, u'm')},
        {"an emoji ending at the 80th unit", u'S' + QString(26, u'm') + smile + u'x',
         first + u' ' + u'S' + QString(26, u'm') + smile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialog->setParts({true, "", first, "", c.last, "", ""});
        // The parts were set without typing, so the last name box is entered and left only to set
        // off the proposal.
        dialog->txtLast->setFocus();
        dialog->txtSuffix->setFocus();
        QApplication::processEvents();
        EXPECT_EQ(dialog->txtDear->text(), c.expected);
    }
}

TEST_F(NameDialogTest, TypedNamesAreCapitalisedAtWordStarts)
{
    type(dialog->txtFirst, "mary-ann jo");
    EXPECT_EQ(dialog->txtFirst->text(), "Mary-Ann Jo");
    // A letter typed inside the text is left as typed.
    dialog->txtFirst->setCursorPosition(0);
    // Position 0 is the start of a word too, yet the x stays small because text follows it: only
    // typing at the end is capitalised.
    QTest::keyClicks(dialog->txtFirst, "x");
    EXPECT_EQ(dialog->txtFirst->text(), "xMary-Ann Jo");
}

TEST_F(NameDialogTest, OkCutsTitleAndSuffixToTenCharacters)
{
    // 12 characters, of which "Distinguis" is kept; the suffix below loses one of its 11.
    type(dialog->txtTitle->lineEdit(), "Distinguish.");
    type(dialog->txtLast, "Smith");
    type(dialog->txtSuffix->lineEdit(), "Esquire III");
    QTest::mouseClick(dialog->cmdOK, Qt::LeftButton);
    EXPECT_FALSE(dialog->bCanceled);
    EXPECT_EQ(dialog->parts().title, "Distinguis");
    EXPECT_EQ(dialog->parts().suffix, "Esquire II");
}

TEST_F(NameDialogTest, OtherHidesThePersonsFieldsAndBringsThemBack)
{
    dialog->setParts({true, "Mr.", "John", "A.", "Smith", "Jr.", ""});
    QTest::mouseClick(dialog->optOther, Qt::LeftButton);
    EXPECT_FALSE(dialog->txtFirst->isVisible());
    EXPECT_FALSE(dialog->txtTitle->isVisible());
    EXPECT_EQ(dialog->lblLast->text(), "Name");
    EXPECT_TRUE(dialog->txtDear->isVisible());
    QTest::mouseClick(dialog->optPerson, Qt::LeftButton);
    EXPECT_TRUE(dialog->txtFirst->isVisible());
    EXPECT_EQ(dialog->lblLast->text(), "Last");
    const NameParts parts = dialog->parts();
    // The hidden boxes keep their text, so switching to Other and back loses nothing. The bars
    // show which part is wrong if the comparison fails.
    EXPECT_EQ(parts.title + "|" + parts.first + "|" + parts.middle + "|" + parts.suffix, "Mr.|John|A.|Jr.");
}

TEST_F(NameDialogTest, EscapeCancels)
{
    type(dialog->txtLast, "Smith");
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    // Escape only hides the dialog; the fixture still owns it, so the flag can be read afterwards.
    EXPECT_TRUE(dialog->bCanceled);
    EXPECT_FALSE(dialog->isVisible());
}

TEST(PersonNameTest, FullNameAndPresetFollowTheParts)
{
    EXPECT_EQ(fullNameFromParts("Dr.", "John", "A.", "Smith", "Jr."), "Dr. John A. Smith Jr.");
    EXPECT_EQ(fullNameFromParts("Dr.", "", "", "Smith", ""), "Dr.  Smith") << "two blanks without a first name";
    EXPECT_EQ(fullNameFromParts("", "Ann", "", "Smith", ""), "Ann Smith");

    // The kind of name is worked out from the record: a surname without a first name means an
    // organisation, while an empty record starts as a person.
    ClientRec company;
    company.Surname = "Acme Trust";
    EXPECT_FALSE(namePartsOf(company).person) << "a surname alone is an organisation";
    ClientRec nobody;
    EXPECT_TRUE(namePartsOf(nobody).person);
    ClientRec person;
    person.Surname = "Smith";
    person.FirstNme = "Ann";
    EXPECT_TRUE(namePartsOf(person).person);

    ClientRec c;
    c.Name = "Ann Smith";
    // With the person flag off, title and first name are dropped even though they are given. The
    // last name, without its outer blanks, becomes both Name and Surname.
    applyNameParts(c, {false, "Dr.", "Ann", "", " Acme ", "", " Dear Sirs "}, true);
    EXPECT_EQ(c.Name, "Acme");
    EXPECT_EQ(c.Surname, "Acme");
    EXPECT_TRUE(c.FirstNme.isEmpty() && c.Salute.isEmpty());
    EXPECT_EQ(c.dear, "Dear Sirs");
}

// A title or suffix longer than its column is cut at a whole character:
// cut through an emoji, half a surrogate pair was stored.
TEST(PersonNameTest, ALongTitleOrSuffixIsCutAtAWholeCharacter)
{
    const QString smile = QStringLiteral("\U0001F600"); // two UTF-16 units
    const struct {
        const char* name;
        QString typed;
        QString kept;
    } cases[] = {
        {"an emoji across the tenth unit", QString(9, u'a') + smile, QString(9, u'a')},
        {"an emoji ending at the tenth unit", QString(8, u'a') + smile + u'b', QString(8, u'a') + smile},
        {"letters cut at ten", QStringLiteral("Distinguish."), QStringLiteral("Distinguis")},
        {"short enough: kept whole", u'a' + smile, u'a' + smile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClientRec client;
        // The same text goes in as title and as suffix, so one case checks both columns. Nine
        // letters and an emoji make 11 units and leave the nine letters; eight letters and an
        // emoji fill the ten exactly.
        applyNameParts(client, {true, c.typed, "Ann", "", "Smith", c.typed, ""}, true);
        EXPECT_EQ(client.Salute, c.kept);
        EXPECT_EQ(client.Suffix, c.kept);
    }
}

TEST(HistoryRowsTest, DayTimeAndMinutesAreStoredByArithmetic)
{
    EXPECT_EQ(historyDay(QDateTime(QDate(2026, 3, 4), QTime(15, 30))), QVariant(QDateTime(QDate(2026, 3, 4), QTime(0, 0))))
        << "a date with a time part is stored as the date alone";
    EXPECT_TRUE(historyDay(QVariant()).isNull());
    // A time of day is stored on 30 December 1899, the zero day of OLE dates, so the day of the
    // call does not get into the time column.
    EXPECT_EQ(historyTime(QDateTime(QDate(2026, 3, 4), QTime(9, 15))), QVariant(QDateTime(QDate(1899, 12, 30), QTime(9, 15))));
    EXPECT_TRUE(historyTime(QVariant()).isNull());
    struct Case {
        const char* name;
        QVariant typed;
        int minutes;
    };
    // Fractions are cut and not rounded, so 25.9 gives 25. Text and negative numbers give 0, and a
    // number too large for an int stops at 2147483647 instead of wrapping round.
    const Case cases[] = {{"empty", "", 0},           {"text", "abc", 0},         {"negative", "-4", 0},
                          {"whole", "25", 25},        {"fraction", "25.9", 25},   {"beyond 32 bits", "99999999999", 2147483647}};
    for (const Case& c : cases)
        EXPECT_EQ(durationMinutes(c.typed), c.minutes) << c.name;
}

} // namespace
