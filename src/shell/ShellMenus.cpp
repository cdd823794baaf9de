/*
 * Builds the File menu and the Tools menus as lists of items for one session. The File menu comes
 * from the viewKinds() table and the Tools menus from toolsRows below; both builders walk their
 * table from top to bottom, so moving a row moves its item. The session answers for rights, and
 * the `available` callback for whether an item can be opened or run. The File builder keeps a
 * hidden item for a refused row, while the Tools builder drops some rows and hides others.
 */
#include "shell/ShellMenus.h"

#include "foundation/Rights.h"
#include "shell/ShellSession.h"
#include "shell/ViewKind.h"

namespace tavrell::shell {

namespace {
enum class When { Always, Right, Posting, Replica, SetupLine };

// One row of the Tools table. `created` and `visible` are tested separately by BuildToolsMenu:
// failing the first leaves the item out, failing the second keeps it in the list but hidden.
// Without the Library right "RefLib" is absent, whereas without Accounts "MissingPrices" is
// present with `visible` false.
struct ToolsRow {
    ToolsMenu menu;
    const char* caption;
    const char* key;
    When created;
    When visible;
    // Serves both conditions of the row, so a row cannot ask for one right to be created and
    // another to be shown.
    std::optional<Right> right;  // for When::Right
    const char* image;   // button image key, or nullptr
    const char* tooltip;
};

// The Tools menus in their order; the creation and visibility conditions are
// each item's own.
const ToolsRow toolsRows[] = {
    {ToolsMenu::General, "&Automation...", "Automation", When::Always, When::Always, {}, "auto", "Run Automation..."},
    {ToolsMenu::General, "Session T&imer...", "SessionTimer", When::Always, When::Always, {}, "timer", "Session Timer..."},
    {ToolsMenu::General, "-", "-", When::Always, When::Always, {}, nullptr, nullptr},
    {ToolsMenu::New, "Schedule Commitme&nt...", "Reminder", When::Always, When::Right, Right::PlannerAndScheduling, "reminder", "Schedule Commitment..."},
    {ToolsMenu::New, "Post T&rade...", "Post", When::Always, When::Posting, {}, "post", "Post Trade..."},
    {ToolsMenu::New, "New C&harge...", "NewCharge", When::Always, When::Right, Right::ModifyChargesWIP, "sessiontimer", "New Charge..."},
    {ToolsMenu::New, "New &Payment/Transaction...", "Payment", When::Always, When::Right, Right::ModifyInvoicesAndTransactions, nullptr, nullptr},
    {ToolsMenu::General, "&Trade Blotter...", "TradeBlotter", When::Always, When::Posting, {}, nullptr, nullptr},
    {ToolsMenu::General, "&Month-End Saves...", "MonthSave", When::Always, When::Posting, {}, nullptr, nullptr},
    {ToolsMenu::General, "Missing Month End &Prices...", "MissingPrices", When::Always, When::Right, Right::Accounts, nullptr, nullptr},
    {ToolsMenu::General, "Account &Values Calculation", "AccountCalc", When::Always, When::Right, Right::Accounts, nullptr, nullptr},
    {ToolsMenu::General, "&Global Postings...", "GlobalPost", When::Always, When::Posting, {}, nullptr, nullptr},
    {ToolsMenu::General, "Financia&l Calculators...", "FinancialCalculators", When::Always, When::Always, {}, nullptr, nullptr},
    {ToolsMenu::General, "-", "-", When::Always, When::Posting, {}, nullptr, nullptr},
    {ToolsMenu::General, "&Dial...", "Dial", When::Always, When::Always, {}, "dial", "Dial..."},
    {ToolsMenu::New, "Send &Intra-Office Message...", "Message", When::Always, When::Always, {}, "message", "Send Intra-Office Message..."},
    {ToolsMenu::General, "Reference &Library...", "RefLib", When::Right, When::Always, Right::Library, "reflib", "Reference Library"},
    {ToolsMenu::General, "&Calculator...", "Calculator", When::Always, When::Always, {}, "calc", "Calculator"},
    {ToolsMenu::General, "Print &Flagged Mailings...", "Flags", When::Always, When::Always, {}, nullptr, nullptr},
    {ToolsMenu::General, "Merge Fi&elds...", "MergeFields", When::Always, When::Always, {}, nullptr, nullptr},
    {ToolsMenu::General, "-", "-", When::Always, When::Always, {}, nullptr, nullptr},
    {ToolsMenu::General, "Import/E&xport Wizard...", "ImportExport", When::Always, When::Always, {}, nullptr, nullptr},
    {ToolsMenu::General, "Sync with Main Database...", "RemoteSync", When::Replica, When::Always, {}, nullptr, nullptr},
    {ToolsMenu::Setup, "&Billing Codes...", "BillingCodes", When::Always, When::Right, Right::ModifyBillingCodes, nullptr, nullptr},
    {ToolsMenu::Setup, "B&udgets...", "Budgets", When::Always, When::Right, Right::ModifyBudgets, nullptr, nullptr},
    {ToolsMenu::Setup, "Mod&eling Setup...", "Modeling", When::Always, When::Right, Right::Accounts, nullptr, nullptr},
    {ToolsMenu::Setup, "-", "-", When::Always, When::SetupLine, {}, nullptr, nullptr},
    {ToolsMenu::Setup, "&Options...", "Options", When::Always, When::Always, {}, nullptr, nullptr},
    {ToolsMenu::Setup, "System Se&tup...", "Setup", When::Always, When::Right, Right::ModifySetupConfiguration, nullptr, nullptr},
};

// Tests one condition against the session. `right` matters only for When::Right, and a When::Right
// row that names no right never holds.
bool holds(When when, std::optional<Right> right, const ShellSession& s)
{
    switch (when) {
    case When::Always: return true;
    case When::Right: return right && s.hasRight(*right);
    // Both rights are needed: posting access without Accounts still hides "Post", "GlobalPost" and
    // the separator that shares their condition.
    case When::Posting: return s.hasRight(Right::AccessToPostingOfTransactions) && s.hasRight(Right::Accounts);
    case When::Replica: return s.isReplicaDatabase();
    // The line above "Options" shows when at least one of the three items before it does, so these
    // rights must match those of "BillingCodes", "Budgets" and "Modeling".
    case When::SetupLine:
        return s.hasRight(Right::Accounts) || s.hasRight(Right::ModifyBillingCodes) || s.hasRight(Right::ModifyBudgets);
    }
    return false;
}
} // namespace

QList<FileMenuItem> BuildFileMenu(const ShellSession& session, const std::function<bool(ViewKind kind)>& available)
{
    QList<FileMenuItem> items;
    for (const ViewKindInfo& info : viewKinds()) {
        FileMenuItem item;
        item.kind = info.kind;
        item.caption = info.caption;
        item.buttonText = info.buttonText;
        // The separator and Exit open no area, so they stay visible whatever the rights and even
        // when `available` is empty.
        const bool closing = info.kind == ViewKind::Separator || info.kind == ViewKind::Exit;
        // A kind without a right passes the first test, but `available` must still accept it. The
        // callback is checked for being set first, because calling an empty std::function throws.
        item.visible = closing || ((!info.right || session.hasRight(*info.right)) && available && available(info.kind));
        // Home has an empty button text, so it gets a menu item but no toolbar button.
        item.button = item.visible && !info.buttonText.isEmpty();
        items << item;
    }
    return items;
}

QList<ToolsMenuItem> BuildToolsMenu(const ShellSession& session, const std::function<bool(const QString& key)>& available)
{
    QList<ToolsMenuItem> items;
    for (const ToolsRow& row : toolsRows) {
        ToolsMenuItem item;
        item.menu = row.menu;
        item.caption = QString::fromLatin1(row.caption);
        item.key = QString::fromLatin1(row.key);
        if (!holds(row.created, row.right, session))
            continue;
        // Separators skip this test because their key "-" stands for no command. With an empty
        // `available`, only separators are left.
        if (!item.isSeparator() && !(available && available(item.key)))
            continue;
        item.visible = holds(row.visible, row.right, session);
        // The tooltip is read only along with an image, so a tooltip on a row without one would be
        // ignored.
        if (row.image) {
            item.imageKey = QString::fromLatin1(row.image);
            item.tooltip = QString::fromLatin1(row.tooltip);
        }
        items << item;
    }
    return items;
}

} // namespace tavrell::shell
