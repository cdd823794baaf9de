#pragma once

#include <QString>
#include <functional>

namespace tavrell {
class DBase;
}

namespace tavrell::setup::ReplicaExchange {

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
