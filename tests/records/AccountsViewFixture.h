/*
 * Prepares an account view for GoogleTest cases by filling a test database, creating the caches
 * and stores the view works with, and passing it hooks that answer or record instead of opening
 * dialogs and windows. The hooks capture the fixture, so a test changes its members and then reads
 * back what the view did. The stores have to exist before makeView, which binds them into the
 * services. TearDown drops the view first, then the process-wide hooks, then the database.
 */
#pragma once

#include "controls/RecordResolver.h"
#include "controls/UDFMaster.h"
#include "foundation/ChangeStamps.h"
#include "foundation/CodeLists.h"
#include "foundation/Options.h"
#include "foundation/Session.h"
#include "records/RecordListMembers.h"
#include "records/ui/Accounts.h"
#include "shell/RecentLists.h"
#include "support/DbFixture.h"
#include "support/ScriptedMessages.h"
#include "support/WidgetFixture.h"

#include "AccountTestSupport.h"
#include "support/RecordCommandFakes.h"

#include <memory>

namespace tavrell::test {

/// The account view shown and active over a fresh office with the records
/// codes, a client "Carla Client" and a prospect "Pete Prospect" of user 5,
/// for user 5 with every account right. Picks, refusals and opened windows
/// are recorded.
class AccountsViewFixture : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // Without a usable database nothing below is built, so view stays null and TearDown has to
        // cope with that.
        if (IsSkipped() || HasFatalFailure())
            return;
        rows().codes();
        access.grantAccountRights();
        shell::setRecordAccess(&access);
        // The scope is computed at each lookup, so rights or visible users changed in the middle
        // of a test take effect at once.
        controls::setLookupScopeSource([this] {
            controls::LookupScope scope;
            scope.visibility = access.visibility();
            return scope;
        });
        session.VisibleUsers.append({QStringLiteral("User 5"), 5, 0, false});
        stamps = std::make_unique<ChangeStamps>(db());
        choices = std::make_unique<ChoiceCache>(db());
        options = std::make_unique<OptionsStore>(db());
        master = std::make_unique<controls::UDFMaster>(db(), *options, [] { return 5; });
        client = rows().contact("Carla Client", 5, QStringLiteral("Client"));
        prospect = rows().contact("Pete Prospect", 5);
        // Runs once rows and rights exist but before the view reads them, so an override can still
        // change both.
        prepare();
        makeView();
    }
    void TearDown() override
    {
        view.reset();
        controls::setLookupScopeSource(nullptr);
        shell::setRecordAccess(nullptr);
        DbTest::TearDown();
    }
    /// What a suite does before the view is made (rights it takes away).
    virtual void prepare() {}
    // Can be called again for a second view; the old one is destroyed before its successor is
    // wired. Loading without arguments leaves a new, unsaved account shown.
    void makeView()
    {
        view.reset();
        records::AccountsServices services{{db(), *stamps, recent, access, session, *choices, *master}};
        // The id is written whatever the result, so a test sets both pickId and pickResult.
        services.pickAccount = [this](int& id, bool, QWidget*) {
            id = pickId;
            return pickResult;
        };
        services.showNoAccess = [this](Right right) { refused << rightIndex(right); };
        services.openWindow = [this](const shell::OpenRequest& r) { opened << r; };
        services.userFieldsChanged = [this] { ++userFieldRebuilds; };
        services.canMailAttachment = [this] { return mailAttachments; };
        services.commands = fakes.hooks(db(), *stamps, [this](int listId) {
            return records::LoadAccountListMembers(db(), listId, access.visibility());
        });
        services.setPrintFlag = [this](int id, const QString& name, QWidget*) { flagged.append({id, name}); };
        services.businessCard = [this](int id, QWidget*) { cards << id; };
        services.addRelatedPerson = [this](int id, const QString& text, QWidget*) {
            relatedPersonAsked.append({id, text});
            return true;
        };
        view = std::make_unique<records::Accounts>(std::move(services));
        view->resize(1100, 600);
        ASSERT_TRUE(showActive(view.get()));
        view->tbLoad(0, {}, {});
    }
    // Stores an account (kind 2) with a debt of 250 and cash of 3, which the tests later expect as
    // "250.00" and "3.00".
    int account(const QString& number, int owner)
    {
        const int id = rows().file(2, number, owner);
        db().Execute("UPDATE files SET debtbal = ?, cashbal = ? WHERE id = ?",
                     {QVariant::fromValue(*Currency::parse("250")), QVariant::fromValue(*Currency::parse("3")), id});
        return id;
    }
    // Find asks about unsaved changes first, so a test with a changed account queues an answer
    // beforehand.
    void open(int id)
    {
        view->Find(id, false, false, false, 0);
        ASSERT_EQ(view->AccountId, id);
    }

    ScriptedMessages messages;
    AccountAccess access;
    AccountRows rows() { return AccountRows{db()}; }
    Session session;
    std::unique_ptr<ChangeStamps> stamps;
    std::unique_ptr<ChoiceCache> choices;
    std::unique_ptr<OptionsStore> options;
    std::unique_ptr<controls::UDFMaster> master;
    shell::RecentLists recent;
    // Members declared below are destroyed before this one although its hooks use them, hence the
    // explicit reset in TearDown.
    std::unique_ptr<records::Accounts> view;
    QList<int> refused;
    QList<shell::OpenRequest> opened;
    int pickId = 0, pickResult = -1;
    int client = 0, prospect = 0;
    int userFieldRebuilds = 0;
    bool mailAttachments = true;
    RecordCommandFakes fakes;
    QList<std::pair<int, QString>> flagged;
    QList<int> cards;
    QList<std::pair<int, QString>> relatedPersonAsked;
};

} // namespace tavrell::test
