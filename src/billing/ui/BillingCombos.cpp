/*
 * Refills a combo from scratch and stores each entry's type or id as item data, so a choice is
 * read from the data, not the text.
 */
#include "billing/ui/BillingCombos.h"

#include <QComboBox>

namespace tavrell::billing {

void FillInvoiceTypeCombo(QComboBox* combo, bool bills)
{
    combo->clear();
    for (InvoiceType type : invoiceTypeList(bills))
        combo->addItem(InvoiceTypeListText(int(type)), int(type));
    combo->setCurrentIndex(0);
}

QList<BillingCode> FillBillingCodes(QComboBox* combo, DBase& db, const Visibility& visibility,
                                    const BillingCodeFilter& filter)
{
    combo->clear();
    const QList<BillingCode> codes = ReadBillingCodes(db, visibility, filter);
    for (const BillingCode& c : codes)
        combo->addItem(c.code, c.id);
    // The returned list has the order of the items, so the combo's index also indexes it; -1
    // selects nothing.
    combo->setCurrentIndex(codes.isEmpty() ? -1 : 0);
    return codes;
}

} // namespace tavrell::billing
