#pragma once

#include "billing/BillListing.h"
#include "foundation/Currency.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace tavrell {
class DBase;
class RecSet;
} // namespace tavrell
namespace tavrell::shell {
class RecordAccess;
}

namespace tavrell::billing {

/// What a payment pays of one bill.
struct BillApplication {
    int invoiceId = 0;
    Currency services;
    Currency expenses;
    Currency interest;
    Currency sum() const { return services + expenses + interest; }
    bool isEmpty() const { return services <= Currency() && expenses <= Currency() && interest <= Currency(); }
    friend bool operator==(const BillApplication&, const BillApplication&) = default;
};

/// The application of a payment to the bills listed for it (see
/// `ReadOpenBills`), in the list's order, with the rules of the payment
/// dialog. It works on the amounts due before this payment: loading a saved
/// application adds it back to the listed dues.
class PaymentApplication {
public:
    /// Starts over on `bills`, with nothing applied.
    void reset(const QList<BillRow>& bills);
    /// Takes a saved application: each row of a listed bill becomes that
    /// bill's applied amounts and is added back to its dues. Rows of bills
    /// not listed are skipped.
    void load(const QList<BillApplication>& saved);

    int count() const { return int(m_applied.size()); }
    /// The index of the listed bill; -1 for none.
    int indexOf(int invoiceId) const;
    const BillApplication& applied(int index) const { return m_applied[index]; }
    /// 0 services, 1 expenses, 2 interest still due at `index` before this
    /// payment, rounded to the cent (half to even); 0 otherwise.
    Currency due(int index, int part) const;
    Currency appliedTotal() const;
    Currency remaining(Currency amount) const { return amount - appliedTotal(); }

    /// Replaces the applied amounts of bill `index` when the rules allow; the
    /// text of the refusal otherwise ("Services amount exceeds balance.",
    /// "Cannot apply a negative amount.", "Amounts exceeds remaining
    /// balance.", ...), with nothing changed. Empty when applied.
    QString apply(int index, Currency services, Currency expenses, Currency interest, Currency amount);
    /// Pays the bills oldest first, services, then expenses, then interest
    /// of each, until `amount` is used up.
    void applyFullAmount(Currency amount);
    /// Pays what it can of bill `index`, part by part.
    void applySelected(int index, Currency amount);
    /// The applied amounts per bill, only those with something applied.
    QList<BillApplication> rows() const;

private:
    Currency& part(BillApplication& a, int p) const;
    void fillFrom(int index, Currency amount);

    QList<BillRow> m_bills;
    QList<BillApplication> m_applied;
};

/// Reads the saved application of a payment (`invoice.id` of the payment).
QList<BillApplication> ReadApplication(DBase& db, int paymentId);

/// One billing transaction as the payment dialog saves it.
struct PaymentEntry {
    bool retainer = false;  ///< a `funds` row (FundsType) instead of an `invoice` row (InvoiceType)
    int id = 0;             ///< 0: a new row
    int accountId = 0;
    int type = int(InvoiceType::Payment);
    QDateTime date;
    Currency amount;
    QString memo;
    QString paidWith;       ///< invoice rows only
    /// For the types that carry one: Payment, Payment from Retainer, and
    /// Payment to Receivables; replaces the saved application as a whole.
    QList<BillApplication> application;
};

/// Reads a saved transaction (without its application); nullopt when the row
/// is gone. Throws DbError when the read fails.
std::optional<PaymentEntry> ReadPaymentEntry(DBase& db, bool retainer, int id);

/// Whether a transaction of the mode and type is applied to bills.
bool carriesApplication(bool retainer, int type);
/// The types each mode records.
bool isPaymentType(bool retainer, int type);

struct SavedPayment {
    int id = 0;       ///< the row saved
    int mirrorId = 0; ///< the other side of a retainer payment; 0 for none
};

/// Writes the transaction through `rs` (positioned on the existing row, or
/// any cursor over the table for a new row), inside the caller's
/// transaction: the row, the other side of a retainer payment kept in step,
/// both balances moved by the change, and the application, checked against
/// what the bills owe in the database now (an edited row keeps its type and
/// account). Throws BillingRefusal when the user lacks the right (40, or 41
/// for the retainer), the account is not a billing account the user may
/// see, the row or its other side is gone, or the application exceeds what
/// a bill owes or the amount ("Amounts exceeds remaining balance."); throws
/// DbError when a statement fails. Either way the caller's transaction
/// must be dropped.
[[nodiscard]] SavedPayment WritePayment(DBase& db, const shell::RecordAccess& access, const PaymentEntry& entry, RecSet& rs);

/// WritePayment in its own transaction, on a cursor of its own.
[[nodiscard]] SavedPayment SavePayment(DBase& db, const shell::RecordAccess& access, const PaymentEntry& entry);

/// The application of a sale that pays itself: one row naming the sale on
/// both sides, replacing any earlier one. Runs inside the caller's transaction.
void SaveSaleApplication(DBase& db, int saleId, const QDateTime& date, Currency services, Currency expenses);

/// One sale's application to itself, as `SaveSaleApplication` writes it.
struct SaleApplication {
    int saleId = 0;
    QDateTime date;
    Currency services;
    Currency expenses;
};

/// SaveSaleApplication for many sales at once, set-wise.
void SaveSaleApplications(DBase& db, const QList<SaleApplication>& sales);

} // namespace tavrell::billing
