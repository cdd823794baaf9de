#pragma once

#include "foundation/Currency.h"
#include "foundation/Visibility.h"
#include "performance/HistoryReportRows.h"
#include "positions/MissingPriceList.h"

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

/// One account's value on the report's day by asset-class series.
struct ManagedAssetsSummary {
    qint32 accountIndex = 0; ///< the account's position among the engine's loaded accounts, -1 when it is no longer loaded
    qint32 accountId = 0;
    Currency accountMarketValue; ///< the loaded account's, for its account columns
    Currency equity;
    Currency fixed;
    Currency cash; ///< the Cash series' cash balance plus its market value
    Currency direct;
    Currency other;
    /// A month end without a saved row of the account.
    bool noHistory = false;
    /// Another day whose values could not be worked out: the amounts are 0.
    bool notComputed = false;

    Currency total() const { return equity + fixed + cash + direct + other; }
};

/// What the assets under management selector answers.
struct ManagedAssetsRun {
    /// The number of accounts; 0 when a month end has no history at all,
    /// or after an error (told in `messages`).
    qint32 result = 0;
    QDate day;                ///< the day valued: the report's end date, or today for an end after today
    bool fromHistory = false; ///< a month end, read from table `balance`
    std::vector<ManagedAssetsSummary> accounts;
    QList<SelectorMessage> messages;
    /// Another day: the products some account held that day without a
    /// price of the day, valued at 0, for the caller to show.
    positions::MissingPriceList missingPrices;
};

/// The selector of the report "Assets Under Management": the value of each
/// account the engine loaded (the light set-up is enough) on the engine's
/// end date, in the five asset-class series.
///
/// An end date after today is valued as of today (its prices are not
/// known yet), with a message that says so; `day` is the day valued.
///
/// On a month end the values are the saved history of that day, read in
/// one ordered pass for all accounts (the later row of a series wins); an
/// account without rows is marked, and a month end without any row of any
/// account answers 0 with "There are no Account History records.".
///
/// On another day each account is valued from its transactions with
/// `DoNonEndsBalance`, which takes the engine over; the engine is then set
/// up again with the light set-up over the same accounts and period, so it
/// is as the report's set-up left it. An account whose values could not be
/// worked out is marked and shows zeros, and the reason joins `messages`;
/// the products held without a price of the day go to `missingPrices`.
/// `visibility` is whose accounts the user may see.
ManagedAssetsRun nFirstManagedAssets(positions::GetPortData& engine, DBase& db, const Visibility& visibility);

/// Writes one row per summary of `run` into `rc`, in order: the contact
/// and account columns through `records`, the six value columns of the
/// catalogue's "managedassets" map (`equity`, `fixed`, `cash`, `direct`,
/// `other` and `total`, the sum of the five, by exact field name under any
/// alias) and the account's note in "accounts.Title". Throws what
/// `records` and `rc` throw.
void AssignManagedAssetsData(const ManagedAssetsRun& run, catalog::RptContainer& rc,
                             positions::ReportRecordColumns& records);

} // namespace tavrell::performance
