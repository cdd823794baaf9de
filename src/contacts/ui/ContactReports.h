#pragma once

#include "contacts/RelatedFiles.h"
#include "reports/model/ReportKinds.h"

#include <QList>
#include <QStringList>
#include <functional>
#include <optional>

namespace tavrell::contacts {

/// The report group of related files of `kind`: Billing for billing
/// accounts, Portfolio (not Account) for investment accounts, Project for
/// projects; related contacts have none.
std::optional<reports::ReportGroupKind> fileReportGroup(RelatedKind kind);

/// How the reports of related files are run: the group's default reports
/// for the items (returns how many the user may run; 0 runs nothing), and
/// the report selection for the group listing the items.
struct FileReportRunners {
    std::function<int(reports::ReportGroupKind group, const QStringList& names, const QList<int>& ids)> defaults;
    std::function<void(reports::ReportGroupKind group, const QStringList& names, const QList<int>& ids)> select;
};

/// Runs reports for the selected related files, all of one kind: with
/// `select` the report selection, else the default reports, falling back to
/// the selection when the group has none the user may run. Headings are
/// skipped; related contacts run nothing.
void runFileReports(const QList<RelatedFileRow>& files, bool select, const FileReportRunners& runners);

} // namespace tavrell::contacts
