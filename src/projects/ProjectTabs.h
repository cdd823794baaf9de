#pragma once

#include "foundation/Rights.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace tavrell::projects {

/// The tabs of the projects view by their stored index (the index a script's
/// "Change Folder" step names). The library's tab stands only where the
/// program has a document library (`projectTabs`).
enum class ProjectTab : int {
    Plan = 0,              ///< the project's activities (`reminder.accid`)
    RelatedDocuments = 1,  ///< rows of `reldocs`
    RelatedContacts = 2,   ///< rows of `relpple`
    Library = 3,           ///< library documents filed under the project (`reflib`)
    UserFields = 4,        ///< the project's row of `projudf`
    Notes = 5,             ///< the project's own Notes column
};
inline constexpr int ProjectTabCount = 6;

/// The tabs the view shows, in order; without a library its tab is left out.
QList<ProjectTab> projectTabs(bool library);

/// " Project P&lan", "& Related &Documents", "&  Related &Contacts",
/// " &Library", "Us&er Fields", "&Notes".
QString projectTabCaption(ProjectTab tab);

/// What the automation editor offers a "Change Folder" step of a projects
/// script, by the number it stores: the view's tab indexes, 0 "Project
/// Plan", 1 "Related Documents", 2 "Related Contacts", 3 "Library", 4 "User
/// Fields", 5 "Notes". Without a library its entry is empty (not offered).
QStringList projectStepFolders(bool library);

/// The right that lets the user change the rows of a tab; none for the
/// notes, which follow the right to the project's general information.
std::optional<Right> projectTabRight(ProjectTab tab);

/// Whether New, Edit and Delete below the tabs are shown on a tab (not on
/// the library and the notes).
bool projectTabHasRowButtons(ProjectTab tab);

/// Shown when the user-field tab is chosen for a project without a client.
inline constexpr const char* NoClientForUserFields = "You cannot view user fields with no contact selected.";

/// The options the plan's two check boxes keep per user: "Show Phases" in
/// "Options" 19 (default 1), "Multiple Line" in "Planner" 11 (default 0).
struct PlanOptionKey {
    int value;
    const char* section;
    int defaultValue;
};
inline constexpr PlanOptionKey ShowPhasesOption{19, "Options", 1};
inline constexpr PlanOptionKey MultipleLineOption{11, "Planner", 0};

} // namespace tavrell::projects
