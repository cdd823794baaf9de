/*
 * Copies an investment account between AccountFields and a row of `files`, one column per value,
 * in both directions. writeAccountRow and readAccountRow use the same column names, so a column
 * added to one needs its counterpart in the other or the value is lost on the next load or save.
 * Neither opens, moves or updates the cursor; they work on the row it stands on. The numbered
 * target and index columns get their names from one shared helper.
 */
#include "records/AccountFields.h"

#include "foundation/RecSet.h"
#include "records/RowValues.h"

#include <QDateTime>

namespace tavrell::records {

namespace {

// Joins a stem and a number: "risk" and 3 give "risk3". The columns count from 1, while the arrays
// in AccountFields count from 0.
QString targetColumn(const char* stem, int n)
{
    return QString::fromLatin1(stem) + QString::number(n);
}

QString assetTargetColumn(int n)
{
    return targetColumn("asset_class_target", n);
}

// Reads with ColsWithNull so that Null can be told from a value, and gives a zero amount for it. A
// column already delivered as Currency is taken as it is; another type goes through its number
// text, and text that does not parse also ends as zero.
Currency amountOf(const RecSet& rs, const QString& column)
{
    const QVariant v = rs.ColsWithNull(column);
    if (v.isNull())
        return Currency();
    if (v.userType() == qMetaTypeId<Currency>())
        return v.value<Currency>();
    return Currency::parse(rowvalues::numberText(rs, column)).value_or(Currency());
}

} // namespace

AccountFields newAccountFields(const QDate& today, int ownerId)
{
    AccountFields f;
    f.ownerId = ownerId;
    // Midnight, because the date fields hold a QDateTime; the closing and values dates stay Null.
    f.dateOpen = QDateTime(today, QTime(0, 0));
    // A default QString is empty, so the "0" of the target boxes has to be filled in here.
    f.assetTargets.fill(QStringLiteral("0"));
    f.riskTargets.fill(QStringLiteral("0"));
    return f;
}

void writeAccountRow(const AccountFields& f, RecSet& rs)
{
    using namespace rowvalues;
    rs.setText(QStringLiteral("AccNum"), f.number.trimmed());
    rs.setText(QStringLiteral("Title"), f.title);
    rs.setText(QStringLiteral("Name2"), f.title2);
    rs.setCols(QStringLiteral("OwnerID"), f.ownerId);
    // Just a truly empty text becomes Null; notes made of blanks are stored as typed.
    rs.setCols(QStringLiteral("Notes"), f.notes.isEmpty() ? QVariant() : QVariant(f.notes));
    setDate(rs, QStringLiteral("DateOpen"), f.dateOpen);
    setDate(rs, QStringLiteral("DateClose"), f.dateClose);
    rs.setCols(QStringLiteral("Type"), f.type);
    rs.setCols(QStringLiteral("investobj"), f.objective);
    rs.setCols(QStringLiteral("Performance"), f.performance);
    rs.setCols(QStringLiteral("closedcash"), f.closedCash);
    rs.setCols(QStringLiteral("ffrep"), f.margin);
    rs.setCols(QStringLiteral("market_val"), QVariant::fromValue(f.marketValue));
    rs.setCols(QStringLiteral("cash_fund"), f.cashFund);
    // The free cash goes to `cashbal` and the money fund's value to `cashbal1`; the two names are
    // easily swapped.
    rs.setCols(QStringLiteral("cashbal"), QVariant::fromValue(f.freeCash));
    rs.setCols(QStringLiteral("debtbal"), QVariant::fromValue(f.debt));
    rs.setCols(QStringLiteral("LongMarketVal"), QVariant::fromValue(f.longValue));
    rs.setCols(QStringLiteral("ShortMarketVal"), QVariant::fromValue(f.shortValue));
    setDate(rs, QStringLiteral("ValSaveDate"), f.valuesDate);
    rs.setCols(QStringLiteral("cashbal1"), QVariant::fromValue(f.moneyFundValue));
    // k numbers the column and k - 1 the array element: assetTargets[0] goes to
    // asset_class_target1, assetTargets[3] to asset_class_target4.
    for (int k = 1; k <= AssetTargetCount; ++k)
        setNumber(rs, assetTargetColumn(k), f.assetTargets[size_t(k - 1)]);
    for (int k = 1; k <= RiskTargetCount; ++k)
        setNumber(rs, targetColumn("risk", k), f.riskTargets[size_t(k - 1)]);
    for (int k = 1; k <= ComparisonIndexCount; ++k)
        rs.setCols(targetColumn("index", k), f.indexes[size_t(k - 1)]);
}

// Assigns each member of the fields, so a structure used before keeps nothing of the earlier row.
void readAccountRow(const RecSet& rs, AccountFields& f, ChoiceCache& choices)
{
    using namespace rowvalues;
    f.number = rs.Cols(QStringLiteral("AccNum")).toString();
    f.title = rs.Cols(QStringLiteral("Title")).toString();
    f.title2 = rs.Cols(QStringLiteral("Name2")).toString();
    f.ownerId = rs.Cols(QStringLiteral("OwnerID")).toInt();
    f.notes = rs.Cols(QStringLiteral("Notes")).toString();
    f.dateOpen = dateOf(rs, QStringLiteral("DateOpen"));
    f.dateClose = dateOf(rs, QStringLiteral("DateClose"));
    f.type = rs.Cols(QStringLiteral("Type")).toInt();
    f.objective = rs.Cols(QStringLiteral("investobj")).toInt();
    f.performance = flagOf(rs, QStringLiteral("Performance"));
    f.closedCash = flagOf(rs, QStringLiteral("closedcash"));
    f.margin = flagOf(rs, QStringLiteral("ffrep"));
    f.marketValue = amountOf(rs, QStringLiteral("market_val"));
    f.cashFund = rs.Cols(QStringLiteral("cash_fund")).toInt();
    f.freeCash = amountOf(rs, QStringLiteral("cashbal"));
    f.debt = amountOf(rs, QStringLiteral("debtbal"));
    f.longValue = amountOf(rs, QStringLiteral("LongMarketVal"));
    f.shortValue = amountOf(rs, QStringLiteral("ShortMarketVal"));
    f.valuesDate = dateOf(rs, QStringLiteral("ValSaveDate"));
    f.moneyFundValue = amountOf(rs, QStringLiteral("cashbal1"));
    for (int k = 1; k <= AssetTargetCount; ++k)
        f.assetTargets[size_t(k - 1)] = numberText(rs, assetTargetColumn(k));
    for (int k = 1; k <= RiskTargetCount; ++k)
        f.riskTargets[size_t(k - 1)] = numberText(rs, targetColumn("risk", k));
    for (int k = 1; k <= ComparisonIndexCount; ++k)
        f.indexes[size_t(k - 1)] = rs.Cols(targetColumn("index", k)).toInt();
}

} // namespace tavrell::records
