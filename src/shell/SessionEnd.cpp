#include "shell/SessionEnd.h"

#include "foundation/AppMsgBox.h"
#include "foundation/DBase.h"
#include "foundation/IniFile.h"
#include "foundation/Logon.h"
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
    // Without the server the row stays; the next logon of the user on this
    // computer recognises it as its own and takes it over without asking.
    if (db.connectionLost()) {
        leaveSessionRow(programSection(), userId, logonTime);
    } else {
        try {
            DeleteSessionRow(db, userId, logonTime);
            forgetSessionRow(programSection(), userId, logonTime);
        } catch (const DbError& e) {
            if (e.kind() != DbError::Kind::ConnectionLost)
                AppMsgBox(QStringLiteral("The session could not be logged off:\n\n")
                              + (e.text().isEmpty() ? QStringLiteral("The database gave no reason.") : e.text()),
                          vbExclamation);
        }
    }
    db.CloseDB();
}

} // namespace tavrell::shell
