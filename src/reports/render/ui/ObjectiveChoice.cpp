/*
 * Asks for an objective code through one process-wide picker that can be replaced at run time, or
 * else through a combo box whose chosen text is turned back into a code by its position in two
 * parallel lists.
 */
#include "reports/render/ui/ObjectiveChoice.h"

#include "foundation/CodeLists.h"

#include <QInputDialog>

namespace tavrell::reports {

namespace {

std::function<int(ChoiceCache&, int, QWidget*)>& objectivePicker()
{
    // Built on the first call, so a picker can be installed even during static initialisation.
    static std::function<int(ChoiceCache&, int, QWidget*)> picker;
    return picker;
}

} // namespace

void setInvestmentObjectivePicker(std::function<int(ChoiceCache& choices, int defaultCode, QWidget* parent)> picker)
{
    objectivePicker() = std::move(picker);
}

int SelectInvestmentObjective(ChoiceCache& choices, int defaultCode, QWidget* parent)
{
    // An installed picker's result goes back unchanged, and the code list is not read here.
    if (objectivePicker())
        return objectivePicker()(choices, defaultCode, parent);
    QStringList texts;
    QList<int> codes;
    int count = 0;
    choices.GetChoiceArrays(QStringLiteral("invobj"), texts, codes, count);
    QInputDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Select Investment Objective"));
    dialog.setLabelText(QStringLiteral("Investment &objective:"));
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setComboBoxItems(texts);
    dialog.setComboBoxEditable(false);
    // A negative default preselects nothing, even if the list held that code.
    if (const qsizetype at = codes.indexOf(defaultCode); defaultCode >= 0 && at >= 0)
        dialog.setTextValue(texts.at(at));
    if (dialog.exec() != QDialog::Accepted)
        return -1;
    // With texts Growth, Income and codes 4, 9, choosing Income finds position 1 and returns 9.
    const qsizetype chosen = texts.indexOf(dialog.textValue());
    return chosen >= 0 ? codes.at(chosen) : -1;
}

} // namespace tavrell::reports
