#pragma once

#include "foundation/Visibility.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

namespace tavrell::trading {

/// What the trade blotter narrows its list of trades to: one account, one
/// product and a period of whole days, each optional. It is kept as values
/// and rendered as a condition with bound values wherever it is used (the
/// blotter's grid, the Trade Blotter report), never handed on as SQL text.
struct TradeBlotterFilter {
    int accountId = 0;  ///< 0: every account
    int productId = 0;  ///< 0: every product
    QDate firstDay;     ///< trades from the start of this day; null: no lower bound
    QDate lastDay;      ///< trades to the end of this day; null: no upper bound

    bool isEmpty() const { return accountId == 0 && productId == 0 && firstDay.isNull() && lastDay.isNull(); }

    /// " WHERE " and the conditions on `trans` with ? placeholders and their
    /// values, or a single blank (every trade) when nothing narrows the list.
    /// The last day reaches up to, not including, the start of the next day,
    /// so that a trade late on that day is in.
    struct Condition {
        QString sql;
        QVariantList params;
    };
    Condition condition() const;

    /// The whole read of the blotter's trades as a report reads them: the
    /// condition and the trades the user may see (through the account's
    /// contact), oldest first by date, product, type and id.
    Condition query(const Visibility& visibility) const;

    /// The report items of a print (three names, three ids): item 0's name
    /// carries the filter in a form `fromReportItems` reads back, items 1 and
    /// 2 the first and last day (ISO dates, empty when none); every id is 1.
    void toReportItems(QStringList& names, QList<int>& ids) const;
    /// The filter the items of a print carry; nullopt when item 0 is not one.
    static std::optional<TradeBlotterFilter> fromReportItems(const QStringList& names);

    friend bool operator==(const TradeBlotterFilter&, const TradeBlotterFilter&) = default;
};

} // namespace tavrell::trading
