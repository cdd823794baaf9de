#pragma once

#include <QString>

namespace tavrell::exchange {

/// A value of a comma-separated file as a spreadsheet must show it: text,
/// never a formula. A value that begins with a character a spreadsheet
/// starts a formula with (=, +, -, @, a tab or a carriage return) is written
/// with an apostrophe in front, which spreadsheets take as "this is text".
/// A value that already begins with apostrophes before such a character gets
/// one more, so that `fromSpreadsheetText` gives every value back as it was.
QString toSpreadsheetText(const QString& value);

/// The value `toSpreadsheetText` was given: one apostrophe taken from the
/// front of a value whose apostrophes are followed by a formula's first
/// character; every other value as it stands.
QString fromSpreadsheetText(const QString& value);

} // namespace tavrell::exchange
