#include "setup/ui/SetupInstall.h"

#include "catalog/SessionDictionary.h"
#include "foundation/CodeLists.h"
#include "reports/render/ui/ObjectiveChoice.h"
#include "setup/CodeListCatalogue.h"
#include "setup/ui/ObjectivePicker.h"
#include "shell/CodeListEdits.h"
#include "shell/HelpTopics.h"
#include "shell/ui/ProgramContext.h"
#include "shell/ui/frmChoices.h"

#include <QUrl>

namespace tavrell::setup {

void installSetup(shell::ProgramContext& program)
{
    registerCodeListEntryRules();
    shell::setCodeListChangedHandler([](const QString& tag) { catalog::sessionDictionary().refreshCodeList(tag); });
    DBase& db = program.db();
    reports::setInvestmentObjectivePicker([&db](ChoiceCache& choices, int defaultCode, QWidget* parent) {
        return SelectInvestmentObjective(db, choices, defaultCode, parent);
    });
    shell::HelpTopics::instance().add({QStringLiteral("Code lists"), QUrl(QStringLiteral("qrc:/help/code-lists.html")),
                                       {shell::CodeListsHelpContext}});
}

} // namespace tavrell::setup
