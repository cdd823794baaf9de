#include "reports/model/ui/PickReportFont.h"

#include <QFontDialog>
#include <QFontInfo>

namespace tavrell::reports {

std::optional<ReportFont> PickReportFont(const ReportFont& start, double fallbackSize, QWidget* parent)
{
    QFont shown = start.toQFont(fallbackSize);
    // Reports name faces a machine may lack (Arial, drawn in Liberation
    // Sans). The dialog does not know the substitute and would open on its
    // default face, which an OK meant for the size alone would then store,
    // losing the bold the default face lacks as well.
    const QString drawn = QFontInfo(shown).family();
    shown.setFamilies({drawn});
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, shown, parent);
    if (!ok)
        return std::nullopt;
    ReportFont result = ReportFont::fromQFont(chosen);
    if (!start.name.isEmpty() && chosen.family() == drawn)
        result.name = start.name;
    return result;
}

} // namespace tavrell::reports
