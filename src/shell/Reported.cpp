/*
 * Runs a callback and shows its failure in a message box; anything thrown that is neither DbError
 * nor a std::exception still reaches the caller.
 */
#include "shell/Reported.h"

#include "foundation/DbError.h"

namespace tavrell::shell {

bool RunReported(const std::function<void()>& call, int style, const QString& title)
{
    try {
        call();
        return true;
    } catch (const DbError& e) {
        HourglassOff();
        AppMsgBox(e.text(), style, title);
    } catch (const std::exception& e) {
        HourglassOff();
        AppMsgBox(QString::fromUtf8(e.what()), style, title);
    }
    return false;
}

} // namespace tavrell
