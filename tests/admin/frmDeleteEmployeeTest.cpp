/*
 * Drives the employee-deletion dialog with clicks and key presses, then compares its state, the
 * messages shown and the rows left in the database. The fixture seeds data for Bob and Cleo and
 * builds the dialog for Ann; a test opens it on an employee and a candidate list, queues an answer
 * for the question and clicks a button. The answer has to be queued before the OK click, because
 * the message comes up while that click is being handled. bCanceled is the dialog's result: it is
 * expected to be false only after a deletion went through.
 */
#include "admin/ui/frmDeleteEmployee.h"
#include "AdminTestData.h"
#include "EmployeeData.h"
#include "admin/ui/AdministrationInstall.h"
#include "admin/ui/frmAdmin.h"
#include "shell/HelpTopics.h"
#include "shell/ui/HelpWindow.h"
#include "shell/ui/ProgramContext.h"
#include "support/HelpPagesCheck.h"
#include "support/ScriptedMessages.h"
#include "support/WidgetFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <memory>

using namespace tavrell;
using namespace tavrell::admin;
using namespace tavrell::test;

/// The dialog over an office where Bob, to be deleted, and Cleo have data.
class frmDeleteEmployeeTest : public AdminOfficeTest {
protected:
    void SetUp() override
    {
        AdminOfficeTest::SetUp();
        // A skip or a fatal failure in the base's SetUp returns from that function only, so
        // without this check the seeding would run without a usable database.
        if (IsSkipped() || HasFatalFailure())
            return;
        bobRows = seedEmployeeData(db(), bob, "Bob");
        seedEmployeeData(db(), cleo, "Cleo");
        dialog = std::make_unique<frmDeleteEmployee>(db(), ann);
    }
    void TearDown() override
    {
        // The dialog was built on db(), so it goes before the base takes the office down.
        dialog.reset();
        AdminOfficeTest::TearDown();
    }
    /// The window's employee list, in its order.
    QList<frmDeleteEmployee::Entry> employees() const
    {
        // Bob is in the list although he is the one to be deleted; the dialog is expected to leave
        // him out by his id.
        return {{"Ann Adams", ann}, {"Bob Brown", bob}, {"Cleo Cole", cleo}};
    }
    void open(int id, const QList<frmDeleteEmployee::Entry>& list)
    {
        dialog->load(id, list);
        // A failed ASSERT here ends this helper, not the calling test, which carries on with its
        // next line.
        ASSERT_TRUE(showActive(dialog.get()));
    }
    QStringList offered() const
    {
        QStringList names;
        // Text and id are joined, as in "Cleo Cole=" followed by her id, so one comparison covers
        // what the user reads and whom the entry stands for.
        for (int i = 0; i < dialog->cmbEmployee->count(); ++i)
            names << dialog->cmbEmployee->itemText(i) + "=" + QString::number(dialog->cmbEmployee->itemData(i).toInt());
        return names;
    }

    ScriptedMessages messages;
    std::unique_ptr<frmDeleteEmployee> dialog;
    EmployeeRows bobRows;
};
TAVRELL_BOTH_ENGINES(frmDeleteEmployeeTest);

TEST_P(frmDeleteEmployeeTest, OpensOnGivingAwayToTheFirstOtherEmployee)
{
    open(bob, employees());
    EXPECT_EQ(dialog->windowTitle(), "Delete Employee");
    // True before anything is clicked, so a dialog closed without a deletion counts as canceled.
    EXPECT_TRUE(dialog->bCanceled);
    EXPECT_EQ(offered(), (QStringList{QString("Ann Adams=%1").arg(ann), QString("Cleo Cole=%1").arg(cleo)}));
    EXPECT_TRUE(dialog->optGive->isChecked());
    EXPECT_EQ(dialog->cmbEmployee->currentText(), "Ann Adams");
    EXPECT_TRUE(dialog->cmdCancel->isDefault()) << "Enter cancels";
    // A click on an option's words chooses it.
    QTest::mouseClick(dialog->lblAll, Qt::LeftButton);
    EXPECT_TRUE(dialog->optAll->isChecked());
    // The list of receivers is usable only while giving away is chosen; the next click has to
    // enable it again.
    EXPECT_FALSE(dialog->cmbEmployee->isEnabled());
    QTest::mouseClick(dialog->lblGive, Qt::LeftButton);
    EXPECT_TRUE(dialog->optGive->isChecked());
    EXPECT_TRUE(dialog->cmbEmployee->isEnabled());
}

TEST_P(frmDeleteEmployeeTest, WithNoOtherEmployeeOnlyDeletingAllIsOffered)
{
    // The list holds Bob alone, and with him left out no receiver remains.
    open(bob, {{"Bob Brown", bob}});
    EXPECT_TRUE(dialog->optAll->isChecked());
    EXPECT_FALSE(dialog->optGive->isEnabled());
    EXPECT_FALSE(dialog->cmbEmployee->isEnabled());
    QTest::mouseClick(dialog->lblGive, Qt::LeftButton);
    EXPECT_TRUE(dialog->optAll->isChecked()) << "the give option cannot be chosen";
}

TEST_P(frmDeleteEmployeeTest, OkRefusesOrAsksAndDeletesOnlyOnYes)
{
    // Each case gets a fresh dialog but shares the database. The deleting case has to stay last:
    // the two before it expect Bob's row to be there still.
    struct Case {
        const char* name;
        QString typed;  // empty: the entry chosen stays
        QList<int> answers;
        QStringList messages;
        bool deleted;
    } const cases[] = {
        {"a typed-over name chooses nobody", "Nobody",
         {},
         {"Choose from the list the employee who is to receive the data."},
         false},
        {"No to the question", "", {vbNo}, {"Are you sure you want to delete this user?"}, false},
        {"a typed name of the list counts", "cleo cole", {vbYes}, {"Are you sure you want to delete this user?"}, true},
    };
    for (const Case& c : cases) {
        dialog = std::make_unique<frmDeleteEmployee>(db(), ann);
        open(bob, employees());
        // Messages of the previous pass must not count in the comparison below, and the answers
        // are queued only after this.
        messages.clear();
        for (int a : c.answers)
            messages.answer(a);
        if (!c.typed.isEmpty()) {
            dialog->cmbEmployee->setFocus();
            // With "Ann Adams" selected, the typed text replaces it instead of being added to it.
            dialog->cmbEmployee->lineEdit()->selectAll();
            QTest::keyClicks(dialog->cmbEmployee->lineEdit(), c.typed);
        }
        QTest::mouseClick(dialog->cmdOK, Qt::LeftButton);
        EXPECT_EQ(messages.texts(), c.messages) << c.name;
        // The row count follows the case: 1 after a refusal or a No, 0 after the Yes.
        EXPECT_EQ(count("SELECT count(*) FROM users WHERE id = ?", {bob}), c.deleted ? 0 : 1) << c.name;
        EXPECT_EQ(dialog->bCanceled, !c.deleted) << c.name;
        EXPECT_EQ(dialog->isVisible(), !c.deleted) << c.name;
    }
    // This query returns an owner's id, not a number of rows. Bob's contact now belongs to Cleo,
    // so "cleo cole" was matched to "Cleo Cole" regardless of case.
    EXPECT_EQ(count("SELECT userid FROM clients WHERE id = ?", {bobRows.contact}), cleo) << "given to the typed name";
    // The low four bits of a message style hold the button set. With no message recorded, value(0)
    // gives 0, which is not vbYesNo, so the check fails instead of reading past the end.
    EXPECT_EQ(messages.styles().value(0) & 0x0F, int(vbYesNo));
    EXPECT_EQ(messages.styles().value(0) & vbDefaultButton2, 0) << "Yes is the default answer";
}

TEST_P(frmDeleteEmployeeTest, DeletingAllTakesHisContactsAndFiles)
{
    open(bob, employees());
    QTest::mouseClick(dialog->optAll, Qt::LeftButton);
    messages.answer(vbYes);
    QTest::mouseClick(dialog->cmdOK, Qt::LeftButton);
    EXPECT_FALSE(dialog->bCanceled);
    EXPECT_EQ(count("SELECT count(*) FROM clients WHERE id = ?", {bobRows.contact}), 0);
    // Files hang on the contact's id, not on Bob's own, so they are looked up through bobRows,
    // filled before the deletion.
    EXPECT_EQ(count("SELECT count(*) FROM files WHERE ownerid = ?", {bobRows.contact}), 0);
    // Counted over the whole table: Bob's one contact is gone and Cleo's one is left.
    EXPECT_EQ(count("SELECT count(*) FROM clients"), 1) << "Cleo's contact stays";
    EXPECT_FALSE(dialog->prgDelete->isVisible());
}

TEST_P(frmDeleteEmployeeTest, CancelAndEscapeLeaveEverything)
{
    // Enter belongs here because Cancel is the default button: a Return key sent to the dialog
    // itself clicks that button.
    for (const char* how : {"Cancel", "Escape", "Enter"}) {
        dialog = std::make_unique<frmDeleteEmployee>(db(), ann);
        open(bob, employees());
        if (QString(how) == "Cancel")
            QTest::mouseClick(dialog->cmdCancel, Qt::LeftButton);
        else
            QTest::keyClick(dialog.get(), QString(how) == "Escape" ? Qt::Key_Escape : Qt::Key_Return);
        EXPECT_TRUE(dialog->bCanceled) << how;
        EXPECT_FALSE(dialog->isVisible()) << how;
        EXPECT_TRUE(messages.texts().isEmpty()) << how << ": nothing asked";
        EXPECT_EQ(count("SELECT count(*) FROM users WHERE id = ?", {bob}), 1) << how;
    }
}

TEST_P(frmDeleteEmployeeTest, AFailingDeletionIsShownAndChangesNothing)
{
    // A table gone from under the cascade fails it two thirds of the way.
    db().Execute("ALTER TABLE funds RENAME TO funds_elsewhere");
    open(bob, employees());
    QTest::mouseClick(dialog->optAll, Qt::LeftButton);
    messages.answer(vbYes);
    QTest::mouseClick(dialog->cmdOK, Qt::LeftButton);
    // The question comes first, then the report of the failure. Only the question's wording is
    // pinned.
    ASSERT_EQ(messages.texts().size(), 2) << messages.texts().join(" / ").toStdString();
    EXPECT_EQ(messages.texts().at(0), "Are you sure you want to delete this user?");
    EXPECT_TRUE(dialog->bCanceled);
    EXPECT_TRUE(dialog->isVisible()) << "the dialog stays open";
    // The dialog is still visible here, so a False means the bar itself was hidden.
    EXPECT_FALSE(dialog->prgDelete->isVisible());
    // One row of Bob's from each of several tables. All must still be there, since a deletion that
    // stops partway has to be undone as a whole.
    struct Kept {
        const char* sql;
        int id;
    } const kept[] = {
        {"SELECT count(*) FROM users WHERE id = ?", bob},
        {"SELECT count(*) FROM reminder WHERE userid = ?", bob},
        {"SELECT count(*) FROM clients WHERE id = ?", bobRows.contact},
        {"SELECT count(*) FROM trans WHERE id = ?", bobRows.trade},
        {"SELECT count(*) FROM invoice WHERE id = ?", bobRows.invoice},
        {"SELECT count(*) FROM reports WHERE id = ?", bobRows.report},
    };
    for (const Kept& k : kept)
        EXPECT_EQ(count(k.sql, {k.id}), 1) << k.sql;
    // A depth above 0 would mean the failed deletion left its transaction open, with later
    // statements running inside it.
    EXPECT_EQ(db().transactionDepth(), 0);
}

// The administration program's windows open their own help pages: F1 in
// "Delete Employee" opens its page, not the administration window's.
TEST_P(frmDeleteEmployeeTest, EveryWindowOfTheProgramOpensItsOwnHelpPage)
{
    frmAdmin form(db(), session);
    shell::ProgramContext program(db(), form);
    installAdministration(program);
    test::expectEveryWindowHasItsOwnPage({}, {"tavrell::LogonDialog", "tavrell::FirstRunDialog"});
    const shell::HelpTopics& topics = shell::HelpTopics::instance();
    EXPECT_EQ(topics.pageFor(topics.windowContext(&frmAdmin::staticMetaObject)),
              QUrl("qrc:/help/administration.html"));

    open(bob, employees());
    // F1 is pressed in the combo box, a child widget, so the page has to be found through the
    // window that contains it.
    QTest::keyClick(dialog->cmbEmployee, Qt::Key_F1);
    shell::HelpWindow* help = shell::HelpWindow::current();
    ASSERT_TRUE(help);
    EXPECT_EQ(help->txtHelp->source().toString(), "qrc:/help/delete-employee.html");
    EXPECT_EQ(help->windowTitle(), "Tavrell Help - Deleting an employee");
    // The help window is reached through a static function and not owned by the fixture, so the
    // test removes it itself.
    delete help;
}

TEST_P(frmDeleteEmployeeTest, TheChosenOfTwoNamesakesReceivesTheData)
{
    // Same name as Cleo but another id, so only the id can tell the two apart.
    const int secondCleo = addUser("Cleo Cole", "cleo2", PasswordHash::hash("Cleo2-secret"), 3);
    open(bob, {{"Ann Adams", ann}, {"Bob Brown", bob}, {"Cleo Cole", cleo}, {"Cleo Cole", secondCleo}});
    dialog->cmbEmployee->setFocus();
    QTest::keyClick(dialog->cmbEmployee, Qt::Key_Down);
    QTest::keyClick(dialog->cmbEmployee, Qt::Key_Down);
    // The entries are Ann at 0, Cleo at 1 and the second Cleo at 2; two Down keys from 0 lead to
    // 2. A lookup by name would stop at 1 and give the data to the wrong person.
    ASSERT_EQ(dialog->cmbEmployee->currentIndex(), 2);
    messages.answer(vbYes);
    QTest::mouseClick(dialog->cmdOK, Qt::LeftButton);
    EXPECT_EQ(messages.texts(), QStringList{"Are you sure you want to delete this user?"});
    EXPECT_EQ(count("SELECT count(*) FROM users WHERE id = ?", {bob}), 0);
    EXPECT_EQ(count("SELECT userid FROM clients WHERE id = ?", {bobRows.contact}), secondCleo)
        << "the second Cleo Cole, as chosen";
}
