/*
 * Answers questions about stored invoice type codes: their texts, their effect on a receivable and
 * their places in selection lists. The text and sign lookups share one bounds-checked table, while
 * the bill test and the two lists name their types separately, so a new type has to be entered in
 * each place that concerns it.
 */
#include "foundation/InvoiceType.h"

namespace tavrell {

namespace {

struct TypeTexts {
    const char* shortName;
    const char* listText;
    int receivable;
};

// Indexed by the stored code.
constexpr TypeTexts texts[] = {
    {"Invoice", "Invoice", +1},
    {"Payment", "Payment", -1},
    {"Payment from Retainer", "Payment from Retainer", -1},
    {"Estimate", "Estimate", 0},
    {"Time Sheet", "Time Sheet", 0},
    {"Adj-Credit", "Adjustment - Credit", -1},
    {"Adj-Debit", "Adjustment - Debit", +1},
    {"Sale", "Sale/Immediate Pay", 0},
    {"Refund", "Refund", -1},
    {"Finance Charge", "Finance Charge", +1},
    {"Opening Balance", "Opening Balance", +1},
};
constexpr int typeCount = int(sizeof texts / sizeof texts[0]);

// Null outside the table, so -1 and 11 both make the callers fall back to an empty text or 0.
const TypeTexts* find(int type)
{
    return type >= 0 && type < typeCount ? &texts[type] : nullptr;
}

} // namespace

QString InvoiceTypeName(int type)
{
    const TypeTexts* t = find(type);
    return t ? QString::fromLatin1(t->shortName) : QString();
}

QString InvoiceTypeListText(int type)
{
    const TypeTexts* t = find(type);
    return t ? QString::fromLatin1(t->listText) : QString();
}

int receivableSign(InvoiceType type)
{
    const TypeTexts* t = find(int(type));
    return t ? t->receivable : 0;
}

bool isBillType(InvoiceType type)
{
    return type == InvoiceType::Invoice || type == InvoiceType::Estimate || type == InvoiceType::TimeSheet
        || type == InvoiceType::Sale;
}

const QList<InvoiceType>& invoiceTypeList(bool bills)
{
    using I = InvoiceType;
    static const QList<InvoiceType> billTypes{I::Invoice, I::TimeSheet, I::Sale, I::Estimate};
    static const QList<InvoiceType> transactionTypes{I::Payment,         I::PaymentFromRetainer, I::AdjustmentCredit,
                                                     I::AdjustmentDebit, I::Refund,              I::FinanceCharge,
                                                     I::OpeningBalance};
    return bills ? billTypes : transactionTypes;
}

int MapInvoiceType(int type, bool bills)
{
    // The enum has a fixed underlying type, so casting an unknown code is valid and it is just not
    // found. With bills true, 4 gives 1; 1 (Payment) is absent and gives 0, the same answer as
    // Invoice.
    const qsizetype at = invoiceTypeList(bills).indexOf(InvoiceType(type));
    return at < 0 ? 0 : int(at);
}

} // namespace tavrell
