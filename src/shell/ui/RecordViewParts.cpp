#include "shell/ui/RecordViewParts.h"

#include "foundation/AppMsgBox.h"
#include "foundation/DbError.h"

#include <QMdiSubWindow>

namespace tavrell::shell {

void RunButtonCommand(bool& busy, const std::function<void()>& command)
{
    if (busy)
        return;
    busy = true;
    try {
        command();
    } catch (const DbError& e) {
        AppMsgBox(e.text(), vbOKOnly);
    }
    busy = false;
}

void SetViewCaption(QWidget* view, const QString& text)
{
    for (QWidget* w = view ? view->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
            sub->setWindowTitle(text);
            return;
        }
}

} // namespace tavrell::shell
