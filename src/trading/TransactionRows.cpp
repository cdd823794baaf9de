/*
 * Moves trades between rows with the columns of trans and Transaction objects. Reading has two
 * ways in, a cursor and a forward query, and both go through fillTransaction, so they share one
 * column list and one treatment of Nulls. Writing goes through nXferContainerToTransRecSet, which
 * fills the cursor's row but leaves storing it to the caller. The table FlagBits ties the flags
 * column to the bool members in both directions. The two nXfer routines catch a DbError and show
 * it, while the other readers let it pass to the caller.
 */
#include "trading/TransactionRows.h"

#include "foundation/AppMsgBox.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/RecSet.h"
#include "foundation/Schema.h"
#include "foundation/SqlDialect.h"
#include "trading/PortfolioCodes.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <unordered_map>

namespace tavrell::trading {

namespace {

const QString XferTitle = QStringLiteral("nXferTransRecSetToTransaction");
const QString ContainerTitle = QStringLiteral("nXferContainerToTransRecSet");

// A Null or unreadable value gives an invalid QDateTime, which becomes the zero date, so a loaded
// lot holds no invalid date.
QDateTime dateOf(const QVariant& v)
{
    const QDateTime dt = v.toDateTime();
    return dt.isValid() ? dt : transZeroDate();
}

// The zero date is itself valid and is therefore written as 30 December 1899; only an invalid date
// becomes Null.
QVariant dateValue(const QDateTime& dt)
{
    return dt.isValid() ? QVariant(dt) : QVariant();
}

/// A price from whatever the column holds: the exact type, money, or a
/// number of a result set the schema does not type.
Price priceOf(const QVariant& v)
{
    // The exact types are tested first so that their decimals do not pass through a double.
    if (v.metaType() == QMetaType::fromType<Price>())
        return v.value<Price>();
    if (v.metaType() == QMetaType::fromType<Currency>())
        return Price::fromCurrency(v.value<Currency>());
    // Text that does not parse gives a zero price and raises no error.
    if (v.typeId() == QMetaType::QString)
        return Price::parse(v.toString()).value_or(Price());
    return Price::fromDouble(v.toDouble());
}

Currency amountOf(const QVariant& v)
{
    if (v.metaType() == QMetaType::fromType<Currency>())
        return v.value<Currency>();
    if (v.metaType() == QMetaType::fromType<Price>())
        return v.value<Price>().toCurrency();
    if (v.typeId() == QMetaType::QString)
        return Currency::parse(v.toString()).value_or(Currency());
    return Currency::fromDouble(v.toDouble());
}

// Pairs a bool member with its bit. A new flag needs one entry in the table below to be both read
// and written.
struct FlagBit {
    bool Transaction::*flag;
    qint32 bit;
};
constexpr FlagBit FlagBits[] = {
    {&Transaction::bWhatIfFlag, TransFlags::WhatIf},       {&Transaction::bExFromPerfFlag, TransFlags::ExFromPerf},
    {&Transaction::bRecIsModFlag, TransFlags::RecIsMod},   {&Transaction::bIsModelFlag, TransFlags::IsModel},
    {&Transaction::bIsShortFlag, TransFlags::IsShort},     {&Transaction::bHeldAtHomeFlag, TransFlags::HeldAtHome},
    {&Transaction::bFromDistFlag, TransFlags::FromDist},   {&Transaction::bReinvestFlag, TransFlags::Reinvest},
};

// Tests ranges, so it relies on the numeric order of the TransType codes: 5 is still an opening
// and 6 the first close. A code inserted between them would change what is loaded.
bool selected(const RecSet& rs, TransSelection selection)
{
    const int type = rs.Cols(QStringLiteral("typeoftrans")).toInt();
    switch (selection) {
    case TransSelection::Openings:
        return type >= static_cast<int>(TransType::Purchase) && type <= static_cast<int>(TransType::OptionWrite);
    case TransSelection::Closes:
        return type >= static_cast<int>(TransType::DeliverInToStreet) && type <= static_cast<int>(TransType::CapitalReturn);
    default:
        return true;
    }
}

} // namespace

// The last two arguments override the object's own flags. With what-if, short and held-at-home set
// the loop gives 1 + 16 + 32 = 49; with both arguments false, 49 drops to 48 and then to 16.
qint32 transFlagsOf(const Transaction& trans, bool withWhatIf, bool heldAtHome)
{
    qint32 flags = 0;
    for (const FlagBit& f : FlagBits)
        if (trans.*f.flag)
            flags |= f.bit;
    if (!withWhatIf)
        flags &= ~TransFlags::WhatIf;
    return heldAtHome ? flags | TransFlags::HeldAtHome : flags & ~TransFlags::HeldAtHome;
}

namespace {

/// One row into `t`; `col` gives a column's value (Null for a Null value,
/// throwing for a missing column), `colNoErr` the same without the throw.
template <typename Col, typename ColNoErr>
void fillTransaction(Transaction& t, const Col& col, const ColNoErr& colNoErr)
{
    // Every column but risk_cat is required, so a query that omits one fails here by exception,
    // with the fields above it already filled.
    t.lPurchaseID = col("id").toInt();
    t.lAcctID = col("acc_id").toInt();
    t.lProdID = col("prod_id").toInt();
    t.nTypeOfTrans = col("typeoftrans").toInt();
    t.nSecyType = col("sectype").toInt();
    t.nAssetClass = col("AssetType").toInt();
    t.nSubTypeOfTrans = col("transsubcat").toInt();
    t.nCurrency = col("thecurrency").toInt();
    t.lBuyID = col("buyid").toInt();
    t.TransDate = dateOf(col("TransDate"));
    t.DateEntered = dateOf(col("DateEntered"));
    t.fBuySellQuant = col("bsquant").toDouble();
    t.fQuanOnHand = col("qonhand").toDouble();
    t.fHeldAtHome = col("QAtHome").toDouble();
    t.fUnitPrice = priceOf(col("unitprice"));
    t.fCommissions = amountOf(col("otherexp"));
    t.fMiscFees = amountOf(col("miscfees"));
    t.fSecFees = amountOf(col("secfees"));
    t.fAdjPerShareFees = priceOf(col("AllFeesPerShareAdj"));
    t.fCarryPrice = priceOf(col("carryprice"));
    t.sCarryDate = dateOf(col("carrydate"));
    t.sOrigFactorDate = dateOf(col("origfactordate"));
    t.sCurrFactorDate = dateOf(col("currfactordate"));
    t.fOrigMortFactor = col("origmortfactor").toDouble();
    t.fCurrMortFactor = col("currmortfactor").toDouble();
    t.fYTM = col("ytm").toDouble();
    t.fYTC = col("ytc").toDouble();
    t.bSolicited = col("SolicitedTrade").toBool();
    t.nSourceDest = col("SourceDest").toInt();
    // All eight flags are assigned, so none survives from before. A value of 17 sets bWhatIfFlag
    // and bIsShortFlag and clears the rest; a Null reads as 0 and clears all.
    const qint32 flags = col("flags").toInt();
    for (const FlagBit& f : FlagBits)
        t.*f.flag = (flags & f.bit) != 0;
    // A result set without the column, or a blank letter, leaves the category as it was.
    const QString risk = colNoErr("risk_cat").toString().trimmed();
    // Only the first letter counts: "b" is raised to "B" and gives 1.
    if (!risk.isEmpty())
        t.nRiskCat = risk.at(0).toUpper().unicode() - u'A';
}

} // namespace

// Fields without a column here, such as the computed values, keep what they held. Pass a new
// Transaction when they must be zero.
void XferTransRecordToTransaction(const RecSet& rs, Transaction& t)
{
    fillTransaction(
        t, [&rs](const char* name) { return rs.Cols(QString::fromLatin1(name)); },
        [&rs](const char* name) { return rs.ColsNoErr(QString::fromLatin1(name)); });
}

std::vector<Transaction> readTransRows(DBase& db, const QString& sql, const QVariantList& params)
{
    // May be null when the schema does not know the table; values then go through as the driver
    // gives them.
    const TableDef* trans = db.schema().table(QStringLiteral("trans"));
    std::vector<Transaction> rows;
    db.readRows(sql, params, [&](QSqlQuery& q) {
        // Each column is looked up once, by the name the transfer asks for.
        struct Slot {
            // Position in the result set, or -1 when the query does not return the column.
            int index;
            // Schema definition that gives the type to convert to; null leaves the value
            // unconverted.
            const ColumnDef* column;
        };
        const QSqlRecord record = q.record();
        // Keyed by the address of the name, not its text. This works because fillTransaction
        // passes the same literals for every row; a name at another address would only cost a
        // second lookup.
        std::unordered_map<const char*, Slot> columns;
        const auto value = [&](const char* name, bool required) -> QVariant {
            auto it = columns.find(name);
            if (it == columns.end()) {
                const QString column = QString::fromLatin1(name);
                it = columns.emplace(name, Slot{int(record.indexOf(column)), trans ? trans->column(column) : nullptr}).first;
            }
            const Slot& slot = it->second;
            // Noticed only once a row is read, so a query that returns no rows does not report a
            // missing column.
            if (slot.index < 0) {
                if (!required)
                    return {};
                throw DbError(DbError::Kind::MissingObject,
                              QStringLiteral("The column '%1' is not in this cursor.").arg(QLatin1String(name)), sql);
            }
            const QVariant stored = q.value(slot.index);
            // A typed Null is replaced by a plain empty QVariant, and fromStorage is called only
            // for a value whose column type is known.
            if (stored.isNull() || !slot.column)
                return stored.isNull() ? QVariant() : stored;
            return SqlDialect::fromStorage(stored, slot.column->type);
        };
        while (q.next()) {
            // A new object for each row: a blank risk_cat leaves the field alone, and a reused
            // object would carry the previous row's category over.
            Transaction t;
            fillTransaction(
                t, [&](const char* name) { return value(name, true); },
                [&](const char* name) { return value(name, false); });
            rows.push_back(t);
        }
    });
    return rows;
}

int nXferTransRecSetToTransaction(RecSet& rs, std::vector<Transaction>& trans, TransSelection selection)
{
    // Emptied before anything can fail, so that after an error the array holds only rows of this
    // load.
    trans.clear();
    try {
        // Handled apart because the loop below moves the cursor. If the read throws, the array is
        // still empty and 0 is returned.
        if (selection == TransSelection::Current) {
            Transaction t;
            XferTransRecordToTransaction(rs, t);
            trans.push_back(t);
            return 1;
        }
        // The lower bound of 0 matters: a negative count cast to size_t would ask for an enormous
        // block.
        trans.reserve(static_cast<size_t>(std::max(rs.RecordCount(), 0)));
        for (rs.MoveFirst(); !rs.eof(); rs.MoveNext()) {
            // Tested before the transfer, so a rejected row costs one column read.
            if (!selected(rs, selection))
                continue;
            Transaction t;
            XferTransRecordToTransaction(rs, t);
            trans.push_back(t);
        }
        // The space was reserved for all rows, of which the selection may have kept few.
        trans.shrink_to_fit();
        rs.MoveFirst();
    } catch (const DbError& e) {
        AppMsgBox(QStringLiteral("Error Transferring Data. (%1)").arg(e.text()), vbOKOnly, XferTitle);
    }
    return static_cast<int>(trans.size());
}

bool nXferContainerToTransRecSet(RecSet& rs, const Transaction& t, bool addNew)
{
    if (addNew) {
        // Has its own try so that the message tells a failed AddNew from a failed transfer.
        try {
            rs.AddNew();
        } catch (const DbError& e) {
            AppMsgBox(QStringLiteral("Cannot create a new transaction record. (%1)").arg(e.text()), vbOKOnly,
                      ContainerTitle);
            return false;
        }
    }
    try {
        const auto set = [&rs](const char* name, const QVariant& v) { rs.setCols(QString::fromLatin1(name), v); };
        set("acc_id", t.lAcctID);
        set("prod_id", t.lProdID);
        set("buyid", t.lBuyID);
        set("sectype", t.nSecyType);
        set("AssetType", t.nAssetClass);
        set("typeoftrans", t.nTypeOfTrans);
        set("transsubcat", t.nSubTypeOfTrans);
        set("thecurrency", t.nCurrency);
        set("TransDate", dateValue(t.TransDate));
        set("DateEntered", dateValue(t.DateEntered));
        set("bsquant", t.fBuySellQuant);
        set("qonhand", t.fQuanOnHand);
        set("unitprice", QVariant::fromValue(t.fUnitPrice));
        set("otherexp", QVariant::fromValue(t.fCommissions));
        set("miscfees", QVariant::fromValue(t.fMiscFees));
        set("secfees", QVariant::fromValue(t.fSecFees));
        set("AllFeesPerShareAdj", QVariant::fromValue(t.fAdjPerShareFees));
        set("carryprice", QVariant::fromValue(t.fCarryPrice));
        set("carrydate", dateValue(t.sCarryDate));
        set("origfactordate", dateValue(t.sOrigFactorDate));
        set("currfactordate", dateValue(t.sCurrFactorDate));
        set("origmortfactor", t.fOrigMortFactor);
        set("currmortfactor", t.fCurrMortFactor);
        set("ytm", t.fYTM);
        set("ytc", t.fYTC);
        set("SolicitedTrade", t.bSolicited);
        set("SourceDest", t.nSourceDest);
        set("flags", transFlagsOf(t, /*withWhatIf*/ true, t.fHeldAtHome > 0));
    } catch (const DbError& e) {
        AppMsgBox(QStringLiteral("Cannot transfer data. (%1)").arg(e.text()), vbOKOnly, ContainerTitle);
        return false;
    }
    // True means only that every column was set; the row is not stored until the caller calls
    // Update.
    return true;
}

void ClearTransArray(std::vector<Transaction>& trans)
{
    trans.clear();
    // clear() alone keeps the buffer; this asks for the memory back.
    trans.shrink_to_fit();
}

} // namespace tavrell::trading
