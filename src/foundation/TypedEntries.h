#pragma once

#include "foundation/Currency.h"

#include <QString>
#include <optional>

namespace tavrell {

/// A typed value that cannot be held, in words that name its field.
struct TypedRefusal {
    QString field;
    QString text;
};

/// Reads what a user typed into the amount, price, quantity and rate boxes
/// of a dialog as exact values, and keeps the first entry that does not read
/// as a value of its kind: not a number, more decimals than the kind keeps,
/// or larger than the office can hold. An empty box reads as 0. A dialog reads
/// all its boxes, then shows `refusal()` and stores nothing when there is one;
/// a refused box reads as 0.
///
///     TypedEntries typed;
///     const Price price = typed.price(QStringLiteral("Price"), txtPrice->displayText());
///     if (const auto& refused = typed.refusal()) { AppMsgBox(refused->text, vbExclamation); return; }
class TypedEntries {
public:
    /// Money: at most four decimals, at most `Currency::largest()`.
    Currency amount(const QString& field, const QString& typed);
    /// A price per unit: at most eight decimals, at most `Price::largest()`.
    Price price(const QString& field, const QString& typed);
    /// A quantity, a factor or a rate: any number of decimals, no larger than
    /// the largest amount.
    double number(const QString& field, const QString& typed);

    const std::optional<TypedRefusal>& refusal() const { return m_refusal; }

private:
    void refuse(const QString& field, const QString& text);
    /// `typed` as a fixed-point `Value` (`Currency`, `Price`) of at most
    /// `places` decimals, one out of its range refused with `tooLargeText`.
    template <class Value>
    Value fixedPoint(const QString& field, const QString& typed, int places, QString (*tooLargeText)(const QString&));

    std::optional<TypedRefusal> m_refusal;
};

/// The message of an amount that left the range of money while a figure was
/// worked out from the entries: it names the figure and the largest amount.
QString amountTooLargeText(const QString& field);

} // namespace tavrell
