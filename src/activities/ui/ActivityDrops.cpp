#include "activities/ui/ActivityDrops.h"

#include <QDropEvent>
#include <QMimeData>

namespace tavrell::activities {

QString DroppedText(const QDropEvent& event)
{
    const QMimeData* data = event.mimeData();
    return data && data->hasText() ? data->text() : QString();
}

bool AnswerActivityDrop(QDropEvent& event, bool accepted)
{
    if (accepted) {
        event.setDropAction(Qt::MoveAction);
        event.accept();
    } else {
        event.ignore();
    }
    return true;
}

} // namespace tavrell::activities
