/*
 * Fills an office with a few lists and opens the lists view on it with its surroundings replaced:
 * outreach runs, opened windows and printed grids are only noted, and the activity editor is the
 * test's own. SetUp writes the rows and makes the services, open() builds and loads a new view
 * from them, and the click helpers then work on that view. TearDown takes the view down before the
 * lookup scope and the database.
 */
#pragma once

#include "ListsFixture.h"

#include "activities/ScriptedEditor.h"
#include "catalog/ui/ListMemberGrid.h"
#include "controls/RecordResolver.h"
#include "controls/UDFMaster.h"
#include "controls/ui/LUText.h"
#include "foundation/ChangeStamps.h"
#include "foundation/Options.h"
#include "foundation/Session.h"
#include "lists/ui/ListOutreach.h"
#include "lists/ui/Lists.h"
#include "shell/ui/WindowDispatcher.h"
#include "support/ScriptedMessages.h"

#include <QAbstractItemModelTester>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace tavrell::test {

using namespace tavrell::catalog;
using namespace tavrell::lists;

/// The program's outreach as a test sees it: every command offered, each run noted.
struct NotedOutreach : ListOutreach {
    bool offers(const QString&) const override { return true; }
    void run(const QString& key, const ListEntry& list, int, QWidget*) override { runs << key + u':' + list.name; }
    QStringList runs;
};

/// Pat's lists: "Alpha" (100 contacts, its Total stale at 5), "Beta"
/// (products) and "Gamma" (library documents); Sam's list "Sam's".
class ListsViewTest : public ListsOffice {
protected:
    /// The activity editor, open while the user clicks the plan's Add again.
    struct ClickingEditor : activities::ActivityEditor {
        explicit ClickingEditor(ListsViewTest& test) : m_test(test) {}
        // Clicks Add while the editor is still open, then cancels. If that click opened a second
        // editor, editorsShown would pass 1 for a single Add.
        bool editActivity(activities::ReminderRec&, activities::WhereFrom, bool) override
        {
            ++m_test.editorsShown;
            QTest::mouseClick(m_test.m_view->cmdAdd, Qt::LeftButton);
            return false;
        }
        ListsViewTest& m_test;
    };
    int editorsShown = 0;
    /// The activity editor of a test; null: the one that clicks Add again.
    activities::ActivityEditor* editor = nullptr;

    void SetUp() override
    {
        ListsOffice::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        seesPatAndSam(m_session);
        // This source is global, so TearDown clears it. It names the same two owners as the
        // session's VisibleUsers, which leaves Lee out here as well.
        controls::setLookupScopeSource([] {
            return controls::LookupScope{{{"Pat", Pat, 0}, {"Sam", Sam, 0}}, Visibility::owners({Pat, Sam})};
        });
        m_options = std::make_unique<OptionsStore>(db());
        m_options->LoadOptions(Pat);
        m_master = std::make_unique<controls::UDFMaster>(db(), *m_options, [] { return int(Pat); });
        m_stamps = std::make_unique<ChangeStamps>(db());
        alpha = addList("Alpha", ltContacts, Pat, {}, 5);
        // Status is id % 8, so ids 1 to 100 give statuses 1 to 4 thirteen members each and
        // statuses 0, 5, 6 and 7 twelve each.
        addMembers(alpha, 1, 100);
        beta = addList("Beta", ltProducts, Pat, {}, 0);
        gamma = addList("Gamma", ltLibrary, Pat, {}, 0);
        sams = addList("Sam's", ltContacts, Sam, {}, 0);
        addMembers(sams, 1, 3);
    }
    void TearDown() override
    {
        // The testers watch the view's model, so they go before it.
        m_testers.clear();
        m_view.reset();
        controls::setLookupScopeSource(nullptr);
        ListsOffice::TearDown();
    }
    // The fixture owns the view: the returned pointer holds until the next open() or a reset of
    // m_view.
    Lists* open(int tab = Lists::MembersTab)
    {
        m_testers.clear();
        m_view.reset();
        activities::TasksServices tasks{db(), m_session, *m_stamps};
        // Reads `editor` each time one is made, so a test may set it after open(). The caller owns
        // only the forwarding wrapper; the editor behind it stays with the test.
        tasks.makeEditor = [this](const activities::ActivityContext&, QWidget*) -> std::unique_ptr<activities::ActivityEditor> {
            if (editor)
                return std::make_unique<ForwardingEditor>(*editor);
            return std::make_unique<ClickingEditor>(*this);
        };
        ListsServices services{db(), m_session, *m_stamps, t.dd, *m_master, *m_options, tasks};
        services.openWindow = [this](const shell::OpenRequest& r) { opened << r.goToId; };
        // Read once here, so a test must set programOutreach before open().
        services.outreach = programOutreach ? programOutreach : &outreach;
        services.printGrid = [this](const QAbstractItemModel& rows, const QList<qint32>& widths, QWidget*) {
            printed = rows.rowCount();
            printedWidths = widths;
        };
        m_view = std::make_unique<Lists>(std::move(services));
        m_view->resize(900, 600);
        // Attached before tbLoad, so the loading is checked too; in Fatal mode a broken model rule
        // aborts the test program.
        m_testers.push_back(std::make_unique<QAbstractItemModelTester>(
            m_view->flxResultsList->model(), QAbstractItemModelTester::FailureReportingMode::Fatal));
        m_view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
        m_view->tabList->setCurrentIndex(tab);
        m_view->tbLoad(0, {}, {});
        m_toolbar = std::make_unique<QToolBar>();
        m_view->GoTB(m_toolbar.get());
        m_view->tbActivate();
        return m_view.get();
    }
    QStringList listNames() const
    {
        QStringList out;
        for (int i = 0; i < m_view->lvwLists->topLevelItemCount(); ++i)
            out << m_view->lvwLists->topLevelItem(i)->text(0) + u'=' + m_view->lvwLists->topLevelItem(i)->text(1);
        return out;
    }
    int rows() const { return m_view->flxResultsList->model()->rowCount(); }
    void clickList(const QString& name)
    {
        QTreeWidget* l = m_view->lvwLists;
        for (int i = 0; i < l->topLevelItemCount(); ++i)
            if (l->topLevelItem(i)->text(0) == name) {
                const QRect r = l->visualItemRect(l->topLevelItem(i));
                QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, r.center());
                return;
            }
        ADD_FAILURE() << "no list " << name.toStdString();
    }
    void scrollDown()
    {
        QScrollBar* bar = m_view->flxResultsList->view()->verticalScrollBar();
        bar->setValue(bar->maximum());
        // Lets events queued by the scrolling run before the caller looks at the rows.
        QCoreApplication::processEvents();
    }
    // Clicks the check box, so a second call for the same status would tick it again. `status` is
    // the item's position in the tree, and that item must exist.
    void uncheckStatus(int status)
    {
        QTreeWidget* s = m_view->lvwStatus;
        const QRect r = s->visualItemRect(s->topLevelItem(status));
        // The check box sits at the left of the item.
        QTest::mouseClick(s->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 10, r.center().y()));
    }

    Session m_session;
    std::unique_ptr<OptionsStore> m_options;
    std::unique_ptr<controls::UDFMaster> m_master;
    std::unique_ptr<ChangeStamps> m_stamps;
    // Members are destroyed in reverse order, so the view, declared after the session, options,
    // field master and stamps it is built with, goes before them.
    std::unique_ptr<Lists> m_view;
    std::unique_ptr<QToolBar> m_toolbar;
    std::vector<std::unique_ptr<QAbstractItemModelTester>> m_testers;
    test::ScriptedMessages messages;
    QList<int> opened;
    NotedOutreach outreach;
    /// The outreach a test hands the view instead of the noting one.
    ListOutreach* programOutreach = nullptr;
    // Stays -1 until something is printed, which tells "not printed" from a grid with 0 rows.
    int printed = -1;
    QList<qint32> printedWidths;
    qint32 alpha = 0, beta = 0, gamma = 0, sams = 0;
};

} // namespace tavrell::test
