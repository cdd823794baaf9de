#pragma once

#include <QList>
#include <QString>

namespace tavrell::positions {

/// A message the position engine hands back to its caller. The engine runs
/// behind report windows, batch recalculations and month-end history alike,
/// so it never shows a message itself: its caller decides when and whether
/// the user sees it.
struct EngineMessage {
    QString text;
    QString title; ///< empty for the program's own title

    bool operator==(const EngineMessage&) const = default;
};

using EngineMessages = QList<EngineMessage>;

/// Shows `messages` one after the other through AppMsgBox, as a caller
/// that has a user to tell does.
void showEngineMessages(const EngineMessages& messages);

} // namespace tavrell::positions
