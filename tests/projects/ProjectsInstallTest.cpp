// The projects area wired into the program as the program does it.

#include "ProjectsTestSupport.h"

#include "projects/LibraryStore.h"
#include "projects/ui/ProjectsInstall.h"
#include "projects/ui/frmRefLib.h"
#include "shell/ShellServices.h"
#include "shell/ToolsCommands.h"
#include "shell/HelpTopics.h"
#include "shell/ViewKind.h"
#include "shell/ui/ProgramContext.h"
#include "shell/ui/ViewRegistry.h"
#include "shell/ui/frmMain.h"

#include <QFile>

using namespace tavrell;
using namespace tavrell::test;

namespace {

class ProjectsInstallTest : public ProjectTest {
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        access.grantAll();
        shell::setRecordAccess(&access);
        options = std::make_unique<OptionsStore>(db());
        main = std::make_unique<shell::frmMain>(db(), *options);
        program = std::make_unique<shell::ProgramContext>(db(), *main);
        projects::installProjects(*program);
    }
    void TearDown() override
    {
        shell::ViewRegistry::instance().remove(ViewKind::Projects);
        shell::ToolsCommands::instance().remove(QStringLiteral("RefLib"));
        shell::shellServices().openDocuments = nullptr;
        program.reset();
        main.reset();
        options.reset();
        shell::setRecordAccess(nullptr);
        ProjectTest::TearDown();
    }

    ProjectAccess access;
    std::unique_ptr<OptionsStore> options;
    std::unique_ptr<shell::frmMain> main;
    std::unique_ptr<shell::ProgramContext> program;
};
TAVRELL_BOTH_ENGINES(ProjectsInstallTest);

TEST_P(ProjectsInstallTest, TheProjectsViewAndItsHelpPageAreOffered)
{
    EXPECT_TRUE(shell::ViewRegistry::instance().has(ViewKind::Projects));
    const QUrl page = shell::HelpTopics::instance().pageFor(shell::viewKindInfo(ViewKind::Projects).helpContext);
    EXPECT_EQ(page.toString().toStdString(), "qrc:/help/projects.html");
    QFile file(QStringLiteral(":/help/projects.html"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("Related Contacts"));
}

TEST_P(ProjectsInstallTest, ToolsAndTheDocumentsAreaOpenTheOneLibraryWindowForARightfulUser)
{
    ASSERT_TRUE(shell::ToolsCommands::instance().has(QStringLiteral("RefLib")));
    ASSERT_TRUE(bool(shell::shellServices().openDocuments));
    ScriptedMessages messages;
    EXPECT_TRUE(shell::ToolsCommands::instance().run(QStringLiteral("RefLib"), main.get()));
    EXPECT_TRUE(main->findChildren<projects::frmRefLib*>().isEmpty()) << "right 84 is needed";
    EXPECT_EQ(messages.texts().size(), 1);

    access.rights << rightIndex(Right::Library);
    shell::ToolsCommands::instance().run(QStringLiteral("RefLib"), main.get());
    shell::ToolsCommands::instance().run(QStringLiteral("RefLib"), main.get());
    const auto windows = main->findChildren<projects::frmRefLib*>();
    ASSERT_EQ(windows.size(), 1);
    EXPECT_TRUE(windows.first()->isVisible());
    EXPECT_EQ(windows.first()->windowTitle(), "Document/Reference Library");
    windows.first()->close();
}

} // namespace
