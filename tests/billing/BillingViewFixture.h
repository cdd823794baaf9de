/*
 * Puts a real Billing view on a test database, with the services around it replaced by recorders
 * and preset answers. SetUp creates the stores, adds two retainer books and calls makeView, which
 * builds the view from the fixture's current members. Tests then drive the view by clicks and
 * typing through the helpers, and compare the widgets, the recorded calls and the stored rows. A
 * test that changes what the view is built from has to call makeView again.
 */
#pragma once

#include "billing/BillSave.h"
#include "controls/UDFMaster.h"
#include "foundation/Options.h"
#include "foundation/Session.h"
#include "billing/BillSetup.h"
#include "billing/BillingAccountStore.h"
#include "billing/BillingRefusal.h"
#include "billing/BillingRights.h"
#include "billing/ui/Billing.h"
#include "billing/ui/BillingFields.h"
#include "billing/ui/Invoice.h"
#include "controls/ui/LUText.h"
#include "controls/ui/genGrid.h"
#include "controls/ui/vText.h"
#include "foundation/ChangeStamps.h"
#include "foundation/CodeLists.h"
#include "foundation/RecSet.h"
#include "foundation/ui/FlexGrid.h"
#include "shell/ChangeCheck.h"
#include "shell/FindSearch.h"
#include "shell/RecentLists.h"
#include "foundation/Rights.h"
#include "shell/ui/WindowDispatcher.h"
#include "support/WidgetFixture.h"

#include "BillingWindowTestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

namespace tavrell::test {

using namespace tavrell::billing;


// The rights of the view's user in these tests unless a test takes some away.
const QList<int> ViewRights{rightIndex(Right::CreateDeleteBillingAccounts), rightIndex(Right::ModifyBillingAccountNameNumber), rightIndex(Right::ModifyGeneralBillingAccountInformation),
                            rightIndex(Right::ModifyChargesWIP), rightIndex(Right::ModifyInvoicesAndTransactions),
                            rightIndex(Right::ModifyRetainerTransactions), rightIndex(Right::ModifySetupConfiguration)};

class BillingViewFixture : public BillingWindowTest {
protected:
    void SetUp() override
    {
        BillingWindowTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it is
        // checked here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        for (int right : ViewRights)
            access.rights << right;
        stamps = std::make_unique<ChangeStamps>(db());
        options = std::make_unique<OptionsStore>(db());
        master = std::make_unique<controls::UDFMaster>(db(), *options, [] { return 5; });
        choices = std::make_unique<ChoiceCache>(db());
        // Asks `access` at each call, so a right removed later in a test counts without a new
        // cache.
        choices->setRightsCheck([this](Right right) { return access.hasRight(right); });
        // Codes 4 and 7 are what an account's type column holds for these books. They are inserted
        // before the first view is made.
        for (const auto& [text, code] : {std::pair{"Main Book", 4}, std::pair{"Trust Book", 7}})
            db().Execute("INSERT INTO choices (tag, Descrpn, idx, Map) VALUES ('fundsbooks', ?, ?, 0)",
                         {QString::fromLatin1(text), code});
        makeView();
    }
    void TearDown() override
    {
        // The view goes first, while everything its callbacks write to still exists. Members
        // declared after it, such as `refused` and `opened`, would otherwise be destroyed before
        // it.
        view.reset();
        BillingWindowTest::TearDown();
    }
    void makeView()
    {
        view.reset();
        BillingServices services{{db(), *stamps, recent, access, session, *choices, *master}};
        // Answers in place of the account picker: a pickResult of 1 chooses pickId, 0 asks for a
        // new account and -1 cancels.
        services.pickAccount = [this](int& id, bool, QWidget*) {
            id = pickId;
            return pickResult;
        };
        services.showNoAccess = [this](Right right) { refused << rightIndex(right); };
        services.openWindow = [this](const shell::OpenRequest& request) { opened << request.goToId; };
        services.editChoices = [this](const QString&, const QString& tag, QWidget*) {
            edited << tag;
            if (editChoices)
                editChoices();
        };
        // Copied at this point, so a runner assigned to billReports later reaches only the next
        // view made.
        services.bills = billReports;
        // Runs last, so a test can replace any of the services set above.
        if (adjustServices)
            adjustServices(services);
        view = std::make_unique<Billing>(std::move(services));
        view->resize(1000, 650);
        ASSERT_TRUE(showActive(view.get()));
        view->tbLoad(0, {}, {});
    }
    void open(int id)
    {
        // Find leaves the previous account shown when the id cannot be loaded, so the id is
        // checked afterwards. A failed ASSERT leaves only this helper, and the test goes on.
        view->Find(id, false, std::nullopt, false, 0);
        ASSERT_EQ(view->AccountId, id);
    }
    /// The strip's index of tab `tab`.
    int tabIndex(BillingTab tab) const { return view->tabBilling->indexOf(view->tabPage(tab)); }
    /// Chooses tab `tab` as the user does, by clicking it.
    void clickTab(BillingTab tab)
    {
        const int index = tabIndex(tab);
        // indexOf gives -1 for a page that is not in the strip, which has no rectangle to click.
        ASSERT_GE(index, 0);
        QTabBar* bar = view->tabBilling->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    }
    void setPercents(const QStringList& percents)
    {
        // The boxes are on the set-up page, which must be shown before they are typed into. A
        // short list leaves the rest empty: {"100"} types "100", "" and "".
        clickTab(BillingTab::Setup);
        for (int i = 0; i < 3; ++i)
            type(view->txtPercentage[i]->findChild<QLineEdit*>(), percents.value(i));
    }
    void pickContact(int contact)
    {
        // As the lookup reports a contact the user chose.
        view->txtContact->setId(contact);
        // The signal is sent by hand because the view acts on it: for a new account that already
        // has a number, this stores the account.
        emit view->txtContact->Changed(contact);
    }
    // Reads the row itself and not the view, so it shows what a save really wrote.
    QVariant stored(const QString& name, int id)
    {
        return db().scalar(QStringLiteral("SELECT %1 FROM files WHERE id = ?").arg(name), {id});
    }
    Currency storedMoney(const QString& name, int id) { return BillingTest::column(QStringLiteral("files"), name, id); }
    /// A click on an option button's own text, as a user clicks it.
    static void clickOption(QRadioButton* option) { QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(8, option->height() / 2)); }
    // Counts the arrangement rows of the account's own; with 0 the account uses the default one,
    // whose accid is 0.
    int ownArrangements(int id) { return count("billsetup", "accid = ?", {id}); }

    std::unique_ptr<ChangeStamps> stamps;
    std::unique_ptr<OptionsStore> options;
    std::unique_ptr<controls::UDFMaster> master;
    Session session;
    std::unique_ptr<ChoiceCache> choices;
    shell::RecentLists recent;
    std::unique_ptr<Billing> view;
    BillReportRunner billReports;
    // The rights the view reported as missing, as indexes in the order reported.
    QList<int> refused;
    QList<int> opened;
    QStringList edited;
    // Runs inside the "Edit Choices..." callback, standing for what the user does in that editor.
    std::function<void()> editChoices;
    /// Lets a test hand the view more of the program before it is made.
    std::function<void(BillingServices&)> adjustServices;
    int pickId = 0;
    int pickResult = -1;
};

} // namespace tavrell::test
