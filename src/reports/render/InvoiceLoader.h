#pragma once

#include "reports/render/RecordLoaders.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace tavrell::reports {

/// "Invoice", "Receipt", "Timesheet" and "Estimate": one row per charge
/// billed on each chosen bill (one row with empty charge columns for a bill
/// without charges), with the contact, the billing account and the bill's
/// stored amounts, and the account activity of each bill (`AssignInvoiceActivity`).
/// `ids` are bill ids. Answers whether rows were added.
bool LoadInvoiceData(catalog::RptContainer& rc, const QList<qint32>& ids, const RecordLoaderContext& context);

/// A row of `invoice` as the activity lines see it.
struct InvoiceActivityRow {
    qint32 id = 0;
    qint32 accountId = 0;
    QDateTime date;
    int type = 0;
    QString memo;
    Currency total;
};

/// The three parallel texts of one bill's activity: one line per row,
/// lines joined by CR LF.
struct InvoiceActivityTexts {
    QString dates;
    QString memos;
    QString amounts;
};

/// The previous Invoice of `bill` among `invoices` (rows of type Invoice):
/// of the same account, the latest earlier one by day, then id. The same
/// rule as `billing::GetPrevInvoiceID`; 0 when there is none.
qint32 PreviousInvoiceOf(const QList<InvoiceActivityRow>& invoices, const InvoiceActivityRow& bill);

/// Whether `type` is listed as account activity: payments, retainer
/// payments, adjustments, refunds, finance charges and opening balances.
bool IsInvoiceActivityType(int type);

/// The activity of `bill`: the rows of `activity` (all of type
/// `IsInvoiceActivityType`, in date and id order) of the bill's account
/// after `previous` (none: from the first) up to the bill, in the bills' own
/// order of day, then id (on a bill's day, what was entered before it), so
/// that each row is listed on exactly one bill.
/// Payments, credits, refunds and finance charges show negated.
InvoiceActivityTexts AssignInvoiceActivity(const InvoiceActivityRow& bill, const InvoiceActivityRow* previous,
                                           const QList<InvoiceActivityRow>& activity);

} // namespace tavrell::reports
