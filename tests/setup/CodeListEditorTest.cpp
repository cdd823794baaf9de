/*
 * Drives the editor of the coded lists (person types, ratings, sectors and others) through its
 * real dialogs against a test database, then compares the stored rows, the texts shown and the
 * messages raised. The fixture installs the access rights, the entry rules and a choice cache, and
 * takes them down again in the reverse direction of their dependence. Dialogs run modally, so what
 * a test does inside one is registered before the call or click that opens it. Rows are often
 * written straight to the table, which leaves the cache as it was until it is reloaded or
 * replaced. Several tests let a second connection or a direct call change the list while the
 * editor is open, to prove that the table decides and not the list on screen.
 */
#include "foundation/AppMsgBox.h"
#include "foundation/ChangeStamps.h"
#include "foundation/CodeLists.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "reports/render/ui/ObjectiveChoice.h"
#include "foundation/Options.h"
#include "setup/CodeListCatalogue.h"
#include "setup/UserOptions.h"
#include "shell/SessionDefaults.h"
#include "setup/ui/ObjectivePicker.h"
#include "shell/CodeListEdits.h"
#include "shell/RecordAccess.h"
#include "foundation/Rights.h"
#include "shell/ui/frmChoices.h"
#include "controls/ui/frmSelect.h"
#include "controls/ui/vText.h"
#include "support/DbFixture.h"
#include "support/ModalDialogs.h"
#include "support/ScriptedMessages.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace tavrell;
using namespace tavrell::test;

namespace {

/// The user at the set-up: every right unless a test takes one away.
class SetupAccess : public shell::RecordAccess {
public:
    // Read anew at each question about rights, so a test can change it between two openings of the
    // editor without installing another access object.
    bool setupRight = true;
    // The same user whose options the tests load with LoadOptions(5); rows of user 6 stand for
    // somebody else.
    int userId() const override { return 5; }
    bool hasRight(Right right) const override { return right != Right::ModifySetupConfiguration || setupRight; }
    Visibility visibility() const override { return Visibility::everyone(); }
    QString employeeName(int) const override { return {}; }
};

// Returns the texts in row order and with their indentation, so a comparison also covers the
// sorting and the outline levels. Call it while the editor is open, as the list goes away with it.
QStringList shownTexts(const QListWidget* list)
{
    QStringList texts;
    for (int r = 0; r < list->count(); ++r)
        texts << list->item(r)->text();
    return texts;
}

// Holds what every editor test needs: the database of DbTest, a cache built on it, the scripted
// answers to message boxes, and the result of the last editor that withEditor closed.
class CodeListTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or a fatal failure in the base only returns from the base's own SetUp. Without
        // this test the lines below would go on and build a cache on a database that may not be
        // there.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Only the address of the member is handed over, so TearDown has to withdraw it before the
        // fixture is destroyed.
        shell::setRecordAccess(&access);
        setup::registerCodeListEntryRules();
        // Built here and not in the constructor, because db() is ready only after the base's
        // SetUp.
        cache = std::make_unique<ChoiceCache>(db());
    }
    void TearDown() override
    {
        // The cache was built on db(), so it goes before the base takes the database down.
        cache.reset();
        // Tests install handlers that capture their own local variables by reference. Those locals
        // are gone by now, so a handler left in place would reach into a dead stack frame at the
        // next change.
        shell::setCodeListChangedHandler({});
        shell::setRecordAccess(nullptr);
        DbTest::TearDown();
    }
    // Writes the row directly, past the editor's checks and past the cache. A test that adds rows
    // after the cache has read the list must reload it or make a new one. A map of 0 stands for an
    // entry without a category, base type or sector code.
    void add(const char* tag, const char* text, int idx, int map = 0)
    {
        db().Execute("INSERT INTO choices (tag, Descrpn, idx, Map) VALUES (?, ?, ?, ?)",
                     {QString::fromLatin1(tag), QString::fromLatin1(text), idx, map});
    }
    // A placeholder can stand for a value but not for a column, so the column name is put into the
    // statement's text; callers pass fixed names only. The tag and the code are bound as usual.
    QVariant stored(const QString& tag, int idx, const char* column = "Descrpn")
    {
        return db().scalar(QStringLiteral("SELECT %1 FROM choices WHERE tag = ? AND idx = ?").arg(QLatin1String(column)),
                           {tag, idx});
    }
    /// Runs `act` on the editor of `tag` once it is up, then closes it.
    void withEditor(const QString& tag, const std::function<void(shell::frmChoices&)>& act, bool selectOnly = false,
                    int defaultIndex = -1)
    {
        // Each call makes a new editor over the shared cache, so a second call sees what the first
        // one left behind, as a user opening the set-up again would.
        shell::frmChoices editor(db(), *cache);
        editor.DefaultIndex = defaultIndex;
        // Registered before ShowForm, because that call returns only once the dialog is closed.
        // Capturing by reference is fine here, since the function is still waiting in ShowForm
        // when this runs.
        whenModal<shell::frmChoices>([&](shell::frmChoices* shown) {
            act(*shown);
            // The action may have closed the window itself, as the picker's OK, Cancel and Esc do.
            // Rejecting only a visible window keeps the result it chose.
            if (shown->isVisible())
                shown->reject();
        });
        editor.ShowForm(setup::codeListCaption(tag), tag, selectOnly);
        // Copied out because the editor is destroyed when this function returns, while the tests
        // look at the outcome afterwards.
        lastBOKd = editor.bOKd;
        lastPicked = editor.selectedCode();
    }
    /// Answers the entry dialog that the next click opens: its name, and the
    /// type, category or code.
    void answerEntry(const QString& name, const std::function<void(controls::frmSelect&)>& second = {})
    {
        // The name and the second step are captured by value: answerEntry returns at once, and
        // this runs later, when a click has opened the entry dialog. It must therefore be called
        // before that click, which does not return until the dialog is closed.
        whenModal<controls::frmSelect>([name, second](controls::frmSelect* entry) {
            entry->txtStartDate->setText(name);
            // Runs after the name is filled in and before OK, so it can both check the second
            // field's label or choice and set it.
            if (second)
                second(*entry);
            QTest::mouseClick(entry->cmdOK, Qt::LeftButton);
            // A refused entry stays open: cancel it so the test goes on.
            if (entry->isVisible())
                QTest::mouseClick(entry->cmdCancel, Qt::LeftButton);
        });
    }

    SetupAccess access;
    ScriptedMessages messages;
    std::unique_ptr<ChoiceCache> cache;
    // Outcome of the latest withEditor call, overwritten by the next. A cancelled picker can still
    // report a code in lastPicked, so lastBOKd has to be read with it.
    bool lastBOKd = false;
    std::optional<int> lastPicked;
};
TAVRELL_BOTH_ENGINES(CodeListTest);

TEST_P(CodeListTest, TwoWorkstationsAddingToOneListGetDifferentCodes)
{
    add("invobj", "Growth", 1);
    // Both caches saw code 1 last, so both expect to give code 2.
    DBase other;
    ASSERT_TRUE(other.DBInit(settings()));
    // The code passed in is the one the caller expects, and the return value is the one really
    // given. With 1 stored, asking for 2 gives 2; the other connection then also asks for 2 and
    // gets 3. Callers have to go on with the returned code.
    const int first = shell::AddChoice(db(), "invobj", 2, "Income");
    const int second = shell::AddChoice(other, "invobj", 2, "Balanced");
    other.CloseDB();
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 3) << "the second workstation takes the next code the table has free";
    EXPECT_EQ(stored("invobj", 2).toString(), "Income");
    EXPECT_EQ(stored("invobj", 3).toString(), "Balanced");
    EXPECT_EQ(shell::AddChoice(db(), "invobj", 9, "Aggressive"), 9) << "a higher code the cache expects stands";
}

TEST_P(CodeListTest, TheTableRefusesOneCodeTwiceInAList)
{
    add("acctypes", "IRA", 3);
    add("projtypes", "Audit", 3);  // another list may use the code
    // The table itself has to reject the pair of tag and code, since this insert goes past
    // AddChoice. The same code under another tag went in just above, outside the try block, so an
    // error there would fail the test.
    try {
        add("acctypes", "Roth IRA", 3);
        ADD_FAILURE() << "a second entry with code 3 was stored";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbError::Kind::Constraint) << e.text().toStdString();
    }
}

TEST_P(CodeListTest, ARenamedTypeIsCarriedToTheRecordsThatStoreItsText)
{
    add("persontypes", "Client", 1);
    // Differs from the entry above only in letter case. It shows that the rename finds its records
    // by the exact text and does not sweep up the lower-case ones.
    add("persontypes", "client", 2);
    add("projsubtypes", "Audit", 1);
    add("acctypes", "Audit", 1);
    const auto contact = [&](const char* type) {
        return int(db().insertReturningKey("INSERT INTO clients (name, PersType) VALUES ('X', ?)", {QString::fromLatin1(type)}));
    };
    // An intype of 1 makes the row a project and 2 an account. Both get the text "Audit", so only
    // the intype can tell the rename which of them to change.
    const auto file = [&](int intype, const char* subType) {
        return int(db().insertReturningKey("INSERT INTO files (intype, subType, type) VALUES (?, ?, 1)",
                                           {intype, QString::fromLatin1(subType)}));
    };
    const int client = contact("Client");
    const int lower = contact("client");
    const int project = file(1, "Audit");
    const int account = file(2, "Audit");
    // The users' default person types of new contacts (options "Defaults" 10) are stored as text too.
    const auto option = [&](int user, const char* section, const char* value) {
        db().Execute("INSERT INTO options (userid, section, value10) VALUES (?, ?, ?)",
                     {user, QString::fromLatin1(section), QString::fromLatin1(value)});
    };
    option(5, "Defaults", "Client");
    option(6, "Defaults", "client");
    // Same user, same column and same text as her default type, but another section: the rename
    // must look at the section as well as at the value.
    option(5, "Planner", "Client");
    struct Case {
        const char* name;
        const char* tag;
        int code;
        const char* text;
    };
    const Case cases[] = {{"person type", "persontypes", 1, "Customer"},
                          {"project type", "projsubtypes", 1, "Review"},
                          {"account type: its records keep codes", "acctypes", 1, "Company"}};
    // Calls the rename directly, without an editor, so the expectations below rest on what the
    // database function does and not on any follow-up by the changed-list handler.
    for (const Case& c : cases)
        shell::RenameChoice(db(), c.tag, c.code, c.text);
    const auto value = [&](const char* sql, int id) { return db().scalar(QString::fromLatin1(sql), {id}).toString(); };
    EXPECT_EQ(value("SELECT PersType FROM clients WHERE id = ?", client), "Customer");
    EXPECT_EQ(value("SELECT PersType FROM clients WHERE id = ?", lower), "client")
        << "another entry that differs in letter case keeps its contacts";
    EXPECT_EQ(value("SELECT subType FROM files WHERE id = ?", project), "Review");
    EXPECT_EQ(value("SELECT subType FROM files WHERE id = ?", account), "Audit") << "not a project";
    EXPECT_EQ(stored("acctypes", 1).toString(), "Company");
    const auto defaultType = [&](int user, const char* section) {
        return db().scalar("SELECT value10 FROM options WHERE userid = ? AND section = ?", {user, QString::fromLatin1(section)})
            .toString();
    };
    EXPECT_EQ(defaultType(5, "Defaults"), "Customer") << "a new contact of hers gets the type under its new name";
    EXPECT_EQ(defaultType(6, "Defaults"), "client") << "another entry's default stays";
    EXPECT_EQ(defaultType(5, "Planner"), "Client") << "another section's value";
}

// Renamed in the set-up's editor, the user's default person type follows in
// the session too: a new contact started now gets the new name.
TEST_P(CodeListTest, TheSessionsDefaultPersonTypeFollowsItsRename)
{
    add("persontypes", "Client", 1);
    add("persontypes", "Prospect", 2);
    add("persontypes", "Vendor", 3);  // "Client" keeps its name
    OptionsStore options(db());
    options.LoadOptions(5);
    // Saved before LoadDefaults runs, so the session starts with "Prospect" as its default type
    // and not with the built-in choice.
    ASSERT_TRUE(options.SaveOption(10, "Defaults", "Prospect"));
    shell::SessionDefaults defaults;
    defaults.LoadDefaults(options);
    // The handler runs when an editor with changes closes, which is why the checks come after
    // withEditor and not inside it. It brings the options, the cache and the session's defaults in
    // line with the edited list.
    shell::setCodeListChangedHandler([&](const QString& tag) { setup::followCodeListEdit(tag, options, *cache, defaults); });
    withEditor("persontypes", [](shell::frmChoices& editor) {
        // value(0) gives a null item when no text matches, so a wrong name here leaves no current
        // entry, and the edit below does not find the one it is meant for.
        editor.lstCodes->setCurrentItem(editor.lstCodes->findItems("Prospect", Qt::MatchExactly).value(0));
        // Hands over the new name directly; no entry dialog opens, so none has to be answered.
        EXPECT_TRUE(editor.editEntry("Prospective Client"));
    });
    EXPECT_EQ(defaults.PersonType, "Prospective Client");
    EXPECT_EQ(options.GetOption(10, "Defaults").toString(), "Prospective Client");
    // A second rename, of an entry that is not the default, runs the same handler again. It proves
    // that the default follows its own entry and not simply the latest edit.
    withEditor("persontypes", [](shell::frmChoices& editor) {
        editor.lstCodes->setCurrentItem(editor.lstCodes->findItems("Vendor", Qt::MatchExactly).value(0));
        EXPECT_TRUE(editor.editEntry("Supplier"));
    });
    EXPECT_EQ(defaults.PersonType, "Prospective Client") << "another entry's rename leaves it";
}

// A user who never chose a default type gets the built-in one, which has no
// row a rename could carry: it follows its entry, and no row is written.
TEST_P(CodeListTest, TheBuiltInDefaultPersonTypeFollowsItsEntrysRename)
{
    add("persontypes", "Client", 1);
    add("persontypes", "Prospect", 2);
    add("persontypes", "Vendor", 3);  // "Client" keeps its name
    OptionsStore options(db());
    // User 5 has no options row at this point, so what LoadDefaults finds below is the built-in
    // default and not a saved one.
    options.LoadOptions(5);
    shell::SessionDefaults defaults;
    defaults.LoadDefaults(options);
    // Ties the default to the current list before any edit, so that the handler can later find the
    // entry by its code, 2, after its text has changed.
    defaults.followPersonTypes(*cache);
    ASSERT_EQ(defaults.PersonType, "Prospect");
    shell::setCodeListChangedHandler([&](const QString& tag) { setup::followCodeListEdit(tag, options, *cache, defaults); });
    withEditor("persontypes", [](shell::frmChoices& editor) {
        editor.lstCodes->setCurrentItem(editor.lstCodes->findItems("Prospect", Qt::MatchExactly).value(0));
        EXPECT_TRUE(editor.editEntry("Prospective Client"));
    });
    EXPECT_EQ(defaults.PersonType, "Prospective Client");
    // Counts over all users and sections, so a default written under any other key would be
    // noticed as well.
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM options WHERE value10 IS NOT NULL").toInt(), 0) << "no row written";
    withEditor("persontypes", [](shell::frmChoices& editor) {
        editor.lstCodes->setCurrentItem(editor.lstCodes->findItems("Vendor", Qt::MatchExactly).value(0));
        EXPECT_TRUE(editor.editEntry("Supplier"));
    });
    EXPECT_EQ(defaults.PersonType, "Prospective Client") << "another entry's rename leaves it";

    // The next session of the user finds it by its code too.
    shell::SessionDefaults next;
    next.LoadDefaults(options);
    next.followPersonTypes(*cache);
    EXPECT_EQ(next.PersonType, "Prospective Client");
}

// A new contact takes no type the list no longer has: deleting the person
// type that is a user's default (chosen, or the built-in one) leaves new
// contacts "Unspecified", as it leaves the contacts of that type.
TEST_P(CodeListTest, ADeletedDefaultPersonTypeLeavesNewContactsUnspecified)
{
    struct Case {
        const char* name;
        bool chosen; // the user chose "Prospect" in Options; else the built-in default
    } cases[] = {{"chosen in Options", true}, {"the built-in default", false}};
    for (const Case& c : cases) {
        // Both cases run in the same database, so the second must not meet the list, or the chosen
        // default, that the first one left.
        db().Execute("DELETE FROM choices");
        db().Execute("DELETE FROM options");
        add("persontypes", "Client", 1);
        add("persontypes", "Prospect", 2);
        add("persontypes", "Vendor", 3);
        // The second argument forces a read from the table. Without it the cache could still serve
        // the previous case's list, from which "Prospect" has been deleted.
        cache->LoadChoices("persontypes", true);
        // Another user's default of a type that stays. It shows that the delete resets only the
        // defaults that hold the deleted type.
        db().Execute("INSERT INTO options (userid, section, value10) VALUES (6, 'Defaults', 'Vendor')");
        OptionsStore options(db());
        options.LoadOptions(5);
        if (c.chosen) {
            ASSERT_TRUE(options.SaveOption(10, "Defaults", "Prospect")) << c.name;
        }
        shell::SessionDefaults defaults;
        defaults.LoadDefaults(options);
        defaults.followPersonTypes(*cache);
        ASSERT_EQ(defaults.PersonType, "Prospect") << c.name;
        // Set again in each round, because options and defaults are locals of the loop body and
        // the previous handler refers to objects that no longer exist.
        shell::setCodeListChangedHandler(
            [&](const QString& tag) { setup::followCodeListEdit(tag, options, *cache, defaults); });
        // Deleting asks for confirmation first, so the answer has to be waiting before the editor
        // opens.
        messages.answer(vbYes);
        withEditor("persontypes", [](shell::frmChoices& editor) {
            editor.lstCodes->setCurrentItem(editor.lstCodes->findItems("Prospect", Qt::MatchExactly).value(0));
            EXPECT_TRUE(editor.deleteEntry());
        });
        EXPECT_EQ(defaults.PersonType, "Unspecified") << c.name;
        // Hides the fixture's function of the same name inside the loop: this one reads a user's
        // saved default and not an entry of a list.
        const auto stored = [&](int user) {
            return db().scalar("SELECT value10 FROM options WHERE userid = ? AND section = 'Defaults'", {user});
        };
        if (c.chosen) {
            EXPECT_EQ(stored(5).toString(), "Unspecified") << c.name;
        } else {
            // With no row the query yields an invalid value. The unchosen default must become
            // "Unspecified" in the session without a row being written for the user.
            EXPECT_FALSE(stored(5).isValid()) << c.name << ": no row written";
        }
        EXPECT_EQ(stored(6).toString(), "Vendor") << c.name << ": another user's default of another type stays";

        // Her next session starts with it too.
        shell::SessionDefaults next;
        next.LoadDefaults(options);
        next.followPersonTypes(*cache);
        EXPECT_EQ(next.PersonType, "Unspecified") << c.name;
    }
}

// Another workstation added and renamed person types after this session read
// the list: the editor shows them as stored, refuses the type added there,
// and a delete leaves the contacts of the renamed type Unspecified.
TEST_P(CodeListTest, TheEditorShowsTheListAsAnotherWorkstationLeftIt)
{
    add("persontypes", "Client", 1);
    add("persontypes", "Prospect", 2);
    // Read before the other connection makes its changes, so the cache holds "Client" and
    // "Prospect" while the table goes on to "Client", "Lead" and "Trustee".
    cache->LoadChoices("persontypes", true);
    const int contact = int(db().insertReturningKey("INSERT INTO clients (name, PersType) VALUES ('X', ?)", {QStringLiteral("Prospect")}));
    DBase other;
    ASSERT_TRUE(other.DBInit(settings()));
    ASSERT_EQ(shell::AddChoice(other, "persontypes", 3, "Trustee"), 3);
    shell::RenameChoice(other, "persontypes", 2, "Lead");
    other.CloseDB();

    QStringList shown;
    messages.answer(vbYes);
    withEditor("persontypes", [&](shell::frmChoices& editor) {
        // Taken before anything is clicked, so it shows what the editor read on opening.
        shown = shownTexts(editor.lstCodes);
        answerEntry("trustee");
        QTest::mouseClick(editor.cmdAdd, Qt::LeftButton);
        // The entry is looked up by its code, kept in the item's user data, since its text is no
        // longer the one this session first read.
        for (int r = 0; r < editor.lstCodes->count(); ++r)
            if (editor.lstCodes->item(r)->data(Qt::UserRole).toInt() == 2)
                editor.lstCodes->setCurrentRow(r);  // the entry renamed there
        QTest::mouseClick(editor.cmdDelete, Qt::LeftButton);
    });
    // Sorted because this test is about which entries are shown and not about their order.
    shown.sort();
    EXPECT_EQ(shown, (QStringList{"Client", "Lead", "Trustee"}));
    // One message refuses "trustee" and the other asks before the delete.
    ASSERT_EQ(messages.texts().size(), 2);
    EXPECT_EQ(messages.texts().value(0),
              "There is already a person type 'Trustee'; 'trustee' differs from it only in letter case.");
    // Three entries were stored once "Trustee" came in; the refused one added nothing and the
    // delete took one away.
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM choices WHERE tag = 'persontypes'").toInt(), 2);
    // The contact's text moved twice: the rename on the other connection carried "Prospect" to
    // "Lead", and the delete then looked for "Lead". Going by the cached "Prospect" would have
    // left the contact with a type the list no longer has.
    EXPECT_EQ(db().scalar("SELECT PersType FROM clients WHERE id = ?", {contact}).toString(), "Unspecified");

    // Renamed there while this editor was open: the delete goes by the name stored.
    add("persontypes", "Vendor", 4);
    const int vendor = int(db().insertReturningKey("INSERT INTO clients (name, PersType) VALUES ('Y', ?)",
                                                   {QStringLiteral("Vendor")}));
    shell::RenameChoice(db(), "persontypes", 4, "Supplier");
    // The name passed is out of date on purpose. The table now has "Supplier" at code 4, and the
    // contact was carried to it, so a search for "Vendor" would find no contact to reset.
    shell::DeleteChoice(db(), "persontypes", 4, "Vendor");
    EXPECT_EQ(db().scalar("SELECT PersType FROM clients WHERE id = ?", {vendor}).toString(), "Unspecified");
}

// An entry another workstation deleted while this editor was open: its new
// name was written nowhere, yet the list showed it as renamed.
TEST_P(CodeListTest, RenamingAnEntryDeletedAtAnotherWorkstationSaysSoAndStoresNothing)
{
    add("persontypes", "Client", 1);
    add("persontypes", "Prospect", 2);
    cache->LoadChoices("persontypes", true);
    QStringList shown;
    // Starts as true, so the check at the end fails if the steps in the editor never run.
    bool editable = true;
    withEditor("persontypes", [&](shell::frmChoices& editor) {
        // Deleted after the editor has filled its list, so the row with code 2 is still shown and
        // can be selected, although the table no longer has it.
        shell::DeleteChoice(db(), "persontypes", 2, "Prospect");
        for (int r = 0; r < editor.lstCodes->count(); ++r)
            if (editor.lstCodes->item(r)->data(Qt::UserRole).toInt() == 2)
                editor.lstCodes->setCurrentRow(r);
        answerEntry("Lead");
        QTest::mouseClick(editor.cmdEdit, Qt::LeftButton);
        // Both values are read after the refused rename and before the window closes: the stale
        // row must already be gone from the list and the edit button off.
        shown = shownTexts(editor.lstCodes);
        editable = editor.cmdEdit->isEnabled();
    });
    EXPECT_EQ(messages.texts(), QStringList{"Prospect has been deleted by another user.  Nothing was saved."});
    EXPECT_EQ(shown, QStringList{"Client"});
    EXPECT_FALSE(editable);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM choices WHERE tag = 'persontypes'").toInt(), 1);
    // Read again on closing: the program's boxes no longer offer it.
    EXPECT_FALSE(cache->LoadChoices("persontypes").texts.contains("Prospect"));
    EXPECT_FALSE(cache->LoadChoices("persontypes").texts.contains("Lead"));
}

// Person types may not repeat one another: one another workstation added
// while this editor was open was added again here, and deleting either then
// reset the contacts of both.
TEST_P(CodeListTest, APersonTypeAnotherWorkstationAddedMeanwhileIsNotAddedTwice)
{
    add("persontypes", "Client", 1);
    cache->LoadChoices("persontypes", true);
    withEditor("persontypes", [&](shell::frmChoices& editor) {
        // Runs while the editor is open, so its list still lacks "Trustee". The refusal can only
        // come from asking the table again at the moment of adding.
        ASSERT_EQ(shell::AddChoice(db(), "persontypes", 2, "Trustee"), 2);
        answerEntry("Trustee");
        QTest::mouseClick(editor.cmdAdd, Qt::LeftButton);
    });
    EXPECT_EQ(messages.texts(), QStringList{"There is already a person type 'Trustee'."});
    // Counts by text as well as by tag, so a second "Trustee" stored under any other code would
    // show up.
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM choices WHERE tag = 'persontypes' AND Descrpn = 'Trustee'").toInt(), 1);
}

// A deleted relation leaves no link at its code: the next entry added is
// given the highest free code again, and the link would show it.
TEST_P(CodeListTest, ADeletedRelationLeavesItsLinksUnspecified)
{
    // Each link starts with relation 3, and each row of the table lists what is left afterwards.
    // Deleting from the project relations resets only the link to the project: 0, 3, 3. Deleting
    // from the account relations resets the account's link and the link between contacts: 3, 0, 0.
    struct Case {
        const char* tag;
        int project;  // the relation each link keeps afterwards
        int account;
        int contact;
    } cases[] = {{"projrelations", 0, 3, 3}, {"accountrelations", 3, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        db().Execute("DELETE FROM choices");
        db().Execute("DELETE FROM relpple");
        db().Execute("DELETE FROM files");
        // The rows were deleted and are added again behind the cache's back, so a new cache makes
        // the editor read this round's lists.
        cache = std::make_unique<ChoiceCache>(db());
        for (const char* tag : {"projrelations", "accountrelations"}) {
            // Both lists get the same texts at the same codes, so neither the text nor the code
            // alone tells whose links a delete should reset.
            add(tag, "Spouse", 1);
            add(tag, "Attorney", 2);
            add(tag, "Trustee", 3);
        }
        // The ids are fixed so that the links below can name them: 41 is a project and 42 an
        // account.
        db().Execute("INSERT INTO files (id, intype, accnum) VALUES (41, 1, 'P-1'), (42, 2, 'A-1')");
        db().Execute("INSERT INTO relpple (accid, clientid, relation) VALUES (41, 7, 3), (42, 7, 3), (42, 8, 2)");
        // A link from one contact to another has no file; it is recognised by its reltype, and its
        // relation code comes from the account relations.
        db().Execute("INSERT INTO relpple (clientid, relation, reltype, relationid) VALUES (7, 3, 'contact', 9)");
        // The recorded texts pile up over the rounds, and the check below expects exactly one
        // question.
        messages.clear();
        messages.answer(vbYes);
        withEditor(QString::fromLatin1(c.tag), [](shell::frmChoices& editor) {
            editor.lstCodes->setCurrentItem(editor.lstCodes->findItems("Trustee", Qt::MatchExactly).value(0));
            QTest::mouseClick(editor.cmdDelete, Qt::LeftButton);
        });
        ASSERT_EQ(messages.texts().size(), 1);
        EXPECT_TRUE(messages.texts().front().endsWith("Any contacts with this relation will be changed to unspecified."))
            << messages.texts().front().toStdString();
        const auto relation = [&](const char* where) {
            return db().scalar(QStringLiteral("SELECT relation FROM relpple WHERE ") + QLatin1String(where)).toInt();
        };
        EXPECT_EQ(relation("accid = 41"), c.project);
        EXPECT_EQ(relation("accid = 42 AND clientid = 7"), c.account);
        EXPECT_EQ(relation("reltype = 'contact'"), c.contact);
        EXPECT_EQ(relation("accid = 42 AND clientid = 8"), 2) << "another relation's link stays";
        // Counts code 3 over both lists: two before the delete and one after it, so a delete that
        // ignored the tag would leave 0.
        EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM choices WHERE idx = 3").toInt(), 1) << "the other list keeps its";
    }
}

// A deleted product type leaves its products and their trades unspecified,
// as the question says: the next type added after a restart takes the freed
// code, and the trades would be read by its base type.
TEST_P(CodeListTest, ADeletedProductTypeLeavesItsProductsAndTradesUnspecified)
{
    add("prodtypes", "Stock", 1, 1);
    // The fourth value is the base type the product type stands for. The trades store the type's
    // own code, 2, and so depend on this row to be read properly.
    add("prodtypes", "Equity Option", 2, 5);
    // One product and one trade of each type: 61 and 71 have the type to be deleted, 62 and 72 the
    // one that stays.
    db().Execute("INSERT INTO products (id, symbol, prod_cat_sectype) VALUES (61, 'ATL GC', 2), (62, 'ATL', 1)");
    db().Execute("INSERT INTO trans (id, acc_id, prod_id, sectype) VALUES (71, 42, 61, 2), (72, 42, 62, 1)");
    messages.answer(vbYes);
    withEditor("prodtypes", [](shell::frmChoices& editor) {
        editor.lstCodes->setCurrentItem(editor.lstCodes->findItems("Equity Option", Qt::MatchExactly).value(0));
        QTest::mouseClick(editor.cmdDelete, Qt::LeftButton);
    });
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().front().endsWith("Any products/transactions of this type will be changed to unspecified."))
        << messages.texts().front().toStdString();
    const auto column = [&](const char* sql, int id) { return db().scalar(QString::fromLatin1(sql), {id}).toInt(); };
    EXPECT_EQ(column("SELECT prod_cat_sectype FROM products WHERE id = ?", 61), 0);
    EXPECT_EQ(column("SELECT sectype FROM trans WHERE id = ?", 71), 0);
    EXPECT_EQ(column("SELECT sectype FROM trans WHERE id = ?", 72), 1) << "another type's trade stays";

    // A new cache knows only what the table still has, as after a restart. Its highest code is 1,
    // so the next one asked for is 1 + 1 = 2, the code just freed.
    ChoiceCache restarted(db());
    restarted.LoadChoices("prodtypes");
    EXPECT_EQ(shell::AddChoice(db(), "prodtypes", restarted.GetMaxChoiceIdx("prodtypes").value_or(0) + 1, "Bond Fund", 9), 2)
        << "the freed code is given again";
    // Had the trade kept its 2, it would now count as the new type with base type 9. The reset to
    // 0 keeps it apart from whatever takes over the code.
    EXPECT_EQ(column("SELECT sectype FROM trans WHERE id = ?", 71), 0) << "the option trade is no bond fund's";
}

TEST_P(CodeListTest, ThePersonTypeClientIsRequiredInAnyLetterCase)
{
    struct Case {
        const char* tag;
        const char* text;
        bool refused;
    };
    const Case cases[] = {{"persontypes", "Client", true},     {"persontypes", "client", true},
                          {"persontypes", "CLIENT", true},     {"persontypes", "Clientele", false},
                          {"persontypes", "Prospect", false},  {"projtypes", "Client", false}};
    // An empty text means the delete is allowed. The name has to match as a whole, so "Clientele"
    // may go, and the rule holds for person types only, so a project type "Client" may go as well.
    for (const Case& c : cases)
        EXPECT_EQ(!shell::choiceDeleteRefusal(c.tag, c.text).isEmpty(), c.refused) << c.tag << " " << c.text;

    // Stored in lower case, yet the message names 'Client': the refusal uses the required type's
    // own spelling and not the entry's.
    add("persontypes", "client", 4);
    withEditor("persontypes", [&](shell::frmChoices& editor) {
        editor.lstCodes->setCurrentRow(0);
        // No answer is scripted, because the refusal comes before any question about deleting.
        EXPECT_FALSE(editor.deleteEntry());
    });
    EXPECT_EQ(messages.texts(), QStringList{"Cannot delete 'Client' person type.  It is required."});
    EXPECT_EQ(stored("persontypes", 4).toString(), "client");
}

// "Client" keeps its name: the contacts' rights tell clients by it, and the
// rename carried to them made every client a non-client.
TEST_P(CodeListTest, ThePersonTypeClientCannotBeRenamed)
{
    add("persontypes", "Client", 1);
    add("persontypes", "Prospect", 2);
    const int client = int(db().insertReturningKey("INSERT INTO clients (name, PersType) VALUES ('X', ?)",
                                                   {QStringLiteral("Client")}));
    // Each case holds the entry to select, the name typed, the expected message (empty for none)
    // and the text stored afterwards. The rows are not put back between cases, so the one that
    // turns "Prospect" into "Lead" has to come last.
    struct Case {
        const char* entry;
        const char* typed;
        QString message;
        const char* stored;
    } cases[] = {
        {"Client", "Customer", "Cannot rename 'Client' person type.  It is required.", "Client"},
        {"Client", "client", "Cannot rename 'Client' person type.  It is required.", "Client"},
        {"Client", "Client", QString(), "Client"},
        {"Prospect", "Lead", QString(), "Lead"},
    };
    // Only the messages are cleared in each round; the list and the contact run through all cases,
    // so the contact's type at the end covers them all.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.entry) + " to " + c.typed);
        messages.clear();
        withEditor("persontypes", [&](shell::frmChoices& editor) {
            editor.lstCodes->setCurrentItem(editor.lstCodes->findItems(c.entry, Qt::MatchExactly).value(0));
            answerEntry(QString::fromLatin1(c.typed));
            QTest::mouseClick(editor.cmdEdit, Qt::LeftButton);
        });
        EXPECT_EQ(messages.texts(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
        // "Client" was added at code 1 and "Prospect" at 2. Looking the entry up by code finds it
        // whatever its text has become.
        EXPECT_EQ(stored("persontypes", QString::fromLatin1(c.entry) == "Client" ? 1 : 2).toString(), c.stored);
    }
    EXPECT_EQ(db().scalar("SELECT PersType FROM clients WHERE id = ?", {client}).toString(), "Client");
}

// A person type repeating another in all but letter case is refused, new or
// renamed: a "client" added beside "Client" was refused deletion as the
// required type and stayed for good. Other lists keep such entries.
TEST_P(CodeListTest, APersonTypeRepeatingAnotherInAnyLetterCaseIsRefused)
{
    // A null in the renamed field means that a new entry is added; otherwise it names the entry to
    // edit. An empty message means that the name is accepted.
    struct Case {
        const char* name;
        const char* tag;
        const char* renamed;  // the entry renamed; none: a new entry
        const char* typed;
        QString message;
    };
    const Case cases[] = {
        {"client beside Client", "persontypes", nullptr, "client",
         "There is already a person type 'Client'; 'client' differs from it only in letter case."},
        {"a second Client", "persontypes", nullptr, "Client", "There is already a person type 'Client'."},
        {"another type's case", "persontypes", nullptr, "PROSPECT",
         "There is already a person type 'Prospect'; 'PROSPECT' differs from it only in letter case."},
        {"renamed to client", "persontypes", "Prospect", "client",
         "There is already a person type 'Client'; 'client' differs from it only in letter case."},
        {"a new type", "persontypes", nullptr, "Clientele", {}},
        {"its own case", "persontypes", "Prospect", "PROSPECT", {}},
        {"another list", "projtypes", nullptr, "client", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().Execute("DELETE FROM choices");
        cache = std::make_unique<ChoiceCache>(db());
        const QString tag = QString::fromLatin1(c.tag);
        // Every case starts from the same two entries, in the case's own list, so the last case
        // also finds a "Client" to repeat but in a list that allows it.
        add(c.tag, "Client", 1);
        add(c.tag, "Prospect", 2);
        messages.clear();
        QStringList shown;
        withEditor(tag, [&](shell::frmChoices& editor) {
            // Waits for whichever button is clicked below, since adding and editing open the same
            // kind of entry dialog.
            answerEntry(QString::fromLatin1(c.typed));
            if (c.renamed) {
                editor.lstCodes->setCurrentItem(editor.lstCodes->findItems(c.renamed, Qt::MatchExactly).value(0));
                QTest::mouseClick(editor.cmdEdit, Qt::LeftButton);
            } else {
                QTest::mouseClick(editor.cmdAdd, Qt::LeftButton);
            }
            shown = shownTexts(editor.lstCodes);
        });
        QStringList stored;
        // Codes 1 and 2 are the starting entries and 3 is where a new one goes. Looking one code
        // further would also catch an entry stored twice.
        for (int idx = 1; idx <= 4; ++idx)
            if (const QVariant text = this->stored(tag, idx); text.isValid() && !text.isNull())
                stored << text.toString();
        EXPECT_EQ(messages.texts(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
        QStringList expected{"Client", "Prospect"};
        if (c.message.isEmpty()) {
            if (c.renamed) {
                // The entry renamed is "Prospect" in every such case, the second in the list. Its
                // own name in another letter case is accepted, because an entry is not compared
                // with itself.
                expected[1] = c.typed;
            } else {
                expected << c.typed;
            }
        }
        EXPECT_EQ(stored, expected);
        // Only the number of rows is compared here; the texts are checked against the table above,
        // in the order of their codes.
        EXPECT_EQ(shown.size(), expected.size());
    }
}

TEST_P(CodeListTest, ANameTypedLongerThanItsRecordsKeepIsCutWhereTheyStopTakingIt)
{
    struct Case {
        const char* tag;
        // The suffix counts towards the limit: " (A)" has 4 characters and 251 + 4 = 255, and "
        // (12000)" has 8 and 247 + 8 = 255. A name box that took 255 for these lists would leave
        // no room for it.
        int kept;  // the characters the name box takes
        const char* suffix;
    };
    // A person type or project type is stored in the contacts' and
    // projects' own column, which takes 50; a rating and a sector end in
    // their category or code within the list's 255.
    const Case cases[] = {{"persontypes", 50, ""}, {"projsubtypes", 50, ""}, {"acctypes", 255, ""},
                          {"rating1", 251, " (A)"}, {"indsecs", 247, " (12000)"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        const QString tag = QString::fromLatin1(c.tag);
        messages.clear();
        withEditor(tag, [&](shell::frmChoices& editor) {
            whenModal<controls::frmSelect>([](controls::frmSelect* entry) {
                // Typed into the box itself: the entry may not be the active
                // window yet when it opens, and the keyboard then lies elsewhere.
                QLineEdit* name = entry->txtStartDate->field();
                name->setFocus();
                // More letters than the longest limit of 255, so the box has to stop the typing in
                // every case.
                QTest::keyClicks(name, QString(300, u'w'));
                // Only a sector shows the code box. A rating needs no step here, as a new entry
                // starts with the first category, "A".
                if (entry->txtEndDate->isVisibleTo(entry))
                    entry->txtEndDate->setText("12000");
                QTest::mouseClick(entry->cmdOK, Qt::LeftButton);
                // If OK refused the entry, its window would stay open and the click that opened it
                // would never return. Cancelling lets the test go on to its checks, which then
                // fail plainly.
                if (entry->isVisible())
                    QTest::mouseClick(entry->cmdCancel, Qt::LeftButton);
            });
            QTest::mouseClick(editor.cmdAdd, Qt::LeftButton);
        });
        // The cut happens while typing, so nothing is refused and no message appears.
        EXPECT_EQ(messages.texts(), QStringList());
        EXPECT_EQ(db().scalar("SELECT Descrpn FROM choices WHERE tag = ?", {tag}).toString(),
                  QString(c.kept, u'w') + QLatin1String(c.suffix));
    }

    // A rename typed on past the limit stops there too.
    add("persontypes", "Prospect", 2);
    // The row was added straight to the table, so a new cache is needed for the editor to show it.
    cache = std::make_unique<ChoiceCache>(db());
    withEditor("persontypes", [&](shell::frmChoices& editor) {
        editor.lstCodes->setCurrentItem(editor.lstCodes->findItems("Prospect", Qt::MatchExactly).value(0));
        whenModal<controls::frmSelect>([](controls::frmSelect* entry) {
            QLineEdit* name = entry->txtStartDate->field();
            name->setFocus();
            // Moves the caret behind the name and drops any selection, so that the letters typed
            // next are appended and do not replace "Prospect".
            QTest::keyClick(name, Qt::Key_End);
            // "Prospect" has 8 characters, so of the 60 typed only 50 - 8 = 42 fit.
            QTest::keyClicks(name, QString(60, u'x'));
            QTest::mouseClick(entry->cmdOK, Qt::LeftButton);
        });
        QTest::mouseClick(editor.cmdEdit, Qt::LeftButton);
    });
    EXPECT_EQ(db().scalar("SELECT Descrpn FROM choices WHERE tag = 'persontypes' AND idx = 2").toString(),
              QStringLiteral("Prospect") + QString(42, u'x'))
        << "the renamed type keeps within what a contact stores";
}

TEST_P(CodeListTest, AnIndustrySectorTakesItsCodeAndItsPlaceInTheOutline)
{
    // The fourth value is the sector's place in the outline and is kept in the Map column. The
    // rows stored here have no code in their text; the editor writes it into the text of an entry
    // it adds.
    add("indsecs", "Energy", 1, 10000);
    add("indsecs", "Materials", 2, 20000);
    QStringList shown;
    // Taken before the editor opens, so any stamp set by the edit differs from it.
    QVariant stamp = GetDataChanged(ChangeKind::Setup);
    withEditor("indsecs", [&](shell::frmChoices& editor) {
        // Checks that a sector asks for a code in the second field before giving one.
        answerEntry("Tech", [](controls::frmSelect& entry) {
            EXPECT_EQ(entry.Label1[1]->text(), "Code");
            EXPECT_TRUE(entry.txtEndDate->isVisibleTo(&entry));
            entry.txtEndDate->setText("12000");
        });
        QTest::mouseClick(editor.cmdAdd, Qt::LeftButton);
        shown = shownTexts(editor.lstCodes);
    });
    // Codes 1 and 2 are taken, so the new entry gets 3, whatever its place in the outline.
    EXPECT_EQ(stored("indsecs", 3).toString(), "Tech (12000)");
    EXPECT_EQ(stored("indsecs", 3, "Map").toInt(), 12000);
    // 12000 lies between 10000 and 20000, so the new sector comes after "Energy" and one level
    // below it. The three leading spaces belong to the display only; the stored text has none.
    EXPECT_EQ(shown, (QStringList{"Energy", "   Tech (12000)", "Materials"})) << "in outline order, one level in";
    EXPECT_NE(GetDataChanged(ChangeKind::Setup), stamp) << "the set-up change is stamped";
}

TEST_P(CodeListTest, AnIndustryCodeMustBeFiveDigits)
{
    // Too short, a letter inside, empty, and a decimal point inside. "12a45" and "12.45" do have
    // five characters, so checking the length alone would let them in.
    for (const char* code : {"1234", "12a45", "", "12.45"}) {
        messages.clear();
        withEditor("indsecs", [&](shell::frmChoices& editor) {
            // The refused entry stays open, and answerEntry then cancels it, which lets the click
            // on the add button return.
            answerEntry("Tech", [code](controls::frmSelect& entry) { entry.txtEndDate->setText(QString::fromLatin1(code)); });
            QTest::mouseClick(editor.cmdAdd, Qt::LeftButton);
        });
        EXPECT_EQ(messages.texts(), QStringList{"Invalid code."}) << "code '" << code << "'";
        EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM choices WHERE tag = 'indsecs'").toInt(), 0) << code;
    }
}

TEST_P(CodeListTest, ARatingCarriesItsCategoryAndAProductTypeItsBaseType)
{
    add("rating1", "Growth (A)", 1, 1);
    QString shownName;
    QString shownCategory;
    withEditor("rating1", [&](shell::frmChoices& editor) {
        editor.lstCodes->setCurrentRow(0);
        whenModal<controls::frmSelect>([&](controls::frmSelect* entry) {
            // The category is part of the stored text but not of the name: "Growth (A)" has to
            // come apart into "Growth" and "A", or saving would add a second suffix.
            shownName = entry->txtStartDate->displayText();
            shownCategory = entry->cmbType->currentText();
            // The box counts from 0 and the Map column from 1, so index 2 is category "C" and is
            // stored as 3.
            entry->cmbType->setCurrentIndex(2);
            QTest::mouseClick(entry->cmdOK, Qt::LeftButton);
        });
        QTest::mouseClick(editor.cmdEdit, Qt::LeftButton);
    });
    EXPECT_EQ(shownName, "Growth");
    EXPECT_EQ(shownCategory, "A");
    EXPECT_EQ(stored("rating1", 1).toString(), "Growth (C)");
    EXPECT_EQ(stored("rating1", 1, "Map").toInt(), 3);

    withEditor("prodtypes", [&](shell::frmChoices& editor) {
        answerEntry("Index Funds", [](controls::frmSelect& entry) {
            EXPECT_EQ(entry.Label1[1]->text(), "Type Of");
            // Chosen by its text and not by a position, so the test does not depend on the order
            // of the base types.
            entry.cmbType->setCurrentIndex(entry.cmbType->findText("Mutual Fund"));
        });
        QTest::mouseClick(editor.cmdAdd, Qt::LeftButton);
    });
    EXPECT_EQ(stored("prodtypes", 1).toString(), "Index Funds") << "a product type's text stays its name";
    EXPECT_EQ(stored("prodtypes", 1, "Map").toInt(), 6);
}

// An entry stored without a base type or category (an older office) keeps
// none when only its name is edited; a new entry still starts at the first.
TEST_P(CodeListTest, AnEntryWithoutAChoiceKeepsNoneWhenRenamed)
{
    // Holds the list and the choice that a new entry in it starts with.
    struct Case { const char* tag; const char* first; };
    for (const Case& c : {Case{"prodtypes", "Common Stock"}, Case{"rating1", "A"}}) {
        // A Map of 0 means that no choice was ever stored. Code 1 is free in both rounds, as each
        // uses a list of its own.
        add(c.tag, "Legacy", 1, 0);
        int shownIndex = 0;
        withEditor(QString::fromLatin1(c.tag), [&](shell::frmChoices& editor) {
            editor.lstCodes->setCurrentRow(0);
            whenModal<controls::frmSelect>([&](controls::frmSelect* entry) {
                // Read before OK. An index of -1 is Qt's value for a combo box with nothing
                // selected; starting at index 0 would store the first choice on a mere rename.
                shownIndex = entry->cmbType->currentIndex();
                entry->txtStartDate->setText("Legacy Funds");
                QTest::mouseClick(entry->cmdOK, Qt::LeftButton);
            });
            QTest::mouseClick(editor.cmdEdit, Qt::LeftButton);
        });
        EXPECT_EQ(shownIndex, -1) << c.tag << ": no choice shown";
        EXPECT_EQ(stored(QString::fromLatin1(c.tag), 1).toString(), "Legacy Funds") << c.tag;
        EXPECT_EQ(stored(QString::fromLatin1(c.tag), 1, "Map").toInt(), 0) << c.tag;

        QString shownFirst;
        withEditor(QString::fromLatin1(c.tag), [&](shell::frmChoices& editor) {
            // Only looks at the starting choice and leaves it alone, so the Map of 1 checked below
            // comes from the default, index 0 plus 1.
            answerEntry("Newer", [&](controls::frmSelect& entry) { shownFirst = entry.cmbType->currentText(); });
            QTest::mouseClick(editor.cmdAdd, Qt::LeftButton);
        });
        EXPECT_EQ(shownFirst, QString::fromLatin1(c.first)) << c.tag << ": a new entry starts at the first";
        EXPECT_EQ(stored(QString::fromLatin1(c.tag), 2, "Map").toInt(), 1) << c.tag;
    }
}

// Risk Distribution reads a product's stored risk category: a rating given
// another category, or deleted, carries it to its products at once.
TEST_P(CodeListTest, ARatingsNewCategoryReachesItsProducts)
{
    add("rating1", "Growth (A)", 1, 1);
    add("rating1", "Income (B)", 2, 2);
    // risk_cat holds the category letter as its character code, 65 for A and 66 for B. Two
    // products share the first rating, so the change has to reach more than one row.
    db().Execute("INSERT INTO products (id, symbol, rating1, risk_cat) VALUES (51, 'ATL', 1, 65), (52, 'BRK', 1, 65),"
                 " (53, 'CSX', 2, 66)");
    const auto riskOf = [&](int product) {
        return db().scalar("SELECT risk_cat FROM products WHERE id = ?", {product}).toInt();
    };
    withEditor("rating1", [&](shell::frmChoices& editor) {
        editor.lstCodes->setCurrentRow(0);
        whenModal<controls::frmSelect>([&](controls::frmSelect* entry) {
            // Picks the third category, so the two products should go from 65 to 67, the code of
            // C.
            entry->cmbType->setCurrentIndex(2);
            QTest::mouseClick(entry->cmdOK, Qt::LeftButton);
        });
        QTest::mouseClick(editor.cmdEdit, Qt::LeftButton);
    });
    ASSERT_EQ(stored("rating1", 1).toString(), "Growth (C)");
    EXPECT_EQ(riskOf(51), int('C'));
    EXPECT_EQ(riskOf(52), int('C'));
    EXPECT_EQ(riskOf(53), int('B')) << "another rating's products keep theirs";

    messages.answer(vbYes);
    withEditor("rating1", [&](shell::frmChoices& editor) {
        // The entry is sought under its new text, since the change of category also rewrote the
        // suffix.
        editor.lstCodes->setCurrentItem(editor.lstCodes->findItems("Growth (C)", Qt::MatchExactly).value(0));
        QTest::mouseClick(editor.cmdDelete, Qt::LeftButton);
    });
    EXPECT_EQ(db().scalar("SELECT rating1 FROM products WHERE id = 51").toInt(), 0);
    // The character before 'A', code 64, marks a product without a category, just as a Map of 0
    // does for a rating.
    EXPECT_EQ(riskOf(51), int('@')) << "no rating, no category";
    EXPECT_EQ(riskOf(53), int('B'));
}

TEST_P(CodeListTest, QuotationsAndNoRightAreRefusedAndNothingIsWritten)
{
    struct Case {
        const char* name;
        const char* text;
        bool right;
        bool stored;
    };
    // The apostrophe has to pass and be stored as typed, while the double quote is refused. The
    // last case takes away the right to change the set-up, with a text that would otherwise be
    // accepted.
    const Case cases[] = {{"an apostrophe", "O'Neil", true, true},
                          {"a double quote", "The \"best\"", true, false},
                          {"no set-up right", "Partner", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        access.setupRight = c.right;
        // Calls the editor's own function for adding, so the refusal has to come from there and
        // not from a disabled button.
        withEditor("persontypes", [&](shell::frmChoices& editor) { editor.addEntry(QString::fromUtf8(c.text)); });
        EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM choices WHERE Descrpn = ?", {QString::fromUtf8(c.text)}).toInt(),
                  c.stored ? 1 : 0);
    }
    // The messages are not cleared between the cases, so this looks for the text among all those
    // collected.
    EXPECT_TRUE(messages.texts().contains("You cannot use quotations.")) << messages.texts().join('|').toStdString();
}

TEST_P(CodeListTest, ClosingAfterAChangeReloadsTheListAndTellsTheProgram)
{
    add("acctypes", "IRA", 1);
    QStringList told;
    shell::setCodeListChangedHandler([&](const QString& tag) { told << tag; });
    // Reads the list before the count is taken, so that a first read by the editor is not mistaken
    // for a reload.
    cache->LoadChoices("acctypes");
    const int reads = cache->databaseReads();
    // An empty action: withEditor just opens the window and closes it again without a change.
    withEditor("acctypes", [](shell::frmChoices&) {});
    EXPECT_EQ(cache->databaseReads(), reads) << "nothing changed: nothing read again";
    EXPECT_TRUE(told.isEmpty());
    withEditor("acctypes", [](shell::frmChoices& editor) { editor.addEntry("Trust"); });
    EXPECT_GT(cache->databaseReads(), reads);
    // The list holds exactly one tag, so the handler ran once for the editor with the change and
    // not at all for the first one.
    EXPECT_EQ(told, QStringList{"acctypes"});
    // Asks the cache and not the table, which shows that the reload had already taken place when
    // the editor closed.
    EXPECT_EQ(cache->GetChoiceDesc("acctypes", 2), "Trust");
}

TEST_P(CodeListTest, ThePickerSelectsTheDefaultAndReturnsTheChosenCode)
{
    // The codes are deliberately not in the order of the names. "Balanced", the first entry shown,
    // has code 4 and not the lowest one, so a test that expects the first cannot pass by picking
    // the smallest code.
    add("invobj", "Balanced", 4);
    add("invobj", "Growth", 2);
    add("invobj", "Income", 7);
    struct Case {
        const char* name;
        int defaultIndex;
        enum { Ok, DoubleClick, Cancel, Escape } how;
        bool confirmed;
        // A cancelled picker still reports the entry that was selected, here the default 2.
        // Whoever reads the code must check first that the choice was confirmed.
        std::optional<int> picked;  // the code of the selection when the window closed
    };
    const Case cases[] = {
        {"the default selected, OK", 7, Case::Ok, true, 7},
        {"a default no entry has: the first", 99, Case::Ok, true, 4},
        {"no default: the first, double click", -1, Case::DoubleClick, true, 4},
        {"Cancel", 2, Case::Cancel, false, 2},
        {"Esc", 2, Case::Escape, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool editingHidden = false;
        withEditor(
            "invobj",
            [&](shell::frmChoices& picker) {
                // Evaluated while the window is up, because a widget of a closed window counts as
                // not visible. In the picker the close button serves as Cancel.
                editingHidden = !picker.cmdAdd->isVisible() && !picker.cmdEdit->isVisible() && picker.cmdOK->isVisible()
                                && picker.cmdClose->text() == "Cancel";
                switch (c.how) {
                case Case::Ok:
                    QTest::mouseClick(picker.cmdOK, Qt::LeftButton);
                    break;
                case Case::DoubleClick: {
                    // Lays the items out at once, so that the rectangle asked for below is the
                    // real one and the click lands on the entry.
                    picker.lstCodes->doItemsLayout();
                    const QRect item = picker.lstCodes->visualItemRect(picker.lstCodes->currentItem());
                    // A double click as the window system delivers it: a click, then the second press.
                    QTest::mouseClick(picker.lstCodes->viewport(), Qt::LeftButton, {}, item.center());
                    QTest::mouseDClick(picker.lstCodes->viewport(), Qt::LeftButton, {}, item.center());
                    break;
                }
                case Case::Cancel:
                    QTest::mouseClick(picker.cmdClose, Qt::LeftButton);
                    break;
                case Case::Escape:
                    QTest::keyClick(&picker, Qt::Key_Escape);
                    break;
                }
            },
            true, c.defaultIndex);
        EXPECT_TRUE(editingHidden) << "the picker offers OK and Cancel only";
        EXPECT_EQ(lastBOKd, c.confirmed);
        EXPECT_EQ(lastPicked, c.picked);
    }
    // Counts the rows after all cases, since confirming, cancelling and double clicking all go
    // through the same window that can edit.
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM choices WHERE tag = 'invobj'").toInt(), 3) << "a picker writes nothing";
}

TEST_P(CodeListTest, TheReportRunsObjectiveChoiceIsThePicker)
{
    add("invobj", "Growth", 2);
    add("invobj", "Income", 7);
    // The report side knows only this function and gets its database from the set-up side through
    // the captured fixture. It has to be withdrawn at the end, as it would otherwise outlive the
    // fixture it points to.
    reports::setInvestmentObjectivePicker([this](ChoiceCache& choices, int defaultCode, QWidget* parent) {
        return setup::SelectInvestmentObjective(db(), choices, defaultCode, parent);
    });
    QString title;
    // Covers one dialog only; the second call below registers its own action.
    whenModal<shell::frmChoices>([&](shell::frmChoices* picker) {
        title = picker->windowTitle();
        QTest::mouseClick(picker->cmdOK, Qt::LeftButton);
    });
    // The default code 7 is selected on opening, so OK alone returns it.
    EXPECT_EQ(reports::SelectInvestmentObjective(*cache, 7, nullptr), 7);
    EXPECT_EQ(title, "Select Investment Objective");
    whenModal<shell::frmChoices>([](shell::frmChoices* picker) { QTest::mouseClick(picker->cmdClose, Qt::LeftButton); });
    // Cancelling returns -1 and not the default 7, so the caller can tell it from a confirmed
    // default.
    EXPECT_EQ(reports::SelectInvestmentObjective(*cache, 7, nullptr), -1) << "cancelled";
    reports::setInvestmentObjectivePicker({});
}

} // namespace
