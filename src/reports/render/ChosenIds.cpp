#include "reports/render/ChosenIds.h"

#include "foundation/DBase.h"

#include <QSet>
#include <QStringList>
#include <algorithm>

namespace tavrell::reports {

namespace {

// One table per connection, shared by every long list, each under its own
// key: the statements that read it stay the same from run to run.
const QString ChosenIdTable = QStringLiteral("temp_chosen_ids");
constexpr qsizetype ChosenIdsPerInsert = 400;

qint64 nextChosenList()
{
    static qint64 last = 0;
    return ++last;
}

} // namespace

ChosenIds::ChosenIds(DBase& db, const QList<qint32>& ids)
    : m_db(db)
{
    if (ids.size() <= InPlaceLimit) {
        m_ids = ids;
        return;
    }
    const QSet<qint32> distinct(ids.cbegin(), ids.cend());
    QList<qint32> sorted(distinct.cbegin(), distinct.cend());
    std::sort(sorted.begin(), sorted.end());
    if (db.engine() == Engine::PostgreSQL) {
        QStringList texts;
        texts.reserve(sorted.size());
        for (qint32 id : sorted)
            texts << QString::number(id);
        m_array = u'{' + texts.join(u',') + u'}';
        return;
    }
    db.Execute(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS %1 (list INTEGER NOT NULL, id INTEGER NOT NULL, "
                              "PRIMARY KEY (list, id))")
                   .arg(ChosenIdTable));
    m_list = nextChosenList();
    DBase::Transaction tx(db);
    for (qsizetype from = 0; from < sorted.size(); from += ChosenIdsPerInsert) {
        const qsizetype n = std::min(ChosenIdsPerInsert, sorted.size() - from);
        QVariantList params;
        params.reserve(n * 2);
        for (qsizetype i = from; i < from + n; ++i)
            params << m_list << sorted.at(i);
        m_db.Execute(QStringLiteral("INSERT INTO %1 (list, id) VALUES ").arg(ChosenIdTable)
                         + QStringList(n, QStringLiteral("(?, ?)")).join(u','),
                     params);
    }
    tx.commit();
}

ChosenIds::~ChosenIds()
{
    if (m_list == 0)
        return;
    try {
        m_db.Execute(QStringLiteral("DELETE FROM %1 WHERE list = ?").arg(ChosenIdTable), {m_list});
    } catch (...) {
        // The table is the connection's own and goes with it; a list left
        // behind is never read again, as keys are not reused.
    }
}

SqlCondition ChosenIds::condition(const QString& alias, const QString& field) const
{
    const QString column = alias + u'.' + (field.isEmpty() ? QStringLiteral("id") : field);
    if (!m_array.isEmpty())
        return {column + QStringLiteral(" = ANY (CAST(? AS bigint[]))"), {m_array}};
    if (m_list != 0)
        return {column + QStringLiteral(" IN (SELECT id FROM %1 WHERE list = ?)").arg(ChosenIdTable), {m_list}};
    return BuildIDInList(m_ids, alias, field);
}

} // namespace tavrell::reports
