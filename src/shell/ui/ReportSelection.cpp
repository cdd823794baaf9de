/*
 * Opens the report selection for a view and decides whether reports are offered at all.
 * `SelectReportsForRecord` turns a kind and id into a name and passes both to `SelectReportsFor`,
 * which hands the request to the window dispatcher. `OfferMoreReports` uses `ReportsOffered` to
 * show or hide the menu.
 */
#include "shell/ui/ReportSelection.h"

#include "controls/RecordLookups.h"
#include "foundation/DBase.h"
#include "foundation/RecSet.h"
#include "foundation/Session.h"
#include "foundation/Visibility.h"
#include "foundation/Rights.h"
#include "shell/RecordAccess.h"
#include "shell/ReportParameters.h"
#include "shell/ui/ChildView.h"
#include "shell/ui/WindowDispatcher.h"

#include <QAction>
#include <QMenu>

namespace tavrell::shell {

bool SelectReportsFor(int group, QObject* view, const QStringList& names, const QList<int>& ids)
{
    WindowDispatcher* dispatcher = windowDispatcher();
    if (!dispatcher)
        return false;
    auto params = std::make_shared<ReportParameters>();
    params->ReportGroup = group;
    // Names without ids are ignored; the parameters then carry only the group.
    if (!ids.isEmpty())
        params->SetItems(names, ids);
    return dispatcher->OpenReportWindow(
        {.reportGroup = group, .params = params, .fromView = true, .source = view});
}

bool SelectReportsForRecord(int group, QObject* view, RecordKind kind, int id)
{
    if (id == 0)
        return SelectReportsFor(group, view);
    DBase& db = DBase::Current();
    // Contact names and file numbers are looked up with the current user's visibility; the product
    // symbol is read without it.
    const Visibility visibility = Visibility::of(currentSession());
    QString name;
    switch (kind) {
    case RecordKind::Contact: name = controls::GetContactName(db, visibility, id); break;
    case RecordKind::Project:
    case RecordKind::Account:
    case RecordKind::BillingAccount: name = controls::GetFileAccNum(db, visibility, id); break;
    case RecordKind::Product: {
        auto row = db.OpenRecordset(QStringLiteral("SELECT symbol FROM products WHERE id = ?"), {id});
        // If the product row is gone, the name stays empty and the id is still passed on.
        if (!row->eof())
            name = row->Cols(QStringLiteral("symbol")).toString();
        break;
    }
    // Any other kind also goes on with an empty name: id 57 gives the lists {""} and {57}.
    default: break;
    }
    return SelectReportsFor(group, view, {name}, {id});
}

bool ReportsAvailable()
{
    const WindowDispatcher* dispatcher = windowDispatcher();
    return dispatcher && dispatcher->isAvailable(ViewKind::Reports);
}

bool ReportsOffered()
{
    // The order matters: `recordAccess()` is asked only once `hasRecordAccess()` has said there is
    // one.
    return ReportsAvailable() && (!hasRecordAccess() || recordAccess().hasRight(Right::Reports));
}

void OfferMoreReports(ReportMenus& menus, bool enabled)
{
    if (!menus.mnReports)
        return;
    // A menu without a `moreReports` item is hidden too, which also guards the dereferences of
    // that item below.
    const bool available = ReportsOffered() && menus.moreReports;
    menus.mnReports->menuAction()->setVisible(available);
    if (!available)
        return;
    for (QAction* slot : menus.mnShowReports)
        slot->setVisible(false);
    for (QMenu* sub : {menus.mnRptGroup1, menus.mnRptGroup2, menus.mnRptGroup3})
        if (sub)
            sub->menuAction()->setVisible(false);
    if (menus.separator)
        menus.separator->setVisible(false);
    menus.moreReports->setVisible(true);
    // The item itself stays enabled; `enabled` acts on the whole menu instead.
    menus.moreReports->setEnabled(true);
    menus.mnReports->setEnabled(enabled);
}

} // namespace tavrell::shell
