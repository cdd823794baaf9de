#pragma once

#include <QSet>
#include <QString>

namespace tavrell {

class Schema;

/// The keys a member of a replica set gives its new rows: a range of its own,
/// so that the rows two members add never share a key when they meet.
///
/// An SQLite table hands out one more than the highest key it holds, which
/// after an exchange may be another member's; so on SQLite the data layer
/// writes the key of every new row of a ranged table itself (see
/// `keyedInsert`). PostgreSQL's sequences are never moved by the keys of
/// received rows, so there only moving a sequence past written keys keeps to
/// the range.
///
/// The office holds its range in `sync_replica` (`key_start`, `key_end`),
/// and in `sync_keys` one row per ranged table with `last_key`, the highest
/// key of the range that a deleted row or a reservation took, which a new
/// row never takes again.
struct KeyRange {
    qint64 start = 0;
    qint64 end = 0;
    QSet<QString> tables;  ///< lower-case names of the ranged tables

    bool covers(const QString& table) const { return tables.contains(table.toLower()); }

    /// A SELECT of one row: the next key of the range for `table` as `n`
    /// (which may lie past the end) and the range's end as `e`. The names
    /// are the schema's own.
    static QString nextKeySelect(const QString& table, const QString& key);

    /// `sql` written so that, when it inserts into a ranged table without
    /// naming its key, the new rows take the next keys of the range (a
    /// statement of one row of values, of several, or INSERT ... SELECT); a
    /// row past the range's end fails the statement (see `exhaustedText`).
    /// Empty when the statement is left as it is. Adds no bound values.
    static QString keyedInsert(const QString& sql, const Schema& schema, const KeyRange& range);

    /// What a statement refused for a range used up says.
    static QString exhaustedText();
};

} // namespace tavrell
