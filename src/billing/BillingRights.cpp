#include "billing/BillingRights.h"

#include "billing/BillingRefusal.h"
#include "shell/RecordAccess.h"
#include "shell/ShellRights.h"

namespace tavrell::billing {

namespace {

void requireBillingRight(const shell::RecordAccess& access, int right, const char* name)
{
    if (!access.hasRight(right))
        throw BillingRefusal(QStringLiteral("You do not have the proper access for requested operation (%1).")
                                 .arg(QLatin1String(name)));
}

} // namespace

void requireInvoiceRight(const shell::RecordAccess& access)
{
    requireBillingRight(access, shell::ShellRights::ModifyInvoices, "Modify Invoices and Transactions");
}

void requireRetainerRight(const shell::RecordAccess& access)
{
    requireBillingRight(access, shell::ShellRights::ModifyRetainer, "Modify Retainer Transactions");
}

void requireChargeRight(const shell::RecordAccess& access)
{
    requireBillingRight(access, shell::ShellRights::ModifyCharges, "Modify Charges/WIP");
}

void requireAccountCreateRight(const shell::RecordAccess& access)
{
    requireBillingRight(access, BillingAccountRights::CreateDelete, "Create/Delete Billing Accounts");
}

void requireAccountNumberRight(const shell::RecordAccess& access)
{
    requireBillingRight(access, BillingAccountRights::Number, "Modify Billing Account Name/Number");
}

void requireAccountGeneralRight(const shell::RecordAccess& access)
{
    requireBillingRight(access, BillingAccountRights::General, "Modify General Billing Account Information");
}

} // namespace tavrell::billing
