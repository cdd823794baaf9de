#pragma once

#include "catalog/RptContainer.h"
#include "PerformanceOffice.h"
#include "positions/GetPortData.h"
#include "positions/TaxLotRows.h"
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

/// Writes "Account <id>" as the title of each row, the way the catalogue's
/// account columns would, and remembers the accounts written.
class TitleColumns : public positions::ReportRecordColumns {
public:
    explicit TitleColumns(const positions::GetPortData& engine) : m_engine(engine) {}
    void writeAccount(catalog::RptContainer& rc, qint32 accountIndex, Currency) override
    {
        written << accountIndex;
        if (rc.columnIndex(QStringLiteral("accounts.Title")) >= 0)
            rc.setCols(QStringLiteral("accounts.Title"),
                       QStringLiteral("Account %1").arg(m_engine.accounts().at(size_t(accountIndex)).id));
    }
    void writeProduct(catalog::RptContainer&, qint32) override {}
    QString productsAlias() const override { return QStringLiteral("products"); }
    QList<qint32> written;

private:
    const positions::GetPortData& m_engine;
};

/// An office of investment accounts with saved month-end history and
/// external flows, and the engine's light set-up over a period.
class BalanceHistoryOfficeTest : public PerformanceOfficeTest {
protected:
    std::unique_ptr<positions::GetPortData> engine;

    static QDateTime at(const QDate& day) { return QDateTime(day, QTime(0, 0)); }
    static QVariant money(const char* text) { return QVariant::fromValue(perfMoney(text)); }

    qint32 addAccount(const QDate& open = QDate(2000, 1, 15))
    {
        return qint32(db().insertReturningKey("INSERT INTO files (intype, ownerid, DateOpen) VALUES (2, ?, ?)",
                                              {contact, open.isValid() ? QVariant(at(open)) : QVariant()}));
    }
    void addHistory(qint32 account, const QDate& end, const HistoryAmounts& a, int balType = 0)
    {
        db().Execute("INSERT INTO balance (accid, end_date, bal_type, market_val, cash_balance, contributions, "
                     "withdrawals, fees, interest_paid, dividends_paid) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                     {account, at(end), balType, money(a.market), money(a.cash), money(a.contributions),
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
                     {account, int(type), at(day), QString::fromLatin1(amount).toDouble(),
                      QVariant::fromValue(*Price::parse(QStringLiteral("1"))), money(fees)});
    }
    /// The light set-up of the history reports over `accounts` (in that order).
    void setUpEngine(const QList<qint32>& accounts, const QDate& start, const QDate& end)
    {
        engine = std::make_unique<positions::GetPortData>(db(), *choices);
        positions::SetupRequest r;
        r.accounts = accounts;
        r.start = start;
        r.end = end;
        r.visibility = Visibility::everyone();
        ASSERT_EQ(engine->GetPortDataQVH(r), positions::SetupResult::SetUp);
    }
    /// A result table with the given columns.
    static std::unique_ptr<catalog::RptContainer> container(const QStringList& columns)
    {
        auto rc = std::make_unique<catalog::RptContainer>();
        for (const QString& c : columns)
            rc->AddField(c);
        return rc;
    }
};

} // namespace tavrell::test
