/*
 * Values one account on a given day and stores the result by asset class in the income fields of a
 * transaction. The engine is set up for the month up to that day, AccountHistory fills a single
 * period of values from it, and the figures are copied from there. The missing prices belong to
 * the engine's set-up, so they are copied out before the closing teardown.
 */
#include "performance/NonEndsBalance.h"

#include "performance/AccountHistory.h"
#include "performance/AcctHistValues.h"
#include "positions/GetPortData.h"
#include "positions/MissingPriceList.h"
#include "trading/Transaction.h"

namespace tavrell::performance {

QString DoNonEndsBalance(positions::GetPortData& engine, qint32 accountId, const QDate& day,
                         trading::Transaction& data, const Visibility& visibility,
                         positions::MissingPriceList* missing)
{
    using V = AccountHistoryValue;
    // Today's cash is the account row's; a past day's must come from its own
    // transactions, not from today's balance.
    const bool readCash = day == QDate::currentDate();
    // For 17 May the period runs from 1 May to 17 May.
    const QDate periodStart(day.year(), day.month(), 1);
    positions::SetupRequest setup;
    setup.accounts = {accountId};
    setup.start = periodStart;
    setup.end = day;
    setup.visibility = visibility;
    // A set-up adds its accounts after those the engine holds, and the
    // history values the first: the caller's set-up goes first.
    engine.TearDown();
    QString error;
    const positions::SetupResult setUp = engine.GetPortData2(setup, readCash);
    // The second test catches a set-up that reports no error but did not load the account.
    if (setUp == positions::SetupResult::Error || engine.account(accountId) == nullptr) {
        error = QStringLiteral("The account could not be loaded.");
    } else {
        AcctHistValues ahv;
        // One period and no securities, so the values are kept by balance type and read below with
        // a BalType as the series.
        ahv.vInitializeAccountHistory(1, 0);
        AccountHistory history(engine, readCash);
        const AccountHistoryResult values = history.nGetAccountHistory(ahv, periodStart, engine.end());
        if (values.ok()) {
            const auto marketValue = [&](BalType type) { return ahv.dGetValue(V::MarketValue, qint32(type)); };
            data.afIncome[0] = marketValue(BalType::Equity);
            data.afIncome[1] = marketValue(BalType::Fixed);
            // Cash adds two amounts: a cash balance of 500 and cash products worth 2,000 give
            // 2,500.
            data.afIncome[2] = ahv.dGetValue(V::CashBalance, qint32(BalType::Cash)) + marketValue(BalType::Cash);
            data.afIncome[3] = marketValue(BalType::Direct);
            data.afIncome[4] = marketValue(BalType::Other);
            if (missing)
                for (const positions::MissingPrice& line : engine.missingPrices().lines())
                    missing->AddMissingPrice(line.prodId, line.symbol, line.date);
        } else {
            error = values.error;
        }
    }
    // The success path and both error branches meet here, which is why the errors above are
    // collected in `error` and not returned at once.
    engine.TearDown();
    if (error.isEmpty())
        return {};
    return QStringLiteral("Error while trying to Calculate Account Value History. \n(%1)").arg(error);
}

} // namespace tavrell::performance
