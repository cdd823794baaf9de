/*
 * Connects accounts and products to the program. `installRecords` registers help topics, office
 * content, grid editors, view factories and a tools command; the factories run later, when the
 * program asks for a view or an editor. Each view gets its own services bundle, which starts from
 * the session's shared services and adds pickers, list loaders and user field hooks for its record
 * kind. The registered lambdas hold the program's `DBase` by reference, so it must outlive them
 * and the views they make.
 */
#include "records/ui/RecordsInstall.h"
#include "records/ui/RecordsWindowsHelp.h"
#include "records/FactoryContent.h"

#include "catalog/ListQuery.h"
#include "catalog/SessionDictionary.h"
#include "contacts/ui/frmContactHistory.h"
#include "contacts/ui/ContactsInstall.h"
#include "controls/UDFMaster.h"
#include "foundation/ChangeStamps.h"
#include "foundation/CodeLists.h"
#include "foundation/DBase.h"
#include "foundation/EmailItem.h"
#include "foundation/Options.h"
#include "foundation/Rights.h"
#include "foundation/Session.h"
#include "records/ui/Accounts.h"
#include "records/ui/Products.h"
#include "records/ProductStore.h"
#include "records/RecordListMembers.h"
#include "recordview/ui/RecordCommandServices.h"
#include "records/ui/frmAcctValCalc.h"
#include "records/ui/frmEditSplitPrice.h"
#include "shell/DocumentLink.h"
#include "shell/RecentLists.h"
#include "shell/RecordAccess.h"
#include "shell/ToolsCommands.h"
#include "shell/ui/ProgramContext.h"
#include "shell/ui/ViewRegistry.h"
#include "shell/ui/WindowDispatcher.h"
#include "shell/ui/frmFindFile.h"
#include "shell/ui/frmProperties.h"
#include "controls/ui/LookupBoxes.h"
#include "shell/HistoryItems.h"
#include "shell/ui/frmBusinessCard.h"
#include "shell/ui/frmSetFlag.h"
#include "shell/HelpTopics.h"
#include "shell/ViewKind.h"

namespace tavrell::records {

namespace {

// The Find dialog for one record of `kind`: 1 chosen (`id` set), 0 New, -1 cancelled.
int pickOneRecord(RecordKind kind, int& id, bool showNew, QWidget* owner)
{
    QList<int> ids;
    QStringList names;
    int count = 0;
    const int result = shell::PickRecord({.kind = kind, .showNew = showNew, .owner = owner}, ids, names, count);
    // Only a choice writes `id`; after New or a cancel the caller's value stands. Of several ids
    // the first counts: 42 and 57 give 42.
    if (result == 1 && !ids.isEmpty())
        id = ids.first();
    // A choice that brought no ids is turned into a cancel, so a caller that gets 1 can rely on
    // `id` being set. Results 0 and -1 pass through unchanged.
    return result == 1 && ids.isEmpty() ? -1 : result;
}

ProductsServices sessionProductsServices(DBase& db)
{
    ProductsServices services{shell::sessionRecordViewServices(db, QStringLiteral("Product"))};
    services.pickProduct = [](int& id, bool showNew, QWidget* owner) {
        return pickOneRecord(RecordKind::Product, id, showNew, owner);
    };
    // The titles are the office's, kept in the shared row by the system set-up.
    services.ratingTitles = [] { return ProductRatingTitles(sessionOptions()); };
    services.userFieldsChanged = [] { catalog::sessionDictionary().rebuildUserFieldMap(QStringLiteral("produdf")); };
    // The list's id arrives with each call, while `db` is bound here, so the hooks can load any
    // product list without knowing the database.
    services.commands = recordview::sessionRecordCommandHooks(catalog::ltProducts, [&db](const recordview::ListToLoad& list) {
        return LoadProductListMembers(db, list.id);
    });
    return services;
}

AccountsServices sessionAccountsServices(DBase& db)
{
    AccountsServices services{shell::sessionRecordViewServices(db, QStringLiteral("Account"))};
    services.pickAccount = [](int& id, bool showNew, QWidget* owner) {
        return pickOneRecord(RecordKind::Account, id, showNew, owner);
    };
    // Accounts take two steps where products take one: the map for `acctudf` is rebuilt first,
    // then `UDFRefresh` runs for the same table.
    services.userFieldsChanged = [] {
        catalog::sessionDictionary().rebuildUserFieldMap(QStringLiteral("acctudf"));
        shell::UDFRefresh(QStringLiteral("acctudf"));
    };
    services.canMailAttachment = [] { return attachmentMailAvailable(); };
    const shell::RecordAccess& access = services.access;
    // Unlike the product loader, this one also passes the record access's visibility, asked for
    // when a list is loaded and not when the hooks are made.
    services.commands = recordview::sessionRecordCommandHooks(catalog::ltAccounts, [&db, &access](const recordview::ListToLoad& list) {
        return LoadAccountListMembers(db, list.id, access.visibility());
    });
    // The editor lives only for this one call, and the owner widget is ignored. The result of
    // `AddHistoryItem` goes back to the view as it is.
    services.addRelatedPerson = [&db](int accountId, const QString& text, QWidget*) {
        contacts::ContactHistoryEditor editor(contacts::sessionHistoryContext);
        return shell::AddHistoryItem(db, editor, 2, accountId, 0, text,
                                     shell::HistoryRowKind::RelatedPerson);
    };
    return services;
}

} // namespace

void installRecords(shell::ProgramContext& program)
{
    addRecordsWindowsHelp();
    shell::HelpTopics::instance().add({QStringLiteral("Accounts"), QUrl(QStringLiteral("qrc:/help/accounts.html")), {shell::viewKindInfo(ViewKind::Accounts).helpContext}});
    shell::HelpTopics::instance().add({QStringLiteral("Products"), QUrl(QStringLiteral("qrc:/help/products.html")), {shell::viewKindInfo(ViewKind::Products).helpContext}});
    program.addOfficeContent(QStringLiteral("records"), &writeFactoryContent);
    DBase& db = program.db();
    // One factory serves both the "price" and the "split" grid; every call makes a new
    // `PriceSplitEditor`, owned by whoever asked for it.
    const auto editor = [&db] { return std::make_unique<PriceSplitEditor>(db); };
    program.addGridEditor(QStringLiteral("price"), editor);
    program.addGridEditor(QStringLiteral("split"), editor);
    // The return type is spelled out because the lambda would otherwise return `Products*`; the
    // conversion to `ChildView*` has to happen here, as `Products` inherits from both `QWidget`
    // and the view interface.
    program.views().add(ViewKind::Products,
                        [&db](QWidget* parent) -> shell::ChildView* { return new Products(sessionProductsServices(db), parent); });
    program.views().add(ViewKind::Accounts,
                        [&db](QWidget* parent) -> shell::ChildView* { return new Accounts(sessionAccountsServices(db), parent); });
    // Choices and access rights are read when the command runs, not at registration. The cast
    // yields null when the object passed is not a widget.
    program.toolsCommands().add(QStringLiteral("AccountCalc"), [&db](QObject* mainWindow) {
        RunAccountValuesCalc(db, sessionChoices(), shell::recordAccess(), qobject_cast<QWidget*>(mainWindow));
    });
}

} // namespace tavrell::records
