/*
 * Takes the form that defines or changes a user field through its pages and checks what Finish
 * accepts. The form works on the master's UdfBuffer: a test fills the buffer, opens the form,
 * edits it and clicks Finish, after which the buffer holds the new definition and, for a new
 * field, sNextAvailableCol names its column. The rows laid out with `slot` decide which columns
 * are free and which names are taken. A refused Finish shows one message, leaves the form open and
 * keeps bCanceled true.
 */
#include "controls/UDFMaster.h"
#include "controls/ui/frmUDF.h"
#include "foundation/DBase.h"
#include "foundation/Options.h"
#include "foundation/Session.h"
#include "UserFieldFixture.h"
#include "support/ScriptedMessages.h"
#include "support/WidgetFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

using namespace tavrell;
using namespace tavrell::controls;
using namespace tavrell::test;

namespace {

// A second user beside the fixture's Ann, whose fields must not use up hers.
constexpr int BobUser = 8;

class frmUDFTest : public UserFieldTest {
protected:
    void TearDown() override
    {
        // The form holds on to the master, the database and the session, so it goes before the
        // base class takes them down.
        m_form.reset();
        UserFieldTest::TearDown();
    }
    // Expects UdfBuffer to be filled already. bEdit and sParent have to be set before LoadForm,
    // which sets the form up for a new or an existing field of that table. A later call replaces
    // the form, so one test can open several in turn.
    controls::frmUDF& open(bool edit = false)
    {
        m_form = std::make_unique<controls::frmUDF>(*m_master, db(), m_session);
        m_form->bEdit = edit;
        m_form->sParent = "projudf";
        m_form->LoadForm();
        m_form->show();
        return *m_form;
    }
    void finish() { QTest::mouseClick(m_form->cmdFinish(), Qt::LeftButton); }
    // Starts from a blank definition, so nothing is left from an earlier case. `type` and `cls`
    // are rows of the two lists; the class rows carry the same numbers as the Class column: 1 for
    // class B, 2 for a personal field.
    void newField(const QString& description, int type, int cls)
    {
        m_master->UdfBuffer() = controls::UdfDefinition{};
        m_master->UdfBuffer().Class = 1;
        open();
        m_form->txtDescription()->setText(description);
        m_form->cmbType()->setCurrentIndex(type);
        m_form->cmbClass()->setCurrentIndex(cls);
    }

    /// Opens the form on the class B field of projudf's `col`, one of two.
    void editField(const QString& col, const QString& description)
    {
        m_master->UdfBuffer() = controls::UdfDefinition{};
        m_master->UdfBuffer().Col = col;
        m_master->UdfBuffer().Descrpn = description;
        m_master->UdfBuffer().Class = 1;
        open(true);
        // A spin box clamps its value to its range, so without this a later setValue(2) might not
        // stick.
        m_form->spinOrder()->setRange(1, 2);
    }

    ScriptedMessages m_messages;
    std::unique_ptr<controls::frmUDF> m_form;
};

TEST_P(frmUDFTest, EntriesThatAreRefused)
{
    struct Case {
        const char* name;
        const char* description;
        const char* choice;
        const char* message;
    };
    // One fault per row. The apostrophe in a choice is refused although type 0 has no choices
    // page, and "HOBBY" clashes with "Hobby", so names are compared without regard to case and
    // across tables.
    const Case cases[] = {
        {"only blanks", "   ", "", "You must enter a description."},
        {"apostrophe", "Mom's", "", "You cannot use apostrophes or quotations in the User Defined Field name."},
        {"quote", "A \"b\"", "", "You cannot use apostrophes or quotations in the User Defined Field name."},
        {"choice of another type", "Colour", "it's", "You cannot use apostrophes or quotations in a choice."},
        {"same name in another table", "HOBBY", "", "You cannot have two user defined fields with the same name, "
                                                    "including across different user defined field categories.  "
                                                    "Enter a different name a press Finish when done"},
    };
    // A slot without a description is free. It is here so that a refusal cannot come from a lack
    // of columns.
    slot("projudf", "udf1", 1);
    slot("clntudf", "udf1", 1, "Hobby");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_messages.clear();
        newField(c.description, 0, 1);
        m_form->txtChoice(9)->setText(c.choice);
        finish();
        ASSERT_EQ(m_messages.texts().size(), 1);
        EXPECT_EQ(m_messages.texts().front(), c.message);
        EXPECT_TRUE(m_form->isVisible());
        EXPECT_TRUE(m_form->bCanceled);
    }
}

// Finish is a click: a database error while checking the new field is shown
// and the form stays open.
TEST_P(frmUDFTest, ADatabaseErrorOnFinishIsShown)
{
    slot("projudf", "udf1", 1);
    newField("Budget", 0, 1);
    // Renamed once the form is open, so the failure strikes in Finish and not while loading.
    db().Execute("ALTER TABLE udfs RENAME TO udfs_gone");
    finish();
    // Put back before the checks, so the table has its name again whatever they find.
    db().Execute("ALTER TABLE udfs_gone RENAME TO udfs");
    EXPECT_EQ(m_messages.texts().size(), 1);
    EXPECT_TRUE(m_form->isVisible());
    EXPECT_TRUE(m_form->bCanceled);
}

TEST_P(frmUDFTest, NewCurrencyFieldHasNoDecimalsPage)
{
    slot("projudf", "udf1", 1);
    // Type 2 has no further page to ask for, so Finish is open at once and Next is not. The blanks
    // around "Fee" are trimmed before it reaches the buffer.
    newField("  Fee  ", 2, 1);
    EXPECT_TRUE(m_form->cmdFinish()->isEnabled());
    EXPECT_FALSE(m_form->cmdNext()->isEnabled());
    finish();
    EXPECT_FALSE(m_form->bCanceled);
    EXPECT_EQ(m_form->sNextAvailableCol, "udf1");
    EXPECT_EQ(m_master->UdfBuffer().Descrpn, "Fee");
    EXPECT_EQ(m_master->UdfBuffer().Decimals, 0);
    EXPECT_EQ(m_master->UdfBuffer().Type, 2);
    // A class B field belongs to everyone, which is user 0.
    EXPECT_EQ(m_master->UdfBuffer().UserId, 0);
}

// The keyboard alone: Next and Previous are disabled as they are pressed,
// which left the focus on a button of the foot, and the arrow keys the
// user pressed for the decimals or the type went nowhere.
TEST_P(frmUDFTest, NextAndPreviousPutTheFocusOnThePagesBox)
{
    slot("projudf", "udf1", 1);
    // Type 1 is followed by the decimals page, page 1; type 5 in the next test leads to the
    // choices, page 2.
    newField("Rate", 1, 1);
    ASSERT_TRUE(test::showActive(m_form.get()));
    m_form->cmdNext()->setFocus();
    QTest::keyClick(m_form->cmdNext(), Qt::Key_Space);
    ASSERT_EQ(m_form->currentPage(), 1);
    // The keys go to whichever widget has the focus, not to the decimals box by name; that is what
    // proves the focus moved there.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(m_form->cmbDecimals()->currentText(), "2") << "the keys reach the decimals";
    m_form->cmdPrevious()->setFocus();
    QTest::keyClick(m_form->cmdPrevious(), Qt::Key_Space);
    ASSERT_EQ(m_form->currentPage(), 0);
    EXPECT_EQ(QApplication::focusWidget(), m_form->cmbType()) << "back to the type the page asks";
}

TEST_P(frmUDFTest, ChoicePagesAndChoicesKeptAcrossTypes)
{
    slot("projudf", "udf1", 1);
    newField("Colour", 5, 1);
    // A field with choices cannot be finished from the first page; the choices come first.
    EXPECT_FALSE(m_form->cmdFinish()->isEnabled());
    QTest::mouseClick(m_form->cmdNext(), Qt::LeftButton);
    EXPECT_EQ(m_form->currentPage(), 2);
    QTest::keyClicks(m_form->txtChoice(0), "Red");
    QTest::mouseClick(m_form->cmdPrevious(), Qt::LeftButton);
    EXPECT_EQ(m_form->currentPage(), 0);
    m_form->cmbType()->setCurrentIndex(0);
    finish();
    EXPECT_FALSE(m_form->bCanceled);
    // Going back and picking type 0 does not throw away the choice typed earlier; it goes into the
    // buffer with the rest.
    EXPECT_EQ(m_master->UdfBuffer().Choices[0], "Red");
}

TEST_P(frmUDFTest, PersonalFieldTakesTheFirstColumnTheUserHasNotUsed)
{
    // Rows of user 0 offer the columns, and rows with a user's number mark them as used by that
    // user. Ann holds udf1 and udf2, so she gets udf3; Bob's udf1 has no bearing on it.
    for (const char* col : {"udf1", "udf2", "udf3"})
        slot("projudf", col, 2);
    slot("projudf", "udf1", 2, "Ann one", AnnUser);
    slot("projudf", "udf2", 2, "Ann two", AnnUser);
    slot("projudf", "udf1", 2, "Bob one", BobUser);
    newField("Ann three", 0, 2);
    finish();
    EXPECT_EQ(m_form->sNextAvailableCol, "udf3");
    EXPECT_EQ(m_master->UdfBuffer().UserId, AnnUser);

    // Changing the session's user is enough, as the master asks for the user through a callback.
    // Cy has no rows, so udf1 is free for him though Ann and Bob use it.
    m_session.VisibleUsers = {{"Cy", 9, 0, false}};
    newField("Cy one", 0, 2);
    finish();
    EXPECT_EQ(m_form->sNextAvailableCol, "udf1");
}

TEST_P(frmUDFTest, EveryClassBSlotUsed)
{
    slot("projudf", "udf1", 1, "Taken");
    // A column of class 0, free but of no use to a class B field. With udf1 taken, class B has run
    // out.
    slot("projudf", "udf2", 0);
    newField("More", 0, 1);
    finish();
    ASSERT_EQ(m_messages.texts().size(), 1);
    EXPECT_EQ(m_messages.texts().front(),
              "All available user defined fields of class 'B - Global (Default)' have been used.  You can change udf "
              "classes through the Administration program from your Start Menu.");
    EXPECT_TRUE(m_form->isVisible());
}

// A field is named in merges, exports, list conditions and Find by its
// name: a change may not give it the name another field holds (the merge
// field "Hobby" would answer from whichever of two came first).
TEST_P(frmUDFTest, ChangingKeepsTypeAndClassAndRefusesAnotherFieldsName)
{
    slot("projudf", "udf1", 1, "Hobby");
    slot("projudf", "udf2", 1, "Sport");
    slot("clntudf", "udf1", 1, "Golf");
    slot("projudf", "udf3", 2);
    // "Chess" is a personal field of class 2, yet its name is closed to a class B field too.
    slot("projudf", "udf3", 2, "Chess", AnnUser);
    const struct {
        const char* name;
        const char* typed;
        bool refused;
    } cases[] = {
        {"another field's name", "Hobby", true},
        {"a field's name of another table", "Golf", true},
        {"another user's field's name", "Chess", true},
        {"its own name", "Sport", false},
        {"a new name", "Tennis", false},
    };
    const QString refusal = "You cannot have two user defined fields with the same name, including across different "
                            "user defined field categories.  Enter a different name a press Finish when done";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_messages.clear();
        // Refills the buffer and opens a new form, so a name accepted in one case does not carry
        // over to the next.
        editField("udf2", "Sport");
        m_form->spinOrder()->setValue(2);
        EXPECT_EQ(m_form->txtOrder()->text(), "2");
        EXPECT_FALSE(m_form->cmbType()->isEnabled());
        EXPECT_FALSE(m_form->cmbClass()->isEnabled());
        // With the old name selected, the first key typed replaces it.
        m_form->txtDescription()->selectAll();
        QTest::keyClicks(m_form->txtDescription(), c.typed);
        finish();
        if (c.refused) {
            EXPECT_EQ(m_messages.texts(), QStringList{refusal});
            EXPECT_TRUE(m_form->isVisible());
            EXPECT_TRUE(m_form->bCanceled);
            EXPECT_EQ(m_form->txtDescription()->text(), c.typed) << "the name typed stays to be changed";
            // The buffer changes only when Finish succeeds, so after a refusal it still holds the
            // old name.
            EXPECT_EQ(m_master->UdfBuffer().Descrpn, "Sport");
        } else {
            EXPECT_TRUE(m_messages.texts().isEmpty());
            EXPECT_FALSE(m_form->bCanceled);
            EXPECT_EQ(m_master->UdfBuffer().Descrpn, c.typed);
            EXPECT_EQ(m_master->UdfBuffer().Order, 2);
        }
    }
}

// An older office may already hold two fields of one name: either is still
// changed (its order, its choices) under the name it has.
TEST_P(frmUDFTest, AFieldSharingItsNameFromEarlierIsChangedUnderIt)
{
    slot("projudf", "udf1", 1, "Hobby");
    slot("projudf", "udf2", 1, "Hobby");
    editField("udf2", "Hobby");
    // The name is left alone and only the order changes, so the other "Hobby" must not stand in
    // the way.
    m_form->spinOrder()->setValue(1);
    finish();
    EXPECT_TRUE(m_messages.texts().isEmpty());
    EXPECT_FALSE(m_form->bCanceled);
    EXPECT_EQ(m_master->UdfBuffer().Order, 1);
}

TEST_P(frmUDFTest, ClassNeedsItsRight)
{
    slot("projudf", "udf1", 0);
    QString rights(245, u'1');
    // Rights are a string of flags, one per position, with '1' as granted. Taking away position
    // 77, counted from 0, while leaving the rest shows that this one governs class 0.
    rights[77] = u'0';
    m_session.rights.setLevelRights(rights);
    newField("Locked", 0, 0);
    finish();
    ASSERT_EQ(m_messages.texts().size(), 1);
    EXPECT_TRUE(m_form->bCanceled);
    EXPECT_TRUE(m_form->isVisible());
}

TEST_P(frmUDFTest, CancelLeavesTheBufferAlone)
{
    m_master->UdfBuffer() = controls::UdfDefinition{};
    m_master->UdfBuffer().Descrpn = "Kept";
    open();
    m_form->txtDescription()->setText("Typed");
    QTest::mouseClick(m_form->cmdCancel(), Qt::LeftButton);
    EXPECT_TRUE(m_form->bCanceled);
    EXPECT_FALSE(m_form->isVisible());
    // What was typed lives in the form's own boxes until Finish, so Cancel has nothing to undo in
    // the buffer.
    EXPECT_EQ(m_master->UdfBuffer().Descrpn, "Kept");
}

TAVRELL_BOTH_ENGINES(frmUDFTest);

} // namespace
