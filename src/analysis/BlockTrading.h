#pragma once

#include "foundation/Currency.h"
#include "foundation/Visibility.h"
#include "performance/ManagerialCriteria.h"
#include "trading/PortfolioCodes.h"
#include "trading/Transaction.h"

#include <QHash>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace tavrell {
class ChoiceCache;
class DBase;
}
namespace tavrell::catalog {
class RptContainer;
}
namespace tavrell::positions {
class GetPortData;
class ReportRecordColumns;
}

namespace tavrell::analysis {

/// Asks the block trading page's criteria; nullopt when the user cancels.
using BlockTradeAsk = std::function<std::optional<performance::BlockTradeCriteria>()>;

/// What the block trading report trades and selected.
struct BlockTradeRun {
    /// The number of loaded accounts once the positions are selected; 0
    /// when the accounts traded no product up to the end (nothing asked);
    /// -1 when the criteria were cancelled.
    qint32 result = 0;
    /// The chosen product no longer exists: nothing selected, result 0.
    bool productGone = false;
    performance::BlockTradeCriteria criteria;
    /// The chosen product's own codes: its symbol, the security type of its
    /// product type, its product type, asset class and industry code.
    QString symbol;
    trading::SecurityType securityType = trading::SecurityType::None;
    qint32 productType = 0;
    qint32 assetClass = 0;
    qint32 industry = 0;
    /// The selected positions at the end, one per account, product, side
    /// and custody, in account order.
    std::vector<trading::Transaction> positions;
};

/// Selects on `engine` (the light set-up) the open positions at its end of
/// the loaded accounts that lie in the base of the criteria `ask` gives (the
/// chosen product's product type, asset class or industry category, or the
/// whole portfolio), at the products' own prices. The products are those
/// the accounts traded up to the end; without any nothing is asked. Throws
/// DbError when a read fails.
BlockTradeRun nFirstBlockTrade(positions::GetPortData& engine, DBase& db, const BlockTradeAsk& ask);

/// Each loaded account's cash at the engine's end: today the account row's
/// cash less its debt; another day worked out from the account's month-end
/// history before it and its transactions up to it (one engine of its own
/// per account). An account whose cash could not be worked out is missing.
QHash<qint32, Currency> cashAtEnd(const positions::GetPortData& engine, DBase& db, const Visibility& visibility);

/// The trade of one account: its base value, the shares of the product it
/// owns and their value, its cash, the shares to buy (positive) or sell
/// (negative), their cost with the commission and the cash left.
struct BlockTradeLine {
    Currency baseValue;
    double sharesOwned = 0;
    Currency productValue;
    Currency cash;
    double sharesNeeded = 0;
    Currency cashNeeded;
    Currency finalCash;
};
/// The line of an account from its base value, holding and cash.
BlockTradeLine blockTradeLine(const performance::BlockTradeCriteria& criteria, Currency baseValue, double sharesOwned,
                              Currency productValue, Currency cash);
/// "XYZ at $49.00 to attain 5.00% of total portfolio (Buys Only)".
QString blockTradeDescription(const BlockTradeRun& run, const ChoiceCache& choices);

/// Writes one row per loaded account that the show filter keeps, in the
/// engine's account order: the contact and account columns, and by the
/// part of each column's name after the first dot the description, base
/// value (marketval), shares owned, product value, shares needed, cash
/// needed and final cash. `cash` gives each account's cash (0 when missing).
void AssignBlockTradingData(const BlockTradeRun& run, const positions::GetPortData& engine,
                            const QHash<qint32, Currency>& cash, catalog::RptContainer& rc,
                            positions::ReportRecordColumns& records);

} // namespace tavrell::analysis
