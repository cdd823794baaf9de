// A grid tab on an office database: made with the view's set-up when its tab
// is first shown, bound to the record shown, read again only when the stamp
// of its rows moved, on both engines.

#include "recordview/ui/GridTab.h"

#include "controls/ui/genGrid.h"
#include "foundation/ChangeStamps.h"
#include "foundation/DBase.h"
#include "support/DbFixture.h"
#include "support/WidgetFixture.h"

#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

using namespace tavrell;
using namespace tavrell::recordview;
using namespace tavrell::test;

namespace {

// Ids of the tabs, passed to TypedRecordTabs; clickTab turns one into its position in the strip
// through indexOf.
enum class HistoryTab : int { Notes = 0, History = 1 };

// Puts a grid tab in a real window so that the tests can drive it by mouse. History rows are
// written through second() while the tabs read through db() and stamps, so a test decides
// separately when a row appears and when its stamp moves.
class GridTabTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be asked for here before db() is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        stamps = std::make_unique<ChangeStamps>(db());
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        strip = new QTabWidget(window.get());
        layout->addWidget(strip);
        tabs = std::make_unique<TypedRecordTabs<HistoryTab>>(strip, window.get());
        auto* notes = new QWidget(strip);
        new QVBoxLayout(notes);
        auto* history = new QWidget(strip);
        new QVBoxLayout(history);
        // Notes is added without content: it is the tab a test goes to in order to leave the grid.
        tabs->add(HistoryTab::Notes, notes, QStringLiteral("&Notes"));
        tabs->add(HistoryTab::History, history, QStringLiteral("&History"),
                  std::make_unique<GridTab>(
                      db(), *stamps,
                      GridTabSetUp{.name = QStringLiteral("History1"),
                                   .setUp =
                                       [this](controls::genGrid& grid) {
                                           // Counts the runs of the set-up; it must stay at 1
                                           // however many records are shown.
                                           ++setUps;
                                           // The owner column ties the rows to the record shown:
                                           // with 42 bound, only history rows whose client_id is
                                           // 42 appear.
                                           grid.InitGrid({.stamps = ChangeKind::ContactHistory,
                                                          .table = QStringLiteral("history"),
                                                          .ownerColumn = QStringLiteral("client_id"),
                                                          .canNew = true,
                                                          .sortColumn = 1});
                                           // Being added first, the id takes column 0 with no
                                           // width, which puts the text in column 1, where shown()
                                           // reads it.
                                           grid.AddCol({.column = QStringLiteral("id"), .width = 0});
                                           grid.AddCol({.header = QStringLiteral("What"),
                                                        .column = QStringLiteral("thetext"),
                                                        .width = 3000});
                                       },
                                   .access = [this] { return mayChange; },
                                   .visibility = []() -> std::optional<Visibility> { return Visibility::everyone(); }}));
        ASSERT_TRUE(showActive(window.get()));
    }
    void TearDown() override
    {
        // The tabs go first, since they were given the strip, which the window owns, and the
        // stamps, which in turn were made on the database the base class closes down last. After
        // an early return from SetUp the pointers are empty and reset does nothing.
        tabs.reset();
        window.reset();
        stamps.reset();
        DbTest::TearDown();
    }
    void clickTab(HistoryTab tab)
    {
        QTabBar* bar = strip->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tabs->indexOf(tab)).center());
    }
    void addHistory(int contact, const QString& text)
    {
        // Inserts directly and leaves the stamps alone, so a grid already bound has no sign of the
        // new row until a test calls SetDataChanged.
        second().Execute("INSERT INTO history (client_id, thetext, type, theday, userid) VALUES (?, ?, 1, ?, 0)",
                         {contact, text, QDateTime(QDate(2026, 6, 1), QTime(0, 0))});
    }
    // Finds the grid by the name given in GridTabSetUp; null until the History tab has first been
    // shown.
    controls::genGrid* grid() const { return window->findChild<controls::genGrid*>(QStringLiteral("History1")); }
    /// The texts the grid shows, in alphabetical order.
    QStringList shown() const
    {
        // Without a grid the list is empty too, so an empty result alone does not prove that a
        // grid was made.
        QStringList texts;
        controls::genGrid* g = grid();
        for (int r = 0; g && r < g->model()->dataRowCount(); ++r)
            texts << g->model()->index(r, 1).data().toString();
        texts.sort();
        return texts;
    }

    std::unique_ptr<ChangeStamps> stamps;
    std::unique_ptr<QWidget> window;
    QTabWidget* strip = nullptr;
    std::unique_ptr<TypedRecordTabs<HistoryTab>> tabs;
    int setUps = 0;
    // Read by the access callback each time it is called, so a test can withdraw the right midway.
    bool mayChange = true;
};
TAVRELL_BOTH_ENGINES(GridTabTest);

TEST_P(GridTabTest, TheGridIsMadeOnceAndShowsTheRowsOfTheRecordShownWhenItsTabIs)
{
    addHistory(42, QStringLiteral("Called"));
    addHistory(43, QStringLiteral("Another's"));
    tabs->tabs().showRecord(42);
    EXPECT_EQ(grid(), nullptr);  // not made before its tab is shown
    clickTab(HistoryTab::History);
    ASSERT_NE(grid(), nullptr);
    EXPECT_TRUE(grid()->isVisible());
    EXPECT_EQ(shown(), QStringList{"Called"});
    clickTab(HistoryTab::Notes);
    // Changed while Notes is in front, so the grid takes up record 43 only with the next click on
    // History.
    tabs->tabs().showRecord(43);
    clickTab(HistoryTab::History);
    EXPECT_EQ(shown(), QStringList{"Another's"});
    EXPECT_EQ(setUps, 1);
    EXPECT_EQ(window->findChildren<controls::genGrid*>().size(), 1);
}

TEST_P(GridTabTest, ShownAgainTheGridIsReReadOnlyWhenTheStampOfItsRowsMoved)
{
    addHistory(42, QStringLiteral("Called"));
    tabs->tabs().showRecord(42);
    clickTab(HistoryTab::History);
    // Another workstation writes a row without stamping: the grid is not read again.
    addHistory(42, QStringLiteral("Met"));
    // History is already in front, so only leaving it and coming back counts as a new showing. The
    // record stays 42, which leaves the stamp to decide whether the rows are read.
    clickTab(HistoryTab::Notes);
    clickTab(HistoryTab::History);
    EXPECT_EQ(shown(), QStringList{"Called"});
    // A change stamped elsewhere: the next showing reads the rows again.
    stamps->SetDataChanged(ChangeKind::ContactHistory);
    clickTab(HistoryTab::Notes);
    clickTab(HistoryTab::History);
    EXPECT_EQ(shown(), (QStringList{"Called", "Met"}));
}

TEST_P(GridTabTest, ARecordNotSavedYetEmptiesTheGridAndTheRightIsAskedAtEachBind)
{
    addHistory(42, QStringLiteral("Called"));
    tabs->tabs().showRecord(42);
    clickTab(HistoryTab::History);
    EXPECT_TRUE(grid()->HasAccess());
    // Id 0 is the unsaved record. History is the tab shown, so the grid is emptied at once,
    // without a click.
    tabs->tabs().showRecord(0);
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_FALSE(tabs->bound(HistoryTab::History));
    mayChange = false;
    tabs->tabs().showRecord(42);
    EXPECT_EQ(shown(), QStringList{"Called"});
    // The right was withdrawn before record 42 was bound again: the row is still shown, but the
    // grid no longer has access.
    EXPECT_FALSE(grid()->HasAccess());
}

} // namespace
