/*
 * Turns the selected related files into one report call, for a single report group with matching
 * lists of names and ids.
 */
#include "contacts/ui/ContactReports.h"

namespace tavrell::contacts {

std::optional<reports::ReportGroupKind> fileReportGroup(RelatedKind kind)
{
    switch (kind) {
    case RelatedKind::BillingAccount: return reports::ReportGroupKind::Billing;
    case RelatedKind::Account: return reports::ReportGroupKind::Portfolio;
    case RelatedKind::Project: return reports::ReportGroupKind::Project;
    case RelatedKind::Contact: break;
    }
    return std::nullopt;
}

void runFileReports(const QList<RelatedFileRow>& files, bool select, const FileReportRunners& runners)
{
    QStringList names;
    QList<int> ids;
    std::optional<reports::ReportGroupKind> group;
    for (const RelatedFileRow& row : files) {
        if (row.heading)
            continue;
        // The first row that has a group decides for the whole selection. Related contacts leave
        // it unset, so nothing runs for them although their ids were collected.
        if (!group)
            group = fileReportGroup(row.kind);
        names << row.name;
        ids << row.id;
    }
    if (!group || ids.isEmpty())
        return;
    if (!select && runners.defaults && runners.defaults(*group, names, ids) > 0)
        return;
    if (runners.select)
        runners.select(*group, names, ids);
}

} // namespace tavrell::contacts
