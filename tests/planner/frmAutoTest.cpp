/*
 * Drives the automation list dialog through its real widgets against a database, checking what is
 * listed, run, edited and deleted. The fixture stores four scripts, one of them in an area the
 * user has no right to, then opens the dialog on a fixed date. Clicks and key strokes go in;
 * results come back through the widgets, the scripted message boxes, the list of recorded runs and
 * the script table that the dialog shares with the test. Two tests delete rows behind the open
 * dialog, so that its list is out of date when a button is pressed.
 */
#include "controls/ui/vText.h"
#include "foundation/DBase.h"
#include "foundation/Session.h"
#include "planner/AutoStore.h"
#include "planner/ui/frmAuto.h"

#include "support/DbFixture.h"
#include "support/ScriptedMessages.h"
#include "support/WidgetFixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::planner;
using namespace tavrell::test;
using shell::AutoScript;
using shell::AutoStep;
using shell::AutoStepCode;

namespace {

constexpr int ListUser = 5;

class frmAutoTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or fatal failure in the base set-up only returns from that function, so it has to
        // be tested here before the database is used. TearDown runs even then; m_locale already
        // holds the default locale from its own construction, so restoring it does no harm.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Short dates as typed in the United States.
        m_locale = QLocale();
        // This changes the default for the whole process, which is why the previous locale is
        // saved first and put back in TearDown.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        m_session.CurrentLogon = QStringLiteral("me");
        QString rights(245, u'1');
        rights[6] = u'0';  // no products
        m_session.rights.setLevelRights(rights);
        m_session.VisibleUsers = {{"Me", ListUser, 0, false}};
        m_table = std::make_unique<AutoScriptTable>(db(), m_session);
        // The scripts are stored in a different order from the alphabetical one the tests expect,
        // so a list in insertion order would fail.
        contacts = store("Call list", ViewKind::Contacts, {AutoStepCode::Lookup, AutoStepCode::Message});
        planner = store("Week plan", ViewKind::Planner, {AutoStepCode::Message});
        billing = store("Billing run", ViewKind::Billing, {AutoStepCode::New});
        // No id is kept, because this script must not show up: its area is the one switched off in
        // the rights above.
        store("Price check", ViewKind::Products, {AutoStepCode::New});
    }
    void TearDown() override
    {
        // The dialog works on the table and the table on the database, so they are released in
        // that order, before the base class tears down.
        m_dialog.reset();
        m_table.reset();
        QLocale::setDefault(m_locale);
        DbTest::TearDown();
    }
    int store(const char* title, ViewKind area, QList<AutoStepCode> codes)
    {
        // Writing goes through a separate table object, so m_table gets no direct notice of the
        // new scripts.
        AutoScriptTable writer(db(), m_session);
        AutoScript s;
        s.Title = QString::fromLatin1(title);
        s.Describe = s.Title + QStringLiteral(" explained");
        s.startwith = int(area);
        for (AutoStepCode c : codes) {
            AutoStep step;
            step.activity = int(c);
            s.steps.append(step);
        }
        // Saving fills in s.id, which is why the id is read only afterwards.
        writer.SaveAutoScript(s, true);
        return s.id;
    }
    frmAuto* open()
    {
        AutoListServices services{*m_table, m_session};
        // Nothing is really run; a copy of each script handed over is kept so that tests can count
        // and inspect it.
        services.run = [this](const AutoScript& s) { runs.append(s); };
        services.today = QDate(2026, 12, 18);
        m_dialog = std::make_unique<frmAuto>(std::move(services), nullptr);
        showActive(m_dialog.get());
        return m_dialog.get();
    }
    void deleteElsewhere(int id)
    {
        // Plain SQL bypasses m_table, leaving the open dialog with a script that is no longer
        // stored. Steps go before their script, so no step is ever left pointing at a missing one.
        db().Execute(QStringLiteral("DELETE FROM autostep WHERE autoid = ?"), {id});
        db().Execute(QStringLiteral("DELETE FROM auto WHERE id = ?"), {id});
    }
    QStringList listed() const
    {
        QStringList out;
        for (int i = 0; i < m_dialog->lstAutos->count(); ++i)
            out << m_dialog->lstAutos->item(i)->text();
        return out;
    }
    void choose(const QString& area)
    {
        QComboBox* box = m_dialog->cmbWhich;
        const int i = box->findText(area);
        // A failed assertion leaves only this helper, not the calling test, but it does keep index
        // -1 from being selected.
        ASSERT_GE(i, 0) << area.toStdString();
        box->setCurrentIndex(i);
        // Qt emits activated only for a user's choice, not for setCurrentIndex, so the signal is
        // sent by hand.
        emit box->activated(i);
    }

    QLocale m_locale;
    Session m_session;
    std::unique_ptr<AutoScriptTable> m_table;
    std::unique_ptr<frmAuto> m_dialog;
    ScriptedMessages messages;
    QList<AutoScript> runs;
    int contacts = 0, planner = 0, billing = 0;
};

TEST_P(frmAutoTest, TheFilterListsTheScriptsOfOneAreaOrAll)
{
    frmAuto* f = open();
    QStringList areas;
    for (int i = 0; i < f->cmbWhich->count(); ++i)
        areas << f->cmbWhich->itemText(i);
    // Seven entries are expected, with no Products area, since the user lacks that right.
    EXPECT_EQ(areas, QStringList({"All Automations", "Contacts Automations", "Billing Automations",
                                  "Projects Automations", "Accounts Automations", "Planner Automations",
                                  "Marketing Automations"}));

    struct Case {
        const char* area;
        QStringList listed;
        QString description;
    };
    // Each description is that of the first script listed, so changing the filter must also select
    // row 0. Price check is missing even under All Automations, and Accounts, which has no
    // scripts, must clear the description and disable both buttons.
    const QList<Case> cases = {
        {"All Automations", {"Billing run", "Call list", "Week plan"}, "Billing run explained"},
        {"Planner Automations", {"Week plan"}, "Week plan explained"},
        {"Accounts Automations", {}, ""},
        {"Contacts Automations", {"Call list"}, "Call list explained"},
    };
    for (const Case& c : cases) {
        choose(QString::fromLatin1(c.area));
        EXPECT_EQ(listed(), c.listed) << c.area;
        EXPECT_EQ(f->txtDescribe->toPlainText(), c.description) << c.area;
        for (QPushButton* b : {f->cmdRun, f->cmdDelete})
            EXPECT_EQ(b->isEnabled(), !c.listed.isEmpty()) << c.area << " " << b->text().toStdString();
    }
    // An empty list double-clicked runs nothing.
    QTest::mouseDClick(f->lstAutos->viewport(), Qt::LeftButton);
    EXPECT_TRUE(runs.isEmpty());
}

TEST_P(frmAutoTest, RunNeedsADateAndHandsOverTheScriptWithItsStepsAndBaseDate)
{
    frmAuto* f = open();
    choose(QStringLiteral("Contacts Automations"));
    auto* date = f->txtDate->findChild<QLineEdit*>();
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->text(), "12/18/2026");

    date->setFocus();
    date->selectAll();
    QTest::keyClicks(date, "not a day");
    QTest::keyClick(date, Qt::Key_Tab);  // emptied when left
    ASSERT_EQ(date->text(), "");
    QTest::mouseClick(f->cmdRun, Qt::LeftButton);
    EXPECT_EQ(messages.texts(), QStringList({"Invalid base date."}));
    // Leaving the field emptied it, yet the refusal shows the typed text again, so the control has
    // to remember the rejected input.
    EXPECT_EQ(date->text(), "not a day") << "refused as typed";
    EXPECT_TRUE(runs.isEmpty());
    EXPECT_TRUE(f->isVisible());

    date->clear();
    QTest::keyClicks(date, "1/5/2027");
    QTest::mouseClick(f->cmdRun, Qt::LeftButton);
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs[0].id, contacts);
    // The month comes first in the locale set by the fixture: 1/5/2027 is 5 January, not 1 May.
    EXPECT_EQ(runs[0].baseDate, QDate(2027, 1, 5));
    EXPECT_EQ(runs[0].StepCount(), 2);
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(f->result(), QDialog::Accepted);
    // The views find the run by the script's id, with the same base date.
    std::optional<AutoScript> source = m_table->script(contacts);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->baseDate, QDate(2027, 1, 5));
}

TEST_P(frmAutoTest, DeleteAsksFirstAndTheOtherScriptsStayFoundById)
{
    frmAuto* f = open();
    EXPECT_FALSE(f->configuring());
    QTest::mouseClick(f->cmdShowEdit, Qt::LeftButton);
    EXPECT_TRUE(f->configuring());
    EXPECT_EQ(f->cmdShowEdit->text(), "<< &Hide");
    // Without the editor, nothing offers to make or change a script.
    EXPECT_FALSE(f->cmdNew->isVisible());
    EXPECT_FALSE(f->cmdEdit->isVisible());

    f->lstAutos->setCurrentRow(1);  // Call list
    // The answer is queued before the click, because the question is asked while the click is
    // being handled.
    messages.answer(vbNo);
    QTest::mouseClick(f->cmdDelete, Qt::LeftButton);
    EXPECT_EQ(messages.texts(), QStringList({"Are you sure you wish to delete the selected automation?"}));
    EXPECT_EQ(listed(), QStringList({"Billing run", "Call list", "Week plan"}));

    f->lstAutos->setCurrentRow(1);
    messages.answer(vbYes);
    QTest::mouseClick(f->cmdDelete, Qt::LeftButton);
    EXPECT_EQ(listed(), QStringList({"Billing run", "Week plan"}));
    EXPECT_EQ(f->lstAutos->currentRow(), 0);
    EXPECT_FALSE(m_table->script(contacts));
    // Week plan moves up into position 1 once Call list is gone, so a position remembered from
    // before the deletion would be wrong.
    EXPECT_EQ(m_table->indexOf(planner), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM auto WHERE id = ?"), {contacts}).toInt(), 0);

    // Running the script now listed where the deleted one stood runs that one.
    f->lstAutos->setCurrentRow(1);
    QTest::mouseClick(f->cmdRun, Qt::LeftButton);
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs[0].id, planner);
}

TEST_P(frmAutoTest, RunOfAScriptDeletedAtAnotherWorkstationIsRefusedAndItLeavesTheList)
{
    frmAuto* f = open();
    EXPECT_EQ(listed(), QStringList({"Billing run", "Call list", "Week plan"}));
    // Another workstation deletes "Call list" while the list is open.
    deleteElsewhere(contacts);

    // Row 1 still shows Call list here, as the dialog has not yet noticed the deletion.
    f->lstAutos->setCurrentRow(1);
    QTest::mouseClick(f->cmdRun, Qt::LeftButton);
    EXPECT_EQ(messages.texts(), QStringList({"This automation has been deleted at another workstation."}));
    EXPECT_TRUE(runs.isEmpty()) << "nothing to run: it would only say it was finished";
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(listed(), QStringList({"Billing run", "Week plan"}));
    EXPECT_EQ(f->lstAutos->currentRow(), 0);
    EXPECT_EQ(f->txtDescribe->toPlainText(), "Billing run explained");
    EXPECT_FALSE(m_table->script(contacts));
    EXPECT_EQ(f->focusWidget(), f->lstAutos);

    // The scripts still stored run as before.
    f->lstAutos->setCurrentRow(1);
    QTest::mouseClick(f->cmdRun, Qt::LeftButton);
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs[0].id, planner);
    // Week plan was stored with a single step, so a count of 1 shows that its steps came along.
    EXPECT_EQ(runs[0].StepCount(), 1);
}

TEST_P(frmAutoTest, EditOfAScriptDeletedAtAnotherWorkstationIsRefusedAndItLeavesTheList)
{
    QList<int> edited;
    AutoListServices services{*m_table, m_session};
    // The dialog is built here rather than by open(), which supplies no editor. The callback
    // records the id found at the index it receives, so a wrong index would show up as a wrong id.
    services.edit = [&](AutoScriptTable& scripts, int index, QWidget*) {
        edited.append(scripts.AutoScripts[index].id);
        return false;
    };
    services.today = QDate(2026, 12, 18);
    m_dialog = std::make_unique<frmAuto>(std::move(services), nullptr);
    showActive(m_dialog.get());
    frmAuto* f = m_dialog.get();
    QTest::mouseClick(f->cmdShowEdit, Qt::LeftButton);
    // Another workstation deletes "Call list" while the list is open.
    deleteElsewhere(contacts);

    f->lstAutos->setCurrentRow(1);
    QTest::mouseClick(f->cmdEdit, Qt::LeftButton);
    EXPECT_EQ(messages.texts(), QStringList({"This automation has been deleted at another workstation."}));
    EXPECT_TRUE(edited.isEmpty()) << "the editor would show the script without its steps";
    EXPECT_EQ(listed(), QStringList({"Billing run", "Week plan"}));
    EXPECT_EQ(f->txtDescribe->toPlainText(), "Billing run explained");
    EXPECT_FALSE(m_table->script(contacts));
    EXPECT_EQ(f->focusWidget(), f->lstAutos);

    // A script still stored opens in the editor as before.
    f->lstAutos->setCurrentRow(1);
    QTest::mouseClick(f->cmdEdit, Qt::LeftButton);
    // Exactly one entry proves both that the refused click never reached the editor and that the
    // index passed after the removal points at Week plan.
    EXPECT_EQ(edited, QList<int>({planner}));
}

} // namespace

// TEST_P bodies are only patterns; they need this instantiation to run at all.
TAVRELL_BOTH_ENGINES(frmAutoTest);
