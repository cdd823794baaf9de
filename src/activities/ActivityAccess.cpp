#include "activities/ActivityAccess.h"

#include "activities/ReminderRec.h"
#include "foundation/AppMsgBox.h"
#include "foundation/Session.h"

namespace tavrell::activities {

ActivityPermission CheckActivityAccess(const Session& session, const ReminderRec& rec)
{
    ActivityPermission p;
    int kind = -1;
    for (const VisibleUser& u : session.VisibleUsers)
        if (u.ID == rec.userid)
            kind = u.UserType;
    p.ownerVisible = rec.userid == 0 || kind >= 0;
    auto need = [&](bool applies, int right) {
        if (p.missingRight < 0 && applies && !session.Rights(right))
            p.missingRight = right;
    };
    need(rec.userid == 0, ActivityRight::ModifyGlobal);
    need(kind == int(UserKind::Workgroup), ActivityRight::ModifyWorkgroup);
    need(kind == int(UserKind::Equipment), ActivityRight::ModifyEquipment);
    need(rec.accid != 0, ActivityRight::ModifyProjectItems);
    need(rec.listid != 0, ActivityRight::ModifyListItems);
    return p;
}

void ShowActivityRefusal(const Session& session, const ActivityPermission& permission)
{
    if (!permission.ownerVisible)
        AppMsgBox(QStringLiteral("You do not have access to edit this commitment!"), vbOKOnly,
                  QStringLiteral("Restricted Access"));
    else if (permission.missingRight >= 0)
        session.rights.ShowNoAccess(permission.missingRight);
}

} // namespace tavrell::activities
