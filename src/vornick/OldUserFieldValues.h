#pragma once

#include <QString>
#include <optional>

namespace tavrell::vornick {

/// The user-field values an office of 4.0 kept as the user typed them, read
/// with the old program's conventions whatever this machine's locale, and
/// written in the sortable text forms the fields are kept in from 4.1 on
/// (those of ToSortKey). Each answers nullopt for a text that does not read
/// as its type; the caller keeps it as it was.
///
/// A text already in its sortable form reads as itself, so a value
/// converted once is left as it is.

/// A date: month first ("3/4/2001" is 4 March 2001; a two-digit year is
/// 1930 to 2029), or year first ("2001/03/04", "2001-03-04"); a time after
/// it is passed over. Gives "yyyy/MM/dd".
std::optional<QString> oldDateSortKey(const QString& text);
/// A time: "h:mm:ss AM/PM", "h:mm AM/PM" or 24-hour "H:mm[:ss]", perhaps
/// after a date as above. Gives "HH:mm:ss" on the 24-hour clock.
std::optional<QString> oldTimeSortKey(const QString& text);
/// A number or an amount: a point for decimals, commas grouping the whole
/// part, a sign or parentheses, "$", an exponent. Gives 20 whole digits and
/// 12 decimals ("00000000000000000012.500000000000").
std::optional<QString> oldNumberSortKey(const QString& text);

} // namespace tavrell::vornick
