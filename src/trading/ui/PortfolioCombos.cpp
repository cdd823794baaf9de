/*
 * Fills combo boxes from the code lists of PortfolioCodes; nothing is cleared first, so filling
 * the same box twice doubles its entries. Only the transaction types carry their code as item
 * data.
 */
#include "trading/ui/PortfolioCombos.h"

#include "trading/PortfolioCodes.h"

#include <QComboBox>

namespace tavrell::trading {

void FillTransTypeCombo(QComboBox* combo)
{
    for (const ChoiceItem& item : transTypePostingItems())
        combo->addItem(item.text, item.itemData);
    combo->setCurrentIndex(0);
}

void FillSecurityTypeCombo(QComboBox* combo)
{
    combo->addItems(securityTypeNames());
    combo->setCurrentIndex(0);
}

void FillRiskCatCombo(QComboBox* combo)
{
    combo->addItems(riskCategoryLetters());
    combo->setCurrentIndex(0);
}

} // namespace tavrell::trading
