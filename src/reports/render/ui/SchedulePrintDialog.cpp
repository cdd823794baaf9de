/*
 * Makes the callback that asks for a schedule's print options: it fills the selection dialog from
 * the preset, runs it modally and reads the answers back.
 */
#include "reports/render/ui/SchedulePrintDialog.h"

#include "controls/ui/frmSelect.h"
#include "controls/ui/vText.h"
#include "foundation/AppMsgBox.h"
#include "foundation/DateText.h"

#include <QCheckBox>
#include <QPointer>

namespace tavrell::reports {

SchedulePrintChoice SchedulePrintOptionsDialog(QWidget* parent)
{
    // Becomes null if the widget is destroyed before the callback runs; the dialog then opens
    // without a parent.
    QPointer<QWidget> owner(parent);
    return [owner](const SchedulePrintOptions& preset) -> std::optional<SchedulePrintOptions> {
        controls::frmSelect dialog(owner);
        dialog.bScheduleOptions = true;
        dialog.StartDate->setText(preset.start.isValid() ? QVariant(preset.start.startOfDay()) : QVariant());
        dialog.EndDate->setText(preset.end.isValid() ? QVariant(preset.end.startOfDay()) : QVariant());
        dialog.chkOverdue->setChecked(preset.overdue);
        dialog.chkTimeSlots->setChecked(preset.emptySlots);
        // The run shows the wait cursor; the user needs the arrow to answer.
        HourglassOff();
        dialog.exec();
        HourglassOn();
        // No value means cancelled, which differs from options whose dates were left out.
        if (dialog.bCanceled)
            return std::nullopt;
        SchedulePrintOptions chosen;
        const auto start = ReadDateTime(dialog.StartDate->text());
        const auto end = ReadDateTime(dialog.EndDate->text());
        // Text that does not read as a date gives an invalid `QDate`; a time of day is dropped.
        chosen.start = start ? start->date() : QDate();
        chosen.end = end ? end->date() : QDate();
        chosen.overdue = dialog.chkOverdue->isChecked();
        chosen.emptySlots = dialog.chkTimeSlots->isChecked();
        return chosen;
    };
}

} // namespace tavrell::reports
