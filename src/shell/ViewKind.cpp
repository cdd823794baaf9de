#include "shell/ViewKind.h"

#include "foundation/Vocabulary.h"
#include "shell/ShellRights.h"

#include <QList>

namespace tavrell::shell {

const QList<ViewKindInfo>& viewKinds()
{
    static const QList<ViewKindInfo> kinds = {
        {0, QStringLiteral("&Home"), {}, -1, QStringLiteral("TavrellApp.Home"), 164, 50, 250},
        {1, QStringLiteral("&Contacts"), QStringLiteral("Contacts"), ShellRights::Contacts, QStringLiteral("TavrellApp.Contacts"), 157, 250, 400},
        {2, QStringLiteral("Pla&nner"), QStringLiteral("Planner"), ShellRights::Planner, QStringLiteral("TavrellApp.Planner"), 162, 0, 350},
        {3, QStringLiteral("&Accounts"), QStringLiteral("Accounts"), ShellRights::Accounts, QStringLiteral("TavrellApp.Accounts"), 156, 250, 250},
        {4, QStringLiteral("&Billing Accounts"), QStringLiteral("Billing"), ShellRights::BillingAccounts, QStringLiteral("TavrellApp.Billing"), 158, 250, 0},
        {5, QStringLiteral("&") + QLatin1String(Vocabulary::ProjectTermPlural), QLatin1String(Vocabulary::ProjectTermPlural), ShellRights::Projects, QStringLiteral("TavrellApp.Projects"), 159, 225, 250},
        {6, QStringLiteral("&Documents"), QStringLiteral("Docs"), -1, {}, 0, 0, 0},
        {7, QStringLiteral("Mar&keting"), QStringLiteral("Marketing"), ShellRights::Lists, QStringLiteral("TavrellApp.Lists"), 163, 0, 0},
        {8, QStringLiteral("Prod&ucts"), QStringLiteral("Products"), ShellRights::Products, QStringLiteral("TavrellApp.Products"), 160, -100, 0},
        {9, QStringLiteral("&Reports"), QStringLiteral("Reports"), ShellRights::Reports, QStringLiteral("TavrellApp.ReportParent"), 161, 0, 250},
        {10, QStringLiteral("&Web Browser"), QStringLiteral("Browser"), -1, QStringLiteral("TavrellApp.WebBrowser"), 0, 0, 0},
        {102, QStringLiteral("-"), {}, -1, {}, 0, 0, 0},
        {103, QStringLiteral("E&xit"), {}, -1, {}, 0, 0, 0},
    };
    return kinds;
}

const ViewKindInfo& viewKindInfo(int kind)
{
    static const ViewKindInfo none;
    for (const ViewKindInfo& info : viewKinds())
        if (info.kind == kind)
            return info;
    return none;
}

int requiredRight(int kind)
{
    return viewKindInfo(kind).right;
}

bool isAreaKind(int kind)
{
    return kind >= 0 && kind <= 10;
}

} // namespace tavrell
