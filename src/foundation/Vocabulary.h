#pragma once

#include <QString>
#include <QStringList>

namespace tavrell {

/// The fixed names the whole program builds texts from: activity types (the
/// code stored in column Type of activities and history), project statuses
/// (the text stored with a project) and the four terms.
namespace Vocabulary {

inline constexpr const char* ProjectTermPlural = "Projects";
inline constexpr const char* ProjectTerm = "Project";
inline constexpr const char* FinancialTerm = "Financial";
inline constexpr const char* ClassTerm = "Class";

/// "Travel", "Phone", ... "Other": the name of activity type code 0..8.
const QStringList& activityTypes();
int activityTypeCount();
/// The name of an activity type code; empty for a code outside 0..8.
QString activityTypeName(int code);
/// The code of an activity type name (exact), or -1.
int activityTypeIndex(const QString& name);

/// "Equity", "Fixed", "Cash", "Direct", "Other": the asset classes
/// (products.prod_cat_asset) in code order.
const QStringList& assetClassNames();

/// "Active", "Closed", "In Planning", "In Progress", "Completed", "Cancelled".
const QStringList& projectStatuses();

} // namespace Vocabulary

} // namespace tavrell
