#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace tavrell {
class DBase;
}

namespace tavrell::admin {

/// One statement of a delete cascade, kept as data: its SQL with the
/// employee as `:id` and the receiving employee as `:to` (bound, never
/// written into the text), and the columns it reads or writes beyond the
/// tables' keys, as "table.column". A step whose column the office schema
/// does not have yet (a subsystem not built) has no rows to reach and is
/// passed over.
struct CascadeStep {
    QString sql;
    QStringList needs;
};

/// What becomes of an employee's contacts, files, billing, lists and
/// library documents when he is deleted.
enum class EmployeeData {
    GiveAway,   ///< they go to another employee
    DeleteAll,  ///< they are deleted with him
};

/// The statements that delete employee `:id`, in their order: the common
/// ones, those of `data` (including, for `DeleteAll`, what other users'
/// rows say of his contacts, files and lists), then his access links and
/// his row. Each reaches his contacts, their files, his lists and his
/// reports through sub-selects, so each is one set-wise statement.
QList<CascadeStep> employeeCascade(EmployeeData data);
/// The statements that delete the workgroup or equipment `:id`: its
/// links, its activities, its row.
QList<CascadeStep> scheduleRowCascade();

enum class DeleteOutcome {
    Deleted,
    Gone,          ///< the row is no longer there (deleted on another workstation)
    Self,          ///< the administrator's own row: never deleted
    NoReceiver,    ///< the employee to give the data to is not (or no longer) an employee
};

/// Told before each statement runs: how many ran, and how many there are.
using CascadeProgress = std::function<void(int done, int total)>;

/// Deletes employee `id` (not `administratorId`, the logged-on
/// administrator) in one transaction: all of it lands or none, and an error
/// reaches the caller as DbError with nothing changed. `receiver` is the
/// employee who gets the data for `GiveAway`. The owners of other users'
/// activities that lose a link to his data get their schedule stamped, so
/// their open programs read their schedules again. The transaction first
/// reads that `administratorId` is still an administrator and ends by
/// reading that an employee of level 10 remains; else it throws
/// AdministratorRefused with nothing changed. Throws DbError.
DeleteOutcome DeleteEmployee(DBase& db, int id, int administratorId, EmployeeData data, std::optional<int> receiver,
                             const CascadeProgress& progress = {});

/// Deletes workgroup or equipment `id` of `kind` (1 or 2 as `UserKind`) with
/// its links and activities, in one transaction; its members' schedules are
/// stamped. Throws AdministratorRefused (nothing changed) when
/// `administratorId` is no longer an administrator, and DbError.
DeleteOutcome DeleteScheduleRow(DBase& db, int id, int kind, int administratorId);

} // namespace tavrell::admin
