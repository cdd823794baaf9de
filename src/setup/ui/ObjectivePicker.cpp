/*
 * Lets the user pick one investment objective from the "invobj" code list and turns a cancelled
 * window or a missing selection into the single answer -1.
 */
#include "setup/ui/ObjectivePicker.h"

#include "shell/ui/frmChoices.h"

namespace tavrell::setup {

int SelectInvestmentObjective(DBase& db, ChoiceCache& choices, int defaultCode, QWidget* parent)
{
    shell::frmChoices picker(db, choices, parent);
    if (defaultCode != -1)
        picker.DefaultIndex = defaultCode;
    picker.ShowForm(QStringLiteral("Select Investment Objective"), QStringLiteral("invobj"), true);
    if (!picker.bOKd)
        return -1;
    return picker.selectedCode().value_or(-1);
}

} // namespace tavrell::setup
