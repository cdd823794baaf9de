#include "projects/ProjectTabs.h"

#include "foundation/Vocabulary.h"
#include "projects/ProjectRecord.h"

namespace tavrell::projects {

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

QStringList projectStepFolders(bool library)
{
    return {QString::fromLatin1(Vocabulary::ProjectTerm) + QStringLiteral(" Plan"), QStringLiteral("Related Documents"),
            QStringLiteral("Related Contacts"), library ? QStringLiteral("Library") : QString(),
            QStringLiteral("User Fields"), QStringLiteral("Notes")};
}

int projectTabRight(ProjectTab tab)
{
    switch (tab) {
    case ProjectTab::Plan:
        return ProjectRights::PlanItems;
    case ProjectTab::RelatedDocuments:
        return ProjectRights::RelatedDocuments;
    case ProjectTab::RelatedContacts:
        return ProjectRights::RelatedContacts;
    case ProjectTab::Library:
        return 84;
    case ProjectTab::UserFields:
        return ProjectRights::UserFields;
    case ProjectTab::Notes:
        break;
    }
    return -1;
}

bool projectTabHasRowButtons(ProjectTab tab)
{
    return tab != ProjectTab::Library && tab != ProjectTab::Notes;
}

} // namespace tavrell::projects
