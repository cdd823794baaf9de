/*
 * Posts the sample office's trades on a temporary SQLite database when the office is on
 * PostgreSQL, then carries the result back in bulk. The constructor decides once whether there is
 * a copy and fills it, and `db()` then gives whichever database the postings go to. `writeBack`
 * must follow the last posting, since the destructor closes the copy without committing it. It
 * gives the trades new keys and compares each account with the values remembered while copying, to
 * find those the postings changed.
 */
#include "setup/SampleTradesCopy.h"

#include "foundation/Currency.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/Schema.h"
#include "foundation/SqlDialect.h"
#include "performance/RowRewrites.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

namespace tavrell::setup {

namespace {

/// Every row of `sql`'s read, values as callers see them, with the names of its columns.
QList<QVariantList> readRows(DBase& db, const TableDef& table, const QString& sql, QStringList& columns)
{
    QList<QVariantList> rows;
    db.readAllRows(sql, {}, [&](QSqlQuery& q) {
        const QSqlRecord record = q.record();
        QList<ColumnType> types;
        columns.clear();
        for (int c = 0; c < record.count(); ++c) {
            const ColumnDef* column = table.column(record.fieldName(c));
            if (!column)
                throw DbError(DbError::Kind::MissingObject,
                              QStringLiteral("'%1' is not a column of table %2.").arg(record.fieldName(c), table.name));
            // The schema's name for the column goes out, not the driver's, so that the bulk insert
            // and the lookups by name rest on one spelling.
            columns << column->name;
            types << column->type;
        }
        while (q.next()) {
            QVariantList row;
            row.reserve(types.size());
            for (int c = 0; c < types.size(); ++c)
                row << SqlDialect::fromStorage(q.value(c), types[c]);
            // Each value has been converted by its column's type, which lets rows read from one
            // engine be inserted on the other.
            rows << row;
        }
    });
    return rows;
}

const TableDef& tableOf(const DBase& db, const char* name)
{
    const TableDef* table = db.schema().table(QString::fromLatin1(name));
    if (!table)
        throw DbError(DbError::Kind::MissingObject,
                      QStringLiteral("The office database has no table %1.").arg(QLatin1String(name)));
    return *table;
}

} // namespace

SampleTradesCopy::SampleTradesCopy(DBase& office) : m_office(office)
{
    // Either case leaves `m_copy` empty, and that alone tells `db()` to return the office and
    // `writeBack` to do nothing.
    if (office.engine() != Engine::PostgreSQL || office.scalar(QStringLiteral("SELECT id FROM trans LIMIT 1")).isValid())
        return;
    m_dir = std::make_unique<QTemporaryDir>();
    m_copy = std::make_unique<DBase>();
    try {
        if (!m_dir->isValid())
            throw DbError(DbError::Kind::Other, QStringLiteral("No temporary folder for the sample office's trades."));
        ConnectionSettings settings;
        settings.engine = Engine::SQLite;
        settings.path = m_dir->filePath(QStringLiteral("trades.db"));
        m_copy->createDatabase(settings);
    } catch (const DbError&) {
        // No room for a copy: the trades are posted on the office, only slower.
        m_copy.reset();
        // The folder goes after the database whose file lies in it. On destruction the order of
        // the members in the class gives the same sequence.
        m_dir.reset();
        return;
    }
    m_copy->setCurrentUserId(office.currentUserId());
    // One transaction, as the office's: each posting nests in it as it would there.
    m_copy->BeginTrans();
    // The fall back to the office covers only the making of the copy: an error from here on leaves
    // the constructor.
    for (const char* name : {"products", "price", "split", "files"}) {
        const TableDef& table = tableOf(office, name);
        QStringList columns;
        const QList<QVariantList> rows =
            readRows(office, table, QStringLiteral("SELECT * FROM ") + table.name + QStringLiteral(" ORDER BY id"), columns);
        // Clears whatever rows the new database starts with, so that they cannot collide with the
        // ids copied from the office.
        m_copy->Execute(QStringLiteral("DELETE FROM ") + table.name);
        m_copy->bulkInsert(table.name, columns, rows);
        if (table.name == QLatin1String("files")) {
            const qsizetype id = columns.indexOf(QStringLiteral("id"));
            const qsizetype cash = columns.indexOf(QStringLiteral("cashbal"));
            const qsizetype last = columns.indexOf(QStringLiteral("last_trade"));
            for (const QVariantList& row : rows)
                m_accounts.insert(row[id].toInt(), {row[cash], row[last]});
        }
    }
}

SampleTradesCopy::~SampleTradesCopy()
{
    if (m_copy)
        m_copy->CloseDB(); // the copy's transaction goes with it
}

DBase& SampleTradesCopy::db() { return m_copy ? *m_copy : m_office; }

void SampleTradesCopy::writeBack()
{
    if (!m_copy)
        return;
    const TableDef& trans = tableOf(*m_copy, "trans");
    QStringList columns;
    QList<QVariantList> rows = readRows(*m_copy, trans, QStringLiteral("SELECT * FROM trans ORDER BY id"), columns);
    // The office's keys, rising as the copy's: the trades keep their order,
    // and the rows naming another (a close its lot, a fund row its trade) follow it.
    const QList<qint64> keys = m_office.reserveKeys(trans.name, int(rows.size()));
    const qsizetype id = columns.indexOf(QStringLiteral("id"));
    QHash<qint64, qint64> keyOf;
    // Both lists rise, so pairing them by position keeps the order: copy ids 1, 2, 3 may become
    // 501, 502, 503.
    for (qsizetype r = 0; r < rows.size(); ++r)
        keyOf.insert(rows[r][id].toLongLong(), keys[r]);
    // Each column is rewritten in one pass from the copy's ids, so a new key that equals an old id
    // is not mapped twice. With the keys above, a row whose `buyid` is 1 gets 501. A link of 0 or
    // null stays as it is.
    for (const char* link : {"id", "buyid", "cashofid"}) {
        const qsizetype c = columns.indexOf(QString::fromLatin1(link));
        for (QVariantList& row : rows) {
            const qint64 named = row[c].toLongLong();
            if (named != 0 && keyOf.contains(named))
                row[c] = keyOf.value(named);
        }
    }
    m_office.bulkInsert(trans.name, columns, rows);

    QList<QVariantList> accounts;
    m_copy->readRows(QStringLiteral("SELECT id, cashbal, last_trade FROM files ORDER BY id"), {}, [&](QSqlQuery& q) {
        while (q.next()) {
            const QVariant cash = SqlDialect::fromStorage(q.value(1), ColumnType::Currency);
            const QVariant last = SqlDialect::fromStorage(q.value(2), ColumnType::Date);
            const qint32 account = q.value(0).toInt();
            const QVariantList was = m_accounts.value(account);
            // Nulls are compared apart from the values, because a null cash converts to the zero
            // amount and would pass for a stored 0. An account that was not remembered gives an
            // empty list and counts as changed.
            const bool same = was.size() == 2 && was[0].isNull() == cash.isNull()
                              && was[0].value<Currency>() == cash.value<Currency>() && was[1].isNull() == last.isNull()
                              && was[1].toDateTime() == last.toDateTime();
            if (!same)
                accounts.append({account, cash, last});
        }
    });
    performance::rewriteRowsById(m_office, QStringLiteral("files"), {QStringLiteral("cashbal"), QStringLiteral("last_trade")},
                                 accounts, QDateTime::currentDateTime());
}

} // namespace tavrell::setup
