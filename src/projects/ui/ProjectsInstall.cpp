#include "projects/ui/ProjectsInstall.h"

#include "activities/Alarms.h"
#include "activities/ui/ActivitiesInstall.h"
#include "activities/ui/Tasks.h"
#include "catalog/SessionDictionary.h"
#include "controls/UDFMaster.h"
#include "foundation/ChangeStamps.h"
#include "foundation/CodeLists.h"
#include "foundation/DBase.h"
#include "foundation/EmailItem.h"
#include "foundation/Options.h"
#include "foundation/Session.h"
#include "projects/ui/Projects.h"
#include "shell/HelpTopics.h"
#include "shell/RecentLists.h"
#include "shell/RecordAccess.h"
#include "shell/ViewKind.h"
#include "shell/ui/ProgramContext.h"
#include "shell/ui/ViewRegistry.h"
#include "shell/ui/WindowDispatcher.h"
#include "shell/ui/frmBusinessCard.h"
#include "shell/ui/frmChoices.h"
#include "shell/ui/frmFindFile.h"
#include "shell/ui/frmProperties.h"

namespace tavrell::projects {

namespace {

ProjectsServices sessionProjectsServices(DBase& db)
{
    ProjectsServices services{db,
                              sessionChangeStamps(),
                              shell::sessionRecentLists(),
                              shell::recordAccess(),
                              sessionChoices(),
                              controls::UDFMaster1(),
                              currentSession()};
    services.makePlan = [&db](QWidget* parent) {
        return new activities::Tasks(activities::sessionTaskServices(db, activities::sessionAlarms()), parent);
    };
    services.pickProject = [](int& id, bool showNew, QWidget* owner) {
        QList<int> ids;
        QStringList names;
        int count = 0;
        const int result =
            shell::PickRecord({.kind = RecordKind::Project, .showNew = showNew, .owner = owner}, ids, names, count);
        if (result == 1 && !ids.isEmpty())
            id = ids.first();
        return result == 1 && ids.isEmpty() ? -1 : result;
    };
    services.showNoAccess = [](int right) { ShowNoAccess(right); };
    services.openWindow = [](const shell::OpenRequest& request) {
        if (shell::WindowDispatcher* dispatcher = shell::windowDispatcher())
            dispatcher->OpenWindow(request);
    };
    services.properties = [](RecSet& row, QWidget* owner) {
        shell::ShowRecordProperties(row, QString::fromLatin1(Vocabulary::ProjectTerm), owner);
    };
    services.businessCard = [&db](int contactId, QWidget* owner) { shell::ShowBusinessCard(db, contactId, false, owner); };
    services.editChoices = [&db](const QString& caption, const QString& tag, QWidget* owner) {
        shell::frmChoices editor(db, sessionChoices(), owner);
        editor.ShowForm(caption, tag);
    };
    services.userFieldsChanged = [] { catalog::sessionDictionary().rebuildUserFieldMap(QStringLiteral("projudf")); };
    services.canMailAttachment = [] { return attachmentMailAvailable(); };
    services.mailAttachment = [](const QString& text, const QString& path) { EmailItem(text, true, path); };
    services.option = [](const PlanOptionKey& key) {
        return GetOption(key.value, QString::fromLatin1(key.section), key.defaultValue).toInt();
    };
    services.setOption = [](const PlanOptionKey& key, int value) {
        SaveOption(key.value, QString::fromLatin1(key.section), value);
    };
    return services;
}

} // namespace

void installProjects(shell::ProgramContext& program)
{
    shell::HelpTopics::instance().add({QString::fromLatin1(Vocabulary::ProjectTermPlural),
                                       QUrl(QStringLiteral("qrc:/help/projects.html")),
                                       {shell::viewKindInfo(ViewKind::Projects).helpContext}});
    DBase& db = program.db();
    program.views().add(ViewKind::Projects, [&db](QWidget* parent) -> shell::ChildView* {
        return new Projects(sessionProjectsServices(db), parent);
    });
}

} // namespace tavrell::projects
