#pragma once

#include "foundation/DbError.h"

#include <QList>
#include <QString>
#include <functional>

namespace tavrell {

class DBase;
class RecSet;

/// How often a user operation the database refuses as busy is run again,
/// and how long it waits before each new attempt (a random pause in the
/// range, so that two workstations that met do not meet again in step).
struct BusyRetryPolicy {
    int attempts = 4;
    int shortestPauseMs = 20;
    int longestPauseMs = 250;
};

/// Whether the database refused for a while only: a deadlock it broke, a
/// serialization failure, a lock it could not get in time, a locked SQLite
/// file. Running the whole operation again may well succeed.
bool isBusy(const DbError& error);

/// What the user is told when an operation is still refused as busy after
/// its retries: in words, never the driver's message.
QString busyRefusalText();

/// Runs `operation`, one whole user operation that opens its own
/// transaction, and runs it again when the database refuses it as busy: the
/// transaction is rolled back (its RAII guard does that on the way out),
/// the cursors in `cursors` get back the state they had before the first
/// attempt (`RecSet::state`), and after a short random pause the operation
/// starts over, reading afresh what the other workstation wrote meanwhile.
///
/// Only the outermost operation is run again: inside a caller's transaction
/// (which PostgreSQL has aborted as a whole) `operation` runs once and a
/// busy DbError reaches the caller, whose own operation is the one to rerun.
/// So operations nest freely, each wrapped in this call.
///
/// Throws the operation's other errors unchanged, and when the last attempt
/// is still refused, DbError of kind Busy with `busyRefusalText()`.
/// `operation` must ask the user nothing: its questions come before.
void runRetryingBusy(DBase& db, const std::function<void()>& operation, const QList<RecSet*>& cursors = {},
                     const BusyRetryPolicy& policy = {});

/// Replaces the pause between attempts (tests: to let the other connection
/// go at a known moment); it gets the number of the attempt that failed.
/// An empty function restores the random pause.
void setBusyRetryPause(std::function<void(int failedAttempt)> pause);

} // namespace tavrell
