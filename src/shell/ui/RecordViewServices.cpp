/*
 * Builds the set of services a record view uses from the logged-on session, and answers its rights
 * checks. `requireRight` combines the other two methods: it asks `access` and, on a no, reports
 * through the `showNoAccess` hook. `userFieldsChanged` is left unset here.
 */
#include "shell/ui/RecordViewServices.h"

#include "controls/UDFMaster.h"
#include "controls/ui/LookupBoxes.h"
#include "foundation/ChangeStamps.h"
#include "foundation/CodeLists.h"
#include "foundation/Session.h"
#include "shell/RecentLists.h"
#include "shell/RecordAccess.h"
#include "shell/ui/WindowDispatcher.h"
#include "shell/ui/frmBusinessCard.h"
#include "shell/ui/frmProperties.h"
#include "shell/ui/frmSetFlag.h"

namespace tavrell::shell {

bool RecordViewServices::hasRight(Right right) const
{
    return access.hasRight(right);
}

void RecordViewServices::refuse(std::optional<Right> right) const
{
    refuseRight(showNoAccess, right);
}

bool RecordViewServices::requireRight(Right right) const
{
    if (hasRight(right))
        return true;
    refuse(right);
    return false;
}

RecordViewServices sessionRecordViewServices(DBase& db, const QString& recordTitle)
{
    // Aggregate initialization: the values must follow the order in which the struct declares its
    // reference members.
    RecordViewServices services{db,         sessionChangeStamps(), sessionRecentLists(),   recordAccess(),
                                currentSession(), sessionChoices(), controls::UDFMaster1()};
    services.showNoAccess = [](Right right) { ShowNoAccess(right); };
    // The view's cursor holds the row as it was loaded: the dialog shows who
    // changed it last as the database says now.
    services.properties = [&db, recordTitle](RecSet& row, QWidget* owner) {
        ShowStoredRecordProperties(db, row, recordTitle, recordAccess(), owner);
    };
    services.openWindow = [](const OpenRequest& request) {
        // The dispatcher is looked up at each call, so it may be set after this function ran;
        // while there is none, the request is dropped.
        if (WindowDispatcher* dispatcher = windowDispatcher())
            dispatcher->OpenWindow(request);
    };
    services.businessCard = [&db](int contactId, QWidget* owner) { ShowBusinessCard(db, contactId, false, owner); };
    services.setPrintFlag = [&db](int id, const QString& name, QWidget* owner) {
        SetPrintFlag(db, controls::luTextLookupBoxes(db), id, name, owner);
    };
    return services;
}

} // namespace tavrell::shell
