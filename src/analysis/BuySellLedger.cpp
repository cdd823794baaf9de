/*
 * Keeps a running cash balance over a list of trades and turns each trade into display texts.
 * Every entry stores its rounded amount and the balance after it, so an undo works from the stored
 * amount and never recalculates or reads displayed text.
 */
#include "analysis/BuySellLedger.h"

#include "analysis/CalculationError.h"
#include "foundation/FieldFormat.h"

namespace tavrell::analysis {

namespace {

QString currencyText(const QVariant& value)
{
    return FormatFieldValue(value, FieldType::Currency, 2, true);
}

} // namespace

const LedgerEntry& BuySellLedger::add(const QString& product, LedgerSide side, const DecimalNumber& quantity,
                                      Price price)
{
    // The product is formed in decimal, not double, so the one rounding here is the only loss:
    // 1.23456789 x 1 becomes 1.2346.
    const auto exact = DecimalNumber::fromVariant(QVariant::fromValue(price))->times(quantity).rounded(4);
    const std::optional<Currency> amount = Currency::parse(exact.toPlain());
    if (!amount)
        throw CalculationError();
    // This can throw, so it runs before the list or the balance is touched.
    const Currency balance = addAmounts(m_balance, side == LedgerSide::Buy ? -*amount : *amount);
    m_entries.append({product, side, quantity, price, *amount, balance});
    m_balance = balance;
    return m_entries.constLast();
}

bool BuySellLedger::deleteLast()
{
    if (m_entries.isEmpty())
        return false;
    const LedgerEntry last = m_entries.takeLast();
    // Applies the opposite sign to the one add used. After buying for 25 and selling for 12 the
    // balance is -13; deleting the sale gives -13 - 12 = -25.
    m_balance = m_entries.isEmpty() ? Currency() : m_balance + (last.side == LedgerSide::Buy ? last.amount : -last.amount);
    return true;
}

void BuySellLedger::clear()
{
    m_entries.clear();
    m_balance = Currency();
}

QStringList ledgerRowTexts(const LedgerEntry& e)
{
    const QString amount = currencyText(QVariant::fromValue(e.amount));
    const bool buy = e.side == LedgerSide::Buy;
    // The order must match ledgerColumnCaptions, with Credit before Debit.
    return {e.product,
            buy ? QStringLiteral("B") : QStringLiteral("S"),
            FormatFieldValue(QVariant::fromValue(e.quantity), FieldType::Number, 2, true),
            currencyText(QVariant::fromValue(e.price)),
            buy ? QString() : amount,
            buy ? amount : QString(),
            currencyText(QVariant::fromValue(e.balance))};
}

const QStringList& ledgerColumnCaptions()
{
    static const QStringList captions = {QStringLiteral("Prod."),  QStringLiteral("?"),
                                         QStringLiteral("Quantity"), QStringLiteral("Unit Price"),
                                         QStringLiteral("Credit"), QStringLiteral("Debit"),
                                         QStringLiteral("Balance")};
    return captions;
}

} // namespace tavrell::analysis
