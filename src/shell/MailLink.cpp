/*
 * Holds the one program-wide link, created empty at first use.
 */
#include "shell/MailLink.h"

namespace tavrell::shell {

MailLink& mailLink()
{
    static MailLink link;
    return link;
}

} // namespace tavrell::shell
