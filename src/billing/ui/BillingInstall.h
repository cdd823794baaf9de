#pragma once

#include <functional>

class QWidget;

namespace tavrell {
class RecSet;
}
namespace tavrell::shell {
class ProgramContext;
}

namespace tavrell::billing {

/// Wires billing into the program: the Tools commands "BillingCodes" and
/// "Budgets" open the lists of billing codes and of budgets on the
/// logged-on user's own (the menu offers them with the rights to modify
/// them; the writes check those rights again). "NewCharge" opens the
/// charge editor on a new charge, which is also the editor of the pending
/// charges grid, of an activity's Bill Time and of the session timer's
/// Charge.
void installBilling(shell::ProgramContext& program);

/// The set-up dialog on a billing account's own arrangement row, which the
/// set-up subsystem installs; without one the billing account view does
/// not offer "Arrangement...".
using ArrangementEditor = std::function<void(RecSet& arrangement, QWidget* owner)>;
void setArrangementEditor(ArrangementEditor editor);
bool hasArrangementEditor();

} // namespace tavrell::billing
