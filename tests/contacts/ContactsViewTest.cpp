/*
 * Drives a real Contacts view over a test database with keys, clicks and menu commands, and checks
 * its boxes, messages, toolbar and stored rows. A test seeds rows, loads a contact with Find, acts
 * on the view and then reads the widgets and the database, so an edit that is shown but not stored
 * is noticed. Changes made elsewhere are played by direct SQL; several tests follow them with a
 * change stamp and tbActivate, which is how the open view learns of them. Services and options
 * that the view takes when it is made need makeView() after a change.
 */
#include "foundation/ui/FlexGrid.h"
#include "shell/ui/RecordViewParts.h"
#include "ContactsViewFixture.h"
#include "contacts/ui/Contacts.h"
#include "controls/RecordResolver.h"
#include "controls/UDFMaster.h"
#include "controls/ui/LUText.h"
#include "controls/ui/genGrid.h"
#include "foundation/ChangeStamps.h"
#include "foundation/CodeLists.h"
#include "foundation/DocumentOpener.h"
#include "foundation/Options.h"
#include "foundation/RecSet.h"
#include "shell/CodeListEdits.h"
#include "shell/HistoryItems.h"
#include "shell/RecentLists.h"
#include "shell/SessionDefaults.h"
#include "foundation/Rights.h"
#include "shell/MultipleWindowMain.h"
#include "shell/ShellTestViews.h"
#include "shell/ui/ViewRegistry.h"
#include "shell/ui/frmChild.h"
#include "shell/ui/frmChoices.h"
#include "shell/ui/frmMain.h"
#include "support/CodeListEditing.h"
#include "support/ModalDialogs.h"
#include "support/DbFixture.h"
#include "support/RefusedWrites.h"
#include "support/ScriptedMessages.h"
#include "support/WidgetFixture.h"
#include "controls/ui/UDF.h"
#include "foundation/EmailItem.h"

#include <QListWidget>
#include <QAction>
#include <QComboBox>
#include <QScopeGuard>
#include <QListWidget>
#include <QMenu>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QPushButton>
#include <QAbstractItemModelTester>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolBar>
#include <QToolButton>

using namespace tavrell;
using namespace tavrell::contacts;
using namespace tavrell::recordview;
using namespace tavrell::contacts::test;
using namespace tavrell::test;

namespace {

// Adds steps that several tests share. renameProspect changes the stored list and the cache but
// sets no change stamp, so a test whose open view has to follow the rename stamps Setup and
// activates the view itself.
class ContactsViewTest : public ContactsViewFixture {
protected:
    /// Renames "Prospect" as the system set-up does, the list read again.
    void renameProspect(const QString& text)
    {
        // The code is looked up by the old text, before the rename. Afterwards no entry is called
        // "Prospect", so this helper works once per test.
        const int code = db().scalar("SELECT idx FROM choices WHERE tag = 'persontypes' AND Descrpn = 'Prospect'").toInt();
        shell::RenameChoice(db(), "persontypes", code, text, 0);
        // RenameChoice is handed the database alone, so the cache has to be loaded again before
        // boxes filled from it can offer the new text.
        choices->LoadChoices("persontypes", true);
    }
    /// New shows `type`, an entry of the list, and the contact saved gets it.
    void expectNewContactOfType(const QString& type)
    {
        view->tbNew();
        EXPECT_EQ(view->cmbPersonType->currentText(), type);
        // The box can also show a stored text that its list lacks, so the right currentText alone
        // would not prove that the type is a real entry. This check tells the two apart.
        EXPECT_FALSE(ShowsStoredOnlyEntry(view->cmbPersonType)) << "an entry of the list";
        typeInto(view->txtName, "Cy Brown");
        // The assertion leaves the helper when nothing was saved, so the next line does not ask
        // for the type of contact 0.
        ASSERT_NE(view->client().ID, 0) << "saved when its name was left";
        EXPECT_EQ(stored(view->client().ID, "PersType").toString(), type);
    }
    /// Users 5 and 6 in the office, the owner box reading who is left each
    /// time it is filled, as the program does; until the guard goes.
    [[nodiscard]] auto usersFiveAndSixReadNow()
    {
        // The caller has to keep the returned guard in a variable. It clears the source when it is
        // destroyed, so a dropped result would undo the set-up before the test began.
        controls::setUsersNowSource(&shell::EmployeesNow);
        auto restore = qScopeGuard([] { controls::setUsersNowSource(nullptr); });
        for (int user : {5, 6})
            db().Execute("INSERT INTO users (id, Name, type) VALUES (?, ?, 0)", {user, QStringLiteral("User %1").arg(user)});
        return restore;
    }
};
TAVRELL_BOTH_ENGINES(ContactsViewTest);

TEST_P(ContactsViewTest, ShowsTheHeaderOfTheFoundContact)
{
    const int id = addContact(db(), "Ann Smith", 5, "Client");
    // Addr_Use 2 is the kind shown as "Other", and its text is put together from the H columns as
    // the street, then "city, state zip". Phone1 becomes 6, so the first box reads EMail2; the
    // second keeps kind 1 from addContact and reads POffice.
    db().Execute("UPDATE clients SET Field1 = ?, Addr_Use = 2, HAddress = ?, HCity = ?, HState = ?, HZip = ?,"
                 " Phone1 = 6, EMail2 = ?, POffice = ? WHERE id = ?",
                 {"Acme", "9 Elm St", "Springfield", "IL", "62701", "ann@example.org", "555-1234", id});
    view->Find(id, false, std::nullopt, false, 0);

    EXPECT_EQ(view->client().ID, id);
    EXPECT_EQ(view->txtName->text(), "Ann Smith");
    EXPECT_EQ(view->txtField[0]->text(), "Acme");
    EXPECT_EQ(view->cmbAddress->currentText(), "Other");
    EXPECT_EQ(view->txtAddress->toPlainText(), "9 Elm St\nSpringfield, IL 62701");
    EXPECT_EQ(view->tbPhones[0]->text(), "E-mail 2");
    EXPECT_EQ(view->txtPhone[0]->text(), "ann@example.org");
    // The limit follows the kind a box shows, 255 for an e-mail address and 30 for a phone number.
    // The same line edit serves both kinds, so the limit has to change with the contact.
    EXPECT_EQ(view->txtPhone[0]->maxLength(), 255);
    EXPECT_EQ(view->tbPhones[1]->text(), "Office");
    EXPECT_EQ(view->txtPhone[1]->text(), "555-1234");
    EXPECT_EQ(view->txtPhone[1]->maxLength(), 30);
    EXPECT_EQ(view->cmbPersonType->currentText(), "Client");
    EXPECT_EQ(view->txtEmployee->id(), 5);
    EXPECT_EQ(view->caption(), "Contact - Ann Smith");
    // Filling the boxes from the row must not count as an edit; otherwise going on to the next
    // contact would ask "Save?" for nothing.
    EXPECT_FALSE(view->clientChanged());
}

TEST_P(ContactsViewTest, ABoxThatShowedAPhoneShowsTheNextContactsLongAddressWhole)
{
    // 61 characters, about twice what a phone box takes. QLineEdit cuts its text to maxLength, so
    // a box still limited to 30 would show this address only as far as its "@".
    const QString address = QStringLiteral("margaret.vandenberg-whitfield@northshore-advisers.example.com");
    const int phone = addContact(db(), "Ann Smith", 5);
    const int mail = addContact(db(), "Bob Jones", 5);
    db().Execute("UPDATE clients SET Phone2 = 1, POffice = ? WHERE id = ?", {"555-1234", phone});
    db().Execute("UPDATE clients SET Phone2 = 6, EMail2 = ? WHERE id = ?", {address, mail});
    // The contact with the phone comes first on purpose: it leaves the second box with the phone
    // limit, which is the state the long address has to get over.
    view->Find(phone, false, std::nullopt, false, 0);
    ASSERT_EQ(view->tbPhones[1]->text(), "Office");
    view->Find(mail, false, std::nullopt, false, 0);
    ASSERT_EQ(view->tbPhones[1]->text(), "E-mail 2");
    EXPECT_EQ(view->txtPhone[1]->text(), address);
    // Shown from its start: the box's text is wider than the box.
    EXPECT_EQ(view->txtPhone[1]->cursorPosition(), 0);
}

TEST_P(ContactsViewTest, HeaderValuesStoredLongerThanTheirBoxesTakeAreShownAndEditedWhole)
{
    // An import writes what its file holds, up to the columns' 255
    // characters; the boxes take 30 (a phone) or 60 (company) typed ones.
    const QString phone = QStringLiteral("555-3221 ext. 4417 (ask for Mrs. Delgado)");
    // The phone has 41 characters and the company 70, so both pass what can be typed into their
    // boxes, 30 and 60.
    const QString company = QStringLiteral("Northshore Wealth Advisers and Family Office Services of Illinois, LLC");
    const int id = addContact(db(), "Ann Smith", 5);
    db().Execute("UPDATE clients SET Phone2 = 1, POffice = ?, Field1 = ? WHERE id = ?", {phone, company, id});
    view->Find(id, false, std::nullopt, false, 0);
    ASSERT_EQ(view->tbPhones[1]->text(), "Office");
    EXPECT_EQ(view->txtPhone[1]->text(), phone);
    EXPECT_EQ(view->txtField[0]->text(), company);

    // An edit at the end keeps what stands before it.
    for (QLineEdit* box : {view->txtPhone[1], view->txtField[0]}) {
        // End, Backspace and "!" exchange the last character and leave the length at 41 or 70. An
        // edit that made the box apply its typing limit again would lose the tail of the value.
        box->setFocus();
        QTest::keyClick(box, Qt::Key_End);
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, "!");
        view->txtField[2]->setFocus();
    }
    ASSERT_TRUE(view->tbSave(false));
    // Whole value but for the last character: this is compared with the database, so a value shown
    // whole but stored cut would fail here.
    EXPECT_EQ(stored(id, "POffice").toString(), phone.chopped(1) + "!");
    EXPECT_EQ(stored(id, "Field1").toString(), company.chopped(1) + "!");

    // What is typed is still held to the box's width.
    const int other = addContact(db(), "Bob Jones", 5);
    db().Execute("UPDATE clients SET Phone2 = 1 WHERE id = ?", {other});
    view->Find(other, false, std::nullopt, false, 0);
    // Forty nines are typed and thirty stay. The wider limit that the first contact's long number
    // needed must not carry over to a contact without one.
    typeInto(view->txtPhone[1], QString(40, u'9'));
    EXPECT_EQ(view->txtPhone[1]->text().size(), 30);
}

TEST_P(ContactsViewTest, AnotherOwnersContactIsRefusedAndTheViewKeepsWhatItShowed)
{
    // User 9 is not among the visible owners 5 and 6, so Bob cannot be loaded. Ann is shown first,
    // so that the refusal has something to leave in place.
    const int mine = addContact(db(), "Ann Smith", 5);
    const int theirs = addContact(db(), "Bob Jones", 9);
    view->Find(mine, false, std::nullopt, false, 0);
    view->Find(theirs, false, std::nullopt, false, 0);
    ASSERT_FALSE(messages.titles().isEmpty());
    EXPECT_EQ(messages.titles().last(), "Can't Load Contact");
    // Both the record in memory and the box are checked. If the record had moved on to Bob while
    // the box still showed Ann, the save further down would write to the wrong row.
    EXPECT_EQ(view->client().ID, mine);
    EXPECT_EQ(view->txtName->text(), "Ann Smith");

    // A save afterwards writes the contact shown, not the refused one.
    typeInto(view->txtField[0], "Acme");
    ASSERT_TRUE(view->tbSave(false));
    EXPECT_EQ(stored(mine, "Field1").toString(), "Acme");
    EXPECT_EQ(stored(theirs, "Field1").toString(), "");

    // Back to a contact that became invisible meanwhile keeps the view too.
    const int third = addContact(db(), "Cy Brown", 5);
    view->Find(third, false, std::nullopt, false, 0);
    // Ann's owner changes in the database after she was shown, so the Back history still holds
    // her. Prev has to check visibility anew when it loads her, and on the refusal Cy stays in the
    // view.
    db().Execute("UPDATE clients SET userid = 9 WHERE id = ?", {mine});
    messages.clear();
    view->tbClick("Prev");
    EXPECT_EQ(messages.titles().value(0), "Can't Load Contact");
    EXPECT_EQ(view->client().ID, third);
}

TEST_P(ContactsViewTest, PhoneNumbersAreFormattedAsTextWhenLeft)
{
    const int id = addContact(db(), "Ann Smith");
    view->Find(id, false, std::nullopt, false, 0);
    // Seven digits get a dash after the third, and the leading zero stays. A number handled as a
    // numeric value would come back without it.
    typeInto(view->txtPhone[1], "0551234");
    EXPECT_EQ(view->txtPhone[1]->text(), "055-1234");
    typeInto(view->txtPhone[3], "5551234");  // the e-mail box is left alone
    EXPECT_EQ(view->txtPhone[3]->text(), "5551234");
    ASSERT_TRUE(view->tbSave(false));
    // The formatted text is what is stored, while the digits typed into the e-mail box reach EMail
    // as they were typed.
    EXPECT_EQ(stored(id, "POffice").toString(), "055-1234");
    EXPECT_EQ(stored(id, "EMail").toString(), "5551234");
}

// A number typed up to the box's 30 characters grows when it is formatted
// (the area code's parentheses and blank): the box cut the formatted text to
// its limit, so it showed the extension without its last digit, and the next
// edit in the box stored the cut text.
TEST_P(ContactsViewTest, APhoneNumberLongerOnceFormattedIsShownAndKeptWhole)
{
    const int id = addContact(db(), "Ann Smith");
    view->Find(id, false, std::nullopt, false, 0);
    // Thirty characters become 32 when formatted: the dashes on both sides of the area code turn
    // into blanks, and two parentheses are added.
    const QString typed = "1-555-123-4567 ext 98765432100";
    ASSERT_EQ(typed.size(), 30);
    const QString formatted = "1 (555) 123-4567 ext 98765432100";
    typeInto(view->txtPhone[1], typed);
    EXPECT_EQ(view->txtPhone[1]->text(), formatted);
    // An edit at its end (the last digit taken back and typed again) keeps it whole.
    view->txtPhone[1]->setFocus();
    view->txtPhone[1]->end(false);
    // Backspace leaves 31 characters, still more than the typing limit of 30. The 0 typed next is
    // accepted only if the box kept room for the whole formatted number.
    QTest::keyClick(view->txtPhone[1], Qt::Key_Backspace);
    QTest::keyClick(view->txtPhone[1], Qt::Key_0);
    view->txtField[2]->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(view->txtPhone[1]->text(), formatted);
    ASSERT_TRUE(view->tbSave(false));
    // Formatting runs again when the box is left the second time, so an already formatted number
    // has to come through unchanged.
    EXPECT_EQ(stored(id, "POffice").toString(), formatted);
}

/// What the owner box offers, as the user reads it.
QStringList ownersOffered(const controls::LUText& box)
{
    QStringList texts;
    for (int i = 0; i < box.cmbField()->count(); ++i)
        texts << box.cmbField()->itemText(i);
    return texts;
}

// The view stays open while User 6 is deleted in the administration program:
// the owner box, filled at logon, no longer offers him for the next contact
// shown, and a contact given to him before he went is refused at the save
// (it would be owned by no one).
// The header's captions take the keyboard to their boxes: the owner's is a
// lookup field whose drop-down takes the keys.
TEST_P(ContactsViewTest, TheHeadersCaptionsKeysReachTheirBoxes)
{
    view->Find(addContact(db(), "Ann Smith"), false, std::nullopt, false, 0);
    // Qt matches shortcuts in the active window, so keys sent before the window is active would
    // reach no box.
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    // The owner's key is tried twice with Alt+Y in between, so its second try starts from another
    // header box.
    const struct {
        Qt::Key key;
        QWidget* box;
    } cases[] = {
        {Qt::Key_O, view->txtEmployee->cmbField()},
        {Qt::Key_Y, view->cmbPersonType},
        {Qt::Key_O, view->txtEmployee->cmbField()},
    };
    for (const auto& c : cases) {
        // The key goes to the widget that has the focus, as from a keyboard; the view itself
        // receives it when nothing inside is focused yet.
        QTest::keyClick(view->focusWidget() ? view->focusWidget() : view.get(), c.key, Qt::AltModifier);
        EXPECT_EQ(view->focusWidget(), c.box) << QKeySequence(c.key | Qt::AltModifier).toString().toStdString();
    }
}

TEST_P(ContactsViewTest, TheOwnerBoxOffersNoUserDeletedSinceTheLogon)
{
    // Makes the owner box read the users table each time it is filled. With the fixture's own
    // session alone, the deletion below would not reach the box.
    const auto restore = usersFiveAndSixReadNow();
    const int ann = addContact(db(), "Ann Smith", 5, "Client");
    const int bob = addContact(db(), "Bob Jones", 5, "Client");

    view->Find(ann, false, std::nullopt, false, 0);
    EXPECT_EQ(ownersOffered(*view->txtEmployee), (QStringList{"User 5", "User 6"}));
    QComboBox* box = view->txtEmployee->cmbField();
    box->setFocus();
    // End picks the last entry, User 6, while he still exists. He is deleted between the choice
    // and the save, so the save has to look at the users as they are now.
    QTest::keyClick(box, Qt::Key_End);
    ASSERT_EQ(box->currentText(), "User 6");
    db().Execute("DELETE FROM users WHERE id = ?", {6});
    EXPECT_FALSE(view->tbSave(false));
    EXPECT_EQ(messages.texts().value(0), "User 6 is no longer an employee. Choose another.");
    EXPECT_EQ(stored(ann, "userid").toInt(), 5);
    // The refused save also fills the list again, so the user cannot choose the deleted owner a
    // second time.
    EXPECT_EQ(ownersOffered(*view->txtEmployee), (QStringList{"User 5"}));

    messages.clear();
    // Replaces the refused choice with owner 5 and saves, so no edit is pending when Bob is loaded
    // and the check for messages below covers the loading alone.
    view->txtEmployee->setId(5);
    ASSERT_TRUE(view->tbSave(false));
    view->Find(bob, false, std::nullopt, false, 0);
    EXPECT_EQ(ownersOffered(*view->txtEmployee), (QStringList{"User 5"}));
    EXPECT_EQ(view->txtEmployee->cmbField()->currentText(), "User 5");
    EXPECT_TRUE(messages.texts().isEmpty());
}

// A contact given to User 6, deleted before the view shows it: the owner
// box names no one rather than another user, the contact saved unchanged
// stays his, and a user chosen in the box becomes the owner.
TEST_P(ContactsViewTest, AnOwnerDeletedBeforeTheContactIsShownIsNoOneInTheBox)
{
    const auto restore = usersFiveAndSixReadNow();
    // The contact belongs to User 6 and he is deleted before Find, so the box meets an owner id
    // that its list does not contain.
    const int ann = addContact(db(), "Ann Smith", 6, "Client");
    db().Execute("DELETE FROM users WHERE id = ?", {6});

    view->Find(ann, false, std::nullopt, false, 0);
    QComboBox* box = view->txtEmployee->cmbField();
    EXPECT_EQ(ownersOffered(*view->txtEmployee), (QStringList{"User 5"}));
    // An empty text is the honest answer. Falling back to the first entry would show User 5, and
    // the next save could hand him the contact.
    EXPECT_EQ(box->currentText(), "");
    typeInto(view->txtPhone[1], "055-1234");
    ASSERT_TRUE(view->tbSave(false)) << messages.texts().join(u'|').toStdString();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    // The save passes although User 6 is gone, because the owner was not touched. In the test
    // before, the deleted user had been chosen in the box, and that stops the save.
    EXPECT_EQ(stored(ann, "userid").toInt(), 6);
    EXPECT_EQ(stored(ann, "POffice").toString(), "055-1234");
    EXPECT_EQ(box->currentText(), "");

    box->setFocus();
    // Home picks the first entry, User 5, the only one left. Now the owner is an edit, and the
    // save writes it.
    QTest::keyClick(box, Qt::Key_Home);
    ASSERT_EQ(box->currentText(), "User 5");
    ASSERT_TRUE(view->tbSave(false)) << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(stored(ann, "userid").toInt(), 5);
}

TEST_P(ContactsViewTest, ABlankNameIsNotSaved)
{
    const int id = addContact(db(), "Ann Smith");
    view->Find(id, false, std::nullopt, false, 0);
    // Blanks alone count as no name. The refusal leaves the edit pending in the view and "Ann
    // Smith" in the row, so the user can correct the name or let it go.
    typeInto(view->txtName, "   ");
    EXPECT_FALSE(view->tbSave(false));
    EXPECT_EQ(messages.texts().value(0), "You must enter a name to save.");
    EXPECT_TRUE(view->clientChanged());
    EXPECT_EQ(stored(id, "Name").toString(), "Ann Smith");
}

// A typed full name whose last name passes the 50 characters its column
// keeps (the box takes 80) is refused in words, by the part and its limit,
// before anything is written: the database refused it at the write, naming
// the column. The edits stay, nothing is cut; 50 characters are saved.
TEST_P(ContactsViewTest, ANamePartLongerThanItsColumnIsRefusedInWordsBeforeAnythingIsWritten)
{
    const QString surname = QStringLiteral("Van") + QString(48, u'd');  // 51 characters
    const QString refusal =
        QStringLiteral("The last name \"%1\" has 51 characters; a last name can have at most 50.").arg(surname);
    const int stored0 = addContact(db(), "Ann Smith");
    // Counts the rows of clients, so that a refused new contact which had still inserted a row
    // would be noticed.
    const auto contacts = [&] { return db().scalar("SELECT COUNT(*) FROM clients").toInt(); };
    const int before = contacts();
    // A new contact saves itself when its name is left, so its refusal comes from typeInto. A
    // stored one is refused by tbSave. Both ways have to give the same single message.
    for (const bool isNew : {true, false}) {
        SCOPED_TRACE(isNew ? "a new contact, saved when its name is left" : "a stored contact, saved");
        if (isNew) {
            ASSERT_EQ(view->newContact(), recordview::NewOutcome::Started);
        } else {
            messages.answer(vbNo);  // "Save?" for the new contact's refused name
            view->Find(stored0, false, std::nullopt, false, 0);
        }
        messages.clear();
        typeInto(view->txtName, QStringLiteral("John ") + surname);
        if (!isNew) {
            EXPECT_FALSE(view->tbSave(false));
        }
        // Compared as a whole list, so a second message, for example one from the database, would
        // fail as well.
        EXPECT_EQ(messages.texts(), QStringList{refusal});
        EXPECT_EQ(view->txtName->text(), QStringLiteral("John ") + surname) << "nothing is cut";
        EXPECT_TRUE(view->clientChanged());
        EXPECT_EQ(contacts(), before);
        EXPECT_EQ(stored(stored0, "Name").toString(), "Ann Smith");
    }

    // The last name at its column's size is saved whole.
    messages.clear();
    // The view still shows the stored contact from the second round. "Van" and 47 letters make
    // exactly 50 characters, the longest last name that is taken.
    typeInto(view->txtName, QStringLiteral("John ") + surname.chopped(1));
    ASSERT_TRUE(view->tbSave(false));
    EXPECT_EQ(messages.texts(), QStringList{});
    EXPECT_EQ(stored(stored0, "Surname").toString(), surname.chopped(1));
}

// The address box takes any length typed and splits it into lines: a line
// longer than its column is refused in words, by the line and the address it
// belongs to, before anything is written. The write refused it naming the
// column ("The field HCity is too small ..."), which the user never sees and
// whose block is the address in use, whatever its kind.
TEST_P(ContactsViewTest, AnAddressLineLongerThanItsColumnIsRefusedInWordsBeforeAnythingIsWritten)
{
    const int id = addContact(db(), "Ann Smith");
    // One character over each column: 51 for a city of at most 50, 256 for a street of at most
    // 255.
    const QString city = QString(51, u'c');
    const QString street = QString(256, u's');
    struct Case { const char* name; QString street; QString cityLine; QString refusal; };
    const Case cases[] = {
        {"street", street, "Bristol, CT 06095",
         QStringLiteral("The street of the Office address \"%1\" has 256 characters; a street of the Office address can "
                        "have at most 255.").arg(street)},
        {"city", "1 Main Street", city + ", CT 06095",
         QStringLiteral("The city of the Office address \"%1\" has 51 characters; a city of the Office address can have "
                        "at most 50.").arg(city)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The round before left refused edits in the view. retypeAddress answers No for them and
        // loads the contact again, so each round starts from the stored row.
        retypeAddress(id, c.street + "\n" + c.cityLine);
        ASSERT_EQ(view->cmbAddress->currentText(), "Office");
        EXPECT_FALSE(view->tbSave(false));
        EXPECT_EQ(messages.texts(), QStringList{c.refusal});
        // retypeAddress ended with the focus in another box, so finding it here shows that the
        // refused save took the user back to the address.
        EXPECT_TRUE(view->txtAddress->hasFocus());
        EXPECT_EQ(view->txtAddress->toPlainText(), c.street + "\n" + c.cityLine) << "nothing is cut";
        EXPECT_TRUE(view->clientChanged());
        // Street and city are both checked, since a save that wrote the good line and refused the
        // other would leave half an address.
        EXPECT_EQ(stored(id, "HAddress").toString(), "");
        EXPECT_EQ(stored(id, "HCity").toString(), "");
    }
}

// The address box takes any lines and its address holds two street lines, a
// city line and a country: a line it keeps nowhere was dropped without a
// word, and the contact came back without it. The save refuses it instead.
TEST_P(ContactsViewTest, AnAddressLineTheAddressKeepsNowhereIsRefusedBeforeAnythingIsWritten)
{
    const int id = addContact(db(), "Ann Smith");
    struct Case { const char* name; QString typed; QString notKept; };
    // notKept is the line the message has to quote. With two city lines it is the first one,
    // Boston, and not the last one typed.
    const Case cases[] = {
        {"a fifth line", "Acme\n1 Main St\nSuite 200\nSpringfield, IL 62701\nUSA", "Springfield, IL 62701"},
        {"a line after the country", "1 Main St\nSuite 200\nFloor 3\nSpringfield, IL 62701", "Springfield, IL 62701"},
        {"two city lines", "1 Main St\nBoston, MA 02101\nSpringfield, IL 62701", "Boston, MA 02101"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        retypeAddress(id, c.typed);
        ASSERT_EQ(view->cmbAddress->currentText(), "Office");
        EXPECT_FALSE(view->tbSave(false));
        // The message names both the line and the kind of address, and it has to be the only one,
        // so the user sees exactly what to take out.
        EXPECT_EQ(messages.texts(),
                  QStringList{QStringLiteral("The line \"%1\" of the Office address has no place in it: an address "
                                             "holds two street lines, one line of city, state and zip, and a country.")
                                  .arg(c.notKept)});
        EXPECT_EQ(view->focusWidget(), view->txtAddress);
        EXPECT_EQ(view->txtAddress->toPlainText(), c.typed) << "the box keeps what was typed";
        EXPECT_EQ(stored(id, "HAddress").toString(), "");
    }

    // Another kind chosen would leave the line behind as well: the kind in
    // use stays, the box keeping what was typed.
    retypeAddress(id, cases[0].typed);
    view->cmbAddress->setFocus();
    // Choosing another kind makes the view put away the address in the box, so the same check has
    // to run here as on a save. Up in the list stands for the user's choice.
    QTest::keyClick(view->cmbAddress, Qt::Key_Up);
    EXPECT_EQ(messages.texts().size(), 1);
    EXPECT_EQ(view->cmbAddress->currentText(), "Office");
    EXPECT_EQ(view->client().Addr_Use, AddressKind::Office);
    EXPECT_EQ(view->txtAddress->toPlainText(), cases[0].typed);
    // The key was pressed in the kind box, yet the focus ends in the address box, where the line
    // has to be corrected.
    EXPECT_EQ(view->focusWidget(), view->txtAddress);

    // Every line in its place saves; so does a stored address shown again
    // whose parts would not read back alike (a state without a city).
    retypeAddress(id, "1 Main St\nApt 2\nSpringfield, IL 62701\nUSA");
    EXPECT_TRUE(view->tbSave(false));
    EXPECT_EQ(stored(id, "HCountry").toString(), "USA");
    // With the city empty, the text shown for this address would not split into the same parts
    // again. Only the company is edited afterwards, so the save must neither refuse the untouched
    // address nor rewrite it.
    db().Execute("UPDATE clients SET HCity = '', HState = 'IL', HZip = '62701' WHERE id = ?", {id});
    view->Find(id, false, std::nullopt, false, 0);
    typeInto(view->txtField[0], "Acme");
    messages.clear();
    EXPECT_TRUE(view->tbSave(false));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(stored(id, "HState").toString(), "IL");
}

TEST_P(ContactsViewTest, AFailedSaveKeepsTheWindowAndTheEdits)
{
    const int id = addContact(db(), "Ann Smith");
    view->Find(id, false, std::nullopt, false, 0);
    typeInto(view->txtField[0], "Acme");
    // The condition 1 = 1 holds for every row, so each write to clients fails at the database,
    // whatever the view sends.
    refuseWrites(db(), "clients", "1 = 1");
    messages.answer(vbYes);  // "Do you wish to save changes?"
    // Yes asks for a save, the save fails, and a result other than 0 keeps the window open. With 0
    // the window would close and the typed company would be lost.
    EXPECT_NE(view->StopUnload(), 0);
    EXPECT_TRUE(view->clientChanged());
    EXPECT_EQ(view->client().Field1, "Acme");
    EXPECT_EQ(stored(id, "Field1").toString(), "");
}

TEST_P(ContactsViewTest, TypingTheNameOfANewContactSavesIt)
{
    ASSERT_EQ(view->newContact(), recordview::NewOutcome::Started);
    EXPECT_EQ(view->caption(), "Contact - New");
    // No tbSave follows: leaving the name box is what stores a new contact. The id read below is
    // therefore the one the database gave during this call.
    typeInto(view->txtName, "Dr. John A. Smith Jr.");
    ASSERT_NE(view->client().ID, 0);
    const int id = view->client().ID;
    // The title "Dr.", the initial "A." and the suffix "Jr." stay out of both columns, so the last
    // word of the name is not simply taken as the surname.
    EXPECT_EQ(stored(id, "Surname").toString(), "Smith");
    EXPECT_EQ(stored(id, "FirstNme").toString(), "John");
    // Nobody chose an owner, so the contact gets the logged-on user, 5.
    EXPECT_EQ(stored(id, "userid").toInt(), 5);
    // The save also puts the contact at the top of the recent list.
    EXPECT_EQ(recent.list(RecordKind::Contact)[0].id, id);
    EXPECT_EQ(view->caption(), "Contact - Dr. John A. Smith Jr.");
}

TEST_P(ContactsViewTest, ANameTypedInSmallLettersIsCapitalisedAsItIsTyped)
{
    // Each word's first letter, after a blank or a dash, as the name and
    // address dialogs do; the rest is left as typed.
    ASSERT_EQ(view->newContact(), recordview::NewOutcome::Started);
    // The b in "O'brien" stays small, because an apostrophe does not start a word here, while the
    // s after the dash is raised. "Jr" is recognised as a suffix without its dot and stays out of
    // Surname.
    typeInto(view->txtName, "mary o'brien-smith jr");
    EXPECT_EQ(view->txtName->text(), "Mary O'brien-Smith Jr");
    ASSERT_NE(view->client().ID, 0);
    const int id = view->client().ID;
    EXPECT_EQ(stored(id, "Name").toString(), "Mary O'brien-Smith Jr");
    EXPECT_EQ(stored(id, "FirstNme").toString(), "Mary");
    EXPECT_EQ(stored(id, "Surname").toString(), "O'brien-Smith");
    EXPECT_EQ(view->caption(), "Contact - Mary O'brien-Smith Jr");

    // A letter typed inside the name stays as typed.
    view->txtName->setFocus();
    // Position 4 is right behind "Mary". The typed y follows a letter, not a blank or a dash, so
    // it stays small and gives "Maryy".
    view->txtName->setCursorPosition(4);
    QTest::keyClicks(view->txtName, "y");
    EXPECT_EQ(view->txtName->text(), "Maryy O'brien-Smith Jr");
}

TEST_P(ContactsViewTest, APictureIsTakenOnlyWhenItIsOneAndACancelKeepsIt)
{
    const int id = addContact(db(), "Ann Smith");
    view->Find(id, false, std::nullopt, false, 0);

    QFile text(tempPath("notes.png"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    // The file is called .png but holds plain text, so the check has to look at the content and
    // not at the ending. The refusal gives one message and leaves the contact without an edit.
    text.write("no picture here");
    text.close();
    picturePath = text.fileName();
    QTest::mouseClick(view->picImage, Qt::LeftButton);
    EXPECT_FALSE(view->client().HasImage);
    EXPECT_FALSE(view->clientChanged());
    EXPECT_EQ(messages.texts().size(), 1);

    picturePath = writePicture("face.png", 40);
    QTest::mouseClick(view->picImage, Qt::LeftButton);
    EXPECT_TRUE(view->client().HasImage);
    EXPECT_TRUE(view->clientChanged());

    // An empty path plays a cancelled file dialog. HasImage stays true, so the picture chosen just
    // before is still there to be saved.
    picturePath.clear();
    QTest::mouseClick(view->picImage, Qt::LeftButton);
    EXPECT_TRUE(view->client().HasImage);
    ASSERT_TRUE(view->tbSave(false));
    // Writes the same green square once more to compare with. Equal bytes mean that the file's own
    // content was stored, not a picture encoded anew.
    QFile saved(writePicture("face.png", 40));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(stored(id, "Image").toByteArray() == saved.readAll());
    EXPECT_TRUE(stored(id, "HasImage").toBool());
}

TEST_P(ContactsViewTest, AnAddressCannotAddARecipientOrHeaderToTheLink)
{
    const int id = addContact(db(), "Ann Smith");
    // Placed in a link as it is, the "?" would begin the link's query and "cc=" would name a
    // further recipient.
    db().Execute("UPDATE clients SET EMail = ? WHERE id = ?", {"ann&x?cc=eve@evil.org", id});
    view->Find(id, false, std::nullopt, false, 0);
    // The click lands near the left edge, on the part of the button that sends. The part on the
    // right opens the menu of kinds.
    QTest::mouseClick(view->tbPhones[3], Qt::LeftButton, {}, QPoint(8, view->tbPhones[3]->height() / 2));
    ASSERT_EQ(opener.opened.size(), 1);
    // The characters &, ? and = in front of the @ are percent-encoded, so the whole stored text
    // stays one address and the link has no query.
    EXPECT_EQ(opener.opened[0].toEncoded(), QByteArray("mailto:ann%26x%3Fcc%3Deve@evil.org"));
    EXPECT_TRUE(opener.opened[0].query().isEmpty());
}

TEST_P(ContactsViewTest, TheEmailButtonOpensTheLinkAndWritesTheHistoryRow)
{
    const int id = addContact(db(), "Ann Smith");
    db().Execute("UPDATE clients SET EMail = ? WHERE id = ?", {"ann@example.org", id});
    view->Find(id, false, std::nullopt, false, 0);
    ASSERT_EQ(view->tbPhones[3]->text(), "E-mail");
    QTest::mouseClick(view->tbPhones[3], Qt::LeftButton, {}, QPoint(8, view->tbPhones[3]->height() / 2));
    ASSERT_EQ(opener.opened.size(), 1);
    EXPECT_EQ(opener.opened[0].toString(), "mailto:ann@example.org");
    // Opening the link also writes a history row for the contact, whose text names the address
    // used.
    EXPECT_EQ(db().scalar("SELECT theText FROM history WHERE client_id = ?", {id}).toString(), "E-Mail message: Sent to ann@example.org.");

    // The number is written behind the view's back, so GoToContact reads the contact again before
    // the click. Box 0 has the kind Home and reads this column.
    db().Execute("UPDATE clients SET PHome = ? WHERE id = ?", {"555-1234", id});
    view->GoToContact(id);
    QTest::mouseClick(view->tbPhones[0], Qt::LeftButton, {}, QPoint(8, view->tbPhones[0]->height() / 2));
    EXPECT_EQ(dialled, QStringList{"Ann Smith: 555-1234"});
}

// Without a dialler on the computer a phone box's button offers only its
// kinds: a click opens that menu, and nothing answers that it cannot dial.
TEST_P(ContactsViewTest, WithoutADiallerThePhoneButtonOffersItsKindsOnly)
{
    // The dialler is handed over only while the services are made, so the view is made again after
    // the switch.
    withDialler = false;
    makeView();
    const int id = addContact(db(), "Ann Smith");
    db().Execute("UPDATE clients SET PHome = ?, EMail = ? WHERE id = ?", {"555-1234", "ann@example.org", id});
    view->Find(id, false, std::nullopt, false, 0);
    QToolButton* phone = view->tbPhones[0];
    ASSERT_EQ(phone->text(), "Home");
    // InstantPopup opens the menu wherever the button is clicked. The e-mail button keeps its
    // split form, because sending does not need a dialler.
    EXPECT_EQ(phone->popupMode(), QToolButton::InstantPopup);
    EXPECT_FALSE(phone->toolTip().contains("Dial")) << phone->toolTip().toStdString();
    EXPECT_EQ(view->tbPhones[3]->popupMode(), QToolButton::MenuButtonPopup) << "e-mail still sends";

    bool menuShown = false;
    QObject::connect(phone->menu(), &QMenu::aboutToShow, phone, [&] {
        menuShown = true;
        // The click does not return while the menu is open. Closing the menu from a timer started
        // in aboutToShow runs inside the menu's own event loop and lets the test go on.
        QTimer::singleShot(0, phone->menu(), &QMenu::close);
    });
    QTest::mouseClick(phone, Qt::LeftButton, {}, QPoint(8, phone->height() / 2));
    EXPECT_TRUE(menuShown);
    EXPECT_TRUE(dialled.isEmpty());
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(" | ").toStdString();
}

TEST_P(ContactsViewTest, AddressAndPhoneKindsNeedTheAddressRight)
{
    const int id = addContact(db(), "Ann Smith", 5, "Prospect");
    // The right is taken away before Find, because the boxes are locked or opened as a contact is
    // loaded. The name stays editable, so this right covers only the address and the phone boxes.
    access.rights.remove(19);
    view->Find(id, false, std::nullopt, false, 0);
    EXPECT_TRUE(view->txtAddress->isReadOnly());
    EXPECT_TRUE(view->txtPhone[0]->isReadOnly());
    EXPECT_FALSE(view->cmbAddress->isEnabled());
    EXPECT_FALSE(view->txtName->isReadOnly());
    // Setting the index from code gets past the disabled box, which a user could not do. The view
    // still has to keep the kind Office and count no edit.
    view->cmbAddress->setCurrentIndex(0);
    EXPECT_EQ(view->client().Addr_Use, AddressKind::Office);
    EXPECT_FALSE(view->clientChanged());
    view->tbPhones[0]->menu()->actions()[3]->trigger();
    // A single 19 in the list: the phone menu reported the missing right, and the attempt on the
    // address box before it reported nothing.
    EXPECT_EQ(refused, QList<int>{19});
    EXPECT_EQ(view->client().PhoneBoxes[0], PhoneKind::Home);
}

TEST_P(ContactsViewTest, DeleteRemovesTheContactAndOffersFind)
{
    const int id = addContact(db(), "Ann Smith");
    view->Find(id, false, std::nullopt, false, 0);
    messages.answer(vbYes);
    // The Yes confirms the deletion. The view then opens the contact search, which the fixture
    // cancels by default, and so ends with no contact; the history is emptied so that Back cannot
    // lead to the deleted one.
    view->tbDelete();
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM clients WHERE id = ?", {id}).toInt(), 0);
    EXPECT_EQ(picks, 1);
    EXPECT_EQ(view->client().ID, 0);
    EXPECT_FALSE(view->commands()->history().canGoBack());
}

TEST_P(ContactsViewTest, FindCancelledFromOpenWindowStartsANewContact)
{
    pickResult = -1;
    // With id 0 the view asks for a contact. As the window opens there is nothing to fall back on,
    // so a cancelled search starts a new contact.
    view->Find(0, true, std::nullopt, false, 0);
    EXPECT_EQ(view->caption(), "Contact - New");
    const int id = addContact(db(), "Ann Smith");
    view->Find(id, false, std::nullopt, false, 0);
    // The same cancel with a contact in the view is reported as Cancelled, and the contact stays.
    EXPECT_EQ(view->FindContact(0, false, true, false), shell::FindOutcome::Cancelled);
    EXPECT_EQ(view->client().ID, id);
}

TEST_P(ContactsViewTest, EditsAnsweredNoGoWhenTheFindThatAskedIsCancelled)
{
    const int id = addContact(db(), "Ann Smith");
    db().Execute("UPDATE clients SET Field1 = 'Acme', Field2 = 'Annie' WHERE id = ?", {id});
    view->Find(id, false, std::nullopt, false, 0);
    typeInto(view->txtField[0], "Acme Holdings");
    typeInto(view->txtField[1], "Annie B");
    ASSERT_TRUE(view->clientChanged());
    pickResult = -1;
    // The answer belongs to "Save?", which comes before the search. No lets the edits go at once,
    // even though the search is cancelled afterwards.
    messages.answer(vbNo);
    view->tbClick("Find");
    EXPECT_EQ(picks, 1);
    EXPECT_EQ(messages.titles().value(0), "Save?");
    // The contact is shown as stored, not with the edits the user let go.
    EXPECT_EQ(view->client().ID, id);
    EXPECT_EQ(view->txtField[0]->text(), "Acme");
    EXPECT_EQ(view->txtField[1]->text(), "Annie");
    // The flag has to fall together with the texts; otherwise the next step would ask about edits
    // that are no longer on the screen.
    EXPECT_FALSE(view->clientChanged());
    EXPECT_EQ(stored(id, "Field1").toString(), "Acme");

    // Cancel in "Save?" still leaves everything as it was.
    typeInto(view->txtField[0], "Acme Group");
    messages.clear();
    messages.answer(vbCancel);
    view->tbClick("Find");
    // Still 1: Cancel in "Save?" stops the command before the contact search opens a second time.
    EXPECT_EQ(picks, 1);
    EXPECT_EQ(view->txtField[0]->text(), "Acme Group");
    EXPECT_TRUE(view->clientChanged());
}

TEST_P(ContactsViewTest, TheHistoryTabShowsTheContactsRows)
{
    const int id = addContact(db(), "Ann Smith");
    // The rows fall on 1, 2 and 3 May, so "note 2" is the latest. Finding it in row 0 shows that
    // the newest entry comes first; column 5 holds the text.
    for (int i = 0; i < 3; ++i)
        db().Execute("INSERT INTO history (client_id, theText, type, theDay, userid) VALUES (?, ?, 1, ?, 5)",
                     {id, QStringLiteral("note %1").arg(i), QDateTime(QDate(2026, 5, 1 + i), QTime(0, 0))});
    view->Find(id, false, std::nullopt, false, 0);
    view->setCurrentPanel(Contacts::HistoryPanel);
    ASSERT_NE(view->ContactHistory1, nullptr);
    EXPECT_EQ(view->ContactHistory1->nNumFound(), 3);
    EXPECT_EQ(view->ContactHistory1->model()->cellText(0, 5), "note 2");
}

TEST_P(ContactsViewTest, AnotherWorkstationsHistoryShowsOnTheTabAgainAndOnRefresh)
{
    const int id = addContact(db(), "Ann Smith");
    view->Find(id, false, std::nullopt, false, 0);
    view->setCurrentPanel(Contacts::HistoryPanel);
    ASSERT_NE(view->ContactHistory1, nullptr);
    EXPECT_EQ(view->ContactHistory1->nNumFound(), 0);
    const auto note = [&](const QString& text, int day) {
        // Written through the second connection, and no stamp is set in this program. The view
        // therefore cannot know of the row and finds it only by reading again.
        second().Execute("INSERT INTO history (client_id, theText, type, theDay, userid) VALUES (?, ?, 1, ?, 5)",
                         {id, text, QDateTime(QDate(2026, 5, day), QTime(0, 0))});
    };
    note("called from the other desk", 1);
    // Going to another tab and back is enough to have the grid read again.
    view->setCurrentPanel(Contacts::FilesPanel);
    view->setCurrentPanel(Contacts::HistoryPanel);
    EXPECT_EQ(view->ContactHistory1->nNumFound(), 1) << "the tab shown again reads its grid again";

    note("and again", 2);
    // The name is changed too, because Refresh has to read the header again as well as the grid on
    // the tab.
    second().Execute("UPDATE clients SET Name = 'Ann Smith-Berg' WHERE id = ?", {id});
    QWidget host;
    shell::ActionMenus menus = shell::ActionMenus::make(&host);
    view->GoMenu(menus);
    QAction* refresh = shell::findRefreshItem(menus.mnActions1);
    ASSERT_TRUE(refresh) << "Refresh is in the contact's menu";
    EXPECT_EQ(refresh->shortcut(), QKeySequence(Qt::Key_F5));
    // The item's own data is passed as the key, so the test follows the menu and does not repeat
    // the key's text.
    view->tbClick(refresh->data().toString());
    EXPECT_EQ(view->ContactHistory1->nNumFound(), 2);
    EXPECT_EQ(view->client().Name, "Ann Smith-Berg");
}

TEST_P(ContactsViewTest, TheCommitmentsPanelIsMadeOnFirstNeedAndFollowsTheSchedule)
{
    // Whether the tab is offered depends on this right, which the fixture does not grant, so the
    // view is made again once it is there.
    access.rights.insert(rightIndex(Right::PlannerAndScheduling));
    makeView();
    const int id = addContact(db(), "Ann Smith");
    view->Find(id, false, std::nullopt, false, 0);
    EXPECT_EQ(view->commitments(), nullptr) << "nothing is made before the panel is shown";
    EXPECT_EQ(view->tabContacts->tabText(2), " Commitm&ents");
    EXPECT_TRUE(view->tabContacts->isTabVisible(2));
    view->setCurrentPanel(Contacts::CommitmentsPanel);
    ASSERT_NE(view->commitments(), nullptr);
    // The panel hands the contact to the list once. Coming back from History calls CheckStatus
    // alone, which leaves `shown` at one entry and raises `checks` to 1.
    EXPECT_EQ(commitments->shown, QList<int>{id});
    view->setCurrentPanel(Contacts::HistoryPanel);
    view->setCurrentPanel(Contacts::CommitmentsPanel);
    EXPECT_EQ(commitments->shown, QList<int>{id}) << "shown again, the list only checks the schedule stamp";
    EXPECT_EQ(commitments->checks, 1);
    view->tbNew();
    EXPECT_GE(commitments->clears, 1) << "a new contact empties the list";
}

TEST_P(ContactsViewTest, TheViewTellsTheContactItShowsOnceStored)
{
    makeView();
    EXPECT_FALSE(view->currentRecord().has_value()) << "nothing loaded";
    const int id = addContact(db(), "Ann Smith");
    view->Find(id, false, std::nullopt, false, 0);
    // The record is told only when the contact has a row: the optional is empty before anything is
    // loaded, and empty again for a new contact that still has no id.
    const std::optional<shell::ShownRecord> shown = view->currentRecord();
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(int(shown->kind), int(RecordKind::Contact));
    EXPECT_EQ(shown->id, id);
    view->tbNew();
    EXPECT_FALSE(view->currentRecord().has_value()) << "a new contact not saved yet";
}

TEST_P(ContactsViewTest, TheCommitmentsCaptionNamesANewCommitmentAtOnce)
{
    access.rights.insert(rightIndex(Right::PlannerAndScheduling));
    struct Case {
        const char* name;
        bool fromTheList;  // else saved elsewhere, and the view is activated again
    };
    const Case cases[] = {{"added from the panel's list", true}, {"added elsewhere, the view activated again", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeView();
        const int id = addContact(db(), QString::fromLatin1(c.name));
        view->Find(id, false, std::nullopt, false, 0);
        view->setCurrentPanel(Contacts::CommitmentsPanel);
        ASSERT_NE(commitments, nullptr);
        // The view sets this callback on the list it receives. A list that changes its rows has to
        // call it, since the view has no other immediate sign of the change.
        ASSERT_TRUE(commitments->commitmentsChanged) << "the view listens for changes of the list";
        // The commitments panel is hidden again before the row is written, so the caption has to
        // follow without the panel being shown.
        view->setCurrentPanel(Contacts::FilesPanel);
        EXPECT_EQ(view->tabContacts->tabText(2), " Commitm&ents") << "no commitment yet";
        db().Execute("INSERT INTO reminder (userid, client_id, theText, StartD, IsTask, IsRecurring, isphase, status) "
                     "VALUES (5, ?, 'Call', ?, ?, ?, 0, 0)",
                     {id, QDateTime(QDate(2026, 12, 20), QTime(0, 0)), true, false});
        if (c.fromTheList) {
            // Calling the callback stands for the list saving a commitment. The other branch has
            // only the Schedule stamp to go by, which the view compares when it is activated.
            commitments->commitmentsChanged();
        } else {
            stamps->SetDataChanged(ChangeKind::Schedule);
            view->tbActivate();
        }
        // The date is formatted with the same locale call for the comparison, so the test does not
        // depend on the machine's language.
        EXPECT_EQ(view->tabContacts->tabText(2),
                  " Commitm&ents " + QLocale().toString(QDate(2026, 12, 20), QLocale::ShortFormat));
    }
}

TEST_P(ContactsViewTest, ARenamedPersonTypeShowsOnTheContactAtOnce)
{
    access.rights.insert(rightIndex(Right::ModifySetupConfiguration));
    // The cache asks for the set-up right through this callback, and that lets the box offer and
    // run "Edit Choices...".
    choices->setRightsCheck([this](Right right) { return access.rights.contains(rightIndex(right)); });
    makeView();
    const int id = addContact(db(), "Ann Smith");
    db().Execute("UPDATE clients SET PersType = 'Prospect' WHERE id = ?", {id});
    view->Find(id, false, std::nullopt, false, 0);
    ASSERT_EQ(view->cmbPersonType->currentText(), "Prospect");
    const int edit = view->cmbPersonType->findText("Edit Choices...");
    ASSERT_GE(edit, 0);
    // Prepared before the entry is chosen, because the editor is modal and blocks the call that
    // opens it. The lambda renames the entry and closes the dialog from inside.
    whenModal<shell::frmChoices>([](shell::frmChoices* editor) {
        editor->lstCodes->setCurrentItem(editor->lstCodes->findItems("Prospect", Qt::MatchExactly).value(0));
        EXPECT_TRUE(editor->editEntry("Prospective Client"));
        // Rejecting only closes the editor; the rename was already carried out by editEntry, as
        // the stored type at the end shows.
        editor->reject();
    });
    view->cmbPersonType->setCurrentIndex(edit);
    // QComboBox emits activated for a user's choice and not for setCurrentIndex, so the signal is
    // sent by hand to start the view's command.
    emit view->cmbPersonType->activated(edit);
    EXPECT_EQ(view->cmbPersonType->currentText(), "Prospective Client");
    EXPECT_FALSE(view->hasUnsavedChanges()) << "nothing to save: the contact was read again";
    // No save was made in this test. The rename itself rewrote PersType on the contact's row.
    EXPECT_EQ(stored(id, "PersType").toString(), "Prospective Client");
}

// Renamed from the system set-up while the contact is shown: back in the
// view, a contact without edits shows its type under the new name, not
// "Unspecified" as if it had none.
TEST_P(ContactsViewTest, APersonTypeRenamedElsewhereShowsOnTheContactWhenTheViewIsActivated)
{
    makeView();
    const int id = addContact(db(), "Ann Smith");
    db().Execute("UPDATE clients SET PersType = 'Prospect' WHERE id = ?", {id});
    view->Find(id, false, std::nullopt, false, 0);
    ASSERT_EQ(view->cmbPersonType->currentText(), "Prospect");
    // The code has to be fetched while the entry still has its old text; the assertion after it
    // makes sure that an entry was found.
    const int code = db().scalar("SELECT idx FROM choices WHERE tag = 'persontypes' AND Descrpn = 'Prospect'").toInt();
    ASSERT_GT(code, 0);
    shell::RenameChoice(db(), "persontypes", code, "Prospective Client", 0);
    choices->LoadChoices("persontypes", true);
    // The rename went past the view, so this stamp is its only sign. It is set before tbActivate,
    // where the view looks for changes.
    stamps->SetDataChanged(ChangeKind::Setup);
    view->tbActivate();
    EXPECT_EQ(view->cmbPersonType->currentText(), "Prospective Client");
    // Taking over the new name must not count as the user's edit; otherwise leaving the contact
    // would ask "Save?".
    EXPECT_FALSE(view->hasUnsavedChanges());
    EXPECT_EQ(stored(id, "PersType").toString(), "Prospective Client");
}

// The default type of a new contact is kept by its text. Renamed in the
// system set-up while the view is open, a new contact gets the type under its
// new name, an entry of the list, not the old text the list no longer has.
TEST_P(ContactsViewTest, ANewContactGetsTheDefaultPersonTypeUnderItsNewName)
{
    makeView();
    // Starting a new contact before the rename shows that the default is "Prospect" and has
    // already been used once by this view. The helper at the end starts another one after the
    // rename.
    view->tbNew();
    ASSERT_EQ(view->cmbPersonType->currentText(), "Prospect") << "the user's default";
    renameProspect("Prospective Client");
    // Activation with the Setup stamp is where the view exchanges its remembered default text for
    // the entry's new one.
    stamps->SetDataChanged(ChangeKind::Setup);
    view->tbActivate();
    expectNewContactOfType("Prospective Client");
}

// A type renamed in the set-up is no change by another user: a contact with
// edits of its own takes the new name and is saved without "Changes Detected".
TEST_P(ContactsViewTest, AContactWithEditsIsSavedWithoutAQuestionAfterItsTypeWasRenamed)
{
    makeView();
    const int id = addContact(db(), "Ann Smith");
    db().Execute("UPDATE clients SET PersType = 'Prospect' WHERE id = ?", {id});
    view->Find(id, false, std::nullopt, false, 0);
    // The edit comes before the rename, so the view cannot simply load the contact again; it has
    // to take the new type and keep "Acme".
    typeInto(view->txtField[0], "Acme");
    ASSERT_TRUE(view->hasUnsavedChanges());
    const int code = db().scalar("SELECT idx FROM choices WHERE tag = 'persontypes' AND Descrpn = 'Prospect'").toInt();
    // This also rewrites PersType on the row being edited. The save then meets a row that differs
    // from the one it loaded, which without further care looks like another user's change.
    shell::RenameChoice(db(), "persontypes", code, "Prospective Client", 0);
    choices->LoadChoices("persontypes", true);
    stamps->SetDataChanged(ChangeKind::Setup);
    view->tbActivate();
    EXPECT_EQ(view->cmbPersonType->currentText(), "Prospective Client");
    EXPECT_TRUE(view->hasUnsavedChanges()) << "her edit stays";
    messages.clear();
    EXPECT_TRUE(view->tbSave(false));
    EXPECT_TRUE(messages.titles().isEmpty()) << messages.titles().join("; ").toStdString();
    EXPECT_EQ(stored(id, "Field1").toString(), "Acme");
    EXPECT_EQ(stored(id, "PersType").toString(), "Prospective Client");
}

// A type deleted from the list stores "Unspecified" on the contacts that
// had it, the one shown too: the user's own change, so the contact's next
// save asks nothing, keeps what she typed and does not write the deleted
// type back, in the view's own "Edit Choices..." as from the set-up, with
// edits made before the delete or after it.
TEST_P(ContactsViewTest, APersonTypeDeletedWhileTheContactIsShownIsNoOtherUsersChange)
{
    access.rights.insert(rightIndex(Right::ModifySetupConfiguration));
    choices->setRightsCheck([this](Right right) { return access.rights.contains(rightIndex(right)); });
    // The four rounds cross two questions: whether the edit comes before or after the deletion,
    // and whether the type is deleted in the view's own editor or in the set-up.
    const struct {
        const char* name;
        bool editFirst;
        bool fromSetup;
    } cases[] = {
        {"own editor, edit after", false, false},
        {"own editor, edit before", true, false},
        {"set-up, edit after", false, true},
        {"set-up, edit before", true, true},
    };
    // Counts up by one each round, so the rounds use "Supplier 40" to "Supplier 43" and no type or
    // code is met twice.
    int code = 40;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString type = QStringLiteral("Supplier %1").arg(code);
        db().Execute("INSERT INTO choices (tag, Descrpn, idx, Map) VALUES ('persontypes', ?, ?, 0)", {type, code});
        choices->LoadChoices("persontypes", true);
        // Made after the list was loaded, so the new type is among the entries of the box.
        makeView();
        const int id = addContact(db(), QStringLiteral("Ann Smith %1").arg(code));
        db().Execute("UPDATE clients SET PersType = ? WHERE id = ?", {type, id});
        view->Find(id, false, std::nullopt, false, 0);
        ASSERT_EQ(view->cmbPersonType->currentText(), type);
        if (c.editFirst)
            typeInto(view->txtField[0], "Acme");
        messages.clear();
        if (c.fromSetup) {
            shell::DeleteChoice(db(), "persontypes", code, type);
            choices->LoadChoices("persontypes", true);
            stamps->SetDataChanged(ChangeKind::Setup);
            // The view did not take part in this deletion and learns of it here. In the other
            // branch its own editor makes the change, and no activation is needed.
            view->tbActivate();
        } else {
            messages.answer(vbYes);
            EXPECT_TRUE(deleteInOwnCodeListEditor(view->cmbPersonType, type));
        }
        // The deletion stored "Unspecified" on the contact's row, and the box has to show the
        // same, even with an edit pending.
        EXPECT_EQ(view->cmbPersonType->currentText(), "Unspecified");
        if (!c.editFirst)
            typeInto(view->txtField[0], "Acme");
        // Messages of the deletion are dropped, so what is checked next comes from the save alone.
        messages.clear();
        EXPECT_TRUE(view->tbSave(false));
        EXPECT_TRUE(messages.titles().isEmpty()) << messages.titles().join("; ").toStdString();
        EXPECT_EQ(stored(id, "Field1").toString(), "Acme");
        EXPECT_EQ(stored(id, "PersType").toString(), "Unspecified");
        ++code;
    }
}

// A type chosen on a contact and deleted from the list at another
// workstation before the save would be saved as a type no list holds: the
// save refuses it in words and the box shows "Unspecified", which the next
// save stores, as the delete stored it on every contact of the type.
TEST_P(ContactsViewTest, APersonTypeChosenAndDeletedElsewhereBeforeTheSaveIsRefusedInWords)
{
    const QString type = QStringLiteral("Supplier 60");
    db().Execute("INSERT INTO choices (tag, Descrpn, idx, Map) VALUES ('persontypes', ?, 60, 0)", {type});
    choices->LoadChoices("persontypes", true);
    makeView();
    const int id = addContact(db(), QStringLiteral("Ann Smith"));
    view->Find(id, false, std::nullopt, false, 0);
    ASSERT_EQ(view->cmbPersonType->currentText(), "Prospect");
    const int row = view->cmbPersonType->findText(type);
    ASSERT_GE(row, 0);
    // Chosen but not saved: the row still says "Prospect", so the deletion below finds no contact
    // with this type to change.
    view->cmbPersonType->setCurrentIndex(row);
    emit view->cmbPersonType->activated(row);
    ASSERT_TRUE(view->changed());
    // Neither the cache is loaded nor a stamp set, just as when another workstation deletes the
    // entry. The save has to check the list in the database, because the box still offers the
    // type.
    shell::DeleteChoice(db(), "persontypes", 60, type);

    messages.clear();
    EXPECT_FALSE(view->tbSave(false));
    EXPECT_EQ(messages.texts(), QStringList{"Supplier 60 is no longer in the Person Types list. Choose another."});
    EXPECT_EQ(view->cmbPersonType->currentText(), "Unspecified");
    // The refused type leaves the box too, so it cannot be chosen again.
    EXPECT_EQ(view->cmbPersonType->findText(type), -1);
    EXPECT_EQ(stored(id, "PersType").toString(), "Prospect") << "nothing written";

    messages.clear();
    // The second save takes "Unspecified", now shown in the box, as the user's answer and writes
    // it without a word.
    EXPECT_TRUE(view->tbSave(false));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join("; ").toStdString();
    EXPECT_EQ(stored(id, "PersType").toString(), "Unspecified");
}

// A user who never chose a default type gets the built-in "Prospect". After
// the entry's rename a Contacts window opened now starts a new contact with
// the type under its new name, one the list has.
TEST_P(ContactsViewTest, ANewWindowStartsANewContactWithTheBuiltInTypeUnderItsNewName)
{
    // A local of this test that hides the fixture's member of the same name. adjustServices uses
    // it by reference, and makeView runs while it still exists.
    shell::SessionDefaults session;
    session.LoadDefaults(*options);
    // Called while the list still has "Prospect"; the call after the rename then has to arrive at
    // the new text of the same entry.
    session.followPersonTypes(*choices);
    adjustServices = [&session](ContactsServices& services) { services.defaults.personType = session.PersonType; };
    renameProspect("Prospective Client");
    // What the session does once the person types were edited.
    session.followPersonTypes(*choices);
    makeView();
    expectNewContactOfType("Prospective Client");
    // Following the rename must not turn the built-in default into a stored choice of the user, so
    // the options table stays without one.
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM options WHERE value10 IS NOT NULL").toInt(), 0) << "no row written";
}

TEST_P(ContactsViewTest, HistoryWrittenFromTheCommitmentsRefreshesTheHistoryPanel)
{
    access.rights.insert(rightIndex(Right::PlannerAndScheduling));
    makeView();
    const int id = addContact(db(), "Ann Smith");
    view->Find(id, false, std::nullopt, false, 0);
    // The history panel is made and read first, with no rows. Only then does the commitments panel
    // come to the front, so the change below reaches a grid that is already filled and hidden.
    view->setCurrentPanel(Contacts::HistoryPanel);
    ASSERT_NE(view->ContactHistory1, nullptr);
    EXPECT_EQ(view->ContactHistory1->nNumFound(), 0);
    view->setCurrentPanel(Contacts::CommitmentsPanel);
    ASSERT_NE(commitments, nullptr);
    ASSERT_TRUE(commitments->historyChanged) << "the view listens for history made by the list";
    // What "Change to History" of the list does: a history row, the history stamp, then the event.
    db().Execute("INSERT INTO history (client_id, theText, type, theDay, userid) VALUES (?, 'from a call', 1, ?, 5)",
                 {id, QDateTime(QDate(2026, 5, 1), QTime(0, 0))});
    // The stamp goes before the callback, in the order the list keeps, so that the view sees a
    // newer stamp when it is told.
    stamps->SetDataChanged(ChangeKind::ContactHistory);
    commitments->historyChanged();
    EXPECT_EQ(view->ContactHistory1->nNumFound(), 1) << "the history panel is read again at once";
}

TEST_P(ContactsViewTest, WithoutThePlannerRightTheCommitmentsTabIsHidden)
{
    const int id = addContact(db(), "Ann Smith");
    view->Find(id, false, std::nullopt, false, 0);
    // The fixture grants rights 10 to 21 only, so the planner right is missing without further
    // steps.
    EXPECT_FALSE(view->tabContacts->isTabVisible(2));
    // Asking for the panel from code goes round the hidden tab. It may leave the list unmade or
    // made and empty, and the check below allows for both.
    view->setCurrentPanel(Contacts::CommitmentsPanel);
    EXPECT_TRUE(!commitments || commitments->shown.isEmpty()) << "nothing is listed";
}

} // namespace

TEST_P(ContactsViewTest, TheReportsMenuRunsAReportForTheShownContact)
{
    const int id = addContact(db(), "Ann Smith", 5, "Client");
    view->Find(id, false, std::nullopt, false, 0);
    QWidget host;
    shell::ReportMenus menus = shell::ReportMenus::make(&host);
    view->GoReportsMenu(menus);
    EXPECT_TRUE(menus.mnReports->menuAction()->isVisible());
    // Stands in for the main window: the chosen item's data is handed to the view as the report's
    // key.
    QObject::connect(menus.mnReports, &QMenu::triggered, [this](QAction* a) { view->tbReport(a->data().toString()); });

    // Item 0 was filled by the fixture with report 41, which runs at once for the contact. The
    // second item leads to the selection, recorded as "select for".
    menus.mnShowReports[0]->trigger();
    menus.moreReports->trigger();
    EXPECT_EQ(reportRuns, (QStringList{QStringLiteral("41 for %1 Ann Smith").arg(id),
                                       QStringLiteral("select for %1 Ann Smith").arg(id)}));
    QStringList names;
    QList<int> ids;
    // After a command from the Reports menu the view answers with the shown contact as its one
    // item.
    EXPECT_EQ(view->GetReportIDs(names, ids), 1);
    EXPECT_EQ(ids, QList<int>{id});
}

namespace {

/// Clicks a row of the related-files list as a user does (with `modifiers` to add to the selection).
void clickFile(Contacts& view, int row, Qt::KeyboardModifiers modifiers = {})
{
    QTreeWidgetItem* item = view.lstFiles->topLevelItem(row);
    ASSERT_NE(item, nullptr) << "row " << row;
    // The click position is in viewport coordinates, so the row has to be scrolled into sight
    // first; a rectangle outside the viewport would receive no click.
    view.lstFiles->scrollToItem(item);
    QTest::mouseClick(view.lstFiles->viewport(), Qt::LeftButton, modifiers,
                      view.lstFiles->visualItemRect(item).center());
}

/// A short letter written at `path`, for a history entry's attachment.
QString writeLetter(const QString& path)
{
    QFile letter(path);
    EXPECT_TRUE(letter.open(QIODevice::WriteOnly)) << path.toStdString();
    letter.write("Dear Ann");
    return letter.fileName();
}

QStringList fileLines(const Contacts& view)
{
    // Turns the list into text for comparing. Bold rows are headings and start with "# "; the
    // others join their three columns with "|", as in "P-1|Client|Estate plan".
    QStringList lines;
    for (int i = 0; i < view.lstFiles->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = view.lstFiles->topLevelItem(i);
        lines << (item->font(0).bold() ? QStringLiteral("# ") + item->text(0)
                                       : item->text(0) + u'|' + item->text(1) + u'|' + item->text(2));
    }
    return lines;
}

} // namespace

TEST_P(ContactsViewTest, TheFilesPanelListsAndOpensTheRelatedFiles)
{
    // The fixture's rights begin at 10; these three are added for the account and project rows.
    access.rights += {1, 2, 3};
    const int ann = addContact(db(), "Ann Smith");
    const int bob = addContact(db(), "Bob Jones");
    const int account = addFile(db(), 2, "A-1", ann, "Retirement");
    const int project = addFile(db(), 1, "P-1", ann, "Estate plan");
    relateToContact(db(), ann, bob, 1, QStringLiteral("brother"));
    // Watches the list's model from before it is filled and aborts the test as soon as rows are
    // inserted or removed inconsistently.
    QAbstractItemModelTester tester(view->lstFiles->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    view->Find(ann, false, std::nullopt, false, 0);

    // The row numbers used below come from this order: 0, 2 and 4 are headings, 1 is the account,
    // 3 the project and 5 Bob. A-1 and P-1 read "Client" without a relation row because Ann owns
    // them; Bob's code 1 has no entry in the choices, so it reads "Unspecified".
    EXPECT_EQ(fileLines(*view), (QStringList{"# Account(s)", "A-1|Client|Retirement", "# Project(s)",
                                             "P-1|Client|Estate plan", "# Contacts", "Bob Jones|Unspecified|brother"}));
    EXPECT_EQ(view->cmdEdit->text(), "Go To");
    EXPECT_TRUE(view->cmdEdit->isEnabled()) << "the first file starts selected";

    clickFile(*view, 3);
    EXPECT_TRUE(view->cmdEdit->isEnabled());
    EXPECT_TRUE(view->cmdRemove->isEnabled()) << "reports of one kind";
    QTest::mouseClick(view->cmdEdit, Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].kind, ViewKind::Projects);
    // The request carries the project's id, so the right file opens and not merely the right kind
    // of window.
    EXPECT_EQ(opened[0].goToId, project);

    // Control adds the account to the selected project. Go To needs a single file, and a report
    // run needs files of one kind, so all three buttons go off.
    clickFile(*view, 1, Qt::ControlModifier);
    EXPECT_FALSE(view->cmdEdit->isEnabled()) << "two files";
    EXPECT_FALSE(view->cmdRemove->isEnabled()) << "a project and an account";
    EXPECT_FALSE(view->cmdSelectReports->isEnabled());

    clickFile(*view, 0);
    EXPECT_FALSE(view->cmdEdit->isEnabled()) << "a heading";
    EXPECT_FALSE(view->cmdRemove->isEnabled());

    clickFile(*view, 1);
    QTest::mouseClick(view->cmdRemove, Qt::LeftButton);
    QTest::mouseClick(view->cmdSelectReports, Qt::LeftButton);
    // The two buttons take the same selected file: one runs the default report, the other opens
    // the report selection.
    EXPECT_EQ(reportRuns, (QStringList{"default A-1", "select A-1"}));
    // The selection asks the view for its items: the files after "..", the contact after the Reports menu.
    QStringList names;
    QList<int> ids;
    EXPECT_EQ(view->GetReportIDs(names, ids), 1);
    EXPECT_EQ(names, QStringList{"A-1"});
    // An empty key opens the selection from the Reports menu, and from then on the view answers
    // with the contact instead of the files.
    view->tbReport(QString());
    view->GetReportIDs(names, ids);
    EXPECT_EQ(ids, QList<int>{ann});
    EXPECT_EQ(opened.size(), 1) << "no Go To meanwhile, account " << account;

    // A related contact opens in this view.
    clickFile(*view, 5);
    QTreeWidgetItem* bobRow = view->lstFiles->topLevelItem(5);
    QTest::mouseDClick(view->lstFiles->viewport(), Qt::LeftButton, {}, view->lstFiles->visualItemRect(bobRow).center());
    EXPECT_EQ(view->client().ID, bob);
    EXPECT_EQ(view->caption(), "Contact - Bob Jones");
    EXPECT_TRUE(fileLines(*view).isEmpty()) << "Bob's own list: the relation is Ann's";
}

TEST_P(ContactsViewTest, ASecondClickWhileTheCommandRunsDoesNothing)
{
    access.rights += {1, 2, 3};
    const int ann = addContact(db(), "Ann Smith");
    addFile(db(), 1, "P-1", ann);
    view->Find(ann, false, std::nullopt, false, 0);
    clickFile(*view, 1);
    // Runs inside openWindow, that is, while the first click's command is still at work, and
    // clicks the same button again. A nested command would add a second request.
    onOpen = [this] { view->cmdEdit->click(); };
    view->cmdEdit->click();
    EXPECT_EQ(opened.size(), 1);
    // Taken out before the next click, which has to go through as an ordinary one and bring the
    // count to 2.
    onOpen = nullptr;
    view->cmdEdit->click();
    EXPECT_EQ(opened.size(), 2) << "the button works again once the command ended";
}

TEST_P(ContactsViewTest, TheTabCaptionsCarryTheLastAndNextDates)
{
    access.rights.insert(rightIndex(Right::PlannerAndScheduling));
    makeView();
    const int id = addContact(db(), "Ann Smith");
    view->Find(id, false, std::nullopt, false, 0);
    // Without entries the caption is the plain word, with no blank or date behind it.
    EXPECT_EQ(view->tabContacts->tabText(1), "&History");
    // Both rows are written after the contact was shown, so GoToContact loads it again. The
    // history's date is the last contact, 5 March, and the open reminder's is the next one, 9
    // March.
    db().Execute("INSERT INTO history (client_id, theDay) VALUES (?, ?)", {id, QDateTime(QDate(2026, 3, 5), QTime(0, 0))});
    db().Execute("INSERT INTO reminder (client_id, StartD, status) VALUES (?, ?, 0)",
                 {id, QDateTime(QDate(2026, 3, 9), QTime(0, 0))});
    view->GoToContact(id);
    const QLocale locale;
    EXPECT_EQ(view->tabContacts->tabText(1), "&History " + locale.toString(QDate(2026, 3, 5), QLocale::ShortFormat));
    EXPECT_EQ(view->tabContacts->tabText(2), " Commitm&ents " + locale.toString(QDate(2026, 3, 9), QLocale::ShortFormat));
}

TEST_P(ContactsViewTest, ATabsContentIsMadeOnceWhenFirstShown)
{
    const int id = addContact(db(), "Ann Smith");
    view->Find(id, false, std::nullopt, false, 0);
    // Loading a contact makes none of the panels' contents; each waits for its tab to be shown.
    EXPECT_EQ(view->ContactHistory1, nullptr);
    EXPECT_EQ(view->UDF1, nullptr);
    EXPECT_EQ(view->UDF2, nullptr);
    // Two rounds, because a content made again on the second visit would show as a second child
    // with the same object name.
    for (int round = 0; round < 2; ++round) {
        view->setCurrentPanel(Contacts::HistoryPanel);
        view->setCurrentPanel(Contacts::PersonalPanel);
        view->setCurrentPanel(Contacts::FilesPanel);
    }
    EXPECT_EQ(view->findChildren<controls::genGrid*>(QStringLiteral("ContactHistory1")).size(), 1);
    EXPECT_EQ(view->findChildren<controls::UDF*>(QStringLiteral("UDF1")).size(), 1);
    EXPECT_EQ(view->UDF2, nullptr) << "never shown";
    // The snapshot shows both user-field grids at once, so it makes the missing one. It has to
    // take over the grid and the history already there, which the counts below confirm.
    view->SwitchView(true);
    view->SwitchView(false);
    EXPECT_EQ(view->findChildren<controls::genGrid*>(QStringLiteral("ContactHistory1")).size(), 1);
    EXPECT_EQ(view->findChildren<controls::UDF*>().size(), 2) << "the snapshot made the second user-field grid";
}

// Each snapshot window's title but the related files' takes the keyboard
// into the window: the history and the user fields are grids whose rows
// take the keys.
TEST_P(ContactsViewTest, TheSnapshotsTitlesKeysReachTheirWindows)
{
    view->Find(addContact(db(), "Ann Smith"), false, std::nullopt, false, 0);
    // The snapshot makes all its contents together, so the history and both user-field grids exist
    // without any tab having been shown.
    view->SwitchView(true);
    QApplication::processEvents();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    ASSERT_NE(view->ContactHistory1, nullptr);
    ASSERT_NE(view->UDF1, nullptr);
    ASSERT_NE(view->UDF2, nullptr);
    // One key for each title that leads into its window; the row for Alt+F relies on the caption
    // checked right below.
    const struct {
        Qt::Key key;
        QWidget* window;
    } cases[] = {
        {Qt::Key_H, view->ContactHistory1},
        {Qt::Key_M, view->txtComments},
        {Qt::Key_P, view->UDF1},
        {Qt::Key_F, view->UDF2},
    };
    EXPECT_EQ(view->lblWindow[1]->text(), "&Financial User Fields");
    for (const auto& c : cases) {
        QTest::keyClick(view->focusWidget() ? view->focusWidget() : view.get(), c.key, Qt::AltModifier);
        QWidget* focused = view->focusWidget();
        // A grid hands the focus on to a child, so a focused widget inside the window counts as
        // having reached it.
        EXPECT_TRUE(focused && (focused == c.window || c.window->isAncestorOf(focused)))
            << QKeySequence(c.key | Qt::AltModifier).toString().toStdString() << ": "
            << (focused ? focused->metaObject()->className() : "nothing");
    }
}

// Tab goes through the snapshot's windows in their order, into the rows of
// the grids, and on out of the comments (the box took the key as a tab).
TEST_P(ContactsViewTest, TabGoesThroughTheSnapshotsWindowsInTheirOrder)
{
    view->Find(addContact(db(), "Ann Smith"), false, std::nullopt, false, 0);
    view->SwitchView(true);
    QApplication::processEvents();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    // Listed in the expected Tab order. windowOf looks a focused widget up here, taking a child of
    // a window as the window itself.
    const QList<QPair<QWidget*, QString>> windows{{view->UDF1, "personal"},     {view->UDF2, "financial"},
                                                  {view->lstFiles, "files"},    {view->txtComments, "comments"},
                                                  {view->ContactHistory1, "history"}};
    const auto windowOf = [&](QWidget* focused) {
        for (const auto& [window, name] : windows)
            if (window && focused && (window == focused || window->isAncestorOf(focused)))
                return name;
        return QStringLiteral("elsewhere");
    };
    // The text is put in before tabbing, so a Tab typed into the comments would change it and show
    // at the end.
    view->txtComments->setPlainText(QStringLiteral("A comment"));
    QTest::keyClick(view->focusWidget() ? view->focusWidget() : view.get(), Qt::Key_P, Qt::AltModifier);
    QStringList visited{windowOf(view->focusWidget())};
    // Four Tabs from the first window visit the other four, so each window takes exactly one stop
    // and its rows or cells add none.
    for (int step = 0; step < 4; ++step) {
        QTest::keyClick(view->focusWidget(), Qt::Key_Tab);
        visited << windowOf(view->focusWidget());
    }
    EXPECT_EQ(visited, (QStringList{"personal", "financial", "files", "comments", "history"}));
    EXPECT_EQ(view->txtComments->toPlainText(), "A comment") << "Tab typed nothing into the comments";
}

TEST_P(ContactsViewTest, TheSnapshotShowsSixWindowsAndExpandsOne)
{
    // The round without the planner right comes first, because the right is only ever added here.
    // It decides whether the sixth window, the commitments, is offered.
    for (const bool planner : {false, true}) {
        SCOPED_TRACE(planner ? "planner" : "no planner");
        if (planner)
            access.rights.insert(rightIndex(Right::PlannerAndScheduling));
        makeView();
        const int id = addContact(db(), "Ann Smith");
        view->Find(id, false, std::nullopt, false, 0);
        view->SwitchView(true);
        QApplication::processEvents();
        EXPECT_FALSE(view->tabContacts->isVisible());
        EXPECT_FALSE(view->cmdNew->isVisible());
        for (int w = 0; w < 5; ++w)
            EXPECT_TRUE(view->lblWindow[size_t(w)]->isVisible()) << "window " << w;
        EXPECT_EQ(view->lblWindow[5]->isVisible(), planner);
        ASSERT_NE(view->ContactHistory1, nullptr);
        ASSERT_NE(view->UDF2, nullptr);
        EXPECT_TRUE(view->ContactHistory1->isVisible());
        EXPECT_TRUE(view->cmdRemove->isVisible()) << "the files' reports button";
        // No two windows overlap.
        const QList<QWidget*> windows{view->UDF1, view->UDF2, view->lstFiles, view->txtComments, view->ContactHistory1};
        // Compares each pair once, ten pairs for five windows. Their geometries can be compared
        // directly as long as they share a parent.
        for (int a = 0; a < windows.size(); ++a)
            for (int b = a + 1; b < windows.size(); ++b)
                EXPECT_FALSE(windows[a]->geometry().intersects(windows[b]->geometry())) << a << " and " << b;

        // Kept to prove that expanding really gives the history more room and does not just hide
        // the other windows.
        const int narrow = view->ContactHistory1->width();
        QTest::mouseClick(view->cmdExpand[4], Qt::LeftButton);
        EXPECT_EQ(view->expandedWindow(), 4);
        EXPECT_FALSE(view->lblWindow[0]->isVisible());
        EXPECT_FALSE(view->lstFiles->isVisible());
        EXPECT_TRUE(view->ContactHistory1->isVisible());
        EXPECT_GT(view->ContactHistory1->width(), narrow);
        EXPECT_EQ(view->cmdExpand[4]->toolTip(), "Return to normal window view.");

        // The key goes to the table inside the grid, where the focus is when a user reads the
        // rows, so the grid must not swallow it.
        QTest::keyClick(view->ContactHistory1->view(), Qt::Key_Escape);
        EXPECT_EQ(view->expandedWindow(), -1) << "Esc returns";
        EXPECT_TRUE(view->lblWindow[0]->isVisible());
        EXPECT_TRUE(view->lstFiles->isVisible());
        // Returning has to bring back the windows that were there before, not simply all six:
        // without the right the commitments stay hidden.
        EXPECT_EQ(view->lblWindow[5]->isVisible(), planner);
        EXPECT_EQ(view->cmdExpand[4]->toolTip(), "Expand window for full view.");

        // Switching presentation while a window is expanded returns it first.
        view->ExpandWindow(2);
        view->SwitchView(false);
        EXPECT_EQ(view->expandedWindow(), -1);
        EXPECT_TRUE(view->tabContacts->isVisible());
        // The folder comes back with its files panel in front and with the New button, which the
        // snapshot hides.
        EXPECT_EQ(view->currentPanel(), int(Contacts::FilesPanel));
        EXPECT_TRUE(view->cmdNew->isVisible());
    }
}

TEST_P(ContactsViewTest, ThePresentationAndThePictureAreKeptPerUser)
{
    view.reset();  // closing it keeps its folder presentation
    // Written after the view was closed, since closing stores the folder presentation under the
    // same option. Option 14 holds 0 for the snapshot and 1 for the folder.
    options->SaveOption(14, QStringLiteral("Defaults"), 0);
    makeView();
    EXPECT_TRUE(view->isSnapShot());
    EXPECT_TRUE(view->showsPicture());
    view->Find(addContact(db(), "Ann Smith"), false, std::nullopt, false, 0);
    // This button of the snapshot takes the picture away; the view remembers that in option 13 as
    // 1.
    QTest::mouseClick(view->cmdAction[3], Qt::LeftButton);
    EXPECT_FALSE(view->showsPicture());
    EXPECT_FALSE(view->picImage->isVisible());
    view.reset();
    // A fresh store reads from the database, so the check covers what was really written and not
    // what the fixture's own store remembers.
    OptionsStore stored(db());
    stored.LoadOptions(5);
    EXPECT_EQ(stored.GetOption(14, QStringLiteral("Defaults")).toInt(), 0);
    EXPECT_EQ(stored.GetOption(13, QStringLiteral("Defaults")).toInt(), 1);

    // The fixture's store is loaded again as at a new logon, and the view made from it has to come
    // up without the picture.
    options->LoadOptions(5);
    makeView();
    EXPECT_TRUE(view->isSnapShot());
    EXPECT_FALSE(view->showsPicture());
    view->SwitchView(false);
    view.reset();
    stored.LoadOptions(5);
    EXPECT_EQ(stored.GetOption(14, QStringLiteral("Defaults")).toInt(), 1);
}

TEST_P(ContactsViewTest, AnySizeOfWindowIsLaidOut)
{
    const int id = addContact(db(), "Ann Smith");
    const struct {
        const char* name;
        bool snap;
        int expanded;
    } cases[] = {{"folder", false, -1}, {"snapshot", true, -1}, {"files expanded", true, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeView();
        view->Find(id, false, std::nullopt, false, 0);
        view->SwitchView(c.snap);
        if (c.expanded >= 0)
            view->ExpandWindow(c.expanded);
        EXPECT_EQ(view->minimumSize(), QSize(0, 0));
        // At 1 by 1 or 30 by 20 there is less room than the margins and buttons need, so sizes
        // found by subtraction could turn negative. The last size is a usable one, because the
        // list's width is checked after the loop.
        for (const QSize size : {QSize(30, 20), QSize(1, 1), QSize(1400, 900), QSize(500, 300)}) {
            view->resize(size);
            QApplication::processEvents();
            // A minimum size set by a layout would make the window larger than asked, and this
            // comparison would notice it.
            EXPECT_EQ(view->size(), size) << "no minimum size";
            QList<QWidget*> controls{view->txtName, view->txtAddress, view->tabContacts, view->lstFiles,
                                     view->txtComments, view->picImage, view->cmdNew, view->cmdRemove};
            for (QWidget* w : view->txtPhone)
                controls << w;
            for (QWidget* w : view->lblWindow)
                controls << w;
            // The snapshot windows are placed by the view itself; never at a negative size.
            for (QWidget* w : c.snap ? controls : QList<QWidget*>{})
                EXPECT_TRUE(w->width() >= 0 && w->height() >= 0)
                    << w->metaObject()->className() << " " << w->width() << " x " << w->height();
        }
        // Shows that the tiny sizes left no lasting trace: the list is again more than 100 wide at
        // 500 by 300.
        EXPECT_GT(view->lstFiles->width(), 100) << "a usable size lays the list out again";
    }
}

TEST_P(ContactsViewTest, HistoryEntriesAreMailed)
{
    QStringList launched;
    // Records the command line instead of starting a mail program. It uses a local list, so it is
    // taken out again at the end of the test.
    setMailProgramLauncher([&launched](const QString& program, const QStringList& args) {
        launched << program + u' ' + args.join(u' ');
        return true;
    });
    const int id = addContact(db(), "Ann Smith");
    const QString attachment = writeLetter(tempPath("letter.txt"));
    db().Execute("INSERT INTO history (client_id, theText, type, theDay, userid, attach) VALUES (?, 'call notes', 1, ?, 5, ?)",
                 {id, QDateTime(QDate(2026, 5, 1), QTime(0, 0)), attachment});
    view->Find(id, false, std::nullopt, false, 0);
    view->setCurrentPanel(Contacts::HistoryPanel);
    ASSERT_NE(view->ContactHistory1, nullptr);
    QTableView* table = view->ContactHistory1->view();
    // Selects the row by a click on one of its cells. The attachment button and the grid's
    // commands act on the selected row.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(0, 2)).center());
    EXPECT_TRUE(view->cmdAttach->isVisible());
    EXPECT_TRUE(view->cmdAttach->isEnabled()) << "the row has an attachment";
    EXPECT_TRUE(view->cmdEdit->isEnabled());

    view->ContactHistory1->runExtra2();
    ASSERT_EQ(opener.opened.size(), 1);
    // The entry's text becomes the body of a message without a recipient, with the blank encoded
    // as %20.
    EXPECT_EQ(opener.opened[0].toEncoded(), "mailto:?body=call%20notes");
    view->ContactHistory1->runExtra3();
    ASSERT_EQ(launched.size(), 1);
    // A mailto link carries no file in the standard form, so the attachment goes through the
    // desktop's mail command with the file's path as an argument.
    EXPECT_TRUE(launched[0].startsWith("xdg-email")) << launched[0].toStdString();
    EXPECT_TRUE(launched[0].contains(attachment)) << launched[0].toStdString();
    setMailProgramLauncher({});
}

// The history's menu offers Email Attachment for an entry with an attachment
// only, as it does Open Attachment, in the snapshot and the folder alike; an
// entry without one was offered it, and it said "File not found".
TEST_P(ContactsViewTest, EmailAttachmentIsOfferedForAnEntryWithOne)
{
    const int id = addContact(db(), "Ann Smith");
    // The later date belongs to the entry with the letter, so it is row 0 and the plain call is
    // row 1.
    db().Execute("INSERT INTO history (client_id, theText, type, theDay, userid, attach) VALUES (?, 'letter', 1, ?, 5, ?)",
                 {id, QDateTime(QDate(2026, 5, 2), QTime(0, 0)), writeLetter(tempPath("letter.txt"))});
    db().Execute("INSERT INTO history (client_id, theText, type, theDay, userid) VALUES (?, 'call', 1, ?, 5)",
                 {id, QDateTime(QDate(2026, 5, 1), QTime(0, 0))});
    for (const bool snapshot : {true, false}) {
        SCOPED_TRACE(snapshot ? "snapshot" : "folder");
        view->SwitchView(snapshot);
        view->Find(id, false, std::nullopt, false, 0);
        if (!snapshot)
            view->setCurrentPanel(Contacts::HistoryPanel);
        ASSERT_NE(view->ContactHistory1, nullptr);
        QTableView* table = view->ContactHistory1->view();
        // One menu serves the whole grid, so its items have to be switched each time another row
        // is selected.
        const QMenu* menu = view->ContactHistory1->popupMenu();
        auto* open = menu->findChild<QAction*>("mnExtra");
        auto* mail = menu->findChild<QAction*>("mnExtra3");
        ASSERT_TRUE(open && mail);
        ASSERT_EQ(view->ContactHistory1->model()->cellText(1, 5), "call");
        // The row without an attachment comes first, so the items have to go off and then on
        // again, and a state left over from the row before would be noticed.
        for (const int row : {1, 0}) {
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(row, 2)).center());
            EXPECT_EQ(mail->isEnabled(), row == 0) << "row " << row;
            EXPECT_EQ(open->isEnabled(), row == 0) << "row " << row;
        }
    }
}

TEST_P(ContactsViewTest, AChangedUserFieldDefinitionRebuildsTheMapsAndStamps)
{
    const int id = addContact(db(), "Ann Smith");
    view->Find(id, false, std::nullopt, false, 0);
    view->setCurrentPanel(Contacts::PersonalPanel);
    ASSERT_NE(view->UDF1, nullptr);
    // Read before the signal. The stamp has to differ afterwards, which is how other windows learn
    // that the definitions changed.
    const QVariant before = stamps->GetDataChanged(ChangeKind::ContactUserFields);
    // Sent by hand in place of the definition dialog; the view answers by having the maps rebuilt
    // once and setting the stamp.
    emit view->UDF1->Changed();
    EXPECT_EQ(mapRebuilds, 1);
    EXPECT_NE(stamps->GetDataChanged(ChangeKind::ContactUserFields), before);
    // The same button is called "Go To" on the files panel; its caption and state follow the panel
    // in front.
    EXPECT_EQ(view->cmdEdit->text(), "Properties");
    EXPECT_FALSE(view->cmdEdit->isEnabled()) << "no field selected";
}

TEST_P(ContactsViewTest, AUserFieldValueEditedInOneWindowShowsInTheContactsOtherWindow)
{
    db().Execute("INSERT INTO udfs (Parent, Col, Descrpn, Type, Decimals, Class, userid) "
                 "VALUES ('clntudf', 'udf1', 'Hobby', 0, 0, 1, 0)");
    // The definition was inserted directly, so the master has to load it before a grid can show
    // the field.
    master->LoadAllUDFs();
    const int id = addContact(db(), "Ann Smith");
    // Two windows of one contact, as Multiple Window View Mode shows them.
    auto other = std::make_unique<Contacts>(makeServices());
    other->resize(900, 600);
    ASSERT_TRUE(showActive(other.get()));
    other->tbLoad(0, {}, {});
    // The fixture's view comes last and is therefore the active window, the one the value is typed
    // into.
    for (Contacts* window : {other.get(), view.get()}) {
        ASSERT_TRUE(showActive(window));
        window->Find(id, false, std::nullopt, false, 0);
        window->setCurrentPanel(Contacts::PersonalPanel);
        ASSERT_NE(window->UDF1, nullptr);
        // TextMatrix counts the heading as row 0, so its row 1 is the model's row 0 used for the
        // click below. Column 2 is the field's name and column 3 its value.
        ASSERT_EQ(window->UDF1->gridUDF()->TextMatrix(1, 2), "Hobby");
    }

    FlexGrid* grid = view->UDF1->gridUDF();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 2)).center());
    ASSERT_TRUE(view->UDF1->txtEdit()->isVisible());
    QTest::keyClicks(view->UDF1->txtEdit()->field(), "Chess");
    // Tab leaves the value box, and that writes the value to the database at once, without a save
    // of the contact.
    QTest::keyClick(view->UDF1->txtEdit()->field(), Qt::Key_Tab);
    ASSERT_EQ(view->UDF1->gridUDF()->TextMatrix(1, 3), "Chess");
    ASSERT_FALSE(db().scalar("SELECT udf1 FROM clntudf WHERE id = ?", {id}).toString().isEmpty());
    EXPECT_EQ(other->UDF1->gridUDF()->TextMatrix(1, 3), "") << "not yet: the other window is not active";

    ASSERT_TRUE(showActive(other.get()));
    other->tbActivate();
    EXPECT_EQ(other->UDF1->gridUDF()->TextMatrix(1, 3), "Chess");
    // The window that wrote the value reads nothing again for its own edit.
    const QVariant own = stamps->GetDataChanged(ChangeKind::ContactUserFields);
    ASSERT_TRUE(showActive(view.get()));
    view->tbActivate();
    EXPECT_EQ(view->UDF1->gridUDF()->TextMatrix(1, 3), "Chess");
    EXPECT_EQ(stamps->GetDataChanged(ChangeKind::ContactUserFields), own);
    other.reset();
}

// Another owner chosen, the personal user fields shown are the new owner's
// at once, in either presentation and whether or not their tab is the one
// shown. The stored values of personal fields are the old owner's: under the
// new owner's field on the same column they show nothing and take nothing
// until the save, which empties them; shared fields keep theirs.
TEST_P(ContactsViewTest, ChoosingAnotherOwnerShowsThatOwnersPersonalFields)
{
    const auto restore = usersFiveAndSixReadNow();
    // The column udf2 is used twice, as Hobby for user 5 and as Pet for user 6, so a value stored
    // for Hobby could appear under Pet. Shared has userid 0 and belongs to everyone.
    db().Execute("INSERT INTO udfs (Parent, Col, Descrpn, Type, Decimals, Class, userid) VALUES "
                 "('clntudf', 'udf1', 'Shared', 0, 0, 1, 0), ('clntudf', 'udf2', 'Hobby', 0, 0, 2, 5), "
                 "('clntudf', 'udf2', 'Pet', 0, 0, 2, 6), ('clntudf', 'udf3', 'Colour', 0, 0, 2, 6)");
    master->LoadAllUDFs();
    const auto fieldsShown = [&] {
        QStringList shown;
        const FlexGrid& grid = *view->UDF1->gridUDF();
        // Starts at 1 to leave out the heading and gives lines such as "Hobby=Chess".
        for (int r = 1; r < grid.Rows(); ++r)
            shown << grid.TextMatrix(r, 2) + u'=' + grid.TextMatrix(r, 3);
        return shown;
    };
    const auto valueBoxShownFor = [&](const QString& field) {
        FlexGrid* grid = view->UDF1->gridUDF();
        for (int r = 1; r < grid->Rows(); ++r)
            if (grid->TextMatrix(r, 2) == field)
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                                  grid->visualRect(grid->model()->index(r - 1, 2)).center());
        // A field that takes no value shows no edit box after the click. The model's row is one
        // less than the grid's, because the heading is not part of the model.
        return view->UDF1->txtEdit()->isVisible();
    };
    const struct {
        const char* name;
        bool snapshot;
        bool tabShown;  // the personal tab is the one shown when the owner changes
    } cases[] = {{"folder, personal tab shown", false, true},
                 {"folder, personal tab chosen after", false, false},
                 {"snapshot", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int id = addContact(db(), "Ann Smith", 5, "Client");
        // Gives the shared field and user 5's own field a value, so that one has to survive the
        // change of owner and the other has to go.
        db().Execute("INSERT INTO clntudf (id, udf1, udf2) VALUES (?, 'Blue', 'Chess')", {id});
        makeView();
        view->SwitchView(c.snapshot);
        view->Find(id, false, std::nullopt, false, 0);
        view->setCurrentPanel(Contacts::PersonalPanel);
        ASSERT_NE(view->UDF1, nullptr);
        ASSERT_EQ(fieldsShown(), (QStringList{"Shared=Blue", "Hobby=Chess"}));
        if (!c.tabShown)
            view->setCurrentPanel(Contacts::FilesPanel);

        QComboBox* box = view->txtEmployee->cmbField();
        box->setFocus();
        // End chooses User 6, the last entry. The contact is not saved yet, so the database still
        // holds "Chess" for the old owner.
        QTest::keyClick(box, Qt::Key_End);
        ASSERT_EQ(box->currentText(), "User 6");
        if (!c.tabShown)
            view->setCurrentPanel(Contacts::PersonalPanel);
        // Pet and Colour replace Hobby at once, and Pet is empty although its column still holds
        // "Chess".
        EXPECT_EQ(fieldsShown(), (QStringList{"Shared=Blue", "Pet=", "Colour="})) << "before the save";
        EXPECT_FALSE(valueBoxShownFor("Pet")) << "a value typed would land on Hobby's";
        EXPECT_TRUE(valueBoxShownFor("Shared"));
        // Moves out of the value box opened by the check before, so that no field editor is open
        // during the save.
        view->txtName->setFocus();

        ASSERT_TRUE(view->tbSave(false));
        EXPECT_EQ(stored(id, "userid").toInt(), 6);
        EXPECT_EQ(fieldsShown(), (QStringList{"Shared=Blue", "Pet=", "Colour="})) << "after the save";
        // "Blue/" means that the save emptied udf2 and left udf1 alone. A NULL in udf2 would make
        // the whole joined text NULL, so the column holds an empty text.
        EXPECT_EQ(db().scalar("SELECT udf1 || '/' || udf2 FROM clntudf WHERE id = ?", {id}).toString(), "Blue/");
        EXPECT_TRUE(valueBoxShownFor("Pet")) << "the new owner's field takes values once saved";
    }
}

TEST_P(ContactsViewTest, ATitleTooWideForItsColumnShowsInATooltip)
{
    access.rights += {1, 2, 3};
    const int ann = addContact(db(), "Ann Smith");
    addFile(db(), 1, "P-1", ann, "Short");
    // 200 wide letters are more than the title column can show, while "Short" fits.
    addFile(db(), 1, "P-2", ann, QString(200, u'W'));
    view->Find(ann, false, std::nullopt, false, 0);
    const struct {
        const char* name;
        int row;
        QString tip;
    } cases[] = {{"fits", 1, {}}, {"too wide", 2, QString(200, u'W')}, {"a heading", 0, {}}};
    for (const auto& c : cases) {
        const QRect rect = view->lstFiles->visualItemRect(view->lstFiles->topLevelItem(c.row));
        QTest::mouseMove(view->lstFiles->viewport(), rect.center());
        // The event is also sent straight to the viewport, so the list gets a move over the row
        // even if the simulated pointer brings none.
        QMouseEvent move(QEvent::MouseMove, QPointF(rect.center()), view->lstFiles->viewport()->mapToGlobal(QPointF(rect.center())),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view->lstFiles->viewport(), &move);
        EXPECT_EQ(view->lstFiles->toolTip(), c.tip) << c.name;
    }
}

TEST_P(ContactsViewTest, TheRelationOfARelatedFileShowsWholeInBothPresentations)
{
    access.rights += {1, 2, 3};
    const int ann = addContact(db(), "Ann Smith");
    const int bob = addContact(db(), "Bob Jones");
    // Ann is related to a file of Bob's with a Null relation, which is shown as "Unspecified", the
    // text whose width is measured below.
    relateToFile(db(), ann, addFile(db(), 1, "P-7", bob, "Estate Review"), QVariant());
    view->resize(900, 600);
    view->show();
    view->Find(ann, false, std::nullopt, false, 0);
    ASSERT_EQ(view->lstFiles->topLevelItemCount(), 2);
    const QString relation = view->lstFiles->topLevelItem(1)->text(1);
    ASSERT_EQ(relation, "Unspecified");
    for (const bool snapshot : {true, false}) {
        view->SwitchView(snapshot);
        QApplication::processEvents();
        const int needs = view->lstFiles->fontMetrics().horizontalAdvance(relation);
        // Strictly wider than the text, since a cell also needs a little margin before it shows
        // its text without dots.
        EXPECT_GT(view->lstFiles->columnWidth(1), needs)
            << (snapshot ? "snapshot" : "folder") << ": the relation column is " << view->lstFiles->columnWidth(1)
            << " wide for a text of " << needs;
    }
}

// The name and relation of a related contact are fitted again when the
// list's width changes: fitted while the view was narrow, the name stayed
// cut ("Jessica Gonz...") after the view was made wide, as when the window
// goes from a child window of the multiple-window mode to the whole main
// window (hidden, resized, shown again).
TEST_P(ContactsViewTest, ARelatedContactsNameIsFittedAgainWhenTheListWidens)
{
    const int ann = addContact(db(), "Ann Smith");
    relateToContact(db(), ann, addContact(db(), "Jessica Gonzalez-Whitfield"), 1, "Household");
    // Gives relation code 1 a name, so the second column has a real text to fit as well.
    db().Execute("INSERT INTO choices (tag, Descrpn, idx) VALUES ('accountrelations', 'Joint Owner', 1)");
    view->SwitchView(true);
    // Narrow, wide, narrow: the columns have to grow with the list and also shrink again when it
    // does.
    for (const QSize size : {QSize(520, 420), QSize(1500, 900), QSize(520, 420)}) {
        SCOPED_TRACE(size.width());
        view->hide();
        view->resize(size);
        // The contact is loaded in the narrow rounds only. In the wide round nothing fills the
        // list, so the new widths can come only from the change of size.
        if (size.width() == 520)
            view->Find(ann, false, std::nullopt, false, 0);
        ASSERT_TRUE(showActive(view.get()));
        QApplication::processEvents();
        ASSERT_EQ(view->lstFiles->topLevelItemCount(), 2);
        const QTreeWidgetItem* related = view->lstFiles->topLevelItem(1);
        const int listWidth = view->lstFiles->viewport()->width();
        for (const int column : {0, 1}) {
            const int needs = view->lstFiles->fontMetrics().horizontalAdvance(related->text(column)) + 12;
            SCOPED_TRACE(related->text(column).toStdString());
            // A column needs its text and 12 for margins, but need not take more than a third of
            // the list. For a text needing 180 in a list 300 wide, 100 is enough.
            EXPECT_GE(view->lstFiles->columnWidth(column), std::min(needs, listWidth / 3))
                << "a list " << listWidth << " wide";
        }
        if (size.width() > 520) {
            EXPECT_GE(view->lstFiles->columnWidth(0),
                      view->lstFiles->fontMetrics().horizontalAdvance(related->text(0)))
                << "the name shows whole in the wide view";
        }
    }
}

TEST_P(ContactsViewTest, TheHistoryShowsWhatWasDoneInBothPresentations)
{
    const int id = addContact(db(), "Ann Smith");
    db().Execute("INSERT INTO history (client_id, theText, type, theDay, userid) VALUES (?, 'called', 1, ?, 5)",
                 {id, QDateTime(QDate(2026, 5, 1), QTime(0, 0))});
    view->Find(id, false, std::nullopt, false, 0);
    view->setCurrentPanel(Contacts::HistoryPanel);
    ASSERT_NE(view->ContactHistory1, nullptr);
    // Column 5 holds the entry's text. It has to be neither hidden nor squeezed to width 0, since
    // either would leave a row without what was done.
    const auto whatShown = [this] {
        QTableView* table = view->ContactHistory1->view();
        return !table->isColumnHidden(5) && table->columnWidth(5) > 0;
    };
    EXPECT_TRUE(whatShown()) << "the folder presentation shows the full grid";
    EXPECT_FALSE(view->ContactHistory1->view()->wordWrap()) << "one line a row, as the grid starts";
    view->SwitchView(true);
    // The snapshot condenses the grid to save room, and the folder has to undo that, or the full
    // grid would stay short after one switch.
    EXPECT_TRUE(view->ContactHistory1->Condensed());
    EXPECT_TRUE(whatShown()) << "condensed, the text stays";
    view->SwitchView(false);
    EXPECT_FALSE(view->ContactHistory1->Condensed());
    view->setCurrentPanel(Contacts::HistoryPanel);
    EXPECT_TRUE(whatShown());
}

// ---- menus, toolbar and commands -------------------------------------------------------------

namespace {

// A separator reads as "-", as the menu tables write it.
QStringList visibleTexts(const QList<QAction*>& items)
{
    QStringList texts;
    for (const QAction* a : items)
        if (a->isVisible())
            texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return texts;
}

QAction* buttonOf(const QToolBar& tb, const QString& key)
{
    for (QAction* a : tb.actions())
        if (a->data().toString() == key)
            return a;
    // Null when no action carries the key; callers assert on it or look for a key that the view's
    // toolbar is known to have.
    return nullptr;
}

} // namespace

TEST_P(ContactsViewTest, TheMenusAndTheNewPopupFollowTheRights)
{
    struct Case {
        const char* name;
        QList<int> rights;
        QStringList popup;  // empty: no pop-up and no separator before it
    };
    // The pop-up needs both the contacts right, 0, and at least one of the files' rights. Either
    // alone gives none, and then the separator before it is hidden as well.
    const Case cases[] = {
        {"contacts only", {0}, {}},
        {"contacts and billing accounts", {0, 2}, {"New &Billing Account...", "New &Related Contact..."}},
        {"all", {0, 1, 2, 3}, {"New &Account...", "&New Project...", "New &Billing Account...", "New &Related Contact..."}},
        {"the files' rights without the contacts right", {1, 2, 3}, {}},
    };
    for (const Case& c : cases) {
        // Rights of the round before have to go, since the cases do not build on each other.
        access.rights.clear();
        access.grantContactRights();
        for (int r : c.rights)
            access.rights.insert(r);
        view.reset();  // it keeps the snapshot the last case switched to
        options->SaveOption(14, QStringLiteral("Defaults"), 1);
        makeView();
        QWidget host;
        shell::ActionMenus menus = shell::ActionMenus::make(&host);
        view->GoMenu(menus);
        EXPECT_EQ(view->mnNewPopup->menuAction()->isVisible(), !c.popup.isEmpty()) << c.name;
        EXPECT_EQ(view->mnLine->isVisible(), !c.popup.isEmpty()) << c.name;
        if (!c.popup.isEmpty()) {
            EXPECT_EQ(visibleTexts(view->mnNewPopup->actions()), c.popup) << c.name;
        }

        EXPECT_EQ(menus.mnActions1->title(), "&Contact");
        EXPECT_TRUE(menus.mnActions1->menuAction()->isVisible());
        EXPECT_EQ(visibleTexts(menus.mnMenu),
                  (QStringList{"&Find...", "&New", "&Save", "&Delete", "-", "&Back", "&Forward", "-", "Merge",
                               "&List Membership...", "-", "P&roperties..."}))
            << c.name;
        // Places in this list are fixed, and hidden items keep theirs: 4 is a separator and 5 is
        // Back. Other tests rely on these numbers.
        EXPECT_TRUE(menus.mnMenu[4]->isSeparator());
        EXPECT_FALSE(menus.mnMenu[5]->isSeparator());
        EXPECT_EQ(visibleTexts(menus.mnSubMenu), QStringList{"Flag..."});
        EXPECT_EQ(menus.mnActions2->title(), "&View");
        EXPECT_EQ(visibleTexts(menus.mnMenu2), (QStringList{"&Snapshot Presentation", "&Folder Presentation"}));
        EXPECT_FALSE(menus.mnMenu2[0]->isChecked());
        EXPECT_TRUE(menus.mnMenu2[1]->isChecked()) << "the folder presentation is shown";

        // The View menu switches the presentation and moves its check mark.
        menus.mnMenu2[0]->trigger();
        // The menus are not connected to the view here, so the item's key is passed on by hand, as
        // the main window would do it.
        view->tbClick(menus.mnMenu2[0]->data().toString());
        EXPECT_TRUE(view->isSnapShot());
        EXPECT_TRUE(menus.mnMenu2[0]->isChecked());
        EXPECT_FALSE(menus.mnMenu2[1]->isChecked());
    }
}

TEST_P(ContactsViewTest, KeysAreComparedExactly)
{
    const int id = addContact(db(), "Ann Smith");
    view->Find(id, false, std::nullopt, false, 0);
    // With an edit pending, a key taken by mistake would show: a search or a new contact would ask
    // "Save?", and a save would clear the changed flag.
    typeInto(view->txtField[0], "Acme");
    // These differ from real keys in case, or are empty or unknown. None of them may run a command
    // or raise a message.
    for (const char* key : {"find", "FIND", "save", "new", "prev", "", "Unknown", "delete"})
        view->tbClick(QString::fromLatin1(key));
    EXPECT_EQ(picks, 0);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(view->client().ID, id);
    EXPECT_TRUE(view->clientChanged());

    // "Save" saves without asking.
    view->tbClick("Save");
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_EQ(stored(id, "Field1").toString(), "Acme");
    view->tbClick("Find");
    EXPECT_EQ(picks, 1);
}

// A name's ampersand is a character of it, not the mark of an access key:
// the Back and Forward lists show "Smith & Jones" as it is stored.
TEST_P(ContactsViewTest, BackAndForwardListsShowNamesWithAmpersandsAsStored)
{
    // QAction takes a single "&" as an access key and drops it from the text shown, so the view
    // has to double it. The second name already holds two, and both have to be seen.
    const int a = addContact(db(), "Smith & Jones");
    const int b = addContact(db(), "AT&&T Wireless");
    QToolBar tb;
    view->GoTB(&tb);
    view->Find(a, false, std::nullopt, false, 0);
    view->Find(b, false, std::nullopt, false, 0);
    const QList<QAction*> back = view->commands()->backMenu()->actions();
    ASSERT_EQ(back.size(), 1);
    // The menu draws the text a mnemonic stripped, as the icon text reads it.
    EXPECT_EQ(back[0]->iconText(), "Smith & Jones");
    view->tbClick("Prev");
    const QList<QAction*> forward = view->commands()->forwardMenu()->actions();
    ASSERT_EQ(forward.size(), 1);
    EXPECT_EQ(forward[0]->iconText(), "AT&&T Wireless");
}

TEST_P(ContactsViewTest, BackAndForwardStepThroughTheContactsFound)
{
    const int a = addContact(db(), "Ann");
    const int b = addContact(db(), "Bob");
    const int c = addContact(db(), "Cy");
    const int d = addContact(db(), "Dee");
    QToolBar tb;
    view->GoTB(&tb);
    QWidget host;
    shell::ActionMenus menus = shell::ActionMenus::make(&host);
    view->GoMenu(menus);
    // Leaves the history as Ann, Bob, Cy with Cy shown, so Back is on and Forward is off, in the
    // toolbar and in the menu.
    for (int id : {a, b, c})
        view->Find(id, false, std::nullopt, false, 0);
    QAction* back = buttonOf(tb, "Prev");
    QAction* forward = buttonOf(tb, "Next");
    ASSERT_NE(back, nullptr);
    ASSERT_NE(forward, nullptr);
    EXPECT_TRUE(back->isEnabled());
    EXPECT_FALSE(forward->isEnabled());
    EXPECT_TRUE(menus.mnMenu[5]->isEnabled());
    EXPECT_FALSE(menus.mnMenu[6]->isEnabled());
    // The entry nearest to the one shown comes first, so Bob stands above Ann.
    EXPECT_EQ(visibleTexts(view->commands()->backMenu()->actions()), (QStringList{"Bob", "Ann"}));

    view->tbClick("Prev");
    EXPECT_EQ(view->client().ID, b);
    EXPECT_TRUE(forward->isEnabled());
    view->Find(d, false, std::nullopt, false, 0);
    // Going back to Bob and then finding Dee drops nothing: Dee is added at the end, Cy stays, and
    // the history holds four contacts with none ahead.
    EXPECT_EQ(view->commands()->history().count(), 4);
    EXPECT_FALSE(forward->isEnabled());
    EXPECT_EQ(visibleTexts(view->commands()->backMenu()->actions()), (QStringList{"Cy", "Bob", "Ann"}));
    EXPECT_TRUE(view->commands()->forwardMenu()->actions().isEmpty());

    // A choice in the Back list jumps to its entry.
    QAction* ann = view->commands()->backMenu()->actions().last();
    // The key is "Prev" followed by the entry's place in the history, counted from 0; Ann was
    // found first.
    EXPECT_EQ(ann->data().toString(), "Prev0");
    view->tbButtonMenuClick(3, ann->data().toString(), ann->property("tag").toString());
    EXPECT_EQ(view->client().ID, a);
    EXPECT_FALSE(back->isEnabled());
    // After the jump the three later contacts are ahead, again with the nearest one first.
    EXPECT_EQ(visibleTexts(view->commands()->forwardMenu()->actions()), (QStringList{"Bob", "Cy", "Dee"}));

    // Leaving the window and coming back rebuilds the toolbar with its lists.
    view->tbDeActivate();
    QToolBar again;
    view->GoTB(&again);
    view->tbActivate();
    EXPECT_FALSE(buttonOf(again, "Prev")->isEnabled());
    EXPECT_TRUE(buttonOf(again, "Next")->isEnabled());
    EXPECT_EQ(buttonOf(again, "Next")->menu(), view->commands()->forwardMenu());
    EXPECT_EQ(visibleTexts(view->commands()->forwardMenu()->actions()), (QStringList{"Bob", "Cy", "Dee"}));

    // Cancel in "Save?" moves nothing.
    typeInto(view->txtField[0], "Acme");
    messages.answer(vbCancel);
    view->tbClick("Next");
    EXPECT_EQ(messages.titles().value(0), "Save?");
    EXPECT_EQ(view->client().ID, a);
    // The place in the history must not move before "Save?" is answered; otherwise Cancel would
    // leave Ann shown and the history pointing at Bob.
    EXPECT_EQ(view->commands()->history().position(), 0);
    EXPECT_TRUE(view->clientChanged());

    // Deleting the contact shown empties the history.
    messages.answer(vbYes);
    view->tbDelete();
    EXPECT_FALSE(buttonOf(again, "Prev")->isEnabled());
    EXPECT_FALSE(buttonOf(again, "Next")->isEnabled());
    // Both lists are emptied, not just Ann's entry taken out, and the buttons of the current
    // toolbar follow.
    EXPECT_TRUE(view->commands()->backMenu()->actions().isEmpty());
    EXPECT_TRUE(view->commands()->forwardMenu()->actions().isEmpty());
}

TEST_P(ContactsViewTest, TheFieldsAreLockedByTheRightsOfTheExactPersonType)
{
    struct Case {
        const char* persType;
        bool editable;
    };
    // "client" in small letters is not the type "Client" and falls under the rights for the other
    // types, which this user does not have.
    const Case cases[] = {{"Client", true}, {"Prospect", false}, {"client", false}};
    // 10 to 13 are the rights for clients, and 0 lets the user work with contacts at all. The pair
    // for other types is left out.
    access.rights = {0, 10, 11, 12, 13};
    makeView();
    for (const Case& c : cases) {
        const int id = addContact(db(), QStringLiteral("Ann %1").arg(QLatin1String(c.persType)), 5,
                                  QString::fromLatin1(c.persType));
        view->Find(id, false, std::nullopt, false, 0);
        // Locked fields do not mean a refused contact: each of the three is loaded and can be
        // read.
        ASSERT_EQ(view->client().ID, id) << c.persType;
        EXPECT_EQ(view->txtName->isReadOnly(), !c.editable) << c.persType;
        EXPECT_EQ(view->txtEmployee->Locked(), !c.editable) << c.persType;
        EXPECT_EQ(view->txtField[1]->isReadOnly(), !c.editable) << c.persType;
        EXPECT_EQ(view->txtPhone[2]->isReadOnly(), !c.editable) << c.persType;
        EXPECT_EQ(view->txtComments->isReadOnly(), !c.editable) << c.persType;
        EXPECT_EQ(view->cmbPersonType->isEnabled(), c.editable) << c.persType;
    }
}

// The view checks the access it was handed, whatever another part of the
// program installed for itself: a second session's rights never unlock it.
TEST_P(ContactsViewTest, TheViewChecksTheAccessItWasHanded)
{
    // The reverse of the test before: this user has the rights for other types, 16 to 19, and none
    // for clients.
    access.rights = {0, 16, 17, 18, 19};
    makeView();
    ContactAccess everything;
    for (int r = 0; r <= 84; ++r)
        everything.rights.insert(r);
    // Installed after the view was made. A view that asked the global access instead of the one in
    // its services would now find every right.
    shell::setRecordAccess(&everything);
    const int client = addContact(db(), QStringLiteral("Ann Client"), 5, QStringLiteral("Client"));
    view->Find(client, false, std::nullopt, false, 0);
    ASSERT_EQ(view->client().ID, client);
    EXPECT_TRUE(view->txtName->isReadOnly()) << "the client rights are not the view's";
    EXPECT_TRUE(view->txtEmployee->Locked());
    EXPECT_FALSE(view->cmbPersonType->isEnabled());
    view->tbDelete();
    // 10 is the right the view missed for deleting a client; it is reported, and the row stays.
    EXPECT_EQ(refused, QList<int>{10}) << "the delete asks the view's access too";
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM clients WHERE id = ?", {client}).toInt(), 1);
    // `everything` ends with this test, so the global must point to the fixture's access again
    // before that.
    shell::setRecordAccess(&access);
}

TEST_P(ContactsViewTest, ANewContactDisablesWhatNeedsASavedOne)
{
    access.rights += {rightIndex(Right::Contacts), rightIndex(Right::BillingAccounts)};
    const int id = addContact(db(), "Ann Smith");
    addFile(db(), 3, "B-1", id);
    addFile(db(), 3, "B-2", id);  // with two, the first starts selected
    QWidget host;
    shell::ActionMenus menus = shell::ActionMenus::make(&host);
    shell::ReportMenus reportMenus = shell::ReportMenus::make(&host);
    view->GoMenu(menus);
    view->GoReportsMenu(reportMenus);
    QToolBar tb;
    view->GoTB(&tb);
    view->Find(id, false, std::nullopt, false, 0);
    // Collects the names of what is enabled, so one comparison covers buttons, tab, menus and
    // toolbar, and a failure prints which of them differ.
    const auto state = [&] {
        QStringList enabled;
        const auto note = [&enabled](const char* what, bool on) {
            if (on)
                enabled << QString::fromLatin1(what);
        };
        note("reports", view->cmdRemove->isEnabled());
        note("select", view->cmdSelectReports->isEnabled());
        note("window buttons", view->cmdAction[2]->isEnabled() && view->cmdExpand[4]->isEnabled());
        note("history tab", view->tabContacts->isTabEnabled(1));
        note("Reports menu", reportMenus.mnReports->isEnabled());
        note("Delete", menus.mnMenu[3]->isEnabled());
        note("Merge", menus.mnMenu[8]->isEnabled());
        note("Lists", menus.mnMenu[11]->isEnabled() && buttonOf(tb, "Lists")->isEnabled());
        note("Properties", menus.mnMenu[14]->isEnabled());
        note("Flagged", buttonOf(tb, "Flagged")->isEnabled());
        return enabled;
    };
    EXPECT_EQ(state(), (QStringList{"reports", "select", "window buttons", "history tab", "Reports menu", "Delete",
                                    "Merge", "Lists", "Properties", "Flagged"}));
    ASSERT_EQ(view->newContact(), recordview::NewOutcome::Started);
    // A new contact has no row yet, and each of these commands needs one to refer to.
    EXPECT_EQ(state(), QStringList{});
    typeInto(view->txtName, "Bob Jones");
    ASSERT_NE(view->client().ID, 0);
    // Leaving the name saved the contact, so the commands are back at once. "reports" and "select"
    // stay out because Bob has no files to select.
    EXPECT_EQ(state(), (QStringList{"window buttons", "history tab", "Reports menu", "Delete", "Merge", "Lists",
                                    "Properties", "Flagged"}))
        << "the report buttons wait for a selection";
}

TEST_P(ContactsViewTest, ClosingWithCancelInSaveKeepsTheWindow)
{
    const int id = addContact(db(), "Ann Smith");
    view->Find(id, false, std::nullopt, false, 0);
    typeInto(view->txtField[0], "Acme");
    struct Case {
        int answer;
        int result;
        const char* stored;
    };
    // Cancel comes first and leaves the edit pending for the second round, where Yes saves it.
    // StopUnload gives -1 to keep the window and 0 to let it close.
    const Case cases[] = {{vbCancel, -1, ""}, {vbYes, 0, "Acme"}};
    for (const Case& c : cases) {
        messages.clear();
        messages.answer(c.answer);
        EXPECT_EQ(view->StopUnload(), c.result) << c.answer;
        EXPECT_EQ(messages.titles().value(0), "Save?");
        EXPECT_EQ(stored(id, "Field1").toString(), c.stored) << c.answer;
    }
}

TEST_P(ContactsViewTest, ReportsAreOfferedOnlyWhenTheProgramCanRunThem)
{
    for (const bool available : {false, true}) {
        SCOPED_TRACE(available ? "with a report window" : "without");
        // Set before the view is made, so the buttons start in the right state in the folder; the
        // switch to the snapshot has to keep it.
        reportsAvailable = available;
        makeView();
        access.rights.insert(rightIndex(Right::BillingAccounts));
        const int id = addContact(db(), "Ann Smith");
        addFile(db(), 3, "B-1", id);
        view->Find(id, false, std::nullopt, false, 0);
        QWidget host;
        shell::ReportMenus reportMenus = shell::ReportMenus::make(&host);
        view->GoReportsMenu(reportMenus);
        EXPECT_EQ(reportMenus.mnReports->menuAction()->isVisible(), available);
        ASSERT_EQ(view->currentPanel(), int(Contacts::FilesPanel));
        EXPECT_EQ(view->cmdRemove->isVisible(), available);
        EXPECT_EQ(view->cmdSelectReports->isVisible(), available);
        view->SwitchView(true);
        QApplication::processEvents();
        EXPECT_EQ(view->cmdRemove->isVisible(), available);
        EXPECT_EQ(view->cmdSelectReports->isVisible(), available);
        if (available) {
            // Readable on the files' title line, and the list begins below them.
            const int textHeight = view->cmdRemove->fontMetrics().height();
            // The font's height and 4 more, so the captions are not clipped on the narrow title
            // line.
            EXPECT_GE(view->cmdRemove->height(), textHeight + 4);
            EXPECT_GE(view->cmdRemove->width(), view->cmdRemove->sizeHint().width());
            EXPECT_GE(view->cmdSelectReports->height(), textHeight + 4);
            EXPECT_GT(view->lstFiles->geometry().top(), view->cmdRemove->geometry().bottom());
            EXPECT_FALSE(view->cmdRemove->geometry().intersects(view->cmdSelectReports->geometry()));
            // The title line of the files window also holds the window's own button, and the two
            // report buttons have to leave it free.
            EXPECT_FALSE(view->cmdSelectReports->geometry().intersects(view->cmdAction[2]->geometry()));
        }
    }
}

TEST_P(ContactsViewTest, TheFolderStyleButtonShowsThePresentation)
{
    const int id = addContact(db(), "Ann Smith");
    view->Find(id, false, std::nullopt, false, 0);
    QToolBar tb;
    // As the main window does: a click reaches the view as the button's key.
    QObject::connect(&tb, &QToolBar::actionTriggered, [&](QAction* a) { view->tbClick(a->data().toString()); });
    // The toolbar has to be shown and active, because the test clicks its real button further
    // down.
    ASSERT_TRUE(showActive(&tb));
    view->GoTB(&tb);
    QAction* folder = buttonOf(tb, "FolderStyle");
    ASSERT_NE(folder, nullptr);
    EXPECT_TRUE(folder->isChecked());
    // The state is told twice, by the pressed button and in the tooltip, and both have to follow
    // the view.
    EXPECT_EQ(folder->toolTip(), "Folder Style Presentation (Currently On)");

    // widgetForAction gives the button the toolbar made for the action, so the click takes the
    // user's way through actionTriggered.
    QTest::mouseClick(tb.widgetForAction(folder), Qt::LeftButton);
    EXPECT_TRUE(view->isSnapShot());
    EXPECT_EQ(folder->toolTip(), "Folder Style Presentation (Currently Off)");

    // Leaving the window and coming back shows the same.
    view->tbDeActivate();
    QToolBar again;
    view->GoTB(&again);
    // A new toolbar starts without knowing the view's state, so GoTB has to set the button and its
    // tooltip from the presentation in use.
    EXPECT_FALSE(buttonOf(again, "FolderStyle")->isChecked());
    EXPECT_EQ(buttonOf(again, "FolderStyle")->toolTip(), "Folder Style Presentation (Currently Off)");
}

TEST_P(ContactsViewTest, FlagAndNewRelatedContactActOnTheContactShown)
{
    access.rights.insert(rightIndex(Right::Contacts));
    const int id = addContact(db(), "Ann Smith");
    const int other = addContact(db(), "Bob Jones");
    // No contact has been loaded yet, so there is no id to flag and the service is not called.
    view->tbClick("Flagged");
    EXPECT_TRUE(flagged.isEmpty()) << "no contact shown";
    view->Find(id, false, std::nullopt, false, 0);
    view->tbClick("Flagged");
    EXPECT_EQ(flagged, QStringList{QStringLiteral("%1 Ann Smith").arg(id)});

    relationTo = other;
    view->tbClick("NewRelation");
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM relpple WHERE clientid = ? AND relationid = ?", {id, other}).toInt(), 1);
    // The list has to be read again after the dialog, without a refresh by the user.
    EXPECT_TRUE(fileLines(*view).contains("# Contacts")) << fileLines(*view).join(u';').toStdString();
}

// A relation deleted on another workstation while its Edit dialog is open is
// refused on OK as gone; the list kept showing it until the next refresh.
TEST_P(ContactsViewTest, ARelationDeletedElsewhereLeavesTheListWhenItsEditIsRefused)
{
    access.rights.insert(rightIndex(Right::Contacts));
    const int ann = addContact(db(), "Ann Smith");
    const int relation = relateToContact(db(), ann, addContact(db(), "Bob Jones"), 1);
    adjustServices = [this, relation](ContactsServices& services) {
        // Deletes the row while the dialog is open and then reports that nothing was written. A
        // plain cancel gives the same false, so the view cannot take false to mean that its list
        // is still right.
        services.editContactRelation = [this, relation](RecSet&, bool, QWidget*) {
            db().Execute("DELETE FROM relpple WHERE id = ?", {relation});
            return false; // the dialog's refusal: nothing written
        };
    };
    makeView();
    view->Find(ann, false, std::nullopt, false, 0);
    ASSERT_TRUE(showActive(view.get()));
    ASSERT_TRUE(fileLines(*view).contains("# Contacts")) << fileLines(*view).join(u';').toStdString();
    QTreeWidgetItem* related = nullptr;
    // Looks the row up by its name, since headings and other files may stand before it; the loop
    // ends at the first match.
    for (int i = 0; i < view->lstFiles->topLevelItemCount() && !related; ++i)
        if (view->lstFiles->topLevelItem(i)->text(0).contains("Bob Jones"))
            related = view->lstFiles->topLevelItem(i);
    ASSERT_NE(related, nullptr) << fileLines(*view).join(u';').toStdString();
    view->lstFiles->scrollToItem(related);
    QTest::mouseClick(view->lstFiles->viewport(), Qt::LeftButton, {},
                      view->lstFiles->visualItemRect(related).center());
    // The edit command works on the selected row, so the selection is made sure of before it is
    // triggered.
    ASSERT_TRUE(related->isSelected());
    view->mnEditRelation->trigger();
    const QString shown = fileLines(*view).join(u';');
    EXPECT_FALSE(shown.contains("Bob Jones")) << shown.toStdString();
    // The heading goes too, because no related contact is left under it.
    EXPECT_FALSE(shown.contains("# Contacts")) << shown.toStdString();
}

TEST_P(ContactsViewTest, GoToARelatedContactDeletedElsewhereSaysTheRelationIsGoneAndListsTheFilesAgain)
{
    access.rights.insert(rightIndex(Right::Contacts));
    const int ann = addContact(db(), "Ann Smith");
    const int bob = addContact(db(), "Bob Jones");
    const int relation = relateToContact(db(), ann, bob, 1);
    makeView();
    view->Find(ann, false, std::nullopt, false, 0);
    ASSERT_TRUE(showActive(view.get()));
    QTreeWidgetItem* related = nullptr;
    for (int i = 0; i < view->lstFiles->topLevelItemCount() && !related; ++i)
        if (view->lstFiles->topLevelItem(i)->text(0).contains("Bob Jones"))
            related = view->lstFiles->topLevelItem(i);
    ASSERT_NE(related, nullptr) << fileLines(*view).join(u';').toStdString();
    // Bob deleted in another window: his delete takes the relations naming him.
    db().Execute("DELETE FROM relpple WHERE id = ?", {relation});
    // The relation goes before the contact, and the view is told of neither, so its list still
    // offers Bob.
    db().Execute("DELETE FROM clients WHERE id = ?", {bob});
    view->lstFiles->scrollToItem(related);
    // Worked out before the clicks, since the list is filled again during the double click and the
    // item may be gone afterwards.
    const QPoint at = view->lstFiles->visualItemRect(related).center();
    QTest::mouseClick(view->lstFiles->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->lstFiles->viewport(), Qt::LeftButton, {}, at);
    // One message and no more: the view speaks of the lost relation and does not add that the
    // contact cannot be loaded.
    EXPECT_EQ(messages.texts(), QStringList{"This relation has been deleted by another user."});
    EXPECT_EQ(view->client().ID, ann) << "the view keeps the contact it shows";
    const QString shown = fileLines(*view).join(u';');
    EXPECT_FALSE(shown.contains("Bob Jones")) << shown.toStdString();
}

namespace {

TEST_P(ContactsViewTest, AStoredPersonTypeTheListLacksIsShownAsStored)
{
    // "Member" is not among the two types the fixture puts in the list, as can happen with
    // imported contacts.
    const int id = addContact(db(), "Ann Smith", 5, "Member");
    view->Find(id, false, std::nullopt, false, 0);
    EXPECT_EQ(view->cmbPersonType->currentText(), QStringLiteral("Member")) << "never Unspecified";
    EXPECT_FALSE(view->clientChanged());
    const int prospect = addContact(db(), "Bob Jones", 5, "Prospect");
    view->Find(prospect, false, std::nullopt, false, 0);
    EXPECT_EQ(view->cmbPersonType->currentText(), QStringLiteral("Prospect"));
    // The extra entry was there for Ann alone. If it stayed in the box, the type could be given to
    // other contacts although the list does not have it.
    EXPECT_EQ(view->cmbPersonType->findText(QStringLiteral("Member")), -1) << "the stored text of one contact only";
}

} // namespace

namespace {

/// How many rows of its own height a window's content shows: an item view
/// by its rows, the comments and other contents by lines of their font.
double rowsShown(QWidget* content)
{
    auto* view = qobject_cast<QAbstractItemView*>(content);
    // The content may be an item view itself or a control that holds one, such as a grid with its
    // table.
    if (!view)
        view = content->findChild<QAbstractItemView*>();
    if (!view) {
        // For text the usable height is that of the viewport, without frame and scroll bars. 60
        // pixels with lines of 20 give 3.0.
        auto* area = qobject_cast<QAbstractScrollArea*>(content);
        const int height = area ? area->viewport()->height() : content->height();
        return double(height) / content->fontMetrics().lineSpacing();
    }
    int row = 0;
    // An empty table has no first row to measure, so the height a new row would get is taken
    // instead.
    if (auto* table = qobject_cast<QTableView*>(view))
        row = table->model()->rowCount() > 0 ? table->rowHeight(0) : table->verticalHeader()->defaultSectionSize();
    else if (view->model()->rowCount() > 0)
        row = view->visualRect(view->model()->index(0, 0)).height();
    // Without a row height the answer is 0, which fails the caller's demand for two rows instead
    // of dividing by zero.
    return row > 0 ? double(view->viewport()->height()) / row : 0;
}

} // namespace

// A contact's window in multiple-window mode, with room in the workspace,
// opens large enough to read every snapshot window: two rows of each below
// a title that no button covers.
TEST_P(ContactsViewTest, AContactWindowOfMultipleWindowModeShowsEverySnapshotWindowReadable)
{
    view.reset();
    // Stored after the fixture's view is closed, since closing writes its folder presentation
    // there. 0 makes the new window open as a snapshot.
    options->SaveOption(14, QStringLiteral("Defaults"), 0);
    access.rights.insert(rightIndex(Right::PlannerAndScheduling));
    access.rights.insert(rightIndex(Right::Accounts));
    const int id = addContact(db(), "Ann Smith");
    relateToFile(db(), id, addFile(db(), 2, "ACC-1", id, "Growth"), QVariant());
    for (int day = 1; day <= 5; ++day)
        db().Execute("INSERT INTO history (client_id, theText, type, theDay, userid) VALUES (?, 'a call', 1, ?, 5)",
                     {id, QDateTime(QDate(2026, 5, day), QTime(0, 0))});
    shell::ViewRegistry::instance().add(ViewKind::Contacts,
                                        [this](QWidget* parent) { return new Contacts(makeServices(), parent); });
    // The factory uses this fixture, so it has to be taken out of the shared registry at the end.
    // The guard stands before the main window and so is destroyed after it.
    const auto unregister = qScopeGuard([] { shell::ViewRegistry::instance().remove(ViewKind::Contacts); });
    MultipleWindowMain window(db(), *options, 5);
    ASSERT_TRUE(window.multiple());
    shell::frmChild* child = window.open(ViewKind::Contacts);
    ASSERT_NE(child, nullptr);
    auto* contact = dynamic_cast<Contacts*>(child->u);
    ASSERT_NE(contact, nullptr);
    contact->Find(id, false, std::nullopt, false, 0);
    QApplication::processEvents();
    ASSERT_TRUE(contact->isSnapShot());
    ASSERT_TRUE(contact->lblWindow[5]->isVisible()) << "the commitments window is offered";
    const QRect room = window.main.mdiArea()->viewport()->rect();
    EXPECT_TRUE(room.contains(child->geometry())) << "the window stays inside the workspace";

    // In the same order as lblWindow, cmdAction and cmdExpand, so one index serves all four. The
    // commitments pointer was set when the new view made its list.
    const QWidget* contents[] = {contact->UDF1, contact->UDF2, contact->lstFiles, contact->txtComments,
                                 contact->ContactHistory1, commitments ? commitments->widget() : nullptr};
    for (int window = 0; window < 6; ++window) {
        SCOPED_TRACE(contact->lblWindow[size_t(window)]->text().toStdString());
        QWidget* content = const_cast<QWidget*>(contents[window]);
        ASSERT_NE(content, nullptr);
        EXPECT_TRUE(content->isVisible());
        // Two whole rows at least; an exact number would depend on the fonts and the style of the
        // machine.
        EXPECT_GE(rowsShown(content), 2.0) << content->width() << " x " << content->height();
        QLabel* title = contact->lblWindow[size_t(window)];
        EXPECT_GE(title->width(), title->fontMetrics().horizontalAdvance(title->text())) << "the caption shows whole";
        QList<QWidget*> buttons{contact->cmdAction[size_t(window)], contact->cmdExpand[size_t(window)]};
        // The files window has the two report buttons on its title line as well, which leave the
        // caption less room.
        if (window == 2)
            buttons << contact->cmdRemove << contact->cmdSelectReports;
        for (QWidget* button : buttons) {
            EXPECT_TRUE(button->isVisible());
            EXPECT_FALSE(title->geometry().intersects(button->geometry()))
                << "caption " << title->geometry().x() << "+" << title->width() << ", button "
                << button->geometry().x() << "+" << button->width();
        }
    }
    EXPECT_GT(contact->lstFiles->topLevelItemCount(), 0) << "the files window was measured with its rows";

    // An expanded window keeps what the side-by-side windows need, so a
    // tiled window does not shrink under them while one is expanded.
    const QSize need = child->minimumSizeHint();
    QTest::mouseClick(contact->cmdExpand[4], Qt::LeftButton);
    ASSERT_EQ(contact->expandedWindow(), 4);
    QApplication::processEvents();
    EXPECT_GE(child->minimumSizeHint().width(), need.width());
    EXPECT_GE(child->minimumSizeHint().height(), need.height());
}

// Another window deleted the contact this one still shows (the header is not
// read again on activation): the flag, the list membership and the e-mail
// button say so, as for a contact that cannot be loaded, and write nothing
// that would belong to no contact.
TEST_P(ContactsViewTest, TheToolbarAndTheEmailButtonOfAContactDeletedElsewhereWriteNothing)
{
    QStringList memberships;
    adjustServices = [&](ContactsServices& services) {
        services.commands.listMembership = [&](int id, const QString& name, QWidget*) {
            memberships << QStringLiteral("%1 %2").arg(id).arg(name);
        };
    };
    makeView();
    const int id = addContact(db(), "Ann Smith");
    db().Execute("UPDATE clients SET EMail = ? WHERE id = ?", {"ann@example.org", id});
    view->Find(id, false, std::nullopt, false, 0);
    QToolBar tb;
    QObject::connect(&tb, &QToolBar::actionTriggered, [&](QAction* a) { view->tbClick(a->data().toString()); });
    ASSERT_TRUE(showActive(&tb));
    view->GoTB(&tb);
    const auto click = [&](const char* key) {
        QAction* button = buttonOf(tb, key);
        ASSERT_NE(button, nullptr) << key;
        QTest::mouseClick(tb.widgetForAction(button), Qt::LeftButton);
    };
    const auto clickEmail = [&] {
        QTest::mouseClick(view->tbPhones[3], Qt::LeftButton, {}, QPoint(8, view->tbPhones[3]->height() / 2));
    };

    // First with the contact still there, to show that the button does reach the service.
    // Otherwise the empty lists below would prove nothing.
    click("Lists");
    EXPECT_EQ(memberships, QStringList{QStringLiteral("%1 Ann Smith").arg(id)});

    db().Execute("DELETE FROM clients WHERE id = ?", {id});
    messages.clear();
    memberships.clear();
    click("Flagged");
    click("Lists");
    clickEmail();
    // One message for each of the three commands, so each checks the contact for itself and none
    // goes on in silence.
    EXPECT_EQ(messages.titles(), (QStringList{"Can't Load Contact", "Can't Load Contact", "Can't Load Contact"}));
    EXPECT_TRUE(flagged.isEmpty()) << flagged.join(u';').toStdString();
    EXPECT_TRUE(memberships.isEmpty()) << memberships.join(u';').toStdString();
    EXPECT_TRUE(opener.opened.isEmpty());
    // The e-mail button normally writes a history row; here it would belong to a contact that no
    // longer exists.
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM history WHERE client_id = ?", {id}).toInt(), 0);
    EXPECT_EQ(view->client().ID, id) << "the view keeps what it showed";

    // Given to an owner this user does not see, the same.
    const int other = addContact(db(), "Bob Jones");
    view->Find(other, false, std::nullopt, false, 0);
    // The row still exists this time, but its owner is outside the visible users, so checking only
    // that the contact is there would not be enough.
    db().Execute("UPDATE clients SET userid = 9 WHERE id = ?", {other});
    messages.clear();
    click("Flagged");
    EXPECT_EQ(messages.titles(), QStringList{"Can't Load Contact"});
    EXPECT_TRUE(flagged.isEmpty());
}

// New Account, New Project and New Billing Account of the files panel's New
// menu open a new file owned by the contact shown, New Related Contact the
// relation dialog; once another window has deleted that contact they say it
// cannot be loaded and open nothing.
TEST_P(ContactsViewTest, TheNewFilesOfAContactDeletedElsewhereOpenNothing)
{
    access.rights += {0, 1, 2, 3};
    int relationDialogs = 0;
    adjustServices = [&](ContactsServices& services) {
        // Counts the dialogs and writes nothing, since the test only asks whether the dialog was
        // opened.
        services.editContactRelation = [&](RecSet&, bool, QWidget*) {
            ++relationDialogs;
            return false;
        };
    };
    makeView();
    QWidget host;
    shell::ActionMenus menus = shell::ActionMenus::make(&host);
    view->GoMenu(menus);
    const int id = addContact(db(), "Ann Smith");
    view->Find(id, false, std::nullopt, false, 0);
    view->setCurrentPanel(Contacts::FilesPanel);
    ASSERT_TRUE(view->cmdNew->isVisible());
    const auto choose = [&](const QString& caption) {
        QTest::mouseClick(view->cmdNew, Qt::LeftButton);
        QMenu* menu = view->mnNewPopup;
        // The menu is shown by the click on New, and its items can be clicked only once it is on
        // the screen. A failure is recorded with the caption, and the lambda returns.
        if (!QTest::qWaitForWindowExposed(menu)) {
            ADD_FAILURE() << "no New menu for " << caption.toStdString();
            return;
        }
        for (QAction* a : menu->actions())
            if (a->isVisible() && a->text() == caption) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
                return;
            }
        // An entry that was not found leaves the menu open; closing it keeps it from catching the
        // clicks meant for the next try.
        menu->close();
        ADD_FAILURE() << "no " << caption.toStdString() << " in the New menu";
    };
    const struct {
        QString caption;
        ViewKind kind;
    } files[] = {{"New &Account...", ViewKind::Accounts},
                 {"&New Project...", ViewKind::Projects},
                 {"New &Billing Account...", ViewKind::Billing}};

    // Run first with the contact in place, so each command is known to open its window with Ann as
    // the owner before the same clicks have to open nothing.
    for (const auto& file : files) {
        opened.clear();
        choose(file.caption);
        ASSERT_EQ(opened.size(), 1) << file.caption.toStdString();
        EXPECT_EQ(opened[0].kind, file.kind);
        EXPECT_EQ(opened[0].ownerId, id);
    }
    choose("New &Related Contact...");
    EXPECT_EQ(relationDialogs, 1);

    db().Execute("DELETE FROM clients WHERE id = ?", {id});
    // The menu still offers the commands, because the view does not know of the deletion; the
    // check has to come when a command runs.
    for (const auto& file : files) {
        messages.clear();
        opened.clear();
        choose(file.caption);
        EXPECT_EQ(messages.titles(), QStringList{"Can't Load Contact"}) << file.caption.toStdString();
        EXPECT_TRUE(opened.isEmpty()) << file.caption.toStdString();
    }
    messages.clear();
    choose("New &Related Contact...");
    EXPECT_EQ(messages.titles(), QStringList{"Can't Load Contact"});
    // Still 1, the dialog from before the deletion.
    EXPECT_EQ(relationDialogs, 1) << "no relation dialog for a contact that is gone";
    // A view that saved the contact before opening a new file could bring the deleted row back;
    // the count shows that it did not.
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM clients WHERE id = ?", {id}).toInt(), 0) << "nothing saved back";
    EXPECT_EQ(view->client().ID, id) << "the view keeps what it showed";
}
