/*
 * Turns a missing right, or rows that belong to other billing accounts, into a BillingRefusal with
 * text for the user. The require functions each pair a Right with its label and share one helper,
 * which returns quietly when the right is held. Throwing is the only way these checks stop a
 * write, so they have to run before it changes anything.
 */
#include "billing/BillingRights.h"

#include "billing/BillingRefusal.h"
#include "foundation/Kinds.h"
#include "shell/FindSearch.h"
#include "shell/RecordAccess.h"
#include "foundation/Rights.h"

#include <QSet>
#include <QStringList>

namespace tavrell::billing {

namespace {

// `name` is shown to the user as it stands and read as Latin-1, so the labels should stay plain
// ASCII.
void requireBillingRight(const shell::RecordAccess& access, Right right, const char* name)
{
    if (!access.hasRight(right))
        throw BillingRefusal(QStringLiteral("You do not have the proper access for requested operation (%1).")
                                 .arg(QLatin1String(name)));
}

} // namespace

void requireInvoiceRight(const shell::RecordAccess& access)
{
    requireBillingRight(access, Right::ModifyInvoicesAndTransactions, "Modify Invoices and Transactions");
}

void requireRetainerRight(const shell::RecordAccess& access)
{
    requireBillingRight(access, Right::ModifyRetainerTransactions, "Modify Retainer Transactions");
}

void requireChargeRight(const shell::RecordAccess& access)
{
    requireBillingRight(access, Right::ModifyChargesWIP, "Modify Charges/WIP");
}

void requireAccountCreateRight(const shell::RecordAccess& access)
{
    requireBillingRight(access, Right::CreateDeleteBillingAccounts, "Create/Delete Billing Accounts");
}

void requireAccountNumberRight(const shell::RecordAccess& access)
{
    requireBillingRight(access, Right::ModifyBillingAccountNameNumber, "Modify Billing Account Name/Number");
}

void requireAccountGeneralRight(const shell::RecordAccess& access)
{
    requireBillingRight(access, Right::ModifyGeneralBillingAccountInformation, "Modify General Billing Account Information");
}

void refuseRowsOfOtherAccounts(DBase& db, const shell::RecordAccess& access,
                               const QList<std::pair<QString, int>>& rows, const QString& lead,
                               const QString& hiddenOne, const QString& hiddenMany, const QString& ending)
{
    // Only an empty list lets the caller go on; any row ends in an exception.
    if (rows.isEmpty())
        return;
    QList<int> accounts;
    for (const auto& row : rows)
        accounts << row.second;
    const QSet<int> seen = shell::FindSearch::availableRecords(db, access, RecordKind::BillingAccount, accounts);
    QStringList names;
    int hidden = 0;
    for (const auto& [name, account] : rows) {
        if (seen.contains(account))
            names << name;
        else
            ++hidden;
    }
    // `hiddenOne` is a whole phrase, while `hiddenMany` follows a number. One visible row "Bill 5"
    // and two hidden ones give "Bill 5; 2 " and then `hiddenMany`, between `lead` and `ending`.
    if (hidden > 0)
        names << (hidden == 1 ? hiddenOne : QStringLiteral("%1 ").arg(hidden) + hiddenMany);
    throw BillingRefusal(lead + names.join(QStringLiteral("; ")) + ending);
}

} // namespace tavrell::billing
