#pragma once

#include "foundation/Currency.h"

#include <QDate>
#include <QString>

namespace tavrell::positions {
class GetPortData;
}

namespace tavrell::performance {

class AcctHistValues;

/// What the valuation of one period answers.
struct AccountHistoryResult {
    /// Why the period could not be valued; empty when it was. A failed
    /// period leaves the running cash and the engine's lots as they were.
    QString error;
    /// The period was the run's last and some product had no price on a
    /// month end of the run: the caller shows the engine's missing-prices list.
    bool showMissingPrices = false;

    bool ok() const { return error.isEmpty(); }
};

/// The values of one investment account month by month, on a position
/// engine set up for that account with GetPortData2 over the whole run.
///
/// Each call of `nGetAccountHistory` values one period, in date order, into
/// the cursor's period of a cleared table of the six BalType series: the
/// flows, income and fees of the transactions dated in it, the market value
/// and accrued interest of the lots at its end (priced with the price rows
/// of that day, or the current prices when it ends today), the cash at its
/// end and the account's targets. Between calls it carries the running cash:
/// the opening cash of the set-up when known, else built from every
/// transaction up to the first period's end, then each period's own.
///
/// The lots are positioned and signed on copies, so the engine's lots are
/// the same after a call, whatever happened in it, and the next period
/// starts from the lots as loaded. A product without a price of the period
/// end is added to the engine's missing-prices list and counts 0; the list
/// is handed back, never shown from here.
class AccountHistory {
public:
    /// `engine` set up by GetPortData2 with the same `readCash`: with it
    /// the cash of every period is the account row's cash less its debt.
    AccountHistory(positions::GetPortData& engine, bool readCash);
    /// One account, at `accountIndex` of an engine set up by
    /// SetUpHistoryOfAccounts: its opening cash, and its own lots, which the
    /// engine's last LoadHistoryLots read. The prices of
    /// a period serve every account alike, so the caller gives them to the
    /// engine (loadPeriodPrices) before valuing the period and
    /// nGetAccountHistory reads none.
    AccountHistory(positions::GetPortData& engine, bool readCash, qint32 accountIndex);

    /// Gives the engine's products the prices of a period ending on
    /// `periodEnd`: the price rows of that day, or the current prices when
    /// it is today. Throws DbError.
    static void loadPeriodPrices(positions::GetPortData& engine, const QDate& periodEnd);

    /// Values the period from `periodStart` to `periodEnd` (both counted)
    /// into `ahv`'s current period, which the caller has cleared; the
    /// cursor does not move. On an error the values of the period are
    /// incomplete and the caller must not keep them.
    AccountHistoryResult nGetAccountHistory(AcctHistValues& ahv, const QDate& periodStart, const QDate& periodEnd);

    /// The cash at the end of the last period valued.
    Currency cashBalance() const { return m_cash; }
    /// Whether the running cash is known (read or built by an earlier period).
    bool cashKnown() const { return m_cashKnown; }

private:
    positions::GetPortData& m_engine;
    bool m_readCash = false;
    Currency m_cash;
    bool m_cashKnown = false;
    /// The account valued: -1 for the engine's one account.
    qint32 m_accountIndex = -1;
};

} // namespace tavrell::performance
