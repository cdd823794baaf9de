#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <optional>

namespace tavrell {
class DBase;
class SqlDialect;
} // namespace tavrell

namespace tavrell::contacts {

/// What a search of the zip-code defaults (`defaddrs`) was built on, the
/// first of the address's fields that allowed one.
enum class ZipMatchKind : int {
    Zip = 0,        ///< the zip
    CityState = 1,  ///< the city and the state
    State = 2,      ///< the state alone
    City = 3,       ///< the city alone
};

/// A typed search of `defaddrs`: a condition with bound values, never the
/// user's text in SQL. Empty when there was nothing to search by.
struct ZipCondition {
    ZipMatchKind kind = ZipMatchKind::Zip;
    QString sql;  ///< "zip = ?" and the like, to AND into a WHERE clause
    QVariantList params;
    bool isEmpty() const { return sql.isEmpty(); }
};

/// The condition on what the user typed in one address: on the zip when
/// there is one, else on city and state, the state or the city, in that
/// order. `prefix` makes it a begins-with match; otherwise the values must
/// be equal (with no regard to case). The values are taken as typed, not
/// trimmed; "%", "_" and apostrophes are plain text. Empty when zip, city
/// and state are all empty (the country never takes part).
ZipCondition BuildZipCondition(const SqlDialect& dialect, const QString& zip, const QString& city, const QString& state,
                               bool prefix);

/// One row of `defaddrs`.
struct ZipRow {
    int id = 0;
    QString zip;
    QString city;
    QString state;
    QString country;

    friend bool operator==(const ZipRow&, const ZipRow&) = default;
};

/// A row as the zip-code list shows it: "zip - city, state", then ", country"
/// when there is a country.
QString zipEntryText(const ZipRow& row);

/// The rows meeting `condition` (every row when it is empty), at most
/// `limit` of them in zip order; rows with an empty zip are left out.
/// Throws DbError.
QList<ZipRow> FindZipRows(DBase& db, const ZipCondition& condition, int limit);

/// The row with `id`; nullopt when it is gone. Throws DbError.
std::optional<ZipRow> ZipRowById(DBase& db, int id);

/// The first row, in zip order, whose zip equals `zip` (with no regard to
/// case). Throws DbError.
std::optional<ZipRow> FirstRowWithZip(DBase& db, const QString& zip);

/// Adds a row of the values trimmed, with the audit stamps; returns it with
/// its new id. Throws DbError.
ZipRow AddZipCode(DBase& db, const ZipRow& values);

/// Writes the values, trimmed, into row `values.id` with the audit stamps of
/// an edit. False, and nothing written, when that row is gone. Throws DbError.
bool UpdateZipCode(DBase& db, const ZipRow& values);

/// Deletes row `id`. Throws DbError.
void DeleteZipCode(DBase& db, int id);

/// The rows of one search, read forward as they are needed: the first batch
/// when it opens, the next each time `readBatch` is called, each continuing
/// after the last row read before it whatever happened in between. Rows with
/// an empty zip are left out by the query, so every batch is a full one
/// until the end. No statement stays open between batches.
class ZipCodeList {
public:
    static constexpr int BatchSize = 41;

    explicit ZipCodeList(DBase& db) : m_db(db) {}

    /// Starts over on `condition` (every row when it is empty) and reads up
    /// to `count` rows. Returns the number of rows listed. Throws DbError.
    int open(const ZipCondition& condition, int count = BatchSize);
    /// Reads up to `count` further rows; none once the list is complete. A
    /// row already listed (edited since, so that it sorts again) is skipped.
    /// Returns how many were added. Throws DbError.
    int readBatch(int count = BatchSize);

    /// True once reading reached the end of the rows.
    bool complete() const { return m_complete; }
    const QList<ZipRow>& rows() const { return m_rows; }
    const ZipCondition& condition() const { return m_condition; }
    /// The listed row with `id`; -1 when none.
    int indexOf(int id) const;
    /// Takes a row out of the list (after it was deleted).
    void removeAt(int index) { m_rows.removeAt(index); }
    /// Shows a row's new values in its place (after an edit; the list is not
    /// queried again, so it keeps its place even when its zip changed).
    void replaceAt(int index, const ZipRow& row) { m_rows[index] = row; }

private:
    DBase& m_db;
    ZipCondition m_condition;
    QList<ZipRow> m_rows;
    QSet<int> m_listed;  ///< every row listed since the list opened
    bool m_complete = false;
    bool m_started = false;
    QString m_lastZip;  ///< the key of the last row read: (zip, id)
    int m_lastId = 0;
};

} // namespace tavrell::contacts
