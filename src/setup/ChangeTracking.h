#pragma once

#include "foundation/Schema.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace tavrell {
class DBase;
}

namespace tavrell::setup {

/// The change tracking that lets the offices of a replica set exchange their
/// changes. It is switched on when an office becomes the set's master or one
/// of its replicas; an office outside a set carries none of it, so its writes
/// cost nothing extra.
///
/// Every replicated table gains a row identity `s_guid`, the same in every
/// member, and a generation `s_gen`. A row written by the office itself has
/// no generation until the next exchange stamps it (an edit through any road
/// clears it again, by trigger), so "changed here since the last exchange"
/// is a plain condition on the row and an insert pays nothing at all. A
/// deleted row that any member already knew leaves a tombstone in
/// `sync_tombstones`. `sync_replica` holds the office's own identity, the
/// replica mark `TSIsReplica`, its master's identity and the generation
/// counter; `sync_partners` the generation of each partner up to which this
/// office holds that partner's changes (a row under the office's own
/// identity, left by a restore from an older backup, the generation up to
/// which it still holds its own), and `sync_received` the generations
/// under which rows received from a partner were written (so they are never
/// sent back to it; a row under the office's own identity is a note again:
/// in a restored master the generation it had reached before the restore,
/// in a replica that its master lost changes it holds). The losing versions
/// of conflicting rows go to `<table>_conflict`.
namespace ChangeTracking {

inline const QString RowIdentity = QStringLiteral("s_guid");
inline const QString Generation = QStringLiteral("s_gen");
/// The key of a conflict table's own rows.
inline const QString ConflictKey = QStringLiteral("s_conflict");

/// The replicated tables, parents before their children.
const QStringList& replicatedTables();
/// True for the tables only the master changes: the employees, workgroups
/// and equipment (`users`) and their links (`extaccess`), which the
/// administration program keeps. A replica's changes to them are refused by
/// the exchange and logged as conflicts; the master's rows stay in both.
/// (The access levels live in `sysinfo`, which is not exchanged at all.)
bool masterOnly(const QString& table);
/// The columns of a shared table that only the master changes: the class
/// of a user field (`udfs.Class`), which the administration program gives
/// and which decides who may set the field up. A replica's change to one
/// is refused and logged as a conflict; the rest of the row goes through.
QStringList masterOnlyColumns(const QString& table);
/// True for a column holding a secret (an employee's password hash): the
/// conflict tables never keep its value and the conflict log never lists it.
bool secretColumn(const QString& table, const QString& column);
/// The conflict table of a replicated table.
QString conflictTable(const QString& table);
/// The office schema with the tracking columns, the conflict tables and the
/// replication tables: the schema a tracked office is read and written by.
const Schema& trackedSchema();

/// True when change tracking is switched on in the open office.
bool isTracked(DBase& db);

enum class Role { Master, Replica };

/// Switches change tracking on in the open office, in one transaction: the
/// tracking columns, their index and triggers, the conflict and replication
/// tables and the office's own row, with a new identity. A replica also
/// takes `masterId` as its master. Throws DbError; an office already
/// tracked is refused.
void switchOn(DBase& db, Role role, const QString& masterId = {});

/// Gives a tracked office made before its keys were counted per table the
/// counters the data layer takes new keys by (KeyRange.h). Throws DbError.
void ensureKeyCounters(DBase& db);

/// The identity of the open tracked office; empty when it is not tracked.
QString officeId(DBase& db);

/// Makes the tracked office a replica of the tracked master `master`: its
/// replicated tables get exactly the master's rows, with their identities,
/// as already exchanged, in one transaction. The office must be new (made
/// from the schema, holding only its factory content). Throws DbError.
/// Each replica takes its new keys from a range of its own, so that new rows
/// of two members never share a key; the master keeps the keys below.
void makeReplicaOf(DBase& master, DBase& replica);

/// What a master grants a replica made from a copy of its file.
struct ReplicaGrant {
    QString replicaId;
    QString masterId;
    int masterGeneration = 0;  ///< the master's changes the copy holds
    qint64 keyStart = 0;       ///< the first key of the replica's range
};
/// Readies the tracked master for a replica made from a copy of its file:
/// its changes stamped, then in one transaction a key range and an identity
/// taken for the replica and the master told that the replica holds what
/// it has now. Throws DbError (a replica as master, no range left).
ReplicaGrant grantReplica(DBase& master);
/// Makes `copy`, a copy of the master's file taken after `grantReplica`,
/// the replica granted: its own identity, the replica mark, its master and
/// key range, exchanged up to the master's generation, nothing kept of the
/// master's other partners; in one transaction. Throws DbError, also when
/// the copy holds changes the master took after the grant (it was written
/// while being copied).
void becomeReplica(DBase& copy, const ReplicaGrant& grant);

/// A replica keeps, for each row it changed since it last exchanged that row
/// with its master, the row as it was before (`<table>_base`, taken by
/// trigger at the first edit), so that an exchange can tell which fields each
/// side changed: a row changed on both sides keeps the replica's change to
/// a field the master did not change. Not for the master-only tables.
bool keepsBaseCopy(const QString& table);
/// The table of the rows as they were before the replica changed them.
QString baseTable(const QString& table);
/// Its layout: the tracked table's columns in their order, keyed by `s_guid`.
const TableDef& baseTableDef(const QString& table);
/// Gives a replica its base copies and their triggers, in one transaction,
/// when it lacks them (a replica made before them); nothing for a master.
/// Throws DbError.
void ensureBaseCopies(DBase& db);

/// True when the open office is a replica set's master ("Replicable"): it
/// is tracked and carries no replica mark.
bool isReplicable(DBase& db);

inline constexpr qint64 MasterKeyEnd = 999'999'999;
inline constexpr qint64 ReplicaKeys = 10'000'000;
/// How many replicas the keys of a 32-bit autonumber leave room for.
inline constexpr int ReplicaRanges = 114;

/// How far the office has come through its range of new keys.
struct KeyRangeUse {
    qint64 start = 0;
    qint64 end = 0;
    qint64 highest = 0;  ///< the highest key of the range in use; start - 1 for none
    QString table;       ///< the table holding it
};
std::optional<KeyRangeUse> keyRangeUse(DBase& db);
/// The message that the office's range of new keys is nearly used up (less
/// than a tenth left); empty while there is room, and outside a replica set.
QString keyRangeWarning(DBase& db);

} // namespace ChangeTracking

} // namespace tavrell::setup
