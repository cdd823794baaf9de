#include "foundation/Session.h"

#include "foundation/AppMsgBox.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/RecSet.h"

#include <optional>

namespace tavrell {

Session& currentSession()
{
    static Session session;
    return session;
}

void InitConfig(Session& session)
{
    session.SessionCheckOff = false;
}

void ShowNoAccess(Right right)
{
    currentSession().rights.ShowNoAccess(right);
}


QDateTime sessionClockTime(const QDateTime& logonTime)
{
    const QTime t = logonTime.time();
    return QDateTime(logonTime.date(), QTime(t.hour(), t.minute(), t.second()), Qt::UTC);
}

bool sameSessionTime(const QDateTime& rowTime, const QDateTime& logonTime)
{
    return rowTime.isValid() && logonTime.isValid() && sessionClockTime(rowTime) == sessionClockTime(logonTime);
}

QString sessionTerminatedMessage()
{
    return QStringLiteral("You're logon has been terminated by another user.  Please press OK until you no "
                          "longer receive this message and then exit the application.");
}

void Session::CheckSession(DBase& db)
{
    ++SessionCheckCount;
    if (SessionCheckOff)
        return;
    if (SessionTerminated) {
        HourglassOff();
        AppMsgBox(sessionTerminatedMessage());
        return;
    }
    if (!LogonTime.isValid())
        return;
    if (SessionCheckCount <= 50)
        return;
    SessionCheckCount = 0;
    // This open runs the check again and counts as the first of the next 50.
    compareSessionRow(db);
}

bool Session::compareSessionRow(DBase& db)
{
    if (SessionTerminated)
        return false;
    if (!LogonTime.isValid())
        return true;
    try {
        // Inside the caller's transaction the check reads in a savepoint of its
        // own: on PostgreSQL a failed read would spoil the caller's work.
        std::optional<DBase::Transaction> savepoint;
        if (db.transactionDepth() > 0)
            savepoint.emplace(db);
        // The user's newest session is the one that counts.
        auto rs = db.OpenRecordset(QStringLiteral("SELECT lt FROM rts WHERE uid = ? ORDER BY lt DESC"), {userId()});
        if (!rs->eof()) {
            const QDateTime lt = rs->Cols(QStringLiteral("lt")).toDateTime();
            if (sameSessionTime(lt, LogonTime))
                return true;
        }
        SessionTerminated = true;
        return false;
    } catch (const DbError&) {
        // A check that cannot read the table (a busy database) proves
        // nothing; the next check tries again.
        return true;
    }
}

} // namespace tavrell
