/*
 * Works out from the session's visible users and rights whether an activity may be changed, and
 * turns a refusal into a message. The check itself shows nothing, so callers can ask it silently.
 */
#include "activities/ActivityAccess.h"

#include "activities/ReminderRec.h"
#include "foundation/AppMsgBox.h"
#include "foundation/Session.h"

namespace tavrell::activities {

ActivityPermission CheckActivityAccess(const Session& session, const ReminderRec& rec)
{
    ActivityPermission p;
    // Stays -1 when the owner is not among the visible users; a kind of 0 or more counts as
    // visible.
    int kind = -1;
    for (const VisibleUser& u : session.VisibleUsers)
        if (u.ID == rec.userid)
            kind = u.UserType;
    p.ownerVisible = rec.userid == 0 || kind >= 0;
    // Keeps only the first right found missing, so the order of the calls below decides which one
    // the refusal names.
    auto need = [&](bool applies, Right right) {
        if (!p.missingRight && applies && !session.Rights(right))
            p.missingRight = right;
    };
    need(rec.userid == 0, Right::ModifyGlobalCommitments);
    need(kind == int(UserKind::Workgroup), Right::ModifyWorkgroupCommitments);
    need(kind == int(UserKind::Equipment), Right::ModifyEquipmentCommitments);
    need(rec.accid != 0, Right::ModifyProjectPlannerItems);
    need(rec.listid != 0, Right::ModifyListPlannerItems);
    return p;
}

void ShowActivityRefusal(const Session& session, const ActivityPermission& permission)
{
    if (!permission.ownerVisible)
        AppMsgBox(QStringLiteral("You do not have access to edit this commitment!"), vbOKOnly,
                  QStringLiteral("Restricted Access"));
    else if (permission.missingRight)
        session.rights.ShowNoAccess(*permission.missingRight);
}

} // namespace tavrell::activities
