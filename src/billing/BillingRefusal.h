#pragma once

#include "foundation/Currency.h"

#include <QString>
#include <stdexcept>

namespace tavrell::billing {

/// A billing write the operation refused before it changed anything (a right
/// the user lacks, a row another workstation deleted, a value the row may not
/// take), with the text to show the user.
class BillingRefusal : public std::runtime_error {
public:
    explicit BillingRefusal(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

/// A payment's application refused because its bills changed at another
/// workstation since the payment dialog listed them (paid, or deleted): what
/// the dialog shows of them is out of date.
class OutdatedApplication : public BillingRefusal {
public:
    using BillingRefusal::BillingRefusal;
};

/// What the billing windows say when an amount worked out from an entry
/// (a sum, a total, a balance it moves) would be larger than the office can hold.
inline QString tooLargeAnAmountText()
{
    return QStringLiteral("An amount of this entry would be larger than the office can hold: the largest amount is ")
        + largestAmountText() + u'.';
}

/// What the billing writes say when the billing account they write to was
/// deleted by another workstation since the window showed it.
inline QString accountGoneText()
{
    return QStringLiteral("This billing account no longer exists.");
}

} // namespace tavrell::billing
