#include "records/PriceSplitRows.h"

#include "foundation/Currency.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/DateText.h"
#include "foundation/DecimalNumber.h"
#include "foundation/RecSet.h"
#include "foundation/TypedEntries.h"
#include "trading/LotReplay.h"

#include <QDateTime>
#include <QLocale>
#include <algorithm>
#include <vector>
#include <cmath>

namespace tavrell::records {

namespace {

std::optional<DecimalNumber> numberOf(const QString& text)
{
    return DecimalNumber::parse(text.trimmed());
}

bool hasDate(const QVariant& value)
{
    return value.isValid() && !value.isNull() && value.toDateTime().isValid();
}

// The day alone: prices and splits are looked up by exact date.
QVariant dayOf(const QVariant& value)
{
    if (!hasDate(value))
        return QVariant();
    return QDateTime(value.toDateTime().date(), QTime(0, 0));
}

double doubleOf(const QString& text)
{
    const auto n = numberOf(text);
    return n ? n->toDouble() : 0.0;
}

QString plainOf(const QVariant& v)
{
    if (v.userType() == qMetaTypeId<Price>())
        return v.value<Price>().toPlain();
    const auto d = DecimalNumber::fromVariant(v);
    return d ? d->toPlain() : QStringLiteral("0");
}

DecimalNumber zero()
{
    return DecimalNumber();
}

/// The refusal of a factor or ratio past the largest amount: "1e400" read
/// as infinity, and a split by it made every lot of the product hold an
/// infinite quantity.
std::optional<QString> tooLargeNumber(const QString& field, const QString& typed)
{
    TypedEntries entries;
    entries.number(field, typed);
    if (const auto& refused = entries.refusal())
        return refused->text;
    return std::nullopt;
}

} // namespace

RowInputProblem checkPriceRow(const PriceRowInput& input)
{
    if (!hasDate(input.date))
        return {RowInputField::Date, QStringLiteral("You must enter a date.")};
    const auto price = numberOf(input.price);
    if (!price || price->isNegative())
        return {RowInputField::Price, QStringLiteral("The price cannot be negative.")};
    // A price past what the column holds was stored as 0 without a word.
    TypedEntries typed;
    typed.price(QStringLiteral("Price"), price->rounded(Price::Decimals).toPlain());
    if (const auto& refused = typed.refusal())
        return {RowInputField::Price, refused->text};
    const auto factor = numberOf(input.factor);
    if (!factor || factor->compare(zero()) <= 0)
        return {RowInputField::Factor, QStringLiteral("The factor must be greater than 0.")};
    if (const auto refused = tooLargeNumber(QStringLiteral("Factor"), input.factor))
        return {RowInputField::Factor, *refused};
    return {};
}

RowInputProblem checkSplitRow(const SplitRowInput& input)
{
    if (!hasDate(input.date))
        return {RowInputField::Date, QStringLiteral("You must enter a date.")};
    const auto ratio = numberOf(input.ratio);
    if (!ratio || ratio->compare(zero()) <= 0)
        return {RowInputField::Ratio, QStringLiteral("The ratio must be greater than 0.")};
    if (const auto refused = tooLargeNumber(QStringLiteral("Ratio"), input.ratio))
        return {RowInputField::Ratio, *refused};
    const auto basis = numberOf(input.basisFactor);
    if (!basis || basis->isNegative())
        return {RowInputField::BasisFactor, QStringLiteral("The basis factor cannot be below 0.")};
    if (const auto refused = tooLargeNumber(QStringLiteral("Basis Factor"), input.basisFactor))
        return {RowInputField::BasisFactor, *refused};
    const auto decimals = numberOf(input.decimals);
    const double places = decimals ? decimals->toDouble() : -1.0;
    if (!decimals || places < 0 || places > 8 || places != std::floor(places))
        return {RowInputField::Decimals, QStringLiteral("The decimals must be a whole number from 0 to 8.")};
    return {};
}

qint32 priceRowOnDate(DBase& db, qint32 prodId, const QDate& day, qint32 exceptId)
{
    // A whole day, whatever time of day an older row may carry.
    const QDateTime from(day, QTime(0, 0));
    const QDateTime to(day.addDays(1), QTime(0, 0));
    const QVariant id = db.scalar(QStringLiteral("SELECT MIN(id) FROM price WHERE prod_id = ? AND price_date >= ? "
                                                 "AND price_date < ? AND id <> ?"),
                                  {prodId, from, to, exceptId});
    return id.isNull() ? 0 : qint32(id.toLongLong());
}

QString priceRowOnDateMessage(DBase& db, qint32 rowId)
{
    auto rs = db.OpenRecordset(QStringLiteral("SELECT id, price_date, price FROM price WHERE id = ?"), {rowId});
    QString day, price;
    if (!rs->eof()) {
        day = rs->Cols(QStringLiteral("price_date")).toDate().toString(QStringLiteral("M/d/yyyy"));
        price = plainOf(rs->Cols(QStringLiteral("price")));
    }
    return QStringLiteral("This product already has a price on %1 (%2). Edit that row instead.").arg(day, price);
}

bool productExists(DBase& db, qint32 prodId)
{
    return !db.scalar(QStringLiteral("SELECT id FROM products WHERE id = ?"), {prodId}).isNull();
}

QString productGoneMessage()
{
    return QStringLiteral("The product of this row has been deleted by another user.  Nothing was saved.");
}

void writePriceRow(const PriceRowInput& input, RecSet& rs)
{
    rs.setCols(QStringLiteral("price_date"), dayOf(input.date));
    const DecimalNumber price = numberOf(input.price).value_or(DecimalNumber());
    rs.setCols(QStringLiteral("price"), QVariant::fromValue(Price::parse(price.toFixed(Price::Decimals)).value_or(Price())));
    rs.setCols(QStringLiteral("factor"), doubleOf(input.factor));
}

void writeSplitRow(const SplitRowInput& input, RecSet& rs)
{
    rs.setCols(QStringLiteral("split_date"), dayOf(input.date));
    rs.setCols(QStringLiteral("quantfactor"), doubleOf(input.ratio));
    rs.setCols(QStringLiteral("basisfactor"), doubleOf(input.basisFactor));
    rs.setCols(QStringLiteral("decimals"), int(std::lround(doubleOf(input.decimals))));
    rs.setCols(QStringLiteral("rounding"), input.rounding);
}

PriceRowInput readPriceRow(const RecSet& rs)
{
    PriceRowInput input;
    input.date = rs.ColsWithNull(QStringLiteral("price_date"));
    input.price = plainOf(rs.Cols(QStringLiteral("price")));
    input.factor = plainOf(rs.Cols(QStringLiteral("factor")));
    return input;
}

SplitRowInput readSplitRow(const RecSet& rs)
{
    SplitRowInput input;
    input.date = rs.ColsWithNull(QStringLiteral("split_date"));
    input.ratio = plainOf(rs.Cols(QStringLiteral("quantfactor")));
    input.basisFactor = plainOf(rs.Cols(QStringLiteral("basisfactor")));
    input.decimals = plainOf(rs.Cols(QStringLiteral("decimals")));
    // Any value but 0 rounds (the distribution posting stores a Boolean).
    input.rounding = rs.Cols(QStringLiteral("rounding")).toInt() != 0;
    return input;
}

namespace {

/// A lot whose closes take more than it holds, as stored.
struct ShortLot {
    qint32 id = 0;
    QString accNum;
    QDateTime bought;
    double onHand = 0;
};

std::vector<ShortLot> shortLotsOf(DBase& db, qint32 prodId)
{
    std::vector<ShortLot> lots;
    auto rs = db.OpenRecordset(QStringLiteral("SELECT t.id, f.accnum, t.transdate, t.qonhand FROM trans t"
                                              " LEFT JOIN files f ON f.id = t.acc_id"
                                              " WHERE t.prod_id = ? AND t.typeoftrans BETWEEN 0 AND 5 AND t.qonhand < ?"
                                              " ORDER BY t.acc_id, t.transdate, t.id"),
                               {prodId, -0.00001});
    for (; !rs->eof(); rs->MoveNext())
        lots.push_back({rs->Cols(QStringLiteral("id")).toInt(), rs->Cols(QStringLiteral("accnum")).toString(),
                        rs->Cols(QStringLiteral("transdate")).toDateTime(),
                        rs->Cols(QStringLiteral("qonhand")).toDouble()});
    return lots;
}

} // namespace

void SplitHistoryChanged(DBase& db, qint32 prodId, const QDate& changedFrom)
{
    DBase::Transaction tx(db);
    // Lots an older office already keeps short do not stop the change; a lot
    // the change itself leaves with more sold than it holds does: the sales
    // were entered in the units the splits gave them on their days.
    std::vector<qint32> shortBefore;
    for (const ShortLot& lot : shortLotsOf(db, prodId))
        shortBefore.push_back(lot.id);
    try {
        trading::productSplitsChanged(db, prodId, changedFrom);
    } catch (const AmountOutOfRange&) {
        // A ratio or basis factor that scales a lot's adjusted price past the
        // largest price: told in words like any other refusal, not carried
        // out of the editor as an error nobody catches.
        throw DbError(DbError::Kind::Other,
                      QStringLiteral("This change of the split history would give a lot a price larger than the "
                                     "office can hold: the largest price is %1. Nothing was changed.")
                          .arg(largestPriceText()));
    }
    for (const ShortLot& lot : shortLotsOf(db, prodId)) {
        if (std::find(shortBefore.begin(), shortBefore.end(), lot.id) != shortBefore.end())
            continue;
        throw DbError(DbError::Kind::Other,
                      QStringLiteral("This change of the split history would leave the lot bought on %1 in account %2 "
                                     "with more sold than it holds (%3 on hand). Nothing was changed.")
                          .arg(FormatShortDate(lot.bought.date()), lot.accNum,
                               QLocale().toString(lot.onHand, 'f', 4)));
    }
    tx.commit();
}

shell::CheckedSave SaveSplitRow(DBase& db, RecSet& rs, bool isNew, shell::RecordSnapshot& snapshot,
                                const SplitRowInput& input)
{
    const auto write = [&db, &input, isNew](RecSet& row) {
        // An edit moves the lots from the earlier of the day it leaves and
        // the day it takes: the row as stored, not as the cursor holds it.
        QDate changedFrom;
        if (!isNew)
            changedFrom = db.scalar(QStringLiteral("SELECT split_date FROM split WHERE id = ?"),
                                    {row.Cols(QStringLiteral("id"))})
                              .toDate();
        if (!row.editPending())
            row.Edit();
        writeSplitRow(input, row);
        const qint32 prodId = row.Cols(QStringLiteral("prod_id")).toInt();
        const QDate day = row.Cols(QStringLiteral("split_date")).toDate();
        if (!changedFrom.isValid() || (day.isValid() && day < changedFrom))
            changedFrom = day;
        row.Update();
        SplitHistoryChanged(db, prodId, changedFrom);
    };
    if (!isNew)
        return shell::SaveWithChangeCheck(db, snapshot, rs, write);
    const qint32 prodId = rs.Cols(QStringLiteral("prod_id")).toInt();
    try {
        DBase::Transaction tx(db);
        write(rs);
        tx.commit();
    } catch (...) {
        // The insert was rolled back with the rest: the cursor forgets the
        // row it appended and holds the new row pending again, so that the
        // user can try once more or cancel.
        if (!rs.editPending()) {
            try {
                rs.Delete();
            } catch (...) {
            }
            rs.AddNew();
            rs.setCols(QStringLiteral("prod_id"), prodId);
        }
        throw;
    }
    return shell::CheckedSave::Saved;
}

void DeleteSplitRow(DBase& db, RecSet& rs)
{
    const qint32 prodId = rs.Cols(QStringLiteral("prod_id")).toInt();
    const QDate day = rs.Cols(QStringLiteral("split_date")).toDate();
    DBase::Transaction tx(db);
    rs.Delete();
    SplitHistoryChanged(db, prodId, day);
    tx.commit();
}

} // namespace tavrell::records
