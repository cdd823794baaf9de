/*
 * Drives the list dialog with key presses and mouse clicks, then checks both what its widgets show
 * and what the database holds. The fixture supplies the employees to choose from, a contact with
 * key 55, and helpers that add lists and read the list widget. Two modes are covered: picking one
 * list, shown in lstQueries[0], and ticking the lists a record belongs to, shown in lstQueries[1],
 * where each tick is stored straight away. Two tests delete a row behind the open dialog to see
 * how it reports a change it could not store.
 */
#include "catalog/ui/SelectListDialog.h"
#include "controls/RecordResolver.h"
#include "controls/ui/LUText.h"
#include "foundation/RecSet.h"
#include "support/DbFixture.h"
#include "support/ScriptedMessages.h"
#include "support/TextAsRead.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::catalog;

namespace {

class SelectListDialogTest : public test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function alone, so it has to
        // be asked for here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Pat and Sam are employees; Front Desk, with 1 in its last place, is a workgroup, which
        // the employee box leaves out. The source is state outside the fixture, hence the reset in
        // TearDown.
        controls::setLookupScopeSource([] {
            return controls::LookupScope{{{"Pat", 7, 0}, {"Sam", 9, 0}, {"Front Desk", 12, 1}}, Visibility::owners({7, 9})};
        });
        // The contact whose lists the dialog shows.
        db().Execute("INSERT INTO clients (id, name, userid) VALUES (55, 'Pat Smith', 7)");
    }
    void TearDown() override
    {
        controls::setLookupScopeSource(nullptr);
        DbTest::TearDown();
    }
    // Returns the key of the new list. The default owner 7 is Pat, whom the dialog shows first, so
    // such a list is seen without changing the employee.
    qint32 addList(const QString& name, int type, qint32 owner = 7)
    {
        return qint32(db().insertReturningKey("INSERT INTO lists (ListName, ListType, UserID) VALUES (?, ?, ?)",
                                              {name, type, owner}));
    }
    // Gives the names in the order shown, with a star after a ticked one: a ticked Alpha above an
    // unticked Beta reads "Alpha*", "Beta".
    static QStringList shownNames(QListWidget* list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text() + (list->item(i)->checkState() == Qt::Checked ? "*" : "");
        return out;
    }
    /// The dialog over the contact lists of Pat Smith (55), as the contact view opens it.
    static void openMemberships(SelectListDialog& dlg)
    {
        dlg.theID = 55;
        dlg.theName = "Pat Smith";
        dlg.bOnly = true;
        dlg.load();
        dlg.show();
    }
    // Counts calls of the callback that some tests pass to the dialog: one for each stored change,
    // none when the change could not be stored.
    int stamps = 0;
    test::ScriptedMessages messages;
};

TEST_P(SelectListDialogTest, PickModeChoosesAListByDoubleClick)
{
    // Of these four lists two are shown for Pat: Products has another type and Sam's another
    // owner. Zeta goes in before Alpha, so the order expected below cannot be that of insertion.
    addList("Zeta", 0);
    const qint32 alpha = addList("Alpha", 0);
    addList("Products", 4);
    addList("Sam's", 0, 9);
    SelectListDialog dlg(db(), Visibility::owners({7, 9}));
    dlg.load();
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "Select List");
    EXPECT_EQ(shownNames(dlg.lstQueries[0]), (QStringList{"Alpha", "Zeta"}));
    EXPECT_EQ(dlg.txtEmployee->cmbField()->currentText(), "Pat");
    EXPECT_EQ(dlg.txtEmployee->cmbField()->count(), 3) << "All and the two employees; workgroups own no lists here";

    QTest::keyClick(dlg.txtEmployee->cmbField(), Qt::Key_Up);  // "All"
    EXPECT_EQ(dlg.UserID(), 0);
    EXPECT_EQ(shownNames(dlg.lstQueries[0]), (QStringList{"Alpha", "Sam's", "Zeta"}));

    // The item's rectangle depends on the list being laid out, so the window has to be on the
    // screen first. The rectangle is in viewport coordinates, which is why the clicks go to
    // viewport() and not to the list itself.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    QListWidget* list = dlg.lstQueries[0];
    const QRect rect = list->visualItemRect(list->item(0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_FALSE(dlg.Cancel());
    EXPECT_EQ(dlg.ListId(), alpha);
    ASSERT_TRUE(dlg.Lists());
    EXPECT_EQ(dlg.Lists()->Cols("ListName").toString(), "Alpha");
}

TEST_P(SelectListDialogTest, WithNobodyToChooseAllIsFilled)
{
    addList("Alpha", 0);
    // Replaces the source from SetUp with one that offers no employee. Alpha still appears under
    // All, because the Visibility handed to the dialog admits owner 7 by itself.
    controls::setLookupScopeSource([] { return controls::LookupScope{}; });
    SelectListDialog dlg(db(), Visibility::owners({7}));
    dlg.load();
    dlg.show();
    EXPECT_EQ(dlg.txtEmployee->lookuptype(), controls::LookupKind::Employee);
    EXPECT_EQ(dlg.txtEmployee->cmbField()->currentText(), "All");
    EXPECT_EQ(dlg.UserID(), 0);
    EXPECT_EQ(shownNames(dlg.lstQueries[0]), QStringList{"Alpha"});
    EXPECT_TRUE(dlg.btnOkay->isEnabled());
}

TEST_P(SelectListDialogTest, NoListDisablesOk)
{
    SelectListDialog dlg(db(), Visibility::owners({7}));
    dlg.nListType = 3;
    dlg.load();
    dlg.show();
    EXPECT_FALSE(dlg.btnOkay->isEnabled());
    QTest::mouseClick(dlg.btnCancel, Qt::LeftButton);
    EXPECT_TRUE(dlg.Cancel());
}

// The contact's name heads the lists as it was typed, also one that reads as
// HTML, which the label would otherwise lay out as a heading and a picture.
TEST_P(SelectListDialogTest, TheMembershipPromptShowsTheNameAsTyped)
{
    addList("Alpha", 0);
    SelectListDialog dlg(db(), Visibility::owners({7}));
    dlg.theID = 55;
    dlg.theName = "<h1>Pat</h1><img src=\"/etc/hostname\"> Smith";
    dlg.bOnly = true;
    dlg.load();
    dlg.show();
    EXPECT_EQ(test::labelAsRead(dlg.lblSelect), "<h1>Pat</h1><img src=\"/etc/hostname\"> Smith is a Member of:");
}

TEST_P(SelectListDialogTest, MembershipTicksAreStoredAtOnce)
{
    const qint32 alpha = addList("Alpha", 0);
    addList("Beta", 0);
    SelectListDialog dlg(db(), Visibility::owners({7}), [this] { ++stamps; });
    openMemberships(dlg);
    EXPECT_EQ(dlg.windowTitle(), "List Management");
    EXPECT_EQ(dlg.lblSelect->text(), "Pat Smith is a Member of:");
    EXPECT_EQ(dlg.btnCancel->text(), "&Close");
    EXPECT_TRUE(dlg.btnOkay->isHidden());
    EXPECT_TRUE(dlg.cmbStatus->isVisible());
    EXPECT_FALSE(dlg.cmbStatus->isEnabled()) << "Alpha is not ticked";

    QListWidget* list = dlg.lstQueries[1];
    // The key press acts on the current row, so focus and row come first. Row 0 is Alpha, and
    // Space toggles its tick.
    list->setFocus();
    list->setCurrentRow(0);
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM listmmbr WHERE ListID = ? AND LstMemID = 55", {alpha}).toInt(), 1);
    EXPECT_TRUE(dlg.cmbStatus->isEnabled());
    // One step down goes from None to Successful, and the member row then holds 1.
    QTest::keyClick(dlg.cmbStatus, Qt::Key_Down);
    EXPECT_EQ(db().scalar("SELECT Status FROM listmmbr WHERE ListID = ?", {alpha}).toInt(), 1);

    // Going to All and back to Pat fills the list and the status box again. The tick and the
    // status must come back as stored, and the eight statuses must not be added a second time.
    QTest::keyClick(dlg.txtEmployee->cmbField(), Qt::Key_Up);
    QTest::keyClick(dlg.txtEmployee->cmbField(), Qt::Key_Down);
    EXPECT_EQ(dlg.cmbStatus->count(), 8) << "filled again, still eight statuses";
    EXPECT_EQ(shownNames(list), (QStringList{"Alpha*", "Beta"}));
    EXPECT_EQ(dlg.cmbStatus->currentText(), "Successful");

    list->setFocus();
    list->setCurrentRow(0);
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM listmmbr").toInt(), 0) << "ticking then clearing leaves no member row";
    // The tick, the status and the cleared tick make three; changing the employee twice in between
    // adds nothing.
    EXPECT_EQ(stamps, 3);
}

TEST_P(SelectListDialogTest, ATickOnAListDeletedMeanwhileIsToldAndTheListGoes)
{
    const qint32 alpha = addList("Alpha", 0);
    addList("Beta", 0);
    SelectListDialog dlg(db(), Visibility::owners({7}), [this] { ++stamps; });
    openMemberships(dlg);
    QListWidget* list = dlg.lstQueries[1];
    ASSERT_EQ(shownNames(list), (QStringList{"Alpha", "Beta"}));
    // Another workstation deletes Alpha while the dialog is open.
    db().Execute("DELETE FROM lists WHERE id = ?", {alpha});
    list->setFocus();
    list->setCurrentRow(0);
    QTest::keyClick(list, Qt::Key_Space);
    // value(0) gives an empty string when no message came, so the check fails plainly instead of
    // reading past the end.
    EXPECT_EQ(messages.texts().value(0), "The list no longer exists.");
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM listmmbr").toInt(), 0);
    // Runs whatever is still queued, so that a refill put off until after the key press is done
    // before the names are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(shownNames(list), QStringList{"Beta"});
    EXPECT_EQ(stamps, 0);
}

TEST_P(SelectListDialogTest, AStatusForAMembershipRemovedMeanwhileIsToldAndShownAsNone)
{
    const qint32 alpha = addList("Alpha", 0);
    // The membership exists before the dialog opens, so Alpha starts ticked and its status can be
    // changed without a key press in the list.
    db().Execute("INSERT INTO listmmbr (ListID, LstMemID, Status) VALUES (?, 55, 0)", {alpha});
    SelectListDialog dlg(db(), Visibility::owners({7}), [this] { ++stamps; });
    openMemberships(dlg);
    QListWidget* list = dlg.lstQueries[1];
    ASSERT_EQ(shownNames(list), QStringList{"Alpha*"});
    ASSERT_TRUE(dlg.cmbStatus->isEnabled());
    // Another workstation takes Pat off the list.
    db().Execute("DELETE FROM listmmbr WHERE ListID = ?", {alpha});
    QTest::keyClick(dlg.cmbStatus, Qt::Key_Down);
    EXPECT_EQ(messages.texts(), QStringList{"The member is no longer on the list."});
    EXPECT_EQ(shownNames(list), QStringList{"Alpha"}) << "no longer ticked";
    EXPECT_FALSE(dlg.cmbStatus->isEnabled());
    EXPECT_EQ(dlg.cmbStatus->currentText(), "None") << "the status chosen was not stored";
    // Taking the tick off on the screen changes the same item a user toggles; it must not be
    // stored as if the user had done it.
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM listmmbr").toInt(), 0) << "ticking was not written back";
    EXPECT_EQ(stamps, 0);
}

TEST_P(SelectListDialogTest, NoStatusForOtherKinds)
{
    addList("Accounts", 2);
    SelectListDialog dlg(db(), Visibility::owners({7}));
    dlg.theID = 8;
    dlg.theName = "1234-5";
    dlg.nListType = 2;
    dlg.bOnly = true;
    dlg.load();
    dlg.show();
    EXPECT_FALSE(dlg.cmbStatus->isVisible());
    EXPECT_EQ(shownNames(dlg.lstQueries[1]), QStringList{"Accounts"});
}

TAVRELL_BOTH_ENGINES(SelectListDialogTest);

} // namespace
