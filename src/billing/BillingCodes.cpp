/*
 * Turns the stored billing codes into the texts shown for them, and gives the sign with which a
 * retainer row counts. A code is the index into its list, so the order of the texts must follow
 * the enum values: a text inserted in the middle would relabel the stored rows after it. Each list
 * is built on the first call and shared from then on.
 */
#include "billing/BillingCodes.h"

namespace tavrell::billing {

namespace {

QStringList fromLatin1(std::initializer_list<const char*> names)
{
    QStringList out;
    for (const char* n : names)
        out << QString::fromLatin1(n);
    return out;
}

} // namespace

QString FundsTypeName(int type)
{
    static const QStringList names =
        fromLatin1({"Deposit", "Payment to Recv.", "Withdrawal", "Interest", "Serv. Charge", "Opening Balance"});
    // `value` gives an empty text for an index outside the list: 1 gives "Payment to Recv.", 6 or
    // -1 nothing.
    return names.value(type);
}

const QStringList& fundsTypeTexts()
{
    static const QStringList texts = fromLatin1(
        {"Deposit", "Payment to Receivables", "Withdrawal", "Interest", "Service Charge", "Opening Balance"});
    return texts;
}

const QStringList& chargeTypeTexts()
{
    static const QStringList texts = fromLatin1({"Hour", "Flat Rate", "Contingency", "Expense"});
    return texts;
}

const QStringList& billableStatusTexts()
{
    static const QStringList texts = fromLatin1({"Billable", "Do Not Bill", "No Charge"});
    return texts;
}

const QStringList& chargeTaxTypeTexts()
{
    static const QStringList texts = fromLatin1({"Sales Tax", "Other Tax", "No Tax"});
    return texts;
}

const QStringList& billingCycleTexts()
{
    static const QStringList texts = fromLatin1({"Annually", "Semi-Annually", "Quarterly", "Monthly"});
    return texts;
}

const QStringList& budgetKindTexts()
{
    static const QStringList texts = fromLatin1({"Billing Account", "Employee"});
    return texts;
}

const QStringList& incomeAllocationTexts()
{
    static const QStringList texts = fromLatin1(
        {"Allocate Income by Specified Percentages", "Allocate Income by % of Charges Entered"});
    return texts;
}

int retainerSign(FundsType type)
{
    switch (type) {
    case FundsType::Deposit:
    case FundsType::Interest:
    case FundsType::OpeningBalance:
        return +1;
    case FundsType::PaymentToReceivable:
    case FundsType::Withdrawal:
    case FundsType::ServiceCharge:
        return -1;
    }
    // Reached when a number cast from the database matches no enumerator; the 0 makes such a row
    // add nothing to the retainer sum.
    return 0;
}

} // namespace tavrell::billing
