/*
 * Binds the report selection dialog to the running program and turns its outcome into run
 * parameters. One function fills a table of services whose closures hold the owner widget and
 * reach the program's record picker, list dialog, restore command and report designer. The other
 * seeds the dialog from handed-over items, the last group used or one employee, runs it modally,
 * and copies its state into a fresh parameter object once it was not cancelled.
 */
#include "reports/window/ui/SelectReports.h"

#include "catalog/ui/SelectListDialog.h"
#include "controls/RecordPicker.h"
#include "foundation/AppMsgBox.h"
#include "foundation/DBase.h"
#include "foundation/Options.h"
#include "foundation/RecSet.h"
#include "foundation/Session.h"
#include "foundation/Visibility.h"
#include "reports/model/ReportDef.h"
#include "reports/model/ReportGroups.h"
#include "reports/model/ui/frmReportRestore.h"
#include "reports/window/ReportOptionTags.h"
#include "reports/window/ui/ReportParent.h"
#include "reports/window/ui/ReportWindowInstall.h"
#include "shell/ReportParameters.h"
#include "shell/ui/ChildView.h"

namespace tavrell::reports {

ReportSelectServices ReportSelectServices::program(QWidget* owner)
{
    ReportSelectServices services;
    services.groups = &reportGroups();
    services.options = &sessionOptions();
    services.session = &currentSession();
    services.db = &DBase::Current();
    // The picker is looked up at the time of the call; without one the answer is "nothing picked".
    // Just a result of 1 from `PickRecord` makes `ids` and `names` count.
    services.pickRecords = [owner](RecordKind kind, QList<int>& ids, QStringList& names) {
        controls::RecordPicker* picker = controls::recordPicker();
        if (!picker)
            return false;
        const controls::PickRequest request{.kind = kind, .multiSelect = true, .owner = owner};
        return picker->PickRecord(request, ids, names) == 1;
    };
    // With `anyType` the dialog gets type 0 and `bOnly` off, so `listType` plays no part. The type
    // handed back is read from the picked row, because it need not be the one asked for.
    services.pickList = [owner](int listType, bool anyType) -> std::optional<PickedReportList> {
        catalog::SelectListDialog picker(DBase::Current(), Visibility::of(currentSession()), {}, owner);
        picker.nListType = anyType ? 0 : listType;
        picker.bOnly = !anyType;
        picker.exec();
        if (picker.Cancel() || !picker.Lists())
            return std::nullopt;
        RecSet& row = *picker.Lists();
        return PickedReportList{.id = picker.ListId(),
                                .name = row.Cols(QStringLiteral("ListName")).toString(),
                                .listType = row.Cols(QStringLiteral("ListType")).toInt()};
    };
    services.restoreReports = [owner](ReportGroupKind group) {
        return RestoreFactoryReports(reportGroups(), group, owner);
    };
    // Set just when the program has a designer: the dialog hides New and Edit for an empty
    // function.
    if (reportDesigner().newReport)
        services.newReport = [owner](ReportGroupKind group) { return reportDesigner().newReport(group, owner); };
    if (reportDesigner().editReport)
        services.editReport = [owner](const ReportDef& definition) {
            // Group and id are copied before the editor runs, so the notice after a save does not
            // lean on the reference still being good.
            const ReportGroupKind group = definition.ReportGroup();
            const qint32 id = definition.id();
            const bool saved = reportDesigner().editReport(definition, owner);
            // Report windows open on it show the saved design.
            if (saved)
                ReportParent::designSaved(group, id);
            return saved;
        };
    return services;
}

bool SelectReports(ReportSelectServices services, QVariant& group, const SelectReportsRequest& request,
                   std::shared_ptr<shell::ReportParameters>& params)
{
    HourglassOn();
    params = std::make_shared<shell::ReportParameters>();
    // Taken before `services` is moved into the dialog; the moved-from struct must not be read for
    // it later.
    OptionsStore* options = services.options;
    frmReportSelect dialog(std::move(services), request.owner);
    dialog.ShowPrint = request.showPrint;

    // A number that is no report group falls back to Contact; a value that does not convert reads
    // as 0 and goes through the same test.
    const auto groupOf = [](const QVariant& value) {
        const int g = value.toInt();
        return isReportGroup(g) ? ReportGroupKind{g} : ReportGroupKind::Contact;
    };
    if (request.askObject) {
        // The group comes before the items: choosing a tab clears the item list, so items added
        // earlier would be lost.
        dialog.setReportGroup(groupOf(group));
        QStringList names = request.names;
        QList<int> ids = request.ids;
        if (auto* view = dynamic_cast<shell::ChildView*>(request.caller)) {
            QStringList viewNames;
            QList<int> viewIds;
            // A view that gives no items leaves the names and ids of the request in force.
            if (view->GetReportIDs(viewNames, viewIds) > 0) {
                names = viewNames;
                ids = viewIds;
            }
        }
        if (!ids.isEmpty())
            dialog.AddItems(names, ids);
    } else if (request.userId < 0) {
        const int last = options ? options->GetOption(LastGroupTag, ReportsOptionSection, 1).toInt() : 1;
        // A stored 0 or an unknown number starts the dialog on group 1.
        group = isReportGroup(last) && last != 0 ? last : 1;
        dialog.setReportGroup(groupOf(group));
    } else {
        dialog.setReportGroup(groupOf(group));
        dialog.setIsUserID(true);
        dialog.setUserID(request.userId);
    }
    HourglassOff();
    dialog.exec();
    HourglassOff();
    if (dialog.Cancel())
        return false;

    params->ReportGroup = code(dialog.ReportGroup());
    QStringList names;
    QList<int> ids;
    int userId = 0;
    // A count of 0 stands for a run by employee, and `userId` then holds that employee. With items
    // or a retainer book the count is at least 1 and `userId` is 0.
    if (dialog.GetIDs(names, ids, userId) < 1)
        params->ByUser = true;
    else
        params->SetItems(names, ids);
    params->UserID = userId;
    params->StartDate = dialog.StartDate;
    params->EndDate = dialog.EndDate;
    params->PeriodType = code(dialog.PeriodType());
    params->PrintOnly = dialog.PrintOnly;
    params->Aggregate = dialog.Aggregate;
    const QList<qint32> reports = dialog.selectedReportIds();
    // By now `params` holds everything but the report ids, so a caller must go by the result and
    // not by whether `params` is set.
    if (reports.isEmpty())
        return false;
    params->SetReportIDs(QList<int>(reports.begin(), reports.end()));
    return true;
}

} // namespace tavrell::reports
