/*
 * Converts margins between box text and inches, and computes the width they leave. readMargins
 * parses each box with marginOf and checks opposite margins as a pair against the page from
 * pageSize. It stops at the first refused box, so later entries stay 0.
 */
#include "reports/designer/PageSetup.h"

#include "reports/designer/DesignLayout.h"
#include "reports/model/ReportText.h"

#include <QLocale>
#include <optional>

namespace tavrell::reports::design {

namespace {

constexpr double MostMargin = 100;

std::optional<double> marginOf(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    double value = t.toDouble(&ok);
    // The plain form with a point is tried first, then the user's locale, so "0,75" is accepted
    // where the comma is the decimal sign.
    if (!ok)
        value = QLocale().toDouble(t, &ok);
    // The negated comparisons also refuse a parsed NaN, which fails every comparison.
    if (!ok || !(value > 0) || !(value < MostMargin))
        return std::nullopt;
    return value;
}

} // namespace

MarginEntry readMargins(const std::array<QString, 4>& texts, int orientation, int paperSize)
{
    MarginEntry entry;
    const PageSize page = pageSize(orientation, paperSize);
    for (int box = 0; box < 4; ++box) {
        const std::optional<double> margin = marginOf(texts[size_t(box)]);
        if (!margin) {
            entry.invalidBox = box;
            return entry;
        }
        entry.margins[size_t(box)] = *margin;
        const auto leaves = [&](qint32 length, int first) {
            return qint64(length) - InchesToTwips(entry.margins[size_t(first)])
                   - InchesToTwips(entry.margins[size_t(first + 1)]);
        };
        // A pair can be judged only once its second box is read. Top 5 and bottom 5.5 on portrait
        // Letter leave 15840 - 7200 - 7920 = 720 twips, so the bottom box is refused.
        if ((box == BottomMarginBox && leaves(page.height, TopMarginBox) < LeastPrintable)
            || (box == RightMarginBox && leaves(page.width, LeftMarginBox) < LeastPrintable)) {
            entry.invalidBox = box;
            return entry;
        }
    }
    return entry;
}

QString marginText(double inches)
{
    return QString::number(inches, 'g', 7);
}

qint32 printableWidth(int orientation, double leftInches, double rightInches, int paperSize)
{
    // The result is not clamped: two margins of 5 inches on portrait Letter give -2160.
    return pageSize(orientation, paperSize).width - InchesToTwips(leftInches) - InchesToTwips(rightInches);
}

} // namespace tavrell::reports::design
