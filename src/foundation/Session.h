#pragma once

#include "foundation/Rights.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace tavrell {

class DBase;

/// The kinds of rows in `users`: only employees log on.
enum class UserKind : int { Employee = 0, Workgroup = 1, Equipment = 2, Branch = 3 };

/// One user whose records the session may see.
struct VisibleUser {
    QString Name;
    int ID = 0;
    int UserType = 0;       ///< UserKind
    bool IsMember = false;  ///< a workgroup that counts as one of the user's own
};

/// The company texts of sysinfo, as the setup dialog and report headers use them.
struct CompanyInfo {
    QString Address, Disclaimer, companyemail, companyfax, CompanyName, companyphone, companywebsite;
};

/// The values a logon sets once and the whole program reads: who is logged
/// on, with which rights, and whose records they may see. The password is
/// not kept: the logon wipes it once it has been checked.
class Session {
public:
    QString ServerName;
    int AccessLevel = 0;
    QDateTime LogonTime;        ///< invalid when no session row was written
    QString CurrentLogon;
    QList<VisibleUser> VisibleUsers;  ///< entry 0 is the logged-on user
    RightsTable rights;
    CompanyInfo companyInfo;
    int NewsDelay = 5;
    bool IsReplicaDatabase = false;

    // The session watchdog.
    int SessionCheckCount = 0;
    bool SessionTerminated = false;
    bool SessionCheckOff = true;   ///< the main program's InitConfig turns the check on

    int VisibleUserCount() const { return int(VisibleUsers.size()); }
    /// The id of the logged-on user (entry 0 of VisibleUsers); 0 before logon.
    int userId() const { return VisibleUsers.isEmpty() ? 0 : VisibleUsers.first().ID; }
    bool Rights(Right right) const { return rights.Rights(right); }
    bool loggedOn() const { return !CurrentLogon.isEmpty(); }

    /// The watchdog, run after every cursor the database opens: every 51st
    /// open it compares the session row in `rts` with LogonTime; once the row
    /// is gone or taken over, every later open tells the user that the logon
    /// has been terminated.
    void CheckSession(DBase& db);
    /// The watchdog's comparison, now (after a reconnect): false, with
    /// SessionTerminated set, when the session row is gone or a newer logon
    /// of the user took it over. A read that fails proves nothing (true).
    bool compareSessionRow(DBase& db);
};

/// A session row's logon time as the clock showed it, to the second (a
/// date-time of kind UTC that only carries it): what `rts` stores. In the
/// hour the clocks go back twice, the row reads back as either moment of
/// its time, so rows and sessions are compared and ordered by this.
QDateTime sessionClockTime(const QDateTime& logonTime);
/// Whether a session row's time is a session's logon time (by the clock).
bool sameSessionTime(const QDateTime& rowTime, const QDateTime& logonTime);

/// The session of this program run.
Session& currentSession();

/// Set-up after a successful logon in the main program: turns the session
/// check on. The vocabularies themselves are fixed (see Vocabulary).
void InitConfig(Session& session = currentSession());

/// Tells the user that the session lacks `right`.
void ShowNoAccess(Right right);

/// "You're logon has been terminated ..." (the text users know).
QString sessionTerminatedMessage();

} // namespace tavrell
