#pragma once

#include <QString>

namespace tavrell::reports {

/// The SQL expressions of the report maps. Each runs on both
/// engines as one column of a query over its map's table under `alias`
/// ("FROM invoice AS feeallocation"), and names no other computed column of
/// that query: an expression that needs one writes it out.
///
/// Amounts are stored as ten-thousandths in integers. Sums over no rows and
/// Null amounts count as 0, no amount is divided as an integer, and a
/// computed share comes back as an integer of ten-thousandths rounded half
/// away from zero, as `Currency` rounds.
namespace ReportFieldSql {

/// TaxSales + TaxServ of the row.
QString totalTax();
/// The services part of every payment applied to the invoice.
QString servicesPaid(const QString& alias);
/// Everything applied to the invoice: services, expenses and interest.
QString paidToDate(const QString& alias);
/// servpaid + exppaid + intpaid of one payment application row.
QString totalPaid();
/// The services paid, less their share of tax: services paid times
/// (services - servtaxamt) / services; 0 for an invoice without services.
QString servicesPaidBeforeTax(const QString& alias);
/// One employee's share of the services paid before tax: the allocation
/// percentage of `slot` (1 to 3) of it; 0 for an invoice without services.
QString feeShare(const QString& alias, int slot);
/// The services paid before tax that the three shares leave over.
QString unspecifiedFee(const QString& alias);

/// The month's interest and dividends of a month-end row, which the
/// balance-history map names `monthly_interest` and `monthly_dividend`
/// while the month-end save writes them to `interest_paid` and
/// `dividends_paid`.
QString interestPaid(const QString& alias);
QString dividendsPaid(const QString& alias);

} // namespace ReportFieldSql

} // namespace tavrell::reports
