/*
 * Tests how an access level's rights are read from a stored string, edited and written back, first
 * on `AccessLevelBuffer` alone and then through the Access Levels tab over a database. The helpers
 * build the expected strings and sets of right indexes. The fixture logs an administrator on,
 * fills the tab and drives it with focus, keys and clicks; the tests then compare the `sysinfo`
 * columns with what the widgets show. Scripted message boxes supply the answers and record what
 * was asked, and a second tab on its own connection plays another program.
 */
#include "admin/AccessLevels.h"
#include "admin/ui/AccessLevelsTab.h"
#include "AdminTestData.h"
#include "support/ScriptedMessages.h"
#include "support/WidgetFixture.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QSet>
#include <QTest>

#include <memory>

using namespace tavrell;
using namespace tavrell::admin;
using namespace tavrell::test;

namespace {

/// The indexes `DefineRights` defines.
QSet<int> definedRights()
{
    // An empty stored string is loaded before `RightDefined` is asked. The loop runs to `Size`,
    // not to `StoredLength`, so `grantedOnly` checks the bound again.
    RightsTable tree;
    tree.setLevelRights(QString());
    QSet<int> defined;
    for (int index = 0; index < RightsTable::Size; ++index)
        if (tree.RightDefined(index))
            defined << index;
    return defined;
}

// The stored string that grants exactly `granted`: zeros throughout, with a 1 at each index in the
// set, so `{0, 2}` begins "101". Indexes without a defined right stay 0, which is what the tests
// expect to be written. An index past the end has no character and is skipped.
QString grantedOnly(const QSet<int>& granted)
{
    QString stored(RightsTable::StoredLength, u'0');
    for (int index : granted)
        if (index < RightsTable::StoredLength)
            stored[index] = u'1';
    return stored;
}

QSet<int> without(QSet<int> set, std::initializer_list<int> removed)
{
    for (int r : removed)
        set.remove(r);
    return set;
}

QSet<int> range(int from, int to)
{
    QSet<int> set;
    for (int i = from; i <= to; ++i)
        set << i;
    return set;
}

QStringList texts(const QListWidget* list)
{
    QStringList found;
    for (int row = 0; row < list->count(); ++row)
        found << list->item(row)->text();
    return found;
}

QStringList checkedTexts(const QListWidget* list)
{
    QStringList found;
    for (int row = 0; row < list->count(); ++row)
        if (list->item(row)->checkState() == Qt::Checked)
            found << list->item(row)->text();
    return found;
}

} // namespace

TEST(AccessLevelBufferTest, StoredStringsReadByTheRulesAndWrittenIn245Characters)
{
    const QSet<int> all = definedRights();
    QString contactsWithheld(RightsTable::StoredLength, u'1');
    contactsWithheld[0] = u'0';
    QString productsWithheld(RightsTable::StoredLength, u'1');
    productsWithheld[6] = u'0';
    QString odd(RightsTable::StoredLength, u'1');
    // `x` at Reports (7) must still grant, so 74, a right under Reports, is the one index withheld
    // here. If `x` withheld the group, 75 would go as well.
    odd[7] = u'x';
    odd[74] = u'0';
    // The posting right (81) belongs to Accounts.
    const QSet<int> contactsAndItsDependants = range(0, 3) + range(10, 56) + QSet<int>{81};
    // The one-character string "0" and the full string with a 0 at index 0 expect the same result:
    // missing characters read as granted, and the 0 at Contacts then takes 1 to 3, 10 to 56 and 81
    // with it.
    struct Case {
        const char* name;
        QString stored;
        QSet<int> granted;
    } const cases[] = {
        {"every character 1", QString(RightsTable::StoredLength, u'1'), all},
        {"an empty string grants all", QString(), all},
        {"a short string grants what it leaves out", QStringLiteral("0"), all - contactsAndItsDependants},
        {"contacts withheld withholds accounts, billing, projects and their rights", contactsWithheld,
         all - contactsAndItsDependants},
        {"a right under a withheld group is withheld", productsWithheld, all - range(66, 71) - QSet<int>{6}},
        {"anything but 0 grants", odd, without(all, {74})},
        {"every character 0", QString(RightsTable::StoredLength, u'0'), {}},
    };
    for (const Case& c : cases) {
        AccessLevelBuffer buffer;
        buffer.setStoredRights(0, c.stored);
        const QString written = buffer.storedRights();
        EXPECT_EQ(written.size(), RightsTable::StoredLength) << c.name;
        EXPECT_EQ(written, grantedOnly(c.granted)) << c.name;
    }
}

TEST(AccessLevelBufferTest, GroupsAndRightsInIndexOrder)
{
    AccessLevelBuffer buffer;
    buffer.setStoredRights(0, QString());
    EXPECT_EQ(buffer.groups(), (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 84}));
    EXPECT_EQ(buffer.rightsOf(84), (QList<int>{82, 83}));
    EXPECT_EQ(buffer.rightsOf(7), (QList<int>{74, 75}));
    EXPECT_EQ(buffer.rightsOf(-1), QList<int>{});
    // A check box change is stored as it is: the rules decide at the next load.
    buffer.setGranted(0, false);
    EXPECT_TRUE(buffer.granted(10));
    // Read from index 0: Contacts was just cleared, 1 to 8 stay granted, 9 is 0 because no right
    // is defined there, and 10 is still granted although its group is not.
    EXPECT_EQ(buffer.storedRights().left(11), "01111111101");
}

/// The Access Levels tab over an office, the administrator logged on.
class AccessLevelsTabTest : public AdminOfficeTest {
protected:
    void SetUp() override
    {
        // A skip or fatal failure in the base returns from the base method alone, so it has to be
        // checked here before `db()` is used.
        AdminOfficeTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Level 3 was never named.
        db().Execute("UPDATE sysinfo SET level3name = ''");
        logOnAsAdministrator();
        // `form` is the parent of the widgets made below and deletes them, so `tab` and `other`
        // are plain pointers that must not be deleted by hand or used once `form` is gone.
        form = std::make_unique<QWidget>();
        tab = new AccessLevelsTab(db(), session, form.get());
        other = new QLineEdit(form.get());
        other->move(0, 400);
        tab->resize(600, 380);
        ASSERT_TRUE(showActive(form.get()));
        tab->fill();
    }
    void TearDown() override
    {
        // The widgets go first, while the connection and session they were built on still exist.
        form.reset();
        AdminOfficeTest::TearDown();
    }
    QString stored(const QString& column) { return db().scalar("SELECT " + column + " FROM sysinfo").toString(); }
    // `level` counts from 1 and the combo box from 0, so level 10 is index 9. Focus moves first,
    // so that leaving the name box is handled before the level changes. Choosing the level already
    // shown emits no change signal, so a test that wants a level read again goes to another one
    // and back.
    void chooseLevel(int level)
    {
        tab->cmbLevel->setFocus();
        tab->cmbLevel->setCurrentIndex(level - 1);
    }
    /// Toggles the check box of `text` in `list` as a user does, with the space bar.
    void toggle(QListWidget* list, const QString& text)
    {
        const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
        // ASSERT returns from this helper only; the calling test runs on with the failure
        // recorded.
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        list->setFocus();
        // In the group list this also changes the current group, and with it the rights listed in
        // `lstAccess`, so the wanted group has to be selected before one of its rights is toggled.
        list->setCurrentItem(found.first());
        QTest::keyClick(list, Qt::Key_Space);
    }
    void selectGroup(const QString& text)
    {
        const QList<QListWidgetItem*> found = tab->lstAccessGroups->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        tab->lstAccessGroups->setCurrentItem(found.first());
    }

    /// The tab of another administration program, on a connection of its
    /// own, with `level` chosen.
    AccessLevelsTab* openElsewhere(QWidget& otherForm, int level)
    {
        auto* otherTab = new AccessLevelsTab(second(), session, &otherForm);
        otherTab->resize(600, 380);
        // EXPECT is used because ASSERT needs a function returning void. The returned tab lives no
        // longer than the caller's `otherForm`.
        EXPECT_TRUE(showActive(&otherForm));
        otherTab->fill();
        otherTab->cmbLevel->setCurrentIndex(level - 1);
        return otherTab;
    }
    static void typeName(AccessLevelsTab* on, const QString& name)
    {
        on->txtAccessLevel->setFocus();
        on->txtAccessLevel->selectAll();
        QTest::keyClicks(on->txtAccessLevel, name);
    }

    ScriptedMessages messages;
    std::unique_ptr<QWidget> form;
    AccessLevelsTab* tab = nullptr;
    QLineEdit* other = nullptr;
};
TAVRELL_BOTH_ENGINES(AccessLevelsTabTest);

TEST_P(AccessLevelsTabTest, TheTenLevelsTheGroupsAndTheRightsOfTheFirst)
{
    QStringList levels;
    for (int i = 0; i < tab->cmbLevel->count(); ++i)
        levels << tab->cmbLevel->itemText(i);
    // Level 3 has an empty name in the database, so its entry here shows the text that stands in
    // for a missing name.
    EXPECT_EQ(levels, (QStringList{"Level 1", "Level 2", "Level 3", "Level 4", "Level 5", "Level 6", "Level 7",
                                   "Level 8", "Level 9", "Administrator"}));
    EXPECT_EQ(tab->txtAccessLevel->text(), "Level 1");
    EXPECT_EQ(texts(tab->lstAccessGroups),
              (QStringList{"Contacts", "Accounts", "Billing Accounts", "Projects", "Planner and Scheduling",
                           "Lists and Marketing", "Products", "Reports", "Administration", "Library"}));
    EXPECT_EQ(tab->lstAccessGroups->currentRow(), 0);
    EXPECT_EQ(tab->lstAccess->count(), 12);
    EXPECT_EQ(tab->lstAccess->item(0)->text(), "Create/Delete Clients");
    EXPECT_EQ(tab->lstAccess->item(0)->data(Qt::UserRole).toInt(), 10);
    // A new office's staff levels withhold seeing all records and the set-up.
    selectGroup("Administration");
    EXPECT_EQ(checkedTexts(tab->lstAccess),
              (QStringList{"Configure A Class User Defined Fields", "Configure B Class User Defined Fields",
                           "Configure C Class User Defined Fields"}));
    EXPECT_FALSE(tab->changesPending()) << "filling the lists is no change";
}

TEST_P(AccessLevelsTabTest, ANamePastedToTheLimitKeepsWholeCharactersAndSaves)
{
    chooseLevel(2);
    // The emoji takes two UTF-16 units, so the pasted text is 26 units long; a plain cut at 25
    // would leave half of a surrogate pair after the 24 letters.
    const QString name = QString(24, u'N');
    tab->txtAccessLevel->setFocus();
    tab->txtAccessLevel->selectAll();
    QGuiApplication::clipboard()->setText(name + QString::fromUtf8("\U0001F600"));
    QTest::keyClick(tab->txtAccessLevel, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(tab->txtAccessLevel->text(), name) << "half an emoji is no character";
    tab->SaveAccesslevel();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(" / ").toStdString();
    EXPECT_EQ(stored("level2name"), name);
}

TEST_P(AccessLevelsTabTest, SavingWritesTheNameAndEvery245Characters)
{
    // Changed after the tab was filled: choosing level 3 reads it from the database, so the
    // four-character string is what the tab gets.
    db().Execute("UPDATE sysinfo SET level3 = '1111'");
    chooseLevel(3);
    EXPECT_EQ(tab->txtAccessLevel->text(), "Level 3");
    EXPECT_EQ(checkedTexts(tab->lstAccessGroups).size(), 10) << "what the short string left out reads as granted";
    // Nothing was edited, yet the save writes the displayed name over the empty one and expands
    // the four characters to the full length.
    tab->SaveAccesslevel();
    EXPECT_EQ(stored("level3name"), "Level 3");
    EXPECT_EQ(stored("level3"), grantedOnly(definedRights()));
    EXPECT_FALSE(tab->changesPending());
}

TEST_P(AccessLevelsTabTest, ContactsWithheldTakesTheDependantGroupsAndRightsAtTheNextLoad)
{
    chooseLevel(2);
    toggle(tab->lstAccessGroups, "Contacts");
    EXPECT_TRUE(tab->changesPending());
    // Only the box itself changed: the dependent groups stay checked until saved and read again.
    EXPECT_EQ(checkedTexts(tab->lstAccessGroups).size(), 9);
    selectGroup("Accounts");
    EXPECT_FALSE(checkedTexts(tab->lstAccess).isEmpty());
    tab->SaveAccesslevel();
    // Going to level 1 and back makes the tab read level 2 again, which is when the withheld
    // Contacts takes its dependants along: nine checked groups become six.
    chooseLevel(1);
    chooseLevel(2);
    EXPECT_EQ(checkedTexts(tab->lstAccessGroups),
              (QStringList{"Planner and Scheduling", "Lists and Marketing", "Products", "Reports", "Administration",
                           "Library"}));
    for (const char* group : {"Contacts", "Accounts", "Billing Accounts", "Projects"}) {
        selectGroup(group);
        EXPECT_EQ(checkedTexts(tab->lstAccess), QStringList{}) << group;
    }
    EXPECT_EQ(messages.texts(), QStringList{}) << "nothing was pending when level 1 was chosen";
}

TEST_P(AccessLevelsTabTest, TheAdministratorsLevelIsEditedLikeAnyOtherAndTheSessionKeepsItsRights)
{
    // Ann is logged on at level 10, so the level edited below is her own. These copies are
    // compared after the save to show that it leaves the rights of her running session alone.
    const QString sessionRights = session.rights.LevelRights();
    QList<bool> sessionGranted;
    for (int index = 0; index < RightsTable::Size; ++index)
        sessionGranted << session.rights.granted(index);

    chooseLevel(10);
    toggle(tab->lstAccessGroups, "Administration");
    // Toggling Administration made it the current group, so Contacts has to be selected before its
    // right can be found in `lstAccess`.
    selectGroup("Contacts");
    toggle(tab->lstAccess, "Create/Delete Clients");
    tab->txtAccessLevel->setFocus();
    tab->txtAccessLevel->selectAll();
    QTest::keyClicks(tab->txtAccessLevel, "Chiefs");
    EXPECT_EQ(tab->cmbLevel->itemText(9), "Chiefs") << "the entry follows the typing";
    tab->SaveAccesslevel();

    EXPECT_EQ(stored("level10name"), "Chiefs");
    // The four characters are indexes 8 to 11: 9 is 0 because no right is defined there, and 11
    // was not touched.
    EXPECT_EQ(stored("level10").mid(8, 4), "0001") << "Administration (8) and Create/Delete Clients (10) withheld";
    EXPECT_EQ(stored("level10").at(0), u'1');
    EXPECT_EQ(session.rights.LevelRights(), sessionRights);
    for (int index = 0; index < RightsTable::Size; ++index)
        EXPECT_EQ(session.rights.granted(index), sessionGranted[index]) << "right " << index;
    EXPECT_EQ(session.rights.LevelNames(10), "Chiefs") << "the users-row dialog offers the new name";
}

TEST_P(AccessLevelsTabTest, ChoosingAnotherLevelAsksToSaveAndNoWritesNothing)
{
    const QString before = stored("level2");
    struct Case {
        const char* name;
        int answer;
        bool written;
    } const cases[] = {{"No", vbNo, false}, {"Yes", vbYes, true}};
    // No comes first because it leaves the row as it was, so the Yes case starts from the same
    // state and `before` serves both.
    for (const Case& c : cases) {
        chooseLevel(2);
        toggle(tab->lstAccessGroups, "Reports");
        tab->txtAccessLevel->setFocus();
        tab->txtAccessLevel->selectAll();
        QTest::keyClicks(tab->txtAccessLevel, "Juniors");
        messages.clear();
        messages.answer(c.answer);
        chooseLevel(4);
        EXPECT_EQ(messages.texts(), QStringList{"Save changes?"}) << c.name;
        // The low three bits of the style hold the button set, so the mask drops icon and
        // default-button flags.
        EXPECT_EQ(messages.styles().value(0) & 7, int(vbYesNo)) << c.name;
        EXPECT_EQ(stored("level2name"), c.written ? "Juniors" : "Level 2") << c.name;
        EXPECT_EQ(stored("level2") == before, !c.written) << c.name;
        EXPECT_EQ(tab->cmbLevel->itemText(1), c.written ? "Juniors" : "Level 2")
            << c.name << ": a discarded name shows no more";
        EXPECT_EQ(tab->txtAccessLevel->text(), "Level 4") << c.name;
        EXPECT_FALSE(tab->changesPending()) << c.name;
        // The level is read again from the database when chosen again.
        chooseLevel(2);
        EXPECT_EQ(checkedTexts(tab->lstAccessGroups).contains("Reports"), !c.written) << c.name;
        EXPECT_EQ(messages.texts().size(), 1) << c.name;
    }
}

TEST_P(AccessLevelsTabTest, AnEmptyNameLeftByAClickElsewhereIsAskedForOnceAfterTheClick)
{
    chooseLevel(5);
    tab->txtAccessLevel->setFocus();
    tab->txtAccessLevel->selectAll();
    QTest::keyClick(tab->txtAccessLevel, Qt::Key_Delete);
    QTest::mouseClick(other, Qt::LeftButton);
    // The box may come up some time after the click, so the test waits up to two seconds for it.
    // It then runs pending events once more, so that a second box would be recorded and fail the
    // comparison below.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !messages.texts().isEmpty(); }, 2000));
    QCoreApplication::processEvents();
    EXPECT_EQ(messages.texts(), QStringList{"You must enter a level name."});
    EXPECT_EQ(tab->txtAccessLevel->text(), "Enter Name Here");
    EXPECT_EQ(tab->cmbLevel->itemText(4), "Enter Name Here");
    EXPECT_TRUE(other->hasFocus()) << "the click went where it was aimed";
    EXPECT_TRUE(tab->changesPending());
}

TEST_P(AccessLevelsTabTest, AnEmptyNameLeftBecomesEnterNameHerePendingUntilSaved)
{
    chooseLevel(5);
    tab->txtAccessLevel->setFocus();
    tab->txtAccessLevel->selectAll();
    QTest::keyClick(tab->txtAccessLevel, Qt::Key_Delete);
    EXPECT_TRUE(messages.texts().isEmpty()) << "asked only when the box is left";
    other->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(messages.texts(), QStringList{"You must enter a level name."});
    EXPECT_EQ(tab->txtAccessLevel->text(), "Enter Name Here");
    EXPECT_EQ(tab->cmbLevel->itemText(4), "Enter Name Here");
    EXPECT_TRUE(tab->changesPending());
    EXPECT_EQ(stored("level5name"), "Level 5") << "pending until saved";
    // The substitute text counts as a name: saving accepts it and writes it.
    tab->SaveAccesslevel();
    EXPECT_EQ(stored("level5name"), "Enter Name Here");
}

/// Two administrators, each in an administration program of her own, have
/// level 3 open: the first saves its rights, the second then saves a name.
TEST_P(AccessLevelsTabTest, ALevelSavedElsewhereMeanwhileAsksChangesDetected)
{
    struct Case {
        const char* name;
        int answer;
        QString storedName;
        bool reportsGranted;
    } const cases[] = {
        {"No shows the level as the other left it", vbNo, "Level 3", false},
        {"Yes writes this program's level over it", vbYes, "Seniors", true},
    };
    for (const Case& c : cases) {
        // Both rounds start from the same row. Going to level 1 and back makes `tab` read it,
        // since in the second round it still shows level 3.
        db().Execute("UPDATE sysinfo SET level3name = '', level3 = ?", {grantedOnly(definedRights())});
        chooseLevel(1);
        chooseLevel(3);
        QWidget otherForm;
        // Opened before the first save, so both tabs hold the same state of level 3 and this one's
        // copy is out of date by the time it saves.
        AccessLevelsTab* otherTab = openElsewhere(otherForm, 3);

        toggle(tab->lstAccessGroups, "Reports");
        // This save writes the rights without Reports and also the name "Level 3" over the empty
        // one, which is the name the No case expects to find.
        ASSERT_TRUE(tab->SaveAccesslevel());
        const QString firstSaved = stored("level3");

        typeName(otherTab, "Seniors");
        messages.clear();
        messages.answer(c.answer);
        // Only the name was typed in this tab, but Yes writes the whole level as the tab holds it,
        // so Reports is granted again. No makes the save return false and shows what is stored.
        EXPECT_EQ(otherTab->SaveAccesslevel(), c.answer == vbYes) << c.name;
        EXPECT_EQ(messages.titles(), QStringList{"Changes Detected"}) << c.name;
        EXPECT_EQ(messages.styles().value(0) & 0x300, int(vbDefaultButton2)) << c.name << ": No is the default";
        EXPECT_EQ(stored("level3name"), c.storedName) << c.name;
        EXPECT_EQ(stored("level3") == firstSaved, !c.reportsGranted) << c.name;
        EXPECT_EQ(otherTab->txtAccessLevel->text(), c.storedName) << c.name;
        EXPECT_EQ(otherTab->cmbLevel->itemText(2), c.storedName) << c.name;
        EXPECT_EQ(checkedTexts(otherTab->lstAccessGroups).contains("Reports"), c.reportsGranted) << c.name;
        EXPECT_FALSE(otherTab->changesPending()) << c.name;

        // Saved again without a change in between, nothing is asked.
        messages.clear();
        // Either answer leaves the tab in step with the row, so this save finds no difference to
        // ask about.
        EXPECT_TRUE(otherTab->SaveAccesslevel()) << c.name;
        EXPECT_EQ(messages.texts(), QStringList{}) << c.name;
    }
}

TEST_P(AccessLevelsTabTest, AnotherLevelSavedMeanwhileIsNoChange)
{
    chooseLevel(3);
    QWidget otherForm;
    // Opened before level 3 is saved below, so what changes meanwhile is a level other than the
    // one this tab will save.
    AccessLevelsTab* otherTab = openElsewhere(otherForm, 4);

    toggle(tab->lstAccessGroups, "Reports");
    ASSERT_TRUE(tab->SaveAccesslevel());
    typeName(otherTab, "Seniors");
    toggle(otherTab->lstAccessGroups, "Library");
    EXPECT_TRUE(otherTab->SaveAccesslevel());
    EXPECT_EQ(messages.texts(), QStringList{});
    EXPECT_EQ(stored("level4name"), "Seniors");
    EXPECT_EQ(stored("level3name"), "Level 3");
    // The first program reads both levels again: level 3 has kept its own change, and level 4
    // shows the one made by the other program.
    chooseLevel(1);
    chooseLevel(3);
    EXPECT_FALSE(checkedTexts(tab->lstAccessGroups).contains("Reports")) << "each program's level kept";
    chooseLevel(4);
    EXPECT_FALSE(checkedTexts(tab->lstAccessGroups).contains("Library"));
}
