#pragma once

#include "foundation/Currency.h"

#include <QDateTime>

namespace tavrell::test {

/// A day of 2024 at midnight, as trade dates are stored.
inline QDateTime day(int month, int d) { return QDateTime(QDate(2024, month, d), QTime(0, 0)); }
/// A price written as text, so a case reads as the figure it means.
inline Price price(const char* text) { return *Price::parse(QString::fromLatin1(text)); }

} // namespace tavrell::test
