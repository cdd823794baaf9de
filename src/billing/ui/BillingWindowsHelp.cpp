/*
 * Registers the billing windows with the program's help topics, keyed by window class, so that
 * help can be found from a window or from its context ids. Windows whose header names a context id
 * are added with it; the charge and bill editors bring a title and a help page as well.
 */
#include "billing/ui/BillingWindowsHelp.h"

#include "billing/ui/frmBillList.h"
#include "billing/ui/frmBillingCodes.h"
#include "billing/ui/frmBudget.h"
#include "billing/ui/frmEditCost.h"
#include "billing/ui/frmInvoice.h"
#include "billing/ui/frmPayment.h"
#include "shell/HelpTopics.h"

#include <QUrl>

namespace tavrell::billing {

namespace {

// Help context ids of the windows that name none on themselves.
constexpr int ChargeHelpContext = 1081;
constexpr int BillHelpContext = 1082;

} // namespace

void addBillingWindowsHelp()
{
    shell::HelpTopics& help = shell::HelpTopics::instance();
    help.addWindow(frmBillingCodes::staticMetaObject, {BillingCodesHelpContext});
    // The same window class serves two lists, billing codes and budgets, so it is registered under
    // both context ids.
    help.addWindow(frmBillList::staticMetaObject, {BillingCodesHelpContext, BudgetsHelpContext});
    help.addWindow(frmBudget::staticMetaObject, {BudgetsHelpContext});
    help.addWindow(frmPayment::staticMetaObject, {PaymentHelpContext, RetainerHelpContext});
    help.addWindowPage(frmEditCost::staticMetaObject,
                       {QStringLiteral("A charge"),
                        QUrl(QStringLiteral("qrc:/help/charges-and-bills.html#charge")), {ChargeHelpContext}});
    help.addWindowPage(frmInvoice::staticMetaObject,
                       {QStringLiteral("A bill"),
                        QUrl(QStringLiteral("qrc:/help/charges-and-bills.html#bill")), {BillHelpContext}});
}

} // namespace tavrell::billing
