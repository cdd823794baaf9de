#pragma once

#include "foundation/FieldFormat.h"

#include <QLocale>
#include <QString>
#include <QVariant>

#include <optional>

namespace tavrell {

/// User-field values are kept as text whose order and LIKE matching agree
/// with the order of the values: this is that stored text form. It is stored
/// data, so every writer and reader of user-field values and every list
/// criterion on a user field goes through these routines.
///
/// - numbers and amounts (1, 2): 20 whole digits with leading zeros, ".",
///   12 decimals (rounded), "-" in front of a negative: 12.5 is
///   00000000000000000012.500000000000;
/// - dates (3): yyyy/MM/dd; a pattern typed month/day/year with "*" or "?"
///   keeps that layout (7/*/2006 is 2006/07/*);
/// - times (4): HH:mm:ss on the 24-hour clock;
/// - every other type: the text itself. Null is "".
/// A text that cannot be read for its type is returned unchanged.
QString ToSortKey(const QVariant& value, FieldTypeCode type);

/// A time of day typed with "*" or "?", as the user reads times (12-hour with
/// AM or PM, or a one-digit hour), in the stored key layout HH:mm:ss it is
/// matched against: "1:* PM" is 13:*, "9:0?" is 09:0?:*, a pattern of hours
/// and minutes takes any second. A pattern with AM or PM whose hour holds a
/// wildcard ("1?:* PM" names 10, 11 and 12 PM) has no single key pattern:
/// nullopt.
std::optional<QString> TimePatternKey(const QString& pattern, const QLocale& locale = QLocale());

/// The displayable value of a stored key: the short date of a date key (a
/// pattern back in its typed month/day/year order), the medium time of a
/// time key; numbers, amounts and other types as stored (their readers
/// format numbers with `FormatFieldValue`). ISO dates are read as well.
QVariant FromSortKey(const QVariant& key, FieldTypeCode type);

/// Whether a criterion with wildcards is acceptable for the field type.
/// Each "*" and "?" of `value` is replaced by "1" (the caller keeps that
/// change); then dates and times (3, 4) must read as a date or time, numbers
/// (1) as a number, and an amount (2) must read as a number, which is
/// rewritten in plain digits ($1,234.50 becomes 1234.5). Other types: false.
bool CheckWildcardValue(QString& value, FieldTypeCode type);

} // namespace tavrell
