/*
 * Drives the Business Development wizard as a user would, with mouse clicks and replaced text,
 * then compares its widgets, the user's busdev row and the shared BusDevSettings with what is
 * expected. The fixture's open() builds a wizard on the test office's database and session, goTo()
 * clicks Next towards a page, and Finish or Cancel ends the run. Rights and stored rows are set up
 * before open(), because the tests expect a new wizard to show them from the start. The last two
 * tests begin at the Home page instead and work through its action menu.
 */
#include "home/ui/frmBusDev.h"

#include "controls/ui/vText.h"
#include "foundation/CodeLists.h"
#include "home/BusDev.h"
#include "home/TodayModel.h"
#include "home/ui/Home.h"
#include "foundation/Rights.h"
#include "shell/ui/ChildView.h"

#include "HomeTestOffice.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace tavrell;
using namespace tavrell::home;
using namespace tavrell::test;

namespace {

using controls::vText;
constexpr int Mine = 1, Bobs = 3;  // Mine and Bobs of the schedule office

QString shown(const vText* box)
{
    return box->displayText();
}

class BusDevWizardTest : public HomeDbTest {
protected:
    // The widgets go before the base class takes down the office they were built on. The menus are
    // emptied before the window that was passed in as their parent is destroyed, so they never
    // hold pointers to deleted menus.
    void TearDown() override
    {
        m_wizard.reset();
        m_menus = {};
        m_window.reset();
        HomeDbTest::TearDown();
    }

    // Calling it again destroys the previous wizard, so a reference from an earlier call must not
    // be used afterwards; m_settings is kept and passed to the next wizard. Activating the window
    // is what lets the focus checks work, since QApplication::focusWidget() needs an active
    // window.
    frmBusDev& open()
    {
        m_wizard = std::make_unique<frmBusDev>(db(), m_session, m_settings, QStringLiteral("Project"));
        m_wizard->show();
        QApplication::setActiveWindow(m_wizard.get());
        return *m_wizard;
    }
    // Starts from 245 granted rights each time, so a call replaces the effect of the one before
    // instead of adding to it; an empty list grants everything again. Each index must lie from 0
    // to 244.
    void withoutRights(std::initializer_list<int> indexes)
    {
        QString rights(245, u'1');
        for (int i : indexes)
            rights[i] = u'0';
        m_session.rights.setLevelRights(rights);
    }
    void click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    /// Goes forward with Next until `page` shows (or Next is disabled).
    void goTo(int page)
    {
        // Only moves forward, and may stop beyond `page` when the rights leave that page out:
        // without the accounts right, goTo(3) clicks from page 2 straight to page 4.
        while (m_wizard->page() < page && m_wizard->cmdNext->isEnabled())
            click(m_wizard->cmdNext);
    }
    /// Types `text` over the box's text, as a paste would put it there.
    void typeInto(vText* box, const QString& text)
    {
        auto* edit = box->findChild<QLineEdit*>();
        // A failed ASSERT returns from this helper only; the calling test is marked as failed but
        // carries on.
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        // With everything selected, insert() replaces the text instead of adding to it. An empty
        // `text` just deletes the selection, which is how the "an empty box" case clears its box.
        edit->selectAll();
        edit->insert(text);
    }
    int rows(int user) { return db().scalar("SELECT COUNT(*) FROM busdev WHERE userid = ?", {user}).toInt(); }
    int column(int user, const char* name)
    {
        // A column name cannot be bound as a parameter, so it is put into the statement as text;
        // pass only literal names of integer columns.
        return db().scalar(QString("SELECT %1 FROM busdev WHERE userid = ?").arg(name), {user}).toInt();
    }

    // Shared by the wizards and the Home page of a test, and changed by Finish, so it shows what
    // the rest of the session would see.
    BusDevSettings m_settings;
    std::unique_ptr<frmBusDev> m_wizard;
    // Parent, and so owner, of the Home pages that the menu tests create with plain new.
    std::unique_ptr<QWidget> m_window;
    shell::ActionMenus m_menus;
};

} // namespace

TEST_P(BusDevWizardTest, AUserWithoutARowStartsWithEveryDayLineAtThirty)
{
    frmBusDev& w = open();
    EXPECT_EQ(w.windowTitle(), "Business Development Wizard");
    EXPECT_EQ(w.page(), 0);
    EXPECT_TRUE(w.frameBusDev[0]->isVisible());
    EXPECT_FALSE(w.frameBusDev[1]->isVisible());
    EXPECT_FALSE(w.cmdPrev->isEnabled());
    EXPECT_FALSE(w.cmdFinish->isEnabled());
    EXPECT_TRUE(w.cmdNext->isDefault());
    const std::pair<QCheckBox*, vText*> lines[] = {
        {w.chkContact, w.txtContact}, {w.chkProject, w.txtProject}, {w.chkCharge, w.txtCharge},
        {w.chkInvoice, w.txtInvoice}, {w.chkPayment, w.txtPayment}, {w.chkAccount, w.txtAccount},
        {w.chkTrade, w.txtTrade},     {w.chkList, w.txtList},       {w.chkCalled, w.txtCalled},
        {w.chkMailed, w.txtMailed},   {w.chkEmailed, w.txtEmailed}};
    for (const auto& [check, days] : lines) {
        EXPECT_TRUE(check->isChecked()) << check->text().toStdString();
        EXPECT_TRUE(days->Enabled()) << check->text().toStdString();
        EXPECT_EQ(shown(days), "30") << check->text().toStdString();
    }
    // Billing is the exception among the lines: it starts unchecked, with 0 days and both of its
    // boxes disabled.
    EXPECT_FALSE(w.chkBilling->isChecked());
    EXPECT_FALSE(w.txtBillingDays->Enabled());
    EXPECT_FALSE(w.txtBillingAmount->Enabled());
    EXPECT_EQ(shown(w.txtBillingDays), "0");
    // Amounts are parsed before they are compared, so the check does not depend on how the box
    // formats them.
    EXPECT_EQ(BusDevAmount(shown(w.txtBillingAmount)), Currency());
    EXPECT_TRUE(w.optAccess[0]->isChecked());
    EXPECT_EQ(w.optAccess[0]->text(), "Personal:  Mine only");
    // Qt reads a single & in a title as the mark of an access key; the doubled one displays as a
    // plain ampersand.
    EXPECT_EQ(w.frameBusDev[2]->title(), "Billing && Income");
}

TEST_P(BusDevWizardTest, StoredSettingsComeBackOnThePages)
{
    // A stored 0 has to come back as an unchecked line (Contacts), any other number as a checked
    // line with those days (Projects 45, billdays 14), and Style 1 as the second access option.
    db().Execute("INSERT INTO busdev (userid, Contacts, Projects, Lists, maillist, CallList, emaillist, Accounts, trades, "
                 "charge, Invoice, payment, billdays, billamount, Style) VALUES (?, 0, 45, 30, 30, 30, 30, 30, 30, 30, 30, "
                 "30, 14, ?, 1)",
                 {Mine, QVariant::fromValue(*Currency::parse("250.5"))});
    frmBusDev& w = open();
    EXPECT_FALSE(w.chkContact->isChecked());
    EXPECT_FALSE(w.txtContact->Enabled());
    EXPECT_EQ(shown(w.txtContact), "0");
    EXPECT_EQ(shown(w.txtProject), "45");
    EXPECT_TRUE(w.chkBilling->isChecked());
    EXPECT_EQ(shown(w.txtBillingDays), "14");
    EXPECT_EQ(BusDevAmount(shown(w.txtBillingAmount)), Currency::parse("250.5"));
    EXPECT_TRUE(w.optAccess[1]->isChecked());
}

TEST_P(BusDevWizardTest, TheProjectLineNeedsTheProjectsRight)
{
    withoutRights({rightIndex(Right::Projects)});
    frmBusDev& w = open();
    goTo(1);
    // The contact line shares the page with the project line. Seeing it proves that the page is
    // up, because isVisible() is also false for a widget on a hidden page.
    EXPECT_TRUE(w.chkContact->isVisible());
    EXPECT_FALSE(w.chkProject->isVisible());
    EXPECT_FALSE(w.txtProject->isVisible());
}

TEST_P(BusDevWizardTest, UncheckingZeroesALineAndCheckingAgainStartsAtThirty)
{
    frmBusDev& w = open();
    goTo(1);
    // A value other than 30, so that the check after unchecking and checking again can tell a
    // fresh start from a restored 12.
    typeInto(w.txtContact, "12");
    click(w.chkContact);
    EXPECT_EQ(shown(w.txtContact), "0");
    EXPECT_FALSE(w.txtContact->Enabled());
    click(w.chkContact);
    EXPECT_EQ(shown(w.txtContact), "30") << "not the earlier value";
    EXPECT_TRUE(w.txtContact->Enabled());

    goTo(2);
    // Billing starts unchecked, so this first click turns it on, with 30 days and an amount of
    // 1000; the second click below turns it off.
    click(w.chkBilling);
    EXPECT_EQ(shown(w.txtBillingDays), "30");
    EXPECT_EQ(BusDevAmount(shown(w.txtBillingAmount)), Currency::parse("1000"));
    EXPECT_TRUE(w.txtBillingAmount->Enabled());
    typeInto(w.txtBillingAmount, "250");
    click(w.chkBilling);
    EXPECT_EQ(shown(w.txtBillingDays), "0");
    EXPECT_FALSE(w.txtBillingAmount->Enabled());
    EXPECT_EQ(BusDevAmount(shown(w.txtBillingAmount)), Currency::parse("250")) << "the amount's text stays";

    goTo(5);
    click(w.cmdFinish);
    EXPECT_EQ(column(Mine, "billdays"), 0);
    // The amount is stored as a whole number scaled by Currency::Scale, so 250 is read back as 250
    // times that scale.
    EXPECT_EQ(db().scalar("SELECT billamount FROM busdev WHERE userid = ?", {Mine}).toLongLong(), 250 * Currency::Scale)
        << "an unchecked billing line is stored with its amount";
}

TEST_P(BusDevWizardTest, ThePagesFollowTheRightsForwardAndBack)
{
    struct Case {
        const char* name;
        std::initializer_list<int> without;
        QList<int> forward;
        QList<int> back;
    };
    // The routes back are listed separately because they need not mirror the routes forward:
    // without accounts and lists, Next goes from page 2 to 5, while Previous goes from 5 to 4.
    // Missing billing leaves out page 2 and missing accounts page 3, in both directions.
    const Case cases[] = {
        {"every right", {}, {0, 1, 2, 3, 4, 5}, {5, 4, 3, 2, 1, 0}},
        {"no billing, no accounts", {rightIndex(Right::BillingAccounts), rightIndex(Right::Accounts)}, {0, 1, 4, 5}, {5, 4, 1, 0}},
        {"no accounts", {rightIndex(Right::Accounts)}, {0, 1, 2, 4, 5}, {5, 4, 2, 1, 0}},
        {"no accounts, no lists", {rightIndex(Right::Accounts), rightIndex(Right::ListsAndMarketing)}, {0, 1, 2, 5}, {5, 4, 2, 1, 0}},
        {"no billing", {rightIndex(Right::BillingAccounts)}, {0, 1, 3, 4, 5}, {5, 4, 3, 1, 0}},
        {"no lists", {rightIndex(Right::ListsAndMarketing)}, {0, 1, 2, 3, 4, 5}, {5, 4, 3, 2, 1, 0}},
    };
    for (const Case& c : cases) {
        withoutRights(c.without);
        frmBusDev& w = open();
        // Begins with the opening page, so the list holds every page shown and not only those
        // reached by a click.
        QList<int> forward{w.page()};
        while (w.cmdNext->isEnabled()) {
            click(w.cmdNext);
            forward << w.page();
            EXPECT_TRUE(w.frameBusDev[w.page()]->isVisible()) << c.name;
            EXPECT_TRUE(w.cmdPrev->isEnabled()) << c.name;
        }
        EXPECT_EQ(forward, c.forward) << c.name;
        EXPECT_TRUE(w.cmdFinish->isEnabled()) << c.name;
        EXPECT_TRUE(w.cmdFinish->isDefault()) << c.name;
        // Continues with the same wizard from its last page. Finish must go off at the first step
        // back, and the default button returns to Next.
        QList<int> back{w.page()};
        while (w.cmdPrev->isEnabled()) {
            click(w.cmdPrev);
            back << w.page();
            EXPECT_FALSE(w.cmdFinish->isEnabled()) << c.name;
            EXPECT_TRUE(w.cmdNext->isDefault()) << c.name;
        }
        EXPECT_EQ(back, c.back) << c.name;
    }
}

TEST_P(BusDevWizardTest, FinishAddsTheUsersRowOnceThenChangesOnlyIt)
{
    // Another user's row is there first, so a write that forgot the user id would show up in the
    // last check.
    db().Execute("INSERT INTO busdev (userid, Contacts) VALUES (?, 5)", {Bobs});
    {
        frmBusDev& w = open();
        goTo(5);
        click(w.optAccess[1]);
        click(w.cmdFinish);
        EXPECT_EQ(w.result(), QDialog::Accepted);
    }
    EXPECT_EQ(rows(Mine), 1);
    EXPECT_EQ(column(Mine, "Contacts"), 30);
    EXPECT_EQ(column(Mine, "billdays"), 0);
    EXPECT_EQ(column(Mine, "Style"), 1);
    EXPECT_TRUE(m_settings.stored);
    EXPECT_EQ(m_settings.Style, 1);

    frmBusDev& again = open();
    EXPECT_TRUE(again.optAccess[1]->isChecked());
    goTo(1);
    typeInto(again.txtContact, "12");
    goTo(5);
    click(again.cmdFinish);
    EXPECT_EQ(rows(Mine), 1);
    EXPECT_EQ(column(Mine, "Contacts"), 12);
    EXPECT_EQ(m_settings.Contacts, 12);
    EXPECT_EQ(column(Bobs, "Contacts"), 5) << "another user's row is left alone";
}

TEST_P(BusDevWizardTest, CancelWritesNothing)
{
    frmBusDev& w = open();
    goTo(1);
    typeInto(w.txtContact, "12");
    click(w.chkProject);
    goTo(5);
    click(w.optAccess[1]);
    click(w.cmdCancel);
    EXPECT_EQ(w.result(), QDialog::Rejected);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM busdev").toInt(), 0);
    // 30 and 0 are the values the wizard opened with; edits reach the shared settings through
    // Finish, not while the user types or clicks.
    EXPECT_EQ(m_settings.Contacts, 30);
    EXPECT_EQ(m_settings.Projects, 30);
    EXPECT_EQ(m_settings.Style, 0);
    EXPECT_FALSE(m_settings.stored);
}

TEST_P(BusDevWizardTest, FinishRefusesWhatCannotBeStoredNamingAndFocusingTheBox)
{
    struct Case {
        const char* name;
        // A pointer to member lets the table name a box before any wizard exists; it is applied to
        // the new wizard of each case.
        vText* frmBusDev::*box;
        int page;
        QString typed;
        QString message;
    };
    const QString days = QStringLiteral(": the days must be a whole number from 0 to 36,500.");
    const Case cases[] = {
        {"letters", &frmBusDev::txtContact, 1, "abc", "Contact" + days},
        {"negative", &frmBusDev::txtTrade, 3, "-5", "Trade" + days},
        {"beyond a hundred years", &frmBusDev::txtList, 4, "40000", "List" + days},
        {"a count beyond what is stored", &frmBusDev::txtCharge, 2, "99999999", "Charge" + days},
        {"an empty box", &frmBusDev::txtEmailed, 4, "", "E-mailed a list" + days},
        {"a negative amount", &frmBusDev::txtBillingAmount, 2, "-1",
         "Added Billable Charges Totaling Less Than: the amount must be 0 or more."},
    };
    for (const Case& c : cases) {
        m_messages.clear();
        frmBusDev& w = open();
        goTo(c.page);
        // The amount box is disabled until billing is checked, while the day boxes used here are
        // enabled from the start.
        if (c.box == &frmBusDev::txtBillingAmount)
            click(w.chkBilling);
        vText* box = w.*c.box;
        typeInto(box, c.typed);
        // Finish is pressed from the last page, so the page check below proves that the wizard
        // went back to the faulty box by itself.
        goTo(5);
        click(w.cmdFinish);
        EXPECT_EQ(m_messages.texts(), QStringList{c.message}) << c.name;
        EXPECT_TRUE(w.isVisible()) << c.name << ": the wizard stays open";
        EXPECT_EQ(w.page(), c.page) << c.name << ": the box's page is shown";
        QWidget* focus = QApplication::focusWidget();
        // vText wraps a QLineEdit that can hold the focus itself, so the focus may be on the box
        // or on a child of it.
        EXPECT_TRUE(focus && (focus == box || box->isAncestorOf(focus))) << c.name << ": the box has the focus";
        EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM busdev").toInt(), 0) << c.name << ": nothing is written";
        EXPECT_FALSE(m_settings.stored) << c.name;
    }
}

TEST_P(BusDevWizardTest, TheHomeMenuOpensTheWizardAndTheListThenShowsTheSection)
{
    activities::TasksServices tasks{db(), m_session, *m_stamps};
    tasks.today = Today;
    HomeServices services{tasks, *m_options};
    services.busDev = &m_settings;
    services.now = [] { return QDateTime(Today, QTime(10, 0)); };
    m_window = std::make_unique<QWidget>();
    auto* home = new Home(std::move(services), m_window.get());
    m_menus = shell::ActionMenus::make(m_window.get());
    home->GoMenu(m_menus);
    home->tbLoad(0, {}, {});
    m_window->show();
    home->tbActivate();

    QAction* item = nullptr;
    for (QAction* a : m_menus.mnActions1->actions())
        if (a->data().toString() == "BusDev")
            item = a;
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), "Bu&siness Development...");
    EXPECT_TRUE(item->isVisible());
    const auto listed = [home] {
        QStringList out;
        for (const TodayRow& row : home->model()->rows())
            out << row.text;
        return out;
    };
    EXPECT_FALSE(listed().contains(BusDevHeading)) << "no settings, never opened";

    bool finished = false;
    // tbClick() below does not return until the modal wizard closes, so the clicks are queued
    // beforehand and run inside the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto* w = qobject_cast<frmBusDev*>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        while (w->cmdNext->isEnabled())
            QTest::mouseClick(w->cmdNext, Qt::LeftButton);
        QTest::mouseClick(w->cmdFinish, Qt::LeftButton);
        finished = !w->isVisible();
    });
    // The child window forwards a chosen item's key to the view.
    home->tbClick(item->data().toString());
    EXPECT_TRUE(finished);
    EXPECT_EQ(rows(Mine), 1);
    // The list is read again without reactivating the page: the command itself has to bring in the
    // section. The 30 in the alert is the contact line's untouched default.
    const QStringList after = listed();
    EXPECT_TRUE(after.contains(BusDevHeading)) << after.join(" | ").toStdString();
    EXPECT_TRUE(after.contains("Over 30 days since last new contact created.")) << after.join(" | ").toStdString();
}

TEST_P(BusDevWizardTest, WithoutThePlannerRightTheMenuStillOffersTheWizard)
{
    withoutRights({rightIndex(Right::PlannerAndScheduling)});
    activities::TasksServices tasks{db(), m_session, *m_stamps};
    HomeServices services{tasks, *m_options};
    services.busDev = &m_settings;
    m_window = std::make_unique<QWidget>();
    auto* home = new Home(std::move(services), m_window.get());
    m_menus = shell::ActionMenus::make(m_window.get());
    home->GoMenu(m_menus);
    EXPECT_EQ(m_menus.mnActions1->title(), "&Business Development");
    EXPECT_TRUE(m_menus.mnActions1->menuAction()->isVisible());
    QStringList keys;
    // Hidden actions and separators are passed over, leaving only what the user can choose.
    for (QAction* a : m_menus.mnActions1->actions())
        if (a->isVisible() && !a->isSeparator())
            keys << a->data().toString();
    EXPECT_EQ(keys, QStringList{"BusDev"});

    // A home page without the session's settings offers no wizard.
    HomeServices bare{tasks, *m_options};
    auto* other = new Home(std::move(bare), m_window.get());
    // The second page fills a menu set of its own, so the wizard's item in m_menus cannot be
    // mistaken for one of its items.
    shell::ActionMenus menus = shell::ActionMenus::make(m_window.get());
    other->GoMenu(menus);
    // Hidden actions are checked as well: the item must be missing, not just invisible.
    for (QAction* a : menus.mnActions1->actions())
        EXPECT_NE(a->data().toString(), "BusDev");
    EXPECT_FALSE(menus.mnActions1->menuAction()->isVisible());
}

TAVRELL_BOTH_ENGINES(BusDevWizardTest);
