#include "billing/ui/BillingMessages.h"

#include "foundation/BusyRetry.h"

#include <QApplication>

namespace tavrell::billing {

QString refusedWriteText(const DbError& error)
{
    // A lock is no proof that another user edits this record: it may be any
    // workstation's operation on the same rows, which was retried already.
    if (isBusy(error))
        return busyRefusalText();
    return error.text();
}

bool doOrSay(const std::function<void()>& write)
{
    return runOrSay([&] {
               write();
               return true;
           })
        .has_value();
}

std::optional<bool> deleteOrSay(const std::function<bool()>& remove)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        const bool deleted = remove();
        QApplication::restoreOverrideCursor();
        return deleted;
    } catch (const BillingRefusal& refusal) {
        QApplication::restoreOverrideCursor();
        AppMsgBox(refusal.text(), vbOKOnly | vbExclamation);
    } catch (const DbError& error) {
        QApplication::restoreOverrideCursor();
        AppMsgBox(refusedWriteText(error), vbOKOnly);
    }
    return std::nullopt;
}

} // namespace tavrell::billing
