/*
 * Copies the session's all-clients right and the IDs of its visible users of kind Employee into a
 * viewer; other kinds are skipped.
 */
#include "catalog/ListViewer.h"

#include "foundation/Rights.h"
#include "foundation/Session.h"

namespace tavrell {

ListViewer ListViewerOf(const Session& session)
{
    ListViewer viewer;
    viewer.seesAll = session.Rights(RightsTable::AccessAllClients);
    for (const VisibleUser& u : session.VisibleUsers)
        if (u.UserType == int(UserKind::Employee))
            viewer.visibleEmployees.append(u.ID);
    return viewer;
}

} // namespace tavrell
