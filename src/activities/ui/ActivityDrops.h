#pragma once

#include <QString>

class QDropEvent;

namespace tavrell::activities {

// Activities are moved by dragging them onto a day schedule or a calendar
// day; the places that take them answer the drag alike.

/// The text a drag carries (the activities' drag text); empty when it
/// carries none.
QString DroppedText(const QDropEvent& event);

/// Answers a drag over, or a drop on, a place that takes activities: a move
/// when `accepted`, refused otherwise. True: the event is handled.
bool AnswerActivityDrop(QDropEvent& event, bool accepted);

} // namespace tavrell::activities
