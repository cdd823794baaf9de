/*
 * Tells placeholder product rows from real ones by symbol.
 */
#include "positions/EngineRecords.h"

namespace tavrell::positions {

bool isPseudoProduct(const QString& symbol)
{
    // EXP carries four asterisks each side, the others three.
    return symbol == u"***CASH***" || symbol == u"***DEBT***" || symbol == u"***FUNDS***"
        || symbol == u"****EXP****";
}

} // namespace tavrell::positions
