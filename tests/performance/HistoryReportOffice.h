#pragma once

#include "PerformanceOffice.h"
#include "catalog/RptContainer.h"
#include "positions/GetPortData.h"
#include "positions/TaxLotRows.h"
#include "trading/PortfolioCodes.h"

#include <QStringList>

namespace tavrell::test {

/// The record columns a report would copy, reduced to what the history
/// reports' rows need to be told apart: the account's title and its place.
class TitleRecordColumns : public positions::ReportRecordColumns {
public:
    explicit TitleRecordColumns(const positions::GetPortData& engine) : m_engine(engine) {}
    void writeAccount(catalog::RptContainer& rc, qint32 accountIndex, Currency) override
    {
        const auto& accounts = m_engine.accounts();
        if (accountIndex < 0 || size_t(accountIndex) >= accounts.size())
            return;
        if (rc.columnIndex(QStringLiteral("accounts.Title")) >= 0)
            rc.setCols(QStringLiteral("accounts.Title"), QStringLiteral("Account %1").arg(accounts[size_t(accountIndex)].id));
    }
    void writeProduct(catalog::RptContainer&, qint32) override {}
    QString productsAlias() const override { return QStringLiteral("products"); }

private:
    const positions::GetPortData& m_engine;
};

/// The office of the history reports: accounts with opening dates, their
/// saved history rows and transactions, and an engine on the light set-up.
class HistoryReportOfficeTest : public PerformanceOfficeTest {
protected:
    std::unique_ptr<positions::GetPortData> engine;
    /// Product type codes: 31 a money-market fund, 11 a stock type whose
    /// code happens to be the money-market security type's.
    static constexpr int MoneyFundType = 31;
    static constexpr int CodeElevenStockType = 11;

    void SetUp() override
    {
        PerformanceOfficeTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        db().Execute("INSERT INTO choices (tag, Descrpn, idx, Map) VALUES ('prodtypes', 'Money Fund', ?, ?)",
                     {MoneyFundType, int(trading::SecurityType::MoneyMarket)});
        db().Execute("INSERT INTO choices (tag, Descrpn, idx, Map) VALUES ('prodtypes', 'Odd Stock', ?, ?)",
                     {CodeElevenStockType, int(trading::SecurityType::CommonStock)});
        choices = std::make_unique<ChoiceCache>(db());
        choices->LoadChoices(QStringLiteral("prodtypes"));
    }

    qint32 addAccount(const QDate& open)
    {
        return qint32(db().insertReturningKey("INSERT INTO files (intype, ownerid, DateOpen) VALUES (2, ?, ?)",
                                              {contact, open.isValid() ? QVariant(atMidnight(open)) : QVariant()}));
    }
    qint32 addTypedProduct(const QString& symbol, trading::AssetClass assetClass, int productType)
    {
        const qint32 id = addProduct(symbol, int(assetClass));
        db().Execute("UPDATE products SET prod_cat_sectype = ? WHERE id = ?", {productType, id});
        return id;
    }
    /// A saved row of `balType` at `end`.
    void addBalance(qint32 account, const QDate& end, int balType, const char* cash, const char* market = "0")
    {
        db().Execute("INSERT INTO balance (accid, end_date, bal_type, cash_balance, market_val) VALUES (?, ?, ?, ?, ?)",
                     {account, atMidnight(end), balType, QVariant::fromValue(perfMoney(cash)),
                      QVariant::fromValue(perfMoney(market))});
    }
    /// A transaction; fees split as miscellaneous, other and SEC fees.
    void addTrans(qint32 account, trading::TransType type, qint32 product, const QDate& day, double quantity,
                  const char* price, const char* misc = "0", const char* other = "0", const char* sec = "0")
    {
        const QVariant unit = QVariant::fromValue(*Price::parse(QString::fromLatin1(price)));
        db().Execute("INSERT INTO trans (acc_id, prod_id, typeoftrans, transdate, carrydate, bsquant, qonhand, "
                     "unitprice, carryprice, miscfees, otherexp, secfees, origmortfactor, currmortfactor) "
                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, 1)",
                     {account, product, int(type), atMidnight(day), atMidnight(day), quantity, quantity, unit, unit,
                      QVariant::fromValue(perfMoney(misc)), QVariant::fromValue(perfMoney(other)),
                      QVariant::fromValue(perfMoney(sec))});
    }
    /// The light set-up of the managerial reports over `accounts`.
    void setUpLight(const QList<qint32>& accounts, const QDate& start, const QDate& end)
    {
        engine = std::make_unique<positions::GetPortData>(db(), *choices);
        positions::SetupRequest r;
        r.accounts = accounts;
        r.start = start;
        r.end = end;
        r.visibility = Visibility::everyone();
        ASSERT_EQ(engine->GetPortDataQVH(r), positions::SetupResult::SetUp);
    }

    /// A result table with `columns`.
    static std::unique_ptr<catalog::RptContainer> tableOf(const QStringList& columns)
    {
        auto rc = std::make_unique<catalog::RptContainer>();
        for (const QString& c : columns)
            rc->AddField(c, false, false);
        return rc;
    }
    static QString money(const QVariant& cell)
    {
        return cell.isValid() ? cell.value<Currency>().toString() : QStringLiteral("(empty)");
    }
};

} // namespace tavrell::test
