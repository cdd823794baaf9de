/*
 * Carries activities between lists and drop targets as plain text in a Qt drag.
 */
#include "activities/ui/ActivityDrops.h"

#include <QDrag>
#include <QDropEvent>
#include <QMimeData>

namespace tavrell::activities {

void DragActivities(QWidget* source, const QString& text)
{
    // `setMimeData` gives `data` to the drag, and Qt deletes the drag object once it has ended, so
    // neither is deleted here.
    auto* drag = new QDrag(source);
    auto* data = new QMimeData;
    data->setText(text);
    drag->setMimeData(data);
    drag->exec(Qt::MoveAction, Qt::MoveAction);
}

QString DroppedText(const QDropEvent& event)
{
    const QMimeData* data = event.mimeData();
    return data && data->hasText() ? data->text() : QString();
}

bool AnswerActivityDrop(QDropEvent& event, bool accepted)
{
    if (accepted) {
        // The action is set explicitly because the proposed one may differ from a move.
        event.setDropAction(Qt::MoveAction);
        event.accept();
    } else {
        event.ignore();
    }
    return true;
}

} // namespace tavrell::activities
