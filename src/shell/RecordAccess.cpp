#include "shell/RecordAccess.h"

#include "foundation/DbError.h"

namespace tavrell {

namespace {
RecordAccess* g_access = nullptr;
}

void setRecordAccess(RecordAccess* access)
{
    g_access = access;
}

bool hasRecordAccess()
{
    return g_access != nullptr;
}

const RecordAccess& recordAccess()
{
    if (!g_access)
        throw DbError(DbError::Kind::Other, QStringLiteral("No user is logged on."));
    return *g_access;
}

} // namespace tavrell
