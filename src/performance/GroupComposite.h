#pragma once

#include "foundation/Currency.h"

#include <QDate>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace tavrell {
class DBase;
}

namespace tavrell::catalog {
class RptContainer;
}

namespace tavrell::positions {
class GetPortData;
}

namespace tavrell::performance {

/// What the user answers before a group composite runs: whether accounts
/// are screened by their value at each year boundary, and the bounds. A
/// value equal to a bound stays in; an empty bound is no bound.
struct CompositeCriteria {
    bool screening = false;
    std::optional<Currency> excludeBelow;
    std::optional<Currency> excludeAbove;
};

/// Asks the criteria (the managerial criteria dialog in the program, a
/// fixed answer in tests); nullopt when the user cancelled.
using CompositeCriteriaAsk = std::function<std::optional<CompositeCriteria>()>;

/// One calendar year of the composite. Percentages are returns x 100.
struct CompositeYearRow {
    qint32 year = 0;
    Currency yearStart;       ///< composite value at the start of the year
    Currency yearEnd;         ///< composite value at the end of the year's last period month
    double firstQuarter = 0;  ///< linked return of the year's January to March months
    double secondQuarter = 0;
    double thirdQuarter = 0;
    double fourthQuarter = 0;
    double yearPerformance = 0;
    double cumulativePerformance = 0; ///< from the first period month through this year's last
    Currency averageAccount;          ///< year start / number of accounts; 0 without accounts
    Currency lowAccount;              ///< account values at the year's boundary
    Currency highAccount;
    Currency medianAccount;
    qint32 numberOfAccounts = 0;
    double standardDeviation = 0; ///< of the year's monthly composite returns, divided by n
};

/// What a group composite run answers.
struct CompositeRun {
    /// -1 when the user cancelled the criteria, 0 otherwise.
    qint32 result = 0;
    std::vector<CompositeYearRow> rows;
    /// For the caller to show: the year-limit warning (`warning`) or an
    /// error; empty when there is nothing to say.
    QString message;
    bool warning = false;
};

/// The last calendar year a composite reaches: a period entering its 21st
/// January is refused.
constexpr qint32 CompositeYearLimit = 21;

/// The group composite of the accounts an engine was set up for
/// (`GetPortData::GetPortDataQVH`): every month of the period one
/// asset-weighted return of all accounts together (each account's monthly
/// return weighted by its capital base), linked into quarters, years and a
/// cumulative return, with the composite's value at each year's start and
/// end, the spread of the account values at each year boundary and the
/// standard deviation of the year's monthly returns.
///
/// Everything comes from the whole-account rows of table `balance`, read
/// in one ordered pass. `netOfFees` leaves the month's fees out of the
/// gain; otherwise they are added back. `askCriteria` is asked first; a
/// cancel answers -1 and no rows. The engine's period is read, never
/// moved, so a second run gives the same rows. No loaded account gives no
/// rows and no message.
CompositeRun nFirstGroupCompositePerformance(const positions::GetPortData& engine, DBase& db, bool netOfFees,
                                             const CompositeCriteriaAsk& askCriteria);

/// Writes one row of `rc` per year of `run`, after emptying it, and hands
/// back the engine's period. A column is filled when the text after the
/// first dot of its name (or the whole name) is one of the composite's
/// fields (`year`, `yearstart`, ..., `stddev`), letter case included. The
/// contact and account columns stay empty: a composite row belongs to no
/// single account. Answers an empty text, or the error that ended it.
QString AssignCompositePerfData(const CompositeRun& run, const positions::GetPortData& engine,
                                catalog::RptContainer& rc, QDate& paramStartDate, QDate& paramEndDate);

} // namespace tavrell::performance
