#pragma once

#include <functional>

class QWidget;

namespace tavrell {
class ChoiceCache;
}

namespace tavrell::reports {

/// "Select Investment Objective": the choice a model report asks before it
/// runs, over the entries of the "invobj" code list as a fixed list, with
/// `defaultCode` preselected when the list holds it (-1: none). Returns the
/// chosen objective's code, or -1 when the user cancels.
int SelectInvestmentObjective(ChoiceCache& choices, int defaultCode, QWidget* parent);

/// The picker `SelectInvestmentObjective` opens in place of its plain
/// choice: the program's set-up gives the code-list picker. Unset (empty),
/// the plain choice stands.
void setInvestmentObjectivePicker(std::function<int(ChoiceCache& choices, int defaultCode, QWidget* parent)> picker);

} // namespace tavrell::reports
