/*
 * Drives the contact window's dialogs with keys and clicks on a database and checks both what the
 * dialogs show and what the rows hold afterwards. A test adds its contacts, opens the contact view
 * or one dialog alone, and arms a modal handler before the call that blocks on the dialog; the
 * handler types, presses buttons and ends it. Message boxes are answered from a script and their
 * texts compared, while reminders, refused rights and opened links are recorded by the fixture.
 * Writes through a second connection play the part of another workstation.
 */
#include "ContactTestSupport.h"
#include "ContactsViewFixture.h"
#include "contacts/ui/ContactMail.h"
#include "contacts/ui/Contacts.h"
#include "contacts/ui/frmAddress.h"
#include "contacts/ui/frmContactHistory.h"
#include "contacts/ui/frmName.h"
#include "contacts/ui/frmZipCodeSelect.h"
#include "controls/RecordResolver.h"
#include "controls/UDFMaster.h"
#include "controls/ui/GridEditors.h"
#include "controls/ui/LUText.h"
#include "controls/ui/genGrid.h"
#include "controls/ui/vText.h"
#include "foundation/ChangeStamps.h"
#include "foundation/CodeLists.h"
#include "foundation/DocumentOpener.h"
#include "foundation/Options.h"
#include "foundation/RecSet.h"
#include "shell/HistoryItems.h"
#include "shell/RecentLists.h"
#include "shell/ui/frmBusinessCard.h"
#include "support/CodeListEditing.h"
#include "support/DbFixture.h"
#include "support/ModalDialogs.h"
#include "support/RefusedWrites.h"
#include "support/FileDialogTyping.h"
#include "support/ScriptedMessages.h"
#include "support/UsersNowProbe.h"
#include "support/WidgetFixture.h"

#include <functional>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSet>
#include <QHeaderView>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace tavrell;
using namespace tavrell::contacts;
using namespace tavrell::contacts::test;
using namespace tavrell::test;

namespace {

// Holds the rows, rights, caches and hooks the dialogs rely on, and helpers for typing, opening
// the contact view and reading a column back. SetUp hands pointers to members and lambdas that
// capture this to functions outside the class, so TearDown has to withdraw them before the fixture
// is destroyed.
class ContactDialogsTest : public DbTest {
protected:
    // Mails Ann Smith (contact `id`) from her business card's e-mail entry;
    // `meanwhile` runs while the card is open.
    void mailFromTheCard(int id, const std::function<void()>& meanwhile = {})
    {
        // The card's mail entry ends in this function, which passes the address and the contact id
        // on to SendEmail. The hook is set on the card class and not on one form, so it can be in
        // place before the form exists.
        shell::frmBusinessCard::setMailer([this](const QString& address, int contactId, const QString&) {
            SendEmail(db(), *stamps, 5, contactId, address);
        });
        shell::BusinessCardData card;
        card.ClientID = id;
        card.name = "Ann Smith";
        // Entry 5 belongs to item 5 of the card's menu, which is triggered below. The label in
        // front of the address is dropped on the way: the mail test expects a link with the bare
        // address.
        card.entries[5] = "E-mail: ann@example.org";
        shell::frmBusinessCard form;
        form.fill(card, false);
        // Runs after the card is filled and before the mail is triggered, so a contact deleted
        // here is still named on the card and the mail has to notice by itself that the row is
        // gone.
        if (meanwhile)
            meanwhile();
        form.mnMenu[5]->trigger();
        // The mailer captures this fixture. Taking it out here keeps a card opened by a later test
        // from calling into an object that no longer exists.
        shell::frmBusinessCard::setMailer({});
    }

    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or a fatal failure inside the base SetUp returns from that function alone.
        // Without this test the lines below would go on to use a database that was never set up.
        if (IsSkipped() || HasFatalFailure())
            return;
        access.grantContactRights();
        access.rights.insert(4);
        shell::setRecordAccess(&access);
        setUrlOpener(&opener);
        // The scope is fetched through a function, so it is worked out from the rights as they
        // stand when the function is called, not as they stand now.
        controls::setLookupScopeSource([this] { return access.lookupScope(); });
        session = access.session();
        stamps = std::make_unique<ChangeStamps>(db());
        options = std::make_unique<OptionsStore>(db());
        // The user given here is the 5 that setCurrentUserId names below. The tests expect the
        // same number in the employee box and in the UserID of a new history entry.
        master = std::make_unique<controls::UDFMaster>(db(), *options, [] { return 5; });
        choices = std::make_unique<ChoiceCache>(db());
        // The check reads the set when it is called, so a test can insert or remove a right after
        // SetUp and the choice lists follow it. One test adds the set-up right this way to get at
        // the list editor.
        choices->setRightsCheck([this](Right right) { return access.rights.contains(rightIndex(right)); });
        // The first letter decides the index: Client is stored as 1 and Prospect as 2.
        for (const char* type : {"Client", "Prospect"})
            db().Execute("INSERT INTO choices (tag, Descrpn, idx) VALUES ('persontypes', ?, ?)",
                         {QString::fromLatin1(type), type[0] == 'C' ? 1 : 2});
        // The two relation lists get different entries with different numbers, 4 here and 7 below.
        // A dialog that filled its box from the wrong list would not find the number a test looks
        // for.
        db().Execute("INSERT INTO choices (tag, Descrpn, idx) VALUES ('projrelations', 'Trustee', 4)");
        db().Execute("INSERT INTO choices (tag, Descrpn, idx) VALUES ('accountrelations', 'Spouse', 7)");
        db().setCurrentUserId(5);
        // One editor class serves three tables. The factory makes a fresh editor when it is
        // called, and the editor in turn asks for its context through a function, so both see the
        // fixture's members as they are at that moment.
        for (const char* table : {"history", "reldocs", "relpple"})
            controls::registerGridEditor(QString::fromLatin1(table), [this] {
                return std::make_unique<ContactHistoryEditor>([this] { return context(); });
            });
    }
    void TearDown() override
    {
        // The guard stops first, so it cannot report a dialog during the clean-up. The view
        // follows while the database, the change stamps and the choice cache it was built on still
        // exist. After a skipped SetUp both pointers are null and the resets do nothing.
        guard.reset();
        view.reset();
        // An empty factory replaces the one that captured this fixture, for the same three tables
        // SetUp registered. The null values below do the same for the lookup scope, the link
        // opener and the record access.
        for (const char* table : {"history", "reldocs", "relpple"})
            controls::registerGridEditor(QString::fromLatin1(table), {});
        controls::setLookupScopeSource(nullptr);
        setUrlOpener(nullptr);
        shell::setRecordAccess(nullptr);
        DbTest::TearDown();
    }
    // What a history dialog needs from its surroundings. The 3 is the entry type a new entry opens
    // with when the caller gives none; a test that passes type 5 expects the 5 to win.
    HistoryDialogContext context()
    {
        HistoryDialogContext c{db(), *choices, 3};
        // Stands in for the reminder window. A call is noted as contact/type/text, for example
        // 12/3/Called about the fund, and true is returned. With onRemind set, a test can also
        // write the commitment at this point, while the history dialog is still open.
        c.remind = [this](const HistoryReminder& r, QWidget*) {
            reminders << QStringLiteral("%1/%2/%3").arg(r.contactId).arg(r.type).arg(r.text);
            if (onRemind)
                onRemind(r);
            return true;
        };
        return c;
    }
    // Opens the contact view with the fixture's services, loaded but without a contact chosen;
    // tests call Find next. The services are moved into the view, so adjust has to change them
    // before that, for instance to add the options store or a commitments list.
    void openView(const std::function<void(ContactsServices&)>& adjust = {})
    {
        ContactsServices services{{db(), *stamps, recent, access, session, *choices, *master}, {}};
        // A refused right is noted by its index instead of being told in a window, so a test can
        // compare the list of refusals.
        services.showNoAccess = [this](Right right) { refused << rightIndex(right); };
        if (adjust)
            adjust(services);
        view = std::make_unique<Contacts>(std::move(services));
        view->resize(900, 600);
        // Keyboard focus is given only to a window that is active, so the view must get there
        // before tests send keys or rely on focus changes.
        ASSERT_TRUE(showActive(view.get()));
        view->tbLoad(0, {}, {});
    }
    // Adds a row to the zip-code table and returns its id, which a test needs to delete the row
    // later or to ask whether it is still there.
    int addZip(const QString& zip, const QString& city, const QString& state, const QString& country = {})
    {
        return int(db().insertReturningKey("INSERT INTO defaddrs (zip, city, state, country) VALUES (?, ?, ?, ?)",
                                           {zip, city, state, country}));
    }
    // Reads one column of one row straight from the database, past what a view or record set may
    // still hold. Table and column names cannot be bound as parameters, so they are put into the
    // text and must come from the tests themselves; the id is bound. For a row that is gone the
    // result is an invalid QVariant.
    QVariant stored(const QString& table, int id, const QString& column)
    {
        return db().scalar(QStringLiteral("SELECT %1 FROM %2 WHERE id = ?").arg(column, table), {id});
    }
    // Replaces a box's content by keystrokes: select everything, delete, type. Keys pass through
    // the box's own length limit and capitalisation and count as a user's edit, which setting the
    // text from code need not do. The box must be able to take the focus.
    static void retype(QWidget* box, const QString& text)
    {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, text);
    }
    /// A contact with the history entries "note 0" and the newer "note 1",
    /// shown on the history panel; returns the newer entry's id.
    int showTwoHistoryNotes()
    {
        // The days are 1 May for note 0 and 2 May for note 1. The loop overwrites the id on its
        // way, so the one returned is that of note 1. The grid lists the newer entry first, so
        // note 1 is row 0 there.
        const int id = addContact(db(), "Ann Smith", 5, "Prospect");
        int newest = 0;
        for (int i = 0; i < 2; ++i)
            newest = int(db().insertReturningKey(
                "INSERT INTO history (client_id, theText, Type, theDay, UserID) VALUES (?, ?, 1, ?, 5)",
                {id, QStringLiteral("note %1").arg(i), QDateTime(QDate(2026, 5, 1 + i), QTime(0, 0))}));
        openView();
        view->Find(id, false, std::nullopt, false, 0);
        view->setCurrentPanel(Contacts::HistoryPanel);
        return newest;
    }
    /// OK of a history dialog whose entry must be taken: the dialog closes.
    void okClosesTheHistory(frmContactHistory* d)
    {
        // Called from inside a modal handler, where a dialog that stays would block the test for
        // good. The failure therefore names the messages shown, which tell why OK refused, and the
        // dialog is then rejected so that the test can end.
        QTest::mouseClick(d->cmdOK, Qt::LeftButton);
        if (d->isVisible()) {
            ADD_FAILURE() << "the dialog stayed: " << messages.texts().join(" / ").toStdString();
            d->reject();
        }
    }
    /// Fails and closes any dialog that comes up where none should, until
    /// the test ends.
    void noDialogExpected()
    {
        // A modal dialog blocks its caller but runs an event loop of its own, so the timer still
        // fires while one is up. It looks ten times a second; closing the dialog lets the blocked
        // click return. Arm it after the view or dialog under test is shown, and not together with
        // a handler that expects a dialog.
        guard = std::make_unique<QTimer>();
        QObject::connect(guard.get(), &QTimer::timeout, [] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                ADD_FAILURE() << "unexpected dialog " << modal->windowTitle().toStdString();
                modal->close();
            }
        });
        guard->start(100);
    }

    // Answers the message boxes in place of a user and keeps their texts and titles. An answer is
    // queued before the action that asks, and clear() drops the texts gathered so far.
    ScriptedMessages messages;
    // The rights of the user under test, held as index numbers. Tests change the set before the
    // action it should affect.
    ContactAccess access;
    RecordingOpener opener;
    Session session;
    shell::RecentLists recent;
    std::unique_ptr<ChangeStamps> stamps;
    std::unique_ptr<OptionsStore> options;
    std::unique_ptr<controls::UDFMaster> master;
    std::unique_ptr<ChoiceCache> choices;
    // Declared after the objects it is built on. Members are destroyed in reverse order, so the
    // view goes before them even where TearDown did not get to reset it.
    std::unique_ptr<Contacts> view;
    // Indexes of the rights whose absence the view reported through showNoAccess, in the order
    // reported.
    QList<int> refused;
    QStringList reminders;
    // Extra work for a reminder call, empty unless a test sets it.
    std::function<void(const HistoryReminder&)> onRemind;
    std::unique_ptr<QTimer> guard;
};
TAVRELL_BOTH_ENGINES(ContactDialogsTest);

// ---- the name dialog from the view ---------------------------------------------------------------

TEST_P(ContactDialogsTest, NameButtonIsRefusedWithoutTheNameRight)
{
    // The right is taken away before the view is built, and the click must then end in one
    // recorded refusal with the contact unchanged.
    const int id = addContact(db(), "Ann Smith", 5, "Client");
    access.rights.remove(11);
    openView();
    view->Find(id, false, std::nullopt, false, 0);
    // If the dialog came up in spite of the removed right, the click below would stay in its modal
    // loop. The guard closes it and turns the hang into a failure.
    noDialogExpected();
    QTest::mouseClick(view->cmdName, Qt::LeftButton);
    EXPECT_EQ(refused, QList<int>{11});
    EXPECT_FALSE(view->clientChanged());
}

TEST_P(ContactDialogsTest, NameDialogRebuildsTheFullNameWhenAskedAndSavesTheParts)
{
    const int id = addContact(db(), "Ann Smith", 5, "Prospect");
    // addContact leaves the first name empty, and a surname alone opens the dialog as Other. With
    // a first name in the row it opens as a person, which the handler checks first.
    db().Execute("UPDATE clients SET FirstNme = 'Ann' WHERE id = ?", {id});
    openView();
    view->Find(id, false, std::nullopt, false, 0);
    // The dialog asks whether the full name is to be rebuilt from its parts; this is the answer,
    // queued before the dialog opens. The next test gives the other one.
    messages.answer(vbYes);
    whenModal<frmName>([](frmName* d) {
        EXPECT_TRUE(d->optPerson->isChecked());
        EXPECT_EQ(d->txtFirst->text(), "Ann");
        QApplication::setActiveWindow(d);
        retype(d->txtTitle->lineEdit(), "Dr.");
        retype(d->txtFirst, "Anna");
        // The focus passes through the surname box and on to Dear without typing in either. The
        // stored Dear is expected to read Dr. Smith, so the dialog has to make it from the title
        // and the surname. Pending events are run before OK so that the focus changes have taken
        // effect.
        d->txtLast->setFocus();
        d->txtDear->setFocus();
        QApplication::processEvents();
        QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    });
    QTest::mouseClick(view->cmdName, Qt::LeftButton);
    EXPECT_EQ(view->txtName->text(), "Dr. Anna Smith");
    // OK hands the new parts to the view alone. The row changes with this save, which is why the
    // columns are read after it and the name box before it.
    ASSERT_TRUE(view->tbSave(false));
    EXPECT_EQ(stored("clients", id, "Name").toString(), "Dr. Anna Smith");
    EXPECT_EQ(stored("clients", id, "Salute").toString(), "Dr.");
    EXPECT_EQ(stored("clients", id, "FirstNme").toString(), "Anna");
    EXPECT_EQ(stored("clients", id, "Dear").toString(), "Dr. Smith");
}

TEST_P(ContactDialogsTest, NameDialogAnsweredNoKeepsTheFullName)
{
    const int id = addContact(db(), "Ann Smith", 5, "Prospect");
    db().Execute("UPDATE clients SET FirstNme = 'Ann' WHERE id = ?", {id});
    openView();
    view->Find(id, false, std::nullopt, false, 0);
    // No applies to the full name and not to the parts: the middle name typed below still reaches
    // the client record and marks the contact as changed.
    messages.answer(vbNo);
    whenModal<frmName>([](frmName* d) {
        retype(d->txtMiddle, "B.");
        QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    });
    QTest::mouseClick(view->cmdName, Qt::LeftButton);
    EXPECT_EQ(view->txtName->text(), "Ann Smith");
    EXPECT_EQ(view->client().Middle, "B.");
    EXPECT_TRUE(view->clientChanged());
}

TEST_P(ContactDialogsTest, ACancelledNameDialogChangesNothing)
{
    // No first name is set here, so the whole name counts as a surname and the dialog opens as
    // Other. The handler changes the surname before it cancels; an unchanged view then shows that
    // values leave the dialog through OK and not while they are typed.
    const int id = addContact(db(), "Acme Trust", 5, "Prospect");
    openView();
    view->Find(id, false, std::nullopt, false, 0);
    whenModal<frmName>([](frmName* d) {
        EXPECT_TRUE(d->optOther->isChecked()) << "a surname alone opens as Other";
        retype(d->txtLast, "Other Name");
        QTest::mouseClick(d->cmdCancel, Qt::LeftButton);
    });
    QTest::mouseClick(view->cmdName, Qt::LeftButton);
    EXPECT_FALSE(view->clientChanged());
    EXPECT_EQ(view->txtName->text(), "Acme Trust");
}

TEST_P(ContactDialogsTest, NameDialogKeepsASurnameStoredLongerThanItsBoxTakes)
{
    // A typed full name gives its last word as the surname, up to the
    // column's 50 characters; the box takes 30 typed ones.
    const QString surname = "Wolfeschlegelsteinhausenbergerdorff-Smith";
    const int id = addContact(db(), "Anna " + surname, 5, "Prospect");
    // The surname has 41 characters, above the 30 the box accepts from the keyboard and below the
    // 50 of its column. Written straight into the row, it reaches the box by loading and not by
    // typing, and loading must not cut it.
    db().Execute("UPDATE clients SET FirstNme = 'Anna', Surname = ? WHERE id = ?", {surname, id});
    openView();
    view->Find(id, false, std::nullopt, false, 0);
    messages.answer(vbYes);
    whenModal<frmName>([&](frmName* d) {
        EXPECT_EQ(d->txtLast->text(), surname);
        QApplication::setActiveWindow(d);
        // Only the salutation is edited. Since the answer is Yes, the full name is rebuilt from
        // the boxes, so a surname cut on loading would show both in the name and in its column.
        retype(d->txtDear, "Dear Anna");
        QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    });
    QTest::mouseClick(view->cmdName, Qt::LeftButton);
    EXPECT_EQ(view->txtName->text(), "Anna " + surname);
    ASSERT_TRUE(view->tbSave(false));
    EXPECT_EQ(stored("clients", id, "Name").toString(), "Anna " + surname);
    EXPECT_EQ(stored("clients", id, "Surname").toString(), surname);
    EXPECT_EQ(stored("clients", id, "Dear").toString(), "Dear Anna");
}

TEST_P(ContactDialogsTest, AFullNameRebuiltLongerThanTheNameBoxTakesIsShownWholeAndKeptOnLeavingTheBox)
{
    // The parts take 60 + 30 typed characters, the name box 80: the name
    // they make is stored whole, and passing through the box must not
    // parse a cut copy of it over the parts and the salutation.
    const QString first = QString(59, u'a').prepend(u'B');
    // Both parts fill their boxes to the limit, 60 and 30 characters. Joined by a space they make
    // 91, which is 11 more than the name box takes from the keyboard.
    const QString last = QString(29, u'c').prepend(u'D');
    const int id = addContact(db(), "Ann Smith", 5, "Prospect");
    db().Execute("UPDATE clients SET FirstNme = 'Ann' WHERE id = ?", {id});
    openView();
    view->Find(id, false, std::nullopt, false, 0);
    messages.answer(vbYes);
    whenModal<frmName>([&](frmName* d) {
        QApplication::setActiveWindow(d);
        retype(d->txtFirst, first);
        retype(d->txtLast, last);
        // A salutation that does not follow from the name. If the name box parsed its text again
        // on leaving, this value would be replaced, and the check of the Dear column at the end
        // would notice.
        retype(d->txtDear, "Dear B");
        QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    });
    QTest::mouseClick(view->cmdName, Qt::LeftButton);
    const QString name = first + u' ' + last;
    EXPECT_EQ(view->txtName->text(), name);
    // Enter ends the box's editing as leaving it does.
    QTest::keyClick(view->txtName, Qt::Key_Return);
    ASSERT_TRUE(view->tbSave(false));
    EXPECT_EQ(stored("clients", id, "Name").toString(), name);
    EXPECT_EQ(stored("clients", id, "FirstNme").toString(), first);
    EXPECT_EQ(stored("clients", id, "Surname").toString(), last);
    EXPECT_EQ(stored("clients", id, "Dear").toString(), "Dear B");
}

// ---- the address dialog from the view ------------------------------------------------------------

TEST_P(ContactDialogsTest, AddressDialogOpensOnTheAddressInUseAndItsEditsAreSaved)
{
    // Follows one address from the row into the dialog, back to the view and into the row again.
    // The columns starting with H are the ones shown on tabs[1], and the dialog must open on the
    // Office tab without being told.
    const int id = addContact(db(), "Ann Smith", 5, "Prospect");
    db().Execute("UPDATE clients SET HAddress = '9 Elm St', HCity = 'Springfield' WHERE id = ?", {id});
    openView();
    view->Find(id, false, std::nullopt, false, 0);
    whenModal<frmAddress>([](frmAddress* d) {
        EXPECT_EQ(d->SSTab1->currentIndex(), int(AddressKind::Office));
        EXPECT_EQ(d->tabs[1].txtAddress->text(), "9 Elm St");
        EXPECT_FALSE(d->bAddressChanged) << "the caller's values are no change";
        // The city goes through three forms: typed as chicago with a space after it, capitalised
        // by the box at once with the space kept, and stored without the space.
        retype(d->tabs[1].txtCity, "chicago ");
        EXPECT_EQ(d->tabs[1].txtCity->text(), "Chicago ");
        QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    });
    QTest::mouseClick(view->cmdAddress, Qt::LeftButton);
    // The view is marked changed and shows the new city as soon as the dialog closes, before
    // anything is saved.
    EXPECT_TRUE(view->clientChanged());
    EXPECT_TRUE(view->txtAddress->toPlainText().contains("Chicago"));
    ASSERT_TRUE(view->tbSave(false));
    EXPECT_EQ(stored("clients", id, "HCity").toString(), "Chicago") << "stored trimmed";
}

TEST_P(ContactDialogsTest, AddressLinesTakeWhatTheirColumnsKeepAndTheContactSaves)
{
    // The name has 58 letters. The box stops at 50 typed ones, the length kept by the column, so
    // the stored city ends with tysilio.
    const QString town = "Llanfairpwllgwyngyllgogerychwyrndrobwllllantysiliogogogoch";
    const int id = addContact(db(), "Ann Smith", 5, "Prospect");
    openView();
    view->Find(id, false, std::nullopt, false, 0);
    whenModal<frmAddress>([&](frmAddress* d) {
        retype(d->tabs[1].txtCity, town);
        retype(d->tabs[1].txtZip, "LL61 5UJ and some words past the column");
        EXPECT_EQ(d->tabs[1].txtCity->text(), town.left(50));
        EXPECT_EQ(d->tabs[1].txtZip->text().size(), 20);
        QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    });
    QTest::mouseClick(view->cmdAddress, Qt::LeftButton);
    ASSERT_TRUE(view->tbSave(false)) << messages.texts().join(u'|').toStdString();
    // No message may have come up: since the boxes already stop at the column's length, the save
    // has nothing to object to.
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(stored("clients", id, "HCity").toString(), town.left(50));

    // A line stored longer (an older office's) opens whole.
    db().Execute("UPDATE clients SET HCity = ? WHERE id = ?", {town, id});
    view->Find(id, false, std::nullopt, false, 0);
    whenModal<frmAddress>([&](frmAddress* d) {
        // The limit of 50 applies to typing and not to loading. Cut here, the 58 letters would be
        // lost on the next OK even if the user had touched another line.
        EXPECT_EQ(d->tabs[1].txtCity->text(), town);
        QTest::mouseClick(d->cmdCancel, Qt::LeftButton);
    });
    QTest::mouseClick(view->cmdAddress, Qt::LeftButton);
}

TEST_P(ContactDialogsTest, AddressDialogIsLockedWithoutTheAddressRight)
{
    const int id = addContact(db(), "Ann Smith", 5, "Prospect");
    // Without this right the dialog still opens, but for reading: the boxes are read-only and Fill
    // is disabled.
    access.rights.remove(19);
    openView();
    view->Find(id, false, std::nullopt, false, 0);
    whenModal<frmAddress>([](frmAddress* d) {
        EXPECT_TRUE(d->tabs[0].txtCity->isReadOnly());
        EXPECT_FALSE(d->cmdFill->isEnabled());
        d->tabs[1].txtCity->setFocus();
        QTest::keyClicks(d->tabs[1].txtCity, "X");
        // OK is pressed and not Cancel. A cancelled dialog would leave the contact unchanged in
        // any case, so it would prove nothing about the lock.
        QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    });
    QTest::mouseClick(view->cmdAddress, Qt::LeftButton);
    EXPECT_FALSE(view->clientChanged());
}

TEST_P(ContactDialogsTest, AddressCancelAsksOnlyAfterAChange)
{
    // Values set through setAddress do not count as a change, so this dialog closes without a
    // question. An empty list of messages is the proof.
    frmAddress dialog(db());
    dialog.setAddress(AddressKind::Home, {"1 Main", "", "Town", "ST", "1", ""});
    ASSERT_TRUE(showActive(&dialog));
    QTest::mouseClick(dialog.cmdCancel, Qt::LeftButton);
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_TRUE(dialog.bCanceled);

    frmAddress changed(db());
    ASSERT_TRUE(showActive(&changed));
    retype(changed.tabs[0].txtAddress, "2 Main");
    // The question offers to save, so Yes turns the Escape into an OK: the dialog does not count
    // as cancelled and keeps its change flag for the caller.
    messages.answer(vbYes);
    QTest::keyClick(&changed, Qt::Key_Escape);
    EXPECT_EQ(messages.texts().value(0), "All Changes will be lost.\n\nSave the Changes?");
    EXPECT_FALSE(changed.bCanceled) << "Yes is OK";
    EXPECT_TRUE(changed.bAddressChanged);
}

// ---- Fill ----------------------------------------------------------------------------------------

TEST_P(ContactDialogsTest, FillWithOneRowKeepsTheZipAndFillsThePlace)
{
    // One row per half of the test. The first is found by its zip, the second by city and state,
    // and neither search may match the other row.
    addZip("62701", "Springfield", "IL", "USA");
    addZip("63366", "O'Fallon", "MO", "USA");
    frmAddress dialog(db());
    ASSERT_TRUE(showActive(&dialog));
    const frmAddress::Tab& t = dialog.tabs[0];
    retype(t.txtZip, "62701");
    // Typing a search value moves the default button from OK to Fill, so Enter looks the place up
    // instead of closing the dialog. After the fill the default goes back to OK, as checked below.
    EXPECT_TRUE(dialog.cmdFill->isDefault()) << "Enter now fills";
    // One matching row is taken at once. A selection list coming up here would be a failure.
    noDialogExpected();
    QTest::keyClick(t.txtZip, Qt::Key_Return);
    EXPECT_EQ(t.txtCity->text() + "|" + t.txtState->text() + "|" + t.txtCountry->text(), "Springfield|IL|USA");
    EXPECT_EQ(t.txtZip->text(), "62701");
    EXPECT_TRUE(dialog.cmdOK->isDefault());
    EXPECT_TRUE(dialog.bAddressChanged);

    // By city and state the zip stays empty; an apostrophe is found like any letter.
    const frmAddress::Tab& other = dialog.tabs[2];
    // Fill works on the tab that is shown, so the tab is changed before the button is pressed. The
    // first tab was filled above and must come through untouched.
    dialog.SSTab1->setCurrentIndex(2);
    retype(other.txtCity, "O'Fallon");
    retype(other.txtState, "MO");
    QTest::mouseClick(dialog.cmdFill, Qt::LeftButton);
    EXPECT_EQ(other.txtCountry->text(), "USA");
    // City and state may stand for several zips, so the dialog does not choose one even when a
    // single row matched.
    EXPECT_TRUE(other.txtZip->text().isEmpty());
    EXPECT_EQ(t.txtCity->text(), "Springfield") << "the other tabs keep their values";
}

TEST_P(ContactDialogsTest, FillWithSeveralRowsLetsTheUserChoose)
{
    addZip("62701", "Springfield", "IL");
    addZip("62701", "Leland Grove", "IL");
    addZip("62702", "Springfield", "IL");
    // Two rows that must stay out of the list: this one shares nothing with the search, and the
    // 62702 above shares the city and state but not the zip.
    addZip("7", "Elsewhere", "XX");
    frmAddress dialog(db());
    ASSERT_TRUE(showActive(&dialog));
    retype(dialog.tabs[0].txtZip, "62701");
    whenModal<frmZipCodeSelect>([](frmZipCodeSelect* d) {
        QStringList shown;
        for (int i = 0; i < d->lstZipCode->count(); ++i)
            shown << d->lstZipCode->item(i)->text();
        EXPECT_EQ(shown, (QStringList{"62701 - Springfield, IL", "62701 - Leland Grove, IL"}));
        // The second entry is chosen, so a dialog that simply took the first row would fill in
        // Springfield and fail the check.
        d->lstZipCode->setCurrentRow(1);
        QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    });
    QTest::mouseClick(dialog.cmdFill, Qt::LeftButton);
    EXPECT_EQ(dialog.tabs[0].txtCity->text(), "Leland Grove");
}

TEST_P(ContactDialogsTest, FillWithNoRowOffersToAddItAndTakesTheSavedRow)
{
    // Keeps the table from being empty, so that finding nothing is a matter of the search and not
    // of an empty table.
    addZip("11111", "Far", "ZZ");
    frmAddress dialog(db());
    ASSERT_TRUE(showActive(&dialog));
    const frmAddress::Tab& t = dialog.tabs[0];
    retype(t.txtZip, "99999");
    retype(t.txtCity, "Newtown");
    messages.answer(vbYes);
    whenModal<frmZipCodeSelect>([](frmZipCodeSelect* d) {
        // The add panel need not be open at the moment the handler starts, so pending events are
        // run before it is looked at.
        QApplication::processEvents();
        EXPECT_TRUE(d->panelOpen()) << "an empty list opens the add panel";
        EXPECT_EQ(d->txtFillZip->text(), "99999");
        EXPECT_EQ(d->txtFillCity->text(), "Newtown");
        // Typed with spaces on both sides. The row is counted by the state NT and the address
        // shows NT, so the value is trimmed before it is stored and before it is handed back.
        retype(d->txtFillState, " NT ");
        QTest::mouseClick(d->cmdPanelOK, Qt::LeftButton);
    });
    QTest::mouseClick(dialog.cmdFill, Qt::LeftButton);
    // With a zip typed, the question names the zip alone, although the city was filled in too.
    // Without one it names the city and state, as the test answered with No shows.
    EXPECT_EQ(messages.texts().value(0), "\"99999\" does not exist.\n\nDo you want to add it?");
    EXPECT_EQ(t.txtState->text(), "NT");
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM defaddrs WHERE zip = '99999' AND state = 'NT'").toInt(), 1);
}

// An address's city holds 50 characters, a zip code's row 40: the add panel
// took the city cut to 40, and its save handed the cut city back to the
// address. It opens whole now, and the save refuses it in words.
TEST_P(ContactDialogsTest, FillAddingAPlaceLongerThanAZipCodeRowHoldsCutsNothing)
{
    // 45 characters: within the 50 an address city takes, and 5 over the 40 of a zip-code row. The
    // capital comes first so that the box leaves the text as it is and the comparisons can use the
    // same string.
    const QString city = u'C' + QString(44, u'c');  // as the box capitalises it
    frmAddress dialog(db());
    ASSERT_TRUE(showActive(&dialog));
    const frmAddress::Tab& t = dialog.tabs[0];
    retype(t.txtZip, "99999");
    retype(t.txtCity, city);
    ASSERT_EQ(t.txtCity->text(), city);
    messages.answer(vbYes);
    // Set at the end of the handler. If the selection dialog did not come up, the checks inside
    // would not run and the test would pass without having tested them.
    bool shown = false;
    whenModal<frmZipCodeSelect>([&](frmZipCodeSelect* d) {
        QApplication::processEvents();
        EXPECT_EQ(d->txtFillCity->text(), city) << "opens whole";
        // Drops the offer to add the zip, so that the comparison below sees the refusal alone.
        messages.clear();
        QTest::mouseClick(d->cmdPanelOK, Qt::LeftButton);
        EXPECT_EQ(messages.texts(),
                  QStringList{QStringLiteral("The city \"%1\" has 45 characters; a city can have at most 40.").arg(city)});
        EXPECT_TRUE(d->panelOpen());
        EXPECT_EQ(d->focusWidget(), d->txtFillCity);
        EXPECT_EQ(d->txtFillCity->text(), city);
        shown = true;
        // The refusal leaves the panel and the dialog open, so the handler has to end the dialog
        // itself or the click on Fill would not return.
        d->reject();
    });
    QTest::mouseClick(dialog.cmdFill, Qt::LeftButton);
    EXPECT_TRUE(shown);
    EXPECT_EQ(t.txtCity->text(), city) << "the address keeps its city";
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM defaddrs WHERE zip = '99999'").toInt(), 0);
}

TEST_P(ContactDialogsTest, FillWithNoRowAnsweredNoChangesNothing)
{
    frmAddress dialog(db());
    ASSERT_TRUE(showActive(&dialog));
    const frmAddress::Tab& t = dialog.tabs[0];
    retype(t.txtCity, "Nowhere");
    retype(t.txtState, "NW");
    messages.answer(vbNo);
    // After No the selection dialog with its add panel must stay away.
    noDialogExpected();
    QTest::mouseClick(dialog.cmdFill, Qt::LeftButton);
    // With no zip typed, the question names city and state and uses the plural, where a single zip
    // gets the singular.
    EXPECT_EQ(messages.texts().value(0), "\"Nowhere\" and \"NW\" do not exist.\n\nDo you want to add them?");
    EXPECT_TRUE(t.txtZip->text().isEmpty());
}

TEST_P(ContactDialogsTest, FillWithASinglePrefixMatchTakesItWithoutTheList)
{
    addZip("63366", "O'Fallon", "MO", "USA");
    // A zip that does not begin with 6336, so that the search has something to leave out.
    addZip("1", "Elsewhere", "XX");
    frmAddress dialog(db());
    ASSERT_TRUE(showActive(&dialog));
    // Four of the five digits. No row has this zip itself, but one begins with it, so that row is
    // taken and the box is completed to 63366. Had the typed value been a full match, it would
    // simply have stayed.
    retype(dialog.tabs[0].txtZip, "6336");
    noDialogExpected();
    QTest::mouseClick(dialog.cmdFill, Qt::LeftButton);
    EXPECT_EQ(dialog.tabs[0].txtZip->text(), "63366");
    EXPECT_EQ(dialog.tabs[0].txtCity->text(), "O'Fallon");

    // Only a country typed: nothing to search by.
    dialog.SSTab1->setCurrentIndex(1);
    retype(dialog.tabs[1].txtCountry, "USA");
    // The message compared next is taken from the front of the list, so earlier ones have to go
    // first.
    messages.clear();
    QTest::mouseClick(dialog.cmdFill, Qt::LeftButton);
    EXPECT_EQ(messages.texts().value(0), "Either the City, State/Province, or Zip/Postal Code need at the least, "
                                         "partial text entered so as to build a list.");
}

// ---- the zip-code list --------------------------------------------------------------------------

TEST_P(ContactDialogsTest, ZipListReadsOnAsTheUserScrollsAndKeepsEachRowOnce)
{
    // The zips run from 50000 to 50099: the number is padded to four digits behind the 5, so 7
    // gives 50007. All 100 rows therefore match the prefix 5 used below.
    QList<QVariantList> rows;
    for (int i = 0; i < 100; ++i)
        rows.append({QStringLiteral("5%1").arg(i, 4, 10, QChar(u'0')), QStringLiteral("Town %1").arg(i), "ST", ""});
    db().bulkInsert("defaddrs", {"zip", "city", "state", "country"}, rows);
    frmZipCodeSelect dialog(db());
    // The first read brings 41 of the 100 rows, which leaves the list incomplete. That is the
    // state in which an edit could upset the point where reading continues.
    ASSERT_EQ(dialog.Init_ZipList(BuildZipCondition(db().dialect(), "5", "", "", true)), 41);
    ASSERT_TRUE(showActive(&dialog));
    // Moving to the bottom is what makes the list read on; the count is taken after the events
    // have run. The list goes from 42 entries to 83, a step of 41, then takes the 17 that remain,
    // and a further scroll adds nothing.
    const auto scrollDown = [&] {
        dialog.lstZipCode->verticalScrollBar()->setValue(dialog.lstZipCode->verticalScrollBar()->maximum());
        QApplication::processEvents();
        return dialog.lstZipCode->count();
    };
    // An edit before the end: one entry more than before, the edited one in its place.
    dialog.lstZipCode->setCurrentRow(2);
    QTest::mouseClick(dialog.cmdEdit, Qt::LeftButton);
    ASSERT_TRUE(dialog.panelOpen());
    retype(dialog.txtFillCity, "Renamed");
    QTest::mouseClick(dialog.cmdPanelOK, Qt::LeftButton);
    EXPECT_FALSE(dialog.panelOpen());
    EXPECT_EQ(dialog.lstZipCode->count(), 42);
    // The renamed row keeps its place, third from the top, and is shown with its new city.
    EXPECT_EQ(dialog.lstZipCode->item(2)->text(), "50002 - Renamed, ST");
    EXPECT_EQ(scrollDown(), 83);
    EXPECT_EQ(scrollDown(), 100);
    EXPECT_EQ(scrollDown(), 100);
    EXPECT_TRUE(dialog.list().complete());
    // A count of 100 could also come about with one row listed twice and another left out.
    // Collecting the ids in a set rules that out, since a repeated id would make the set smaller.
    QSet<int> ids;
    for (int i = 0; i < dialog.lstZipCode->count(); ++i)
        ids.insert(dialog.lstZipCode->item(i)->data(Qt::UserRole).toInt());
    EXPECT_EQ(ids.size(), 100);
}

TEST_P(ContactDialogsTest, ZipListDeletesAndAsksBeforeASecondRowOfAZip)
{
    const int first = addZip("62701", "Springfield", "IL");
    addZip("62702", "Springfield", "IL");
    frmZipCodeSelect dialog(db());
    ASSERT_EQ(dialog.Init_ZipList(BuildZipCondition(db().dialect(), "627", "", "", true)), 2);
    ASSERT_TRUE(showActive(&dialog));
    dialog.lstZipCode->setCurrentRow(0);
    // Deleting asks first, and this Yes is queued for it.
    messages.answer(vbYes);
    QTest::mouseClick(dialog.cmdDelete, Qt::LeftButton);
    EXPECT_EQ(dialog.lstZipCode->count(), 1);
    // An invalid value means that the row itself is gone and not just its line in the list.
    EXPECT_FALSE(stored("defaddrs", first, "zip").isValid());

    QTest::mouseClick(dialog.cmdAdd, Qt::LeftButton);
    // The zip of the row that is left, with a different city. A second place under one zip is
    // allowed, but the dialog names the existing place and asks before saving.
    retype(dialog.txtFillZip, "62702");
    retype(dialog.txtFillCity, "Leland Grove");
    messages.clear();
    messages.answer(vbNo);
    QTest::mouseClick(dialog.cmdPanelOK, Qt::LeftButton);
    EXPECT_EQ(messages.texts().value(0),
              "62702 exists in the database as: \"Springfield, IL\".\n\nDo you still want to save this one?");
    EXPECT_TRUE(dialog.panelOpen()) << "No keeps the panel and its values";
    // The panel still holds the zip and the city, so pressing OK again is enough; the same
    // question is asked and answered Yes this time.
    messages.answer(vbYes);
    QTest::mouseClick(dialog.cmdPanelOK, Qt::LeftButton);
    EXPECT_FALSE(dialog.panelOpen());
    EXPECT_EQ(dialog.lstZipCode->count(), 2) << "the list is read again with the new row";
}

TEST_P(ContactDialogsTest, ZipListRowDeletedElsewhereIsToldOnEditAndOnOk)
{
    const int gone = addZip("62701", "Springfield", "IL");
    addZip("62702", "Springfield", "IL");
    frmZipCodeSelect dialog(db());
    ASSERT_EQ(dialog.Init_ZipList(BuildZipCondition(db().dialect(), "627", "", "", true)), 2);
    ASSERT_TRUE(showActive(&dialog));
    // Another workstation deletes the first row while the list shows it.
    second().Execute("DELETE FROM defaddrs WHERE id = ?", {gone});
    dialog.lstZipCode->setCurrentRow(0);
    // Edit reads the row from the database again and does not rely on the line shown. It finds
    // nothing, tells the user and leaves the panel closed.
    QTest::mouseClick(dialog.cmdEdit, Qt::LeftButton);
    EXPECT_EQ(messages.texts().value(0), "An error has occurred trying to save what was changed.\n\nSelect \"Cancel\", "
                                         "reselect the item and the \"Edit\" Button.");
    EXPECT_FALSE(dialog.panelOpen());

    messages.clear();
    // OK looks the row up as well. When it is gone its line is taken out of the list, and with it
    // the selection, so the message asks for a selection.
    QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
    EXPECT_EQ(messages.texts().value(0), "An item in the list MUST be selected first.");
    EXPECT_TRUE(dialog.isVisible()) << "nothing was chosen";
    ASSERT_EQ(dialog.lstZipCode->count(), 1) << "the row gone leaves the list";
    EXPECT_EQ(dialog.lstZipCode->item(0)->text(), "62702 - Springfield, IL");
}

// ---- the history dialog -------------------------------------------------------------------------

TEST_P(ContactDialogsTest, HistoryGridAddsAnEntryWithTheDefaultsOfANewOne)
{
    // Follows a new entry from the grid through the dialog into the row: the values it opens with,
    // the refusal without a description, a reminder made before saving, and the columns written at
    // the end.
    const int id = addContact(db(), "Ann Smith", 5, "Prospect");
    openView();
    view->Find(id, false, std::nullopt, false, 0);
    view->setCurrentPanel(Contacts::HistoryPanel);
    // Checked right after the panel is chosen, because the rest of the test goes through this
    // pointer.
    ASSERT_NE(view->ContactHistory1, nullptr);
    const QDate today = QDate::currentDate();
    whenModal<frmContactHistory>([today](frmContactHistory* d) {
        EXPECT_EQ(d->windowTitle(), "Add History");
        EXPECT_EQ(d->txtDate->text().toDateTime().date(), today);
        EXPECT_FALSE(d->txtTime->displayText().isEmpty());
        EXPECT_EQ(d->cmbType->currentData().toInt(), 3) << "the user's default type";
        EXPECT_EQ(d->txtEmployee->id(), 5);
        EXPECT_TRUE(d->txtTheText->toPlainText().isEmpty());
        EXPECT_TRUE(d->cmdRemind->isVisibleTo(d));
        // Pressed with the description still empty. The dialog has to stay, and its message is
        // compared after the dialog has closed.
        QTest::mouseClick(d->cmdOK, Qt::LeftButton);
        EXPECT_TRUE(d->isVisible()) << "no description";
        d->txtTheText->setFocus();
        QTest::keyClicks(d->txtTheText, "Called about the fund");
        // The reminder is raised before the entry is saved, and it carries the contact, the type
        // and the text as they stand in the dialog at that moment.
        QTest::mouseClick(d->cmdRemind, Qt::LeftButton);
        // The time box opens filled. It is emptied here to show that an entry without a time is
        // accepted and stored as Null, and not as midnight.
        d->txtTime->field()->clear();
        QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    });
    QTableView* table = view->ContactHistory1->view();
    // One text per column, its width or the word hidden, so that one comparison covers both and a
    // failure prints the whole row of columns.
    auto layout = [&] {
        QStringList shown;
        for (int c = 0; c < view->ContactHistory1->model()->columnCount(); ++c)
            shown << (table->isColumnHidden(c) ? QStringLiteral("hidden") : QString::number(table->columnWidth(c)));
        return shown;
    };
    QStringList before = layout();
    view->ContactHistory1->Add();
    // The day widens to show the new row's whole; every other column keeps
    // its width and the hidden ones stay hidden.
    const QString day = view->ContactHistory1->model()->cellText(0, 2);
    ASSERT_FALSE(day.isEmpty());
    EXPECT_GT(table->columnWidth(2), table->fontMetrics().horizontalAdvance(day)) << day.toStdString();
    EXPECT_GE(table->columnWidth(2), before.value(2).toInt());
    // The day's column is allowed to grow, so its new width is put into the expected list. The
    // comparison below then holds the other columns to the widths they had.
    before[2] = QString::number(table->columnWidth(2));
    EXPECT_EQ(layout(), before) << "the columns keep their widths and the hidden ones stay hidden";
    EXPECT_EQ(messages.texts().value(0), "You must enter a description.");
    EXPECT_EQ(reminders, QStringList{QStringLiteral("%1/3/Called about the fund").arg(id)});
    auto rs = db().OpenRecordset("SELECT * FROM history WHERE client_id = ?", {id});
    ASSERT_FALSE(rs->eof());
    EXPECT_EQ(rs->Cols("theText").toString(), "Called about the fund");
    // The day is stored with the time 0:00; the time of an entry has a column of its own.
    EXPECT_EQ(rs->Cols("theDay").toDateTime(), QDateTime(today, QTime(0, 0)));
    EXPECT_TRUE(rs->ColsWithNull("theTime").isNull()) << "an empty time box stores Null";
    EXPECT_EQ(rs->Cols("UserID").toInt(), 5);
    EXPECT_EQ(rs->Cols("Type").toInt(), 3);
    EXPECT_EQ(view->ContactHistory1->nNumFound(), 1);
}

// A date or time that does not read is emptied when its box is left; OK
// refuses it as typed, and the entry is stored only once it reads.
TEST_P(ContactDialogsTest, AHistoryDateOrTimeThatDoesNotReadIsRefusedAsTyped)
{
    const int id = addContact(db(), "Ann Smith", 5, "Prospect");
    openView();
    view->Find(id, false, std::nullopt, false, 0);
    view->setCurrentPanel(Contacts::HistoryPanel);
    ASSERT_NE(view->ContactHistory1, nullptr);
    QStringList shown;
    bool refusedOpen = true;
    whenModal<frmContactHistory>([&](frmContactHistory* d) {
        // The description is typed first. Without it OK would complain about the empty text, and
        // the refusals below would not be about the date or the time.
        d->txtTheText->setFocus();
        QTest::keyClicks(d->txtTheText, "Called about the fund");
        const struct { controls::vText* box; const char* typed; } entries[] = {
            {d->txtDate, "31/31/2026"}, {d->txtTime, "25:99"}};
        // The date is corrected before the time is tried, so OK has one reason to refuse in either
        // round. The text is read after OK, when the box must show again what was typed, although
        // leaving the box had emptied it.
        for (const auto& e : entries) {
            retype(e.box->field(), QString::fromLatin1(e.typed));
            QTest::keyClick(e.box->field(), Qt::Key_Tab);
            QTest::mouseClick(d->cmdOK, Qt::LeftButton);
            shown << e.box->displayText();
            refusedOpen = refusedOpen && d->isVisible();
            retype(e.box->field(), e.box == d->txtDate ? QStringLiteral("2026-03-05") : QStringLiteral("2:30 pm"));
            QTest::keyClick(e.box->field(), Qt::Key_Tab);
        }
        okClosesTheHistory(d);
    });
    view->ContactHistory1->Add();
    // Exactly two messages, one per refused OK. The last OK, inside okClosesTheHistory, must add
    // none.
    EXPECT_EQ(messages.texts(), (QStringList{"You must enter a VALID date.",
                                             "\"Time\" is not a time. Enter it as, for example, 02:30 PM, or leave "
                                             "it empty."}));
    EXPECT_EQ(shown, (QStringList{"31/31/2026", "25:99"}));
    EXPECT_TRUE(refusedOpen);
    auto rs = db().OpenRecordset("SELECT * FROM history WHERE client_id = ?", {id});
    ASSERT_FALSE(rs->eof());
    EXPECT_EQ(rs->Cols("theDay").toDateTime().date(), QDate(2026, 3, 5));
    // 2:30 pm as typed is stored as 14:30.
    EXPECT_EQ(rs->Cols("theTime").toDateTime().time(), QTime(14, 30));
}

TEST_P(ContactDialogsTest, ACommitmentRemindAddsShowsAlsoWhenTheEntryIsCancelled)
{
    const int id = addContact(db(), "Ann Smith", 5, "Prospect");
    db().Execute("INSERT INTO history (client_id, theText, theDay, userid) VALUES (?, 'Called', ?, 5)",
                 {id, QDateTime(QDate(2026, 3, 5), QTime(0, 0))});
    // The view owns the list. This plain pointer is kept on the side so that the test can count
    // how often the list checked the schedule, and it must not be used after the view is gone.
    FakeCommitments* commitments = nullptr;
    // The folder presentation, whose tabs carry the dates.
    options->LoadOptions(5);
    options->SaveOption(14, QStringLiteral("Defaults"), 1);
    openView([&](ContactsServices& services) {
        services.options = options.get();
        // Called by the view when it needs the commitments list. Handing out a fake keeps the test
        // independent of the list's own behaviour.
        services.makeCommitments = [&](QWidget* parent) -> std::unique_ptr<ContactCommitments> {
            auto list = std::make_unique<FakeCommitments>(parent);
            commitments = list.get();
            return list;
        };
    });
    const QDate due(2026, 3, 9);
    // Does what a saved reminder would do: it writes the commitment and then marks the schedule as
    // changed. The stamp is what lets the view find out that there is something new to read.
    onRemind = [&](const HistoryReminder& r) {
        db().Execute("INSERT INTO reminder (client_id, theText, StartD, status, userid) VALUES (?, ?, ?, 0, 5)",
                     {r.contactId, r.text, QDateTime(due, QTime(0, 0))});
        stamps->SetDataChanged(ChangeKind::Schedule);
    };
    view->Find(id, false, std::nullopt, false, 0);
    // The commitments panel is shown once so that its list exists, then the test goes back to the
    // history. The entry is thus edited while the commitments are out of sight.
    view->setCurrentPanel(Contacts::CommitmentsPanel);
    view->setCurrentPanel(Contacts::HistoryPanel);
    ASSERT_NE(view->ContactHistory1, nullptr);
    ASSERT_NE(commitments, nullptr);
    const int commitmentsTab = 2;
    // No date stands in the tab's text yet, so the one found at the end must come from the
    // reminder.
    EXPECT_EQ(view->tabContacts->tabText(commitmentsTab), " Commitm&ents");
    const int checksBefore = commitments->checks;

    // The user opens the entry only to be reminded of it, and cancels it.
    whenModal<frmContactHistory>([](frmContactHistory* d) {
        QTest::mouseClick(d->cmdRemind, Qt::LeftButton);
        QTest::mouseClick(d->cmdCancel, Qt::LeftButton);
    });
    view->ContactHistory1->Edit();
    // One reminder and one row: cancelling the entry does not take back the commitment made from
    // it.
    ASSERT_EQ(reminders.size(), 1);
    ASSERT_EQ(db().scalar("SELECT COUNT(*) FROM reminder WHERE client_id = ?", {id}).toInt(), 1);
    const QLocale locale;
    // Nothing but the reminder's date is added to the caption, written in the locale's short form
    // so that the check holds under different locale settings.
    EXPECT_EQ(view->tabContacts->tabText(commitmentsTab),
              " Commitm&ents " + locale.toString(due, QLocale::ShortFormat));
    EXPECT_GT(commitments->checks, checksBefore) << "the list looks at the schedule again";
    EXPECT_EQ(stored("history", int(db().scalar("SELECT MIN(id) FROM history").toInt()), "theText").toString(), "Called");
}

// After an edit the grid shows its columns and the edited row again.
TEST_P(ContactDialogsTest, HistoryGridShowsTheEditedEntryAfterOk)
{
    // The dialog reloads the grid after OK, and a reload can disturb widths, hidden columns,
    // scrolling, selection and painting. The test notes these before the edit and compares them
    // afterwards.
    showTwoHistoryNotes();
    controls::genGrid* grid = view->ContactHistory1;
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->nNumFound(), 2);
    QTableView* table = grid->view();
    const int columns = grid->model()->columnCount();
    auto layout = [&] {
        QStringList shown;
        for (int c = 0; c < columns; ++c)
            shown << (table->isColumnHidden(c) ? QStringLiteral("hidden") : QString::number(table->columnWidth(c)));
        return shown;
    };
    QStringList headers;
    for (int c = 0; c < columns; ++c)
        headers << grid->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    // A first click selects the newer entry through its text in column 5. This can scroll the
    // grid, so the state to compare with is noted later, just before the double click.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(grid->model()->index(0, 5)).center());
    ASSERT_EQ(grid->selectedRow(), 0);
    whenModal<frmContactHistory>([](frmContactHistory* d) {
        EXPECT_EQ(d->txtTheText->toPlainText(), "note 1");
        // Ctrl+End puts the cursor behind the existing text, so the typed words are appended and
        // the result reads note 1 and more.
        d->txtTheText->setFocus();
        QTest::keyClick(d->txtTheText, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(d->txtTheText, " and more");
        QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    });
    const QStringList before = layout();
    const int scrolledTo = table->horizontalScrollBar()->value();
    // The double click opens the dialog and returns after the handler armed above has ended it.
    // Events are run afterwards so that delayed layout work is done before anything is measured.
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(grid->model()->index(0, 5)).center());
    QApplication::processEvents();

    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM history WHERE theText = 'note 1 and more'").toInt(), 1);
    EXPECT_EQ(layout(), before) << "the columns keep their widths and the hidden ones stay hidden";
    EXPECT_EQ(table->horizontalScrollBar()->value(), scrolledTo) << "the grid stays where the user had it";
    const QRect when = table->visualRect(grid->model()->index(0, 2));
    EXPECT_TRUE(table->viewport()->rect().intersects(when)) << "the date of the edited entry is in sight";
    // Column 0 is a hidden one, so column 1 is the first the user sees. Position 0 means that the
    // grid was not left scrolled to the right.
    EXPECT_EQ(table->horizontalHeader()->sectionViewportPosition(1), 0) << "the first shown column starts at the left";
    ASSERT_EQ(grid->model()->columnCount(), columns);
    QStringList after;
    for (int c = 0; c < columns; ++c)
        after << grid->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_EQ(after, headers);
    // A grid left with painting or input switched off would look frozen although its model is
    // right, so the flags of the table, its header and its viewport are all checked.
    EXPECT_TRUE(table->updatesEnabled()) << "the grid paints again";
    EXPECT_TRUE(table->isEnabled());
    EXPECT_TRUE(table->horizontalHeader()->updatesEnabled());
    EXPECT_TRUE(table->viewport()->updatesEnabled());
    EXPECT_EQ(grid->nNumFound(), 2);
    // The edit changes the text and not the day, so the entry stays in row 0 above note 0.
    EXPECT_EQ(grid->model()->cellText(0, 5), "note 1 and more");
    EXPECT_EQ(grid->model()->cellText(1, 5), "note 0");
}

TEST_P(ContactDialogsTest, AddHistoryItemKeepsTheCallersTypeAndText)
{
    const int id = addContact(db(), "Ann Smith", 5, "Prospect");
    // The editor is used by itself here, without a view or a grid, which is how a caller elsewhere
    // adds an entry with a text of its own.
    ContactHistoryEditor editor([this] { return context(); });
    whenModal<frmContactHistory>([](frmContactHistory* d) {
        // The caller's type 5 must win over the default 3 from context(). The text is given as
        // well, so OK can be pressed without typing.
        EXPECT_EQ(d->cmbType->currentData().toInt(), 5);
        EXPECT_EQ(d->txtTheText->toPlainText(), "Letter sent");
        EXPECT_TRUE(d->txtAttachment->text().isEmpty());
        EXPECT_TRUE(d->cmbPertains->currentText().isEmpty());
        QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    });
    EXPECT_TRUE(shell::AddHistoryItem(db(), editor, 0, id, 5, "Letter sent", shell::HistoryRowKind::History));
    EXPECT_EQ(db().scalar("SELECT Type FROM history WHERE client_id = ?", {id}).toInt(), 5);
}

TEST_P(ContactDialogsTest, TimedEntryShowsItsStartAndMinutesAndStoresTheDayAlone)
{
    const int id = addContact(db(), "Ann Smith", 5, "Prospect");
    // No row has the id -1, so the record set comes back empty but with the table's columns.
    // AddNew then starts a row on it, and the owner is set before the dialog opens.
    auto rs = db().OpenRecordset("SELECT * FROM history WHERE id = -1");
    rs->AddNew();
    rs->setCols("client_id", id);
    frmContactHistory dialog(context());
    whenModal<frmContactHistory>([this](frmContactHistory* d) {
        EXPECT_EQ(d->txtTime->text().toDateTime().time(), QTime(9, 15));
        EXPECT_EQ(d->txtDuration->displayText(), "25");
        d->txtDate->setText(QDate(2026, 3, 4));
        // Negative minutes are accepted in the box and become 0 when the entry is stored.
        retype(d->txtDuration->field(), "-4");
        d->txtTheText->setPlainText("Timed call");
        okClosesTheHistory(d);
    });
    HistoryDialogRequest request;
    request.rs = rs.get();
    request.bNew = true;
    request.nNumMinutes = 25;
    // The request's start time fills the time box and its 25 minutes the duration box. The day is
    // then changed in the dialog, and the stored day must be that one at 0:00, without the 9:15.
    request.StartTime = QDateTime(QDate::currentDate(), QTime(9, 15));
    ASSERT_TRUE(dialog.ShowForm(request));
    const int row = int(rs->newKey());
    EXPECT_EQ(stored("history", row, "theDay").toDateTime(), QDateTime(QDate(2026, 3, 4), QTime(0, 0)));
    EXPECT_EQ(stored("history", row, "Duration").toInt(), 0) << "minutes are 0 or more";
}

TEST_P(ContactDialogsTest, MinutesTypedWithTheirGroupingAreStoredAsTyped)
{
    // The duration field shows what the user typed grouped ("1,500"); the
    // minutes stored must be the number shown, not 0.
    const int id = addContact(db(), "Ann Smith", 5, "Prospect");
    struct Case {
        const char* typed;
        int minutes;
    };
    // The last case is larger than a 32-bit integer holds and is stored as the largest one,
    // 2147483647, and not as 0 or a wrapped value.
    const Case cases[] = {{"1500", 1500}, {"45", 45}, {"99999999999", 2147483647}};
    for (const Case& c : cases) {
        // A new record set and dialog are made for each case, so that nothing from the previous
        // entry carries over.
        auto rs = db().OpenRecordset("SELECT * FROM history WHERE id = -1");
        rs->AddNew();
        rs->setCols("client_id", id);
        frmContactHistory dialog(context());
        whenModal<frmContactHistory>([this, &c](frmContactHistory* d) {
            retype(d->txtDuration->field(), c.typed);
            d->txtTheText->setPlainText("A long meeting");
            okClosesTheHistory(d);
        });
        HistoryDialogRequest request;
        request.rs = rs.get();
        request.bNew = true;
        ASSERT_TRUE(dialog.ShowForm(request)) << c.typed;
        EXPECT_EQ(stored("history", int(rs->newKey()), "Duration").toInt(), c.minutes) << c.typed;
    }
}

// A day or time typed so that it does not read is refused as typed, and the
// entry keeps its stored day and time: the boxes emptied it when they were
// left, so OK asked for a date never left empty, and an unreadable time was
// stored as no time, erasing the one the entry had.
TEST_P(ContactDialogsTest, AHistoryDayOrTimeThatDoesNotReadIsRefusedAsTyped)
{
    const int id = addContact(db(), "Ann Smith", 5, "Prospect");
    const QDateTime day(QDate(2026, 5, 1), QTime(0, 0));
    // A time without a day is kept on 30 December 1899, so the comparison at the end has to use
    // that day too.
    const QDateTime time(QDate(1899, 12, 30), QTime(10, 30));
    const int row = int(db().insertReturningKey(
        "INSERT INTO history (client_id, theText, Type, theDay, theTime, UserID) VALUES (?, 'Review', 1, ?, ?, 5)",
        {id, day, time}));
    struct Case { const char* name; bool date; QString typed; QString message; };
    // The two cases share one stored entry. Since both end in a refusal, it must still hold its
    // first values when the second case starts, and it is checked after each.
    const Case cases[] = {
        {"date", true, "31/31/2026", "You must enter a VALID date."},
        {"time", false, "25:99 XM", "\"Time\" is not a time. Enter it as, for example, 02:30 PM, or leave it empty."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        auto rs = db().OpenRecordset("SELECT * FROM history WHERE id = ?", {row});
        frmContactHistory dialog(context());
        whenModal<frmContactHistory>([&](frmContactHistory* d) {
            controls::vText* box = c.date ? d->txtDate : d->txtTime;
            retype(box->field(), c.typed);
            // Leaving the box runs its check.
            QTest::keyClick(box->field(), Qt::Key_Tab);
            QTest::mouseClick(d->cmdOK, Qt::LeftButton);
            EXPECT_TRUE(d->isVisible()) << "the dialog stays";
            EXPECT_EQ(messages.texts(), QStringList({c.message}));
            EXPECT_EQ(box->displayText(), c.typed);
            // The dialog's own focus: under load it need not be the active
            // window yet, and hasFocus() asks for that too.
            EXPECT_EQ(d->focusWidget(), box->field());
            // Ends the dialog that stayed, so ShowForm returns false and the stored row can be
            // compared.
            d->reject();
        });
        HistoryDialogRequest request;
        request.rs = rs.get();
        EXPECT_FALSE(dialog.ShowForm(request));
        EXPECT_EQ(stored("history", row, "theDay").toDateTime(), day);
        EXPECT_EQ(stored("history", row, "theTime").toDateTime(), time);
    }
}

// The employee box was filled when the dialog opened; user 6 is deleted in
// the administration program before OK. The entry would name no one: it is
// refused by his name, the dialog kept with what was typed, nothing written,
// and an edited entry checks him in its save's transaction.
TEST_P(ContactDialogsTest, AHistoryEntryOfAnEmployeeDeletedSinceTheBoxWasFilledIsRefused)
{
    // Watches reads of the users table. Its depth tells whether a transaction was open at the last
    // read, which is how the test knows where the check was made.
    UsersNowProbe users;
    const int contact = addContact(db(), "Ann Smith", 5, "Prospect");
    const int row = int(db().insertReturningKey(
        "INSERT INTO history (client_id, theText, Type, theDay, UserID) VALUES (?, 'Review', 1, ?, 5)",
        {contact, QDateTime(QDate(2026, 5, 1), QTime(0, 0))}));
    struct Case { const char* name; bool isNew; };
    for (const Case& c : {Case{"an edited entry", false}, Case{"a new entry", true}}) {
        SCOPED_TRACE(c.name);
        // The first case deletes user 6, so both users are put back before each case. Deleting
        // them first avoids adding an id that is already there.
        for (int user : {5, 6}) {
            db().Execute("DELETE FROM users WHERE id = ?", {user});
            db().Execute("INSERT INTO users (id, Name, type) VALUES (?, ?, 0)", {user, QStringLiteral("User %1").arg(user)});
        }
        messages.clear();
        // An edited entry is opened by its id. For a new one the id -1 gives an empty record set
        // to add to.
        auto rs = db().OpenRecordset("SELECT * FROM history WHERE id = ?", {c.isNew ? -1 : row});
        if (c.isNew) {
            rs->AddNew();
            rs->setCols("client_id", contact);
        }
        frmContactHistory dialog(context());
        whenModal<frmContactHistory>([&](frmContactHistory* d) {
            QComboBox* box = d->txtEmployee->cmbField();
            box->setFocus();
            const int bob = box->findText("User 6");
            ASSERT_GE(bob, 0);
            // The user is chosen with the keyboard: Home goes to the first entry, and one Down per
            // position reaches the one wanted. For position 2 that is two presses.
            QTest::keyClick(box, Qt::Key_Home);
            for (int i = 0; i < bob; ++i)
                QTest::keyClick(box, Qt::Key_Down);
            ASSERT_EQ(box->currentText(), "User 6");
            retype(d->txtTheText, "Called about the fund");
            // Deleted after the choice and right before OK, so the box still offers a user the
            // table no longer has. OK must ask the database again and not trust its list.
            db().Execute("DELETE FROM users WHERE id = 6");
            QTest::mouseClick(d->cmdOK, Qt::LeftButton);
            EXPECT_TRUE(d->isVisible()) << "the dialog stays";
            EXPECT_EQ(messages.texts(), QStringList{"User 6 is no longer an employee. Choose another."});
            EXPECT_EQ(d->txtTheText->toPlainText(), "Called about the fund") << "the entries are kept";
            EXPECT_EQ(box->findText("User 6"), -1) << "no longer offered";
            if (!c.isNew) {
                EXPECT_GT(users.depthAtLastRead, 0) << "checked in the save's transaction";
            }
            d->reject();
        });
        HistoryDialogRequest request;
        request.rs = rs.get();
        request.bNew = c.isNew;
        EXPECT_FALSE(dialog.ShowForm(request));
        // The one row is the entry added at the start; the refused new one must not have been
        // written.
        EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM history").toInt(), 1) << "nothing added";
        EXPECT_EQ(stored("history", row, "UserID").toInt(), 5);
        EXPECT_EQ(stored("history", row, "theText").toString(), "Review");
    }
}

TEST_P(ContactDialogsTest, RelatedPeopleOfBothKinds)
{
    const int owner = addContact(db(), "Ann Smith", 5, "Prospect");
    const int other = addContact(db(), "Bob Jones", 5, "Prospect");
    // The project or account the relation belongs to.
    const int file = int(db().insertReturningKey("INSERT INTO files (intype, accnum, ownerid) VALUES (1, 'P-1', ?)", {owner}));
    struct Case {
        const char* name;
        int inType;
        bool contacts;
        int relation;  ///< -1: none chosen
    };
    // 4 is the entry SetUp added to the project relations and 7 the one in the account relations.
    // A relation between contacts takes its choices from the second list, so it uses type 2 as
    // well. -1 leaves the box as it opens.
    const Case cases[] = {
        {"project relation", 1, false, 4},
        {"account relation, none chosen", 2, false, -1},
        {"contact relation", 2, true, 7},
    };
    for (const Case& c : cases) {
        auto rs = db().OpenRecordset("SELECT * FROM relpple WHERE id = -1");
        rs->AddNew();
        // The owner goes into a different column for the two kinds: a relation between contacts
        // belongs to a contact, the others to a project or an account.
        if (c.contacts)
            rs->setCols("clientid", owner);
        else
            rs->setCols("accid", file);
        frmContactHistory dialog(context());
        whenModal<frmContactHistory>([&c, other](frmContactHistory* d) {
            EXPECT_EQ(d->windowTitle(), "Add Contact Relation") << c.name;
            EXPECT_FALSE(d->cmdRemind->isVisibleTo(d)) << c.name;
            EXPECT_EQ(d->cmbRelation->itemText(0), "Unspecified") << c.name;
            EXPECT_EQ(d->cmbRelation->findText("Edit Choices..."), -1) << c.name << ": no set-up right";
            // Pressed before a contact is given, so it is refused and the dialog stays. The second
            // OK further down closes it.
            QTest::mouseClick(d->cmdOK, Qt::LeftButton);
            d->txtContact->setId(other);
            if (c.relation >= 0)
                d->cmbRelation->setCurrentIndex(d->cmbRelation->findData(c.relation));
            // Qt sends activated for a choice made by the user and not for setCurrentIndex, so the
            // signal is sent by hand to make the choice count.
            if (c.relation >= 0)
                emit d->cmbRelation->activated(d->cmbRelation->currentIndex());
            QTest::mouseClick(d->cmdOK, Qt::LeftButton);
        });
        HistoryDialogRequest request;
        request.rs = rs.get();
        request.bNew = true;
        request.mode = shell::HistoryRowKind::RelatedPerson;
        request.nTheInType = c.inType;
        request.bRelContacts = c.contacts;
        ASSERT_TRUE(dialog.ShowForm(request)) << c.name;
        const int row = int(rs->newKey());
        // A relation that was not chosen is stored as 0, hence the larger of 0 and the case's -1.
        EXPECT_EQ(stored("relpple", row, "relation").toInt(), std::max(0, c.relation)) << c.name;
        // In a relation between contacts the owner stays in clientid and the chosen contact goes
        // into relationid, marked by reltype. For a project or an account the chosen contact goes
        // into clientid itself, and the other two columns stay Null.
        if (c.contacts) {
            EXPECT_EQ(stored("relpple", row, "clientid").toInt(), owner) << c.name;
            EXPECT_EQ(stored("relpple", row, "relationid").toInt(), other) << c.name;
            EXPECT_EQ(stored("relpple", row, "reltype").toString(), "contact") << c.name;
        } else {
            EXPECT_EQ(stored("relpple", row, "clientid").toInt(), other) << c.name;
            EXPECT_TRUE(stored("relpple", row, "reltype").isNull()) << c.name;
            EXPECT_TRUE(stored("relpple", row, "relationid").isNull()) << c.name;
        }
    }
    EXPECT_EQ(messages.texts().value(0), "You must enter a contact.");
}

// A related document or person added on the tab of a project or account
// deleted in another window (or at another workstation) while the view
// stayed open: written, it belonged to nothing and was never seen again.
TEST_P(ContactDialogsTest, ARelatedDocumentOrPersonOfAFileDeletedMeanwhileIsRefusedAndNothingWritten)
{
    const int owner = addContact(db(), "Ann Smith", 5, "Prospect");
    const int other = addContact(db(), "Bob Jones", 5, "Prospect");
    struct Case {
        const char* name;
        const char* table;
        shell::HistoryRowKind mode;
        int inType;
        const char* message;
    };
    const Case cases[] = {
        {"a project's document", "reldocs", shell::HistoryRowKind::RelatedDocument, 1,
         "Either this Project has been deleted or you do not have access to the information."},
        {"a project's person", "relpple", shell::HistoryRowKind::RelatedPerson, 1,
         "Either this Project has been deleted or you do not have access to the information."},
        {"an account's document", "reldocs", shell::HistoryRowKind::RelatedDocument, 2,
         "Either this account has been deleted or you do not have access to the information."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own project or account, because the handler deletes it again.
        const int file = int(db().insertReturningKey("INSERT INTO files (intype, accnum, ownerid) VALUES (?, 'F-1', ?)",
                                                     {c.inType, owner}));
        auto rs = db().OpenRecordset(QStringLiteral("SELECT * FROM %1 WHERE id = -1").arg(QLatin1String(c.table)));
        rs->AddNew();
        rs->setCols("accid", file);
        frmContactHistory dialog(context());
        bool stayed = false;
        whenModal<frmContactHistory>([&](frmContactHistory* d) {
            // Fills the one field its kind of entry requires, so that the refusal can only be
            // about the deleted owner.
            if (c.mode == shell::HistoryRowKind::RelatedDocument)
                QTest::keyClicks(d->txtAttachment, "/kept/letter.pdf");
            else
                d->txtContact->setId(other);
            // Deleted while the dialog is up. The record set was opened before and knows nothing
            // of it, so OK has to look for the owner itself.
            db().Execute("DELETE FROM files WHERE id = ?", {file});
            messages.clear();
            QTest::mouseClick(d->cmdOK, Qt::LeftButton);
            stayed = d->isVisible();
            d->reject();
        });
        HistoryDialogRequest request;
        request.rs = rs.get();
        request.bNew = true;
        request.mode = c.mode;
        request.nTheInType = c.inType;
        EXPECT_FALSE(dialog.ShowForm(request));
        EXPECT_TRUE(stayed) << "OK refused, the dialog stays";
        EXPECT_EQ(messages.texts(), QStringList{QString::fromLatin1(c.message)});
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(c.table))).toInt(), 0);
    }
}

/// The request of "New Related Contact..." on the new `relpple` row `rs`.
HistoryDialogRequest newContactRelation(RecSet* rs)
{
    // The request holds a plain pointer, so the record set must outlive the dialog run. The caller
    // has to start the new row with AddNew and put the owner into clientid beforehand; the request
    // does neither.
    HistoryDialogRequest request;
    request.rs = rs;
    request.bNew = true;
    request.mode = shell::HistoryRowKind::RelatedPerson;
    request.nTheInType = 2;
    request.bRelContacts = true;
    return request;
}

// A contact relation added from the window of a contact deleted in another
// window meanwhile (as a history entry from it is) is refused as a contact
// that cannot be loaded, nothing written: it was written for no one, and the
// files list, which leaves such a row out, showed no new relation. A contact
// typed in the box and deleted meanwhile is found missing by the box itself
// when it is left; one the box was handed (a pick) and deleted meanwhile is
// found missing by OK, which wrote the relation for no one.
TEST_P(ContactDialogsTest, ARelationOfAContactDeletedMeanwhileIsRefusedAndNothingWritten)
{
    const QString gone = QStringLiteral("Either this contact has been deleted or you do not have access to his/her information.");
    struct Case { const char* name; bool ownerGone; bool typed; QStringList messages; };
    // The contact typed and then deleted brings two messages: the box's own question about an
    // unknown name when it is left, then the refusal for having no contact. The other two cases
    // get as far as OK's check and bring one.
    const Case cases[] = {
        {"its own contact deleted", true, true, {gone}},
        {"the contact typed deleted", false, true,
         {"Contact name not found.  Would you like to add this contact to your database?", "You must enter a contact."}},
        {"the contact picked deleted", false, false, {gone}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case's name is part of the contacts' names, so contacts left over from an earlier
        // case cannot be mistaken for these.
        const int owner = addContact(db(), QStringLiteral("Ann %1").arg(c.name), 5, "Prospect");
        const int other = addContact(db(), QStringLiteral("Bob %1").arg(c.name), 5, "Prospect");
        auto rs = db().OpenRecordset("SELECT * FROM relpple WHERE id = -1");
        rs->AddNew();
        rs->setCols("clientid", owner);
        frmContactHistory dialog(context());
        bool stayed = false;
        whenModal<frmContactHistory>([&](frmContactHistory* d) {
            // The box counts a name as typed only while it holds the focus,
            // which a window not yet active has not handed it.
            d->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(d));
            if (c.typed)
                d->txtContact->txtField()->setFocus();
            else
                d->cmbRelation->setFocus();
            // Set from code in all three cases. What makes it count as typed is the focus given
            // above, either to the contact's box or to the relation box.
            d->txtContact->setId(other);
            db().Execute("DELETE FROM clients WHERE id = ?", {c.ownerGone ? owner : other});
            messages.clear();
            QTest::mouseClick(d->cmdOK, Qt::LeftButton);
            stayed = d->isVisible();
            d->reject();
        });
        EXPECT_FALSE(dialog.ShowForm(newContactRelation(rs.get())));
        EXPECT_TRUE(stayed) << "OK refused, the dialog stays";
        EXPECT_EQ(messages.texts(), c.messages);
        EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM relpple").toInt(), 0);
    }
}

// A household and its members: each member is another contact. The contact
// itself chosen is refused in words, the dialog stays for another choice,
// and nothing is written until one is made.
TEST_P(ContactDialogsTest, AContactCannotBeRelatedToItself)
{
    const int owner = addContact(db(), "Ann Smith", 5, "Prospect");
    const int member = addContact(db(), "Bob Smith", 5, "Prospect");
    auto rs = db().OpenRecordset("SELECT * FROM relpple WHERE id = -1");
    rs->AddNew();
    rs->setCols("clientid", owner);
    frmContactHistory dialog(context());
    bool stayed = false;
    QStringList told;
    qint64 writtenMeanwhile = -1;
    whenModal<frmContactHistory>([&](frmContactHistory* d) {
        // The owner of the relation is chosen as its own partner. The texts and the row count are
        // taken right after OK, since the second OK writes a row and could hide one written too
        // early.
        d->txtContact->setId(owner);
        messages.clear();
        QTest::mouseClick(d->cmdOK, Qt::LeftButton);
        stayed = d->isVisible();
        told = messages.texts();
        writtenMeanwhile = db().scalar("SELECT COUNT(*) FROM relpple").toLongLong();
        // The button still works once another contact is chosen.
        d->txtContact->setId(member);
        QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    });
    // True, although the first OK was refused: a refusal must leave the dialog able to finish
    // normally.
    EXPECT_TRUE(dialog.ShowForm(newContactRelation(rs.get())));
    EXPECT_TRUE(stayed) << "OK refused, the dialog stays";
    EXPECT_EQ(told, QStringList{"A contact cannot be related to itself. Choose another contact."});
    EXPECT_EQ(writtenMeanwhile, 0);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM relpple WHERE clientid = ? AND relationid = ? AND reltype = 'contact'",
                          {owner, member})
                  .toInt(),
              1);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM relpple WHERE relationid = clientid").toInt(), 0);
}

// The editor's delete resets the relation of every row carrying it, the one
// edited too: the user's own change, so OK asks nothing, keeps what was
// typed and does not write the deleted relation back.
TEST_P(ContactDialogsTest, ARelationDeletedInItsEditChoicesIsNoOtherUsersChange)
{
    // Without this right the relation box has no entry for editing its choices, as the test of
    // both relation kinds shows.
    access.rights.insert(rightIndex(Right::ModifySetupConfiguration));
    const int owner = addContact(db(), "Ann Smith", 5, "Prospect");
    db().Execute("INSERT INTO choices (tag, Descrpn, idx, Map) VALUES ('accountrelations', 'Trustee', 40, 0)");
    // The relation was inserted directly into the table, so the list is loaded again for the
    // dialog to offer it.
    choices->LoadChoices("accountrelations", true);
    db().Execute("INSERT INTO relpple (clientid, accid, relation, theText) VALUES (?, 77, 40, 'As loaded')", {owner});
    const int row = db().scalar("SELECT MAX(id) FROM relpple").toInt();
    auto rs = db().OpenRecordset("SELECT * FROM relpple WHERE id = ?", {row});
    frmContactHistory dialog(context());
    QString shown;
    bool deleted = false;
    whenModal<frmContactHistory>([&](frmContactHistory* d) {
        messages.answer(vbYes);
        // Opens the list editor from the box itself and deletes the relation the edited row
        // carries. The box must then fall back to Unspecified.
        deleted = deleteInOwnCodeListEditor(d->cmbRelation, QStringLiteral("Trustee"));
        shown = d->cmbRelation->currentText();
        d->txtTheText->setFocus();
        QTest::keyClick(d->txtTheText, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(d->txtTheText, ", then typed");
        // Drops the question about the deletion. What is left after OK would be a warning about a
        // changed row, and there must be none.
        messages.clear();
        QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    });
    HistoryDialogRequest request;
    request.rs = rs.get();
    request.mode = shell::HistoryRowKind::RelatedPerson;
    request.nTheInType = 2;
    EXPECT_TRUE(dialog.ShowForm(request));
    EXPECT_TRUE(deleted);
    EXPECT_EQ(shown, "Unspecified");
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(" | ").toStdString();
    EXPECT_FALSE(dialog.bChangedElsewhere);
    // Both changes have to arrive in the same row: the typed text from the dialog, and the
    // relation reset to 0 by the deletion.
    EXPECT_EQ(stored("relpple", row, "theText").toString(), "As loaded, then typed");
    EXPECT_EQ(stored("relpple", row, "relation").toInt(), 0);
}

TEST_P(ContactDialogsTest, TabGoesThroughTheFieldsAsTheyStandInEachMode)
{
    const int owner = addContact(db(), "Ann Smith", 5, "Prospect");
    struct Case {
        const char* name;
        const char* table;
        shell::HistoryRowKind mode;
        bool contacts;
        QStringList order;
    };
    const Case cases[] = {
        {"history entry", "history", shell::HistoryRowKind::History, false,
         {"Date", "Time", "Duration", "Type", "Employee", "Pertains To", "description", "Attachment", "..",
          "Remind", "OK", "Cancel", "Date"}},
        {"related document", "reldocs", shell::HistoryRowKind::RelatedDocument, false,
         {"Attachment", "..", "description", "OK", "Cancel", "Attachment"}},
        {"related contact", "relpple", shell::HistoryRowKind::RelatedPerson, true,
         {"Contact", "Relation", "description", "OK", "Cancel", "Contact"}},
    };
    for (const Case& c : cases) {
        auto rs = db().OpenRecordset(QStringLiteral("SELECT * FROM %1 WHERE id = -1").arg(QString::fromLatin1(c.table)));
        rs->AddNew();
        // Each table names its owner column differently. The entries are rejected at the end, so
        // the contact's id may stand in accid although it is neither a project nor an account.
        rs->setCols(c.contacts ? "clientid" : c.mode == shell::HistoryRowKind::History ? "client_id" : "accid", owner);
        frmContactHistory dialog(context());
        QStringList visited;
        whenModal<frmContactHistory>([&visited](frmContactHistory* d) {
            const QList<std::pair<QWidget*, QString>> fields{
                {d->txtDate, "Date"}, {d->txtTime, "Time"}, {d->txtDuration, "Duration"}, {d->cmbType, "Type"},
                {d->txtEmployee, "Employee"}, {d->cmbPertains, "Pertains To"}, {d->txtContact, "Contact"},
                {d->cmbRelation, "Relation"}, {d->txtTheText, "description"}, {d->txtAttachment, "Attachment"},
                {d->cmdBrowse, ".."}, {d->cmdRemind, "Remind"}, {d->cmdOK, "OK"}, {d->cmdCancel, "Cancel"}};
            // The focus usually sits on a part inside a composite box, so a field also matches
            // when it contains the focused widget. A widget outside the list gives a question mark
            // and makes the order differ.
            const auto fieldOf = [&](QWidget* w) {
                for (const auto& [field, name] : fields)
                    if (w && (w == field || field->isAncestorOf(w)))
                        return name;
                return QStringLiteral("?");
            };
            // Under load the dialog can be up before the window system made
            // it active, and no widget has the focus until it is.
            if (!showActive(d) || !QApplication::focusWidget()) {
                ADD_FAILURE() << "the dialog never had the focus";
                d->reject();
                return;
            }
            visited << fieldOf(QApplication::focusWidget());
            if (d->txtContact->isVisibleTo(d)) {
                // What is typed at once goes into the contact's box.
                QTest::keyClicks(QApplication::focusWidget(), "Bo");
                EXPECT_EQ(d->txtContact->txtField()->text(), "Bo");
                // Emptied before the first Tab, because leaving the box with an unknown name would
                // bring up the question whether to add that contact.
                d->txtContact->txtField()->clear();
            }
            // Round the dialog once, back to the first field.
            for (int step = 0; step < 20 && QApplication::focusWidget(); ++step) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                visited << fieldOf(QApplication::focusWidget());
                if (visited.last() == visited.first())
                    break;
            }
            d->reject();
        });
        HistoryDialogRequest request;
        request.rs = rs.get();
        request.bNew = true;
        request.mode = c.mode;
        request.nTheInType = 2;
        request.bRelContacts = c.contacts;
        EXPECT_FALSE(dialog.ShowForm(request)) << c.name;
        EXPECT_EQ(visited, c.order) << c.name << ": " << visited.join(", ").toStdString();
    }
}

TEST_P(ContactDialogsTest, AnAttachmentWhosePathTheRowCannotHoldIsRefusedNotCut)
{
    const int owner = addContact(db(), "Ann Smith", 5, "Prospect");
    QTemporaryDir dir;
    QString folder = dir.path();
    // Parts of 43 characters are added until the folder has 240 or more. The file name adds 20, so
    // the path has at least 260, above the 255 an attachment holds.
    while (folder.size() < 240)
        folder += QStringLiteral("/Correspondence with the Smith family trust");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/Retirement plan.pdf");
    QFile f(file);
    // The file is really created, so that the file dialog accepts it and the refusal comes from
    // the history dialog.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    ASSERT_GT(file.size(), 255);

    auto rs = db().OpenRecordset(QStringLiteral("SELECT * FROM reldocs WHERE id = -1"));
    rs->AddNew();
    rs->setCols("accid", owner);
    frmContactHistory dialog(context());
    QString shown;
    whenModal<frmContactHistory>([&](frmContactHistory* d) {
        QTest::keyClicks(d->txtAttachment, "/kept/letter.pdf");
        // Armed before the click, since the file dialog blocks the browse button until it is
        // closed.
        tavrell::test::typeInNextFileDialog(file);
        QTest::mouseClick(d->cmdBrowse, Qt::LeftButton);
        shown = d->txtAttachment->text();
        d->reject();
    });
    HistoryDialogRequest request;
    request.rs = rs.get();
    request.bNew = true;
    request.mode = shell::HistoryRowKind::RelatedDocument;
    request.nTheInType = 2;
    dialog.ShowForm(request);
    // The refused choice leaves the earlier path in the box, neither replaced nor cut.
    EXPECT_EQ(shown, "/kept/letter.pdf");
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().first().contains("an attachment holds at most 255"))
        << messages.texts().first().toStdString();
}

// A path pasted into the box was cut to the 255 characters the row holds,
// without a word, and the entry was then stored naming a file that is not there.
TEST_P(ContactDialogsTest, APastedAttachmentPathTheRowCannotHoldIsShownWholeAndRefusedInWords)
{
    const int owner = addContact(db(), "Ann Smith", 5, "Prospect");
    // Starting from 11 characters, seven parts of 43 and the file name of 20 make 332. No such
    // file is created: the path is just pasted, and its length must be what is refused.
    QString path = QStringLiteral("/srv/office");
    while (path.size() < 290)
        path += QStringLiteral("/Correspondence with the Smith family trust");
    path += QStringLiteral("/Retirement plan.pdf");
    const struct {
        const char* name;
        shell::HistoryRowKind mode;
        const char* table;
        const char* ownerColumn;
    } cases[] = {
        {"history entry", shell::HistoryRowKind::History, "history", "client_id"},
        {"related document", shell::HistoryRowKind::RelatedDocument, "reldocs", "accid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        auto rs = db().OpenRecordset(QStringLiteral("SELECT * FROM %1 WHERE id = -1").arg(QLatin1String(c.table)));
        rs->AddNew();
        rs->setCols(QLatin1String(c.ownerColumn), owner);
        // A history entry also needs a day and, further down, a description. With both given, the
        // one message expected can only be about the attachment.
        if (c.mode == shell::HistoryRowKind::History)
            rs->setCols("theDay", QDateTime(QDate(2026, 3, 5), QTime(0, 0)));
        frmContactHistory dialog(context());
        QString shown;
        bool refusedOpen = false;
        whenModal<frmContactHistory>([&](frmContactHistory* d) {
            if (c.mode == shell::HistoryRowKind::History)
                QTest::keyClicks(d->txtTheText, "Sent the plan");
            QApplication::clipboard()->setText(path);
            d->txtAttachment->setFocus();
            // Pasted with the key and not set from code, since a length limit on the box would cut
            // a paste without saying so.
            QTest::keyClick(d->txtAttachment, Qt::Key_V, Qt::ControlModifier);
            shown = d->txtAttachment->text();
            QTest::mouseClick(d->cmdOK, Qt::LeftButton);
            refusedOpen = d->isVisible();
            d->reject();
        });
        dialog.ShowForm({.rs = rs.get(), .bNew = true, .mode = c.mode, .nTheInType = 2});
        EXPECT_EQ(shown, path);
        EXPECT_TRUE(refusedOpen);
        ASSERT_EQ(messages.texts().size(), 1);
        // The message must name the real length of the pasted path, which shows that it was
        // measured whole.
        EXPECT_TRUE(messages.texts().first().contains(
            QStringLiteral("is %1 characters long; an attachment holds at most 255").arg(path.size())))
            << messages.texts().first().toStdString();
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(c.table))).toInt(), 0);
    }
}

TEST_P(ContactDialogsTest, ARefusedChangeCheckEndsAsACancelAndWritesNothing)
{
    const int id = addContact(db(), "Ann Smith", 5, "Prospect");
    const int row = int(db().insertReturningKey(
        "INSERT INTO history (client_id, theText, Type, theDay, UserID) VALUES (?, 'mine', 1, ?, 5)",
        {id, QDateTime(QDate(2026, 1, 5), QTime(0, 0))}));
    auto rs = db().OpenRecordset("SELECT * FROM history WHERE client_id = ?", {id});
    ContactHistoryEditor editor([this] { return context(); });
    whenModal<frmContactHistory>([this, row](frmContactHistory* d) {
        EXPECT_EQ(d->windowTitle(), "Edit History");
        // No lock while the dialog is open: another workstation writes the row.
        second().Execute("UPDATE history SET theText = 'theirs' WHERE id = ?", {row});
        d->txtTheText->setPlainText("changed by me");
        QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    });
    // Answers the question OK raises on finding the row changed. The handler does not close the
    // dialog itself: after No it has to end on its own, as if cancelled.
    messages.answer(vbNo);
    EXPECT_FALSE(editor.ShowForm(controls::GridEditRequest{*rs, false, 0, nullptr}));
    EXPECT_EQ(stored("history", row, "theText").toString(), "theirs");
    // The record set must not be left in the middle of an edit, or the grid that lent it could not
    // go on using it.
    EXPECT_FALSE(rs->editPending());
}

// An entry another workstation deleted or changed while its dialog was open
// is shown as stored once the save is refused: the grid kept listing the row
// as it was, so every further Edit opened the deleted entry again.
TEST_P(ContactDialogsTest, AHistoryEntryChangedElsewhereIsShownAsStoredAfterTheRefusedSave)
{
    struct Case { const char* name; const char* elsewhere; QStringList shown; };
    const Case cases[] = {
        {"deleted", "DELETE FROM history WHERE id = ?", {"note 0"}},
        {"changed", "UPDATE history SET theText = 'theirs' WHERE id = ?", {"theirs", "note 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        const int newest = showTwoHistoryNotes();
        controls::genGrid* grid = view->ContactHistory1;
        ASSERT_NE(grid, nullptr);
        ASSERT_EQ(grid->nNumFound(), 2);
        QTableView* table = grid->view();
        whenModal<frmContactHistory>([&](frmContactHistory* d) {
            ASSERT_EQ(d->txtTheText->toPlainText(), "note 1");
            // Written through the second connection after the dialog has read the entry, so that
            // the save finds a row different from the one it loaded.
            second().Execute(c.elsewhere, {newest});
            d->txtTheText->setPlainText("changed by me");
            QTest::mouseClick(d->cmdOK, Qt::LeftButton);
            if (d->isVisible()) {
                ADD_FAILURE() << "the dialog stayed";
                d->reject();
            }
        });
        // One answer for one question; the count of messages below makes sure that no second one
        // follows.
        messages.answer(vbNo);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(grid->model()->index(0, 5)).center());
        QApplication::processEvents();
        EXPECT_EQ(messages.texts().size(), 1) << messages.texts().join(" / ").toStdString();
        QStringList shown;
        for (int row = 0; row < grid->nNumFound(); ++row)
            shown << grid->model()->cellText(row, 5);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM history WHERE theText = 'changed by me'").toInt(), 0);
        // The next case opens a view of its own, so this one is closed first. Its grid would
        // otherwise still be open on the entries of this case.
        view.reset();
    }
}

TEST_P(ContactDialogsTest, AFailedWriteShowsTheEnginesReasonAndKeepsTheDialog)
{
    const int id = addContact(db(), "Ann Smith", 5, "Prospect");
    const int row = int(db().insertReturningKey(
        "INSERT INTO history (client_id, theText, Type, theDay, UserID) VALUES (?, 'mine', 1, ?, 5)",
        {id, QDateTime(QDate(2026, 1, 5), QTime(0, 0))}));
    // Makes the database itself turn down a history row whose attachment reads refused. The
    // failure thus comes from the write and not from a check in the dialog.
    refuseWrites(db(), "history", "NEW.attach = 'refused'");
    auto rs = db().OpenRecordset("SELECT * FROM history WHERE client_id = ?", {id});
    ContactHistoryEditor editor([this] { return context(); });
    whenModal<frmContactHistory>([](frmContactHistory* d) {
        retype(d->txtAttachment, "refused");
        QTest::mouseClick(d->cmdOK, Qt::LeftButton);
        EXPECT_TRUE(d->isVisible()) << "the dialog stays";
        // The same dialog is used for a second attempt. It must still be in an edit it can save,
        // and the row then holds the corrected value.
        retype(d->txtAttachment, "fine.pdf");
        QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    });
    EXPECT_TRUE(editor.ShowForm(controls::GridEditRequest{*rs, false, 0, nullptr}));
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().first().contains("write refused by the test")) << messages.texts().first().toStdString();
    // A failed write must not be told as a conflict with another user, since trying again with the
    // same values would not help.
    EXPECT_FALSE(messages.texts().first().contains("Another user"));
    EXPECT_EQ(stored("history", row, "attach").toString(), "fine.pdf");
}

TEST_P(ContactDialogsTest, HistoryOfAContactNeedsTheHistoryRight)
{
    const int id = addContact(db(), "Ann Smith", 5, "Client");
    access.rights.remove(14);
    auto rs = db().OpenRecordset("SELECT * FROM history WHERE id = -1");
    rs->AddNew();
    rs->setCols("client_id", id);
    ContactHistoryEditor editor([this] { return context(); });
    whenModal<frmContactHistory>([](frmContactHistory* d) {
        // The description is filled in, so the missing right is the one reason left for OK to
        // refuse.
        d->txtTheText->setPlainText("Not mine to write");
        QTest::mouseClick(d->cmdOK, Qt::LeftButton);
        EXPECT_TRUE(d->isVisible());
        QTest::mouseClick(d->cmdCancel, Qt::LeftButton);
    });
    EXPECT_FALSE(editor.ShowForm(controls::GridEditRequest{*rs, true, 0, nullptr}));
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM history").toInt(), 0);
}

TEST_P(ContactDialogsTest, HistoryOfAContactDeletedElsewhereIsRefusedAndNothingIsWritten)
{
    const int id = addContact(db(), "Ann Smith", 5, "Prospect");
    openView();
    view->Find(id, false, std::nullopt, false, 0);
    view->setCurrentPanel(Contacts::HistoryPanel);
    ASSERT_NE(view->ContactHistory1, nullptr);
    // Another workstation deletes the contact while this window shows it.
    second().Execute("DELETE FROM clients WHERE id = ?", {id});
    bool keptOpen = false;
    whenModal<frmContactHistory>([&](frmContactHistory* d) {
        d->txtTheText->setFocus();
        QTest::keyClicks(d->txtTheText, "Called about the fund");
        QTest::mouseClick(d->cmdOK, Qt::LeftButton);
        keptOpen = d->isVisible();
        // The typed text is still there after the refusal, so the user can copy it before
        // cancelling.
        EXPECT_EQ(d->txtTheText->toPlainText(), "Called about the fund");
        QTest::mouseClick(d->cmdCancel, Qt::LeftButton);
    });
    view->ContactHistory1->Add();
    EXPECT_TRUE(keptOpen);
    EXPECT_EQ(messages.texts().value(0),
              "Either this contact has been deleted or you do not have access to his/her information.");
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM history WHERE client_id = ?", {id}).toInt(), 0);
}

// ---- mail from the business card ------------------------------------------------------------------

TEST_P(ContactDialogsTest, MailFromTheCardIsLoggedInTheContactsHistory)
{
    const int id = addContact(db(), "Ann Smith", 5, "Prospect");
    mailFromTheCard(id);
    // Mailing has two results that belong together, one link opened and one entry in the contact's
    // history.
    ASSERT_EQ(opener.opened.size(), 1);
    EXPECT_EQ(opener.opened.first().toString(), "mailto:ann@example.org");
    EXPECT_EQ(db().scalar("SELECT theText FROM history WHERE client_id = ?", {id}).toString(),
              "E-Mail message: Sent to ann@example.org.");
}

// The card is modal over its contact, but another workstation may delete the
// contact meanwhile: its mail would be logged in the history of no contact.
TEST_P(ContactDialogsTest, MailFromTheCardOfAContactDeletedElsewhereOpensAndWritesNothing)
{
    const int id = addContact(db(), "Ann Smith", 5, "Prospect");
    // The deletion runs between filling the card and choosing its mail entry. The contact has to
    // be looked up before the link is opened; otherwise the mail program would start for a message
    // that cannot be logged.
    mailFromTheCard(id, [&] { second().Execute("DELETE FROM clients WHERE id = ?", {id}); });
    EXPECT_TRUE(opener.opened.isEmpty());
    EXPECT_EQ(messages.titles(), QStringList{"Can't Load Contact"});
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM history WHERE client_id = ?", {id}).toInt(), 0);
}

} // namespace
