#include "shell/ui/EmployeeBoxes.h"

#include "controls/RecordResolver.h"
#include "controls/ui/LUText.h"
#include "foundation/AppMsgBox.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace tavrell::shell {

void keepEmployeesNow(DBase& db, controls::LUText& box)
{
    // Quiet: the host shows its record's user in the box next, and a choice
    // dropped on the way is no edit of the record.
    const QSignalBlocker quiet(box);
    if (const std::optional<QSet<int>> now = controls::usersNow(db))
        box.KeepEmployees(*now);
}

void keepEmployeesNow(DBase& db, QComboBox& box)
{
    if (const std::optional<QSet<int>> now = controls::usersNow(db))
        if (controls::dropGoneUsers(box, *now) && box.count() > 0)
            box.setCurrentIndex(0);
}

namespace {

/// The users now when `user`, chosen in `box`, is no longer one of them
/// (after saying so); nothing when he still is or they cannot be read.
std::optional<QSet<int>> goneUsersNow(DBase& db, int user)
{
    if (user <= 0)
        return std::nullopt;
    std::optional<QSet<int>> now = controls::usersNow(db);
    if (!now || now->contains(user))
        return std::nullopt;
    return now;
}

std::optional<QSet<int>> refusedAsDeleted(DBase& db, int user, const QComboBox& box)
{
    std::optional<QSet<int>> now = goneUsersNow(db, user);
    if (now)
        AppMsgBox(deletedEmployeeText(box.currentText()), vbExclamation);
    return now;
}

/// The users now when the user shown in `box` is no longer one of them.
std::optional<QSet<int>> goneFromBox(DBase& db, const controls::LUText& box)
{
    // A box showing no one holds the record's stored user, deleted before
    // the box was filled: saved unchanged, the record keeps him.
    if (box.cmbField()->currentIndex() < 0)
        return std::nullopt;
    return goneUsersNow(db, box.id());
}

} // namespace

bool refuseDeletedEmployee(DBase& db, controls::LUText& box)
{
    const std::optional<QSet<int>> now = goneFromBox(db, box);
    if (!now)
        return false;
    refuseDeletedEmployee(EmployeeGone{&box, *now});
    return true;
}

void requireEmployeeNow(DBase& db, controls::LUText& box)
{
    if (std::optional<QSet<int>> now = goneFromBox(db, box))
        throw EmployeeGone{&box, std::move(*now)};
}

void refuseDeletedEmployee(const EmployeeGone& gone)
{
    AppMsgBox(deletedEmployeeText(gone.box->cmbField()->currentText()), vbExclamation);
    gone.box->KeepEmployees(gone.now);
    gone.box->cmbField()->setFocus();
}

bool refuseDeletedEmployee(DBase& db, QComboBox& box)
{
    const std::optional<QSet<int>> now = refusedAsDeleted(db, box.currentData().toInt(), box);
    if (!now)
        return false;
    if (controls::dropGoneUsers(box, *now) && box.count() > 0)
        box.setCurrentIndex(0);
    box.setFocus();
    return true;
}

QString deletedEmployeeText(const QString& name)
{
    return QStringLiteral("%1 is no longer an employee. Choose another.").arg(name);
}

} // namespace tavrell::shell
