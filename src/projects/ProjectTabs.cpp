/*
 * Answers questions about the tabs of the projects view from the tab's value alone, with no state:
 * which are shown, their captions, the right to change their rows and whether they have row
 * buttons. The enum values double as stored indexes, so they must keep their numbers.
 */
#include "projects/ProjectTabs.h"

#include "foundation/Vocabulary.h"
#include "projects/ProjectRecord.h"

namespace tavrell::projects {

// A tab's place in the list isn't its index: without a library, UserFields stands at place 3 but
// keeps the value 4. Convert through the list's entries, not their positions.
QList<ProjectTab> projectTabs(bool library)
{
    QList<ProjectTab> tabs;
    for (int t = 0; t < ProjectTabCount; ++t)
        if (library || ProjectTab(t) != ProjectTab::Library)
            tabs << ProjectTab(t);
    return tabs;
}

QString projectTabCaption(ProjectTab tab)
{
    switch (tab) {
    case ProjectTab::Plan:
        return QStringLiteral(" ") + QString::fromLatin1(Vocabulary::ProjectTerm) + QStringLiteral(" P&lan");
    case ProjectTab::RelatedDocuments:
        return QStringLiteral("& Related &Documents");
    case ProjectTab::RelatedContacts:
        return QStringLiteral("&  Related &Contacts");
    case ProjectTab::Library:
        return QStringLiteral(" &Library");
    case ProjectTab::UserFields:
        return QStringLiteral("Us&er Fields");
    case ProjectTab::Notes:
        return QStringLiteral("&Notes");
    }
    return {};
}

// The list position is the number a script stores, so a missing library leaves an empty entry at 3
// rather than none; "User Fields" thus stays at 4.
QStringList projectStepFolders(bool library)
{
    return {QString::fromLatin1(Vocabulary::ProjectTerm) + QStringLiteral(" Plan"), QStringLiteral("Related Documents"),
            QStringLiteral("Related Contacts"), library ? QStringLiteral("Library") : QString(),
            QStringLiteral("User Fields"), QStringLiteral("Notes")};
}

std::optional<Right> projectTabRight(ProjectTab tab)
{
    switch (tab) {
    case ProjectTab::Plan:
        return Right::ModifyProjectPlannerItems;
    case ProjectTab::RelatedDocuments:
        return Right::ModifyProjectRelatedDocuments;
    case ProjectTab::RelatedContacts:
        return Right::ModifyProjectRelatedContacts;
    case ProjectTab::Library:
        return Right::Library;
    case ProjectTab::UserFields:
        return Right::ModifyProjectUserDefinedFieldsData;
    case ProjectTab::Notes:
        break;
    }
    return std::nullopt;
}

bool projectTabHasRowButtons(ProjectTab tab)
{
    return tab != ProjectTab::Library && tab != ProjectTab::Notes;
}

} // namespace tavrell::projects
