/*
 * Keeps one shared set of grid hooks, created on first use.
 */
#include "controls/GridServices.h"

namespace tavrell::controls {

GridServices& gridServices()
{
    static GridServices services;
    return services;
}

} // namespace tavrell
