#include "records/ui/RecordViewParts.h"

#include <QAction>
#include <QMdiSubWindow>
#include <QToolBar>

namespace tavrell::records {

void setHostCaption(QWidget* view, const QString& text)
{
    for (QWidget* w = view->parentWidget(); w; w = w->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
            sub->setWindowTitle(text);
            return;
        }
}

QAction* addViewButton(QToolBar* tb, const char* key, const char* text, const char* tip)
{
    QAction* a = tb->addAction(QString::fromLatin1(text));
    a->setData(QString::fromLatin1(key));
    a->setToolTip(QString::fromLatin1(tip));
    return a;
}

} // namespace tavrell::records
