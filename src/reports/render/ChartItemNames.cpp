/*
 * Looks up display names for the item keys of a chart in two passes. The first reads id and name
 * pairs from the database in slices and gathers them by id; the second walks the keys again and
 * places each name at its key's position, so the database's row order does not matter.
 */
#include "reports/render/ChartItemNames.h"

#include "foundation/DBase.h"
#include "foundation/RecSet.h"
#include "foundation/Visibility.h"

#include <QHash>

namespace tavrell::reports {

namespace {

// Keys are bound in slices, so that a long report stays within any engine's limit on parameters.
constexpr qsizetype keysPerQuery = 500;

} // namespace

QStringList chartItemNames(DBase& db, const Visibility& visibility, ReportItemKind kind, const QVariantList& keys)
{
    QStringList names(keys.size(), QString());
    const bool accounts = kind == ReportItemKind::InvestmentAccounts || kind == ReportItemKind::BillingAccounts;
    if (!accounts && kind != ReportItemKind::Products)
        return names;
    QHash<qint64, QString> byId;
    // With 1200 keys this runs three queries, of 500, 500 and 200 keys.
    for (qsizetype from = 0; from < keys.size(); from += keysPerQuery) {
        QVariantList params;
        QStringList marks;
        for (qsizetype i = from; i < std::min(keys.size(), from + keysPerQuery); ++i) {
            if (keys[i].isNull() || !keys[i].isValid())
                continue;
            params.append(keys[i].toLongLong());
            marks.append(QStringLiteral("?"));
        }
        // A slice of nothing but null keys would otherwise produce an empty IN list, which is not
        // valid SQL.
        if (params.isEmpty())
            continue;
        QString sql = accounts ? QStringLiteral("SELECT id, accnum AS name FROM files WHERE id IN (%1)")
                               : QStringLiteral("SELECT id, symbol AS name FROM products WHERE id IN (%1)");
        sql = sql.arg(marks.join(u','));
        if (accounts)
            Visibility::restrict(sql, params, visibility.fileCondition(u"id"));
        for (auto rs = db.OpenRecordset(sql, params); !rs->eof(); rs->MoveNext())
            byId.insert(rs->Cols(QStringLiteral("id")).toLongLong(), rs->Cols(QStringLiteral("name")).toString());
    }
    // Repeated keys each get the name, and an id that no query returned gets an empty one.
    for (qsizetype i = 0; i < keys.size(); ++i)
        if (!keys[i].isNull() && keys[i].isValid())
            names[i] = byId.value(keys[i].toLongLong());
    return names;
}

} // namespace tavrell::reports
