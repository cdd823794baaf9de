/*
 * Adds the labels from PhoneLabels() to a combo box; null is ignored.
 */
#include "shell/ui/PhoneLabelCombo.h"

#include "shell/SessionDefaults.h"

#include <QComboBox>

namespace tavrell::shell {

void FillPhoneLabelCombo(QComboBox* combo)
{
    if (combo)
        combo->addItems(PhoneLabels());
}

} // namespace tavrell
