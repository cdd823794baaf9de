#include "trading/CashOfTrade.h"

#include "foundation/AppMsgBox.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/RecSet.h"
#include "foundation/DateText.h"
#include "foundation/Schema.h"
#include "foundation/SqlDialect.h"
#include "trading/PortfolioCodes.h"
#include "trading/TransAmounts.h"

#include <QSqlQuery>

namespace tavrell::trading {

namespace {

qint32 productIdOf(DBase& db, const QString& symbol)
{
    return db.scalar(QStringLiteral("SELECT id FROM products WHERE symbol = ? ORDER BY id"), {symbol}).toInt();
}

/// The fund row that carries a trade's cash: the fund is sold for what
/// the trade takes out of the account, bought with what it brings in, in
/// units of the amount. Read from the signed change rather than the type,
/// so that a row of a receiving type that pays (the accrued interest a bond
/// purchase pays, stored as a negative income) sells the fund as any other
/// payment does instead of storing a lot of negative units.
struct FundRowOfTrade {
    TransType type;
    Currency units;
};

std::optional<FundRowOfTrade> fundRowFor(const Transaction& trade)
{
    const Currency change = CalcCashChange(trade, /*reverse*/ false);
    if (change.isZero())
        return std::nullopt;
    if (change < Currency())
        return FundRowOfTrade{TransType::Sale, -change};
    return FundRowOfTrade{TransType::Purchase, change};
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
    const std::optional<FundRowOfTrade> fundRow = fundRowFor(trade);
    if (!fundRow)
        return false;
    rs.AddNew();
    const auto set = [&rs](const char* name, const QVariant& v) { rs.setCols(QString::fromLatin1(name), v); };
    const auto one = QVariant::fromValue(Price::fromRaw(Price::Scale));
    const auto noFee = QVariant::fromValue(Currency());
    set("typeoftrans", int(fundRow->type));
    set("bsquant", fundRow->units.toDouble());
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
    set("cashofid", trade.lPurchaseID);
    return true;
}

QString FundPurchaseSold::message() const
{
    return QStringLiteral("The cash of this trade bought units of the cash fund that later trades sold:\n%1\n\n"
                          "Delete or change those trades first.")
        .arg(sales.join(u'\n'));
}

namespace {

struct FundRow {
    qint32 id = 0;
    qint32 buyId = 0;
    int type = 0;
};

QString placeholders(qsizetype n)
{
    QStringList marks;
    marks.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        marks << QStringLiteral("?");
    return marks.join(QStringLiteral(", "));
}

QVariantList boundIds(const QList<qint32>& ids)
{
    QVariantList params;
    params.reserve(ids.size());
    for (qint32 id : ids)
        params << id;
    return params;
}

/// The rows linked to `tradeId`, or, for a trade whose fund row an older
/// office kept unlinked, the one unlinked row that matches it by amount.
QList<FundRow> fundRowsOf(DBase& db, const Transaction& trade, qint32 cashFundId)
{
    QList<FundRow> rows;
    const auto read = [&rows](QSqlQuery& q) {
        while (q.next())
            rows.append({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt()});
    };
    if (trade.lPurchaseID != 0)
        db.readRows(QStringLiteral("SELECT id, buyid, typeoftrans FROM trans WHERE %1 AND cashofid = ? ORDER BY id")
                        .arg(QString::fromLatin1(FundRowCondition)),
                    {trade.lPurchaseID}, read);
    if (!rows.isEmpty())
        return rows;
    const std::optional<FundRowOfTrade> fundRow = fundRowFor(trade);
    if (!fundRow || cashFundId == trade.lProdID)
        return rows;
    const Currency amount = fundRow->units;
    // The fund row holds the amount as a quantity; anything within half
    // a ten-thousandth of it is the same amount of money.
    const double half = 0.5 / Currency::Scale;
    const QDate day = trade.TransDate.date();
    QVariantList params{trade.lAcctID, cashFundId, int(fundRow->type), day.startOfDay(), day.addDays(1).startOfDay(),
                        amount.toDouble() - half, amount.toDouble() + half};
    // A fund row copies the time its trade was entered: a trade of the fund
    // itself that the user entered on the day is not taken for it.
    QString entered;
    if (trade.DateEntered.isValid() && trade.DateEntered != transZeroDate()) {
        entered = QStringLiteral(" AND dateentered = ?");
        params << trade.DateEntered;
    }
    db.readRows(QStringLiteral("SELECT id, buyid, typeoftrans FROM trans WHERE acc_id = ? AND prod_id = ? AND typeoftrans = ?"
                               " AND transdate >= ? AND transdate < ? AND bsquant > ? AND bsquant < ?"
                               " AND (cashofid IS NULL OR cashofid = 0)%1 ORDER BY id DESC")
                    .arg(entered),
                params,
                [&rows](QSqlQuery& q) {
                    if (q.next())
                        rows.append({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt()});
                });
    return rows;
}

/// A trade as a message names it: "a Purchase of IBM", "an Interest Income of UST".
QString tradeText(const QVariant& type, const QVariant& symbol)
{
    const QString name = transTypeName(TransType(type.toInt()));
    const bool vowel = !name.isEmpty() && QStringLiteral("AEIOU").contains(name.front());
    return QStringLiteral("%1 %2 of %3").arg(vowel ? QStringLiteral("an") : QStringLiteral("a"), name, symbol.toString());
}

/// A fund sale as the user knows it in a message: its date, its units and,
/// when known, the trade whose cash it carries ("a Purchase of IBM").
QString saleText(const QVariant& date, const QVariant& units, const QVariant& type, const QVariant& symbol)
{
    const QDate day = SqlDialect::dateFromStorage(date).date();
    QString sale =
        QStringLiteral("%1: %2 units sold").arg(FormatShortDate(day), QString::number(units.toDouble(), 'f', 4));
    if (!type.isNull())
        sale += QStringLiteral(" for ") + tradeText(type, symbol);
    return sale;
}

/// The fund sales that relieved any of the fund lots `purchases`, each as
/// the user knows it: its date, its units and the trade whose cash it carries.
QStringList salesRelieving(DBase& db, const QList<qint32>& purchases)
{
    QStringList sales;
    if (purchases.isEmpty())
        return sales;
    db.readRows(QStringLiteral("SELECT s.transdate, s.bsquant, c.typeoftrans, p.symbol FROM trans s"
                               " LEFT JOIN trans c ON c.id = s.cashofid LEFT JOIN products p ON p.id = c.prod_id"
                               " WHERE s.buyid IN (%1) AND s.%2 ORDER BY s.transdate, s.id")
                    .arg(placeholders(purchases.size()), QString::fromLatin1(CloseCondition)),
                boundIds(purchases), [&sales](QSqlQuery& q) {
                    while (q.next())
                        sales << saleText(q.value(0), q.value(1), q.value(2), q.value(3));
                });
    return sales;
}

} // namespace

DeletedFundRows deleteCashFundRows(DBase& db, const Transaction& trade, qint32 cashFundId)
{
    DBase::Transaction tx(db);
    const QList<FundRow> rows = fundRowsOf(db, trade, cashFundId);
    if (rows.isEmpty())
        return {};
    DeletedFundRows deleted;
    QList<qint32> purchases;
    for (const FundRow& row : rows) {
        deleted.ids << row.id;
        if (row.buyId != 0 && !deleted.relievedLots.contains(row.buyId))
            deleted.relievedLots << row.buyId;
        if (row.type == int(TransType::Purchase))
            purchases << row.id;
    }
    // A fund lot that later fund sales relieved is not taken from under them.
    if (const QStringList sales = salesRelieving(db, purchases); !sales.isEmpty())
        throw FundPurchaseSold{sales};
    db.Execute(QStringLiteral("DELETE FROM trans WHERE id IN (%1)").arg(placeholders(deleted.ids.size())),
               boundIds(deleted.ids));
    tx.commit();
    return deleted;
}

std::optional<QString> fundRowDeleteRefusal(DBase& db, qint32 rowId)
{
    // One read for both: the trade whose cash the row carries (kind 0), and
    // the fund sales of trades that took units of the row as a lot (kind 1).
    const QString linked = QString::fromLatin1(FundRowCondition);
    bool carries = false;
    QVariant carried;
    QVariant carriedType;
    QVariant carriedSymbol;
    QStringList sales;
    db.readRows(QStringLiteral("SELECT 0 AS kind, c.transdate, c.typeoftrans, p.symbol, f.bsquant, f.id FROM trans f"
                               " JOIN trans c ON c.id = f.cashofid AND c.acc_id = f.acc_id"
                               " LEFT JOIN products p ON p.id = c.prod_id WHERE f.id = ? AND f.%1"
                               " UNION ALL"
                               " SELECT 1 AS kind, s.transdate, c.typeoftrans, p.symbol, s.bsquant, s.id FROM trans s"
                               " JOIN trans c ON c.id = s.cashofid AND c.acc_id = s.acc_id"
                               " LEFT JOIN products p ON p.id = c.prod_id WHERE s.buyid = ? AND s.%2 AND s.%1"
                               " ORDER BY 1, 2, 6")
                    .arg(linked, QString::fromLatin1(CloseCondition)),
                {rowId, rowId}, [&](QSqlQuery& q) {
                    while (q.next()) {
                        if (q.value(0).toInt() == 0) {
                            carries = true;
                            carried = q.value(1);
                            carriedType = q.value(2);
                            carriedSymbol = q.value(3);
                        } else {
                            sales << saleText(q.value(1), q.value(4), q.value(2), q.value(3));
                        }
                    }
                });
    if (carries)
        return QStringLiteral("This 'Cash Fund' transaction carries the cash of %1 on %2 and is deleted with that "
                              "trade.\n\nDelete the trade instead.")
            .arg(tradeText(carriedType, carriedSymbol), FormatShortDate(SqlDialect::dateFromStorage(carried).date()));
    // A lot of the fund whose units later trades' fund sales took: deleting
    // it would delete those sales with it, and their trades' cash.
    if (!sales.isEmpty())
        return QStringLiteral("Later trades were paid with units of this lot of the cash fund:\n%1\n\n"
                              "Delete or change those trades first.")
            .arg(sales.join(u'\n'));
    return std::nullopt;
}

qint32 delete_cash_transaction(DBase& db, const Transaction& trade, qint32 cashFundId)
{
    QString reason;
    try {
        const DeletedFundRows deleted = deleteCashFundRows(db, trade, cashFundId);
        return deleted.ids.isEmpty() ? 0 : deleted.ids.front();
    } catch (const DbError& e) {
        reason = e.text();
    } catch (const FundPurchaseSold& sold) {
        reason = sold.message();
    }
    AppMsgBox(QStringLiteral("Unable to delete the corresponding 'Cash Fund' transaction. (%1)").arg(reason), vbOKOnly,
              QStringLiteral("Transaction Accessing (delete_cash_transaction)"));
    return 0;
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
