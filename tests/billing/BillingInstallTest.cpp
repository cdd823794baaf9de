/*
 * Checks what installBilling hooks into the program: the billing view, four tools commands, the
 * grid editor for charges and the charge entry used by activities. The tests run the commands by
 * key through the shell's registry, as the program would, and look at the dialogs and the rows
 * they leave. A handler for the dialog has to be set with whenModal before the command is run,
 * because the checks after the run count on the dialog being closed by then. The registries
 * outlive a single test, so the fixture takes its entries out again.
 */
#include "BillingWindowTestSupport.h"
#include "billing/ui/Billing.h"
#include "billing/ui/BillingInstall.h"
#include "billing/PaymentStore.h"
#include "billing/ui/frmPayment.h"
#include "billing/ui/frmEditCost.h"
#include "activities/ui/ActivityCharges.h"
#include "controls/ui/GridEditors.h"
#include "controls/ui/LUText.h"
#include "controls/ui/vText.h"
#include "foundation/ChangeStamps.h"
#include "foundation/Options.h"
#include "shell/HelpTopics.h"
#include "shell/RecordAccess.h"
#include "shell/ui/HelpWindow.h"
#include "shell/ToolsCommands.h"
#include "shell/ui/ProgramContext.h"
#include "shell/ui/ViewRegistry.h"
#include "shell/ui/frmMain.h"

#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace tavrell;
using namespace tavrell::billing;
using namespace tavrell::test;

namespace {

class BillingInstallTest : public BillingWindowTest {
protected:
    void SetUp() override
    {
        BillingWindowTest::SetUp();
        // Leaving the base SetUp early does not stop this one, so a skip or fatal failure has to
        // be asked for. GoogleTest still calls TearDown afterwards, where resetting the empty
        // pointers does nothing.
        if (IsSkipped() || HasFatalFailure())
            return;
        shell::setRecordAccess(&access);
        // Built in order of dependence: the main window takes the options, the program context
        // takes the window, and installBilling needs the finished context.
        options = std::make_unique<OptionsStore>(db());
        main = std::make_unique<shell::frmMain>(db(), *options);
        program = std::make_unique<shell::ProgramContext>(db(), *main);
        installBilling(*program);
    }
    void TearDown() override
    {
        // The registered entries go first, while the objects they were installed with still exist.
        // Left behind, they could be run by a later test after program and main are gone.
        for (const char* key : {"BillingCodes", "Budgets", "Payment", "NewCharge"})
            shell::ToolsCommands::instance().remove(QString::fromLatin1(key));
        controls::registerGridEditor(QStringLiteral("charges"), {});
        shell::ViewRegistry::instance().remove(ViewKind::Billing);
        activities::setChargeEntry(nullptr);
        // The reverse of the order in SetUp, so nothing is destroyed while a later object still
        // refers to it.
        program.reset();
        main.reset();
        options.reset();
        shell::setRecordAccess(nullptr);
        BillingWindowTest::TearDown();
    }

    // Members are destroyed in reverse order of declaration, so this order also holds if TearDown
    // never resets them.
    std::unique_ptr<OptionsStore> options;
    std::unique_ptr<shell::frmMain> main;
    std::unique_ptr<shell::ProgramContext> program;
};
TAVRELL_BOTH_ENGINES(BillingInstallTest);

TEST_P(BillingInstallTest, TheBillingAccountViewIsRegistered)
{
    // File, the left toolbar and the dispatcher offer an area only with a view.
    EXPECT_TRUE(shell::ViewRegistry::instance().has(ViewKind::Billing));
}

TEST_P(BillingInstallTest, ToolsCommandsOpenTheUsersCodesAndBudgets)
{
    // One code for employee 5 and one for employee 6. The list must open with only the first,
    // which shows that the command filters by the user.
    billingCode("ANNS", ChargeType::Hour, 5);
    billingCode("BOBS", ChargeType::Hour, 6);
    Budget mine;
    mine.kind = BudgetKind::Employee;
    mine.parentId = 5;
    SaveBudget(db(), access, mine);

    struct Case { const char* key; QString title; QString kind; QString firstCell; };
    const Case cases[] = {
        {"BillingCodes", "Billing Codes", "Product & Service Codes", "ANNS"},
        {"Budgets", "Budgets", "Employee Budgets", "Employee"},
    };
    for (const Case& c : cases) {
        // The checks inside the handler run only if the dialog opens. Without this flag a command
        // that opened nothing would pass unnoticed.
        bool shown = false;
        whenModal<frmBillList>([&](frmBillList* l) {
            shown = true;
            EXPECT_EQ(l->windowTitle(), c.title) << c.key;
            EXPECT_EQ(l->cmbTypeFilter->currentText(), c.kind) << c.key;
            EXPECT_EQ(l->lblAccount->text(), "Employee") << c.key;
            EXPECT_EQ(l->txtAccount->cmbField()->currentText(), "Ann Adviser") << c.key << ": the user's own";
            EXPECT_EQ(l->lst->topLevelItemCount(), 1) << c.key;
            // A failed EXPECT does not stop the handler, and topLevelItem(0) is null for an empty
            // list.
            if (l->lst->topLevelItemCount() > 0) {
                EXPECT_EQ(l->lst->topLevelItem(0)->text(0), c.firstCell) << c.key;
            }
            EXPECT_EQ(l->parentWidget(), main.get()) << c.key;
            // The click closes the dialog, which lets the run of the command return.
            QTest::mouseClick(l->cmdOK, Qt::LeftButton);
        });
        EXPECT_TRUE(shell::ToolsCommands::instance().run(QString::fromLatin1(c.key), main.get())) << c.key;
        EXPECT_TRUE(shown) << c.key;
    }
}

TEST_P(BillingInstallTest, ToolsPaymentRecordsANewPayment)
{
    access.rights << rightIndex(Right::ModifyInvoicesAndTransactions);
    const int acc = account();
    // Taken before the payment, so that the comparison at the end shows a change made by this
    // command.
    const QVariant stamp = sessionChangeStamps().GetDataChanged(ChangeKind::Billing);
    bool shown = false;
    whenModal<frmPayment>([&](frmPayment* d) {
        shown = true;
        EXPECT_EQ(d->windowTitle(), QStringLiteral("New Payment/Adjustment"));
        EXPECT_EQ(d->cmbType->currentText(), QStringLiteral("Payment"));
        EXPECT_EQ(d->txtMemo->toPlainText(), QStringLiteral("Thank You"));
        EXPECT_EQ(d->txtDate->text().toDateTime().date(), QDate::currentDate()) << "dated today";
        d->txtAccount1->setId(acc);
        // The signal is emitted by hand so that whatever the dialog connects to it runs, as after
        // a choice made by the user.
        emit d->txtAccount1->Changed(acc);
        type(d->txtAmount->findChild<QLineEdit*>(), QStringLiteral("25"));
        QTest::mouseClick(d->btnOkay, Qt::LeftButton);
    });
    EXPECT_TRUE(shell::ToolsCommands::instance().run(QStringLiteral("Payment"), main.get()));
    EXPECT_TRUE(shown);
    EXPECT_EQ(count("invoice", "accid = ? AND type = ?", {acc, int(InvoiceType::Payment)}), 1);
    // The amount is typed as a positive 25, and the payment type makes it lower the balance from 0
    // to -25.
    EXPECT_EQ(BillingTest::column("files", "balance", acc), money("-25"));
    EXPECT_NE(sessionChangeStamps().GetDataChanged(ChangeKind::Billing), stamp) << "the billing change is stamped";

    // The second run is cancelled. The count that follows covers the whole table, so a row of
    // another type or account would be noticed too.
    whenModal<frmPayment>([&](frmPayment* d) { QTest::mouseClick(d->btnCancel, Qt::LeftButton); });
    EXPECT_TRUE(shell::ToolsCommands::instance().run(QStringLiteral("Payment"), main.get()));
    EXPECT_EQ(count("invoice"), 1) << "a cancelled payment leaves nothing";
}

TEST_P(BillingInstallTest, ToolsNewChargeOpensTheChargeEditorOnANewCharge)
{
    access.rights << rightIndex(Right::ModifyChargesWIP);
    const int acc = account();
    QString title;
    // Starts at -1 so that the 0 expected later can only come from an opened dialog.
    int shownAccount = -1;
    whenModal<frmEditCost>([&](frmEditCost* d) {
        title = d->windowTitle();
        // Read before setId overwrites it: a new charge opens with no account chosen.
        shownAccount = d->txtAccount->id();
        d->txtAccount->setId(acc);
        // No total is typed. The editor works it out as 2 x 60 = 120, the figure looked for in the
        // saved row.
        type(d->txtQuantity->field(), QStringLiteral("2"));
        type(d->txtRate->field(), QStringLiteral("60"));
        QTest::mouseClick(d->cmdSaveandClose, Qt::LeftButton);
    });
    EXPECT_TRUE(shell::ToolsCommands::instance().run(QStringLiteral("NewCharge"), main.get()));
    EXPECT_EQ(title, QStringLiteral("New Charge"));
    EXPECT_EQ(shownAccount, 0);
    EXPECT_EQ(count("charges", "accid = ? AND total = ?", {acc, bound(money("120"))}), 1);
    // The editor is held under the name of the grid, and its conversion to bool tells whether one
    // is registered.
    EXPECT_TRUE(bool(controls::gridEditor(QStringLiteral("charges")))) << "the pending charges grid edits charges";
    EXPECT_TRUE(activities::hasChargeEntry()) << "Bill Time and the timer's Charge open it";

    whenModal<frmEditCost>([&](frmEditCost* d) { QTest::mouseClick(d->cmdCancel, Qt::LeftButton); });
    EXPECT_TRUE(shell::ToolsCommands::instance().run(QStringLiteral("NewCharge"), main.get()));
    EXPECT_EQ(count("charges"), 1) << "a closed editor adds nothing";
}

TEST_P(BillingInstallTest, F1OnTheWindowsOpensTheirHelpPages)
{
    struct Case { const char* name; int context; const char* page; const char* heading; };
    // Payments and the retainer have contexts of their own but lead to the same page.
    const Case cases[] = {
        {"billing accounts", BillingAccountHelpContext, "qrc:/help/billing-accounts.html", "<h1>Billing accounts</h1>"},
        {"billing codes", BillingCodesHelpContext, "qrc:/help/billing-codes.html", "<h1>Billing codes</h1>"},
        {"budgets", BudgetsHelpContext, "qrc:/help/budgets.html", "<h1>Budgets</h1>"},
        {"payments", PaymentHelpContext, "qrc:/help/payments.html", "<h1>Payments and adjustments</h1>"},
        {"retainer", RetainerHelpContext, "qrc:/help/payments.html", "<h1>Payments and adjustments</h1>"},
    };
    for (const Case& c : cases) {
        const QUrl page = shell::HelpTopics::instance().pageFor(c.context);
        EXPECT_EQ(page.toString(), QString::fromLatin1(c.page)) << c.name;
        // QFile wants a resource name and not a URL: qrc:/help/budgets.html has the path
        // /help/budgets.html, and the colon in front makes it :/help/budgets.html.
        QFile file(u':' + page.path());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.name;
        EXPECT_TRUE(file.readAll().contains(c.heading)) << c.name;
    }
    frmBillList& l = open(BillListRequest::budgets(BudgetFilter::Show::All, 0));
    // The focus is on the list inside the window, so the context asked for is that of a child and
    // must still come out as the window's.
    l.lst->setFocus();
    EXPECT_EQ(shell::activeHelpContext(l.lst), BudgetsHelpContext);
}

} // namespace
