#pragma once

#include "foundation/Currency.h"
#include "performance/HistoryReportRows.h"

#include <QDate>
#include <QList>
#include <vector>

namespace tavrell {
class DBase;
}

namespace tavrell::catalog {
class RptContainer;
}

namespace tavrell::positions {
class GetPortData;
class ReportRecordColumns;
}

namespace tavrell::performance {

/// How one account's cash moved between two month ends: the cash of the
/// saved history (`BalType` Cash: cash balance plus market value) at both
/// ends and the flows of the transactions between them.
struct CashFlowSummary {
    qint32 accountIndex = 0; ///< the account's position among the engine's loaded accounts
    qint32 accountId = 0;
    Currency accountMarketValue; ///< the loaded account's, for its account columns
    Currency beginningCash;      ///< 0 when the history has no row
    Currency deposits;           ///< Funds In
    Currency income;             ///< capital returns, capital gains distributions, dividends, interest
    Currency sales;              ///< short sales, option writes, sales of anything but cash-like holdings
    Currency withdrawals;        ///< Funds Out and tax payments
    Currency expenses;           ///< short income, expenses, fees, margin interest
    Currency purchases;          ///< purchases, short covers, option covers of anything but cash-like holdings
    Currency endingCash;         ///< 0 when the history has no row
    bool beginningMissing = false;
    bool endingMissing = false;

    /// The cash the flows lead to from the beginning cash.
    Currency computedEndingCash() const
    {
        return beginningCash + deposits + income + sales - withdrawals - expenses - purchases;
    }
    /// 0 both history rows found, 1 no ending row, 2 no beginning row, 3 neither.
    qint32 missingHistory() const { return (endingMissing ? 1 : 0) + (beginningMissing ? 2 : 0); }
};

/// What the sources and uses selector answers.
struct SourcesAndUsesRun {
    /// The number of accounts summarized; 0 when the history or the
    /// transactions are missing, or after an error (told in `messages`).
    qint32 result = 0;
    /// The starting and ending month ends: the report's period, handed
    /// back by the rows even when the selector stopped.
    QDate startMonthEnd;
    QDate endMonthEnd;
    /// One per loaded account, in the engine's order; empty when the
    /// selector stopped.
    std::vector<CashFlowSummary> accounts;
    QList<SelectorMessage> messages;
};

/// The selector of the report "Cash, Sources and Uses": for each account
/// the engine loaded (any set-up; the light one is enough) the cash at the
/// starting and ending month ends from table `balance` and the money that
/// came in and went out between them from table `trans`, both month ends
/// included.
///
/// The period is the engine's: a blank start becomes one month after the
/// earliest opening date (accounts without one are passed over), then both
/// ends move back to month ends (a day that is one stays). The engine's
/// own dates are not moved, so a second run measures the same months.
///
/// Three reads for all accounts whatever their number (slices of 500
/// accounts when there are more): the history of both month ends and the
/// counted transactions with their products' class and type, each ordered
/// by account. A sale or purchase of a product of asset class Cash or of
/// base security type Money Market moves no cash in or out and counts
/// nowhere. Missing history of every account, no transactions at all or an
/// error answer 0 with the message to show; nothing is shown from here.
SourcesAndUsesRun nFirstSrcAndUsesOfCash(positions::GetPortData& engine, DBase& db);

/// Writes one row per summary of `run` into `rc`, in order: the contact
/// and account columns through `records`, the eight value columns of the
/// catalogue's "srcanduse" map (`start_value` to `end_value`, by exact
/// field name under any alias), and in "accounts.Title" the first note
/// that applies: missing beginning history, missing ending history, or an
/// ending cash of the history that differs from the computed one. Hands
/// back the report's period in `start` and `end`. Throws what `records`
/// and `rc` throw.
void AssignSrcAndUseData(const SourcesAndUsesRun& run, catalog::RptContainer& rc,
                         positions::ReportRecordColumns& records, QDate& start, QDate& end);

} // namespace tavrell::performance
