#pragma once

#include <QList>
#include <QString>
#include <utility>

namespace tavrell {
class DBase;
}
namespace tavrell::shell {
class RecordAccess;
}

namespace tavrell::billing {

/// Throw BillingRefusal, with the text to show, when the user lacks the right
/// to modify bills and transactions (right 40) or retainer transactions
/// (right 41). The writes call them themselves, whatever the window offered.
void requireInvoiceRight(const shell::RecordAccess& access);
void requireRetainerRight(const shell::RecordAccess& access);
/// The same for charges: the right "Modify Charges/WIP" (39).
void requireChargeRight(const shell::RecordAccess& access);

/// The same for creating or deleting a billing account (36), changing its
/// number (37) and changing its other fields (38).
void requireAccountCreateRight(const shell::RecordAccess& access);
void requireAccountNumberRight(const shell::RecordAccess& access);
void requireAccountGeneralRight(const shell::RecordAccess& access);

/// Rows of other billing accounts that a write refuses, each as its name and
/// its account: throws BillingRefusal with `lead` followed by the names of
/// the rows whose account the user may see and a count of the others
/// (`hiddenOne` for one, "%1 " + `hiddenMany` for more), so that the
/// refusal tells nothing of what the user may not see. Nothing for no rows.
/// Throws DbError when the visibility cannot be read.
void refuseRowsOfOtherAccounts(DBase& db, const shell::RecordAccess& access,
                               const QList<std::pair<QString, int>>& rows, const QString& lead,
                               const QString& hiddenOne, const QString& hiddenMany, const QString& ending);

} // namespace tavrell::billing
