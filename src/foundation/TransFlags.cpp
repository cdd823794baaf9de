/*
 * Names the set bits in fixed order and ignores all others: flags 132 (4 + 128) give
 * "Mod/Reinvest", flags 1 an empty text.
 */
#include "foundation/TransFlags.h"

#include <QStringList>

namespace tavrell {

QString GetTransFlagsText(qint32 flags)
{
    QStringList parts;
    if (flags & TransFlag::Modified)
        parts << QStringLiteral("Mod");
    if (flags & TransFlag::Distribution)
        parts << QStringLiteral("Dist");
    if (flags & TransFlag::Reinvested)
        parts << QStringLiteral("Reinvest");
    return parts.join(u'/');
}

} // namespace tavrell
