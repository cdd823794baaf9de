#pragma once

#include <QDate>
#include <QList>
#include <QString>

namespace tavrell::positions {

/// One product that had no price on a date the engine valued a lot at.
struct MissingPrice {
    qint32 prodId = 0;
    QString symbol;
    QDate date;

    bool operator==(const MissingPrice&) const = default;
};

/// The engine's list of missing prices: the products and dates for which a
/// valuation found no price, in the order they were found. The engine never
/// shows it; a selector hands it back and its caller shows it (the window
/// "Missing Month End Prices", positions/ui) when it is not empty.
///
/// A line is there once per product and date: a second report of the same
/// product on the same day adds nothing.
class MissingPriceList {
public:
    /// Adds the line unless the product is already listed for that date.
    void AddMissingPrice(qint32 prodId, const QString& symbol, const QDate& date);
    int GetCount() const { return int(m_lines.size()); }
    void vClearList() { m_lines.clear(); }
    const QList<MissingPrice>& lines() const { return m_lines; }

private:
    QList<MissingPrice> m_lines;
};

} // namespace tavrell::positions
