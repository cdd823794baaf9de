/*
 * Keeps the one link object that callers fill in and UDFRefresh reads.
 */
#include "shell/DocumentLink.h"

namespace tavrell::shell {

DocumentLink& documentLink()
{
    // Built on first call, so static initializers elsewhere can use it.
    static DocumentLink link;
    return link;
}

void UDFRefresh(const QString& table)
{
    if (const auto& refresh = documentLink().userFieldsChanged)
        refresh(table);
}

} // namespace tavrell::shell
