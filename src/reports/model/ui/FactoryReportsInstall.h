#pragma once

namespace tavrell::shell {
class ProgramContext;
}
namespace tavrell::reports {

/// Gives every office the factory reports: a new office the whole set and its
/// factory copies in the transaction that creates it, an office made with an
/// older set the reports it lacks among its factory copies at logon
/// (`writeFactoryReports`).
void installFactoryReports(shell::ProgramContext& program);

} // namespace tavrell::reports
