#include "billing/ui/BillingMessages.h"

#include <QApplication>

namespace tavrell::billing {

QString refusedWriteText(const DbError& error)
{
    if (error.kind() == DbError::Kind::Busy)
        return QStringLiteral("Cannot edit record.  Another user is currently editing this record.  "
                              "Try again in a few moments.");
    return error.text();
}

QString tooLargeAnAmountText()
{
    return QStringLiteral("An amount of this entry would be larger than the office can hold: the largest amount is ")
        + largestAmountText() + u'.';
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
        AppMsgBox(error.kind() == DbError::Kind::Busy
                      ? QStringLiteral("Cannot delete record.  Another user is currently editing this record.")
                      : error.text(),
                  vbOKOnly);
    }
    return std::nullopt;
}

} // namespace tavrell::billing
