#pragma once

class QWidget;

namespace tavrell {
class ChoiceCache;
class DBase;
} // namespace tavrell

namespace tavrell::setup {

/// "Select Investment Objective": the code-list window in picker mode over
/// the investment objectives, with the entry of `defaultCode` selected
/// (-1, or a code no entry has: the first). Returns the chosen entry's code,
/// or -1 when the user cancelled or the list is empty.
int SelectInvestmentObjective(DBase& db, ChoiceCache& choices, int defaultCode, QWidget* parent);

} // namespace tavrell::setup
