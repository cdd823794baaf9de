/*
 * Fills the hook set through which the shared record commands reach the program: list dialogs,
 * navigator, scripts and reports. Database, visibility and report access are looked up inside the
 * lambdas, when a command runs, not when the set is built. The hooks for saving, showing and
 * naming the record are left unset for the caller.
 */
#include "recordview/ui/RecordCommandServices.h"

#include "catalog/ui/SelectListDialog.h"
#include "recordview/ui/frmLoadedList.h"
#include "foundation/ChangeStamps.h"
#include "foundation/DBase.h"
#include "foundation/RecSet.h"
#include "reports/model/ui/ReportRuns.h"
#include "shell/RecordAccess.h"
#include "shell/ui/ReportSelection.h"
#include "shell/ui/WindowDispatcher.h"

namespace tavrell::recordview {

RecordCommandHooks sessionRecordCommandHooks(int listType,
                                             std::function<QList<ListModeMember>(const ListToLoad& list)> members)
{
    RecordCommandHooks hooks;
    // `list` is written only when true is returned; a cancel, a missing set or one standing at its
    // end leaves it as it came.
    hooks.pickList = [listType](ListToLoad& list, QWidget* owner) {
        catalog::SelectListDialog dialog(DBase::Current(), shell::recordAccess().visibility(),
                                         [] { SetDataChanged(ChangeKind::Lists); }, owner);
        dialog.nListType = listType;
        dialog.exec();
        if (dialog.Cancel() || !dialog.Lists() || dialog.Lists()->eof())
            return false;
        list.id = dialog.ListId();
        list.listType = dialog.Lists()->Cols(QStringLiteral("ListType")).toInt();
        list.name = dialog.Lists()->Cols(QStringLiteral("ListName")).toString();
        list.statusMask = 0;
        return true;
    };
    hooks.listMembers = std::move(members);
    hooks.listMembership = [listType](int id, const QString& name, QWidget* owner) {
        catalog::SelectListDialog dialog(DBase::Current(), shell::recordAccess().visibility(),
                                         [] { SetDataChanged(ChangeKind::Lists); }, owner);
        dialog.theID = id;
        dialog.theName = name;
        dialog.nListType = listType;
        // This flag sets the call apart from pickList. Nothing is read back from the dialog, so a
        // cancel needs no handling.
        dialog.bOnly = true;
        dialog.exec();
    };
    hooks.makeNavigator = [](QWidget* owner) {
        return new frmLoadedList(DBase::Current(), sessionChangeStamps(), owner);
    };
    // Scripts run only once the program has them; until then none is offered.
    if (shell::autoScriptSource())
        hooks.autoScript = [](int id) -> std::optional<shell::AutoScript> {
            // Asked for again at each run, because the source seen when the hook was set may be
            // gone by then.
            const shell::AutoScriptSource* source = shell::autoScriptSource();
            return source ? source->script(id) : std::nullopt;
        };
    hooks.reportsAvailable = [] { return shell::ReportsOffered(); };
    hooks.fillReportsMenu = [](shell::ReportMenus& menus, int group) {
        // The group arrives as a plain int and turns into a `ReportGroupKind` only here, so the
        // layout's number has to be one of that type's values.
        reports::ReportRuns().FillReportsMenu(menus, reports::ReportGroupKind(group), 0, false);
    };
    hooks.runReport = [](int group, qint32 reportId, const QStringList& names, const QList<int>& ids) {
        // The report id moves from second place in the hook to last place in this call.
        reports::ReportRuns().RunReportForItems(reports::ReportGroupKind(group), names, ids, reportId);
    };
    hooks.selectReports = [](int group, const QStringList& names, const QList<int>& ids, QWidget* source) {
        shell::SelectReportsFor(group, source, names, ids);
    };
    return hooks;
}

} // namespace tavrell::recordview
