#include "reports/model/ReportFieldSql.h"

namespace tavrell::reports::ReportFieldSql {

namespace {

QString zeroIfNull(const QString& column)
{
    return QStringLiteral("COALESCE(%1, 0)").arg(column);
}

/// A whole number of ten-thousandths on both engines: PostgreSQL's SUM of
/// whole numbers is a decimal, which would read as whole units.
QString appliedSum(const QString& alias, const QString& addend)
{
    return QStringLiteral("CAST(COALESCE((SELECT SUM(%1) FROM disburse WHERE disburse.invoiceid = %2.id), 0) AS BIGINT)")
        .arg(addend, alias);
}

/// `amount` times the services' part before tax, over `divisorFactor` times
/// the services, rounded to whole ten-thousandths. `1.0` and `100.0` make the
/// division exact numeric on PostgreSQL and floating on SQLite, never integer;
/// ROUND of a numeric rounds half away from zero on both.
QString servicesShare(const QString& alias, const QString& amount, const QString& divisorFactor)
{
    const QString services = alias + QStringLiteral(".services");
    return QStringLiteral("CASE WHEN %1 = 0 THEN 0 ELSE CAST(ROUND(%2 * (%3 - %4) / (%5 * %3)) AS BIGINT) END")
        .arg(zeroIfNull(services), amount, services, zeroIfNull(alias + QStringLiteral(".servtaxamt")),
             divisorFactor);
}

} // namespace

QString totalTax()
{
    return zeroIfNull(QStringLiteral("TaxSales")) + QStringLiteral(" + ") + zeroIfNull(QStringLiteral("TaxServ"));
}

QString servicesPaid(const QString& alias)
{
    return appliedSum(alias, QStringLiteral("servpaid"));
}

QString paidToDate(const QString& alias)
{
    return appliedSum(alias, totalPaid());
}

QString totalPaid()
{
    return zeroIfNull(QStringLiteral("servpaid")) + QStringLiteral(" + ") + zeroIfNull(QStringLiteral("exppaid"))
           + QStringLiteral(" + ") + zeroIfNull(QStringLiteral("intpaid"));
}

QString servicesPaidBeforeTax(const QString& alias)
{
    return servicesShare(alias, servicesPaid(alias), QStringLiteral("1.0"));
}

QString feeShare(const QString& alias, int slot)
{
    // Percentages are stored as money is, in ten-thousandths: 50 % is 500000.
    const QString percent = QStringLiteral("CAST(%1 AS NUMERIC)")
                                .arg(zeroIfNull(alias + QStringLiteral(".percent") + QString::number(slot)));
    return servicesShare(alias, percent + QStringLiteral(" * ") + servicesPaid(alias), QStringLiteral("1000000.0"));
}

QString unspecifiedFee(const QString& alias)
{
    QString text = servicesPaidBeforeTax(alias);
    for (int slot = 1; slot <= 3; ++slot)
        text += QStringLiteral(" - (") + feeShare(alias, slot) + u')';
    return text;
}

QString interestPaid(const QString& alias)
{
    return alias + QStringLiteral(".interest_paid");
}

QString dividendsPaid(const QString& alias)
{
    return alias + QStringLiteral(".dividends_paid");
}

} // namespace tavrell::reports::ReportFieldSql
