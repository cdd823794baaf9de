#pragma once

#include "controls/UDFMaster.h"
#include "controls/ui/GridEditors.h"
#include "foundation/ChangeStamps.h"
#include "foundation/CodeLists.h"
#include "foundation/Currency.h"
#include "foundation/Options.h"
#include "foundation/Session.h"
#include "records/ProductStore.h"
#include "records/RecordListMembers.h"
#include "records/ui/Products.h"
#include "records/ui/frmEditSplitPrice.h"
#include "shell/RecentLists.h"
#include "support/DbFixture.h"
#include "support/ScriptedMessages.h"
#include "support/WidgetFixture.h"

#include "support/RecordCommandFakes.h"
#include "AccountTestSupport.h"
#include "RecordsTestSupport.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <memory>

namespace tavrell::test {

/// The product view shown and active over a fresh office with the records
/// codes, for a user with every product right (66 to 71). Picks and
/// refusals are recorded.
class ProductsViewFixture : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        RecordsCodes::add(db());
        session.VisibleUsers.append({QStringLiteral("User 5"), 5, 0, false});
        stamps = std::make_unique<ChangeStamps>(db());
        options = std::make_unique<OptionsStore>(db());
        master = std::make_unique<controls::UDFMaster>(db(), *options, [] { return 5; });
        choices = std::make_unique<ChoiceCache>(db());
        controls::registerGridEditor("split", [this] { return std::make_unique<records::PriceSplitEditor>(db()); });
        controls::registerGridEditor("price", [this] { return std::make_unique<records::PriceSplitEditor>(db()); });
        for (int r : {66, 67, 68, 69, 70, 71})
            rights.insert(r);
        view = makeView();
    }
    /// A product view over the fixture's services, shown, active and loaded
    /// (a second one is another window of Multiple Window View Mode).
    std::unique_ptr<records::Products> makeView()
    {
        records::ProductsServices services{{db(), *stamps, recent, access, session, *choices, *master}};
        services.pickProduct = [this](int& id, bool, QWidget*) {
            id = pickId;
            return pickResult;
        };
        services.showNoAccess = [this](Right right) { refused << rightIndex(right); };
        services.ratingTitles = [this] {
            return titlesFromOffice ? records::ProductRatingTitles(*options) : ratingTitles;
        };
        services.commands = fakes.hooks(db(), *stamps, [this](int listId) {
            return records::LoadProductListMembers(db(), listId);
        });
        auto made = std::make_unique<records::Products>(std::move(services));
        made->resize(1000, 650);
        EXPECT_TRUE(showActive(made.get()));
        made->tbLoad(0, {}, {});
        return made;
    }
    void TearDown() override
    {
        view.reset();
        controls::registerGridEditor("split", {});
        controls::registerGridEditor("price", {});
        DbTest::TearDown();
    }
    int addProduct(const QString& symbol, int type = RecordsCodes::Stock, const char* price = "20")
    {
        return int(db().insertReturningKey(
            "INSERT INTO products (symbol, secname, prod_cat_sectype, price, factor, beensplit) VALUES (?, ?, ?, ?, 1, ?)",
            {symbol, symbol + " Corp", type, QVariant::fromValue(*Price::parse(price)), false}));
    }
    int addLot(int product)
    {
        return int(db().insertReturningKey(
            "INSERT INTO trans (acc_id, prod_id, typeoftrans, transdate, bsquant, qonhand, buyid, unitprice, carryprice,"
            " origmortfactor, currmortfactor, flags) VALUES (7, ?, 0, ?, 100, 100, 0, ?, ?, 1, 1, 0)",
            {product, recordsDay(1, 10), QVariant::fromValue(*Price::parse("10")),
             QVariant::fromValue(*Price::parse("10"))}));
    }
    /// The captions the user reads beside the two rating boxes of `window`.
    static QStringList ratingCaptions(const records::Products& window)
    {
        QStringList texts;
        for (QComboBox* box : {static_cast<QComboBox*>(window.cmbRating[0]), static_cast<QComboBox*>(window.cmbRating[1])}) {
            auto* form = qobject_cast<QFormLayout*>(box->parentWidget()->layout());
            auto* label = form ? qobject_cast<QLabel*>(form->labelForField(box)) : nullptr;
            texts << (label ? label->text() : QString());
        }
        return texts;
    }
    qint64 count(const QString& sql, int id) { return db().scalar(sql, {id}).toLongLong(); }
    /// The strip's index of tab `tab`.
    int tabIndex(records::ProductTab tab) const { return view->tabProducts->indexOf(view->tabPage(tab)); }
    /// Chooses tab `tab` as the user does, by clicking it.
    void clickTab(records::ProductTab tab)
    {
        const int index = tabIndex(tab);
        ASSERT_GE(index, 0);
        QTabBar* bar = view->tabProducts->tabBar();
        ASSERT_TRUE(bar->isTabVisible(index));
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    }
    void open(int id)
    {
        view->Find(id, false, false, false, 0);
        ASSERT_EQ(view->ProductID, id);
    }

    ScriptedMessages messages;
    Session session;
    shell::RecentLists recent;
    std::unique_ptr<ChangeStamps> stamps;
    std::unique_ptr<OptionsStore> options;
    std::unique_ptr<controls::UDFMaster> master;
    std::unique_ptr<ChoiceCache> choices;
    std::unique_ptr<records::Products> view;
    /// The product rights the user holds, by number.
    AccountAccess access;
    QSet<int>& rights = access.rights;
    QList<int> refused;
    int pickId = 0;
    /// The rating titles the set-up names now.
    QStringList ratingTitles{QStringLiteral("Rating 1"), QStringLiteral("Rating 2")};
    /// The titles come from the office's shared row through `options`, as the program's do.
    bool titlesFromOffice = false;
    int pickResult = -1;
    RecordCommandFakes fakes;
};

} // namespace tavrell::test
