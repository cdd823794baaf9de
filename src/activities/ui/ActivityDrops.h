#pragma once

#include <QString>

class QDropEvent;
class QWidget;

namespace tavrell::activities {

// Activities are moved by dragging them onto a day schedule or a calendar
// day; the lists they come from start the drag alike, and the places that
// take them answer it alike.

/// Drags `text` (the activities' drag text) out of `source` as a move, the
/// one action a place that takes activities answers; returns when the drag
/// ends.
void DragActivities(QWidget* source, const QString& text);

/// The text a drag carries (the activities' drag text); empty when it
/// carries none.
QString DroppedText(const QDropEvent& event);

/// Answers a drag over, or a drop on, a place that takes activities: a move
/// when `accepted`, refused otherwise. True: the event is handled.
bool AnswerActivityDrop(QDropEvent& event, bool accepted);

} // namespace tavrell::activities
