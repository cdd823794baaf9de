/*
 * Drives the tab that sets the class of user field slots, mostly by mouse clicks on the shown
 * widget, and compares what it displays with what the database holds. The fixture writes slot
 * definitions and values, logs on and then fills the tab, in that order. In udfs a row with userid
 * 0 describes the slot for the whole office, and one with another userid is an employee's personal
 * field; storedClass() and personal() read these two sides. Answers to message boxes are queued
 * before the click that brings up the question.
 */
#include "admin/UserFieldClasses.h"
#include "admin/ui/UserFieldsTab.h"
#include "AdminTestData.h"
#include "foundation/DbError.h"
#include "support/ScriptedMessages.h"
#include "support/WidgetFixture.h"

#include <QComboBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include <memory>

using namespace tavrell;
using namespace tavrell::admin;
using namespace tavrell::test;

namespace {

// Compared word for word with the message shown, the double spaces included.
const QString ClearQuestion = QStringLiteral("If you change a user field from C to A or B all information for that user "
                                             "field will be cleared.  Do you wish to continue?");

} // namespace

/// The User Fields tab over an office whose contact slots udf1 (class A,
/// "Hobby"), udf2 (class C with Bob's and Cleo's own fields and values) and
/// udf3 (class C with Bob's field) are set up.
class UserFieldsTabTest : public AdminOfficeTest {
protected:
    void SetUp() override
    {
        AdminOfficeTest::SetUp();
        // A skip or fatal failure in the base SetUp() only ends that function. Without this test
        // the code below would go on without a usable office.
        if (IsSkipped() || HasFatalFailure())
            return;
        db().Execute("UPDATE udfs SET Descrpn = 'Hobby', Class = 0 WHERE userid = 0 AND Parent = 'clntudf' AND Col = 'udf1'");
        db().Execute("UPDATE udfs SET Descrpn = 'Shared text', Class = 2 "
                     "WHERE userid = 0 AND Parent = 'clntudf' AND Col IN ('udf2', 'udf3')");
        // Two employees on udf2 and one on udf3: clearing udf2 must remove both of its fields and
        // leave the one on udf3.
        for (const auto& [user, col] : {std::pair{bob, "udf2"}, std::pair{cleo, "udf2"}, std::pair{bob, "udf3"}})
            db().Execute("INSERT INTO udfs (Parent, Col, Descrpn, Class, userid) VALUES ('clntudf', ?, 'Mine', 2, ?)",
                         {QString::fromLatin1(col), user});
        // Another table's udf2 holds a personal field too: it is not touched.
        db().Execute("UPDATE udfs SET Class = 2 WHERE userid = 0 AND Parent = 'acctudf' AND Col = 'udf2'");
        db().Execute("INSERT INTO udfs (Parent, Col, Descrpn, Class, userid) VALUES ('acctudf', 'udf2', 'Mine', 2, ?)", {bob});
        for (int contact : {501, 502})
            db().Execute("INSERT INTO clntudf (id, udf1, udf2, udf3, udf4) VALUES (?, 'golf', 'own value', 'kept', 'left over')", {contact});
        db().Execute("INSERT INTO acctudf (id, udf2) VALUES (7, 'account value')");
        logOnAsAdministrator();
        // The form owns the tab as its Qt parent, so tab is a plain pointer that ends with the
        // form.
        form = std::make_unique<QWidget>();
        tab = new UserFieldsTab(db(), session, form.get());
        tab->resize(620, 360);
        ASSERT_TRUE(showActive(form.get()));
        tab->fill();
    }
    void TearDown() override
    {
        // The tab was built on db() and session, so the widgets go before the base class takes the
        // office down.
        form.reset();
        AdminOfficeTest::TearDown();
    }
    // Gives null for a slot that is not listed. Ask again after the list has been filled anew,
    // since an earlier item may be gone.
    QTreeWidgetItem* slot(const QString& col)
    {
        const QList<QTreeWidgetItem*> found = tab->lstUDF->findItems(col, Qt::MatchExactly, 0);
        return found.isEmpty() ? nullptr : found.first();
    }
    int storedClass(const QString& table, const QString& col)
    {
        return count("SELECT Class FROM udfs WHERE userid = 0 AND Parent = ? AND Col = ?", {table, col});
    }
    int personal(const QString& table, const QString& col)
    {
        return count("SELECT count(*) FROM udfs WHERE userid <> 0 AND Parent = ? AND Col = ?", {table, col});
    }
    // The code of the checked option, 0 to 2 for classes A to C, or -1 if none is checked.
    int checkedOption() const
    {
        for (int code = 0; code < 3; ++code)
            if (tab->optClass[size_t(code)]->isChecked())
                return code;
        return -1;
    }

    ScriptedMessages messages;
    std::unique_ptr<QWidget> form;
    UserFieldsTab* tab = nullptr;
};
TAVRELL_BOTH_ENGINES(UserFieldsTabTest);

TEST_P(UserFieldsTabTest, FiveTablesAndTheSlotsOfTheFirst)
{
    QStringList captions;
    for (int i = 0; i < tab->cmbUDF->count(); ++i)
        captions << tab->cmbUDF->itemText(i);
    // Other tests choose a table by its place in this order: 0 for clntudf, 2 for listudf, 4 for
    // the account fields.
    EXPECT_EQ(captions, (QStringList{"Personal Contact User Fields", "Financial Contact User Fields", "List User Fields",
                                     "Project User Fields", "Account User Fields"}));
    EXPECT_EQ(tab->fraClass->title(), "Class");
    EXPECT_EQ(tab->optClass[2]->text(), "Class C (Personal)");
    ASSERT_EQ(tab->lstUDF->topLevelItemCount(), 20) << "every slot, free ones included";
    struct Row {
        const char* col;
        QStringList texts;
    } const rows[] = {
        {"udf1", {"udf1", "Hobby", "A"}},
        {"udf2", {"udf2", "", "C"}},  // a personal field's shared description is not shown
        {"udf4", {"udf4", "", "B"}},  // a free slot
    };
    for (const Row& r : rows) {
        const QTreeWidgetItem* item = slot(r.col);
        ASSERT_NE(item, nullptr) << r.col;
        EXPECT_EQ((QStringList{item->text(0), item->text(1), item->text(2)}), r.texts) << r.col;
    }
    EXPECT_EQ(tab->lstUDF->currentItem()->text(0), "udf1");
    EXPECT_EQ(checkedOption(), 0);
}

// The cases share one database and build on each other: the udf2 cases that must leave the
// personal fields alone come before the one that deletes them.
TEST_P(UserFieldsTabTest, AClassChosenIsWrittenAtOnceAndCToAOrBClearsTheFieldAfterTheQuestion)
{
    struct Case {
        const char* name;
        const char* col;
        // Written straight to the table before the click, so a case need not start from the class
        // the last one left.
        int from;
        int chosen;
        // Empty where no question may come up; then asked is empty too.
        QList<int> answers;
        QStringList asked;
        int stored;
        int personalLeft;
        // Yes clears udf2, which has personal fields, and the free udf4, but not udf1, which has a
        // shared description and no personal field.
        const char* value;        // the slot's value in the value table afterwards
        const char* description;  // the list's Description afterwards: none for a personal field
    } const cases[] = {
        {"A to B", "udf1", 0, 1, {}, {}, 1, 0, "golf", "Hobby"},
        {"B to A", "udf1", 1, 0, {}, {}, 0, 0, "golf", "Hobby"},
        {"A to C", "udf1", 0, 2, {}, {}, 2, 0, "golf", ""},
        {"B to C", "udf1", 1, 2, {}, {}, 2, 0, "golf", ""},
        {"C to C", "udf2", 2, 2, {}, {}, 2, 2, "own value", ""},
        {"C to A, No", "udf2", 2, 0, {vbNo}, {ClearQuestion}, 2, 2, "own value", ""},
        {"C to B, Yes", "udf2", 2, 1, {vbYes}, {ClearQuestion}, 1, 0, "", "Shared text"},
        // No one has a personal field on it: the values are the shared field's.
        {"B made C and back to B, Yes", "udf1", 2, 1, {vbYes}, {ClearQuestion}, 1, 0, "golf", "Hobby"},
        // A free slot's values may be left over from personal fields.
        {"free C to B, Yes", "udf4", 2, 1, {vbYes}, {ClearQuestion}, 1, 0, "", ""},
    };
    for (const Case& c : cases) {
        db().Execute("UPDATE udfs SET Class = ? WHERE userid = 0 AND Parent = 'clntudf' AND Col = ?",
                     {c.from, QString::fromLatin1(c.col)});
        // The class was changed behind the tab's back. Going to another table and back makes it
        // read the slots again.
        tab->cmbUDF->setCurrentIndex(4);
        tab->cmbUDF->setCurrentIndex(0);
        QTreeWidgetItem* item = slot(c.col);
        ASSERT_NE(item, nullptr) << c.name;
        tab->lstUDF->setCurrentItem(item);
        EXPECT_EQ(checkedOption(), c.from) << c.name << ": selecting shows the class";
        messages.clear();
        for (int a : c.answers)
            messages.answer(a);
        QTest::mouseClick(tab->optClass[size_t(c.chosen)], Qt::LeftButton);

        EXPECT_EQ(messages.texts(), c.asked) << c.name;
        EXPECT_EQ(storedClass("clntudf", c.col), c.stored) << c.name;
        EXPECT_EQ(checkedOption(), c.stored) << c.name << ": the options show the stored class";
        // This is the item fetched before the click, so the list must have been updated in place.
        EXPECT_EQ(item->text(2), udfClassLetter(c.stored)) << c.name;
        EXPECT_EQ(item->text(1), QString::fromLatin1(c.description)) << c.name << ": as the list reads it again";
        // A fresh reading of the slots must give the same description as the row updated in place.
        tab->cmbUDF->setCurrentIndex(4);
        tab->cmbUDF->setCurrentIndex(0);
        ASSERT_NE(slot(c.col), nullptr) << c.name;
        EXPECT_EQ(slot(c.col)->text(1), QString::fromLatin1(c.description)) << c.name;
        EXPECT_EQ(personal("clntudf", c.col), c.personalLeft) << c.name;
        // mid(3) cuts udf2 to 2, which joined to the prefix gives the column name again.
        EXPECT_EQ(db().scalar("SELECT udf" + QString(c.col).mid(3) + " FROM clntudf WHERE id = 501").toString(),
                  QString::fromLatin1(c.value))
            << c.name;
        // Other slots and tables keep their personal fields and values.
        EXPECT_EQ(personal("clntudf", "udf3"), 1) << c.name;
        EXPECT_EQ(personal("acctudf", "udf2"), 1) << c.name;
        EXPECT_EQ(db().scalar("SELECT udf3 FROM clntudf WHERE id = 502").toString(), "kept") << c.name;
        EXPECT_EQ(db().scalar("SELECT udf2 FROM acctudf WHERE id = 7").toString(), "account value") << c.name;
    }
    // The cases read these values for contact 501 only; this covers 502 as well.
    EXPECT_EQ(count("SELECT count(*) FROM clntudf WHERE udf2 IS NOT NULL"), 0) << "every contact's own value is cleared";
}

TEST_P(UserFieldsTabTest, AClassAnotherAdministratorChangedWhileTheQuestionWasUpIsNotWrittenOver)
{
    // udf2 is personal; while the question is up, another administrator
    // makes it shared, clearing it, and a user enters a value in it.
    tab->lstUDF->setCurrentItem(slot("udf2"));
    messages.answer(vbYes);
    // Runs while the box is open, through a second connection, so the class the tab asked about is
    // out of date by the time Yes takes effect.
    messages.whileShown = [this] {
        second().Execute("UPDATE udfs SET Class = 0 WHERE userid = 0 AND Parent = 'clntudf' AND Col = 'udf2'");
        second().Execute("DELETE FROM udfs WHERE userid <> 0 AND Parent = 'clntudf' AND Col = 'udf2'");
        second().Execute("UPDATE clntudf SET udf2 = 'entered since' WHERE id = 501");
    };
    QTest::mouseClick(tab->optClass[1], Qt::LeftButton);
    messages.whileShown = {};

    EXPECT_EQ(messages.texts(),
              (QStringList{ClearQuestion, "The class of the user field udf2 has been changed by another user.  "
                                          "Nothing was changed."}));
    // Yes to class B would have stored 1; the 0 is the class written meanwhile, and the value
    // entered since must survive too.
    EXPECT_EQ(storedClass("clntudf", "udf2"), 0);
    EXPECT_EQ(checkedOption(), 0) << "the other administrator's class shows";
    EXPECT_EQ(slot("udf2")->text(2), "A");
    EXPECT_EQ(slot("udf2")->text(1), "Shared text");
    EXPECT_EQ(db().scalar("SELECT udf2 FROM clntudf WHERE id = 501").toString(), "entered since");
}

TEST_P(UserFieldsTabTest, ATableWithoutSlotsListsNothingAndTheOptionsChangeNothing)
{
    db().Execute("DELETE FROM udfs WHERE Parent = 'listudf'");
    tab->cmbUDF->setCurrentIndex(2);
    EXPECT_EQ(tab->lstUDF->topLevelItemCount(), 0);
    EXPECT_EQ(checkedOption(), -1);
    // No slot is listed, so the click has nothing to write to, and the option must not stay
    // checked either.
    QTest::mouseClick(tab->optClass[1], Qt::LeftButton);
    EXPECT_EQ(count("SELECT count(*) FROM udfs WHERE Parent = 'listudf'"), 0);
    EXPECT_EQ(checkedOption(), -1);
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_P(UserFieldsTabTest, OnlyAColumnOfTheOfferedTablesIsWritten)
{
    struct Case {
        const char* name;
        const char* table;
        const char* col;
    } const cases[] = {
        {"product fields are not offered", "produdf", "udf1"},
        {"no such column", "clntudf", "udf1; DROP TABLE users"},
        {"the key is no slot", "clntudf", "id"},
        {"no such table", "users", "Name"},
    };
    for (const Case& c : cases)
        EXPECT_THROW(writeUserFieldClass(db(), c.table, c.col, 1, true, ann), DbError) << c.name;
    // The refused names must have had no effect: the users table is still there with its rows, and
    // both contacts keep their udf1.
    EXPECT_EQ(count("SELECT count(*) FROM users"), 5);
    EXPECT_EQ(count("SELECT count(*) FROM clntudf WHERE udf1 IS NOT NULL"), 2);
}
