/*
 * Converts between the values of text, date and check boxes and the columns of a row. Numbers are
 * parsed as exact decimals first and then turned into the type the cursor reports for the column,
 * while dates pass through dateValue in both directions, so blank and invalid ones become Null
 * either way.
 */
#include "records/RowValues.h"

#include "foundation/Currency.h"
#include "foundation/DecimalNumber.h"
#include "foundation/RecSet.h"

#include <QDateTime>
#include <cmath>

namespace tavrell::records::rowvalues {

namespace {

ColumnType columnTypeOf(const RecSet& rs, const QString& column)
{
    for (const FieldInfo& f : rs.fields())
        if (f.name.compare(column, Qt::CaseInsensitive) == 0)
            return f.type;
    // A column the cursor does not list is treated as a double, which leads setNumber to its
    // default branch.
    return ColumnType::Double;
}

} // namespace

void setNumber(RecSet& rs, const QString& column, const QString& text)
{
    const auto number = DecimalNumber::parse(text.trimmed());
    const DecimalNumber value = number.value_or(DecimalNumber());
    switch (columnTypeOf(rs, column)) {
    case ColumnType::Price:
        // The value travels as text with a fixed number of decimals, not through a double, so no
        // binary rounding gets in.
        rs.setCols(column, QVariant::fromValue(Price::parse(value.toFixed(Price::Decimals)).value_or(Price())));
        return;
    case ColumnType::Currency:
        rs.setCols(column, QVariant::fromValue(Currency::parse(value.toFixed(4)).value_or(Currency())));
        return;
    case ColumnType::Long:
    case ColumnType::Integer:
    case ColumnType::Byte:
        // Halves round away from zero: "2.5" is stored as 3 and "-2.5" as -3.
        rs.setCols(column, qint64(std::llround(number ? number->toDouble() : 0.0)));
        return;
    default:
        rs.setCols(column, number ? number->toDouble() : 0.0);
        return;
    }
}

QString numberText(const RecSet& rs, const QString& column)
{
    const QVariant v = rs.Cols(column);
    if (v.userType() == qMetaTypeId<Price>())
        return v.value<Price>().toPlain();
    if (const auto d = DecimalNumber::fromVariant(v))
        return d->toPlain();
    return QStringLiteral("0");
}

QVariant dateValue(const QVariant& boxValue)
{
    if (boxValue.isNull() || !boxValue.isValid())
        return QVariant();
    const QDateTime dt = boxValue.toDateTime();
    return dt.isValid() ? QVariant(dt) : QVariant();
}

void setDate(RecSet& rs, const QString& column, const QVariant& boxValue)
{
    rs.setCols(column, dateValue(boxValue));
}

QVariant dateOf(const RecSet& rs, const QString& column)
{
    return dateValue(rs.ColsWithNull(column));
}

bool flagOf(const RecSet& rs, const QString& column)
{
    return rs.Cols(column).toBool();
}

} // namespace tavrell::records::rowvalues
