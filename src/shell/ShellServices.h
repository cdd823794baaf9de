#pragma once

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class QObject;

namespace tavrell {

class ReportParameters;

/// What the shell asks of the subsystems built on it, at the points where
/// the session starts, runs and ends. Each subsystem sets its own entries
/// when it is built; an entry left empty is a step the program does not have
/// yet, and the shell skips it.
struct ShellServices {
    // Activities.
    std::function<void()> loadAlarms;
    std::function<void()> checkAlarms;
    /// The contact an alarm's "Go To" opened before the main window was first
    /// activated (0 for none); it keeps the start view from opening.
    std::function<int()> contactOpenedFromAlarm;
    // User-defined fields, code tables, data dictionary.
    std::function<void()> loadAllUDFs;
    std::function<void()> loadPortfolioCodeTables;
    std::function<void()> buildFieldMaps;
    /// Intra-office messages: shows each unread message of the user, oldest
    /// first; returns true when any was shown.
    std::function<bool(int userId)> showUnreadMessages;
    /// Automation: the start view of a loaded script, -1 when there is none.
    std::function<int(int scriptIndex)> automationStartView;
    /// Documents: a new word-processor document, or the document program brought forward.
    std::function<void()> openDocuments;
    /// The report selection: fills the parameters of a report run; false when cancelled.
    std::function<bool(QVariant& reportGroup, bool fromView, std::shared_ptr<ReportParameters>& params,
                       QObject* source, int userId, bool showPrint)>
        selectReports;
};

ShellServices& shellServices();

} // namespace tavrell
