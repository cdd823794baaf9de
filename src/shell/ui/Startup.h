#pragma once

#include <QStringList>
#include <functional>
#include <optional>

namespace tavrell {
class DBase;
class Session;
struct FirstRunAnswers;
}
namespace tavrell::shell {

class ShellSession;
class frmMain;

/// How the program starts; tests replace the first-run dialog.
struct StartupOptions {
    /// The program's arguments after its name: "-l" logon and "-p" password log on without the dialog.
    QStringList commandLine;
    /// Asks for the first employee and the company of a new office; nullopt when cancelled.
    std::function<std::optional<FirstRunAnswers>(frmMain& main)> askFirstRun;
};

/// Starts the program in its main window: on a computer where no office
/// database is named and none stands at the usual place, offers to create
/// one (the first-run dialog asks for the first employee and the company);
/// then the logon (dialog or command line), the session in the main window,
/// and the window shown. `shellSession` is the shell's view of `session`.
/// False when the program is to end (the logon was cancelled or refused, or
/// the session could not start; an error is shown with its own text).
bool StartTavrell(frmMain& main, DBase& db, Session& session, ShellSession& shellSession,
                  const StartupOptions& options = {});

/// Creates a new office database file at `path` with its first employee and
/// company, and remembers it (and the logon) in the installation's ini file.
/// Throws on failure; nothing is remembered then.
void CreateOffice(DBase& db, const QString& path, const FirstRunAnswers& answers);

} // namespace tavrell::shell
