/*
 * Turns the maximum typed for a list split into a whole count and the number of lists it makes,
 * and works out the value to propose. A refused entry comes back as a message with both counts
 * left at 0.
 */
#include "lists/ListSplit.h"

#include <QLocale>
#include <cfenv>
#include <cmath>
#include <limits>

namespace tavrell::lists {

namespace {

constexpr qint32 LargestCount = std::numeric_limits<qint32>::max();

// Read in the user's notation, then in the plain one the dialog proposes.
bool readNumber(const QString& text, double& value)
{
    const QString trimmed = text.trimmed();
    bool ok = false;
    value = QLocale().toDouble(trimmed, &ok);
    if (!ok)
        value = QLocale::c().toDouble(trimmed, &ok);
    return ok && std::isfinite(value);
}

} // namespace

SplitSize CheckSplitSize(const QString& text, qint32 listSize)
{
    SplitSize out;
    double value = 0;
    if (!readNumber(text, value)) {
        out.message = QStringLiteral("Specified Max List Size is not a valid number!");
        return out;
    }
    // The nearest whole number, a half going to the even neighbour.
    const int mode = std::fegetround();
    // std::nearbyint follows the current rounding mode, so the mode is set for this one call and
    // then put back for the caller.
    std::fesetround(FE_TONEAREST);
    const double whole = std::nearbyint(value);
    std::fesetround(mode);
    if (value <= 0 || whole <= 0) {
        out.message = QStringLiteral("Max List Size must be a positive, whole number!");
        return out;
    }
    out.largest = whole >= double(LargestCount) ? LargestCount : qint32(whole);
    const qint64 size = std::max<qint64>(listSize, 0);
    // The sum is 64-bit, so the largest maximum cannot overflow it. 7 members by 3 give (7 + 2) /
    // 3 = 3 lists; an empty list gives 0.
    out.lists = qint32((size + out.largest - 1) / out.largest);
    return out;
}

QString DefaultSplitSize(qint32 listSize)
{
    const qint64 size = listSize;
    return size % 2 == 0 ? QString::number(size / 2) : QString::number(size / 2) + QStringLiteral(".5");
}

} // namespace tavrell::lists
