#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace tavrell {

class DBase;

/// The indexes of a table about to take many rows, set aside for the length
/// of a load inside one transaction: SQLite builds an index by one sort far
/// faster than it keeps it up row by row. Only indexes that refuse nothing
/// are set aside (neither unique nor the key), so a duplicate is still
/// refused at the row that brings it. `rebuild` makes them again from the
/// definitions the database stored, with the planner's statistics of them,
/// before the caller commits; a rollback brings them back as they were,
/// since the engine's schema changes are part of the transaction. On
/// PostgreSQL nothing is set aside.
class DeferredIndexes {
public:
    explicit DeferredIndexes(DBase& db) : m_db(db) {}
    DeferredIndexes(const DeferredIndexes&) = delete;
    DeferredIndexes& operator=(const DeferredIndexes&) = delete;

    /// Drops the plain indexes of `table` (a table of the schema) when the
    /// `incoming` rows at least double it: below that, keeping them up costs
    /// less than building them whole. Nothing is dropped while a read of the
    /// connection is under way (the engine refuses it). Throws DbError
    /// outside a transaction, or when the database refuses.
    void deferForLoad(const QString& table, qint64 incoming);
    /// Creates every index set aside again; throws DbError when the
    /// database refuses (the caller then rolls back).
    void rebuild();

private:
    struct Index {
        QString name;
        QString definition;
    };
    struct Statistic {
        QString table;               // sqlite_stat1 or sqlite_stat4
        QStringList columns;
        QList<QVariantList> rows;
    };
    DBase& m_db;
    QList<Index> m_indexes;
    QList<Statistic> m_statistics;
};

} // namespace tavrell
