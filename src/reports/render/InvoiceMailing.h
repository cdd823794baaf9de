#pragma once

#include <QList>

namespace tavrell {
class ChangeStamps;
class DBase;
}

namespace tavrell::reports {

/// Marks the invoices `ids` mailed (their `invoice.mailed` set), as
/// printing an invoice report does once the print went ahead. All of them
/// in one transaction, the ids bound; the billing change stamp moves once
/// afterwards so that billing views reload. Ids without a row are passed
/// over. Returns the number of invoices marked; throws DbError and marks
/// none when the database refuses.
int MarkInvoicesMailed(DBase& db, ChangeStamps& stamps, const QList<int>& ids);

} // namespace tavrell::reports
