/*
 * Rebuilds the stored figures of investment lots by replaying each lot with the closes that name
 * it and the splits of its product. Both public entry points lead to recompute, which loads the
 * splits first and then reads the transactions ordered by account, gathering one Account at a
 * time. When the account id changes, and once more after the read, the gathered account is
 * replayed and its rows join a batch written by rowid. That read and the writes share one
 * transaction, so an exception leaves the lots as they were. Nulls travel as flags in Lot beside
 * the numbers, because the replay itself works on zeros.
 */
#include "vornick/CalcQuanOnHand.h"

#include "foundation/DbError.h"
#include "foundation/SqlDialect.h"
#include "foundation/StoredDate.h"
#include "foundation/StoredRows.h"
#include "trading/LotReplay.h"
#include "trading/PortfolioCodes.h"

#include <QLocale>
#include <QSqlQuery>

#include <cmath>
#include <functional>
#include <iterator>
#include <optional>
#include <unordered_map>
#include <vector>

namespace tavrell::vornick {

using trading::SplitRow;
using trading::Transaction;
using trading::TransType;

// Must be applied once to a code: 3 becomes 18, and a second pass would turn that 18 into 38. The
// table is indexed by code - 3, so 17 reads entry 14 and gives 29.
qint16 MapOldTransType(qint16 code)
{
    // The codes of 4.2, 3 to 46, and the codes of 5 they became.
    static constexpr qint16 Renumbered[] = {
        /* 3 */ 18, 8, 9, 10, 19, 3, 25, 26, 27, 11, 17,
        /* 14 */ 14, 15, 16,
        /* 17 */ 29, 38, 39, 40, 41, 42, 24, 43, 44, 45, 46,
        /* 28 */ 28,
        /* 29 */ 4, 6, 7, 12, 5, 13, 20, 21, 22, 23, 30, 31, 32, 33, 34, 35, 36, 37,
    };
    // One entry for each code from 3 to 46. A dropped or doubled entry would shift every code
    // after it; two entries swapped are not noticed here.
    static_assert(std::size(Renumbered) == 44);
    // Also keeps the index below inside the table, for negative codes as well.
    if (code < 3 || code > 46)
        return code;
    return Renumbered[code - 3];
}

namespace {

constexpr int InvestmentAccount = 2;
/// Result rows handed to the bulk insert at a time.
constexpr int LotWriteBatch = 5000;

/// A value of a lot's row that is no number: the account's recomputation stops on it.
struct UnreadableValue {
    // All three are kept as ready text, because the message is put together later, in the handler
    // of readRow, where the account is known.
    QString column;
    QString rowId;
    QString value;
};

/// A column of `trans` the recomputation reads, with its type on the copy.
struct ReadColumn {
    QString name;
    ColumnType type = ColumnType::Double;
};

/// A number of the working copy, Null as nullopt. Texts are read as numbers
/// only when the whole text is one.
std::optional<double> numberOf(const SqlDialect& dialect, const QVariant& stored, const ReadColumn& column, const QVariant& rowId)
{
    // Kept apart from 0, so that the caller can leave the figures made from a missing number Null.
    if (stored.isNull())
        return std::nullopt;
    if (stored.typeId() == QMetaType::QString || stored.typeId() == QMetaType::QByteArray) {
        bool ok = false;
        const double value = stored.toString().trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(value))
            throw UnreadableValue{column.name, rowId.toString(), stored.toString()};
        return value;
    }
    // Read as the column's own type first and only then turned into a double, so that an exact
    // amount is not mistaken for a plain number.
    const QVariant d = dialect.toStorage(SqlDialect::fromStorage(stored, column.type), ColumnType::Double);
    // Null was dealt with at the top, so a Null here means that the conversion failed.
    if (d.isNull() || !std::isfinite(d.toDouble()))
        throw UnreadableValue{column.name, rowId.toString(), stored.toString()};
    return d.toDouble();
}

// The exact types are tried before the way through double, so that a stored price or amount is not
// rounded. Null becomes 0 here; readRow notes separately that the price was missing.
Price priceOf(const SqlDialect& dialect, const QVariant& stored, const ReadColumn& column, const QVariant& rowId)
{
    const QVariant value = SqlDialect::fromStorage(stored, column.type);
    if (value.userType() == qMetaTypeId<Price>())
        return value.value<Price>();
    if (value.userType() == qMetaTypeId<Currency>())
        return Price::fromCurrency(value.value<Currency>());
    return Price::fromDouble(numberOf(dialect, stored, column, rowId).value_or(0));
}

// A Null amount counts as 0 and, unlike a Null price, leaves no flag behind.
Currency moneyOf(const SqlDialect& dialect, const QVariant& stored, const ReadColumn& column, const QVariant& rowId)
{
    const QVariant value = SqlDialect::fromStorage(stored, column.type);
    if (value.userType() == qMetaTypeId<Currency>())
        return value.value<Currency>();
    return Currency::fromDouble(numberOf(dialect, stored, column, rowId).value_or(0));
}

// The same readings of a value in the engine's own form: the usual forms
// (numbers as numbers, exact amounts as their raw integers) straight, any
// other through the driver's QVariant as above.
using Storage = StoredValue::Storage;

// Has to agree with the overload above, since both serve the same columns and the storage of the
// single value decides which of them reads it.
std::optional<double> numberOf(const SqlDialect& dialect, const StoredValue& stored, const ReadColumn& column,
                               const QVariant& rowId)
{
    if (stored.storage == Storage::Null)
        return std::nullopt;
    // SQLite keeps a storage class with each value, so a Double column may hand over 100 as an
    // integer.
    if (column.type == ColumnType::Double && stored.storage == Storage::Integer)
        return double(stored.integer);
    if (column.type == ColumnType::Double && stored.storage == Storage::Real) {
        // An infinity can be stored as a real; let through, it would spread into the figures of
        // the whole lot.
        if (!std::isfinite(stored.real))
            throw UnreadableValue{column.name, rowId.toString(), QString::number(stored.real)};
        return stored.real;
    }
    // A Long is taken as 32 bits wide, like the qint32 ids by which closes and lots are matched.
    if (column.type == ColumnType::Long && stored.storage == Storage::Integer)
        return double(static_cast<qint32>(stored.integer));
    return numberOf(dialect, stored.toVariant(), column, rowId);
}

// The column type decides what an integer means: raw in a Price or Currency column, a plain number
// in a Double column. A raw currency amount goes through Currency, so that it is not read as a raw
// price.
Price priceOf(const SqlDialect& dialect, const StoredValue& stored, const ReadColumn& column, const QVariant& rowId)
{
    if (stored.storage == Storage::Integer && column.type == ColumnType::Price)
        return Price::fromRaw(stored.integer);
    if (stored.storage == Storage::Integer && column.type == ColumnType::Currency)
        return Price::fromCurrency(Currency::fromRaw(stored.integer));
    // Null and plain numbers need no QVariant. Texts and unusual pairs of column and storage go on
    // to the overload that checks them.
    if (stored.storage == Storage::Null
        || (column.type == ColumnType::Double && (stored.storage == Storage::Integer || stored.storage == Storage::Real)))
        return Price::fromDouble(numberOf(dialect, stored, column, rowId).value_or(0));
    return priceOf(dialect, stored.toVariant(), column, rowId);
}

// Follows the same order as priceOf. A column of type Price has no short way here and is converted
// by the QVariant overload.
Currency moneyOf(const SqlDialect& dialect, const StoredValue& stored, const ReadColumn& column, const QVariant& rowId)
{
    if (stored.storage == Storage::Integer && column.type == ColumnType::Currency)
        return Currency::fromRaw(stored.integer);
    if (stored.storage == Storage::Null
        || (column.type == ColumnType::Double && (stored.storage == Storage::Integer || stored.storage == Storage::Real)))
        return Currency::fromDouble(numberOf(dialect, stored, column, rowId).value_or(0));
    return moneyOf(dialect, stored.toVariant(), column, rowId);
}

// Does not throw, unlike numberOf: Null, or a text that is no integer, gives 0.
qint32 intOf(const StoredValue& stored)
{
    return stored.storage == Storage::Integer ? static_cast<qint32>(stored.integer) : stored.toVariant().toInt();
}

// May return an invalid date; readRow then puts transZeroDate() in its place.
QDateTime dateOf(const StoredValue& stored)
{
    if (StoredDateParts parts; stored.storage == Storage::Text && parseStoredDateText(stored.bytes, stored.size, &parts))
        return QDateTime(parts.date, parts.time);
    return SqlDialect::fromStorage(stored.toVariant(), ColumnType::Date).toDateTime();
}

/// One opening lot as read, and which of its figures the old data left Null.
struct Lot {
    Transaction trade;
    // What the UPDATE finds the row by. It is kept apart from the transaction's own id, which is
    // in trade.lPurchaseID and is what closes refer to.
    qint64 rowid = 0;
    // Set when the old value was Null. The trade then carries 0, because the replay needs a
    // number, and the flag turns the result back into Null.
    bool noQuantity = false;
    bool noUnitPrice = false;
    bool noCarryPrice = false;
    bool noneOnHand = false; ///< a close of no quantity took from what is on hand
    bool noneAtHome = false; ///< ... from what the client holds
};

/// One account's rows, gathered while the ordered read passes them.
struct Account {
    // 0 means that no account has been gathered yet; finish relies on it.
    qint32 id = 0;
    QString number;
    std::vector<Lot> lots;
    // Keyed by the id in `buyid`. Each list is in the order of the read, by date and then id. A
    // close that names a lot outside this account stays in the map but is never looked up.
    std::unordered_map<qint32, std::vector<Transaction>> closesOf;
    /// Closes of no quantity, by the lot they name, with their types.
    std::unordered_map<qint32, std::vector<int>> emptyClosesOf;
};

/// What the lots of `account` hold once replayed: for each the figures
/// written, as stored (an exact price as its raw integer), then its rowid.
void replayAccount(Account& account, const std::unordered_map<qint32, std::vector<SplitRow>>& splitsOf,
                   const QList<ColumnType>& types, QList<QVariantList>& out)
{
    // Shared empty lists, so that the conditional arguments of RecalcLots refer to an existing
    // vector and nothing is copied for a lot without closes or splits.
    static const std::vector<Transaction> noCloses;
    static const std::vector<SplitRow> noSplits;
    // Every close is taken, whatever its date; the splits were chosen
    // (none after today) when they were read.
    static const QDateTime always(QDate(9999, 12, 31), QTime(23, 59, 59));
    const trading::ReplayRules rules{/*anyRatio*/ true};
    // `column` counts from 1, because types[0] is a filler before the five written columns: 1 is
    // qonhand and 5 is AllFeesPerShareAdj.
    const auto stored = [&](int column, double value) -> QVariant {
        if (types[column] == ColumnType::Price)
            return QVariant::fromValue<qlonglong>(Price::fromDouble(value).raw());
        return value;
    };
    // Takes the Price itself, so that a price column gets its raw integer without a detour through
    // double.
    const auto storedPrice = [&](int column, const Price& value) -> QVariant {
        if (types[column] == ColumnType::Price)
            return QVariant::fromValue<qlonglong>(value.raw());
        return value.toDouble();
    };
    // Each lot is replayed alone, in a list of one, so that it meets only the closes that name it.
    // The list is reused from lot to lot.
    std::vector<Transaction> one(1);
    for (Lot& lot : account.lots) {
        // The id, the type and the product must be read before the trade is moved into `one`
        // below.
        const qint32 id = lot.trade.lPurchaseID;
        // A figure the trade left Null leaves the figures made from it Null.
        const bool atHomeFromQuantity = lot.trade.nTypeOfTrans == int(TransType::DeliverInToClient);
        const auto closes = account.closesOf.find(id);
        const auto splits = splitsOf.find(lot.trade.lProdID);
        one.front() = std::move(lot.trade);
        trading::RecalcLots(one, closes == account.closesOf.end() ? noCloses : closes->second, always, /*reset*/ true,
                            splits == splitsOf.end() ? noSplits : splits->second, nullptr, rules);
        const Transaction& t = one.front();
        // Infinity or NaN must not reach the table. finish catches this and adds the account to
        // the message.
        if (!std::isfinite(t.fQuanOnHand) || !std::isfinite(t.fHeldAtHome))
            throw AmountOutOfRange();
        // A close without a quantity took part in the replay as 0. What it really took is unknown,
        // so the figures it touches are written as Null.
        if (const auto empty = account.emptyClosesOf.find(id); empty != account.emptyClosesOf.end())
            for (int type : empty->second) {
                // A street delivery blanks only what the client holds, a sale only what is on
                // hand, and DeliverOutFromClient both. The flags only ever turn on, so one such
                // close among many is enough.
                const bool street = type == int(TransType::DeliverInToStreet) || type == int(TransType::DeliverOutFromStreet);
                lot.noneAtHome = lot.noneAtHome || street || type == int(TransType::DeliverOutFromClient);
                lot.noneOnHand = lot.noneOnHand || !street;
            }
        // Values are bound by position: the five figures must stand in the order of `written` in
        // recompute, with the rowid last for the WHERE clause.
        out << QVariantList{lot.noQuantity || lot.noneOnHand ? QVariant() : stored(1, t.fQuanOnHand),
                            (lot.noQuantity && atHomeFromQuantity) || lot.noneAtHome ? QVariant()
                                                                                     : stored(2, t.fHeldAtHome),
                            lot.noUnitPrice ? QVariant() : storedPrice(3, t.fAdjUnitPrice),
                            lot.noCarryPrice ? QVariant() : storedPrice(4, t.fAdjCarryPrice),
                            storedPrice(5, t.fAdjPerShareFees),
                            lot.rowid};
    }
}

// Tables and columns are looked up before anything is changed, so a missing one throws while the
// copy is still untouched. Without `onlyAccount` every investment account is taken.
qint32 recompute(StagingOffice& staging, const std::optional<qint32>& onlyAccount, const UpgradeProgress& progress)
{
    const TableDef* trans = staging.table(QStringLiteral("trans"));
    const TableDef* files = staging.table(QStringLiteral("files"));
    if (!trans || !files)
        throw DbError(DbError::Kind::MissingObject,
                      QStringLiteral("The working copy has no table trans or files: the lots cannot be recomputed."));
    // Takes the type from the table's definition, since it decides whether a stored integer is a
    // raw amount or a plain number.
    const auto column = [&](const char* name) {
        const ColumnDef* c = trans->column(QString::fromLatin1(name));
        if (!c)
            throw DbError(DbError::Kind::MissingObject,
                          QStringLiteral("The table trans has no column %1: the lots cannot be recomputed.")
                              .arg(QLatin1String(name)));
        return ReadColumn{c->name, c->type};
    };
    const ReadColumn quantity = column("bsquant"), unitPrice = column("unitprice"), carryPrice = column("carryprice"),
                     miscFees = column("miscfees"), otherExp = column("otherexp");
    // The one input column that may be missing; the others throw.
    const ColumnDef* secFeesColumn = trans->column(QStringLiteral("secfees"));
    const ReadColumn secFees = secFeesColumn ? ReadColumn{secFeesColumn->name, secFeesColumn->type} : ReadColumn{};
    // The order of these names is relied on three times: by the indexes into `types`, by the SET
    // list, and by the rows that replayAccount builds. Change all of them together.
    const QStringList written = {QStringLiteral("qonhand"), QStringLiteral("qathome"), QStringLiteral("UnitPriceAdj"),
                                 QStringLiteral("CarryPriceAdj"), QStringLiteral("AllFeesPerShareAdj")};
    // The first entry only fills index 0, so that the written columns count from 1.
    QList<ColumnType> types{ColumnType::Long};
    for (const QString& name : written) {
        const ColumnDef* c = trans->column(name);
        if (!c)
            throw DbError(DbError::Kind::MissingObject,
                          QStringLiteral("The table trans has no column %1: the lots cannot be recomputed.").arg(name));
        const ColumnType type = c->type == ColumnType::Price ? ColumnType::Price : ColumnType::Double;
        types << type;
    }

    // The filter and its parameters serve both the count and the main read, so both queries must
    // name the files table f.
    QString accountFilter = QStringLiteral("f.intype = ?");
    QVariantList params{InvestmentAccount};
    if (onlyAccount) {
        accountFilter += QStringLiteral(" AND f.id = ?");
        params << *onlyAccount;
    }
    // Used for progress only. It includes accounts without transactions, which `done` never
    // reaches; the last call of tellProgress closes that gap.
    const qint32 accounts =
        staging.db()
            .scalar(QStringLiteral("SELECT count(*) FROM %1 f WHERE %2").arg(StagingOffice::quoted(files->name), accountFilter),
                    params)
            .toInt();

    // The splits of every product traded, oldest first; those after today
    // are never applied.
    std::unordered_map<qint32, std::vector<SplitRow>> splitsOf;
    // Taken once, so that a run past midnight applies the same splits to every account.
    const QDate today = QDate::currentDate();
    staging.db().readRows(
        QStringLiteral("SELECT %1 FROM split WHERE prod_id IN (SELECT prod_id FROM %2) ORDER BY prod_id, split_date, id")
            .arg(trading::splitRowColumns(), StagingOffice::quoted(trans->name)),
        {}, [&](QSqlQuery& q) {
            while (q.next()) {
                const SplitRow s = trading::splitRowOf(q);
                // A split without a valid date is kept: only a date known to lie after today rules
                // it out.
                if (!s.splitDate.isValid() || s.splitDate.date() <= today)
                    splitsOf[s.prodId].push_back(s);
            }
        });

    const SqlDialect& dialect = staging.db().dialect();
    const QString text = QStringLiteral("Converting 4.2 to 5: quantities on hand...");
    // Each lot rewritten in place by its rowid, through one statement bound
    // straight to the engine (the working copy is an SQLite file).
    QStringList set;
    for (const QString& name : written)
        set << QStringLiteral("%1 = ?").arg(StagingOffice::quoted(trans->column(name)->name));
    const QString rewrite = QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?")
                                .arg(StagingOffice::quoted(trans->name), set.join(QStringLiteral(", ")));
    qint32 recomputed = 0;
    {
        // Spans the ordered read and every batch. Batches already written are dropped with it when
        // a later account throws before the commit.
        DBase::Transaction tx(staging.db());
        QList<QVariantList> out;
        // Clearing `out` after the write keeps a row from being sent again with the next batch.
        const auto writeOut = [&] {
            if (!staging.db().executeEachRow(rewrite, out))
                throw DbError(DbError::Kind::Other,
                              QStringLiteral("The working copy is no SQLite file: the lots cannot be recomputed."));
            out.clear();
        };
        qint32 done = 0;
        tellProgress(progress, text, 0, accounts);
        Account account;
        // Replays the account gathered so far. Called whenever the account changes and once after
        // the read, since no later row announces the end of the last account.
        const auto finish = [&] {
            // The very first row also counts as a change of account, before anything has been
            // gathered.
            if (account.id == 0)
                return;
            try {
                replayAccount(account, splitsOf, types, out);
            } catch (const std::exception& e) {
                // Exceptions from the replay do not know the account, so they are wrapped here,
                // where its number and id are at hand.
                throw DbError(DbError::Kind::TypeMismatch,
                              QStringLiteral("The lots of the investment account %1 (id %2) could not be recomputed: a "
                                             "figure is out of range (%3).")
                                  .arg(account.number, QString::number(account.id), QString::fromLocal8Bit(e.what())));
            }
            recomputed += qint32(account.lots.size());
            // Tested once per account, never inside one, so a batch may exceed the limit: 4,990
            // waiting rows and an account of 300 lots make a write of 5,290.
            if (out.size() >= LotWriteBatch)
                writeOut();
            ++done;
            if (done % 20 == 0)
                tellProgress(progress, text, done, accounts);
        };
        // The indexes of `v` follow `selected` below: 0 to 7 are the fixed columns, 8 the
        // quantity, 9 and 10 the prices, 11 to 13 the fees. A column inserted there moves all the
        // later indexes. A row may be a close, a lot, both or neither.
        const auto readRow = [&](const StoredValue* v) {
            const qint32 accountId = intOf(v[2]);
            // Relies on the read being ordered by account. Were an account's rows scattered, a lot
            // could be replayed before all its closes were seen.
            if (accountId != account.id) {
                // Stands outside the try below, so that an error in the previous account is not
                // reported with this row's transaction.
                finish();
                account = Account{accountId, v[3].toVariant().toString(), {}, {}, {}};
            }
            const QVariant rowId = v[1].toVariant();
            try {
                const int type = intOf(v[5]);
                const QDateTime traded = dateOf(v[6]);
                const std::optional<double> quantityValue = numberOf(dialect, v[8], quantity, rowId);
                const std::optional<double> buyId =
                    numberOf(dialect, v[7], ReadColumn{QStringLiteral("buyid"), ColumnType::Long}, rowId);
                // Null and 0 both mean that the transaction names no lot.
                if (buyId && *buyId != 0) {
                    Transaction close;
                    close.lPurchaseID = rowId.toInt();
                    close.lBuyID = qint32(*buyId);
                    // In the old rules a capital return naming a lot
                    // took from it as every other close does.
                    close.nTypeOfTrans = type == int(TransType::CapitalReturn) ? int(TransType::Sale) : type;
                    close.TransDate = traded.isValid() ? traded : trading::transZeroDate();
                    close.fBuySellQuant = quantityValue.value_or(0);
                    // Noted in addition to the close itself, which still enters the replay with
                    // quantity 0.
                    if (!quantityValue)
                        account.emptyClosesOf[close.lBuyID].push_back(type);
                    std::vector<Transaction>& closes = account.closesOf[close.lBuyID];
                    closes.push_back(std::move(close));
                }
                // Not an alternative to the close above: an opening transaction that names another
                // lot is a close of that lot and a lot of its own.
                if (type < int(TransType::Purchase) || type > int(TransType::OptionWrite))
                    return;
                Lot lot;
                // Read at its full 64 bits, not through intOf, which would narrow it.
                lot.rowid = v[0].storage == Storage::Integer ? v[0].integer : v[0].toVariant().toLongLong();
                Transaction& t = lot.trade;
                t.lPurchaseID = rowId.toInt();
                t.lAcctID = accountId;
                t.lProdID = intOf(v[4]);
                t.nTypeOfTrans = type;
                t.TransDate = traded.isValid() ? traded : trading::transZeroDate();
                t.fBuySellQuant = quantityValue.value_or(0);
                lot.noQuantity = !quantityValue;
                // The Nulls must be noted from the stored values, since priceOf returns 0 for
                // them.
                lot.noUnitPrice = v[9].storage == Storage::Null;
                lot.noCarryPrice = v[10].storage == Storage::Null;
                t.fUnitPrice = priceOf(dialect, v[9], unitPrice, rowId);
                t.fCarryPrice = priceOf(dialect, v[10], carryPrice, rowId);
                t.fMiscFees = moneyOf(dialect, v[11], miscFees, rowId);
                t.fCommissions = moneyOf(dialect, v[12], otherExp, rowId);
                // Without the column, v[13] is only a NULL that keeps the place, and `secFees`
                // describes nothing.
                if (secFeesColumn)
                    t.fSecFees = moneyOf(dialect, v[13], secFees, rowId);
                account.lots.push_back(std::move(lot));
            } catch (const UnreadableValue& bad) {
                // UnreadableValue is no std::exception, so the handler below would not catch it
                // and the account would be missing from the message.
                throw DbError(DbError::Kind::TypeMismatch,
                              QStringLiteral("The lots of the investment account %1 (id %2) could not be "
                                             "recomputed: the column %3 of the transaction %4 holds \"%5\", "
                                             "which is no number.")
                                  .arg(account.number, QString::number(account.id), bad.column, bad.rowId,
                                       bad.value));
            } catch (const std::exception& e) {
                throw DbError(DbError::Kind::TypeMismatch,
                              QStringLiteral("The lots of the investment account %1 (id %2) could not be "
                                             "recomputed: a figure of the transaction %3 is out of range (%4).")
                                  .arg(account.number, QString::number(account.id), rowId.toString(),
                                       QString::fromLocal8Bit(e.what())));
            }
        };
        QStringList selected{QStringLiteral("t.rowid"), QStringLiteral("t.id"), QStringLiteral("t.acc_id"),
                             QStringLiteral("f.accnum"), QStringLiteral("t.prod_id"), QStringLiteral("t.typeoftrans"),
                             QStringLiteral("t.transdate"), QStringLiteral("t.buyid")};
        for (const ReadColumn* c : {&quantity, &unitPrice, &carryPrice, &miscFees, &otherExp})
            selected << QStringLiteral("t.") + StagingOffice::quoted(c->name);
        // A literal NULL keeps position 13 filled when the table has no such column, so readRow
        // can use the same indexes for both layouts.
        selected << (secFeesColumn ? QStringLiteral("t.") + StagingOffice::quoted(secFees.name) : QStringLiteral("NULL"));
        // The lots are rewritten while the read goes on, each batch once the
        // read has passed on to a later account: rows it has handed over, in
        // an order led by the account, so it never meets them again.
        const QString read =
            QStringLiteral("SELECT %1 FROM %2 t JOIN %3 f ON f.id = t.acc_id WHERE %4 ORDER BY t.acc_id, t.transdate, t.id")
                .arg(selected.join(QStringLiteral(", ")), StagingOffice::quoted(trans->name),
                     StagingOffice::quoted(files->name), accountFilter);
        // Passes each row on to readRow, which takes what it needs during the call and keeps no
        // pointer to the values.
        struct Sink : StoredRowSink {
            std::function<void(const StoredValue*)> take;
            void columns(const QStringList&) override {}
            void row(const StoredValue* values, int) override { take(values); }
        } sink;
        sink.take = readRow;
        if (!staging.db().readStoredRows(read, params, sink))
            throw DbError(DbError::Kind::Other,
                          QStringLiteral("The working copy is no SQLite file: the lots cannot be recomputed."));
        // The order matters: the last account has to be replayed before the remaining rows are
        // written, and both must come before the commit.
        finish();
        writeOut();
        tx.commit();
        tellProgress(progress, text, accounts, accounts);
    }
    return recomputed;
}

} // namespace

qint32 CalcAccountQuantities(StagingOffice& staging, const UpgradeProgress& progress)
{
    return recompute(staging, std::nullopt, progress);
}

// The filter on the account type still applies, so the id of any other kind of account matches no
// rows.
qint32 CalcAccountQuantities(StagingOffice& staging, qint32 accountId)
{
    return recompute(staging, accountId, {});
}

} // namespace tavrell::vornick
