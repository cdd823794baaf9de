#include "controls/RecordPicker.h"
#include "controls/RecordResolver.h"
#include "controls/ui/LUText.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "support/WidgetFixture.h"
#include "support/DbFixture.h"
#include "support/QtPrinters.h"
#include "support/ScriptedMessages.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace tavrell;
using namespace tavrell::controls;
using namespace tavrell::test;

namespace {

const controls::LookupScope Office{{{"Ann Adams", 1, 0}, {"Bob Brown", 2, 0}, {"Sales Team", 7, 1}}, Visibility::owners({1, 2})};

TEST(EmployeeEntriesTest, LeadingEntriesAndTheDefaultSelection)
{
    struct Case {
        const char* name;
        int all, none, schedule;
        QStringList texts;
        QList<int> ids;
        int selected;
    };
    const Case cases[] = {
        {"plain", 0, 0, 0, {"Ann Adams", "Bob Brown"}, {1, 2}, 0},
        {"all", 1, 0, 0, {"All", "Ann Adams", "Bob Brown"}, {0, 1, 2}, 1},
        {"all for scheduling", 1, 0, 1, {"All Users", "Ann Adams", "Bob Brown", "Sales Team"}, {0, 1, 2, 7}, 1},
        {"none alone", 0, 1, 0, {"[None]", "Ann Adams", "Bob Brown"}, {0, 1, 2}, 1},
        {"all and none", 1, 1, 0, {"All", "[None]", "Ann Adams", "Bob Brown"}, {0, -1, 1, 2}, 1},
        {"minus one adds nothing", -1, 0, 0, {"Ann Adams", "Bob Brown"}, {1, 2}, 1},
    };
    for (const Case& c : cases) {
        const controls::EmployeeEntries e = controls::BuildEmployeeEntries(Office, c.all, c.none, c.schedule);
        EXPECT_EQ(e.texts, c.texts) << c.name;
        EXPECT_EQ(e.ids, c.ids) << c.name;
        EXPECT_EQ(e.defaultIndex, c.selected) << c.name;
    }
}

class FakePicker : public controls::RecordPicker {
public:
    int PickRecord(const controls::PickRequest& request, QList<int>& ids, QStringList& names) override
    {
        ++picks;
        lastKind = int(request.kind);
        lastSearch = request.searchText;
        lastOfferNew = request.showNew && request.allowCreateNew;
        lastSearchBy = request.searchBy;
        lastRefusesGone = request.refuseUnavailable;
        if (pickId == 0)
            return -1;
        ids = {pickId};
        names = {pickName};
        return 1;
    }
    // Makes the contact as quick entry would, under the name the user gives it there.
    int QuickEntry(RecordKind kind, const QString& name, QString& entered) override
    {
        quickKind = int(kind);
        quickName = name;
        entered = quickCreates.isEmpty() ? name : quickCreates;
        if (!db || !quickCreate)
            return 0;
        return int(db->insertReturningKey("INSERT INTO clients (Name, userid, PersType) VALUES (?, 2, 'Prospect')", {entered}));
    }
    int picks = 0, lastKind = -1, pickId = 0, quickKind = -1, lastSearchBy = -2;
    bool lastOfferNew = false, quickCreate = false, lastRefusesGone = false;
    QString pickName, quickName, quickCreates, lastSearch;
    DBase* db = nullptr;
};

class LUTextTest : public DbTest, protected test::FocusForm<controls::LUText> {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        controls::setLookupScopeSource([] { return Office; });
        controls::setRecordPicker(&picker);
        picker.db = &db();
        ASSERT_TRUE(open(db()));
    }
    void TearDown() override
    {
        close();
        controls::setRecordPicker(nullptr);
        controls::setLookupScopeSource({});
        DbTest::TearDown();
    }
    int addContact(const QString& name, int owner, const QString& type = "Prospect")
    {
        return int(db().insertReturningKey("INSERT INTO clients (Name, userid, PersType) VALUES (?, ?, ?)",
                                           {name, owner, type}));
    }
    int addFile(const QString& number, int intype, int owner)
    {
        return int(db().insertReturningKey("INSERT INTO files (accnum, intype, ownerid) VALUES (?, ?, ?)",
                                           {number, intype, owner}));
    }
    int addProduct(const QString& symbol, int secType = 3)
    {
        return int(db().insertReturningKey("INSERT INTO products (symbol, prod_cat_sectype) VALUES (?, ?)",
                                           {symbol, secType}));
    }
    // Types into the field as a user would and leaves it; returns the ids Changed gave.
    QList<int> typeAndLeave(const QString& text)
    {
        QSignalSpy changed(field, &controls::LUText::Changed);
        field->txtField()->setFocus();
        QTest::keyClick(field->txtField(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field->txtField(), Qt::Key_Delete);
        QTest::keyClicks(field->txtField(), text);
        other->setFocus();
        QList<int> ids;
        for (const auto& args : changed)
            ids << args[0].toInt();
        return ids;
    }

    FakePicker picker;
};
TAVRELL_BOTH_ENGINES(LUTextTest);

TEST_P(LUTextTest, ATypedNameWithAnApostropheResolves)
{
    const int id = addContact("Pat O'Brien", 2);
    ScriptedMessages messages;
    EXPECT_EQ(typeAndLeave("pat o'brien"), QList<int>{id});
    EXPECT_EQ(field->id(), id);
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_P(LUTextTest, AContactOfAnInvisibleEmployeeIsNotFound)
{
    addContact("Hidden Person", 9);
    ScriptedMessages messages;
    messages.answer(vbNo);
    EXPECT_EQ(typeAndLeave("Hidden Person"), QList<int>{0});
    EXPECT_EQ(messages.texts(),
              QStringList{"Contact name not found.  Would you like to add this contact to your database?"});
    EXPECT_EQ(field->txtField()->text(), "");
}

TEST_P(LUTextTest, AContactTypedByItsSurnameAloneIsFound)
{
    const int smith = int(db().insertReturningKey(
        "INSERT INTO clients (Name, Surname, FirstNme, Salute, userid, PersType) VALUES (?, ?, ?, ?, 2, 'Client')",
        {QStringLiteral("Mr. John Smith"), QStringLiteral("Smith"), QStringLiteral("John"), QStringLiteral("Mr.")}));
    struct Case {
        const char* name;
        const char* typed;
        int expected;
    };
    const Case cases[] = {{"surname", "Smith", smith}, {"surname in other case", "smith", smith},
                          {"whole name still", "Mr. John Smith", smith}};
    for (const Case& c : cases) {
        ScriptedMessages messages;
        EXPECT_EQ(typeAndLeave(QString::fromLatin1(c.typed)), QList<int>{c.expected}) << c.name;
        EXPECT_EQ(field->txtField()->text(), QStringLiteral("Mr. John Smith")) << c.name << ": the whole name";
        EXPECT_TRUE(messages.texts().isEmpty()) << c.name << ": " << messages.texts().join(u'|').toStdString();
    }
    // Two visible contacts of that surname: the user picks, nothing is guessed.
    db().Execute("INSERT INTO clients (Name, Surname, userid) VALUES ('Jane Smith', 'Smith', 2)");
    ScriptedMessages messages;
    messages.answer(vbNo);
    EXPECT_EQ(typeAndLeave("Smith"), QList<int>{0});
    // A contact of an employee the user may not see is not found by its surname either.
    db().Execute("INSERT INTO clients (Name, Surname, userid) VALUES ('Hal Hidden', 'Hidden', 9)");
    messages.answer(vbNo);
    EXPECT_EQ(typeAndLeave("Hidden"), QList<int>{0});
}

// The address book lists a contact as its surname, a comma and its first
// name: typed so, the one visible contact of that surname and first name is
// found (it was offered to be added as a new contact, named "Smith, Jane").
TEST_P(LUTextTest, AContactTypedAsTheAddressBookListsItIsFound)
{
    const char* insert = "INSERT INTO clients (Name, Surname, FirstNme, userid, PersType) VALUES (?, 'Smith', ?, ?, 'Client')";
    const int john = int(db().insertReturningKey(insert, {QStringLiteral("Mr. John Smith"), QStringLiteral("John"), 2}));
    const int jane = int(db().insertReturningKey(insert, {QStringLiteral("Jane Smith"), QStringLiteral("Jane"), 1}));
    db().Execute(insert, {QStringLiteral("Ann Smith"), QStringLiteral("Ann"), 9}); // not visible
    struct Case {
        const char* typed;
        int expected;
        const char* shown;
    };
    const Case cases[] = {{"Smith, John", john, "Mr. John Smith"}, {" smith ,jane ", jane, "Jane Smith"}};
    for (const Case& c : cases) {
        ScriptedMessages messages;
        EXPECT_EQ(typeAndLeave(QString::fromLatin1(c.typed)), QList<int>{c.expected}) << c.typed;
        EXPECT_EQ(field->txtField()->text(), QString::fromLatin1(c.shown)) << c.typed << ": the whole name";
        EXPECT_TRUE(messages.texts().isEmpty()) << c.typed << ": " << messages.texts().join(u'|').toStdString();
    }
    EXPECT_EQ(picker.picks, 0);

    // A first name no visible Smith bears is unknown, as before.
    ScriptedMessages messages;
    messages.answer(vbNo);
    EXPECT_EQ(typeAndLeave("Smith, Ann"), QList<int>{0});
    EXPECT_EQ(messages.texts(),
              QStringList{"Contact name not found.  Would you like to add this contact to your database?"});
    // No first name after the comma: the two Smiths are offered by their surname.
    EXPECT_EQ(typeAndLeave("Smith,"), QList<int>{0});
    EXPECT_EQ(picker.picks, 1);
    EXPECT_EQ(picker.lastSearch, "Smith");
}

// A surname several visible contacts bear is no unknown name: the Find
// dialog lists them by last name and the field takes the one picked.
TEST_P(LUTextTest, ASurnameOfSeveralContactsOffersThemToPickFrom)
{
    const char* insert = "INSERT INTO clients (Name, Surname, userid, PersType) VALUES (?, 'Smith', ?, 'Client')";
    const int john = int(db().insertReturningKey(insert, {QStringLiteral("John Smith"), 2}));
    const int jane = int(db().insertReturningKey(insert, {QStringLiteral("Jane Smith"), 1}));
    db().Execute(insert, {QStringLiteral("Hal Smith"), 9}); // not visible: counts for nothing
    ScriptedMessages messages;
    picker.pickId = jane;
    picker.pickName = QStringLiteral("Jane Smith");
    EXPECT_EQ(typeAndLeave("smith "), QList<int>{jane});
    EXPECT_EQ(picker.picks, 1);
    EXPECT_EQ(picker.lastKind, 0);
    EXPECT_EQ(picker.lastSearch, "smith");
    EXPECT_EQ(picker.lastSearchBy, 0) << "by last name";
    EXPECT_TRUE(picker.lastOfferNew);
    EXPECT_TRUE(picker.lastRefusesGone);
    EXPECT_EQ(field->id(), jane);
    EXPECT_EQ(field->txtField()->text(), "Jane Smith");
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();

    // Cancelled: no contact, nothing guessed, and no question whether to add one.
    picker.pickId = 0;
    EXPECT_EQ(typeAndLeave("Smith"), QList<int>{0});
    EXPECT_EQ(picker.picks, 2);
    EXPECT_EQ(field->txtField()->text(), "");
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();

    // One of them by its whole name, and a surname nobody bears, are as before.
    EXPECT_EQ(typeAndLeave("John Smith"), QList<int>{john});
    messages.answer(vbNo);
    EXPECT_EQ(typeAndLeave("Smithson"), QList<int>{0});
    EXPECT_EQ(messages.texts(),
              QStringList{"Contact name not found.  Would you like to add this contact to your database?"});
    EXPECT_EQ(picker.picks, 2);
}

// Enter in a dialog reaches its default button with the field never left:
// the name typed is looked up first, so OK acts on the contact it names,
// and a name that names none keeps the dialog open on the field.
TEST_P(LUTextTest, EnterOnADialogLooksUpTheNameTypedBeforeItsDefaultButtonActs)
{
    const char* insert = "INSERT INTO clients (Name, Surname, userid, PersType) VALUES (?, 'Smith', 2, 'Client')";
    db().Execute(insert, {QStringLiteral("John Smith")});
    const int jane = int(db().insertReturningKey(insert, {QStringLiteral("Jane Smith")}));
    // The contact the field named before the user typed over it.
    const int before = addContact(QStringLiteral("Carl Before"), 2);
    picker.pickId = jane;
    picker.pickName = QStringLiteral("Jane Smith");
    const struct {
        const char* typed;
        bool accepted;
        int id;
    } cases[] = {{"smith", true, jane}, {"Smithson", false, 0}, {"", true, 0}};
    for (const auto& c : cases) {
        QDialog dialog;
        auto* layout = new QVBoxLayout(&dialog);
        auto* contact = new LUText(db(), &dialog);
        contact->setLookuptype(LookupKind::Contact);
        contact->setId(before);
        auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
        ok->setDefault(true);
        layout->addWidget(contact);
        layout->addWidget(ok);
        int seen = -1;
        QObject::connect(ok, &QPushButton::clicked, &dialog, [&] {
            seen = contact->id();
            dialog.accept();
        });
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        contact->txtField()->setFocus();
        QTest::keyClick(contact->txtField(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(contact->txtField(), Qt::Key_Delete);
        QTest::keyClicks(contact->txtField(), QString::fromLatin1(c.typed));
        ScriptedMessages messages;
        messages.answer(vbNo);
        QTest::keyClick(contact->txtField(), Qt::Key_Return);
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted) << c.typed;
        if (c.accepted) {
            EXPECT_EQ(seen, c.id) << c.typed;
        } else {
            EXPECT_EQ(seen, -1) << c.typed << ": OK never acted";
            EXPECT_TRUE(dialog.isVisible()) << c.typed;
            EXPECT_TRUE(contact->txtField()->hasFocus()) << c.typed;
        }
    }
}

TEST_P(LUTextTest, QuickEntryMakesTheMissingContact)
{
    picker.quickCreate = true;
    ScriptedMessages messages;
    messages.answer(vbYes);
    const QList<int> ids = typeAndLeave("New Person");
    ASSERT_EQ(ids.size(), 1);
    EXPECT_NE(ids.front(), 0);
    EXPECT_EQ(picker.quickKind, 0);
    EXPECT_EQ(picker.quickName, "New Person");
    EXPECT_EQ(field->txtField()->text(), "New Person");
}

// After quick entry the field names the contact made, not the letters typed.
TEST_P(LUTextTest, QuickEntryShowsTheCreatedContactsName)
{
    picker.quickCreate = true;
    picker.quickCreates = "John Smith";
    ScriptedMessages messages;
    messages.answer(vbYes);
    const QList<int> ids = typeAndLeave("Sm");
    ASSERT_EQ(ids.size(), 1);
    EXPECT_EQ(picker.quickName, "Sm");
    EXPECT_EQ(db().scalar("SELECT Name FROM clients WHERE id = ?", {ids.front()}).toString(), "John Smith");
    EXPECT_EQ(field->id(), ids.front());
    EXPECT_EQ(field->txtField()->text(), "John Smith");
}

// What the user typed goes into the Find dialog's search box.
TEST_P(LUTextTest, TypedTextStartsTheFindDialogsSearch)
{
    picker.pickId = 0;
    field->txtField()->setFocus();
    QTest::keyClicks(field->txtField(), "Smi");
    QTest::keyClick(field->txtField(), Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(picker.picks, 1);
    EXPECT_EQ(picker.lastSearch, "Smi");
}

TEST_P(LUTextTest, ALowerCaseSymbolIsUpperCasedAndMatched)
{
    // Symbols are stored without blanks around them: one typed with a blank
    // after it was "not found", and the quick entry offered then refused the
    // symbol as in use, so the field was emptied.
    field->setLookuptype(LookupKind::Product);
    const int id = addProduct("ABC", 5);
    for (const char* typed : {"abc", " abc  "}) {
        SCOPED_TRACE(typed);
        ScriptedMessages messages;
        EXPECT_EQ(typeAndLeave(QString::fromLatin1(typed)), QList<int>{id});
        EXPECT_EQ(field->txtField()->text(), "ABC");
        EXPECT_EQ(field->nProductType, 5);
        EXPECT_TRUE(messages.texts().isEmpty());
        EXPECT_EQ(controls::ResolveRecordName(db(), RecordKind::Product, QString::fromLatin1(typed), controls::lookupScope()),
                  id);
    }
}

TEST_P(LUTextTest, BlanksGiveNoRecordWithoutAQuestion)
{
    ScriptedMessages messages;
    EXPECT_EQ(typeAndLeave("   "), QList<int>{0});
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_P(LUTextTest, AProjectNumberResolvesOnlyToTheProject)
{
    const int owner = addContact("Owner", 1);
    const int project = addFile("1001", 1, owner);
    addFile("1001", 2, owner);
    field->setLookuptype(LookupKind::Project);
    EXPECT_EQ(typeAndLeave("1001"), QList<int>{project});

    field->setLookuptype(LookupKind::BillingAccount);
    ScriptedMessages messages;
    EXPECT_EQ(typeAndLeave("1001"), QList<int>{0});
    EXPECT_EQ(messages.texts(), QStringList{"Unknown account name/number."});
}

// An account or project number nothing answers to is refused in a box, a
// contact or product name is offered for adding and left out on No; the
// focus then went on to the next field with nothing marked where the user
// was. It comes back to the field, emptied as the refusal says, and a second
// Tab leaves it without another word.
TEST_P(LUTextTest, ARefusedNumberOrNameBringsTheFocusBackToTheField)
{
    struct Case {
        const char* name;
        LookupKind kind;
        QString message;
    };
    // A contact or product nothing answers to, not added (No), is emptied and
    // refused alike.
    const Case cases[] = {
        {"project", LookupKind::Project, "Unknown Project name/number."},
        {"account", LookupKind::Account, "Unknown account name/number."},
        {"billing account", LookupKind::BillingAccount, "Unknown account name/number."},
        {"contact, not added", LookupKind::Contact,
         "Contact name not found.  Would you like to add this contact to your database?"},
        {"product, not added", LookupKind::Product,
         "Product not found.  Would you like to add this product to your database?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        field->setLookuptype(c.kind);
        ScriptedMessages messages;
        messages.answer(vbNo);
        QSignalSpy changed(field, &controls::LUText::Changed);
        field->txtField()->setFocus();
        QTest::keyClicks(field->txtField(), "NO-SUCH-9");
        QTest::keyClick(field->txtField(), Qt::Key_Tab);
        EXPECT_EQ(messages.texts(), QStringList{c.message});
        ASSERT_EQ(changed.size(), 1);
        EXPECT_EQ(changed[0][0].toInt(), 0);
        EXPECT_EQ(QApplication::focusWidget(), field->txtField()) << "the focus is back in the field";
        EXPECT_TRUE(field->txtField()->hasFocus());
        EXPECT_EQ(field->txtField()->text(), "");

        QTest::keyClick(field->txtField(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), other) << "left without typing, the field lets the focus go";
        EXPECT_EQ(messages.texts().size(), 1);
    }
    // A number that is found lets the focus go on.
    field->setLookuptype(LookupKind::Account);
    const int account = addFile("A-1", 2, addContact("Owner", 1));
    field->txtField()->setFocus();
    QTest::keyClicks(field->txtField(), "A-1");
    QTest::keyClick(field->txtField(), Qt::Key_Tab);
    EXPECT_EQ(field->id(), account);
    EXPECT_EQ(QApplication::focusWidget(), other);
}

// A caption names the field itself, as every form's do: its access key and
// a host focusing the field after a refused save reach the box shown (the
// name's box, or an employee field's drop-down), and Tab stops there once.
TEST_P(LUTextTest, ACaptionsKeyAndAHostsFocusReachTheBoxShown)
{
    auto* caption = new QLabel(QStringLiteral("&Owner"), form.get());
    caption->setBuddy(field);
    form->layout()->addWidget(caption);
    caption->show();
    struct Case {
        const char* name;
        LookupKind kind;
        QWidget* box;
    };
    const Case cases[] = {
        {"contact", LookupKind::Contact, field->txtField()},
        {"employee", LookupKind::Employee, field->cmbField()},
        {"account", LookupKind::Account, field->txtField()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        field->setLookuptype(c.kind);
        other->setFocus();
        QTest::keyClick(other, Qt::Key_O, Qt::AltModifier);
        EXPECT_EQ(form->focusWidget(), c.box) << "Alt+O";

        other->setFocus();
        field->setFocus();
        EXPECT_EQ(form->focusWidget(), c.box) << "a host focusing the field";

        other->setFocus();
        QTest::mouseClick(c.box, Qt::LeftButton);
        if (auto* popup = QApplication::activePopupWidget())
            popup->close();
        EXPECT_EQ(form->focusWidget(), c.box) << "a click into the box";

        other->setFocus();
        QTest::keyClick(other, Qt::Key_Tab);
        EXPECT_EQ(form->focusWidget(), c.box) << "Tab into the field";
        QTest::keyClick(c.box, Qt::Key_Tab);
        EXPECT_EQ(form->focusWidget(), other) << "Tab on";
    }
}

TEST_P(LUTextTest, ShowingAnIdKeepsTheClientFlagForAMissingContact)
{
    const int client = addContact("Carla Client", 1, "Client");
    field->setId(client);
    EXPECT_EQ(field->txtField()->text(), "Carla Client");
    EXPECT_TRUE(field->bClient);
    field->setId(0);
    EXPECT_EQ(field->txtField()->text(), "");
    EXPECT_TRUE(field->bClient);
    field->setId(client + 100);
    EXPECT_TRUE(field->bClient);
}

TEST_P(LUTextTest, ThePickerSetsTheRecordAndCtrlDownOpensIt)
{
    picker.pickId = 5;
    picker.pickName = "Picked";
    QSignalSpy changed(field, &controls::LUText::Changed);
    field->txtField()->setFocus();
    QTest::keyClick(field->txtField(), Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(picker.picks, 1);
    EXPECT_TRUE(picker.lastOfferNew);
    EXPECT_TRUE(picker.lastRefusesGone) << "the field would keep a record deleted since the search";
    EXPECT_EQ(field->id(), 5);
    EXPECT_EQ(field->txtField()->text(), "Picked");
    ASSERT_EQ(changed.size(), 1);
    // Leaving after a pick is no typing.
    other->setFocus();
    EXPECT_EQ(changed.size(), 1);

    field->setLocked(true);
    QTest::mouseClick(field->cmdSelect(), Qt::LeftButton);
    field->txtField()->setFocus();
    QTest::keyClick(field->txtField(), Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(picker.picks, 1) << "locked";
}

TEST_P(LUTextTest, UnlockingEnablesTheButtonOfADisabledField)
{
    field->setEnabled(false);
    EXPECT_FALSE(field->cmdSelect()->isEnabled());
    field->setLocked(false);
    EXPECT_TRUE(field->cmdSelect()->isEnabled());
    EXPECT_FALSE(field->Enabled());
}

TEST_P(LUTextTest, EmployeeFieldsSelectTheCurrentUserForAnUnknownId)
{
    QSignalSpy changed(field, &controls::LUText::Changed);
    field->setLookuptype(LookupKind::Employee);
    EXPECT_TRUE(field->cmbField()->isVisibleTo(form.get()));
    EXPECT_FALSE(field->txtField()->isVisibleTo(form.get()));
    EXPECT_EQ(field->id(), 1);
    field->setId(0);
    EXPECT_EQ(field->cmbField()->currentIndex(), 0);
    EXPECT_EQ(field->id(), 1);
    ASSERT_EQ(changed.size(), 2);
    EXPECT_EQ(changed.last()[0].toInt(), 1);
    EXPECT_EQ(field->theName(), "");

    field->setIncludeAll(1);
    field->setIncludeNone(1);
    field->LoadEmployeeCombo();
    EXPECT_EQ(field->cmbField()->currentText(), "[None]");
    EXPECT_EQ(field->id(), -1);
    field->setId(0);
    EXPECT_EQ(field->cmbField()->currentText(), "All");
}

// Every shape of employee box is filled from the users seen at logon; Bob
// has been deleted since (the users now are Ann and the team), so no box
// offers him, whatever leads its list.
TEST_P(LUTextTest, AnEmployeeBoxOffersNoUserDeletedSinceTheLogon)
{
    controls::setUsersNowSource([](DBase&) { return QSet<int>{1, 7}; });
    const auto restore = qScopeGuard([] { controls::setUsersNowSource(nullptr); });
    struct Case {
        const char* name;
        int all, none, schedule;
        QStringList offered;
        QString shown;
    };
    const Case cases[] = {
        {"plain", 0, 0, 0, {"Ann Adams"}, "Ann Adams"},
        {"all", 1, 0, 0, {"All", "Ann Adams"}, "Ann Adams"},
        {"none", 0, 1, 0, {"[None]", "Ann Adams"}, "Ann Adams"},
        {"all and none", 1, 1, 0, {"All", "[None]", "Ann Adams"}, "[None]"},
        {"schedule", 1, 0, 1, {"All Users", "Ann Adams", "Sales Team"}, "Ann Adams"},
    };
    for (const Case& c : cases) {
        auto* box = new controls::LUText(db(), form.get());
        box->setIncludeAll(c.all);
        box->setIncludeNone(c.none);
        box->setSchedule(c.schedule);
        box->setLookuptype(LookupKind::Employee);
        QStringList offered;
        for (int i = 0; i < box->cmbField()->count(); ++i)
            offered << box->cmbField()->itemText(i);
        EXPECT_EQ(offered, c.offered) << c.name;
        EXPECT_EQ(box->cmbField()->currentText(), c.shown) << c.name;
        // Asked for him by a record, the box shows what it shows for any
        // user it does not hold.
        box->setId(2);
        EXPECT_NE(box->cmbField()->currentText(), "Bob Brown") << c.name;
        delete box;
    }
}

// A record's user deleted before the box was filled: the box shows no one,
// never the first user, keeps his id for a save of the record unchanged, and
// takes the user chosen in it.
TEST_P(LUTextTest, AnEmployeeBoxShowsNoOneForAUserItDoesNotHold)
{
    controls::setUsersNowSource([](DBase&) { return QSet<int>{1, 7}; });
    const auto restore = qScopeGuard([] { controls::setUsersNowSource(nullptr); });
    struct Case {
        const char* name;
        int all, none;
    };
    const Case cases[] = {{"plain", 0, 0}, {"none", 0, 1}, {"all and none", 1, 1}};
    for (const Case& c : cases) {
        auto* box = new controls::LUText(db(), form.get());
        box->setIncludeAll(c.all);
        box->setIncludeNone(c.none);
        box->setLookuptype(LookupKind::Employee);
        box->show();
        QSignalSpy changed(box, &controls::LUText::Changed);
        box->setId(2);
        EXPECT_EQ(box->cmbField()->currentText(), "") << c.name;
        EXPECT_EQ(box->id(), 2) << c.name;
        ASSERT_EQ(changed.size(), 1) << c.name;
        EXPECT_EQ(changed.last()[0].toInt(), 2) << c.name;
        // Looked at again by a view that stays open, he is still the record's.
        box->KeepEmployees({1, 7});
        EXPECT_EQ(box->cmbField()->currentText(), "") << c.name;
        EXPECT_EQ(box->id(), 2) << c.name;

        box->cmbField()->setFocus();
        QTest::keyClick(box->cmbField(), Qt::Key_End);
        EXPECT_EQ(box->cmbField()->currentText(), "Ann Adams") << c.name;
        EXPECT_EQ(box->id(), 1) << c.name;
        delete box;
    }
}

// Users that cannot be read leave the box as the logon filled it.
TEST_P(LUTextTest, AnEmployeeBoxKeepsItsUsersWhenTheOfficesCannotBeRead)
{
    controls::setUsersNowSource([](DBase&) -> QSet<int> { throw DbError(DbError::Kind::Other, "gone"); });
    const auto restore = qScopeGuard([] { controls::setUsersNowSource(nullptr); });
    field->setLookuptype(LookupKind::Employee);
    ASSERT_EQ(field->cmbField()->count(), 2);
    EXPECT_EQ(field->cmbField()->itemText(1), "Bob Brown");
}

TEST_P(LUTextTest, DesignSettingsRoundTrip)
{
    field->applyDesignSettings({{"nLookupType", 5}, {"IncludeAll", 1}, {"Schedule", 1}});
    EXPECT_EQ(field->lookuptype(), LookupKind::Employee);
    EXPECT_TRUE(field->forceCombo());
    EXPECT_EQ(field->cmbField()->itemText(0), "All Users");
    const QVariantMap saved = field->designSettings();
    EXPECT_EQ(saved.value("IncludeAll").toInt(), 1);
    EXPECT_EQ(saved.value("nLookupType").toInt(), 5);
    EXPECT_EQ(saved.value("Enabled").toBool(), true);
}

} // namespace

TEST_P(LUTextTest, ANarrowWindowKeepsTheFieldAndItsButtonInSight)
{
    // A row of a record view's header: the lookup beside two buttons, the
    // window as narrow as its layout lets it be.
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* lookup = new controls::LUText(db(), &window);
    lookup->setLookuptype(controls::LookupKind::Contact);
    row->addWidget(new QLabel(QStringLiteral("Bill To Client"), &window));
    row->addWidget(lookup, 1);
    row->addWidget(new QPushButton(QStringLiteral("Card"), &window));
    row->addWidget(new QPushButton(QStringLiteral("Client"), &window));
    window.resize(10, 10);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
    EXPECT_GE(lookup->txtField()->width(), lookup->txtField()->minimumSizeHint().width());
    EXPECT_GT(lookup->cmdSelect()->width(), 0);
    EXPECT_LE(lookup->cmdSelect()->geometry().right(), lookup->width() - 1);
}

TEST_P(LUTextTest, ARowStretchedByATallNeighbourKeepsTheFieldOneLineHigh)
{
    // A dialog's header: a date, the lookup and a total beside a frame of
    // options that spans their rows and is taller than the three.
    QWidget window;
    auto* grid = new QGridLayout(&window);
    auto* date = new QLineEdit(&window);
    auto* lookup = new controls::LUText(db(), &window);
    lookup->setLookuptype(controls::LookupKind::BillingAccount);
    auto* tall = new QWidget(&window);
    tall->setMinimumHeight(date->sizeHint().height() * 6);
    grid->addWidget(date, 0, 0);
    grid->addWidget(lookup, 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("0.00"), &window), 2, 0);
    grid->addWidget(tall, 0, 1, 3, 1);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
    EXPECT_EQ(lookup->txtField()->height(), date->height());
    EXPECT_EQ(lookup->cmdSelect()->height(), date->height());
}
