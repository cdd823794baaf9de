#include "billing/ui/BillingMessages.h"

namespace tavrell::billing {

QString refusedWriteText(const DbError& error)
{
    if (error.kind() == DbError::Kind::Busy)
        return QStringLiteral("Cannot edit record.  Another user is currently editing this record.  "
                              "Try again in a few moments.");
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

} // namespace tavrell::billing
