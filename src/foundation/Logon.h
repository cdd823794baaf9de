#pragma once

#include "foundation/DBase.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace tavrell {

class Session;

/// What the logon dialog (or the command line) hands to the logon.
struct LogonRequest {
    QString logon;
    QString server;
    QString password;
    QString database;            ///< path of the office database file
    bool savePassword = false;
    bool isDocsIn = false;       ///< logon for the companion document program: no session row
    bool isAdminIn = false;      ///< the administration utility: no session row, no watchdog
    /// Opened instead of the file `database` names (a PostgreSQL office).
    /// Whichever opens is remembered in the ini file (a server without its password).
    std::optional<ConnectionSettings> connection;
};

enum class LogonField { Logon, Password, Database };

/// Help context ids of the logon dialog and of the first-run dialog (F1 opens their help page).
inline constexpr int LogonHelpContext = 100;
inline constexpr int NewOfficeHelpContext = 101;

/// What the logon does to the dialog it came from.
class LogonView {
public:
    virtual ~LogonView() = default;
    virtual void ShowDb() = 0;
    /// Cancels the dialog: the program ends.
    virtual void cancelLogon() = 0;
    /// Puts the focus on a field after a refused logon (its text selected).
    virtual void focusField(LogonField field) = 0;
};

enum class LogonResult {
    LoggedOn,
    Failed,      ///< a message was shown; the dialog stays for another try
    Cancelled,   ///< the user chose not to end an older session; the dialog was cancelled
    EndProgram,  ///< the database does not fit this program; the program ends
};

/// Turns the dialog's entries into a session: opens the database, checks its
/// version, finds the employee (logon without regard to case, password
/// exactly), registers the session row, loads the rights and the visible
/// users, and remembers the logon in the ini file. On success the database
/// stamps the user's id and runs the session check after every cursor open.
/// A stored password that is not an argon2id hash never logs on: the
/// employee is told `passwordToSetAgainText()`.
LogonResult DoLogon(DBase& db, Session& session, const LogonRequest& request, LogonView* view);
/// Whether two logons name one employee: without regard to case, beyond ASCII
/// too ("ÅSA" is "åsa"), on either engine. SQLite's own comparison folds
/// ASCII letters only, so the logon and the administration's check compare
/// here, over the few rows of `users`.
bool sameLogon(const QString& a, const QString& b);

/// The id of the employee whose logon is `logon` (`sameLogon`), the one stored
/// exactly so first; 0 when there is none. Throws DbError.
int findEmployeeByLogon(DBase& db, const QString& logon);

/// What an employee whose stored password is no hash is told at logon.
QString passwordToSetAgainText();

/// Remembers in the ini file the session row a logon wrote, so that when
/// the program ends without removing it (the server was gone) the next logon
/// of that employee here takes it over without asking.
void rememberSessionRow(const QString& section, DBase& db, int userId, const QDateTime& logonTime);
/// Forgets it once the row is removed at a proper log-off: the row of the
/// session of `userId` logged on at `logonTime`, and no other program's.
void forgetSessionRow(const QString& section, int userId, const QDateTime& logonTime);
/// Marks it as left behind: the program ends without the server, which
/// still holds the row. Only such a row is taken over without asking; as
/// above, only the row of this session is marked.
void leaveSessionRow(const QString& section, int userId, const QDateTime& logonTime);

/// The saved password of this installation (ini key WP): from the keyring,
/// or an older clear value; nullopt when none is saved or it cannot be read.
std::optional<QString> readSavedPassword(const QString& section);
/// Saves the password in the keyring and marks WP, or, unticked or without a
/// keyring, empties WP and forgets any saved one. Returns true when saved.
bool writeSavedPassword(const QString& section, const QString& password, bool save);
/// True when a password can be saved on this desktop.
bool canSavePassword();

/// Where a new office database goes when the user names none: the user's
/// data folder.
QString defaultDatabasePath();

/// The logon and the password given on the program's command line.
struct CommandLineLogon {
    QString logon;
    QString password;
    bool given() const { return !logon.isEmpty() || !password.isEmpty(); }
};
/// Reads "-l" (logon) and "-p" (password) from the program's arguments after
/// its name. A switch takes its value joined ("-lann") or as the next
/// argument ("-l ann"); switches are found without regard to case and only
/// the first of each counts.
CommandLineLogon ReadCommandLineLogon(const QStringList& arguments);
/// Overwrites the value of the "-p" switch in the program's own arguments
/// (`argv` as main() has it after QApplication took its own switches), so
/// that other users of the computer no longer read the password in the
/// process list (/proc/<pid>/cmdline). Call it as soon as the arguments are read.
void HidePasswordArgument(int argc, char** argv);

/// The longest logon: the width the logon is stored in.
int logonWidth();

/// The value of a command-line switch: "-c" and "-d" take the rest of the
/// line, every other switch runs to the next blank. The switch is found
/// without regard to case; only its first occurrence counts.
QString GetCommandArg(const QString& commandLine, const QString& switchText);

} // namespace tavrell
