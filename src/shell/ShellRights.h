#pragma once

#include "foundation/Rights.h"

namespace tavrell::shell {

/// The rights the shell asks for, by their index in the rights table; those
/// the rights table itself names are its own (Modify Setup Configuration is
/// only `RightsTable::ModifySetup`).
namespace ShellRights {
inline constexpr int Contacts = RightsTable::Contacts;
inline constexpr int Accounts = 1;
inline constexpr int BillingAccounts = 2;
inline constexpr int Projects = RightsTable::Projects;
inline constexpr int Planner = 4;
inline constexpr int Lists = 5;
inline constexpr int Products = 6;
inline constexpr int Reports = 7;
inline constexpr int ModifyCharges = 39;
inline constexpr int ModifyInvoices = 40;
inline constexpr int ModifyRetainer = 41;
inline constexpr int ModifyBudgets = 42;
inline constexpr int ModifyBillingCodes = 43;
inline constexpr int Posting = 81;  ///< a child of Accounts
inline constexpr int Library = 84;
} // namespace ShellRights

} // namespace tavrell::shell
