#pragma once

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

} // namespace tavrell::reports
