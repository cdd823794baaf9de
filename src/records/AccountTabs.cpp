/*
 * Fixed answers for the account view's tabs, worked out from the arguments alone: captions, the
 * right a tab's rows need, and the question put after trades changed.
 */
#include "records/AccountTabs.h"

#include "records/AccountStore.h"

namespace tavrell::records {

QString accountTabCaption(AccountTab tab, bool accountShown)
{
    // The letter after each & is the tab's shortcut key, so it must differ from tab to tab:
    // Activity answers to v, or to i once captioned as history.
    switch (tab) {
    case AccountTab::Account:
        return QStringLiteral(" Ac&count");
    case AccountTab::RelatedContacts:
        return QStringLiteral("&Related Contacts");
    case AccountTab::Activity:
        return accountShown ? QStringLiteral(" Trade H&istory") : QStringLiteral(" Acti&vity");
    case AccountTab::Balance:
        return QStringLiteral(" &Balance");
    case AccountTab::UserFields:
        return QStringLiteral("User Fie&lds");
    case AccountTab::Documents:
        return QStringLiteral(" &Documents");
    case AccountTab::Positions:
        return QStringLiteral("&Positions");
    case AccountTab::Management:
        return QStringLiteral("Management");
    }
    // Reached only by a value outside the enumerators, such as a cast integer; the caption is then
    // a null string.
    return {};
}

bool accountTabHasRowButtons(AccountTab tab)
{
    // These are the same four tabs for which accountTabRight names a right; change both together.
    return tab == AccountTab::RelatedContacts || tab == AccountTab::Activity || tab == AccountTab::UserFields
           || tab == AccountTab::Documents;
}

std::optional<Right> accountTabRight(AccountTab tab, bool client)
{
    switch (tab) {
    case AccountTab::RelatedContacts:
        return accountRight(AccountRight::Relations, client);
    case AccountTab::Activity:
        return accountRight(AccountRight::Transactions, client);
    case AccountTab::UserFields:
        return accountRight(AccountRight::UserFields, client);
    case AccountTab::Documents:
        // The one pair of the account rights that is not seven apart.
        return client ? Right::ModifyClientsRelatedDocuments : Right::ModifyNonClientsRelatedDocuments;
    // A tab added to the enum without a case lands here silently and reports no right.
    default:
        return std::nullopt;
    }
}

QString recalculationQuestion(const TradeChanges& changes)
{
    QString what;
    // Only one change is named: with edited and deleted both set, the text starts "Trades were
    // Edited."
    if (changes.added)
        what = QStringLiteral("New Trades were Posted.");
    else if (changes.edited)
        what = QStringLiteral("Trades were Edited.");
    else if (changes.deleted)
        what = QStringLiteral("Trades were Deleted.");
    else
        return {};
    return what + QStringLiteral("\r\n\r\nDo you want to recalculate the Account Values?");
}

} // namespace tavrell::records
