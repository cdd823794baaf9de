#pragma once

#include <QStringList>

namespace tavrell {

class DBase;
class Session;

/// The start of the main program before its window: the logon (from the
/// dialog, or from "-l" and "-p" on the command line), then the session's
/// fixed set-up. False when the program is to end (cancelled, or a logon
/// that could not be completed); the caller then quits without a window.
bool StartApplication(DBase& db, Session& session, const QStringList& arguments);

} // namespace tavrell
