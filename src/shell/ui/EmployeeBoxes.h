#pragma once

#include "foundation/DBase.h"

#include <QList>
#include <QSet>
#include <QString>

namespace tavrell::controls {
class LUText;
}
class QComboBox;
namespace tavrell::shell {

/// An employee box is filled from the users seen at logon: at its opening a
/// long-lived one keeps only those `users` still holds (`EmployeesNow`, as
/// the program installs it for `controls::usersNow`), so that a user deleted
/// meanwhile in the administration program is no longer offered. When they
/// cannot be read the box is left as it is.
void keepEmployeesNow(DBase& db, controls::LUText& box);
/// The same for a plain box of users (item data: the user's id): an entry
/// shown that goes leaves the first entry shown.
void keepEmployeesNow(DBase& db, QComboBox& box);

/// At a save that names the user chosen in `box`: true, after "<name> is no
/// longer an employee. Choose another." and with the box's list kept to the
/// users there are now and focused, when that user has been deleted since
/// the box was filled. "All", "[None]", and users that cannot be read, pass.
bool refuseDeletedEmployee(DBase& db, controls::LUText& box);
/// The same for a plain box of users (item data: the user's id); the first
/// entry is shown after the refusal.
bool refuseDeletedEmployee(DBase& db, QComboBox& box);
/// A user chosen in a box and deleted since it was filled, found by a save
/// inside its own transaction (`requireEmployeeNow`).
struct EmployeeGone {
    controls::LUText* box;
    QSet<int> now;
};
/// A save's check that the user chosen in `box` is still one, made inside
/// the save's transaction so that the check and the write are one: throws
/// `EmployeeGone`, saying nothing, when he has been deleted, for the
/// transaction to end with nothing written before the refusal is told.
/// What `refuseDeletedEmployee` lets pass passes.
void requireEmployeeNow(DBase& db, controls::LUText& box);
/// Runs `write` in one transaction with `requireEmployeeNow` of each box.
template <class Write>
auto writeForEmployeesNow(DBase& db, const QList<controls::LUText*>& boxes, Write&& write) -> decltype(write())
{
    DBase::Transaction tx(db);
    for (controls::LUText* box : boxes)
        requireEmployeeNow(db, *box);
    auto out = write();
    tx.commit();
    return out;
}
/// The refusal once the save's transaction has ended, as
/// `refuseDeletedEmployee` tells it.
void refuseDeletedEmployee(const EmployeeGone& gone);
/// The refusal of a save for `name`, chosen in a box and deleted since.
QString deletedEmployeeText(const QString& name);

} // namespace tavrell::shell
