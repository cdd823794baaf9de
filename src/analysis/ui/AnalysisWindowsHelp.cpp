/*
 * Registers the help pages of the calculators and the model set-up under each class's static
 * meta-object, with one context id apiece, so neither window needs to exist when the pages are
 * added.
 */
#include "analysis/ui/AnalysisWindowsHelp.h"

#include "analysis/ui/frmCalculators.h"
#include "analysis/ui/frmModelSetup.h"
#include "shell/HelpTopics.h"

#include <QUrl>

namespace tavrell::analysis {

namespace {

// Help context ids of the windows that name none on themselves.
constexpr int CalculatorsHelpContext = 1151;
constexpr int ModelSetupHelpContext = 1152;

} // namespace

void addAnalysisWindowsHelp()
{
    // The registry is one shared instance, so both pages stay registered after this function
    // returns.
    shell::HelpTopics& help = shell::HelpTopics::instance();
    help.addWindowPage(frmCalculators::staticMetaObject,
                       {QStringLiteral("Financial Calculations"),
                        QUrl(QStringLiteral("qrc:/help/analysis.html#calculators")), {CalculatorsHelpContext}});
    help.addWindowPage(frmModelSetup::staticMetaObject,
                       {QStringLiteral("Portfolio Model Setup"),
                        QUrl(QStringLiteral("qrc:/help/analysis.html#model-setup")), {ModelSetupHelpContext}});
}

} // namespace tavrell::analysis
