#pragma once

#include "HistoryReportOffice.h"
#include "trading/PortfolioCodes.h"

#include <QDate>
#include <memory>

namespace tavrell::test {

/// The amounts of one saved whole-account history row; text so the cases read as written.
struct HistoryAmounts {
    const char* market = "0";
    const char* cash = "0";
    const char* contributions = "0";
    const char* withdrawals = "0";
    const char* fees = "0";
    const char* interest = "0";
    const char* dividends = "0";
};

/// A saved whole-account history row at a month end.
struct DatedHistoryRow {
    QDate end;
    HistoryAmounts amounts;
};

/// An office of investment accounts with saved month-end history and
/// external flows, and the engine's light set-up over a period.
class BalanceHistoryOfficeTest : public HistoryReportOfficeTest {
protected:

    static QVariant money(const char* text) { return QVariant::fromValue(perfMoney(text)); }

    using HistoryReportOfficeTest::addAccount;
    qint32 addAccount() { return addAccount(QDate(2000, 1, 15)); }
    void addHistory(qint32 account, const QDate& end, const HistoryAmounts& a, int balType = 0)
    {
        db().Execute("INSERT INTO balance (accid, end_date, bal_type, market_val, cash_balance, contributions, "
                     "withdrawals, fees, interest_paid, dividends_paid) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                     {account, atMidnight(end), balType, money(a.market), money(a.cash), money(a.contributions),
                      money(a.withdrawals), money(a.fees), money(a.interest), money(a.dividends)});
    }
    /// One row of a market value (no cash, no flows) at each month end from `first` on.
    void addMonths(qint32 account, const QDate& first, int months, const char* market = "1000")
    {
        for (int m = 0; m < months; ++m) {
            const QDate month = first.addMonths(m);
            addHistory(account, QDate(month.year(), month.month(), month.daysInMonth()), {.market = market});
        }
    }
    void addFlow(qint32 account, trading::TransType type, const QDate& day, const char* amount,
                 const char* fees = "0")
    {
        db().Execute("INSERT INTO trans (acc_id, prod_id, typeoftrans, transdate, bsquant, unitprice, miscfees, "
                     "otherexp) VALUES (?, 0, ?, ?, ?, ?, ?, 0)",
                     {account, int(type), atMidnight(day), QString::fromLatin1(amount).toDouble(),
                      QVariant::fromValue(*Price::parse(QStringLiteral("1"))), money(fees)});
    }
};

} // namespace tavrell::test
