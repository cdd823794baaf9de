/*
 * Runs the account values batch through its dialog against a test database and checks the
 * questions asked, the dialog's texts and the market values stored. Some tests enter by
 * RunAccountValuesCalc or the Tools command, which ask first and leave the dialog open; others
 * build frmAcctValCalc themselves and call DoTheDeed. DoTheDeed returns when the run is over, so
 * anything that must happen during it is queued beforehand and delivered when the batch processes
 * events. Answers are scripted before the call that asks for them. Tests that install the records
 * take the process-wide registrations back at their end.
 */
#include "controls/ui/GridEditors.h"
#include "foundation/RecSet.h"
#include "foundation/Options.h"
#include "records/ui/RecordsInstall.h"
#include "records/ui/frmAcctValCalc.h"
#include "shell/RecordAccess.h"
#include "shell/ToolsCommands.h"
#include "shell/ViewKind.h"
#include "shell/HelpTopics.h"
#include "shell/ui/ProgramContext.h"
#include "shell/ui/frmMain.h"
#include "shell/ShellTestViews.h"
#include "foundation/Rights.h"
#include "support/ScriptedMessages.h"
#include "support/WidgetFixture.h"

#include "AccountValuesFixture.h"

#include <QFile>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

using namespace tavrell;
using namespace tavrell::records;
using namespace tavrell::test;

namespace {

// Compared as a whole with the recorded message, so the wording and the blank line between the
// sentences must match the program's text exactly.
const QString LongRunQuestion =
    "This operation can take a very long time, determined by the number of accounts and transactions, and the "
    "hardware.\n\nDo you still want to run this?";

class AccountValuesCalcDialogTest : public AccountValuesDbTest {
protected:
    void SetUp() override
    {
        AccountValuesDbTest::SetUp();
        access.rights = {rightIndex(Right::Accounts)};
    }
    // Dialogs opened by RunAccountValuesCalc outlive the test body. They were built over db(), so
    // they are deleted before the base class takes the database down. topLevelWidgets() returns a
    // list of its own, which deleting a widget does not disturb.
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<frmAcctValCalc*>(w))
                delete w;
        DbTest::TearDown();
    }
    // Buys 100 shares at 10 of a stock now priced 12, so a calculated account is worth 100 * 12 =
    // 1200 and not its cost of 1000. Until a run stores a value, the market value reads "Null".
    int boughtAccount(const QString& number)
    {
        const int id = rows().file(2, number, client);
        rows().purchase(id, stock, QDate(2023, 6, 1), 100, "10");
        return id;
    }
    QString marketValue(int id) { return rows().amount("market_val", id); }
    // A dialog that is closed but not yet deleted is still a top-level widget; the visibility
    // check keeps it from being taken for an open one. Returns nullptr when none is shown.
    static frmAcctValCalc* openDialog()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<frmAcctValCalc*>(w); dialog && dialog->isVisible())
                return dialog;
        return nullptr;
    }
    /// Clicks the dialog's button once the batch lets window events through.
    static void clickDuringTheRun(frmAcctValCalc& dialog)
    {
        // Queued, so the click waits in the event queue until DoTheDeed processes events. A direct
        // call would press the button before the run has begun. With the dialog as context object,
        // the call is dropped if the dialog is destroyed first.
        QMetaObject::invokeMethod(
            &dialog, [&dialog] { QTest::mouseClick(dialog.btnClose, Qt::LeftButton); }, Qt::QueuedConnection);
    }

    ScriptedMessages messages;
    // setRecordAccess keeps this object's address, so a test that passes it on must set the access
    // back to nullptr before the fixture goes.
    AccountAccess access;
};
TAVRELL_BOTH_ENGINES(AccountValuesCalcDialogTest);

TEST_P(AccountValuesCalcDialogTest, AnsweringNoOpensNothing)
{
    messages.answer(vbNo);
    const int id = boughtAccount("N-1");
    EXPECT_FALSE(RunAccountValuesCalc(db(), *choices, access, nullptr));
    EXPECT_EQ(messages.texts(), QStringList{LongRunQuestion});
    EXPECT_EQ(messages.titles(), QStringList{"Account Values Calculation"});
    EXPECT_EQ(openDialog(), nullptr);
    EXPECT_EQ(marketValue(id), "Null") << "nothing was calculated";
}

TEST_P(AccountValuesCalcDialogTest, WithoutAccountsItIsFinishedAtOnceAndDoneCloses)
{
    messages.answer(vbYes);
    ASSERT_TRUE(RunAccountValuesCalc(db(), *choices, access, nullptr));
    // The pointer turns null when the dialog is deleted, which is how the end of the test tells a
    // deleted dialog from one that is merely hidden.
    QPointer<frmAcctValCalc> dialog = openDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), "Account Values Calculation");
    EXPECT_EQ(dialog->lblAccount->text(), "Finished");
    EXPECT_EQ(dialog->btnClose->text(), "Done");
    QTest::mouseClick(dialog->btnClose, Qt::LeftButton);
    // A deferred delete is normally carried out by the event loop, which this test never enters
    // after the click. The posted delete events are therefore delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull()) << "\"Done\" closes and lets the dialog go";
}

// The click arrives while the first of two accounts is in work. With Yes the first still gets
// 1200, the second stays at 0 and the bar stops at 1 of 2; with No both get 1200 and the bar
// reaches 2. The closing texts are the same either way.
TEST_P(AccountValuesCalcDialogTest, CancelAsksAndYesLetsTheAccountInWorkFinish)
{
    const int first = boughtAccount("C-1");
    const int second = boughtAccount("C-2");
    const struct {
        const char* name;
        int answer;
        const char* secondMarket;
        int progress;
    } cases[] = {
        {"Yes: the account in work finishes, the next keeps its value", vbYes, "0.0000", 1},
        {"No: the batch goes on", vbNo, "1200.0000", 2},
    };
    for (const auto& c : cases) {
        // The pass before has stored values, so both accounts are reset. Zero and not Null makes
        // "0.0000" the sign of an account the run did not reach.
        db().Execute("UPDATE files SET market_val = 0 WHERE intype = 2");
        messages.clear();
        messages.answer(c.answer);
        frmAcctValCalc dialog(db(), *choices, access);
        ASSERT_TRUE(showActive(&dialog));
        // Must come before DoTheDeed, which does not return until the run is over.
        clickDuringTheRun(dialog);
        dialog.DoTheDeed();
        EXPECT_EQ(messages.texts(), QStringList{"Are you sure you want to Cancel?"}) << c.name;
        EXPECT_EQ(marketValue(first), "1200.0000") << c.name;
        EXPECT_EQ(marketValue(second), QString::fromLatin1(c.secondMarket)) << c.name;
        EXPECT_EQ(dialog.lblAccount->text(), "Finished") << c.name;
        EXPECT_EQ(dialog.btnClose->text(), "Done") << c.name;
        EXPECT_EQ(dialog.pbAccounts->maximum(), 2) << c.name;
        EXPECT_EQ(dialog.pbAccounts->value(), c.progress) << c.name;
    }
}

// Two accounts belong to the contact of user 9, whom this user may not see. The run passes over
// them without a message and reports them in the label alone.
TEST_P(AccountValuesCalcDialogTest, TheClosingLabelCountsTheSkippedAccounts)
{
    boughtAccount("S-1");
    rows().file(2, "S-2", stranger);
    rows().file(2, "S-3", stranger);
    frmAcctValCalc dialog(db(), *choices, access);
    ASSERT_TRUE(showActive(&dialog));
    dialog.DoTheDeed();
    EXPECT_EQ(dialog.lblAccount->text(), "Finished\n2 accounts could not be loaded (you may not see their clients)");
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(" | ").toStdString();
}

// Two accounts whose shares are worth more than the office can hold: the
// engine's reason is said once, and the end counts them.
TEST_P(AccountValuesCalcDialogTest, AccountsTheEngineCannotValueAreCountedAndTheirReasonSaidOnce)
{
    const int good = boughtAccount("V-1");
    // At the stock's price of 12, 1e14 shares come to 1.2e15, while their cost at 0.01 is only
    // 1e12. It is the valuation that fails, not the purchase.
    for (const char* number : {"V-2", "V-3"})
        rows().purchase(rows().file(2, number, client), stock, QDate(2023, 6, 1), 1e14, "0.01");
    frmAcctValCalc dialog(db(), *choices, access);
    ASSERT_TRUE(showActive(&dialog));
    dialog.DoTheDeed();
    EXPECT_EQ(dialog.lblAccount->text(), "Finished\n2 accounts could not be calculated");
    EXPECT_EQ(messages.texts().size(), 1) << messages.texts().join(" | ").toStdString();
    // The two failures do not cost the other account its stored value.
    EXPECT_EQ(marketValue(good), "1200.0000");
}

// A caption another user typed with markup shows as its characters, never
// as a heading or a link drawn over the dialog.
TEST_P(AccountValuesCalcDialogTest, AnAccountsCaptionWithMarkupShowsAsTyped)
{
    const int id = boughtAccount("<h1>M-1</h1>");
    frmAcctValCalc dialog(db(), *choices, access);
    ASSERT_TRUE(showActive(&dialog));
    // The label shows the account's caption only during the run and "Finished" after it, so text
    // and format are read by a queued call. Both start with values that fail the checks below,
    // should that call never run.
    QString shown;
    Qt::TextFormat format = Qt::AutoText;
    QMetaObject::invokeMethod(
        &dialog,
        [&] {
            shown = dialog.lblAccount->text();
            format = dialog.lblAccount->textFormat();
        },
        Qt::QueuedConnection);
    dialog.DoTheDeed();
    EXPECT_TRUE(shown.contains("<h1>M-1</h1>")) << shown.toStdString();
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(marketValue(id), "1200.0000");
}

// The program's Tools item "Account Values Calculation" runs the command
// the records install: it asks first and opens nothing on No.
TEST_P(AccountValuesCalcDialogTest, TheToolsCommandAsksFirst)
{
    OptionsStore options(db());
    shell::frmMain main(db(), options);
    shell::ProgramContext program(db(), main);
    installRecords(program);
    shell::setRecordAccess(&access);
    const int id = boughtAccount("T-1");
    messages.answer(vbNo);
    // The command returns true although the user answered No, so the result does not tell whether
    // a dialog was opened.
    EXPECT_TRUE(shell::ToolsCommands::instance().run(QStringLiteral("AccountCalc"), &main));
    EXPECT_EQ(messages.texts(), QStringList{LongRunQuestion});
    EXPECT_EQ(openDialog(), nullptr);
    EXPECT_EQ(marketValue(id), "Null");
    // F1 in the two views opens a page of their own, one the help window can read.
    for (ViewKind kind : {ViewKind::Accounts, ViewKind::Products}) {
        // The leading colon makes QFile look the page up among the program's built-in Qt resources
        // instead of on disk.
        const QUrl page = shell::HelpTopics::instance().pageFor(shell::viewKindInfo(kind).helpContext);
        EXPECT_TRUE(QFile::exists(u':' + page.path())) << page.toString().toStdString();
    }
    // The command, the grid editors and the record access are process-wide and would outlast this
    // test's window and fixture, so they are taken back here.
    shell::ToolsCommands::instance().remove(QStringLiteral("AccountCalc"));
    controls::registerGridEditor(QStringLiteral("price"), {});
    controls::registerGridEditor(QStringLiteral("split"), {});
    shell::setRecordAccess(nullptr);
}

// The run writes in one transaction and lets window events through: an exit
// taken meanwhile ended the session under it and closed the office, which
// dropped what the run had stored and kept the session's row. The exit asks
// the running dialog first: Yes to its Cancel question stops the run after
// the account in work, and the program stays until it has stopped.
TEST_P(AccountValuesCalcDialogTest, AnExitWhileTheRunRunsAsksToCancelItAndWaitsForIt)
{
    FakeSession session;
    const QDateTime now = QDateTime::currentDateTime();
    // Cut to the whole second, for example 10:15:30.250 to 10:15:30.000. The same value goes into
    // the session and into its rts row.
    session.logon = now.addMSecs(-now.time().msec());
    session.rights = {rightIndex(Right::Accounts)};
    db().Execute("INSERT INTO rts (lt, uid) VALUES (?, ?)", {session.logon, session.id});
    OptionsStore options(db());
    shell::frmMain main(db(), options);
    main.MainStartSession(session);
    shell::ProgramContext program(db(), main);
    installRecords(program);
    shell::setRecordAccess(&access);
    const int inWork = boughtAccount("X-1");
    const int notReached = boughtAccount("X-2");
    messages.answer(vbYes); // the long run
    messages.answer(vbYes); // "Are you sure you want to Cancel?"
    // Starts as true, so the check below also fails if the queued close never runs. The close is
    // queued on the main window before the command starts, which makes it arrive in the middle of
    // the run.
    bool exited = true;
    QMetaObject::invokeMethod(&main, [&main, &exited] { exited = main.close(); }, Qt::QueuedConnection);
    ASSERT_TRUE(shell::ToolsCommands::instance().run(QStringLiteral("AccountCalc"), &main));
    EXPECT_FALSE(exited) << "the exit waits for the run";
    EXPECT_FALSE(main.sessionEnded());
    EXPECT_TRUE(db().isOpen());
    EXPECT_EQ(messages.texts(), QStringList({LongRunQuestion, "Are you sure you want to Cancel?"}));
    // The session's row must still be there while the program stays open; it goes only with the
    // second close below.
    EXPECT_EQ(second().scalar("SELECT COUNT(*) FROM rts WHERE uid = ?", {session.id}).toInt(), 1);
    EXPECT_EQ(marketValue(inWork), "1200.0000") << "the account in work was stored";
    EXPECT_EQ(marketValue(notReached), "Null");
    QPointer<frmAcctValCalc> dialog = openDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->btnClose->text(), "Done");

    // Asked again, the finished dialog closes and the session ends.
    EXPECT_TRUE(main.close());
    EXPECT_TRUE(main.sessionEnded());
    // Closing may hide the dialog or delete it; the pointer check accepts both.
    EXPECT_FALSE(dialog && dialog->isVisible());
    EXPECT_EQ(second().scalar("SELECT COUNT(*) FROM rts WHERE uid = ?", {session.id}).toInt(), 0);
    // Read through second(), so the check does not depend on db() still being open after the exit.
    EXPECT_EQ(second().scalar("SELECT COUNT(*) FROM files WHERE id = ? AND market_val IS NOT NULL", {inWork}).toInt(), 1)
        << "what the run stored stays";
    shell::ToolsCommands::instance().remove(QStringLiteral("AccountCalc"));
    controls::registerGridEditor(QStringLiteral("price"), {});
    controls::registerGridEditor(QStringLiteral("split"), {});
    shell::setRecordAccess(nullptr);
}

} // namespace
