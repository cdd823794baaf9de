#pragma once

#include "foundation/Currency.h"
#include "performance/BalanceHistoryPeriod.h"

#include <QDate>
#include <vector>

namespace tavrell::performance {

/// What an entry of the significant-flow report says; its code is the value
/// of column `sigflow.transtype`.
enum class SignificantFlowKind : qint32 {
    NetIn = 0,              ///< "Net In": a day whose net flow is 0 or more
    NetOut = 1,             ///< "Net Out": a day whose net flow is below 0
    NoSignificantFlows = 2, ///< "There were no significant flows for this account"
    IncompleteHistory = -1, ///< "Incomplete Account Balance History"
    NoHistory = -2          ///< "No Account Balance History"
};

/// One entry: a day on which an account's external flows exceeded 10 % of
/// its value at the end of the month before, or the one entry of an account
/// that says why it has none.
struct SignificantFlow {
    qint32 accountIndex = 0; ///< the account's position among the engine's loaded accounts
    qint32 accountId = 0;
    SignificantFlowKind kind = SignificantFlowKind::NoSignificantFlows;
    QDate day;            ///< the day of the flow; null for an account's only entry
    Currency amount;      ///< the absolute value of the day's net flow
    Currency threshold;   ///< a tenth of the prior value, to the ten-thousandth
    Currency priorValue;  ///< market value plus cash at the month end before
    QDate valuationDate;  ///< that month end; null for an account's only entry
};

/// What one significant-flow selection answers: beside the period and the
/// messages, the entries account by account in the engine's order, each
/// account's days in date order; none when no history row was found or the
/// run failed.
struct SignificantFlowRun : BalanceHistoryRun {
    std::vector<SignificantFlow> flows;
};

/// The significant flows of the accounts the engine's light set-up
/// (`GetPortDataQVH`) loaded, over the period of PrepareBalanceHistoryPeriod.
///
/// Each month of an account's saved history (series `balType`) that directly
/// follows the month before it in the history, whose prior month-end value is
/// not 0, and whose contributions or withdrawals exceed a tenth of that value,
/// is scanned: the external-flow transactions (deliveries in and out, to and
/// from the client, short deliveries, funds in and out) from the prior month
/// end through its own, both days included, are netted day by day (fees lower
/// an inflow and deepen an outflow), and each day whose net exceeds the
/// threshold becomes an entry. An account with a missing month (years
/// counted) gets one entry `IncompleteHistory` instead, one without rows
/// `NoHistory`, one with neither a gap nor a day `NoSignificantFlows`.
///
/// The history and the transactions are each read once for all accounts, in
/// account and date order; the engine is not changed. Without loaded
/// accounts: no entry and no message. Errors come back in the messages as "An
/// error has occurred in nFirstSignificantFlow." with the reason.
SignificantFlowRun nFirstSignificantFlow(const positions::GetPortData& engine, DBase& db, qint32 balType);

/// Writes one row of report table `sigflow` per entry of `run` into `rc`:
/// the contact and account columns through `records`, then every column
/// whose field name is one of the six `sigflow` names (exactly, with case,
/// whatever the table alias): dates as dates (the zero date for an account's
/// only entry), `transtype` as its code, the amounts exact. `paramStart` and
/// `paramEnd` get the run's month ends first. Throws what `records` and `rc`
/// throw; the rows written before stay.
void AssignSignificantFlowData(catalog::RptContainer& rc, const SignificantFlowRun& run,
                               const positions::GetPortData& engine, positions::ReportRecordColumns& records,
                               QDate& paramStart, QDate& paramEnd);

} // namespace tavrell::performance
