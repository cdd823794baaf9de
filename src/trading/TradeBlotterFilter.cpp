/*
 * Turns a trade filter into SQL with bound values, and into text that a report print can carry and
 * read back. The condition built from the set fields serves by itself or inside the full report
 * query, which adds the visibility restriction and the sort order. Writing and reading the text
 * share the same four keys, so a change to a key or separator must suit both directions.
 */
#include "trading/TradeBlotterFilter.h"

#include <QHash>

namespace tavrell::trading {

namespace {

constexpr int BlotterItemCount = 3;
const QString AccountKey = QStringLiteral("account");
const QString ProductKey = QStringLiteral("product");
const QString FromKey = QStringLiteral("from");
const QString ToKey = QStringLiteral("to");

QString isoDay(const QDate& day)
{
    return day.isValid() ? day.toString(Qt::ISODate) : QString();
}

} // namespace

TradeBlotterFilter::Condition TradeBlotterFilter::condition() const
{
    // Each part is added together with its value, because the ? placeholders are matched to the
    // values by position.
    QStringList parts;
    Condition c;
    if (accountId != 0) {
        parts << QStringLiteral("acc_id = ?");
        c.params << accountId;
    }
    if (productId != 0) {
        parts << QStringLiteral("prod_id = ?");
        c.params << productId;
    }
    if (firstDay.isValid()) {
        parts << QStringLiteral("transdate >= ?");
        c.params << firstDay.startOfDay();
    }
    if (lastDay.isValid()) {
        // Up to the next midnight rather than 23:59:59, so that no fraction
        // of the last second of the day falls out.
        parts << QStringLiteral("transdate < ?");
        c.params << lastDay.addDays(1).startOfDay();
    }
    // The grid reads its rows from this condition whenever one is set, so an
    // empty filter is a blank rather than no condition at all.
    c.sql = parts.isEmpty() ? QStringLiteral(" ") : QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
    return c;
}

TradeBlotterFilter::Condition TradeBlotterFilter::query(const Visibility& visibility) const
{
    const Condition own = condition();
    // The constant 1 = 1 lets every later condition be joined with AND, whether or not the filter
    // has any.
    Condition q{QStringLiteral("SELECT * FROM trans WHERE 1 = 1"), own.params};
    // The blank of an empty filter trims to nothing and adds no condition. Otherwise mid(6) cuts
    // "WHERE " off, so " WHERE acc_id = ?" contributes "acc_id = ?".
    if (!own.sql.trimmed().isEmpty())
        q.sql += QStringLiteral(" AND ") + own.sql.trimmed().mid(6);
    Visibility::restrict(q.sql, q.params, visibility.fileCondition(u"acc_id"));
    q.sql += QStringLiteral(" ORDER BY transdate, prod_id, typeoftrans, id");
    return q;
}

void TradeBlotterFilter::toReportItems(QStringList& names, QList<int>& ids) const
{
    // Account 7 from 1 March 2024 with nothing else set gives
    // "account=7;product=0;from=2024-03-01;to=".
    const QString filter = QStringList{AccountKey + u'=' + QString::number(accountId),
                                       ProductKey + u'=' + QString::number(productId), FromKey + u'=' + isoDay(firstDay),
                                       ToKey + u'=' + isoDay(lastDay)}
                               .join(u';');
    names = {filter, isoDay(firstDay), isoDay(lastDay)};
    ids = QList<int>(BlotterItemCount, 1);
}

std::optional<TradeBlotterFilter> TradeBlotterFilter::fromReportItems(const QStringList& names)
{
    if (names.isEmpty())
        return std::nullopt;
    QHash<QString, QString> values;
    for (const QString& pair : names.first().split(u';')) {
        const qsizetype eq = pair.indexOf(u'=');
        // A piece without '=', with an empty key or with a repeated key rejects the whole text, as
        // does the empty piece after a trailing ';'.
        if (eq <= 0 || values.contains(pair.left(eq)))
            return std::nullopt;
        values.insert(pair.left(eq), pair.mid(eq + 1));
    }
    if (values.size() != 4)
        return std::nullopt;
    // A missing key yields an empty string, which fails the conversion, while 0 passes as no
    // narrowing.
    auto id = [&](const QString& key) -> std::optional<int> {
        bool ok = false;
        const int value = values.value(key).toInt(&ok);
        return ok && value >= 0 ? std::optional<int>(value) : std::nullopt;
    };
    // Empty text is accepted as an open bound; text that does not parse as a date is refused.
    auto day = [&](const QString& key, QDate& into) {
        const QString text = values.value(key);
        into = text.isEmpty() ? QDate() : QDate::fromString(text, Qt::ISODate);
        return text.isEmpty() || into.isValid();
    };
    TradeBlotterFilter filter;
    const auto account = id(AccountKey);
    const auto product = id(ProductKey);
    if (!values.contains(FromKey) || !values.contains(ToKey) || !account || !product
        || !day(FromKey, filter.firstDay) || !day(ToKey, filter.lastDay))
        return std::nullopt;
    filter.accountId = *account;
    filter.productId = *product;
    return filter;
}

} // namespace tavrell::trading
