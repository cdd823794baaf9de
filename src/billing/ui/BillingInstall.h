#pragma once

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

} // namespace tavrell::billing
