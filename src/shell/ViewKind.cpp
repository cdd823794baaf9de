/*
 * Describes the shell's areas in one fixed table and answers questions about them from it.
 * BuildFileMenu walks the table in order, while viewKindInfo searches it for a single kind and
 * requiredRight reads its answer from the row found. A caption or right changed in the table
 * therefore changes for all of these at once.
 */
#include "shell/ViewKind.h"

#include "foundation/Vocabulary.h"
#include "foundation/Rights.h"

#include <QList>

namespace tavrell::shell {

const QList<ViewKindInfo>& viewKinds()
{
    // Built on the first call and kept from then on, so references to its rows stay valid. The
    // Projects row takes both its caption and its button text from the vocabulary's plural term.
    static const QList<ViewKindInfo> kinds = {
        {ViewKind::Home, QStringLiteral("&Home"), {}, std::nullopt, QStringLiteral("TavrellApp.Home"), 164, 50, 250},
        {ViewKind::Contacts, QStringLiteral("&Contacts"), QStringLiteral("Contacts"), Right::Contacts, QStringLiteral("TavrellApp.Contacts"), 157, 250, 400},
        {ViewKind::Planner, QStringLiteral("Pla&nner"), QStringLiteral("Planner"), Right::PlannerAndScheduling, QStringLiteral("TavrellApp.Planner"), 162, 0, 350},
        {ViewKind::Accounts, QStringLiteral("&Accounts"), QStringLiteral("Accounts"), Right::Accounts, QStringLiteral("TavrellApp.Accounts"), 156, 250, 250},
        {ViewKind::Billing, QStringLiteral("&Billing Accounts"), QStringLiteral("Billing"), Right::BillingAccounts, QStringLiteral("TavrellApp.Billing"), 158, 250, 0},
        {ViewKind::Projects, QStringLiteral("&") + QLatin1String(Vocabulary::ProjectTermPlural), QLatin1String(Vocabulary::ProjectTermPlural), Right::Projects, QStringLiteral("TavrellApp.Projects"), 159, 225, 250},
        {ViewKind::Documents, QStringLiteral("&Documents"), QStringLiteral("Docs"), std::nullopt, {}, 0, 0, 0},
        {ViewKind::Lists, QStringLiteral("Mar&keting"), QStringLiteral("Marketing"), Right::ListsAndMarketing, QStringLiteral("TavrellApp.Lists"), 163, 0, 0},
        {ViewKind::Products, QStringLiteral("Prod&ucts"), QStringLiteral("Products"), Right::Products, QStringLiteral("TavrellApp.Products"), 160, -100, 0},
        {ViewKind::Reports, QStringLiteral("&Reports"), QStringLiteral("Reports"), Right::Reports, QStringLiteral("TavrellApp.ReportParent"), 161, 0, 250},
        {ViewKind::WebBrowser, QStringLiteral("&Web Browser"), QStringLiteral("Browser"), std::nullopt, QStringLiteral("TavrellApp.WebBrowser"), 0, 0, 0},
        {ViewKind::Separator, QStringLiteral("-"), {}, std::nullopt, {}, 0, 0, 0},
        {ViewKind::Exit, QStringLiteral("E&xit"), {}, std::nullopt, {}, 0, 0, 0},
    };
    return kinds;
}

const ViewKindInfo& viewKindInfo(ViewKind kind)
{
    // Returned for a kind without a row. It is static because the caller receives a reference,
    // which must outlive the call.
    static const ViewKindInfo none;
    for (const ViewKindInfo& info : viewKinds())
        if (info.kind == kind)
            return info;
    return none;
}

std::optional<Right> requiredRight(ViewKind kind)
{
    // Gives nullopt for an area that asks for no right, such as Home or Documents.
    return viewKindInfo(kind).right;
}

bool isAreaKind(ViewKind kind)
{
    // Both ends count, so 0 and 10 are areas and 11 is not; an area numbered higher needs this
    // bound raised.
    return int(kind) >= 0 && int(kind) <= 10;
}

} // namespace tavrell::shell
