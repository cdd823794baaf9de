#pragma once

#include "foundation/ui/GuardedApplication.h"
#include "foundation/ui/WidgetMessagePresenter.h"

#include <QString>
#include <QStringList>

namespace tavrell::shell {

/// What every program of the office does around its own window: the
/// application object that tells an error nothing caught in words, the
/// name and version its settings and data folder go by, the command line
/// read once and its password hidden from the process list, and the message
/// boxes. A program's main() makes one first, then its window, context and
/// installs, and ends with `run`:
///
///     shell::ProgramStart start(argc, argv, QStringLiteral(TAVRELL_VERSION));
///     frmAdmin window(db, session);
///     shell::ProgramContext program(db, window);
///     installAdministration(program);
///     return start.run(window.StartSession(start.commandLine()));
///
/// Until `run`, closing a window (the logon dialog) does not end the program.
class ProgramStart {
public:
    ProgramStart(int& argc, char** argv, const QString& version);
    /// Takes the message presenter back.
    ~ProgramStart();
    ProgramStart(const ProgramStart&) = delete;
    ProgramStart& operator=(const ProgramStart&) = delete;

    /// The program's arguments after its name ("-l" logon, "-p" password).
    const QStringList& commandLine() const { return m_commandLine; }

    /// Wipes the passwords of the command line, then, when the program
    /// `started`, runs until its last window closes and returns the event
    /// loop's code; 1 when it did not start (a logon refused or cancelled is
    /// no normal end).
    int run(bool started);

private:
    GuardedApplication m_application;
    WidgetMessagePresenter m_presenter;
    QStringList m_commandLine;
};

} // namespace tavrell::shell
