#pragma once

namespace tavrell::shell {
class ProgramContext;
}

namespace tavrell::billing {

/// Wires billing into the program: the Tools commands "BillingCodes" and
/// "Budgets" open the lists of billing codes and of budgets on the
/// logged-on user's own (the menu offers them with the rights to modify
/// them; the writes check those rights again).
void installBilling(shell::ProgramContext& program);

} // namespace tavrell::billing
