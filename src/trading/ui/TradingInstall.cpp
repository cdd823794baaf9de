/*
 * Plugs trading into the program at start-up by registering callbacks with the session start, the
 * grid services, the help topics, the global postings and the Tools commands. Little runs at once:
 * the code lists, the fund-row links, the dialogs and the cell texts are worked out later, when
 * the registered lambdas are called. Those lambdas reach the database either through the reference
 * taken from the program or through DBase::Current() at the time of the call.
 */
#include "trading/ui/TradingInstall.h"
#include "trading/ui/TradingWindowsHelp.h"
#include "trading/FactoryContent.h"

#include "controls/GridServices.h"
#include "controls/ui/GridEditors.h"
#include "foundation/AppMsgBox.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "shell/HelpTopics.h"
#include "shell/RecordAccess.h"
#include "shell/SessionStartSteps.h"
#include "shell/ToolsCommands.h"
#include "shell/ui/ProgramContext.h"
#include "trading/FundRowLinks.h"
#include "trading/PortfolioCodes.h"
#include "trading/PortfolioLookups.h"
#include "trading/TradeEditing.h"
#include "trading/TransAmounts.h"
#include "trading/ui/GlobalIncomePostings.h"
#include "trading/ui/frmGlobalPosts.h"
#include "trading/ui/GlobalDistributionPosting.h"
#include "trading/ui/frmPosting.h"
#include "trading/ui/frmTradeBlotter.h"

#include <QWidget>

namespace tavrell::trading {

namespace {

/// The trades grids' Add and Edit: the posting dialog on the grid's cursor.
class TradeRowEditor : public controls::GridRowEditor {
public:
    explicit TradeRowEditor(DBase& db) : m_db(db) {}

    bool ShowForm(const controls::GridEditRequest& request) override
    {
        // The dialog works on the grid's own record set and blocks until it is closed, so its two
        // result flags can be read right after.
        frmPosting dialog(m_db, shell::recordAccess(), sessionChoices(), request.parent);
        dialog.ShowForm(request.rs, request.isNew ? frmPosting::New : frmPosting::Edit);
        // The pointer is optional, and it is written even when the user cancelled, so the grid can
        // learn of a foreign change in either case.
        if (request.changedElsewhere)
            *request.changedElsewhere = dialog.bChangedElsewhere;
        return !dialog.bCanceled;
    }

private:
    DBase& m_db;
};

} // namespace

void installTrading(shell::ProgramContext& program)
{
    addTradingWindowsHelp();
    program.addOfficeContent(QStringLiteral("trading"), &writeFactoryContent);
    // After the recent lists, before the timers: nothing the user sees first
    // waits for the code lists.
    program.sessionStart().add(QStringLiteral("portfolio code tables"), shell::SessionStartRank::RecentLists + 50, [] {
        // These lists load at rank + 50, ahead of the fund links at + 60; a new step that needs
        // the product types must rank after this one.
        LoadProductTypes();
        LoadIndustrySectors();
    });
    // Once per office: the fund rows an older build kept learn which trade they belong to.
    program.sessionStart().add(QStringLiteral("cash-fund links"), shell::SessionStartRank::RecentLists + 60, [] {
        DBase& db = DBase::Current();
        try {
            // Loaded ahead of the linking, inside the try, so that a failure here is reported like
            // a failed link.
            LoadCashDebtIds(db);
            const FundRowLinking linking = linkFundRows(db);
            if (!linking.ambiguous.isEmpty())
                AppMsgBox(unlinkedFundRowsMessage(linking.ambiguous), vbOKOnly | vbInformation,
                          QStringLiteral("Cash Fund Transactions"));
        } catch (const DbError& e) {
            // The error stops here: the user is told and the session start goes on without the
            // links.
            AppMsgBox(QStringLiteral("The cash-fund transactions could not be linked to their trades. (%1)").arg(e.text()),
                      vbOKOnly | vbExclamation, QStringLiteral("Cash Fund Transactions"));
        }
    });
    installTradeCells(controls::gridServices());
    controls::gridServices().deleteTheTrade = [](RecSet& rs) {
        DBase& db = DBase::Current();
        LoadCashDebtIds(db); // the ids are looked up once; an account's "***CASH***" fund is free cash
        return DeleteTheTradeAllowed(db, shell::recordAccess(), rs);
    };
    shell::HelpTopics::instance().add({QStringLiteral("Posting a trade"), QUrl(QStringLiteral("qrc:/help/posting.html")),
                                       {PostingHelpContext}});
    addIncomePostings(GlobalPostings::instance());
    addDistributionPosting(GlobalPostings::instance());
    // The lambdas below capture the database object itself, not this local name, so they stay
    // valid after the return as long as the program's database lives.
    DBase& db = program.db();
    program.addGridEditor(QStringLiteral("trans"), [&db] { return std::make_unique<TradeRowEditor>(db); });
    program.toolsCommands().add(QStringLiteral("Post"), [&db](QObject* mainWindow) {
        try {
            // The cast gives null when the sender is no widget, and the dialog then gets no
            // parent.
            PostNewTransaction(db, shell::recordAccess(), 0, qobject_cast<QWidget*>(mainWindow));
        } catch (const DbError& e) {
            AppMsgBox(e.text(), vbOKOnly);
        }
    });
    program.toolsCommands().add(QStringLiteral("TradeBlotter"), [&db](QObject* mainWindow) {
        ShowTradeBlotter(db, qobject_cast<QWidget*>(mainWindow));
    });
    program.toolsCommands().add(QStringLiteral("GlobalPost"), [&db](QObject* mainWindow) {
        HourglassOn();
        try {
            ShowGlobalPosts(db, shell::recordAccess(), qobject_cast<QWidget*>(mainWindow));
        } catch (const DbError& e) {
            // The busy cursor goes before the message box opens, so the user does not answer it
            // under an hourglass.
            HourglassOff();
            AppMsgBox(e.text(), vbOKOnly);
        }
    });
}

void installTradeCells(controls::GridServices& services, const ChoiceCache* choices)
{
    services.transTypeName = [](int code) { return transTypeName(TransType(code)); };
    services.transDisplayValue = [choices](const RecSet& rs, bool net,
                                           std::optional<int> productType) -> std::optional<QVariant> {
        try {
            // With no list given, the session's is fetched for each cell, not at installation,
            // which runs before the start step that loads the product types.
            return GetTransDisplayValue(rs, net, choices ? *choices : sessionChoices(), productType);
        } catch (const DbError&) {
            return std::nullopt; // a cell that cannot be read stays empty
        }
    };
}

} // namespace tavrell::trading
