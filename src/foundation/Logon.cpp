#include "foundation/Logon.h"

#include "foundation/AppMsgBox.h"
#include "foundation/DbError.h"
#include "foundation/IniFile.h"
#include "foundation/LogonThrottle.h"
#include "foundation/OfficeLocation.h"
#include "foundation/PasswordHash.h"
#include "foundation/RecSet.h"
#include "foundation/SecretStore.h"
#include "foundation/ServerConnection.h"
#include "foundation/Session.h"
#include "foundation/SysInfo.h"

#include <QDir>
#include <QSet>
#include <QSqlQuery>
#include <QStandardPaths>

namespace tavrell {

namespace {

QString keyringKey(const QString& section)
{
    return QStringLiteral("WP ") + section.trimmed();
}

LogonResult refuse(LogonView* view, const QString& text, const QString& title, LogonField focus)
{
    HourglassOff();
    AppMsgBox(text, vbOKOnly, title);
    if (view)
        view->focusField(focus);
    return LogonResult::Failed;
}

/// Exact comparison with the stored hash. Anything else stored is never
/// compared as a password: whoever could write the row (an old file, a
/// copy, a replica) could have chosen it.
bool passwordMatches(const QVariant& stored, const QString& typed)
{
    return !stored.isNull() && PasswordHash::isHash(stored.toString()) && PasswordHash::verify(stored.toString(), typed);
}

/// A stored password that is no hash: the upgrade replaces those of an old
/// office by their hashes, and any found later only the administrator can mend.
bool passwordMustBeSetAgain(const QVariant& stored)
{
    return !stored.isNull() && !PasswordHash::isHash(stored.toString());
}

void loadVisibleUsers(DBase& db, Session& session, int id)
{
    const auto append = [&session](const RecSet& rs) {
        session.VisibleUsers.append({rs.Cols(QStringLiteral("name")).toString(), rs.Cols(QStringLiteral("id")).toInt(),
                                     rs.Cols(QStringLiteral("type")).toInt(), false});
    };
    if (session.Rights(Right::AccessAllClientsAndNonClients)) {
        auto members = db.OpenRecordset(
            QStringLiteral("SELECT id FROM users WHERE id IN (SELECT userid FROM extaccess WHERE extid = ?) "
                           "AND type > 0 AND type < 3"),
            {id});
        QSet<int> memberOf;
        for (members->MoveFirst(); !members->eof(); members->MoveNext())
            memberOf.insert(members->Cols(QStringLiteral("id")).toInt());
        auto rs = db.OpenRecordset(QStringLiteral("SELECT id, name, type FROM users WHERE id <> ? ORDER BY name"),
                                   {id});
        for (rs->MoveFirst(); !rs->eof(); rs->MoveNext()) {
            append(*rs);
            VisibleUser& u = session.VisibleUsers.last();
            u.IsMember = u.UserType == int(UserKind::Workgroup) && memberOf.contains(u.ID);
        }
        return;
    }
    // The users listed for this one in extaccess, the workgroups and
    // equipment that have this user as member, and the members of the
    // branches listed for this user.
    auto rs = db.OpenRecordset(
        QStringLiteral(
            "SELECT DISTINCT id, name, type FROM users WHERE id <> ? "
            "AND (id IN (SELECT extid FROM extaccess WHERE userid = ?) "
            "OR (id IN (SELECT userid FROM extaccess WHERE extid = ?) AND type > 0 AND type < 3)) "
            "UNION SELECT DISTINCT id, name, type FROM users WHERE id <> ? "
            "AND id IN (SELECT extid FROM extaccess WHERE userid IN ("
            "SELECT DISTINCT id FROM users WHERE (id IN (SELECT extid FROM extaccess WHERE userid = ?) AND type = 3))) "
            "ORDER BY type, name"),
        {id, id, id, id, id});
    for (rs->MoveFirst(); !rs->eof(); rs->MoveNext()) {
        append(*rs);
        VisibleUser& u = session.VisibleUsers.last();
        u.IsMember = u.UserType == int(UserKind::Workgroup);
    }
}

/// Writes the session row and returns its logon time, which is the session's
/// identity in `rts`: the user and the time to the second. A logon in the
/// same second as the user's newest session takes the next free second, so
/// the older session sees its row taken over and its log-off, which removes
/// its own row by that time, never removes the newer one's.
QDateTime registerSession(DBase& db, int userId, bool takeOver)
{
    DBase::Transaction tx(db);
    // Logons of one user wait for each other here (SQLite: the transaction
    // already holds the write lock).
    if (db.engine() == Engine::PostgreSQL)
        db.scalar(QStringLiteral("SELECT id FROM users WHERE id = ? FOR UPDATE"), {userId});
    QDateTime lt = QDateTime::currentDateTime();
    lt.setTime(QTime(lt.time().hour(), lt.time().minute(), lt.time().second()));
    const QDateTime newest = SqlDialect::fromStorage(
        db.scalar(QStringLiteral("SELECT max(lt) FROM rts WHERE uid = ?"), {userId}), ColumnType::Date).toDateTime();
    // By the clock, as the rows hold it: in the hour the clocks repeat, the
    // newest row may read as the earlier moment of its time.
    if (newest.isValid() && sessionClockTime(newest) >= sessionClockTime(lt)) {
        const QDateTime next = sessionClockTime(newest).addSecs(1);
        lt = QDateTime(next.date(), next.time());
    }
    if (takeOver)
        db.Execute(QStringLiteral("DELETE FROM rts WHERE uid = ?"), {userId});
    db.Execute(QStringLiteral("INSERT INTO rts (lt, uid) VALUES (?, ?)"), {lt, userId});
    tx.commit();
    return lt;
}

const QString SessionKey = QStringLiteral("Session");

const QString SessionRunning = QStringLiteral("running");
const QString SessionLeft = QStringLiteral("left");

/// The session row this installation wrote last: "running" while its
/// program runs, "left" once the program ended without the server and so
/// without removing it. Removed at a proper log-off.
struct RememberedSession {
    int userId = 0;
    QDateTime logonTime;
    QString state;
    QString office;
};

std::optional<RememberedSession> rememberedSession(const QString& section)
{
    const QStringList parts = ReadIniValue(SessionKey, section).split(u'|');
    if (parts.size() < 4)
        return std::nullopt;
    RememberedSession r;
    r.userId = parts[0].toInt();
    r.logonTime = QDateTime::fromString(parts[1], Qt::ISODate);
    r.state = parts[2];
    r.office = parts.mid(3).join(u'|');
    if (r.userId <= 0 || !r.logonTime.isValid())
        return std::nullopt;
    return r;
}

void writeRememberedSession(const QString& section, const RememberedSession& r)
{
    WriteIniValue(SessionKey, section,
                  QStringList{QString::number(r.userId), r.logonTime.toString(Qt::ISODate), r.state, r.office}.join(u'|'));
}

/// True when every session row of `userId` is the one this installation
/// left behind when its program ended without the server. A program that
/// ended otherwise (a crash) or still runs leaves the question to the user.
bool onlyOwnLeftoverRows(DBase& db, const QString& section, int userId)
{
    const auto left = rememberedSession(section);
    if (!left || left->state != SessionLeft || left->userId != userId || left->office != db.settings().describe())
        return false;
    bool onlyLeft = true;
    bool found = false;
    auto rows = db.OpenRecordset(QStringLiteral("SELECT lt FROM rts WHERE uid = ?"), {userId});
    for (rows->MoveFirst(); !rows->eof(); rows->MoveNext()) {
        const QDateTime lt = rows->Cols(QStringLiteral("lt")).toDateTime();
        if (sameSessionTime(lt, left->logonTime))
            found = true;
        else
            onlyLeft = false;
    }
    return found && onlyLeft;
}

/// The row this installation remembers, when it is the session of `userId`
/// logged on at `logonTime`: a second program on this computer (the same
/// user again, or another) remembers its own row over the first one's, and
/// the first one's end must neither forget nor leave behind a session that
/// still runs.
std::optional<RememberedSession> rememberedAs(const QString& section, int userId, const QDateTime& logonTime)
{
    auto r = rememberedSession(section);
    if (!r || r->userId != userId || !sameSessionTime(r->logonTime, logonTime))
        return std::nullopt;
    return r;
}

QString sessionTag(int userId, const QDateTime& logonTime)
{
    return QStringLiteral("%1-%2").arg(userId).arg(logonTime.toString(QStringLiteral("yyyyMMddHHmmss")));
}

} // namespace

QString passwordToSetAgainText()
{
    return QStringLiteral("Your password has to be set again before you can log on.  Ask your administrator to give "
                          "you a new password in the administration program.");
}

void rememberSessionRow(const QString& section, DBase& db, int userId, const QDateTime& logonTime)
{
    writeRememberedSession(section, {userId, logonTime, SessionRunning, db.settings().describe()});
}

void leaveSessionRow(const QString& section, int userId, const QDateTime& logonTime)
{
    if (auto r = rememberedAs(section, userId, logonTime)) {
        r->state = SessionLeft;
        writeRememberedSession(section, *r);
    }
}

void forgetSessionRow(const QString& section, int userId, const QDateTime& logonTime)
{
    if (rememberedAs(section, userId, logonTime))
        WriteIniValue(SessionKey, section, QString());
}

bool sameLogon(const QString& a, const QString& b)
{
    // Qt folds the case of every letter, not of ASCII alone.
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

int findEmployeeByLogon(DBase& db, const QString& logon)
{
    int exact = 0, folded = 0;
    db.readRows(QStringLiteral("SELECT id, Logon FROM users WHERE type = 0 ORDER BY id"), {}, [&](QSqlQuery& q) {
        while (q.next() && exact == 0) {
            const QString stored = q.value(1).toString();
            if (stored == logon)
                exact = q.value(0).toInt();
            else if (folded == 0 && sameLogon(stored, logon))
                folded = q.value(0).toInt();
        }
    });
    return exact != 0 ? exact : folded;
}

LogonResult DoLogon(DBase& db, Session& session, const LogonRequest& request, LogonView* view)
{
    // The administration stores logons trimmed: "karen " pasted with its
    // blank is karen, and is slowed as one logon with her. Never the password.
    const QString logon = request.logon.trimmed();
    if (logon.isEmpty())
        return refuse(view, QStringLiteral("You must enter a logon."), QStringLiteral("Logon"), LogonField::Logon);
    if (logon.contains(u'\'') || logon.contains(u'"'))
        return refuse(view, QStringLiteral("Invalid logon character."), QStringLiteral("Logon"), LogonField::Logon);
    if (request.database.isEmpty() && !request.connection) {
        if (view)
            view->ShowDb();
        return refuse(view, QStringLiteral("Invalid database."), QStringLiteral("Error"), LogonField::Database);
    }
    LogonThrottle& throttle = LogonThrottle::shared();
    if (const int wait = throttle.secondsToWait(logon))
        return refuse(view, LogonThrottle::waitText(wait), QStringLiteral("Logon"), LogonField::Password);

    HourglassOn();
    const bool onServer = request.connection && request.connection->engine == Engine::PostgreSQL;
    session.ServerName = onServer ? request.connection->host : request.server;
    const bool opened =
        request.connection ? db.DBInit(*request.connection) : db.DBInit(request.database);
    if (!opened) {
        HourglassOff();
        if (view)
            view->ShowDb();
        return LogonResult::Failed;
    }
    const QString section = programSection();
    rememberOffice(section, request.connection ? *request.connection : ConnectionSettings::sqlite(request.database));

    std::unique_ptr<RecSet> sysinfo;
    if (!LoadSysInfo(db, session, sysinfo)) {
        HourglassOff();
        return LogonResult::EndProgram;
    }

    try {
        HourglassOn();
        const int found = findEmployeeByLogon(db, logon);
        auto user = db.OpenRecordset(QStringLiteral("SELECT * FROM users WHERE id = ? AND type = 0"), {found});
        user->MoveFirst();
        if (found == 0 || user->eof()) {
            throttle.failed(logon);
            return refuse(view, QStringLiteral("You have entered an invalid logon name."), QStringLiteral("Logon"),
                          LogonField::Logon);
        }
        const int id = user->Cols(QStringLiteral("id")).toInt();
        const QVariant stored = user->ColsWithNull(QStringLiteral("Password"));
        if (passwordMustBeSetAgain(stored))
            return refuse(view, passwordToSetAgainText(), QStringLiteral("Logon"), LogonField::Password);
        if (!passwordMatches(stored, request.password)) {
            throttle.failed(logon);
            return refuse(view, QStringLiteral("You have entered an invalid password."), QStringLiteral("Logon"),
                          LogonField::Password);
        }
        throttle.succeeded(logon);
        session.AccessLevel = user->Cols(QStringLiteral("accLevel")).toInt();

        const bool sessionRow = !request.isAdminIn && !request.isDocsIn;
        if (sessionRow) {
            bool takeOver = false;
            const bool loggedOn = db.scalar(QStringLiteral("SELECT count(*) FROM rts WHERE uid = ?"), {id}).toInt() > 0;
            if (loggedOn && onlyOwnLeftoverRows(db, section, id)) {
                // This computer's own session, left when the program ended
                // without the server: nobody else is logged off by taking it over.
                takeOver = true;
            } else if (loggedOn) {
                const int answer = AppMsgBox(QStringLiteral("The network shows you already logged on.  Do you wish "
                                                            "to continue, terminating the previous logon?"),
                                             vbYesNo, QStringLiteral("Already Logged On"));
                if (answer != vbYes) {
                    HourglassOff();
                    if (view)
                        view->cancelLogon();
                    return LogonResult::Cancelled;
                }
                takeOver = true;
            }
            session.LogonTime = registerSession(db, id, takeOver);
            // The administrator tells the workstations apart by this name.
            db.setApplicationName(workstationName(logon, sessionTag(id, session.LogonTime)));
            rememberSessionRow(section, db, id, session.LogonTime);
        } else {
            session.LogonTime = QDateTime();
        }

        session.rights.LoadRights(session.AccessLevel - 1, *sysinfo);

        session.VisibleUsers.clear();
        session.VisibleUsers.append({user->Cols(QStringLiteral("Name")).toString(), id, 0, false});
        loadVisibleUsers(db, session, id);

        session.CurrentLogon = user->Cols(QStringLiteral("Logon")).toString();
        user.reset();
        sysinfo.reset();

        WriteIniValue(QStringLiteral("LG"), section, logon);
        writeSavedPassword(section, request.password, request.savePassword);

        db.setCurrentUserId(id);
        db.setSessionCheck([&db, &session] { session.CheckSession(db); });
        HourglassOff();
        return LogonResult::LoggedOn;
    } catch (const DbError& e) {
        return refuse(view, e.text(), QString(), LogonField::Logon);
    } catch (const std::exception& e) {
        return refuse(view, QString::fromLocal8Bit(e.what()), QString(), LogonField::Logon);
    }
}

std::optional<QString> readSavedPassword(const QString& section)
{
    const QString wp = ReadIniValue(QStringLiteral("WP"), section);
    if (wp.isEmpty())
        return std::nullopt;
    if (wp == keyringMarker())
        return secretStore().load(keyringKey(section));
    // Left in clear by an older version; the next logon replaces it.
    return wp;
}

bool writeSavedPassword(const QString& section, const QString& password, bool save)
{
    SecretStore& store = secretStore();
    if (save && store.available() && store.save(keyringKey(section), password))
        return WriteIniValue(QStringLiteral("WP"), section, keyringMarker());
    WriteIniValue(QStringLiteral("WP"), section, QString());
    store.remove(keyringKey(section));
    return false;
}

bool canSavePassword()
{
    return secretStore().available();
}

QString defaultDatabasePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("Tavrell/office.db"));
}

namespace {

enum class LogonSwitch { None, Logon, Password };

/// Walks the arguments as the logon reads them, calling `found(switch,
/// index of the value, offset of the value in it)` for the first "-l" and
/// the first "-p"; a value given as the next argument is not a switch itself.
template <typename Text, typename Found>
void scanLogonSwitches(int count, Text text, Found found)
{
    bool logonSeen = false;
    bool passwordSeen = false;
    for (int i = 0; i < count; ++i) {
        const QString arg = text(i);
        if (arg.size() < 2 || arg[0] != u'-')
            continue;
        const QChar letter = arg[1].toLower();
        if (letter != u'l' && letter != u'p')
            continue;
        bool& seen = letter == u'l' ? logonSeen : passwordSeen;
        const LogonSwitch which = letter == u'l' ? LogonSwitch::Logon : LogonSwitch::Password;
        const bool joined = arg.size() > 2;
        const int valueAt = joined ? i : i + 1;
        if (!seen && valueAt < count)
            found(which, valueAt, joined ? 2 : 0);
        seen = true;
        if (!joined)
            ++i;
    }
}

} // namespace

CommandLineLogon ReadCommandLineLogon(const QStringList& arguments)
{
    CommandLineLogon given;
    scanLogonSwitches(int(arguments.size()), [&](int i) { return arguments[i]; },
                      [&](LogonSwitch which, int at, int offset) {
                          (which == LogonSwitch::Logon ? given.logon : given.password) = arguments[at].mid(offset);
                      });
    return given;
}

void HidePasswordArgument(int argc, char** argv)
{
    // argv[0] is the program: its name is no switch.
    if (argc < 2 || !argv)
        return;
    scanLogonSwitches(argc - 1, [&](int i) { return QString::fromLocal8Bit(argv[i + 1]); },
                      [&](LogonSwitch which, int at, int offset) {
                          if (which != LogonSwitch::Password)
                              return;
                          // As database clients do: the length shows, the password does not.
                          for (char* c = argv[at + 1] + offset; *c; ++c)
                              *c = 'x';
                      });
}

int logonWidth()
{
    const TableDef* users = Schema::office().table(QStringLiteral("users"));
    const ColumnDef* logon = users ? users->column(QStringLiteral("Logon")) : nullptr;
    return logon && logon->size > 0 ? logon->size : 50;
}

QString GetCommandArg(const QString& commandLine, const QString& switchText)
{
    const qsizetype at = commandLine.indexOf(switchText, 0, Qt::CaseInsensitive);
    if (at < 0)
        return {};
    const qsizetype start = at + switchText.size();
    if (switchText == QLatin1String("-c") || switchText == QLatin1String("-d"))
        return commandLine.mid(start);
    const qsizetype blank = commandLine.indexOf(u' ', start);
    return blank < 0 ? commandLine.mid(start) : commandLine.mid(start, blank - start);
}

} // namespace tavrell
