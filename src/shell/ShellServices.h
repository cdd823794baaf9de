#pragma once

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class QObject;

namespace tavrell::shell {

class ReportParameters;

/// What the shell itself calls through while the session runs: its File
/// menu's Documents and Reports areas and the message poll of its main
/// window. An entry left empty is something the
/// program does not have yet, and the shell offers or does nothing for it.
///
/// Not the place for a later subsystem's wiring: steps of the session start
/// go to `SessionStartSteps`, the alarms to `AlarmChecker`, views, grid
/// editors and Tools commands to their registries (see ProgramContext).
struct ShellServices {
    /// Intra-office messages: shows each unread message of the user, oldest
    /// first; returns true when any was shown.
    std::function<bool(int userId)> showUnreadMessages;
    /// Documents: a new word-processor document, or the document program brought forward.
    std::function<void()> openDocuments;
    /// The report selection: fills the parameters of a report run; false when cancelled.
    std::function<bool(QVariant& reportGroup, bool fromView, std::shared_ptr<ReportParameters>& params,
                       QObject* source, int userId, bool showPrint)>
        selectReports;
};

ShellServices& shellServices();

} // namespace tavrell::shell
