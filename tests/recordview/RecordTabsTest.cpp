// The tabs of a record view: a tab's content made once, when first shown,
// bound to the record shown when its tab is shown, asked to look at its
// change stamp when shown again, and the buttons below reaching it.

#include "recordview/ui/RecordCommands.h"
#include "recordview/ui/RecordTabs.h"
#include "foundation/Currency.h"
#include "shell/AutoScripts.h"

#include "support/WidgetFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace tavrell;
using namespace tavrell::recordview;

namespace {

enum class SampleTab : int { Notes = 0, Rows = 1, Fields = 2, Left = 3 };

/// A content that counts what it is asked and reads "its rows" again when a
/// stamp it follows moved, as the grids do.
struct CountingPage : TabPage {
    explicit CountingPage(const int& stamp) : stamp(stamp) {}
    void make(QWidget* page) override
    {
        ++made;
        widget = new QWidget(page);
        page->layout()->addWidget(widget);
    }
    bool bind(int id) override
    {
        binds << id;
        seen = stamp;
        return refuseNextBind ? (refuseNextBind = false) : true;
    }
    void recheck() override
    {
        ++rechecks;
        if (seen != stamp) {
            seen = stamp;
            ++rereads;
        }
    }
    void command(TabButton button) override
    {
        commands << button;
        if (reenter)
            reenter();
    }
    QWidget* content() const override { return widget; }

    const int& stamp;
    int seen = 0;
    int made = 0;
    int rechecks = 0;
    int rereads = 0;
    bool refuseNextBind = false;
    QList<int> binds;
    QList<TabButton> commands;
    std::function<void()> reenter;
    QWidget* widget = nullptr;
};

class RecordTabsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        strip = new QTabWidget(window.get());
        layout->addWidget(strip);
        tabs = std::make_unique<TypedRecordTabs<SampleTab>>(strip, window.get());
        auto rowsPage = std::make_unique<CountingPage>(stamp);
        auto fieldsPage = std::make_unique<CountingPage>(stamp);
        rows = rowsPage.get();
        fields = fieldsPage.get();
        tabs->add(SampleTab::Notes, page(), QStringLiteral("&Notes"));
        tabs->add(SampleTab::Rows, page(), QStringLiteral("&Rows"), std::move(rowsPage));
        tabs->add(SampleTab::Fields, page(), QStringLiteral("&Fields"), std::move(fieldsPage),
                  RecordTabs::Reshow::Rebind);
        tabs->onChanging([this](std::optional<SampleTab> previous, SampleTab current) {
            changes << qMakePair(previous ? int(*previous) : -1, int(current));
        });
        ASSERT_TRUE(test::showActive(window.get()));
    }
    void TearDown() override
    {
        tabs.reset();
        window.reset();
    }
    QWidget* page()
    {
        auto* p = new QWidget(strip);
        new QVBoxLayout(p);
        return p;
    }
    void clickTab(SampleTab tab)
    {
        QTabBar* bar = strip->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tabs->indexOf(tab)).center());
    }

    int stamp = 1;
    std::unique_ptr<QWidget> window;
    QTabWidget* strip = nullptr;
    std::unique_ptr<TypedRecordTabs<SampleTab>> tabs;
    CountingPage* rows = nullptr;
    CountingPage* fields = nullptr;
    QList<QPair<int, int>> changes;
};

TEST_F(RecordTabsTest, AContentIsMadeOnceWhenItsTabIsFirstShown)
{
    tabs->tabs().showRecord(5);
    EXPECT_EQ(rows->made, 0);  // nothing is made before its tab is shown
    clickTab(SampleTab::Rows);
    EXPECT_EQ(rows->made, 1);
    ASSERT_NE(rows->widget, nullptr);
    EXPECT_EQ(rows->widget->parentWidget(), tabs->page(SampleTab::Rows));
    EXPECT_EQ(fields->made, 0);
    clickTab(SampleTab::Notes);
    tabs->tabs().showRecord(6);
    clickTab(SampleTab::Rows);
    clickTab(SampleTab::Fields);
    clickTab(SampleTab::Rows);
    EXPECT_EQ(rows->made, 1);
    EXPECT_EQ(fields->made, 1);
    // The view is told of each change before the tab is made, with the tab it left.
    EXPECT_EQ(changes.first(), qMakePair(0, 1));
    EXPECT_EQ(changes.last(), qMakePair(2, 1));
}

TEST_F(RecordTabsTest, ATabIsBoundToTheRecordShownWhenItIsShown)
{
    tabs->tabs().showRecord(5);
    clickTab(SampleTab::Rows);
    EXPECT_EQ(rows->binds, QList<int>{5});
    EXPECT_TRUE(fields->binds.isEmpty());  // only the tab shown is read
    // Another record while the tab is shown: bound to it at once.
    tabs->tabs().showRecord(7);
    EXPECT_EQ(rows->binds, (QList<int>{5, 7}));
    // A tab not shown meanwhile is bound to the record shown when it is shown.
    tabs->tabs().showRecord(9);
    clickTab(SampleTab::Fields);
    EXPECT_EQ(fields->binds, QList<int>{9});
    EXPECT_EQ(rows->binds, (QList<int>{5, 7, 9}));
    clickTab(SampleTab::Rows);
    EXPECT_EQ(rows->binds, (QList<int>{5, 7, 9}));  // still bound to 9: not read again
    EXPECT_EQ(tabs->current(SampleTab::Notes), SampleTab::Rows);
}

TEST_F(RecordTabsTest, ATabShownBeforeTheViewToldTheTabsIsBoundToTheViewsRecord)
{
    int viewRecord = 5;
    tabs->tabs().shownRecord = [&] { return viewRecord; };
    tabs->tabs().showRecord(5);
    // The view starts a new record and moves to a tab before telling the tabs.
    viewRecord = 0;
    clickTab(SampleTab::Fields);
    EXPECT_EQ(fields->binds, QList<int>{0});
    tabs->tabs().showRecord(0);
    EXPECT_EQ(fields->binds, (QList<int>{0, 0}));
}

TEST_F(RecordTabsTest, ATabShownAgainIsReReadOnlyWhenItsStampMoved)
{
    tabs->tabs().showRecord(5);
    clickTab(SampleTab::Rows);
    clickTab(SampleTab::Notes);
    clickTab(SampleTab::Rows);
    EXPECT_EQ(rows->rechecks, 1);
    EXPECT_EQ(rows->rereads, 0);
    ++stamp;  // another window changed the rows
    clickTab(SampleTab::Notes);
    clickTab(SampleTab::Rows);
    EXPECT_EQ(rows->rechecks, 2);
    EXPECT_EQ(rows->rereads, 1);
    // The view shown again looks at the shown tab's stamp too.
    ++stamp;
    tabs->tabs().refresh();
    EXPECT_EQ(rows->rereads, 2);
    EXPECT_EQ(rows->binds, QList<int>{5});
}

TEST_F(RecordTabsTest, ATabThatIsReadAgainOnEachShowingAndOneLeftUnboundAreBoundAgain)
{
    tabs->tabs().showRecord(5);
    clickTab(SampleTab::Fields);
    clickTab(SampleTab::Notes);
    clickTab(SampleTab::Fields);
    EXPECT_EQ(fields->binds, (QList<int>{5, 5}));
    EXPECT_EQ(fields->rechecks, 0);
    // A bind that left the tab unbound (nothing to show yet) is tried again.
    rows->refuseNextBind = true;
    clickTab(SampleTab::Rows);
    EXPECT_FALSE(tabs->bound(SampleTab::Rows));
    clickTab(SampleTab::Notes);
    clickTab(SampleTab::Rows);
    EXPECT_TRUE(tabs->bound(SampleTab::Rows));
    EXPECT_EQ(rows->binds, (QList<int>{5, 5}));
    EXPECT_EQ(rows->rechecks, 0);
}

TEST_F(RecordTabsTest, ATabReadAgainWhenChosenOnlyLooksAtItsStampWhenTheViewIsShownAgain)
{
    auto chosenPage = std::make_unique<CountingPage>(stamp);
    CountingPage* chosen = chosenPage.get();
    tabs->add(SampleTab::Left, page(), QStringLiteral("&Left"), std::move(chosenPage),
              RecordTabs::Reshow::RebindWhenChosen);
    tabs->tabs().showRecord(5);
    clickTab(SampleTab::Left);
    tabs->tabs().refresh();
    EXPECT_EQ(chosen->binds, QList<int>{5});
    EXPECT_EQ(chosen->rechecks, 1);
    clickTab(SampleTab::Notes);
    clickTab(SampleTab::Left);
    EXPECT_EQ(chosen->binds, (QList<int>{5, 5}));
}

TEST_F(RecordTabsTest, WhenEveryTabIsShownARecordBindsThemAllAndTheViewShownAgainRechecksThemAll)
{
    tabs->tabs().setShowAll(true);
    tabs->tabs().showRecord(5);
    EXPECT_EQ(rows->made, 1);
    EXPECT_EQ(fields->made, 1);
    EXPECT_EQ(rows->binds, QList<int>{5});
    EXPECT_EQ(fields->binds, QList<int>{5});
    tabs->tabs().refresh();
    EXPECT_EQ(rows->rechecks, 1);
    EXPECT_EQ(fields->binds, (QList<int>{5, 5}));  // a tab read again on each showing
    tabs->tabs().setShowAll(false);
    tabs->tabs().showRecord(6);
    EXPECT_EQ(rows->binds, QList<int>{5});  // only the shown tab, the notes, is shown now
}

TEST_F(RecordTabsTest, MakeMeansTheTabOfThatIdWhereverItStandsInTheStrip)
{
    // A view leaving a tab out keeps its ids: the tabs after it are not moved down.
    strip->removeTab(tabs->indexOf(SampleTab::Rows));
    EXPECT_EQ(tabs->indexOf(SampleTab::Rows), -1);
    EXPECT_EQ(tabs->make(SampleTab::Fields), fields);
    EXPECT_EQ(fields->made, 1);
    EXPECT_EQ(rows->made, 0);
    EXPECT_EQ(tabs->make(SampleTab::Notes), nullptr);  // no content to make
    EXPECT_EQ(fields->widget->parentWidget(), tabs->page(SampleTab::Fields));
    tabs->tabs().showRecord(4);
    clickTab(SampleTab::Fields);
    EXPECT_EQ(strip->currentIndex(), 1);
    EXPECT_EQ(tabs->current(SampleTab::Notes), SampleTab::Fields);
    EXPECT_EQ(fields->made, 1);
    EXPECT_EQ(fields->binds, QList<int>{4});
    tabs->show(SampleTab::Rows);  // not in the strip: nothing moves
    EXPECT_EQ(tabs->current(SampleTab::Notes), SampleTab::Fields);
}

TEST_F(RecordTabsTest, AChangeFolderStepNamesATabByItsIdAndShowsOnlyOneTheUserMayChoose)
{
    strip->removeTab(tabs->indexOf(SampleTab::Rows));  // the view left the rows out
    tabs->tabs().showRecord(3);
    const auto step = [](SampleTab tab) {
        shell::AutoStep s;
        s.intfld[1] = qint32(tab);
        return s;
    };
    EXPECT_EQ(changeFolderStep(tabs->tabs(), step(SampleTab::Fields)), StepOutcome::Wait);
    EXPECT_EQ(tabs->current(SampleTab::Notes), SampleTab::Fields);
    EXPECT_EQ(fields->binds, QList<int>{3});
    changeFolderStep(tabs->tabs(), step(SampleTab::Rows));  // not in the strip
    EXPECT_EQ(tabs->current(SampleTab::Notes), SampleTab::Fields);
    strip->setTabEnabled(tabs->indexOf(SampleTab::Notes), false);
    changeFolderStep(tabs->tabs(), step(SampleTab::Notes));  // not offered
    EXPECT_EQ(tabs->current(SampleTab::Notes), SampleTab::Fields);
    strip->setTabEnabled(tabs->indexOf(SampleTab::Notes), true);
    changeFolderStep(tabs->tabs(), step(SampleTab::Notes));
    EXPECT_EQ(tabs->current(SampleTab::Fields), SampleTab::Notes);
}

TEST_F(RecordTabsTest, TheButtonsReachTheShownTabAndAClickWhileItsCommandRunsIsIgnored)
{
    tabs->tabs().showRecord(5);
    tabs->tabs().click(TabButton::New);  // the notes have no content: nothing
    clickTab(SampleTab::Rows);
    int inner = 0;
    rows->reenter = [&] {
        if (inner++ == 0) {
            tabs->tabs().click(TabButton::New);   // the same button again: ignored
            tabs->tabs().click(TabButton::Edit);  // another one runs
        }
    };
    tabs->tabs().click(TabButton::New);
    EXPECT_EQ(rows->commands, (QList<TabButton>{TabButton::New, TabButton::Edit}));
    tabs->tabs().click(TabButton::New);
    EXPECT_EQ(rows->commands.size(), 3);
    EXPECT_TRUE(fields->commands.isEmpty());
}

TEST_F(RecordTabsTest, AButtonRunsAgainAfterItsCommandStoppedWithAnError)
{
    // An error that is not the database's passes on to the application,
    // which tells it; the button, on this tab and on the others, runs again.
    struct Case {
        const char* name;
        std::function<void()> thrower;
    };
    const Case cases[] = {
        {"an amount out of range", [] { (void)(Currency::largest() + Currency::fromUnits(1)); }},
        {"another error", [] { throw std::runtime_error("the index is past the end"); }},
    };
    tabs->tabs().showRecord(5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clickTab(SampleTab::Rows);
        rows->commands.clear();
        fields->commands.clear();
        rows->reenter = c.thrower;
        EXPECT_ANY_THROW(tabs->tabs().click(TabButton::New));
        rows->reenter = nullptr;
        tabs->tabs().click(TabButton::New);
        EXPECT_EQ(rows->commands, (QList<TabButton>{TabButton::New, TabButton::New}));
        clickTab(SampleTab::Fields);
        tabs->tabs().click(TabButton::New);
        EXPECT_EQ(fields->commands, QList<TabButton>{TabButton::New});
    }
}

/// A content whose rows take the keyboard, as a grid's.
struct TypedPage : TabPage {
    void make(QWidget* page) override
    {
        first = new QLineEdit(page);
        second = new QLineEdit(page);
        page->layout()->addWidget(first);
        page->layout()->addWidget(second);
        first->show();
        second->show();
    }
    bool bind(int) override { return true; }
    void recheck() override {}
    QWidget* content() const override { return first; }
    QLineEdit* first = nullptr;
    QLineEdit* second = nullptr;
};

// A tab's content is made when the tab is first shown, after the view's
// buttons below the tabs: its boxes came last in the Tab order, and the
// keyboard went from the tab bar straight to the buttons, never reaching
// the grid of the tab.
TEST(RecordTabsKeyboard, TabGoesFromTheTabBarIntoTheContentThenToTheButtonsBelow)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* strip = new QTabWidget(&window);
    layout->addWidget(strip);
    auto* button = new QPushButton(QStringLiteral("New"), &window);
    layout->addWidget(button);
    TypedRecordTabs<SampleTab> tabs(strip, &window);
    const auto page = [strip] {
        auto* p = new QWidget(strip);
        new QVBoxLayout(p);
        return p;
    };
    tabs.add(SampleTab::Notes, page(), QStringLiteral("&Notes"));
    auto typed = std::make_unique<TypedPage>();
    TypedPage* rows = typed.get();
    tabs.add(SampleTab::Rows, page(), QStringLiteral("&Rows"), std::move(typed));
    ASSERT_TRUE(test::showActive(&window));
    strip->setCurrentIndex(tabs.indexOf(SampleTab::Rows));
    ASSERT_NE(rows->first, nullptr);
    strip->tabBar()->setFocus();
    QTest::keyClick(strip->tabBar(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), rows->first);
    QTest::keyClick(rows->first, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), rows->second);
    QTest::keyClick(rows->second, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), button);
    QTest::keyClick(button, Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), rows->second) << "and back";
}

} // namespace
