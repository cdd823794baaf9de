#include "shell/ui/ChildView.h"

#include <QAction>

namespace tavrell::shell {

void SetMenuItem(const QList<QAction*>& items, int index, const QString& caption, const QString& key)
{
    QAction* item = items.value(index);
    if (!item)
        return;
    if (caption.isEmpty()) {
        item->setVisible(false);
        return;
    }
    item->setChecked(false);
    item->setEnabled(true);
    item->setText(caption);
    item->setData(key);
    item->setVisible(true);
}

} // namespace tavrell
