#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace tavrell {
class DBase;
struct TableDef;
}

namespace tavrell::setup::ReplicaExchange {

/// Rows of one table, every column of its tracked form, in the callers' form.
struct Rows {
    QStringList columns;
    QList<QVariantList> rows;
    int guidAt = -1;  ///< the column of the row identity
};
/// The rows of `t` that `where` (bound with `params`) selects, in key order.
Rows readRows(DBase& db, const TableDef& t, const QString& where, const QVariantList& params);
/// The rows of `t` whose identity is among `guids`, a few hundred a query.
Rows readByGuid(DBase& db, const TableDef& t, const QStringList& guids);

/// Told after each table of a direction: how many of how many are done.
using Progress = std::function<void(int done, int total)>;

/// Gives the office's own changes since its last exchange their identity and
/// a new generation, in one transaction; returns that generation.
int stamp(DBase& db);

/// Copies every replicated row of `master` into the new replica `replica`,
/// as received from the master, in one transaction on the replica.
void copyAll(DBase& master, DBase& replica);

/// Brings the changes of `from` that `to` lacks into `to`: read per table in
/// one query, written set-wise in one transaction on `to` (parents first,
/// deletes children first). A row changed in both offices since they last
/// met is a conflict: the master's version stays in both, the replica's goes
/// into the conflict table of `reported` (one of the two). A change beats a
/// delete. Returns the number of conflicts. Throws DbError; the transaction
/// of a direction then leaves `to` as it was.
int bringChanges(DBase& from, DBase& to, DBase& reported, const Progress& progress = {});

/// True when the office carries the replica mark.
bool carriesReplicaMark(DBase& db);

} // namespace tavrell::setup::ReplicaExchange
