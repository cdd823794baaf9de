/*
 * Connects the analysis features to the running program: their help, two tool commands, the
 * gatherers of the managerial and model reports, and the screening behind lists with holdings
 * conditions. Most of the work here is registering callbacks, which ask for criteria, user id and
 * visibility when they run, not at installation. Several capture the database by reference, so it
 * must outlive these registrations.
 */
#include "analysis/ui/AnalysisInstall.h"
#include "analysis/ui/AnalysisWindowsHelp.h"

#include "analysis/ManagerialReports.h"
#include "analysis/ModelComparison.h"
#include "analysis/ui/frmModelSetup.h"
#include "analysis/PortfolioHoldingsScreen.h"
#include "analysis/ui/frmCalculators.h"
#include "catalog/ListStore.h"
#include "controls/RecordPicker.h"
#include "foundation/CodeLists.h"
#include "foundation/DBase.h"
#include "foundation/Options.h"
#include "performance/ui/frmQVH.h"
#include "reports/render/ReportGatherers.h"
#include "reports/window/ui/ReportWindowInstall.h"
#include "shell/RecordAccess.h"
#include "shell/ToolsCommands.h"
#include "shell/ui/ProgramContext.h"

#include <QApplication>
#include <QWidget>

namespace tavrell::analysis {

// Gives the id and symbol of exactly one picked product, or nullopt when no picker is available or
// the pick does not yield one.
std::optional<std::pair<qint32, QString>> pickModelProduct(DBase& db)
{
    controls::RecordPicker* picker = controls::recordPicker();
    if (!picker)
        return std::nullopt;
    QList<int> ids;
    QStringList names;
    // The model keeps the product handed back, with no view to refuse one
    // deleted since the dialog's search: its target would be saved for a
    // product that is gone, under no symbol. The dialog refuses it.
    if (picker->PickRecord({.kind = RecordKind::Product, .refuseUnavailable = true}, ids, names) != 1 || ids.isEmpty())
        return std::nullopt;
    // The symbol is read by id, not taken from the names the picker returns. If no row is found,
    // the symbol is empty but the id is still handed back.
    const QVariant symbol = db.scalar(QStringLiteral("SELECT symbol FROM products WHERE id = ?"), {ids.first()});
    return std::pair{qint32(ids.first()), symbol.toString()};
}

void installAnalysis(shell::ProgramContext& program)
{
    addAnalysisWindowsHelp();
    program.toolsCommands().add(QStringLiteral("FinancialCalculators"), [](QObject* mainWindow) {
        // The cast gives null when the object passed is not a widget, and the calculators then get
        // a null parent.
        showFinancialCalculators(sessionOptions(), qobject_cast<QWidget*>(mainWindow));
    });

    // The managerial reports ask their criteria over the window that runs them.
    DBase& db = program.db();
    // Each callback looks up the choices and the active window when its report asks for criteria,
    // so the dialog belongs to the window in use at that moment.
    addManagerialGatherers(reports::programReportGatherers(),
                           {.blockTrade =
                                [&db] {
                                    return performance::askBlockTradeCriteria(db, sessionChoices(),
                                                                              QApplication::activeWindow());
                                },
                            .crossReference =
                                [&db] {
                                    return performance::askCrossReferenceCriteria(db, sessionChoices(),
                                                                                  QApplication::activeWindow());
                                },
                            .holdings =
                                [&db] {
                                    return performance::askHoldingsCriteria(db, sessionChoices(),
                                                                            QApplication::activeWindow());
                                }});

    // The user id is passed as a function, so it can be read anew for a report. The choices are
    // passed as a pointer taken now, so that object must stay in place as long as the gatherers
    // use it.
    addModelGatherers(reports::programReportGatherers(),
                      {.userId = [] { return qint32(shell::recordAccess().userId()); }, .choices = &sessionChoices()});
    // Here the user id is read once as the command runs, and the set-up dialog is given that
    // value.
    program.toolsCommands().add(QStringLiteral("Modeling"), [&db](QObject* mainWindow) {
        showModelSetup({.db = &db,
                        .choices = &sessionChoices(),
                        .userId = qint32(shell::recordAccess().userId()),
                        .pickProduct = [&db] { return pickModelProduct(db); }},
                       qobject_cast<QWidget*>(mainWindow));
    });

    // Lists with holdings conditions run through the position engine.
    catalog::ListStore::setHoldingsScreen(std::make_shared<PortfolioHoldingsScreen>(
        db, [] { return shell::recordAccess().visibility(); }, &sessionChoices()));
}

} // namespace tavrell::analysis
