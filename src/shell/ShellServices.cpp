#include "shell/ShellServices.h"

namespace tavrell {

ShellServices& shellServices()
{
    static ShellServices services;
    return services;
}

} // namespace tavrell
