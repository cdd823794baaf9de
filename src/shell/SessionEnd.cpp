#include "shell/SessionEnd.h"

#include "foundation/AppMsgBox.h"
#include "foundation/DBase.h"
#include "foundation/Options.h"

namespace tavrell::shell {

int DeleteSessionRow(DBase& db, int userId, const QDateTime& logonTime)
{
    if (!logonTime.isValid() || !db.isOpen())
        return 0;
    return db.Execute(QStringLiteral("DELETE FROM rts WHERE uid = ? AND lt = ?"), {userId, logonTime});
}

void EndSession(DBase& db, OptionsStore& options, int userId, const QDateTime& logonTime)
{
    options.close();
    try {
        DeleteSessionRow(db, userId, logonTime);
    } catch (const DbError& e) {
        AppMsgBox(QStringLiteral("The session could not be logged off: ") + e.text(), vbExclamation);
    }
    db.CloseDB();
}

} // namespace tavrell
