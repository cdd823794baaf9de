#pragma once

#include "reports/model/ReportKinds.h"

#include <QList>
#include <QString>

namespace tavrell::reports {

/// One report type as the designer offers it: its group, its code and the
/// name its group's type list shows.
struct ReportTypeEntry {
    ReportGroupKind group;
    ReportKind kind;
    QString name;
    friend bool operator==(const ReportTypeEntry&, const ReportTypeEntry&) = default;
};

/// The report type catalogue: the types of each group in the order their
/// list shows them (not the order of the codes), every type of a group
/// always offered. The project report types are named by the project term.
/// Internal offers none; codes 5, 9, 16, 24, 39 and 79 to 99 belong to no
/// group.
QList<ReportTypeEntry> reportTypeCatalogue();
/// The types of one group, in list order.
QList<ReportTypeEntry> reportTypesOf(ReportGroupKind group);
/// The name of a type in a group; empty when the group does not offer it.
QString reportTypeName(ReportGroupKind group, ReportKind kind);
/// The type a group's list shows for a stored type: the type itself when the
/// group offers it, else the group's first type (nullopt-free: a group
/// without types gives the stored type back).
ReportKind shownReportType(ReportGroupKind group, ReportKind stored);

} // namespace tavrell::reports
