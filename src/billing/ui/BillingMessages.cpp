/*
 * Turns failures of billing reads, writes and deletes into message boxes, so that a window need
 * only look at the returned value. refusedWriteText words a database error, doOrSay adapts
 * runOrSay to work without a result, and deleteOrSay has catches of its own, which take down its
 * wait cursor first.
 */
#include "billing/ui/BillingMessages.h"

#include "controls/ui/vText.h"
#include "foundation/BusyRetry.h"
#include "foundation/TypedEntries.h"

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

bool refusedTyped(const TypedEntries& typed,
                  const std::initializer_list<std::pair<QString, controls::vText*>>& fields)
{
    const auto& refused = typed.refusal();
    if (!refused)
        return false;
    // The box comes before the focus change, so the cursor waits in the refused field once the
    // user has closed it.
    AppMsgBox(refused->text, vbOKOnly | vbExclamation);
    for (const auto& [caption, field] : fields)
        if (caption == refused->field)
            field->field()->setFocus();
    return true;
}

bool doOrSay(const std::function<void()>& write)
{
    // The lambda returns true to give the optional a value; after a refusal it is empty and
    // doOrSay gives false.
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
