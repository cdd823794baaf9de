/*
 * Unpacks a colour number for a modal dialog and packs the choice again.
 */
#include "reports/model/ui/PickColor.h"

#include <QColor>
#include <QColorDialog>

namespace tavrell::reports {

qint32 PickColor(qint32 colour, QWidget* parent)
{
    const QColor initial(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    QColorDialog dialog(initial, parent);
    if (dialog.exec() != QDialog::Accepted)
        return -1;
    const QColor chosen = dialog.selectedColor();
    if (!chosen.isValid())
        return -1;
    // Parts of 0 to 255 keep the result from being negative: 255, 128, 0 gives 33023.
    return qint32(chosen.red() | (chosen.green() << 8) | (chosen.blue() << 16));
}

} // namespace tavrell::reports
