#pragma once

#include "trading/CashOfTrade.h"
#include "trading/PortfolioCodes.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace tavrell {
class DBase;
}

namespace tavrell::trading {

/// A cash-fund row an older office kept that could not be told apart from
/// another: several trades of its account, day and fund type could have
/// made it.
struct UnlinkedFundRow {
    qint32 id = 0;
    QString accNum;
    QDateTime date;
    double units = 0;
    TransType type = TransType::Purchase;
};

/// What `linkFundRows` did.
struct FundRowLinking {
    bool ran = false;                 ///< false when the office's rows were linked before
    int linked = 0;                   ///< fund rows linked to their trades
    QList<UnlinkedFundRow> ambiguous; ///< left unlinked, in account and date order
};

/// Links, once per office, the cash-fund rows an older build stored without
/// `trans.cashofid` to the trades whose cash they carry, so that deleting or
/// editing a trade finds its fund rows however the fund sale was split. Rows
/// are matched within an account, day and fund type: by the time the trade
/// was entered (which its fund rows copy) when one trade was entered then
/// and its rows add up to its cash, else by an amount that one trade and one
/// row alone have. Rows that several trades could have made are left
/// unlinked and listed (their trades find them by amount, as before); fund
/// rows no trade of the day accounts for (trades in the fund itself) are
/// left alone. The office's `sysinfo.fundrowslinked` records the pass, so a
/// second workstation logging on at the same time waits and finds it done.
/// One transaction. Throws DbError.
FundRowLinking linkFundRows(DBase& db, const CashDebtIds& ids = sessionCashDebtIds());

/// The message that lists the rows `linkFundRows` could not link; empty
/// when there are none.
QString unlinkedFundRowsMessage(const QList<UnlinkedFundRow>& rows);

} // namespace tavrell::trading
