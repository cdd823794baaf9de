#pragma once

#include <QVariant>

namespace tavrell::reports {

/// Values of the report maps that no column holds and the row filler makes
/// per row from the columns a field depends on. Exact: no amount passes
/// through binary floating point on its way to the report.
namespace ReportFieldValues {

/// `price.nembra`: the row's `price` times its `factor`, rounded half away
/// from zero to six decimals, as a `DecimalNumber`. Null when either is
/// Null or not a number.
QVariant priceTimesFactor(const QVariant& price, const QVariant& factor);

} // namespace ReportFieldValues

} // namespace tavrell::reports
