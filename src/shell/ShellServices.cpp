/*
 * Holds the single ShellServices object, created on the first shellServices() call.
 */
#include "shell/ShellServices.h"

namespace tavrell::shell {

ShellServices& shellServices()
{
    static ShellServices services;
    return services;
}

} // namespace tavrell
