#include "controls/GridServices.h"

namespace tavrell {

GridServices& gridServices()
{
    static GridServices services;
    return services;
}

} // namespace tavrell
