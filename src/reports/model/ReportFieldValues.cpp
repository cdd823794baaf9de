#include "reports/model/ReportFieldValues.h"

#include "foundation/DecimalNumber.h"

namespace tavrell::reports::ReportFieldValues {

QVariant priceTimesFactor(const QVariant& price, const QVariant& factor)
{
    // A factor is stored as a double; fromVariant reads its shortest decimal
    // form, so 0.1 multiplies as 0.1 and not as the nearest binary fraction.
    const auto p = DecimalNumber::fromVariant(price, QLocale::c());
    const auto f = DecimalNumber::fromVariant(factor, QLocale::c());
    if (!p || !f)
        return {};
    return QVariant::fromValue(p->times(*f).rounded(6));
}

} // namespace tavrell::reports::ReportFieldValues
