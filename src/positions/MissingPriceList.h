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
///
/// Beside the prices it tells how many accounts a past day's positions gave
/// no cash for: that cash is the month end saved on the day, and where none
/// was it shows as 0.
class MissingPriceList {
public:
    /// Adds the line unless the product is already listed for that date.
    void AddMissingPrice(qint32 prodId, const QString& symbol, const QDate& date);
    int GetCount() const { return int(m_lines.size()); }
    void vClearList()
    {
        m_lines.clear();
        m_unsavedCashAccounts = 0;
        m_unsavedCashDay = QDate();
    }
    const QList<MissingPrice>& lines() const { return m_lines; }

    /// Notes that `accounts` accounts had no month end saved on `day`, whose cash is 0 for it.
    void noteUnsavedCash(int accounts, const QDate& day)
    {
        m_unsavedCashAccounts = accounts;
        m_unsavedCashDay = day;
    }
    int unsavedCashAccounts() const { return m_unsavedCashAccounts; }
    QDate unsavedCashDay() const { return m_unsavedCashDay; }
    /// Neither a price nor a cash is missing: there is nothing to show.
    bool isEmpty() const { return m_lines.isEmpty() && m_unsavedCashAccounts == 0; }

private:
    QList<MissingPrice> m_lines;
    int m_unsavedCashAccounts = 0;
    QDate m_unsavedCashDay;
};

} // namespace tavrell::positions
