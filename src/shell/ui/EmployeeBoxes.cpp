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

bool refuseDeletedEmployee(DBase& db, controls::LUText& box)
{
    const int user = box.id();
    if (user <= 0)
        return false;
    const std::optional<QSet<int>> now = controls::usersNow(db);
    if (!now || now->contains(user))
        return false;
    const QString name = box.cmbField()->currentText();
    AppMsgBox(deletedEmployeeText(name), vbExclamation);
    box.KeepEmployees(*now);
    box.cmbField()->setFocus();
    return true;
}

QString deletedEmployeeText(const QString& name)
{
    return QStringLiteral("%1 is no longer an employee. Choose another.").arg(name);
}

} // namespace tavrell::shell
