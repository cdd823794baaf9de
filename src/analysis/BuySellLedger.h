#pragma once

#include "foundation/Currency.h"
#include "foundation/DecimalNumber.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tavrell::analysis {

/// Whether a ledger entry bought (the amount leaves the cash) or sold.
enum class LedgerSide { Buy, Sell };

/// One entry of the buy/sell ledger, with the amount exactly as it moved
/// the balance and the balance after it.
struct LedgerEntry {
    QString product;
    LedgerSide side = LedgerSide::Buy;
    DecimalNumber quantity;
    Price price;
    Currency amount;  ///< price x quantity, exact, rounded once to an amount's four decimals
    Currency balance; ///< the running cash balance after the entry
};

/// The buy/sell ledger of the financial calculators: a running cash balance
/// that a buy lowers and a sale raises by price x quantity. Each entry keeps
/// its exact amount, so deleting the last entry puts the balance back to
/// exactly what it was before it, however the amounts are shown. It lives
/// only while its dialog is open; nothing is stored.
class BuySellLedger {
public:
    /// Appends an entry and moves the balance by price x quantity, worked
    /// out digit by digit and rounded once (half away from zero) to an
    /// amount. Throws CalculationError when the amount or the new balance is
    /// beyond an amount's range; the ledger is then unchanged.
    const LedgerEntry& add(const QString& product, LedgerSide side, const DecimalNumber& quantity, Price price);
    /// Removes the last entry and reverses its amount; false when there is
    /// none. The balance is 0 once the ledger is empty.
    bool deleteLast();
    void clear();

    const QList<LedgerEntry>& entries() const { return m_entries; }
    bool isEmpty() const { return m_entries.isEmpty(); }
    Currency balance() const { return m_balance; }

private:
    QList<LedgerEntry> m_entries;
    Currency m_balance;
};

/// The seven texts of an entry's row, as the ledger list shows them:
/// product, "B" or "S", the quantity with two decimals, the price in
/// currency form, the amount under "Credit" for a sale or under "Debit" for
/// a buy (the other empty), and the balance in currency form.
QStringList ledgerRowTexts(const LedgerEntry& entry);

/// The ledger list's column captions: "Prod.", "?", "Quantity", "Unit
/// Price", "Credit", "Debit", "Balance".
const QStringList& ledgerColumnCaptions();

} // namespace tavrell::analysis
