#pragma once

#include "trading/PostingResult.h"

#include <QDate>
#include <QString>
#include <optional>

namespace tavrell::trading {

// The inputs of the Global Postings window that have rules of their own.

/// Whether the option `symbol` expires in month `monthIndex` (0 January to
/// 11 December): its second-to-last character (a one-character symbol's
/// only one) codes the month, "A" to "L" for calls and "M" to "X" for puts.
/// Any other character, and an empty symbol, codes no month.
bool IsOptionMonth(const QString& symbol, int monthIndex);

/// The day options of `month` (1 to 12) expire: the Saturday after the third
/// Friday. A month after today's is last year's, so that the date is never
/// in the future; an invalid date for a month outside 1 to 12.
QDate OptionExpirationDate(int month, const QDate& today = QDate::currentDate());

/// The month (1 to 12) whose options most recently expired, as the window
/// offers it: the previous month before the 15th, the current one from the
/// 21st, and between the two the current month only on a Friday or Saturday.
int defaultExpirationMonth(const QDate& today = QDate::currentDate());

/// A new mortgage factor typed by the user: a number from 0 to 1.0, both
/// included; nullopt for anything else.
std::optional<double> parseNewFactor(const QString& text);

/// Why the posting engine refused a holder, for the list shown at the end of a run.
QString refusalReason(PostingResult result);

} // namespace tavrell::trading
