#include "trading/CashOfTrade.h"

#include "foundation/AppMsgBox.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/RecSet.h"
#include "trading/PortfolioCodes.h"
#include "trading/TransAmounts.h"

#include <QSqlQuery>

namespace tavrell::trading {

namespace {

qint32 productIdOf(DBase& db, const QString& symbol)
{
    return db.scalar(QStringLiteral("SELECT id FROM products WHERE symbol = ? ORDER BY id"), {symbol}).toInt();
}

/// The type of the fund row that carries a trade's cash: the fund is sold
/// to pay, bought with what comes in; nothing for types that move no cash.
std::optional<TransType> fundTypeFor(const Transaction& trade)
{
    switch (GetCashSign(TransType(trade.nTypeOfTrans))) {
    case -1:
        return TransType::Sale;
    case 1:
        return TransType::Purchase;
    default:
        return std::nullopt;
    }
}

} // namespace

CashDebtIds& sessionCashDebtIds()
{
    static CashDebtIds ids;
    return ids;
}

CashDebtLookup LoadCashDebtIds(DBase& db, CashDebtIds& ids)
{
    CashDebtLookup result = CashDebtLookup::Found;
    if (ids.cashProductId == 0) {
        ids.cashProductId = productIdOf(db, QStringLiteral("***CASH***"));
        if (ids.cashProductId == 0)
            result = CashDebtLookup::NoCash;
    }
    if (ids.debtProductId == 0) {
        ids.debtProductId = productIdOf(db, QStringLiteral("***DEBT***"));
        if (ids.debtProductId == 0)
            result = CashDebtLookup::NoDebt;
    }
    return result;
}

Currency cashAmountOf(const Transaction& trade)
{
    // Without the multiplier the security type changes nothing in a net value.
    return netValueOf(trade, AmountOptions::cashOfTrade(), SecurityType::None);
}

Currency CalcCashChange(const Transaction& trade, bool reverse)
{
    const Currency amount = reverse ? -cashAmountOf(trade) : cashAmountOf(trade);
    switch (GetCashSign(TransType(trade.nTypeOfTrans))) {
    case -1:
        return -amount;
    case 1:
        return amount;
    default:
        return {};
    }
}

bool MakeCashFundTrans(RecSet& rs, const Transaction& trade, qint32 cashFundId)
{
    const Currency amount = cashAmountOf(trade);
    const auto type = fundTypeFor(trade);
    if (amount.isZero() || !type)
        return false;
    rs.AddNew();
    const auto set = [&rs](const char* name, const QVariant& v) { rs.setCols(QString::fromLatin1(name), v); };
    const auto one = QVariant::fromValue(Price::fromRaw(Price::Scale));
    const auto noFee = QVariant::fromValue(Currency());
    set("typeoftrans", int(*type));
    set("bsquant", amount.toDouble());
    set("unitprice", one);
    set("carryprice", one);
    set("currmortfactor", 1.0);
    set("origmortfactor", 1.0);
    set("acc_id", trade.lAcctID);
    set("prod_id", cashFundId);
    set("TransDate", trade.TransDate);
    set("carrydate", trade.sCarryDate);
    set("DateEntered", trade.DateEntered);
    set("transsubcat", trade.nSubTypeOfTrans);
    set("buyid", 0);
    set("qonhand", 0.0);
    set("otherexp", noFee);
    set("miscfees", noFee);
    set("secfees", noFee);
    set("noncommission", noFee);
    set("ytm", 0.0);
    set("ytc", 0.0);
    set("Country", 0);
    set("flags", 0);
    set("whereheld", 0);
    return true;
}

DeletedFundRow deleteCashFundRow(DBase& db, const Transaction& trade, qint32 cashFundId)
{
    const Currency amount = cashAmountOf(trade);
    const auto type = fundTypeFor(trade);
    if (amount.isZero() || cashFundId == trade.lProdID || !type)
        return {};
    // The fund row holds the amount as a quantity; anything within half
    // a ten-thousandth of it is the same amount of money.
    const double half = 0.5 / Currency::Scale;
    const QDate day = trade.TransDate.date();
    DBase::Transaction tx(db);
    DeletedFundRow row;
    db.readRows(QStringLiteral("SELECT id, buyid FROM trans WHERE acc_id = ? AND prod_id = ? AND typeoftrans = ?"
                               " AND transdate >= ? AND transdate < ? AND bsquant > ? AND bsquant < ? ORDER BY id DESC"),
                {trade.lAcctID, cashFundId, int(*type), day.startOfDay(), day.addDays(1).startOfDay(),
                 amount.toDouble() - half, amount.toDouble() + half},
                [&row](QSqlQuery& q) {
                    if (q.next())
                        row = {q.value(0).toInt(), q.value(1).toInt()};
                });
    if (row.id != 0)
        db.Execute(QStringLiteral("DELETE FROM trans WHERE id = ?"), {row.id});
    tx.commit();
    return row;
}

qint32 delete_cash_transaction(DBase& db, const Transaction& trade, qint32 cashFundId)
{
    try {
        return deleteCashFundRow(db, trade, cashFundId).id;
    } catch (const DbError& e) {
        AppMsgBox(QStringLiteral("Unable to delete the corresponding 'Cash Fund' transaction. (%1)").arg(e.text()),
                  vbOKOnly, QStringLiteral("Transaction Accessing (delete_cash_transaction)"));
        return 0;
    }
}

PostingResult nHandleCashPostingError(RecSet& rs, PostingResult result, const Transaction& trade)
{
    if (result != PostingResult::LotTooSmall && result != PostingResult::NoOpenLots
        && result != PostingResult::ExceedsOpenLots)
        return result;
    try {
        if (rs.editPending())
            rs.CancelUpdate();
        const bool posted = rs.FindFirst(QStringLiteral("id = %1").arg(trade.lPurchaseID));
        AppMsgBox(posted ? QStringLiteral("There is not enough of the 'Cash Fund' to sell to support this transaction. "
                                          "Original transaction has been posted.")
                         : QStringLiteral("There is not enough of the 'Cash Fund' to sell to support this transaction."),
                  vbOKOnly);
    } catch (const DbError& e) {
        AppMsgBox(QStringLiteral("Error processing cash fund transaction with not enough to sell. (%1)").arg(e.text()),
                  vbOKOnly, QStringLiteral("Transaction Accessing (nHandleCashPostingError)"));
    }
    return PostingResult::CashFundTooSmall;
}

} // namespace tavrell::trading
