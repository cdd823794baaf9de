/*
 * Searches, edits and pages through the zip codes kept in defaddrs. BuildZipCondition turns typed
 * values into an SQL condition with its parameters, which FindZipRows uses for one limited read
 * and ZipCodeList for a list that grows batch by batch. The list must be opened before further
 * batches are read, because open sets the condition and the starting point. Both kinds of read
 * share the same order, zip and then id, and the paging depends on it.
 */
#include "contacts/ZipCodes.h"

#include "foundation/DBase.h"
#include "foundation/RecSet.h"
#include "foundation/SqlDialect.h"

#include <QSqlQuery>

namespace tavrell::contacts {

namespace {

// readRows picks the columns by position, so their order here must match its indexes 0 to 4.
const QString RowColumns = QStringLiteral("SELECT id, zip, city, state, country FROM defaddrs");
// Rows without a zip are never listed; leaving them out here keeps every
// batch full, so such rows cannot end a list before its end.
const QString HasZip = QStringLiteral("zip IS NOT NULL AND zip <> ''");

// Adds one term and its one parameter together, so that placeholders and values stay in step. An
// exact city and state give "city = ? AND state = ?" with two values. The column name goes into
// the SQL as it is and must be a fixed name, never typed text.
void addTerm(const SqlDialect& dialect, ZipCondition& condition, const QString& column, const QString& value, bool prefix)
{
    if (!condition.sql.isEmpty())
        condition.sql += QStringLiteral(" AND ");
    if (prefix) {
        condition.sql += dialect.searchClause(column);
        condition.params << SqlDialect::likePattern(value, SqlDialect::Match::BeginsWith);
    } else {
        condition.sql += column + QStringLiteral(" = ?");
        condition.params << value;
    }
}

QList<ZipRow> readRows(DBase& db, const QString& sql, const QVariantList& params)
{
    QList<ZipRow> rows;
    db.readRows(sql, params, [&rows](QSqlQuery& q) {
        while (q.next())
            rows.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                         q.value(4).toString()});
    });
    return rows;
}

QString whereClause(const ZipCondition& condition)
{
    QString where = QStringLiteral(" WHERE ") + HasZip;
    // The brackets keep the condition one unit beside the terms joined with AND before and after
    // it.
    if (!condition.isEmpty())
        where += QStringLiteral(" AND (") + condition.sql + u')';
    return where;
}

// Needs a record set already in AddNew or Edit; the caller's Update then writes the values.
void writeValues(RecSet& rs, const ZipRow& values)
{
    rs.setCols(QStringLiteral("zip"), values.zip.trimmed());
    rs.setCols(QStringLiteral("city"), values.city.trimmed());
    rs.setCols(QStringLiteral("state"), values.state.trimmed());
    rs.setCols(QStringLiteral("country"), values.country.trimmed());
}

} // namespace

ZipCondition BuildZipCondition(const SqlDialect& dialect, const QString& zip, const QString& city, const QString& state,
                               bool prefix)
{
    ZipCondition condition;
    // A zip decides alone: city and state are ignored when one is given. With all three empty the
    // condition stays empty, and a search then takes every row that has a zip.
    if (!zip.isEmpty()) {
        condition.kind = ZipMatchKind::Zip;
        addTerm(dialect, condition, QStringLiteral("zip"), zip, prefix);
    } else if (!city.isEmpty() && !state.isEmpty()) {
        condition.kind = ZipMatchKind::CityState;
        addTerm(dialect, condition, QStringLiteral("city"), city, prefix);
        addTerm(dialect, condition, QStringLiteral("state"), state, prefix);
    } else if (!state.isEmpty()) {
        condition.kind = ZipMatchKind::State;
        addTerm(dialect, condition, QStringLiteral("state"), state, prefix);
    } else if (!city.isEmpty()) {
        condition.kind = ZipMatchKind::City;
        addTerm(dialect, condition, QStringLiteral("city"), city, prefix);
    }
    return condition;
}

QString zipEntryText(const ZipRow& row)
{
    QString text = row.zip + QStringLiteral(" - ") + row.city + QStringLiteral(", ") + row.state;
    if (!row.country.isEmpty())
        text += QStringLiteral(", ") + row.country;
    return text;
}

QList<ZipRow> FindZipRows(DBase& db, const ZipCondition& condition, int limit)
{
    QVariantList params = condition.params;
    // LIMIT is the last placeholder in the statement, so its value goes last.
    params << limit;
    return readRows(db, RowColumns + whereClause(condition) + QStringLiteral(" ORDER BY zip, id LIMIT ?"), params);
}

std::optional<ZipRow> ZipRowById(DBase& db, int id)
{
    // Looked up by id alone, so a row without a zip is found here though the lists leave it out.
    const QList<ZipRow> rows = readRows(db, RowColumns + QStringLiteral(" WHERE id = ?"), {id});
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first();
}

std::optional<ZipRow> FirstRowWithZip(DBase& db, const QString& zip)
{
    // When several rows share the zip, the one with the lowest id is taken.
    const QList<ZipRow> rows =
        readRows(db, RowColumns + QStringLiteral(" WHERE zip = ? ORDER BY zip, id LIMIT 1"), {zip});
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first();
}

ZipRow AddZipCode(DBase& db, const ZipRow& values)
{
    // Opened only to add a row: the query supplies the columns, not a row to edit.
    auto rs = db.OpenRecordset(QStringLiteral("SELECT * FROM defaddrs WHERE id = -1"));
    rs->AddNew();
    writeValues(*rs, values);
    rs->Update();
    // The new id is known only after Update. The values are trimmed again so that the caller gets
    // them as written, without another read.
    ZipRow saved{int(rs->newKey()), values.zip.trimmed(), values.city.trimmed(), values.state.trimmed(),
                 values.country.trimmed()};
    return saved;
}

bool UpdateZipCode(DBase& db, const ZipRow& values)
{
    auto rs = db.OpenRecordset(QStringLiteral("SELECT * FROM defaddrs WHERE id = ?"), {values.id});
    // The row may have been deleted since it was shown; nothing is written then.
    if (rs->eof())
        return false;
    rs->Edit();
    writeValues(*rs, values);
    rs->Update();
    return true;
}

void DeleteZipCode(DBase& db, int id)
{
    db.Execute(QStringLiteral("DELETE FROM defaddrs WHERE id = ?"), {id});
}

int ZipCodeList::open(const ZipCondition& condition, int count)
{
    // Everything from the previous search has to go. A leftover last key would start the new list
    // partway, and leftover ids would make readBatch skip rows it has not listed.
    m_condition = condition;
    m_rows.clear();
    m_listed.clear();
    m_complete = false;
    m_started = false;
    m_lastZip.clear();
    m_lastId = 0;
    readBatch(count);
    return int(m_rows.size());
}

// Returns the number of rows added, which can be below the number read. A result of 0 is therefore
// no proof of the end; m_complete records that.
int ZipCodeList::readBatch(int count)
{
    if (m_complete || count <= 0)
        return 0;
    QString sql = RowColumns + whereClause(m_condition);
    QVariantList params = m_condition.params;
    if (m_started) {
        // Forward from the last row read, by the key the list is ordered on.
        sql += QStringLiteral(" AND (zip > ? OR (zip = ? AND id > ?))");
        // After zip "10001" with id 7, the next batch takes "10001" rows with a higher id, then
        // later zips. Rows added or deleted between batches do not shift the starting point, as
        // they would with a row offset.
        params << m_lastZip << m_lastZip << m_lastId;
    }
    sql += QStringLiteral(" ORDER BY zip, id LIMIT ?");
    params << count;
    const QList<ZipRow> batch = readRows(m_db, sql, params);
    m_started = true;
    if (!batch.isEmpty()) {
        m_lastZip = batch.last().zip;
        m_lastId = batch.last().id;
    }
    // Compares the rows read, not the rows added, as skipped repeats say nothing about the end. If
    // exactly `count` rows were left, the batch is full and only the next, empty read ends the
    // list.
    if (batch.size() < count)
        m_complete = true;
    // A row edited since it was listed may sort again further on: it keeps
    // its first place.
    int added = 0;
    for (const ZipRow& row : batch) {
        if (m_listed.contains(row.id))
            continue;
        m_listed.insert(row.id);
        m_rows.append(row);
        ++added;
    }
    return added;
}

// Gives the position among the rows read so far; -1 can also mean that the row lies in a later
// batch.
int ZipCodeList::indexOf(int id) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].id == id)
            return i;
    return -1;
}

} // namespace tavrell::contacts
